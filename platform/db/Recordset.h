#pragma once
// Recordset, Field: the rows and columns of a result, ADO style.
//
// A static recordset holds all its rows in memory (fetched at open, or added by the program for a disconnected
// recordset); it can move anywhere, be filtered, edited locally, and keeps for each row its original values and a
// status (new, modified, deleted). A forward-only recordset reads its rows one at a time from the server and only
// moves forward. Field values are Variants: NULL stays Null, DECIMAL/NUMERIC arrive as exact decimal text.
//
// A chapter column (DataType::Chapter) holds, in every row, a recordset of its own (the row's detail rows) with the
// structure given when the column was appended (AppendChapter); no provider produces one, so chapters exist only in recordsets
// built in memory. The child recordset is made, open and empty, when the row is added, and goes with its row.

#include "platform/db/Types.h"
#include "platform/rtl/Variant.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <memory>
#include <vector>

namespace db {

class Connection;
struct Parameter;
class Recordset;
class ResultStream;
class PendingResults;

// The structure of one column.
struct FieldDef {
    QString Name;
    DataType Type = DataType::VarWChar;
    int DefinedSize = 0;
    int Attributes = FieldAttr::Updatable | FieldAttr::IsNullable | FieldAttr::MayBeNull;
    int Precision = 0;
    int NumericScale = 0;
    QString BaseTableName;
    QString BaseColumnName;
};

class Field {
public:
    const QString& Name() const { return FDef.Name; }
    DataType Type() const { return FDef.Type; }
    int DefinedSize() const { return FDef.DefinedSize; }
    int Attributes() const { return FDef.Attributes; }
    int Precision() const { return FDef.Precision; }
    int NumericScale() const { return FDef.NumericScale; }
    // The "BaseTableName" and "BaseColumnName" dynamic properties ("" when unknown).
    const QString& BaseTableName() const { return FDef.BaseTableName; }
    const QString& BaseColumnName() const { return FDef.BaseColumnName; }
    const FieldDef& Definition() const { return FDef; }
    int Index() const { return FIndex; }

    // Current and original value of the current row; no current row raises the ADO error 3021.
    Variant Value() const;
    Variant OriginalValue() const;
    // Assigns the current row's value (starts an edit of the row).
    void SetValue(const Variant& value);
    // Bytes of the current value as the provider counts them (characters for text, 0 for Null).
    int ActualSize() const;
    // The current row's child recordset of a chapter column; nullptr for any other column.
    Recordset* Chapter() const;
    // The columns of a chapter column's child recordsets.
    const std::vector<FieldDef>& ChapterFields() const { return FChapterFields; }

    // The "Optimize" dynamic property (a client-side index request; kept as a flag).
    bool Optimize() const { return FOptimize; }
    void SetOptimize(bool on) { FOptimize = on; }

private:
    friend class Recordset;
    Field(Recordset* owner, FieldDef def, int index) : FOwner(owner), FDef(std::move(def)), FIndex(index) {}
    Recordset* FOwner;
    FieldDef FDef;
    int FIndex;
    std::vector<FieldDef> FChapterFields;
    bool FOptimize = false;
};

class Recordset {
public:
    // A disconnected, closed recordset: append fields, Open() it empty, add rows.
    Recordset();
    ~Recordset();
    Recordset(const Recordset&) = delete;
    Recordset& operator=(const Recordset&) = delete;

    // --- Structure ----------------------------------------------------------------------------------------------
    // Appends a field to a closed recordset; a name already present (ignoring case) raises the ADO error 3367.
    void AppendField(const FieldDef& def);
    // Appends a chapter column whose child recordsets have the columns `childFields`.
    void AppendChapter(const QString& name, const std::vector<FieldDef>& childFields,
                       int attributes = FieldAttr::Updatable | FieldAttr::IsNullable | FieldAttr::MayBeNull);
    int FieldCount() const { return int(FFields.size()); }
    Field& Fields(int index);
    const Field& Fields(int index) const;
    // The field of that name ignoring case; nullptr when absent.
    Field* FindField(const QString& name);
    // The current row's value of column `index` as Fields(index).Value() gives it, without a copy: valid until the
    // recordset moves, changes or closes (for a reader that copies a row's values where they go).
    const Variant& CurrentValue(int index) const;
    // The field of that name ignoring case; raises the ADO error 3265 when absent.
    Field& FieldByName(const QString& name);

    // --- Opening and closing -------------------------------------------------------------------------------------
    // Opens a disconnected recordset with its appended fields and no rows.
    void Open();
    // Runs `source` on the connection: a static cursor fetches every row at once, a forward-only cursor reads as
    // it moves (keyset and dynamic behave as static: the rows are fetched). The command time-out is the
    // connection's.
    void Open(const QString& source, Connection& connection, CursorType cursor = CursorType::Static);
    // Connection::OpenRecordset for a statement run again and again with other values: on PostgreSQL a single
    // statement is kept prepared on the connection by its text, as Connection::ExecutePrepared keeps it (its later
    // runs send only the values, and the server plans it once for all of them after a few runs); the same rows,
    // log and errors otherwise. A run that fails forgets the kept statement (the next run prepares it afresh).
    static std::unique_ptr<Recordset> OpenPrepared(Connection& connection, const QString& sql, CursorType cursor,
                                                   const QList<Parameter>& parameters);
    void Close();
    ObjectState State() const { return FOpen ? ObjectState::Open : ObjectState::Closed; }
    bool IsOpen() const { return FOpen; }
    CursorType GetCursorType() const { return FCursor; }
    // The statement this recordset was opened with.
    const QString& Source() const { return FSource; }
    // Rows affected by the statement that produced this result (-1 when it was not a count).
    qint64 RecordsAffected() const { return FRecordsAffected; }

    // The next result of the same batch (closing this one's rows): nullptr when there is none. Results that
    // carry neither rows nor a count are skipped; a count-only result gives a closed recordset whose
    // RecordsAffected() is that count.
    std::unique_ptr<Recordset> NextRecordset();

    // --- Position ------------------------------------------------------------------------------------------------
    bool Bof() const;
    bool Eof() const;
    void MoveFirst();
    void MoveLast();
    void MoveNext();
    void MovePrevious();
    // Moves `count` rows from the current one (negative backwards); past either end stops at BOF/EOF.
    void Move(qint64 count);
    // Rows visible through the filter; -1 for a forward-only recordset.
    qint64 RecordCount() const;
    // 1-based position among the visible rows; -2 at BOF, -3 at EOF (ADO's adPosBOF, adPosEOF), -1 on a
    // forward-only recordset.
    qint64 AbsolutePosition() const;
    void SetAbsolutePosition(qint64 position);
    // An opaque bookmark of the current row (empty at BOF/EOF); setting one moves to that row.
    QByteArray Bookmark() const;
    void SetBookmark(const QByteArray& bookmark);
    // A number that names the current row for the recordset's life, whatever rows come and go (0 without a
    // current row); SeekRowKey makes the visible row of that number current and answers whether there was one.
    quint64 RowKey();
    bool SeekRowKey(quint64 key);

    // --- Local editing -------------------------------------------------------------------------------------------
    // New row at the end, current; its fields are Empty until assigned.
    void AddNew();
    // Ends the edit of the current row: a new row stays new, an edited row becomes modified.
    void Update();
    // Abandons the edit (an added row disappears).
    void CancelUpdate();
    // Marks the current row deleted: it leaves the normal view and shows under the pending-records filter.
    void Delete();
    EditMode GetEditMode() const { return FEditMode; }
    // The status bits of the current row.
    int Status() const;
    // Accepts every pending change: the current values become the original ones, deleted rows go away. For a
    // recordset of a connection nothing is written to the server (the datasets write their own statements).
    void UpdateBatch();
    // Accepts the pending change of the current row only (a deleted current row goes away).
    void UpdateBatchCurrent();
    // Reverts every pending change.
    void CancelBatch();
    // Reverts the pending change of the current row only (a new current row goes away).
    void CancelBatchCurrent();

    // --- Filters -------------------------------------------------------------------------------------------------
    // Only the rows with a pending change (new, modified or deleted), or every row that is not deleted again.
    void FilterPendingRecords();
    // "FIELD = value" (value a number, or text in quotes) restricts the view; "" removes the filter.
    void SetFilter(const QString& filter);
    void ClearFilter();
    const QString& Filter() const { return FFilterText; }
    bool FilteredPending() const { return FFilterPending; }

private:
    friend class Field;
    friend class Connection;

    struct Row {
        QList<Variant> Current;
        QList<Variant> Original;
        int Status = RecordStatus::Unmodified;
        std::vector<std::shared_ptr<Recordset>> Chapters;  // one per column; set only for chapter columns
        quint64 Key = 0;                                   // given the first time it is asked for
    };

    void CheckOpen() const;
    void CheckCurrent() const;
    Row& CurrentRow();
    const Row& CurrentRow() const;
    bool Visible(const Row& row) const;
    void RebuildView(int keepRow = -1);
    void Attach(std::shared_ptr<ResultStream> stream, CursorType cursor, const QString& source);
    // A new recordset on a statement's results; the statement is abandoned when that fails.
    static std::unique_ptr<Recordset> OnStream(std::shared_ptr<ResultStream> stream, CursorType cursor,
                                               const QString& source);
    bool FetchForward();
    void ResetState();

    std::vector<std::unique_ptr<Field>> FFields;
    std::vector<Row> FRows;
    std::vector<int> FView;  // indices into FRows, in order
    qint64 FPos = -1;        // index into FView; -1 = BOF, FView.size() = EOF
    bool FOpen = false;
    bool FForwardOnly = false;
    bool FForwardEof = false;
    CursorType FCursor = CursorType::Static;
    EditMode FEditMode = EditMode::None;
    Row FEditBackup;
    QString FSource;
    qint64 FRecordsAffected = -1;
    QString FFilterText;
    bool FFilterPending = false;
    int FFilterField = -1;
    Variant FFilterValue;
    std::shared_ptr<ResultStream> FStream;
    std::shared_ptr<PendingResults> FPending;
    QList<Variant> FSpareValues;  // forward-only: the list the next row is read into
    quint64 FLastRowKey = 0;
};

}  // namespace db
