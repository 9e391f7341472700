#include "gui/uFuentes.h"

#include <QFont>

const std::vector<std::pair<QString, QString>>& SustitucionesDeFuentes()
{
    static const std::vector<std::pair<QString, QString>> tabla = {
        {QStringLiteral("MS Sans Serif"), QStringLiteral("Liberation Sans")},
        {QStringLiteral("Tahoma"), QStringLiteral("Liberation Sans")},
        {QStringLiteral("Segoe UI"), QStringLiteral("Liberation Sans")},
        {QStringLiteral("Calibri"), QStringLiteral("Carlito")},
        {QStringLiteral("Calibri light"), QStringLiteral("Carlito")},
    };
    return tabla;
}

void InstalarSustitucionesDeFuentes()
{
    for (const auto& [forma, sustituta] : SustitucionesDeFuentes())
        QFont::insertSubstitution(forma, sustituta);
}

QChar FlechaWingdings(QChar aCaracter)
{
    switch (aCaracter.unicode()) {
    case 0xE7:
        return QChar(0x2190);
    case 0xE8:
        return QChar(0x2192);
    case 0xE9:
        return QChar(0x2191);
    case 0xEA:
        return QChar(0x2193);
    default:
        return aCaracter;
    }
}
