#pragma once
// Connection: one ODBC connection, ADO style. The program's SQL text is T-SQL: on SQL Server (FreeTDS) it is sent as
// written; on PostgreSQL (psqlODBC) each batch goes through the rewriter of TsqlRewriter.h and runs against the
// compatibility schema. The statement log (SetStatementLogger) always shows the T-SQL as the program wrote it.
//
// Errors raise EOleException with the provider's code, source and text (ProviderErrors.h); every record of the
// last failure stays readable in Errors(). A statement that fails inside a transaction leaves the transaction for
// the caller to roll back; a batch of several statements run outside a transaction is applied whole or not at all.

#include "platform/db/ProviderErrors.h"
#include "platform/db/Types.h"
#include "platform/rtl/Variant.h"

#include <QList>
#include <QString>
#include <functional>
#include <memory>

namespace db {

class Recordset;
class ResultStream;

// --- Statement log ---------------------------------------------------------------------------------------------

// The process-wide hook that receives every statement a connection runs, as the program wrote it (connection
// strings appear with their passwords masked). Empty by default; the data layer wires it to the program's log.
using StatementLogger = std::function<void(const QString& text)>;
void SetStatementLogger(StatementLogger logger);

// --- Parameters --------------------------------------------------------------------------------------------------

struct Parameter {
    QString Name;
    DataType Type = DataType::Variant;  // Variant: taken from the value
    ParameterDirection Direction = ParameterDirection::Input;
    int Size = 0;
    int Precision = 0;
    int NumericScale = 0;
    Variant Value;
};

// Statements written with ":Name" markers (the datasets' prepared texts) become "?" markers; `names` receives the
// names in order of appearance (a name used twice appears twice). Markers inside literals are left alone.
QString PositionalParameters(const QString& sql, QStringList& names);

// --- Procedural batches -----------------------------------------------------------------------------------------

// A T-SQL batch with control flow (IF EXISTS, WHILE, DECLARE loops) that no lexical rewrite can serve. The caller
// gives both texts: SQL Server runs SqlServer, PostgreSQL runs PostgreSQL (a DO block or plain statements); the
// statement log shows SqlServer. Every such batch of the program is one named constant, so the list stays short.
struct ProceduralBatch {
    QString Name;
    QString SqlServer;
    QString PostgreSQL;
};

// --- Connection --------------------------------------------------------------------------------------------------

class Connection {
public:
    Connection();
    virtual ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // The connection string as given (OLE DB or ODBC); translated at Open (ConnectionString.h).
    const QString& ConnectionString() const;
    void SetConnectionString(const QString& text);

    // Seconds; 0 means no limit. The command time-out applies to statements run afterwards.
    int ConnectionTimeout() const;
    void SetConnectionTimeout(int seconds);
    int CommandTimeout() const;
    void SetCommandTimeout(int seconds);

    // The isolation level of the transactions begun afterwards (and of the connection when set before Open).
    IsolationLevel GetIsolationLevel() const;
    void SetIsolationLevel(IsolationLevel level);

    // Connects; an empty connection string raises EOleException "No hay cadena de conexión definida.". Opening an
    // open connection does nothing.
    void Open();
    void Open(const QString& connectionString);
    // Disconnects; an open transaction is rolled back first.
    void Close();
    bool Connected() const;
    ObjectState State() const { return Connected() ? ObjectState::Open : ObjectState::Closed; }

    // The server behind the connection (known once connected).
    Backend GetBackend() const;
    // The server's product name as the driver reports it ("PostgreSQL", "Microsoft SQL Server").
    QString DbmsName() const;

    // Runs a batch and returns the rows affected by the first statement that reports a count (-1 when none does).
    // Result rows are read and discarded.
    qint64 Execute(const QString& sql, const QList<Parameter>& parameters = {});
    // A procedural batch, with values for the "?" markers of the text that runs (a batch for one server only leaves
    // the other's text empty; the statement log then shows the one given).
    qint64 Execute(const ProceduralBatch& batch, const QList<Parameter>& parameters = {});
    // Execute for a statement run many times with new values (the same text, log, rows affected and errors). On
    // PostgreSQL a single statement is kept prepared on this connection, by its text, from its first run: later runs
    // send only the values, and the server, after a few runs, plans it once for all of them. A few texts are kept
    // per connection (the least recently used goes); closing or losing the connection forgets them, and one whose
    // run fails is prepared afresh on its next run. Elsewhere, or for a batch of several statements, as Execute.
    qint64 ExecutePrepared(const QString& sql, const QList<Parameter>& parameters);
    // Runs a batch and returns its first result that has rows or columns, as a recordset of that cursor type.
    std::unique_ptr<Recordset> OpenRecordset(const QString& sql, CursorType cursor = CursorType::Static,
                                             const QList<Parameter>& parameters = {});
    // The same for a procedural batch (its text for the connected server, with values for its "?" markers).
    std::unique_ptr<Recordset> OpenRecordset(const ProceduralBatch& batch, CursorType cursor,
                                             const QList<Parameter>& parameters = {});

    // Transactions. BeginTrans inside a transaction raises EOleException (the provider does not nest them) and
    // returns the new level (1) otherwise.
    int BeginTrans();
    void CommitTrans();
    void RollbackTrans();
    bool InTransaction() const;

    // The records of the last provider failure.
    const QList<ProviderError>& Errors() const;

    // A per-connection observer of the statements run (tests count them); called like the process-wide logger.
    void SetStatementObserver(std::function<void(const QString&)> observer);

    // Whether the columns of a result are described with their base table, base column and updatability (true by
    // default). Off, a result's fields leave BaseTableName and BaseColumnName empty and their updatability unknown,
    // and the driver is not asked for them: it finds them by looking each table up in the catalogue, on its first
    // statement over that table on each connection. For connections that only read into datasets.
    bool DescribeBaseColumns() const;
    void SetDescribeBaseColumns(bool on);

    // Whether text cells are fetched as the server's UTF-8 bytes (SQL_C_CHAR, one decoding into QString) rather than
    // as UTF-16 the driver converts them to (SQL_C_WCHAR). Decided by Open: on for PostgreSQL when the process's
    // character set (LC_CTYPE, which the driver uses for narrow text, as it is once connected) is UTF-8; off for SQL
    // Server and any other character set. Both ways give the same values; the switch affects the statements run
    // afterwards, and turning it on where Open would not does nothing.
    bool FetchTextAsUtf8() const;
    void SetFetchTextAsUtf8(bool on);

protected:
    // Runs inside Open() once the driver has connected (descendants set up the session here); an exception
    // disconnects again and reaches the caller of Open().
    virtual void DoAfterConnect() {}

private:
    friend class Recordset;
    friend class ResultStream;
    struct Impl;
    std::unique_ptr<Impl> d;

    std::shared_ptr<ResultStream> Run(const QString& tsql, const QString& pgsql, bool rewrite,
                                      const QList<Parameter>& parameters, bool keep = false);
    void Log(const QString& text) const;
};

// The ODBC connection string actually used for `text`: TranslateConnectionString, plus, for the PostgreSQL driver,
// the options this layer relies on (no driver log files, Booleans as bits) unless the text sets them.
QString EffectiveOdbcConnectionString(const QString& text);

// A value as a SQL literal of the connected back end ('text' with doubled quotes, numbers with ".", NULL, dates as
// 'yyyy-mm-dd hh:nn:ss.zzz'); used for the values the rewriter keeps between the statements of a batch.
QString SqlLiteral(const Variant& value);

// A PostgreSQL array literal of texts ({"a","b"}: each element quoted, its quotes and backslashes escaped), the value
// of one parameter cast to an array type (CAST(? AS text[])): a statement that takes a list this way has the same
// text whatever the list's length.
QString PgArrayLiteral(const QStringList& values);

}  // namespace db
