#pragma once
// The screen as a page destination: the template engine draws a document page by page into a page store (one
// QPicture per page), and at the end the pages are shown in the preview window "Presentación Preliminar", with page
// moves, a zoom list and printing through the page-range dialog. Main thread only.

#include "printing/ventanas/uAlmacenPaginas.h"

#include "printing/uPrntDestGraphic.h"

#include <QDialog>
#include <memory>

class QAction;
class QComboBox;
class QLineEdit;
class QPushButton;
class QToolButton;
class TVistaPaginas;

inline const QString MensajeSinQRPrinter = QStringLiteral("QRPrinter no definido");
inline const QString MensajeErrorPreview = QStringLiteral("Hubo un Error al Realizar el Preview");

// The entries of the zoom list: "200 %" ... "25 %", then the fit (6) and width (7) entries.
QStringList EntradasZoom();
inline constexpr int ZoomAjustar = 6;
inline constexpr int ZoomAncho = 7;
inline constexpr int ZoomMinimo = 25;
inline constexpr int ZoomMaximo = 200;
// The zoom an entry of the list gives: aCalculado for the fit and width entries, the entry's number for the others
// (aAnterior when its text holds none), limited to 25 to 200.
int ZoomDeEntrada(int aIndice, const QString& aTexto, int aCalculado, int aAnterior);
// The page a key of the page box goes to (Enter, Page Up, Page Down, Home, End) with the box's text, on a document
// of aPaginas pages; 0 when the key goes nowhere (text that is no number included).
int PaginaDeTecla(int aTecla, const QString& aTexto, int aPaginas);

class TfrmPrntDestPrvJw : public QDialog {
    Q_OBJECT
public:
    explicit TfrmPrntDestPrvJw(QWidget* aOwner = nullptr);
    ~TfrmPrntDestPrvJw() override;

    // Shows the pages from page 1 at the page width. EsTyp: modal, the pages dropped afterwards; otherwise shown
    // without waiting (and the "Imprimir" menu entry enabled).
    void Preview(bool EsTyp);
    void FirstPage();
    void LastPage();
    void NextPage();
    void PrevPage();

    // The page store; created on first use, with the printer object's orientation.
    TAlmacenPaginas* QRPrinter();
    // Takes the store (the previous one is freed).
    void SetQRPrinter(std::unique_ptr<TAlmacenPaginas> aValue);
    bool HasQRPrinter() const { return FQRPrinter != nullptr; }

    TVistaPaginas* QRPreview1 = nullptr;
    QComboBox* ComboSizeZoom = nullptr;
    QLineEdit* NumberPage = nullptr;
    QPushButton* btnCerrar = nullptr;
    QAction* ToolButton4 = nullptr;
    QAction* PrimerButton = nullptr;
    QAction* AnteriorButton = nullptr;
    QAction* SiguienteButton = nullptr;
    QAction* UltimoButton = nullptr;
    QAction* Imprimir1 = nullptr;
    QAction* c1 = nullptr;
    QAction* Primero1 = nullptr;
    QAction* Anterior1 = nullptr;
    QAction* Siguiente1 = nullptr;
    QAction* Ultimo1 = nullptr;
    QAction* Zoom1 = nullptr;

    // Opens the page-range dialog on the pages.
    void Imprimir();

protected:
    bool eventFilter(QObject* aObjeto, QEvent* aEvento) override;
    void resizeEvent(QResizeEvent* aEvento) override;
    void showEvent(QShowEvent* aEvento) override;
    void closeEvent(QCloseEvent* aEvento) override;
    void done(int aResultado) override;

private:
    void IrA(int aPagina);
    void ZoomCambiado(int aIndice);
    bool TeclaPagina(int aTecla);

    std::unique_ptr<TAlmacenPaginas> FQRPrinter;
    bool FDestruyendo = false;
};

class TPrntDestPrvJw : public TPrntDestGraphic {
public:
    TPrntDestPrvJw();
    ~TPrntDestPrvJw() override;

    // The window's Preview; print jobs of the pages carry the document's Title.
    void Preview(bool EsTyp) override;
    void FirstPage() override { Ventana().FirstPage(); }
    void LastPage() override { Ventana().LastPage(); }
    void NextPage() override { Ventana().NextPage(); }
    void PrevPage() override { Ventana().PrevPage(); }
    // Drops earlier pages and starts the first one (prepared like every later page).
    void BeginDoc() override;
    void NewPage() override;
    void EndDoc() override;
    void Execute() override;
    void Abort() override;
    double GetPageHeight() override;
    int NormalTextHeight() override;
    int PaperSize() override;
    void SetPaperSize(int aValue) override;
    int PixelsPerInch() override;
    int PrinterIndex() const override;
    // An index beyond the printer list is ignored.
    void SetPrinterIndex(int aValue) override;

    QPainter* Canvas() override;
    int TopMargin() override;

    TAlmacenPaginas* QRPrinter() { return Ventana().QRPrinter(); }
    void SetQRPrinter(std::unique_ptr<TAlmacenPaginas> aValue) { Ventana().SetQRPrinter(std::move(aValue)); }
    int Zoom();
    // Sets the control's zoom; 200, 150, 100, 75, 50 and 25 also select their entry of the zoom list.
    void SetZoom(int aValue);
    // The window, created on first need.
    TfrmPrntDestPrvJw& Ventana();
    bool VentanaCreada() const { return FfrmCreated; }

protected:
    QPaintDevice* MetricsDevice() override;

private:
    std::unique_ptr<TfrmPrntDestPrvJw> Ffrm;
    bool FfrmCreated = false;
};
