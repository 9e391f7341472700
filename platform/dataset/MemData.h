#pragma once
// Memory table: a dataset whose records live only in memory. Opening starts it empty (it is filled by Insert,
// Append and Post); closing drops its records. Each record carries a number in the automatic field "RecId"
// (hidden, created at open when the table has none). The table can be kept sorted by one field.

#include "platform/dataset/DataSet.h"

#include <utility>
#include <vector>

// One field of a bulk load: the source's field whose value the table's field takes.
struct TMemFieldCopy {
    const TField* Source = nullptr;
    TField* Own = nullptr;
};

enum TMemDataSortOption { soDesc = 0x1, soCaseInsensitive = 0x2 };
Q_DECLARE_FLAGS(TMemDataSortOptions, TMemDataSortOption)
Q_DECLARE_OPERATORS_FOR_FLAGS(TMemDataSortOptions)

class TMemData : public TDataSet {
public:
    static constexpr const char* RecIdFieldName = "RecId";

    TMemData();
    ~TMemData() override;

    // The record-number field (nullptr while closed and before the first open).
    TField* RecIdField() const { return FindField(QString::fromLatin1(RecIdFieldName)); }

    // Sorting: the records are ordered by this field when it is set (and again each time it is set); records
    // posted later keep their place until the field is set again. Empty: no sorting.
    const QString& SortedField() const { return FSortedField; }
    void SetSortedField(const QString& v);
    TMemDataSortOptions SortOptions() const { return FSortOptions; }
    void SetSortOptions(TMemDataSortOptions v);

    // Creates this (closed) table's fields from the data fields of `source`: name, type, size, required,
    // visibility, labels and formats.
    void CreateFieldsFromDataSet(const TDataSet& source);
    // Appends every stored record of `source` (open, filter ignored), field by field by name, RecId included.
    void CopyRecordsFrom(const TMemData& source);

    // Whether AppendRecordsFrom gives the same records as appending and posting one record at a time with the
    // values set through the fields: the table is open and browsing, neither sorted, filtered nor a detail, hooks
    // none of the per-record events (insert, edit, post, scroll, new record), and its data fields are of the
    // platform's own classes, neither read-only nor required, with no OnValidate or OnChange. A descendant that
    // writes records elsewhere (InternalPost) answers false.
    virtual bool CanAppendInBulk() const;
    // Appends one record for every record of `source` in its view order, the source's cursor left where it is:
    // each pair's own field takes the source field's value as the source reads it (AsVariant), converted as
    // SetAsVariant converts it; then each fixed value the same way; the other data fields stay Null and RecId
    // numbers on. The calculated fields are computed once per record, the controls hear one change, and the cursor
    // stands on the first record. A value that cannot be converted raises with the records before it appended and
    // none of its own. Only where CanAppendInBulk (EDatabaseError otherwise, nothing appended).
    void AppendRecordsFrom(const TDataSet& source, const std::vector<TMemFieldCopy>& fields,
                           const std::vector<std::pair<TField*, Variant>>& fixed = {});

protected:
    void InternalInitFieldDefs() override;
    void InternalOpen() override;
    void InternalInitRecord() override;
    void ApplySort();

private:
    QString FSortedField;
    TMemDataSortOptions FSortOptions;
    int FLastRecId = 0;
};

// Copies the display settings that fields of any class share (visibility, label, width, alignment, edit mask,
// formats).
void CopyFieldDisplay(const TField& from, TField& to);
