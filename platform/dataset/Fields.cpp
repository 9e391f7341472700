/*
 * Turns what callers assign to a field into the form its type stores, turns stored values back
 * into numbers, dates and text, and builds fields from column definitions. A typed setter wraps
 * its argument in a Variant; SetAsVariant passes that through the virtual Normalize, which
 * converts it or throws, and hands the result to the dataset's SetFieldValue. Reads run the other
 * way through GetValue: the dataset's state decides which record answers, so a field holds no
 * value of its own. OldValue switches that shared state for the length of one read.
 */
#include "platform/dataset/Fields.h"

#include "platform/dataset/DataSet.h"
#include "platform/rtl/Codecs.h"
#include "platform/rtl/FloatFormat.h"
#include "platform/rtl/Strings.h"

#include <charconv>
#include <limits>

namespace {

QString InvalidIntegerText(const QString& v, const QString& f)
{
    // The two-argument arg fills both markers in one pass, so a "%2" inside the user's own text is
    // not taken for a marker.
    return QStringLiteral("'%1' is not a valid integer value for field '%2'").arg(v, f);
}

QString InvalidFloatText(const QString& v, const QString& f)
{
    return QStringLiteral("'%1' is not a valid floating point value for field '%2'").arg(v, f);
}

QString InvalidBoolText(const QString& v, const QString& f)
{
    return QStringLiteral("'%1' is not a valid boolean value for field '%2'").arg(v, f);
}

QString RangeErrorText(qint64 v, const QString& f, qint64 lo, qint64 hi)
{
    return QStringLiteral("%1 is not a valid value for field '%2'. The allowed range is %3 to %4")
        .arg(v)
        .arg(f)
        .arg(lo)
        .arg(hi);
}

// Holds the dataset in another state for one scope. The destructor puts the old state back even
// when the read in between throws; otherwise the dataset would stay in the temporary state.
struct TempState {
    TDataSet* ds;
    TDataSetState old;
    TempState(TDataSet* d, TDataSetState s) : ds(d), old(d->SetTempState(s)) {}
    ~TempState() { ds->RestoreState(old); }
};

}  // namespace

QString FieldTypeName(TFieldType type)
{
    // Indexed by the enumerator's number, so the order must follow TFieldType exactly: a type
    // inserted in the middle of the enum needs its name at the same place here.
    static const char* const names[] = {
        "Unknown",    "String",    "SmallInt",  "Integer",    "Word",      "Boolean",     "Float",         "Currency",
        "BCD",        "Date",      "Time",      "DateTime",   "Bytes",     "VarBytes",    "AutoInc",       "Blob",
        "Memo",       "Graphic",   "FmtMemo",   "ParadoxOle", "DBaseOle",  "TypedBinary", "Cursor",        "FixedChar",
        "WideString", "Largeint",  "ADT",       "Array",      "Reference", "DataSet",     "OraBlob",       "OraClob",
        "Variant",    "Interface", "IDispatch", "Guid",       "TimeStamp", "FMTBcd",      "FixedWideChar", "WideMemo"};
    const int i = int(type);
    if (i < 0 || i >= int(sizeof names / sizeof names[0]))
        return QStringLiteral("Unknown");
    return QString::fromLatin1(names[i]);
}

bool IsStringType(TFieldType t)
{
    // Types listed here get their size from the definition even when it is 0 (see
    // TFieldDef::CreateFieldObject).
    return t == ftString || t == ftFixedChar || t == ftWideString || t == ftFixedWideChar || t == ftGuid;
}

bool IsNumericType(TFieldType t)
{
    switch (t) {
    case ftSmallint:
    case ftInteger:
    case ftWord:
    case ftAutoInc:
    case ftLargeint:
    case ftFloat:
    case ftCurrency:
    case ftBCD:
    case ftFMTBcd:
        return true;
    default:
        return false;
    }
}

bool IsDateTimeType(TFieldType t) { return t == ftDate || t == ftTime || t == ftDateTime || t == ftTimeStamp; }

// Bytes and VarBytes hold binary data too but do not count as blobs.
bool IsBlobType(TFieldType t)
{
    switch (t) {
    case ftBlob:
    case ftMemo:
    case ftGraphic:
    case ftFmtMemo:
    case ftTypedBinary:
    case ftOraBlob:
    case ftOraClob:
    case ftWideMemo:
        return true;
    default:
        return false;
    }
}

// --- TField ---------------------------------------------------------------------------------------------------

TField::TField(TFieldType dataType) : FDataType(dataType) {}

TField::~TField() = default;

void TField::SetFieldName(const QString& v)
{
    // The dataset indexes its fields by name while it is open, so a name may change only while it
    // is closed.
    if (FDataSet && FDataSet->Active())
        throw EDatabaseError(DataSetText::DataSetOpen());
    FFieldName = v;
}

void TField::SetVisible(bool v)
{
    if (FVisible == v)
        return;
    FVisible = v;
    // A closed dataset sends no layout event; the new flag is just kept.
    if (FDataSet && FDataSet->Active())
        FDataSet->DataEvent(deLayoutChange);
}

bool TField::CanModify() const
{
    // Only data and lookup fields can be modified, so a calculated one is refused whatever its
    // read-only flag says. A field without a dataset cannot be modified either.
    return !FReadOnly && (FFieldKind == fkData || FFieldKind == fkLookup) && FDataSet && FDataSet->CanModify();
}

void TField::Bind(TDataSet* ds, int index, int fieldNo)
{
    FDataSet = ds;
    FIndex = index;
    FFieldNo = fieldNo;
}

// Base rule for types without a conversion of their own: a clear value becomes Null, so that the
// dataset sees a single form of "no value", and the rest passes unchanged.
Variant TField::Normalize(const Variant& v) const { return v.IsClear() ? Variant::Null() : v; }

Variant TField::GetValue() const
{
    // While OnValidate runs, every read of this field gives the value being proposed, not the one
    // in the record, so the handler can judge it through the usual AsInteger, AsString and so on.
    if (FValidating)
        return *FValidating;
    if (!FDataSet)
        return Variant::Null();
    return FDataSet->GetFieldValue(this);
}

void TField::SetValueChecked(const Variant& v)
{
    // Writing to a field outside a dataset is an error, whereas GetValue answers Null for it.
    if (!FDataSet)
        throw EDatabaseError(
            QStringLiteral("El campo '%1' no pertenece a ningún conjunto de datos.").arg(DisplayName()));
    FDataSet->SetFieldValue(this, v);
}

// Normalize runs first and throws on a value it cannot convert, so a refused value never reaches
// the dataset and the record keeps what it had.
void TField::SetAsVariant(const Variant& v) { SetValueChecked(Normalize(v)); }

void TField::AccessError(const QString& typeName) const
{
    throw EDatabaseError(
        QStringLiteral("No se puede acceder al campo '%1' como tipo %2.").arg(DisplayName(), typeName));
}

void TField::InvalidValue(const QString& text, const QString& what) const
{
    // Every path throws, so callers need no return after it. A kind other than "integer" or
    // "boolean" gets the floating point text.
    if (what == u"integer")
        throw EDatabaseError(InvalidIntegerText(text, DisplayName()));
    if (what == u"boolean")
        throw EDatabaseError(InvalidBoolText(text, DisplayName()));
    throw EDatabaseError(InvalidFloatText(text, DisplayName()));
}

QString TField::AsString() const { return GetValue().ToString(); }
void TField::SetAsString(const QString& v) { SetAsVariant(Variant(v)); }

int TField::AsInteger() const
{
    // The value is read once and then tested, since each GetValue goes through the dataset. Null
    // reads as 0 here, and as 0, false or empty in the accessors below; use IsNull where the
    // difference matters.
    const Variant v = GetValue();
    return v.IsClear() ? 0 : v.ToInt();
}
void TField::SetAsInteger(int v) { SetAsVariant(Variant(v)); }

qint64 TField::AsLargeInt() const
{
    const Variant v = GetValue();
    return v.IsClear() ? 0 : v.ToInt64();
}
void TField::SetAsLargeInt(qint64 v) { SetAsVariant(Variant(v)); }

double TField::AsFloat() const
{
    const Variant v = GetValue();
    return v.IsClear() ? 0.0 : v.ToDouble();
}
void TField::SetAsFloat(double v) { SetAsVariant(Variant(v)); }

Currency TField::AsCurrency() const
{
    const Variant v = GetValue();
    return v.IsClear() ? Currency() : v.ToCurrency();
}
void TField::SetAsCurrency(Currency v) { SetAsVariant(Variant(v)); }

bool TField::AsBoolean() const
{
    const Variant v = GetValue();
    return v.IsClear() ? false : v.ToBool();
}
void TField::SetAsBoolean(bool v) { SetAsVariant(Variant(v)); }

TDateTime TField::AsDateTime() const
{
    const Variant v = GetValue();
    return v.IsClear() ? 0.0 : v.ToDateTime();
}
void TField::SetAsDateTime(TDateTime v) { SetAsVariant(Variant::FromDateTime(v)); }

QByteArray TField::AsBytes() const
{
    const Variant v = GetValue();
    if (v.IsClear())
        return {};
    // Text gives its code page 1252 bytes, the reverse of the decoding in TStringField::Normalize.
    if (v.IsString())
        return EncodeCp1252(v.ToString());
    return v.ToBytes();
}
void TField::SetAsBytes(const QByteArray& v) { SetAsVariant(Variant(v)); }

QString TField::GetText(bool) const { return AsString(); }

QString TField::CallGetText(bool displayText) const
{
    // A handler replaces GetText altogether. The text starts empty, so a handler that assigns
    // nothing shows an empty text, not the field's value.
    if (OnGetText) {
        QString text;
        OnGetText(const_cast<TField*>(this), text, displayText);
        return text;
    }
    return GetText(displayText);
}

void TField::SetText(const QString& v)
{
    // With a handler the text is not stored here: the handler has to assign the field itself, for
    // instance after translating what was typed.
    if (OnSetText)
        OnSetText(this, v);
    else
        SetAsString(v);
}

Variant TField::OldValue() const
{
    if (!FDataSet || !FDataSet->Active())
        return Variant::Null();
    // GetFieldValue picks the record by state, so the guard must live until GetValue has returned.
    // The result is built before the guard is destroyed, and the caller gets the old value with
    // the state already restored.
    TempState guard(FDataSet, dsOldValue);
    return GetValue();
}

void TField::FocusControl()
{
    if (FDataSet && FDataSet->Active())
        FDataSet->DataEvent(deFocusControl, this);
}

void TField::Validate(const Variant& v)
{
    if (!OnValidate)
        return;
    // Only the address is kept, so v has to outlive the handler call; GetValue reads through it
    // meanwhile.
    FValidating = &v;
    // A handler rejects a value by throwing. The reset sits in a destructor so that the pointer is
    // cleared on that path too; left set, later reads would follow it to a value that is gone.
    struct Reset {
        const Variant*& p;
        ~Reset() { p = nullptr; }
    } reset{FValidating};
    OnValidate(this);
}

// --- Text -----------------------------------------------------------------------------------------------------

TStringField::TStringField(TFieldType t) : TField(t) { SetSize(20); }

// Bytes are decoded from code page 1252, other values take their text form. Text longer than Size
// is cut without an error: with the default size of 20, a text of 25 characters keeps the first
// 20. A size of 0 means no limit.
Variant TStringField::Normalize(const Variant& v) const
{
    if (v.IsClear())
        return Variant::Null();
    QString s = v.Type() == VarType::Bytes ? DecodeCp1252(v.ToBytes()) : v.ToString();
    if (Size() > 0 && s.size() > Size())
        s.truncate(Size());
    return Variant(s);
}

bool TStringField::AsBoolean() const
{
    const QString s = AsString();
    // Only the first character counts: "Yes" and "t" are true, while "1", "no" and an empty text
    // are false.
    return !s.isEmpty() && QStringLiteral("TtYy").contains(s.at(0));
}

// --- Numbers --------------------------------------------------------------------------------------------------

TNumericField::TNumericField(TFieldType t) : TField(t) { SetAlignment(taRightJustify); }

QString TNumericField::FormatNumber(double v, const QString& plain, bool displayText) const
{
    // The edit format serves only edit text; when it is empty the display format serves both. The
    // plain text is used when the chosen format is empty: with only an edit format of "0.00" set,
    // display text is still the plain one.
    const QString& fmt = (displayText || FEditFormat.isEmpty()) ? FDisplayFormat : FEditFormat;
    return fmt.isEmpty() ? plain : FormatFloat(fmt, v);
}

TIntegerField::TIntegerField(TFieldType t) : TNumericField(t) {}

Variant TIntegerField::Normalize(const Variant& v) const
{
    if (v.IsClear())
        return Variant::Null();
    if (v.IsString()) {
        int i = 0;
        if (!TryStrToInt(v.ToString(), i))
            InvalidValue(v.ToString(), QStringLiteral("integer"));
        return Variant(i);
    }
    // Widened to 64 bits before the range test, so that 3000000000 is reported with the allowed
    // range instead of wrapping to another number.
    const qint64 i = v.ToInt64();
    if (i < std::numeric_limits<int>::min() || i > std::numeric_limits<int>::max())
        throw EDatabaseError(
            RangeErrorText(i, DisplayName(), std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
    return Variant(int(i));
}

void TIntegerField::SetAsString(const QString& v)
{
    // Emptying the text means Null, not 0. This must come before the parsing, which would treat an
    // empty text as an invalid number.
    if (v.isEmpty())
        return Clear();
    int i = 0;
    if (!TryStrToInt(v, i))
        InvalidValue(v, QStringLiteral("integer"));
    SetAsVariant(Variant(i));
}

QString TIntegerField::GetText(bool displayText) const
{
    const Variant v = GetValue();
    if (v.IsClear())
        return QString();
    const qint64 i = v.ToInt64();
    return FormatNumber(double(i), IntToStr(i), displayText);
}

Variant TSmallintField::Normalize(const Variant& v) const
{
    // The base class settles Null, text and the int range; the narrower range is tested on its
    // result. 40000 passes the first step and is refused here.
    const Variant r = TIntegerField::Normalize(v);
    if (!r.IsClear() && (r.ToInt64() < -32768 || r.ToInt64() > 32767))
        throw EDatabaseError(RangeErrorText(r.ToInt64(), DisplayName(), -32768, 32767));
    return r;
}

Variant TWordField::Normalize(const Variant& v) const
{
    // The same two steps with an unsigned range: 40000 is accepted, -1 is refused.
    const Variant r = TIntegerField::Normalize(v);
    if (!r.IsClear() && (r.ToInt64() < 0 || r.ToInt64() > 65535))
        throw EDatabaseError(RangeErrorText(r.ToInt64(), DisplayName(), 0, 65535));
    return r;
}

TLargeintField::TLargeintField() : TNumericField(ftLargeint) {}

Variant TLargeintField::Normalize(const Variant& v) const
{
    if (v.IsClear())
        return Variant::Null();
    if (v.IsString()) {
        qint64 i = 0;
        if (!TryStrToInt64(v.ToString(), i))
            InvalidValue(v.ToString(), QStringLiteral("integer"));
        return Variant(i);
    }
    // The stored type is already 64 bits wide, so no range test follows as in TIntegerField.
    return Variant(v.ToInt64());
}

void TLargeintField::SetAsString(const QString& v)
{
    if (v.isEmpty())
        return Clear();
    qint64 i = 0;
    if (!TryStrToInt64(v, i))
        InvalidValue(v, QStringLiteral("integer"));
    SetAsVariant(Variant(i));
}

QString TLargeintField::GetText(bool displayText) const
{
    const Variant v = GetValue();
    if (v.IsClear())
        return QString();
    const qint64 i = v.ToInt64();
    // The plain text is made from the integer itself, so it keeps all digits; a format works on
    // the double, which is exact only up to 2^53.
    return FormatNumber(double(i), IntToStr(i), displayText);
}

TFloatField::TFloatField(TFieldType t) : TNumericField(t) {}

// Compares two names ignoring case, with a fast path for ASCII that needs no Qt call.
bool SameFieldName(QStringView A, QStringView B)
{
    // Names of another length never match: the comparison folds each character to one of the same length.
    const qsizetype n = A.size();
    if (B.size() != n)
        return false;
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t a = A[i].unicode();
        const char16_t b = B[i].unicode();
        // One character outside ASCII hands the whole names to Qt, whose folding also matches
        // pairs such as "Ñ" and "ñ". Starting again from the first character is harmless, since
        // those before it matched.
        if (a >= 0x80 || b >= 0x80)
            return A.compare(B, Qt::CaseInsensitive) == 0;
        // Setting bit 0x20 makes 'N' (0x4E) and 'n' (0x6E) alike. It does the same to '[' (0x5B)
        // and '{' (0x7B), which is why the letter test follows.
        if (a != b && (a | 0x20) != (b | 0x20))
            return false;
        // Equal but for the case bit: only letters fold to each other.
        if (a != b && !((a | 0x20) >= u'a' && (a | 0x20) <= u'z'))
            return false;
    }
    return true;
}

// Accepts an optional minus, digits and, optionally, a point with digits after it, always with '.'
// whatever the format settings. "+5", ".5", "5." and "1e3" give false and leave Value untouched,
// so the caller can try another way. For "-12.50" the sign moves i to 1, the digits to 3, the
// point to 4 and the last digits to 6, the length.
bool PlainDecimalToDouble(QStringView Text, double& Value)
{
    // Long texts go the general way (they never come from a numeric column of the program's tables).
    char ascii[64];
    const qsizetype n = Text.size();
    // This limit also bounds the writes below: i stays under n, and n is at most the size of the
    // buffer.
    if (n == 0 || n > qsizetype(sizeof(ascii)))
        return false;
    qsizetype i = 0;
    if (Text[0] == u'-')
        ascii[i++] = '-';
    // Copies a run of digits and moves i past it; false when there was none, which is what refuses
    // ".5" and "5.".
    const auto digits = [&] {
        const qsizetype from = i;
        for (; i < n && Text[i] >= u'0' && Text[i] <= u'9'; ++i)
            ascii[i] = char(Text[i].unicode());
        return i > from;
    };
    if (!digits())
        return false;
    if (i < n && Text[i] == u'.') {
        ascii[i++] = '.';
        if (!digits())
            return false;
    }
    if (i != n)
        return false;
    // from_chars rounds to the nearest double, as toDouble does.
    double d = 0;
    // from_chars takes the end of the range, so the buffer needs no terminating zero.
    const std::from_chars_result r = std::from_chars(ascii, ascii + n, d);
    if (r.ec != std::errc() || r.ptr != ascii + n)
        return false;
    Value = d;
    return true;
}

Variant TFloatField::Normalize(const Variant& v) const
{
    if (v.IsClear())
        return Variant::Null();
    if (v.Type() == VarType::Decimal) {
        // The column's exact text, read without the general number parser.
        double d = 0;
        // A decimal text of another shape is not an error: it falls through to the conversions
        // below.
        if (PlainDecimalToDouble(v.DecimalText(), d))
            return Variant(d);
    }
    if (v.IsString()) {
        double d = 0;
        if (!TryStrToFloat(v.ToString(), d))
            InvalidValue(v.ToString(), QStringLiteral("float"));
        return Variant(d);
    }
    return Variant(v.ToDouble());
}

void TFloatField::SetAsString(const QString& v)
{
    if (v.isEmpty())
        return Clear();
    double d = 0;
    if (!TryStrToFloat(v, d))
        InvalidValue(v, QStringLiteral("float"));
    // Both limits at 0 mean no range. With 0 and 100, "150" is refused. The test is made on text
    // only; SetAsFloat goes through Normalize, which does not look at the limits.
    if ((FMinValue != 0 || FMaxValue != 0) && (d < FMinValue || d > FMaxValue))
        throw EDatabaseError(
            QStringLiteral("%1 no es un valor válido para el campo '%2'. El rango permitido es de %3 a %4")
                .arg(v, DisplayName(), FloatToStr(FMinValue), FloatToStr(FMaxValue)));
    SetAsVariant(Variant(d));
}

QString TFloatField::GetText(bool displayText) const
{
    const Variant v = GetValue();
    if (v.IsClear())
        return QString();
    const double d = v.ToDouble();
    QString plain = FloatToStr(d);
    // The currency form is only a new plain text, so a display or edit format still wins over it.
    // The edit variant leaves out the thousands separators.
    if (FCurrency)
        plain = FormatFloat(displayText ? QStringLiteral("#,##0.00") : QStringLiteral("0.00"), d);
    return FormatNumber(d, plain, displayText);
}

TBCDField::TBCDField(TFieldType t) : TNumericField(t) { SetSize(4); }

Variant TBCDField::Normalize(const Variant& v) const
{
    if (v.IsClear())
        return Variant::Null();
    // Text is parsed straight into Currency, with the decimal separator of the settings, and never
    // passes through a double.
    if (v.IsString()) {
        ::Currency c;
        if (!::Currency::TryParse(v.ToString(), c, FormatSettings().DecimalSeparator))
            InvalidValue(v.ToString(), QStringLiteral("float"));
        return Variant(c);
    }
    return Variant(v.ToCurrency());
}

void TBCDField::SetAsString(const QString& v)
{
    if (v.isEmpty())
        return Clear();
    // The text goes on unparsed; Normalize does the parsing, so text gets the same treatment
    // whether it comes from here or from SetAsVariant.
    SetAsVariant(Variant(v));
}

QString TBCDField::GetText(bool displayText) const
{
    const Variant v = GetValue();
    if (v.IsClear())
        return QString();
    // Made from the Currency value itself; the double is used only where a format applies.
    QString plain = v.ToCurrency().ToString(FormatSettings().DecimalSeparator);
    if (FCurrency)
        plain = FormatFloat(displayText ? QStringLiteral("#,##0.00") : QStringLiteral("0.00"), v.ToDouble());
    return FormatNumber(v.ToDouble(), plain, displayText);
}

Variant TFMTBCDField::Normalize(const Variant& v) const
{
    if (v.IsClear())
        return Variant::Null();
    try {
        // Kept as decimal text, so digits that a double or a Currency could not hold are not lost.
        // A conversion error is reported again with the field's name.
        return Variant::FromDecimal(v.ToDecimalText());
    } catch (const EConvertError&) {
        InvalidValue(v.ToString(), QStringLiteral("float"));
    }
}

void TFMTBCDField::SetAsString(const QString& v)
{
    if (v.isEmpty())
        return Clear();
    SetAsVariant(Variant(v));
}

// --- Boolean --------------------------------------------------------------------------------------------------

TBooleanField::TBooleanField() : TField(ftBoolean) {}

Variant TBooleanField::Normalize(const Variant& v) const
{
    if (v.IsClear())
        return Variant::Null();
    if (v.IsString()) {
        const QString s = v.ToString();
        // The field's own words are tried first, then "True" and "False", which work whatever the
        // display values are. Other text is left to ToBool, and its failure becomes the field's
        // message.
        if (SameText(s, FTrue) || SameText(s, QStringLiteral("True")))
            return Variant(true);
        if (SameText(s, FFalse) || SameText(s, QStringLiteral("False")))
            return Variant(false);
    }
    try {
        return Variant(v.ToBool());
    } catch (const Exception&) {
        InvalidValue(v.ToString(), QStringLiteral("boolean"));
    }
}

void TBooleanField::SetDisplayValues(const QString& v)
{
    FDisplayValues = v;
    if (v.isEmpty()) {
        FTrue = QStringLiteral("True");
        FFalse = QStringLiteral("False");
        return;
    }
    // The first semicolon splits the pair: "Yes;No" gives "Yes" for true and "No" for false.
    // Without one, the whole text stands for true and false shows as an empty text.
    const qsizetype p = v.indexOf(u';');
    FTrue = p < 0 ? v : v.left(p);
    FFalse = p < 0 ? QString() : v.mid(p + 1);
}

void TBooleanField::SetAsString(const QString& v)
{
    if (v.isEmpty())
        return Clear();
    // The beginning of a word is enough: the typed text is compared with as many leading
    // characters of each word. With "True" and "False", "t" is true and "fal" is false, but
    // "falsey" is an error. False is tried first, so a beginning shared by both words gives false.
    const int n = int(v.size());
    if (!FFalse.isEmpty() && SameText(v, Copy(FFalse, 1, n)))
        return SetAsVariant(Variant(false));
    if (!FTrue.isEmpty() && SameText(v, Copy(FTrue, 1, n)))
        return SetAsVariant(Variant(true));
    InvalidValue(v, QStringLiteral("boolean"));
}

QString TBooleanField::GetText(bool) const
{
    const Variant v = GetValue();
    if (v.IsClear())
        return QString();
    return v.ToBool() ? FTrue : FFalse;
}

// --- Dates ----------------------------------------------------------------------------------------------------

TDateTimeField::TDateTimeField(TFieldType t) : TField(t) {}

Variant TDateTimeField::Normalize(const Variant& v) const
{
    if (v.IsClear())
        return Variant::Null();
    TDateTime d = 0;
    if (v.IsString()) {
        const QString s = v.ToString();
        // The column type chooses the parser, and what the parser throws is passed on as it is,
        // without the field's name.
        switch (DataType()) {
        case ftDate:
            d = StrToDate(s);
            break;
        case ftTime:
            d = StrToTime(s);
            break;
        default:
            d = StrToDateTime(s);
            break;
        }
    } else {
        d = v.ToDateTime();
    }
    // Applies to text and to date values alike, so that equal days or times compare equal:
    // 45000.75 is stored as 45000 in a date field and as 0.75 in a time field.
    if (DataType() == ftDate)
        d = DateOf(d);
    else if (DataType() == ftTime)
        d = TimeOf(d);
    return Variant::FromDateTime(d);
}

void TDateTimeField::SetAsString(const QString& v)
{
    if (v.isEmpty())
        return Clear();
    SetAsVariant(Variant(v));
}

QString TDateTimeField::GetText(bool displayText) const
{
    const Variant v = GetValue();
    if (v.IsClear())
        return QString();
    const TDateTime d = v.ToDateTime();
    // The display format is for showing only; edit text keeps the form of the format settings, the
    // one typed text is expected in.
    if (displayText && !FDisplayFormat.isEmpty())
        return FormatDateTime(FDisplayFormat, d);
    switch (DataType()) {
    case ftDate:
        return FormatDateTime(FormatSettings().ShortDateFormat, d);
    case ftTime:
        return FormatDateTime(FormatSettings().LongTimeFormat, d);
    default:
        return DateTimeToStr(d);
    }
}

// --- Blobs ----------------------------------------------------------------------------------------------------

TBlobField::TBlobField(TFieldType t) : TField(t) {}

// Blobs store bytes, so text is encoded; TMemoField does the reverse and stores text. Neither cuts
// the value to Size.
Variant TBlobField::Normalize(const Variant& v) const
{
    if (v.IsClear())
        return Variant::Null();
    if (v.IsString())
        return Variant(EncodeCp1252(v.ToString()));
    return Variant(v.ToBytes());
}

QString TBlobField::GetText(bool displayText) const
{
    if (!displayText)
        return AsString();
    // The contents are not shown, only whether there are any: lower case for Null, upper case for
    // a value. Memo fields follow the same convention.
    return IsNull() ? QStringLiteral("(blob)") : QStringLiteral("(BLOB)");
}

Variant TMemoField::Normalize(const Variant& v) const
{
    if (v.IsClear())
        return Variant::Null();
    if (v.Type() == VarType::Bytes)
        return Variant(DecodeCp1252(v.ToBytes()));
    return Variant(v.ToString());
}

QString TMemoField::GetText(bool displayText) const
{
    if (!displayText)
        return AsString();
    return IsNull() ? QStringLiteral("(memo)") : QStringLiteral("(MEMO)");
}

// --- Definitions ----------------------------------------------------------------------------------------------

std::unique_ptr<TField> CreateFieldOfType(TFieldType type)
{
    switch (type) {
    case ftString:
    case ftFixedChar:
    case ftFixedWideChar:
        return std::make_unique<TStringField>(type);
    case ftWideString:
        return std::make_unique<TWideStringField>();
    case ftGuid:
        return std::make_unique<TGuidField>();
    case ftSmallint:
        return std::make_unique<TSmallintField>();
    case ftInteger:
        return std::make_unique<TIntegerField>();
    case ftWord:
        return std::make_unique<TWordField>();
    case ftAutoInc:
        return std::make_unique<TAutoIncField>();
    case ftLargeint:
        return std::make_unique<TLargeintField>();
    case ftFloat:
        return std::make_unique<TFloatField>();
    case ftCurrency:
        return std::make_unique<TCurrencyField>();
    case ftBCD:
        return std::make_unique<TBCDField>();
    case ftFMTBcd:
        return std::make_unique<TFMTBCDField>();
    case ftBoolean:
        return std::make_unique<TBooleanField>();
    case ftDate:
        return std::make_unique<TDateField>();
    case ftTime:
        return std::make_unique<TTimeField>();
    case ftDateTime:
    case ftTimeStamp:
        return std::make_unique<TDateTimeField>();
    case ftBlob:
    case ftTypedBinary:
    case ftOraBlob:
        return std::make_unique<TBlobField>(type);
    case ftMemo:
    case ftFmtMemo:
    case ftOraClob:
        return std::make_unique<TMemoField>(type);
    case ftWideMemo:
        return std::make_unique<TWideMemoField>();
    case ftGraphic:
        return std::make_unique<TGraphicField>();
    case ftBytes:
        return std::make_unique<TBytesField>();
    case ftVarBytes:
        return std::make_unique<TVarBytesField>();
    // Types without a field class give nullptr, not an exception; the caller has to test for it,
    // as CreateFieldObject does.
    default:
        return nullptr;
    }
}

std::unique_ptr<TField> TFieldDef::CreateFieldObject() const
{
    auto f = CreateFieldOfType(DataType);
    if (!f)
        throw EDatabaseError(
            QStringLiteral("Unsupported field type (%1) in field %2").arg(FieldTypeName(DataType), Name));
    f->SetFieldName(Name);
    // For string types a size of 0 is passed on too: it replaces the constructor's 20, and
    // Normalize then cuts nothing. Other types keep their class's default when the definition has
    // none, such as the 4 of TBCDField.
    if (Size > 0 || IsStringType(DataType))
        f->SetSize(Size);
    f->SetRequired(Required);
    // Precision matters to BCD and float fields only; for other types it is ignored.
    if (Precision > 0) {
        if (auto* bcd = dynamic_cast<TBCDField*>(f.get()))
            bcd->SetPrecision(Precision);
        else if (auto* fl = dynamic_cast<TFloatField*>(f.get()))
            fl->SetPrecision(Precision);
    }
    return f;
}

TFieldDef& TFieldDefs::Add(const QString& name, TFieldType type, int size, bool required)
{
    // Names that differ only in case count as duplicates, because lookups by name could not tell
    // them apart.
    if (IndexOf(name) >= 0)
        throw EDatabaseError(QStringLiteral("Nombre de campo duplicado '%1'.").arg(name));
    TFieldDef d;
    d.Name = name;
    d.DataType = type;
    d.Size = size;
    d.Required = required;
    // Numbered from 1 and taken before the item is added: the third definition finds two items and
    // gets 3.
    d.FieldNo = int(FItems.size()) + 1;
    FItems.push_back(d);
    return FItems.back();
}

int TFieldDefs::IndexOf(const QString& name) const
{
    for (size_t i = 0; i < FItems.size(); ++i)
        if (SameFieldName(FItems[i].Name, name))
            return int(i);
    return -1;
}

const TFieldDef* TFieldDefs::Find(const QString& name) const
{
    const int i = IndexOf(name);
    // Points into the list itself, so the caller must not delete it; nullptr when the name is
    // absent.
    return i < 0 ? nullptr : &FItems[size_t(i)];
}
