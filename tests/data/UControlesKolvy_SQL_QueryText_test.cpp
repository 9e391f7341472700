// The query text of the table datasets: select list, WHERE, ORDER BY, field conditions, filter translation,
// literals and the locate strategy. No database: the rules are pure.

#include "data/UControlesKolvy_SQL.h"
#include "data/uControlesKolvy.h"

#include <gtest/gtest.h>

namespace {

using T = TCustomADODataSetJW_SQL;

QString MessageOf(const std::function<void()>& f)
{
    try {
        f();
    } catch (const Exception& e) {
        return e.Message();
    }
    return QString();
}

template <class F> std::unique_ptr<TField> MakeField(const char* name, int size = 0)
{
    auto f = std::make_unique<F>();
    f->SetFieldName(QString::fromUtf8(name));
    if (size > 0)
        f->SetSize(size);
    return f;
}

}  // namespace

// The texts a table writes for its SELECT: plain and static select lists, range, WHERE and table filter.
TEST(TableQueryText, SelectRangeAndFilterTexts)
{
    TCB4TableJW t;
    t.SetTableName(QStringLiteral("GVA14"));
    t.SetIndexName(QStringLiteral("COD_CLIENT;RAZON_SOCI"));
    EXPECT_EQ(t.SelectText(), u"SELECT *  FROM GVA14 ORDER BY COD_CLIENT,RAZON_SOCI");

    // Static cursor with persistent fields: a bracketed list that always starts with the identity column.
    TCB4TableJW s;
    s.SetCursorType(ctStatic);
    s.SetTableName(QStringLiteral("GVA14"));
    s.SetIndexName(QStringLiteral("COD_CLIENT;RAZON_SOCI"));
    s.AddField<TIntegerField>(QStringLiteral("ID_GVA14"));
    s.AddField<TStringField>(QStringLiteral("COD_CLIENT"), 6);
    EXPECT_EQ(s.SelectText(), u"SELECT [ID_GVA14], [COD_CLIENT] FROM GVA14 ORDER BY COD_CLIENT,RAZON_SOCI");
    TCB4TableJW w;
    w.SetCursorType(ctStatic);
    w.SetTableName(QStringLiteral("GVA14"));
    w.AddField<TStringField>(QStringLiteral("COD_CLIENT"), 6);
    w.AddField<TStringField>(QStringLiteral("RAZON_SOCI"), 60);
    w.SetDeleteRightSpaces(true);
    w.RightSpacesFieldList() << QStringLiteral("razon_soci");
    EXPECT_EQ(w.SelectText(), u"SELECT [ID_GVA14], [COD_CLIENT], RTRIM(RAZON_SOCI) AS[RAZON_SOCI] FROM GVA14");
    // Persistent fields on a dynamic cursor still read every column.
    w.SetCursorType(ctDynamic);
    EXPECT_EQ(w.SelectText(), u"SELECT *  FROM GVA14");

    // A range from A to C on COD_CLIENT, with the blank before the closing parenthesis.
    s.SetIndexName(QStringLiteral("COD_CLIENT"));
    const QString range = s.BuildRangeText({QStringLiteral("A")}, {QStringLiteral("C")});
    EXPECT_EQ(T::BuildWhereText(range, QString(), QString()), u" WHERE (COD_CLIENT >= 'A' AND COD_CLIENT <= 'C' )");
    EXPECT_EQ(T::BuildWhereText(QStringLiteral("R"), QStringLiteral(" "), QStringLiteral("L")), u" WHERE (R) AND (L)");
    EXPECT_EQ(T::BuildWhereText(QStringLiteral("R"), QStringLiteral("F"), QStringLiteral("L")),
              u" WHERE (R) AND (F) AND (L)");
    EXPECT_EQ(T::BuildWhereText(QStringLiteral(" "), QString(), QString()), QString());
    // A range value that cannot be a key.
    EXPECT_EQ(MessageOf([&] { s.BuildRangeText({QByteArray("x")}, {}); }), u"Invalid value for field 'COD_CLIENT'");

    // The table filter is stored translated and counts only while FilteredTable is on.
    s.SetFilterTable(QStringLiteral("ESTADO = .T. .AND. TIPO = 'X'"));
    EXPECT_EQ(s.FilterTable(), u"ESTADO = 1 AND TIPO = 'X'");
    EXPECT_EQ(s.BuildWhereText(), QString());
    s.SetFilteredTable(true);
    EXPECT_EQ(s.BuildWhereText(), u" WHERE (ESTADO = 1 AND TIPO = 'X')");

    // Changing the table clears filter and index.
    s.SetTableName(QStringLiteral("GVA12"));
    EXPECT_TRUE(s.FilterTable().isEmpty());
    EXPECT_FALSE(s.FilteredTable());
    EXPECT_TRUE(s.IndexName().isEmpty());
    EXPECT_EQ(T::IdentityFieldName(QStringLiteral(" GVA12 ")), u"ID_GVA12");
}

TEST(TableQueryText, TranslateFilterText)
{
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"A = 1 .AND. B = 2", "A = 1 AND B = 2"},
        {"A = 1 .and. B = 2 .Or. C = 3", "A = 1 AND B = 2 OR C = 3"},
        {"ACTIVO = .T. .AND. BAJA = .F.", "ACTIVO = 1 AND BAJA = 0"},
        {"X=.T..AND.Y=.F.", "X=1ANDY=0"},
        {"NOMBRE = 'SIN CAMBIO'", "NOMBRE = 'SIN CAMBIO'"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(T::TranslateFilterText(QString::fromUtf8(c.in)), QString::fromUtf8(c.out)) << c.in;
}

TEST(TableQueryText, ApplyOrderBy)
{
    const QStringList abc{QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")};
    struct Case {
        const char* text;
        QStringList index;
        const char* out;
    } cases[] = {
        {"SELECT * FROM T", {}, "SELECT * FROM T"},
        {"SELECT * FROM T", abc, "SELECT * FROM T ORDER BY A,B,C"},
        // A shorter clause is replaced; one whose first items are the index is kept.
        {"SELECT * FROM T ORDER BY A,B", abc, "SELECT * FROM T  ORDER BY A,B,C"},
        {"SELECT * FROM T ORDER BY A,B", {QStringLiteral("A")}, "SELECT * FROM T ORDER BY A,B"},
        {"SELECT * FROM T order   by a , b",
         {QStringLiteral("A"), QStringLiteral("B")},
         "SELECT * FROM T order   by a , b"},
        {"SELECT * FROM T ORDER BY B,A", {QStringLiteral("A"), QStringLiteral("B")}, "SELECT * FROM T  ORDER BY A,B"},
        // "ORDER" inside a name does not count; the cut is at the clause.
        {"SELECT ORDERS FROM XORDER BY_T", {QStringLiteral("A")}, "SELECT ORDERS FROM XORDER BY_T ORDER BY A"},
        {"SELECT ORDER_NO FROM ORDERS ORDER BY X",
         {QStringLiteral("ORDER_NO")},
         "SELECT ORDER_NO FROM ORDERS  ORDER BY ORDER_NO"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(T::ApplyOrderBy(QString::fromUtf8(c.text), c.index), QString::fromUtf8(c.out)) << c.text;
}

TEST(TableQueryText, GetFilterStr)
{
    const auto code = MakeField<TStringField>("COD_CLIENT", 6);
    const auto fixed = std::make_unique<TStringField>(ftFixedChar);
    fixed->SetFieldName(QStringLiteral("T_COMP"));
    const auto spaced = MakeField<TStringField>("Tipo Doc");
    const auto memo = MakeField<TMemoField>("OBSERVA");
    const auto id = MakeField<TIntegerField>("ID_GVA12");
    const auto amount = MakeField<TFloatField>("IMPORTE");
    const auto flag = MakeField<TBooleanField>("AUT_DE");
    const auto date = MakeField<TDateField>("FECHA");
    const auto time = MakeField<TTimeField>("HORA");
    const auto stamp = MakeField<TDateTimeField>("FECHA_HORA");
    const auto hhmm = MakeField<TStringTimeField>("HORA_COMP");
    const Variant none = Variant::Null();
    const TDateTime march9 = EncodeDate(2024, 3, 9);
    struct Case {
        const TField* field;
        Variant value;
        const char* op;
        bool partial;
        bool defaults;
        const char* out;
    } cases[] = {
        {code.get(), QStringLiteral("A'B"), ">=", false, false, "COD_CLIENT >= 'A''B'"},
        {fixed.get(), QStringLiteral("FAC"), "=", false, false, "T_COMP = 'FAC'"},
        {spaced.get(), QStringLiteral("FAC"), "=", false, false, "[Tipo Doc] = 'FAC'"},
        {memo.get(), QStringLiteral("x'y"), "=", false, false, "OBSERVA = 'x''y'"},
        {code.get(), QStringLiteral("AB"), ">=", true, false, "COD_CLIENT  like  'AB*'"},
        {code.get(), QString(), ">=", true, false, "COD_CLIENT >= ''"},
        {hhmm.get(), QStringLiteral("10:30"), ">=", false, false, "HORA_COMP >= '1030'"},
        {id.get(), 42, ">=", false, false, "ID_GVA12 >= 42"},
        {id.get(), QStringLiteral(" 42 "), "=", false, false, "ID_GVA12 = 42"},
        {amount.get(), 1190.5, "<=", false, false, "IMPORTE <= 1190.5"},
        {flag.get(), true, "=", false, false, "AUT_DE = 1"},
        {flag.get(), false, "=", false, false, "AUT_DE = 0"},
        {date.get(), Variant::FromDateTime(march9), ">=", false, false, "FECHA >= '09/03/2024'"},
        {stamp.get(), Variant::FromDateTime(march9 + EncodeTime(10, 30, 0, 0)), "<=", false, false,
         "FECHA_HORA <= '09/03/2024 10:30'"},
        {time.get(), Variant::FromDateTime(EncodeTime(8, 5, 0, 0)), "=", false, false, "HORA = '08:05'"},
        // Null: "Null" with the null operator, or the legacy defaults with the operator unchanged.
        {code.get(), none, ">=", false, false, "COD_CLIENT IS Null"},
        {code.get(), Variant(), ">=", false, true, "COD_CLIENT IS Null"},
        {id.get(), none, "=", false, true, "ID_GVA12 IS Null"},
        {flag.get(), none, "=", false, true, "AUT_DE = 0"},
        {date.get(), none, ">=", false, true, "FECHA >= '01/01/1800'"},
        {time.get(), none, "=", false, true, "HORA = '00:00'"},
        {stamp.get(), none, "<=", false, true, "FECHA_HORA <= '01/01/1800'"},
    };
    TManagerSQL m;
    for (const Case& c : cases)
        EXPECT_EQ(
            m.GetFilterStr(c.field, c.value, QString::fromUtf8(c.op), QStringLiteral("IS"), c.partial, c.defaults),
            QString::fromUtf8(c.out))
            << c.out;
    EXPECT_EQ(m.ListaCampos().Count(), 0);

    // A number column takes only numbers: anything else would become part of the statement.
    for (const Variant& bad : {Variant(QStringLiteral("1; DELETE FROM GVA12")), Variant(QStringLiteral("1e5")),
                               Variant::FromDateTime(march9)})
        EXPECT_EQ(
            MessageOf([&] { m.GetFilterStr(id.get(), bad, QStringLiteral("="), QStringLiteral("IS"), false, false); }),
            u"Invalid value for field 'ID_GVA12'");

    // Prepared: the values become numbered parameters; a literal Null stays in the text.
    m.SetPrepared(true);
    EXPECT_EQ(
        m.GetFilterStr(code.get(), QStringLiteral("C1"), QStringLiteral(">="), QStringLiteral("IS"), false, false),
        u"COD_CLIENT >= :Param_0");
    EXPECT_EQ(m.GetFilterStr(date.get(), none, QStringLiteral(">="), QStringLiteral("IS"), false, true),
              u"FECHA >= :Param_1");
    EXPECT_EQ(m.GetFilterStr(id.get(), none, QStringLiteral(">="), QStringLiteral("IS"), false, false),
              u"ID_GVA12 IS Null");
    ASSERT_EQ(m.ListaCampos().Count(), 2);
    EXPECT_EQ(m.ListaCampos().GetCampo(0).Valor, Variant(QStringLiteral("C1")));
    EXPECT_EQ(m.ListaCampos().GetCampo(0).TipoDato, ftString);
    EXPECT_EQ(m.ListaCampos().GetCampo(0).size, 6);
    EXPECT_EQ(m.ListaCampos().GetCampo(1).Nom_Param, u"Param_1");
    EXPECT_EQ(m.ListaCampos().GetCampo(1).Valor.ToDateTime(), EncodeDate(1800, 1, 1));
}

TEST(TableQueryText, ValueToSqlLiteral)
{
    const TDateTime stamp = EncodeDate(2024, 3, 9) + EncodeTime(10, 30, 5, 0);
    struct Case {
        Variant value;
        const char* out;
    } cases[] = {
        {QStringLiteral("O'Higgins"), "'O''Higgins'"},
        {Variant::FromDateTime(stamp), "'09/03/2024 10:30:05'"},
        {Variant::FromDateTime(EncodeDate(1753, 1, 1)), "'01/01/1753 00:00:00'"},
        {1190.25, "1190.25"},
        {Variant::FromDecimal(QStringLiteral("10.50")), "10.50"},
        {42, "42"},
        {true, "1"},
        {false, "0"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(T::ValueToSqlLiteral(c.value), QString::fromUtf8(c.out)) << c.out;
    for (const TDateTime d : {EncodeDate(1752, 12, 31), EncodeDate(1700, 1, 1)})
        EXPECT_EQ(MessageOf([&] { T::ValueToSqlLiteral(Variant::FromDateTime(d)); }),
                  u"La fecha está fuera del rango admitido por la base de datos.");
}

// The row of an edit without identifier is found again by its values, compared for equality.
TEST(TableQueryText, RowLocateCondition)
{
    const QList<QPair<QString, Variant>> row{
        {QStringLiteral("ID_GVA14"), Variant::Null()}, {QStringLiteral("COD_CLIENT"), QStringLiteral("C'1")},
        {QStringLiteral("RAZON_SOCI"), QString()},     {QStringLiteral("AUT_DE"), true},
        {QStringLiteral("FECHA"), Variant::Null()},    {QStringLiteral("IMPORTE"), 10.5},
    };
    EXPECT_EQ(T::RowLocateCondition(row, QStringLiteral("ID_GVA14")),
              u"[COD_CLIENT] = 'C''1' AND [AUT_DE] = 1 AND [IMPORTE] = 10.5");
}

TEST(TableQueryText, FiltroLocalCondition)
{
    struct Case {
        const char* desde;
        const char* hasta;
        bool partial;
        const char* out;
    } cases[] = {
        {"A", "C", false, "NOM>='A' and NOM<='C'"},
        {"AB", "AB", true, "NOM LIKE 'AB*'"},
        {"AB", "AC", true, "NOM>='AB' and NOM<='AC'"},
        {"", "", true, "NOM>='' and NOM<=''"},
        {"*", "Z", false, ""},
        {"D'A", "D'A", false, "NOM>='D''A' and NOM<='D''A'"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(T::FiltroLocalCondition(QStringLiteral("NOM"), QString::fromUtf8(c.desde), QString::fromUtf8(c.hasta),
                                          c.partial),
                  QString::fromUtf8(c.out))
            << c.out;
}

// The strategy by cursor kind, key fields and options. Key fields lead the index only as whole field names: "COD"
// does not lead "COD_CLIENT".
TEST(TableQueryText, LocateStrategy)
{
    struct Case {
        TCursorType cursor;
        const char* keys;
        const char* index;
        bool partial;
        TLocateStrategy strategy;
    } cases[] = {
        {ctDynamic, "RAZON_SOCI", "COD_CLIENT", false, lsReconsulta},
        {ctOpenForwardOnly, "COD_CLIENT", "COD_CLIENT", false, lsReconsulta},
        {ctStatic, "COD_CLIENT", "COD_CLIENT;RAZON_SOCI", false, lsBiseccion},
        {ctStatic, "cod_client ; RAZON_SOCI", "COD_CLIENT;RAZON_SOCI", false, lsBiseccion},
        {ctStatic, "RAZON_SOCI", "COD_CLIENT", false, lsListaClaves},
        {ctStatic, "RAZON_SOCI", "COD_CLIENT", true, lsBiseccionIndice},
        {ctStatic, "RAZON_SOCI", "", false, lsBiseccionIndice},
        {ctStatic, "RAZON_SOCI;COD_CLIENT", "COD_CLIENT", false, lsBiseccionIndice},
        {ctStatic, "COD", "COD_CLIENT", false, lsListaClaves},
        {ctStatic, "COD_CLIENT;RAZON", "COD_CLIENT;RAZON_SOCI", false, lsBiseccionIndice},
        {ctKeyset, "COD_CLIENT", "COD_CLIENT", false, lsBiseccion},
        {ctKeyset, "COD", "COD_CLIENT", false, lsBiseccionIndice},
        {ctUnspecified, "COD_CLIENT", "COD_CLIENT", false, lsNinguna},
    };
    for (const Case& c : cases)
        EXPECT_EQ(T::ChooseLocateStrategy(c.cursor, QString::fromUtf8(c.keys), QString::fromUtf8(c.index), c.partial),
                  c.strategy)
            << c.keys << " / " << c.index;
}
