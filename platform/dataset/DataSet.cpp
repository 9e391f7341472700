/*
 * Keeps a table of records in memory and lets fields, data sources and linked detail datasets
 * read, edit, search and filter it. FRecords owns the records, FView holds raw pointers to those
 * that pass the filter and the master link, and FCur is a position in FView, -1 when there is
 * none. Opening fills the store through the Internal methods, computes calculated fields and then
 * builds the view; edits go to FEditBuffer and reach the stored record only in Post. Fields read
 * through ActiveRecord, which picks the record by FState, so a change of state also changes what
 * they return. Changes travel as events from DataEvent to the data sources, from there to their
 * links, and through TMasterLink to detail datasets.
 */
#include "platform/dataset/DataSet.h"

#include "platform/rtl/Strings.h"

#include <algorithm>
#include <atomic>
#include <typeinfo>
#include <unordered_set>

// --- Texts ----------------------------------------------------------------------------------------------------

namespace DataSetText {
QString NotEditing() { return QStringLiteral("Dataset not in edit or insert mode"); }
QString FieldReadOnly(const QString& field) { return QStringLiteral("Field '%1' cannot be modified").arg(field); }
QString FieldRequired(const QString& field) { return QStringLiteral("Field '%1' must have a value").arg(field); }
QString DataSetOpen() { return QStringLiteral("Cannot perform this operation on an open dataset"); }
QString RecordNotFound() { return QStringLiteral("Record not found"); }
QString FieldNotFound(const QString& field) { return QStringLiteral("Campo '%1' no encontrado.").arg(field); }
QString DataSetClosed()
{
    return QStringLiteral("No se puede realizar esta operación con el conjunto de datos cerrado.");
}
QString DataSetEmpty() { return QStringLiteral("No se puede realizar esta operación en un conjunto de datos vacío."); }
QString DataSetReadOnly() { return QStringLiteral("No se puede modificar un conjunto de datos de solo lectura."); }
}  // namespace DataSetText

namespace {

// Blank parts are dropped and the rest trimmed, so " A ; ;B" gives "A" and "B", and an empty text
// gives an empty list.
QStringList SplitFieldNames(const QString& names)
{
    QStringList out;
    for (const QString& part : names.split(u';')) {
        const QString t = part.trimmed();
        if (!t.isEmpty())
            out << t;
    }
    return out;
}

TFilterValue ToFilterValue(const TField* f, const Variant& v)
{
    // A null value becomes a default-built TFilterValue, whatever the type of the field.
    if (v.IsClear())
        return {};
    switch (v.Type()) {
    case VarType::Boolean:
        return TFilterValue::FromBoolean(v.ToBool());
    case VarType::Date:
        return TFilterValue::FromDateTime(v.ToDateTime());
    case VarType::String:
        return TFilterValue::FromText(v.ToString());
    case VarType::Bytes:
        return TFilterValue::FromText(f->AsString());
    default:
        break;
    }
    if (v.IsNumeric())
        return TFilterValue::FromNumber(v.ToDouble());
    return TFilterValue::FromText(v.ToString());
}

// The kind comes from the declared field type and not from a value, so a filter can be bound
// before there are rows. A type that is not boolean, numeric or date/time counts as text.
TFilterValue::Kind FilterKindOf(const TField* f)
{
    const TFieldType t = f->DataType();
    if (t == ftBoolean)
        return TFilterValue::Boolean;
    if (IsNumericType(t))
        return TFilterValue::Number;
    if (IsDateTimeType(t))
        return TFilterValue::DateTime;
    return TFilterValue::Text;
}

// Loose equality of two key values (master/detail links, locate on non-text fields).
bool SameKey(const Variant& a, const Variant& b)
{
    // Null matches null and nothing else; settling this first keeps nulls away from the
    // conversions below.
    if (a.IsClear() || b.IsClear())
        return a.IsClear() && b.IsClear();
    if (a == b)
        return true;
    // The kinds are tried in order: two numbers, then a boolean on either side, then a date, then
    // a number, and plain text last. An integer 5 and a double 5.0 meet as doubles and are equal.
    try {
        if (a.IsNumeric() && b.IsNumeric())
            return a.ToDouble() == b.ToDouble();
        if (a.Type() == VarType::Boolean || b.Type() == VarType::Boolean)
            return a.ToBool() == b.ToBool();
        if (a.Type() == VarType::Date || b.Type() == VarType::Date)
            return a.ToDateTime() == b.ToDateTime();
        if (a.IsNumeric() || b.IsNumeric())
            return a.ToDouble() == b.ToDouble();
    } catch (const Exception&) {
        // A value that cannot be converted to the other side's kind is simply a different key, so
        // a search or a link goes on to the next record.
        return false;
    }
    return a.ToString() == b.ToString();
}

// Puts the dataset in a temporary state for a scope. The destructor brings the old state back when
// the code in between throws too, so a failing event handler cannot leave the dataset in
// dsCalcFields.
struct StateGuard {
    TDataSet* ds;
    TDataSetState old;
    StateGuard(TDataSet* d, TDataSetState s) : ds(d), old(d->SetTempState(s)) {}
    ~StateGuard() { ds->RestoreState(old); }
};

// Points a record pointer (the record the fields read, the one being calculated) elsewhere for a scope, and puts
// it back however the scope ends.
template <typename T> class PointerScope {
public:
    PointerScope(T*& slot, T* value) : FSlot(slot), FSaved(slot) { FSlot = value; }
    ~PointerScope() { FSlot = FSaved; }
    // A copy would write the saved pointer back a second time, perhaps after the slot had been
    // given another record.
    PointerScope(const PointerScope&) = delete;
    PointerScope& operator=(const PointerScope&) = delete;

private:
    T*& FSlot;
    T* FSaved;
};

}  // namespace

// --- Master link ----------------------------------------------------------------------------------------------

// Follows the master source: the detail's records change only when the master's link values (or its open state)
// really change, so editing or posting the master leaves the detail where it is.
class TDataSet::TMasterLink : public TDataLink {
public:
    explicit TMasterLink(TDataSet* detail) : FDetail(detail) {}

    // The master's current link values; empty when the master is closed.
    QList<Variant> MasterKey() const
    {
        QList<Variant> key;
        TDataSet* master = DataSet();
        if (!master || !master->Active())
            return key;
        // A name the master does not have is skipped here, whereas PassesFilterAndMaster raises an
        // error for it through FieldByName.
        for (const QString& n : SplitFieldNames(FDetail->FMasterFields))
            if (const TField* f = master->FindField(n))
                key << f->AsVariant();
        return key;
    }
    void Remember()
    {
        // Takes the present key as the one the detail already shows, so that later events with the
        // same values do nothing.
        FLastKey = MasterKey();
        FKnown = true;
    }

protected:
    void ActiveChanged() override { Changed(); }
    void DataSetChanged() override { Changed(); }
    void DataSetScrolled(int) override { Changed(); }
    void RecordChanged(TField* field) override
    {
        // A null field means that the record was refreshed as a whole, as when an edit begins. A
        // change of one field passes that field, so editing a link field moves the detail before
        // the master is posted.
        if (field)
            Changed();
    }

private:
    void Changed()
    {
        // MasterChanged raises events and may post the detail, which can lead back here; FBusy
        // stops that second round. A closed detail needs nothing, since OpenCursor reads the key
        // itself.
        if (!FDetail->Active() || FBusy)
            return;
        const QList<Variant> key = MasterKey();
        if (FKnown && key == FLastKey)
            return;
        FBusy = true;
        // Clears FBusy when MasterChanged throws as well; otherwise the link would ignore every
        // later change of the master.
        struct Reset {
            bool& b;
            ~Reset() { b = false; }
        } reset{FBusy};
        FLastKey = key;
        FKnown = true;
        FDetail->MasterChanged();
    }
    TDataSet* FDetail;
    QList<Variant> FLastKey;
    bool FKnown = false;
    bool FBusy = false;
};

// --- TDataSet: fields -----------------------------------------------------------------------------------------

TDataSet::TDataSet() = default;

// Detaches from everything that points here, without closing: a virtual InternalClose would no
// longer reach the descendant, which is why a descendant closes in its own destructor.
TDataSet::~TDataSet()
{
    if (FMasterSource)
        FMasterSource->RemoveDetail(this);
    // The link goes before FMasterSource is cleared, and its destructor takes it off the source's
    // list.
    FMasterLink.reset();
    FMasterSource = nullptr;
    // The loop runs over a copy because SetDataSet(nullptr) calls DetachDataSource, which erases
    // from FDataSources.
    for (TDataSource* s : std::vector<TDataSource*>(FDataSources))
        s->SetDataSet(nullptr);
    for (auto& f : FFields)
        f->SetDataSetInternal(nullptr);
    for (auto& f : FKeptFields)
        f->SetDataSetInternal(nullptr);
}

namespace {

// The hash of a name as SameFieldName compares ASCII names (a letter of either case alike); false for a name that is
// not ASCII.
bool HashNombreAscii(QStringView Nombre, size_t& Hash)
{
    // Capital letters are folded by setting bit 0x20, so 'A' (0x41) and 'a' (0x61) give the same
    // hash. Hash is written only on success.
    quint64 h = 1469598103934665603ull;
    for (const QChar c : Nombre) {
        const char16_t u = c.unicode();
        if (u >= 0x80)
            return false;
        h = (h ^ quint64(u >= u'A' && u <= u'Z' ? char16_t(u | 0x20) : u)) * 1099511628211ull;
    }
    // Mixes high bits into the low ones, because the table position is taken from the low bits
    // alone.
    Hash = size_t(h ^ (h >> 29));
    return true;
}

}  // namespace

void TDataSet::ClearFieldIndex() { FFieldSlots.clear(); }

// Builds an open-addressing table from names to fields, where a slot holds the field's position
// plus one and 0 means free. With a name that is not ASCII the table stays empty and FindField
// scans the fields instead.
void TDataSet::IndexFields()
{
    ClearFieldIndex();
    // The size is a power of two, so that a mask can replace the remainder, and at least twice the
    // number of fields: 20 fields give 64 slots. At least half of the slots are therefore free,
    // which is what ends every probe.
    size_t n = 16;
    while (n < 2 * FFields.size())
        n *= 2;
    std::vector<int> tabla(n, 0);
    for (size_t i = 0; i < FFields.size(); ++i) {
        const QString& nombre = FFields[i]->FieldName();
        size_t h = 0;
        if (!HashNombreAscii(nombre, h))
            return;
        size_t k = h & (n - 1);
        // Of two fields named alike the first is the one found.
        while (tabla[k] && !SameFieldName(FFields[size_t(tabla[k] - 1)]->FieldName(), nombre))
            k = (k + 1) & (n - 1);
        if (!tabla[k])
            tabla[k] = int(i) + 1;
    }
    FFieldSlots = std::move(tabla);
    // What was found by name stays right while the fields are the same objects with the same names (fields kept
    // from one opening to the next).
    bool mismos = FFoundFieldsOf.size() == FFields.size();
    for (size_t i = 0; mismos && i < FFields.size(); ++i)
        mismos = FFoundFieldsOf[i].first == FFields[i].get() && FFoundFieldsOf[i].second == FFields[i]->FieldName();
    // A new generation makes all remembered lookups stale at once, without touching the entries.
    // It must change whenever a field object or name does, or FindField could return a field that
    // no longer exists.
    if (!mismos) {
        ++FFoundGeneration;
        FFoundFieldsOf.clear();
        for (const auto& f : FFields)
            FFoundFieldsOf.emplace_back(f.get(), f->FieldName());
    }
}

// Looks in three places, fastest first: the lookups remembered by text address, the hash table,
// and a scan in field order. It returns null when no field has the name; FieldByName is the
// variant that throws.
TField* TDataSet::FindField(const QString& name) const
{
    // While the dataset is inactive or opening its fields may still be added or replaced, so the
    // table is used only in the other states.
    const bool indexado = FState != dsInactive && FState != dsOpening && !FFieldSlots.empty();
    // The same name text asked for again (a literal of the caller's, or a copy of a text kept alive by the entry,
    // so that no other text can be at its address): the field found the first time.
    TFoundField* visto = nullptr;
    if (indexado) {
        if (!FFoundFields)
            FFoundFields = std::make_unique<TFoundField[]>(FoundFieldEntries);
        const quintptr p = quintptr(name.constData());
        // The multiplied address keeps its top six bits, and the mask turns them into a pair
        // number within the table. Each pair is two neighbouring entries, the most recently used
        // one first.
        visto = &FFoundFields[2 * (size_t((quint64(p) * 0x9E3779B97F4A7C15ull) >> 58) & (FoundFieldEntries / 2 - 1))];
        const auto es = [&](const TFoundField& e) {
            return e.Generation == FFoundGeneration && e.Name.constData() == name.constData() &&
                   e.Name.size() == name.size();
        };
        if (es(visto[0]))
            return visto[0].Field;
        // The other name of the slot goes first; the first goes second, or the new one takes its place.
        std::swap(visto[0], visto[1]);
        if (es(visto[0]))
            return visto[0].Field;
    }
    const QStringView n = QStringView(name).trimmed();
    size_t h = 0;
    if (indexado && HashNombreAscii(n, h)) {
        const size_t mascara = FFieldSlots.size() - 1;
        TField* hallado = nullptr;
        // Probing goes on from the home slot until the name or a free slot is found. It relies on
        // the same hash, mask and step that IndexFields used.
        for (size_t k = h & mascara; FFieldSlots[k]; k = (k + 1) & mascara) {
            TField* f = FFields[size_t(FFieldSlots[k] - 1)].get();
            if (SameFieldName(f->FieldName(), n)) {
                hallado = f;
                break;
            }
        }
        // Storing the name keeps its text alive, so the address stays unique. A name that was not
        // found is remembered too, with a null field.
        visto->Name = name;
        visto->Field = hallado;
        visto->Generation = FFoundGeneration;
        return hallado;
    }
    for (const auto& f : FFields)
        if (SameFieldName(f->FieldName(), n))
            return f.get();
    return nullptr;
}

TField* TDataSet::FieldByName(const QString& name) const
{
    TField* f = FindField(name);
    if (!f)
        throw EDatabaseError(DataSetText::FieldNotFound(name));
    return f;
}

// Takes ownership of a field made by the caller, which makes the field list persistent: it is no
// longer rebuilt from the result at each opening. Fields kept from an earlier opening are dropped,
// since they belong to the automatic list. The name must be new, and the dataset must not be open.
TField* TDataSet::AddField(std::unique_ptr<TField> field)
{
    if (FState != dsInactive && FState != dsOpening)
        throw EDatabaseError(DataSetText::DataSetOpen());
    if (FindField(field->FieldName()))
        throw EDatabaseError(QStringLiteral("Nombre de campo duplicado '%1'.").arg(field->FieldName()));
    FDefaultFields = false;
    FKeptFields.clear();
    ClearFieldIndex();
    field->Bind(this, int(FFields.size()), 0);
    FFields.push_back(std::move(field));
    return FFields.back().get();
}

// Deletes persistent and kept fields alike, so pointers to them held elsewhere become invalid. The
// next opening makes fields from the definitions again.
void TDataSet::DestroyFields()
{
    CheckInactive();
    FFields.clear();
    FKeptFields.clear();
    ClearFieldIndex();
    FDefaultFields = false;
}

// One name gives the bare value; several give an array in the order of the names. An unknown name
// throws.
Variant TDataSet::FieldValues(const QString& names) const
{
    const QStringList list = SplitFieldNames(names);
    if (list.size() == 1)
        return FieldByName(list.front())->AsVariant();
    QList<Variant> values;
    for (const QString& n : list)
        values << FieldByName(n)->AsVariant();
    return Variant(values);
}

void TDataSet::SetFieldValues(const QString& names, const Variant& v)
{
    const QStringList list = SplitFieldNames(names);
    if (list.size() == 1)
        return FieldByName(list.front())->SetAsVariant(v);
    const QList<Variant>& values = v.ToArray();
    // Names beyond the end of the array are set to null: "A;B;C" with two values clears C. The
    // fields are set one by one, so an error at the second leaves the first changed.
    for (qsizetype i = 0; i < list.size(); ++i)
        FieldByName(list[i])->SetAsVariant(i < values.size() ? values[i] : Variant::Null());
}

// Gives each field its position, which is also its place in a record's Values, and numbers the
// data fields from 1. A data, a calculated and another data field get the numbers 1, 0 and 2. It
// must run before records are added.
void TDataSet::BindFields()
{
    int fieldNo = 0;
    FHasCalcFields = false;
    for (size_t i = 0; i < FFields.size(); ++i) {
        TField* f = FFields[i].get();
        const bool data = f->FieldKind() == fkData;
        f->Bind(this, int(i), data ? ++fieldNo : 0);
        if (!data)
            FHasCalcFields = true;
    }
}

// Takes away the fields that the opening made; persistent ones stay. With FKeepDefaultFields they
// are put aside, so that the next opening with matching definitions can reuse the same objects and
// pointers to them stay good.
void TDataSet::UnbindDefaultFields()
{
    if (FDefaultFields) {
        if (FKeepDefaultFields)
            FKeptFields = std::move(FFields);
        FFields.clear();
        FDefaultFields = false;
    }
}

void TDataSet::SetKeepDefaultFields(bool Keep)
{
    FKeepDefaultFields = Keep;
    if (!Keep)
        FKeptFields.clear();
}

namespace {

// Whether a field made from definition A becomes the one made from B once given B's size: the same name, type,
// required and precision, and a size B sets as A did (a text column's size may change from one result to the next).
bool SizeSet(const TFieldDef& d) { return d.Size > 0 || IsStringType(d.DataType); }

bool MismasDefiniciones(const TFieldDefs& A, const TFieldDefs& B)
{
    if (A.Count() != B.Count())
        return false;
    for (int i = 0; i < A.Count(); ++i) {
        const TFieldDef& a = A.Items(i);
        const TFieldDef& b = B.Items(i);
        // Two text columns of sizes 20 and 30 still match, because the size is set again on reuse.
        // For other types a size of 0 against a size of 2 does not match: a zero size would not be
        // set, and the old one would remain.
        if (a.DataType != b.DataType || a.Required != b.Required || a.Precision != b.Precision || a.Name != b.Name ||
            (a.Size != b.Size && !(SizeSet(a) && SizeSet(b))))
            return false;
    }
    return true;
}

}  // namespace

void TDataSet::CheckActive() const
{
    if (!Active())
        throw EDatabaseError(DataSetText::DataSetClosed());
}

void TDataSet::CheckInactive() const
{
    if (Active())
        throw EDatabaseError(DataSetText::DataSetOpen());
}

// --- TDataSet: opening and closing ----------------------------------------------------------------------------

void TDataSet::SetActive(bool v)
{
    if (v == Active())
        return;
    if (v)
        OpenCursor(true);
    else
        CloseCursor(true);
}

// Runs the opening in a fixed order: definitions, fields, records, filter, name table, calculated
// fields, view. The dataset counts as open only once the state is dsBrowse, and no notice goes to
// the data sources before all of it has worked.
void TDataSet::OpenCursor(bool withEvents)
{
    if (withEvents)
        DoBeforeOpen();
    // BeforeOpen has already run, so a handler that throws leaves the dataset closed with nothing
    // to undo.
    FState = dsOpening;
    try {
        InternalInitFieldDefs();
        // Kept fields are reused only if there are no persistent fields and the new definitions
        // match the old ones. Just the sizes are refreshed, and the name table made for these
        // objects remains valid.
        if (FFields.empty() && !FKeptFields.empty() && MismasDefiniciones(FKeptFieldDefs, FFieldDefs)) {
            FFields = std::move(FKeptFields);
            FKeptFields.clear();
            for (int i = 0; i < FFieldDefs.Count(); ++i) {
                const TFieldDef& d = FFieldDefs.Items(i);
                if (SizeSet(d))
                    FFields[size_t(i)]->SetSize(d.Size);
            }
            FDefaultFields = true;
        } else if (FFields.empty()) {
            FKeptFields.clear();
            ClearFieldIndex();
            // Stored for the comparison at the next opening; the definitions themselves are
            // rewritten every time.
            if (FKeepDefaultFields)
                FKeptFieldDefs = FFieldDefs;
            for (int i = 0; i < FFieldDefs.Count(); ++i) {
                auto f = FFieldDefs.Items(i).CreateFieldObject();
                f->Bind(this, int(FFields.size()), 0);
                FFields.push_back(std::move(f));
            }
            FDefaultFields = true;
        }
        // InternalOpen adds records sized by the field list and places values by field index, so
        // both must be settled before it runs.
        BindFields();
        ClearStoredRecords();
        InternalOpen();
        // Compiled only now because the expression refers to fields by position. An invalid filter
        // text makes the whole opening fail.
        if (FFiltered)
            CompileFilter(FFilterExpr, FFilterText);
        else
            FFilterExpr = TFilterExpression();
        // The same fields as when the table was made (kept from the last opening) keep it.
        if (FFieldSlots.empty() || !FDefaultFields)
            IndexFields();
        FState = dsBrowse;
        static std::atomic<quint64> serials{0};
        // The counter is shared by all datasets and starts at 1, so no two openings have the same
        // serial, even in different datasets.
        FOpenSerial = ++serials;
        // The view built below already uses the master's present values; remembering them keeps
        // the next notice from filtering again.
        if (FMasterLink)
            FMasterLink->Remember();
        // Calculated values come before the view because the filter may test them.
        CalculateAll();
        RebuildView();
        FCur = FView.empty() ? -1 : 0;
        FBof = true;
        FEof = FView.empty();
    } catch (...) {
        // Any failure, whatever its type: undo what this step began, then let it go on.
        FState = dsInactive;
        ClearStoredRecords();
        try {
            InternalClose();
        } catch (...) {
            // Cleanup while unwinding or in a destructor must not throw; its failure has nowhere to go.
        }
        // This comes after InternalClose, which may still need the fields.
        UnbindDefaultFields();
        throw;
    }
    FModified = false;
    DataEvent(deUpdateState);
    if (withEvents) {
        DoAfterOpen();
        DoAfterScroll();
    }
}

// Drops a pending edit without posting it. BeforeClose is the last point at which the records can
// still be read through the fields, as the state is dsInactive from then on.
void TDataSet::CloseCursor(bool withEvents)
{
    if (withEvents)
        DoBeforeClose();
    FEditBuffer.reset();
    FEditRecord = nullptr;
    FInsertBefore = nullptr;
    FState = dsInactive;
    FModified = false;
    // A destructor does this work so that records and automatic fields go even if InternalClose
    // throws. It runs as the function ends, after the notices and AfterClose.
    struct Finish {
        TDataSet* ds;
        ~Finish()
        {
            ds->ClearStoredRecords();
            ds->UnbindDefaultFields();
        }
    } finish{this};
    InternalClose();
    DataEvent(deUpdateState);
    if (withEvents)
        DoAfterClose();
}

// --- TDataSet: record store and view --------------------------------------------------------------------------

TDataSet::TRecordData& TDataSet::NewStoredRecord()
{
    // A record let go earlier, with the room of its values, where there is one (its values are none).
    std::unique_ptr<TRecordData> r;
    if (!FFreeRecords.empty()) {
        r = std::move(FFreeRecords.back());
        FFreeRecords.pop_back();
        FFreeValues -= r->Values.capacity();
    } else {
        r = std::make_unique<TRecordData>();
    }
    // A reused record gets a new id as well, so a bookmark of a record that was cleared cannot
    // point to the one that took its memory.
    r->Id = FNextId++;
    FRecords.push_back(std::move(r));
    return *FRecords.back();
}

TDataSet::TRecordData& TDataSet::AddStoredRecord()
{
    ++FDataVersion;
    TRecordData& r = NewStoredRecord();
    r.Values.assign(FFields.size(), Variant::Null());
    return r;
}

TDataSet::TRecordData& TDataSet::AddStoredRecord(const std::vector<Variant>& Values)
{
    ++FDataVersion;
    TRecordData& r = NewStoredRecord();
    // Values are matched by position. With five fields, three values leave the last two null, and
    // of seven values the last two are ignored.
    const size_t n = qMin(Values.size(), FFields.size());
    r.Values.reserve(FFields.size());
    r.Values.assign(Values.begin(), Values.begin() + qsizetype(n));
    r.Values.resize(FFields.size(), Variant::Null());
    return r;
}

void TDataSet::SetStoredValue(TRecordData& r, const TField* f, const Variant& v)
{
    ++FDataVersion;
    // Normalize brings the value to the form the field keeps. An unbound field has index -1, which
    // becomes a huge number that at() refuses with an exception.
    r.Values.at(size_t(f->Index())) = f->Normalize(v);
}

namespace {

// Whether the field stores v as it is (its Normalize gives v again: the same kind and value), for the kinds of value
// a result's columns give the fields made for them. Only for these classes, whose Normalize is known here.
bool GuardaTalCual(const TField& f, const Variant& v)
{
    // The exact class is compared because a derived class could override Normalize, and its values
    // must then go through it.
    const std::type_info& clase = typeid(f);
    if (v.IsNull())
        return clase == typeid(TStringField) || clase == typeid(TWideStringField) || clase == typeid(TFloatField) ||
               clase == typeid(TIntegerField) || clase == typeid(TDateTimeField) || clase == typeid(TBooleanField);
    switch (v.Type()) {
    case VarType::String:
        // A text longer than the field's size is left to Normalize; a size of 0 or less sets no
        // limit.
        return (clase == typeid(TStringField) || clase == typeid(TWideStringField)) &&
               (f.Size() <= 0 || v.ToString().size() <= f.Size());
    case VarType::Double:
        return clase == typeid(TFloatField);
    case VarType::Integer:
        return clase == typeid(TIntegerField);
    case VarType::Date:
        // Date-only and time-only fields go through Normalize instead.
        return clase == typeid(TDateTimeField) && f.DataType() == ftDateTime;
    case VarType::Boolean:
        return clase == typeid(TBooleanField);
    default:
        return false;
    }
}

}  // namespace

void TDataSet::SetStoredValue(TRecordData& r, const TField* f, Variant&& v)
{
    ++FDataVersion;
    Variant& destino = r.Values.at(size_t(f->Index()));
    // Moving saves a copy of the text for each value loaded. Any doubtful case takes the slower
    // way through Normalize.
    if (GuardaTalCual(*f, v))
        destino = std::move(v);
    else
        destino = f->Normalize(v);
}

void TDataSet::ClearStoredRecords()
{
    ++FDataVersion;
    // The view holds plain pointers into FRecords, so it is emptied before the records go.
    FView.clear();
    // The records' values go now; their room stays for the next records, up to FreeRecordValues values.
    try {
        for (std::unique_ptr<TRecordData>& r : FRecords) {
            // Room is counted by capacity, which clear() does not give back. The first record over
            // the limit ends the loop, and FRecords.clear() frees it with the rest.
            if (FFreeValues + r->Values.capacity() > FreeRecordValues)
                break;
            r->Values.clear();
            FFreeRecords.push_back(std::move(r));
            FFreeValues += FFreeRecords.back()->Values.capacity();
        }
    } catch (...) {
        // No room to keep them: the rest go with their values.
    }
    FRecords.clear();
    FCur = -1;
    FBof = FEof = true;
}

// A linear search by address that gives a position in the store. With a filter this differs from
// the position in the view, so the two cannot be exchanged.
int TDataSet::IndexInStore(const TRecordData* r) const
{
    for (size_t i = 0; i < FRecords.size(); ++i)
        if (FRecords[i].get() == r)
            return int(i);
    return -1;
}

// Gives the stored record and not the edit buffer, so during an edit it still holds the values
// from before. During an insert it is the record the cursor was on.
TDataSet::TRecordData* TDataSet::CurrentStoredRecord() const
{
    if (FState == dsEdit && FEditRecord)
        return FEditRecord;
    if (FCur < 0 || FCur >= int(FView.size()))
        return nullptr;
    return FView[size_t(FCur)];
}

void TDataSet::CompileFilter(TFilterExpression& out, const QString& text) const
{
    // Parsed and bound in a local first, so that a text that fails leaves the caller's expression
    // as it was.
    TFilterExpression e = TFilterExpression::Parse(text);
    e.Bind([this](const QString& name) {
        TFilterFieldInfo info;
        if (const TField* f = FindField(name)) {
            info.index = f->Index();
            info.kind = FilterKindOf(f);
        }
        return info;
    });
    out = std::move(e);
}

bool TDataSet::PassesFilterAndMaster(const TRecordData& r) const
{
    if (FMasterSource && !FMasterFields.trimmed().isEmpty()) {
        // A detail whose master is missing or closed shows no rows at all.
        TDataSet* master = MasterDataSet();
        if (!master || !master->Active())
            return false;
        const QStringList mf = SplitFieldNames(FMasterFields);
        // Without detail fields the master's names serve for both sides. Names are paired by
        // position, and a surplus on either side is ignored.
        const QStringList df = FDetailFields.trimmed().isEmpty() ? mf : SplitFieldNames(FDetailFields);
        for (qsizetype i = 0; i < mf.size() && i < df.size(); ++i) {
            const Variant mv = master->FieldByName(mf[i])->AsVariant();
            // A null link value matches nothing, although SameKey would take two nulls as equal;
            // records with a null link are therefore not shown under such a master.
            if (mv.IsClear())
                return false;
            const TField* d = FieldByName(df[i]);
            if (!SameKey(r.Values[size_t(d->Index())], mv))
                return false;
        }
    }
    if (FFiltered && !FFilterExpr.IsEmpty()) {
        const bool ci = FFilterOptions.testFlag(foCaseInsensitive);
        return FFilterExpr.Evaluate([&](int i) { return ToFilterValue(FFields[size_t(i)].get(), r.Values[size_t(i)]); },
                                    ci);
    }
    return true;
}

// Filters all stored records again, keeping their store order, and tries to stay on the same
// record. If that one is no longer visible the cursor goes to the first. It sends no event, so
// callers follow it with First or a notice of their own.
void TDataSet::RebuildView()
{
    ++FDataVersion;
    // The old record is only compared by address afterwards. Callers that have replaced the
    // records set FCur to -1 first, so that no old address is looked for.
    const TRecordData* current = (FCur >= 0 && FCur < int(FView.size())) ? FView[size_t(FCur)] : nullptr;
    FView.clear();
    for (const auto& r : FRecords)
        if (PassesFilterAndMaster(*r))
            FView.push_back(r.get());
    FCur = FView.empty() ? -1 : 0;
    if (current)
        for (size_t i = 0; i < FView.size(); ++i)
            if (FView[i] == current)
                FCur = int(i);
    FBof = FCur <= 0;
    FEof = FView.empty();
}

// Sorts the store, equal records keeping their order, and puts the view in the same order without
// testing the filter again. The cursor follows its record to the new place. No event is sent.
void TDataSet::SortStoredRecords(const std::function<bool(const TRecordData&, const TRecordData&)>& less)
{
    ++FDataVersion;
    std::stable_sort(
        FRecords.begin(), FRecords.end(),
        [&](const std::unique_ptr<TRecordData>& a, const std::unique_ptr<TRecordData>& b) { return less(*a, *b); });
    const TRecordData* current = (FCur >= 0 && FCur < int(FView.size())) ? FView[size_t(FCur)] : nullptr;
    const std::unordered_set<const TRecordData*> visible(FView.begin(), FView.end());
    std::vector<TRecordData*> view;
    view.reserve(FView.size());
    for (const auto& r : FRecords)
        if (visible.count(r.get()))
            view.push_back(r.get());
    FView = std::move(view);
    for (size_t i = 0; i < FView.size(); ++i)
        if (FView[i] == current)
            FCur = int(i);
}

// --- TDataSet: field data -------------------------------------------------------------------------------------

const TDataSet::TRecordData* TDataSet::ActiveRecord() const
{
    // A record set for reading takes precedence over the state. Lookup, DisplayTextAt and
    // FieldValueAt use this to read another row without moving the cursor.
    if (FReadRecord)
        return FReadRecord;
    switch (FState) {
    case dsBrowse:
        return (FCur >= 0 && FCur < int(FView.size())) ? FView[size_t(FCur)] : nullptr;
    case dsEdit:
    // While editing, fields see the buffer, so unposted changes are visible through them but not
    // through ValueAt.
    case dsInsert:
        return FEditBuffer.get();
    case dsCalcFields:
    case dsInternalCalc:
        return FCalcRecord;
    case dsFilter:
        return FFilterRecord;
    case dsOldValue:
        // The old values of an edit are those of the stored record. In an insert FEditRecord is
        // null, so every old value reads as null.
        return FEditBuffer ? FEditRecord : ((FCur >= 0 && FCur < int(FView.size())) ? FView[size_t(FCur)] : nullptr);
    default:
        return nullptr;
    }
}

Variant TDataSet::GetFieldValue(const TField* field) const
{
    const TRecordData* r = ActiveRecord();
    // An unbound field, or one without a place in the record, reads as null rather than failing.
    if (!r || field->Index() < 0 || size_t(field->Index()) >= r->Values.size())
        return Variant::Null();
    return r->Values[size_t(field->Index())];
}

// Writes straight to the edit buffer or to the record being calculated, with no checks and no
// events. Callers that need validation go through SetFieldValue.
void TDataSet::StoreFieldValue(const TField* f, const Variant& v)
{
    TRecordData* r = nullptr;
    if (FState == dsEdit || FState == dsInsert)
        r = FEditBuffer.get();
    else if (FState == dsCalcFields || FState == dsInternalCalc)
        r = const_cast<TRecordData*>(FCalcRecord);
    if (!r)
        throw EDatabaseError(DataSetText::NotEditing());
    r->Values.at(size_t(f->Index())) = v;
}

void TDataSet::SetFieldValue(TField* field, const Variant& v)
{
    const bool writable = FState == dsEdit || FState == dsInsert || FState == dsCalcFields || FState == dsInternalCalc;
    if (!writable)
        throw EDatabaseError(DataSetText::NotEditing());
    if (field->Index() < 0 || field->DataSet() != this)
        throw EDatabaseError(DataSetText::FieldNotFound(field->FieldName()));
    const bool calcState = FState == dsCalcFields || FState == dsInternalCalc;
    // Calculations may write without the read-only test and Validate. For a data field being
    // edited both come before the store, so a refused value leaves the buffer as it was.
    if (field->FieldKind() == fkData && !calcState) {
        if (field->ReadOnly())
            throw EDatabaseError(DataSetText::FieldReadOnly(field->DisplayName()));
        field->Validate(v);
    }
    StoreFieldValue(field, v);
    // A value set during a calculation must neither mark the record modified nor start another
    // calculation, which would call the handler again without end.
    if (calcState)
        return;
    if (field->FieldKind() == fkData) {
        FModified = true;
        // Calculated fields are brought up to date before the event, so controls and OnChange see
        // values that agree.
        if (FHasCalcFields && FAutoCalcFields)
            CalculateRecord(*FEditBuffer);
    }
    DataEvent(deFieldChange, field);
    if (field->OnChange)
        field->OnChange(field);
}

TDataSetState TDataSet::SetTempState(TDataSetState s)
{
    const TDataSetState old = FState;
    FState = s;
    return old;
}

void TDataSet::RestoreState(TDataSetState s) { FState = s; }

// Fills the calculated and lookup fields of one record, stored or buffer. For the time it takes,
// the fields read and write that record, so OnCalcFields works the same for any row. The cursor
// does not move.
void TDataSet::CalculateRecord(TRecordData& r)
{
    if (!FHasCalcFields)
        return;
    PointerScope<const TRecordData> calc(FCalcRecord, &r);
    StateGuard guard(this, dsCalcFields);
    for (const auto& f : FFields) {
        if (f->FieldKind() == fkData)
            continue;
        // Clearing first means that a lookup without a key or a closed lookup dataset leaves null
        // and not the value from the last time.
        r.Values[size_t(f->Index())] = Variant::Null();
    }
    for (const auto& f : FFields) {
        if (f->FieldKind() != fkLookup || !f->LookupDataSet() || !f->LookupDataSet()->Active())
            continue;
        const QStringList keys = SplitFieldNames(f->KeyFields());
        QList<Variant> values;
        bool anyNull = false;
        for (const QString& k : keys) {
            const TField* kf = FindField(k);
            // Keys are taken from the record itself. A key field that does not exist counts as
            // null, and any null key leaves the result null.
            const Variant kv = kf ? r.Values[size_t(kf->Index())] : Variant::Null();
            anyNull = anyNull || kv.IsClear();
            values << kv;
        }
        if (anyNull || values.isEmpty())
            continue;
        // One key is passed as it is and several as an array, the two forms FindRecord accepts.
        const Variant key = values.size() == 1 ? values.front() : Variant(values);
        r.Values[size_t(f->Index())] = f->LookupDataSet()->Lookup(f->LookupKeyFields(), key, f->LookupResultField());
    }
    // Runs last so that the handler can use the lookup results.
    DoOnCalcFields();
}

// Covers the records hidden by the filter too, since the filter may test these values when the
// view is built.
void TDataSet::CalculateAll()
{
    if (!FHasCalcFields)
        return;
    for (auto& r : FRecords)
        CalculateRecord(*r);
}

void TDataSet::RefreshCalcFields()
{
    if (FState == dsBrowse) {
        if (TRecordData* r = CurrentStoredRecord())
            CalculateRecord(*r);
    } else if (FEditBuffer) {
        CalculateRecord(*FEditBuffer);
    }
    DataEvent(deRecordChange);
}

// --- TDataSet: cursor -----------------------------------------------------------------------------------------

void TDataSet::First()
{
    CheckBrowseMode();
    DoBeforeScroll();
    FCur = FView.empty() ? -1 : 0;
    FBof = true;
    FEof = FView.empty();
    DataEvent(deDataSetChange);
    DoAfterScroll();
}

void TDataSet::Last()
{
    CheckBrowseMode();
    DoBeforeScroll();
    FCur = int(FView.size()) - 1;
    FEof = true;
    FBof = FView.empty();
    DataEvent(deDataSetChange);
    DoAfterScroll();
}

// Returns how far the cursor really went, which may be less than asked. With 5 records and the
// cursor on index 3, MoveBy(4) stops at index 4, returns 1 and sets FEof. A pending edit is posted
// or cancelled first.
int TDataSet::MoveBy(int distance)
{
    CheckBrowseMode();
    int moved = 0;
    DoBeforeScroll();
    // FEof and FBof are set only by trying to pass an end, not by standing on the last or first
    // record. A loop of MoveBy(1) until FEof therefore still handles the last record.
    if ((distance > 0 && !FEof) || (distance < 0 && !FBof)) {
        FBof = FEof = false;
        const int n = int(FView.size());
        int target = FCur + distance;
        if (target >= n) {
            target = n - 1;
            FEof = true;
        }
        if (target < 0) {
            target = 0;
            FBof = true;
        }
        if (n == 0) {
            target = -1;
            FBof = FEof = true;
        }
        moved = target - FCur;
        FCur = target;
        DataEvent(deDataSetScroll);
        DoAfterScroll();
    }
    return moved;
}

int TDataSet::RecordCount() const
{
    CheckActive();
    return int(FView.size());
}

// Counts from 1 within the view; -1 means closed or without a current record.
int TDataSet::RecNo() const
{
    if (!Active() || FCur < 0 || FCur >= int(FView.size()))
        return -1;
    return FCur + 1;
}

void TDataSet::SetRecNo(int v)
{
    CheckBrowseMode();
    // A number outside 1 to the record count, or the present one, changes nothing and raises no
    // scroll events, though a pending edit has already been ended.
    if (v < 1 || v > int(FView.size()) || v == FCur + 1)
        return;
    DoBeforeScroll();
    FCur = v - 1;
    FBof = FEof = false;
    DataEvent(deDataSetChange);
    DoAfterScroll();
}

// --- TDataSet: editing ----------------------------------------------------------------------------------------

void TDataSet::Edit()
{
    CheckActive();
    if (FState == dsEdit || FState == dsInsert)
        return;
    // With no record to edit, an edit becomes an insert.
    if (FView.empty())
        return Insert();
    CheckBrowseMode();
    if (!CanModify())
        throw EDatabaseError(DataSetText::DataSetReadOnly());
    DoBeforeEdit();
    FEditRecord = FView[size_t(FCur)];
    // The edit works on a copy, so Cancel only has to discard it, and the stored record remains
    // available for old values.
    FEditBuffer = std::make_unique<TRecordData>(*FEditRecord);
    FModified = false;
    FState = dsEdit;
    DataEvent(deUpdateState);
    DataEvent(deRecordChange);
    DoAfterEdit();
}

void TDataSet::Insert() { BeginInsertAppend(false); }
void TDataSet::Append() { BeginInsertAppend(true); }

void TDataSet::BeginInsertAppend(bool append)
{
    CheckActive();
    // Ends a pending edit or insert first, so several Append calls in a row post each modified
    // record.
    CheckBrowseMode();
    if (!CanModify())
        throw EDatabaseError(DataSetText::DataSetReadOnly());
    DoBeforeInsert();
    DoBeforeScroll();
    FEditBuffer = std::make_unique<TRecordData>();
    FEditBuffer->Values.assign(FFields.size(), Variant::Null());
    FEditRecord = nullptr;
    // The record to insert before is kept as a pointer, since positions in the view and the store
    // differ under a filter. Null means the end.
    FInsertBefore = (!append && FCur >= 0 && FCur < int(FView.size())) ? FView[size_t(FCur)] : nullptr;
    FState = dsInsert;
    try {
        InternalInitRecord();
        // A detail's new record takes the master's link values.
        if (TDataSet* master = MasterDataSet(); master && master->Active() && !FMasterFields.trimmed().isEmpty()) {
            const QStringList mf = SplitFieldNames(FMasterFields);
            const QStringList df = FDetailFields.trimmed().isEmpty() ? mf : SplitFieldNames(FDetailFields);
            for (qsizetype i = 0; i < mf.size() && i < df.size(); ++i) {
                TField* d = FieldByName(df[i]);
                // Stored directly, so a read-only link field is filled too and no OnChange runs.
                // Normalize converts the master's value to the detail field's type. This precedes
                // OnNewRecord, whose handler can then read or replace it.
                StoreFieldValue(d, d->Normalize(master->FieldByName(mf[i])->AsVariant()));
            }
        }
        DoOnNewRecord();
    } catch (...) {
        // Any failure, whatever its type: undo what this step began, then let it go on.
        FEditBuffer.reset();
        FInsertBefore = nullptr;
        FState = dsBrowse;
        DataEvent(deUpdateState);
        throw;
    }
    // Values set so far are defaults, not user changes. An insert left untouched is therefore
    // cancelled, not posted, by CheckBrowseMode.
    FModified = false;
    if (FHasCalcFields)
        CalculateRecord(*FEditBuffer);
    DataEvent(deUpdateState);
    DataEvent(deDataSetChange);
    DoAfterInsert();
    DoAfterScroll();
}

void TDataSet::UpdateRecord()
{
    if (FState != dsEdit && FState != dsInsert && FState != dsSetKey)
        throw EDatabaseError(DataSetText::NotEditing());
    // Asks the controls to write what the user typed into the fields.
    DataEvent(deUpdateRecord);
}

// Run after BeforePost, so its handler can still supply missing values. Read-only fields are
// exempt, and the focus moves to the field before the error is raised.
void TDataSet::CheckRequiredFields()
{
    for (const auto& f : FFields) {
        if (f->Required() && !f->ReadOnly() && f->FieldKind() == fkData && f->IsNull()) {
            f->FocusControl();
            throw EDatabaseError(DataSetText::FieldRequired(f->DisplayName()));
        }
    }
}

// Moves the buffer into the store. The checks and InternalPost come first and may throw; until
// they have passed, neither the record nor the state has changed. The posted record stays in the
// view without a new test of the filter.
void TDataSet::Post()
{
    UpdateRecord();
    if (FState != dsEdit && FState != dsInsert)
        return;
    DataEvent(deCheckBrowseMode);
    DoBeforePost();
    CheckRequiredFields();
    InternalPost();  // a failure leaves the dataset editing with its buffer
    ++FDataVersion;
    TRecordData* posted = nullptr;
    if (FState == dsEdit) {
        FEditBuffer->Id = FEditRecord->Id;
        *FEditRecord = *FEditBuffer;
        // The record was overwritten in place, so the pointers in FView and FRecords remain good,
        // as does its id.
        posted = FEditRecord;
    } else {
        auto r = std::make_unique<TRecordData>(*FEditBuffer);
        r->Id = FNextId++;
        posted = r.get();
        // If the cursor was on the second visible record, the new one goes just before it in both
        // lists, and FCur becomes its index, 1. An appended record goes to the end of both.
        const int storeAt = FInsertBefore ? IndexInStore(FInsertBefore) : -1;
        if (storeAt < 0)
            FRecords.push_back(std::move(r));
        else
            FRecords.insert(FRecords.begin() + storeAt, std::move(r));
        const auto viewAt = FInsertBefore ? std::find(FView.begin(), FView.end(), FInsertBefore) : FView.end();
        const int viewIndex = int(viewAt - FView.begin());
        FView.insert(FView.begin() + viewIndex, posted);
        FCur = viewIndex;
    }
    FEditBuffer.reset();
    FEditRecord = nullptr;
    FInsertBefore = nullptr;
    FState = dsBrowse;
    FModified = false;
    FBof = FEof = false;
    if (FHasCalcFields)
        CalculateRecord(*posted);
    DataEvent(deUpdateState);
    DataEvent(deDataSetChange);
    DoAfterPost();
}

void TDataSet::Cancel()
{
    if (FState != dsEdit && FState != dsInsert)
        return;
    const bool wasInsert = FState == dsInsert;
    DataEvent(deCheckBrowseMode);
    DoBeforeCancel();
    FEditBuffer.reset();
    FEditRecord = nullptr;
    FInsertBefore = nullptr;
    FState = dsBrowse;
    FModified = false;
    InternalCancel();
    DataEvent(deUpdateState);
    DataEvent(deDataSetChange);
    DoAfterCancel();
    // Beginning the insert raised the scroll events, so going back to the earlier record raises
    // one too. Cancelling an edit does not move.
    if (wasInsert)
        DoAfterScroll();
}

void TDataSet::Delete()
{
    CheckActive();
    // A record being inserted is not in the store yet, so deleting it means dropping the buffer.
    if (FState == dsInsert)
        return Cancel();
    if (FView.empty())
        throw EDatabaseError(DataSetText::DataSetEmpty());
    DataEvent(deCheckBrowseMode);
    DoBeforeDelete();
    DoBeforeScroll();
    const bool wasEditing = FState == dsEdit;
    TRecordData* victim = wasEditing ? FEditRecord : FView[size_t(FCur)];
    InternalDelete();  // a failure leaves the record in place
    ++FDataVersion;
    if (wasEditing) {
        FEditBuffer.reset();
        FEditRecord = nullptr;
        FState = dsBrowse;
        FModified = false;
    }
    // The pointer leaves the view before the store frees the record.
    FView.erase(std::remove(FView.begin(), FView.end(), victim), FView.end());
    const int at = IndexInStore(victim);
    if (at >= 0)
        FRecords.erase(FRecords.begin() + at);
    if (FView.empty()) {
        FCur = -1;
        FBof = FEof = true;
    } else {
        // The cursor stays at its index, which now holds the next record. After deleting the last
        // of four, index 3 becomes 2.
        FCur = std::min(FCur, int(FView.size()) - 1);
        FBof = FEof = false;
    }
    DataEvent(deUpdateState);
    DataEvent(deDataSetChange);
    DoAfterDelete();
    DoAfterScroll();
}

// Ends a pending edit or insert before an operation that moves the cursor or rebuilds the view.
// Controls write their text first, because that may set FModified, which decides between Post and
// Cancel. A Post that fails throws, and the caller's operation does not take place.
void TDataSet::CheckBrowseMode()
{
    CheckActive();
    DataEvent(deCheckBrowseMode);
    if (FState == dsEdit || FState == dsInsert) {
        UpdateRecord();
        if (FModified)
            Post();
        else
            Cancel();
    }
}

void TDataSet::ClearFields()
{
    // Sets the data fields to null in the buffer without validation or field events; nothing is
    // stored before Post.
    if (FState != dsEdit && FState != dsInsert)
        throw EDatabaseError(DataSetText::NotEditing());
    for (const auto& f : FFields)
        if (f->FieldKind() == fkData)
            FEditBuffer->Values[size_t(f->Index())] = Variant::Null();
    FModified = true;
    if (FHasCalcFields)
        CalculateRecord(*FEditBuffer);
    DataEvent(deRecordChange);
}

void TDataSet::Refresh()
{
    CheckBrowseMode();
    DoBeforeRefresh();
    // The id is taken before the records are replaced. The same row is found again only if
    // InternalRefresh left its id in place; otherwise the cursor goes to the first row.
    const TBookmark b = GetBookmark();
    InternalRefresh();
    CalculateAll();
    FCur = -1;
    RebuildView();
    const int at = ViewIndexOf(b);
    FCur = at >= 0 ? at : (FView.empty() ? -1 : 0);
    FBof = FCur <= 0;
    FEof = FView.empty();
    DataEvent(deDataSetChange);
    DoAfterRefresh();
}

// --- TDataSet: bookmarks --------------------------------------------------------------------------------------

TBookmark TDataSet::GetBookmark() const
{
    // 0 stands for no bookmark; a record being inserted has none yet.
    if (!Active() || FState == dsInsert)
        return 0;
    const TRecordData* r = CurrentStoredRecord();
    return r ? r->Id : 0;
}

// Gives -1 for 0 and for a record that was deleted or is hidden by the filter.
int TDataSet::ViewIndexOf(TBookmark b) const
{
    if (b == 0)
        return -1;
    for (size_t i = 0; i < FView.size(); ++i)
        if (FView[i]->Id == b)
            return int(i);
    return -1;
}

bool TDataSet::BookmarkValid(TBookmark b) const { return Active() && ViewIndexOf(b) >= 0; }

void TDataSet::GotoBookmark(TBookmark b)
{
    CheckBrowseMode();
    const int at = ViewIndexOf(b);
    if (at < 0)
        throw EDatabaseError(DataSetText::RecordNotFound());
    DoBeforeScroll();
    FCur = at;
    FBof = FEof = false;
    DataEvent(deDataSetChange);
    DoAfterScroll();
}

// Orders by position in the view. A bookmark that is not there counts as -1, so it comes before
// any valid one, and two such bookmarks compare as equal.
int TDataSet::CompareBookmarks(TBookmark a, TBookmark b) const
{
    const int ia = ViewIndexOf(a), ib = ViewIndexOf(b);
    return ia < ib ? -1 : (ia > ib ? 1 : 0);
}

// --- TDataSet: searching --------------------------------------------------------------------------------------

bool TDataSet::KeyMatches(const TField* f, const Variant& stored, const Variant& key, TLocateOptions options)
{
    if (key.IsClear() || stored.IsClear())
        return key.IsClear() && stored.IsClear();
    // Text is compared as text, and only here do the options count: with loPartialKey the key "Ab"
    // finds "Abc". For other types the key is first converted to the field's type.
    if (IsStringType(f->DataType()) || f->DataType() == ftMemo || f->DataType() == ftWideMemo) {
        const QString s = stored.ToString();
        const QString k = key.ToString();
        const Qt::CaseSensitivity cs = options.testFlag(loCaseInsensitive) ? Qt::CaseInsensitive : Qt::CaseSensitive;
        if (options.testFlag(loPartialKey))
            return s.startsWith(k, cs);
        return s.compare(k, cs) == 0;
    }
    try {
        return SameKey(stored, f->Normalize(key));
    } catch (const Exception&) {
        return false;
    }
}

// Searches the view from its first record and returns the first match, or -1; rows hidden by the
// filter are not found. The cursor is not touched, so Lookup can use it while an edit is pending.
int TDataSet::FindRecord(const QString& keyFields, const Variant& keyValues, TLocateOptions options) const
{
    const QStringList names = SplitFieldNames(keyFields);
    std::vector<const TField*> fields;
    for (const QString& n : names)
        fields.push_back(FieldByName(n));
    QList<Variant> keys;
    if (fields.size() == 1 && !keyValues.IsArray())
        keys << keyValues;
    else if (keyValues.IsArray())
        keys = keyValues.ToArray();
    else
        keys << keyValues;
    for (size_t i = 0; i < FView.size(); ++i) {
        bool all = true;
        for (size_t k = 0; k < fields.size() && all; ++k) {
            // Missing key values count as null and so match only null fields.
            const Variant key = qsizetype(k) < keys.size() ? keys[qsizetype(k)] : Variant::Null();
            all = KeyMatches(fields[k], FView[i]->Values[size_t(fields[k]->Index())], key, options);
        }
        // Without fields nothing was compared and all is still true, so this test keeps an empty
        // list of names from matching the first row.
        if (all && !fields.empty())
            return int(i);
    }
    return -1;
}

// A failed search leaves the cursor where it is, but a pending edit has been posted or cancelled
// by then.
bool TDataSet::Locate(const QString& keyFields, const Variant& keyValues, TLocateOptions options)
{
    CheckBrowseMode();
    const int at = FindRecord(keyFields, keyValues, options);
    if (at < 0)
        return false;
    DoBeforeScroll();
    FCur = at;
    FBof = FEof = false;
    DataEvent(deDataSetChange);
    DoAfterScroll();
    return true;
}

// Reads a row without moving the cursor, raising events or ending an edit. Null is the answer both
// when nothing is found and when the field found is null.
Variant TDataSet::Lookup(const QString& keyFields, const Variant& keyValues, const QString& resultFields)
{
    CheckActive();
    const int at = FindRecord(keyFields, keyValues, {});
    if (at < 0)
        return Variant::Null();
    PointerScope<const TRecordData> reading(FReadRecord, FView[size_t(at)]);
    return FieldValues(resultFields);
}

// --- TDataSet: filter -----------------------------------------------------------------------------------------

void TDataSet::SetFilter(const QString& v)
{
    // While the filter is off or the dataset closed only the text is kept. It is compiled, and its
    // errors appear, when the filter is switched on or the dataset opens.
    if (Active() && FFiltered) {
        CheckBrowseMode();
        TFilterExpression e;
        CompileFilter(e, v);  // an invalid text changes nothing
        FFilterText = v;
        FFilterExpr = std::move(e);
        RebuildView();
        First();
        return;
    }
    FFilterText = v;
}

void TDataSet::SetFiltered(bool v)
{
    if (v == FFiltered)
        return;
    if (Active()) {
        CheckBrowseMode();
        // Compiled before FFiltered changes, so an invalid text leaves the filter off and the view
        // as it was.
        if (v) {
            TFilterExpression e;
            CompileFilter(e, FFilterText);
            FFilterExpr = std::move(e);
        }
        FFiltered = v;
        RebuildView();
        First();
        return;
    }
    FFiltered = v;
}

void TDataSet::SetFilterOptions(TFilterOptions v)
{
    if (v == FFilterOptions)
        return;
    FFilterOptions = v;
    // The options are read when a record is tested, so the compiled expression remains usable and
    // only the view is rebuilt.
    if (Active() && FFiltered) {
        CheckBrowseMode();
        RebuildView();
        First();
    }
}

// --- TDataSet: controls and notifications ---------------------------------------------------------------------

void TDataSet::DisableControls() { ++FDisableCount; }

// Calls nest, and only the one matching the first DisableControls sends notices. Whatever happened
// in between is reduced to one state and one dataset change. A surplus call does nothing.
void TDataSet::EnableControls()
{
    if (FDisableCount == 0)
        return;
    if (--FDisableCount == 0 && FPendingChange) {
        FPendingChange = false;
        NotifyLinks(deUpdateState, nullptr);
        NotifyLinks(deDataSetChange, nullptr);
    }
}

void TDataSet::DataEvent(TDataEvent event, TField* field)
{
    if (FDisableCount > 0) {
        // These three ask controls to act and do not report a change, so they cannot wait: without
        // deUpdateRecord a Post would miss text typed into a control.
        if (event != deUpdateRecord && event != deCheckBrowseMode && event != deFocusControl) {
            FPendingChange = true;
            return;
        }
    }
    NotifyLinks(event, field);
}

void TDataSet::NotifyLinks(TDataEvent event, TField* field)
{
    // A copy, because a handler may attach or detach a source during the loop.
    for (TDataSource* s : std::vector<TDataSource*>(FDataSources))
        s->NotifyDataEvent(event, field);
}

void TDataSet::AttachDataSource(TDataSource* s)
{
    if (std::find(FDataSources.begin(), FDataSources.end(), s) == FDataSources.end())
        FDataSources.push_back(s);
}

void TDataSet::DetachDataSource(TDataSource* s)
{
    FDataSources.erase(std::remove(FDataSources.begin(), FDataSources.end(), s), FDataSources.end());
}

// --- TDataSet: master/detail ----------------------------------------------------------------------------------

void TDataSet::SetMasterSource(TDataSource* v)
{
    if (v == FMasterSource)
        return;
    // Tested before the old link is undone, so a refused source leaves the present one working.
    if (v && v->DataSet() == this)
        throw EDatabaseError(QStringLiteral("Un conjunto de datos no puede ser su propio maestro."));
    if (FMasterSource)
        FMasterSource->RemoveDetail(this);
    FMasterLink.reset();
    FMasterSource = v;
    if (v) {
        v->AddDetail(this);
        FMasterLink = std::make_unique<TMasterLink>(this);
        // Setting the source notifies the link at once, which can already refilter an open detail,
        // so the source and the detail list are set up before.
        FMasterLink->SetDataSource(v);
    }
    // Needed for a null source too: the link no longer limits the rows, and all of them come back
    // into view.
    if (Active())
        MasterChanged();
}

void TDataSet::SetMasterFields(const QString& v)
{
    FMasterFields = v;
    if (Active() && FMasterSource)
        MasterChanged();
}

void TDataSet::SetDetailFields(const QString& v)
{
    FDetailFields = v;
    if (Active() && FMasterSource)
        MasterChanged();
}

TDataSet* TDataSet::MasterDataSet() const { return FMasterSource ? FMasterSource->DataSet() : nullptr; }

std::vector<TDataSet*> TDataSet::GetDetailDataSets() const
{
    std::vector<TDataSet*> out;
    for (const TDataSource* s : FDataSources)
        for (TDataSet* d : s->Details())
            if (std::find(out.begin(), out.end(), d) == out.end())
                out.push_back(d);
    return out;
}

// Shows the rows for the master's new values, from the first one. The key is remembered first,
// since the steps below raise events that could return to the link, and a pending edit in the
// detail is ended before its row may leave the view.
void TDataSet::MasterChanged()
{
    if (FMasterLink)
        FMasterLink->Remember();
    CheckBrowseMode();
    FCur = -1;
    RebuildView();
    First();
}

// --- TDataSet: reading any record -----------------------------------------------------------------------------

Variant TDataSet::ValueAt(int record, const TField* field) const
{
    if (record < 0 || record >= int(FView.size()) || !field || field->Index() < 0)
        return Variant::Null();
    return FView[size_t(record)]->Values[size_t(field->Index())];
}

QString TDataSet::DisplayTextAt(int record, const TField* field) const
{
    if (record < 0 || record >= int(FView.size()) || !field)
        return QString();
    // The field reads this row for the length of the call, so the text is made by the same
    // formatting as for the current record.
    PointerScope<const TRecordData> reading(FReadRecord, FView[size_t(record)]);
    return field->DisplayText();
}

Variant TDataSet::FieldValueAt(int record, const TField* field) const
{
    if (record < 0 || record >= int(FView.size()) || !field || field->DataSet() != this)
        return Variant::Null();
    PointerScope<const TRecordData> reading(FReadRecord, FView[size_t(record)]);
    return field->AsVariant();
}

TBookmark TDataSet::BookmarkAt(int record) const
{
    if (record < 0 || record >= int(FView.size()))
        return 0;
    return FView[size_t(record)]->Id;
}

// --- TDataSet: event dispatchers ------------------------------------------------------------------------------

#define OVLN_DISPATCH(Name, Event)                                                                                     \
    void TDataSet::Name()                                                                                              \
    {                                                                                                                  \
        if (Event)                                                                                                     \
            Event(this);                                                                                               \
    }
// The methods made here call the handler if there is one. An exception from a handler is not
// caught, so a Before handler can stop an operation by throwing.
OVLN_DISPATCH(DoBeforeOpen, BeforeOpen)
OVLN_DISPATCH(DoAfterOpen, AfterOpen)
OVLN_DISPATCH(DoBeforeClose, BeforeClose)
OVLN_DISPATCH(DoAfterClose, AfterClose)
OVLN_DISPATCH(DoBeforeInsert, BeforeInsert)
OVLN_DISPATCH(DoAfterInsert, AfterInsert)
OVLN_DISPATCH(DoBeforeEdit, BeforeEdit)
OVLN_DISPATCH(DoAfterEdit, AfterEdit)
OVLN_DISPATCH(DoBeforePost, BeforePost)
OVLN_DISPATCH(DoAfterPost, AfterPost)
OVLN_DISPATCH(DoBeforeCancel, BeforeCancel)
OVLN_DISPATCH(DoAfterCancel, AfterCancel)
OVLN_DISPATCH(DoBeforeDelete, BeforeDelete)
OVLN_DISPATCH(DoAfterDelete, AfterDelete)
OVLN_DISPATCH(DoBeforeScroll, BeforeScroll)
OVLN_DISPATCH(DoAfterScroll, AfterScroll)
OVLN_DISPATCH(DoBeforeRefresh, BeforeRefresh)
OVLN_DISPATCH(DoAfterRefresh, AfterRefresh)
OVLN_DISPATCH(DoOnNewRecord, OnNewRecord)
OVLN_DISPATCH(DoOnCalcFields, OnCalcFields)
#undef OVLN_DISPATCH

// --- TDataSource ----------------------------------------------------------------------------------------------

TDataSource::TDataSource(TDataSet* dataSet) { SetDataSet(dataSet); }

// Details are let go first, while their links can still leave the list. Then the links hear that
// the data is gone, and at the end those that remain are told that the source itself is.
TDataSource::~TDataSource()
{
    // A copy, because SetMasterSource(nullptr) removes the detail from FDetails.
    for (TDataSet* d : std::vector<TDataSet*>(FDetails))
        d->SetMasterSource(nullptr);
    SetDataSet(nullptr);
    for (TDataLink* l : FLinks)
        l->SourceGone();
}

void TDataSource::SetDataSet(TDataSet* v)
{
    if (v == FDataSet)
        return;
    if (FDataSet)
        FDataSet->DetachDataSource(this);
    FDataSet = v;
    if (FDataSet)
        FDataSet->AttachDataSource(this);
    NotifyDataEvent(deUpdateState, nullptr);
}

void TDataSource::SetEnabled(bool v)
{
    if (v == FEnabled)
        return;
    FEnabled = v;
    NotifyDataEvent(deUpdateState, nullptr);
}

// A disabled source reports dsInactive, so its links treat disabling like a closed dataset.
TDataSetState TDataSource::State() const { return (FDataSet && FEnabled) ? FDataSet->State() : dsInactive; }

void TDataSource::Edit()
{
    // With AutoEdit off, controls cannot start an edit; the program still can by calling the
    // dataset itself.
    if (FAutoEdit && FDataSet && FDataSet->State() == dsBrowse)
        FDataSet->Edit();
}

void TDataSource::AddLink(TDataLink* l)
{
    if (std::find(FLinks.begin(), FLinks.end(), l) == FLinks.end())
        FLinks.push_back(l);
}

void TDataSource::RemoveLink(TDataLink* l) { FLinks.erase(std::remove(FLinks.begin(), FLinks.end(), l), FLinks.end()); }

void TDataSource::AddDetail(TDataSet* d)
{
    if (std::find(FDetails.begin(), FDetails.end(), d) == FDetails.end())
        FDetails.push_back(d);
}

void TDataSource::RemoveDetail(TDataSet* d)
{
    FDetails.erase(std::remove(FDetails.begin(), FDetails.end(), d), FDetails.end());
}

// Passes an event to the links first and then to the source's own handlers. A disabled source lets
// only deUpdateState through, since that is how links learn of the disabling.
void TDataSource::NotifyDataEvent(TDataEvent event, TField* field)
{
    if (event == deUpdateState) {
        const TDataSetState s = State();
        if (s != FLastState) {
            FLastState = s;
            if (OnStateChange)
                OnStateChange(this);
        }
    } else if (!FEnabled) {
        return;
    }
    // The copy keeps the loop valid while links come and go, and the second search skips a link
    // that an earlier one removed, which may already be destroyed.
    for (TDataLink* l : std::vector<TDataLink*>(FLinks))
        if (std::find(FLinks.begin(), FLinks.end(), l) != FLinks.end())
            l->Notify(event, field);
    if ((event == deFieldChange || event == deRecordChange || event == deDataSetChange || event == deDataSetScroll) &&
        OnDataChange)
        OnDataChange(this, event == deFieldChange ? field : nullptr);
    if (event == deUpdateRecord && OnUpdateData)
        OnUpdateData(this);
}

// --- TDataLink ------------------------------------------------------------------------------------------------

TDataLink::TDataLink() = default;

TDataLink::~TDataLink()
{
    if (FDataSource)
        FDataSource->RemoveLink(this);
}

void TDataLink::SetDataSource(TDataSource* v)
{
    if (v == FDataSource)
        return;
    if (FDataSource)
        FDataSource->RemoveLink(this);
    FDataSource = v;
    if (FDataSource)
        FDataSource->AddLink(this);
    // The link compares the new source's state with the one it remembers, so the callbacks run
    // only if it becomes active or inactive, or editing starts or stops.
    Notify(deUpdateState, nullptr);
}

TDataSet* TDataLink::DataSet() const { return FDataSource ? FDataSource->DataSet() : nullptr; }

bool TDataLink::Active() const { return FDataSource && FDataSource->State() != dsInactive; }

bool TDataLink::Editing() const
{
    const TDataSetState s = FDataSource ? FDataSource->State() : dsInactive;
    return s == dsEdit || s == dsInsert || s == dsSetKey;
}

// Asks for an edit and returns whether one is under way. The answer is false if AutoEdit is off
// and nobody began an edit, and true if one was already running.
bool TDataLink::Edit()
{
    if (!FReadOnly && FDataSource)
        FDataSource->Edit();
    return Editing();
}

void TDataLink::UpdateRecord()
{
    // UpdateData may set fields and lead to another update request; the flag cuts that short, and
    // Reset clears it if UpdateData throws.
    if (FUpdating)
        return;
    FUpdating = true;
    struct Reset {
        bool& b;
        ~Reset() { b = false; }
    } reset{FUpdating};
    UpdateData();
}

void TDataLink::Notify(TDataEvent event, TField* field)
{
    switch (event) {
    case deUpdateState: {
        // The last known state is stored before the callback, so an event raised within it does
        // not repeat the call. Activity is reported before editing.
        const bool active = Active();
        if (active != FActive) {
            FActive = active;
            ActiveChanged();
        }
        const bool editing = Editing();
        if (editing != FEditing) {
            FEditing = editing;
            EditingChanged();
        }
        break;
    }
    case deFieldChange:
    case deRecordChange:
        // One callback serves both events: a field means that this one changed, null that the
        // whole record should be read again.
        RecordChanged(field);
        break;
    case deDataSetChange:
        DataSetChanged();
        break;
    case deDataSetScroll:
        DataSetScrolled(0);
        break;
    case deLayoutChange:
        LayoutChanged();
        break;
    case deUpdateRecord:
        UpdateRecord();
        break;
    case deCheckBrowseMode:
        CheckBrowseMode();
        break;
    case deFocusControl:
        FocusControl(field);
        break;
    }
}
