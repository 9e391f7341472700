#include "platform/rtl/FormatSettings.h"

TFormatSettings TFormatSettings::Defaults()
{
    TFormatSettings s;
    s.ShortMonthNames = {QStringLiteral("ene"), QStringLiteral("feb"), QStringLiteral("mar"), QStringLiteral("abr"),
                         QStringLiteral("may"), QStringLiteral("jun"), QStringLiteral("jul"), QStringLiteral("ago"),
                         QStringLiteral("sep"), QStringLiteral("oct"), QStringLiteral("nov"), QStringLiteral("dic")};
    s.LongMonthNames = {QStringLiteral("Enero"),   QStringLiteral("Febrero"),   QStringLiteral("Marzo"),
                        QStringLiteral("Abril"),   QStringLiteral("Mayo"),      QStringLiteral("Junio"),
                        QStringLiteral("Julio"),   QStringLiteral("Agosto"),    QStringLiteral("Septiembre"),
                        QStringLiteral("Octubre"), QStringLiteral("Noviembre"), QStringLiteral("Diciembre")};
    s.ShortDayNames = {QStringLiteral("dom"), QStringLiteral("lun"), QStringLiteral("mar"), QStringLiteral("mié"),
                       QStringLiteral("jue"), QStringLiteral("vie"), QStringLiteral("sáb")};
    s.LongDayNames = {QStringLiteral("domingo"),   QStringLiteral("lunes"),  QStringLiteral("martes"),
                      QStringLiteral("miércoles"), QStringLiteral("jueves"), QStringLiteral("viernes"),
                      QStringLiteral("sábado")};
    return s;
}

TFormatSettings& FormatSettings()
{
    static TFormatSettings instance = TFormatSettings::Defaults();
    return instance;
}

void ResetFormatSettings() { FormatSettings() = TFormatSettings::Defaults(); }
