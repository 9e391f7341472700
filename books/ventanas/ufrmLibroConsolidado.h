#pragma once
// "Información electrónica de ventas consolidada" (or, for purchases, "... de compras consolidada"): the head
// office's book over the branches the user picks. A monthly total book needs only a branch; any other book needs
// documents selected too. For purchases the VAT proportionality factor goes into the book and a monthly total book
// is refused while a document's folio is not a number.

#include "books/ventanas/ufrmAncestroLibros.h"

class QLabel;
class TNumEditJw;

class TfrmLibroConsolidado : public TfrmAncestroLibros {
    Q_OBJECT
public:
    TfrmLibroConsolidado(QWidget* aOwner, const TContextoLibros& aContexto, bool EsCompras);

    bool EsCompras() const { return FEsCompras; }
    // The chosen branch numbers joined by ",".
    const QString& Sucursales() const { return FSucursales; }
    void SetSucursales(const QString& Valor);

    void SeleccionarSucursales();
    void GenerarConsolidado();
    void ConsultarDocumentos();
    void ActualizarAcciones() override;

    QAction* actSucursales = nullptr;
    QLabel* lblInfo = nullptr;
    TNumEditJw* neFactor = nullptr;
    QLabel* cxLabelFactorProporcionalidad = nullptr;

protected:
    void CrearDataModule() override;
    void CrearFiltro() override;
    void CargarFiltro() override;
    void InicializarControles() override;
    TfrmDetalleComprobantes* CrearFormDetalleComprobantes() override;
    int ContextoAyuda() const override { return 1004201; }

private:
    bool FEsCompras;
    QString FSucursales;
};
