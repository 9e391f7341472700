#include "platform/db/Connection.h"
#include "platform/db/Recordset.h"

#include "PgTestDatabase.h"
#include "TestValues.h"

#include <gtest/gtest.h>

using namespace db;

namespace {

Parameter P(const Variant& v)
{
    Parameter p;
    p.Value = v;
    return p;
}

class ExecutePreparedTest : public pgtest::PgTest {
protected:
    void SetUp() override
    {
        PgTest::SetUp();
        if (HasFatalFailure())
            return;
        for (const char* tabla : {"PREPARADA", "DIRECTA"})
            Connect().Execute(QStringLiteral("CREATE TABLE %1 (ID INT NOT NULL PRIMARY KEY, NOMBRE VARCHAR(30) NULL, "
                                             "IMPORTE DECIMAL(15,2) NULL, FECHA DATETIME NULL, CANTIDAD FLOAT NULL, "
                                             "TEXTO VARCHAR(MAX) NULL, ALTA DATETIME NULL)")
                                  .arg(QString::fromLatin1(tabla)));
    }

    // Two rows per statement, the values of run k.
    static QString Insertar(const QString& tabla)
    {
        return QStringLiteral("INSERT INTO ") + tabla +
               QStringLiteral(" (ID, NOMBRE, IMPORTE, FECHA, CANTIDAD, TEXTO, ALTA) VALUES "
                              "(?, ?, ?, ?, ?, ?, getdate()), (?, ?, ?, ?, ?, ?, getdate())");
    }
    static QList<Parameter> Valores(int k)
    {
        QList<Parameter> v;
        for (int id : {2 * k + 1, 2 * k + 2}) {
            // Nulls, quotes, texts past 4,000 characters (bound as long text) and short ones in turn, whole and
            // fractional amounts.
            v << P(id) << P(id % 3 ? Variant(QStringLiteral("O'Higgins ñ %1").arg(id)) : Variant::Null())
              << P(Variant::FromDecimal(QStringLiteral("%1.%2").arg(id * 1000).arg(id % 100, 2, 10, QChar(u'0'))))
              << P(id % 4 ? Variant::FromDateTime(EncodeDate(2021, 1 + id % 12, 1 + id % 28)) : Variant::Null())
              << P(id * 0.25) << P(id % 2 ? QString(4001 + id, QChar(u'a' + id % 26)) : QStringLiteral("corto €"));
        }
        return v;
    }
    static QStringList Filas(Connection& c, const QString& tabla)
    {
        QStringList filas;
        auto rs = c.OpenRecordset(QStringLiteral("SELECT ID, NOMBRE, IMPORTE, FECHA, CANTIDAD, TEXTO, "
                                                 "CASE WHEN ALTA IS NULL THEN 0 ELSE 1 END FROM ") +
                                  tabla + QStringLiteral(" ORDER BY ID"));
        for (; !rs->Eof(); rs->MoveNext()) {
            QStringList celdas;
            for (int i = 0; i < rs->FieldCount(); ++i)
                celdas << TestText(rs->Fields(i).Value());
            filas << celdas.join(u'|');
        }
        return filas;
    }
    static int Preparadas(Connection& c)
    {
        return Scalar(c, QStringLiteral("SELECT COUNT(*) FROM pg_prepared_statements")).ToInt();
    }
};

}  // namespace

// Run many times, past the point where the server plans it once for every run, the kept statement writes the rows
// the statement run afresh writes, and the statement log sees the program's text each time.
TEST_F(ExecutePreparedTest, ManyRunsWriteTheRowsOfTheStatementRunAfresh)
{
    Connection& c = Connect();
    int vistas = 0;
    c.SetStatementObserver([&](const QString& s) { vistas += s == Insertar(QStringLiteral("PREPARADA")); });
    for (int k = 0; k < 12; ++k) {
        EXPECT_EQ(c.ExecutePrepared(Insertar(QStringLiteral("PREPARADA")), Valores(k)), 2);
        EXPECT_EQ(c.Execute(Insertar(QStringLiteral("DIRECTA")), Valores(k)), 2);
    }
    c.SetStatementObserver({});
    EXPECT_EQ(vistas, 12);
    const QStringList preparadas = Filas(c, QStringLiteral("PREPARADA"));
    ASSERT_EQ(preparadas.size(), 24);
    EXPECT_EQ(preparadas, Filas(c, QStringLiteral("DIRECTA")));
    // One statement on the server, prepared once and planned for all runs.
    EXPECT_EQ(Preparadas(c), 1);
    EXPECT_GT(Scalar(c, QStringLiteral("SELECT generic_plans FROM pg_prepared_statements")).ToInt(), 0);
    // Too few values: refused as the statement run afresh refuses it, and the kept one still works.
    EXPECT_THROW(c.ExecutePrepared(Insertar(QStringLiteral("PREPARADA")), {P(99)}), EOleException);
    EXPECT_EQ(c.ExecutePrepared(Insertar(QStringLiteral("PREPARADA")), Valores(20)), 2);
}

// Each text is a statement of its own; only a few are kept, the least recently used going first. A batch of
// several statements runs as Execute runs it.
TEST_F(ExecutePreparedTest, OnlyAFewTextsAreKeptAndBatchesRunAfresh)
{
    Connection& c = Connect();
    for (int k = 0; k < 24; ++k) {
        QStringList marcas;
        for (int m = 0; m <= k; ++m)
            marcas << QStringLiteral("?");
        QList<Parameter> ids;
        for (int m = 0; m <= k; ++m)
            ids << P(m);
        c.ExecutePrepared(QStringLiteral("DELETE FROM PREPARADA WHERE ID IN (%1)").arg(marcas.join(u',')), ids);
    }
    EXPECT_EQ(Preparadas(c), 16);
    EXPECT_EQ(c.ExecutePrepared(QStringLiteral("SET DATEFORMAT dmy; INSERT INTO PREPARADA (ID, FECHA) VALUES (?, "
                                               "'01/02/2021')"),
                                {P(1)}),
              1);
    EXPECT_EQ(TestText(Scalar(c, QStringLiteral("SELECT FECHA FROM PREPARADA WHERE ID = 1"))), u"2021-02-01 00:00:00");
    EXPECT_EQ(Preparadas(c), 16);
}

// A failed run, inside a transaction or out of it, leaves the statement usable for the next good run; so does a
// transaction rolled back after the statement was prepared in it.
TEST_F(ExecutePreparedTest, AFailedRunOrARolledBackTransactionLeavesTheStatementUsable)
{
    Connection& c = Connect();
    const QString sql = Insertar(QStringLiteral("PREPARADA"));
    // Prepared inside a transaction that is rolled back.
    c.BeginTrans();
    EXPECT_EQ(c.ExecutePrepared(sql, Valores(0)), 2);
    c.RollbackTrans();
    EXPECT_EQ(c.ExecutePrepared(sql, Valores(0)), 2);
    for (int vuelta = 0; vuelta < 2; ++vuelta) {
        SCOPED_TRACE(vuelta);
        // A key already there: the run fails, the transaction is refused and rolled back.
        c.BeginTrans();
        EXPECT_EQ(c.ExecutePrepared(sql, Valores(1 + 2 * vuelta)), 2);
        EXPECT_THROW(c.ExecutePrepared(sql, Valores(0)), EOleException);
        EXPECT_EQ(c.Errors().first().SqlState, u"23505");
        EXPECT_THROW(c.ExecutePrepared(sql, Valores(2 + 2 * vuelta)), EOleException);  // the transaction is void
        EXPECT_THROW(c.CommitTrans(), EOleException);
        // Outside a transaction, a failure and then good runs.
        EXPECT_THROW(c.ExecutePrepared(sql, Valores(0)), EOleException);
        EXPECT_EQ(c.ExecutePrepared(sql, Valores(1 + 2 * vuelta)), 2);
        c.BeginTrans();
        EXPECT_EQ(c.ExecutePrepared(sql, Valores(2 + 2 * vuelta)), 2);
        c.CommitTrans();
    }
    EXPECT_EQ(Scalar(c, QStringLiteral("SELECT COUNT(*) FROM PREPARADA")).ToInt(), 10);
    for (int k = 0; k < 5; ++k)
        c.Execute(Insertar(QStringLiteral("DIRECTA")), Valores(k));
    EXPECT_EQ(Filas(c, QStringLiteral("PREPARADA")), Filas(c, QStringLiteral("DIRECTA")));
}

// A connection closed and opened again, or lost and opened again, prepares its statements afresh.
TEST_F(ExecutePreparedTest, AReconnectedConnectionPreparesAfresh)
{
    Connection& c = Connect();
    const QString sql = Insertar(QStringLiteral("PREPARADA"));
    EXPECT_EQ(c.ExecutePrepared(sql, Valores(0)), 2);
    c.Close();
    c.Open();
    EXPECT_EQ(Preparadas(c), 0);
    EXPECT_EQ(c.ExecutePrepared(sql, Valores(1)), 2);

    const int pid = Scalar(c, QStringLiteral("SELECT pg_backend_pid()")).ToInt();
    Connect().Execute(QStringLiteral("SELECT pg_terminate_backend(%1)").arg(pid));
    try {
        c.ExecutePrepared(sql, Valores(2));
        FAIL();
    } catch (const EOleException&) {
        ASSERT_FALSE(c.Errors().isEmpty());
        EXPECT_TRUE(IsConnectionLost(c.Errors().first()));
    }
    c.Close();
    c.Open();
    EXPECT_EQ(c.ExecutePrepared(sql, Valores(2)), 2);
    EXPECT_EQ(Preparadas(c), 1);
    EXPECT_EQ(Scalar(c, QStringLiteral("SELECT COUNT(*) FROM PREPARADA")).ToInt(), 6);
}

// A query kept prepared (Recordset::OpenPrepared) gives, run after run with other values, the rows and columns the
// query run afresh gives: bound columns and long texts read cell by cell, static and forward-only, a read left after
// its first row, a run that fails.
TEST_F(ExecutePreparedTest, AKeptQueryReadsTheRowsOfTheQueryRunAfresh)
{
    Connection& c = Connect();
    for (int k = 0; k < 6; ++k)
        c.Execute(Insertar(QStringLiteral("PREPARADA")), Valores(k));
    const QString sql = QStringLiteral("SELECT ID, NOMBRE, IMPORTE, FECHA, CANTIDAD, TEXTO, 10 / ? AS COCIENTE FROM "
                                       "PREPARADA WHERE ID IN (?, ?, ?) ORDER BY ID");
    const auto leer = [](Recordset& rs) {
        QStringList filas;
        for (; !rs.Eof(); rs.MoveNext()) {
            QStringList celdas;
            for (int i = 0; i < rs.FieldCount(); ++i)
                celdas << rs.Fields(i).Name() + u'=' + TestText(rs.Fields(i).Value());
            filas << celdas.join(u'|');
        }
        return filas;
    };
    for (int k = 0; k < 10; ++k) {
        SCOPED_TRACE(k);
        const QList<Parameter> valores{P(1 + k % 3), P(1 + k), P(2 + k), P(k % 2 ? 1 + k : 12)};
        auto directa = c.OpenRecordset(sql, CursorType::ForwardOnly, valores);
        const QStringList esperadas = leer(*directa);
        ASSERT_EQ(esperadas.size(), k % 2 ? 2 : 3);
        auto guardada = Recordset::OpenPrepared(c, sql, CursorType::ForwardOnly, valores);
        if (k == 4) {
            // Left after its first row: the next run reads every row again.
            ASSERT_FALSE(guardada->Eof());
            guardada.reset();
            continue;
        }
        EXPECT_EQ(leer(*guardada), esperadas);
        guardada->Close();
        auto estatica = Recordset::OpenPrepared(c, sql, CursorType::Static, valores);
        EXPECT_EQ(leer(*estatica), esperadas);
    }
    EXPECT_EQ(Preparadas(c), 1);
    EXPECT_GT(Scalar(c, QStringLiteral("SELECT generic_plans FROM pg_prepared_statements")).ToInt(), 0);
    // A run that fails (a division by zero) raises the query's error; the next run prepares it afresh.
    EXPECT_THROW(Recordset::OpenPrepared(c, sql, CursorType::ForwardOnly, {P(0), P(1), P(2), P(3)}), EOleException);
    EXPECT_EQ(c.Errors().first().SqlState, u"22012");
    auto otra = Recordset::OpenPrepared(c, sql, CursorType::ForwardOnly, {P(5), P(1), P(2), P(3)});
    EXPECT_EQ(leer(*otra).size(), 3);
}

TEST_F(ExecutePreparedTest, AListGivenAsOneArrayValueComesBackAsGiven)
{
    // A batch for PostgreSQL alone takes values for its markers; a list written as one array literal is read back by
    // the server element by element, whatever it holds: quotes, backslashes, braces, commas, blanks, NULL as a word,
    // non-ASCII letters, nothing at all.
    Connection& c = Connect();
    const ProceduralBatch sql{QStringLiteral("Prueba.Arreglo"), QString(),
                              QStringLiteral("SELECT k, e FROM unnest(CAST(? AS text[])) WITH ORDINALITY AS u (e, k) "
                                             "ORDER BY k")};
    const QList<QStringList> casos{
        {},
        {QStringLiteral("A0001")},
        {QStringLiteral("O'Higgins"), QStringLiteral("dice \"hola\""), QStringLiteral("c:\\ruta\\"),
         QStringLiteral("{a,b}"), QStringLiteral(" con blancos "), QStringLiteral("NULL"), QString(),
         QStringLiteral("Ñuñoa €")},
    };
    for (const QStringList& caso : casos) {
        SCOPED_TRACE(caso.join(u'|').toStdString());
        auto rs = c.OpenRecordset(sql, CursorType::ForwardOnly, {P(PgArrayLiteral(caso))});
        QStringList leidos;
        for (; !rs->Eof(); rs->MoveNext()) {
            EXPECT_FALSE(rs->Fields(1).Value().IsNull());
            leidos << rs->Fields(1).Value().ToString();
        }
        EXPECT_EQ(leidos, caso);
    }
    // A statement of that kind writes as any other, and the statement log shows its text.
    QStringList registro;
    c.SetStatementObserver([&](const QString& s) { registro << s; });
    const ProceduralBatch insertar{QStringLiteral("Prueba.Insertar"), QString(),
                                   QStringLiteral("INSERT INTO DIRECTA (ID, NOMBRE) SELECT CAST(u.id AS integer), "
                                                  "u.nombre FROM unnest(CAST(? AS text[]), CAST(? AS text[])) AS u "
                                                  "(id, nombre)")};
    EXPECT_EQ(c.Execute(insertar, {P(PgArrayLiteral({QStringLiteral("7"), QStringLiteral("8")})),
                                   P(PgArrayLiteral({QStringLiteral("siete"), QStringLiteral("o'cho")}))}),
              2);
    c.SetStatementObserver({});
    EXPECT_EQ(registro, QStringList{insertar.PostgreSQL});
    EXPECT_EQ(Scalar(c, QStringLiteral("SELECT NOMBRE FROM DIRECTA WHERE ID = 8")).ToString(), u"o'cho");
}
