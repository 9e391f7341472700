// The T-SQL constructs the program writes, run on the PostgreSQL test server through the rewriter and the
// compatibility schema: each checks the RESULT the program relies on, not only that the statement runs.

#include "platform/db/Connection.h"
#include "platform/db/Recordset.h"

#include "PgTestDatabase.h"
#include "TestValues.h"

#include <gtest/gtest.h>

using namespace db;

namespace {

class TsqlCompat : public pgtest::PgTest {
protected:
    void SetUp() override
    {
        PgTest::SetUp();
        if (HasFatalFailure())
            return;
        Connection& c = Connect();
        c.Execute(QStringLiteral(
            "SET DATEFORMAT dmy; "
            "INSERT INTO GVA12 (ID_GVA12, T_COMP, N_COMP, COD_CLIENT, FECHA_EMIS, T_DOC_DTE, IMPORTE) VALUES "
            "(1, 'FAC', 'A0000100000001', 'C1', '01/02/2021 10:30:00', '33', 100.50), "
            "(2, 'FAC', 'A0000100000002', 'C2', '15/02/2021', '39', 200), "
            "(3, 'N/C', 'A0000100000003', 'C1', '28/02/2021 23:59:59', '61', 0); "
            "INSERT INTO GVA14 (ID_GVA14, COD_CLIENT, RAZON_SOCI, AUT_DE, RECIBE_DE) VALUES "
            "(1, 'C1', 'Pérez', 1, 0), (2, 'C2', 'abc', 0, 1), (3, 'C3', 'ABD', 0, 0)"));
    }

    // The single value of a one-row, one-column query, as comparable text.
    QString Value(const QString& sql) { return TestText(Scalar(Connect(), sql)); }

    // Every row of a query, columns joined by "|", rows by ";".
    QString Rows(Connection& c, const QString& sql)
    {
        auto rs = c.OpenRecordset(sql);
        QStringList rows;
        for (; !rs->Eof(); rs->MoveNext()) {
            QStringList cols;
            for (int i = 0; i < rs->FieldCount(); ++i)
                cols << TestText(rs->Fields(i).Value());
            rows << cols.join(u'|');
        }
        return rows.join(u';');
    }
};

}  // namespace

// Rows 1-14, 21, 23, 24 and 26 of the inventory: one statement each, its result.
TEST_F(TsqlCompat, ExpressionsGiveTheResultsOfSqlServer)
{
    struct Case {
        const char* construct;
        const char* sql;
        const char* expected;
    };
    const Case cases[] = {
        {"SET DATEFORMAT dmy + dd/mm/yyyy literal", "SET DATEFORMAT dmy; SELECT CAST('01/02/2021' AS DATETIME)",
         "2021-02-01 00:00:00"},
        {"set dateformat without ';'",
         "set dateformat dmy select Top 1 N_COMP from GVA12 WHERE FECHA_EMIS >= '15/02/2021' "
         "order by N_COMP",
         "A0000100000002"},
        {"dd/mm/yyyy hh:nn:ss literal",
         "SET DATEFORMAT dmy; SELECT COUNT(*) FROM GVA12 WHERE FECHA_EMIS = '01/02/2021 10:30:00'", "1"},
        {"yyyymmdd literal", "SELECT COUNT(*) FROM GVA12 WHERE FECHA_EMIS >= '20210201' AND FECHA_EMIS < '20210216'",
         "2"},
        {"yyyy-mm-dd hh:nn:ss literal", "SELECT COUNT(*) FROM GVA12 WHERE FECHA_EMIS > '2021-02-28 23:59:58'", "1"},
        {"TOP 1 in a subquery",
         "SELECT (SELECT TOP 1 N_COMP FROM GVA12 WHERE T_COMP = 'FAC' ORDER BY N_COMP DESC) AS ULTIMO",
         "A0000100000002"},
        {"EXISTS (SELECT top 1 ...)",
         "SELECT COUNT(*) FROM GVA14 WHERE EXISTS (SELECT top 1 1 FROM GVA12 WHERE GVA12.COD_CLIENT = "
         "GVA14.COD_CLIENT)",
         "2"},
        {"ISNULL on a decimal", "SELECT ISNULL(SUM(IMPORTE), 0) FROM GVA12 WHERE ID_GVA12 > 99", "0"},
        {"ISNULL on a char column", "SELECT ISNULL(T_DOC_DTE, '') + '|' FROM GVA12 WHERE ID_GVA12 = 1", "33 |"},
        {"text + keeps CHAR padding", "SELECT T_COMP + ' - ' + COD_CLIENT + '.' FROM GVA12 WHERE ID_GVA12 = 1",
         "FAC - C1    ."},
        {"text + with NULL is NULL", "SELECT 'a' + NULL", "NULL"},
        {"GETDATE() + 1", "SELECT DATEDIFF(DAY, GETDATE(), GETDATE() + 1)", "1"},
        {"date - integer", "SELECT FECHA_EMIS - 31 FROM GVA12 WHERE ID_GVA12 = 1", "2021-01-01 10:30:00"},
        {"CAST(x AS DATE)", "SELECT CAST(FECHA_EMIS AS DATE) FROM GVA12 WHERE ID_GVA12 = 3", "2021-02-28 00:00:00"},
        {"DATEADD(DAY, n, d)", "SELECT DATEADD(DAY, 3, FECHA_EMIS) FROM GVA12 WHERE ID_GVA12 = 3",
         "2021-03-03 23:59:59"},
        {"DATEADD(MONTH, n, d)", "SET DATEFORMAT dmy; SELECT DATEADD(MONTH, -1, CAST('31/03/2021' AS DATETIME))",
         "2021-02-28 00:00:00"},
        {"CAST(x AS BIT) and BIT = 1", "SELECT COUNT(*) FROM GVA14 WHERE AUT_DE = 1 OR CAST(RECIBE_DE AS BIT) = 1",
         "2"},
        {"CAST AS DECIMAL rounds", "SELECT CAST(12.345 AS DECIMAL (13,2))", "12.35"},
        {"CAST AS VARCHAR(n) cuts", "SELECT CAST('abcdef' AS VARCHAR(3))", "abc"},
        {"CONVERT(Varchar, d, 112)", "SELECT CONVERT(Varchar, FECHA_EMIS, 112) FROM GVA12 WHERE ID_GVA12 = 1",
         "20210201"},
        {"CONVERT(VARCHAR(6), d, 112)", "SELECT CONVERT(VARCHAR(6), FECHA_EMIS, 112) FROM GVA12 WHERE ID_GVA12 = 2",
         "202102"},
        {"[name] and AS[label]", "SELECT g.[N_COMP] AS[Nro Comp] FROM GVA12 g WHERE [ID_GVA12] = 2", "A0000100000002"},
        {"COLLATE Latin1_General_BIN", "SELECT MIN(RAZON_SOCI COLLATE Latin1_General_BIN) FROM GVA14", "ABD"},
        {"collation name in any case", "SELECT MAX(RAZON_SOCI COLLATE LATIN1_GENERAL_BIN) FROM GVA14", "abc"},
        {"CHAR padding ignored in =", "SELECT COUNT(*) FROM GVA14 WHERE COD_CLIENT = 'C1'", "1"},
        {"VARCHAR = text literal", "SELECT COUNT(*) FROM GVA14 WHERE RAZON_SOCI = 'abc'", "1"},
        {"VARCHAR <> text literal, trailing blanks ignored", "SELECT COUNT(*) FROM GVA14 WHERE RAZON_SOCI <> 'abc  '",
         "2"},
        {"VARCHAR IN (texts)", "SELECT COUNT(*) FROM GVA14 WHERE RAZON_SOCI IN ('abc', 'ABD')", "2"},
        {"VARCHAR = CHAR column", "SELECT COUNT(*) FROM GVA14 a JOIN GVA14 b ON b.RAZON_SOCI = a.COD_CLIENT", "0"},
        {"char IN (integers)", "SELECT COUNT(*) FROM GVA12 WHERE T_DOC_DTE IN (39, 41)", "1"},
        {"char <> 00", "SELECT COUNT(*) FROM GVA12 WHERE t_doc_dte <> 00", "3"},
        {"char NOT IN (integers)", "SELECT COUNT(*) FROM GVA12 WHERE T_DOC_DTE NOT IN (35,38,39,41)", "2"},
        {"ROW_NUMBER, SUBSTRING, CASE, LEFT JOIN ON 1 = 1",
         "SELECT MAX(R) FROM (SELECT ROW_NUMBER() OVER (ORDER BY N_COMP) AS R, SUBSTRING(N_COMP, 6, 9) AS S, "
         "CASE WHEN T_COMP = 'FAC' THEN 1 ELSE 0 END AS F FROM GVA12 LEFT JOIN GVA14 ON 1 = 1) AS X",
         "9"},
        {"SUBSTRING of the number part", "SELECT SUBSTRING(N_COMP, 7, 8) FROM GVA12 WHERE ID_GVA12 = 3", "00000003"},
        {"RTRIM / LTRIM / UPPER", "SELECT UPPER(RTRIM(LTRIM('  abc  '))) + '|'", "ABC|"},
        {"ROUND(x, 0)", "SELECT ROUND(IMPORTE, 0) FROM GVA12 WHERE ID_GVA12 = 1", "101"},
        {"ROUND of a float", "SELECT ROUND(CAST(11900 AS FLOAT) / 1.19, 0)", "10000"},
        {"ROUND of a float, half away from zero", "SELECT ROUND(CAST(-2.5 AS FLOAT), 0)", "-3"},
        {"blank VARCHAR compared with 0", "SELECT COUNT(*) FROM GVA14 WHERE N_IMPUESTO <> 0", "0"},
        {"BETWEEN yyyymmdd bounds are midnight dates",
         "SELECT COUNT(*) FROM GVA12 WHERE FECHA_EMIS BETWEEN '20210201' AND '20210228'", "2"},
        {"dd-mm-yyyy from the date parts",
         "SELECT RIGHT('0' + CAST(DAY(FECHA_EMIS) AS VARCHAR(2)), 2) + '-' + RIGHT('0' + CAST(MONTH(FECHA_EMIS) AS "
         "VARCHAR(2)), 2) + '-' + RIGHT('000' + CAST(YEAR(FECHA_EMIS) AS VARCHAR(4)), 4) FROM GVA12 WHERE ID_GVA12 = 1",
         "01-02-2021"},
        {"float amount as exact text", "SELECT CAST(CAST(CAST(1234567 AS FLOAT) AS DECIMAL(18, 0)) AS VARCHAR(30))",
         "1234567"},
        {"RIGHT of a zero-padded number", "SELECT RIGHT('000000000' + CAST('777' AS VARCHAR(10)), 10)", "0000000777"},
        {"\"0\" followed by a negative amount",
         "UPDATE GVA12 SET IMPORTE_GR = 0-84 WHERE ID_GVA12 = 2; "
         "SELECT IMPORTE_GR FROM GVA12 WHERE ID_GVA12 = 2",
         "-84.00"},
        {"\"0\" followed by an amount",
         "UPDATE GVA12 SET IMPORTE_IV = 0123.45 WHERE ID_GVA12 = 2; "
         "SELECT IMPORTE_IV FROM GVA12 WHERE ID_GVA12 = 2",
         "123.45"},
        {"SCOPE_IDENTITY after an insert", "INSERT INTO VERSION (VERSION) VALUES ('1.0'); SELECT SCOPE_IDENTITY()",
         "1"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Value(QString::fromUtf8(c.sql)), QString::fromUtf8(c.expected)) << c.construct;
}

// Row 12: a column named like a keyword, read through brackets; the label comes back in lower case.
TEST_F(TsqlCompat, BracketedKeywordColumns)
{
    Connection& c = Connect();
    c.Execute(QStringLiteral(
        "CREATE TABLE PRUEBA_DESC (ID INT NOT NULL PRIMARY KEY, [DESC] VARCHAR(20), DESC_ADIC VARCHAR(20))"));
    c.Execute(QStringLiteral("INSERT INTO PRUEBA_DESC (ID, [DESC], DESC_ADIC) VALUES (1, 'Factura ', 'electrónica')"));
    auto rs = c.OpenRecordset(
        QStringLiteral("SELECT PRUEBA_DESC.[DESC] + PRUEBA_DESC.DESC_ADIC AS [Tipo Doc] FROM PRUEBA_DESC"));
    EXPECT_EQ(rs->FieldByName(QStringLiteral("Tipo Doc")).Value().ToString(), u"Factura electrónica");
}

// Row 15: WITH (UPDLOCK) takes the row lock: a second session asking for it waits until its time-out.
TEST_F(TsqlCompat, UpdlockHoldsTheRow)
{
    const QString sql = QStringLiteral("SELECT ESTADO_DE FROM gva12de  WITH (UPDLOCK)  WHERE t_comp = 'FAC' AND "
                                       "       n_comp = 'A0000100000001'");
    Connection& a = Connect();
    a.Execute(QStringLiteral(
        "INSERT INTO GVA12DE (ID_GVA12DE, T_COMP, N_COMP, ESTADO_DE) VALUES (1, 'FAC', 'A0000100000001', 'P')"));
    a.BeginTrans();
    EXPECT_EQ(TestText(Scalar(a, sql)), u"P");
    Connection& b = Connect();
    b.SetCommandTimeout(1);
    try {
        Scalar(b, sql);
        FAIL() << "the second session read a row the first one holds";
    } catch (const EOleException& e) {
        EXPECT_EQ(quint32(e.ErrorCode()), 0x80040E31u) << e.Message().toStdString();
    }
    // Reading without the lock is not blocked; asking for the lock past the rows others hold finds none, at once.
    EXPECT_EQ(TestText(Scalar(b, QStringLiteral("SELECT ESTADO_DE FROM GVA12DE"))), u"P");
    QString libre = sql;
    libre.replace(QStringLiteral("WITH (UPDLOCK)"), QStringLiteral("WITH (UPDLOCK, READPAST)"));
    EXPECT_TRUE(b.OpenRecordset(libre)->Eof());
    a.CommitTrans();
    EXPECT_FALSE(b.OpenRecordset(libre)->Eof());
    EXPECT_EQ(TestText(Scalar(b, sql)), u"P");
}

// Row 16: both ways of asking the identifier procedure; row 17: the table-use procedures answer 0.
TEST_F(TsqlCompat, ProviderIdProcedureInBothStyles)
{
    Connection& c = Connect();
    c.Execute(QStringLiteral("INSERT INTO GVA12DE (ID_GVA12DE, T_COMP, N_COMP) VALUES (41, 'FAC', 'A0000100000001')"));
    auto rs = c.OpenRecordset(
        QStringLiteral(" DECLARE @ID int  EXECUTE @ID = p_ProviderId_Serializable 'GVA12DE'; SELECT @ID AS ID "));
    EXPECT_EQ(rs->FieldByName(QStringLiteral("ID")).Value().ToInt(), 42);
    EXPECT_EQ(Value(QStringLiteral("Exec p_ProviderId_Serializable 'GVA12DE'")), u"43");
    EXPECT_EQ(Value(QStringLiteral("Exec p_ProviderId_Serializable 'GVA12DE_PDF'")), u"1");
    EXPECT_EQ(Value(QStringLiteral("EXEC sp_OpenShared @ProcessID = '{A}', @TableName = 'GVA12', @TableID = '1', "
                                   "@CloseFirst = '0'")),
              u"0");
}

// Row 18: a user function of the dbo schema, called with the schema prefix in any case.
TEST_F(TsqlCompat, DboFunctions)
{
    Connection& c = Connect();
    c.Execute(QStringLiteral("CREATE FUNCTION dbo.fn_doble(x integer) RETURNS integer LANGUAGE sql AS 'SELECT x * 2'"));
    EXPECT_EQ(Value(QStringLiteral("SELECT Dbo.Fn_Doble(21) FROM dbo.GVA12 WHERE ID_GVA12 = 1")), u"42");
}

// Row 19: a procedural batch goes through the seam; the log shows the T-SQL.
TEST_F(TsqlCompat, ProceduralBatchesRunTheirPostgresText)
{
    const ProceduralBatch batch{
        QStringLiteral("TablaDiasDePrueba"),
        QStringLiteral("IF EXISTS (SELECT 1 FROM SYS.TABLES WHERE NAME = 'TABLADIAS') BEGIN DROP TABLE TABLADIAS END "
                       "CREATE TABLE TABLADIAS (DIA DATETIME, SECUENCIA ENTERO_JW)"),
        QStringLiteral(
            "DROP TABLE IF EXISTS tabladias; CREATE TABLE tabladias (dia timestamp(3), secuencia entero_jw)")};
    Connection& c = Connect();
    QStringList seen;
    c.SetStatementObserver([&](const QString& s) { seen << s; });
    c.Execute(batch);
    c.Execute(batch);  // runs again: the table is dropped first
    c.Execute(QStringLiteral("INSERT INTO TABLADIAS (DIA, SECUENCIA) VALUES ('20210101', 1)"));
    EXPECT_EQ(Value(QStringLiteral("SELECT SECUENCIA FROM TABLADIAS")), u"1");
    ASSERT_FALSE(seen.isEmpty());
    EXPECT_EQ(seen.first(), batch.SqlServer);
}

// Row 20: SELECT ... INTO #temp read in the same batch (separated by a line end, as the book queries send it).
TEST_F(TsqlCompat, TemporaryTableReadInTheSameBatch)
{
    Connection& c = Connect();
    const QString sql =
        QStringLiteral("SELECT DISTINCT CAST(FECHA_EMIS AS DATE) AS FECHA INTO #TEMP_FECHA_REPORTE_1A2B FROM GVA12 "
                       "WHERE T_COMP = 'FAC'\r"
                       "SELECT DISTINCT * FROM (SELECT FECHA FROM #TEMP_FECHA_REPORTE_1A2B) AS TEMP ORDER BY FECHA ");
    EXPECT_EQ(Rows(c, sql), u"2021-02-01 00:00:00;2021-02-15 00:00:00");
    // The temporary table belongs to the session, as on SQL Server.
    EXPECT_EQ(Rows(c, QStringLiteral("SELECT COUNT(*) FROM #TEMP_FECHA_REPORTE_1A2B")), u"2");
    try {
        Scalar(Connect(), QStringLiteral("SELECT COUNT(*) FROM #TEMP_FECHA_REPORTE_1A2B"));
        FAIL() << "another session sees the temporary table";
    } catch (const EOleException& e) {
        EXPECT_EQ(quint32(e.ErrorCode()), 0x80040E37u);
    }
}

// Row 22: DELETE without FROM.
TEST_F(TsqlCompat, DeleteWithoutFrom)
{
    Connection& c = Connect();
    EXPECT_EQ(c.Execute(QStringLiteral("DELETE GVA14 WHERE COD_CLIENT = 'C3'")), 1);
    EXPECT_EQ(Value(QStringLiteral("SELECT COUNT(*) FROM GVA14")), u"2");
}

// Row 25: the rows affected of "SET DATEFORMAT dmy; UPDATE ..." are the UPDATE's; a DECLARE ... SELECT @ID batch
// gives its SELECT.
TEST_F(TsqlCompat, RowsAffectedOfADateOrderedUpdate)
{
    Connection& c = Connect();
    EXPECT_EQ(c.Execute(QStringLiteral(
                  "SET DATEFORMAT dmy; UPDATE GVA12 SET FECHA_EMIS = '31/12/2021' WHERE T_COMP = 'FAC'")),
              2);
    EXPECT_EQ(Value(QStringLiteral("SELECT COUNT(*) FROM GVA12 WHERE FECHA_EMIS = '20211231'")), u"2");
    EXPECT_EQ(c.Execute(QStringLiteral(
                  "SET DATEFORMAT dmy; UPDATE GVA12 SET FECHA_EMIS = '01/01/2022' WHERE T_COMP = 'XXX'")),
              0);
    // A date the day-month order cannot read fails loudly, and names the cause.
    try {
        c.Execute(QStringLiteral("SET DATEFORMAT dmy; UPDATE GVA12 SET FECHA_EMIS = '31/02/2021' WHERE ID_GVA12 = 1"));
        FAIL();
    } catch (const EOleException& e) {
        EXPECT_EQ(quint32(e.ErrorCode()), 0x80040E07u);
        EXPECT_TRUE(e.Message().contains(QStringLiteral("out-of-range"))) << e.Message().toStdString();
    }
}
