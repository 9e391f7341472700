#pragma once
// "Información electrónica de ventas": the sales book, or with EsDJ3328 the sworn sales statement (one file per
// month of the range in the suite's common folder, not sent from here).

#include "books/ventanas/ufrmAncestroLibros.h"

class TfrmLibroVentas : public TfrmAncestroLibros {
    Q_OBJECT
public:
    TfrmLibroVentas(QWidget* aOwner, const TContextoLibros& aContexto, bool aEsDJ3328);

protected:
    void CrearDataModule() override;
    void CrearFiltro() override;
    void InicializarControles() override;
    TfrmDetalleComprobantes* CrearFormDetalleComprobantes() override;
    int ContextoAyuda() const override { return 1004201; }

private:
    bool FEsDJ3328;
};
