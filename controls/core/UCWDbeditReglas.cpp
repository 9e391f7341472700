/*
 * Filters the keys of a data-aware edit, checks its numeric bounds and computes its spin steps. A
 * key is judged by the text it would produce, which Cabe measures against the edit format. Bounds
 * are not part of the key rule, apart from refusing a minus when the minimum is not negative;
 * ValidarLimitesDB tests them on a finished text. The spin functions return a new text, or nothing
 * when the step is not possible.
 */
#include "controls/core/UCWDbeditReglas.h"

#include "controls/core/UCWNumEditReglas.h"
#include "controls/core/UEZelvoControl.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/FloatFormat.h"

#include <cmath>

namespace {

// The fit of the edit format, the signs not counting as digits.
bool Cabe(const QString& aCandidato, const QString& aFormato, QChar aDecimal)
{
    if (aFormato.isEmpty())
        return true;
    // Signs are removed here so that DigitsFit measures the number alone.
    QString sinSigno = aCandidato;
    sinSigno.remove(u'-').remove(u'+');
    return DigitsFit(sinSigno, aFormato, aDecimal);
}

bool Valido(QChar c, const QString& aValidos) { return aValidos.isEmpty() || aValidos.contains(c); }

}  // namespace

QString ValidosNumericos(bool aConExponente, const TFormatSettings& fs)
{
    return QStringLiteral("+-0123456789") + fs.DecimalSeparator + (aConExponente ? QStringLiteral("eE") : QString());
}

TTeclaDB ReglaNumericaDB(QChar aTecla, const TEstadoTeclaDB& e, const TFormatSettings& fs)
{
    TTeclaDB r;
    const QChar decimal = fs.DecimalSeparator;
    if (aTecla == QChar(0x16)) {
        const QString candidato = TextoCandidato(e.Texto, e.SelStart, e.SelLength, e.Portapapeles);
        // The whole resulting text is checked, not just the clipboard, and before the fit: a wrong
        // character throws, while a number too long is only refused.
        for (const QChar c : candidato)
            if (!Valido(c, e.Validos))
                throw EZelvoControl(ZelvoCodigoDB::PegadoNoNumerico,
                                    QStringLiteral("El valor ingresado %1 no es de tipo númerico").arg(candidato),
                                    QString());
        r.Aceptada = Cabe(candidato, e.Formato, decimal);
        return r;
    }
    if (aTecla >= u'0' && aTecla <= u'9') {
        r.Aceptada = Cabe(TextoCandidato(e.Texto, e.SelStart, e.SelLength, aTecla), e.Formato, decimal);
        return r;
    }
    // Comes before the selection test, so a minus is refused even when it would replace the whole
    // text.
    if (aTecla == u'-' && e.MinNoNegativo)
        return r;
    if (aTecla == u'-' || aTecla == u'+') {
        // An empty text also meets this condition, so a first sign is typed normally and not
        // toggled.
        if (e.SelStart == 0 && e.SelLength >= e.Texto.size()) {
            r.Aceptada = true;
            return r;
        }
        const QString nuevo = AlternarSigno(e.Texto, aTecla);
        // Aceptada stays false in both cases; the caller tells a toggle from a refusal by whether
        // NuevoTexto is set.
        if (Cabe(nuevo, e.Formato, decimal))
            r.NuevoTexto = nuevo;
        return r;
    }
    // Without a format the separator falls through to the end and is accepted.
    if (aTecla == decimal && !e.Formato.isEmpty()) {
        r.Aceptada = e.Formato.contains(u'.') && !e.Texto.contains(decimal);
        return r;
    }
    r.Aceptada = true;
    return r;
}

void ValidarLimitesDB(const QString& aTexto, int MinValue, int MaxValue, bool MinAsignado, bool MaxAsignado,
                      const TFormatSettings& fs)
{
    if (aTexto.trimmed().isEmpty())
        return;
    double x = 0;
    if (!TryStrToFloat(TextoSinMiles(aTexto, fs), x, fs))
        return;
    // Only assigned bounds count, and both are inclusive: with a maximum of 10, 10 passes and 10.5
    // throws.
    if ((MaxAsignado && x > MaxValue) || (MinAsignado && x < MinValue))
        throw EZelvoControl(ZelvoCodigoDB::FueraDeLimites,
                            QStringLiteral("El valor ingresado debe estar entre %1 y %2.").arg(MinValue).arg(MaxValue),
                            QStringLiteral("%1~%2").arg(MinValue).arg(MaxValue));
}

std::optional<QString> PasoNumericoDB(const QString& aTexto, bool Arriba, int MinValue, int MaxValue, bool MinAsignado,
                                      bool MaxAsignado)
{
    bool ok = false;
    // The 64-bit type lets n + 1 go past the largest int, so the comparison with MaxValue does not
    // overflow.
    qint64 n = aTexto.trimmed().toLongLong(&ok);
    if (!ok)
        n = 0;
    if (Arriba) {
        // Only the bound in the direction of the step is tested, so a value outside the other one
        // can move back: 5 with a minimum of 10 steps up to 6.
        if (MaxAsignado && n + 1 > MaxValue)
            return std::nullopt;
        return QString::number(n + 1);
    }
    if (MinAsignado && n - 1 < MinValue)
        return std::nullopt;
    return QString::number(n - 1);
}

std::optional<QString> PasoHoraDB(const QString& aTexto, bool Arriba, const QString& aFormato,
                                  const TFormatSettings& fs)
{
    TDateTime t = 0;
    if (!TryStrToTime(aTexto.trimmed(), t, fs))
        return std::nullopt;
    // A time is a fraction of a day, inexact in binary, so it is rounded to whole minutes and the
    // seconds are lost: 10:20:40 counts as 10:21.
    qint64 minutos = std::llround(TimeOf(t) * MinsPerDay);
    if (!Arriba && minutos == 0)
        return std::nullopt;
    // Up wraps at midnight: 23:59 is 1439, and (1439 + 1 + 1440) % 1440 = 0 gives 00:00. Down from
    // 0 has already returned above.
    minutos = (minutos + (Arriba ? 1 : -1) + MinsPerDay) % MinsPerDay;
    const TDateTime nuevo = EncodeTime(int(minutos / 60), int(minutos % 60), 0, 0);
    return FormatDateTime(aFormato.isEmpty() ? fs.LongTimeFormat : aFormato, nuevo, fs);
}
