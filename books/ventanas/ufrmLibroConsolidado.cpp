#include "books/ventanas/ufrmLibroConsolidado.h"

#include "books/udmLibrosComprasConsolidado.h"
#include "books/udmLibrosVentasConsolidado.h"
#include "books/ventanas/uReporteConsumoReglas.h"
#include "books/ventanas/ufrmDetalleComprobantesCompras.h"
#include "books/ventanas/ufrmSeleccionadorSucursales.h"
#include "controls/UCWNumEdit.h"
#include "gui/uKolvyMessageBox.h"

#include <QAction>
#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QToolBar>
#include <QVBoxLayout>

namespace {

constexpr int Exclamacion = 0x30;

}  // namespace

TfrmLibroConsolidado::TfrmLibroConsolidado(QWidget* aOwner, const TContextoLibros& aContexto, bool EsCompras)
    : TfrmAncestroLibros(aOwner, aContexto), FEsCompras(EsCompras)
{
    setObjectName(QStringLiteral("frmLibroConsolidado"));
    setWindowTitle(EsCompras ? QStringLiteral("Información electrónica de compras consolidada")
                             : QStringLiteral("Información electrónica de ventas consolidada"));
    lblInfo = new QLabel(QStringLiteral("Verifique la recepción de los documentos de las sucursales, previo a la "
                                        "generación del libro."),
                         tsGenerar);
    lblInfo->setObjectName(QStringLiteral("lblInfo"));
    lblInfo->setWordWrap(true);
    lblInfo->setStyleSheet(QStringLiteral("QLabel { background: #fff8c4; border: 1px solid #e0c860; padding: 4px; }"));
    if (auto* capa = qobject_cast<QVBoxLayout*>(tsGenerar->layout()))
        capa->insertWidget(0, lblInfo);
    cxLabelFactorProporcionalidad = new QLabel(QStringLiteral("Factor de proporcionalidad de IVA:"), gbxEnvio);
    // The library's numeric edit: two decimals, nine whole digits.
    neFactor = new TNumEditJw(gbxEnvio);
    neFactor->setObjectName(QStringLiteral("neFactor"));
    neFactor->SetDecimalPlaces(2);
    neFactor->SetMaxLength(12);
    neFactor->SetValue(0.0);
    neFactor->setMaximumWidth(120);
    if (auto* capa = qobject_cast<QHBoxLayout*>(gbxEnvio->layout())) {
        capa->addWidget(cxLabelFactorProporcionalidad);
        capa->addWidget(neFactor);
    }
    cxLabelFactorProporcionalidad->setVisible(EsCompras);
    neFactor->setVisible(EsCompras);
    actSucursales = new QAction(QStringLiteral("Seleccionar sucursales"), this);
    actSucursales->setObjectName(QStringLiteral("actSucursales"));
    BarraUtiles()->addAction(actSucursales);
    connect(actSucursales, &QAction::triggered, this, [this] { Ejecutar([this] { SeleccionarSucursales(); }); });
    disconnect(actGenerarLibro, &QAction::triggered, this, nullptr);
    connect(actGenerarLibro, &QAction::triggered, this, [this] { Ejecutar([this] { GenerarConsolidado(); }); });
    disconnect(actConsultarComp, &QAction::triggered, this, nullptr);
    connect(actConsultarComp, &QAction::triggered, this, [this] { Ejecutar([this] { ConsultarDocumentos(); }); });
}

void TfrmLibroConsolidado::CrearDataModule()
{
    if (FEsCompras)
        FdmLibros = std::make_unique<TdmLibrosComprasConsolidado>(*FContexto.Conexion);
    else
        FdmLibros = std::make_unique<TdmLibrosVentasConsolidado>(*FContexto.Conexion);
    SetTituloReporte(windowTitle());
}

void TfrmLibroConsolidado::CrearFiltro()
{
    if (FEsCompras)
        Filtro = std::make_unique<TFiltroCompras>();
    else
        Filtro = std::make_unique<TFiltroVentas>();
    Filtro->SetEsLibroConsolidado(true);
}

void TfrmLibroConsolidado::CargarFiltro()
{
    TfrmAncestroLibros::CargarFiltro();
    Filtro->SetEsLibroConsolidado(true);
    if (auto* c = dynamic_cast<TFiltroCompras*>(Filtro.get()))
        c->FactorProp = neFactor->Value();
}

void TfrmLibroConsolidado::InicializarControles()
{
    cbxDocElect->setChecked(false);
    cbxDocNoElect->setChecked(true);
}

TfrmDetalleComprobantes* TfrmLibroConsolidado::CrearFormDetalleComprobantes()
{
    if (FEsCompras)
        return TfrmAncestroInicialERP::Crear<TfrmDetalleComprobantesCompras>(this, *Filtro, *FdmLibros);
    return TfrmAncestroInicialERP::Crear<TfrmDetalleComprobantesVtas>(this, *Filtro, *FdmLibros);
}

void TfrmLibroConsolidado::SetSucursales(const QString& Valor)
{
    FSucursales = Valor;
    ActualizarAcciones();
}

void TfrmLibroConsolidado::ActualizarAcciones()
{
    TfrmAncestroLibros::ActualizarAcciones();
    if (!actGenerarLibro || !FdmLibros)
        return;
    actGenerarLibro->setEnabled(GenerarConsolidadoHabilitado(
        FSucursales, rgxTipoLibro->Indice(), rgxTipoEnvio->Indice(), FdmLibros->ComprobantesSeleccionados()));
    actConsultarComp->setEnabled(!FSucursales.trimmed().isEmpty());
}

void TfrmLibroConsolidado::SeleccionarSucursales()
{
    std::unique_ptr<TfrmSeleccionadorSucursales> picker(
        TfrmAncestroInicialERP::Crear<TfrmSeleccionadorSucursales>(this, FdmLibros.get(), FSucursales, false));
    if (FContexto.EjecutarModal(*picker) == 1)
        SetSucursales(picker->SucursalesSeleccionadas().join(u','));
}

void TfrmLibroConsolidado::ConsultarDocumentos()
{
    static_cast<TdmLibroConsolidado&>(*FdmLibros).SetSucursales(FSucursales);
    ConsultarComp();
}

void TfrmLibroConsolidado::GenerarConsolidado()
{
    CargarFiltro();
    static_cast<TdmLibroConsolidado&>(*FdmLibros).SetSucursales(FSucursales);
    if (auto* compras = dynamic_cast<TdmLibrosComprasConsolidado*>(FdmLibros.get())) {
        if (compras->HayFoliosInvalidos(*Filtro, rgxTipoLibro->Indice() == 0, rgxTipoEnvio->Indice() == 0)) {
            KolvyMessageBoxActiveForm(MensajeFoliosInvalidos(), QStringLiteral("Atención"), Exclamacion);
            return;
        }
    }
    GenerarLibro();
}
