#pragma once
// The rules of the consumption-report, daily-summary and consolidated-book windows, without a display: the section
// of Ovalin.ini and the default folder of each report, the folder a head-office run writes into, the write test of
// the folder, the branch data a head-office run needs, the summary's day checks, the delete question of a stored
// report, when the consolidated book may be generated and the purchase factor's value, the columns of the receipts'
// document detail and how they fit a width.

#include <QDate>
#include <QList>
#include <QString>

// The report a window makes.
enum class TReporteDiario { ConsumoFolios, ResumenVentasDiarias };

// The section of Ovalin.ini that remembers the last folder (key "PATH").
QString SeccionIniReporte(TReporteDiario Reporte, bool Centralizado);

// The folder the window starts with: the stored one, or, when it is blank, the suite's common folder followed by
// "ReporteConsumoFolios" or "ResumenVentasDiarias"; blank when the common folder is not known either.
QString CarpetaReporte(TReporteDiario Reporte, const QString& Guardada, const QString& DirComunes);

// Where a run writes: the folder, or in head-office mode with a RUT, the folder followed by the RUT.
QString CarpetaDeGeneracion(const QString& Carpeta, bool Centralizado, const QString& Rut);

// The write test: the folder is created when missing and an empty "Prueba.txt" is written in it and removed again.
// Empty when it worked, else the reason.
QString ProbarEscritura(const QString& Carpeta);
QString MensajeSinAccesoCarpeta();

// A head-office run needs at least one branch with RUT and first receipt day.
inline bool SucursalesIncompletas(int Cantidad, int Incompletas) { return Incompletas == Cantidad; }
QString MensajeSucursalesIncompletas();

// The summary's day checks, in order; the message and which edit takes the focus (empty message: the days are
// fine).
struct TChequeoFechas {
    QString Mensaje;
    bool FocoEnDesde = true;
};
TChequeoFechas ChequearFechasResumen(const QDate& Desde, const QDate& Hasta);

// The question before a stored report is deleted, by how it was generated ("Automática" or else).
QString PreguntaEliminarReporte(const QString& TipoGeneracion);

// "Generar libro" of the consolidated book: a branch chosen and either a monthly total book or documents selected.
bool GenerarConsolidadoHabilitado(const QString& Sucursales, int IndiceTipoLibro, int IndiceTipoEnvio,
                                  bool HayComprobantesSeleccionados);
// The VAT proportionality factor as typed ("0,00", "0.75"); 0 when it is not a number.
double FactorProporcionalidad(const QString& Texto);
QString MensajeFoliosInvalidos();

// A column of the receipts' document detail: its field, caption and width in pixels.
struct TColumnaDetalleBoletas {
    QString Campo;
    QString Titulo;
    int Ancho;
};
// The columns in order: "Sucursal" (head office only), then the document, folio, issue date, RUT, name, annulled
// and the four amounts (the electronic flag is never shown: every receipt listed is electronic).
QList<TColumnaDetalleBoletas> ColumnasDetalleBoletas(bool EsCentral);

// Widths scaled to fill the space (each in proportion to its own, none below its minimum; what the rounding leaves
// goes to the last). Without space or widths they stay as they are.
QList<int> AnchosAjustados(const QList<int>& Anchos, const QList<int>& Minimos, int Disponible);
