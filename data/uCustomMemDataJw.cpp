#include "data/uCustomMemDataJw.h"

// --- TMemDataBugRepairJw ---------------------------------------------------------------------------------------
// Two of the corrections this class stands for need no code here, because our memory table is sound in both:
// the old value of a field is read from the stored record while it is edited (TDataSet::GetFieldValue in the
// old-value state), and a change of Filtered applies the filter at once.

TMemDataBugRepairJw::TMemDataBugRepairJw() = default;
TMemDataBugRepairJw::~TMemDataBugRepairJw() = default;

Variant TMemDataBugRepairJw::Lookup(const QString& keyFields, const Variant& keyValues, const QString& resultFields)
{
    if (FLookUpValid && FLookUpVersion == DataVersion() && FLastLookUp.KeyFields == keyFields &&
        FLastLookUp.KeyValues == keyValues && FLastLookUp.ResultFields == resultFields)
        return FLastLookUp.Result;
    const Variant result = TMemData::Lookup(keyFields, keyValues, resultFields);
    FLastLookUp = {keyFields, keyValues, resultFields, result};
    FLookUpValid = true;
    FLookUpVersion = DataVersion();
    return result;
}

Variant TMemDataBugRepairJw::GetFieldValue(const TField* field) const
{
    Variant v = TMemData::GetFieldValue(field);
    if (field->IsBlob() && !v.IsClear()) {
        const bool empty = v.Type() == VarType::Bytes ? v.ToBytes().isEmpty() : v.ToString().isEmpty();
        if (empty)
            return Variant::Null();
    }
    return v;
}

void TMemDataBugRepairJw::InternalClose()
{
    FLookUpValid = false;
    TMemData::InternalClose();
}

void TMemDataBugRepairJw::DoAfterPost()
{
    TMemData::DoAfterPost();
    if (SortedField().isEmpty())
        return;
    const TBookmark b = GetBookmark();
    const QString field = SortedField();
    SetSortedField(QString());
    SetSortedField(field);
    if (BookmarkValid(b))
        GotoBookmark(b);
}

// --- TCustomMemDataJwBase --------------------------------------------------------------------------------------

TCustomMemDataJwBase::TCustomMemDataJwBase() = default;

TCustomMemDataJwBase::~TCustomMemDataJwBase()
{
    // The clones go first: they may be attached to this table's data sources.
    FClones.clear();
}

void TCustomMemDataJwBase::DeleteAll(bool /*EliminarFiltrados*/)
{
    First();
    while (!Eof())
        Delete();
}

TDataSet* TCustomMemDataJwBase::Clone()
{
    auto clone = std::make_unique<TCustomMemDataJwBase>();
    const QString recId = QString::fromLatin1(RecIdFieldName);
    for (int i = 0; i < FieldCount(); ++i) {
        const TField* f = Fields(i);
        if (f->FieldKind() != fkData || f->FieldName().compare(recId, Qt::CaseInsensitive) == 0)
            continue;
        auto copy = CreateFieldOfType(f->DataType());
        if (!copy)
            throw EDatabaseError(QStringLiteral("Unsupported field type (%1) in field %2")
                                     .arg(FieldTypeName(f->DataType()), f->FieldName()));
        copy->SetFieldName(f->FieldName());
        copy->SetSize(f->Size());
        copy->SetRequired(f->Required());
        CopyFieldDisplay(*f, *copy);
        clone->AddField(std::move(copy));
    }
    clone->Open();  // creates the clone's own "RecId"
    if (Active())
        clone->CopyRecordsFrom(*this);
    for (int i = 0; i < clone->FieldCount(); ++i) {
        TField* f = clone->Fields(i);
        if (f->FieldName().compare(recId, Qt::CaseInsensitive) == 0)
            continue;
        if (const TField* mine = FindField(f->FieldName()))
            f->SetVisible(mine->Visible());
    }
    FClones.push_back(std::move(clone));
    return FClones.back().get();
}
