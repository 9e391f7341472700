#pragma once
// The spin edit's rules (TSpinEditJW), free of widgets.

#include "platform/rtl/FormatSettings.h"

#include <QChar>
#include <QString>

// x limited to [MinValue, MaxValue] when the two differ; unchanged when they are equal.
double LimitarSpin(double x, double MinValue, double MaxValue);
// "#0", then "." and Decimals zeros when Decimals > 0.
QString FormatoSpin(int Decimals);
// The text of a value: Clamp(x) in the format.
QString TextoSpin(double x, int Decimals, double MinValue, double MaxValue,
                  const TFormatSettings& fs = FormatSettings());
// The value of a text: MinValue when it cannot be read, then clamped.
double ValorSpin(const QString& Texto, double MinValue, double MaxValue, const TFormatSettings& fs = FormatSettings());
// Digits, signs, the decimal separator and control characters other than Enter; with the editor disabled only the
// control characters other than Backspace.
bool IsValidCharSpin(QChar Key, bool EditorEnabled, QChar Decimal);
// A digit typed with nothing selected is refused, silently, once the text is as long as the maximum written in the
// format (only when the bounds differ).
bool DigitoExcedeSpin(const QString& Texto, bool HaySeleccion, int Decimals, double MinValue, double MaxValue,
                      const TFormatSettings& fs = FormatSettings());
