#include "books/ventanas/ufrmLibroVentas.h"

#include "books/udmLibroVentas.h"
#include "books/ventanas/ufrmDetalleComprobantes.h"

#include <QCheckBox>

TfrmLibroVentas::TfrmLibroVentas(QWidget* aOwner, const TContextoLibros& aContexto, bool aEsDJ3328)
    : TfrmAncestroLibros(aOwner, aContexto), FEsDJ3328(aEsDJ3328)
{
    setObjectName(QStringLiteral("frmLibroVentas"));
}

void TfrmLibroVentas::CrearDataModule()
{
    FdmLibros = std::make_unique<TdmLibroVentas>(*FContexto.Conexion);
    SetTituloReporte(QStringLiteral("Información electrónica de ventas"));
}

void TfrmLibroVentas::CrearFiltro()
{
    if (FEsDJ3328)
        Filtro = std::make_unique<TFiltroDJ3328>();
    else
        Filtro = std::make_unique<TFiltroVentas>();
}

void TfrmLibroVentas::InicializarControles()
{
    cbxDocElect->setChecked(false);
    cbxDocNoElect->setChecked(true);
}

TfrmDetalleComprobantes* TfrmLibroVentas::CrearFormDetalleComprobantes()
{
    return TfrmAncestroInicialERP::Crear<TfrmDetalleComprobantesVtas>(this, *Filtro, *FdmLibros);
}
