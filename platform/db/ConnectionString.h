#pragma once
// Connection strings. The logon session hands out OLE DB strings for the SQL Server provider ("Provider=SQLOLEDB.1;
// Persist Security Info=True;Initial Catalog=...;User ID=...;Password=...;Data Source= server;"); unixODBC needs an
// ODBC string. Plain ODBC strings (with a "Driver=", "DSN=" or "FileDSN=" key) are passed on as they are.

#include <QList>
#include <QPair>
#include <QString>

namespace db {

// One "key=value" pair as written (key trimmed, value unquoted).
using ConnectionStringPart = QPair<QString, QString>;

// Splits "k1=v1;k2=v2": keys are trimmed; values are trimmed unless quoted with "..." or '...' (OLE DB style, a
// doubled quote inside stands for one) or braced with {...} (ODBC style, "}}" stands for "}"). Empty segments are
// skipped. A segment without "=" is kept with an empty value.
QList<ConnectionStringPart> ParseConnectionString(const QString& text);

// The value of `key` (compared ignoring ASCII case and blanks around it); "" when absent.
QString ConnectionStringValue(const QList<ConnectionStringPart>& parts, const QString& key);

// True when the text is already an ODBC connection string.
bool IsOdbcConnectionString(const QString& text);

// The ODBC driver used for SQL Server (the FreeTDS driver registered by the Debian package "tdsodbc").
inline constexpr const char* FreeTdsDriver = "FreeTDS";

// Translates a connection string to ODBC:
//   - an ODBC string is returned unchanged;
//   - an OLE DB string of the SQL Server provider (SQLOLEDB, SQLNCLI*, MSOLEDBSQL, or MSDataShape over one of them)
//     becomes "Driver={FreeTDS};Server=...;[Port=...;]Database=...;UID=...;PWD=...;TDS_Version=7.4;
//     ClientCharset=UTF-8;". "Data Source" gives the server: "(local)" and "." are the local machine, "host,port"
//     gives a port, "host\instance" is passed as it is (the driver asks the server's browser for the port);
//     "Integrated Security=SSPI" becomes "Trusted_Connection=Yes" (FreeTDS then needs Kerberos).
//     A missing or empty "Data Source" is the local machine, as for the provider.
// Throws EOleException (code 0x80004005, E_FAIL) "Proveedor de base de datos no admitido: <provider>" for another
// provider or a string that names none.
QString TranslateConnectionString(const QString& text);

// The same text with every password value (Password, PWD) replaced by "***", for logs and messages.
QString MaskConnectionStringPasswords(const QString& text);

// Quotes an ODBC attribute value with braces when it needs it (";", "{", "}", "=", or blanks at either end).
QString QuoteOdbcValue(const QString& value);

}  // namespace db
