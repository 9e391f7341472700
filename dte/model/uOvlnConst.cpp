#include "dte/model/uOvlnConst.h"

#include <QStringList>

QString DescripcionEstadoDE(const QString& Estado)
{
    if (Estado == QLatin1String("A"))
        return QStringLiteral("Aceptado");
    if (Estado == QLatin1String("O"))
        return QStringLiteral("Aceptado c/ discrepancia");
    if (Estado == QLatin1String("P"))
        return QStringLiteral("Pendiente");
    if (Estado == QLatin1String("S"))
        return QStringLiteral("Enviado");
    if (Estado == QLatin1String("R"))
        return QStringLiteral("Rechazado");
    if (Estado == QLatin1String("G"))
        return QStringLiteral("Sin cambio de estado, por favor reintente");
    if (Estado == QLatin1String("D"))
        return QStringLiteral("Se han detectado reparos en el documento enviado al SII. \r\n"
                              "Verifique y corrija el causante del reparo. \r\n"
                              "Acepte o rechace el documento, en forma manual, desde el Administrador de DTE");
    return QString();
}

QString DescripcionEstadoCli(const QString& Estado)
{
    if (Estado == QLatin1String("A"))
        return QStringLiteral("Aceptado");
    if (Estado == QLatin1String("O"))
        return QStringLiteral("Aceptado c/ discrepancia");
    if (Estado.isEmpty())
        return QStringLiteral("Pendiente");
    if (Estado == QLatin1String("E"))
        return QStringLiteral("Enviado");
    if (Estado == QLatin1String("R"))
        return QStringLiteral("Rechazado");
    if (Estado == QLatin1String("L"))
        return QStringLiteral("Leído");
    return QString();
}

bool EsTipoDTEValido(const QString& TipoDTE)
{
    static const QStringList tipos = {
        QStringLiteral("30"),  QStringLiteral("32"),  QStringLiteral("33"),  QStringLiteral("34"),
        QStringLiteral("35"),  QStringLiteral("38"),  QStringLiteral("39"),  QStringLiteral("40"),
        QStringLiteral("41"),  QStringLiteral("43"),  QStringLiteral("45"),  QStringLiteral("46"),
        QStringLiteral("50"),  QStringLiteral("52"),  QStringLiteral("55"),  QStringLiteral("56"),
        QStringLiteral("60"),  QStringLiteral("61"),  QStringLiteral("103"), QStringLiteral("110"),
        QStringLiteral("111"), QStringLiteral("112"),
    };
    return tipos.contains(TipoDTE.trimmed());
}
