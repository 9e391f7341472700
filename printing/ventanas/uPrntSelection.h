#pragma once
// Printing the pages of the screen preview, and the page-range dialog "Imprimir": all pages, the page on view or a
// typed selection of pages and ranges ("1,3,5-12,14").
//
// A selection holds only digits, "," and "-": "," separates items, a number is a page, "a-b" the pages a to b (only
// a when b is below a) and a chain such as "1-3-5" the pages 1 to 5. A "-" without a number on both sides, a blank
// or any other character makes the text no sequence. The pages are printed in ascending order, each stretched over
// the whole page of the printer; a selection with no existing page prints nothing.

#include "printing/ventanas/uAlmacenPaginas.h"

#include <QDialog>
#include <QList>
#include <QPair>
#include <functional>
#include <memory>

class QGroupBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
class TVistaPaginas;

inline const QString MensajeSecuenciaPaginas = QStringLiteral("Ingrese una secuencia correcta de Páginas");
inline const QString MensajeSeleccionPaginas =
    QStringLiteral("Ha ocurrido un error, verifique la selección de Páginas");
inline const QString MensajeSinPaginas = QStringLiteral("Debe ingresar los números de hoja que desea imprimir");

// A selection read: its ranges (first, last; last below first selects only first).
struct TSeleccionPaginas {
    QList<QPair<qint64, qint64>> Rangos;
    bool Contiene(int aPagina) const;
};

// Reads a selection; false when the text is no sequence.
bool LeerSeleccionPaginas(const QString& aTexto, TSeleccionPaginas& aSeleccion);
// The selected pages of a document of aCantidad pages, ascending.
QList<int> PaginasSeleccionadas(const TSeleccionPaginas& aSeleccion, int aCantidad);

// Where printed pages go: a job begins, takes pages and ends, or is aborted.
class ISalidaPaginas {
public:
    virtual ~ISalidaPaginas() = default;
    virtual void Comenzar(const QString& aTitulo, const TAlmacenPaginas& aPaginas) = 0;
    virtual void Pagina(int aNumero, const QPicture& aPagina) = 0;
    virtual void Terminar() = 0;
    virtual void Abortar() = 0;
};

// A printer of the print server: the pages into one PDF at the printer's paper and resolution, sent as one job
// (EPrintError when there is no printer or the server refuses it).
class TSalidaImpresora : public ISalidaPaginas {
public:
    explicit TSalidaImpresora(const QString& aImpresora);
    ~TSalidaImpresora() override;
    void Comenzar(const QString& aTitulo, const TAlmacenPaginas& aPaginas) override;
    void Pagina(int aNumero, const QPicture& aPagina) override;
    void Terminar() override;
    void Abortar() override;
    int Trabajo() const { return FTrabajo; }

private:
    struct Datos;
    std::unique_ptr<Datos> D;
    int FTrabajo = 0;
};

// The output of a printer by name ("" = the default printer); tests replace it.
using TFabricaSalidaPaginas = std::function<std::unique_ptr<ISalidaPaginas>(const QString& aImpresora)>;
std::unique_ptr<ISalidaPaginas> CrearSalidaPaginas(const QString& aImpresora);
// nullptr: printers of the print server.
void SetFabricaSalidaPaginas(TFabricaSalidaPaginas aFabrica);

// Prints the pages in aPaginas (ascending, those that exist) on aSalida; answers how many were printed. The job
// ends when one was, and is aborted otherwise; a failure aborts it and goes on to the caller.
int ImprimirPaginasEn(const TAlmacenPaginas& aAlmacen, const QList<int>& aPaginas, ISalidaPaginas& aSalida,
                      const QString& aTitulo = QString());

class TFrmPrint : public QDialog {
    Q_OBJECT
public:
    explicit TFrmPrint(QWidget* aOwner = nullptr);
    ~TFrmPrint() override;

    // Keeps the preview control and shows the dialog modally.
    void Imprimir(TVistaPaginas* QRPrev);

    // 1 all pages, 2 the page on view, 3 the typed selection.
    int Opcion = 1;
    TVistaPaginas* QRPreview = nullptr;

    QRadioButton* RB_Todos = nullptr;
    QRadioButton* RB_PagAct = nullptr;
    QRadioButton* RB_SelPag = nullptr;
    QLineEdit* EPages = nullptr;
    QPushButton* Button1 = nullptr;
    QPushButton* Button2 = nullptr;

    // Prints the pages of S on the default printer; false (dialog stays) when S is no sequence or printing failed.
    bool ImprimirPaginas(const QString& S);

protected:
    bool eventFilter(QObject* aObjeto, QEvent* aEvento) override;

private:
    void RadioClick(QRadioButton* aBoton);
    void Aceptar();
};
