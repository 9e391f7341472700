#pragma once
// The parameters of one book or report run: the period, the kind of book and of sending, the document ranges and
// flags that the book data modules turn into SQL conditions, and the values the generators copy into the book's
// cover. A window creates the filter of its book's class and owns it; data modules and generators borrow it and
// tell the classes apart with dynamic_cast (a TFiltroDJ3328 is a TFiltroVentas).
//
// The kinds are compared exactly as written ("Mensual", "Especial", "Rectifica", "Reporte_Consumo_Folios",
// "Resumen_Ventas_Diarias"; "Total", "Ajuste", "Parcial", "Final"). Ranges held in a Variant are open when they have
// no value; the amount ranges are open at 0. Today's date comes from the rtl clock.

#include "platform/rtl/DateTime.h"
#include "platform/rtl/Variant.h"

#include <QString>
#include <QtGlobal>

class TFiltro {
public:
    TFiltro() = default;
    virtual ~TFiltro();

    // Virtual operations.
    virtual bool DetalleDocElect() const { return FDetalleDocElect; }
    virtual bool DetalleDocNoElect() const { return FDetalleDocNoElect; }
    // The document and customer ranges and the amount range open again; dates, kinds, flags and notification kept.
    virtual void LimpiarFiltros();
    // The whole previous month, a monthly total book.
    virtual void ValoresDefecto();

    // The first day of the date's month, or the date as given (time included) for the two day-based reports; the
    // book kind held at the moment of the call decides.
    TDateTime FechaDesde() const { return FFechaDesde; }
    void SetFechaDesde(TDateTime Value);
    // The last day of the date's month, or the date as given for the two day-based reports.
    TDateTime FechaHasta() const { return FFechaHasta; }
    void SetFechaHasta(TDateTime Value);
    // Stored as text without hyphens and surrounding blanks (SacarGuionNcomp); no value gives an empty text.
    const Variant& NCompHasta() const { return FNCompHasta; }
    void SetNCompHasta(const Variant& Value);
    const Variant& NCompDesde() const { return FNCompDesde; }
    void SetNCompDesde(const Variant& Value);
    void SetDetalleDocNoElect(bool Value) { FDetalleDocNoElect = Value; }
    void SetDetalleDocElect(bool Value) { FDetalleDocElect = Value; }
    bool EsLibroConsolidado() const { return FEsLibroConsolidado; }
    void SetEsLibroConsolidado(bool Value) { FEsLibroConsolidado = Value; }
    bool EsConsultaDeDocumentos() const { return FEsConsultaDeDocumentos; }
    void SetEsConsultaDeDocumentos(bool Value) { FEsConsultaDeDocumentos = Value; }
    TDateTime FechaInclusionBoleta() const { return FFechaInclusionBoleta; }
    void SetFechaInclusionBoleta(TDateTime Value) { FFechaInclusionBoleta = Value; }
    qint32 NroResolucionBoleta() const { return FNroResolucionBoleta; }
    void SetNroResolucionBoleta(qint32 Value) { FNroResolucionBoleta = Value; }
    bool Enviados() const { return FEnviados; }
    void SetEnviados(bool Value) { FEnviados = Value; }
    bool NoEnviados() const { return FNoEnviados; }
    void SetNoEnviados(bool Value) { FNoEnviados = Value; }
    const Variant& ReceptorDesde() const { return FReceptorDesde; }
    void SetReceptorDesde(const Variant& Value) { FReceptorDesde = Value; }
    const Variant& ReceptorHasta() const { return FReceptorHasta; }
    void SetReceptorHasta(const Variant& Value) { FReceptorHasta = Value; }
    const Variant& TipoComp() const { return FTipoComp; }
    void SetTipoComp(const Variant& Value) { FTipoComp = Value; }
    const Variant& MontoTotalDesde() const { return FMontoTotalDesde; }
    void SetMontoTotalDesde(const Variant& Value) { FMontoTotalDesde = Value; }
    const Variant& MontoTotalHasta() const { return FMontoTotalHasta; }
    void SetMontoTotalHasta(const Variant& Value) { FMontoTotalHasta = Value; }
    const QString& TipoLibro() const { return FTipoLibro; }
    void SetTipoLibro(const QString& Value) { FTipoLibro = Value; }
    const QString& TipoEnvio() const { return FTipoEnvio; }
    void SetTipoEnvio(const QString& Value) { FTipoEnvio = Value; }
    // The authority's notification number (also the resolution number of the sworn statements).
    double NroNotificacion() const { return FNroNotificacion; }
    void SetNroNotificacion(double Value) { FNroNotificacion = Value; }
    // The authorisation code of a rectifying book.
    const QString& CodNotificacion() const { return FCodNotificacion; }
    void SetCodNotificacion(const QString& Value) { FCodNotificacion = Value; }

    // The text with every "-" removed, then trimmed of surrounding blanks.
    static QString SacarGuionNcomp(const QString& Value);

protected:
    // The day-based reports keep the dates they are given.
    bool EsReporteDiario() const;

    TDateTime FFechaDesde = 0;
    TDateTime FFechaHasta = 0;
    Variant FNCompHasta;
    Variant FNCompDesde;
    bool FDetalleDocNoElect = false;
    bool FDetalleDocElect = false;
    bool FEsLibroConsolidado = false;
    bool FEsConsultaDeDocumentos = false;
    TDateTime FFechaInclusionBoleta = 0;
    qint32 FNroResolucionBoleta = 0;
    bool FEnviados = false;
    bool FNoEnviados = false;
    Variant FReceptorDesde;
    Variant FReceptorHasta;
    Variant FTipoComp;
    Variant FMontoTotalDesde;
    Variant FMontoTotalHasta;
    QString FTipoLibro;
    QString FTipoEnvio;
    double FNroNotificacion = 0;
    QString FCodNotificacion;
};

class TFiltroVentas : public TFiltro {
public:
    // A monthly sales book details only the documents that are not electronic.
    bool DetalleDocElect() const override;
    bool DetalleDocNoElect() const override;
    void LimpiarFiltros() override;

    // VAT, net and exempt amount ranges (0 = open).
    double ImporteIVADesde = 0;
    double ImporteIVAHasta = 0;
    double MontoNetoDesde = 0;
    double MontoNetoHasta = 0;
    double NoAfectaDesde = 0;
    double NoAfectaHasta = 0;
};

class TFiltroCompras : public TFiltro {
public:
    void LimpiarFiltros() override;

    // VAT, net and exempt amount ranges (0 = open).
    double ImporteIVADesde = 0;
    double ImporteIVAHasta = 0;
    double MontoNetoDesde = 0;
    double MontoNetoHasta = 0;
    double NoAfectaDesde = 0;
    double NoAfectaHasta = 0;
    double FactorProp = 0;  // VAT proportionality factor of the purchase book
};

class TFiltroDespacho : public TFiltro {
public:
    void LimpiarFiltros() override;

    bool EstadoEntregadas = false;  // guides handed over
    bool EstadoFacturadas = false;  // invoiced
    bool EstadoAnuladas = false;    // annulled
    bool TipoGuiaVta = false;       // sale guides
    bool TipoGuiaTraslado = false;  // transfer guides
    Variant IndicadorDesde;         // transfer-indicator range
    Variant IndicadorHasta;
};

// The sworn sales statement.
class TFiltroDJ3328 : public TFiltroVentas {
public:
    // The six months before the current one, a special total book under resolution 102006 of 20/01/2006.
    void ValoresDefecto() override;

    TDateTime FechaResolucion = 0;
    QString Directorio;  // output folder
};

// The sworn purchase statement.
class TFiltroDJ3327 : public TFiltroCompras {
public:
    void ValoresDefecto() override;

    TDateTime FechaResolucion = 0;
    QString Directorio;
};

// The receipt folio-consumption report and the daily sales summary.
class TFiltroReporteBoletas : public TFiltro {
public:
    bool DetalleDocElect() const override { return true; }
    bool DetalleDocNoElect() const override { return true; }
    void LimpiarFiltros() override;

    QString PathToSave;  // output folder
    bool EsConsulta = false;
    qint32 Secuencia = 0;                // sending sequence of the day
    bool EsReporteCentralizado = false;  // head-office report of one branch company
    QString Rut;                         // that company's RUT
};

// The electronic receipts book.
class TFiltroLibroBoletas : public TFiltroVentas {
public:
    bool DetalleDocElect() const override { return true; }
    bool DetalleDocNoElect() const override { return true; }

    TDateTime FechaResolucion = 0;
    qint32 ResolucionSIIBoletas = 0;
    qint32 NumeroSegmento = 0;
};

// Receipt-book values that the receipts data module fills and the receipts window copies into its filter.
class TParametrosLibroBoletas {
public:
    qint32 ResolucionSIIBoletas = 0;
    TDateTime FechaIncBoletas = 0;
    QString TipoLibro;
    QString TipoEnvio;
    qint32 NumeroSegmento = 0;
    TDateTime FechaDesde = 0;
};

// Calendar functions (dates at midnight).
// First day of the month before the date's month.
TDateTime InicioMesAnterior(TDateTime Fecha);
// First day of the month six months before the date's month.
TDateTime InicioSeisMesesAntes(TDateTime Fecha);
// First day of the month after the date's month.
TDateTime InicioMesSiguiente(TDateTime Fecha);
// Last day of the date's month.
TDateTime FinDeMes(TDateTime Fecha);
// Days of the date's month.
int DiasDelMesDe(TDateTime Fecha);
