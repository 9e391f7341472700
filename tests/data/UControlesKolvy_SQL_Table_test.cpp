// The table component on the test database: opening with ranges and filters, the value conventions, the locate
// strategies, the record count, and the write path (identifiers, transactions, master/detail).

#include "data/UControlesKolvy_SQL.h"
#include "data/uControlesKolvy.h"
#include "platform/db/PgTestDatabase.h"
#include "platform/db/SqlText.h"

#include <gtest/gtest.h>

namespace {

QString MessageOf(const std::function<void()>& f)
{
    try {
        f();
    } catch (const Exception& e) {
        return e.Message();
    }
    return QString();
}

class TableTest : public pgtest::PgTest {
protected:
    void SetUp() override
    {
        PgTest::SetUp();
        if (HasFatalFailure())
            return;
        Db = std::make_unique<TCB4DataBaseJW>();
        Db->SetStatementObserver([this](const QString& s) { Statements << s; });
        Db->SetConnectionString(Odbc());
        Db->SetConnected(true);
    }
    void TearDown() override
    {
        Tables.clear();
        Db.reset();
        PgTest::TearDown();
    }

    // A table of the test's connection, kept until the test ends (tables go before the connection).
    TCB4TableJW& Table(const QString& name, TCursorType cursor, const QString& index = QString())
    {
        auto t = std::make_unique<TCB4TableJW>();
        t->SetName(QStringLiteral("tb") + name);
        t->SetDatabase(Db.get());
        t->SetCursorType(cursor);
        if (cursor == ctStatic)
            t->SetCursorLocation(clUseClient);
        t->SetTableName(name);
        t->SetIndexName(index);
        Tables.push_back(std::move(t));
        return *Tables.back();
    }

    void Customers(std::initializer_list<std::pair<const char*, const char*>> rows)
    {
        int id = 0;
        QStringList values;
        for (const auto& [code, name] : rows)
            values << QStringLiteral("(%1, %2, %3)")
                          .arg(++id)
                          .arg(db::SqlQuoted(QString::fromUtf8(code)), db::SqlQuoted(QString::fromUtf8(name)));
        Db->Execute(QStringLiteral("INSERT INTO GVA14 (ID_GVA14, COD_CLIENT, RAZON_SOCI) VALUES ") + values.join(u','));
    }

    int Count(const QString& sql) { return Scalar(*Db, sql).ToInt(); }
    int StatementsLike(const QString& start) const
    {
        int n = 0;
        for (const QString& s : Statements)
            if (s.startsWith(start, Qt::CaseInsensitive))
                ++n;
        return n;
    }
    static QString Str(const TDataSet& t, const char* field)
    {
        return t.FieldByName(QString::fromUtf8(field))->AsString();
    }

    std::unique_ptr<TCB4DataBaseJW> Db;
    QStringList Statements;
    std::vector<std::unique_ptr<TCB4TableJW>> Tables;
};

}  // namespace

// --- Opening, ranges, filters and the value conventions ------------------------------------------------------------

TEST_F(TableTest, OpeningWithARangeAndAFilter)
{
    Db->Execute(QStringLiteral("INSERT INTO GVA12 (ID_GVA12, T_COMP, N_COMP, COD_CLIENT, IMPORTE) VALUES "
                               "(1, 'FAC', 'A0000100000001', 'C1', 10), (2, 'NCR', 'A0000100000002', 'C2', 20), "
                               "(3, 'FAC', 'A0000100000003', 'C3', 30), (4, 'FAC', 'A0000100000004', 'C4', 40), "
                               "(5, 'NCR', 'A0000100000005', 'C5', 50)"));
    TCB4TableJW& t = Table(QStringLiteral("GVA12"), ctDynamic, QStringLiteral("COD_CLIENT"));

    // A range on a closed table binds the fields first and opens it on the range. Conditions name the fields as
    // the server reports them (lower case on the test server).
    t.SetRange({QStringLiteral("C2")}, {QStringLiteral("C4")});
    ASSERT_TRUE(t.Active());
    EXPECT_EQ(t.CommandText(), u"SELECT *  FROM GVA12 WHERE (cod_client >= 'C2' AND cod_client <= 'C4' ) "
                               u"ORDER BY COD_CLIENT");
    EXPECT_EQ(t.ViewRecordCount(), 3);
    EXPECT_EQ(Str(t, "COD_CLIENT"), u"C2");
    TField* code = t.FieldByName(QStringLiteral("COD_CLIENT"));

    // The table filter, in legacy syntax, narrows the range; both go into the count query.
    t.SetFilterTable(QStringLiteral("T_COMP = 'FAC' .AND. IMPORTE > 25"));
    t.SetFilteredTable(true);
    EXPECT_EQ(t.ViewRecordCount(), 2);
    EXPECT_EQ(code->AsString(), u"C3");  // the fields survive the re-queries
    Statements.clear();
    EXPECT_EQ(t.RecordCount(), 2);
    EXPECT_EQ(Statements, QStringList{QStringLiteral(
                              "Select count(*) from GVA12  WHERE (cod_client >= 'C2' AND cod_client <= 'C4' ) AND "
                              "(T_COMP = 'FAC' AND IMPORTE > 25)")});
    t.CancelRange();
    EXPECT_EQ(t.RecordCount(), 2);
    EXPECT_EQ(t.ViewRecordCount(), 2);
    t.SetFilteredTable(false);
    EXPECT_EQ(t.RecordCount(), 5);

    // Index, range and filter in one re-query; a bad range value changes nothing.
    const int opens = StatementsLike(QStringLiteral("SELECT *"));
    t.SetFilter(QStringLiteral("IMPORTE"), {25}, {45}, QStringLiteral(" T_COMP = 'FAC' "));
    EXPECT_EQ(StatementsLike(QStringLiteral("SELECT *")) - opens, 1);
    EXPECT_EQ(t.ViewRecordCount(), 2);
    EXPECT_EQ(t.FieldByName(QStringLiteral("IMPORTE"))->AsInteger(), 30);
    EXPECT_EQ(MessageOf([&] { t.SetFilter(QStringLiteral("IMPORTE"), {QStringLiteral("x")}, {}, QString()); }),
              u"Invalid value for field 'importe'");
    EXPECT_FALSE(t.ControlsDisabled());
    EXPECT_EQ(t.ViewRecordCount(), 2);
    EXPECT_EQ(t.IndexName(), u"IMPORTE");
    t.CancelFilter();
    EXPECT_EQ(t.ViewRecordCount(), 5);
    EXPECT_FALSE(t.FilteredTable());
    EXPECT_TRUE(t.RangeActive().isEmpty());

    // A static client cursor with persistent fields selects them, after the date order.
    TCB4TableJW& s = Table(QStringLiteral("GVA12"), ctStatic, QStringLiteral("N_COMP"));
    s.AddField<TStringField>(QStringLiteral("N_COMP"), 14);
    s.AddField<TFloatField>(QStringLiteral("IMPORTE"));
    s.Open();
    EXPECT_EQ(s.CommandText(),
              u"SET DATEFORMAT dmy; SELECT [ID_GVA12], [N_COMP], [IMPORTE] FROM GVA12 ORDER BY N_COMP");
    EXPECT_EQ(s.RecordCount(), 5);

    // The platform filter text belongs to FiltroLocal; an open table keeps its name.
    EXPECT_EQ(MessageOf([&] { t.SetFilter(QStringLiteral("T_COMP = 'FAC'")); }), u"Propiedad no soportada");
    t.FiltroLocal(QStringLiteral("T_COMP"), QString(), QStringLiteral("NCR"), QStringLiteral("NCR"), true);
    EXPECT_EQ(t.Filter(), u"T_COMP LIKE 'NCR*'");
    EXPECT_EQ(t.ViewRecordCount(), 2);
    t.FiltrolocalCancel();
    EXPECT_EQ(t.ViewRecordCount(), 5);
    EXPECT_THROW(t.SetTableName(QStringLiteral("GVA14")), EDatabaseError);
}

TEST_F(TableTest, NullDatesRoundTripAsEighteenHundredAndTextsLoseTheirBlanks)
{
    Db->Execute(QStringLiteral("INSERT INTO GVA14 (ID_GVA14, COD_CLIENT, RAZON_SOCI) VALUES (1, 'C1', 'Pérez   ')"));
    TCB4TableJW& c = Table(QStringLiteral("GVA14"), ctDynamic, QStringLiteral("COD_CLIENT"));
    c.Open();
    EXPECT_EQ(Str(c, "COD_CLIENT"), u"C1");     // CHAR(6)
    EXPECT_EQ(Str(c, "RAZON_SOCI"), u"Pérez");  // VARCHAR stored with blanks
    EXPECT_EQ(Count(QStringLiteral("SELECT LEN(RAZON_SOCI + 'x') FROM GVA14")), 9);

    // A new row with its date left null is written with 1 January 1800 and reads back as null.
    TCB4TableJW& t = Table(QStringLiteral("GVA12"), ctDynamic, QStringLiteral("N_COMP"));
    t.SetIDFieldName(QStringLiteral("ID_GVA12"));
    t.Open();
    t.Append();
    t.FieldByName(QStringLiteral("T_COMP"))->SetAsString(QStringLiteral("FAC"));
    t.FieldByName(QStringLiteral("N_COMP"))->SetAsString(QStringLiteral("A0000100000001"));
    t.Append();
    t.FieldByName(QStringLiteral("T_COMP"))->SetAsString(QStringLiteral("FAC"));
    t.FieldByName(QStringLiteral("N_COMP"))->SetAsString(QStringLiteral("A0000100000002"));
    t.FieldByName(QStringLiteral("FECHA_EMIS"))->SetAsDateTime(EncodeDate(2024, 3, 9));
    t.Post();
    EXPECT_EQ(Scalar(*Db, QStringLiteral("SELECT FECHA_EMIS FROM GVA12 WHERE N_COMP = 'A0000100000001'")).ToDateTime(),
              EncodeDate(1800, 1, 1));
    t.Close();
    t.Open();
    EXPECT_TRUE(t.FieldByName(QStringLiteral("FECHA_EMIS"))->IsNull());
    t.Next();
    EXPECT_EQ(t.FieldByName(QStringLiteral("FECHA_EMIS"))->AsDateTime(), EncodeDate(2024, 3, 9));

    // A null Boolean is written as False.
    TCB4TableJW& b = Table(QStringLiteral("GVA14"), ctDynamic);
    b.SetIDFieldName(QStringLiteral("ID_GVA14"));
    b.AddField<TIntegerField>(QStringLiteral("ID_GVA14"));
    b.AddField<TStringField>(QStringLiteral("COD_CLIENT"), 6);
    TBooleanField* aut = b.AddField<TBooleanField>(QStringLiteral("AUT_DE"));
    b.Open();
    b.Append();
    b.FieldByName(QStringLiteral("COD_CLIENT"))->SetAsString(QStringLiteral("C2"));
    aut->Clear();
    b.Post();
    EXPECT_FALSE(aut->IsNull());
    EXPECT_FALSE(aut->AsBoolean());
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM GVA14 WHERE COD_CLIENT = 'C2' AND AUT_DE = 0")), 1);
}

TEST_F(TableTest, FirstAfterAnOpenWithALocateShowsTheWholeRangeAgain)
{
    Customers({{"C1", "A"}, {"C2", "B"}, {"C3", "C"}, {"C4", "D"}, {"C5", "E"}, {"C6", "F"}});
    TCB4TableJW& t = Table(QStringLiteral("GVA14"), ctDynamic, QStringLiteral("COD_CLIENT"));
    t.SetRange({QStringLiteral("C1")}, {QStringLiteral("C5")});
    int afterOpen = 0;
    t.AfterOpen = [&](TDataSet*) { ++afterOpen; };

    EXPECT_TRUE(t.Locate(QStringLiteral("COD_CLIENT"), QStringLiteral("C3")));
    EXPECT_EQ(t.LastLocateStrategy(), lsReconsulta);
    EXPECT_TRUE(t.OpenWithLocate());
    EXPECT_TRUE(t.WhereLocate().isEmpty());  // the condition served one open
    EXPECT_EQ(Str(t, "COD_CLIENT"), u"C3");
    EXPECT_EQ(t.ViewRecordCount(), 3);  // C3..C5: the rows from the key on, within the range
    EXPECT_EQ(t.RecordCount(), 5);      // the count knows nothing of the locate
    EXPECT_EQ(afterOpen, 0);            // a locate does not run AfterOpen

    t.First();
    EXPECT_FALSE(t.OpenWithLocate());
    EXPECT_EQ(Str(t, "COD_CLIENT"), u"C1");
    EXPECT_EQ(t.ViewRecordCount(), 5);
    EXPECT_EQ(afterOpen, 1);

    // A key past the last row: nothing to stand on.
    EXPECT_FALSE(t.Locate(QStringLiteral("COD_CLIENT"), QStringLiteral("C9")));
    EXPECT_TRUE(t.IsEmpty());
    t.First();
    EXPECT_EQ(t.ViewRecordCount(), 5);
}

TEST_F(TableTest, ScrollingGrowsTheCacheToAHundredRows)
{
    QStringList values;
    for (int i = 1; i <= 200; ++i)
        values << QStringLiteral("(%1, 'C%1')").arg(i);
    Db->Execute(QStringLiteral("INSERT INTO GVA14 (ID_GVA14, COD_CLIENT) VALUES ") + values.join(u','));
    TCB4TableJW& t = Table(QStringLiteral("GVA14"), ctDynamic, QStringLiteral("ID_GVA14"));
    t.Open();
    EXPECT_EQ(t.CacheSize(), 1);
    QList<int> sizes;
    while (!t.Eof()) {
        if (sizes.isEmpty() || sizes.back() != t.CacheSize())
            sizes << t.CacheSize();
        t.Next();
    }
    EXPECT_EQ(sizes, (QList<int>{1, 2, 4, 8, 16, 32, 64, 100}));
    EXPECT_EQ(t.CacheSize(), 100);
}

// --- Locate, lookup, count ---------------------------------------------------------------------------------------

// Which strategy each cursor kind uses, and that each finds the row. "IMPORTE" is a text prefix of the index field
// "IMPORTE_EX" but not its first field: the search goes through the key list, not a bisection in the wrong order.
TEST_F(TableTest, LocateStrategyMatrix)
{
    Db->Execute(QStringLiteral("INSERT INTO GVA12 (ID_GVA12, T_COMP, N_COMP, COD_CLIENT, IMPORTE, IMPORTE_EX) VALUES "
                               "(1, 'FAC', 'A0000100000001', 'C1', 40, 1), (2, 'FAC', 'A0000100000002', 'C2', 10, 2), "
                               "(3, 'FAC', 'A0000100000003', 'C3', 30, 3), (4, 'FAC', 'A0000100000004', 'C4', 20, 4)"));
    struct Case {
        TCursorType cursor;
        const char* index;
        const char* keys;
        Variant value;
        TLocateOptions options;
        TLocateStrategy strategy;
        const char* indexAfter;
        const char* found;  // N_COMP of the row found; nullptr: not found
    } cases[] = {
        {ctDynamic, "N_COMP", "N_COMP", QStringLiteral("A0000100000003"), {}, lsReconsulta, "N_COMP", "A0000100000003"},
        {ctDynamic, "N_COMP", "N_COMP", QStringLiteral("A0000100000009"), {}, lsReconsulta, "N_COMP", nullptr},
        {ctOpenForwardOnly,
         "COD_CLIENT",
         "COD_CLIENT",
         QStringLiteral("C2"),
         {},
         lsReconsulta,
         "COD_CLIENT",
         "A0000100000002"},
        {ctStatic, "COD_CLIENT", "COD_CLIENT", QStringLiteral("C4"), {}, lsBiseccion, "COD_CLIENT", "A0000100000004"},
        {ctStatic,
         "COD_CLIENT",
         "N_COMP",
         QStringLiteral("A0000100000002"),
         {},
         lsListaClaves,
         "COD_CLIENT",
         "A0000100000002"},
        {ctStatic, "COD_CLIENT", "N_COMP", QStringLiteral("A00001000000"), loPartialKey, lsBiseccionIndice, "N_COMP",
         "A0000100000001"},
        {ctStatic, "IMPORTE_EX", "IMPORTE", 30, {}, lsListaClaves, "IMPORTE_EX", "A0000100000003"},
        {ctStatic, "IMPORTE_EX", "IMPORTE", 35, {}, lsListaClaves, "IMPORTE_EX", nullptr},
        {ctStatic,
         "",
         "T_COMP;IMPORTE",
         Variant(QList<Variant>{QStringLiteral("FAC"), 20}),
         {},
         lsBiseccionIndice,
         "T_COMP;IMPORTE",
         "A0000100000004"},
        {ctKeyset, "COD_CLIENT", "COD_CLIENT", QStringLiteral("C3"), {}, lsBiseccion, "COD_CLIENT", "A0000100000003"},
        {ctKeyset, "IMPORTE_EX", "IMPORTE", 10, {}, lsBiseccionIndice, "IMPORTE", "A0000100000002"},
    };
    for (const Case& c : cases) {
        TCB4TableJW& t = Table(QStringLiteral("GVA12"), c.cursor, QString::fromUtf8(c.index));
        t.Open();
        const bool found = t.Locate(QString::fromUtf8(c.keys), c.value, c.options);
        const std::string what = std::string(c.keys) + " on " + c.index;
        EXPECT_EQ(t.LastLocateStrategy(), c.strategy) << what;
        EXPECT_EQ(t.IndexName(), QString::fromUtf8(c.indexAfter)) << what;
        EXPECT_EQ(found, c.found != nullptr) << what;
        if (found && c.found) {
            EXPECT_EQ(Str(t, "N_COMP"), QString::fromUtf8(c.found)) << what;
        }
    }
    // With an index, Locate switches to it first and leaves the range behind.
    TCB4TableJW& t = Table(QStringLiteral("GVA12"), ctStatic, QStringLiteral("COD_CLIENT"));
    t.SetRange({QStringLiteral("C1")}, {QStringLiteral("C2")});
    EXPECT_TRUE(t.Locate(QStringLiteral("IMPORTE"), QStringLiteral("IMPORTE"), 30, {}));
    EXPECT_EQ(t.LastLocateStrategy(), lsBiseccion);
    EXPECT_EQ(Str(t, "N_COMP"), u"A0000100000003");
    EXPECT_TRUE(t.RangeActive().isEmpty());
}

TEST_F(TableTest, BisectionFindsTheFirstOfEqualKeys)
{
    Customers({{"C1", "A"}, {"C2", "B"}, {"C3", "B"}, {"C4", "B"}, {"C5", "C"}, {"C6", "ABCD"}});
    TCB4TableJW& t = Table(QStringLiteral("GVA14"), ctStatic, QStringLiteral("RAZON_SOCI"));
    t.Open();
    ASSERT_EQ(t.ViewRecordCount(), 6);  // A, ABCD, B, B, B, C
    EXPECT_TRUE(t.Locate(QStringLiteral("RAZON_SOCI"), QStringLiteral("B")));
    EXPECT_EQ(t.RecNo(), 3);
    EXPECT_TRUE(t.Locate(QStringLiteral("RAZON_SOCI"), QStringLiteral("C")));
    EXPECT_EQ(t.RecNo(), 6);
    EXPECT_FALSE(t.Locate(QStringLiteral("RAZON_SOCI"), QStringLiteral("AB")));
    EXPECT_TRUE(t.Locate(QStringLiteral("RAZON_SOCI"), QStringLiteral("AB"), loPartialKey));
    EXPECT_EQ(Str(t, "RAZON_SOCI"), u"ABCD");
    EXPECT_EQ(t.RecNo(), 2);
    // After an insert the rows are queried again before the next bisection (the new row is out of order).
    t.Append();
    t.FieldByName(QStringLiteral("ID_GVA14"))->SetAsInteger(7);
    t.FieldByName(QStringLiteral("COD_CLIENT"))->SetAsString(QStringLiteral("C7"));
    t.FieldByName(QStringLiteral("RAZON_SOCI"))->SetAsString(QStringLiteral("AA"));
    t.SetIsMaster(false);
    t.Post();
    EXPECT_TRUE(t.Locate(QStringLiteral("RAZON_SOCI"), QStringLiteral("B")));
    EXPECT_EQ(t.RecNo(), 4);
}

// On a field the suite compares without case and accents (RAZON_SOCI of GVA14) "Perez" finds "PÉREZ" whatever
// the strategy; on an exact field (COD_CLIENT) only accents fold.
TEST_F(TableTest, TextKeysFoldAccentsAndCaseAsTheFieldListSays)
{
    Customers({{"Aaa", "ALFA"}, {"Pérez", "PÉREZ"}, {"Zzz", "RAMOS"}});
    struct Case {
        TCursorType cursor;
        const char* index;
        const char* field;
        const char* value;
        TLocateStrategy strategy;
        const char* found;  // COD_CLIENT found; nullptr: not found
    } cases[] = {
        {ctStatic, "RAZON_SOCI", "RAZON_SOCI", "Perez", lsBiseccion, "Pérez"},
        {ctStatic, "COD_CLIENT", "RAZON_SOCI", "Perez", lsListaClaves, "Pérez"},
        {ctDynamic, "RAZON_SOCI", "RAZON_SOCI", "Perez", lsReconsulta, "Pérez"},
        {ctStatic, "COD_CLIENT", "COD_CLIENT", "Perez", lsBiseccion, "Pérez"},
        {ctStatic, "COD_CLIENT", "COD_CLIENT", "perez", lsBiseccion, nullptr},
        {ctDynamic, "COD_CLIENT", "COD_CLIENT", "perez", lsReconsulta, nullptr},
    };
    for (const Case& c : cases) {
        TCB4TableJW& t = Table(QStringLiteral("GVA14"), c.cursor, QString::fromUtf8(c.index));
        t.Open();
        const bool found = t.Locate(QString::fromUtf8(c.field), QString::fromUtf8(c.value));
        EXPECT_EQ(t.LastLocateStrategy(), c.strategy) << c.field << " " << c.value;
        EXPECT_EQ(found, c.found != nullptr) << c.field << " " << c.value;
        if (found && c.found) {
            EXPECT_EQ(Str(t, "COD_CLIENT"), QString::fromUtf8(c.found));
        }
    }
}

TEST_F(TableTest, FindNearestLookupAndComparisonErrors)
{
    Customers({{"C1", "A"}, {"C3", "C"}, {"C5", "E"}});
    TCB4TableJW& t = Table(QStringLiteral("GVA14"), ctDynamic, QStringLiteral("COD_CLIENT"));
    t.Open();
    t.FindNearest({QStringLiteral("C2")});
    EXPECT_EQ(Str(t, "COD_CLIENT"), u"C3");
    t.FindNearest({QStringLiteral("C9")});
    EXPECT_TRUE(t.IsEmpty());
    // Prepared: the key travels as a parameter of the SELECT.
    TCB4TableJW& p = Table(QStringLiteral("GVA14"), ctDynamic, QStringLiteral("COD_CLIENT"));
    p.SetPreparedJw(true);
    p.Open();
    EXPECT_TRUE(p.Locate(QStringLiteral("COD_CLIENT"), QStringLiteral("C3")));
    EXPECT_EQ(p.CommandText(), u"SELECT *  FROM GVA14 WHERE (cod_client >= :Param_0) ORDER BY COD_CLIENT");
    EXPECT_EQ(Str(p, "RAZON_SOCI"), u"C");
    p.First();
    EXPECT_EQ(p.ViewRecordCount(), 3);
    // A static table does nothing.
    TCB4TableJW& s = Table(QStringLiteral("GVA14"), ctStatic, QStringLiteral("COD_CLIENT"));
    s.Open();
    s.Last();
    Statements.clear();
    s.FindNearest({QStringLiteral("C1")});
    EXPECT_TRUE(Statements.isEmpty());
    EXPECT_EQ(Str(s, "COD_CLIENT"), u"C5");

    // The lookup answers a repeated question from its cache, and not after the rows changed.
    EXPECT_EQ(s.Lookup(QStringLiteral("COD_CLIENT"), QStringLiteral("C3"), QStringLiteral("RAZON_SOCI")),
              Variant(u"C"));
    EXPECT_EQ(s.LastLookUp().Result, Variant(u"C"));
    EXPECT_TRUE(s.Lookup(QStringLiteral("COD_CLIENT"), Variant::Null(), QStringLiteral("RAZON_SOCI")).IsNull());
    s.Locate(QStringLiteral("COD_CLIENT"), QStringLiteral("C3"));
    s.Edit();
    s.FieldByName(QStringLiteral("RAZON_SOCI"))->SetAsString(QStringLiteral("Nueva"));
    s.Post();
    EXPECT_EQ(s.Lookup(QStringLiteral("COD_CLIENT"), QStringLiteral("C3"), QStringLiteral("RAZON_SOCI")),
              Variant(u"Nueva"));
    // A forward-only table has no bookmarks to look up with.
    TCB4TableJW& f = Table(QStringLiteral("GVA14"), ctOpenForwardOnly, QStringLiteral("COD_CLIENT"));
    f.SetOwner(QStringLiteral("dmClientes"), QStringLiteral("TdmClientes"));
    f.Open();
    EXPECT_EQ(
        MessageOf([&] { f.Lookup(QStringLiteral("COD_CLIENT"), QStringLiteral("C1"), QStringLiteral("RAZON_SOCI")); }),
        u"Table Name: GVA14 Control: tbGVA14 Owner: TdmClientes");

    // RegistroValido compares the index fields; values of another kind raise the diagnostic text.
    TCB4TableJW& n = Table(QStringLiteral("GVA14"), ctDynamic, QStringLiteral("ID_GVA14"));
    n.Open();
    EXPECT_TRUE(n.RegistroValido(1));
    EXPECT_FALSE(n.RegistroValido(2));
    EXPECT_EQ(MessageOf([&] { n.RegistroValido(QStringLiteral("uno")); }),
              u"Comparación en RegistroValido con tipos de datos distintos Table Name: GVA14 Campo:ID_GVA14 "
              u"IndexName: ID_GVA14");
}

// --- Write path ------------------------------------------------------------------------------------------------

TEST_F(TableTest, InsertsReceiveConsecutiveIdentifiers)
{
    TCB4TableJW& t = Table(QStringLiteral("GVA14"), ctDynamic, QStringLiteral("COD_CLIENT"));
    t.SetIDFieldName(QStringLiteral("ID_GVA14"));
    int locks = 0, validations = 0;
    t.OnLockTable = [&](TDataSet*) {
        ++locks;
        EXPECT_TRUE(Db->InTransaction());
    };
    t.OnValidate = [&](TDataSet*) { ++validations; };
    t.Open();
    auto add = [&](const char* code, const char* name) {
        t.Append();
        const int temporary = t.FieldByName(QStringLiteral("ID_GVA14"))->AsInteger();
        t.FieldByName(QStringLiteral("COD_CLIENT"))->SetAsString(QString::fromUtf8(code));
        t.FieldByName(QStringLiteral("RAZON_SOCI"))->SetAsString(QString::fromUtf8(name));
        t.Post();
        return std::make_pair(temporary, t.FieldByName(QStringLiteral("ID_GVA14"))->AsInteger());
    };
    // Empty table: -1 and -2 before posting, 1 and 2 after; each post is its own transaction.
    EXPECT_EQ(add("C1", "Uno"), std::make_pair(-1, 1));
    EXPECT_EQ(add("C2", "Dos   "), std::make_pair(-2, 2));
    EXPECT_FALSE(Db->InTransaction());
    EXPECT_EQ(locks, 2);
    EXPECT_EQ(validations, 2);
    EXPECT_EQ(StatementsLike(QStringLiteral("BEGIN TRANSACTION")), 2);
    EXPECT_EQ(StatementsLike(QStringLiteral("COMMIT TRANSACTION")), 2);
    // The changed text lost its trailing blanks.
    EXPECT_EQ(Scalar(*Db, QStringLiteral("SELECT RAZON_SOCI + '|' FROM GVA14 WHERE ID_GVA14 = 2")).ToString(), u"Dos|");

    // Highest identifier 41: inside the caller's transaction two inserts read the table once.
    Db->Execute(QStringLiteral("INSERT INTO GVA14 (ID_GVA14, COD_CLIENT) VALUES (41, 'C41')"));
    t.SetAutomaticTransaction(false);
    Db->StartTransaction();
    const int reads = StatementsLike(QStringLiteral("SELECT MAX(ID_GVA14)"));
    EXPECT_EQ(add("C42", "x").second, 42);
    EXPECT_EQ(add("C43", "y").second, 43);
    EXPECT_EQ(StatementsLike(QStringLiteral("SELECT MAX(ID_GVA14)")) - reads, 1);
    EXPECT_TRUE(t.TableModified());
    Db->Commit();
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM GVA14 WHERE ID_GVA14 IN (42, 43)")), 2);
    // Without a transaction the generator refuses; OnNewId needs none.
    t.Append();
    t.FieldByName(QStringLiteral("COD_CLIENT"))->SetAsString(QStringLiteral("C50"));
    EXPECT_EQ(MessageOf([&] { t.Post(); }), u"Genid Fuera de transaccion");
    t.OnNewId = [](TDataSet* d) { d->FieldByName(QStringLiteral("ID_GVA14"))->SetAsInteger(50); };
    t.Post();
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM GVA14 WHERE ID_GVA14 = 50 AND COD_CLIENT = 'C50'")), 1);

    // A table that is not a master writes its temporary identifier, without transaction or events.
    const int validated = validations;
    TCB4TableJW& d = Table(QStringLiteral("GVA14"), ctDynamic, QStringLiteral("COD_CLIENT"));
    d.SetIDFieldName(QStringLiteral("ID_GVA14"));
    d.SetIsMaster(false);
    d.OnValidate = [&](TDataSet*) { ++validations; };
    d.Open();
    const int begins = StatementsLike(QStringLiteral("BEGIN TRANSACTION"));
    d.Append();
    d.FieldByName(QStringLiteral("COD_CLIENT"))->SetAsString(QStringLiteral("C60"));
    d.Post();
    EXPECT_EQ(StatementsLike(QStringLiteral("BEGIN TRANSACTION")), begins);
    EXPECT_EQ(validations, validated);
    EXPECT_EQ(Count(QStringLiteral("SELECT ID_GVA14 FROM GVA14 WHERE COD_CLIENT = 'C60'")), -1);

    // An unchanged text is not written again; editing and deleting find the row by its identifier.
    Db->Execute(QStringLiteral("UPDATE GVA14 SET RAZON_SOCI = 'Uno  ' WHERE ID_GVA14 = 1"));
    TCB4TableJW& e = Table(QStringLiteral("GVA14"), ctDynamic, QStringLiteral("ID_GVA14"));
    e.Open();
    ASSERT_TRUE(e.Locate(QStringLiteral("ID_GVA14"), 1));
    e.Edit();
    e.FieldByName(QStringLiteral("CUIT"))->SetAsString(QStringLiteral("1-9"));
    e.Post();
    EXPECT_EQ(Scalar(*Db, QStringLiteral("SELECT RAZON_SOCI + '|' + CUIT FROM GVA14 WHERE ID_GVA14 = 1")).ToString(),
              u"Uno  |1-9");
    e.Delete();
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM GVA14 WHERE ID_GVA14 = 1")), 0);
    EXPECT_EQ(Str(e, "ID_GVA14"), u"2");
    EXPECT_FALSE(Db->InTransaction());
}

TEST_F(TableTest, AFailingPostLeavesNoTransactionAndShowsTheProviderText)
{
    Customers({{"C1", "Uno"}});
    TCB4TableJW& t = Table(QStringLiteral("GVA14"), ctDynamic, QStringLiteral("COD_CLIENT"));
    t.SetIDFieldName(QStringLiteral("ID_GVA14"));
    t.Open();
    t.Append();
    t.FieldByName(QStringLiteral("COD_CLIENT"))->SetAsString(QStringLiteral("C1"));  // duplicate code
    try {
        t.Post();
        FAIL() << "the duplicate was accepted";
    } catch (const EOleException& e) {
        ASSERT_FALSE(Db->Errors().isEmpty());
        EXPECT_EQ(e.Message(), Db->Errors().first().Description);
        EXPECT_TRUE(e.Message().contains(QStringLiteral("duplicate key"))) << e.Message().toStdString();
    }
    EXPECT_FALSE(Db->InTransaction());
    EXPECT_EQ(StatementsLike(QStringLiteral("ROLLBACK TRANSACTION")), 1);
    EXPECT_EQ(t.State(), dsInsert);  // nothing of the row is lost: it can be corrected and posted again
    t.FieldByName(QStringLiteral("COD_CLIENT"))->SetAsString(QStringLiteral("C2"));
    t.Post();
    EXPECT_EQ(Count(QStringLiteral("SELECT ID_GVA14 FROM GVA14 WHERE COD_CLIENT = 'C2'")), 2);

    // Inside a transaction of the caller an automatic transaction cannot begin: the post fails before writing,
    // and the caller's transaction and work stay.
    Db->StartTransaction();
    Db->Execute(QStringLiteral("INSERT INTO GVA14 (ID_GVA14, COD_CLIENT) VALUES (9, 'C9')"));
    t.Append();
    t.FieldByName(QStringLiteral("COD_CLIENT"))->SetAsString(QStringLiteral("C3"));
    EXPECT_THROW(t.Post(), EOleException);
    EXPECT_TRUE(Db->InTransaction());
    EXPECT_EQ(t.State(), dsInsert);
    t.Cancel();
    Db->Commit();
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM GVA14")), 3);

    // A failing delete rolls its transaction back as well.
    Db->Execute(
        QStringLiteral("INSERT INTO GVA12 (ID_GVA12, T_COMP, N_COMP, COD_CLIENT) VALUES (1, 'FAC', 'A1', 'C1')"));
    TCB4TableJW& g = Table(QStringLiteral("GVA12"), ctDynamic, QStringLiteral("N_COMP"));
    g.Open();
    Db->Execute(QStringLiteral("DELETE FROM GVA12"));
    EXPECT_EQ(MessageOf([&] { g.Delete(); }), u"Los datos fueron modificados por otro usuario.");
    EXPECT_FALSE(Db->InTransaction());
    EXPECT_EQ(g.ViewRecordCount(), 1);
}

// A row without identifier (here numbered by the server) is found again by its values before it is edited: the
// other row, whose values are all greater or equal, is left alone. (The version texts are left empty: on the test
// server a VARCHAR column compared with a text literal resolves to the compatibility schema's VARCHAR-integer
// operator and fails.)
TEST_F(TableTest, ARowWithoutIdentifierIsEditedByItsValues)
{
    Db->Execute(QStringLiteral("INSERT INTO VERSION (VERSION, FECHA) VALUES ('', '2024-01-01')"));
    TCB4TableJW& t = Table(QStringLiteral("VERSION"), ctDynamic, QStringLiteral("ID_VERSION"));
    t.Open();
    t.Append();
    t.FieldByName(QStringLiteral("VERSION"))->SetAsString(QString());
    t.FieldByName(QStringLiteral("FECHA"))->SetAsDateTime(EncodeDate(2023, 1, 1));
    t.Post();
    ASSERT_TRUE(t.FieldByName(QStringLiteral("ID_VERSION"))->IsNull());
    t.Edit();
    EXPECT_TRUE(t.OpenWithLocate());
    EXPECT_EQ(t.FieldByName(QStringLiteral("FECHA"))->AsDateTime(), EncodeDate(2023, 1, 1));
    EXPECT_EQ(t.FieldByName(QStringLiteral("ID_VERSION"))->AsInteger(), 2);  // read again with its number
    t.FieldByName(QStringLiteral("FECHA"))->SetAsDateTime(EncodeDate(2023, 6, 30));
    t.Post();
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM VERSION WHERE ID_VERSION = 2 AND FECHA = '2023-06-30'")), 1);
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM VERSION WHERE ID_VERSION = 1 AND FECHA = '2024-01-01'")), 1);
    t.First();
    EXPECT_EQ(t.ViewRecordCount(), 2);
    // A caller can name the condition itself.
    t.OnGetWhereLocate = [](TDataSet*) { return QStringLiteral("FECHA >= '01/01/2024'"); };
    t.Append();
    t.FieldByName(QStringLiteral("VERSION"))->SetAsString(QString());
    t.Post();
    t.Edit();
    EXPECT_EQ(t.FieldByName(QStringLiteral("ID_VERSION"))->AsInteger(), 1);
    t.Cancel();
}

TEST_F(TableTest, DetailsFollowAndMarkTheirMaster)
{
    Customers({{"C1", "Uno"}, {"C2", "Dos"}});
    Db->Execute(QStringLiteral("INSERT INTO GVA12 (ID_GVA12, T_COMP, N_COMP, COD_CLIENT, IMPORTE) VALUES "
                               "(1, 'FAC', 'A0000100000001', 'C1', 10), (2, 'FAC', 'A0000100000002', 'C1', 20), "
                               "(3, 'FAC', 'A0000100000003', 'C2', 30)"));
    TCB4TableJW& master = Table(QStringLiteral("GVA14"), ctDynamic, QStringLiteral("COD_CLIENT"));
    TDataSource source(&master);
    TCB4TableJW& detail = Table(QStringLiteral("GVA12"), ctDynamic, QStringLiteral("N_COMP"));
    detail.SetIsMaster(false);
    detail.SetMasterSource(&source);
    detail.SetMasterFields(QStringLiteral("COD_CLIENT"));

    master.Open();
    ASSERT_TRUE(detail.Active());  // opened with its master
    EXPECT_EQ(detail.ViewRecordCount(), 2);

    // Editing a detail row puts the master in edit and marks it modified.
    detail.Edit();
    EXPECT_EQ(master.State(), dsEdit);
    EXPECT_TRUE(master.Modified());
    detail.FieldByName(QStringLiteral("IMPORTE"))->SetAsFloat(11);
    // Deleting the master posts the detail's pending edit first, all in the master's transaction.
    master.Cancel();
    detail.Edit();
    detail.FieldByName(QStringLiteral("IMPORTE"))->SetAsFloat(12);
    const int begins = StatementsLike(QStringLiteral("BEGIN TRANSACTION"));
    master.Delete();
    EXPECT_EQ(StatementsLike(QStringLiteral("BEGIN TRANSACTION")) - begins, 1);
    EXPECT_EQ(Count(QStringLiteral("SELECT IMPORTE FROM GVA12 WHERE ID_GVA12 = 1")), 12);
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM GVA14")), 1);

    // Closing the master closes its details.
    master.Close();
    EXPECT_FALSE(detail.Active());

    // A detail of a master that is not a table of this class cannot mark it.
    TADODataSetJW query;
    query.SetConnection(Db.get());
    query.SetCommandText(QStringLiteral("SELECT COD_CLIENT FROM GVA14"));
    TDataSource querySource(&query);
    TCB4TableJW& orphan = Table(QStringLiteral("GVA12"), ctDynamic, QStringLiteral("N_COMP"));
    orphan.SetIsMaster(false);
    orphan.SetMasterSource(&querySource);
    orphan.SetMasterFields(QStringLiteral("COD_CLIENT"));
    query.Open();
    orphan.Open();
    ASSERT_FALSE(orphan.IsEmpty());
    try {
        orphan.Edit();
        FAIL() << "the edit was accepted";
    } catch (const EInvalidCast& e) {
        EXPECT_EQ(e.Message(), u"Invalid class typecast");
    }
    EXPECT_EQ(orphan.State(), dsBrowse);
    orphan.Close();
}

TEST_F(TableTest, RollbackRefreshesTheTablesChangedInTheTransaction)
{
    Customers({{"C1", "Uno"}, {"C2", "Dos"}});
    TCB4TableJW& t = Table(QStringLiteral("GVA14"), ctDynamic, QStringLiteral("COD_CLIENT"));
    t.SetAutomaticTransaction(false);
    t.Open();
    Db->StartTransaction();
    t.Edit();
    t.FieldByName(QStringLiteral("RAZON_SOCI"))->SetAsString(QStringLiteral("Cambiado"));
    t.Post();
    t.Next();
    t.Edit();
    t.FieldByName(QStringLiteral("RAZON_SOCI"))->SetAsString(QStringLiteral("Otro"));
    t.Post();
    EXPECT_TRUE(t.TableModified());
    Db->Rollback(false);
    EXPECT_FALSE(t.TableModified());
    EXPECT_EQ(Str(t, "COD_CLIENT"), u"C2");  // on the same record, read again
    EXPECT_EQ(Str(t, "RAZON_SOCI"), u"Dos");
    t.First();
    EXPECT_EQ(Str(t, "RAZON_SOCI"), u"Uno");
}
