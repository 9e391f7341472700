#include "platform/dataset/ADODataSet.h"

namespace {

// Keeps a connection's command time-out for one statement.
struct TimeoutScope {
    db::Connection& c;
    int saved;
    TimeoutScope(db::Connection& conn, int seconds) : c(conn), saved(conn.CommandTimeout())
    {
        c.SetCommandTimeout(seconds);
    }
    ~TimeoutScope() { c.SetCommandTimeout(saved); }
};

}  // namespace

TFieldType FieldTypeForColumn(const db::FieldDef& column, bool enableBCD)
{
    using db::DataType;
    const bool isLong = (column.Attributes & db::FieldAttr::Long) != 0;
    switch (column.Type) {
    case DataType::SmallInt:
    case DataType::TinyInt:
        return ftSmallint;
    case DataType::UnsignedTinyInt:
        return ftWord;
    case DataType::Integer:
        return ftInteger;
    case DataType::BigInt:
        return ftLargeint;
    case DataType::Single:
    case DataType::Double:
        return ftFloat;
    case DataType::Currency:
        return enableBCD ? ftBCD : ftCurrency;
    case DataType::Decimal:
    case DataType::Numeric:
        if (!enableBCD)
            return ftFloat;
        return (column.Precision > 18 || column.NumericScale > 4) ? ftFMTBcd : ftBCD;
    case DataType::Boolean:
        return ftBoolean;
    case DataType::DBDate:
        return ftDate;
    case DataType::DBTime:
        return ftTime;
    case DataType::Date:
    case DataType::DBTimeStamp:
        return ftDateTime;
    case DataType::GUID:
        return ftGuid;
    case DataType::Char:
        return isLong ? ftMemo : ftFixedChar;
    case DataType::VarChar:
        return isLong ? ftMemo : ftString;
    case DataType::LongVarChar:
        return ftMemo;
    case DataType::WChar:
    case DataType::BSTR:
    case DataType::VarWChar:
    case DataType::Variant:
        return isLong ? ftWideMemo : ftWideString;
    case DataType::LongVarWChar:
        return ftWideMemo;
    case DataType::Binary:
        return isLong ? ftBlob : ftBytes;
    case DataType::VarBinary:
        return isLong ? ftBlob : ftVarBytes;
    case DataType::LongVarBinary:
        return ftBlob;
    default:
        return ftUnknown;
    }
}

TCustomADODataSet::TCustomADODataSet() = default;

TCustomADODataSet::~TCustomADODataSet()
{
    if (Active()) {
        try {
            CloseCursor(false);
        } catch (...) {
            // Cleanup while unwinding or in a destructor must not throw; its failure has nowhere to go.
        }
    }
}

void TCustomADODataSet::SetConnection(db::Connection* v)
{
    CheckInactive();
    FConnection = v;
}

db::Parameter* TCustomADODataSet::FindParam(const QString& name)
{
    for (db::Parameter& p : FParameters)
        if (p.Name.compare(name, Qt::CaseInsensitive) == 0)
            return &p;
    return nullptr;
}

QString TCustomADODataSet::StatementText() const
{
    if (FCommandType == cmdTable || FCommandType == cmdTableDirect)
        return QStringLiteral("select * from ") + FCommandText;
    return FCommandText;
}

Variant TCustomADODataSet::FetchedValue(const TField*, const Variant& value) const { return value; }

void TCustomADODataSet::Execute()
{
    if (!FConnection)
        throw EDatabaseError(QStringLiteral("El conjunto de datos '%1' no tiene una conexión asignada.").arg(Name()));
    if (FCommandText.trimmed().isEmpty())
        throw EDatabaseError(QStringLiteral("El conjunto de datos '%1' no tiene una instrucción SQL.").arg(Name()));
    // The dataset keeps every row itself (LoadRows), so an opening reads the rows as they come, once, whatever
    // cursor type is set: a static cursor would hold them a second time in the driver. A failure while reading
    // them fails the opening, which leaves the dataset closed and empty as a failed statement does. A refresh
    // reads every row before the records are replaced, so that a statement that fails keeps the records shown.
    const db::CursorType cursor = State() == dsOpening ? db::CursorType::ForwardOnly : db::CursorType::Static;
    QString sql = StatementText();
    QList<db::Parameter> params;
    if (!FParameters.isEmpty()) {
        // ":Name" markers become positional ones, each taking the value of its parameter.
        QStringList names;
        sql = db::PositionalParameters(sql, names);
        for (const QString& n : names) {
            const db::Parameter* p = FindParam(n);
            if (!p)
                throw EDatabaseError(QStringLiteral("Parámetro '%1' no encontrado.").arg(n));
            params << *p;
        }
    } else {
        params = FMarkerValues;
    }
    TimeoutScope timeout(*FConnection, FCommandTimeout);
    FRecordset = FKeepPrepared ? db::Recordset::OpenPrepared(*FConnection, sql, cursor, params)
                               : FConnection->OpenRecordset(sql, cursor, params);
    if (!FRecordset || !FRecordset->IsOpen())
        throw EDatabaseError(
            QStringLiteral("La instrucción del conjunto de datos '%1' no devolvió filas.").arg(Name()));
}

void TCustomADODataSet::InternalInitFieldDefs()
{
    Execute();
    FieldDefs().Clear();
    for (int i = 0; i < FRecordset->FieldCount(); ++i) {
        const db::FieldDef& col = FRecordset->Fields(i).Definition();
        const TFieldType type = FieldTypeForColumn(col, FEnableBCD);
        int size = 0;
        if (IsStringType(type) || type == ftBytes || type == ftVarBytes)
            size = col.DefinedSize;
        if (type == ftBCD || type == ftFMTBcd)
            size = col.NumericScale;
        // A result may name two columns alike (a join's "t.*" next to the same column of another table): the
        // first keeps the name, the next ones are NAME_1, NAME_2... There is one definition per column, in order.
        QString name = col.Name;
        for (int n = 1; FieldDefs().IndexOf(name) >= 0; ++n)
            name = col.Name + u'_' + QString::number(n);
        TFieldDef& def = FieldDefs().Add(name, type, size, false);
        def.Precision = col.Precision;
    }
}

void TCustomADODataSet::InternalOpen() { LoadRows(); }

void TCustomADODataSet::LoadRows()
{
    // Each data field takes the column of its name; a persistent field without a column is an error.
    std::vector<std::pair<const TField*, int>> map;
    for (int i = 0; i < FieldCount(); ++i) {
        const TField* f = Fields(i);
        if (f->FieldKind() != fkData)
            continue;
        // The definitions mirror the result's columns, so a field found among them takes the column in that place
        // (this also serves the renamed duplicates); otherwise the column of its name.
        const int def = FieldDefs().IndexOf(f->FieldName());
        if (def >= 0 && def < FRecordset->FieldCount()) {
            map.emplace_back(f, def);
            continue;
        }
        const db::Field* col = FRecordset->FindField(f->FieldName());
        if (!col)
            throw EDatabaseError(DataSetText::FieldNotFound(f->FieldName()));
        map.emplace_back(f, col->Index());
    }
    if (FRecordset->GetCursorType() != db::CursorType::ForwardOnly && !(FRecordset->Bof() && FRecordset->Eof()))
        FRecordset->MoveFirst();
    while (!FRecordset->Eof()) {
        TRecordData& r = AddStoredRecord();
        for (const auto& [f, col] : map)
            SetStoredValue(r, f, FetchedValue(f, FRecordset->CurrentValue(col)));
        FRecordset->MoveNext();
    }
    // Every row is here: the rest of the batch is read (a failure there fails the opening, as it failed the
    // statement before) and the statement is let go now rather than when the dataset closes.
    FRecordset->Close();
}

void TCustomADODataSet::InternalClose() { FRecordset.reset(); }

void TCustomADODataSet::InternalRefresh()
{
    Execute();
    ClearStoredRecords();
    LoadRows();
}
