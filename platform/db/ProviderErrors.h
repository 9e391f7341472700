#pragma once
// Database errors. The ODBC drivers report diagnostic records (SQLSTATE, native error, text); the program expects
// what the SQL Server OLE DB provider raised: an EOleException with an HRESULT error code, the provider's source
// text and an English SQL Server message whose phrases the exception translator matches. MapProviderError is that
// translation, a pure function of the back end and one record. Errors of this layer itself (a closed object, a
// missing field, no current row) use the ADO codes and sources.

#include "platform/rtl/Exceptions.h"

#include <QList>
#include <QString>

namespace db {

enum class Backend { Unknown, SqlServer, PostgreSQL };

// One ODBC diagnostic record as the driver gave it.
struct ErrorRecord {
    QString SqlState;
    int NativeError = 0;
    QString Message;
};

// One provider error as ADO's Errors collection shows it.
struct ProviderError {
    qint32 Code = 0;      // HRESULT
    QString Source;       // provider source text
    QString Description;  // the message
    QString SqlState;
    int NativeError = 0;
};

// The source text of the SQL Server provider, which the exception translator requires for its phrase rules.
inline const QString& SqlServerProviderSource()
{
    static const QString s = QStringLiteral("Microsoft OLE DB Provider for SQL Server");
    return s;
}

// HRESULTs of the provider.
namespace hr {
inline constexpr qint32 Fail = qint32(0x80004005);  // E_FAIL
inline constexpr qint32 CantConvertValue = qint32(0x80040E07);
inline constexpr qint32 ErrorsInCommand = qint32(0x80040E14);  // DB_E_ERRORSINCOMMAND
inline constexpr qint32 IntegrityViolation = qint32(0x80040E2F);
inline constexpr qint32 Timeout = qint32(0x80040E31);  // DB_E_ABORTLIMITREACHED
inline constexpr qint32 NoTable = qint32(0x80040E37);
inline constexpr qint32 AuthFailed = qint32(0x80040E4D);            // DB_SEC_E_AUTH_FAILED
inline constexpr qint32 AlreadyInTransaction = qint32(0x8004D013);  // XACT_E_XTIONEXISTS
inline constexpr qint32 NoTransaction = qint32(0x8004D00E);         // XACT_E_NOTRANSACTION
// ADO's own errors (0x800A0000 + the ADO error number).
inline constexpr qint32 BadArguments = qint32(0x800A0BB9);         // 3001
inline constexpr qint32 BofOrEof = qint32(0x800A0BCD);             // 3021
inline constexpr qint32 NotAllowedInContext = qint32(0x800A0C93);  // 3219
inline constexpr qint32 NotSupported = qint32(0x800A0CB3);         // 3251
inline constexpr qint32 ItemNotFound = qint32(0x800A0CC1);         // 3265
inline constexpr qint32 AlreadyInCollection = qint32(0x800A0D27);  // 3367
inline constexpr qint32 ObjectClosed = qint32(0x800A0E78);         // 3704
inline constexpr qint32 ObjectOpen = qint32(0x800A0E79);           // 3705
// A closed connection is raised with the bare ADO number, which is the code the exception translator and the
// lost-connection check compare with.
inline constexpr qint32 ConnectionClosed = 3709;
}  // namespace hr

// Removes the driver-manager and driver prefixes ("[unixODBC]", "[FreeTDS]", "[SQL Server]") and psqlODBC's
// decoration ("ERROR: " in front, ";\nError while executing the query" behind) from a diagnostic text.
QString CleanDiagnosticText(const QString& text);

// Maps one diagnostic record. SQL Server (FreeTDS): the server's own English message is kept; the native error
// number chooses the HRESULT. PostgreSQL (psqlODBC): the SQLSTATE chooses the HRESULT and the SQL Server phrase that
// the translator looks for is put in front of PostgreSQL's own text ("Violation of PRIMARY KEY constraint ... (duplicate
// key value violates unique constraint ...)"), so that both back ends give the user the same message. Connection
// failures become E_FAIL with "Connection failure" (a connection lost on the way) or "[DBNMPNTW]Specified SQL server
// not found" (the server cannot be reached), which the lost-connection test recognises. The source is always the
// SQL Server provider's.
ProviderError MapProviderError(Backend backend, const ErrorRecord& record);

// True when the error means the connection is gone (the rules of the exception translator's lost-connection test,
// applied to a mapped error).
bool IsConnectionLost(const ProviderError& error);

// Throws the EOleException of the first error (ADO raises the first record; all are kept by the connection).
[[noreturn]] void RaiseProviderError(const ProviderError& error);

// Throws an EOleException of this layer with an ADO code and source ("ADODB.Recordset", "ADODB.Connection", ...).
[[noreturn]] void RaiseAdoError(qint32 code, const QString& source, const QString& message);

}  // namespace db
