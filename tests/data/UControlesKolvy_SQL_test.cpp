/*
 * Runs the query dataset TADODataSetJW against a test database and checks how it opens, converts
 * columns, binds named parameters and fails. The fixture connects, inserts two GVA12 rows and then
 * starts recording statements, so a test sees only the SQL it causes itself. The tests build their
 * own dataset and attach the shared connection; a change of setting or text is made while the
 * dataset is closed and read back after the next Open. One test also follows a compressed text
 * from query to memory table to decoder.
 */
#include "data/UControlesKolvy_SQL.h"

#include "data/uCompress.h"
#include "data/uControlesKolvy.h"
#include "data/uDataSetUtils.h"
#include "platform/db/PgTestDatabase.h"

#include <QFile>

namespace {

class QueryDataSetTest : public pgtest::PgTest {
protected:
    void SetUp() override
    {
        PgTest::SetUp();
        // A fatal assertion inside the base SetUp only returns from that function, so without this
        // check the code below would go on to connect and insert.
        if (HasFatalFailure())
            return;
        Conn = &Connect();
        Conn->Execute(
            QStringLiteral("INSERT INTO GVA12 (ID_GVA12, T_COMP, N_COMP, COD_CLIENT, FECHA_EMIS, IMPORTE) VALUES "
                           "(1, 'FAC', 'A0000100000001', 'C1', '2024-03-09', 1190.50)"));
        Conn->Execute(
            QStringLiteral("INSERT INTO GVA12 (ID_GVA12, T_COMP, N_COMP, COD_CLIENT, FECHA_EMIS, IMPORTE) VALUES "
                           "(2, 'NCR', 'A0000100000002', 'C2', '1800-01-01', 10.25)"));
        // Installed after the two inserts, so they never appear in Statements.
        Conn->SetStatementObserver([this](const QString& s) { Statements << s; });
    }

    db::Connection* Conn = nullptr;
    QStringList Statements;
};

}  // namespace

// Every open runs with day-month-year dates, and reopening does not make the command text grow.
TEST_F(QueryDataSetTest, EveryOpenStartsWithTheDateOrder)
{
    TADODataSetJW q;
    q.SetConnection(Conn);
    q.SetCommandText(QStringLiteral("SELECT N_COMP FROM GVA12 WHERE FECHA_EMIS = '09/03/2024'"));
    // The first pass adds the date prefix to the command text; the second opens a text that
    // already has it, and the count must still be 1.
    for (int i = 0; i < 2; ++i) {
        Statements.clear();
        q.Open();
        // Read as day-month-year, '09/03/2024' is 9 March and finds row 1; read month first it
        // would be 3 September and find nothing.
        ASSERT_EQ(q.RecordCount(), 1);
        EXPECT_EQ(q.FieldByName(QStringLiteral("N_COMP"))->AsString(), QStringLiteral("A0000100000001"));
        ASSERT_EQ(Statements.size(), 1);
        EXPECT_TRUE(Statements.front().startsWith(QStringLiteral(" SET DATEFORMAT dmy; SELECT")))
            << Statements.front().toStdString();
        EXPECT_EQ(q.CommandText().count(QStringLiteral("SET DATEFORMAT")), 1);
        q.Close();
    }
}

TEST_F(QueryDataSetTest, ColumnsArriveWithTheReadingConventions)
{
    TADODataSetJW q;
    q.SetConnection(Conn);
    q.SetCommandText(QStringLiteral("SELECT T_COMP, COD_CLIENT, FECHA_EMIS, IMPORTE FROM GVA12 ORDER BY ID_GVA12"));
    q.Open();
    EXPECT_EQ(q.FieldByName(QStringLiteral("COD_CLIENT"))->AsString(), QStringLiteral("C1"));  // CHAR(6) without blanks
    EXPECT_EQ(q.FieldByName(QStringLiteral("IMPORTE"))->DataType(), ftFloat);                  // EnableBCD off
    EXPECT_DOUBLE_EQ(q.FieldByName(QStringLiteral("IMPORTE"))->AsFloat(), 1190.5);
    EXPECT_EQ(q.FieldByName(QStringLiteral("FECHA_EMIS"))->AsDateTime(), EncodeDate(2024, 3, 9));
    q.Next();
    EXPECT_TRUE(q.FieldByName(QStringLiteral("FECHA_EMIS"))->IsNull());  // 1 January 1800 reads as null
    q.Close();

    // With fixed-point fields the amount is exact.
    q.SetEnableBCD(true);
    q.Open();
    EXPECT_EQ(q.FieldByName(QStringLiteral("IMPORTE"))->DataType(), ftBCD);
    // A raw currency value counts ten-thousandths: 1190.50 * 10000 = 11905000.
    EXPECT_EQ(q.FieldByName(QStringLiteral("IMPORTE"))->AsCurrency(), Currency::FromRaw(11905000));
    q.Close();
    DeshabilitarBCD({&q});
    EXPECT_FALSE(q.EnableBCD());

    // Parameters by name; one the text names but the dataset lacks is reported.
    q.SetCommandText(QStringLiteral("SELECT N_COMP FROM GVA12 WHERE T_COMP = :tipo AND IMPORTE > :minimo"));
    db::Parameter tipo;
    tipo.Name = QStringLiteral("tipo");
    tipo.Value = QStringLiteral("NCR");
    q.Parameters() << tipo;
    // The text names :minimo but only tipo has been added, so Open raises. The same dataset opens
    // further down once the second parameter is there.
    EXPECT_THROW(q.Open(), EDatabaseError);
    db::Parameter minimo;
    // The upper-case name still binds to :minimo. Row 2 is the match: its type is NCR and 10.25 >
    // 5.
    minimo.Name = QStringLiteral("MINIMO");
    minimo.Value = 5;
    q.Parameters() << minimo;
    q.Open();
    EXPECT_EQ(q.RecordCount(), 1);
    EXPECT_EQ(q.FieldByName(QStringLiteral("N_COMP"))->AsString(), QStringLiteral("A0000100000002"));
}

// A stored compressed print image, read through a query and copied to a memory table, decodes to its text.
TEST_F(QueryDataSetTest, StoredPrintImageThroughAQueryAndAMemoryCopy)
{
    QFile hexFile(QStringLiteral(OVLN_FIXTURES_DIR "/compress/imagen_impresion.hex"));
    QFile txtFile(QStringLiteral(OVLN_FIXTURES_DIR "/compress/imagen_impresion.txt"));
    ASSERT_TRUE(hexFile.open(QIODevice::ReadOnly) && txtFile.open(QIODevice::ReadOnly));
    db::Parameter img;
    img.Name = QStringLiteral("img");
    img.Type = db::DataType::VarChar;
    // Trimming removes white space around the digits, such as a final line break, which would
    // otherwise be stored as part of the hex text.
    img.Value = QString::fromLatin1(hexFile.readAll().trimmed());
    Conn->Execute(QStringLiteral("INSERT INTO GVA12DE (ID_GVA12DE, T_COMP, N_COMP, IMG_TYP, COMPRIMIDO) "
                                 "VALUES (1, 'FAC', 'A0000100000001', ?, 1)"),
                  {img});

    TADODataSetJW q;
    q.SetConnection(Conn);
    q.SetCommandText(QStringLiteral("SELECT T_COMP, N_COMP, IMG_TYP, COMPRIMIDO FROM GVA12DE"));
    q.Open();
    TCustomMemDataJw mem;
    CopiarDataSetEnMemoria(&q, &mem);
    ASSERT_EQ(mem.RecordCount(), 1);
    EXPECT_TRUE(mem.FieldByName(QStringLiteral("COMPRIMIDO"))->AsBoolean());
    QString xml;
    TCompress::DecompressHexToString(mem.FieldByName(QStringLiteral("IMG_TYP"))->AsString(), xml);
    EXPECT_EQ(xml, QString::fromUtf8(txtFile.readAll()));
}

TEST_F(QueryDataSetTest, FailuresLeaveTheDataSetClosed)
{
    TADODataSetJW q;
    q.SetCommandText(QStringLiteral("SELECT * FROM GVA12"));
    // Two kinds of failure are told apart: without a connection Open raises EDatabaseError, while
    // a table unknown to the server raises EOleException.
    EXPECT_THROW(q.Open(), EDatabaseError);
    q.SetConnection(Conn);
    q.SetCommandText(QStringLiteral("SELECT * FROM NO_EXISTE"));
    EXPECT_THROW(q.Open(), EOleException);
    EXPECT_FALSE(q.Active());
    EXPECT_EQ(q.FieldCount(), 0);
}
