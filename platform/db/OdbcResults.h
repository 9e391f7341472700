#pragma once
// Internal to platform/db: the stream of results of one batch, read from ODBC statement handles. Connection creates
// it, Recordset reads rows from it. On PostgreSQL the batch is a list of rewritten steps run one after the other;
// hidden steps (session settings, variables) are consumed inside the stream and never show as results.

#include "platform/db/Connection.h"
#include "platform/db/Recordset.h"
#include "platform/db/TsqlRewriter.h"

#include <QHash>
#include <memory>
#include <sql.h>
#include <sqlext.h>
#include <vector>

namespace db {

class ResultStream {
public:
    // Keep: the single step runs on the connection's kept prepared statement of its text (Connection::ExecutePrepared).
    ResultStream(Connection& connection, QList<PgStep> steps, QList<Parameter> parameters, bool wrapInTransaction,
                 bool keep = false);
    ~ResultStream();
    ResultStream(const ResultStream&) = delete;
    ResultStream& operator=(const ResultStream&) = delete;

    // Moves to the next result that has columns or a row count; false when the batch is over (the stream is then
    // finished: its wrapping transaction committed).
    bool NextResult();
    // Of the current result.
    const std::vector<FieldDef>& Columns() const { return FColumns; }
    bool HasColumns() const { return !FColumns.empty(); }
    qint64 RowCount() const { return FRowCount; }
    // Reads the next row of the current result; false after its last row. Results whose columns all have a
    // bounded size are fetched a block of rows at a time into bound column buffers (SQLBindCol and a row array);
    // the others one row at a time: their bounded columns into bound buffers and the rest cell by cell
    // (SQLGetData) where the driver allows that beside bound columns, every cell by SQLGetData otherwise.
    bool FetchRow(QList<Variant>& values);
    // Reads and drops every remaining result, then commits a wrapping transaction.
    void Finish();
    // Gives up: frees the statement and rolls a wrapping transaction back.
    void Abandon();

private:
    bool ExecuteNextStep();
    bool Examine();  // looks at the statement's current result; false when it must be skipped
    void ReadColumns(SQLSMALLINT count);
    Variant ReadValue(SQLUSMALLINT column, const FieldDef& def, SQLSMALLINT sqlType);
    // A text cell read by SQLGetData as the server's UTF-8 bytes (Connection::FetchTextAsUtf8).
    Variant ReadUtf8Text(SQLUSMALLINT column);
    void FreeStatement();
    // Binds the current result's columns that fit a fixed buffer (a block of rows when all of them do, one row
    // when some are left for SQLGetData); binds none when the driver cannot read a column beside bound ones.
    void BindColumns();
    // Drops the bindings of the current result (before the next result of the same statement).
    void UnbindColumns();
    Variant CellValue(size_t column, SQLULEN row) const;
    [[noreturn]] void Fail(SQLSMALLINT handleType, SQLHANDLE handle);
    void EndWrapper(bool commit);

    Connection& FConnection;
    QList<PgStep> FSteps;
    QList<Parameter> FParameters;
    int FNextParameter = 0;
    int FStep = 0;
    bool FWrap = false;
    bool FWrapOpen = false;
    bool FDone = false;
    bool FKeep = false;
    SQLHSTMT FStmt = SQL_NULL_HSTMT;
    bool FStmtKept = false;  // FStmt belongs to the connection's kept statements: closed, not freed, when done
    bool FStmtHasResult = false;
    bool FHidden = false;
    QString FCapture;
    std::vector<FieldDef> FColumns;
    std::vector<SQLSMALLINT> FSqlTypes;
    std::vector<SQLULEN> FColumnSizes;
    // The bound column buffers of the current result (column-wise: FBlockCapacity cells each).
    struct BoundColumn {
        SQLSMALLINT CType = 0;
        SQLLEN Width = 0;
        // A text column fetched as UTF-8 bytes (SQL_C_CHAR): at most Units UTF-16 units once decoded, as the
        // UTF-16 buffer of the same column would hold.
        bool Utf8Text = false;
        qsizetype Units = 0;
        std::unique_ptr<char[]> Data;
        std::unique_ptr<SQLLEN[]> Indicators;
    };
    std::vector<BoundColumn> FBound;
    std::unique_ptr<SQLUSMALLINT[]> FRowStatus;
    SQLULEN FBlockCapacity = 0;  // 0: the result is read row by row
    SQLULEN FBlockRows = 0;      // rows in the block fetched last
    SQLULEN FBlockNext = 0;      // next row of that block
    bool FBlockEnd = false;      // the driver has no more rows
    qint64 FRowCount = -1;
    QHash<QString, QString> FVariables;
    // Parameter buffers of the step being executed (kept alive until the statement is freed).
    std::vector<QByteArray> FBuffers;
    std::vector<SQLLEN> FIndicators;
};

// Diagnostic records of an ODBC handle.
QList<ErrorRecord> ReadDiagnostics(SQLSMALLINT handleType, SQLHANDLE handle);

// SQLWCHAR text from a QString (NUL-terminated) and back.
inline const SQLWCHAR* WText(const QString& s) { return reinterpret_cast<const SQLWCHAR*>(s.utf16()); }
inline QString FromWText(const SQLWCHAR* s, qsizetype chars)
{
    return QString::fromUtf16(reinterpret_cast<const char16_t*>(s), chars);
}

}  // namespace db
