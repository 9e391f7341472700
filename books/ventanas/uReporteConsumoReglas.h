#pragma once
// The rules of the consumption-report, daily-summary and consolidated-book windows, without a display: the section
// of Ovalin.ini and the default folder of each report, the folder a head-office run writes into, the write test of
// the folder, the branch data a head-office run needs, the summary's day checks, the delete question of a stored
// report, when the consolidated book may be generated and the purchase factor's value.

#include <QDate>
#include <QString>

// The report a window makes.
enum class TReporteDiario { ConsumoFolios, ResumenVentasDiarias };

// The section of Ovalin.ini that remembers the last folder (key "PATH").
QString SeccionIniReporte(TReporteDiario Reporte, bool Centralizado);

// The folder the window starts with: the stored one, or, when it is blank, the suite's common folder followed by
// "ReporteConsumoFolios" or "ResumenVentasDiarias".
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
