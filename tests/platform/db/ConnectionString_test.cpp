/*
 * Checks the text conversions a connection string and a statement go through before reaching an
 * ODBC driver. OLE DB strings for SQL Server become FreeTDS strings, other providers are refused,
 * passwords are masked, the PostgreSQL driver gets extra options, and named parameters turn into
 * question marks. These are plain calls from text to text, so no test opens a connection. Results
 * are mostly compared as whole strings, which makes the order of the keys and the closing
 * semicolon part of what is expected.
 */
#include "platform/db/Connection.h"
#include "platform/db/ConnectionString.h"

#include <gtest/gtest.h>

using namespace db;

TEST(ConnectionString, TranslatesTheSessionStringsForFreeTds)
{
    struct Case {
        const char* oledb;
        const char* odbc;
    };
    const Case cases[] = {
        // The session's builder: blank after "Data Source=".
        {"Provider=SQLOLEDB.1;Persist Security Info=True;Initial Catalog=EMPRESA;User ID=sa;Password=s3cret;"
         "Data Source= SRV01;",
         "Driver={FreeTDS};Server=SRV01;Port=1433;Database=EMPRESA;UID=sa;PWD=s3cret;TDS_Version=7.4;"
         "ClientCharset=UTF-8;"},
        // Named instance: the driver asks the server's browser for the port.
        {"Provider=SQLOLEDB.1;Initial Catalog=E;User ID=u;Password=p;Data Source=SRV\\SQLEXPRESS",
         "Driver={FreeTDS};Server=SRV\\SQLEXPRESS;Database=E;UID=u;PWD=p;TDS_Version=7.4;ClientCharset=UTF-8;"},
        // host,port and the data-shape provider over SQLOLEDB.
        {"Provider=MSDataShape.1;Data Provider=SQLOLEDB.1;Persist Security Info=True;Initial Catalog=E;"
         "User ID=u;Data Source= 10.0.0.5,1500;",
         "Driver={FreeTDS};Server=10.0.0.5;Port=1500;Database=E;UID=u;TDS_Version=7.4;ClientCharset=UTF-8;"},
        // Integrated security ignores user and password; an empty server is the local machine.
        {"Provider=SQLOLEDB.1;Persist Security Info=True;Initial Catalog=E;Integrated Security=SSPI;User ID=u;"
         "Password=p;Data Source= (Local);",
         "Driver={FreeTDS};Server=localhost;Port=1433;Database=E;Trusted_Connection=Yes;TDS_Version=7.4;"
         "ClientCharset=UTF-8;"},
        {"Provider=SQLNCLI11;Data Source=;Initial Catalog=E",
         "Driver={FreeTDS};Server=localhost;Port=1433;Database=E;TDS_Version=7.4;ClientCharset=UTF-8;"},
        // Values that need quoting keep their characters.
        {"Provider=SQLOLEDB;Data Source=s;User ID=u;Password=\"a;b}c\"",
         "Driver={FreeTDS};Server=s;Port=1433;UID=u;PWD={a;b}}c};TDS_Version=7.4;ClientCharset=UTF-8;"},
        // ODBC strings pass unchanged.
        {"Driver={PostgreSQL Unicode};Server=/tmp/x;Database=d;",
         "Driver={PostgreSQL Unicode};Server=/tmp/x;Database=d;"},
        {"DSN=empresa;UID=u", "DSN=empresa;UID=u"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TranslateConnectionString(QString::fromLatin1(c.oledb)), QString::fromLatin1(c.odbc)) << c.oledb;
}

TEST(ConnectionString, RefusesOtherProviders)
{
    // The second string names no provider at all, and neither a Driver nor a DSN that would let it
    // pass as ODBC, so it is refused like the Jet one.
    for (const char* text : {"Provider=Microsoft.Jet.OLEDB.4.0;Data Source=c:\\a.mdb", "Data Source=x;User ID=u"}) {
        try {
            TranslateConnectionString(QString::fromLatin1(text));
            // Reached only when nothing was thrown; the failure is recorded and the loop goes on
            // to the next string.
            ADD_FAILURE() << text;
        } catch (const EOleException& e) {
            EXPECT_TRUE(e.Message().startsWith(QStringLiteral("Proveedor de base de datos no admitido"))) << text;
        }
    }
}

TEST(ConnectionString, PasswordsNeverShow)
{
    const QString masked = MaskConnectionStringPasswords(
        QStringLiteral("Provider=SQLOLEDB.1;User ID=sa;Password=s3cret;Data Source= SRV;"));
    EXPECT_FALSE(masked.contains(QStringLiteral("s3cret")));
    EXPECT_TRUE(masked.contains(QStringLiteral("Password=***")));
    // A lower-case a occurs in this string only inside the braced password, so finding one in the
    // result would mean part of the password had leaked.
    EXPECT_FALSE(MaskConnectionStringPasswords(QStringLiteral("Driver=x;PWD={a;b};UID=u")).contains(u'a'));
    EXPECT_EQ(MaskConnectionStringPasswords(QStringLiteral("Driver=x;UID=u;")), u"Driver=x;UID=u;");
}

TEST(ConnectionString, PostgresDriverGetsItsOptions)
{
    const QString pg =
        EffectiveOdbcConnectionString(QStringLiteral("Driver={PostgreSQL Unicode};Server=/s;Database=d"));
    // The source has no closing semicolon, so one has to be added before the options or they would
    // run into the database name.
    EXPECT_EQ(pg, u"Driver={PostgreSQL Unicode};Server=/s;Database=d;CommLog=0;Debug=0;BoolsAsChar=0;");
    // What the text sets itself is kept; other drivers are left alone.
    EXPECT_EQ(EffectiveOdbcConnectionString(QStringLiteral("Driver=/usr/lib/psqlodbcw.so;CommLog=1;")),
              u"Driver=/usr/lib/psqlodbcw.so;CommLog=1;Debug=0;BoolsAsChar=0;");
    EXPECT_EQ(EffectiveOdbcConnectionString(QStringLiteral("DSN=x")), u"DSN=x");
}

TEST(ConnectionString, NamedParametersBecomePositional)
{
    QStringList names;
    // The quoted ':no' is literal text and stays. The names come back without the colon, in the
    // order of their question marks, so that values can be matched to them by position.
    EXPECT_EQ(
        PositionalParameters(QStringLiteral("SELECT * FROM T WHERE A = :Param_1 AND B = ':no' AND C=:Param_2"), names),
        u"SELECT * FROM T WHERE A = ? AND B = ':no' AND C=?");
    EXPECT_EQ(names, QStringList({QStringLiteral("Param_1"), QStringLiteral("Param_2")}));
}
