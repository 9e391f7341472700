#include "platform/db/Connection.h"
#include "platform/db/Recordset.h"

#include "PgTestDatabase.h"
#include "TestValues.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <clocale>
#include <cstdio>
#include <functional>
#include <langinfo.h>
#include <string>

using namespace db;

namespace {

class ConnectionTest : public pgtest::PgTest {
protected:
    void SetUp() override
    {
        PgTest::SetUp();
        if (HasFatalFailure())
            return;
        Connection& c = Connect();
        c.Execute(QStringLiteral("CREATE TABLE PRUEBA (ID INT NOT NULL PRIMARY KEY, NOMBRE VARCHAR(30) NULL, "
                                 "CODIGO CHAR(6) NULL, IMPORTE DECIMAL(15,2) NULL, FECHA DATETIME NULL, "
                                 "ACTIVO BIT NOT NULL DEFAULT 0, CANTIDAD FLOAT NULL)"));
        c.Execute(QStringLiteral(
            "SET DATEFORMAT dmy; INSERT INTO PRUEBA (ID, NOMBRE, CODIGO, IMPORTE, FECHA, ACTIVO) "
            "VALUES (1, 'Uno', 'A1', 1234567890123.45, '01/02/2021 10:30:15', 1); "
            "INSERT INTO PRUEBA (ID, NOMBRE, CODIGO, IMPORTE, FECHA) VALUES (2, NULL, NULL, NULL, NULL)"));
    }
};

}  // namespace

TEST_F(ConnectionTest, ReadsValuesWithTheirTypesAndNulls)
{
    Connection& c = Connect();
    EXPECT_EQ(c.GetBackend(), Backend::PostgreSQL);
    auto rs =
        c.OpenRecordset(QStringLiteral("SELECT ID, NOMBRE, CODIGO, IMPORTE, FECHA, ACTIVO FROM PRUEBA ORDER BY ID"));
    ASSERT_TRUE(rs->IsOpen());
    EXPECT_EQ(rs->RecordCount(), 2);
    EXPECT_EQ(rs->FieldByName(QStringLiteral("importe")).Type(), DataType::Numeric);
    EXPECT_EQ(rs->FieldByName(QStringLiteral("IMPORTE")).NumericScale(), 2);
    EXPECT_EQ(rs->FieldByName(QStringLiteral("ID")).Type(), DataType::Integer);
    EXPECT_EQ(rs->FieldByName(QStringLiteral("FECHA")).Type(), DataType::DBTimeStamp);
    // Amounts arrive as exact decimal text; the char column keeps its padding.
    EXPECT_EQ(TestText(rs->FieldByName(QStringLiteral("IMPORTE")).Value()), u"1234567890123.45");
    EXPECT_EQ(rs->FieldByName(QStringLiteral("IMPORTE")).Value().ToCurrency().Raw(), 12345678901234500LL);
    EXPECT_EQ(rs->FieldByName(QStringLiteral("CODIGO")).Value().ToString(), u"A1    ");
    EXPECT_EQ(TestText(rs->FieldByName(QStringLiteral("FECHA")).Value()), u"2021-02-01 10:30:15");
    EXPECT_EQ(rs->FieldByName(QStringLiteral("ACTIVO")).Value().ToInt(), 1);
    rs->MoveNext();
    for (const char* f : {"NOMBRE", "CODIGO", "IMPORTE", "FECHA"})
        EXPECT_TRUE(rs->FieldByName(QString::fromLatin1(f)).Value().IsNull()) << f;
    rs->MoveNext();
    EXPECT_TRUE(rs->Eof());
    EXPECT_THROW(rs->FieldByName(QStringLiteral("ID")).Value(), EOleException);  // no current row
    EXPECT_THROW(rs->FieldByName(QStringLiteral("NO_EXISTE")), EOleException);
}

TEST_F(ConnectionTest, ParametersCarryExactValues)
{
    Connection& c = Connect();
    QList<Parameter> p(7);
    p[0].Value = 3;
    p[1].Value = QStringLiteral("O'Brien ñandú");
    p[2].Value = Variant::FromDecimal(QStringLiteral("9999999999999.99"));
    p[3].Value = Variant::FromDateTime(EncodeDateTime(1800, 1, 1, 0, 0, 0, 0));
    p[4].Value = true;
    p[5].Value = Variant::Null();
    p[5].Type = DataType::Char;
    p[6].Value = 0.1;
    EXPECT_EQ(c.Execute(QStringLiteral("INSERT INTO PRUEBA (ID, NOMBRE, IMPORTE, FECHA, ACTIVO, CODIGO, CANTIDAD) "
                                       "VALUES (?, ?, ?, ?, ?, ?, ?)"),
                        p),
              1);
    QList<Parameter> key(1);
    key[0].Value = 3;
    auto rs = c.OpenRecordset(
        QStringLiteral("SELECT NOMBRE, IMPORTE, FECHA, ACTIVO, CODIGO, CANTIDAD FROM PRUEBA WHERE ID = ?"),
        CursorType::Static, key);
    ASSERT_EQ(rs->RecordCount(), 1);
    EXPECT_EQ(rs->Fields(0).Value().ToString(), u"O'Brien ñandú");
    EXPECT_EQ(TestText(rs->Fields(1).Value()), u"9999999999999.99");
    EXPECT_EQ(TestText(rs->Fields(2).Value()), u"1800-01-01 00:00:00");
    EXPECT_EQ(rs->Fields(3).Value().ToInt(), 1);
    EXPECT_TRUE(rs->Fields(4).Value().IsNull());
    EXPECT_EQ(rs->Fields(5).Value().ToDouble(), 0.1);
    // A missing value is refused before anything reaches the server.
    EXPECT_THROW(c.Execute(QStringLiteral("UPDATE PRUEBA SET NOMBRE = ? WHERE ID = ?"), key), EOleException);
}

TEST_F(ConnectionTest, BatchesGiveSeveralResultsAndTheRowsAffectedOfTheirStatements)
{
    Connection& c = Connect();
    EXPECT_EQ(
        c.Execute(QStringLiteral("SET DATEFORMAT dmy; UPDATE PRUEBA SET FECHA = '31/12/2020' WHERE ID IN (1, 2)")), 2);
    EXPECT_EQ(c.Execute(QStringLiteral("UPDATE PRUEBA SET NOMBRE = 'x' WHERE ID = 99")), 0);
    EXPECT_EQ(c.Execute(QStringLiteral("SELECT 1")), -1);
    auto first = c.OpenRecordset(QStringLiteral("SELECT ID FROM PRUEBA WHERE ID = 1; "
                                                "UPDATE PRUEBA SET NOMBRE = 'y' WHERE ID = 2; "
                                                "SELECT NOMBRE FROM PRUEBA WHERE ID = 2"));
    EXPECT_EQ(first->Fields(0).Value().ToInt(), 1);
    auto count = first->NextRecordset();
    ASSERT_TRUE(count);
    EXPECT_FALSE(count->IsOpen());
    EXPECT_EQ(count->RecordsAffected(), 1);
    auto second = count->NextRecordset();
    ASSERT_TRUE(second);
    EXPECT_EQ(second->Fields(0).Value().ToString(), u"y");
    EXPECT_FALSE(second->NextRecordset());
}

TEST_F(ConnectionTest, ForwardOnlyRecordsetsReadAsTheyMove)
{
    Connection& c = Connect();
    c.Execute(QStringLiteral("INSERT INTO PRUEBA (ID) SELECT g FROM generate_series(10, 509) g"));
    auto rs =
        c.OpenRecordset(QStringLiteral("SELECT ID FROM PRUEBA WHERE ID >= 10 ORDER BY ID"), CursorType::ForwardOnly);
    EXPECT_EQ(rs->RecordCount(), -1);
    qint64 sum = 0, rows = 0;
    for (; !rs->Eof(); rs->MoveNext()) {
        sum += rs->Fields(0).Value().ToInt64();
        ++rows;
    }
    EXPECT_EQ(rows, 500);
    EXPECT_EQ(sum, (10 + 509) * 500 / 2);
    EXPECT_THROW(rs->MovePrevious(), EOleException);
    EXPECT_THROW(rs->MoveNext(), EOleException);
}

TEST_F(ConnectionTest, TransactionsCommitAndRollBack)
{
    Connection& c = Connect();
    Connection& other = Connect();
    c.BeginTrans();
    EXPECT_TRUE(c.InTransaction());
    EXPECT_THROW(c.BeginTrans(), EOleException);  // not nested
    c.Execute(QStringLiteral("UPDATE PRUEBA SET NOMBRE = 'tx' WHERE ID = 1"));
    EXPECT_EQ(TestText(Scalar(other, QStringLiteral("SELECT NOMBRE FROM PRUEBA WHERE ID = 1"))), u"Uno");
    c.RollbackTrans();
    EXPECT_EQ(TestText(Scalar(c, QStringLiteral("SELECT NOMBRE FROM PRUEBA WHERE ID = 1"))), u"Uno");
    c.BeginTrans();
    c.Execute(QStringLiteral("UPDATE PRUEBA SET NOMBRE = 'tx' WHERE ID = 1"));
    c.CommitTrans();
    EXPECT_EQ(TestText(Scalar(other, QStringLiteral("SELECT NOMBRE FROM PRUEBA WHERE ID = 1"))), u"tx");
    EXPECT_THROW(c.CommitTrans(), EOleException);
    // Read-uncommitted (the companion connection's level) is accepted; PostgreSQL reads committed data only.
    other.SetIsolationLevel(IsolationLevel::ReadUncommitted);
    other.BeginTrans();
    EXPECT_EQ(Scalar(other, QStringLiteral("SELECT COUNT(*) FROM PRUEBA")).ToInt(), 2);
    other.RollbackTrans();
}

TEST_F(ConnectionTest, AFailureInsideATransactionLeavesNothingWritten)
{
    Connection& c = Connect();
    c.BeginTrans();
    c.Execute(QStringLiteral("INSERT INTO PRUEBA (ID, NOMBRE) VALUES (5, 'cinco')"));
    try {
        c.Execute(QStringLiteral("INSERT INTO PRUEBA (ID, NOMBRE) VALUES (1, 'repetido')"));
        FAIL();
    } catch (const EOleException& e) {
        EXPECT_EQ(quint32(e.ErrorCode()), 0x80040E2Fu);
        EXPECT_TRUE(e.Message().contains(QStringLiteral("Violation of PRIMARY KEY constraint")));
        EXPECT_TRUE(e.Message().contains(QStringLiteral("prueba_pkey"))) << e.Message().toStdString();
    }
    ASSERT_FALSE(c.Errors().isEmpty());
    EXPECT_EQ(c.Errors().first().SqlState, u"23505");
    // Committing what the server already discarded would report a success: refused, and rolled back.
    EXPECT_THROW(c.CommitTrans(), EOleException);
    EXPECT_FALSE(c.InTransaction());
    EXPECT_EQ(Scalar(c, QStringLiteral("SELECT COUNT(*) FROM PRUEBA WHERE ID = 5")).ToInt(), 0);
    // A batch of several statements outside a transaction is applied whole or not at all.
    EXPECT_THROW(c.Execute(QStringLiteral("INSERT INTO PRUEBA (ID) VALUES (6); INSERT INTO PRUEBA (ID) VALUES (1)")),
                 EOleException);
    EXPECT_EQ(Scalar(c, QStringLiteral("SELECT COUNT(*) FROM PRUEBA WHERE ID = 6")).ToInt(), 0);
    EXPECT_EQ(c.Execute(QStringLiteral("INSERT INTO PRUEBA (ID) VALUES (6)")), 1);
}

TEST_F(ConnectionTest, RefusedAndDroppedConnectionsNameTheCause)
{
    Connection refused;
    try {
        refused.Open(pgtest::OdbcFor(QStringLiteral("no_existe_esta_base")));
        FAIL();
    } catch (const EOleException& e) {
        EXPECT_TRUE(IsConnectionLost(refused.Errors().first()));
        EXPECT_TRUE(e.Message().contains(QStringLiteral("no_existe_esta_base"))) << e.Message().toStdString();
    }
    EXPECT_FALSE(refused.Connected());

    Connection& victim = Connect();
    const int pid = Scalar(victim, QStringLiteral("SELECT pg_backend_pid()")).ToInt();
    Connection& killer = Connect();
    killer.Execute(QStringLiteral("SELECT pg_terminate_backend(%1)").arg(pid));
    try {
        victim.Execute(QStringLiteral("SELECT 1"));
        FAIL();
    } catch (const EOleException& e) {
        ASSERT_FALSE(victim.Errors().isEmpty());
        EXPECT_TRUE(IsConnectionLost(victim.Errors().first())) << e.Message().toStdString();
    }
}

// A connection that dies inside a transaction is a lost database, whatever road the next statement takes and whatever
// work the driver did first when it met the dead connection (psqlODBC's own savepoint before a statement with
// parameters fails first, and names itself), and nothing of the transaction is written.
TEST_F(ConnectionTest, AConnectionDeadInsideATransactionIsALostDatabase)
{
    const QList<Parameter> valores = {
        Parameter{QStringLiteral("ID"), DataType::Variant, ParameterDirection::Input, 0, 0, 0, Variant(8)},
        Parameter{QStringLiteral("NOMBRE"), DataType::Variant, ParameterDirection::Input, 0, 0, 0,
                  Variant(QStringLiteral("ocho"))}};
    const QString insertar = QStringLiteral("INSERT INTO PRUEBA (ID, NOMBRE) VALUES (?, ?)");
    const struct {
        const char* Camino;
        std::function<void(Connection&)> Sentencia;
    } casos[] = {
        {"sin parámetros",
         [](Connection& c) { c.Execute(QStringLiteral("INSERT INTO PRUEBA (ID, NOMBRE) VALUES (8, 'ocho')")); }},
        {"con parámetros", [&](Connection& c) { c.Execute(insertar, valores); }},
        {"preparada", [&](Connection& c) { c.ExecutePrepared(insertar, valores); }},
        {"consulta", [](Connection& c) { c.OpenRecordset(QStringLiteral("SELECT * FROM PRUEBA")); }},
    };
    Connection& killer = Connect();
    for (const auto& c : casos) {
        SCOPED_TRACE(c.Camino);
        Connection& victim = Connect();
        victim.BeginTrans();
        victim.Execute(QStringLiteral("INSERT INTO PRUEBA (ID, NOMBRE) VALUES (7, 'siete')"));
        const int pid = Scalar(victim, QStringLiteral("SELECT pg_backend_pid()")).ToInt();
        killer.Execute(QStringLiteral("SELECT pg_terminate_backend(%1)").arg(pid));
        try {
            c.Sentencia(victim);
            ADD_FAILURE() << "a statement ran on a dead connection";
        } catch (const EOleException& e) {
            ASSERT_FALSE(victim.Errors().isEmpty());
            EXPECT_TRUE(IsConnectionLost(victim.Errors().first())) << e.Message().toStdString();
        }
        EXPECT_FALSE(victim.InTransaction());
        // The statements after it meet the lost connection too, never a transaction said to be aborted that went
        // with it.
        try {
            victim.Execute(QStringLiteral("SELECT 1"));
            ADD_FAILURE() << "a statement ran on a dead connection";
        } catch (const EOleException& e) {
            EXPECT_FALSE(e.Message().contains(QStringLiteral("transacción"))) << e.Message().toStdString();
        }
        EXPECT_EQ(Scalar(killer, QStringLiteral("SELECT COUNT(*) FROM PRUEBA WHERE ID IN (7, 8)")).ToInt(), 0);
    }
}

TEST_F(ConnectionTest, TheStatementLogShowsTheProgramsTextWithoutPasswords)
{
    QStringList seen;
    SetStatementLogger([&](const QString& s) { seen << s; });
    Connection c;
    c.Open(Odbc() + QStringLiteral("PWD=s3cret;"));
    c.Execute(QStringLiteral("SELECT TOP 1 [ID] FROM PRUEBA"));
    SetStatementLogger(nullptr);
    ASSERT_EQ(seen.size(), 2);
    EXPECT_FALSE(seen.join(u'\n').contains(QStringLiteral("s3cret")));
    EXPECT_EQ(seen[1], u"SELECT TOP 1 [ID] FROM PRUEBA");
}

// Rows arrive in blocks: every cell of a result longer than one block, with texts at their declared length (in
// characters that take two UTF-16 units), Nulls in every column, and columns of unbounded text beside them.
TEST_F(ConnectionTest, ManyRowsReadWholeAcrossBlocks)
{
    Connection& c = Connect();
    const int rows = 1000;
    c.Execute(QStringLiteral("INSERT INTO PRUEBA (ID, NOMBRE, CODIGO, IMPORTE, FECHA, ACTIVO, CANTIDAD) "
                             "SELECT g, CASE WHEN g % 3 = 0 THEN NULL WHEN g % 3 = 1 THEN repeat(U&'\\+01D11E', 30) "
                             "ELSE 'Cliente ' || g END, CASE WHEN g % 5 = 0 THEN NULL ELSE 'C' || g END, "
                             "CASE WHEN g % 7 = 0 THEN NULL ELSE g * 1.25 END, CASE WHEN g % 11 = 0 THEN NULL ELSE "
                             "timestamp '2021-01-01' + g * interval '1 hour' END, (g + 1) % 2, g / 4.0 "
                             "FROM generate_series(10, %1) g")
                  .arg(rows + 9));
    const QString longText = QString(300, u'ñ');
    // Without and with columns of unbounded text (which are read cell by cell).
    const QString bounded = QStringLiteral("SELECT ID, NOMBRE, CODIGO, IMPORTE, FECHA, ACTIVO, CANTIDAD");
    const QString unbounded = QStringLiteral(", CAST(repeat('ñ', 300) AS varchar) AS LARGO, repeat('ñ', 300) AS TEXTO");
    for (const bool withLong : {false, true})
        for (const CursorType cursor : {CursorType::Static, CursorType::ForwardOnly}) {
            auto rs = c.OpenRecordset(bounded + (withLong ? unbounded : QString()) +
                                          QStringLiteral(" FROM PRUEBA WHERE ID >= 10 ORDER BY ID"),
                                      cursor);
            ASSERT_EQ(rs->FieldCount(), withLong ? 9 : 7);
            int n = 0;
            // A value read from a row keeps its own copy when the recordset moves on (a forward-only recordset
            // reuses its row's storage).
            Variant previous;
            for (int g = 10; !rs->Eof(); rs->MoveNext(), ++g, ++n) {
                SCOPED_TRACE(g);
                ASSERT_EQ(rs->Fields(0).Value().ToInt(), g);
                if (g > 10 && (g - 1) % 3 == 2) {
                    EXPECT_EQ(previous.ToString(), QStringLiteral("Cliente %1").arg(g - 1));
                }
                const Variant nombre = rs->Fields(1).Value();
                previous = nombre;
                if (g % 3 == 0)
                    EXPECT_TRUE(nombre.IsNull());
                else if (g % 3 == 1)
                    EXPECT_EQ(nombre.ToString(), QString::fromUtf8("\xF0\x9D\x84\x9E").repeated(30));
                else
                    EXPECT_EQ(nombre.ToString(), QStringLiteral("Cliente %1").arg(g));
                EXPECT_EQ(rs->Fields(2).Value().IsNull() ? QString() : rs->Fields(2).Value().ToString(),
                          g % 5 == 0 ? QString() : QStringLiteral("C%1").arg(g).leftJustified(6));
                if (g % 7 == 0)
                    EXPECT_TRUE(rs->Fields(3).Value().IsNull());
                else
                    EXPECT_EQ(rs->Fields(3).Value().ToCurrency().Raw(), qint64(g) * 12500);
                if (g % 11 == 0)
                    EXPECT_TRUE(rs->Fields(4).Value().IsNull());
                else
                    EXPECT_EQ(rs->Fields(4).Value().ToDateTime(),
                              EncodeDateTime(2021, 1, 1, 0, 0, 0, 0) + double(g) / 24.0);
                EXPECT_EQ(rs->Fields(5).Value().ToInt(), g % 2 == 0 ? 1 : 0);
                EXPECT_EQ(rs->Fields(6).Value().ToDouble(), g / 4.0);
                if (withLong) {
                    EXPECT_EQ(rs->Fields(7).Value().ToString(), longText);
                    EXPECT_EQ(rs->Fields(8).Value().ToString(), longText);
                }
            }
            EXPECT_EQ(n, rows);
        }
}

// Columns of unbounded text (read cell by cell) before, between and after bounded ones, Null or longer than one read
// of the driver, beside bounded columns read from their buffers: every cell of every row, in both cursors.
TEST_F(ConnectionTest, UnboundedColumnsAnywhereReadBesideBoundedOnes)
{
    Connection& c = Connect();
    c.Execute(QStringLiteral("INSERT INTO PRUEBA (ID, NOMBRE, IMPORTE) SELECT g, 'Cliente ' || g, g * 1.5 "
                             "FROM generate_series(10, 309) g"));
    const QString largo = QString(5000, u'ñ') + u'z';
    const QString sql = QStringLiteral(
        "SELECT CASE WHEN ID % 4 = 0 THEN NULL ELSE repeat('ñ', 5000) || 'z' END AS PRIMERO, ID, "
        "CAST('T' || ID AS varchar) AS MEDIO, NOMBRE, IMPORTE, CASE WHEN ID % 3 = 0 THEN NULL ELSE 'fin ' || ID END "
        "AS ULTIMO FROM PRUEBA WHERE ID >= 10 ORDER BY ID");
    for (const CursorType cursor : {CursorType::Static, CursorType::ForwardOnly}) {
        auto rs = c.OpenRecordset(sql, cursor);
        ASSERT_EQ(rs->FieldCount(), 6);
        int g = 10;
        for (; !rs->Eof(); rs->MoveNext(), ++g) {
            SCOPED_TRACE(g);
            const Variant primero = rs->Fields(0).Value();
            if (g % 4 == 0)
                EXPECT_TRUE(primero.IsNull());
            else
                EXPECT_EQ(primero.ToString(), largo);
            EXPECT_EQ(rs->Fields(1).Value().ToInt(), g);
            EXPECT_EQ(rs->Fields(2).Value().ToString(), QStringLiteral("T%1").arg(g));
            EXPECT_EQ(rs->Fields(3).Value().ToString(), QStringLiteral("Cliente %1").arg(g));
            EXPECT_EQ(rs->Fields(4).Value().ToCurrency().Raw(), qint64(g) * 15000);
            const Variant ultimo = rs->Fields(5).Value();
            if (g % 3 == 0)
                EXPECT_TRUE(ultimo.IsNull());
            else
                EXPECT_EQ(ultimo.ToString(), QStringLiteral("fin %1").arg(g));
        }
        EXPECT_EQ(g, 310);
    }
}

// A desktop whose regional settings write a decimal comma, taken into the process as Qt's application object does
// (setlocale(LC_ALL, "")), for the lifetime of the object.
struct LocaleDelEscritorio {
    explicit LocaleDelEscritorio(const char* nombre) : Anterior(std::setlocale(LC_ALL, nullptr))
    {
        Tomado = std::setlocale(LC_ALL, nombre) != nullptr;
    }
    ~LocaleDelEscritorio() { std::setlocale(LC_ALL, Anterior.c_str()); }
    LocaleDelEscritorio(const LocaleDelEscritorio&) = delete;
    LocaleDelEscritorio& operator=(const LocaleDelEscritorio&) = delete;
    std::string Anterior;
    bool Tomado = false;
};

// Under a comma locale the driver would write a numeric cell as "81500,00" and the values would not be read: every
// number between the program and the driver keeps one form, on the block-fetched and the cell-by-cell roads, and
// parameters are written exactly.
TEST_F(ConnectionTest, NumbersKeepTheirFormUnderACommaLocale)
{
    for (const char* nombre : {"es_CL.UTF-8", "de_DE.UTF-8"}) {
        SCOPED_TRACE(nombre);
        LocaleDelEscritorio locale(nombre);
        ASSERT_TRUE(locale.Tomado) << "the locale " << nombre << " is not installed (scripts/install-deps)";
        char coma[16];
        std::snprintf(coma, sizeof coma, "%.1f", 1.5);
        ASSERT_STREQ(coma, "1,5");  // the C library of the process writes a decimal comma

        Connection& c = Connect();
        QList<Parameter> p(4);
        p[0].Value = 50;
        p[1].Value = Variant::FromDecimal(QStringLiteral("81500.00"));
        p[2].Value = 2.5;
        p[3].Value = QStringLiteral("ñandú");
        c.Execute(QStringLiteral("DELETE FROM PRUEBA WHERE ID = 50"));
        ASSERT_EQ(
            c.Execute(QStringLiteral("INSERT INTO PRUEBA (ID, IMPORTE, CANTIDAD, NOMBRE) VALUES (?, ?, ?, ?)"), p), 1);
        // The server holds what was written.
        EXPECT_EQ(Scalar(c, QStringLiteral("SELECT CAST(IMPORTE AS VARCHAR(20)) FROM PRUEBA WHERE ID = 50")).ToString(),
                  u"81500.00");
        EXPECT_EQ(
            Scalar(c, QStringLiteral("SELECT CAST(CANTIDAD AS VARCHAR(20)) FROM PRUEBA WHERE ID = 50")).ToString(),
            u"2.5");
        const QString columnas = QStringLiteral("IMPORTE, CANTIDAD, CAST(1 AS DECIMAL(18,4)) AS TASA, NOMBRE");
        for (const QString& sql :
             {QStringLiteral("SELECT %1 FROM PRUEBA WHERE ID = 50").arg(columnas),
              // A column without a bound size: the row is read cell by cell.
              QStringLiteral("SELECT %1, CAST(NOMBRE AS TEXT) AS NOTA FROM PRUEBA WHERE ID = 50").arg(columnas)}) {
            SCOPED_TRACE(sql.toStdString());
            auto rs = c.OpenRecordset(sql);
            ASSERT_EQ(rs->RecordCount(), 1);
            EXPECT_EQ(TestText(rs->Fields(0).Value()), u"81500.00");
            EXPECT_EQ(rs->Fields(1).Value().ToDouble(), 2.5);
            EXPECT_EQ(TestText(rs->Fields(2).Value()), u"1.0000");
            EXPECT_EQ(rs->Fields(3).Value().ToString(), u"ñandú");
        }
        // The process's locale is the desktop's again once the driver is done.
        std::snprintf(coma, sizeof coma, "%.1f", 1.5);
        EXPECT_STREQ(coma, "1,5");
    }
}

// A connection that does not describe base columns gives every result the same columns (names, types, sizes,
// precision, scale, the long and fixed flags) and the same values, only without base table, base column and
// updatability.
TEST_F(ConnectionTest, ResultsWithoutBaseColumnsHaveTheSameColumnsAndValues)
{
    Connection& c = Connect();
    c.Execute(QStringLiteral("CREATE TABLE OTRA (ID INT NOT NULL, NOTA TEXT NULL, CLAVE VARCHAR(14) NOT NULL)"));
    c.Execute(QStringLiteral("INSERT INTO OTRA (ID, NOTA, CLAVE) VALUES (1, 'larga', 'A0330100000081')"));
    Connection& sinBase = Connect();
    sinBase.SetDescribeBaseColumns(false);
    EXPECT_TRUE(c.DescribeBaseColumns());
    const char* sentencias[] = {
        "SELECT ID, NOMBRE, CODIGO, IMPORTE, FECHA, ACTIVO, CANTIDAD FROM PRUEBA ORDER BY ID",
        "SELECT P.ID, P.NOMBRE + O.CLAVE AS JUNTOS, O.NOTA, '' AS VACIO, CASE WHEN P.ACTIVO = 1 THEN P.CODIGO ELSE "
        "O.CLAVE END AS ELEGIDO, CAST(SUBSTRING(O.CLAVE, 7, 8) AS VARCHAR(18)) AS FOLIO, ISNULL(P.IMPORTE, 0) AS "
        "MONTO, COUNT(*) OVER () AS CUANTOS FROM PRUEBA P LEFT JOIN OTRA O ON (O.ID = P.ID) ORDER BY P.ID",
        "SELECT TOP 1 * FROM OTRA",
    };
    for (const char* sql : sentencias) {
        SCOPED_TRACE(sql);
        auto a = c.OpenRecordset(QString::fromLatin1(sql));
        auto b = sinBase.OpenRecordset(QString::fromLatin1(sql));
        ASSERT_EQ(a->FieldCount(), b->FieldCount());
        const int sinBaseNiActualizable = FieldAttr::Updatable | FieldAttr::UnknownUpdatable;
        bool algunaBase = false;
        for (int i = 0; i < a->FieldCount(); ++i) {
            const FieldDef& x = a->Fields(i).Definition();
            const FieldDef& y = b->Fields(i).Definition();
            SCOPED_TRACE(x.Name.toStdString());
            EXPECT_EQ(y.Name, x.Name);
            EXPECT_EQ(y.Type, x.Type);
            EXPECT_EQ(y.DefinedSize, x.DefinedSize);
            EXPECT_EQ(y.Precision, x.Precision);
            EXPECT_EQ(y.NumericScale, x.NumericScale);
            EXPECT_EQ(y.Attributes & ~sinBaseNiActualizable, x.Attributes & ~sinBaseNiActualizable);
            EXPECT_EQ(y.Attributes & sinBaseNiActualizable, FieldAttr::UnknownUpdatable);
            EXPECT_TRUE(y.BaseTableName.isEmpty());
            EXPECT_TRUE(y.BaseColumnName.isEmpty());
            algunaBase = algunaBase || !x.BaseTableName.isEmpty();
        }
        EXPECT_TRUE(algunaBase);
        for (; !a->Eof(); a->MoveNext(), b->MoveNext()) {
            ASSERT_FALSE(b->Eof());
            for (int i = 0; i < a->FieldCount(); ++i) {
                EXPECT_EQ(b->Fields(i).Value().Type(), a->Fields(i).Value().Type());
                EXPECT_EQ(b->Fields(i).Value().ToString(), a->Fields(i).Value().ToString());
            }
        }
        EXPECT_TRUE(b->Eof());
    }
}

// Text fetched as the server's UTF-8 bytes gives, cell for cell, the values fetched as UTF-16: from bound buffers in
// blocks of rows, from bound buffers beside cells read one by one, and from cells read in several pieces of the
// driver whose cuts fall inside a character; a value longer than its column's declared size is refused either way.
TEST_F(ConnectionTest, TextAsUtf8GivesTheValuesOfTextAsUtf16)
{
    Connection& c = Connect();
    const char* codeset = nl_langinfo(CODESET);
    const bool utf8 = qstricmp(codeset, "UTF-8") == 0 || qstricmp(codeset, "UTF8") == 0;
    EXPECT_EQ(c.FetchTextAsUtf8(), utf8);
    if (!utf8)
        GTEST_SKIP() << "the process's character set is " << codeset << ": text is fetched as UTF-16 only";

    const QString clave = QString::fromUtf8("\xF0\x9D\x84\x9E");  // outside the BMP: a surrogate pair in UTF-16
    const QString mezcla = QString::fromUtf8("ñ€") + clave;       // 2, 3 and 4 bytes of UTF-8
    // A long text's pieces (8 KB each) end inside a character, at another byte of it for each prefix.
    const auto largo = [&](int prefijo) { return QString(prefijo, u'x') + mezcla.repeated(3000); };
    struct Fila {
        QString Corto, Fijo, FijoLeido, Largo;  // a null QString is NULL
    };
    const QString nulo;
    const QList<Fila> filas = {
        {QStringLiteral("Cliente"), QStringLiteral("A1"), QStringLiteral("A1    "), largo(0)},
        {QString::fromUtf8("Ñandú Pérez & Cía. ü"), QString::fromUtf8("ñu"), QString::fromUtf8("ñu    "), largo(1)},
        {QString::fromUtf8("€ 1.000"), QString::fromUtf8("€"), QString::fromUtf8("€     "), largo(2)},
        // As many characters as the column's declared size, every one a surrogate pair.
        {clave.repeated(40), clave.repeated(3), clave.repeated(3) + QStringLiteral("   "), largo(3)},
        {nulo, nulo, nulo, nulo},
        {QStringLiteral(""), QStringLiteral(""), QStringLiteral("      "), QStringLiteral("")},
        {QStringLiteral("  con espacios  "), QStringLiteral(" b "), QStringLiteral(" b    "),
         QStringLiteral("fin con espacios   ")},
        {QString::fromUtf8("€").repeated(40), QString::fromUtf8("€").repeated(6), QString::fromUtf8("€").repeated(6),
         QString::fromUtf8("€").repeated(40)},
    };
    c.Execute(QStringLiteral("CREATE TABLE TEXTOS (ID INT NOT NULL PRIMARY KEY, CORTO VARCHAR(40) NULL, "
                             "FIJO CHAR(6) NULL, LARGO TEXT NULL)"));
    const auto valor = [](const QString& s) { return s.isNull() ? Variant::Null() : Variant(s); };
    for (int i = 0; i < filas.size(); ++i) {
        QList<Parameter> p(4);
        p[0].Value = i;
        p[1].Value = valor(filas[i].Corto);
        p[2].Value = valor(filas[i].Fijo);
        p[3].Value = valor(filas[i].Largo);
        c.Execute(QStringLiteral("INSERT INTO TEXTOS (ID, CORTO, FIJO, LARGO) VALUES (?, ?, ?, ?)"), p);
    }

    const QString acotadas = QStringLiteral("SELECT ID, CORTO, FIJO, CAST(CORTO AS varchar) AS SINTAMANO FROM TEXTOS");
    const QString conLargas = QStringLiteral("SELECT LARGO, ID, CORTO, FIJO, LARGO + CORTO AS JUNTOS FROM TEXTOS");
    for (const QString& sql : {acotadas, conLargas})
        for (const CursorType cursor : {CursorType::Static, CursorType::ForwardOnly}) {
            SCOPED_TRACE(sql.toStdString());
            c.SetFetchTextAsUtf8(false);
            EXPECT_FALSE(c.FetchTextAsUtf8());
            auto comoUtf16 = c.OpenRecordset(sql + QStringLiteral(" ORDER BY ID"), cursor);
            c.SetFetchTextAsUtf8(true);
            EXPECT_TRUE(c.FetchTextAsUtf8());
            auto comoUtf8 = c.OpenRecordset(sql + QStringLiteral(" ORDER BY ID"), cursor);
            int n = 0;
            for (; !comoUtf16->Eof(); comoUtf16->MoveNext(), comoUtf8->MoveNext(), ++n) {
                ASSERT_FALSE(comoUtf8->Eof());
                for (int i = 0; i < comoUtf16->FieldCount(); ++i) {
                    SCOPED_TRACE(comoUtf16->Fields(i).Name().toStdString() + " " + std::to_string(n));
                    const Variant a = comoUtf16->Fields(i).Value();
                    const Variant b = comoUtf8->Fields(i).Value();
                    EXPECT_EQ(b.Type(), a.Type());
                    // Compared whole, shown by their lengths (the long texts run to thousands of characters).
                    EXPECT_TRUE(b.ToString() == a.ToString()) << b.ToString().size() << " / " << a.ToString().size();
                    EXPECT_EQ(b.ToString().isNull(), a.ToString().isNull());
                }
            }
            EXPECT_TRUE(comoUtf8->Eof());
            EXPECT_EQ(n, filas.size());
        }

    // And the values are those written (the char column padded by the server).
    auto rs = c.OpenRecordset(QStringLiteral("SELECT CORTO, FIJO, LARGO FROM TEXTOS ORDER BY ID"));
    for (const Fila& f : filas) {
        SCOPED_TRACE(f.Corto.toStdString());
        ASSERT_FALSE(rs->Eof());
        const QString leidos[] = {f.Corto, f.FijoLeido, f.Largo};
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(rs->Fields(i).Value().IsNull(), leidos[i].isNull());
            EXPECT_TRUE(rs->Fields(i).Value().ToString() == leidos[i])
                << rs->Fields(i).Value().ToString().size() << " / " << leidos[i].size();
        }
        rs->MoveNext();
    }

    for (const bool comoUtf8 : {false, true}) {
        c.SetFetchTextAsUtf8(comoUtf8);
        EXPECT_THROW(c.OpenRecordset(QStringLiteral("SELECT CAST(repeat('a', 600) AS varchar) AS MUCHO")),
                     EOleException)
            << comoUtf8;
    }
}
