#pragma once
// Text forms of values in every XML of the DTE family: dates, time stamps, decimal numbers and the two levels of
// character escaping. None of them depends on the process's regional settings.

#include "platform/rtl/DateTime.h"

#include <QString>
#include <QStringView>

#include <set>

class TDTEXMLUtil {
public:
    TDTEXMLUtil() = delete;

    // The date part as "yyyy-mm-dd".
    static QString DateTimeToStr(TDateTime Value);
    // The current local date and time as "yyyy-mm-ddThh:mm:ss" (24-hour clock), from the rtl clock.
    static QString GetTimeStamp();
    // Shortest plain decimal form with up to 15 significant digits, "." as separator, no grouping and never an
    // exponent: 19 -> "19", 1234.5 -> "1234.5", 0.000001 -> "0.000001", 1e20 -> "100000000000000000000".
    // NaN and infinities have no decimal form: EConvertError.
    static QString FloatToXmlString(double Value);
    // Reads "yyyy-mm-dd"; other text throws EConvertError.
    static TDateTime XmlStringToDateTime(const QString& Value);
    // Reads a decimal number with "." as separator; other text throws EConvertError.
    static double XmlStringToExtended(const QString& Value);
    // Element text: accents and "&" as references (EscapeXMLAccents), then "<" and ">" (EscapeLtGt).
    static QString StringToXmlString(const QString& Value);
    // Attribute-safe text: "&", "<", ">" (EscapeXMLText), then '"' as "&quot;" and "'" as "&apos;"; accented letters
    // are left as they are.
    static QString StringToXmlEscapedString(const QString& AValue);
};

// The writers' forms of the rules above: each appends to `Salida` what its rule returns, in one pass and without a
// text of its own in between.
// TDTEXMLUtil::StringToXmlString(Valor): "&", "<", ">" and the accented letters EscapeXMLAccents names as
// references, every other character as it is.
void AgregarXmlString(QString& Salida, QStringView Valor);  // Valor may be a view of Salida
// TDTEXMLUtil::FloatToXmlString(Valor); EConvertError for NaN and infinities, with nothing appended.
void AgregarFloatXml(QString& Salida, double Valor);
// TDTEXMLUtil::DateTimeToStr(Valor).
void AgregarFechaXml(QString& Salida, TDateTime Valor);
// The same rules for a writer that sizes its text before it writes it:
// the length of AgregarXmlString's text, and that text written from `Destino` on (answers where it ends);
qsizetype LargoXmlString(QStringView Valor);
char16_t* EscribirXmlString(char16_t* Destino, QStringView Valor);
// FloatToXmlString's text written into `Destino` (room for LargoMaximoFloatXml characters); answers its length.
inline constexpr int LargoMaximoFloatXml = 352;
int EscribirFloatXml(double Valor, char* Destino);

// "yyyymmdd", for date literals in SQL text.
QString FormatearFechaSQL(TDateTime Fecha);

// "yyyy-mm-ddThh:mm:ss".
QString FechaHoraXML(TDateTime FechaHora);

// The first `Longitud` characters of `Texto`, counted as characters (code points), never bytes; a surrogate pair is
// never split. A length below 1 gives "".
QString CortarTexto(const QString& Texto, int Longitud);
// How many UTF-16 units of `Texto` CortarTexto keeps.
qsizetype UnidadesCortadas(QStringView Texto, int Longitud);

// --- Text for files that declare ISO-8859-1 ------------------------------------------------------------------------
// The one rule of every writer whose file declares ISO-8859-1 (the DTE and envelope writer, the response message, the
// goods-receipt envelope), applied to each text value before it is cut, stamped and signed, so that the stamp, the
// signature and the file all cover the same text:
//  - the characters Windows-1252 adds to ISO-8859-1 become their plain equivalents: curly quotes straight quotes,
//    en and em dashes "-", "…" "...", "€" "EUR", "™" "(TM)", "Œ"/"œ" "OE"/"oe", "Š"/"š" "S"/"s", "Ž"/"ž" "Z"/"z",
//    "Ÿ" "Y", "ƒ" "f", "•" "*", "‹"/"›" "<"/">", "ˆ" "^", "˜" "~", "†"/"‡" "+", "‰" "%o";
//  - anything else outside ISO-8859-1, and the C1 control characters U+0080 to U+009F (no text: what a Windows-1252
//    file read as ISO-8859-1 leaves), becomes "?" (one per character, a pair of surrogates being one character).
// Every character of the result is then an ISO-8859-1 character whose byte is the same in Windows-1252.
QString TextoIso88591(const QString& Texto);

// While an object of this class lives, the replacements TextoIso88591 makes on the same thread are counted for the
// document it names (the innermost object when they nest). When it ends and anything was replaced, one log line
// says so, naming the characters (as U+XXXX): the change is logged once per document, not once per value.
class TAmbitoIso88591 {
public:
    explicit TAmbitoIso88591(const QString& Documento);
    // For a DTE: named "DTE F<folio>T<tipo>", a name made only when the line is written.
    TAmbitoIso88591(qint32 Folio, int TipoDTE);
    ~TAmbitoIso88591();
    TAmbitoIso88591(const TAmbitoIso88591&) = delete;
    TAmbitoIso88591& operator=(const TAmbitoIso88591&) = delete;

    // The number of replacements made so far for this document (a value written twice counts twice).
    int Reemplazos() const { return FReemplazos; }

private:
    friend QString TextoIso88591(const QString& Texto);
    QString FDocumento;
    bool FEsDTE = false;  // a DTE's scope, named from FFolio and FTipoDTE
    qint32 FFolio = 0;
    int FTipoDTE = 0;
    int FReemplazos = 0;
    std::set<char32_t> FCaracteres;
    TAmbitoIso88591* FAnterior = nullptr;
};

// An element's text value as written: brought into ISO-8859-1 (TextoIso88591), cut to `Longitud` characters, then
// escaped (StringToXmlString), so an "&" counts as one character of the limit and the cut applies to the text that is
// written.
QString TextoElementoXml(const QString& Texto, int Longitud);
// TextoElementoXml(Texto, Longitud) appended to `Salida`.
void AgregarTextoElementoXml(QString& Salida, const QString& Texto, int Longitud);
