/*
 * Turns one ODBC diagnostic record into the error the SQL Server OLE DB provider would have
 * raised. MapProviderError cleans the message text, then hands the record to a PostgreSQL or a SQL
 * Server mapping; each picks an HRESULT and, where needed, puts an English SQL Server phrase in
 * front through WithPhrase. Connection failures of both back ends meet in Connection, which writes
 * the very phrases that IsConnectionLost later searches for in a mapped error. The two raise
 * functions turn the outcome into an EOleException. No mutable state is kept between calls.
 */
#include "platform/db/ProviderErrors.h"

#include <QRegularExpression>

namespace db {

namespace {

// The phrases of SQL Server messages that the exception translator looks for.
namespace phrase {
const char* const PrimaryKey = "Violation of PRIMARY KEY constraint";
const char* const DuplicateRow = "Cannot insert duplicate key row in object";
const char* const NullColumn = "Cannot insert the value NULL into column";
const char* const InsertConflict = "The INSERT statement conflicted with the FOREIGN KEY constraint";
const char* const DeleteConflict = "The DELETE statement conflicted with the REFERENCE constraint";
const char* const CheckConflict = "The INSERT statement conflicted with the CHECK constraint";
const char* const Syntax = "Incorrect syntax near";
const char* const Column = "Invalid column name";
const char* const Object = "Invalid object name";
const char* const Function = "is not a recognized built-in function name";
const char* const DateRange =
    "The conversion of a varchar data type to a datetime data type resulted in an out-of-range value.";
const char* const DateFormat = "Conversion failed when converting date and/or time from character string.";
const char* const Conversion = "Error converting data type varchar to numeric.";
const char* const Overflow = "Arithmetic overflow error converting expression to data type numeric.";
const char* const DivideByZero = "Divide by zero error encountered.";
const char* const Truncated = "String or binary data would be truncated.";
const char* const Deadlock = "Transaction was deadlocked on lock resources with another process and has been chosen as "
                             "the deadlock victim. Rerun the transaction.";
const char* const Timeout = "Timeout expired";
const char* const Login = "Login failed for user";
// This phrase and the next two are both written by the mappings and searched for by
// IsConnectionLost. An error that carries one of them with code E_FAIL counts as a lost
// connection.
const char* const OpenDatabase = "Cannot open database requested in login";
const char* const ConnectionFailure = "Connection failure";
const char* const ServerNotFound = "[DBNMPNTW]Specified SQL server not found";
}  // namespace phrase

QString P(const char* s) { return QString::fromLatin1(s); }

// "<phrase>. (<original text>)" unless the original already carries the phrase.
QString WithPhrase(const char* phraseText, const QString& original)
{
    // The comparison ignores case and avoids saying the same thing twice. With the Timeout phrase,
    // "canceling statement" becomes "Timeout expired (canceling statement)", while "Timeout
    // expired" comes back unchanged.
    const QString ph = P(phraseText);
    if (original.contains(ph, Qt::CaseInsensitive))
        return original;
    if (original.isEmpty())
        return ph;
    return ph + QStringLiteral(" (") + original + u')';
}

// Gives the first name in double quotes, without the quotes, or an empty string when there is
// none. MapPostgres uses it to get the constraint name out of a unique violation.
QString QuotedName(const QString& text)
{
    static const QRegularExpression re(QStringLiteral("\"([^\"]+)\""));
    const QRegularExpressionMatch m = re.match(text);
    return m.hasMatch() ? m.captured(1) : QString();
}

// Recognises a broken connection by its wording, for drivers that report it under an SQLSTATE
// outside class 08. The text is lowercased first, so new fragments must be written in lower case.
bool LostConnectionText(const QString& message)
{
    const QString m = message.toLower();
    return m.contains(QStringLiteral("server closed the connection")) ||
           m.contains(QStringLiteral("connection dead")) || m.contains(QStringLiteral("no connection to the server")) ||
           m.contains(QStringLiteral("terminating connection")) || m.contains(QStringLiteral("communication link")) ||
           m.contains(QStringLiteral("connection reset")) || m.contains(QStringLiteral("broken pipe"));
}

ProviderError Make(qint32 code, const QString& description, const ErrorRecord& r)
{
    return ProviderError{code, SqlServerProviderSource(), description, r.SqlState, r.NativeError};
}

// Both outcomes use E_FAIL, because IsConnectionLost reads the description only for that code.
// State 08001 gives the server-not-found phrase; 08S01, which is not in the list below, gives
// "Connection failure".
ProviderError Connection(const ErrorRecord& r, const QString& text)
{
    // A failure to reach the server at all, or the loss of a connection that was working.
    const bool atConnect =
        r.SqlState == u"08001" || r.SqlState == u"08004" || r.SqlState == u"HYT01" || r.SqlState == u"57P03";
    return Make(hr::Fail, WithPhrase(atConnect ? phrase::ServerNotFound : phrase::ConnectionFailure, text), r);
}

ProviderError MapSqlServer(const ErrorRecord& r, const QString& text)
{
    // The connection test comes first, so a dead link is reported as such whatever native number
    // came with it.
    const QString& st = r.SqlState;
    if (st.startsWith(QStringLiteral("08")) || LostConnectionText(text))
        return Connection(r, text);
    if (st == u"HYT00")
        return Make(hr::Timeout, WithPhrase(phrase::Timeout, text), r);
    // The native number is more exact than the SQLSTATE, so it decides first. The text mostly
    // passes through untouched, since it already is the server's own English message.
    switch (r.NativeError) {
    case 2627:
    case 2601:
    case 515:
    case 547:
        return Make(hr::IntegrityViolation, text, r);
    case 8152:
        // This HRESULT has no name in hr. MapPostgres returns the same value for state 22001, so
        // the two must change together.
        return Make(qint32(0x80040E57), text, r);
    case 102:
    case 105:
    case 137:
    case 156:
    case 170:
    case 207:
    case 209:
    case 1038:
    case 4104:
    case 8120:
    case 8134:
        return Make(hr::ErrorsInCommand, text, r);
    case 208:
        return Make(hr::NoTable, text, r);
    case 241:
    case 242:
    case 245:
    case 295:
    case 296:
    case 8114:
    case 8115:
        return Make(hr::CantConvertValue, text, r);
    case 1205:
        return Make(hr::Fail, text, r);
    case 1222:
        return Make(hr::Timeout, text, r);
    case 4060:
        // The added phrase makes IsConnectionLost answer true for this error, although its code is
        // the general E_FAIL.
        return Make(hr::Fail, WithPhrase(phrase::OpenDatabase, text), r);
    case 18456:
        return Make(hr::AuthFailed, text, r);
    default:
        break;
    }
    // Numbers not listed above are sorted by SQLSTATE class, its first two characters. A record
    // with state 42S02 and an unlisted number ends here as ErrorsInCommand, not NoTable.
    if (st.startsWith(QStringLiteral("42")) || st.startsWith(QStringLiteral("37")))
        return Make(hr::ErrorsInCommand, text, r);
    if (st.startsWith(QStringLiteral("23")))
        return Make(hr::IntegrityViolation, text, r);
    if (st.startsWith(QStringLiteral("22")))
        return Make(hr::CantConvertValue, text, r);
    if (st.startsWith(QStringLiteral("28")))
        return Make(hr::AuthFailed, text, r);
    return Make(hr::Fail, text, r);
}

ProviderError MapPostgres(const ErrorRecord& r, const QString& text)
{
    // Exact states have to be tested before the class they belong to: if the "23" test stood
    // first, 23505 would lose its phrase.
    const QString& st = r.SqlState;
    if (st.startsWith(QStringLiteral("08")) || st == u"57P01" || st == u"57P02" || st == u"57P03" || st == u"HYT01" ||
        LostConnectionText(text))
        return Connection(r, text);
    if (st == u"23505") {
        // State 23505 covers primary keys and other unique constraints alike. PostgreSQL names a
        // primary key "<table>_pkey" by default, so the suffix tells them apart: "orders_pkey"
        // gives "Violation of PRIMARY KEY constraint 'orders_pkey'. (...)". A key with another
        // name, or a text without quotes, takes the duplicate-row phrase.
        const QString name = QuotedName(text);
        if (name.endsWith(QStringLiteral("_pkey")))
            return Make(hr::IntegrityViolation, P(phrase::PrimaryKey) + QStringLiteral(" '%1'. (%2)").arg(name, text),
                        r);
        return Make(hr::IntegrityViolation, WithPhrase(phrase::DuplicateRow, text), r);
    }
    if (st == u"23502")
        return Make(hr::IntegrityViolation, WithPhrase(phrase::NullColumn, text), r);
    // One state serves both directions of a foreign key. PostgreSQL writes "update or delete on
    // table" when a referenced row is touched and "insert or update on table" when the referencing
    // row is wrong.
    if (st == u"23503")
        return Make(hr::IntegrityViolation,
                    WithPhrase(text.contains(QStringLiteral("update or delete"), Qt::CaseInsensitive)
                                   ? phrase::DeleteConflict
                                   : phrase::InsertConflict,
                               text),
                    r);
    if (st == u"23514")
        return Make(hr::IntegrityViolation, WithPhrase(phrase::CheckConflict, text), r);
    if (st.startsWith(QStringLiteral("23")))
        return Make(hr::IntegrityViolation, text, r);
    if (st == u"42601")
        return Make(hr::ErrorsInCommand, WithPhrase(phrase::Syntax, text), r);
    if (st == u"42703")
        return Make(hr::ErrorsInCommand, WithPhrase(phrase::Column, text), r);
    if (st == u"42P01")
        return Make(hr::NoTable, WithPhrase(phrase::Object, text), r);
    if (st == u"42883")
        return Make(hr::ErrorsInCommand, WithPhrase(phrase::Function, text), r);
    if (st.startsWith(QStringLiteral("42")))
        return Make(hr::ErrorsInCommand, text, r);
    if (st == u"22008")
        return Make(hr::CantConvertValue, WithPhrase(phrase::DateRange, text), r);
    if (st == u"22007")
        return Make(hr::CantConvertValue, WithPhrase(phrase::DateFormat, text), r);
    if (st == u"22P02" || st == u"22018")
        return Make(hr::CantConvertValue, WithPhrase(phrase::Conversion, text), r);
    if (st == u"22003")
        return Make(hr::CantConvertValue, WithPhrase(phrase::Overflow, text), r);
    // This state and 22001 stand before the general class 22 test because their HRESULTs differ
    // from CantConvertValue.
    if (st == u"22012")
        return Make(hr::ErrorsInCommand, WithPhrase(phrase::DivideByZero, text), r);
    if (st == u"22001")
        return Make(qint32(0x80040E57), WithPhrase(phrase::Truncated, text), r);
    if (st.startsWith(QStringLiteral("22")))
        return Make(hr::CantConvertValue, text, r);
    if (st == u"40P01" || st == u"40001")
        return Make(hr::Fail, WithPhrase(phrase::Deadlock, text), r);
    // PostgreSQL's cancelled statement, its lock not available and the driver's own timeout all
    // reach the caller as one timeout error.
    if (st == u"57014" || st == u"55P03" || st == u"HYT00")
        return Make(hr::Timeout, WithPhrase(phrase::Timeout, text), r);
    if (st == u"28000" || st == u"28P01")
        return Make(hr::AuthFailed, WithPhrase(phrase::Login, text), r);
    if (st == u"3D000")
        return Make(hr::Fail, WithPhrase(phrase::OpenDatabase, text), r);
    return Make(hr::Fail, text, r);
}

}  // namespace

// The steps run from the outside in: the severity word can only be recognised at the start once
// the bracketed tags are gone. "[unixODBC]ERROR: no such table;\nError while executing the query"
// becomes "no such table". Brackets further inside the message stay, as the pattern is anchored to
// the start.
QString CleanDiagnosticText(const QString& text)
{
    QString t = text;
    // "[unixODBC][FreeTDS][SQL Server]..." : drop the leading bracketed tags.
    static const QRegularExpression tags(QStringLiteral("^(\\[[^\\]]*\\])+"));
    t.remove(tags);
    if (t.startsWith(QStringLiteral("ERROR: ")))
        t.remove(0, 7);
    if (t.startsWith(QStringLiteral("FATAL: ")))
        t.remove(0, 7);
    // psqlODBC appends ";\nError while executing the query" (or "...preparing parameters").
    const int semi = t.indexOf(QStringLiteral(";\n"));
    if (semi >= 0)
        t.truncate(semi);
    return t.trimmed();
}

ProviderError MapProviderError(Backend backend, const ErrorRecord& record)
{
    const QString text = CleanDiagnosticText(record.Message);
    // Backend::Unknown takes the SQL Server rules too.
    if (backend == Backend::PostgreSQL)
        return MapPostgres(record, text);
    return MapSqlServer(record, text);
}

bool IsConnectionLost(const ProviderError& error)
{
    // The cast lets the negative qint32 codes match the unsigned literals. 3706, 3709 and 3713
    // appear bare and again as 0x800A0000 plus the number: 3709 is 0xE7D, hence 0x800A0E7D.
    // 0x80040E4D is hr::AuthFailed, so a refused login counts as lost as well.
    switch (quint32(error.Code)) {
    case 3706:
    case 3709:
    case 3713:
    case 0x800A0E7A:
    case 0x800A0E7D:
    case 0x800A0E81:
    case 0x80040E4D:
    case 0x800A1003:
        return true;
    default:
        break;
    }
    // E_FAIL is shared with other errors, such as deadlocks, so from here the description has to
    // decide.
    if (error.Source != SqlServerProviderSource() || error.Code != hr::Fail)
        return false;
    const QString m = error.Description.toUpper();
    // The phrases are read as UTF-8 here, not through P, because the last one holds an accented
    // letter.
    for (const char* p :
         {phrase::ServerNotFound, phrase::OpenDatabase, phrase::ConnectionFailure, "Error en la conexión"})
        if (m.contains(QString::fromUtf8(p).toUpper()))
            return true;
    return false;
}

// Just the code, source and description travel with the exception; a caller who needs the SQLSTATE
// or native number must take them from the ProviderError.
void RaiseProviderError(const ProviderError& error)
{
    throw EOleException(error.Description, error.Code, error.Source);
}

void RaiseAdoError(qint32 code, const QString& source, const QString& message)
{
    throw EOleException(message, code, source);
}

}  // namespace db
