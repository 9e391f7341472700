/*
 * Runs SQL through ODBC against SQL Server or PostgreSQL and hands the results back one at a time.
 * A Connection keeps its handle, transaction flags, errors and kept statements in Impl; Run picks
 * the text for the server, as one or more steps, and returns a ResultStream that works on that
 * same Impl, so the connection must outlive it. Nothing is sent until NextResult, which executes a
 * step, examines its result and describes and binds the columns; FetchRow then reads the rows.
 * Failures end in RaiseRecords, which updates the transaction flags before it raises.
 */
#include "platform/db/Connection.h"

#include "platform/db/ConnectionString.h"
#include "platform/db/OdbcResults.h"
#include "platform/db/Recordset.h"
#include "platform/db/RewriteCache.h"
#include "platform/db/SqlLexer.h"
#include "platform/db/SqlText.h"
#include "platform/db/TsqlRewriter.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/FormaNumericaC.h"

#include <sqlucode.h>

#include <QByteArray>
#include <QHash>

#include <algorithm>
#include <cstring>
#include <langinfo.h>
#include <memory>
#include <mutex>
#include <vector>

namespace db {

// --- Process-wide pieces ---------------------------------------------------------------------------------------

namespace {

// A function-local static is built on first use, so a logger can be installed while other static
// objects are still being initialised. Log skips it while it is empty.
StatementLogger& GlobalLogger()
{
    static StatementLogger logger;
    return logger;
}

// One ODBC environment for the process, created on first use.
SQLHENV Environment()
{
    // The language runs this initialiser once even when several threads arrive together. If the
    // allocation raises, the static stays uninitialised and the next call tries again. The ODBC
    // version has to be set before a connection handle can be allocated from the environment.
    static SQLHENV env = [] {
        SQLHENV h = SQL_NULL_HENV;
        if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &h)))
            RaiseAdoError(hr::Fail, QStringLiteral("ADODB.Connection"),
                          QStringLiteral("No se pudo iniciar el administrador de controladores ODBC."));
        SQLSetEnvAttr(h, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
        return h;
    }();
    return env;
}

const QString& ConnectionSource()
{
    static const QString s = QStringLiteral("ADODB.Connection");
    return s;
}

// Judges by the Driver entry of the connection string, so it can be asked before there is a
// connection. Open takes the answer as a first guess at the server and corrects it from the DBMS
// name once connected.
bool LooksLikePostgresDriver(const QString& odbc)
{
    const QString driver = ConnectionStringValue(ParseConnectionString(odbc), QStringLiteral("Driver"));
    return driver.contains(QStringLiteral("psqlodbc"), Qt::CaseInsensitive) ||
           driver.contains(QStringLiteral("postgres"), Qt::CaseInsensitive);
}

// Whether the process's character set (LC_CTYPE) is UTF-8: the one the PostgreSQL driver gives narrow text in.
bool CharacterSetIsUtf8()
{
    const char* codeset = ::nl_langinfo(CODESET);
    return codeset && (qstricmp(codeset, "UTF-8") == 0 || qstricmp(codeset, "UTF8") == 0);
}

// Unspecified gives 0, which is no ODBC level; SetIsolationLevel tests for it first and does not
// send it to the driver.
SQLUINTEGER OdbcIsolation(IsolationLevel level)
{
    switch (level) {
    case IsolationLevel::ReadUncommitted:
        return SQL_TXN_READ_UNCOMMITTED;
    case IsolationLevel::ReadCommitted:
        return SQL_TXN_READ_COMMITTED;
    case IsolationLevel::RepeatableRead:
        return SQL_TXN_REPEATABLE_READ;
    case IsolationLevel::Serializable:
        return SQL_TXN_SERIALIZABLE;
    case IsolationLevel::Unspecified:
        break;
    }
    return 0;
}

}  // namespace

// Passing an empty logger turns the process-wide log off; a connection's own observer is separate
// and goes on hearing its statements.
void SetStatementLogger(StatementLogger logger) { GlobalLogger() = std::move(logger); }

// Collects the diagnostic records of a handle, numbered from 1, until the driver has no more. They
// belong to the last call made on that handle, and the next call on it or freeing it discards
// them, so callers read them before any cleanup.
QList<ErrorRecord> ReadDiagnostics(SQLSMALLINT handleType, SQLHANDLE handle)
{
    QList<ErrorRecord> out;
    for (SQLSMALLINT i = 1;; ++i) {
        SQLWCHAR state[6] = {0};
        SQLINTEGER native = 0;
        SQLWCHAR text[2048] = {0};
        SQLSMALLINT len = 0;
        const SQLRETURN rc = SQLGetDiagRecW(handleType, handle, i, state, &native, text,
                                            SQLSMALLINT(sizeof(text) / sizeof(text[0])), &len);
        if (!SQL_SUCCEEDED(rc))
            break;
        // The driver reports the full length of the message even when it had to cut it. A message
        // of 3000 characters leaves 2047 in the buffer beside the terminator, so the length is
        // limited to that.
        const qsizetype chars = qMin<qsizetype>(len, qsizetype(sizeof(text) / sizeof(text[0])) - 1);
        out.append(ErrorRecord{FromWText(state, 5), int(native), FromWText(text, chars)});
    }
    return out;
}

// Translates the text to ODBC form and, for PostgreSQL, adds the settings below where the text
// gives them no value; a setting already present wins. Other drivers get the translated text
// unchanged.
QString EffectiveOdbcConnectionString(const QString& text)
{
    QString odbc = TranslateConnectionString(text);
    if (!LooksLikePostgresDriver(odbc))
        return odbc;
    const QList<ConnectionStringPart> parts = ParseConnectionString(odbc);
    // Without the separator the first added key would run into the value of the last existing one.
    if (!odbc.trimmed().endsWith(u';'))
        odbc += u';';
    // No communication or debug log files (they would land in /tmp), Booleans as bits.
    for (const auto& [key, value] : {std::pair{"CommLog", "0"}, std::pair{"Debug", "0"}, std::pair{"BoolsAsChar", "0"}})
        if (ConnectionStringValue(parts, QString::fromLatin1(key)).isEmpty())
            odbc += QStringLiteral("%1=%2;").arg(QString::fromLatin1(key), QString::fromLatin1(value));
    return odbc;
}

// Writes a value as text that can stand inside a statement. Examine uses it for captured
// variables, which later steps take in as literals. Numbers go bare in their decimal form,
// Booleans as 1 or 0, dates quoted with milliseconds, and Empty and Null both become NULL.
QString SqlLiteral(const Variant& value)
{
    switch (value.Type()) {
    case VarType::Empty:
    case VarType::Null:
        return QStringLiteral("NULL");
    case VarType::Boolean:
        return value.ToBool() ? QStringLiteral("1") : QStringLiteral("0");
    case VarType::SmallInt:
    case VarType::Integer:
    case VarType::Int64:
    case VarType::Currency:
    case VarType::Decimal:
    case VarType::Double:
        return value.ToDecimalText();
    case VarType::Date:
        return u'\'' + FormatDateTime(QStringLiteral("yyyy-mm-dd hh:nn:ss.zzz"), value.ToDateTime()) + u'\'';
    default:
        break;
    }
    return SqlQuoted(value.ToString());
}

// Replaces named parameters by question marks and lists their names in order of appearance, one
// entry for each occurrence: "a = :x or b = :x" gives "a = ? or b = ?" with the names x, x. The
// caller supplies a value per entry, so a repeated name needs its value repeated. A text without
// named parameters comes back exactly as given.
QString PositionalParameters(const QString& sql, QStringList& names)
{
    names.clear();
    QList<Token> tokens = Tokenize(sql, true);
    bool any = false;
    for (Token& t : tokens) {
        if (t.Kind == TokenKind::Parameter && t.Text.startsWith(u':')) {
            names << t.Text.mid(1);
            t.Text = QStringLiteral("?");
            any = true;
        }
    }
    return any ? JoinTokens(tokens) : sql;
}

// --- Connection ----------------------------------------------------------------------------------------------------

struct Connection::Impl {
    QString ConnectionString;
    // Seconds. Open hands it to the driver when above 0; otherwise the driver's own login timeout
    // stands.
    int ConnectionTimeout = 15;
    // Seconds, sent with each step as the ODBC query timeout, where 0 means no limit.
    int CommandTimeout = 30;
    IsolationLevel Isolation = IsolationLevel::Unspecified;
    SQLHDBC Dbc = SQL_NULL_HDBC;
    bool Connected = false;
    // Open first guesses it from the driver name, then sets it from the DBMS name the server
    // reports. Close leaves it as it was.
    Backend Server = Backend::Unknown;
    QString Dbms;
    // True between BeginTrans and the commit or rollback. The transaction a ResultStream opens
    // around a batch of several steps is not recorded here but in the stream's own FWrapOpen.
    bool InTransaction = false;
    // Set by RaiseRecords when a PostgreSQL statement fails inside a transaction. While it is set
    // Run refuses statements and CommitTrans rolls back; RollbackTrans clears it.
    bool TransactionAborted = false;
    // Mirrors the driver's autocommit attribute, so that SetAutoCommit can skip a call that would
    // change nothing.
    bool AutoCommitOff = false;
    // Whether ReadColumns also asks for each column's base table, base column and updatability,
    // which costs further driver calls per column.
    bool DescribeBaseColumns = true;
    // Text cells fetched as UTF-8 bytes (FetchTextAsUtf8), and whether that may be (decided at Open).
    bool TextAsUtf8 = false;
    bool TextAsUtf8Possible = false;
    // The driver reads an unbound column of a fetched row whatever the other columns' bindings
    // (SQL_GETDATA_EXTENSIONS with SQL_GD_ANY_COLUMN, SQL_GD_ANY_ORDER and SQL_GD_BOUND).
    bool GetDataBesideBound = false;
    // The errors of the last failure. Open clears it and RaiseRecords replaces it; a statement
    // that succeeds leaves it alone.
    QList<ProviderError> Errors;
    std::function<void(const QString&)> Observer;

    // The statements kept prepared on this connection (ExecutePrepared), by their text as sent.
    // A value bound to a kept statement: it stays bound from one run to the next, and a run whose value has the
    // same types and sizes and fits the buffer only copies its bytes there (the driver reads the buffers as the
    // statement runs).
    struct KeptParameter {
        SQLSMALLINT CType = 0;
        SQLSMALLINT SqlType = 0;
        SQLULEN ColumnSize = 0;
        SQLSMALLINT Digits = 0;
        // Bytes allocated in Data. A later value may be shorter than this without a new binding.
        SQLLEN Capacity = 0;
        // The bytes and the indicator live on the heap because the driver remembers their
        // addresses from SQLBindParameter. When the vectors holding this struct grow or lose an
        // element, the unique_ptrs move but the addresses stay the same.
        std::unique_ptr<char[]> Data;
        std::unique_ptr<SQLLEN> Indicator;
    };
    struct KeptStatement {
        QString Sql;
        SQLHSTMT Stmt = SQL_NULL_HSTMT;
        // The value of KeptUses at the last lookup: the smallest one marks the least recently used
        // statement.
        quint64 LastUse = 0;
        std::vector<KeptParameter> Parameters;
        // Its result's columns as described on its first run (with the base tables and columns, or without),
        // the same on every run: a prepared statement whose result would change fails instead.
        bool Described = false;
        // The DescribeBaseColumns setting in force when the columns were described. If the setting
        // has changed since, Examine describes them again.
        bool DescribedBase = false;
        std::vector<FieldDef> Columns;
        std::vector<SQLSMALLINT> SqlTypes;
        std::vector<SQLULEN> ColumnSizes;
    };
    static constexpr size_t MaxKept = 16;
    std::vector<KeptStatement> Kept;
    quint64 KeptUses = 0;

    // The kept statement of this text, prepared now if it is not kept yet (the least recently used one goes when
    // there are MaxKept). Null when it could not be allocated or prepared: Failed then holds the handle to read the
    // diagnostics from and to free (or the connection's, when even the handle could not be made).
    SQLHSTMT KeptStatementFor(const QString& sql, SQLSMALLINT& failedType, SQLHANDLE& failed)
    {
        // The texts are compared whole, so a difference in spacing or case makes another
        // statement.
        for (KeptStatement& k : Kept)
            if (k.Sql == sql) {
                k.LastUse = ++KeptUses;
                return k.Stmt;
            }
        SQLHSTMT stmt = SQL_NULL_HSTMT;
        if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_STMT, Dbc, &stmt))) {
            failedType = SQL_HANDLE_DBC;
            failed = Dbc;
            return SQL_NULL_HSTMT;
        }
        // The new handle goes back to the caller through `failed`, unfreed, because its
        // diagnostics would be lost with it.
        if (!SQL_SUCCEEDED(SQLPrepareW(stmt, const_cast<SQLWCHAR*>(WText(sql)), SQL_NTS))) {
            failedType = SQL_HANDLE_STMT;
            failed = stmt;
            return SQL_NULL_HSTMT;
        }
        // Room is made after the new statement has been prepared, so a text that fails to prepare
        // costs no kept statement its place.
        if (Kept.size() >= MaxKept) {
            auto oldest =
                std::min_element(Kept.begin(), Kept.end(),
                                 [](const KeptStatement& a, const KeptStatement& b) { return a.LastUse < b.LastUse; });
            SQLFreeStmt(oldest->Stmt, SQL_RESET_PARAMS);
            SQLFreeHandle(SQL_HANDLE_STMT, oldest->Stmt);
            Kept.erase(oldest);
        }
        KeptStatement k;
        k.Sql = sql;
        k.Stmt = stmt;
        k.LastUse = ++KeptUses;
        Kept.push_back(std::move(k));
        return stmt;
    }

    // Finds the entry behind a handle, or nullptr. The pointer leads into the vector, so it holds
    // until a statement is added to or removed from Kept.
    KeptStatement* KeptEntry(SQLHSTMT stmt)
    {
        for (KeptStatement& k : Kept)
            if (k.Stmt == stmt)
                return &k;
        return nullptr;
    }

    // The statements of the texts run to be kept prepared, as rewritten for PostgreSQL (a kept text runs again and
    // again: its rewriting is looked up here by the whole text rather than made again).
    static constexpr qsizetype MaxKeptRewrites = 64;
    // The key is the text before rewriting. Run empties the whole table when it reaches
    // MaxKeptRewrites. The entries hold text and no handles, so they remain usable after the
    // connection is closed and opened again.
    QHash<QString, QList<PgStep>> KeptRewrites;

    // Forgets a kept statement (its run failed: the next run prepares it afresh).
    void DropKept(SQLHSTMT stmt)
    {
        // A handle that is not among the kept ones is left alone. The function returns right after
        // the erase because the iterator is no longer valid.
        for (auto it = Kept.begin(); it != Kept.end(); ++it)
            if (it->Stmt == stmt) {
                // Let go of its values and its result before the handle (the driver frees a failed prepared
                // statement's state only so).
                SQLFreeStmt(stmt, SQL_CLOSE);
                SQLFreeStmt(stmt, SQL_RESET_PARAMS);
                SQLFreeHandle(SQL_HANDLE_STMT, stmt);
                Kept.erase(it);
                return;
            }
    }

    // Frees the statements while their connection handle still exists, which is why FreeDbc calls
    // it before disconnecting.
    void FreeKept()
    {
        for (const KeptStatement& k : Kept) {
            SQLFreeStmt(k.Stmt, SQL_RESET_PARAMS);
            SQLFreeHandle(SQL_HANDLE_STMT, k.Stmt);
        }
        Kept.clear();
    }

    // Releases the handles from the inside out: statements, then the server connection, then the
    // connection handle. Driver results are not checked, since there is nothing left to undo. It
    // accepts a null handle and may be called again. The transaction flags are reset with the
    // handle, because they describe a session that no longer exists.
    void FreeDbc()
    {
        FreeKept();
        if (Dbc != SQL_NULL_HDBC) {
            if (Connected)
                SQLDisconnect(Dbc);
            SQLFreeHandle(SQL_HANDLE_DBC, Dbc);
        }
        Dbc = SQL_NULL_HDBC;
        Connected = false;
        InTransaction = false;
        TransactionAborted = false;
        AutoCommitOff = false;
    }

    // Does nothing when the driver is already in the wanted mode. In ODBC, turning autocommit back
    // on commits a transaction that is still open, so callers end theirs first. The mirror flag
    // changes after the driver has accepted, so a failure leaves it telling the truth.
    void SetAutoCommit(bool on)
    {
        if (AutoCommitOff == !on)
            return;
        const SQLRETURN rc = SQLSetConnectAttr(
            Dbc, SQL_ATTR_AUTOCOMMIT, reinterpret_cast<SQLPOINTER>(on ? SQL_AUTOCOMMIT_ON : SQL_AUTOCOMMIT_OFF), 0);
        if (!SQL_SUCCEEDED(rc))
            Raise(SQL_HANDLE_DBC, Dbc);
        AutoCommitOff = !on;
    }

    // Ends the current transaction and raises if the driver refuses. The cleanup paths call
    // SQLEndTran directly instead, because an error raised there would hide the one being handled.
    void EndTran(bool commit)
    {
        const SQLRETURN rc = SQLEndTran(SQL_HANDLE_DBC, Dbc, commit ? SQL_COMMIT : SQL_ROLLBACK);
        if (!SQL_SUCCEEDED(rc))
            Raise(SQL_HANDLE_DBC, Dbc);
    }

    // Records and raises the provider errors of a handle.
    [[noreturn]] void Raise(SQLSMALLINT handleType, SQLHANDLE handle)
    {
        // A statement handle can fail without a diagnostic of its own; the connection's records
        // are then used, so that the error still has a text.
        QList<ErrorRecord> records = ReadDiagnostics(handleType, handle);
        if (records.isEmpty() && handleType == SQL_HANDLE_STMT)
            records = ReadDiagnostics(SQL_HANDLE_DBC, Dbc);
        RaiseRecords(std::move(records));
    }

    // Records and raises the provider errors read from a handle, whichever road the statement took (run at once,
    // or its results streamed).
    [[noreturn]] void RaiseRecords(QList<ErrorRecord> records)
    {
        // Guarantees at least one record, which the code below needs to pick the error to raise.
        // HY000 is the ODBC state for a general error.
        if (records.isEmpty())
            records.append(ErrorRecord{QStringLiteral("HY000"), 0, QStringLiteral("Error no especificado")});
        Errors.clear();
        for (const ErrorRecord& r : records)
            Errors.append(MapProviderError(Server, r));
        // Warnings that come before the error (01xxx) are kept but the error raised is the first real one.
        int first = 0;
        // With the states 01000 and 42601 the second record is raised. If the whole list is
        // warnings, `first` stays 0 and the first of them is raised.
        for (int i = 0; i < records.size(); ++i)
            if (!records[i].SqlState.startsWith(QStringLiteral("01"))) {
                first = i;
                break;
            }
        ProviderError error = Errors.at(first);
        // A driver that meets a dead connection while doing its own work first (psqlODBC's "internal SAVEPOINT
        // failed") names that work, not the loss: the connection's own state tells.
        if (!IsConnectionLost(error) && Connected && ConnectionDead()) {
            // The message and native code of the original record are kept; the state becomes
            // 08S01, the ODBC state for a broken communication link. The entry in Errors is
            // replaced too, so the list and the raised error agree.
            ErrorRecord perdida = records.at(first);
            perdida.SqlState = QStringLiteral("08S01");
            error = MapProviderError(Server, perdida);
            Errors[first] = error;
        }
        if (InTransaction && Server == Backend::PostgreSQL)
            TransactionAborted = true;
        // Connected stays true here, and Open returns at once while it is. A caller that wants to
        // reconnect has to call Close first.
        if (IsConnectionLost(error) && Connected) {
            // The server is gone: the handle is of no further use, the transaction with it. The next statement meets
            // the lost connection itself (and says so), not an aborted transaction that no longer exists.
            InTransaction = false;
            TransactionAborted = false;
        }
        RaiseProviderError(error);
    }

    // Whether the driver knows its connection to the server is gone.
    bool ConnectionDead() const
    {
        // Starts as not dead, and a failed query counts as alive, so a driver that does not know
        // the attribute does not turn ordinary errors into lost connections.
        SQLUINTEGER dead = SQL_CD_FALSE;
        const SQLRETURN rc = SQLGetConnectAttr(Dbc, SQL_ATTR_CONNECTION_DEAD, &dead, 0, nullptr);
        return SQL_SUCCEEDED(rc) && dead == SQL_CD_TRUE;
    }

    // Tests the flag and does not contact the server: a connection whose server has gone still
    // passes, and the statement itself then reports the loss.
    void CheckConnected() const
    {
        if (!Connected)
            RaiseAdoError(hr::ConnectionClosed, ConnectionSource(),
                          QStringLiteral("No se puede usar la conexión para realizar esta operación. "
                                         "Está cerrada o no es válida en este contexto."));
    }
};

Connection::Connection() : d(std::make_unique<Impl>()) {}

// Close rolls back a pending transaction and may call the logger and the observer, whose
// exceptions must not leave a destructor.
Connection::~Connection()
{
    try {
        Close();
    } catch (...) {
        // Any failure, whatever its type, ends here: this step must not stop its caller.
        d->FreeDbc();
    }
}

const QString& Connection::ConnectionString() const { return d->ConnectionString; }

// The text cannot change under an open connection. For that reason Open(text) raises on an open
// connection, while Open() without arguments returns quietly.
void Connection::SetConnectionString(const QString& text)
{
    if (d->Connected)
        RaiseAdoError(hr::ObjectOpen, ConnectionSource(),
                      QStringLiteral("No se permite la operación cuando el objeto está abierto."));
    d->ConnectionString = text;
}

int Connection::ConnectionTimeout() const { return d->ConnectionTimeout; }
// A negative value becomes 0. The new value takes effect at the next Open.
void Connection::SetConnectionTimeout(int seconds) { d->ConnectionTimeout = qMax(0, seconds); }
int Connection::CommandTimeout() const { return d->CommandTimeout; }
// A negative value becomes 0, which removes the limit. Steps executed from now on use the new
// value, those of a stream already created included.
void Connection::SetCommandTimeout(int seconds) { d->CommandTimeout = qMax(0, seconds); }
IsolationLevel Connection::GetIsolationLevel() const { return d->Isolation; }

// The level is remembered in any case but sent to the driver just when there is a connection
// outside an explicit transaction. When closed, Open applies it. A level given inside a
// transaction waits for the next Open or the next call made outside one. Unspecified leaves the
// driver's current level as it is.
void Connection::SetIsolationLevel(IsolationLevel level)
{
    d->Isolation = level;
    if (d->Connected && !d->InTransaction && level != IsolationLevel::Unspecified) {
        const SQLRETURN rc = SQLSetConnectAttr(d->Dbc, SQL_ATTR_TXN_ISOLATION,
                                               reinterpret_cast<SQLPOINTER>(SQLULEN(OdbcIsolation(level))), 0);
        if (!SQL_SUCCEEDED(rc))
            d->Raise(SQL_HANDLE_DBC, d->Dbc);
    }
}

void Connection::Open(const QString& connectionString)
{
    SetConnectionString(connectionString);
    Open();
}

// Connects, finds out what the server and driver can do, applies the isolation level and calls
// DoAfterConnect. It returns at once if already connected. When it raises, the connection is left
// closed, except for an error while applying the isolation level, which comes before the block
// that closes it.
void Connection::Open()
{
    if (d->Connected)
        return;
    // The driver reads and writes numbers with the C library: in the C form, whatever the desktop's locale.
    TFormaNumericaC numeros;
    if (d->ConnectionString.trimmed().isEmpty())
        RaiseAdoError(hr::Fail, ConnectionSource(), QStringLiteral("No hay cadena de conexión definida."));
    const QString odbc = EffectiveOdbcConnectionString(d->ConnectionString);
    d->Errors.clear();
    // Needed already here, because errors met while connecting are mapped according to the server.
    d->Server = LooksLikePostgresDriver(odbc) ? Backend::PostgreSQL : Backend::SqlServer;
    Log(QStringLiteral("-- conectar: ") + MaskConnectionStringPasswords(odbc));

    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_DBC, Environment(), &d->Dbc))) {
        d->Dbc = SQL_NULL_HDBC;
        RaiseAdoError(hr::Fail, ConnectionSource(), QStringLiteral("No se pudo crear la conexión ODBC."));
    }
    // The login timeout acts on the connection attempt, so it is set before it.
    if (d->ConnectionTimeout > 0)
        SQLSetConnectAttr(d->Dbc, SQL_ATTR_LOGIN_TIMEOUT, reinterpret_cast<SQLPOINTER>(SQLULEN(d->ConnectionTimeout)),
                          0);
    SQLWCHAR out[1024];
    SQLSMALLINT outLen = 0;
    SQLRETURN rc;
    bool utf8 = false;
    {
        // The PostgreSQL driver reads and sets the process's locale while it connects, which two threads must not do
        // at once (one frees the locale name the other is reading): connections are opened one at a time.
        static std::mutex conectando;
        const std::lock_guard<std::mutex> uno(conectando);
        // NOPROMPT keeps the driver from opening a dialog: an incomplete connection string fails
        // instead. The driver writes the completed string, passwords possibly included, into
        // `out`, which is wiped below.
        rc = SQLDriverConnectW(d->Dbc, nullptr, const_cast<SQLWCHAR*>(WText(odbc)), SQL_NTS, out,
                               SQLSMALLINT(sizeof(out) / sizeof(out[0])), &outLen, SQL_DRIVER_NOPROMPT);
        // The character set as the driver left it, before another connection's driver can change it.
        utf8 = SQL_SUCCEEDED(rc) && CharacterSetIsUtf8();
    }
    // Nothing of the connection string stays in our buffers.
    std::memset(out, 0, sizeof(out));
    if (!SQL_SUCCEEDED(rc)) {
        // The records are read before FreeDbc, which frees the handle they belong to.
        QList<ErrorRecord> records = ReadDiagnostics(SQL_HANDLE_DBC, d->Dbc);
        d->FreeDbc();
        if (records.isEmpty())
            records.append(ErrorRecord{QStringLiteral("08001"), 0, QStringLiteral("No se pudo conectar.")});
        d->Errors.clear();
        // IM002 (data source not found) and 01000 (general warning) are passed over in favour of a
        // record that says more. If nothing else is there, the first record is used after all, so
        // that there is something to raise.
        for (ErrorRecord& r : records) {
            // A failed login is a failure to reach the data source for the program's purposes.
            if (r.SqlState == u"IM002" || r.SqlState == u"01000")
                continue;
            d->Errors.append(MapProviderError(d->Server, r));
        }
        if (d->Errors.isEmpty())
            d->Errors.append(MapProviderError(d->Server, records.first()));
        RaiseProviderError(d->Errors.first());
    }
    // Set before the steps below, because Close disconnects and SetIsolationLevel acts on the
    // driver just when this is true.
    d->Connected = true;

    SQLWCHAR name[128] = {0};
    SQLSMALLINT nameLen = 0;
    // SQLGetInfoW gives the length in bytes: "PostgreSQL" comes back as 20 with two-byte
    // characters, and the division makes it 10.
    if (SQL_SUCCEEDED(SQLGetInfoW(d->Dbc, SQL_DBMS_NAME, name, sizeof(name), &nameLen)))
        d->Dbms = FromWText(name, nameLen / qsizetype(sizeof(SQLWCHAR)));
    // Stays 0 if the driver does not answer. The three capabilities must be there together, since
    // BindColumns mixes bound columns with ones read by SQLGetData in whatever positions they
    // have.
    SQLUINTEGER getData = 0;
    constexpr SQLUINTEGER besideBound = SQL_GD_ANY_COLUMN | SQL_GD_ANY_ORDER | SQL_GD_BOUND;
    d->GetDataBesideBound =
        SQL_SUCCEEDED(SQLGetInfoW(d->Dbc, SQL_GETDATA_EXTENSIONS, &getData, sizeof(getData), nullptr)) &&
        (getData & besideBound) == besideBound;
    if (d->Dbms.contains(QStringLiteral("PostgreSQL"), Qt::CaseInsensitive))
        d->Server = Backend::PostgreSQL;
    else if (d->Dbms.contains(QStringLiteral("SQL Server"), Qt::CaseInsensitive))
        d->Server = Backend::SqlServer;
    // UTF-8 bytes are fetched when the server is PostgreSQL and the character set seen right after
    // connecting was UTF-8. Otherwise text comes as wide characters, and SetFetchTextAsUtf8 cannot
    // turn the faster road on.
    d->TextAsUtf8Possible = d->Server == Backend::PostgreSQL && utf8;
    d->TextAsUtf8 = d->TextAsUtf8Possible;
    if (d->Isolation != IsolationLevel::Unspecified)
        SetIsolationLevel(d->Isolation);
    try {
        DoAfterConnect();
    } catch (...) {
        // Any failure, whatever its type: undo what this step began, then let it go on.
        Close();
        throw;
    }
}

// Without a connection it still frees a handle that may have been allocated. An open transaction
// is rolled back first, because ODBC refuses to disconnect while one is active. The rollback's
// result is not checked, as the session ends either way.
void Connection::Close()
{
    if (!d->Connected) {
        d->FreeDbc();
        return;
    }
    if (d->InTransaction) {
        Log(QStringLiteral("ROLLBACK TRANSACTION"));
        SQLEndTran(SQL_HANDLE_DBC, d->Dbc, SQL_ROLLBACK);
    }
    d->FreeDbc();
}

bool Connection::Connected() const { return d->Connected; }
Backend Connection::GetBackend() const { return d->Server; }
QString Connection::DbmsName() const { return d->Dbms; }
const QList<ProviderError>& Connection::Errors() const { return d->Errors; }
bool Connection::InTransaction() const { return d->InTransaction; }

void Connection::SetStatementObserver(std::function<void(const QString&)> observer)
{
    d->Observer = std::move(observer);
}

bool Connection::DescribeBaseColumns() const { return d->DescribeBaseColumns; }
void Connection::SetDescribeBaseColumns(bool on) { d->DescribeBaseColumns = on; }
bool Connection::FetchTextAsUtf8() const { return d->TextAsUtf8; }
// Asking for UTF-8 where Open found it impossible leaves it off, without an error.
void Connection::SetFetchTextAsUtf8(bool on) { d->TextAsUtf8 = on && d->TextAsUtf8Possible; }

// The process-wide logger hears the text first, then this connection's observer. Either may be
// empty. An exception from one of them goes on to the caller.
void Connection::Log(const QString& text) const
{
    if (GlobalLogger())
        GlobalLogger()(text);
    if (d->Observer)
        d->Observer(text);
}

// Sends no BEGIN statement: with autocommit off the driver starts the transaction at the next
// statement. Transactions do not nest here, so the level returned is 1.
int Connection::BeginTrans()
{
    d->CheckConnected();
    if (d->InTransaction)
        RaiseAdoError(hr::AlreadyInTransaction, SqlServerProviderSource(),
                      QStringLiteral("No se pueden iniciar más transacciones en esta sesión."));
    Log(QStringLiteral("BEGIN TRANSACTION"));
    d->SetAutoCommit(false);
    // Set after autocommit has been turned off, so a failure there leaves no transaction recorded.
    d->InTransaction = true;
    d->TransactionAborted = false;
    return 1;
}

void Connection::CommitTrans()
{
    d->CheckConnected();
    if (!d->InTransaction)
        RaiseAdoError(hr::NoTransaction, SqlServerProviderSource(),
                      QStringLiteral("No hay ninguna transacción activa."));
    if (d->TransactionAborted) {
        // PostgreSQL has already discarded the work of this transaction: committing it would report a success
        // for changes that are not there.
        Log(QStringLiteral("ROLLBACK TRANSACTION"));
        // The flags are cleared before the rollback, so the connection counts as outside a
        // transaction when the error below reaches the caller, who has nothing left to roll back.
        d->InTransaction = false;
        d->TransactionAborted = false;
        SQLEndTran(SQL_HANDLE_DBC, d->Dbc, SQL_ROLLBACK);
        d->SetAutoCommit(true);
        RaiseAdoError(hr::Fail, SqlServerProviderSource(),
                      QStringLiteral("La transacción se anuló por un error anterior; no se confirmó ningún cambio."));
    }
    Log(QStringLiteral("COMMIT TRANSACTION"));
    // Cleared before the commit, so that if the commit fails RaiseRecords does not mark as aborted
    // a transaction that is over.
    d->InTransaction = false;
    d->EndTran(true);
    d->SetAutoCommit(true);
}

// Also the way out of an aborted transaction: unlike Run and CommitTrans, it does not refuse or
// raise because of TransactionAborted. Autocommit is turned back on after the transaction has
// ended.
void Connection::RollbackTrans()
{
    d->CheckConnected();
    if (!d->InTransaction)
        RaiseAdoError(hr::NoTransaction, SqlServerProviderSource(),
                      QStringLiteral("No hay ninguna transacción activa."));
    Log(QStringLiteral("ROLLBACK TRANSACTION"));
    d->InTransaction = false;
    d->TransactionAborted = false;
    d->EndTran(false);
    d->SetAutoCommit(true);
}

// Prepares a stream and sends nothing; the first step runs at the first NextResult. SQL Server
// gets `tsql` as one step. PostgreSQL gets `pgsql`, cut into steps by the rewriter when `rewrite`
// is set and sent as given when not. `keep` asks for a prepared statement that stays on the
// connection, and is dropped below for texts that do not qualify.
std::shared_ptr<ResultStream> Connection::Run(const QString& tsql, const QString& pgsql, bool rewrite,
                                              const QList<Parameter>& parameters, bool keep)
{
    d->CheckConnected();
    // A batch for PostgreSQL only shows its own text.
    Log(tsql.isEmpty() && !rewrite ? pgsql : tsql);
    // PostgreSQL rejects statements after an error until the rollback; refusing here gives the
    // caller the reason instead of the server's follow-up error.
    if (d->TransactionAborted)
        RaiseAdoError(hr::Fail, SqlServerProviderSource(),
                      QStringLiteral("La transacción actual se anuló por un error anterior; deshágala antes de "
                                     "continuar."));
    QList<PgStep> steps;
    if (d->Server == Backend::PostgreSQL) {
        if (rewrite && keep) {
            const auto known = d->KeptRewrites.constFind(pgsql);
            if (known != d->KeptRewrites.constEnd()) {
                steps = *known;
            } else {
                steps = CachedRewriteForPostgres(pgsql).Steps;
                // The whole table is dropped rather than one entry chosen: the texts still in use
                // come back at their next run.
                if (d->KeptRewrites.size() >= Impl::MaxKeptRewrites)
                    d->KeptRewrites.clear();
                d->KeptRewrites.insert(pgsql, steps);
            }
        } else if (rewrite)
            steps = CachedRewriteForPostgres(pgsql).Steps;
        else
            steps.append(PgStep{pgsql, false, QString()});
    } else {
        steps.append(PgStep{tsql, false, QString()});
    }
    // Counts the steps that show a result or capture a variable. Two INSERTs count 2 and, outside
    // a transaction, are wrapped in one, so a failure in the second also undoes the first. One
    // UPDATE beside a hidden step that captures nothing counts 1 and runs under autocommit.
    int visible = 0;
    for (const PgStep& s : steps)
        if (!s.Hidden || !s.CaptureVariable.isEmpty())
            ++visible;
    const bool wrap = d->Server == Backend::PostgreSQL && !d->InTransaction && visible > 1;
    // Only a single plain statement is kept prepared: its text is the same on every run.
    keep = keep && d->Server == Backend::PostgreSQL && steps.size() == 1 && !steps.first().Hidden &&
           steps.first().CaptureVariable.isEmpty() &&
           !(steps.first().MayHoldVariables && steps.first().Sql.contains(u'@'));
    return std::make_shared<ResultStream>(*this, steps, parameters, wrap, keep);
}

namespace {

// Reads a batch's results through and returns the rows affected by the first statement that reports a count.
qint64 RowsAffected(ResultStream& stream)
{
    // -1 means that no statement reported a count. For a SELECT followed by updates of 3 and 5
    // rows the answer is 3. The loop goes on after the first count because the later statements
    // run, and report their errors, just as the stream is read.
    qint64 affected = -1;
    try {
        while (stream.NextResult()) {
            if (!stream.HasColumns() && affected < 0)
                affected = stream.RowCount();
        }
    } catch (...) {
        // Any failure, whatever its type: undo what this step began, then let it go on.
        stream.Abandon();
        throw;
    }
    return affected;
}

}  // namespace

qint64 Connection::Execute(const QString& sql, const QList<Parameter>& parameters)
{
    // The stream is a temporary that lives to the end of this expression, so it is read through
    // before it is destroyed.
    return RowsAffected(*Run(sql, sql, true, parameters));
}

// Same result as Execute, but the statement may stay prepared on the connection for the next run
// of the same text. This pays for texts run repeatedly with different values.
qint64 Connection::ExecutePrepared(const QString& sql, const QList<Parameter>& parameters)
{
    return RowsAffected(*Run(sql, sql, true, parameters, true));
}

// Runs a batch written separately for each server, without rewriting. The count follows the rule
// of RowsAffected: the first one reported, or -1.
qint64 Connection::Execute(const ProceduralBatch& batch, const QList<Parameter>& parameters)
{
    std::shared_ptr<ResultStream> stream = Run(batch.SqlServer, batch.PostgreSQL, false, parameters);
    qint64 affected = -1;
    try {
        while (stream->NextResult()) {
            if (!stream->HasColumns() && affected < 0)
                affected = stream->RowCount();
        }
    } catch (...) {
        // Any failure, whatever its type: undo what this step began, then let it go on.
        stream->Abandon();
        throw;
    }
    return affected;
}

std::unique_ptr<Recordset> Connection::OpenRecordset(const QString& sql, CursorType cursor,
                                                     const QList<Parameter>& parameters)
{
    return Recordset::OnStream(Run(sql, sql, true, parameters), cursor, sql);
}

std::unique_ptr<Recordset> Connection::OpenRecordset(const ProceduralBatch& batch, CursorType cursor,
                                                     const QList<Parameter>& parameters)
{
    // The recordset is given the SQL Server text to show, and the PostgreSQL one when the batch
    // has no other.
    const QString& shown = batch.SqlServer.isEmpty() ? batch.PostgreSQL : batch.SqlServer;
    return Recordset::OnStream(Run(batch.SqlServer, batch.PostgreSQL, false, parameters), cursor, shown);
}

// Writes the values as the text of a PostgreSQL array: a"b and c give {"a\"b","c"}, and an empty
// list gives {}. Quoting each element keeps commas, braces, empty texts and the word NULL as plain
// data. Apostrophes are not doubled, so the result suits a parameter; inside a statement it still
// needs quoting as a literal.
QString PgArrayLiteral(const QStringList& values)
{
    // Two braces, and for each value its two quotes and a comma. Backslashes are not counted; the
    // string grows if there are some.
    qsizetype size = 2;
    for (const QString& v : values)
        size += v.size() + 3;
    QString out;
    out.reserve(size);
    out += u'{';
    for (qsizetype k = 0; k < values.size(); ++k) {
        if (k > 0)
            out += u',';
        out += u'"';
        for (const QChar c : values.at(k)) {
            if (c == u'"' || c == u'\\')
                out += u'\\';
            out += c;
        }
        out += u'"';
    }
    out += u'}';
    return out;
}

// --- ResultStream -----------------------------------------------------------------------------------------------

ResultStream::ResultStream(Connection& connection, QList<PgStep> steps, QList<Parameter> parameters,
                           bool wrapInTransaction, bool keep)
    : FConnection(connection), FSteps(std::move(steps)), FParameters(std::move(parameters)), FWrap(wrapInTransaction),
      FKeep(keep)
{}

// Destroying a stream that was not read to the end still runs its remaining steps and commits its
// wrapping transaction, so a batch takes full effect even if the caller looked at just the first
// result. To stop the rest, Abandon has to be called first. Errors met here are lost.
ResultStream::~ResultStream()
{
    try {
        if (!FDone)
            Finish();
    } catch (...) {
        // Any failure, whatever its type, ends here: this step must not stop its caller.
        Abandon();
    }
}

// Leaves the stream without a statement. The parameter buffers are emptied after the handle is
// freed, since until then the driver holds their addresses; those of a kept statement belong to
// its entry in Impl and stay there.
void ResultStream::FreeStatement()
{
    if (FStmt != SQL_NULL_HSTMT) {
        if (FStmtKept) {
            // Kept for the next run: its cursor closed, its values left bound to the buffers it keeps.
            SQLFreeStmt(FStmt, SQL_CLOSE);
        } else {
            SQLFreeHandle(SQL_HANDLE_STMT, FStmt);
        }
        FStmt = SQL_NULL_HSTMT;
    }
    FStmtKept = false;
    FStmtHasResult = false;
    FBound.clear();
    FRowStatus.reset();
    FBlockCapacity = FBlockRows = FBlockNext = 0;
    FBlockEnd = false;
    FBuffers.clear();
    FIndicators.clear();
}

void ResultStream::EndWrapper(bool commit)
{
    if (!FWrapOpen)
        return;
    // Cleared before the transaction ends, so a commit that raises is not followed by a second
    // attempt from Abandon or the destructor.
    FWrapOpen = false;
    Connection::Impl& c = *FConnection.d;
    if (!c.Connected)
        return;
    // A commit that fails must reach the caller, hence EndTran. A rollback is cleanup, and its
    // result is ignored.
    if (commit) {
        c.EndTran(true);
    } else {
        SQLEndTran(SQL_HANDLE_DBC, c.Dbc, SQL_ROLLBACK);
    }
    c.SetAutoCommit(true);
}

// Stops here: the steps not yet run are skipped and the wrapping transaction is rolled back.
// Setting FDone also keeps the destructor from running them.
void ResultStream::Abandon()
{
    FreeStatement();
    FDone = true;
    try {
        EndWrapper(false);
    } catch (...) {
        // Cleanup while unwinding or in a destructor must not throw; its failure has nowhere to go.
    }
}

// Reads through what is left for the sake of running it. NextResult sets FDone at the end, and a
// failure leaves through its exception.
void ResultStream::Finish()
{
    while (!FDone && NextResult()) {
    }
}

// Cleans up after a driver error and raises it; it does not return, so callers need no return
// after it. The diagnostics are read first, because what follows frees the statement they may
// belong to. The wrapping transaction is rolled back before raising, so the caller finds the
// connection back in autocommit.
void ResultStream::Fail(SQLSMALLINT handleType, SQLHANDLE handle)
{
    Connection::Impl& c = *FConnection.d;
    QList<ErrorRecord> records = ReadDiagnostics(handleType, handle);
    if (FStmtKept) {
        // Whatever the failure left in the driver's state of the statement, the next run starts from a new one.
        c.DropKept(FStmt);
        // DropKept has freed the handle; without this FreeStatement would use it again.
        FStmt = SQL_NULL_HSTMT;
    }
    FreeStatement();
    FDone = true;
    if (FWrapOpen) {
        FWrapOpen = false;
        if (c.Connected) {
            SQLEndTran(SQL_HANDLE_DBC, c.Dbc, SQL_ROLLBACK);
            try {
                c.SetAutoCommit(true);
            } catch (...) {
                // Cleanup while unwinding or in a destructor must not throw; its failure has nowhere to go.
            }
        }
    }
    c.RaiseRecords(std::move(records));
}

namespace {

// One parameter in the form SQLBindParameter takes. Data holds the bytes in the layout CType
// names. Indicator holds the length in bytes, SQL_NTS for text that ends at its terminator, or
// SQL_NULL_DATA; for the fixed-size types it stays 0 and does not matter.
struct BoundValue {
    SQLSMALLINT CType = SQL_C_WCHAR;
    SQLSMALLINT SqlType = SQL_WVARCHAR;
    SQLULEN ColumnSize = 1;
    SQLSMALLINT Digits = 0;
    QByteArray Data;
    SQLLEN Indicator = 0;
};

// The type to declare for a null, whose value has none of its own. The one-byte integers go as
// SMALLINT, and a type not listed goes as wide text.
SQLSMALLINT SqlTypeOf(DataType t)
{
    switch (t) {
    case DataType::SmallInt:
    case DataType::TinyInt:
    case DataType::UnsignedTinyInt:
        return SQL_SMALLINT;
    case DataType::Integer:
        return SQL_INTEGER;
    case DataType::BigInt:
        return SQL_BIGINT;
    case DataType::Boolean:
        return SQL_BIT;
    case DataType::Single:
    case DataType::Double:
        return SQL_DOUBLE;
    case DataType::Currency:
    case DataType::Decimal:
    case DataType::Numeric:
        return SQL_NUMERIC;
    case DataType::Date:
    case DataType::DBDate:
    case DataType::DBTime:
    case DataType::DBTimeStamp:
        return SQL_TYPE_TIMESTAMP;
    case DataType::Binary:
    case DataType::VarBinary:
    case DataType::LongVarBinary:
        return SQL_VARBINARY;
    default:
        return SQL_WVARCHAR;
    }
}

// Chooses the binding from the value held, not from the declared type; the declared type counts
// for nulls and Booleans. The result owns its bytes, which the caller must keep in place until the
// statement has run.
BoundValue Bind(const Parameter& p)
{
    BoundValue b;
    const Variant& v = p.Value;
    switch (v.Type()) {
    case VarType::Empty:
    case VarType::Null:
        b.SqlType = SqlTypeOf(p.Type);
        b.CType = SQL_C_WCHAR;
        // Two zero bytes give the binding a real buffer; with SQL_NULL_DATA the driver does not
        // read a value from it.
        b.Data = QByteArray(2, '\0');
        b.Indicator = SQL_NULL_DATA;
        if (b.SqlType == SQL_NUMERIC) {
            b.ColumnSize = p.Precision > 0 ? SQLULEN(p.Precision) : 18;
            b.Digits = SQLSMALLINT(p.NumericScale);
        } else if (b.SqlType == SQL_TYPE_TIMESTAMP) {
            // 23 is the length of "yyyy-mm-dd hh:mm:ss.fff", and 3 its decimals.
            b.ColumnSize = 23;
            b.Digits = 3;
        }
        return b;
    case VarType::Boolean: {
        const qint32 i = v.ToBool() ? 1 : 0;
        b.CType = SQL_C_SLONG;
        // Sent as a bit when the parameter is declared Boolean, and as the integer 0 or 1
        // otherwise, so that it can meet an integer column.
        b.SqlType = p.Type == DataType::Boolean ? SQL_BIT : SQL_INTEGER;
        b.Data = QByteArray(reinterpret_cast<const char*>(&i), sizeof(i));
        b.ColumnSize = 10;
        return b;
    }
    case VarType::SmallInt:
    case VarType::Integer:
    case VarType::Int64: {
        const qint64 i = v.ToInt64();
        b.CType = SQL_C_SBIGINT;
        // The narrowest type that holds the value: 5 goes as INTEGER and 3000000000 as BIGINT. The
        // size of the Variant's own type is not considered. On a kept statement, passing from one
        // to the other causes a new binding.
        b.SqlType = (i >= -2147483648LL && i <= 2147483647LL) ? SQL_INTEGER : SQL_BIGINT;
        if (b.SqlType == SQL_INTEGER) {
            const qint32 small = qint32(i);
            b.CType = SQL_C_SLONG;
            b.Data = QByteArray(reinterpret_cast<const char*>(&small), sizeof(small));
        } else {
            b.Data = QByteArray(reinterpret_cast<const char*>(&i), sizeof(i));
        }
        b.ColumnSize = 19;
        return b;
    }
    case VarType::Double: {
        const double x = v.ToDouble();
        b.CType = SQL_C_DOUBLE;
        b.SqlType = SQL_DOUBLE;
        b.Data = QByteArray(reinterpret_cast<const char*>(&x), sizeof(x));
        b.ColumnSize = 15;
        return b;
    }
    case VarType::Currency:
    case VarType::Decimal: {
        // Exact: the decimal text goes to the driver as it is.
        const QString text = v.ToDecimalText();
        b.CType = SQL_C_CHAR;
        b.SqlType = SQL_NUMERIC;
        b.Data = text.toLatin1();
        b.Data.append('\0');
        b.Indicator = SQL_NTS;
        // Precision and scale are counted from the text. "-12.50" has 4 digits and 2 of them after
        // the point, so it is declared NUMERIC(4,2); "7" is NUMERIC(1,0).
        const int point = text.indexOf(u'.');
        int digits = 0;
        for (QChar c : text)
            if (c.isDigit())
                ++digits;
        b.Digits = SQLSMALLINT(point < 0 ? 0 : text.size() - point - 1);
        b.ColumnSize = SQLULEN(qMax(digits, 1));
        return b;
    }
    case VarType::Date: {
        SQL_TIMESTAMP_STRUCT ts{};
        int y, m, dd, h, n, s, ms;
        DecodeDateTime(v.ToDateTime(), y, m, dd, h, n, s, ms);
        ts.year = SQLSMALLINT(y);
        ts.month = SQLUSMALLINT(m);
        ts.day = SQLUSMALLINT(dd);
        ts.hour = SQLUSMALLINT(h);
        ts.minute = SQLUSMALLINT(n);
        ts.second = SQLUSMALLINT(s);
        // ODBC gives the fraction of a second in nanoseconds: 250 ms become 250000000.
        ts.fraction = SQLUINTEGER(ms) * 1000000u;
        b.CType = SQL_C_TYPE_TIMESTAMP;
        b.SqlType = SQL_TYPE_TIMESTAMP;
        b.Data = QByteArray(reinterpret_cast<const char*>(&ts), sizeof(ts));
        b.ColumnSize = 23;
        b.Digits = 3;
        return b;
    }
    case VarType::Bytes: {
        b.CType = SQL_C_BINARY;
        b.SqlType = SQL_VARBINARY;
        b.Data = v.ToBytes();
        // Taken before the filler byte is added below, so an empty value is still sent with length
        // 0 while its buffer is not empty.
        b.Indicator = b.Data.size();
        b.ColumnSize = SQLULEN(qMax<qsizetype>(b.Data.size(), 1));
        if (b.Data.isEmpty())
            b.Data = QByteArray(1, '\0');
        return b;
    }
    default: {
        const QString s = v.ToString();
        b.CType = SQL_C_WCHAR;
        b.SqlType = s.size() > 4000 ? SQL_WLONGVARCHAR : SQL_WVARCHAR;
        // Copies the UTF-16 units with their terminator. "hola" takes 10 bytes, with 8 in the
        // indicator, which leaves the terminator out, and a column size of 4 characters.
        b.Data = QByteArray(reinterpret_cast<const char*>(s.utf16()), (s.size() + 1) * 2);
        b.Indicator = SQLLEN(s.size()) * 2;
        b.ColumnSize = SQLULEN(qMax<qsizetype>(s.size(), 1));
        return b;
    }
    }
}

// Counts the lexer's Parameter tokens, not question marks in the raw text. ExecuteNextStep calls
// it when the step does not bring its own count.
int CountMarkers(const QString& sql)
{
    int n = 0;
    for (const Token& t : Tokenize(sql))
        if (t.Kind == TokenKind::Parameter)
            ++n;
    return n;
}

}  // namespace

// Sends the next step to the server. False means there are no steps left; true leaves an executed
// statement in FStmt for Examine; a failure raises. Preparation follows a fixed order: variables
// put into the text, wrapping transaction opened, statement obtained, parameters bound.
bool ResultStream::ExecuteNextStep()
{
    Connection::Impl& c = *FConnection.d;
    if (FStep >= FSteps.size())
        return false;
    // The position moves on before the step runs, so a step that fails is not run a second time.
    const PgStep step = FSteps.at(FStep++);
    FHidden = step.Hidden;
    FCapture = step.CaptureVariable;
    QString sql = step.Sql;
    // Variables captured by earlier steps go in as literals. The text then differs from run to
    // run, which is why Run does not keep such a step prepared.
    if (c.Server == Backend::PostgreSQL && step.MayHoldVariables && sql.contains(u'@'))
        sql = SubstituteVariables(sql, FVariables);

    // The transaction waits for the first step that is not hidden; hidden steps before it run
    // under autocommit.
    if (FWrap && !FWrapOpen && !FHidden) {
        c.SetAutoCommit(false);
        FWrapOpen = true;
    }
    if (FKeep) {
        SQLSMALLINT failedType = SQL_HANDLE_DBC;
        SQLHANDLE failed = c.Dbc;
        FStmt = c.KeptStatementFor(sql, failedType, failed);
        if (FStmt == SQL_NULL_HSTMT) {
            // FStmtKept is still false at this point, so Fail frees this handle instead of looking
            // for it among the kept ones.
            if (failedType == SQL_HANDLE_STMT) {
                // Not kept: freed as a statement of this run once its diagnostics are read.
                FStmt = static_cast<SQLHSTMT>(failed);
            }
            Fail(failedType, failed);
        }
        FStmtKept = true;
    } else if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_STMT, c.Dbc, &FStmt))) {
        FStmt = SQL_NULL_HSTMT;
        Fail(SQL_HANDLE_DBC, c.Dbc);
    }
    // Set again on each run, because a kept statement still has the timeout of its previous one.
    if (c.CommandTimeout >= 0)
        SQLSetStmtAttr(FStmt, SQL_ATTR_QUERY_TIMEOUT, reinterpret_cast<SQLPOINTER>(SQLULEN(c.CommandTimeout)), 0);

    // A rewritten step comes with its markers counted (a variable's value put in is a literal: it adds none).
    const int markers = c.Server == Backend::PostgreSQL || !FParameters.isEmpty()
                            ? (step.ParameterMarkers >= 0 ? step.ParameterMarkers : CountMarkers(sql))
                            : 0;
    if (markers > 0) {
        // The steps take their values from one list, in order: if the first has 2 markers, the
        // second starts at the third value. Too few values raise before the statement is sent.
        if (FNextParameter + markers > FParameters.size()) {
            FreeStatement();
            FDone = true;
            RaiseAdoError(hr::BadArguments, QStringLiteral("ADODB.Command"),
                          QStringLiteral("Faltan valores para uno o más parámetros requeridos."));
        }
        Connection::Impl::KeptStatement* entry = FStmtKept ? c.KeptEntry(FStmt) : nullptr;
        std::vector<Connection::Impl::KeptParameter>* kept = entry ? &entry->Parameters : nullptr;
        // The first run creates empty entries, which the comparison below sees as not bound. On
        // later runs the text, and with it the number of markers, is the same.
        if (kept)
            kept->resize(size_t(markers));
        else {
            // The driver keeps the address of each indicator until the statement runs. Without
            // this reservation push_back could move the earlier ones and leave the driver with
            // stale addresses.
            FBuffers.reserve(size_t(markers));
            FIndicators.reserve(size_t(markers));
        }
        for (int k = 0; k < markers; ++k) {
            BoundValue b = Bind(FParameters.at(FNextParameter++));
            if (kept) {
                Connection::Impl::KeptParameter& kp = (*kept)[size_t(k)];
                const SQLLEN size = SQLLEN(b.Data.size());
                // "ab" followed by "cd" is just copied over. "ab" followed by "abc" has another
                // column size, so it gets a new buffer and a new binding.
                if (kp.Data && kp.CType == b.CType && kp.SqlType == b.SqlType && kp.ColumnSize == b.ColumnSize &&
                    kp.Digits == b.Digits && size <= kp.Capacity) {
                    std::memcpy(kp.Data.get(), b.Data.constData(), size_t(size));
                    *kp.Indicator = b.Indicator;
                    continue;
                }
                kp = Connection::Impl::KeptParameter{b.CType,
                                                     b.SqlType,
                                                     b.ColumnSize,
                                                     b.Digits,
                                                     size,
                                                     std::make_unique<char[]>(size_t(size)),
                                                     std::make_unique<SQLLEN>(b.Indicator)};
                std::memcpy(kp.Data.get(), b.Data.constData(), size_t(size));
                const SQLRETURN rc = SQLBindParameter(FStmt, SQLUSMALLINT(k + 1), SQL_PARAM_INPUT, b.CType, b.SqlType,
                                                      b.ColumnSize, b.Digits, kp.Data.get(), size, kp.Indicator.get());
                if (!SQL_SUCCEEDED(rc)) {
                    // The new buffer was not accepted by the driver, so it must not pass for a
                    // bound one. Fail then drops the whole kept statement.
                    kp = Connection::Impl::KeptParameter{};
                    Fail(SQL_HANDLE_STMT, FStmt);
                }
                continue;
            }
            FBuffers.push_back(b.Data);
            FIndicators.push_back(b.Indicator);
            const SQLRETURN rc =
                SQLBindParameter(FStmt, SQLUSMALLINT(k + 1), SQL_PARAM_INPUT, b.CType, b.SqlType, b.ColumnSize,
                                 b.Digits, FBuffers.back().data(), SQLLEN(FBuffers.back().size()), &FIndicators.back());
            if (!SQL_SUCCEEDED(rc))
                Fail(SQL_HANDLE_STMT, FStmt);
        }
    }
    const SQLRETURN rc =
        FStmtKept ? SQLExecute(FStmt) : SQLExecDirectW(FStmt, const_cast<SQLWCHAR*>(WText(sql)), SQL_NTS);
    // ODBC 3 gives SQL_NO_DATA for an UPDATE or DELETE that touched no rows. That is a success.
    if (rc == SQL_NO_DATA) {
        FStmtHasResult = true;
        return true;
    }
    if (!SQL_SUCCEEDED(rc))
        Fail(SQL_HANDLE_STMT, FStmt);
    FStmtHasResult = true;
    return true;
}

// Moves to the next result worth showing: a set of columns or a row count. It first asks the
// current statement for more results and, when it has none, runs the next step. False means the
// batch is finished and its wrapping transaction committed. Moving on discards rows of the current
// result that were not fetched.
bool ResultStream::NextResult()
{
    if (FDone)
        return false;
    // Parameters are written (and statements run) in the C number form, whatever the desktop's locale.
    TFormaNumericaC numeros;
    FColumns.clear();
    FSqlTypes.clear();
    FRowCount = -1;
    while (true) {
        if (FStmt != SQL_NULL_HSTMT && FStmtHasResult) {
            // The next result may have other columns, so the driver must let go of the present
            // buffers first.
            UnbindColumns();
            const SQLRETURN rc = SQLMoreResults(FStmt);
            if (rc == SQL_NO_DATA) {
                // This statement is used up; control falls through to the next step below.
                FreeStatement();
            } else if (!SQL_SUCCEEDED(rc)) {
                Fail(SQL_HANDLE_STMT, FStmt);
            } else if (Examine()) {
                return true;
            } else {
                continue;
            }
        }
        if (!ExecuteNextStep()) {
            // Set before the commit, so that if it raises the destructor does not go through the
            // steps again.
            FDone = true;
            EndWrapper(true);
            return false;
        }
        if (Examine())
            return true;
    }
}

// Looks at the result the statement stands on and says whether the caller should see it. Column
// results are described and bound here, ready for FetchRow. A hidden step is not shown, but may
// leave its value in a variable.
bool ResultStream::Examine()
{
    SQLSMALLINT cols = 0;
    if (!SQL_SUCCEEDED(SQLNumResultCols(FStmt, &cols)))
        cols = 0;
    if (FHidden) {
        if (!FCapture.isEmpty() && cols > 0) {
            ReadColumns(cols);
            QList<Variant> row;
            // The variable takes the first column of the first row and becomes NULL when there is
            // no row. A 42 is stored as the text 42, ready to go into later steps.
            Variant value = Variant::Null();
            if (FetchRow(row) && !row.isEmpty())
                value = row.first();
            FVariables.insert(FCapture, SqlLiteral(value));
            // The hidden step's columns must not be seen as those of the next result shown.
            FColumns.clear();
            FSqlTypes.clear();
        }
        return false;
    }
    if (cols > 0) {
        Connection::Impl& c = *FConnection.d;
        Connection::Impl::KeptStatement* kept = FStmtKept ? c.KeptEntry(FStmt) : nullptr;
        // A repeated run of a kept statement skips the describe calls. The description is copied
        // but the buffers are bound anew, as they belong to this stream and not to the statement.
        if (kept && kept->Described && kept->DescribedBase == c.DescribeBaseColumns &&
            kept->Columns.size() == size_t(cols)) {
            FColumns = kept->Columns;
            FSqlTypes = kept->SqlTypes;
            FColumnSizes = kept->ColumnSizes;
            BindColumns();
            return true;
        }
        ReadColumns(cols);
        if (kept) {
            kept->Described = true;
            kept->DescribedBase = c.DescribeBaseColumns;
            kept->Columns = FColumns;
            kept->SqlTypes = FSqlTypes;
            kept->ColumnSizes = FColumnSizes;
        }
        return true;
    }
    SQLLEN count = -1;
    if (!SQL_SUCCEEDED(SQLRowCount(FStmt, &count)))
        count = -1;
    // Statements that report no count, such as DDL usually, give nothing to show, and NextResult
    // goes on. A count of 0 is a result.
    if (count < 0)
        return false;
    FRowCount = count;
    return true;
}

namespace {

// Maps the ODBC type of a column to the platform's data type. Money columns arrive as decimals and
// are told apart by their type name. Dates and times are accepted under both their ODBC 2 and ODBC
// 3 codes, and an unknown type is treated as wide text.
DataType AdoType(SQLSMALLINT sqlType, const QString& typeName)
{
    const QString tn = typeName.toLower();
    switch (sqlType) {
    case SQL_CHAR:
        return DataType::Char;
    case SQL_WCHAR:
        return DataType::WChar;
    case SQL_VARCHAR:
        return DataType::VarChar;
    case SQL_WVARCHAR:
        return DataType::VarWChar;
    case SQL_LONGVARCHAR:
        return DataType::LongVarChar;
    case SQL_WLONGVARCHAR:
        return DataType::LongVarWChar;
    case SQL_DECIMAL:
    case SQL_NUMERIC:
        if (tn == u"money" || tn == u"smallmoney")
            return DataType::Currency;
        return DataType::Numeric;
    case SQL_SMALLINT:
        return DataType::SmallInt;
    case SQL_INTEGER:
        return DataType::Integer;
    case SQL_TINYINT:
        return DataType::UnsignedTinyInt;
    case SQL_BIGINT:
        return DataType::BigInt;
    case SQL_BIT:
        return DataType::Boolean;
    case SQL_REAL:
        return DataType::Single;
    case SQL_FLOAT:
    case SQL_DOUBLE:
        return DataType::Double;
    case SQL_TYPE_DATE:
    case SQL_DATE:
        return DataType::DBDate;
    case SQL_TYPE_TIME:
    case SQL_TIME:
        return DataType::DBTime;
    case SQL_TYPE_TIMESTAMP:
    case SQL_TIMESTAMP:
        return DataType::DBTimeStamp;
    case SQL_BINARY:
        return DataType::Binary;
    case SQL_VARBINARY:
        return DataType::VarBinary;
    case SQL_LONGVARBINARY:
        return DataType::LongVarBinary;
    case SQL_GUID:
        return DataType::GUID;
    default:
        return DataType::VarWChar;
    }
}

// Size in bytes of the types whose size does not depend on the column. 0 means variable:
// ReadColumns then takes the size the driver declares, and marks the column as fixed just for the
// CHAR and BINARY kinds.
int FixedSize(DataType t)
{
    switch (t) {
    case DataType::SmallInt:
        return 2;
    case DataType::Integer:
        return 4;
    case DataType::BigInt:
        return 8;
    case DataType::UnsignedTinyInt:
    case DataType::TinyInt:
        return 1;
    case DataType::Boolean:
        return 2;
    case DataType::Single:
        return 4;
    case DataType::Double:
    case DataType::Currency:
        return 8;
    case DataType::Numeric:
    case DataType::Decimal:
        return 19;
    case DataType::DBDate:
    case DataType::DBTime:
    case DataType::DBTimeStamp:
        return 16;
    case DataType::GUID:
        return 16;
    default:
        return 0;
    }
}

bool IsLong(DataType t)
{
    return t == DataType::LongVarChar || t == DataType::LongVarWChar || t == DataType::LongVarBinary;
}

// A fetched timestamp as the platform's date (nanoseconds rounded to milliseconds, as its dates keep them).
Variant TimestampValue(const SQL_TIMESTAMP_STRUCT& ts, const FieldDef& def)
{
    TDateTime value = 0;
    // Adding half a millisecond before the division rounds: 123456789 ns give 123 ms, and
    // 123500000 ns give 124.
    int ms = int((ts.fraction + 500000u) / 1000000u);
    int sec = ts.second;
    // 999600000 ns round to 1000 ms. Holding them at 999 avoids a carry that could run on into the
    // minute, the day or the year.
    if (ms >= 1000) {
        ms = 999;
    }
    if (!TryEncodeDateTime(ts.year, ts.month, ts.day, ts.hour, ts.minute, sec, ms, value))
        RaiseAdoError(hr::CantConvertValue, SqlServerProviderSource(),
                      QStringLiteral("La fecha %1-%2-%3 de la columna %4 está fuera del rango admitido.")
                          .arg(ts.year)
                          .arg(ts.month)
                          .arg(ts.day)
                          .arg(def.Name));
    return Variant::FromDateTime(value);
}

}  // namespace

// Describes the columns of the current result and ends by binding them. The three lists it fills
// run in parallel, one entry per column: the definition, the ODBC type and the raw size. ODBC
// numbers columns from 1 and the lists from 0.
void ResultStream::ReadColumns(SQLSMALLINT count)
{
    FColumns.clear();
    FSqlTypes.clear();
    FColumnSizes.clear();
    FColumns.reserve(size_t(count));
    for (SQLUSMALLINT i = 1; i <= SQLUSMALLINT(count); ++i) {
        SQLWCHAR name[256] = {0};
        SQLSMALLINT nameLen = 0, sqlType = 0, digits = 0, nullable = SQL_NULLABLE_UNKNOWN;
        SQLULEN size = 0;
        if (!SQL_SUCCEEDED(SQLDescribeColW(FStmt, i, name, SQLSMALLINT(sizeof(name) / sizeof(name[0])), &nameLen,
                                           &sqlType, &size, &digits, &nullable)))
            Fail(SQL_HANDLE_STMT, FStmt);
        FieldDef def;
        // The driver may report the full length of a name it had to cut, so it is limited to what
        // the buffer holds.
        def.Name = FromWText(name, qMin<qsizetype>(nameLen, 255));
        SQLWCHAR text[256] = {0};
        SQLSMALLINT textLen = 0;
        QString typeName;
        // Here the length comes in bytes, not in characters as in SQLDescribeColW, hence the
        // division.
        if (SQL_SUCCEEDED(SQLColAttributeW(FStmt, i, SQL_DESC_TYPE_NAME, text, sizeof(text), &textLen, nullptr)))
            typeName = FromWText(text, qMin<qsizetype>(textLen / qsizetype(sizeof(SQLWCHAR)), 255));
        // Stays unknown when the base columns are not asked for or the driver does not answer; the
        // column is then marked UnknownUpdatable.
        SQLLEN updatable = SQL_ATTR_READWRITE_UNKNOWN;
        if (FConnection.d->DescribeBaseColumns) {
            textLen = 0;
            if (SQL_SUCCEEDED(
                    SQLColAttributeW(FStmt, i, SQL_DESC_BASE_TABLE_NAME, text, sizeof(text), &textLen, nullptr)))
                def.BaseTableName = FromWText(text, qMin<qsizetype>(textLen / qsizetype(sizeof(SQLWCHAR)), 255));
            textLen = 0;
            if (SQL_SUCCEEDED(
                    SQLColAttributeW(FStmt, i, SQL_DESC_BASE_COLUMN_NAME, text, sizeof(text), &textLen, nullptr)))
                def.BaseColumnName = FromWText(text, qMin<qsizetype>(textLen / qsizetype(sizeof(SQLWCHAR)), 255));
            SQLColAttributeW(FStmt, i, SQL_DESC_UPDATABLE, nullptr, 0, nullptr, &updatable);
        }

        def.Type = AdoType(sqlType, typeName);
        // PostgreSQL has no national character types: its Unicode driver reports every text column as one, where
        // SQL Server reports CHAR/VARCHAR as what they are.
        if (FConnection.d->Server == Backend::PostgreSQL) {
            if (def.Type == DataType::WChar)
                def.Type = DataType::Char;
            else if (def.Type == DataType::VarWChar)
                def.Type = DataType::VarChar;
            else if (def.Type == DataType::LongVarWChar)
                def.Type = DataType::LongVarChar;
        }
        const int fixed = FixedSize(def.Type);
        // An unbounded column can declare a size larger than an int holds; it is cut to
        // 0x7FFFFFFF.
        def.DefinedSize = fixed > 0 ? fixed : int(qMin<SQLULEN>(size, 0x7FFFFFFF));
        if (def.Type == DataType::Numeric || def.Type == DataType::Decimal || def.Type == DataType::Currency) {
            def.Precision = int(size);
            def.NumericScale = digits;
        } else if (def.Type == DataType::DBTimeStamp) {
            def.Precision = 23;
            def.NumericScale = 3;
        } else if (fixed > 0) {
            def.Precision = int(size);
        }
        int attrs = 0;
        // A column whose nullability the driver does not know counts as nullable.
        if (nullable != SQL_NO_NULLS)
            attrs |= FieldAttr::IsNullable | FieldAttr::MayBeNull;
        if (updatable == SQL_ATTR_WRITE)
            attrs |= FieldAttr::Updatable;
        else if (updatable == SQL_ATTR_READWRITE_UNKNOWN)
            attrs |= FieldAttr::UnknownUpdatable;
        if (fixed > 0 || def.Type == DataType::Char || def.Type == DataType::WChar || def.Type == DataType::Binary)
            attrs |= FieldAttr::Fixed;
        if (IsLong(def.Type))
            attrs |= FieldAttr::Long;
        def.Attributes = attrs;
        FColumns.push_back(def);
        FSqlTypes.push_back(sqlType);
        // Kept as the driver gave it: BindColumns needs the declared length, which DefinedSize
        // replaces for fixed types and cuts for very large ones.
        FColumnSizes.push_back(size);
    }
    BindColumns();
}

namespace {

// Rows of one block and the most memory its buffers may take.
constexpr SQLULEN MaxBlockRows = 128;
// A row of four integers takes 4 x (8 + 8) = 64 bytes; 4096 rows would fit, and MaxBlockRows cuts
// them to 128. One 4000-character text fetched as UTF-8 takes 24009 bytes, so a block has 10 rows.
constexpr SQLLEN BlockBudget = 256 * 1024;
// Longest text column read into a bound buffer (characters); longer or unbounded ones are read cell by cell.
constexpr SQLULEN MaxBoundText = 4000;
// A column left unbound: read cell by cell (SQLGetData) once its row is fetched.
constexpr SQLSMALLINT Unbound = 0;

}  // namespace

// Gives the driver buffers to fill with a block of rows at each fetch, which saves a call per
// cell. Where that cannot be done it leaves FBlockCapacity at 0, and FetchRow then reads cell by
// cell. A failure to bind is therefore not an error.
void ResultStream::BindColumns()
{
    UnbindColumns();
    std::vector<BoundColumn> bound(FColumns.size());
    SQLLEN rowBytes = 0;
    bool anyUnbound = false;
    // A column that fits no fixed buffer is left unbound: where the driver reads it beside bound columns, the
    // others are still bound and the rows fetched one at a time; otherwise the whole row is read cell by cell.
    const auto leaveUnbound = [&](BoundColumn& b) {
        b.CType = Unbound;
        anyUnbound = true;
        return FConnection.d->GetDataBesideBound;
    };
    for (size_t i = 0; i < FColumns.size(); ++i) {
        BoundColumn& b = bound[i];
        switch (FColumns[i].Type) {
        case DataType::SmallInt:
        case DataType::Integer:
        case DataType::BigInt:
        case DataType::TinyInt:
        case DataType::UnsignedTinyInt:
            // Integers of whatever size are fetched as 64 bits; CellValue brings them back to the
            // column's own type.
            b.CType = SQL_C_SBIGINT;
            b.Width = sizeof(qint64);
            break;
        case DataType::Boolean:
            b.CType = SQL_C_BIT;
            b.Width = 1;
            break;
        case DataType::Single:
        case DataType::Double:
            b.CType = SQL_C_DOUBLE;
            b.Width = sizeof(double);
            break;
        case DataType::Numeric:
        case DataType::Decimal:
        case DataType::Currency:
            b.CType = SQL_C_CHAR;
            // Numbers come as decimal text, which keeps them exact.
            b.Width = 128;
            break;
        case DataType::DBDate:
        case DataType::DBTime:
        case DataType::DBTimeStamp:
            if (FSqlTypes[i] == SQL_TYPE_TIME || FSqlTypes[i] == SQL_TIME) {
                b.CType = SQL_C_TYPE_TIME;
                b.Width = sizeof(SQL_TIME_STRUCT);
            } else {
                b.CType = SQL_C_TYPE_TIMESTAMP;
                b.Width = sizeof(SQL_TIMESTAMP_STRUCT);
            }
            break;
        case DataType::Char:
        case DataType::VarChar:
        case DataType::WChar:
        case DataType::VarWChar:
            // A declared size of 0 means that the driver gave no length, so no buffer could be
            // known to suffice.
            if (FColumnSizes[i] == 0 || FColumnSizes[i] > MaxBoundText) {
                if (!leaveUnbound(b))
                    return;
                continue;
            }
            if (FConnection.d->TextAsUtf8) {
                // The server's bytes: room for whatever the UTF-16 buffer below holds (two units per character,
                // each at most three bytes of UTF-8) and the terminator.
                b.CType = SQL_C_CHAR;
                b.Utf8Text = true;
                // For a column of 10 characters, Units is 20 and the buffer 61 bytes. Units lets
                // CellValue refuse the same texts that the wide buffer would not hold.
                b.Units = qsizetype(FColumnSizes[i] * 2);
                b.Width = SQLLEN(FColumnSizes[i] * 6 + 1);
                break;
            }
            // Room for every character as a surrogate pair and the terminator.
            b.CType = SQL_C_WCHAR;
            b.Width = SQLLEN((FColumnSizes[i] * 2 + 1) * sizeof(SQLWCHAR));
            break;
        default:
            if (!leaveUnbound(b))
                return;
            continue;
        }
        rowBytes += b.Width + SQLLEN(sizeof(SQLLEN));
    }
    // No column can be bound, so there is nothing to gain from a block.
    if (bound.empty() || rowBytes == 0)
        return;
    // With an unbound column the block is one row, because SQLGetData reads from the current row
    // and a larger block would need positioning on each one.
    const SQLULEN rows =
        anyUnbound ? 1 : qBound<SQLULEN>(1, SQLULEN(BlockBudget / qMax<SQLLEN>(rowBytes, 1)), MaxBlockRows);
    for (BoundColumn& b : bound) {
        if (b.CType == Unbound)
            continue;
        // One array per column, with the cell of row r at r times the width; this is the layout
        // SQL_BIND_BY_COLUMN announces below.
        b.Data.reset(new char[size_t(b.Width) * rows]);
        b.Indicators.reset(new SQLLEN[rows]);
    }
    FRowStatus.reset(new SQLUSMALLINT[rows]);
    // The driver writes the number of rows fetched straight into FBlockRows and the state of each
    // row into FRowStatus, so both must stay in place while they are bound.
    bool ok = SQL_SUCCEEDED(SQLSetStmtAttr(FStmt, SQL_ATTR_ROW_BIND_TYPE,
                                           reinterpret_cast<SQLPOINTER>(SQLULEN(SQL_BIND_BY_COLUMN)), 0)) &&
              SQL_SUCCEEDED(SQLSetStmtAttr(FStmt, SQL_ATTR_ROW_ARRAY_SIZE, reinterpret_cast<SQLPOINTER>(rows), 0)) &&
              SQL_SUCCEEDED(SQLSetStmtAttr(FStmt, SQL_ATTR_ROWS_FETCHED_PTR, &FBlockRows, 0)) &&
              SQL_SUCCEEDED(SQLSetStmtAttr(FStmt, SQL_ATTR_ROW_STATUS_PTR, FRowStatus.get(), 0));
    for (size_t i = 0; ok && i < bound.size(); ++i)
        ok = bound[i].CType == Unbound ||
             SQL_SUCCEEDED(SQLBindCol(FStmt, SQLUSMALLINT(i + 1), bound[i].CType, bound[i].Data.get(), bound[i].Width,
                                      bound[i].Indicators.get()));
    // Stored before `ok` is tested, because UnbindColumns undoes the driver's settings just when
    // FBlockCapacity is above 0.
    FBound = std::move(bound);
    FBlockCapacity = rows;
    if (!ok)
        UnbindColumns();
}

// Takes the addresses away from the driver first and then frees the buffers; in the other order
// the driver would hold pointers to freed memory. The block size returns to 1, which reading cell
// by cell relies on. When nothing is bound no driver call is made.
void ResultStream::UnbindColumns()
{
    if (FBlockCapacity > 0 && FStmt != SQL_NULL_HSTMT) {
        SQLFreeStmt(FStmt, SQL_UNBIND);
        SQLSetStmtAttr(FStmt, SQL_ATTR_ROW_ARRAY_SIZE, reinterpret_cast<SQLPOINTER>(SQLULEN(1)), 0);
        SQLSetStmtAttr(FStmt, SQL_ATTR_ROWS_FETCHED_PTR, nullptr, 0);
        SQLSetStmtAttr(FStmt, SQL_ATTR_ROW_STATUS_PTR, nullptr, 0);
    }
    FBound.clear();
    FRowStatus.reset();
    FBlockCapacity = FBlockRows = FBlockNext = 0;
    FBlockEnd = false;
}

namespace {

// A cell longer than its column's declared size cannot be told apart from a cut one: it is refused.
[[noreturn]] void RaiseLongerThanDeclared(const FieldDef& def)
{
    RaiseAdoError(hr::CantConvertValue, SqlServerProviderSource(),
                  QStringLiteral("El valor de la columna %1 es más largo que su tamaño declarado.").arg(def.Name));
}

}  // namespace

// Reads one cell from the bound block, given its column and its row within the block. The values
// must match those ReadValue gives for the same types, as a result may be read by either road.
Variant ResultStream::CellValue(size_t column, SQLULEN row) const
{
    const BoundColumn& b = FBound[column];
    const FieldDef& def = FColumns[column];
    const SQLLEN ind = b.Indicators[row];
    if (ind == SQL_NULL_DATA)
        return Variant::Null();
    const char* cell = b.Data.get() + size_t(b.Width) * row;
    if (b.Utf8Text) {
        // One byte of the width is the terminator's. A longer length, or an unknown one, means the
        // text was cut.
        if (ind == SQL_NO_TOTAL || ind > b.Width - 1)
            RaiseLongerThanDeclared(def);
        QString out = QString::fromUtf8(cell, qsizetype(ind));
        if (out.size() > b.Units)
            RaiseLongerThanDeclared(def);
        return Variant(out);
    }
    switch (b.CType) {
    case SQL_C_SBIGINT: {
        qint64 v = 0;
        // Copied instead of read through a pointer, because the buffer is an array of char and not
        // an object of this type.
        std::memcpy(&v, cell, sizeof(v));
        if (def.Type == DataType::BigInt)
            return Variant(v);
        if (def.Type == DataType::SmallInt)
            return Variant::FromSmallInt(qint16(v));
        return Variant(int(v));
    }
    case SQL_C_BIT:
        return Variant(*cell != 0);
    case SQL_C_DOUBLE: {
        double v = 0;
        std::memcpy(&v, cell, sizeof(v));
        return Variant(v);
    }
    case SQL_C_CHAR: {
        // The indicator gives the length; a cut value (longer than the buffer) ends at the terminator.
        const qsizetype length =
            ind >= 0 && ind < b.Width ? qsizetype(ind) : qsizetype(qstrnlen(cell, size_t(b.Width)));
        const QString text = QString::fromLatin1(cell, length).trimmed();
        if (def.Type == DataType::Currency)
            return Variant(Currency::Parse(text));
        return Variant::FromDecimal(text);
    }
    case SQL_C_TYPE_TIME: {
        SQL_TIME_STRUCT t{};
        std::memcpy(&t, cell, sizeof(t));
        return Variant::FromDateTime(EncodeTime(t.hour, t.minute, t.second, 0));
    }
    case SQL_C_TYPE_TIMESTAMP: {
        SQL_TIMESTAMP_STRUCT ts{};
        std::memcpy(&ts, cell, sizeof(ts));
        return TimestampValue(ts, def);
    }
    default: {
        // The indicator and the width are in bytes, and one character of the width is the
        // terminator's. The division below turns bytes into characters.
        if (ind == SQL_NO_TOTAL || ind > b.Width - SQLLEN(sizeof(SQLWCHAR)))
            RaiseLongerThanDeclared(def);
        QString out(qsizetype(ind / SQLLEN(sizeof(SQLWCHAR))), Qt::Uninitialized);
        std::memcpy(out.data(), cell, size_t(out.size()) * sizeof(SQLWCHAR));
        return Variant(out);
    }
    }
}

// Reads one cell of the current row directly from the driver with SQLGetData. It serves columns
// left unbound and whole rows when nothing is bound. Each type checks the indicator for null
// before using the value. Long binaries and texts are read in pieces until the driver says the
// last one has come.
Variant ResultStream::ReadValue(SQLUSMALLINT column, const FieldDef& def, SQLSMALLINT sqlType)
{
    SQLLEN ind = 0;
    switch (def.Type) {
    case DataType::SmallInt:
    case DataType::Integer:
    case DataType::BigInt:
    case DataType::TinyInt:
    case DataType::UnsignedTinyInt: {
        qint64 v = 0;
        if (!SQL_SUCCEEDED(SQLGetData(FStmt, column, SQL_C_SBIGINT, &v, sizeof(v), &ind)))
            Fail(SQL_HANDLE_STMT, FStmt);
        if (ind == SQL_NULL_DATA)
            return Variant::Null();
        if (def.Type == DataType::BigInt)
            return Variant(v);
        if (def.Type == DataType::SmallInt)
            return Variant::FromSmallInt(qint16(v));
        return Variant(int(v));
    }
    case DataType::Boolean: {
        unsigned char v = 0;
        if (!SQL_SUCCEEDED(SQLGetData(FStmt, column, SQL_C_BIT, &v, sizeof(v), &ind)))
            Fail(SQL_HANDLE_STMT, FStmt);
        if (ind == SQL_NULL_DATA)
            return Variant::Null();
        return Variant(v != 0);
    }
    case DataType::Single:
    case DataType::Double: {
        double v = 0;
        if (!SQL_SUCCEEDED(SQLGetData(FStmt, column, SQL_C_DOUBLE, &v, sizeof(v), &ind)))
            Fail(SQL_HANDLE_STMT, FStmt);
        if (ind == SQL_NULL_DATA)
            return Variant::Null();
        return Variant(v);
    }
    case DataType::Numeric:
    case DataType::Decimal:
    case DataType::Currency: {
        char buf[128] = {0};
        if (!SQL_SUCCEEDED(SQLGetData(FStmt, column, SQL_C_CHAR, buf, sizeof(buf), &ind)))
            Fail(SQL_HANDLE_STMT, FStmt);
        if (ind == SQL_NULL_DATA)
            return Variant::Null();
        const QString text = QString::fromLatin1(buf).trimmed();
        if (def.Type == DataType::Currency)
            return Variant(Currency::Parse(text));
        return Variant::FromDecimal(text);
    }
    case DataType::DBDate:
    case DataType::DBTime:
    case DataType::DBTimeStamp: {
        if (sqlType == SQL_TYPE_TIME || sqlType == SQL_TIME) {
            SQL_TIME_STRUCT t{};
            if (!SQL_SUCCEEDED(SQLGetData(FStmt, column, SQL_C_TYPE_TIME, &t, sizeof(t), &ind)))
                Fail(SQL_HANDLE_STMT, FStmt);
            if (ind == SQL_NULL_DATA)
                return Variant::Null();
            return Variant::FromDateTime(EncodeTime(t.hour, t.minute, t.second, 0));
        }
        SQL_TIMESTAMP_STRUCT ts{};
        if (!SQL_SUCCEEDED(SQLGetData(FStmt, column, SQL_C_TYPE_TIMESTAMP, &ts, sizeof(ts), &ind)))
            Fail(SQL_HANDLE_STMT, FStmt);
        if (ind == SQL_NULL_DATA)
            return Variant::Null();
        return TimestampValue(ts, def);
    }
    case DataType::Binary:
    case DataType::VarBinary:
    case DataType::LongVarBinary: {
        QByteArray out;
        char buf[8192];
        while (true) {
            const SQLRETURN rc = SQLGetData(FStmt, column, SQL_C_BINARY, buf, sizeof(buf), &ind);
            if (rc == SQL_NO_DATA)
                break;
            if (!SQL_SUCCEEDED(rc))
                Fail(SQL_HANDLE_STMT, FStmt);
            if (ind == SQL_NULL_DATA)
                return Variant::Null();
            // The indicator tells the bytes that were left before this call. A value of 20000
            // bytes gives 20000, 11808 and 3616, of which 8192, 8192 and 3616 are taken.
            const qsizetype got = (ind == SQL_NO_TOTAL || ind > SQLLEN(sizeof(buf))) ? qsizetype(sizeof(buf)) : ind;
            out.append(buf, got);
            // Plain success means that this was the last piece; success with information means
            // that more follows.
            if (rc == SQL_SUCCESS)
                break;
        }
        return Variant(out);
    }
    case DataType::Char:
    case DataType::VarChar:
    case DataType::LongVarChar:
    case DataType::WChar:
    case DataType::VarWChar:
    case DataType::LongVarWChar:
        if (FConnection.d->TextAsUtf8)
            return ReadUtf8Text(column);
        [[fallthrough]];
    default: {
        QString out;
        SQLWCHAR buf[4096];
        while (true) {
            const SQLRETURN rc = SQLGetData(FStmt, column, SQL_C_WCHAR, buf, sizeof(buf), &ind);
            if (rc == SQL_NO_DATA)
                break;
            if (!SQL_SUCCEEDED(rc))
                Fail(SQL_HANDLE_STMT, FStmt);
            if (ind == SQL_NULL_DATA)
                return Variant::Null();
            const qsizetype room = qsizetype(sizeof(buf) / sizeof(buf[0])) - 1;
            // In bytes, and again counting what was left before the call. One unit of the buffer
            // is the terminator's: a text of 5000 characters comes as 4095 and then 905.
            qsizetype chars = (ind == SQL_NO_TOTAL) ? room : qsizetype(ind / SQLLEN(sizeof(SQLWCHAR)));
            if (chars > room)
                chars = room;
            out.append(FromWText(buf, chars));
            if (rc == SQL_SUCCESS)
                break;
        }
        return Variant(out);
    }
    }
}

Variant ResultStream::ReadUtf8Text(SQLUSMALLINT column)
{
    // The driver gives a long text in pieces that may cut a character's bytes in two: the bytes are joined before
    // they are decoded.
    char buf[8192];
    constexpr qsizetype room = qsizetype(sizeof(buf)) - 1;
    QByteArray bytes;
    while (true) {
        SQLLEN ind = 0;
        const SQLRETURN rc = SQLGetData(FStmt, column, SQL_C_CHAR, buf, sizeof(buf), &ind);
        if (rc == SQL_NO_DATA)
            break;
        if (!SQL_SUCCEEDED(rc))
            Fail(SQL_HANDLE_STMT, FStmt);
        if (ind == SQL_NULL_DATA)
            return Variant::Null();
        // A piece that fills the buffer ends at its terminator (text holds no NUL).
        const qsizetype got = (ind == SQL_NO_TOTAL || ind > room) ? qsizetype(qstrnlen(buf, size_t(room))) : ind;
        // A text that fits in one piece is decoded straight from the buffer, without the
        // intermediate copy.
        if (rc == SQL_SUCCESS && bytes.isEmpty())
            return Variant(QString::fromUtf8(buf, got));
        // The first indicator is the length of the whole text, so the space is reserved once.
        if (bytes.isEmpty() && ind != SQL_NO_TOTAL)
            bytes.reserve(qsizetype(ind));
        bytes.append(buf, got);
        if (rc == SQL_SUCCESS)
            break;
    }
    return Variant(QString::fromUtf8(bytes));
}

// Puts the next row of the current result into `values`, replacing what was there. False means
// there are no more rows, or that the result has no columns; a failure raises. It serves rows out
// of the bound block while there is one, and fetches another when those are used up.
bool ResultStream::FetchRow(QList<Variant>& values)
{
    if (FStmt == SQL_NULL_HSTMT || FColumns.empty())
        return false;
    // The driver writes a numeric cell as text ("81500.00") and reads a double with the C library: in the C number
    // form, whatever the desktop's locale ("81500,00" under es_CL otherwise).
    TFormaNumericaC numeros;
    if (FBlockCapacity > 0) {
        if (FBlockNext >= FBlockRows) {
            // The end was already met: the driver is not asked to fetch past it again.
            if (FBlockEnd)
                return false;
            // Both go back to 0 before the fetch, in which the driver fills in FBlockRows.
            FBlockRows = FBlockNext = 0;
            const SQLRETURN rc = SQLFetch(FStmt);
            if (rc == SQL_NO_DATA || (SQL_SUCCEEDED(rc) && FBlockRows == 0)) {
                FBlockEnd = true;
                return false;
            }
            if (!SQL_SUCCEEDED(rc))
                Fail(SQL_HANDLE_STMT, FStmt);
        }
        const SQLULEN row = FBlockNext++;
        // A row that failed within the block raises when the reader reaches it; the rows before it
        // have been delivered.
        if (FRowStatus[row] == SQL_ROW_ERROR)
            Fail(SQL_HANDLE_STMT, FStmt);
        values.clear();
        values.reserve(qsizetype(FColumns.size()));
        // Unbound columns occur just with blocks of one row, so the row the driver stands on is
        // the one being served.
        for (size_t i = 0; i < FColumns.size(); ++i)
            values.append(FBound[i].CType == Unbound ? ReadValue(SQLUSMALLINT(i + 1), FColumns[i], FSqlTypes[i])
                                                     : CellValue(i, row));
        return true;
    }
    const SQLRETURN rc = SQLFetch(FStmt);
    if (rc == SQL_NO_DATA)
        return false;
    if (!SQL_SUCCEEDED(rc))
        Fail(SQL_HANDLE_STMT, FStmt);
    values.clear();
    values.reserve(qsizetype(FColumns.size()));
    // Read from left to right, the order that drivers without the SQLGetData extensions require.
    for (size_t i = 0; i < FColumns.size(); ++i)
        values.append(ReadValue(SQLUSMALLINT(i + 1), FColumns[i], FSqlTypes[i]));
    return true;
}

}  // namespace db
