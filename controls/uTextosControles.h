#pragma once
// The texts the controls show.
//
// The component pack's texts that the grid shows come from the store of component texts
// (platform/rtl/ResourceStrings.h): the grid declares them, with their English defaults, in its table
// (TextosGrilla) and reads each one from the store every time it shows it, so the start-up's Spanish
// (localisation/) is what the user sees.
//
// TextoControl keeps the controls' own descriptions, which are not the pack's texts.

#include "platform/rtl/ResourceStrings.h"

#include <QString>
#include <span>

// The text of a key ("QxLookupCombo", ...); the key itself when it is unknown.
QString TextoControl(const QString& aClave);

// The store's layer of the grid and its table: "scxGridNoDataInfoText" ("<No data to display>"), written in an
// empty grid.
inline constexpr const char* CapaTextosGrilla = "grilla";
std::span<const TResourceStringDefault> TextosGrilla();
// Declares the grid's table in the store (once per process; every grid calls it).
void DeclararTextosGrilla();
// A text of the grid's table, as the store has it now.
QString TextoGrilla(const char* aClave);
