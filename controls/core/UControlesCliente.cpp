/*
 * Runs an in-memory dataset over an ADO-style recordset: opening derives definitions from the
 * columns, makes the fields and copies the rows into stored records. A stored record carries its
 * recordset row key behind the field values, so that posting, deleting and status queries can find
 * the row again. A detail hangs from a dataset field of its master and reloads from the chapter in
 * the master's current row when the master moves. A second layer adds permission flags,
 * provisional identifiers, marking of masters as modified, and operations over a whole tree of
 * datasets. Events pass through a set of enabled flags, which some steps narrow and give back on
 * exit.
 */
#include "controls/core/UControlesCliente.h"

#include "controls/core/uFieldsJW.h"
#include "data/UadoUtils.h"

#include <QRegularExpression>

using db::DataType;

namespace {

// Gives the set of raised events back when a step ends, whatever way it ends.
struct EventosRestaurados {
    TClientDatasetJW& ds;
    TDatasetEventSJw previos;
    // Despite its name, DisableAllEvents leaves the events in solo enabled; it returns the set it
    // replaces, which is what the destructor puts back.
    EventosRestaurados(TClientDatasetJW& d, TDatasetEventSJw solo) : ds(d), previos(d.DisableAllEvents(solo)) {}
    ~EventosRestaurados() { ds.SetDatasetEventSJW(previos); }
};

// The record's key of its recordset row, kept after the field values.
quint64 ClaveDe(const std::vector<Variant>& valores, int campos)
{
    // The key sits at index campos, one past the last field: with 3 fields, positions 0 to 2 are
    // values and 3 is the key. A shorter vector carries no key and gives 0.
    if (int(valores.size()) <= campos)
        return 0;
    return quint64(valores[size_t(campos)].ToInt64());
}

void PonerClave(std::vector<Variant>& valores, int campos, quint64 clave)
{
    // Exactly one slot beyond the fields, where ClaveDe looks for it; field values still missing
    // are filled with Null.
    valores.resize(size_t(campos) + 1, Variant::Null());
    valores[size_t(campos)] = Variant(qint64(clave));
}

// A column of unknown updatability counts as writable, so EnviarCampos sends its value and leaves
// the recordset to accept or refuse it.
bool Actualizable(const db::Field& f)
{
    return (f.Attributes() & (db::FieldAttr::Updatable | db::FieldAttr::UnknownUpdatable)) != 0;
}

}  // namespace

// --- Type tables -------------------------------------------------------------------------------------------------

int AdoTypeOfFieldType(TFieldType aTipo)
{
    // The results are ADO type numbers. The table is not the inverse of FieldTypeOfAdoType:
    // ftAutoInc goes out as 3 and comes back as ftInteger, ftCurrency goes out as 6 and comes back
    // as ftBCD.
    switch (aTipo) {
    case ftUnknown:
        return 0;
    case ftString:
    case ftWideString:
        return 200;
    case ftFixedChar:
        return 129;
    case ftSmallint:
        return 2;
    case ftInteger:
    case ftAutoInc:
        return 3;
    case ftWord:
        return 18;
    case ftLargeint:
        return 20;
    case ftBoolean:
        return 11;
    case ftFloat:
        return 5;
    case ftCurrency:
    case ftBCD:
        return 6;
    case ftFMTBcd:
        return 14;
    case ftDate:
        return 133;
    case ftTime:
        return 134;
    case ftDateTime:
        return 135;
    case ftBytes:
        return 128;
    case ftVarBytes:
        return 204;
    case ftMemo:
        return 201;
    case ftBlob:
    case ftGraphic:
    case ftFmtMemo:
    case ftParadoxOle:
    case ftDBaseOle:
    case ftTypedBinary:
        return 205;
    case ftVariant:
        return 12;
    case ftInterface:
        return 13;
    case ftIDispatch:
        return 9;
    case ftGuid:
        return 72;
    default:
        // Types without a case, such as ftDataSet, end here; in CreateDataSet that abandons the
        // creation.
        throw EDatabaseError(QStringLiteral("No matching ADO data type for %1").arg(FieldTypeName(aTipo)));
    }
}

bool FieldTypeOfAdoType(int aTipoAdo, TFieldType& aTipo)
{
    // Several ADO types share one field type. An unlisted number returns false and leaves aTipo
    // untouched, so the caller must not read it then; LeerDefiniciones skips such a column.
    switch (aTipoAdo) {
    case 2:
    case 16:
        aTipo = ftSmallint;
        return true;
    case 3:
    case 10:
    case 19:
        aTipo = ftInteger;
        return true;
    case 4:
    case 5:
        aTipo = ftFloat;
        return true;
    case 6:
        aTipo = ftBCD;
        return true;
    case 7:
    case 133:
        aTipo = ftDate;
        return true;
    case 64:
    case 135:
    case 137:
        aTipo = ftDateTime;
        return true;
    case 134:
        aTipo = ftTime;
        return true;
    case 8:
    case 130:
    case 202:
        aTipo = ftWideString;
        return true;
    case 129:
    case 200:
        aTipo = ftString;
        return true;
    case 201:
    case 203:
        aTipo = ftMemo;
        return true;
    case 9:
        aTipo = ftIDispatch;
        return true;
    case 11:
        aTipo = ftBoolean;
        return true;
    case 12:
    case 138:
        aTipo = ftVariant;
        return true;
    case 13:
        aTipo = ftInterface;
        return true;
    case 14:
    case 131:
    case 139:
        aTipo = ftFMTBcd;
        return true;
    case 17:
    case 18:
        aTipo = ftWord;
        return true;
    case 20:
    case 21:
        aTipo = ftLargeint;
        return true;
    case 72:
        aTipo = ftGuid;
        return true;
    case 128:
        aTipo = ftBytes;
        return true;
    case 204:
        aTipo = ftVarBytes;
        return true;
    case 205:
        aTipo = ftBlob;
        return true;
    // The chapter column, from which CrearCampos makes the dataset field that details hang from.
    case 136:
        aTipo = ftDataSet;
        return true;
    default:
        return false;
    }
}

QString NombreDeColumna(const QString& aNombre, const TFieldDefs& aDefiniciones)
{
    // A free name is kept. Otherwise a number is added until the name is free: a second TOTAL
    // becomes TOTAL_1 and a third TOTAL_2, while columns without a name become COLUMN1, COLUMN2
    // and so on.
    if (!aNombre.isEmpty() && aDefiniciones.IndexOf(aNombre) < 0)
        return aNombre;
    for (int n = 1;; ++n) {
        const QString nombre =
            aNombre.isEmpty() ? QStringLiteral("COLUMN%1").arg(n) : QStringLiteral("%1_%2").arg(aNombre).arg(n);
        if (aDefiniciones.IndexOf(nombre) < 0)
            return nombre;
    }
}

Variant DecimalLeido(const Variant& aValor, QChar aSeparadorInicio)
{
    if (aValor.IsClear())
        return Variant::Null();
    // A value that is already decimal skips the text route below, so its digits are not parsed
    // again.
    if (aValor.Type() == VarType::Decimal)
        return VariantDecimalToFMTBcd(aValor);
    QString texto = aValor.IsString() ? aValor.ToString().trimmed() : aValor.ToDecimalText();
    // From here on the decimal mark is a point: with a comma as separator, "1234,50" becomes
    // "1234.50".
    if (aSeparadorInicio != u'.')
        texto.replace(aSeparadorInicio, u'.');
    // Accepts forms such as "5.", ".5" and "+3", and keeps their digits exact. Grouped digits do
    // not pass: "1.234,50" turns into "1.234.50", which the conversion below refuses too, so it
    // ends in the exception.
    static const QRegularExpression plano(QStringLiteral("^[+-]?(\\d+\\.?\\d*|\\.\\d+)$"));
    if (plano.match(texto).hasMatch())
        return Variant::FromDecimal(texto);
    // Scientific notation and other forms a number takes as text: read as a number, then made exact.
    bool ok = false;
    const double d = texto.toDouble(&ok);
    if (!ok)
        throw EConvertError(QStringLiteral("'%1' no es un valor decimal válido.").arg(aValor.ToString()));
    // Fixed notation with 18 decimals, then the trailing zeros and a bare point are cut: "1.5E3"
    // gives 1500 followed by 18 zero decimals, and ends as "1500". Precision on this route is that
    // of a double.
    return Variant::FromDecimal(QString::number(d, 'f', 18).remove(QRegularExpression(QStringLiteral("\\.?0+$"))));
}

TDatasetEventSJw TodosLosEventos()
{
    TDatasetEventSJw s;
    // The flag is doubled at each turn, so EvAfterCancel and EvOnCalcFields must stay the lowest
    // and highest event bits; an event outside that span would be left out of the set.
    for (int e = EvAfterCancel; e <= EvOnCalcFields; e <<= 1)
        s |= TDatasetEventJw(e);
    return s;
}

// --- TDataSetFieldJw ---------------------------------------------------------------------------------------------

TDataSetFieldJw::TDataSetFieldJw() : TField(ftDataSet) {}

TDataSetFieldJw::~TDataSetFieldJw()
{
    // Details may outlive the field, so their links to it are cleared. The saved link goes only
    // when it names this field, as it may already point to another one.
    for (TCustomClientDatasetJW* d : FNested) {
        d->FDataSetField = nullptr;
        if (d->FSaveDataSetField == this)
            d->FSaveDataSetField = nullptr;
    }
}

QString TDataSetFieldJw::GetText(bool) const { return QStringLiteral("(DATASET)"); }

// --- TCustomClientDatasetJW: structure -----------------------------------------------------------------------------

TCustomClientDatasetJW::TCustomClientDatasetJW() { SetCursorLocation(clUseClient); }

TCustomClientDatasetJW::~TCustomClientDatasetJW()
{
    try {
        if (Active())
            CloseCursor(false);
    } catch (...) {
        // A destructor has nowhere to send a failure.
    }
    // Takes this dataset out of its master field's list, which would otherwise keep a pointer to a
    // destroyed detail.
    SetDataSetField(nullptr);
    // The details are not owned here and are not destroyed. They lose both the current and the
    // saved link, so a later restore cannot attach them to a field that is gone.
    for (int i = 0; i < FieldCount(); ++i)
        if (auto* f = dynamic_cast<TDataSetFieldJw*>(Fields(i)))
            for (TCustomClientDatasetJW* d : f->FNested)
                d->FDataSetField = d->FSaveDataSetField = nullptr;
    // Details that ClearDatasetFieldInDetails has detached are no longer in any field's list; this
    // one is the only way to reach them.
    for (TCustomClientDatasetJW* d : FListDetailsInactive)
        d->FSaveDataSetField = nullptr;
}

void TCustomClientDatasetJW::SetRecordset(std::shared_ptr<db::Recordset> aRecordset)
{
    const bool abierto = Active();
    // Closing comes before the assignment because InternalClose drops the recordset of a detail,
    // and would drop the new one.
    if (abierto)
        Close();
    FRecordset = std::move(aRecordset);
    // A closed dataset that is not a detail opens at once with an open recordset. A closed detail
    // stays closed, and an open dataset of either kind is opened again.
    if (FRecordset && FRecordset->IsOpen() && (abierto || !IsDetail()))
        Open();
}

void TCustomClientDatasetJW::LeerDefiniciones()
{
    // The definitions, FColumnaDeDefinicion and FAtributos are filled in step and share one index,
    // so they are cleared and extended together.
    FieldDefs().Clear();
    FColumnaDeDefinicion.clear();
    FAtributos.clear();
    db::Recordset* rs = FRecordset.get();
    std::vector<db::FieldDef> columnas;
    if (rs) {
        for (int i = 0; i < rs->FieldCount(); ++i)
            columnas.push_back(rs->Fields(i).Definition());
    } else if (IsDetail()) {
        // A master without rows still tells its chapter's columns.
        if (TCustomClientDatasetJW* m = MasterClientDataSet(); m && m->FRecordset)
            if (const db::Field* f = m->FRecordset->FindField(FDataSetField->FieldName()))
                columnas = f->ChapterFields();
    }
    for (size_t i = 0; i < columnas.size(); ++i) {
        const db::FieldDef& col = columnas[i];
        TFieldType tipo;
        // Skipping a column makes definition and column indexes differ: if column 1 of three is
        // skipped, definitions 0 and 1 map to columns 0 and 2. Hence the stored column index.
        if (!FieldTypeOfAdoType(int(col.Type), tipo))
            continue;
        int size = 0;
        if (tipo == ftString || tipo == ftFixedChar || tipo == ftWideString || tipo == ftBytes || tipo == ftVarBytes)
            size = col.DefinedSize;
        // For ftBCD the size is the number of decimals; a negative scale is taken as unset and
        // gives 4.
        if (tipo == ftBCD)
            size = col.NumericScale < 0 ? 4 : col.NumericScale;
        if (tipo == ftFMTBcd)
            size = col.NumericScale;
        // A GUID as text takes 38 characters: 32 hexadecimal digits, 4 hyphens and 2 braces.
        if (tipo == ftGuid)
            size = 38;
        TFieldDef& def = FieldDefs().Add(NombreDeColumna(col.Name, FieldDefs()), tipo, size, false);
        def.Precision = col.Precision;
        FColumnaDeDefinicion.push_back(int(i));
        FAtributos.push_back(col.Attributes);
    }
}

void TCustomClientDatasetJW::CrearCampos()
{
    for (int i = 0; i < FieldDefs().Count(); ++i) {
        const TFieldDef& def = FieldDefs().Items(i);
        std::unique_ptr<TField> f;
        // Decimal, date-time and dataset columns get the field classes of this library; the other
        // types use the general factory.
        if (def.DataType == ftFMTBcd)
            f = std::make_unique<TDecimalFieldJW>(StartupDecimalSeparator(), StartupThousandSeparator());
        else if (def.DataType == ftDateTime)
            f = std::make_unique<TDateTimeFieldJw>();
        else if (def.DataType == ftDataSet)
            f = std::make_unique<TDataSetFieldJw>();
        else
            f = CreateFieldOfType(def.DataType);
        if (!f)
            throw EDatabaseError(
                QStringLiteral("Unsupported field type (%1) in field %2").arg(FieldTypeName(def.DataType), def.Name));
        f->SetFieldName(def.Name);
        // A size of 0 is passed on only for string types; the others then keep the default of
        // their class.
        if (def.Size > 0 || IsStringType(def.DataType))
            f->SetSize(def.Size);
        if (auto* bcd = dynamic_cast<TBCDField*>(f.get()); bcd && def.Precision > 0)
            bcd->SetPrecision(def.Precision);
        // A column that is neither updatable nor of unknown updatability is read-only.
        if (i < int(FAtributos.size()) && def.DataType != ftDataSet &&
            (FAtributos[size_t(i)] & (db::FieldAttr::Updatable | db::FieldAttr::UnknownUpdatable)) == 0)
            f->SetReadOnly(true);
        // Ownership passes to the dataset, so f must be fully set up before this point and not
        // used after it.
        AddField(std::move(f));
    }
    // Tells SetActive that these fields were made from the columns and may be rebuilt. Fields
    // added by the program do not raise this flag and are kept as they are.
    FCamposPropios = true;
}

void TCustomClientDatasetJW::CreateDataSet()
{
    CheckInactive();
    // Without definitions, they are taken from the data fields. Calculated and lookup fields have
    // no column behind them and are left out.
    if (FieldDefs().Count() == 0)
        for (int i = 0; i < FieldCount(); ++i) {
            const TField* f = Fields(i);
            if (f->FieldKind() == fkData)
                FieldDefs().Add(f->FieldName(), f->DataType(), f->Size(), f->Required());
        }
    auto rs = std::make_shared<db::Recordset>();
    try {
        for (int i = 0; i < FieldDefs().Count(); ++i) {
            const TFieldDef& def = FieldDefs().Items(i);
            db::FieldDef col;
            col.Name = def.Name;
            col.Type = DataType(AdoTypeOfFieldType(def.DataType));
            col.DefinedSize = def.Size;
            // A blob or memo without a size gets the largest 32-bit signed integer as its limit.
            if ((def.DataType == ftBlob || def.DataType == ftMemo) && def.Size == 0)
                col.DefinedSize = 2147483647;
            col.Attributes = def.Required ? 0 : (db::FieldAttr::IsNullable | db::FieldAttr::MayBeNull);
            // A column of a recordset made here is written by the program itself.
            col.Attributes |= db::FieldAttr::Updatable;
            col.Precision = def.Precision;
            // For these types the definition's size holds the number of decimals, matching what
            // LeerDefiniciones does when it reads the columns back.
            if (def.DataType == ftBCD || def.DataType == ftFMTBcd)
                col.NumericScale = def.Size;
            rs->AppendField(col);
        }
        FModifiedFields.clear();
        rs->Open();
    } catch (...) {
        // A failure also drops any recordset held before, so the dataset stays closed with none.
        FRecordset.reset();
        throw;
    }
    // The recordset is assigned only once it has opened. The Open that follows finds it in place
    // and does not ask a master for one.
    FRecordset = std::move(rs);
    Open();
}

// --- Activation ----------------------------------------------------------------------------------------------------

void TCustomClientDatasetJW::SetActive(bool v)
{
    if (v == Active())
        return;
    if (!v) {
        TCustomADODataSet::SetActive(false);
        return;
    }
    // Only an empty field list, or one made by CrearCampos, is adapted to the columns; fields set
    // up by the program skip this whole step.
    if (FieldCount() == 0 || FCamposPropios) {
        // A detail normally arrives here without a recordset and takes the chapter of its master's
        // current row. If there is none it opens without rows.
        if (!FRecordset)
            FRecordset = RecordsetDelMaestro();
        LeerDefiniciones();
        // Fields made for the same columns stay (details keep their dataset fields); other columns, new fields.
        bool iguales = FCamposPropios && FieldCount() == FieldDefs().Count();
        // Name and type are compared position by position, so the same columns in another order
        // also bring new fields.
        for (int i = 0; iguales && i < FieldCount(); ++i)
            iguales = Fields(i)->FieldName() == FieldDefs().Items(i).Name &&
                      Fields(i)->DataType() == FieldDefs().Items(i).DataType;
        if (!iguales) {
            if (FCamposPropios)
                DestroyFields();
            CrearCampos();
        }
    }
    // Details are detached while the rows load, so that movement during the opening does not make
    // them reload. Both calls must come before the base activation.
    FListDetailsInactive.clear();
    ClearDatasetFieldInDetails();
    FopenInProgres = true;
    try {
        TCustomADODataSet::SetActive(true);
    } catch (...) {
        // A failed opening must also end the in-progress mark and attach the details again, or
        // they would stay cut off from this dataset.
        FopenInProgres = false;
        RestoreDatasetFieldInDetails();
        throw;
    }
    // The links come back first, since SincronizarDetalles does nothing while the details are
    // detached.
    RestoreDatasetFieldInDetails();
    FopenInProgres = false;
    SincronizarDetalles();
    // DoAfterOpen stayed silent during the activation, so the event is raised here, when the
    // details already show the rows of the current record.
    if (EventEnabled(EvAfterOpen))
        TCustomADODataSet::DoAfterOpen();
}

void TCustomClientDatasetJW::InternalInitFieldDefs()
{
    if (!FRecordset)
        FRecordset = RecordsetDelMaestro();
    LeerDefiniciones();
}

void TCustomClientDatasetJW::InternalOpen() { CargarFilas(); }

void TCustomClientDatasetJW::InternalClose()
{
    if (IsDetail())
        FRecordset.reset();  // the chapter belongs to the master's row
}

void TCustomClientDatasetJW::InternalRefresh()
{
    // Reloads from the rows the recordset already holds; nothing here runs a query again.
    ClearStoredRecords();
    CargarFilas();
}

void TCustomClientDatasetJW::CargarFilas()
{
    db::Recordset* rs = FRecordset.get();
    // A detail whose master has no usable row arrives here without a recordset and simply ends up
    // with no records.
    if (!rs || !rs->IsOpen())
        return;
    // The column of each field is resolved once, before the loop over the rows. Calculated, lookup
    // and dataset fields receive no value here.
    std::vector<std::pair<TField*, int>> columnas;
    for (int i = 0; i < FieldCount(); ++i) {
        TField* f = Fields(i);
        if (f->FieldKind() != fkData || f->DataType() == ftDataSet)
            continue;
        const db::Field* col = rs->FindField(f->FieldName());
        const int def = FieldDefs().IndexOf(f->FieldName());
        // The definition's position goes first because a renamed column, such as TOTAL_1, cannot
        // be found by that name in the recordset. The name serves for fields that have no
        // definition.
        if (def >= 0 && def < int(FColumnaDeDefinicion.size()))
            columnas.emplace_back(f, FColumnaDeDefinicion[size_t(def)]);
        else if (col)
            columnas.emplace_back(f, col->Index());
    }
    // The loop below moves the recordset's cursor, so the current row's key is kept to return to
    // it; 0 stands for no current row.
    const quint64 actual = rs->Bof() || rs->Eof() ? 0 : rs->RowKey();
    // Bof and Eof together mean an empty recordset, on which no move is tried.
    if (!(rs->Bof() && rs->Eof()))
        rs->MoveFirst();
    while (!rs->Eof()) {
        TRecordData& r = AddStoredRecord();
        for (const auto& [f, col] : columnas) {
            Variant v = rs->Fields(col).Value();
            if (v.IsEmpty())
                v = Variant::Null();
            SetStoredValue(r, f, FetchedValue(f, v));
        }
        // The key goes in the slot after the last field. It is valid only while FieldCount stays
        // the same, because every reader computes the slot from it.
        PonerClave(r.Values, FieldCount(), rs->RowKey());
        rs->MoveNext();
    }
    // If the former row cannot be found, the cursor rests on the first row rather than past the
    // end, where the loop left it.
    if (!rs->SeekRowKey(actual) && !(rs->Bof() && rs->Eof()))
        rs->MoveFirst();
}

// Moves the master's recordset to the master's current record, because a chapter is read from the
// row under the cursor. The pointer returned refers to the chapter but shares the reference count
// of the master's recordset, which stays alive as long as the detail holds it. A null result means
// a detail without rows, as while the master is inserting.
std::shared_ptr<db::Recordset> TCustomClientDatasetJW::RecordsetDelMaestro() const
{
    TCustomClientDatasetJW* m = MasterClientDataSet();
    if (!m || !m->Active() || !m->FRecordset || m->State() == dsInsert || !m->SituarRecordset())
        return nullptr;
    const db::Field* f = m->FRecordset->FindField(FDataSetField->FieldName());
    if (!f || !f->Chapter())
        return nullptr;
    // The chapter lives in the master's row; the dataset shares it without owning it.
    return std::shared_ptr<db::Recordset>(m->FRecordset, f->Chapter());
}

// Although const, this moves the recordset's cursor. It returns false when there is no open
// recordset, no current record or no row with its key, and callers must then not touch the current
// row.
bool TCustomClientDatasetJW::SituarRecordset() const
{
    if (!FRecordset || !FRecordset->IsOpen())
        return false;
    const TRecordData* r = CurrentStoredRecord();
    if (!r)
        return false;
    return FRecordset->SeekRowKey(ClaveDe(r->Values, FieldCount()));
}

int TCustomClientDatasetJW::RecordStatusJw() const
{
    // An inserted record has no recordset row before it is posted, so its status reads 0, as it
    // does when the row cannot be found.
    if (State() == dsInsert || !SituarRecordset())
        return 0;
    return FRecordset->Status();
}

void TCustomClientDatasetJW::ReleerRegistros()
{
    if (!Active())
        return;
    const int fila = CurrentViewIndex();
    ClearStoredRecords();
    CargarFilas();
    RebuildView();
    // The view index counts from 0 and the record number from 1. The old place is kept within the
    // new count: from index 4 with 3 records left, qBound(1, 5, 3) gives record 3, and an index of
    // -1 gives record 1.
    if (ViewRecordCount() > 0)
        SetRecNo(qBound(1, fila + 1, ViewRecordCount()));
    DataEvent(deDataSetChange);
}

// --- Master and details ------------------------------------------------------------------------------------------

void TCustomClientDatasetJW::SetDataSetField(TDataSetFieldJw* aCampo)
{
    if (FDataSetField == aCampo)
        return;
    if (FDataSetField) {
        // The old field's list must forget this dataset first; otherwise two masters would both
        // move it.
        auto& l = FDataSetField->FNested;
        l.erase(std::remove(l.begin(), l.end(), this), l.end());
    }
    FDataSetField = aCampo;
    if (aCampo) {
        aCampo->FNested.push_back(this);
        // Only a real field is remembered. Detaching with null keeps the saved link, which is what
        // allows it to be restored.
        FSaveDataSetField = aCampo;
        if (Active() && RecordCount() > 0)
            SetRecNo(1);
    }
}

TCustomClientDatasetJW* TCustomClientDatasetJW::MasterClientDataSet() const
{
    return FDataSetField ? dynamic_cast<TCustomClientDatasetJW*>(FDataSetField->DataSet()) : nullptr;
}

TClientDatasetJW* TCustomClientDatasetJW::MasterDataSet() const
{
    return dynamic_cast<TClientDatasetJW*>(MasterClientDataSet());
}

int TCustomClientDatasetJW::DetailCount() const
{
    int n = 0;
    for (int i = 0; i < FieldCount(); ++i)
        if (auto* f = dynamic_cast<TDataSetFieldJw*>(Fields(i)))
            n += int(f->FNested.size());
    return n;
}

TCustomClientDatasetJW* TCustomClientDatasetJW::GetDetailDataset(int aIndice) const
{
    // The index runs across all dataset fields in order: with 2 details on the first field and 1
    // on the second, index 2 becomes 0 at the second field and gives its only detail. Past the end
    // the result is null.
    for (int i = 0; i < FieldCount(); ++i)
        if (auto* f = dynamic_cast<TDataSetFieldJw*>(Fields(i))) {
            if (aIndice < int(f->FNested.size()))
                return f->FNested[size_t(aIndice)];
            aIndice -= int(f->FNested.size());
        }
    return nullptr;
}

bool TCustomClientDatasetJW::IsMaster() const
{
    // While the details are detached the fields' lists are empty, so the answer comes from the
    // list of detached ones.
    return FDetailsCleared ? !FListDetailsInactive.empty() : DetailCount() > 0;
}

void TCustomClientDatasetJW::ClearDatasetFieldInDetails()
{
    if (FDetailsCleared)
        return;
    // Detaching shrinks the count, so the loop takes index 0 each time until none is left.
    while (DetailCount() > 0) {
        TCustomClientDatasetJW* d = GetDetailDataset(0);
        FListDetailsInactive.push_back(d);
        TDataSetFieldJw* guardado = d->FSaveDataSetField;
        d->SetDataSetField(nullptr);
        d->FSaveDataSetField = guardado;
    }
    // Set even when there were no details; it keeps a second call from repeating the work and lets
    // the restore run.
    FDetailsCleared = true;
}

void TCustomClientDatasetJW::RestoreDatasetFieldInDetails()
{
    if (!FDetailsCleared)
        return;
    // A detail whose saved field has been destroyed meanwhile has a null link and is left
    // unattached.
    for (TCustomClientDatasetJW* d : FListDetailsInactive)
        if (d->FSaveDataSetField)
            d->SetDataSetField(d->FSaveDataSetField);
    FDetailsCleared = false;
    FListDetailsInactive.clear();
}

void TCustomClientDatasetJW::SincronizarDetalles()
{
    // Closed details are skipped; they take their rows from the master when they open.
    if (!Active() || FDetailsCleared)
        return;
    for (int i = 0; i < DetailCount(); ++i)
        if (TCustomClientDatasetJW* d = GetDetailDataset(i); d->Active())
            d->MasterScrolled();
}

void TCustomClientDatasetJW::MasterScrolled()
{
    // A pending edit must be settled while FRecordset is still the old chapter, because posting
    // writes to the row it was read from.
    CheckBrowseMode();
    // This may be null, and then the steps below leave the detail empty.
    FRecordset = RecordsetDelMaestro();
    ClearStoredRecords();
    CargarFilas();
    RebuildView();
    First();
}

void TCustomClientDatasetJW::MarcarModificado()
{
    // Edit may be refused by an exception, so the mark below is set only once the dataset is
    // really in an editing state.
    if (State() == dsBrowse)
        Edit();
    if (State() == dsEdit || State() == dsInsert)
        SetModified(true);
}

// --- Values --------------------------------------------------------------------------------------------------------

void TCustomClientDatasetJW::SetFieldValue(TField* field, const Variant& v)
{
    TCustomADODataSet::SetFieldValue(field, v);
    // Each data field is listed once however often it changes. EnviarCampos sends only the listed
    // fields, so columns not touched are not written.
    if ((State() == dsEdit || State() == dsInsert) && field->FieldKind() == fkData &&
        std::find(FModifiedFields.begin(), FModifiedFields.end(), field) == FModifiedFields.end())
        FModifiedFields.push_back(field);
}

// Without this, fields changed in an earlier record would be sent again with the next one.
void TCustomClientDatasetJW::InternalInitRecord() { FModifiedFields.clear(); }

void TCustomClientDatasetJW::EnviarCampos()
{
    db::Recordset& rs = *FRecordset;
    for (TField* f : FModifiedFields) {
        // A listed field may have left this dataset since, and a dataset field has no value of its
        // own to send.
        if (f->DataSet() != this || f->DataType() == ftDataSet)
            continue;
        db::Field* col = rs.FindField(f->FieldName());
        // Fields without a writable column, or a recordset without a current row, are passed over
        // without an error.
        if (!col || !Actualizable(*col) || rs.Bof() || rs.Eof())
            continue;
        // A decimal goes out in exact form; as text it is read with a point, not with the start-up
        // separator used when loading.
        Variant v = f->AsVariant();
        if (f->DataType() == ftFMTBcd && !v.IsClear())
            v = DecimalLeido(v, u'.');
        col->SetValue(v);
    }
}

void TCustomClientDatasetJW::InternalPost()
{
    if (!FRecordset || !FRecordset->IsOpen())
        throw EDatabaseError(
            QStringLiteral("El conjunto de datos '%1' no tiene un recordset donde grabar.").arg(Name()));
    db::Recordset& rs = *FRecordset;
    TRecordData* buffer = EditBuffer();
    const bool insertando = State() == dsInsert;
    try {
        if (insertando) {
            // The new row exists before the values are sent, because EnviarCampos writes to the
            // row under the cursor.
            rs.AddNew();
        } else if (!rs.SeekRowKey(ClaveDe(buffer->Values, FieldCount()))) {
            throw EDatabaseError(DataSetText::RecordNotFound());
        }
        EnviarCampos();
        rs.Update();
    } catch (const Exception& e) {
        // Takes back the half-written row, so that the recordset does not keep an edit pending
        // that the next post would run into.
        if (insertando && rs.GetEditMode() == db::EditMode::Add)
            rs.CancelUpdate();
        else if (rs.GetEditMode() != db::EditMode::None)
            rs.CancelUpdate();
        // A cancelled insertion can leave the cursor off any row; it is put on the last one if
        // there are rows.
        if (insertando && rs.RecordCount() > 0 && (rs.Bof() || rs.Eof()))
            rs.MoveLast();
        // Any library exception leaves as a database error with the same message, so callers of
        // Post need to catch only one type.
        throw EDatabaseError(e.Message());
    }
    // The buffer gets its key only after the update has succeeded; an edited record already
    // carries its own.
    if (insertando)
        PonerClave(buffer->Values, FieldCount(), rs.RowKey());
}

void TCustomClientDatasetJW::InternalDelete()
{
    // If the row cannot be found there is nothing to delete in the recordset, and it is not
    // treated as an error.
    if (!SituarRecordset())
        return;
    FRecordset->Delete();
}

Variant TCustomClientDatasetJW::FetchedValue(const TField* field, const Variant& value) const
{
    if (value.IsClear())
        return Variant::Null();
    switch (field->DataType()) {
    case ftFMTBcd:
        // Values from the recordset may be text written with the separator in force at start-up,
        // so that one is used to read them.
        return DecimalLeido(value, StartupDecimalSeparator());
    case ftString:
    case ftFixedChar:
    case ftGuid:
        // Cut to the field's size in characters (a character is never split).
        if (field->Size() > 0 && value.IsString() && value.ToString().size() > field->Size())
            return Variant(value.ToString().left(field->Size()));
        return value;
    default:
        return value;
    }
}

void TCustomClientDatasetJW::AsignarInterno(TField* aCampo, const Variant& aValor)
{
    // This path does not go through SetFieldValue, so the field has to be listed below by hand;
    // otherwise the assigned identifiers would never reach the recordset.
    StoreFieldValue(aCampo, aCampo->Normalize(aValor));
    if (std::find(FModifiedFields.begin(), FModifiedFields.end(), aCampo) == FModifiedFields.end())
        FModifiedFields.push_back(aCampo);
}

// --- Bookmarks and searching -----------------------------------------------------------------------------------------

void TCustomClientDatasetJW::SaveBookmarkJW()
{
    if (!FBookMarkJW)
        FBookMarkJW = std::make_unique<TBookmarkJW>();
    // Blobs, memos and exact decimals are left out of the types used to recognise a record.
    static const QList<TFieldType> tipos = {ftString,    ftSmallint,   ftInteger,  ftWord, ftBoolean,  ftFloat,
                                            ftCurrency,  ftBCD,        ftDate,     ftTime, ftDateTime, ftAutoInc,
                                            ftFixedChar, ftWideString, ftLargeint, ftGuid};
    QStringList nombres;
    QList<Variant> valores;
    for (int i = 0; i < FieldCount(); ++i) {
        const TField* f = Fields(i);
        // Null fields are not saved either, so the bookmark does not require them to be null when
        // it is searched.
        if (f->FieldKind() != fkData || !tipos.contains(f->DataType()) || f->IsNull())
            continue;
        nombres << f->FieldName();
        valores << f->AsVariant();
    }
    FBookMarkJW->FFieldNames = nombres.join(u';');
    FBookMarkJW->FFieldCount = int(nombres.size());
    // A single value is kept plain and several as a list, matching one name or names joined by
    // semicolons.
    FBookMarkJW->FFieldValues = valores.size() == 1 ? valores.first() : Variant(valores);
}

bool TCustomClientDatasetJW::GotoBookmarkJW()
{
    if (!FBookMarkJW)
        return false;
    // The search is by saved values, not by position: a record whose values have changed since may
    // not be found.
    return Locate(FBookMarkJW->FieldNames(), FBookMarkJW->FieldValues());
}

bool TCustomClientDatasetJW::Locate(const QString& keyFields, const Variant& keyValues, TLocateOptions options)
{
    // While its master inserts, a detail may still hold the rows of another record, so nothing is
    // searched.
    if (IsDetail()) {
        TCustomClientDatasetJW* m = MasterClientDataSet();
        if (m && m->State() == dsInsert)
            return false;
    }
    if (keyValues.IsClear())
        return false;
    try {
        return TCustomADODataSet::Locate(keyFields, keyValues, options);
    } catch (const Exception&) {
        // A search that fails with an exception is reported as not found, so callers cannot tell
        // the two apart.
        return false;
    }
}

Variant TCustomClientDatasetJW::Lookup(const QString& keyFields, const Variant& keyValues, const QString& resultFields)
{
    // No key and a failed search both give an empty variant instead of an exception.
    if (keyValues.IsClear())
        return Variant();
    try {
        return TCustomADODataSet::Lookup(keyFields, keyValues, resultFields);
    } catch (const Exception&) {
        return Variant();
    }
}

int TCustomClientDatasetJW::RecordCount() const
{
    // Counts as empty while the master inserts, whatever rows are still stored.
    if (TCustomClientDatasetJW* m = MasterClientDataSet(); m && m->State() == dsInsert)
        return 0;
    return TCustomADODataSet::RecordCount();
}

bool TCustomClientDatasetJW::RecnoMayor0() const
{
    // While a record is being edited this and the two tests below all answer false, as they look
    // only at browsing and inserting.
    return (State() == dsBrowse || State() == dsInsert) && RecordCount() > 0;
}
bool TCustomClientDatasetJW::Recnoigual0() const { return State() == dsInsert && RecordCount() == 0; }
bool TCustomClientDatasetJW::RecnoMenor0() const { return State() == dsBrowse && RecordCount() == 0; }

// --- Dispatchers -----------------------------------------------------------------------------------------------------

#define OVLN_DESPACHO(Nombre, Evento)                                                                                  \
    void TCustomClientDatasetJW::Nombre()                                                                              \
    {                                                                                                                  \
        if (EventEnabled(Evento))                                                                                      \
            TCustomADODataSet::Nombre();                                                                               \
    }
// Each line defines a method that calls the base only when its event is enabled. The methods that
// also move details, or that wait for the opening to end, are written out below.
OVLN_DESPACHO(DoBeforeOpen, EvBeforeOpen)
OVLN_DESPACHO(DoBeforeClose, EvBeforeClose)
OVLN_DESPACHO(DoAfterClose, EvAfterClose)
OVLN_DESPACHO(DoBeforeInsert, EvBeforeInsert)
OVLN_DESPACHO(DoBeforeEdit, EvBeforeEdit)
OVLN_DESPACHO(DoAfterEdit, EvAfterEdit)
OVLN_DESPACHO(DoBeforePost, EvBeforePost)
OVLN_DESPACHO(DoBeforeCancel, EvBeforeCancel)
OVLN_DESPACHO(DoBeforeDelete, EvBeforeDelete)
OVLN_DESPACHO(DoBeforeScroll, EvBeforeScroll)
OVLN_DESPACHO(DoBeforeRefresh, EvBeforeRefresh)
OVLN_DESPACHO(DoAfterRefresh, EvAfterRefresh)
OVLN_DESPACHO(DoOnCalcFields, EvOnCalcFields)
#undef OVLN_DESPACHO

void TCustomClientDatasetJW::DoAfterOpen()
{
    // Held back while the activation runs: it is raised once when the activation ends.
    if (!FopenInProgres && EventEnabled(EvAfterOpen))
        TCustomADODataSet::DoAfterOpen();
}

void TCustomClientDatasetJW::DoAfterInsert()
{
    // With this dataset inserting, RecordsetDelMaestro gives its details no chapter, so they are
    // emptied before the event handler runs.
    SincronizarDetalles();
    if (EventEnabled(EvAfterInsert))
        TCustomADODataSet::DoAfterInsert();
}

void TCustomClientDatasetJW::DoAfterPost()
{
    // The posted row can now supply chapters, so the details load from it before the event.
    SincronizarDetalles();
    if (EventEnabled(EvAfterPost))
        TCustomADODataSet::DoAfterPost();
}

void TCustomClientDatasetJW::DoAfterCancel()
{
    // After a cancelled insertion the details return to the rows of the record that is current
    // again.
    SincronizarDetalles();
    if (EventEnabled(EvAfterCancel))
        TCustomADODataSet::DoAfterCancel();
}

void TCustomClientDatasetJW::DoAfterDelete()
{
    SincronizarDetalles();
    if (EventEnabled(EvAfterDelete))
        TCustomADODataSet::DoAfterDelete();
}

void TCustomClientDatasetJW::DoAfterScroll()
{
    // Outside the event test on purpose of order: details follow the master even in steps that
    // have silenced the scroll event.
    if (!FopenInProgres)
        SincronizarDetalles();
    if (EventEnabled(EvAfterScroll))
        TCustomADODataSet::DoAfterScroll();
}

// --- TClientDatasetJW --------------------------------------------------------------------------------------------

TClientDatasetJW::TClientDatasetJW() = default;

void TClientDatasetJW::Set_IDFieldName(const QString& v)
{
    // Names are kept trimmed and in upper case, so comparing the stored form ignores how the
    // caller typed them.
    const QString n = v.trimmed().toUpper();
    if (n != FIDFieldName)
        FIDFieldName = n;
}

void TClientDatasetJW::Set_TableName(const QString& v)
{
    const QString n = v.trimmed().toUpper();
    if (n != FTableName)
        FTableName = n;
}

TDataSetState TClientDatasetJW::StateJw() const
{
    switch (State()) {
    case dsInactive:
    case dsBrowse:
        return State();
    case dsInsert:
        return dsInsert;
    case dsEdit:
        // Editing a row that the recordset still marks as new counts as inserting. This happens,
        // for example, after DoBeforeInsert of a detail posts its master and puts it back in edit.
        return RecordStatusJw() == db::RecordStatus::New ? dsInsert : dsEdit;
    default:
        return dsEdit;
    }
}

TDatasetEventSJw TClientDatasetJW::DisableAllEvents(TDatasetEventSJw aExcept)
{
    // The caller must put the returned set back; EventosRestaurados does so even when an exception
    // is thrown.
    const TDatasetEventSJw previos = FDatasetEventSJW;
    FDatasetEventSJW = aExcept;
    return previos;
}

bool TClientDatasetJW::FieldIsAncestorLinkField(const QString& aFieldName) const
{
    // Climbs through all the masters, so the identifier of a grandparent counts as well as that of
    // the direct master.
    for (TClientDatasetJW* m = MasterDataSet(); m; m = m->MasterDataSet())
        if (m->_IDFieldName().compare(aFieldName, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

void TClientDatasetJW::SetActive(bool v)
{
    if (v && !Active())
        SetNeedApply(false);
    // The after-open event comes once, when the activation has ended (the base raises it then).
    TCustomClientDatasetJW::SetActive(v);
}

void TClientDatasetJW::DoBeforeOpen()
{
    // A handler set by the program is respected; only dataset fields without one get this text.
    for (int i = 0; i < FieldCount(); ++i)
        if (TField* f = Fields(i); f->DataType() == ftDataSet && !f->OnGetText)
            f->OnGetText = [](TField*, QString& texto, bool) { texto = QStringLiteral("Detalle"); };
    FNeedApply = false;
    TCustomClientDatasetJW::DoBeforeOpen();
}

void TClientDatasetJW::DoBeforeInsert()
{
    if (EventEnabled(EvBeforeInsert)) {
        // The permission is checked only while the event is enabled, so internal steps that
        // silence it can still insert. EAbort stops the insertion before the record is created.
        if (!_CanInsert)
            throw EAbort(QStringLiteral("Operación cancelada"));
        TCustomADODataSet::DoBeforeInsert();
    }
    TClientDatasetJW* m = MasterDataSet();
    if (m && m->State() == dsInsert) {
        // The master's new record is posted first, so that the detail has a row to hang from.
        EventosRestaurados solo(*m, EvOnCalcFields);
        // The master's record may be half filled, and its required fields would block the post.
        // The flags are lowered for the moment and kept in field order.
        std::vector<std::pair<bool, bool>> banderas;
        for (int i = 0; i < m->FieldCount(); ++i) {
            banderas.emplace_back(m->Fields(i)->ReadOnly(), m->Fields(i)->Required());
            m->Fields(i)->SetReadOnly(false);
            m->Fields(i)->SetRequired(false);
        }
        auto devolver = [&] {
            for (int i = 0; i < m->FieldCount() && i < int(banderas.size()); ++i) {
                m->Fields(i)->SetReadOnly(banderas[size_t(i)].first);
                m->Fields(i)->SetRequired(banderas[size_t(i)].second);
            }
        };
        try {
            m->Post();
            // Back to editing, so the user can go on filling the master; it is no longer
            // inserting, and its row can now supply a chapter.
            m->Edit();
        } catch (...) {
            devolver();
            throw;
        }
        devolver();
    } else {
        MarcarMaestroModificado();
    }
}

void TClientDatasetJW::DoBeforeEdit()
{
    if (!EventEnabled(EvBeforeEdit))
        return;
    // A record the recordset still marks as new may be edited without the permission, so an
    // addition can be completed where changing existing records is not allowed.
    if (!_CanEdit && RecordStatusJw() != db::RecordStatus::New)
        throw EAbort(QStringLiteral("Operación cancelada"));
    TCustomADODataSet::DoBeforeEdit();
}

void TClientDatasetJW::DoBeforeDelete()
{
    if (!EventEnabled(EvBeforeDelete))
        return;
    MarcarMaestroModificado();
    // As with editing, a record still marked as new can be removed without the permission.
    if (!_CanDelete && RecordStatusJw() != db::RecordStatus::New)
        throw EAbort(QStringLiteral("Operación cancelada"));
    TCustomADODataSet::DoBeforeDelete();
}

void TClientDatasetJW::DoAfterInsert()
{
    for (int i = 0; i < FieldCount(); ++i)
        if (Fields(i)->FieldKind() == fkLookup)
            StoreFieldValue(Fields(i), Variant::Null());
    // Identifiers are in place before the base raises the event, so its handler can already read
    // them.
    AsignarIdentificador();
    TCustomClientDatasetJW::DoAfterInsert();
}

void TClientDatasetJW::DoAfterPost()
{
    MarcarMaestroModificado();
    TCustomClientDatasetJW::DoAfterPost();
    FNeedApply = true;
}

void TClientDatasetJW::DoAfterDelete()
{
    MarcarMaestroModificado();
    TCustomClientDatasetJW::DoAfterDelete();
    FNeedApply = true;
}

void TClientDatasetJW::AsignarIdentificador()
{
    // Without automatic identifiers the handler is asked to supply one, and the links to the
    // masters below are not filled here either.
    if (!_WithID) {
        if (_OnRequireID)
            _OnRequireID(this);
        return;
    }
    // Counts downwards, so each new record of this dataset gets a different number: after -3 comes
    // -4.
    FLastFalseID -= 1;
    if (TField* id = FindField(FIDFieldName))
        AsignarInterno(id, Variant(FLastFalseID));
    // Copies each ancestor's identifier into the field of the same name here, nearest master
    // first. The climb stops at the first ancestor whose link is missing, so those above it are
    // not filled.
    for (TClientDatasetJW* m = MasterDataSet(); m; m = m->MasterDataSet()) {
        TField* propio = FindField(m->_IDFieldName());
        TField* delMaestro = m->FindField(m->_IDFieldName());
        if (m->_IDFieldName().isEmpty() || !propio || !delMaestro)
            break;
        AsignarInterno(propio, delMaestro->AsVariant());
    }
}

void TClientDatasetJW::MarcarMaestroModificado()
{
    TClientDatasetJW* m = MasterDataSet();
    // A master that is inserting already has its record pending and needs no mark.
    if (!m || m->State() == dsInsert)
        return;
    if (m->State() == dsBrowse) {
        // Only this detail's events are narrowed. Those of the master stay as they were, so its
        // own edit check can still refuse.
        EventosRestaurados solo(*this, EvOnCalcFields);
        m->Edit();
    }
    m->MarcarModificado();
}

void TClientDatasetJW::MasterScrolled()
{
    // Reloading is not a movement made by the user, so its events are silenced, except the
    // calculated fields, which the new rows need.
    EventosRestaurados solo(*this, EvOnCalcFields);
    TCustomClientDatasetJW::MasterScrolled();
}

// --- Whole-tree operations ---------------------------------------------------------------------------------------

void TClientDatasetJW::PostAll()
{
    // The record goes before its details, so that their rows have a posted master to belong to.
    if (State() == dsEdit || State() == dsInsert)
        Post();
    for (int i = 0; i < DetailCount(); ++i)
        if (auto* d = dynamic_cast<TClientDatasetJW*>(GetDetailDataset(i)))
            d->PostAll();
}

void TClientDatasetJW::PostAllWhenMove()
{
    auto pendiente = [](const TDataSet* d) {
        return d->State() == dsEdit || d->State() == dsInsert || d->State() == dsSetKey;
    };
    // The master is posted first for the same reason as in PostAll, but only the direct master is
    // looked at, and no details.
    if (TClientDatasetJW* m = MasterDataSet(); m && pendiente(m))
        m->Post();
    if (pendiente(this))
        Post();
}

void TClientDatasetJW::ResyncAll()
{
    CheckBrowseMode();
    // Each detail settles its own edits and those below it before the position is checked here.
    for (int i = 0; i < DetailCount(); ++i)
        if (auto* d = dynamic_cast<TClientDatasetJW*>(GetDetailDataset(i)))
            d->ResyncAll();
    if (RecordCount() > 0 && RecNo() < 0)
        SetRecNo(1);
}

void TClientDatasetJW::CancelBatchJW(TAffectRecords aAffectRecords)
{
    // The edit in progress goes first; the batch can then be undone without a half-written record
    // in the way.
    Cancel();
    if (!Recordset())
        return;
    db::Recordset& rs = *Recordset();
    const bool conFilas = rs.RecordCount() > 0;
    // With arAll this runs even without rows, since deleted ones may be all there is to recover.
    // Other scopes need a current record.
    if (aAffectRecords == arAll || (conFilas && RecNo() > 0)) {
        if (aAffectRecords == arCurrent) {
            if (SituarRecordset())
                rs.CancelBatchCurrent();
        } else {
            rs.CancelBatch();
        }
    }
    // The stored records are copies and still hold the cancelled values, so they are read again,
    // and the details after them.
    ReleerRegistros();
    SincronizarDetalles();
}

void TClientDatasetJW::CancelAll(TAffectRecords aAffectRecords)
{
    // These two events are raised once for the whole operation; the inner cancels run with them
    // silenced.
    DoBeforeCancel();
    DoBeforeScroll();
    {
        EventosRestaurados solo(*this, EvOnCalcFields);
        if (State() == dsInsert) {
            // A record not yet posted has no batch changes of its own, so a plain cancel is
            // enough.
            Cancel();
        } else {
            Cancel();
            for (int i = 0; i < DetailCount(); ++i) {
                auto* d = dynamic_cast<TClientDatasetJW*>(GetDetailDataset(i));
                if (!d)
                    continue;
                if (aAffectRecords == arCurrent) {
                    // The details hold only the rows of the current record, so all of them are
                    // cancelled, level by level.
                    d->CancelAll(arAll);
                    continue;
                }
                DisableControls();
                // Enables the controls again on leaving the block, also when a cancel throws
                // halfway through the records.
                struct Habilitar {
                    TDataSet& ds;
                    ~Habilitar() { ds.EnableControls(); }
                } habilitar{*this};
                // Visiting each record loads its chapter into the detail, so that changes under
                // rows not in view are cancelled too.
                for (First(); !Eof(); Next())
                    d->CancelAll(arAll);
            }
            // Runs after the details, while the rows their chapters hang from are still there;
            // cancelling the batch could remove new ones.
            CancelBatchJW(aAffectRecords);
        }
    }
    // The enabled events are back by now, so the handlers hear of the cancel once, at the end. The
    // scroll is announced only if a record remains.
    DoAfterCancel();
    if (RecordCount() > 0)
        DoAfterScroll();
}
