#include "platform/db/ProviderErrors.h"

#include <gtest/gtest.h>

using namespace db;

// What the exception translator reads of an error: the code, the provider's source and a phrase in the message.
TEST(ProviderErrors, MapsDriverRecordsOntoTheProviderCodes)
{
    struct Case {
        Backend backend;
        const char* state;
        int native;
        const char* message;
        quint32 code;
        const char* phrase;  // must appear in the description
        bool lost;
    };
    const Case cases[] = {
        // SQL Server through FreeTDS: the server's own English text is kept.
        {Backend::SqlServer, "23000", 2627,
         "[FreeTDS][SQL Server]Violation of PRIMARY KEY constraint 'PK_GVA14'. Cannot insert duplicate key in object "
         "'dbo.GVA14'.",
         0x80040E2F, "Violation of PRIMARY KEY constraint 'PK_GVA14'", false},
        {Backend::SqlServer, "23000", 515, "[FreeTDS][SQL Server]Cannot insert the value NULL into column 'X'",
         0x80040E2F, "Cannot insert the value NULL into column", false},
        {Backend::SqlServer, "42000", 102, "[FreeTDS][SQL Server]Incorrect syntax near 'FORM'.", 0x80040E14,
         "Incorrect syntax near", false},
        {Backend::SqlServer, "42S02", 208, "[FreeTDS][SQL Server]Invalid object name 'GVA99'.", 0x80040E37,
         "Invalid object name", false},
        {Backend::SqlServer, "22007", 242,
         "[FreeTDS][SQL Server]The conversion of a varchar data type to a datetime data type resulted in an "
         "out-of-range value.",
         0x80040E07, "resulted in an out-of-range value", false},
        {Backend::SqlServer, "40001", 1205,
         "[FreeTDS][SQL Server]Transaction (Process ID 52) was deadlocked on lock resources with another process and "
         "has been chosen as the deadlock victim. Rerun the transaction.",
         0x80004005, "chosen as the deadlock victim", false},
        {Backend::SqlServer, "42000", 4060, "[FreeTDS][SQL Server]Cannot open database \"E\" requested by the login.",
         0x80004005, "Cannot open database requested in login", true},
        {Backend::SqlServer, "28000", 18456, "[FreeTDS][SQL Server]Login failed for user 'sa'.", 0x80040E4D,
         "Login failed", true},
        {Backend::SqlServer, "08S01", 20004, "[FreeTDS][SQL Server]Read from the server failed", 0x80004005,
         "Connection failure", true},
        {Backend::SqlServer, "08001", 20009,
         "[FreeTDS][SQL Server]Unable to connect: Adaptive Server is unavailable or does not exist", 0x80004005,
         "[DBNMPNTW]Specified SQL server not found", true},
        {Backend::SqlServer, "HYT00", 0, "[FreeTDS][SQL Server]Query timeout expired", 0x80040E31,
         "Query timeout expired", false},
        // PostgreSQL through psqlODBC: the SQL Server phrase goes in front of PostgreSQL's text.
        {Backend::PostgreSQL, "23505", 1,
         "ERROR: duplicate key value violates unique constraint \"gva14_pkey\";\nError while executing the query",
         0x80040E2F, "Violation of PRIMARY KEY constraint 'gva14_pkey'", false},
        {Backend::PostgreSQL, "23505", 1, "ERROR: duplicate key value violates unique constraint \"gva14_cod_client\"",
         0x80040E2F, "Cannot insert duplicate key row in object", false},
        {Backend::PostgreSQL, "23502", 1, "ERROR: null value in column \"t_comp\" violates not-null constraint",
         0x80040E2F, "Cannot insert the value NULL into column", false},
        {Backend::PostgreSQL, "23503", 1, "ERROR: update or delete on table \"gva14\" violates foreign key constraint",
         0x80040E2F, "The DELETE statement conflicted", false},
        {Backend::PostgreSQL, "42601", 1, "ERROR: syntax error at or near \"FORM\"", 0x80040E14,
         "Incorrect syntax near", false},
        {Backend::PostgreSQL, "42703", 1, "ERROR: column \"xx\" does not exist", 0x80040E14, "Invalid column name",
         false},
        {Backend::PostgreSQL, "42P01", 1, "ERROR: relation \"gva99\" does not exist", 0x80040E37, "Invalid object name",
         false},
        {Backend::PostgreSQL, "22008", 1, "ERROR: date/time field value out of range: \"31/02/2021\"", 0x80040E07,
         "The conversion of a varchar data type to a datetime data type resulted in an out-of-range value.", false},
        {Backend::PostgreSQL, "40P01", 1, "ERROR: deadlock detected", 0x80004005, "chosen as the deadlock victim",
         false},
        {Backend::PostgreSQL, "57014", 1, "ERROR: canceling statement due to statement timeout", 0x80040E31,
         "Timeout expired", false},
        {Backend::PostgreSQL, "28000", 1, "FATAL: role \"x\" does not exist", 0x80040E4D, "Login failed", true},
        {Backend::PostgreSQL, "3D000", 1, "FATAL: database \"x\" does not exist", 0x80004005,
         "Cannot open database requested in login", true},
        {Backend::PostgreSQL, "57P01", 1, "FATAL: terminating connection due to administrator command", 0x80004005,
         "Connection failure", true},
        {Backend::PostgreSQL, "08S01", 35, "server closed the connection unexpectedly", 0x80004005,
         "Connection failure", true},
        {Backend::PostgreSQL, "HY000", 7, "Could not send Query(connection dead)", 0x80004005, "Connection failure",
         true},
        {Backend::PostgreSQL, "08001", 101, "could not connect to server: No such file or directory", 0x80004005,
         "[DBNMPNTW]Specified SQL server not found", true},
        {Backend::PostgreSQL, "XX000", 1, "ERROR: something else", 0x80004005, "something else", false},
    };
    for (const Case& c : cases) {
        const ProviderError e = MapProviderError(
            c.backend, ErrorRecord{QString::fromLatin1(c.state), c.native, QString::fromLatin1(c.message)});
        SCOPED_TRACE(c.message);
        EXPECT_EQ(quint32(e.Code), c.code);
        EXPECT_EQ(e.Source, u"Microsoft OLE DB Provider for SQL Server");
        EXPECT_TRUE(e.Description.contains(QString::fromLatin1(c.phrase))) << e.Description.toStdString();
        EXPECT_FALSE(e.Description.contains(QStringLiteral("[FreeTDS]")));
        EXPECT_FALSE(e.Description.contains(QStringLiteral("Error while executing")));
        EXPECT_EQ(IsConnectionLost(e), c.lost);
    }
}

TEST(ProviderErrors, LostConnectionFollowsTheTranslatorsRules)
{
    EXPECT_TRUE(IsConnectionLost(ProviderError{3709, QStringLiteral("ADODB.Connection"), QString(), {}, 0}));
    EXPECT_TRUE(IsConnectionLost(ProviderError{qint32(0x800A0E7A), QString(), QString(), {}, 0}));
    // E_FAIL with the phrase, but from another source, is not a lost connection.
    EXPECT_FALSE(IsConnectionLost(
        ProviderError{qint32(0x80004005), QStringLiteral("Otro"), QStringLiteral("Connection failure"), {}, 0}));
    EXPECT_TRUE(IsConnectionLost(ProviderError{
        qint32(0x80004005), SqlServerProviderSource(), QStringLiteral("Error en la conexión con el servidor"), {}, 0}));
    try {
        RaiseProviderError(ProviderError{qint32(0x80040E14), SqlServerProviderSource(), QStringLiteral("m"), {}, 0});
        FAIL();
    } catch (const EOleException& e) {
        EXPECT_EQ(e.ClassName(), u"EOleException");
        EXPECT_EQ(quint32(e.ErrorCode()), 0x80040E14u);
        EXPECT_EQ(e.Source(), SqlServerProviderSource());
        EXPECT_EQ(e.Message(), u"m");
    }
}
