/*
 * Converts between calendar fields, text and a date value that counts days from 30 December 1899,
 * with the time of day as its fraction. Decoding goes through Split, which rounds to the
 * millisecond and checks the range, and encoding joins the two parts in ComposeDateTime; the two
 * must agree on how values before day zero carry their time. TDateTimeFormatter walks a format
 * string to write text, and TScanner consumes text from left to right to read it, both guided by
 * the caller's TFormatSettings. The current moment comes from a process-wide clock slot behind a
 * mutex, which also supplies the year when a date text leaves it out or shortens it.
 */
#include "platform/rtl/DateTime.h"

#include "platform/rtl/Exceptions.h"

#include <QDate>
#include <QTime>
#include <cmath>
#include <mutex>

namespace {

// Day number of 1 January 0001 and of 31 December 9999 counted from 30 December 1899.
constexpr qint64 MinDateSerial = -693593;
constexpr qint64 MaxDateSerial = 2958465;

// Days from 1 January 1970 of a proleptic Gregorian date (valid for any year).
qint64 DaysFromCivil(qint64 y, int m, int d)
{
    // Years are counted from March, so January and February belong to the year before and a leap
    // day falls at the end.
    y -= m <= 2 ? 1 : 0;
    // The calendar repeats every 400 years, or 146097 days. The adjustment makes the division
    // round down for negative years.
    const qint64 era = (y >= 0 ? y : y - 399) / 400;
    const qint64 yoe = y - era * 400;
    // The fraction gives the days before a month counted from March: 0 for March, 31 for April, 61
    // for May.
    const qint64 doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const qint64 doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // 719468 is the distance from 1 March of year 0 to 1 January 1970, for which era 4 and day
    // 135080 of it give exactly 0.
    return era * 146097 + doe - 719468;
}

// Inverse of DaysFromCivil and bound to the same March-based year and the same offset: a change in
// one must be made in both.
void CivilFromDays(qint64 z, int& y, int& m, int& d)
{
    z += 719468;
    const qint64 era = (z >= 0 ? z : z - 146096) / 146097;
    const qint64 doe = z - era * 146097;
    // The corrections take out the leap days before dividing by 365. On the era's last day,
    // 146096, they leave 145999, which still gives year 399 rather than 400.
    const qint64 yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const qint64 doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const qint64 mp = (5 * doy + 2) / 153;
    d = int(doy - (153 * mp + 2) / 5 + 1);
    // Month index 0 is March, so 10 and 11 are January and February, which belong to the next
    // calendar year.
    m = int(mp < 10 ? mp + 3 : mp - 9);
    y = int(yoe + era * 400 + (m <= 2 ? 1 : 0));
}

constexpr qint64 UnixDayOfEpoch = -25569;  // 30 December 1899 counted from 1 January 1970

// A value split into whole days (truncated toward zero, after rounding to the millisecond) and the milliseconds of
// the time of day. `valid` is false for values outside 0001-01-01 .. 9999-12-31 and for NaN or infinities.
struct TSplit {
    bool valid = false;
    qint64 days = 0;
    qint64 msOfDay = 0;
};

// Days and time of day are separate parts, and the time counts forward even when the day is
// negative: -1.25 is day -1 at 06:00, not six hours before it.
TSplit Split(TDateTime value)
{
    TSplit r;
    // Comes before the rounding because llround has no defined result for NaN or for values beyond
    // 64 bits. The bound is loose; the exact range is tested on the whole days.
    if (!std::isfinite(value) || std::fabs(value) > double(MaxDateSerial + 2))
        return r;
    // Rounding before splitting carries a time a hair short of midnight into the next day, instead
    // of producing a 24th hour.
    const qint64 ms = std::llround(value * double(MSecsPerDay));
    r.days = ms / MSecsPerDay;
    r.msOfDay = (ms < 0 ? -ms : ms) % MSecsPerDay;
    r.valid = r.days >= MinDateSerial && r.days <= MaxDateSerial;
    return r;
}

// A local static is built on first use, safely across threads, so the clock works even during the
// start-up of other static objects.
std::mutex& ClockMutex()
{
    static std::mutex m;
    return m;
}

// Hands out a reference to the shared slot: hold ClockMutex while reading or assigning it. An
// empty function means the system's clock.
std::function<TDateTime()>& ClockSlot()
{
    static std::function<TDateTime()> clock;
    return clock;
}

TDateTime SystemNow() { return FromQDateTime(QDateTime::currentDateTime()); }

bool IsAsciiLetter(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z');
}

// The Spanish word "de" standing alone in a format ("dddd de MMMM de yyyy", the program's long date) is text, not a
// day followed by a letter: printing "5e" there is never what a format means.
bool IsWordDe(const QString& f, qsizetype p)
{
    // In "dddd de MMMM" the run of d's is not taken for the word, since its d's are followed by
    // another d or a blank; the neighbour tests below keep longer words such as "des" out.
    if (p + 1 >= f.size() || (f.at(p) != u'd' && f.at(p) != u'D') || (f.at(p + 1) != u'e' && f.at(p + 1) != u'E'))
        return false;
    if (p > 0 && IsAsciiLetter(f.at(p - 1)))
        return false;
    return p + 2 >= f.size() || !IsAsciiLetter(f.at(p + 2));
}

// Pads but does not cut: day 5 with width 1 is "5", and day 15 is still "15".
QString Pad(int n, int width) { return QString::number(n).rightJustified(width, u'0'); }

// Index of day-of-week names: 0 = Sunday.
QString NameAt(const QStringList& names, int index)
{
    // An index out of range gives empty text. This is what an invalid date reaches, with month and
    // weekday both arriving as -1.
    return index >= 0 && index < names.size() ? names.at(index) : QString();
}

// --- Formatter ------------------------------------------------------------------------------------------------------

class TDateTimeFormatter {
public:
    // Decodes once, and nested formats share these fields. The settings are held by reference and
    // must outlive the formatter.
    TDateTimeFormatter(TDateTime value, const TFormatSettings& fs) : FValue(value), FFs(fs)
    {
        DecodeDateTime(value, FYear, FMonth, FDay, FHour, FMin, FSec, FMSec);
    }

    QString Run(const QString& format)
    {
        // FOut is only appended to, so a formatter serves for one Run.
        Append(format.isEmpty() ? QStringLiteral("c") : format, 0);
        return FOut;
    }

private:
    static bool StartsWithNoCase(const QString& s, qsizetype pos, QLatin1StringView what)
    {
        return QStringView(s).mid(pos, what.size()).compare(what, Qt::CaseInsensitive) == 0 &&
               pos + what.size() <= s.size();
    }

    // Reads one run of letters, quoted text or single character per turn and advances p past it.
    // lastToken and use12Hour belong to this call, so an expanded format starts with no memory of
    // the one that contains it.
    void Append(const QString& f, int level)
    {
        // Nested formats (ddddd, dddddd, c, t, tt) expand at most two levels deep, so a format that names itself
        // cannot recurse without end.
        if (level >= 2)
            return;
        QChar lastToken = u' ';
        bool use12Hour = false;
        qsizetype p = 0;
        const qsizetype len = f.size();
        while (p < len) {
            if (IsWordDe(f, p)) {
                FOut += f.mid(p, 2);
                p += 2;
                continue;
            }
            const QChar starter = f.at(p);
            QChar token =
                starter.toLatin1() >= 'a' && starter.toLatin1() <= 'z' ? QChar(starter.unicode() - 32) : starter;
            if (token.unicode() >= 'A' && token.unicode() <= 'Z') {
                // An m whose last preceding letter code was an hour means minutes, whatever
                // separators stand between. In "hh:mm mm" the first is minutes and the second the
                // month, because lastToken has become N.
                if (token == u'M' && lastToken == u'H')
                    token = u'N';
                lastToken = token;
            }
            // Measures the run and moves p past it, so a letter case must call it once; without it
            // the loop would not advance. It compares the original character, so "yyYY" counts as
            // two runs of two.
            auto count = [&]() {
                qsizetype q = p + 1;
                while (q < len && f.at(q) == starter)
                    ++q;
                const int c = int(q - p);
                p = q;
                return c;
            };
            switch (token.unicode()) {
            case 'Y': {
                const int c = count();
                // For 2024, one or two letters give "24" and three or more give "2024".
                FOut += c <= 2 ? Pad(FYear % 100, 2) : Pad(FYear, 4);
                break;
            }
            case 'M': {
                const int c = count();
                if (c <= 2)
                    FOut += Pad(FMonth, c);
                else if (c == 3)
                    FOut += NameAt(FFs.ShortMonthNames, FMonth - 1);
                else
                    FOut += NameAt(FFs.LongMonthNames, FMonth - 1);
                break;
            }
            case 'D': {
                const int c = count();
                // DayOfWeek answers 1 to 7, or 0 for an invalid value, while the name lists start
                // at 0 with Sunday.
                const int dow = DayOfWeek(FValue) - 1;
                switch (c) {
                case 1:
                case 2:
                    FOut += Pad(FDay, c);
                    break;
                case 3:
                    FOut += NameAt(FFs.ShortDayNames, dow);
                    break;
                case 4:
                    FOut += NameAt(FFs.LongDayNames, dow);
                    break;
                case 5:
                    Append(FFs.ShortDateFormat, level + 1);
                    break;
                default:
                    Append(FFs.LongDateFormat, level + 1);
                    break;
                }
                break;
            }
            case 'H': {
                int c = count();
                // A 12-hour clock is used when an am/pm marker follows before the next hour field.
                bool quoted = false;
                // Looks ahead without moving p. Quoted a's are passed over, and the first unquoted
                // one ends the search whether or not it begins a marker.
                for (qsizetype q = p; q < len; ++q) {
                    const QChar ch = f.at(q);
                    if ((ch == u'a' || ch == u'A') && !quoted) {
                        if (StartsWithNoCase(f, q, QLatin1StringView("AM/PM")) ||
                            StartsWithNoCase(f, q, QLatin1StringView("A/P")) ||
                            StartsWithNoCase(f, q, QLatin1StringView("AMPM")))
                            use12Hour = true;
                        break;
                    }
                    if (ch == u'h' || ch == u'H')
                        break;
                    if (ch == u'\'' || ch == u'"')
                        quoted = !quoted;
                }
                int h = FHour;
                // Hour 0 shows as 12 and 15 as 3. The flag stays set for the rest of this format
                // string, so later hour fields follow the same clock.
                if (use12Hour) {
                    if (h == 0)
                        h = 12;
                    else if (h > 12)
                        h -= 12;
                }
                if (c > 2)
                    c = 2;
                FOut += Pad(h, c);
                break;
            }
            case 'N': {
                int c = count();
                FOut += Pad(FMin, c > 2 ? 2 : c);
                break;
            }
            case 'S': {
                int c = count();
                FOut += Pad(FSec, c > 2 ? 2 : c);
                break;
            }
            case 'T': {
                const int c = count();
                // One t expands to the short time format, two or more to the long one.
                Append(c == 1 ? FFs.ShortTimeFormat : FFs.LongTimeFormat, level + 1);
                break;
            }
            case 'Z': {
                const int c = count();
                // Width only pads: 7 ms is "7" with one z and "007" with three.
                FOut += Pad(FMSec, c > 3 ? 3 : c);
                break;
            }
            case 'A': {
                // Here the marker's letters are copied from the format, which keeps their case:
                // "am/pm" at 15:00 writes "pm". Only AMPM takes its texts from the settings.
                if (StartsWithNoCase(f, p, QLatin1StringView("AM/PM"))) {
                    FOut += f.mid(FHour >= 12 ? p + 3 : p, 2);
                    p += 5;
                    use12Hour = true;
                } else if (StartsWithNoCase(f, p, QLatin1StringView("A/P"))) {
                    FOut += f.mid(FHour >= 12 ? p + 2 : p, 1);
                    p += 3;
                    use12Hour = true;
                } else if (StartsWithNoCase(f, p, QLatin1StringView("AMPM"))) {
                    FOut += FHour < 12 ? FFs.TimeAMString : FFs.TimePMString;
                    p += 4;
                    use12Hour = true;
                } else if (StartsWithNoCase(f, p, QLatin1StringView("AAAA"))) {
                    FOut += NameAt(FFs.LongDayNames, DayOfWeek(FValue) - 1);
                    p += 4;
                } else if (StartsWithNoCase(f, p, QLatin1StringView("AAA"))) {
                    FOut += NameAt(FFs.ShortDayNames, DayOfWeek(FValue) - 1);
                    p += 3;
                } else {
                    // An a that starts no known code is plain text.
                    FOut += starter;
                    ++p;
                }
                break;
            }
            case 'C': {
                count();
                Append(FFs.ShortDateFormat, level + 1);
                // At exactly midnight only the date is written.
                if (FHour != 0 || FMin != 0 || FSec != 0 || FMSec != 0) {
                    FOut += u' ';
                    Append(FFs.LongTimeFormat, level + 1);
                }
                break;
            }
            case '/':
                FOut += FFs.DateSeparator;
                ++p;
                break;
            case ':':
                FOut += FFs.TimeSeparator;
                ++p;
                break;
            case '\'':
            case '"': {
                // Only the same quote mark closes the text, so the other kind can stand inside it.
                // Unclosed text runs to the end of the format.
                qsizetype q = p + 1;
                while (q < len && f.at(q) != starter)
                    ++q;
                FOut += f.mid(p + 1, q - p - 1);
                p = q < len ? q + 1 : q;
                break;
            }
            default:
                FOut += starter;
                ++p;
                break;
            }
        }
    }

    TDateTime FValue;
    const TFormatSettings& FFs;
    int FYear = 0, FMonth = 0, FDay = 0, FHour = 0, FMin = 0, FSec = 0, FMSec = 0;
    QString FOut;
};

// --- Scanner --------------------------------------------------------------------------------------------------------

enum class TDateOrder { MDY, DMY, YMD };

// The first y, e, m or d of the short date format decides the order: "dd/MM/yyyy" gives DMY. A
// format without such letters counts as MDY.
TDateOrder GetDateOrder(const QString& shortDateFormat)
{
    for (const QChar c : shortDateFormat) {
        switch (c.toUpper().unicode()) {
        case 'E':
        case 'Y':
            return TDateOrder::YMD;
        case 'M':
            return TDateOrder::MDY;
        case 'D':
            return TDateOrder::DMY;
        default:
            break;
        }
    }
    return TDateOrder::MDY;
}

// Keeps references to the text and the settings and a position that moves as parts are read. A
// part that fails may leave the position advanced, so a second attempt at the same text needs a
// new scanner.
class TScanner {
public:
    TScanner(const QString& s, const TFormatSettings& fs) : S(s), Fs(fs) {}

    bool AtEnd() const { return Pos >= S.size(); }

    void Blanks()
    {
        while (Pos < S.size() && S.at(Pos) == u' ')
            ++Pos;
    }

    // Up to four digits (the value stops growing once it reaches 1000).
    bool Number(int& n, int& digits)
    {
        Blanks();
        qsizetype i = Pos;
        int v = 0;
        // In "20240115" the first call stops after 2024 and the next reads 0115. The limit also
        // keeps the value far from overflowing.
        while (i < S.size() && S.at(i) >= u'0' && S.at(i) <= u'9' && v < 1000) {
            v = v * 10 + (S.at(i).unicode() - '0');
            ++i;
        }
        if (i == Pos)
            return false;
        // The digit count includes leading zeros and decides how a year is read: "24" is completed
        // with a century, "0024" is the year 24.
        digits = int(i - Pos);
        Pos = i;
        n = v;
        return true;
    }

    // Digits after the decimal separator of the seconds, read as a fraction of a second: ".5" is 500 ms,
    // ".123456" is 123 ms (further digits are dropped).
    bool Fraction(int& ms)
    {
        // Blanks are not skipped here, so the fraction must follow its separator directly.
        qsizetype i = Pos;
        int v = 0, digits = 0;
        while (i < S.size() && S.at(i) >= u'0' && S.at(i) <= u'9') {
            if (digits < 3) {
                v = v * 10 + (S.at(i).unicode() - '0');
                ++digits;
            }
            ++i;
        }
        if (i == Pos)
            return false;
        for (; digits < 3; ++digits)
            v *= 10;
        Pos = i;
        ms = v;
        return true;
    }

    // Leading blanks are consumed even when the character does not follow.
    bool Char(QChar c)
    {
        Blanks();
        if (Pos < S.size() && S.at(Pos) == c) {
            ++Pos;
            return true;
        }
        return false;
    }

    bool Text(const QString& t)
    {
        Blanks();
        // An empty marker would match anywhere, so settings without an AM or PM text must not
        // count as a match.
        if (t.isEmpty())
            return false;
        if (QStringView(S).mid(Pos, t.size()).compare(t, Qt::CaseInsensitive) == 0 && Pos + t.size() <= S.size()) {
            Pos += t.size();
            return true;
        }
        return false;
    }

    bool Date(TDateTime& value)
    {
        const TDateOrder order = GetDateOrder(Fs.ShortDateFormat);
        int n1 = 0, n2 = 0, n3 = 0, l1 = 0, l2 = 0, l3 = 0;
        // At least two numbers with a separator are required; the third is optional, but a second
        // separator commits to it.
        if (!(Number(n1, l1) && Char(Fs.DateSeparator) && Number(n2, l2)))
            return false;
        int y = 0, m = 0, d = 0, yearLen = 0;
        if (Char(Fs.DateSeparator)) {
            if (!Number(n3, l3))
                return false;
            switch (order) {
            case TDateOrder::MDY:
                y = n3;
                yearLen = l3;
                m = n1;
                d = n2;
                break;
            case TDateOrder::DMY:
                y = n3;
                yearLen = l3;
                m = n2;
                d = n1;
                break;
            case TDateOrder::YMD:
                y = n1;
                yearLen = l1;
                m = n2;
                d = n3;
                break;
            }
        } else {
            // Without a year the current one is used, from the replaceable clock. Length 4 keeps
            // it clear of the century step, and a YMD order reads the two numbers as month and
            // day.
            int dummy = 0;
            DecodeDate(::Date(), y, dummy, dummy);
            yearLen = 4;
            if (order == TDateOrder::DMY) {
                d = n1;
                m = n2;
            } else {
                m = n1;
                d = n2;
            }
        }
        // Accepts a dot after the last number, as in "15/03/2024.", and consumes trailing blanks
        // so that AtEnd can hold.
        Char(u'.');
        Blanks();
        if (yearLen <= 2) {
            int currentYear = 0, dummy = 0;
            DecodeDate(::Date(), currentYear, dummy, dummy);
            // Two-digit years fall in the hundred years that begin fifty years ago. With 2024 as
            // the current year the base is 1974: 74 becomes 1974, while 73 gives 1973, below the
            // base, and moves to 2073.
            const int centuryBase = currentYear - 50;
            y += centuryBase / 100 * 100;
            if (y < centuryBase)
                y += 100;
        }
        return TryEncodeDate(y, m, d, value);
    }

    bool Time(TDateTime& value)
    {
        // Stays at -1 while no marker has been seen. The marker may stand before or after the
        // time, and the plain "AM" and "PM" are accepted besides the texts of the settings.
        int baseHour = -1;
        if (Text(Fs.TimeAMString) || Text(QStringLiteral("AM")))
            baseHour = 0;
        else if (Text(Fs.TimePMString) || Text(QStringLiteral("PM")))
            baseHour = 12;
        if (baseHour >= 0)
            Blanks();
        int h = 0, n = 0, s = 0, ms = 0, junk = 0;
        if (!Number(h, junk))
            return false;
        // Minutes, seconds and fraction are optional, so "15" is 15:00; once a separator is read,
        // though, digits must follow.
        if (Char(Fs.TimeSeparator)) {
            if (!Number(n, junk))
                return false;
            if (Char(Fs.TimeSeparator)) {
                if (!Number(s, junk))
                    return false;
                if (Char(Fs.DecimalSeparator) && !Fraction(ms))
                    return false;
            }
        }
        if (baseHour < 0) {
            if (Text(Fs.TimeAMString) || Text(QStringLiteral("AM")))
                baseHour = 0;
            else if (Text(Fs.TimePMString) || Text(QStringLiteral("PM")))
                baseHour = 12;
        }
        if (baseHour >= 0) {
            // With a marker the hour must be 1 to 12. Twelve becomes 0 before the base is added,
            // so 12 AM is 0, 12 PM is 12 and 3 PM is 15.
            if (h == 0 || h > 12)
                return false;
            if (h == 12)
                h = 0;
            h += baseHour;
        }
        Blanks();
        return TryEncodeTime(h, n, s, ms, value);
    }

    const QString& S;
    const TFormatSettings& Fs;
    qsizetype Pos = 0;
};

}  // namespace

// --- Calendar ---------------------------------------------------------------------------------------------------

bool IsLeapYear(int year) { return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0); }

int DaysInAMonth(int y, int m)
{
    static constexpr int days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // Answers 0 for an impossible month, which also protects the table from an index out of range.
    if (m < 1 || m > 12)
        return 0;
    return m == 2 && IsLeapYear(y) ? 29 : days[m - 1];
}

int DaysInAYear(int y) { return IsLeapYear(y) ? 366 : 365; }

// --- Encoding and decoding ------------------------------------------------------------------------------------------

bool TryEncodeDate(int y, int m, int d, TDateTime& date)
{
    if (y < 1 || y > 9999 || m < 1 || m > 12 || d < 1 || d > DaysInAMonth(y, m))
        return false;
    // Subtracting the negative constant shifts the origin: 1 January 1970 is day 0 there and 25569
    // here.
    date = double(DaysFromCivil(y, m, d) - UnixDayOfEpoch);
    return true;
}

TDateTime EncodeDate(int y, int m, int d)
{
    TDateTime r = 0;
    if (!TryEncodeDate(y, m, d, r))
        throw EConvertError(QStringLiteral("Argumento de fecha inválido (%1-%2-%3)").arg(y).arg(m).arg(d));
    return r;
}

bool TryEncodeTime(int h, int n, int s, int ms, TDateTime& time)
{
    if (h < 0 || h > 23 || n < 0 || n > 59 || s < 0 || s > 59 || ms < 0 || ms > 999)
        return false;
    // Integer milliseconds are divided only once, at the end: 18:00 is 64800000 of 86400000, or
    // 0.75. The largest accepted time stays below a whole day.
    time = double(((qint64(h) * 60 + n) * 60 + s) * 1000 + ms) / double(MSecsPerDay);
    return true;
}

TDateTime EncodeTime(int h, int n, int s, int ms)
{
    TDateTime r = 0;
    if (!TryEncodeTime(h, n, s, ms, r))
        throw EConvertError(QStringLiteral("Argumento de hora inválido (%1:%2:%3.%4)").arg(h).arg(n).arg(s).arg(ms));
    return r;
}

// Before day zero the time is subtracted, so that the whole part remains the day: -1 with 06:00 is
// -1.25, which Split reads back as the same day and hour.
TDateTime ComposeDateTime(TDateTime date, TDateTime time)
{
    return date < 0 ? date - std::fabs(time) : date + std::fabs(time);
}

bool TryEncodeDateTime(int y, int m, int d, int h, int n, int s, int ms, TDateTime& value)
{
    // Both parts are encoded into locals, so `value` stays as it was when either is invalid.
    TDateTime date = 0, time = 0;
    if (!TryEncodeDate(y, m, d, date) || !TryEncodeTime(h, n, s, ms, time))
        return false;
    value = ComposeDateTime(date, time);
    return true;
}

TDateTime EncodeDateTime(int y, int m, int d, int h, int n, int s, int ms)
{
    return ComposeDateTime(EncodeDate(y, m, d), EncodeTime(h, n, s, ms));
}

// A value out of range decodes to zeros. Year 0 is otherwise impossible, and IncMonth and ToQDate
// rely on it as the sign of an invalid date.
void DecodeDate(TDateTime value, int& y, int& m, int& d)
{
    const TSplit sp = Split(value);
    if (!sp.valid) {
        y = m = d = 0;
        return;
    }
    CivilFromDays(sp.days + UnixDayOfEpoch, y, m, d);
}

// Does not test validity: NaN, infinities and far-off values read as midnight because Split leaves
// the milliseconds at 0.
void DecodeTime(TDateTime value, int& h, int& n, int& s, int& ms)
{
    const TSplit sp = Split(value);
    qint64 t = sp.msOfDay;
    ms = int(t % 1000);
    t /= 1000;
    s = int(t % 60);
    t /= 60;
    n = int(t % 60);
    h = int(t / 60);
}

void DecodeDateTime(TDateTime value, int& y, int& m, int& d, int& h, int& n, int& s, int& ms)
{
    DecodeDate(value, y, m, d);
    DecodeTime(value, h, n, s, ms);
}

// From 1 for Sunday to 7 for Saturday, and 0 for an invalid value. Day 0 gives 6 and so 7; for day
// -8 the remainder is -2, which the added 7 turns into 5, a Friday.
int DayOfWeek(TDateTime value)
{
    const TSplit sp = Split(value);
    if (!sp.valid)
        return 0;
    // 30 December 1899 was a Saturday.
    const qint64 r = ((sp.days + 6) % 7 + 7) % 7;
    return int(r) + 1;
}

// Uses the rounded day, so a value within half a millisecond of midnight already belongs to the
// next date. Values out of range are merely truncated.
TDateTime DateOf(TDateTime value)
{
    const TSplit sp = Split(value);
    return sp.valid ? double(sp.days) : std::trunc(value);
}

// Not negative even for early dates: -1.25 gives 0.25.
TDateTime TimeOf(TDateTime value) { return double(Split(value).msOfDay) / double(MSecsPerDay); }

// Like MonthOf and DayOf, answers 0 for a value out of range.
int YearOf(TDateTime value)
{
    int y, m, d;
    DecodeDate(value, y, m, d);
    return y;
}

int MonthOf(TDateTime value)
{
    int y, m, d;
    DecodeDate(value, y, m, d);
    return m;
}

int DayOf(TDateTime value)
{
    int y, m, d;
    DecodeDate(value, y, m, d);
    return d;
}

// Keeps the time of day and shortens the day where the target month lacks it: 31 January 2024 plus
// one month is total 24289, which is February 2024, and day 31 becomes 29. An invalid value comes
// back unchanged.
TDateTime IncMonth(TDateTime value, int months)
{
    int y, m, d;
    DecodeDate(value, y, m, d);
    if (y == 0)
        return value;
    // Months are counted from year 0 in 64 bits, so a large step cannot overflow; 12 is January of
    // year 1 and the upper bound December of 9999.
    qint64 total = qint64(y) * 12 + (m - 1) + months;
    if (total < 12 || total > 9999LL * 12 + 11)
        throw EConvertError(QStringLiteral("Argumento de fecha inválido"));
    y = int(total / 12);
    m = int(total % 12) + 1;
    if (d > DaysInAMonth(y, m))
        d = DaysInAMonth(y, m);
    return ComposeDateTime(EncodeDate(y, m, d), TimeOf(value));
}

// --- Clock ----------------------------------------------------------------------------------------------------------

TDateTime Now()
{
    // The clock is copied under the lock and called after its release. The mutex is not recursive,
    // so a clock that itself called Now or SetClock would otherwise deadlock.
    std::function<TDateTime()> clock;
    {
        std::lock_guard<std::mutex> lock(ClockMutex());
        clock = ClockSlot();
    }
    return clock ? clock() : SystemNow();
}

// Date and Time read the clock separately, so a pair of calls can straddle midnight; a caller that
// needs both should split one Now.
TDateTime Date() { return DateOf(Now()); }

TDateTime Time() { return TimeOf(Now()); }

// Replaces the clock for the whole process and all its threads. An empty function restores the
// system's clock.
void SetClock(std::function<TDateTime()> clock)
{
    std::lock_guard<std::mutex> lock(ClockMutex());
    ClockSlot() = std::move(clock);
}

void ResetClock() { SetClock({}); }

// --- Text -----------------------------------------------------------------------------------------------------------

QString FormatDateTime(const QString& format, TDateTime value, const TFormatSettings& fs)
{
    return TDateTimeFormatter(value, fs).Run(format);
}

QString DateToStr(TDateTime value, const TFormatSettings& fs)
{
    // Five d's stand for the short date format of the settings, just as "tt" below stands for the
    // long time format.
    return FormatDateTime(QStringLiteral("ddddd"), value, fs);
}

QString TimeToStr(TDateTime value, const TFormatSettings& fs)
{
    return FormatDateTime(QStringLiteral("tt"), value, fs);
}

QString DateTimeToStr(TDateTime value, const TFormatSettings& fs)
{
    return FormatDateTime(QStringLiteral("c"), value, fs);
}

// The whole text must be consumed, trailing blanks aside, and `value` changes only on success.
bool TryStrToDate(const QString& text, TDateTime& value, const TFormatSettings& fs)
{
    TScanner sc(text, fs);
    TDateTime v = 0;
    if (!sc.Date(v) || !sc.AtEnd())
        return false;
    value = v;
    return true;
}

bool TryStrToTime(const QString& text, TDateTime& value, const TFormatSettings& fs)
{
    TScanner sc(text, fs);
    TDateTime v = 0;
    if (!sc.Time(v) || !sc.AtEnd())
        return false;
    value = v;
    return true;
}

bool TryStrToDateTime(const QString& text, TDateTime& value, const TFormatSettings& fs)
{
    TScanner sc(text, fs);
    TDateTime date = 0;
    if (sc.Date(date)) {
        TDateTime time = 0;
        // A date alone is enough, with the time left at midnight; whatever follows it must be a
        // complete time.
        if (sc.AtEnd() || (sc.Time(time) && sc.AtEnd())) {
            value = ComposeDateTime(date, time);
            return true;
        }
    }
    // Falls back to reading the text from its start as a time alone, so "10:30" gives a value on
    // day zero.
    return TryStrToTime(text, value, fs);
}

TDateTime StrToDate(const QString& text, const TFormatSettings& fs)
{
    TDateTime v = 0;
    if (!TryStrToDate(text, v, fs))
        throw EConvertError(QStringLiteral("'%1' no es una fecha válida").arg(text));
    return v;
}

TDateTime StrToTime(const QString& text, const TFormatSettings& fs)
{
    TDateTime v = 0;
    if (!TryStrToTime(text, v, fs))
        throw EConvertError(QStringLiteral("'%1' no es una hora válida").arg(text));
    return v;
}

TDateTime StrToDateTime(const QString& text, const TFormatSettings& fs)
{
    TDateTime v = 0;
    if (!TryStrToDateTime(text, v, fs))
        throw EConvertError(QStringLiteral("'%1' no es una fecha y hora válida").arg(text));
    return v;
}

TDateTime StrToDateDef(const QString& text, TDateTime def, const TFormatSettings& fs)
{
    TDateTime v = def;
    // The default is also what an impossible date such as 31 February gives.
    return TryStrToDate(text, v, fs) ? v : def;
}

TDateTime StrToDateTimeDef(const QString& text, TDateTime def, const TFormatSettings& fs)
{
    TDateTime v = def;
    return TryStrToDateTime(text, v, fs) ? v : def;
}

// --- Qt -------------------------------------------------------------------------------------------------------------

QDate ToQDate(TDateTime value)
{
    int y, m, d;
    DecodeDate(value, y, m, d);
    return y == 0 ? QDate() : QDate(y, m, d);
}

// An invalid date, or a year outside 1 to 9999, gives 0. That is also the value of 30 December
// 1899, so the result alone does not tell them apart.
TDateTime FromQDate(const QDate& value)
{
    TDateTime r = 0;
    if (!value.isValid() || !TryEncodeDate(value.year(), value.month(), value.day(), r))
        return 0;
    return r;
}

QDateTime ToQDateTime(TDateTime value)
{
    const QDate date = ToQDate(value);
    if (!date.isValid())
        return QDateTime();
    int h, n, s, ms;
    DecodeTime(value, h, n, s, ms);
    // Built without a time zone argument, so Qt takes the fields as local time.
    return QDateTime(date, QTime(h, n, s, ms));
}

TDateTime FromQDateTime(const QDateTime& value)
{
    if (!value.isValid())
        return 0;
    // Takes the clock reading in the value's own time zone without converting it: a UTC value
    // keeps its UTC hour.
    const QTime t = value.time();
    TDateTime time = 0;
    TryEncodeTime(t.hour(), t.minute(), t.second(), t.msec(), time);
    return ComposeDateTime(FromQDate(value.date()), time);
}
