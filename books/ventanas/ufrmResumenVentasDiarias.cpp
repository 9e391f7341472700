#include "books/ventanas/ufrmResumenVentasDiarias.h"

#include "books/udmResumenVentasDiarias.h"
#include "books/udmResumenVentasDiariasCentralizado.h"
#include "gui/uKolvyMessageBox.h"
#include "platform/rtl/DateTime.h"

#include <QDateEdit>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>

namespace {

constexpr int Exclamacion = 0x30;

QDateEdit* EditorDia(QWidget* Padre, const QString& Nombre)
{
    auto* e = new QDateEdit(Padre);
    e->setObjectName(Nombre);
    e->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    e->setCalendarPopup(true);
    e->setMinimumWidth(120);
    // The edit can be left without a day: its minimum reads as blank.
    e->setSpecialValueText(QStringLiteral(" "));
    e->setMinimumDate(QDate(1900, 1, 1));
    e->setDate(ToQDate(Date()).addDays(-1));
    return e;
}

TDateTime Fecha(const QDateEdit* e)
{
    const QDate d = e->date();
    return EncodeDate(d.year(), d.month(), d.day());
}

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
    const auto dia = [](const QDateEdit* e) { return e->date() == e->minimumDate() ? QDate() : e->date(); };
    const TChequeoFechas r = ChequearFechasResumen(dia(dtFechaDesde), dia(dtFechaHasta));
    if (r.Mensaje.isEmpty())
        return true;
    KolvyMessageBoxActiveForm(r.Mensaje, QStringLiteral("Atención"), Exclamacion);
    EnfocarControl(r.FocoEnDesde ? dtFechaDesde : dtFechaHasta);
    return false;
}

void TfrmResumenVentasDiarias::PrepararGeneracion()
{
    if (auto* m = dynamic_cast<TdmResumenVentasDiarias*>(&DataModule())) {
        m->FechaDesde = Fecha(dtFechaDesde);
        m->FechaHasta = Fecha(dtFechaHasta);
    }
}
