#pragma once
// Date-times to and from ISO 8601 text, and typed readers of named values in JSON objects (the tax authority's
// JSON answers). Time zones come from the C library's local zone (TZ), at the date being converted.

#include "platform/rtl/DateTime.h"
#include "platform/rtl/Exceptions.h"

#include <QString>
#include <nlohmann/json.hpp>

OVLN_DECLARE_EXCEPTION(EDateTimeException, Exception)

// Which part of an ISO 8601 text is wrong; each kind has its own message.
enum class TDTErrorKind { Date, Time, Offset };

class TJsonUtils {
public:
    // Reads "yyyy[-mm[-dd]][Thh[:nn[:ss[.zzz]]][Z|±hh[:nn]]]". With AReturnUTC the result is UTC (the offset is
    // subtracted); otherwise it is the machine's local time at that instant. Raises EDateTimeException
    // "Invalid date string: <text>", "Invalid time string: <text>" or "Invalid time Offset string: <text>".
    static TDateTime ISO8601ToDate(const QString& AISODate, bool AReturnUTC = true);

    // "yyyy-mm-ddThh:nn:ss.zzzZ"; for a local input whose zone differs from UTC at that date, the "Z" becomes the
    // offset "+hh:nn" (east of UTC) or "-hh:nn" (west).
    static QString DateToISO8601(TDateTime ADate, bool AInputIsUTC = true);

    // The parts of a date text ("yyyy-mm-dd", an optional leading "-" skipped); raises the date error.
    static void DecodeISO8601Date(const QString& DateString, quint16& AYear, quint16& AMonth, quint16& ADay);
    // The parts of a time text with its offset (signed hours and minutes; both 0 for "Z" or none).
    static void DecodeISO8601Time(const QString& TimeString, quint16& AHour, quint16& AMinute, quint16& ASecond,
                                  quint16& AMillisecond, int& AHourOffset, int& AMinuteOffset);
    // ADate carries the offset given: IsUTC gives UTC, otherwise the machine's local time at that instant.
    static TDateTime AdjustDateTime(TDateTime ADate, int AHourOffset, int AMinuteOffset, bool IsUTC);

    // Reads one run of digits at `pos` (advancing it); with an optional prefix ("-", ":", ".") that must come
    // first when present. Answers false when the prefix is absent and the component is optional; raises the
    // error of `kind` when digits are missing or more than `maxDigits` (0 = any number) follow.
    static bool GetNextDTComp(const QString& text, int& pos, QChar prefix, bool optional, TDTErrorKind kind,
                              const QString& original, int maxDigits, QString& digits);
    [[noreturn]] static void DTFmtError(TDTErrorKind kind, const QString& original);

    // Seconds east of UTC of the local zone: at the UTC instant `utc` / at the local wall time `local`.
    static int LocalOffsetAtUTC(TDateTime utc);
    static int LocalOffsetAtLocal(TDateTime local);
};

// --- JSON value readers -------------------------------------------------------------------------------------------

// The value of the named pair, or nullptr when AObject is not an object or has no such pair.
const nlohmann::json* JSONGetValue(const nlohmann::json& AObject, const QString& APairName);
// The value's text: a string's content, a number's or Boolean's JSON text; empty for null, an object, an array or
// an absent pair.
QString JSONGetString(const nlohmann::json& AObject, const QString& APairName);
// The value's text as a 64-bit integer (EConvertError when it is not one); 0 when absent.
qint64 JSONGetInt64(const nlohmann::json& AObject, const QString& APairName);
// ISO8601ToDate of JSONGetString.
TDateTime JSONGetDateTime(const nlohmann::json& AObject, const QString& APairName, bool AReturnUTC = true);
