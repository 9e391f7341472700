#include "controls/core/uCWSpinJWReglas.h"

#include "controls/core/UCWNumEditReglas.h"
#include "platform/rtl/FloatFormat.h"

double LimitarSpin(double x, double MinValue, double MaxValue)
{
    if (MaxValue == MinValue)
        return x;
    if (x < MinValue)
        return MinValue;
    if (x > MaxValue)
        return MaxValue;
    return x;
}

QString FormatoSpin(int Decimals)
{
    return Decimals > 0 ? QStringLiteral("#0.") + QString(Decimals, u'0') : QStringLiteral("#0");
}

QString TextoSpin(double x, int Decimals, double MinValue, double MaxValue, const TFormatSettings& fs)
{
    return FormatFloat(FormatoSpin(Decimals), LimitarSpin(x, MinValue, MaxValue), fs);
}

double ValorSpin(const QString& Texto, double MinValue, double MaxValue, const TFormatSettings& fs)
{
    double x = 0;
    if (!TryStrToFloat(Texto, x, fs))
        x = MinValue;
    return LimitarSpin(x, MinValue, MaxValue);
}

bool IsValidCharSpin(QChar Key, bool EditorEnabled, QChar Decimal)
{
    const char16_t c = Key.unicode();
    if (c > 255)
        return false;
    const bool control = c < 32 && c != CaracterControl::Enter;
    if (!EditorEnabled)
        return control && c != CaracterControl::Retroceso;
    return control || (c >= u'0' && c <= u'9') || c == u'+' || c == u'-' || Key == Decimal;
}

bool DigitoExcedeSpin(const QString& Texto, bool HaySeleccion, int Decimals, double MinValue, double MaxValue,
                      const TFormatSettings& fs)
{
    if (MaxValue == MinValue || HaySeleccion)
        return false;
    return Texto.size() >= TextoSpin(MaxValue, Decimals, MinValue, MaxValue, fs).size();
}
