/*
 * Reads and writes ISO 8601 dates as TDateTime and fetches values from JSON objects by name.
 * ISO8601ToDate splits the text at the "T", has each half decoded into numbers by GetNextDTComp,
 * checks their ranges by encoding them, and lets AdjustDateTime remove the offset. Malformed text
 * ends in an EDateTimeException raised through DTFmtError. The JSON getters build on JSONGetValue,
 * and JSONGetDateTime joins both halves. Local times follow the process's time zone through the C
 * library.
 */
#include "foundation/uJSONUtils.h"

#include "platform/rtl/Strings.h"

#include <cmath>
#include <ctime>

namespace {

// Whole seconds and the millisecond rest of a TDateTime counted from the Unix epoch.
constexpr double UnixEpochDays = 25569.0;  // 1970-01-01

bool IsDigit(QChar c) { return c >= u'0' && c <= u'9'; }

// TDateTime of broken-down fields (UTC or local, as the caller reads them).
TDateTime FromTm(const std::tm& t, int ms)
{
    // The C structure counts years from 1900 and months from 0; ToTm applies the reverse.
    return EncodeDateTime(t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec, ms);
}

std::tm ToTm(TDateTime value, int& ms)
{
    int y = 0, m = 0, d = 0, h = 0, n = 0, s = 0;
    DecodeDateTime(value, y, m, d, h, n, s, ms);
    std::tm t{};
    t.tm_year = y - 1900;
    t.tm_mon = m - 1;
    t.tm_mday = d;
    t.tm_hour = h;
    t.tm_min = n;
    t.tm_sec = s;
    // A negative value makes mktime work out itself whether daylight saving time applies.
    t.tm_isdst = -1;
    return t;
}

}  // namespace

// Never returns: Offset leaves the switch for the final throw. Callers rely on this and go on
// without a return of their own. ISO8601ToDate recognises the offset message by its opening words,
// so the two must change together.
void TJsonUtils::DTFmtError(TDTErrorKind kind, const QString& original)
{
    switch (kind) {
    case TDTErrorKind::Date:
        throw EDateTimeException(QStringLiteral("Invalid date string: %1").arg(original));
    case TDTErrorKind::Time:
        throw EDateTimeException(QStringLiteral("Invalid time string: %1").arg(original));
    case TDTErrorKind::Offset:
        break;
    }
    throw EDateTimeException(QStringLiteral("Invalid time Offset string: %1").arg(original));
}

// Reads one run of digits at pos and moves pos past it. A missing optional prefix answers false
// with pos untouched, so the caller can try something else there; once the prefix is found, digits
// must follow. A null prefix means none is expected, and maxDigits 0 means no limit.
bool TJsonUtils::GetNextDTComp(const QString& text, int& pos, QChar prefix, bool optional, TDTErrorKind kind,
                               const QString& original, int maxDigits, QString& digits)
{
    digits.clear();
    if (!prefix.isNull()) {
        if (pos >= text.size() || text[pos] != prefix) {
            if (optional)
                return false;
            DTFmtError(kind, original);
        }
        ++pos;
    }
    // Takes the whole run before checking its length, so "123" where two digits are allowed is an
    // error, not 12 with a 3 left over.
    while (pos < text.size() && IsDigit(text[pos]))
        digits.append(text[pos++]);
    if (digits.isEmpty() || (maxDigits > 0 && digits.size() > maxDigits))
        DTFmtError(kind, original);
    return true;
}

void TJsonUtils::DecodeISO8601Date(const QString& DateString, quint16& AYear, quint16& AMonth, quint16& ADay)
{
    QString text = DateString;
    if (text.startsWith(u'-'))
        text.remove(0, 1);
    if (text.size() < 4)
        DTFmtError(TDTErrorKind::Date, DateString);
    int pos = 0;
    QString part;
    GetNextDTComp(text, pos, QChar(), false, TDTErrorKind::Date, DateString, 0, part);
    // The cap keeps the cast from wrapping: 70000 would otherwise become year 4464.
    AYear = static_cast<quint16>(qMin(part.toInt(), 65535));
    // Month and day may be left out: "2024-03" reads as 1 March 2024.
    AMonth = 1;
    ADay = 1;
    if (GetNextDTComp(text, pos, u'-', true, TDTErrorKind::Date, DateString, 2, part)) {
        AMonth = static_cast<quint16>(part.toInt());
        if (GetNextDTComp(text, pos, u'-', true, TDTErrorKind::Date, DateString, 2, part))
            ADay = static_cast<quint16>(part.toInt());
    }
    if (pos != text.size())
        DTFmtError(TDTErrorKind::Date, DateString);
}

// Minutes, seconds and fraction are each optional, but only after the part before them, so "10"
// and "10:30" are accepted. Only the digit counts are checked here; the range of the time itself
// is left to ISO8601ToDate.
void TJsonUtils::DecodeISO8601Time(const QString& TimeString, quint16& AHour, quint16& AMinute, quint16& ASecond,
                                   quint16& AMillisecond, int& AHourOffset, int& AMinuteOffset)
{
    AHour = AMinute = ASecond = AMillisecond = 0;
    AHourOffset = AMinuteOffset = 0;
    int pos = 0;
    QString part;
    GetNextDTComp(TimeString, pos, QChar(), false, TDTErrorKind::Time, TimeString, 2, part);
    AHour = static_cast<quint16>(part.toInt());
    if (GetNextDTComp(TimeString, pos, u':', true, TDTErrorKind::Time, TimeString, 2, part)) {
        AMinute = static_cast<quint16>(part.toInt());
        if (GetNextDTComp(TimeString, pos, u':', true, TDTErrorKind::Time, TimeString, 2, part)) {
            ASecond = static_cast<quint16>(part.toInt());
            // The fraction is padded on the right, as its digits are decimals: ".5" is 500 ms and
            // ".05" is 50 ms. More than three digits raise the time error.
            if (GetNextDTComp(TimeString, pos, u'.', true, TDTErrorKind::Time, TimeString, 3, part))
                AMillisecond = static_cast<quint16>((part + QStringLiteral("00")).left(3).toInt());
        }
    }
    if (pos < TimeString.size()) {
        const QChar sign = TimeString[pos];
        if (sign == u'Z' && pos + 1 == TimeString.size()) {
            pos = TimeString.size();
        } else if (sign == u'+' || sign == u'-') {
            ++pos;
            GetNextDTComp(TimeString, pos, QChar(), false, TDTErrorKind::Time, TimeString, 2, part);
            int hours = part.toInt();
            int minutes = 0;
            if (GetNextDTComp(TimeString, pos, u':', true, TDTErrorKind::Offset, TimeString, 2, part))
                minutes = part.toInt();
            if (pos != TimeString.size() || hours > 23 || minutes > 59)
                DTFmtError(TDTErrorKind::Offset, TimeString);
            // Both parts carry the sign so that AdjustDateTime can simply add them: "-03:30" gives
            // -3 and -30, that is -210 minutes.
            AHourOffset = sign == u'-' ? -hours : hours;
            AMinuteOffset = sign == u'-' ? -minutes : minutes;
        } else {
            DTFmtError(TDTErrorKind::Time, TimeString);
        }
    }
}

// Seconds to add to UTC to get local time at that instant, negative west of Greenwich.
int TJsonUtils::LocalOffsetAtUTC(TDateTime utc)
{
    // Half a millisecond is added so that a whole second stored slightly low in the double is not
    // floored to the one before.
    const std::time_t t = static_cast<std::time_t>(std::floor((utc - UnixEpochDays) * SecsPerDay + 0.0005));
    std::tm local{};
    localtime_r(&t, &local);
    return static_cast<int>(local.tm_gmtoff);
}

// Same result for a local wall-clock time: mktime finds the instant, and localtime_r the offset in
// force then. Answers 0 when mktime fails.
int TJsonUtils::LocalOffsetAtLocal(TDateTime local)
{
    int ms = 0;
    std::tm t = ToTm(local, ms);
    const std::time_t when = std::mktime(&t);
    if (when == static_cast<std::time_t>(-1))
        return 0;
    std::tm back{};
    localtime_r(&when, &back);
    return static_cast<int>(back.tm_gmtoff);
}

TDateTime TJsonUtils::AdjustDateTime(TDateTime ADate, int AHourOffset, int AMinuteOffset, bool IsUTC)
{
    const int offsetMinutes = AHourOffset * 60 + AMinuteOffset;
    // The offset is subtracted to reach UTC: 10:00 with -03:00 is 13:00 UTC.
    const TDateTime utc = ADate - static_cast<double>(offsetMinutes) / MinsPerDay;
    if (IsUTC)
        return utc;
    // Broken-down local time of the instant, so the result is exact to the millisecond.
    int ms = 0;
    // The C structure holds whole seconds, so the milliseconds travel apart in ms and are put back
    // by FromTm.
    std::tm u = ToTm(utc, ms);
    const std::time_t t = timegm(&u);
    std::tm local{};
    localtime_r(&t, &local);
    return FromTm(local, ms);
}

// Text without an offset is taken as UTC, and a date without a time as midnight UTC. With
// AReturnUTC false, "2024-03-15" in a zone at -03:00 therefore comes back as 14 March, 21:00.
TDateTime TJsonUtils::ISO8601ToDate(const QString& AISODate, bool AReturnUTC)
{
    const int tPos = AISODate.indexOf(u'T');
    const QString datePart = tPos < 0 ? AISODate : AISODate.left(tPos);
    const QString timePart = tPos < 0 ? QString() : AISODate.mid(tPos + 1);

    quint16 y = 0, m = 0, d = 0;
    try {
        DecodeISO8601Date(datePart, y, m, d);
    } catch (const EDateTimeException&) {
        // Raised again so that the message quotes the whole text, not just the date half.
        DTFmtError(TDTErrorKind::Date, AISODate);
    }
    quint16 h = 0, n = 0, s = 0, ms = 0;
    int offH = 0, offM = 0;
    if (tPos >= 0) {
        try {
            DecodeISO8601Time(timePart, h, n, s, ms, offH, offM);
        } catch (const EDateTimeException& e) {
            DTFmtError(e.Message().startsWith(QStringLiteral("Invalid time Offset")) ? TDTErrorKind::Offset
                                                                                     : TDTErrorKind::Time,
                       AISODate);
        }
    }
    TDateTime date = 0, time = 0;
    // The decoder lets through month 13 or 30 February; encoding is what rejects them.
    if (!TryEncodeDate(y, m, d, date))
        DTFmtError(TDTErrorKind::Date, AISODate);
    if (!TryEncodeTime(h, n, s, ms, time) || h > 23)
        DTFmtError(TDTErrorKind::Time, AISODate);
    return AdjustDateTime(ComposeDateTime(date, time), offH, offM, AReturnUTC);
}

// Writes the fields of ADate as they are, without shifting them. For local input the final "Z"
// gives way to the offset: -10800 seconds becomes "-03:00". A local offset of 0 keeps the "Z".
QString TJsonUtils::DateToISO8601(TDateTime ADate, bool AInputIsUTC)
{
    QString result = FormatDateTime(QStringLiteral("yyyy'-'mm'-'dd'T'hh':'nn':'ss'.'zzz'Z'"), ADate);
    if (!AInputIsUTC) {
        const int offset = LocalOffsetAtLocal(ADate);
        if (offset != 0) {
            const int total = std::abs(offset) / 60;
            result = QStringLiteral("%1%2%3:%4")
                         .arg(result.left(result.size() - 1), offset > 0 ? QStringLiteral("+") : QStringLiteral("-"))
                         .arg(total / 60, 2, 10, QChar(u'0'))
                         .arg(total % 60, 2, 10, QChar(u'0'));
        }
    }
    return result;
}

// The pointer refers to a value inside AObject, so it must not outlive that object. A pair holding
// JSON null still gives a pointer; nullptr means no such pair, or not an object.
const nlohmann::json* JSONGetValue(const nlohmann::json& AObject, const QString& APairName)
{
    if (!AObject.is_object())
        return nullptr;
    const auto it = AObject.find(APairName.toStdString());
    return it == AObject.end() ? nullptr : &*it;
}

// Numbers and booleans come back as their JSON text, such as "12" or "true". A missing pair, null,
// an array or an object all give an empty string.
QString JSONGetString(const nlohmann::json& AObject, const QString& APairName)
{
    const nlohmann::json* value = JSONGetValue(AObject, APairName);
    if (!value)
        return QString();
    if (value->is_string())
        return QString::fromStdString(value->get<std::string>());
    if (value->is_number() || value->is_boolean())
        return QString::fromStdString(value->dump());
    return QString();
}

qint64 JSONGetInt64(const nlohmann::json& AObject, const QString& APairName)
{
    // Only a missing pair gives 0; a null, array or object reaches StrToInt64 as empty text.
    if (!JSONGetValue(AObject, APairName))
        return 0;
    return StrToInt64(JSONGetString(AObject, APairName));
}

// A missing pair is not a zero date: the empty text is too short for a year and raises
// EDateTimeException.
TDateTime JSONGetDateTime(const nlohmann::json& AObject, const QString& APairName, bool AReturnUTC)
{
    return TJsonUtils::ISO8601ToDate(JSONGetString(AObject, APairName), AReturnUTC);
}
