#pragma once
// The dataset core: an ordered set of records with a cursor, fields, the browse/edit/insert states, bookmarks,
// client filters, master/detail links, notification of attached data sources and controls, and the events the
// data modules hook. Every dataset of the program keeps its records in memory (client-side cursors); descendants
// fill the records when they open and write changes through when they post or delete:
//
//   InternalInitFieldDefs  describe the columns (FieldDefs) before the fields are bound
//   InternalOpen           load the records (AddStoredRecord)
//   InternalPost           write the pending record; the buffer is stored only when it returns
//   InternalDelete         remove the current record at its source; it is dropped only when it returns
//   InternalRefresh        load the records again
//   InternalInitRecord     default values of a new record
//   InternalClose          release what InternalOpen took
//
// A failure in InternalPost leaves the dataset editing with its buffer intact; a failure in InternalDelete leaves
// the record in place: nothing is half-written.

#include "platform/dataset/Fields.h"
#include "platform/dataset/FilterExpr.h"

#include <QFlags>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

enum TDataSetState {
    dsInactive,
    dsBrowse,
    dsEdit,
    dsInsert,
    dsSetKey,
    dsCalcFields,
    dsFilter,
    dsNewValue,
    dsOldValue,
    dsCurValue,
    dsBlockRead,
    dsInternalCalc,
    dsOpening
};

enum TDataEvent {
    deFieldChange,
    deRecordChange,
    deDataSetChange,
    deDataSetScroll,
    deLayoutChange,
    deUpdateRecord,
    deUpdateState,
    deCheckBrowseMode,
    deFocusControl
};

enum TLocateOption { loCaseInsensitive = 0x1, loPartialKey = 0x2 };
Q_DECLARE_FLAGS(TLocateOptions, TLocateOption)
Q_DECLARE_OPERATORS_FOR_FLAGS(TLocateOptions)

enum TFilterOption { foCaseInsensitive = 0x1, foNoPartialCompare = 0x2 };
Q_DECLARE_FLAGS(TFilterOptions, TFilterOption)
Q_DECLARE_OPERATORS_FOR_FLAGS(TFilterOptions)

// A record's identity within its dataset; 0 is no record. Bookmarks stay valid while the record exists.
using TBookmark = quint64;

class TDataSet;
class TDataSource;
class TDataLink;

using TDataSetNotifyEvent = std::function<void(TDataSet*)>;

// Platform texts that other code (the exception translator, callers' tests) recognises.
namespace DataSetText {
QString NotEditing();                         // "Dataset not in edit or insert mode"
QString FieldReadOnly(const QString& field);  // "Field '%s' cannot be modified"
QString FieldRequired(const QString& field);  // "Field '%s' must have a value"
QString DataSetOpen();                        // "Cannot perform this operation on an open dataset"
QString RecordNotFound();                     // "Record not found"
QString FieldNotFound(const QString& field);  // "Campo '%s' no encontrado."
QString DataSetClosed();
QString DataSetEmpty();
QString DataSetReadOnly();
}  // namespace DataSetText

class TDataSet {
public:
    TDataSet();
    virtual ~TDataSet();
    TDataSet(const TDataSet&) = delete;
    TDataSet& operator=(const TDataSet&) = delete;

    const QString& Name() const { return FName; }
    void SetName(const QString& v) { FName = v; }
    int Tag() const { return FTag; }
    void SetTag(int v) { FTag = v; }

    // --- Fields --------------------------------------------------------------------------------------------
    TFieldDefs& FieldDefs() { return FFieldDefs; }
    const TFieldDefs& FieldDefs() const { return FFieldDefs; }
    int FieldCount() const { return int(FFields.size()); }
    TField* Fields(int i) const { return FFields.at(size_t(i)).get(); }
    // Found by name ignoring case; nullptr / EDatabaseError when absent.
    TField* FindField(const QString& name) const;
    TField* FieldByName(const QString& name) const;
    // Adds a persistent field (dataset closed); EDatabaseError for a duplicate name.
    TField* AddField(std::unique_ptr<TField> field);
    template <class F> F* AddField(const QString& name, int size = 0, TFieldKind kind = fkData)
    {
        auto f = std::make_unique<F>();
        f->SetFieldName(name);
        if (size > 0)
            f->SetSize(size);
        f->SetFieldKind(kind);
        return static_cast<F*>(AddField(std::move(f)));
    }
    // Removes and destroys every field (dataset closed).
    void DestroyFields();
    // True while the fields were made from FieldDefs when the dataset opened (they go when it closes).
    bool DefaultFields() const { return FDefaultFields; }
    // A number given each time the dataset opens, never the same twice in the process: while it stays the same the
    // dataset's fields are the same objects with the same names (fields change only while it is closed), so what
    // is found of them may be kept. 0 before the first open.
    quint64 OpenSerial() const { return FOpenSerial; }
    // Value of one field or, for "A;B", an array of values.
    Variant FieldValues(const QString& names) const;
    void SetFieldValues(const QString& names, const Variant& v);

    // --- State -----------------------------------------------------------------------------------------------
    bool Active() const { return FState != dsInactive; }
    virtual void SetActive(bool v);
    void Open() { SetActive(true); }
    void Close() { SetActive(false); }
    TDataSetState State() const { return FState; }
    bool Modified() const { return FModified; }
    bool ReadOnly() const { return FReadOnly; }
    void SetReadOnly(bool v) { FReadOnly = v; }
    virtual bool CanModify() const { return !FReadOnly; }
    bool IsEmpty() const { return FView.empty(); }
    bool Bof() const { return FBof; }
    bool Eof() const { return FEof; }

    // --- Cursor ----------------------------------------------------------------------------------------------
    virtual void First();
    virtual void Last();
    void Next() { MoveBy(1); }
    void Prior() { MoveBy(-1); }
    int MoveBy(int distance);
    virtual int RecordCount() const;
    // Number of the current record from 1; -1 without one.
    virtual int RecNo() const;
    virtual void SetRecNo(int v);

    // --- Editing ---------------------------------------------------------------------------------------------
    virtual void Edit();
    virtual void Insert();
    virtual void Append();
    virtual void Post();
    virtual void Cancel();
    virtual void Delete();
    // Posts a modified edit or insert and cancels an unmodified one; nothing in browse state.
    void CheckBrowseMode();
    // Asks the attached controls to write their pending text into the fields.
    void UpdateRecord();
    // Sets every field of the record being edited to Null.
    void ClearFields();
    virtual void Refresh();

    // --- Bookmarks -------------------------------------------------------------------------------------------
    TBookmark GetBookmark() const;
    TBookmark Bookmark() const { return GetBookmark(); }
    void GotoBookmark(TBookmark b);
    void SetBookmark(TBookmark b) { GotoBookmark(b); }
    bool BookmarkValid(TBookmark b) const;
    void FreeBookmark(TBookmark) {}
    // Order of two bookmarks in the current view: <0, 0, >0.
    int CompareBookmarks(TBookmark a, TBookmark b) const;

    // --- Searching -------------------------------------------------------------------------------------------
    // Moves to the first record whose fields (";"-separated) equal the values (an array for several fields).
    virtual bool Locate(const QString& keyFields, const Variant& keyValues, TLocateOptions options = {});
    // The result fields' value(s) of the first matching record, without moving; Null when none matches.
    virtual Variant Lookup(const QString& keyFields, const Variant& keyValues, const QString& resultFields);

    // --- Filter ----------------------------------------------------------------------------------------------
    const QString& Filter() const { return FFilterText; }
    virtual void SetFilter(const QString& v);
    bool Filtered() const { return FFiltered; }
    virtual void SetFiltered(bool v);
    TFilterOptions FilterOptions() const { return FFilterOptions; }
    void SetFilterOptions(TFilterOptions v);

    // --- Controls --------------------------------------------------------------------------------------------
    void DisableControls();
    void EnableControls();
    bool ControlsDisabled() const { return FDisableCount > 0; }
    bool AutoCalcFields() const { return FAutoCalcFields; }
    void SetAutoCalcFields(bool v) { FAutoCalcFields = v; }
    // Computes the calculated and lookup fields of the current record again and tells the controls.
    void RefreshCalcFields();

    // --- Master/detail ---------------------------------------------------------------------------------------
    TDataSource* MasterSource() const { return FMasterSource; }
    virtual void SetMasterSource(TDataSource* v);
    // Master fields (";"-separated) and the fields of this dataset that must equal them (the same names when
    // empty).
    const QString& MasterFields() const { return FMasterFields; }
    void SetMasterFields(const QString& v);
    const QString& DetailFields() const { return FDetailFields; }
    void SetDetailFields(const QString& v);
    // The datasets whose master source shows this dataset.
    std::vector<TDataSet*> GetDetailDataSets() const;
    // The dataset of the master source, when linked.
    TDataSet* MasterDataSet() const;

    // --- Reading any record without moving the cursor ----------------------------------------------------
    // Records are numbered from 0 in view order (the order First/Next visit them).
    int ViewRecordCount() const { return int(FView.size()); }
    int CurrentViewIndex() const { return FView.empty() ? -1 : FCur; }
    Variant ValueAt(int record, const TField* field) const;
    // The value of a field at a record as the field reads it (AsVariant, with the dataset's and the field's own
    // reading rules), where ValueAt gives the stored value.
    Variant FieldValueAt(int record, const TField* field) const;
    QString DisplayTextAt(int record, const TField* field) const;
    TBookmark BookmarkAt(int record) const;
    // Position of a bookmark in view order; -1 when not visible.
    int ViewIndexOf(TBookmark b) const;
    // Changes whenever stored records or the view change (posts, deletes, loads, filters, sorting); caches
    // compare it to know they are stale.
    quint64 DataVersion() const { return FDataVersion; }

    // --- Events ----------------------------------------------------------------------------------------------
    TDataSetNotifyEvent BeforeOpen, AfterOpen, BeforeClose, AfterClose;
    TDataSetNotifyEvent BeforeInsert, AfterInsert, BeforeEdit, AfterEdit;
    TDataSetNotifyEvent BeforePost, AfterPost, BeforeCancel, AfterCancel;
    TDataSetNotifyEvent BeforeDelete, AfterDelete, BeforeScroll, AfterScroll;
    TDataSetNotifyEvent BeforeRefresh, AfterRefresh, OnNewRecord, OnCalcFields;

    // --- Field data (used by TField) -------------------------------------------------------------------------
    // The value of `field` in the record the state designates: browse, the current record; edit and insert, the
    // record buffer; calculated-fields state, the record being calculated; old-value state, the stored version
    // of the record being edited (Null while inserting or without record); filter state, the record being
    // tested. Null when there is no such record.
    virtual Variant GetFieldValue(const TField* field) const;
    // Writes a value already converted by the field: state and read-only checks, validation, the modified flag,
    // calculated fields and notifications.
    virtual void SetFieldValue(TField* field, const Variant& v);
    // Temporary states used while reading old values or calculating.
    TDataSetState SetTempState(TDataSetState s);
    void RestoreState(TDataSetState s);

    // Internal: data sources and links.
    void AttachDataSource(TDataSource* s);
    void DetachDataSource(TDataSource* s);
    void DataEvent(TDataEvent event, TField* field = nullptr);

protected:
    struct TRecordData {
        TBookmark Id = 0;
        std::vector<Variant> Values;  // one per field, in field order
    };

    // With Keep, the fields made from FieldDefs are kept when the dataset closes, out of sight (it has no fields
    // while closed, as before), and given again at the next opening whose FieldDefs are the same (name, type,
    // required, precision; a size that the definitions set is set again) instead of new ones; other definitions get
    // new fields. Whatever else was set on a kept field stays: only for datasets whose readers never change their
    // default fields.
    void SetKeepDefaultFields(bool Keep);

    // Descendant hooks (see the top of this file).
    virtual void InternalInitFieldDefs() {}
    virtual void InternalOpen() {}
    virtual void InternalClose() {}
    virtual void InternalPost() {}
    virtual void InternalDelete() {}
    virtual void InternalRefresh() {}
    virtual void InternalInitRecord() {}
    virtual void InternalCancel() {}
    // The master moved or changed: pending edits are settled, the records follow the master, first record.
    virtual void MasterChanged();

    // Event dispatchers; descendants override them to add behaviour around the events.
    virtual void DoBeforeOpen();
    virtual void DoAfterOpen();
    virtual void DoBeforeClose();
    virtual void DoAfterClose();
    virtual void DoBeforeInsert();
    virtual void DoAfterInsert();
    virtual void DoBeforeEdit();
    virtual void DoAfterEdit();
    virtual void DoBeforePost();
    virtual void DoAfterPost();
    virtual void DoBeforeCancel();
    virtual void DoAfterCancel();
    virtual void DoBeforeDelete();
    virtual void DoAfterDelete();
    virtual void DoBeforeScroll();
    virtual void DoAfterScroll();
    virtual void DoBeforeRefresh();
    virtual void DoAfterRefresh();
    virtual void DoOnNewRecord();
    virtual void DoOnCalcFields();

    // Opening and closing without changing the open/close events' use (descendants re-query with these).
    void OpenCursor(bool withEvents);
    void CloseCursor(bool withEvents);

    // Record store for descendants.
    TRecordData& AddStoredRecord();  // a new record at the end, all values Null
    // A new record at the end with the first FieldCount() values from Values (as SetStoredValue would store each,
    // the caller answers for that), Null where it has fewer.
    TRecordData& AddStoredRecord(const std::vector<Variant>& Values);
    void SetStoredValue(TRecordData& r, const TField* f, const Variant& v);
    // The same for a value of the caller's own: taken as it is where the field would store it unchanged.
    void SetStoredValue(TRecordData& r, const TField* f, Variant&& v);
    void ClearStoredRecords();
    int StoredRecordCount() const { return int(FRecords.size()); }
    TRecordData& StoredRecord(int i) { return *FRecords.at(size_t(i)); }
    const TRecordData& StoredRecord(int i) const { return *FRecords.at(size_t(i)); }
    // The record buffer being edited or inserted (nullptr in other states).
    TRecordData* EditBuffer() const { return FEditBuffer.get(); }
    // The stored record under the cursor (nullptr without one; the edited record while editing).
    TRecordData* CurrentStoredRecord() const;
    // Writes a value into the active buffer without checks, events or the modified flag.
    void StoreFieldValue(const TField* f, const Variant& v);
    // Computes the calculated and lookup fields of a record (stored or not) as a post does.
    void CalculateFields(TRecordData& r) { CalculateRecord(r); }
    // Reorders the stored records (stable) and the view, keeping the cursor on its record.
    void SortStoredRecords(const std::function<bool(const TRecordData&, const TRecordData&)>& less);
    // Rebuilds the view from the store, the master link and the filter; the cursor stays on its record when it is
    // still visible, otherwise on the first.
    void RebuildView();
    void SetModified(bool v) { FModified = v; }
    void CheckActive() const;
    void CheckInactive() const;
    // Compares two key values the way Locate does.
    static bool KeyMatches(const TField* f, const Variant& stored, const Variant& key, TLocateOptions options);
    // Index in view order of the first record matching, or -1.
    int FindRecord(const QString& keyFields, const Variant& keyValues, TLocateOptions options) const;

private:
    class TMasterLink;
    friend class TMasterLink;
    friend class TDataSource;

    void BindFields();
    void UnbindDefaultFields();
    void CompileFilter(TFilterExpression& out, const QString& text) const;
    bool PassesFilterAndMaster(const TRecordData& r) const;
    void CalculateRecord(TRecordData& r);
    void CalculateAll();
    void CheckRequiredFields();
    void BeginInsertAppend(bool append);
    void SetState(TDataSetState s);
    void NotifyLinks(TDataEvent event, TField* field);
    int IndexInStore(const TRecordData* r) const;
    const TRecordData* ActiveRecord() const;

    QString FName;
    int FTag = 0;
    TFieldDefs FFieldDefs;
    std::vector<std::unique_ptr<TField>> FFields;
    bool FDefaultFields = false;
    // SetKeepDefaultFields: the default fields of the last opening while closed, and the definitions they were
    // made from.
    bool FKeepDefaultFields = false;
    std::vector<std::unique_ptr<TField>> FKeptFields;
    TFieldDefs FKeptFieldDefs;
    // The fields by name while the dataset is open (their names cannot change then), made when it opens: an
    // open-addressing table of field index + 1 (0: free slot) by the name's hash with ASCII letters of either case
    // alike. Empty when some name is not ASCII (the fields are then looked through one by one).
    std::vector<int> FFieldSlots;
    // The fields last found by name while the fields were indexed, by the address of the name's text: a name asked
    // for again (the same literal, or the same string) is found without hashing or comparing it. Each entry keeps
    // its name, so that the text at that address stays the same while it is there. The entries go in pairs, one pair
    // per slot of the address, the last found first: two names of one slot asked for in turn are both kept. Made on
    // the first lookup; the entries of an earlier generation (fields of other objects or names, FFoundFieldsOf) are
    // never used.
    struct TFoundField {
        QString Name;
        TField* Field = nullptr;
        quint64 Generation = 0;
    };
    static constexpr size_t FoundFieldEntries = 128;  // FoundFieldEntries / 2 slots
    mutable std::unique_ptr<TFoundField[]> FFoundFields;
    quint64 FFoundGeneration = 1;
    std::vector<std::pair<const TField*, QString>> FFoundFieldsOf;
    void IndexFields();
    void ClearFieldIndex();
    TDataSetState FState = dsInactive;
    bool FModified = false;
    bool FReadOnly = false;
    bool FBof = true;
    bool FEof = true;

    std::vector<std::unique_ptr<TRecordData>> FRecords;  // store order
    // Records let go when the store is emptied (closing, refreshing), with the room of their values, for the next
    // records stored: a dataset filled again and again allocates no record. At most FreeRecordValues values' room
    // is kept (FFreeValues counts it).
    std::vector<std::unique_ptr<TRecordData>> FFreeRecords;
    size_t FFreeValues = 0;
    static constexpr size_t FreeRecordValues = 16384;
    TRecordData& NewStoredRecord();
    std::vector<TRecordData*> FView;  // visible records, in order
    int FCur = -1;                    // index in FView
    TBookmark FNextId = 1;
    std::unique_ptr<TRecordData> FEditBuffer;
    TRecordData* FEditRecord = nullptr;    // record being edited (dsEdit)
    TRecordData* FInsertBefore = nullptr;  // insert position (nullptr: at the end)
    const TRecordData* FCalcRecord = nullptr;
    const TRecordData* FFilterRecord = nullptr;
    mutable const TRecordData* FReadRecord = nullptr;
    bool FHasCalcFields = false;
    quint64 FDataVersion = 0;
    quint64 FOpenSerial = 0;
    bool FAutoCalcFields = true;

    QString FFilterText;
    bool FFiltered = false;
    TFilterOptions FFilterOptions;
    TFilterExpression FFilterExpr;

    int FDisableCount = 0;
    bool FPendingChange = false;
    std::vector<TDataSource*> FDataSources;

    TDataSource* FMasterSource = nullptr;
    QString FMasterFields;
    QString FDetailFields;
    std::unique_ptr<TMasterLink> FMasterLink;
};

// Connects data-aware controls and detail datasets to a dataset.
class TDataSource {
public:
    explicit TDataSource(TDataSet* dataSet = nullptr);
    ~TDataSource();
    TDataSource(const TDataSource&) = delete;
    TDataSource& operator=(const TDataSource&) = delete;

    TDataSet* DataSet() const { return FDataSet; }
    void SetDataSet(TDataSet* v);
    bool Enabled() const { return FEnabled; }
    void SetEnabled(bool v);
    bool AutoEdit() const { return FAutoEdit; }
    void SetAutoEdit(bool v) { FAutoEdit = v; }
    TDataSetState State() const;
    // Puts the dataset in edit state when AutoEdit allows it and it is browsing.
    void Edit();

    std::function<void(TDataSource*, TField*)> OnDataChange;
    std::function<void(TDataSource*)> OnStateChange;
    std::function<void(TDataSource*)> OnUpdateData;

    // Internal.
    void AddLink(TDataLink* l);
    void RemoveLink(TDataLink* l);
    void NotifyDataEvent(TDataEvent event, TField* field);
    void AddDetail(TDataSet* d);
    void RemoveDetail(TDataSet* d);
    const std::vector<TDataSet*>& Details() const { return FDetails; }

private:
    TDataSet* FDataSet = nullptr;
    bool FEnabled = true;
    bool FAutoEdit = true;
    TDataSetState FLastState = dsInactive;
    std::vector<TDataLink*> FLinks;
    std::vector<TDataSet*> FDetails;
};

// Observer of a data source: controls derive from it and override the notifications they need.
class TDataLink {
public:
    TDataLink();
    virtual ~TDataLink();
    TDataLink(const TDataLink&) = delete;
    TDataLink& operator=(const TDataLink&) = delete;

    TDataSource* DataSource() const { return FDataSource; }
    void SetDataSource(TDataSource* v);
    TDataSet* DataSet() const;
    bool Active() const;
    bool Editing() const;
    bool ReadOnly() const { return FReadOnly; }
    void SetReadOnly(bool v) { FReadOnly = v; }
    // Puts the dataset in edit state through the source; true when it is editing afterwards.
    bool Edit();
    // Writes the control's pending value (UpdateData) unless a write is already running.
    void UpdateRecord();

    // Internal: called by the data source.
    void Notify(TDataEvent event, TField* field);
    void SourceGone() { FDataSource = nullptr; }

protected:
    virtual void ActiveChanged() {}
    virtual void DataSetChanged() { RecordChanged(nullptr); }
    virtual void DataSetScrolled(int) { DataSetChanged(); }
    virtual void LayoutChanged() { DataSetChanged(); }
    virtual void RecordChanged(TField*) {}
    virtual void EditingChanged() {}
    virtual void UpdateData() {}
    virtual void FocusControl(TField*) {}
    virtual void CheckBrowseMode() {}

private:
    TDataSource* FDataSource = nullptr;
    bool FReadOnly = false;
    bool FUpdating = false;
    bool FActive = false;
    bool FEditing = false;
};
