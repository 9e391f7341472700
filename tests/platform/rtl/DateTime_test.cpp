/*
 * Covers dates kept as a double: whole days counted from 30 December 1899, with the time of day as
 * the fraction. The tests go from calendar fields to the number and back, then through masks and
 * parsing, and finally through the clock, Qt types and month arithmetic. Separators, formats and
 * the clock are process-wide unless a call is given its own settings, so the fixture resets them
 * around each test. Most expected values are compared exactly, because the same instant must give
 * the same double by whichever route it is built.
 */
#include "platform/rtl/DateTime.h"

#include "platform/rtl/Exceptions.h"

#include <gtest/gtest.h>

#include <QTimeZone>

#include <cmath>
#include <vector>

namespace {

// Settings are reset both before and after a test, so it neither inherits changes nor leaves any.
// The clock is reset after, because several tests replace it.
class DateTimeTest : public ::testing::Test {
protected:
    void SetUp() override { ResetFormatSettings(); }
    void TearDown() override
    {
        ResetClock();
        ResetFormatSettings();
    }
};

}  // namespace

TEST_F(DateTimeTest, EncodeDecodeDateRoundTrips)
{
    struct Case {
        int y, m, d;
        double serial;
    };
    // Day 0 is 30 December 1899, so 1 January 1900 is 2. 1900 is not a leap year, which puts 1
    // March at 2 + 31 + 28 = 61. The cases for years 1 and 9999 are the two ends of the accepted
    // range.
    const std::vector<Case> cases = {
        {1899, 12, 30, 0},    {1899, 12, 31, 1},    {1900, 1, 1, 2},         {1899, 12, 29, -1},
        {1800, 1, 1, -36522}, {1, 1, 1, -693593},   {9999, 12, 31, 2958465}, {2000, 2, 29, 36585},
        {2021, 1, 31, 44227}, {2021, 2, 28, 44255}, {2024, 2, 29, 45351},    {1900, 3, 1, 61},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.y << "-" << c.m << "-" << c.d);
        EXPECT_EQ(EncodeDate(c.y, c.m, c.d), c.serial);
        // Starting from -1 shows a field that DecodeDate failed to write.
        int y = -1, m = -1, d = -1;
        DecodeDate(c.serial, y, m, d);
        EXPECT_EQ(y, c.y);
        EXPECT_EQ(m, c.m);
        EXPECT_EQ(d, c.d);
    }
}

TEST_F(DateTimeTest, InvalidDatesAreRejected)
{
    struct Case {
        int y, m, d;
    };
    // 1900 and 2100 divide by 100 but not by 400, so they have no 29 February. Years 0 and 10000
    // lie just outside the range.
    const std::vector<Case> cases = {{2021, 2, 29}, {1900, 2, 29}, {2100, 2, 29}, {2021, 13, 1}, {2021, 0, 1},
                                     {2021, 4, 31}, {2021, 1, 0},  {0, 1, 1},     {10000, 1, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.y << "-" << c.m << "-" << c.d);
        // A failed try must leave the caller's value alone, so 123 has to survive.
        TDateTime v = 123;
        EXPECT_FALSE(TryEncodeDate(c.y, c.m, c.d, v));
        EXPECT_EQ(v, 123);
        EXPECT_THROW(EncodeDate(c.y, c.m, c.d), EConvertError);
    }
    EXPECT_TRUE(IsLeapYear(2000));
    EXPECT_FALSE(IsLeapYear(1900));
    EXPECT_EQ(DaysInAMonth(2024, 2), 29);
    EXPECT_EQ(DaysInAMonth(2023, 2), 28);
    // An impossible month has 0 days and raises nothing.
    EXPECT_EQ(DaysInAMonth(2023, 13), 0);
}

TEST_F(DateTimeTest, TimesDecodeBackExactly)
{
    // Every encoded time decodes to itself despite binary fractions (rounding to the millisecond).
    for (int h = 0; h < 24; ++h)
        for (int n = 0; n < 60; n += 7)
            for (int ms : {0, 1, 499, 999}) {
                // The whole part, 44265, takes up bits of the double and leaves fewer for the
                // fraction. Adding a date therefore makes this harder than decoding a bare time.
                const TDateTime v = EncodeDate(2021, 3, 10) + EncodeTime(h, n, 59, ms);
                int hh, nn, ss, mss;
                DecodeTime(v, hh, nn, ss, mss);
                ASSERT_EQ(hh, h);
                ASSERT_EQ(nn, n);
                ASSERT_EQ(ss, 59);
                ASSERT_EQ(mss, ms);
            }
    int h, n, s, ms;
    DecodeTime(EncodeTime(10, 30, 0, 0), h, n, s, ms);
    EXPECT_EQ(h * 100 + n, 1030);
    // Hour 24 is refused; midnight at the end of a day has to be written as 0:00 of the next day.
    EXPECT_THROW(EncodeTime(24, 0, 0, 0), EConvertError);
    EXPECT_THROW(EncodeTime(0, 60, 0, 0), EConvertError);
    EXPECT_THROW(EncodeTime(-1, 0, 0, 0), EConvertError);
}

TEST_F(DateTimeTest, ValuesBeforeTheEpochTruncateTowardZero)
{
    // -1.25 is 29 December 1899 at 06:00; -0.25 is the epoch day itself at 06:00.
    struct Case {
        double value;
        int y, m, d, h;
        double dateOf, timeOf;
    };
    // The whole part gives the day and the size of the fraction gives the time, whatever the sign.
    // For -1.25 the day is -1 (29 December) and 0.25 of a day is 06:00. Taking the floor instead
    // would give day -2 and 18:00.
    const std::vector<Case> cases = {
        {-1.25, 1899, 12, 29, 6, -1, 0.25},
        {-0.25, 1899, 12, 30, 6, 0, 0.25},
        {1.75, 1899, 12, 31, 18, 1, 0.75},
        {0.9999999999, 1899, 12, 31, 0, 1, 0},  // rounds to the next midnight
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        int y, m, d, h, n, s, ms;
        DecodeDateTime(c.value, y, m, d, h, n, s, ms);
        // Packs the date into one number, so 29 December 1899 compares as 18991229.
        EXPECT_EQ(y * 10000 + m * 100 + d, c.y * 10000 + c.m * 100 + c.d);
        EXPECT_EQ(h, c.h);
        EXPECT_EQ(DateOf(c.value), c.dateOf);
        EXPECT_DOUBLE_EQ(TimeOf(c.value), c.timeOf);
    }
    // Before day 0 the time is subtracted from the day: -1 and 06:00 make -1.25, not -0.75.
    EXPECT_EQ(EncodeDateTime(1899, 12, 29, 6, 0, 0, 0), -1.25);
    EXPECT_EQ(EncodeDateTime(1899, 12, 31, 18, 0, 0, 0), 1.75);
}

TEST_F(DateTimeTest, OutOfRangeValuesDecodeToZeros)
{
    // The first two fall just outside years 1 to 9999, whose serials run from -693593 to 2958465.
    // The others do not fit an integer day at all, so the range has to be checked before any
    // conversion to int.
    for (double v : {-700000.0, 3000000.0, 1e300, std::nan(""), double(INFINITY)}) {
        SCOPED_TRACE(v);
        // Ones, so that the zero sum below proves the fields were written.
        int y = 1, m = 1, d = 1;
        DecodeDate(v, y, m, d);
        EXPECT_EQ(y + m + d, 0);
        EXPECT_EQ(DayOfWeek(v), 0);
        EXPECT_FALSE(ToQDateTime(v).isValid());
    }
}

TEST_F(DateTimeTest, DayOfWeekStartsOnSunday)
{
    struct Case {
        TDateTime value;
        int dow;
    };
    // Days run from 1 for Sunday to 7 for Saturday. Day 0 is a Saturday, and negative serials need
    // care because the remainder of a negative number in C++ is negative or zero.
    const std::vector<Case> cases = {
        {0, 7},                               // 30 Dec 1899, Saturday
        {1, 1},                               // Sunday
        {-1, 6},                              // Friday
        {-1.5, 6},                            // the time does not move the day
        {EncodeDate(2021, 3, 10), 4},         // Wednesday
        {EncodeDate(2021, 3, 14) + 0.99, 1},  // Sunday evening
        {EncodeDate(1, 1, 1), 2},             // Monday
        {EncodeDate(2024, 2, 29), 5},         // Thursday
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(DayOfWeek(c.value), c.dow);
    }
}

TEST_F(DateTimeTest, FormatDateTimeMasks)
{
    // Day, month, minute and second all have one digit, so padded and unpadded fields give
    // different text, and no two of them are equal.
    const TDateTime v = EncodeDateTime(2021, 3, 5, 14, 7, 9, 45);
    struct Case {
        const char* format;
        const char* expected;
    };
    // Letters are fields unless quoted, with two exceptions that depend on context. A month field
    // right after an hour field means minutes, and the separate word "de" is kept as text although
    // d is the day field. An am/pm mark anywhere in the mask switches the hour to twelve-hour
    // form, even when the hour comes first: 14 becomes 02.
    const std::vector<Case> cases = {
        {"dd/mm/yyyy", "05/03/2021"},
        {"dd/mm/yyyy hh:nn:ss", "05/03/2021 14:07:09"},
        {"yyyy-mm-dd", "2021-03-05"},
        {"hh:mm:ss", "14:07:09"},  // mm right after hh is minutes
        {"hh:mm", "14:07"},
        {"yyyymmdd", "20210305"},
        {"hh:nn:ss.zzz", "14:07:09.045"},
        {"dddd de mmmm de yyyy", "viernes de Marzo de 2021"},
        {"DD/MM/YYYY", "05/03/2021"},
        {"d/m/yy", "5/3/21"},
        {"ddd mmm", "vie mar"},
        {"h:n:s z", "14:7:9 45"},
        {"'dd' \"mm\" dd", "dd mm 05"},
        {"h:nn am/pm", "2:07 pm"},
        {"hh:nn AM/PM", "02:07 PM"},
        {"hh a/p", "02 p"},
        {"hh:nn ampm", "02:07 p.m."},
        {"ddddd", "05/03/2021"},
        {"dddddd", "viernes de Marzo de 2021"},
        {"c", "05/03/2021 14:07"},
        {"", "05/03/2021 14:07"},
        {"t", "14:07"},
        {"'unterminated", "unterminated"},
        {"dddd, d' de 'mmmm' de 'yyyy", "viernes, 5 de Marzo de 2021"},
        {"d de mmmm", "5 de Marzo"},
        {"dde", "05e"},  // "de" touching other letters is still a day field
        {"ddmmyyyy de", "05032021 de"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        EXPECT_EQ(FormatDateTime(QString::fromUtf8(c.format), v), QString::fromUtf8(c.expected));
    }
    // The "c" format drops the time when it is midnight, so a pure date prints without 00:00.
    EXPECT_EQ(FormatDateTime(QStringLiteral("c"), EncodeDate(2021, 3, 5)), QStringLiteral("05/03/2021"));
    // The hour after midnight is 12 in twelve-hour form, not 0.
    EXPECT_EQ(FormatDateTime(QStringLiteral("hh am/pm"), EncodeTime(0, 30, 0, 0)), QStringLiteral("12 am"));
    EXPECT_EQ(FormatDateTime(QStringLiteral("dddd"), EncodeDate(2021, 3, 10)), QStringLiteral("miércoles"));
    EXPECT_EQ(FormatDateTime(QStringLiteral("dd/mm/yyyy"), -1.25), QStringLiteral("29/12/1899"));
}

TEST_F(DateTimeTest, SeparatorsComeFromTheSettings)
{
    TFormatSettings fs = TFormatSettings::Defaults();
    fs.DateSeparator = u'-';
    fs.TimeSeparator = u'.';
    const TDateTime v = EncodeDateTime(2021, 3, 5, 14, 7, 9, 0);
    // The "/" and ":" of a mask are not literal text; they stand for the separators of the
    // settings in use.
    EXPECT_EQ(FormatDateTime(QStringLiteral("dd/mm/yyyy hh:nn:ss"), v, fs), QStringLiteral("05-03-2021 14.07.09"));
    EXPECT_EQ(DateToStr(v, fs), QStringLiteral("05-03-2021"));
    // Without a settings argument the process settings apply, so the local changes above have no
    // effect here.
    EXPECT_EQ(DateTimeToStr(v), QStringLiteral("05/03/2021 14:07"));
    EXPECT_EQ(TimeToStr(v), QStringLiteral("14:07"));
}

TEST_F(DateTimeTest, SelfReferringFormatsDoNotRecurse)
{
    TFormatSettings fs = TFormatSettings::Defaults();
    // Both formats lead back to themselves: "c" is the short date, a blank and the long time, and
    // here that long time is "c" again. Each of the two levels leaves its blank, which gives the
    // two expected.
    fs.ShortDateFormat = QStringLiteral("ddddd");
    fs.LongTimeFormat = QStringLiteral("c");
    // Expansion stops two levels deep: only the blanks between date and time are left.
    EXPECT_EQ(FormatDateTime(QStringLiteral("c"), EncodeDateTime(2021, 3, 5, 1, 0, 0, 0), fs), QStringLiteral("  "));
}

TEST_F(DateTimeTest, ParsesDatesAndTimes)
{
    // Fixes the current year, on which dates without a year or with a two-digit year depend. With
    // 2021 the two-digit years cover 1971 to 2070, so 71 is 1971 and 70 is 2070.
    SetClock([] { return EncodeDateTime(2021, 6, 15, 12, 0, 0, 0); });
    struct Case {
        const char* text;
        bool ok;
        double expected;
    };
    const std::vector<Case> dates = {
        {"05/03/2021", true, EncodeDate(2021, 3, 5)},
        {" 5/3/2021 ", true, EncodeDate(2021, 3, 5)},
        {"29/02/2024", true, EncodeDate(2024, 2, 29)},
        {"5/3", true, EncodeDate(2021, 3, 5)},     // current year
        {"5/3/21", true, EncodeDate(2021, 3, 5)},  // two digits: within 50 years of now
        {"5/3/80", true, EncodeDate(1980, 3, 5)},
        {"5/3/71", true, EncodeDate(1971, 3, 5)},
        {"5/3/70", true, EncodeDate(2070, 3, 5)},
        {"29/02/2021", false, 0},
        {"05-03-2021", false, 0},
        {"05/03/2021x", false, 0},
        {"", false, 0},
        {"aa/bb/cccc", false, 0},
        {"05/03/20210", false, 0},
    };
    for (const Case& c : dates) {
        SCOPED_TRACE(c.text);
        // As with encoding, a rejected text must leave the variable as it was; -7 is not the
        // result of any case.
        TDateTime v = -7;
        EXPECT_EQ(TryStrToDate(QString::fromUtf8(c.text), v), c.ok);
        EXPECT_EQ(v, c.ok ? c.expected : -7);
    }
    // The time may be missing, and so may the date, which leaves a bare fraction of a day. Digits
    // after the seconds are a decimal fraction, so .5 is 500 ms and .045 is 45 ms; digits beyond
    // the third are cut. The 1899 case lies before day 0, where the time has to be subtracted.
    const std::vector<Case> dateTimes = {
        {"05/03/2021 14:07:09", true, EncodeDateTime(2021, 3, 5, 14, 7, 9, 0)},
        {"05/03/2021 14:07", true, EncodeDateTime(2021, 3, 5, 14, 7, 0, 0)},
        {"05/03/2021", true, EncodeDate(2021, 3, 5)},
        {"05/03/2021 2:07 PM", true, EncodeDateTime(2021, 3, 5, 14, 7, 0, 0)},
        {"05/03/2021 12:00 a.m.", true, EncodeDate(2021, 3, 5)},
        {"14:07:09.5", true, EncodeTime(14, 7, 9, 500)},
        {"05/03/2021 14:07:09.045", true, EncodeDateTime(2021, 3, 5, 14, 7, 9, 45)},
        {"14:07:09.123456", true, EncodeTime(14, 7, 9, 123)},
        {"14:07:09.", false, 0},
        {"05/03/2021 24:00", false, 0},
        {"05/03/2021 25:00", false, 0},
        {"05/03/2021 14:07 basura", false, 0},
        {"05/03/1899 10:00", true, EncodeDateTime(1899, 3, 5, 10, 0, 0, 0)},
    };
    for (const Case& c : dateTimes) {
        SCOPED_TRACE(c.text);
        TDateTime v = -7;
        EXPECT_EQ(TryStrToDateTime(QString::fromUtf8(c.text), v), c.ok);
        EXPECT_EQ(v, c.ok ? c.expected : -7);
    }
}

TEST_F(DateTimeTest, ParseOrderFollowsTheShortDateFormat)
{
    // The order of day, month and year is read from the short date format, while the separator is
    // a setting of its own and must be changed with it. "03/05/2021" is 5 March here and would be
    // 3 May with the default order.
    TFormatSettings fs = TFormatSettings::Defaults();
    fs.ShortDateFormat = QStringLiteral("yyyy-MM-dd");
    fs.DateSeparator = u'-';
    EXPECT_EQ(StrToDate(QStringLiteral("2021-03-05"), fs), EncodeDate(2021, 3, 5));
    fs.ShortDateFormat = QStringLiteral("MM/dd/yyyy");
    fs.DateSeparator = u'/';
    EXPECT_EQ(StrToDate(QStringLiteral("03/05/2021"), fs), EncodeDate(2021, 3, 5));
}

TEST_F(DateTimeTest, ParseErrorsNameTheText)
{
    try {
        StrToDate(QStringLiteral("31/02/2021"));
        // Reached only if nothing was thrown; without it a parser that accepts 31 February would
        // pass unnoticed.
        FAIL();
    } catch (const EConvertError& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("'31/02/2021' no es una fecha válida"));
    }
    try {
        StrToDateTime(QStringLiteral("x"));
        FAIL();
    } catch (const EConvertError& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("'x' no es una fecha y hora válida"));
    }
    EXPECT_THROW(StrToTime(QStringLiteral("10:61")), EConvertError);
    EXPECT_EQ(StrToDateDef(QStringLiteral("x"), 5), 5);
}

TEST_F(DateTimeTest, FormatAndParseRoundTrip)
{
    // A year's end, a time on day 0 itself, and a date with a negative serial. The comparison is
    // exact, so formatting and parsing must agree on which way the time is applied before day 0.
    for (TDateTime v : {EncodeDateTime(2021, 12, 31, 23, 59, 59, 0), EncodeDateTime(1899, 12, 30, 0, 0, 1, 0),
                        EncodeDateTime(1850, 7, 1, 8, 15, 0, 0)}) {
        const QString text = FormatDateTime(QStringLiteral("dd/mm/yyyy hh:nn:ss"), v);
        SCOPED_TRACE(text.toStdString());
        EXPECT_EQ(StrToDateTime(text), v);
    }
}

TEST_F(DateTimeTest, InjectedClock)
{
    const TDateTime fixed = EncodeDateTime(2021, 3, 10, 9, 30, 0, 0);
    // Date must come from the same clock as Now, with the time dropped. TearDown removes this
    // clock.
    SetClock([fixed] { return fixed; });
    EXPECT_EQ(Now(), fixed);
    EXPECT_EQ(Date(), EncodeDate(2021, 3, 10));
}

TEST_F(DateTimeTest, QtConversionsKeepTheWallClock)
{
    const TDateTime v = EncodeDateTime(2021, 3, 10, 9, 30, 15, 250);
    const QDateTime q = ToQDateTime(v);
    EXPECT_EQ(q.date(), QDate(2021, 3, 10));
    EXPECT_EQ(q.time(), QTime(9, 30, 15, 250));
    EXPECT_EQ(FromQDateTime(q), v);
    // The time zone is ignored: 9:30 in UTC stays 9:30 and is not moved to local time.
    EXPECT_EQ(FromQDateTime(QDateTime(QDate(2021, 3, 10), QTime(9, 30, 15, 250), QTimeZone::utc())), v);
    // An invalid QDateTime gives 0, which is also 30 December 1899, so a caller cannot tell the
    // two apart by the number.
    EXPECT_EQ(FromQDateTime(QDateTime()), 0);
    EXPECT_EQ(FromQDateTime(QDateTime(QDate(1899, 12, 29), QTime(6, 0))), -1.25);
}

TEST_F(DateTimeTest, IncMonthClampsTheDay)
{
    // 31 January plus a month has no day 31 to land on and stops at the last day of February,
    // which is 28 or 29 depending on the year reached. The time of day and the step into another
    // year are kept, as the last case shows.
    EXPECT_EQ(IncMonth(EncodeDate(2021, 1, 31), 1), EncodeDate(2021, 2, 28));
    EXPECT_EQ(IncMonth(EncodeDate(2024, 3, 31), -1), EncodeDate(2024, 2, 29));
    EXPECT_EQ(IncMonth(EncodeDateTime(2021, 12, 15, 6, 0, 0, 0), 1), EncodeDateTime(2022, 1, 15, 6, 0, 0, 0));
}
