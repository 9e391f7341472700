#include "dte/authority/USeedClass.h"

QString TextoEntre(const QString& Texto, const QString& apertura, const QString& cierre)
{
    const qsizetype inicio = Texto.indexOf(apertura);
    if (inicio < 0)
        return QString();
    const qsizetype desde = inicio + apertura.size();
    const qsizetype fin = Texto.indexOf(cierre, desde);
    if (fin < 0)
        return QString();
    return Texto.mid(desde, fin - desde);
}

bool TSeedClass::ObtenerValores(const QString& wsSeed, QString& Seed, QString& Estado)
{
    Seed.clear();
    Estado.clear();
    if (wsSeed.contains(QLatin1String("<ESTADO>")))
        Estado = TextoEntre(wsSeed, QStringLiteral("<ESTADO>"), QStringLiteral("</ESTADO>"));
    if (Estado == QLatin1String("00")) {
        Seed = TextoEntre(wsSeed, QStringLiteral("<SEMILLA>"), QStringLiteral("</SEMILLA>"));
        return true;
    }
    if (Estado == QLatin1String("-1"))
        Estado = QStringLiteral("No se registró en línea el archivo de configuración");
    else if (Estado == QLatin1String("-2"))
        Estado = QStringLiteral("Error de retorno");
    return false;
}
