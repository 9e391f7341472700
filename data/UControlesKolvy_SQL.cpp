#include "data/UControlesKolvy_SQL.h"

#include "platform/rtl/Strings.h"

TADODataSetJW_SQL::TADODataSetJW_SQL()
{
    SetCursorType(ctStatic);
    SetCursorLocation(clUseClient);
    SetEnableBCD(false);
}

void TADODataSetJW_SQL::PrepareCommandText()
{
    if (CursorLocation() != clUseClient) return;
    const QString prefix = DateFormatPrefix();
    if (!CommandText().startsWith(prefix)) SetCommandText(prefix + CommandText());
}

void TADODataSetJW_SQL::InternalInitFieldDefs()
{
    PrepareCommandText();
    TCustomADODataSet::InternalInitFieldDefs();
}

Variant ReadConventionValue(const Variant& value)
{
    static const TDateTime sentinel = EncodeDate(1800, 1, 1);
    if (value.Type() == VarType::Date && value.ToDateTime() == sentinel) return Variant::Null();
    if (value.IsString()) return Variant(TrimRight(value.ToString()));
    return value;
}

Variant TADODataSetJW_SQL::FetchedValue(const TField* field, const Variant& value) const
{
    return ReadConventionValue(TCustomADODataSet::FetchedValue(field, value));
}

// --- Company connection, aliases, transactions, identifiers and the companion connection ----------------------

#include "foundation/uQxWriteToLog.h"
#include "platform/db/Recordset.h"
#include "platform/rtl/Exceptions.h"

#include <QPair>
#include <QUuid>

namespace {

// The process-wide alias registry: unsorted pairs, looked up ignoring case.
QList<QPair<QString, TCB4DatabaseJW_SQL*>>& Registry() {
    static QList<QPair<QString, TCB4DatabaseJW_SQL*>> list;
    return list;
}

int RegistryIndex(const QString& AName) {
    const auto& list = Registry();
    for (int i = 0; i < list.size(); ++i)
        if (SameText(list[i].first, AName)) return i;
    return -1;
}

std::unique_ptr<TCB4DatabaseJW_SQL>& DefaultDatabaseSlot() {
    static std::unique_ptr<TCB4DatabaseJW_SQL> slot;
    return slot;
}

}  // namespace

TCB4DatabaseJW_SQL::TCB4DatabaseJW_SQL()
    : Genid(std::make_unique<TGenId_SQL>(*this)), FUseTables(std::make_unique<TUseTables>()) {}

TCB4DatabaseJW_SQL::~TCB4DatabaseJW_SQL() {
    if (!FdatabaseName.isEmpty()) {
        const int i = RegistryIndex(FdatabaseName);
        if (i >= 0 && Registry()[i].second == this) Registry().removeAt(i);
    }
    Genid.reset();
    try {
        Close();
    } catch (...) {
    }
    FUseTables.reset();
}

void TCB4DatabaseJW_SQL::SetDatabaseName(const QString& V) {
    const QString T = Trim(V);
    if (T.isEmpty()) throw EDatabaseError(QStringLiteral("El nombre de base de datos '%1' es inválido").arg(V));
    if (!SameText(T, FdatabaseName)) {
        // The duplicate is checked before the old alias is given up, so a failed rename keeps it.
        if (RegistryIndex(T) >= 0) throw EDatabaseError(QStringLiteral("Nombre la base '%1' duplicado").arg(T));
        const int old = FdatabaseName.isEmpty() ? -1 : RegistryIndex(FdatabaseName);
        if (old >= 0 && Registry()[old].second == this) Registry().removeAt(old);
        Registry().append({T, this});
    } else if (!FdatabaseName.isEmpty()) {
        const int i = RegistryIndex(FdatabaseName);
        if (i >= 0) Registry()[i].first = T;
    }
    FdatabaseName = T;
    for (IDatabaseDataSet* ds : FDataSets) ds->SetDatabaseNameFromConnection(FdatabaseName);
}

void TCB4DatabaseJW_SQL::SetConnected(bool AValue) {
    if (AValue)
        Open();
    else
        Close();
}

void TCB4DatabaseJW_SQL::DoAfterConnect() {
    FUseTables->SetConnectionString(ConnectionString());
    FUseTables->StartAllNotifiers();
    Execute(QStringLiteral("Set DateFormat dmy"));
}

void TCB4DatabaseJW_SQL::StartTransaction() {
    BeginTrans();
    Lock();
    Genid->Reset();
}

void TCB4DatabaseJW_SQL::Commit() { CommitTrans(); }

void TCB4DatabaseJW_SQL::Rollback(bool CancelModifiedTables) {
    RollbackTrans();
    const QList<IDatabaseDataSet*> sets = FDataSets;
    for (IDatabaseDataSet* ds : sets)
        if (ds->IsTableDataSet()) ds->RefreshRollback();
    if (CancelModifiedTables)
        for (IDatabaseDataSet* ds : sets)
            if (ds->IsTableDataSet() && ds->RecordModified()) ds->CancelEdit();
}

int TCB4DatabaseJW_SQL::GetNewId(const QString& TableName, const QString& IdFieldname) {
    if (!InTransaction()) throw Exception(QStringLiteral("Genid Fuera de transaccion"));
    return Genid->NewId(TableName, IdFieldname);
}

void TCB4DatabaseJW_SQL::LockAddTable(const QString& Table) {
    Q_UNUSED(Table);
    if (!Connected()) Open();
}

void TCB4DatabaseJW_SQL::AttachDataSet(IDatabaseDataSet* ADataSet) {
    if (ADataSet && !FDataSets.contains(ADataSet)) FDataSets.append(ADataSet);
}

void TCB4DatabaseJW_SQL::DetachDataSet(IDatabaseDataSet* ADataSet) { FDataSets.removeAll(ADataSet); }

TCB4DatabaseJW_SQL* FindDatabaseByName(const QString& AName) {
    const int i = RegistryIndex(Trim(AName));
    return i >= 0 ? Registry()[i].second : nullptr;
}

TCB4DatabaseJW_SQL& DefaultDatabase() {
    std::unique_ptr<TCB4DatabaseJW_SQL>& slot = DefaultDatabaseSlot();
    if (!slot) slot = std::make_unique<TCB4DatabaseJW_SQL>();
    return *slot;
}

TCB4DatabaseJW_SQL& DatabaseForDataSet(const QString& ADatabaseName) {
    if (ADatabaseName.isEmpty()) return DefaultDatabase();
    TCB4DatabaseJW_SQL* db = FindDatabaseByName(ADatabaseName);
    if (!db) throw EDatabaseError(QStringLiteral("Unknown database name %1").arg(ADatabaseName));
    return *db;
}

void ResetDefaultDatabase() { DefaultDatabaseSlot().reset(); }

// --- TUseTables ----------------------------------------------------------------------------------------------------

TUseTables::TUseTables() : FGUID(QUuid::createUuid().toString().toUpper()) {}

TUseTables::~TUseTables() {
    try {
        StopAllNotifiers();
    } catch (...) {
    }
    FreeConnection();
}

db::Connection& TUseTables::Companion() {
    if (!FConnection) {
        FConnection = std::make_unique<db::Connection>();
        FConnection->SetIsolationLevel(db::IsolationLevel::ReadUncommitted);
        if (!FPendingConnectionString.isEmpty()) FConnection->SetConnectionString(FPendingConnectionString);
    }
    return *FConnection;
}

void TUseTables::FreeConnection() {
    try {
        FConnection.reset();
    } catch (...) {
    }
}

QString TUseTables::ConnectionString() const {
    return FConnection ? FConnection->ConnectionString() : FPendingConnectionString;
}

void TUseTables::SetConnectionString(const QString& AValue) {
    if (FConnection && FConnection->InTransaction()) return;
    QString value = AValue;
    value.remove(QStringLiteral("\r\n"));
    FPendingConnectionString = value;
    if (FConnection) {
        if (FConnection->Connected()) FConnection->Close();
        FConnection->SetConnectionString(value);
    }
}

void TUseTables::StartAllNotifiers() {
    if (FConnection && FConnection->InTransaction()) return;
    if (ConnectionString().isEmpty()) throw Exception(QStringLiteral("No hay ConnectionString definido."));
    db::Connection& c = Companion();
    c.Open();
    c.BeginTrans();
}

void TUseTables::StopAllNotifiers() {
    if (FConnection && FConnection->Connected() && FConnection->InTransaction()) FConnection->RollbackTrans();
}

int TUseTables::RunProcedure(const QString& AProcedure, const QList<db::Parameter>& AParameters) {
    QStringList args;
    for (const db::Parameter& p : AParameters) args << p.Name + QStringLiteral(" = ?");
    const QString sql = QStringLiteral("DECLARE @RETURN_VALUE int EXEC @RETURN_VALUE = %1 %2; SELECT @RETURN_VALUE")
                            .arg(AProcedure, args.join(QStringLiteral(", ")));
    std::unique_ptr<db::Recordset> rs = Companion().OpenRecordset(sql, db::CursorType::Static, AParameters);
    if (!rs->IsOpen() || rs->Eof() || rs->Fields(0).Value().IsClear()) return 0;
    return rs->Fields(0).Value().ToInt();
}

void TUseTables::AddTable(const QString& TableID, const QString& TableName, TUseMode UseMode) {
    const QString name = UpperCase(Trim(TableName));
    if (!FConnection || !FConnection->InTransaction()) throw Exception(QStringLiteral("No hay notificación existente"));
    if (name.isEmpty()) throw Exception(QStringLiteral("No hay tabla asignada"));
    const QString procedure = UseMode == umExclusive ? QStringLiteral("sp_OpenExclusive") : QStringLiteral("sp_OpenShared");
    QList<db::Parameter> p(4);
    p[0].Name = QStringLiteral("@ProcessID");
    p[0].Value = FGUID;
    p[1].Name = QStringLiteral("@TableName");
    p[1].Value = name;
    p[2].Name = QStringLiteral("@TableID");
    p[2].Value = TableID;
    p[3].Name = QStringLiteral("@CloseFirst");
    p[3].Value = QStringLiteral("0");
    int result = 0;
    try {
        result = RunProcedure(procedure, p);
    } catch (const Exception& e) {
        ManagedLog().Write(ltError, QStringLiteral("TUseTables.ExecuteTable:") + e.Message());
        ManagedLog().Write(ltError, QStringLiteral("TableName:") + name);
        ManagedLog().Write(ltError, QStringLiteral("TableID:") + TableID);
        if (UseMode != umExclusive) ManagedLog().Write(ltError, QStringLiteral("StoredProc.ProcedureName:sp_OpenShared"));
        throw Exception(QStringLiteral("Se produjo un error al conectarse al servidor de base de datos."));
    }
    if (result != 0) throw Exception(QStringLiteral("No fue posible realizar la lectura  para la tabla ") + name);
}

void TUseTables::CloseTable(const QString& TableID, const QString& TableName) {
    try {
        const QString name = UpperCase(Trim(TableName));
        if (!FConnection || !FConnection->InTransaction()) throw Exception(QStringLiteral("No hay notificación existente"));
        if (name.isEmpty()) throw Exception(QStringLiteral("No hay tabla asignada"));
        QList<db::Parameter> p(3);
        p[0].Name = QStringLiteral("@ProcessID");
        p[0].Value = FGUID;
        p[1].Name = QStringLiteral("@TableName");
        p[1].Value = name;
        p[2].Name = QStringLiteral("@TableID");
        p[2].Value = TableID;
        if (RunProcedure(QStringLiteral("sp_Close"), p) != 0)
            throw Exception(QStringLiteral("No fue posible liberar la tabla ") + name);
    } catch (const std::exception&) {
        // The registrations go with the companion's transaction.
        FreeConnection();
    }
}
