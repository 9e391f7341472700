#include "controls/uTextosControles.h"

#include <utility>

QString TextoControl(const QString& aClave)
{
    static const std::pair<const char*, const char*> tabla[] = {
        {"QxLookupCombo", "QxLookupCombo|LookupComboBox para FormLookup"},
        {"QxButtonEdit", "QxButtonEdit|ButtonEdit para FormLookup"},
    };
    for (const auto& [clave, texto] : tabla)
        if (aClave == QLatin1String(clave))
            return QString::fromUtf8(texto);
    return aClave;
}
