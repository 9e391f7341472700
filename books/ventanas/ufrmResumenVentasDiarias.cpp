#include "books/ventanas/ufrmResumenVentasDiarias.h"

#include "books/udmResumenVentasDiarias.h"
#include "books/udmResumenVentasDiariasCentralizado.h"
#include "controls/UCWPeriod.h"
#include "gui/uKolvyMessageBox.h"
#include "platform/rtl/DateTime.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>

namespace {

constexpr int Exclamacion = 0x30;

// A day editor of the library: "dd/mm/yyyy" through the mask "00/00/0000", which may be left blank (the window then
// says which day is missing); its ellipsis validates the text and opens the day calendar.
TDateJw* EditorDia(QWidget* Padre, const QString& Nombre)
{
    auto* e = new TDateJw(Padre);
    e->setObjectName(Nombre);
    e->SetDisplayDate(QStringLiteral("dd/mm/yyyy"));
    e->SetEditDate(QStringLiteral("dd/mm/yyyy"));
    e->SetMaskDate(QStringLiteral("00/00/0000"));
    e->SetEmptyDate(true);
    e->SetLinkStyle(lsEllipsis);
    e->setFixedWidth(120);
    e->SetDateTime(Variant::FromDateTime(Date() - 1));
    return e;
}

QDate Dia(const TDateJw* e) { return e->IsEmpty() ? QDate() : ToQDate(e->DateTime().ToDateTime()); }

}  // namespace

TfrmResumenVentasDiarias::TfrmResumenVentasDiarias(QWidget* aOwner, const TContextoLibros& aContexto,
                                                   bool EsCentralizado)
    : TfrmReporteConsumoFoliosBoletas(aOwner, aContexto, EsCentralizado)
{
    setObjectName(QStringLiteral("frmResumenVentasDiarias"));
    setWindowTitle(EsCentralizado ? QStringLiteral("Resumen de ventas diarias consolidado")
                                  : QStringLiteral("Resumen de Ventas Diarias"));
    lblInfo->setText(QStringLiteral("Verifique la recepción de los documentos de las sucursales, previo a la "
                                    "generación del resumen."));
    auto* fila = new QHBoxLayout;
    dtFechaDesde = EditorDia(gbDestinoArchivos, QStringLiteral("dtFechaDesde"));
    dtFechaHasta = EditorDia(gbDestinoArchivos, QStringLiteral("dtFechaHasta"));
    fila->addWidget(new QLabel(QStringLiteral("Desde:"), gbDestinoArchivos));
    fila->addWidget(dtFechaDesde);
    fila->addWidget(new QLabel(QStringLiteral("Hasta:"), gbDestinoArchivos));
    fila->addWidget(dtFechaHasta);
    fila->addStretch();
    for (TDateJw* e : {dtFechaDesde, dtFechaHasta})
        e->OnButtonClick = [this, e](QObject*) { Ejecutar([this, e] { AbrirCalendario(e); }); };
    if (auto* capa = qobject_cast<QBoxLayout*>(gbDestinoArchivos->layout()))
        capa->addLayout(fila);
}

void TfrmResumenVentasDiarias::CrearDataModule()
{
    if (FEsReporteCentralizado)
        FdmLibros = std::make_unique<TdmResumenVentasDiariasCentralizado>(*FContexto.Conexion);
    else
        FdmLibros = std::make_unique<TdmResumenVentasDiarias>(*FContexto.Conexion);
    SetTituloReporte(windowTitle());
}

void TfrmResumenVentasDiarias::CargarDatosFiltro()
{
    TfrmReporteConsumoFoliosBoletas::CargarDatosFiltro();
    FiltroLibro().SetTipoLibro(QStringLiteral("Resumen_Ventas_Diarias"));
}

bool TfrmResumenVentasDiarias::PuedeGenerar()
{
    // A day typed and not yet left is read first (an unreadable one is refused by the editor itself).
    for (TDateJw* e : {dtFechaDesde, dtFechaHasta})
        e->ValidateEdit();
    const TChequeoFechas r = ChequearFechasResumen(Dia(dtFechaDesde), Dia(dtFechaHasta));
    if (r.Mensaje.isEmpty())
        return true;
    KolvyMessageBoxActiveForm(r.Mensaje, QStringLiteral("Atención"), Exclamacion);
    EnfocarControl(r.FocoEnDesde ? dtFechaDesde : dtFechaHasta);
    return false;
}

void TfrmResumenVentasDiarias::PrepararGeneracion()
{
    if (auto* m = dynamic_cast<TdmResumenVentasDiarias*>(&DataModule())) {
        m->FechaDesde = FromQDate(Dia(dtFechaDesde));
        m->FechaHasta = FromQDate(Dia(dtFechaHasta));
    }
}
