#pragma once
// Text forms of values in every XML of the DTE family: dates, time stamps, decimal numbers and the two levels of
// character escaping. None of them depends on the process's regional settings.

#include "platform/rtl/DateTime.h"

#include <QString>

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

// "yyyymmdd", for date literals in SQL text.
QString FormatearFechaSQL(TDateTime Fecha);

// "yyyy-mm-ddThh:mm:ss".
QString FechaHoraXML(TDateTime FechaHora);

// The first `Longitud` characters of `Texto`, counted as characters (code points), never bytes; a surrogate pair is
// never split. A length below 1 gives "".
QString CortarTexto(const QString& Texto, int Longitud);

// An element's text value as written: cut to `Longitud` characters first, then escaped (StringToXmlString), so an
// "&" counts as one character of the limit.
QString TextoElementoXml(const QString& Texto, int Longitud);
