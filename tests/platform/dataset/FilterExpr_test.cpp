/*
 * Runs filter texts over a memory table of four records and compares which records stay visible.
 * Each table test builds its own copy with Docs(), so an edit in one never reaches another, and
 * reads the outcome through Visible(). The order of calls matters: with filtering on, SetFilter
 * applies or refuses a text at once, while with filtering off a bad text is only refused by
 * SetFiltered(true) or, on a closed table, by Open(). The LIKE matcher is also called directly,
 * without a table.
 */
#include "platform/dataset/FilterExpr.h"

#include "DataSetFixture.h"

#include <gtest/gtest.h>

namespace {

// The values are chosen to tell filters apart: number A0002 occurs under both FAC and NCR, O'B
// needs a doubled quote in a filter, and the lower-case ab shows whether case counts. Changing a
// row changes the expected lists below.
std::unique_ptr<TMemData> Docs()
{
    return MakeDocs({
        {"FAC", "A0001", "C1", 100, false},
        {"FAC", "A0002", "C2", 50.5, true},
        {"NCR", "A0002", "O'B", 10, false},
        {"FAC", "B0003", "ab", 0, false},
    });
}

QStringList Visible(TDataSet& ds)
{
    // Reads by position in the view, so the caller need not place the cursor, and the expected
    // lists must follow the view's order.
    QStringList out;
    for (int i = 0; i < ds.ViewRecordCount(); ++i)
        out << ds.ValueAt(i, ds.FieldByName(QStringLiteral("T_Comp"))).ToString() + u' ' +
                   ds.ValueAt(i, ds.FieldByName(QStringLiteral("N_Comp"))).ToString();
    return out;
}

}  // namespace

// The filter texts the adapters, the local filters and the translated table filters write.
TEST(DataSetFilter, TextsTheProgramWrites)
{
    struct Case {
        const char* filter;
        QStringList expected;
    };
    // AND binds tighter than OR: in the mixed-case O''B text, NCR A0002 stays although its amount
    // is 10, because importe>99 limits only the FAC side. A boolean compares as 0 or 1, so VENCIDO
    // = 3 matches nothing, not even the true record.
    const Case cases[] = {
        {"Cod_Client='C1'", {"FAC A0001"}},
        {"T_Comp='FAC' and N_Comp='A0002'", {"FAC A0002"}},
        {"T_COMP='NCR' AND N_COMP='A0002'", {"NCR A0002"}},
        {"Cod_Client='O''B'", {"NCR A0002"}},
        {"Cod_Client>='C' and Cod_Client<='C2'", {"FAC A0001", "FAC A0002"}},
        {"Cod_Client LIKE 'C*'", {"FAC A0001", "FAC A0002"}},
        {"N_Comp like 'A%2'", {"FAC A0002", "NCR A0002"}},
        {"VENCIDO = 0 AND Importe > 20", {"FAC A0001"}},
        {"VENCIDO = 1 OR Importe < 1", {"FAC A0002", "FAC B0003"}},
        {"VENCIDO = 3", {}},
        {"Vencido = True", {"FAC A0002"}},
        {"NOT (T_Comp = 'FAC')", {"NCR A0002"}},
        {"(T_Comp = 'FAC' OR T_Comp = 'NCR') AND NOT Importe >= 50.5", {"NCR A0002", "FAC B0003"}},
        {"Importe <> 100", {"FAC A0002", "NCR A0002", "FAC B0003"}},
        {"Importe = '50.5'", {"FAC A0002"}},
        {"[Cod_Client] = 'ab'", {"FAC B0003"}},
        {"T_Comp = 'fac'", {}},
        {"Cod_Client IS NULL", {}},
        {"Cod_Client IS NOT NULL and Cod_Client <> NULL", {"FAC A0001", "FAC A0002", "NCR A0002", "FAC B0003"}},
        {"  ", {"FAC A0001", "FAC A0002", "NCR A0002", "FAC B0003"}},
        // Keywords in any case; a literal of quotes only, and one that ends with a doubled quote.
        {"cod_client='O''B' oR t_comp='FAC' aNd importe>99", {"FAC A0001", "NCR A0002"}},
        {"Cod_Client = '''' Or Cod_Client = 'O'''", {}},
        {"Cod_Client = 'O''B' AnD nOt VENCIDO = tRuE", {"NCR A0002"}},
    };
    auto ds = Docs();
    ds->SetFiltered(true);
    for (const Case& c : cases) {
        ds->SetFilter(QString::fromUtf8(c.filter));
        EXPECT_EQ(Visible(*ds), c.expected) << c.filter;
        // A new filter leaves the cursor at the start, even when no record passes.
        EXPECT_TRUE(ds->Bof()) << c.filter;
    }
}

TEST(DataSetFilter, CaseInsensitiveOptionAndNulls)
{
    auto ds = Docs();
    ds->SetFilter(QStringLiteral("T_Comp = 'fac' and Cod_Client like 'A*'"));
    ds->SetFiltered(true);
    EXPECT_TRUE(ds->IsEmpty());
    // Changing the option re-evaluates the text already set, for both = and LIKE: FAC now equals
    // 'fac' and ab fits 'A*'.
    ds->SetFilterOptions(foCaseInsensitive);
    EXPECT_EQ(Visible(*ds), QStringList{"FAC B0003"});

    // Filtering goes off first because A0001, with client C1, is hidden by the current filter and
    // Locate has to reach it.
    ds->SetFiltered(false);
    ds->Locate(QStringLiteral("N_Comp"), QStringLiteral("A0001"));
    ds->Edit();
    ds->FieldByName(QStringLiteral("Cod_Client"))->Clear();
    ds->Post();
    ds->SetFilter(QStringLiteral("Cod_Client IS NULL"));
    ds->SetFiltered(true);
    EXPECT_EQ(Visible(*ds), QStringList{"FAC A0001"});
    // A null value fails every ordinary comparison.
    ds->SetFilter(QStringLiteral("Cod_Client <> 'C2' and T_Comp = 'FAC'"));
    // A0001 is now null and drops out even from <>, A0002 is C2 and the NCR record fails T_Comp.
    EXPECT_EQ(Visible(*ds), QStringList{"FAC B0003"});
}

// A bad filter text is refused with a clear message and the previous filter stays in force.
TEST(DataSetFilter, BadTextChangesNothing)
{
    struct Case {
        const char* filter;
        const char* inMessage;
    };
    // In 'FAC'' the last two quotes read as one literal quote, so the text never closes.
    const Case cases[] = {
        {"Codigo = 'X'", "campo inexistente: 'Codigo'"},
        {"T_Comp = 'FAC", "falta la comilla de cierre"},
        {"T_Comp = 'FAC''", "falta la comilla de cierre"},
        {"T_Comp 'FAC'", "se esperaba un operador"},
        {"(T_Comp = 'FAC'", "falta el paréntesis de cierre"},
        {"T_Comp = 'FAC' and", "falta un valor al final"},
        {"Importe = 'mucho'", "no es válido para el campo 'Importe'"},
        {"T_Comp = 'FAC' ; drop", "carácter inesperado"},
    };
    auto ds = Docs();
    ds->SetFilter(QStringLiteral("T_Comp='NCR'"));
    ds->SetFiltered(true);
    for (const Case& c : cases) {
        try {
            ds->SetFilter(QString::fromUtf8(c.filter));
            ADD_FAILURE() << "no error for " << c.filter;
        } catch (const EDatabaseError& e) {
            EXPECT_TRUE(e.Message().contains(QString::fromUtf8(c.inMessage))) << e.Message().toStdString();
        }
        // Text and visible records are checked separately, since one could be kept while the other
        // changed.
        EXPECT_EQ(ds->Filter(), QStringLiteral("T_Comp='NCR'"));
        EXPECT_EQ(Visible(*ds), QStringList{"NCR A0002"}) << c.filter;
    }

    // Switching on a bad filter leaves the table unfiltered; opening with one leaves it closed.
    ds->SetFiltered(false);
    // Accepted without an error because filtering is off.
    ds->SetFilter(QStringLiteral("Codigo = 1"));
    EXPECT_THROW(ds->SetFiltered(true), EDatabaseError);
    EXPECT_FALSE(ds->Filtered());
    EXPECT_EQ(ds->RecordCount(), 4);
    ds->Close();
    // On a closed table this does not throw; the bad text surfaces in Open().
    ds->SetFiltered(true);
    EXPECT_THROW(ds->Open(), EDatabaseError);
    EXPECT_FALSE(ds->Active());
}

TEST(DataSetFilter, LikePatterns)
{
    struct Case {
        const char* value;
        const char* pattern;
        bool ci;
        bool match;
    };
    // Both * and % stand for any run of characters, an empty one included, so AB fits AB*. The
    // underscore is an ordinary character, and the pattern must cover the whole value: XAB fails
    // AB*.
    const Case cases[] = {
        {"ABCD", "AB*", false, true},  {"AB", "AB*", false, true},   {"XAB", "AB*", false, false},
        {"ABCD", "*CD", false, true},  {"ABCD", "A%D", false, true}, {"ABCD", "A*X*D", false, false},
        {"abcd", "AB*", false, false}, {"abcd", "AB*", true, true},  {"AB", "AB", false, true},
        {"A_B", "A_B", false, true},   {"AxB", "A_B", false, false}, {"", "*", false, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FilterLikeMatch(QString::fromUtf8(c.value), QString::fromUtf8(c.pattern), c.ci), c.match)
            << c.value << " like " << c.pattern;
}
