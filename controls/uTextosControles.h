#pragma once
// The component pack's texts that the controls show, in one small table. The localisation store does not serve
// them yet; when it does, TextoControl reads it first and this table stays as the fallback.

#include <QString>

// The text of a key ("QxLookupCombo", ...); the key itself when it is unknown.
QString TextoControl(const QString& aClave);
