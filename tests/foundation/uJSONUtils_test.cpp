/*
 * Checks the conversion between ISO 8601 texts and date values in both directions, then the
 * getters that read typed values out of a JSON object. Local results depend on the process time
 * zone, so such tests hold a FixedZone for as long as they convert. Dates are compared as text
 * down to the millisecond, through Stamp. The getters treat a missing pair as empty, but a text
 * that cannot be converted raises.
 */
#include "foundation/uJSONUtils.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

namespace {

// Runs a test body under a fixed POSIX time zone and puts the previous one back.
class FixedZone {
public:
    explicit FixedZone(const char* tz)
    {
        // The value is copied into FOld before setenv runs, because changing the environment may
        // invalidate the pointer that getenv returned.
        const char* old = std::getenv("TZ");
        FHad = old != nullptr;
        if (FHad)
            FOld = old;
        setenv("TZ", tz, 1);
        // The C time functions take up the new TZ after tzset, so the destructor calls it again
        // once the old value is back.
        tzset();
    }
    ~FixedZone()
    {
        if (FHad)
            setenv("TZ", FOld.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }

private:
    // Tells an unset TZ from one set to an empty text: the destructor removes the variable in the
    // first case and writes it back in the second.
    bool FHad = false;
    std::string FOld;
};

// In this format nn stands for minutes, since mm is the month.
QString Stamp(TDateTime v) { return FormatDateTime(QStringLiteral("yyyy-mm-dd hh:nn:ss.zzz"), v); }

}  // namespace

TEST(TJsonUtils, ISO8601ToDateTable)
{
    FixedZone zone("<-03>3");  // three hours west of UTC, no daylight saving
    // With utc true the offset is subtracted: 10:15:30 at +05:30 becomes 04:45:30. With utc false
    // the instant is moved to the zone above, so 10:15:30Z becomes 07:15:30. The fraction is
    // decimal, .5 being 500 ms and .05 being 50 ms. A missing day counts as 1, and a leading minus
    // sign does not change the result.
    struct Case {
        const char* text;
        bool utc;
        const char* expected;
    } cases[] = {
        {"2021-02-26T10:15:30.5-03:00", true, "2021-02-26 13:15:30.500"},
        {"2021-02-26T10:15:30.5-03:00", false, "2021-02-26 10:15:30.500"},
        {"2021-02-26T10:15:30Z", true, "2021-02-26 10:15:30.000"},
        {"2021-02-26T10:15:30Z", false, "2021-02-26 07:15:30.000"},
        {"2021-02-26T10:15:30.123+05:30", true, "2021-02-26 04:45:30.123"},
        {"2021-02-26T23:30+02", true, "2021-02-26 21:30:00.000"},
        {"2021-02-26T01:00:00.05-03", true, "2021-02-26 04:00:00.050"},
        {"2021-02-26", true, "2021-02-26 00:00:00.000"},
        {"2021-02", true, "2021-02-01 00:00:00.000"},
        {"-2021-12-31T23:59:59.999Z", true, "2021-12-31 23:59:59.999"},
        {"2021-01-01T00:30:00+01:00", true, "2020-12-31 23:30:00.000"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Stamp(TJsonUtils::ISO8601ToDate(QString::fromUtf8(c.text), c.utc)), QString::fromUtf8(c.expected))
            << c.text << (c.utc ? " UTC" : " local");
}

TEST(TJsonUtils, InvalidTextsRaiseTheirKindWithTheWholeInput)
{
    // The prefix names the part that failed: date, time or offset. A bare + after the time still
    // counts as a time error, while +03: is already an offset error.
    struct Case {
        const char* text;
        const char* prefix;
    } cases[] = {
        {"202", "Invalid date string: "},
        {"", "Invalid date string: "},
        {"2021-13-01", "Invalid date string: "},
        {"2021-02-30T10:00", "Invalid date string: "},
        {"2021-0a-01", "Invalid date string: "},
        {"2021-02-26T", "Invalid time string: "},
        {"2021-02-26T25:00", "Invalid time string: "},
        {"2021-02-26T10:00:00.1234", "Invalid time string: "},
        {"2021-02-26T10:00+", "Invalid time string: "},
        {"2021-02-26T10:00X", "Invalid time string: "},
        {"2021-02-26T10:00+03:", "Invalid time Offset string: "},
        {"2021-02-26T10:00+03:00Z", "Invalid time Offset string: "},
        {"2021-02-26T10:00+24:00", "Invalid time Offset string: "},
    };
    for (const Case& c : cases) {
        const QString text = QString::fromUtf8(c.text);
        try {
            TJsonUtils::ISO8601ToDate(text, true);
            // Reached only when nothing was raised. EXPECT_THROW would not do here, because the
            // message and class name are checked too.
            ADD_FAILURE() << "no error for " << c.text;
        } catch (const EDateTimeException& e) {
            EXPECT_EQ(e.Message(), QString::fromUtf8(c.prefix) + text) << c.text;
            EXPECT_EQ(e.ClassName(), QStringLiteral("EDateTimeException"));
        }
    }
}

TEST(TJsonUtils, DateToISO8601WritesZOrTheLocalOffset)
{
    const TDateTime value = EncodeDateTime(2021, 2, 26, 10, 15, 30, 5);
    {
        // Each zone has its own block, so its destructor restores TZ before the next zone saves
        // it.
        FixedZone zone("<-03>3");
        EXPECT_EQ(TJsonUtils::DateToISO8601(value, true), QStringLiteral("2021-02-26T10:15:30.005Z"));
        EXPECT_EQ(TJsonUtils::DateToISO8601(value, false), QStringLiteral("2021-02-26T10:15:30.005-03:00"));
        // Written local and read back in UTC: the same instant.
        EXPECT_EQ(Stamp(TJsonUtils::ISO8601ToDate(TJsonUtils::DateToISO8601(value, false), true)),
                  QStringLiteral("2021-02-26 13:15:30.005"));
    }
    {
        // POSIX offsets count westward, so -5:30 here means five and a half hours ahead of UTC,
        // written as +05:30.
        FixedZone zone("<+0530>-5:30");
        EXPECT_EQ(TJsonUtils::DateToISO8601(value, false), QStringLiteral("2021-02-26T10:15:30.005+05:30"));
    }
    {
        FixedZone zone("UTC0");
        // A local offset of zero is written as Z, not +00:00.
        EXPECT_EQ(TJsonUtils::DateToISO8601(value, false), QStringLiteral("2021-02-26T10:15:30.005Z"));
    }
    {
        // The offset is the one in force at that date: summer and winter differ.
        FixedZone zone("<-04>4<-03>,M9.1.6/24,M4.1.6/24");
        // Daylight saving runs from September to April in this rule, so January is at -03 and June
        // at -04.
        EXPECT_TRUE(TJsonUtils::DateToISO8601(EncodeDateTime(2021, 1, 15, 12, 0, 0, 0), false).endsWith("-03:00"));
        EXPECT_TRUE(TJsonUtils::DateToISO8601(EncodeDateTime(2021, 6, 15, 12, 0, 0, 0), false).endsWith("-04:00"));
    }
}

TEST(JSONGetters, MissingPairsGiveEmptyValuesAndBadIntegersRaise)
{
    const nlohmann::json obj = nlohmann::json::parse(
        R"({"texto":"año","numero":123456789012,"cadena":"42","real":1.5,"si":true,"nulo":null,
            "fecha":"2021-02-26T10:15:30Z","malo":"12x"})");
    EXPECT_EQ(JSONGetValue(obj, QStringLiteral("falta")), nullptr);
    EXPECT_NE(JSONGetValue(obj, QStringLiteral("texto")), nullptr);
    // A value that is not an object gives nullptr, like a missing name.
    EXPECT_EQ(JSONGetValue(nlohmann::json::array(), QStringLiteral("texto")), nullptr);

    EXPECT_EQ(JSONGetString(obj, QStringLiteral("texto")), QStringLiteral("año"));
    EXPECT_EQ(JSONGetString(obj, QStringLiteral("numero")), QStringLiteral("123456789012"));
    EXPECT_EQ(JSONGetString(obj, QStringLiteral("si")), QStringLiteral("true"));
    // A JSON null reads as empty text, just as a missing pair does.
    EXPECT_EQ(JSONGetString(obj, QStringLiteral("nulo")), QString());
    EXPECT_EQ(JSONGetString(obj, QStringLiteral("falta")), QString());

    // The number exceeds 32 bits. Integers are also read from text, as with "42", but 1.5 raises
    // instead of being cut to 1.
    EXPECT_EQ(JSONGetInt64(obj, QStringLiteral("numero")), 123456789012LL);
    EXPECT_EQ(JSONGetInt64(obj, QStringLiteral("cadena")), 42);
    EXPECT_EQ(JSONGetInt64(obj, QStringLiteral("falta")), 0);
    EXPECT_THROW(JSONGetInt64(obj, QStringLiteral("malo")), EConvertError);
    EXPECT_THROW(JSONGetInt64(obj, QStringLiteral("real")), EConvertError);

    EXPECT_EQ(Stamp(JSONGetDateTime(obj, QStringLiteral("fecha"), true)), QStringLiteral("2021-02-26 10:15:30.000"));
    // Unlike the other getters, a missing date has no empty result and raises, as an empty text
    // does in ISO8601ToDate.
    EXPECT_THROW(JSONGetDateTime(obj, QStringLiteral("falta"), true), EDateTimeException);
}
