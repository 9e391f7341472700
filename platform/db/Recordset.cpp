/*
 * Keeps query results as rows in memory and gives them a cursor, edits, filters and batch changes
 * in the manner of ADO. FRows holds the rows, FView the indexes of the visible ones in order, and
 * FPos a place in FView, so changes to FRows must be followed by a matching FView. A static
 * recordset reads its whole batch at open and queues the later results in FPending; a forward-only
 * one holds the live FStream and a single row that each fetch replaces. Field writes open an edit
 * that Update or CancelUpdate ends, and the batch methods then accept or undo the changes in
 * memory.
 */
#include "platform/db/Recordset.h"

#include "platform/db/Connection.h"
#include "platform/db/OdbcResults.h"
#include "platform/db/ProviderErrors.h"
#include "platform/db/SqlLexer.h"

#include <cstring>
#include <deque>

namespace db {

namespace {

const QString& RecordsetSource()
{
    static const QString s = QStringLiteral("ADODB.Recordset");
    return s;
}

[[noreturn]] void NoCurrentRecord()
{
    RaiseAdoError(hr::BofOrEof, RecordsetSource(),
                  QStringLiteral("BOF o EOF es True, o el registro actual se eliminó. La operación solicitada "
                                 "requiere un registro actual."));
}

[[noreturn]] void NotSupported()
{
    RaiseAdoError(hr::NotSupported, RecordsetSource(),
                  QStringLiteral("El objeto o el proveedor no puede realizar la operación solicitada."));
}

[[noreturn]] void Closed()
{
    RaiseAdoError(hr::ObjectClosed, RecordsetSource(),
                  QStringLiteral("No se permite la operación cuando el objeto está cerrado."));
}

}  // namespace

// Results of a static recordset's batch that come after its own, read at open so that no statement stays busy.
struct PendingResult {
    // Empty when the statement gave just a row count. NextRecordset tells the two kinds of result
    // apart by this, then uses Rows or Count.
    std::vector<FieldDef> Columns;
    std::vector<QList<Variant>> Rows;
    qint64 Count = -1;
};

// One queue is shared by the recordset that read the batch and those that NextRecordset makes from
// it. Each call takes the front entry, so calls on different recordsets of the chain advance the
// same queue.
class PendingResults {
public:
    std::deque<PendingResult> Queue;
};

// --- Field ---------------------------------------------------------------------------------------------------------

Variant Field::Value() const { return FOwner->CurrentRow().Current.at(FIndex); }

// The value as read from the server or as last accepted by UpdateBatch. Update leaves it alone,
// which is what lets CancelBatch go back.
Variant Field::OriginalValue() const { return FOwner->CurrentRow().Original.at(FIndex); }

// The first write to a row saves a copy of it and opens an edit; later writes join that edit. A
// row being added needs no copy, because CancelUpdate removes it altogether.
void Field::SetValue(const Variant& value)
{
    Recordset& rs = *FOwner;
    if (rs.FForwardOnly)
        NotSupported();
    Recordset::Row& row = rs.CurrentRow();
    if (rs.FEditMode == EditMode::None) {
        rs.FEditBackup = row;
        rs.FEditMode = EditMode::InProgress;
    }
    // Current and Original may still share one list after loading. The non-const access detaches
    // Current, so the original value is not overwritten.
    row.Current[FIndex] = value;
}

// Null when the field is no chapter, and also for rows that came from a stream, whose Chapters
// list is empty. The row keeps ownership of the child.
Recordset* Field::Chapter() const
{
    if (FDef.Type != DataType::Chapter)
        return nullptr;
    const Recordset::Row& row = FOwner->CurrentRow();
    return size_t(FIndex) < row.Chapters.size() ? row.Chapters[size_t(FIndex)].get() : nullptr;
}

// The size in bytes for text and binary values: "abc" gives 6 in a wide column and 3 in a narrow
// one. A clear value gives 0, and other types report their defined size.
int Field::ActualSize() const
{
    const Variant v = Value();
    if (v.IsClear())
        return 0;
    switch (FDef.Type) {
    case DataType::WChar:
    case DataType::VarWChar:
    case DataType::LongVarWChar:
    case DataType::BSTR:
        return int(v.ToString().size() * 2);
    case DataType::Char:
    case DataType::VarChar:
    case DataType::LongVarChar:
        return int(v.ToString().size());
    case DataType::Binary:
    case DataType::VarBinary:
    case DataType::LongVarBinary:
        return int(v.ToBytes().size());
    default:
        return FDef.DefinedSize;
    }
}

// --- Recordset -----------------------------------------------------------------------------------------------------

Recordset::Recordset() = default;

// Closing finishes a live stream, which reads the rest of the batch and commits a wrapping
// transaction. Dropping a forward-only recordset can therefore still talk to the server.
Recordset::~Recordset()
{
    try {
        Close();
    } catch (...) {
        // Cleanup while unwinding or in a destructor must not throw; its failure has nowhere to go.
    }
}

// Allowed just while closed, since every row holds one value per field. The names are compared
// ignoring case, and the new field's index is its place in the list.
void Recordset::AppendField(const FieldDef& def)
{
    if (FOpen)
        RaiseAdoError(hr::ObjectOpen, RecordsetSource(),
                      QStringLiteral("No se permite la operación cuando el objeto está abierto."));
    if (FindField(def.Name))
        RaiseAdoError(hr::AlreadyInCollection, QStringLiteral("ADODB.Fields"),
                      QStringLiteral("No se puede anexar. El objeto ya está en la colección."));
    FFields.push_back(std::unique_ptr<Field>(new Field(this, def, int(FFields.size()))));
}

// Adds a field whose cells are child recordsets. The child's columns are only stored here; AddNew
// builds an empty child from them for each new row.
void Recordset::AppendChapter(const QString& name, const std::vector<FieldDef>& childFields, int attributes)
{
    FieldDef def;
    def.Name = name;
    def.Type = DataType::Chapter;
    def.DefinedSize = sizeof(void*);
    def.Attributes = attributes;
    AppendField(def);
    FFields.back()->FChapterFields = childFields;
}

Field& Recordset::Fields(int index)
{
    if (index < 0 || index >= int(FFields.size()))
        RaiseAdoError(hr::ItemNotFound, QStringLiteral("ADODB.Fields"),
                      QStringLiteral("No se encontró el elemento en la colección correspondiente al nombre o al "
                                     "ordinal solicitado."));
    return *FFields[size_t(index)];
}

// Borrows the range check of the other overload, which changes nothing, so the cast does no harm.
const Field& Recordset::Fields(int index) const { return const_cast<Recordset*>(this)->Fields(index); }

// Hands out a reference into the row instead of a copy. It must not be held across a move, an edit
// or a close.
const Variant& Recordset::CurrentValue(int index) const
{
    const Field& f = Fields(index);
    return CurrentRow().Current.at(f.FIndex);
}

// The first match wins. Query results may repeat a column name, because Attach does not go through
// AppendField's duplicate check; the later ones are then reachable by index.
Field* Recordset::FindField(const QString& name)
{
    for (const auto& f : FFields)
        if (f->Name().compare(name, Qt::CaseInsensitive) == 0)
            return f.get();
    return nullptr;
}

Field& Recordset::FieldByName(const QString& name)
{
    Field* f = FindField(name);
    if (!f)
        RaiseAdoError(hr::ItemNotFound, QStringLiteral("ADODB.Fields"),
                      QStringLiteral("No se encontró el elemento en la colección correspondiente al nombre o al "
                                     "ordinal solicitado."));
    return *f;
}

// Leaves the fields, FOpen, FSource, FStream and FPending to the callers, which treat them
// differently. FLastRowKey also stays, so a key from before a reopen is not handed out again.
void Recordset::ResetState()
{
    FRows.clear();
    FView.clear();
    FPos = -1;
    FEditMode = EditMode::None;
    FFilterText.clear();
    FFilterPending = false;
    FFilterField = -1;
    FFilterValue = Variant();
    FForwardOnly = false;
    FForwardEof = false;
    FRecordsAffected = -1;
}

// Opens an empty recordset over the fields appended before. With no rows, both Bof and Eof are
// true.
void Recordset::Open()
{
    if (FOpen)
        RaiseAdoError(hr::ObjectOpen, RecordsetSource(),
                      QStringLiteral("No se permite la operación cuando el objeto está abierto."));
    ResetState();
    FCursor = CursorType::Static;
    FOpen = true;
    FPos = 0;
}

void Recordset::Open(const QString& source, Connection& connection, CursorType cursor)
{
    if (FOpen)
        RaiseAdoError(hr::ObjectOpen, RecordsetSource(),
                      QStringLiteral("No se permite la operación cuando el objeto está abierto."));
    // The query runs into a temporary first, so when it fails this object's fields and rows are
    // still as they were.
    std::unique_ptr<Recordset> opened = connection.OpenRecordset(source, cursor);
    // Take over the opened recordset's state.
    FFields.clear();
    // The fields are built anew rather than moved, because each one points to its owner and would
    // otherwise refer to the temporary.
    for (const auto& f : opened->FFields)
        FFields.push_back(std::unique_ptr<Field>(new Field(this, f->FDef, f->FIndex)));
    FRows = std::move(opened->FRows);
    FView = std::move(opened->FView);
    FPos = opened->FPos;
    FOpen = opened->FOpen;
    FForwardOnly = opened->FForwardOnly;
    FForwardEof = opened->FForwardEof;
    FCursor = opened->FCursor;
    FSource = opened->FSource;
    FRecordsAffected = opened->FRecordsAffected;
    FStream = std::move(opened->FStream);
    FPending = std::move(opened->FPending);
    // With the stream moved out and FOpen false, the temporary's destructor returns from Close at
    // once and leaves the running batch alone.
    opened->FOpen = false;
}

// A kept text runs once at a time on its connection (its statement handle is the connection's): the recordset of its
// last run is closed, or destroyed, before the text runs again there.
std::unique_ptr<Recordset> Recordset::OpenPrepared(Connection& connection, const QString& sql, CursorType cursor,
                                                   const QList<Parameter>& parameters)
{
    return OnStream(connection.Run(sql, sql, true, parameters, true), cursor, sql);
}

std::unique_ptr<Recordset> Recordset::OnStream(std::shared_ptr<ResultStream> stream, CursorType cursor,
                                               const QString& source)
{
    auto rs = std::make_unique<Recordset>();
    try {
        // Attach gets its own shared pointer, so the one here is still valid for Abandon even if
        // Attach has already moved its copy into the recordset.
        rs->Attach(stream, cursor, source);
    } catch (...) {
        // Any failure, whatever its type: undo what this step began, then let it go on.
        stream->Abandon();
        throw;
    }
    return rs;
}

void Recordset::Attach(std::shared_ptr<ResultStream> stream, CursorType cursor, const QString& source)
{
    ResetState();
    FSource = source;
    FCursor = cursor;
    FFields.clear();
    // The first result with columns; counts before it are remembered.
    bool found = false;
    while (stream->NextResult()) {
        if (stream->HasColumns()) {
            found = true;
            break;
        }
        // Keeps the first known count. An update of 3 rows and one of 5 before a SELECT leave 3; a
        // count of -1 is replaced by the next one.
        if (FRecordsAffected < 0)
            FRecordsAffected = stream->RowCount();
    }
    if (!found) {
        FOpen = false;  // no rows came back: a closed recordset, as the provider gives for a statement without rows
        return;
    }
    int i = 0;
    for (const FieldDef& def : stream->Columns())
        FFields.push_back(std::unique_ptr<Field>(new Field(this, def, i++)));
    FOpen = true;
    // One row slot is enough here. The first fetch happens now, so the caller starts on the first
    // row, or at Eof when the result is empty.
    if (cursor == CursorType::ForwardOnly) {
        FForwardOnly = true;
        FStream = std::move(stream);
        FRows.resize(1);
        FetchForward();
        return;
    }
    QList<Variant> values;
    // Current and Original start out equal. The final 0 means that the row has no key yet; RowKey
    // gives it one on demand.
    while (stream->FetchRow(values))
        FRows.push_back(Row{values, values, RecordStatus::Unmodified, {}, 0});
    // The rest of the batch, read now.
    auto pending = std::make_shared<PendingResults>();
    // Going on until NextResult says false also ends the batch, so a wrapping transaction is
    // committed before the caller sees a row.
    while (stream->NextResult()) {
        PendingResult r;
        r.Columns = stream->Columns();
        r.Count = stream->RowCount();
        if (stream->HasColumns())
            while (stream->FetchRow(values))
                r.Rows.push_back(values);
        pending->Queue.push_back(std::move(r));
    }
    FPending = pending;
    RebuildView();
    FPos = 0;
}

// Replaces the single row with the next one, or goes to Eof and returns false.
bool Recordset::FetchForward()
{
    // The next row is read into the list the row before last used (no allocation per row); the current row stays
    // as it is when the reading fails.
    if (FStream && FStream->FetchRow(FSpareValues)) {
        Row& row = FRows[0];
        row.Current.swap(FSpareValues);
        row.Original = row.Current;  // lets go of the previous values: FSpareValues is the only owner left
        row.Status = RecordStatus::Unmodified;
        // The view holds this one row, so FPos is 0 on every row of a forward-only recordset and
        // says nothing about how far the reading has come.
        FView = {0};
        FPos = 0;
        return true;
    }
    // The last row's values may still be in FRows, but the empty view makes CurrentRow refuse
    // them.
    FView.clear();
    FPos = 0;
    FForwardEof = true;
    return false;
}

void Recordset::Close()
{
    // A count-only result from NextRecordset is not open and yet may hold the stream of its batch,
    // so both are tested.
    if (!FOpen && !FStream)
        return;
    std::shared_ptr<ResultStream> stream = std::move(FStream);
    // An empty source marks a recordset built with AppendField. Its fields outlive Close, so that
    // it can be opened again; the fields of a query go away.
    const bool appended = FSource.isEmpty();
    ResetState();
    FPending.reset();
    FOpen = false;
    if (!appended)
        FFields.clear();
    // Finish comes last because it can fail, and by then the object is already closed and
    // consistent.
    if (stream)
        stream->Finish();
}

// Returns the next result of the batch, or null when there is none. A forward-only recordset is
// closed by the call and passes its stream on; a static one stays open and takes the next entry of
// the shared queue. A result without columns comes back as a closed recordset that carries its row
// count and the means to continue.
std::unique_ptr<Recordset> Recordset::NextRecordset()
{
    auto next = std::make_unique<Recordset>();
    next->FSource = FSource;
    next->FCursor = FCursor;
    if (FForwardOnly) {
        std::shared_ptr<ResultStream> stream = std::move(FStream);
        ResetState();
        FOpen = false;
        if (!stream || !stream->NextResult())
            return nullptr;
        if (!stream->HasColumns()) {
            next->FRecordsAffected = stream->RowCount();
            next->FStream = stream;  // keeps the rest of the batch reachable
            return next;
        }
        int i = 0;
        for (const FieldDef& def : stream->Columns())
            next->FFields.push_back(std::unique_ptr<Field>(new Field(next.get(), def, i++)));
        next->FOpen = true;
        next->FForwardOnly = true;
        next->FStream = stream;
        next->FRows.resize(1);
        next->FetchForward();
        return next;
    }
    if (FStream) {
        // A count-only result of a forward-only batch: continue with its stream.
        std::shared_ptr<ResultStream> stream = std::move(FStream);
        if (!stream->NextResult())
            return nullptr;
        if (!stream->HasColumns()) {
            next->FRecordsAffected = stream->RowCount();
            next->FStream = stream;
            return next;
        }
        int i = 0;
        for (const FieldDef& def : stream->Columns())
            next->FFields.push_back(std::unique_ptr<Field>(new Field(next.get(), def, i++)));
        next->FOpen = true;
        next->FForwardOnly = true;
        next->FStream = stream;
        next->FRows.resize(1);
        next->FetchForward();
        return next;
    }
    std::shared_ptr<PendingResults> pending = FPending;
    if (!pending || pending->Queue.empty())
        return nullptr;
    PendingResult r = std::move(pending->Queue.front());
    pending->Queue.pop_front();
    // Set before the count-only return below, so that even a closed result can lead on to the one
    // after it.
    next->FPending = pending;
    if (r.Columns.empty()) {
        next->FRecordsAffected = r.Count;
        return next;
    }
    int i = 0;
    for (const FieldDef& def : r.Columns)
        next->FFields.push_back(std::unique_ptr<Field>(new Field(next.get(), def, i++)));
    for (QList<Variant>& values : r.Rows)
        next->FRows.push_back(Row{values, values, RecordStatus::Unmodified, {}, 0});
    next->FOpen = true;
    next->RebuildView();
    next->FPos = 0;
    return next;
}

void Recordset::CheckOpen() const
{
    if (!FOpen)
        Closed();
}

// The closed test comes first, so a closed recordset raises ObjectClosed rather than the
// no-current-record error.
void Recordset::CheckCurrent() const
{
    CheckOpen();
    if (FPos < 0 || FPos >= qint64(FView.size()))
        NoCurrentRecord();
}

// Goes from position to view to row: with FView {0, 2} and FPos 1 it returns FRows[2]. The
// reference is valid until rows are added to or erased from FRows.
Recordset::Row& Recordset::CurrentRow()
{
    CheckCurrent();
    return FRows[size_t(FView[size_t(FPos)])];
}

const Recordset::Row& Recordset::CurrentRow() const
{
    CheckCurrent();
    return FRows[size_t(FView[size_t(FPos)])];
}

// Decides which rows RebuildView lists. The pending filter is the one mode that shows deleted
// rows; it takes precedence over a field filter.
bool Recordset::Visible(const Row& row) const
{
    if (FFilterPending)
        return (row.Status & (RecordStatus::New | RecordStatus::Modified | RecordStatus::Deleted)) != 0;
    if (row.Status & RecordStatus::Deleted)
        return false;
    if (FFilterField < 0)
        return true;
    const Variant& v = row.Current.at(FFilterField);
    // A null filter value finds null cells. A clear value that is not null matches nothing here.
    if (v.IsClear() || FFilterValue.IsClear())
        return v.IsNull() && FFilterValue.IsNull();
    // Comparing as decimals lets a text cell match a number. A cell that cannot be read as a
    // number raises an Exception, which counts as no match.
    if (FFilterValue.IsNumeric()) {
        try {
            return Variant::FromDecimal(v.ToDecimalText()) == FFilterValue;
        } catch (const Exception&) {
            return false;
        }
    }
    return v.ToString().compare(FFilterValue.ToString(), Qt::CaseInsensitive) == 0;
}

// Lists the visible rows in FRows order and goes to the first one, unless keepRow, an index into
// FRows, is visible. With rows 1, 4 and 6 visible, keepRow 4 gives FPos 1.
void Recordset::RebuildView(int keepRow)
{
    FView.clear();
    for (size_t i = 0; i < FRows.size(); ++i)
        if (Visible(FRows[i]))
            FView.push_back(int(i));
    FPos = 0;
    if (keepRow >= 0)
        for (size_t k = 0; k < FView.size(); ++k)
            if (FView[k] == keepRow)
                FPos = qint64(k);
}

bool Recordset::Bof() const
{
    CheckOpen();
    return FView.empty() || FPos < 0;
}

bool Recordset::Eof() const
{
    CheckOpen();
    return FView.empty() || FPos >= qint64(FView.size());
}

void Recordset::MoveFirst()
{
    CheckOpen();
    if (FForwardOnly) {
        if (FForwardEof || FPos != 0)
            NotSupported();
        return;
    }
    // Every move of a static cursor accepts the open edit first. Update works on the current row,
    // so it must run before FPos changes.
    if (FEditMode != EditMode::None)
        Update();
    FPos = 0;
}

void Recordset::MoveLast()
{
    CheckOpen();
    if (FForwardOnly)
        NotSupported();
    if (FEditMode != EditMode::None)
        Update();
    FPos = FView.empty() ? 0 : qint64(FView.size()) - 1;
}

// From the last row this steps to FView.size(), which is Eof; another call from there raises.
void Recordset::MoveNext()
{
    CheckOpen();
    if (Eof())
        NoCurrentRecord();
    if (FForwardOnly) {
        FetchForward();
        return;
    }
    if (FEditMode != EditMode::None)
        Update();
    ++FPos;
}

// From the first row this steps to -1, which is Bof, and from Eof it returns to the last row.
void Recordset::MovePrevious()
{
    CheckOpen();
    if (FForwardOnly)
        NotSupported();
    if (Bof())
        NoCurrentRecord();
    if (FEditMode != EditMode::None)
        Update();
    --FPos;
}

void Recordset::Move(qint64 count)
{
    CheckOpen();
    // A move by zero leaves an open edit open, since it returns before Update.
    if (count == 0)
        return;
    if (FForwardOnly) {
        if (count < 0)
            NotSupported();
        for (qint64 i = 0; i < count && !Eof(); ++i)
            FetchForward();
        return;
    }
    if (FEditMode != EditMode::None)
        Update();
    // The target is clamped between Bof and Eof instead of raising. With 5 rows and FPos 3,
    // Move(10) ends at 5 and Move(-10) at -1.
    qint64 p = FPos + count;
    if (p < 0)
        p = -1;
    if (p > qint64(FView.size()))
        p = qint64(FView.size());
    FPos = p;
}

qint64 Recordset::RecordCount() const
{
    CheckOpen();
    if (FForwardOnly)
        return -1;
    // Counts the rows the current filter shows, not all rows held.
    return qint64(FView.size());
}

// Counts from 1 on a row. Negative results are ADO's markers: -1 unknown, -2 Bof, -3 Eof. An empty
// recordset gives -2, as Bof is tested first.
qint64 Recordset::AbsolutePosition() const
{
    CheckOpen();
    if (FForwardOnly)
        return -1;
    if (Bof())
        return -2;
    if (Eof())
        return -3;
    return FPos + 1;
}

void Recordset::SetAbsolutePosition(qint64 position)
{
    CheckOpen();
    if (FForwardOnly)
        NotSupported();
    // The range check precedes Update, so a bad position raises with the edit still open.
    if (position < 1 || position > qint64(FView.size()))
        RaiseAdoError(hr::BadArguments, RecordsetSource(),
                      QStringLiteral("Los argumentos son incorrectos, están fuera del intervalo aceptable o están "
                                     "en conflicto con otros."));
    if (FEditMode != EditMode::None)
        Update();
    FPos = position - 1;
}

QByteArray Recordset::Bookmark() const
{
    CheckOpen();
    if (FForwardOnly)
        NotSupported();
    if (Bof() || Eof())
        return QByteArray();
    // The bookmark is the row's index in FRows, not its place in the view, so it survives a change
    // of filter. Erasing earlier rows shifts the indexes; RowKey stays with the row instead.
    const qint64 row = FView[size_t(FPos)];
    return QByteArray(reinterpret_cast<const char*>(&row), sizeof(row));
}

void Recordset::SetBookmark(const QByteArray& bookmark)
{
    CheckOpen();
    if (FForwardOnly)
        NotSupported();
    // A bookmark of the wrong size, including the empty one given at Bof or Eof, leaves -1 here.
    // No view entry has that value, so the call ends in BadArguments, as it does for a row the
    // filter hides.
    qint64 row = -1;
    if (bookmark.size() == sizeof(row))
        std::memcpy(&row, bookmark.constData(), sizeof(row));
    for (size_t k = 0; k < FView.size(); ++k) {
        if (FView[k] == row) {
            if (FEditMode != EditMode::None)
                Update();
            FPos = qint64(k);
            return;
        }
    }
    RaiseAdoError(hr::BadArguments, RecordsetSource(),
                  QStringLiteral("Los argumentos son incorrectos, están fuera del intervalo aceptable o están en "
                                 "conflicto con otros."));
}

// Numbers a row the first time it is asked for, starting at 1. The value 0 means there is no
// current row.
quint64 Recordset::RowKey()
{
    CheckOpen();
    if (Bof() || Eof())
        return 0;
    Row& row = CurrentRow();
    if (row.Key == 0)
        row.Key = ++FLastRowKey;
    return row.Key;
}

bool Recordset::SeekRowKey(quint64 key)
{
    CheckOpen();
    // Rows that were never numbered have key 0, so a search for 0 would stop at the first of them.
    if (key == 0)
        return false;
    for (size_t k = 0; k < FView.size(); ++k) {
        if (FRows[size_t(FView[k])].Key == key) {
            // Unlike SetBookmark, seeking the row that is already current keeps its edit open.
            if (FEditMode != EditMode::None && qint64(k) != FPos)
                Update();
            FPos = qint64(k);
            return true;
        }
    }
    return false;
}

// Appends an empty row, makes it current and leaves it in Add mode until Update or CancelUpdate.
void Recordset::AddNew()
{
    CheckOpen();
    if (FForwardOnly)
        NotSupported();
    if (FEditMode != EditMode::None)
        Update();
    Row row;
    for (size_t i = 0; i < FFields.size(); ++i) {
        row.Current.append(Variant());
        row.Original.append(Variant());
    }
    row.Status = RecordStatus::New;
    row.Key = ++FLastRowKey;
    for (size_t i = 0; i < FFields.size(); ++i) {
        const Field& f = *FFields[i];
        if (f.Type() != DataType::Chapter)
            continue;
        // Sized by all fields, so that a field's index finds its chapter directly; the entries of
        // other fields stay null.
        row.Chapters.resize(FFields.size());
        auto child = std::make_shared<Recordset>();
        // The child's fields must be appended before it is opened, as AppendField refuses an open
        // recordset.
        for (const FieldDef& c : f.FChapterFields)
            child->AppendField(c);
        child->Open();
        row.Chapters[i] = std::move(child);
    }
    FRows.push_back(row);
    // Added to the view directly, without asking Visible, so the new row can be filled in even
    // when it does not match the filter.
    FView.push_back(int(FRows.size()) - 1);
    FPos = qint64(FView.size()) - 1;
    FEditMode = EditMode::Add;
}

void Recordset::Update()
{
    CheckOpen();
    if (FEditMode == EditMode::None)
        return;
    Row& row = CurrentRow();
    // A row that is still New stays New however often it is edited, so CancelBatch will drop it
    // rather than restore it.
    if (FEditMode == EditMode::InProgress && !(row.Status & RecordStatus::New)) {
        row.Status = (row.Status & ~RecordStatus::Unmodified) | RecordStatus::Modified;
    }
    FEditMode = EditMode::None;
    FEditBackup = Row();
    // A filtered view may no longer show the row: the row stays current until the next move.
}

void Recordset::CancelUpdate()
{
    CheckOpen();
    if (FEditMode == EditMode::None)
        return;
    if (FEditMode == EditMode::Add) {
        // The index is read through the view before the erase, because the rebuild below renumbers
        // the view.
        const int rowIndex = FView[size_t(FPos)];
        FRows.erase(FRows.begin() + rowIndex);
        FEditMode = EditMode::None;
        RebuildView();
        // Ends on the last visible row, for example 2 when three rows are left, or on 0 when none
        // are.
        FPos = qint64(FView.size());  // back to the end, as after the last row
        if (!FView.empty())
            FPos = qint64(FView.size()) - 1;
        return;
    }
    CurrentRow() = FEditBackup;
    FEditBackup = Row();
    FEditMode = EditMode::None;
}

// Marks the row instead of erasing it, so that the pending filter can show it and UpdateBatch or
// CancelBatch can settle it. A row still being added is simply cancelled.
void Recordset::Delete()
{
    CheckCurrent();
    if (FForwardOnly)
        NotSupported();
    if (FEditMode == EditMode::Add) {
        CancelUpdate();
        return;
    }
    if (FEditMode == EditMode::InProgress)
        Update();
    const qint64 pos = FPos;
    Row& row = CurrentRow();
    // The New bit is kept, so that CancelBatch drops a row that was added and deleted in the same
    // batch.
    row.Status = (row.Status & RecordStatus::New) | RecordStatus::Deleted;
    const int current = FView[size_t(pos)];
    RebuildView(current);
    // The next row moves into the freed place: deleting at position 1 of rows 0, 1, 2 leaves 0, 2
    // with row 2 current. Deleting the last one leads to Eof. Under the pending filter the deleted
    // row stays visible and current.
    if (!FFilterPending)
        FPos = qMin<qint64>(pos, qint64(FView.size()));
}

int Recordset::Status() const { return CurrentRow().Status; }

// Accepts all changes: deleted rows go, and the current values of the others become their
// originals.
void Recordset::UpdateBatch()
{
    CheckOpen();
    if (FEditMode != EditMode::None)
        Update();
    std::vector<Row> kept;
    for (Row& r : FRows) {
        if (r.Status & RecordStatus::Deleted)
            continue;
        r.Original = r.Current;
        r.Status = RecordStatus::Unmodified;
        kept.push_back(std::move(r));
    }
    FRows = std::move(kept);
    // The rows are now all unmodified, so a pending filter shows nothing after this. Otherwise the
    // first visible row becomes current.
    RebuildView();
}

void Recordset::UpdateBatchCurrent()
{
    CheckCurrent();
    if (FEditMode != EditMode::None)
        Update();
    const int index = FView[size_t(FPos)];
    Row& r = FRows[size_t(index)];
    // Deleted rows are visible just under the pending filter. Once this one is erased, the same
    // position holds the next row, or Eof.
    if (r.Status & RecordStatus::Deleted) {
        FRows.erase(FRows.begin() + index);
        const qint64 pos = FPos;
        RebuildView();
        FPos = qMin<qint64>(pos, qint64(FView.size()));
        return;
    }
    r.Original = r.Current;
    r.Status = RecordStatus::Unmodified;
    const qint64 pos = FPos;
    // Under the pending filter the accepted row drops out of the view, so the position falls back
    // to the first row left.
    RebuildView(index);
    if (!FFilterPending)
        FPos = pos;
}

void Recordset::CancelBatch()
{
    CheckOpen();
    if (FEditMode != EditMode::None)
        CancelUpdate();
    std::vector<Row> kept;
    for (Row& r : FRows) {
        // This also covers rows that were added and then deleted. Other deleted rows come back
        // with their original values.
        if (r.Status & RecordStatus::New)
            continue;
        r.Current = r.Original;
        r.Status = RecordStatus::Unmodified;
        kept.push_back(std::move(r));
    }
    FRows = std::move(kept);
    RebuildView();
}

void Recordset::CancelBatchCurrent()
{
    CheckCurrent();
    if (FEditMode != EditMode::None)
        CancelUpdate();
    // Cancelling an add erases its row and may leave the view empty, so the position is tested
    // again.
    if (Bof() || Eof())
        return;
    const int index = FView[size_t(FPos)];
    Row& r = FRows[size_t(index)];
    const qint64 pos = FPos;
    if (r.Status & RecordStatus::New) {
        FRows.erase(FRows.begin() + index);
        RebuildView();
        // Stays on a row where possible: removing position 2 of three rows leaves two and gives
        // position 1, not Eof.
        FPos = qMin<qint64>(pos, qint64(FView.size()) - 1);
        if (FPos < 0)
            FPos = 0;
        return;
    }
    r.Current = r.Original;
    r.Status = RecordStatus::Unmodified;
    RebuildView(index);
}

// Shows just the new, modified and deleted rows. It replaces a field filter, and the cursor goes
// to the first row shown.
void Recordset::FilterPendingRecords()
{
    CheckOpen();
    if (FForwardOnly)
        NotSupported();
    if (FEditMode != EditMode::None)
        Update();
    FFilterPending = true;
    FFilterField = -1;
    FFilterText.clear();
    RebuildView();
}

void Recordset::ClearFilter()
{
    CheckOpen();
    if (FEditMode != EditMode::None)
        Update();
    FFilterPending = false;
    FFilterField = -1;
    FFilterValue = Variant();
    FFilterText.clear();
    RebuildView();
}

// Accepts a single comparison of a field with a string, a number or NULL; blank text removes the
// filter. The text is checked completely before any state changes, so a bad filter raises with the
// old one still in force.
void Recordset::SetFilter(const QString& filter)
{
    CheckOpen();
    if (FForwardOnly)
        NotSupported();
    if (filter.trimmed().isEmpty()) {
        ClearFilter();
        return;
    }
    auto bad = [] {
        RaiseAdoError(hr::BadArguments, RecordsetSource(),
                      QStringLiteral("Los argumentos son incorrectos, están fuera del intervalo aceptable o están "
                                     "en conflicto con otros."));
    };
    // Without the spaces each part has a fixed place: "PRICE = -5" gives the four tokens PRICE, =,
    // - and 5, which is why the negative number has its own branch.
    QList<Token> sig;
    for (const Token& t : Tokenize(filter))
        if (!t.Is(TokenKind::Space))
            sig.append(t);
    // FIELD = value, with an optional minus sign before a number.
    if (sig.size() < 3 || !sig[1].IsSymbol(u'='))
        bad();
    Field* f = FindField(TokenName(sig[0]));
    if (!f)
        bad();
    Variant value;
    if (sig.size() == 3 && sig[2].Is(TokenKind::String)) {
        value = Variant(StringTokenValue(sig[2]));
    } else if (sig.size() == 3 && sig[2].Is(TokenKind::Number)) {
        value = Variant::FromDecimal(sig[2].Text);
    } else if (sig.size() == 4 && sig[2].IsSymbol(u'-') && sig[3].Is(TokenKind::Number)) {
        value = Variant::FromDecimal(u'-' + sig[3].Text);
    } else if (sig.size() == 3 && sig[2].IsWord("NULL")) {
        value = Variant::Null();
    } else {
        bad();
    }
    // The open edit is accepted before the new filter is set, while its row is still current in
    // the old view.
    if (FEditMode != EditMode::None)
        Update();
    FFilterPending = false;
    FFilterField = f->Index();
    FFilterValue = value;
    FFilterText = filter;
    RebuildView();
}

}  // namespace db
