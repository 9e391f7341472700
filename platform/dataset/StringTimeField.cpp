/*
 * Turns a six-digit time text into its display, date-time and variant forms and back. Text writes
 * go through StoredForm; date-time and variant writes are formatted as "hhnnss"; both end in
 * SetValueChecked. Reads start from GetValue: AsString puts in the colons, AsDateTime parses that
 * text, and AsVariant encodes the digit pairs itself.
 */
#include "platform/dataset/StringTimeField.h"

#include "platform/rtl/Strings.h"

namespace {

QString InvalidTimeText() { return QStringLiteral("El valor no corresponde a una hora válida."); }

// One part of a time text as two digits; an empty part is "00". Raises when it is not a number within `limit`.
QString TimePart(const QString& part, int limit)
{
    const QString t = Trim(part);
    if (t.isEmpty())
        return QStringLiteral("00");
    bool ok = false;
    const int n = t.toInt(&ok);
    if (!ok || n < 0 || n > limit)
        throw Exception(InvalidTimeText());
    // toInt accepts a sign, so "+5" gets this far as 5; the digit check refuses it.
    for (QChar c : t)
        if (!c.isDigit())
            throw Exception(InvalidTimeText());
    return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0'));
}

}  // namespace

TStringTimeField::TStringTimeField() { SetSize(6); }

QString TStringTimeField::StoredForm(const QString& text)
{
    if (Trim(text).isEmpty())
        return QString();
    const int colon = text.indexOf(u':');
    if (colon < 0)
        return text;
    const QString hours = text.left(colon);
    const QString rest = Trim(text.mid(colon + 1));
    QString minutes = rest, seconds;
    const int second = rest.indexOf(u':');
    if (second >= 0) {
        minutes = rest.left(second);
        seconds = rest.mid(second + 1);
    }
    // "7:5" gives "07", "05" and, for the missing seconds, "00": "070500" is stored.
    return TimePart(hours, 23) + TimePart(minutes, 59) + TimePart(seconds, 59);
}

QString TStringTimeField::AsString() const
{
    const QString s = GetValue().ToString();
    if (s.isEmpty())
        return s;
    // A text without seconds is padded: "1030" reads "10:30:00".
    return s.mid(0, 2) + u':' + s.mid(2, 2) + u':' + s.mid(4, 2).rightJustified(2, u'0');
}

void TStringTimeField::SetAsString(const QString& v) { SetValueChecked(Normalize(Variant(StoredForm(v)))); }

TDateTime TStringTimeField::AsDateTime() const
{
    const QString text = AsString();
    return text.isEmpty() ? 0.0 : StrToDateTime(text);
}

void TStringTimeField::SetAsDateTime(TDateTime v)
{
    SetValueChecked(Normalize(Variant(FormatDateTime(QStringLiteral("hhnnss"), v))));
}

Variant TStringTimeField::AsVariant() const
{
    const Variant v = GetValue();
    if (v.IsClear())
        return v;
    const QString s = v.ToString();
    // SetAsString keeps a text without a colon as typed, so other lengths can be stored; they are
    // returned raw.
    if (s.size() != 6)
        return v;
    auto pair = [&](int at) {
        bool ok = false;
        const int n = s.mid(at, 2).toInt(&ok);
        return ok ? n : 0;
    };
    TDateTime t = 0;
    // A pair that is not a number counts as 0, but digits outside the clock, such as "250000",
    // raise.
    if (!TryEncodeTime(pair(0), pair(2), pair(4), 0, t))
        throw Exception(InvalidTimeText());
    return Variant::FromDateTime(t);
}

void TStringTimeField::SetAsVariant(const Variant& v)
{
    if (v.IsClear())
        return SetValueChecked(Variant::Null());
    if (v.IsNumeric())
        throw Exception(QStringLiteral("El valor ingresado debe ser de tipo TDatetime"));
    if (v.Type() == VarType::Date)
        return SetAsDateTime(v.ToDateTime());
    const QString text = v.ToString();
    if (text.isEmpty())
        return SetValueChecked(Normalize(v));
    SetAsDateTime(StrToDateTime(text));
}
