#pragma once
// "Libro de boletas electrónicas": the electronic receipts book, special books only (the book the authority asks
// for by a notification), with every receipt detailed; the file is signed by its own generator with its Signature
// in the authority's DTE namespace, so nothing of the process's signing changes while the window is open.

#include "books/ventanas/ufrmAncestroLibros.h"

class TFrmLibroBoletas : public TfrmAncestroLibros {
    Q_OBJECT
public:
    TFrmLibroBoletas(QWidget* aOwner, const TContextoLibros& aContexto);

protected:
    void CrearDataModule() override;
    void CrearFiltro() override;
    void FormShow() override;
    void ConfigurarSegunTipoLibro() override;
    TfrmDetalleComprobantes* CrearFormDetalleComprobantes() override;
    int ContextoAyuda() const override { return 1004231; }
    QStringList ColumnasOcultasLibros() const override;
    QStringList ColumnasOcultasComprobantes() const override;
};
