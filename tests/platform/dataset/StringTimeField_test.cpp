/*
 * Checks how a time-of-day field turns assigned values into stored text and back. Values go in
 * through the text, date-time or variant setters of one field in an in-memory table; the tests
 * then compare the raw text held by the table with what the field's getters return. Refused values
 * are checked by message and by the stored text staying as it was.
 */
#include "platform/dataset/StringTimeField.h"

#include "platform/dataset/MemData.h"

#include <gtest/gtest.h>

namespace {

// The field is added before Open, and Append then gives the setters a record to write into. Stored
// reads through the table, bypassing the field's own formatting.
struct TimeTable {
    TMemData t;
    TStringTimeField* hora = nullptr;
    TimeTable()
    {
        hora = t.AddField<TStringTimeField>(QStringLiteral("HORA_COMP"));
        t.Open();
        t.Append();
    }
    QString Stored() const { return t.GetFieldValue(hora).ToString(); }
};

// Gives a null string when f throws nothing, so comparing the result with an expected message also
// fails if the error never came.
QString MessageOf(const std::function<void()>& f)
{
    try {
        f();
    } catch (const Exception& e) {
        return e.Message();
    }
    return QString();
}

}  // namespace

TEST(TStringTimeField, TextIsStoredAsSixDigitsAndReadWithColons)
{
    // Each part is padded to two digits and a missing one becomes 00: "7:5:3" is stored as 070503,
    // "10:" as 100000.
    struct Case {
        const char* text;
        const char* stored;
        const char* shown;
    } cases[] = {
        {"7:5:3", "070503", "07:05:03"},
        {"10:30", "103000", "10:30:00"},  // the minutes are kept
        {" 9 : 05 ", "090500", "09:05:00"},
        {"23:59:59", "235959", "23:59:59"},
        {"10:", "100000", "10:00:00"},
        {"1030", "1030", "10:30:00"},  // a text without ":" is stored as given
        {"", "", ""},
    };
    TimeTable tt;
    for (const Case& c : cases) {
        tt.hora->SetAsString(QString::fromUtf8(c.text));
        EXPECT_EQ(tt.Stored(), QString::fromUtf8(c.stored)) << c.text;
        EXPECT_EQ(tt.hora->AsString(), QString::fromUtf8(c.shown)) << c.text;
    }
}

TEST(TStringTimeField, ImpossibleTimesAreRefusedAndKeepTheValue)
{
    TimeTable tt;
    tt.hora->SetAsString(QStringLiteral("08:15"));
    for (const char* bad : {"24:00:00", "10:60", "10:30:60", "aa:10", "-1:10", "10:3x"})
        EXPECT_EQ(MessageOf([&] { tt.hora->SetAsString(QString::fromUtf8(bad)); }),
                  u"El valor no corresponde a una hora válida.")
            << bad;
    EXPECT_EQ(tt.Stored(), u"081500");
}

TEST(TStringTimeField, DateTimeAndVariantValues)
{
    TimeTable tt;
    tt.hora->SetAsDateTime(EncodeTime(14, 5, 9, 0));
    EXPECT_EQ(tt.Stored(), u"140509");
    EXPECT_EQ(tt.hora->AsDateTime(), EncodeTime(14, 5, 9, 0));
    const Variant v = tt.hora->AsVariant();
    EXPECT_EQ(v.Type(), VarType::Date);
    EXPECT_EQ(v.ToDateTime(), EncodeTime(14, 5, 9, 0));

    // Only the time of day survives: 9 March 2024 09:30 is stored as 093000.
    tt.hora->SetAsVariant(Variant::FromDateTime(EncodeDate(2024, 3, 9) + EncodeTime(9, 30, 0, 0)));
    EXPECT_EQ(tt.Stored(), u"093000");
    tt.hora->SetAsVariant(QStringLiteral("18:45"));
    EXPECT_EQ(tt.Stored(), u"184500");
    // The number 1030 is refused although the text "1030" is accepted, and the earlier 184500
    // stays.
    EXPECT_EQ(MessageOf([&] { tt.hora->SetAsVariant(1030); }), u"El valor ingresado debe ser de tipo TDatetime");
    EXPECT_EQ(tt.Stored(), u"184500");
    tt.hora->SetAsVariant(Variant::Null());
    EXPECT_TRUE(tt.hora->IsNull());
    EXPECT_EQ(tt.hora->AsDateTime(), 0.0);

    // A stored six-digit text that is no time of day.
    tt.hora->SetAsString(QStringLiteral("996100"));
    // Without a colon the text was stored unchecked, so hour 99 is refused only on reading.
    EXPECT_EQ(MessageOf([&] { tt.hora->AsVariant(); }), u"El valor no corresponde a una hora válida.");
}
