#pragma once
// The suite's memory tables: the platform memory table with old values readable while a record is edited, the
// filter applied at once, re-sorting after each post, a one-entry lookup cache, a clone and a delete-all.

#include "platform/dataset/MemData.h"

#include <memory>
#include <vector>

// The last lookup of a dataset and its result.
struct TLookUpJw {
    QString KeyFields;
    Variant KeyValues;
    QString ResultFields;
    Variant Result;
};

class TMemDataBugRepairJw : public TMemData {
public:
    TMemDataBugRepairJw();
    ~TMemDataBugRepairJw() override;

    // The platform lookup behind a one-entry cache: the same key fields, key values and result fields give the
    // previous result without searching. A null key is looked up like any other. The cache is dropped whenever
    // the table's records or view change, so it never answers with a stale value.
    Variant Lookup(const QString& keyFields, const Variant& keyValues, const QString& resultFields) override;

    // The last lookup (for tests and diagnostics).
    const TLookUpJw& LastLookUp() const { return FLastLookUp; }

    // Field-data read: a blob or memo field counts as having a value only when it is not empty.
    Variant GetFieldValue(const TField* field) const override;

protected:
    void InternalClose() override;
    // After the platform's after-post event: when the table is sorted by a field, the records are sorted again
    // and the cursor stays on the posted record.
    void DoAfterPost() override;

private:
    TLookUpJw FLastLookUp;
    bool FLookUpValid = false;
    quint64 FLookUpVersion = 0;
};

class TCustomMemDataJwBase : public TMemDataBugRepairJw {
public:
    TCustomMemDataJwBase();
    ~TCustomMemDataJwBase() override;

    // Deletes every record the table shows, from the first to the end. The parameter is not used: with a filter
    // active only the records the filter shows are deleted.
    virtual void DeleteAll(bool EliminarFiltrados);

    // A new open memory table owned by this one, with the same fields and records; every field other than
    // "RecId" takes this table's visibility, "RecId" keeps the clone's own.
    TDataSet* Clone();

private:
    std::vector<std::unique_ptr<TCustomMemDataJwBase>> FClones;
};
