#include "books/ventanas/uReporteConsumoReglas.h"

#include <QDir>
#include <QFile>

QString SeccionIniReporte(TReporteDiario Reporte, bool Centralizado)
{
    const QString base =
        Centralizado ? QStringLiteral("ULTIMO_PATH_UTILIZADO_CENTRALIZADO") : QStringLiteral("ULTIMO_PATH_UTILIZADO");
    return Reporte == TReporteDiario::ResumenVentasDiarias ? QStringLiteral("RV_") + base : base;
}

QString CarpetaReporte(TReporteDiario Reporte, const QString& Guardada, const QString& DirComunes)
{
    if (!Guardada.trimmed().isEmpty())
        return Guardada;
    QString carpeta = DirComunes;
    if (!carpeta.endsWith(u'/') && !carpeta.endsWith(u'\\'))
        carpeta += u'/';
    return carpeta + (Reporte == TReporteDiario::ResumenVentasDiarias ? QStringLiteral("ResumenVentasDiarias")
                                                                      : QStringLiteral("ReporteConsumoFolios"));
}

QString CarpetaDeGeneracion(const QString& Carpeta, bool Centralizado, const QString& Rut)
{
    if (!Centralizado || Rut.trimmed().isEmpty())
        return Carpeta;
    QString c = Carpeta;
    if (!c.endsWith(u'/') && !c.endsWith(u'\\'))
        c += u'/';
    return c + Rut.trimmed();
}

QString ProbarEscritura(const QString& Carpeta)
{
    if (Carpeta.trimmed().isEmpty())
        return QStringLiteral("No se indicó la carpeta.");
    QDir dir(Carpeta);
    if (!dir.exists() && !QDir().mkpath(Carpeta))
        return QStringLiteral("No se pudo crear la carpeta %1.").arg(Carpeta);
    QFile prueba(dir.filePath(QStringLiteral("Prueba.txt")));
    if (!prueba.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return prueba.errorString();
    prueba.close();
    if (!prueba.remove())
        return prueba.errorString();
    return QString();
}

QString MensajeSinAccesoCarpeta()
{
    return QStringLiteral("No se puede acceder al directorio especificado . \r\nVerifique si tiene permisos de "
                          "escritura.");
}

QString MensajeSucursalesIncompletas()
{
    return QStringLiteral("Debe registrar el Rut y la fecha de incorporación para boletas electrónicas de cada una "
                          "de las sucursales. Ingrese estos datos desde Archivos\\Sucursales.");
}

TChequeoFechas ChequearFechasResumen(const QDate& Desde, const QDate& Hasta)
{
    if (!Desde.isValid())
        return {QStringLiteral("Falta definir la fecha desde."), true};
    if (!Hasta.isValid())
        return {QStringLiteral("Falta definir la fecha hasta."), false};
    if (Desde > Hasta)
        return {QStringLiteral("Rango de fecha inválido."), true};
    return {};
}

QString PreguntaEliminarReporte(const QString& TipoGeneracion)
{
    if (TipoGeneracion.trimmed() == u"Automática")
        return QStringLiteral("Se eliminará el reporte seleccionado. ¿Confirma?");
    return QStringLiteral("Se recomienda NO eliminar el archivo si éste ya fue enviado al SII. ¿Confirma?");
}

bool GenerarConsolidadoHabilitado(const QString& Sucursales, int IndiceTipoLibro, int IndiceTipoEnvio,
                                  bool HayComprobantesSeleccionados)
{
    if (Sucursales.trimmed().isEmpty())
        return false;
    return (IndiceTipoLibro == 0 && IndiceTipoEnvio == 0) || HayComprobantesSeleccionados;
}

double FactorProporcionalidad(const QString& Texto)
{
    QString t = Texto.trimmed();
    t.replace(u',', u'.');
    bool ok = false;
    const double v = t.toDouble(&ok);
    return ok ? v : 0;
}

QString MensajeFoliosInvalidos()
{
    return QStringLiteral("Existen documentos con folio inválido (incluyen punto, guión, letra u otro caracter).");
}
