#pragma once
// "Libro de guías de despacho electrónicas": the dispatch-guide book (type 52 only).

#include "books/ventanas/ufrmAncestroLibros.h"

class TfrmLibroDespacho : public TfrmAncestroLibros {
    Q_OBJECT
public:
    TfrmLibroDespacho(QWidget* aOwner, const TContextoLibros& aContexto);

protected:
    void CrearDataModule() override;
    void CrearFiltro() override;
    void FormShow() override;
    void InicializarControles() override;
    TfrmDetalleComprobantes* CrearFormDetalleComprobantes() override;
    int ContextoAyuda() const override { return 1004351; }
};
