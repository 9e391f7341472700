/*
 * Fills, numbers and sorts the records of an in-memory table. Fields come from the definitions or
 * from CreateFieldsFromDataSet, which needs the table closed; records are loaded into an open one.
 * CopyRecordsFrom takes the stored records of another memory table, while AppendRecordsFrom takes
 * the view of a dataset and runs only if CanAppendInBulk agrees. Both add to the store directly
 * and rebuild the view afterwards. FLastRecId is the counter shared by new and loaded records,
 * reset by InternalOpen. Within a record, a value is found by the Index of its field.
 */
#include "platform/dataset/MemData.h"

#include "platform/dataset/ADODataSet.h"

#include <typeindex>
#include <typeinfo>
#include <unordered_set>

namespace {

// The platform's field classes (those CreateFieldOfType makes): their SetAsVariant is TField's, Normalize then
// store. A descendant may convert on its own, so its values go through the field.
bool PlatformFieldClass(const TField& f)
{
    static const std::unordered_set<std::type_index> classes = {
        typeid(TStringField),  typeid(TWideStringField), typeid(TGuidField),     typeid(TSmallintField),
        typeid(TIntegerField), typeid(TWordField),       typeid(TAutoIncField),  typeid(TLargeintField),
        typeid(TFloatField),   typeid(TCurrencyField),   typeid(TBCDField),      typeid(TFMTBCDField),
        typeid(TBooleanField), typeid(TDateField),       typeid(TTimeField),     typeid(TDateTimeField),
        typeid(TBlobField),    typeid(TMemoField),       typeid(TWideMemoField), typeid(TGraphicField),
        typeid(TBytesField),   typeid(TVarBytesField)};
    // typeid gives the class of the object itself, so an instance of a class derived from
    // TStringField is not found.
    return classes.count(std::type_index(typeid(f))) > 0;
}

// Whether a bulk load may take the source's stored value as it is: the source reads its stored values (a dataset
// of the platform's own classes reading no value its own way) and both fields are data fields of one platform
// class, type and size, so that the source field's reading (its stored value) set through the own field converts
// to itself.
bool SameStoredValue(const TDataSet& source, const TField& from, const TField& own)
{
    // The dataset is matched by its exact class too: values from a descendant of TMemData go
    // through FieldValueAt and Normalize.
    const std::type_index clase(typeid(source));
    return (clase == std::type_index(typeid(TCustomADODataSet)) || clase == std::type_index(typeid(TMemData))) &&
           from.FieldKind() == fkData && PlatformFieldClass(from) && typeid(from) == typeid(own) &&
           from.DataType() == own.DataType() && from.Size() == own.Size();
}

}  // namespace

TMemData::TMemData() = default;

TMemData::~TMemData()
{
    if (Active()) {
        try {
            CloseCursor(false);
        } catch (...) {
            // Cleanup while unwinding or in a destructor must not throw; its failure has nowhere to go.
        }
    }
}

void TMemData::InternalInitFieldDefs()
{
    // The structure of a memory table outlives its records: fields made from the definitions stay after close.
    if (FieldCount() == 0)
        for (int i = 0; i < FieldDefs().Count(); ++i)
            AddField(FieldDefs().Items(i).CreateFieldObject());
    // As fields survive closing, this test keeps a second opening from adding another record id
    // field.
    if (!RecIdField()) {
        auto* id = AddField<TIntegerField>(QString::fromLatin1(RecIdFieldName));
        id->SetVisible(false);
    }
}

// Numbering starts anew with each opening: InternalInitRecord increments first, so the first id is
// 1.
void TMemData::InternalOpen() { FLastRecId = 0; }

void TMemData::InternalInitRecord()
{
    if (TField* id = RecIdField())
        StoreFieldValue(id, Variant(++FLastRecId));
}

void TMemData::SetSortedField(const QString& v)
{
    FSortedField = v;
    ApplySort();
}

void TMemData::SetSortOptions(TMemDataSortOptions v)
{
    FSortOptions = v;
    ApplySort();
}

void TMemData::ApplySort()
{
    // On a closed table the setters only keep their value. Clearing the field name leaves the
    // records in their present order.
    if (!Active() || FSortedField.isEmpty())
        return;
    const TField* f = FindField(FSortedField);
    if (!f)
        throw EDatabaseError(DataSetText::FieldNotFound(FSortedField));
    CheckBrowseMode();
    const size_t i = size_t(f->Index());
    const bool desc = FSortOptions.testFlag(soDesc);
    const Qt::CaseSensitivity cs = FSortOptions.testFlag(soCaseInsensitive) ? Qt::CaseInsensitive : Qt::CaseSensitive;
    auto cmp = [&](const Variant& a, const Variant& b) -> int {
        // A null against a value gives 0 - 1 = -1, and two nulls give 0. With soDesc the nulls
        // therefore come last.
        if (a.IsClear() || b.IsClear())
            return int(!a.IsClear()) - int(!b.IsClear());  // nulls first
        if (a.IsString() || b.IsString())
            return a.ToString().compare(b.ToString(), cs);
        if (a.Type() == VarType::Bytes || b.Type() == VarType::Bytes)
            return a.ToBytes().compare(b.ToBytes());
        const double x = a.ToDouble(), y = b.ToDouble();
        return x < y ? -1 : (x > y ? 1 : 0);
    };
    SortStoredRecords([&](const TRecordData& a, const TRecordData& b) {
        const int c = cmp(a.Values[i], b.Values[i]);
        // Descending tests c > 0 rather than negating c < 0: equal records must give false both
        // ways, as a sort predicate requires.
        return desc ? c > 0 : c < 0;
    });
    DataEvent(deDataSetChange);
}

void CopyFieldDisplay(const TField& from, TField& to)
{
    to.SetVisible(from.Visible());
    to.SetDisplayLabel(from.DisplayLabel() == from.FieldName() ? QString() : from.DisplayLabel());
    to.SetDisplayWidth(from.DisplayWidth());
    to.SetAlignment(from.Alignment());
    to.SetEditMask(from.EditMask());
    if (auto* n = dynamic_cast<const TNumericField*>(&from))
        if (auto* m = dynamic_cast<TNumericField*>(&to)) {
            m->SetDisplayFormat(n->DisplayFormat());
            m->SetEditFormat(n->EditFormat());
        }
    if (auto* d = dynamic_cast<const TDateTimeField*>(&from))
        if (auto* e = dynamic_cast<TDateTimeField*>(&to))
            e->SetDisplayFormat(d->DisplayFormat());
}

void TMemData::CreateFieldsFromDataSet(const TDataSet& source)
{
    CheckInactive();
    for (int i = 0; i < source.FieldCount(); ++i) {
        const TField* sf = source.Fields(i);
        // Skips names the table already has, so fields made before win and several sources can be
        // merged by calling this for each. Calculated and other non-data fields are left out.
        if (sf->FieldKind() != fkData || FindField(sf->FieldName()))
            continue;
        auto f = CreateFieldOfType(sf->DataType());
        if (!f)
            throw EDatabaseError(QStringLiteral("Unsupported field type (%1) in field %2")
                                     .arg(FieldTypeName(sf->DataType()), sf->FieldName()));
        f->SetFieldName(sf->FieldName());
        f->SetSize(sf->Size());
        f->SetRequired(sf->Required());
        f->SetReadOnly(sf->ReadOnly());
        CopyFieldDisplay(*sf, *f);
        AddField(std::move(f));
    }
}

void TMemData::CopyRecordsFrom(const TMemData& source)
{
    CheckActive();
    source.CheckActive();
    std::vector<std::pair<const TField*, const TField*>> map;  // source field, own field
    for (int i = 0; i < FieldCount(); ++i) {
        const TField* own = Fields(i);
        if (own->FieldKind() != fkData)
            continue;
        // Fields are paired by name, so the two tables may order them differently; an own field
        // without a partner gets no value here.
        if (const TField* sf = source.FindField(own->FieldName()); sf && sf->FieldKind() == fkData)
            map.emplace_back(sf, own);
    }
    CheckBrowseMode();
    const TField* id = RecIdField();
    for (int r = 0; r < source.StoredRecordCount(); ++r) {
        const TRecordData& from = source.StoredRecord(r);
        TRecordData& to = AddStoredRecord();
        for (const auto& [sf, own] : map)
            SetStoredValue(to, own, from.Values[size_t(sf->Index())]);
        // Raises the counter to the highest id copied: ids 3, 7 and 5 on a counter at 0 leave 7,
        // and the next new record gets 8.
        if (id && !to.Values[size_t(id->Index())].IsClear())
            FLastRecId = std::max(FLastRecId, to.Values[size_t(id->Index())].ToInt());
    }
    RebuildView();
    First();
}

bool TMemData::CanAppendInBulk() const
{
    if (State() != dsBrowse || !FSortedField.isEmpty() || Filtered() || MasterSource())
        return false;
    // The bulk load stores records without going through insert and post one by one, so a table
    // with one of these handlers assigned has to be filled the ordinary way.
    if (BeforeInsert || AfterInsert || OnNewRecord || BeforeEdit || AfterEdit || BeforePost || AfterPost ||
        BeforeScroll || AfterScroll || BeforeCancel || AfterCancel)
        return false;
    for (int i = 0; i < FieldCount(); ++i) {
        const TField* f = Fields(i);
        if (f->FieldKind() != fkData)
            continue;
        if (!PlatformFieldClass(*f) || f->ReadOnly() || f->Required() || f->OnValidate || f->OnChange)
            return false;
    }
    return true;
}

void TMemData::AppendRecordsFrom(const TDataSet& source, const std::vector<TMemFieldCopy>& fields,
                                 const std::vector<std::pair<TField*, Variant>>& fixed)
{
    if (!CanAppendInBulk())
        throw EDatabaseError(QStringLiteral("La tabla '%1' no admite la carga en bloque.").arg(Name()));
    if (!source.Active())
        throw EDatabaseError(DataSetText::DataSetClosed());
    // The arguments are checked before the first record is stored, so a bad pair leaves the table
    // as it was. Own fields must belong to this table because their Index addresses the new
    // record.
    for (const TMemFieldCopy& c : fields)
        if (!c.Source || !c.Own || c.Source->DataSet() != &source || c.Own->DataSet() != this ||
            c.Own->FieldKind() != fkData)
            throw EDatabaseError(QStringLiteral("Par de campos inválido en la carga en bloque de '%1'.").arg(Name()));
    for (const auto& [own, value] : fixed)
        if (!own || own->DataSet() != this || own->FieldKind() != fkData)
            throw EDatabaseError(QStringLiteral("Campo inválido en la carga en bloque de '%1'.").arg(Name()));
    const TField* id = RecIdField();
    const size_t width = size_t(FieldCount());
    const int count = source.ViewRecordCount();
    std::vector<bool> same;
    same.reserve(fields.size());
    for (const TMemFieldCopy& c : fields)
        same.push_back(SameStoredValue(source, *c.Source, *c.Own));
    try {
        // The record is complete (values and calculated fields) before it is stored; its buffer is the one the
        // store gave the previous record, so a record costs one allocation.
        TRecordData r;
        for (int i = 0; i < count; ++i) {
            // After the swap r holds a buffer from the store, so its slots are all set to null
            // again; a field without a source, fixed value or id stays null unless CalculateFields
            // fills it.
            r.Values.assign(width, Variant::Null());
            for (size_t k = 0; k < fields.size(); ++k) {
                const TMemFieldCopy& c = fields[k];
                r.Values[size_t(c.Own->Index())] =
                    same[k] ? source.ValueAt(i, c.Source) : c.Own->Normalize(source.FieldValueAt(i, c.Source));
            }
            // Fixed values come after the copied ones and replace them where both name the same
            // field.
            for (const auto& [own, value] : fixed)
                r.Values[size_t(own->Index())] = own->Normalize(value);
            // Written after the other values, so a copied id is replaced. The counter moves only
            // once CalculateFields has succeeded: at 4 the record gets 5, and an exception there
            // leaves 4.
            if (id)
                r.Values[size_t(id->Index())] = Variant(FLastRecId + 1);
            CalculateFields(r);
            ++FLastRecId;
            AddStoredRecord().Values.swap(r.Values);
        }
    } catch (...) {
        // The records appended before the failure are seen all the same.
        RebuildView();
        DataEvent(deDataSetChange);
        throw;
    }
    RebuildView();
    DataEvent(deDataSetChange);
}
