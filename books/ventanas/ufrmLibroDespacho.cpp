#include "books/ventanas/ufrmLibroDespacho.h"

#include "books/udmLibroDespacho.h"
#include "books/ventanas/uListasLookup.h"
#include "books/ventanas/ufrmDetalleComprobantes.h"
#include "controls/UCWDBCombos.h"

#include <QCheckBox>
#include <QRadioButton>

TfrmLibroDespacho::TfrmLibroDespacho(QWidget* aOwner, const TContextoLibros& aContexto)
    : TfrmAncestroLibros(aOwner, aContexto)
{
    setObjectName(QStringLiteral("frmLibroDespacho"));
}

void TfrmLibroDespacho::CrearDataModule()
{
    FdmLibros = std::make_unique<TdmLibroDespacho>(*FContexto.Conexion, FContexto.EsDulan);
    SetTituloReporte(QStringLiteral("Libro de guías de despacho electrónicas"));
}

void TfrmLibroDespacho::CrearFiltro() { Filtro = std::make_unique<TFiltroDespacho>(); }

void TfrmLibroDespacho::InicializarControles()
{
    cbxDocElect->setChecked(true);
    cbxDocNoElect->setChecked(true);
    cbxDocElect->setVisible(false);
    cbxDocNoElect->setVisible(false);
}

void TfrmLibroDespacho::FormShow()
{
    TfrmAncestroLibros::FormShow();
    // The guide type, also when the company's type table does not list it.
    ListaDe(lkpTComp)->Agregar({QStringLiteral("52"), QStringLiteral("Guía de despacho electrónica")});
    lkpTComp->SetKeyValue(QStringLiteral("52"));
    lkpTComp->setEnabled(false);
    // The authority takes a guide book only as a special book (its schema names no other kind): that is the one
    // offered.
    rgxTipoLibro->SetIndice(1);
    rgxTipoLibro->Boton(0)->setEnabled(false);
    rgxTipoLibro->Boton(2)->setEnabled(false);
}

TfrmDetalleComprobantes* TfrmLibroDespacho::CrearFormDetalleComprobantes()
{
    return TfrmAncestroInicialERP::Crear<TfrmDetalleComprobantesDesp>(this, *Filtro, *FdmLibros);
}
