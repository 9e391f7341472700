/*
 * Builds XML as plain text by joining strings, with no document tree. A formatter turns a Variant
 * into text, XMLElement puts that text between tags, and the attribute list fills the start tag.
 * An empty string carries the decision to omit a field from the formatter to XMLElement, so
 * callers need no test of their own. The only state kept between calls that callers can change is
 * in the attribute lists they own.
 */
#include "dte/xml/uDTE_XMLHelpers.h"

#include "dte/xml/uDTEXMLUtil.h"
#include "foundation/UEdicion.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Strings.h"

#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>

// --- Attribute list -----------------------------------------------------------------------------------------------

int TXMLAttributes::Add(const QString& Name, const QString& Value)
{
    // Each item has its own allocation, so a pointer got from Items stays valid while the vector
    // grows, until that item is removed or the list cleared.
    FItems.push_back(std::make_unique<TXMLAttributeItem>(TXMLAttributeItem{Name, Value}));
    return Count() - 1;
}

int TXMLAttributes::Remove(const TXMLAttributeItem* attrItem)
{
    // The match is by address, not by content: an equal Name and Value in another object is not
    // found.
    const auto it = std::find_if(FItems.begin(), FItems.end(), [attrItem](const std::unique_ptr<TXMLAttributeItem>& p) {
        return p.get() == attrItem;
    });
    if (it == FItems.end())
        return -1;
    // The index is taken before the erase, which invalidates the iterator; later items then move
    // down by one.
    const int index = static_cast<int>(it - FItems.begin());
    FItems.erase(it);
    return index;
}

void TXMLAttributes::ClearAll() { FItems.clear(); }

const TXMLAttributeItem* TXMLAttributes::Items(int Index) const
{
    return (Index >= 0 && Index < Count()) ? FItems[static_cast<size_t>(Index)].get() : nullptr;
}

// --- Value formatters ---------------------------------------------------------------------------------------------

namespace {

// Shared by TNum (Dec 0) and TDec. A value that is not numeric or cannot be converted gives ""
// instead of an exception.
QString Redondeado(const Variant& Value, int Dec, bool NoZero)
{
    if (!Value.IsNumeric())
        return QString();
    double numero = 0;
    try {
        numero = Value.ToDouble();
    } catch (const Exception&) {
        return QString();
    }
    QString texto;
    try {
        texto = TDTEXMLUtil::FloatToXmlString(TEdicion::Redondear(numero, Dec));
    } catch (const EConvertError&) {
        return QString();  // NaN or infinite: no decimal form, so no element
    }
    // The test is on the rounded text, not on the input: 0.4 is dropped with Dec 0 but kept with
    // Dec 1.
    if (NoZero && texto == QLatin1String("0"))
        return QString();
    return texto;
}

}  // namespace

QString TAlfa::ToString(const Variant& Value, int MaxLength)
{
    // Trimming first keeps leading blanks from using up MaxLength: with 5, "  ABCDEFG" gives
    // "ABCDE".
    return TextoElementoXml(Trim(Value.ToString()), MaxLength);
}

QString TNum::ToString(const Variant& Value, int /*MaxLength*/, bool NoZero) { return Redondeado(Value, 0, NoZero); }

QString TDec::ToString(const Variant& Value, int /*Length*/, int Dec, bool NoZero)
{
    return Redondeado(Value, Dec, NoZero);
}

// --- Tag and element builders -------------------------------------------------------------------------------------

QString XMLStartTag(const QString& Tag, const TXMLAttributes* Attributes)
{
    return u'<' + Tag + XMLAttributesToStr(Attributes) + u'>';
}

QString XMLEndTag(const QString& Tag) { return QStringLiteral("</") + Tag + u'>'; }

QString XMLAttributesToStr(const TXMLAttributes* Attributes)
{
    QString result;
    if (!Attributes)
        return result;
    for (int i = 0; i < Attributes->Count(); ++i) {
        const TXMLAttributeItem* item = Attributes->Items(i);
        // Each item brings its own leading blank, so XMLStartTag can append the result directly to
        // the tag name.
        result += u' ' + item->Name + QStringLiteral("=\"") + item->Value + u'"';
    }
    return result;
}

QString XMLElement(const QString& Tag, const QString& Value, const TXMLAttributes* Attributes)
{
    // The attributes are dropped along with the element, even when the list has items.
    if (Value.isEmpty())
        return QString();
    return XMLStartTag(Tag, Attributes) + Value + XMLEndTag(Tag);
}

QString XMLElementInt(const QString& Tag, qint64 Value, const TXMLAttributes* Attributes)
{
    return XMLElement(Tag, QString::number(Value), Attributes);
}

// --- Dates --------------------------------------------------------------------------------------------------------

QString XMLDateTimeToStr(TDateTime DateTime) { return FechaHoraXML(DateTime); }

QString XMLDateToStr(TDateTime Date) { return TDTEXMLUtil::DateTimeToStr(Date); }

// The first seven characters of the date form: "2024-03-15" gives "2024-03".
QString XMLPeriodToStr(TDateTime Date) { return XMLDateToStr(Date).left(7); }

TDateTime XMLStrToDate(const QString& Text) { return TDTEXMLUtil::XmlStringToDateTime(Text); }

TDateTime XMLStrToDateTime(const QString& Text)
{
    static const QRegularExpression separadores(QStringLiteral("[T ]"));
    const QStringList partes = Text.split(separadores, Qt::SkipEmptyParts);
    if (partes.size() < 2)
        throw EConvertError(QStringLiteral("'%1' no es una fecha y hora válida").arg(Text));
    const TDateTime fecha = XMLStrToDate(partes[0]);
    // The separator is changed in a local copy, so the time is read with ":" whatever the general
    // settings hold.
    TFormatSettings fs = FormatSettings();
    fs.TimeSeparator = u':';
    const TDateTime hora = StrToTime(partes[1], fs);
    return ComposeDateTime(fecha, hora);
}

// --- Files ---------------------------------------------------------------------------------------------------

QByteArray TextoXMLEnLatin1(const QString& Texto) { return TextoIso88591(Texto).toLatin1(); }

QString GetUniqueFileName(const QString& Base)
{
    // Nothing is created here: two calls with no file made in between return the same name.
    for (qint64 n = 1;; ++n) {
        const QString candidato = Base + QString::number(n);
        const QFileInfo info(candidato);
        // exists() follows a link and is false when its target is gone, hence the separate link
        // test.
        if (!info.exists() && !info.isSymLink())
            return candidato;
    }
}
