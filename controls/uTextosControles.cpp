/*
 * Looks up display texts from two sources: a fixed table in this code for the controls'
 * descriptions, and the shared resource-string store for the grid's texts.
 */
#include "controls/uTextosControles.h"

#include <utility>

QString TextoControl(const QString& aClave)
{
    static const std::pair<const char*, const char*> tabla[] = {
        {"QxLookupCombo", "QxLookupCombo|LookupComboBox para FormLookup"},
        {"QxButtonEdit", "QxButtonEdit|ButtonEdit para FormLookup"},
    };
    // The match is exact and case-sensitive.
    for (const auto& [clave, texto] : tabla)
        if (aClave == QLatin1String(clave))
            return QString::fromUtf8(texto);
    return aClave;
}

namespace {

constexpr TResourceStringDefault TablaGrilla[] = {
    {"scxGridNoDataInfoText", "<No data to display>"},
};

}  // namespace

std::span<const TResourceStringDefault> TextosGrilla() { return TablaGrilla; }

void DeclararTextosGrilla() { ResourceStrings().Declare(QString::fromLatin1(CapaTextosGrilla), TablaGrilla); }

// Declares the table before reading, so callers need no earlier call to DeclararTextosGrilla.
QString TextoGrilla(const char* aClave)
{
    DeclararTextosGrilla();
    return ResourceStrings().Text(QString::fromLatin1(aClave));
}
