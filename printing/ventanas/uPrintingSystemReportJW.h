#pragma once
// The component printer: prints a component of a window (a data grid, table, tree, list, rich-text editor or
// image) with the company name in the page header, "Página N de M" and the print's date and time in the footer, and
// the report's title with its subtitles above the first page's contents; it shows the pages in the screen preview,
// prints them on a printer (with or without the print dialog) or writes them as a PDF.
//
// Components are accepted by the exact name of the class they stand for (uPrintingSystemReportJWReglas.h). Each
// accepted component adds a link (the newest is the current one); the print lays out the current link's component
// in two passes: the first cuts the pages, the second draws them knowing their count. The footer's date and time
// are taken once per run, so every page shows the same. Pages are laid out in points on A4 (the printer's own paper
// when printing); contents wider than the page are scaled down to its width (AjustaAPagina scales them to it).

#include "printing/ventanas/uPrintingSystemReportJWReglas.h"

#include <QList>
#include <QObject>
#include <QPicture>
#include <QPointer>
#include <QSizeF>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

class QPainter;
class QPagedPaintDevice;

enum TTypeDestination { tdPreview, tdPrint, tdSelection };

// The pages of one run, as pictures drawn in points, with the page size in points and the print-job title.
struct TPaginasImpresas {
    QList<QPicture> Paginas;
    QSizeF TamanoPt;
    QString Titulo;
};

// Shows the pages of a run in the screen preview (modal). The default is the program's preview window; tests
// install their own (nullptr goes back to the default).
using TVistaPreviaComponente = std::function<void(const TPaginasImpresas&)>;
void SetVistaPreviaComponente(TVistaPreviaComponente aVista);
void MostrarVistaPreviaComponente(const TPaginasImpresas& aPaginas);

class TPrintingSystemReportJW : public QObject {
    Q_OBJECT
public:
    explicit TPrintingSystemReportJW(QObject* AOwner = nullptr);
    // The constructor the forms use: portrait, the company, title and subtitle lines (split at line breaks), header,
    // footer and title included.
    TPrintingSystemReportJW(QObject* AOwner, const QString& Company, const QString& Title, const QString& SubTitles);
    ~TPrintingSystemReportJW() override;

    QString CompanyName() const { return fCompanyName; }
    void SetCompanyName(const QString& v) { fCompanyName = v; }
    bool OrientationPortrait() const { return fOrientationPortrait; }
    void SetOrientationPortrait(bool v) { fOrientationPortrait = v; }
    QStringList ReportSubTitles() const { return fReportSubTitles; }
    void SetReportSubTitles(const QStringList& v) { fReportSubTitles = v; }
    QStringList ReportTitle() const { return fReportTitle; }
    void SetReportTitle(const QStringList& v) { fReportTitle = v; }
    QString PrintTitle() const { return fPrintTitle; }
    void SetPrintTitle(const QString& v) { fPrintTitle = v; }
    bool CenterOnPageV() const { return fCenterOnPageV; }
    void SetCenterOnPageV(bool v) { fCenterOnPageV = v; }
    bool CenterOnPageH() const { return fCenterOnPageH; }
    void SetCenterOnPageH(bool v) { fCenterOnPageH = v; }
    bool AjustaAPagina() const { return fAjustaAPagina; }
    void SetAjustaAPagina(bool v) { fAjustaAPagina = v; }
    bool IncludeHeaderFooter() const { return fIncludeHeaderFooter; }
    void SetIncludeHeaderFooter(bool v) { fIncludeHeaderFooter = v; }
    bool IncludeTitle() const { return fIncludeTitle; }
    void SetIncludeTitle(bool v) { fIncludeTitle = v; }
    int Copias() const { return fCopias; }
    void SetCopias(int v) { fCopias = v; }
    // The title font's size in points, noted when the title is measured.
    int SizeTitle() const { return FSizeTitle; }

    QObject* ComponentToPrint() const { return fComponentToPrint; }
    // Accepts the component (a new link becomes the current one) or refuses it: "No es un componente valido."
    // (the component is then cleared); a failure while the link is made: "Error en la impresión (...)".
    void SetComponentToPrint(QObject* Value);

    void Execute(TTypeDestination Destino);
    // On the named printer when it is found (tdPrint and tdSelection then print without the dialog), otherwise as
    // Execute(Destino).
    void Execute(TTypeDestination Destino, const QString& PrinterName);
    // Selects the printer of that name in the program's printer object (the last match wins); false when none.
    bool SeleccionarImpresora(const QString& aNombre);

    // The links made so far and the class the current one prints ("" without links).
    int Links() const { return int(FLinks.size()); }
    QString ClaseLinkActual() const;

    // The current link's pages, laid out now (the date and time are taken now).
    TPaginasImpresas Paginas();
    // Writes the current link's pages to a PDF file; false with the reason in Error.
    bool ExportarPDF(const QString& aArchivo, QString& Error);
    // The last run: its page count and the footer's date and time.
    int PaginasUltimaCorrida() const { return FPaginasCorrida; }
    const QString& FechaUltimaCorrida() const { return FFechaCorrida; }
    // The print server's jobs of this printer's prints, in order.
    const QList<int>& Trabajos() const { return FTrabajos; }

    struct TLink;

private:
    struct TCorrida;
    void PrepararLink();
    std::unique_ptr<TCorrida> Maquetar(const QSizeF& aPaginaPt);
    void Dibujar(TCorrida& aCorrida, QPainter& aPintor, int aPagina);
    void DibujarEnDispositivo(TCorrida& aCorrida, QPagedPaintDevice& aDispositivo, int aCopias, int aDesde, int aHasta);
    void Imprimir(const QString& aImpresora, int aCopias, int aDesde, int aHasta);
    void ImprimirConDialogo();

    QString fCompanyName;
    bool fOrientationPortrait = false;
    QStringList fReportSubTitles;
    QStringList fReportTitle;
    std::vector<std::unique_ptr<TLink>> FLinks;
    QPointer<QObject> fComponentToPrint;
    QString fPrintTitle;
    int FSizeTitle = 0;
    bool fCenterOnPageV = false, fAjustaAPagina = false, fCenterOnPageH = false, fIncludeTitle = false,
         fIncludeHeaderFooter = false;
    int fCopias = 0;
    int FPaginasCorrida = 0;
    QString FFechaCorrida;
    QList<int> FTrabajos;
};

// The text of an accepted component for a text file: a rich-text editor's plain text; a grid's, table's or tree's
// visible columns as lines of tab-separated cells (the column titles first; tree rows indented two blanks per
// level); a list's items one per line; an image has none ("").
QString TextoComponente(QObject* aComponente);
