#pragma once
// The toolkit of every XML file the program writes as plain text, element by element (the response message, the
// goods-receipt envelope, the tax books): an ordered attribute list, three value formatters, the tag and element
// builders, the date forms, two date readers and the unique temporary name used before signing.
//
// Section assembly, the convention all these writers follow: the children of a section are the XMLElement texts of
// its fields in schema order, joined with no separator at all (no line breaks anywhere in the document); an empty
// formatter result gives no element, and a section whose children are all absent is itself absent. Nothing is
// escaped by the builders: element text is escaped by TAlfa, numbers and dates need none, and attribute values are
// written raw, so callers pass only identifiers, numbers and URIs there.

#include "platform/rtl/DateTime.h"
#include "platform/rtl/Variant.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

// --- Attribute list -----------------------------------------------------------------------------------------------

struct TXMLAttributeItem {
    QString Name;
    QString Value;
};

// The attributes of the next element, in the order they must appear. Writers keep one list and refill it (ClearAll,
// then Add in order) before each element that carries attributes. The list owns its items.
class TXMLAttributes {
public:
    TXMLAttributes() = default;
    TXMLAttributes(const TXMLAttributes&) = delete;
    TXMLAttributes& operator=(const TXMLAttributes&) = delete;

    // Appends a new item and returns its index.
    int Add(const QString& Name, const QString& Value);
    // Takes the item out of the list (and frees it); returns the index it had, -1 when it is not in the list.
    int Remove(const TXMLAttributeItem* attrItem);
    // Frees every item and empties the list.
    void ClearAll();

    int Count() const { return static_cast<int>(FItems.size()); }
    // nullptr when Index is not below the count.
    const TXMLAttributeItem* Items(int Index) const;

private:
    std::vector<std::unique_ptr<TXMLAttributeItem>> FItems;
};

// --- Value formatters ---------------------------------------------------------------------------------------------
// Class-level formatters, never instantiated. An empty result means "no element" (see XMLElement).

class TDTEXMLElementType {
public:
    TDTEXMLElementType() = delete;
};

// Text values.
class TAlfa : public TDTEXMLElementType {
public:
    // The value as text (Null and Empty give ""), trimmed of blanks and control characters at both ends, cut to its
    // first MaxLength characters, then escaped (TDTEXMLUtil::StringToXmlString). The cut comes first, so the escaped
    // text may be longer than MaxLength.
    static QString ToString(const Variant& Value, int MaxLength);
};

// Whole numbers. Only integer, floating-point, currency and decimal variants are numbers; text that looks like a
// number, Booleans, dates, Null and Empty give "".
class TNum : public TDTEXMLElementType {
public:
    // The value rounded to 0 decimals (TEdicion::Redondear) in the plain decimal form of
    // TDTEXMLUtil::FloatToXmlString; "" when the result is "0" and NoZero is set. MaxLength is not applied.
    static QString ToString(const Variant& Value, int MaxLength, bool NoZero);
};

// Decimal numbers.
class TDec : public TDTEXMLElementType {
public:
    // As TNum, rounded to Dec decimals (trailing zeros are not written: 12.10 gives "12.1"). Length is not applied.
    static QString ToString(const Variant& Value, int Length, int Dec, bool NoZero);
};

// --- Tag and element builders -------------------------------------------------------------------------------------

// "<" + Tag + attributes + ">".
QString XMLStartTag(const QString& Tag, const TXMLAttributes* Attributes = nullptr);
// "</" + Tag + ">".
QString XMLEndTag(const QString& Tag);
// For each item in order: a blank, Name, "=", Value between double quotes. "" for no list or an empty one.
QString XMLAttributesToStr(const TXMLAttributes* Attributes);
// "" when Value is empty; otherwise start tag + Value + end tag.
QString XMLElement(const QString& Tag, const QString& Value, const TXMLAttributes* Attributes = nullptr);
// XMLElement with the decimal text of Value: an integer always gives an element, 0 included.
QString XMLElementInt(const QString& Tag, qint64 Value, const TXMLAttributes* Attributes = nullptr);

// --- Dates --------------------------------------------------------------------------------------------------------

// "yyyy-mm-ddThh:nn:ss", 24-hour clock; the time separator is always ":". Every time stamp of the documents.
QString XMLDateTimeToStr(TDateTime DateTime);
// "yyyy-mm-dd".
QString XMLDateToStr(TDateTime Date);
// "yyyy-mm", the tax period of the books.
QString XMLPeriodToStr(TDateTime Date);
// Reads "yyyy-mm-dd"; other text raises EConvertError.
TDateTime XMLStrToDate(const QString& Text);
// Reads a date "yyyy-mm-dd" and a time "hh:nn[:ss]" separated by "T" or blanks; text without a time part, or with
// a malformed part, raises EConvertError.
TDateTime XMLStrToDateTime(const QString& Text);

// --- Files and signing ---------------------------------------------------------------------------------------

// A document text as the ISO-8859-1 bytes of the authority's files, after the one rule of the files that declare
// ISO-8859-1 (TextoIso88591, uDTEXMLUtil.h): "€" becomes "EUR", curly quotes straight ones, dashes "-", anything else
// outside ISO-8859-1 "?". The element values are already brought into ISO-8859-1 before they are cut (TAlfa); this
// covers whatever else the text holds.
QByteArray TextoXMLEnLatin1(const QString& Texto);

// Base followed by the first number n = 1, 2, 3, ... for which nothing exists under that name (a dangling symbolic
// link counts as existing). A relative Base is taken relative to the current folder.
QString GetUniqueFileName(const QString& Base);

// The signing callback the writers hold: signs the element named URIRefNode of the XML file inFilename and writes
// the signed document to outFilename. True when the signed file was written; false with a description in errorMsg.
using TSignMethod = std::function<bool(const QString& inFilename, const QString& outFilename, const QString& URIRefNode,
                                       QString& errorMsg)>;
