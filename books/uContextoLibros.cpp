/*
 * Works out month boundaries and keeps the filter values with which the sales, purchase, dispatch
 * and receipt books are requested. The calendar functions feed the default periods, while the date
 * setters widen what they are given to whole months unless the book type is one of two daily
 * reports. Clearing and defaulting are separate: LimpiarFiltros resets the selection criteria and
 * leaves period and book type alone, and ValoresDefecto sets those two. Descendants run the base
 * version first and then add their own fields.
 */
#include "books/uContextoLibros.h"

#include "foundation/UShareFechasJW.h"

namespace {

const QString LibroReporteConsumoFolios = QStringLiteral("Reporte_Consumo_Folios");
const QString LibroResumenVentasDiarias = QStringLiteral("Resumen_Ventas_Diarias");

void LimpiarImportes(double& a, double& b, double& c, double& d, double& e, double& f) { a = b = c = d = e = f = 0; }

}  // namespace

// --- Calendar -------------------------------------------------------------------------------------------------------

TDateTime InicioMesAnterior(TDateTime Fecha)
{
    int y, m, d;
    DecodeDate(Fecha, y, m, d);
    return m == 1 ? EncodeDate(y - 1, 12, 1) : EncodeDate(y, m - 1, 1);
}

TDateTime InicioSeisMesesAntes(TDateTime Fecha)
{
    // January to June fall into the previous year: March 2024 gives 1 September 2023 and June
    // gives 1 December, while August 2024 stays in its year and gives 1 February.
    int y, m, d;
    DecodeDate(Fecha, y, m, d);
    return m > 6 ? EncodeDate(y, m - 6, 1) : EncodeDate(y - 1, m + 6, 1);
}

TDateTime InicioMesSiguiente(TDateTime Fecha)
{
    int y, m, d;
    DecodeDate(Fecha, y, m, d);
    return m == 12 ? EncodeDate(y + 1, 1, 1) : EncodeDate(y, m + 1, 1);
}

// The day before the next month's first is this month's last, so leap years need no table:
// February 2024 goes to 1 March, back to the 29th, and returns 29.
int DiasDelMesDe(TDateTime Fecha) { return DayOf(InicioMesSiguiente(Fecha) - 1); }

TDateTime FinDeMes(TDateTime Fecha) { return EncodeDate(YearOf(Fecha), MonthOf(Fecha), DiasDelMesDe(Fecha)); }

// --- TFiltro --------------------------------------------------------------------------------------------------------

TFiltro::~TFiltro() = default;

QString TFiltro::SacarGuionNcomp(const QString& Value)
{
    // Every hyphen goes, not just the first, and trimming comes last so that blanks exposed by a
    // removed outer hyphen go too: "A0001-00000012" becomes "A000100000012".
    QString result = Value;
    result.remove(u'-');
    return result.trimmed();
}

bool TFiltro::EsReporteDiario() const
{
    return FTipoLibro == LibroReporteConsumoFolios || FTipoLibro == LibroResumenVentasDiarias;
}

void TFiltro::SetFechaDesde(TDateTime Value)
{
    // The book type is read at the moment of the call, so it has to be set before the dates for
    // the right rule to apply.
    FFechaDesde = EsReporteDiario() ? Value : TPeriodos::PrimerDiaDelMes(Value);
}

void TFiltro::SetFechaHasta(TDateTime Value)
{
    FFechaHasta = EsReporteDiario() ? Value : TPeriodos::UltimoDiaDelMes(Value);
}

void TFiltro::SetNCompHasta(const Variant& Value) { FNCompHasta = Variant(SacarGuionNcomp(Value.ToString())); }

void TFiltro::SetNCompDesde(const Variant& Value) { FNCompDesde = Variant(SacarGuionNcomp(Value.ToString())); }

void TFiltro::LimpiarFiltros()
{
    FReceptorDesde = Variant::Null();
    FReceptorHasta = Variant::Null();
    FTipoComp = Variant::Null();
    // Through the setters these two end up holding text, unlike the Null of the fields above.
    SetNCompDesde(QString());
    SetNCompHasta(QString());
    FMontoTotalDesde = Variant(0);
    FMontoTotalHasta = Variant(0);
}

void TFiltro::ValoresDefecto()
{
    const TDateTime mesAnterior = InicioMesAnterior(Date());
    SetFechaDesde(mesAnterior);
    SetFechaHasta(mesAnterior);
    FTipoLibro = QStringLiteral("Mensual");
    FTipoEnvio = QStringLiteral("Total");
}

// --- Descendants ----------------------------------------------------------------------------------------------------

bool TFiltroVentas::DetalleDocElect() const
{
    // A monthly book overrides the stored flag without changing it; the stored value counts under
    // the other types.
    return FTipoLibro == QStringLiteral("Mensual") ? false : FDetalleDocElect;
}

bool TFiltroVentas::DetalleDocNoElect() const
{
    return FTipoLibro == QStringLiteral("Mensual") ? true : FDetalleDocNoElect;
}

void TFiltroVentas::LimpiarFiltros()
{
    TFiltro::LimpiarFiltros();
    LimpiarImportes(ImporteIVADesde, ImporteIVAHasta, MontoNetoDesde, MontoNetoHasta, NoAfectaDesde, NoAfectaHasta);
}

void TFiltroCompras::LimpiarFiltros()
{
    TFiltro::LimpiarFiltros();
    LimpiarImportes(ImporteIVADesde, ImporteIVAHasta, MontoNetoDesde, MontoNetoHasta, NoAfectaDesde, NoAfectaHasta);
}

void TFiltroDespacho::LimpiarFiltros()
{
    TFiltro::LimpiarFiltros();
    EstadoEntregadas = EstadoFacturadas = EstadoAnuladas = false;
    TipoGuiaVta = TipoGuiaTraslado = false;
    IndicadorDesde = Variant::Null();
    IndicadorHasta = Variant::Null();
}

namespace {

// The sworn statements' defaults; the dates are written without the month-snapping setters.
template <class F> void ValoresDefectoDJ(F& f, TDateTime& Desde, TDateTime& Hasta)
{
    const TDateTime hoy = Date();
    // Run on 15 August 2024, this gives 1 February to 1 July; SetFechaHasta could have moved the
    // end to 31 July.
    Desde = InicioSeisMesesAntes(hoy);
    Hasta = InicioMesAnterior(hoy);
    f.SetTipoLibro(QStringLiteral("Especial"));
    f.SetTipoEnvio(QStringLiteral("Total"));
    f.SetNroNotificacion(102006);
    f.SetDetalleDocElect(true);
    f.SetDetalleDocNoElect(true);
    f.FechaResolucion = TFechas::StrToDateTime(QStringLiteral("20/01/2006"));
}

}  // namespace

void TFiltroDJ3328::ValoresDefecto()
{
    // The base defaults go first because they also write the period and book type, which the call
    // below replaces.
    TFiltroVentas::ValoresDefecto();
    ValoresDefectoDJ(*this, FFechaDesde, FFechaHasta);
}

void TFiltroDJ3327::ValoresDefecto()
{
    TFiltroCompras::ValoresDefecto();
    ValoresDefectoDJ(*this, FFechaDesde, FFechaHasta);
}

void TFiltroReporteBoletas::LimpiarFiltros() { TFiltro::LimpiarFiltros(); }
