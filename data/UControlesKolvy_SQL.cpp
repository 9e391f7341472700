/*
 * Emulates navigational tables on top of Transact-SQL: index, range, filter and locate condition
 * become one SELECT, which is run again to apply a change. A connection object keeps a
 * process-wide alias registry and a list of attached datasets, which it informs of renames and
 * rollbacks. Dataset changes go through CloseInternal and OpenInternal, which keep an open dataset
 * active and requery it; PrepareOpen writes the text and CompleteOpen clears the one-time state.
 * Edits become parameterised INSERT, UPDATE and DELETE statements, which a master table can wrap
 * in a transaction. A companion connection registers tables in use inside its own long-lived
 * transaction.
 */
#include "data/UControlesKolvy_SQL.h"
#include "data/uTransaccion.h"

#include <optional>

#include "platform/rtl/Strings.h"

// --- Company connection, aliases, transactions, identifiers and the companion connection ----------------------

#include "foundation/uQxWriteToLog.h"
#include "platform/db/Recordset.h"
#include "platform/rtl/Exceptions.h"

#include <QPair>
#include <QUuid>

namespace {

// The process-wide alias registry: unsorted pairs, looked up ignoring case.
QList<QPair<QString, TCB4DatabaseJW_SQL*>>& Registry()
{
    // A function-local static exists from its first use, so registration does not depend on the
    // order in which static objects start. The pointers are not owned: the destructor of the
    // connection takes its own entry out.
    static QList<QPair<QString, TCB4DatabaseJW_SQL*>> list;
    return list;
}

// Linear search that gives -1 when the name is absent. It does not trim, so callers pass a trimmed
// name. The index is good until the next append or removal.
int RegistryIndex(const QString& AName)
{
    const auto& list = Registry();
    for (int i = 0; i < list.size(); ++i)
        if (SameText(list[i].first, AName))
            return i;
    return -1;
}

// Owns the connection used by datasets that name none. A reference to the slot is returned so that
// it can be filled on demand and emptied again.
std::unique_ptr<TCB4DatabaseJW_SQL>& DefaultDatabaseSlot()
{
    static std::unique_ptr<TCB4DatabaseJW_SQL> slot;
    return slot;
}

}  // namespace

// The id generator is built on a reference to this connection, so it must not outlive it.
TCB4DatabaseJW_SQL::TCB4DatabaseJW_SQL()
    : Genid(std::make_unique<TGenId_SQL>(*this)), FUseTables(std::make_unique<TUseTables>())
{}

// Takes the alias out first, so no lookup can return an object that is being destroyed. Then the
// id generator goes, the connection closes and the companion is released.
TCB4DatabaseJW_SQL::~TCB4DatabaseJW_SQL()
{
    if (!FdatabaseName.isEmpty()) {
        // The entry is removed when it points to this object, so an alias held by another
        // connection stays registered.
        const int i = RegistryIndex(FdatabaseName);
        if (i >= 0 && Registry()[i].second == this)
            Registry().removeAt(i);
    }
    Genid.reset();
    try {
        Close();
    } catch (...) {
        // Cleanup while unwinding or in a destructor must not throw; its failure has nowhere to go.
    }
    FUseTables.reset();
}

// Registers or renames the alias. Surrounding blanks are dropped and an empty name is refused. The
// attached datasets are told last, when the registry and FdatabaseName already agree.
void TCB4DatabaseJW_SQL::SetDatabaseName(const QString& V)
{
    const QString T = Trim(V);
    if (T.isEmpty())
        throw EDatabaseError(QStringLiteral("El nombre de base de datos '%1' es inválido").arg(V));
    // Two cases: a different name moves the registration, while a change of letter case just
    // rewrites the stored text. From "Ventas", the input " ventas " becomes "ventas", matches
    // ignoring case and takes the second branch without a duplicate error.
    if (!SameText(T, FdatabaseName)) {
        // The duplicate is checked before the old alias is given up, so a failed rename keeps it.
        if (RegistryIndex(T) >= 0)
            throw EDatabaseError(QStringLiteral("Nombre la base '%1' duplicado").arg(T));
        // A connection that has no alias yet has no old entry to remove.
        const int old = FdatabaseName.isEmpty() ? -1 : RegistryIndex(FdatabaseName);
        if (old >= 0 && Registry()[old].second == this)
            Registry().removeAt(old);
        Registry().append({T, this});
    } else if (!FdatabaseName.isEmpty()) {
        const int i = RegistryIndex(FdatabaseName);
        if (i >= 0)
            Registry()[i].first = T;
    }
    FdatabaseName = T;
    for (IDatabaseDataSet* ds : FDataSets)
        ds->SetDatabaseNameFromConnection(FdatabaseName);
}

void TCB4DatabaseJW_SQL::SetConnected(bool AValue)
{
    if (AValue)
        Open();
    else
        Close();
}

// Starts the companion with the connection string of this connection, then fixes the date order of
// the session. StartAllNotifiers throws when the string is empty, and in that case the date order
// is not set.
void TCB4DatabaseJW_SQL::DoAfterConnect()
{
    FUseTables->SetConnectionString(ConnectionString());
    FUseTables->StartAllNotifiers();
    // ValueToSqlLiteral writes dates as dd/mm/yyyy text. Without this setting the server could
    // read 03/04/2020 as the 4th of March.
    Execute(QStringLiteral("Set DateFormat dmy"));
}

// Begins the transaction first, so a refused BeginTrans leaves the lock and the id generator
// untouched. The generator starts afresh with each transaction.
void TCB4DatabaseJW_SQL::StartTransaction()
{
    BeginTrans();
    Lock();
    Genid->Reset();
}

void TCB4DatabaseJW_SQL::Commit() { CommitTrans(); }

// Undoes the transaction, then lets the attached tables read their rows again. With
// CancelModifiedTables, tables that hold a changed record also lose that edit; with false, open
// edits keep their values.
void TCB4DatabaseJW_SQL::Rollback(bool CancelModifiedTables)
{
    RollbackTrans();
    // The loops run over a copy, because a refresh can reopen a dataset and so attach or detach it
    // while the list is being walked.
    const QList<IDatabaseDataSet*> sets = FDataSets;
    for (IDatabaseDataSet* ds : sets)
        if (ds->IsTableDataSet())
            ds->RefreshRollback();
    // Runs after the refresh pass. RefreshRollback reads again just the tables in browse state, so
    // a table still being edited is dealt with here.
    if (CancelModifiedTables)
        for (IDatabaseDataSet* ds : sets)
            if (ds->IsTableDataSet() && ds->RecordModified())
                ds->CancelEdit();
}

// Ids are handed out inside a transaction; outside one the call throws before the generator is
// asked. TCB4TableJW_SQL::Post therefore starts its transaction before it calls AssignNewId.
int TCB4DatabaseJW_SQL::GetNewId(const QString& TableName, const QString& IdFieldname)
{
    if (!InTransaction())
        throw Exception(QStringLiteral("Genid Fuera de transaccion"));
    return Genid->NewId(TableName, IdFieldname);
}

// The table name is not used: the effect is to make sure that the connection is open.
void TCB4DatabaseJW_SQL::LockAddTable(const QString& Table)
{
    Q_UNUSED(Table);
    if (!Connected())
        Open();
}

// Null and already listed datasets are ignored, so a dataset gets one notice per event however
// often it attaches.
void TCB4DatabaseJW_SQL::AttachDataSet(IDatabaseDataSet* ADataSet)
{
    if (ADataSet && !FDataSets.contains(ADataSet))
        FDataSets.append(ADataSet);
}

void TCB4DatabaseJW_SQL::DetachDataSet(IDatabaseDataSet* ADataSet) { FDataSets.removeAll(ADataSet); }

// Trims the name before the search, as SetDatabaseName does before registering. Gives null for an
// unknown alias; DatabaseForDataSet turns that into an error.
TCB4DatabaseJW_SQL* FindDatabaseByName(const QString& AName)
{
    const int i = RegistryIndex(Trim(AName));
    return i >= 0 ? Registry()[i].second : nullptr;
}

// Creates the connection on the first request. It has no alias until SetDatabaseName is called,
// and the reference ends with ResetDefaultDatabase.
TCB4DatabaseJW_SQL& DefaultDatabase()
{
    std::unique_ptr<TCB4DatabaseJW_SQL>& slot = DefaultDatabaseSlot();
    if (!slot)
        slot = std::make_unique<TCB4DatabaseJW_SQL>();
    return *slot;
}

// An empty name means the default connection. A name that is given but not registered throws
// instead of falling back to the default.
TCB4DatabaseJW_SQL& DatabaseForDataSet(const QString& ADatabaseName)
{
    if (ADatabaseName.isEmpty())
        return DefaultDatabase();
    TCB4DatabaseJW_SQL* db = FindDatabaseByName(ADatabaseName);
    if (!db)
        throw EDatabaseError(QStringLiteral("Unknown database name %1").arg(ADatabaseName));
    return *db;
}

// Destroys the default connection. A later DefaultDatabase call builds a new one, so references
// taken earlier must not be used after this.
void ResetDefaultDatabase() { DefaultDatabaseSlot().reset(); }

// --- TUseTables ----------------------------------------------------------------------------------------------------

TUseTables::TUseTables() : FGUID(QUuid::createUuid().toString().toUpper()) {}

// Rolls back the open transaction before releasing the connection that carries it.
TUseTables::~TUseTables()
{
    try {
        StopAllNotifiers();
    } catch (...) {
        // Cleanup while unwinding or in a destructor must not throw; its failure has nowhere to go.
    }
    FreeConnection();
}

// Creates the second connection on first use and gives it the string remembered so far. It is
// separate from the data connection, so its long transaction does not mix with that of the tables.
db::Connection& TUseTables::Companion()
{
    if (!FConnection) {
        FConnection = std::make_unique<db::Connection>();
        // This connection keeps a transaction open between calls. Read uncommitted lets its reads
        // go on without waiting for the uncommitted work of others.
        FConnection->SetIsolationLevel(db::IsolationLevel::ReadUncommitted);
        if (!FPendingConnectionString.isEmpty())
            FConnection->SetConnectionString(FPendingConnectionString);
    }
    return *FConnection;
}

void TUseTables::FreeConnection()
{
    try {
        FConnection.reset();
    } catch (...) {
        // Cleanup while unwinding or in a destructor must not throw; its failure has nowhere to go.
    }
}

// The live connection has priority; the pending string answers until the companion is created.
QString TUseTables::ConnectionString() const
{
    return FConnection ? FConnection->ConnectionString() : FPendingConnectionString;
}

// Ignored while the companion is in a transaction, because a new string needs a close and that
// would drop the registrations. Otherwise the string is remembered for a later connection and
// passed to an existing one.
void TUseTables::SetConnectionString(const QString& AValue)
{
    if (FConnection && FConnection->InTransaction())
        return;
    QString value = AValue;
    // Line breaks inside the string are taken out, so a string kept over several lines becomes a
    // single one.
    value.remove(QStringLiteral("\r\n"));
    FPendingConnectionString = value;
    if (FConnection) {
        // The connection is closed before its string is replaced. It is not opened again here;
        // StartAllNotifiers does that.
        if (FConnection->Connected())
            FConnection->Close();
        FConnection->SetConnectionString(value);
    }
}

// Opens the companion and leaves a transaction running, which AddTable and CloseTable require. A
// second call during that transaction does nothing.
void TUseTables::StartAllNotifiers()
{
    if (FConnection && FConnection->InTransaction())
        return;
    if (ConnectionString().isEmpty())
        throw Exception(QStringLiteral("No hay ConnectionString definido."));
    db::Connection& c = Companion();
    c.Open();
    c.BeginTrans();
}

// The rollback ends the registrations made in the transaction. The connection itself stays open
// and can start again.
void TUseTables::StopAllNotifiers()
{
    if (FConnection && FConnection->Connected() && FConnection->InTransaction())
        FConnection->RollbackTrans();
}

// Runs a stored procedure and gives back its return value. Arguments are named in the text and
// their values travel as parameters, in the order of the list.
int TUseTables::RunProcedure(const QString& AProcedure, const QList<db::Parameter>& AParameters)
{
    QStringList args;
    for (const db::Parameter& p : AParameters)
        args << p.Name + QStringLiteral(" = ?");
    // With two parameters @A and @B the text reads "DECLARE @RETURN_VALUE int EXEC @RETURN_VALUE =
    // proc @A = ?, @B = ?; SELECT @RETURN_VALUE". The final SELECT is what turns the return value
    // into a row that can be read.
    const QString sql = QStringLiteral("DECLARE @RETURN_VALUE int EXEC @RETURN_VALUE = %1 %2; SELECT @RETURN_VALUE")
                            .arg(AProcedure, args.join(QStringLiteral(", ")));
    std::unique_ptr<db::Recordset> rs = Companion().OpenRecordset(sql, db::CursorType::Static, AParameters);
    // No row or a Null counts as 0, the value that AddTable and CloseTable take as success.
    if (!rs->IsOpen() || rs->Eof() || rs->Fields(0).Value().IsClear())
        return 0;
    return rs->Fields(0).Value().ToInt();
}

// Registers the use of a table under the GUID of this object, shared or exclusive. It needs the
// transaction begun by StartAllNotifiers. A result other than 0 means that the table could not be
// taken, and it throws.
void TUseTables::AddTable(const QString& TableID, const QString& TableName, TUseMode UseMode)
{
    // The name is trimmed and put in upper case here and in CloseTable, so both calls send the
    // same name for the same table.
    const QString name = UpperCase(Trim(TableName));
    if (!FConnection || !FConnection->InTransaction())
        throw Exception(QStringLiteral("No hay notificación existente"));
    if (name.isEmpty())
        throw Exception(QStringLiteral("No hay tabla asignada"));
    const QString procedure =
        UseMode == umExclusive ? QStringLiteral("sp_OpenExclusive") : QStringLiteral("sp_OpenShared");
    QList<db::Parameter> p(4);
    p[0].Name = QStringLiteral("@ProcessID");
    // The GUID is created once in the constructor, so opening and closing calls identify the same
    // user of the table.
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
        // The details go to the log, while the caller gets a general message without the provider
        // text.
        ManagedLog().Write(ltError, QStringLiteral("TUseTables.ExecuteTable:") + e.Message());
        ManagedLog().Write(ltError, QStringLiteral("TableName:") + name);
        ManagedLog().Write(ltError, QStringLiteral("TableID:") + TableID);
        if (UseMode != umExclusive)
            ManagedLog().Write(ltError, QStringLiteral("StoredProc.ProcedureName:sp_OpenShared"));
        throw Exception(QStringLiteral("Se produjo un error al conectarse al servidor de base de datos."));
    }
    if (result != 0)
        throw Exception(QStringLiteral("No fue posible realizar la lectura  para la tabla ") + name);
}

// Releases one registration. When that fails, the whole companion connection is dropped, and with
// it the registrations of other tables made through this object. AddTable then throws until
// StartAllNotifiers has run again.
void TUseTables::CloseTable(const QString& TableID, const QString& TableName)
{
    try {
        const QString name = UpperCase(Trim(TableName));
        if (!FConnection || !FConnection->InTransaction())
            throw Exception(QStringLiteral("No hay notificación existente"));
        if (name.isEmpty())
            throw Exception(QStringLiteral("No hay tabla asignada"));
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

// --- Table-emulating datasets --------------------------------------------------------------------------------------

#include "data/uCase.h"
#include "platform/db/SqlText.h"
#include "platform/rtl/FloatFormat.h"

#include <QRegularExpression>
#include <algorithm>

namespace {

// 1 January 1800 stands for "no date" in the stored rows. Post writes it in place of a Null,
// ReadConventionValue turns it back into Null and GetFilterStr can search for it. The three must
// use the same day.
const TDateTime& NullDateSentinel()
{
    static const TDateTime sentinel = EncodeDate(1800, 1, 1);
    return sentinel;
}

QString InvalidValueText(const QString& field) { return QStringLiteral("Invalid value for field '%1'").arg(field); }

QString ModifiedByOtherUserText() { return QStringLiteral("Los datos fueron modificados por otro usuario."); }

// Decides how GetFilterStr writes a value: the types listed here are quoted, and they are the ones
// that accept a partial search.
bool IsTextType(TFieldType t)
{
    return t == ftString || t == ftFixedChar || t == ftWideString || t == ftFixedWideChar || t == ftGuid ||
           t == ftMemo || t == ftWideMemo || t == ftFmtMemo;
}

// The name of a column in the statements this class writes: brackets keep reserved words and blanks apart.
QString ColumnName(const QString& name) { return u'[' + name + u']'; }

// The database type a field's parameter carries (its SQL type matters when the value is Null).
db::DataType ParameterTypeOf(TFieldType t)
{
    switch (t) {
    case ftSmallint:
    case ftWord:
        return db::DataType::SmallInt;
    case ftInteger:
    case ftAutoInc:
        return db::DataType::Integer;
    case ftLargeint:
        return db::DataType::BigInt;
    case ftBoolean:
        return db::DataType::Boolean;
    case ftFloat:
    case ftCurrency:
        return db::DataType::Double;
    case ftBCD:
    case ftFMTBcd:
        return db::DataType::Numeric;
    case ftDate:
    case ftTime:
    case ftDateTime:
    case ftTimeStamp:
        return db::DataType::DBTimeStamp;
    case ftBytes:
    case ftVarBytes:
    case ftBlob:
    case ftGraphic:
        return db::DataType::VarBinary;
    default:
        return db::DataType::VarWChar;
    }
}

// The type comes from the field and not from the value, so a Null still reaches the server with
// the type of its column.
db::Parameter MakeParameter(const TField* f, const Variant& v)
{
    db::Parameter p;
    p.Name = f->FieldName();
    p.Type = ParameterTypeOf(f->DataType());
    p.Value = v;
    return p;
}

// The platform's comparison of two key values: <0, 0, >0. Null sorts first; numbers, dates and Booleans compare by
// value, a text against a number or a date is converted (a text that does not convert raises); texts ordinally.
int CompareVariants(const Variant& a, const Variant& b)
{
    // With a Null and a value the result is 0 - 1 = -1; with two Nulls it is 0 - 0 = 0. No
    // conversion is tried on a Null.
    if (a.IsClear() || b.IsClear())
        return (a.IsClear() ? 0 : 1) - (b.IsClear() ? 0 : 1);
    auto sign = [](double d) { return d < 0 ? -1 : (d > 0 ? 1 : 0); };
    const bool aDate = a.Type() == VarType::Date, bDate = b.Type() == VarType::Date;
    if (aDate || bDate)
        return sign(a.ToDateTime() - b.ToDateTime());
    const bool aNum = a.IsNumeric() || a.Type() == VarType::Boolean;
    const bool bNum = b.IsNumeric() || b.Type() == VarType::Boolean;
    if (aNum || bNum) {
        // Whole numbers are compared as 64-bit integers, because a double cannot tell apart
        // neighbours beyond 2^53.
        if ((a.Type() == VarType::Integer || a.Type() == VarType::Int64 || a.Type() == VarType::SmallInt) &&
            (b.Type() == VarType::Integer || b.Type() == VarType::Int64 || b.Type() == VarType::SmallInt)) {
            const qint64 x = a.ToInt64(), y = b.ToInt64();
            return x < y ? -1 : (x > y ? 1 : 0);
        }
        const double x = a.Type() == VarType::Boolean ? (a.ToBool() ? 1 : 0) : a.ToDouble();
        const double y = b.Type() == VarType::Boolean ? (b.ToBool() ? 1 : 0) : b.ToDouble();
        return sign(x - y);
    }
    const int c = a.ToString().compare(b.ToString());
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

// The values of a locate: an array gives one per field, a single value is the first field's.
QList<Variant> KeyValueList(const Variant& KeyValues)
{
    if (KeyValues.IsArray())
        return KeyValues.ToArray();
    return QList<Variant>{KeyValues};
}

}  // namespace

// --- TListaCamposSQL, TManagerSQL -------------------------------------------------------------------------------

void TListaCamposSQL::Add(TFieldType TipoDato, qint16 Size, const Variant& Valor)
{
    // Stores the type, size and value of one condition, so that PrepareOpen can declare the
    // parameter and fill it later.
    TCampoSQL c;
    c.TipoDato = TipoDato;
    c.size = Size;
    c.Valor = Valor;
    // The number is the size of the list before the append, so names run Param_0, Param_1 and so
    // on. Clearing the list restarts them, and the same key fields then give the same text again.
    c.Nom_Param = QStringLiteral("Param_%1").arg(Lista.size());
    Lista.push_back(c);
}

QString TManagerSQL::GetFilterStr(const TField* Field, const Variant& Value, const QString& Operator,
                                  const QString& OperatorNull, bool Partial, bool DefaultValuesForNull)
{
    QString name = Field->FieldName();
    // The name is bracketed when it contains a blank: "FECHA ALTA" becomes [FECHA ALTA], while
    // "FECHA" stays as it is.
    if (name.contains(u' '))
        name = QStringLiteral("[%1]").arg(name);
    const TFieldType type = Field->DataType();
    QString op = Operator;
    QString text;        // the literal as it goes into the text (quoted where it must be)
    Variant paramValue;  // the value a prepared condition carries
    bool literalNull = false;
    if (Value.IsClear()) {
        if (DefaultValuesForNull && type == ftBoolean) {
            text = QStringLiteral("0");
            paramValue = Variant(false);
        } else if (DefaultValuesForNull && type == ftDate) {
            text = db::SqlQuoted(DateToStr(NullDateSentinel()));
            paramValue = Variant::FromDateTime(NullDateSentinel());
        } else if (DefaultValuesForNull && type == ftTime) {
            text = db::SqlQuoted(TimeToStr(0));
            paramValue = Variant::FromDateTime(0);
        } else if (DefaultValuesForNull && (type == ftDateTime || type == ftTimeStamp)) {
            text = db::SqlQuoted(DateTimeToStr(NullDateSentinel()));
            paramValue = Variant::FromDateTime(NullDateSentinel());
        } else {
            // "IS Null" is part of the statement text in prepared mode too: literalNull keeps it
            // away from the parameter list.
            text = QStringLiteral("Null");
            op = OperatorNull;
            literalNull = true;
        }
    } else if (IsTextType(type)) {
        QString s = Value.ToString();
        // Such a field holds a time as four digits, so 9:05 is searched as "0905" and not in the
        // usual text form of the value.
        if (dynamic_cast<const TStringTimeField*>(Field))
            s = FormatDateTime(QStringLiteral("hhnn"), Value.ToDateTime());
        // A partial search for "AB" becomes like 'AB*' and replaces the operator passed in. An
        // empty text keeps its operator, since '*' alone would match everything.
        if (Partial && !s.isEmpty()) {
            s += u'*';
            op = QStringLiteral(" like ");
        }
        text = db::SqlQuoted(s);
        paramValue = Variant(s);
    } else if (type == ftBoolean) {
        bool b = false;
        try {
            b = Value.ToBool();
        } catch (const Exception&) {
            throw EDatabaseError(InvalidValueText(Field->FieldName()));
        }
        text = b ? QStringLiteral("1") : QStringLiteral("0");
        paramValue = Variant(b);
    } else if (IsDateTimeType(type)) {
        TDateTime d = 0;
        try {
            d = Value.ToDateTime();
        } catch (const Exception&) {
            throw EDatabaseError(InvalidValueText(Field->FieldName()));
        }
        text = db::SqlQuoted(type == ftDate ? DateToStr(d) : (type == ftTime ? TimeToStr(d) : DateTimeToStr(d)));
        paramValue = Variant::FromDateTime(d);
    } else {
        // Numbers (and any other type) go unquoted, so the value must be a number: a text that is not one would
        // otherwise become part of the statement.
        Variant n = Value;
        if (!Value.IsNumeric()) {
            // Accepts an optional minus sign, digits and a decimal point, with blanks around them:
            // "12" and "-3.50" pass, "1,5" and "1e3" throw.
            static const QRegularExpression number(QStringLiteral("^\\s*-?[0-9]+(\\.[0-9]+)?\\s*$"));
            if (Value.Type() == VarType::Boolean)
                n = Variant(Value.ToBool() ? 1 : 0);
            else if (!number.match(Value.ToString()).hasMatch())
                throw EDatabaseError(InvalidValueText(Field->FieldName()));
            else
                n = Variant::FromDecimal(Value.ToString().trimmed());
        }
        text = n.ToDecimalText();
        paramValue = n;
    }
    // The name just stored is the last of the list, so the text and the list stay in step.
    if (FPrepared && !literalNull) {
        FListaCampos.Add(type, qint16(Field->Size()), paramValue);
        return name + u' ' + op + QStringLiteral(" :") + FListaCampos.GetCampo(FListaCampos.Count() - 1).Nom_Param;
    }
    return name + u' ' + op + u' ' + text;
}

// SourceDataset decides which columns take part, and ModifDataSet gives the values. Calculated and
// memo fields are left out. The result is empty when no column is left, otherwise it starts with "
// WHERE ".
QString TManagerSQL::GetWhereForUpdate(const TDataSet* SourceDataset, const TDataSet* ModifDataSet)
{
    QString where;
    for (int i = 0; i < SourceDataset->FieldCount(); ++i) {
        const TField* f = SourceDataset->Fields(i);
        if (f->FieldKind() != fkData || f->DataType() == ftMemo || f->DataType() == ftWideMemo)
            continue;
        const TField* m = ModifDataSet->FieldByName(f->FieldName());
        where += GetFilterStr(m, m->AsVariant(), QStringLiteral("="), QStringLiteral("IS"), false, true) +
                 QStringLiteral(" AND ");
    }
    if (where.isEmpty())
        return QString();
    where.chop(4);
    return QStringLiteral(" WHERE ") + where;
}

// --- TCustomADODataSetJW_SQL: rules ------------------------------------------------------------------------------

QString TCustomADODataSetJW_SQL::IdentityFieldName(const QString& ATableName)
{
    return QStringLiteral("ID_") + Trim(ATableName);
}

// Turns the dotted logical words into SQL: "A=.T. .and. B=.F." becomes "A=1 AND B=0". The
// operators match in either letter case, while .T. and .F. must be upper case.
QString TCustomADODataSetJW_SQL::TranslateFilterText(const QString& AText)
{
    QString s = AText;
    s.replace(QStringLiteral(".AND."), QStringLiteral("AND"), Qt::CaseInsensitive);
    s.replace(QStringLiteral(".OR."), QStringLiteral("OR"), Qt::CaseInsensitive);
    s.replace(QStringLiteral(".F."), QStringLiteral("0"));
    s.replace(QStringLiteral(".T."), QStringLiteral("1"));
    return s;
}

// Gives the text the order of the index. A text already sorted by these fields comes back
// unchanged, which lets callers compare texts to decide whether a requery is needed.
QString TCustomADODataSetJW_SQL::ApplyOrderBy(const QString& AText, const QStringList& AIndexFields)
{
    if (AIndexFields.isEmpty())
        return AText;
    const QString clause = QStringLiteral(" ORDER BY ") + AIndexFields.join(u',').trimmed();
    // The ORDER BY clause of the text: the last "ORDER" followed by "BY" as words (a name that contains ORDER does
    // not count).
    static const QRegularExpression orderBy(QStringLiteral("\\bORDER\\s+BY\\b"),
                                            QRegularExpression::CaseInsensitiveOption);
    qsizetype at = -1, listStart = -1;
    // The loop runs to the last match, so an ORDER BY that stands earlier, such as one in a
    // subquery, does not win over the final clause.
    for (auto it = orderBy.globalMatch(AText); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        at = m.capturedStart();
        listStart = m.capturedEnd();
    }
    if (at < 0)
        return AText + clause;
    const QStringList existing = AText.mid(listStart).split(u',');
    // The wanted fields have to lead the existing list. "ORDER BY A, B" already satisfies an index
    // on A; an index on B replaces the clause, and so does "A DESC" against A.
    bool same = existing.size() >= AIndexFields.size();
    for (qsizetype i = 0; same && i < AIndexFields.size(); ++i)
        same = existing[i].trimmed().compare(AIndexFields[i].trimmed(), Qt::CaseInsensitive) == 0;
    if (same)
        return AText;
    return AText.left(at) + clause;
}

// Joins the parts that are not blank, each in its own parentheses, so an OR inside one cannot
// reach into the next. Range "A >= 1" and filter "B=2" give " WHERE (A >= 1) AND (B=2)".
QString TCustomADODataSetJW_SQL::BuildWhereText(const QString& ARange, const QString& AFilter, const QString& ALocate)
{
    QString where;
    // Each part leaves ") AND (" behind it. Cutting six of those seven characters at the end keeps
    // the parenthesis that closes the last part.
    for (const QString& part : {ARange, AFilter, ALocate})
        if (!part.trimmed().isEmpty())
            where += part + QStringLiteral(") AND (");
    if (where.isEmpty())
        return QString();
    where.chop(6);
    return QStringLiteral(" WHERE (") + where;
}

// Names the columns only when asked to; otherwise it selects everything. The identifier column is
// put in front when the list lacks it, since later updates look for the row by it.
QString TCustomADODataSetJW_SQL::BuildSelectList(const QString& ATableName, bool AStaticWithPersistentFields,
                                                 const QStringList& ADataFields, bool ADeleteRightSpaces,
                                                 const QStringList& ARightSpacesFieldList)
{
    if (!AStaticWithPersistentFields)
        return QStringLiteral("SELECT * ");
    const QString identity = IdentityFieldName(ATableName);
    QString list;
    bool hasIdentity = false;
    for (const QString& name : ADataFields) {
        // A trimmed column keeps its own name through the alias, so its field still binds: NOMBRE
        // becomes RTRIM(NOMBRE) AS[NOMBRE].
        if (ADeleteRightSpaces && ARightSpacesFieldList.contains(name, Qt::CaseInsensitive))
            list += QStringLiteral("RTRIM(") + name + QStringLiteral(") AS");
        list += u'[' + name + QStringLiteral("], ");
        hasIdentity = hasIdentity || name.compare(identity, Qt::CaseInsensitive) == 0;
    }
    list.chop(2);
    if (hasIdentity)
        return QStringLiteral("SELECT ") + list;
    return QStringLiteral("SELECT [") + identity + QStringLiteral("], ") + list;
}

// Writes a value into statement text. Dates and strings come back quoted; numbers, Booleans and
// the remaining types stay without quotes, with inner apostrophes doubled.
QString TCustomADODataSetJW_SQL::ValueToSqlLiteral(const Variant& AValue)
{
    QString text;
    switch (AValue.Type()) {
    case VarType::Date: {
        const TDateTime d = AValue.ToDateTime();
        // The accepted days run from 1 January 1753 to 31 December 9999. Adding 1 to the last day
        // lets its hours through while midnight of the following day is refused.
        if (d < EncodeDate(1753, 1, 1) || d >= EncodeDate(9999, 12, 31) + 1)
            throw Exception(QStringLiteral("La fecha está fuera del rango admitido por la base de datos."));
        // The day comes first, which relies on the dmy date order set for the session.
        return db::SqlQuoted(FormatDateTime(QStringLiteral("dd/mm/yyyy hh:nn:ss"), d));
    }
    case VarType::Double:
    case VarType::Currency:
    case VarType::Decimal:
        text = AValue.ToDecimalText();
        break;
    case VarType::Boolean:
        text = AValue.ToBool() ? QStringLiteral("1") : QStringLiteral("0");
        break;
    case VarType::String:
        return db::SqlQuoted(AValue.ToString());
    default:
        text = AValue.ToString();
        break;
    }
    return text.replace(u'\'', QStringLiteral("''"));
}

// Splits a list at the semicolons, trims the parts and skips empty ones: " A; ;B " gives A and B.
// It serves index names and key field lists alike.
QStringList TCustomADODataSetJW_SQL::IndexFields(const QString& AIndexName)
{
    QStringList out;
    for (const QString& part : AIndexName.split(u';')) {
        const QString t = part.trimmed();
        if (!t.isEmpty())
            out << t;
    }
    return out;
}

// True when the keys are the first fields of the index, in the same order. "A;B" leads "A;B;C",
// but "B" does not lead "A;B". An empty key list gives false.
bool TCustomADODataSetJW_SQL::KeyFieldsLeadIndex(const QString& AKeyFields, const QString& AIndexName)
{
    const QStringList keys = IndexFields(AKeyFields);
    const QStringList index = IndexFields(AIndexName);
    if (keys.isEmpty() || keys.size() > index.size())
        return false;
    for (qsizetype i = 0; i < keys.size(); ++i)
        if (keys[i].compare(index[i], Qt::CaseInsensitive) != 0)
            return false;
    return true;
}

// Chooses how a table locate works from the cursor type and from whether the rows are already
// sorted by the key. Forward-only and dynamic cursors ask the server again; keyset and static
// cursors search the rows they hold.
TLocateStrategy TCustomADODataSetJW_SQL::ChooseLocateStrategy(TCursorType ACursorType, const QString& AKeyFields,
                                                              const QString& AIndexName, bool APartialKey)
{
    switch (ACursorType) {
    case ctOpenForwardOnly:
    case ctDynamic:
        return lsReconsulta;
    case ctKeyset:
        return KeyFieldsLeadIndex(AKeyFields, AIndexName) ? lsBiseccion : lsBiseccionIndice;
    case ctStatic:
        if (KeyFieldsLeadIndex(AKeyFields, AIndexName))
            return lsBiseccion;
        // In these cases the rows are sorted again by the key fields. The key list cannot serve
        // them, because it holds the whole text of one field.
        if (APartialKey || Trim(AIndexName).isEmpty() || IndexFields(AKeyFields).size() > 1)
            return lsBiseccionIndice;
        // A one-field key on a dataset sorted by something else: the side list finds the row while
        // the visible order stays.
        return lsListaClaves;
    default:
        return lsNinguna;
    }
}

// Writes the condition for FiltroLocal. "*" as the lower value means no condition and gives an
// empty text.
QString TCustomADODataSetJW_SQL::FiltroLocalCondition(const QString& campo, const QString& Desde, const QString& Hasta,
                                                      bool Partial)
{
    if (Desde == u"*")
        return QString();
    // The pattern form needs a partial search with two equal, non-empty bounds: "AB" to "AB" gives
    // LIKE 'AB*'. Other input gives a closed range with >= and <=.
    if (!Partial || Desde.isEmpty() || Desde != Hasta)
        return campo + QStringLiteral(">=") + db::SqlQuoted(Desde) + QStringLiteral(" and ") + campo +
               QStringLiteral("<=") + db::SqlQuoted(Hasta);
    return campo + QStringLiteral(" LIKE ") + db::SqlQuoted(Desde + u'*');
}

// Describes a row by its values when it has no identifier. Null and empty values are left out, so
// the condition can match more than one row and is empty when nothing remains.
QString TCustomADODataSetJW_SQL::RowLocateCondition(const QList<QPair<QString, Variant>>& AColumns,
                                                    const QString& AIdentityField)
{
    QString where;
    for (const auto& [name, value] : AColumns) {
        if (name.compare(AIdentityField, Qt::CaseInsensitive) == 0 || value.IsClear())
            continue;
        if (value.IsString() && value.ToString().isEmpty())
            continue;
        where += ColumnName(name) + QStringLiteral(" = ") + ValueToSqlLiteral(value) + QStringLiteral(" AND ");
    }
    where.chop(5);
    return where;
}

// The reading side of the storage conventions: the sentinel date becomes Null and texts lose their
// trailing blanks. FetchedValue applies it to the fetched values.
Variant TCustomADODataSetJW_SQL::ReadConventionValue(const Variant& value)
{
    if (value.Type() == VarType::Date && value.ToDateTime() == NullDateSentinel())
        return Variant::Null();
    if (value.IsString() && !value.ToString().isEmpty())
        return Variant(TrimRight(value.ToString()));
    return value;
}

// --- TCustomADODataSetJW_SQL ---------------------------------------------------------------------------------------

// Detaches the AfterOpen handler for the duration of an operation.
struct TCustomADODataSetJW_SQL::TDetachAfterOpen {
    TCustomADODataSetJW_SQL& ds;
    TDataSetNotifyEvent saved;
    // Moves the handler out and puts it back in the destructor, so it returns on an exception too.
    // A handler assigned in between is overwritten.
    explicit TDetachAfterOpen(TCustomADODataSetJW_SQL& d) : ds(d), saved(std::move(d.AfterOpen))
    {
        // Set explicitly because a moved-from handler is not guaranteed to be empty.
        ds.AfterOpen = nullptr;
    }
    ~TDetachAfterOpen() { ds.AfterOpen = std::move(saved); }
};

// Starts as a dynamic server cursor, which suits tables that are positioned by asking the server
// again. Derived classes change this in their own constructors.
TCustomADODataSetJW_SQL::TCustomADODataSetJW_SQL()
{
    SetCursorType(ctDynamic);
    SetCursorLocation(clUseServer);
    SetEnableBCD(false);
}

// Leaves the list of the connection, which holds plain pointers and would otherwise notify a
// destroyed dataset.
TCustomADODataSetJW_SQL::~TCustomADODataSetJW_SQL()
{
    // Keeps CloseInternal from closing detail datasets during destruction.
    FDestroying = true;
    if (FAttachedDatabase)
        FAttachedDatabase->DetachDataSet(this);
    FAttachedDatabase = nullptr;
}

void TCustomADODataSetJW_SQL::SetOwner(const QString& AName, const QString& AClassName)
{
    FOwnerName = AName;
    FOwnerClassName = AClassName;
}

// Works on a closed dataset. A new table drops the index and the filter of the old one, because
// their field names belonged to it.
void TCustomADODataSetJW_SQL::SetTableName(const QString& v)
{
    if (v == FTableName)
        return;
    CheckInactive();
    FTableName = v;
    FTablesNames.clear();
    // A name list such as "A;B" gives one "name=GUID" entry per table, with a fresh GUID for each.
    for (const QString& name : v.split(u';'))
        FTablesNames << name + u'=' + QUuid::createUuid().toString().toUpper();
    FFilteredTable = false;
    TDataSet::SetFiltered(false);
    FFilterTable.clear();
    FIndexName.clear();
    FCampos.clear();
}

// Stores the index fields and, on an open dataset, requeries in the new order and returns to the
// same record. Under FInternalSetIndexName it just stores the fields, because the caller reopens
// by itself.
void TCustomADODataSetJW_SQL::SetIndexName(const QString& v)
{
    if (v == FIndexName)
        return;
    FIndexName = v;
    FCampos = IndexFields(v);
    if (!Active() || FInternalSetIndexName)
        return;
    Variant key;
    QString keyFields;
    // The key has to be read before the requery, while the current record is still there. Table
    // cursors are left out and so do not go back to their record.
    if (!v.isEmpty() && !IsTableCursor(CursorType()))
        keyFields = CaptureCurrentKey(key);
    CloseInternal();
    OpenInternal();
    if (!keyFields.isEmpty()) {
        // Back on the record the dataset stood on, now in the new order.
        const int at = FindRecord(keyFields, key, {});
        if (at >= 0)
            GoToViewIndex(at);
    }
}

// The text is kept even while table filtering is off, and takes effect once SetFilteredTable(true)
// is called.
void TCustomADODataSetJW_SQL::SetFilterTable(const QString& v)
{
    FFilterTable = TranslateFilterText(v);
    if (FFilteredTable)
        ApplyTableFilter();
}

void TCustomADODataSetJW_SQL::SetFilteredTable(bool v)
{
    if (v == FFilteredTable)
        return;
    FFilteredTable = v;
    ApplyTableFilter();
}

// A closed dataset just records the flag and uses the filter at its next open. An open one is
// requeried, since this filter is part of the WHERE clause and not applied to rows already read.
void TCustomADODataSetJW_SQL::ApplyTableFilter()
{
    if (!Active()) {
        TDataSet::SetFiltered(FFilteredTable);
        return;
    }
    CloseInternal();
    TDataSet::SetFiltered(FFilteredTable);
    // Applying a filter is not a new open for the user of the dataset, so the AfterOpen handler
    // stays silent. It comes back when the function ends.
    TDetachAfterOpen detach(*this);
    OpenInternal();
}

// Turning the mode off takes effect at once. Turning it on sets a flag that the next PrepareOpen
// and BuildLocateCondition act on.
void TCustomADODataSetJW_SQL::SetPreparedJw(bool v)
{
    FPreparedJw = v;
    if (!v) {
        SetPrepared(false);
        FManagerSQL.SetPrepared(false);
    }
}

// Finds the connection by alias when none is assigned yet. The result is null when the assigned
// connection is of another class; RequireDatabase turns that into an error.
TCB4DatabaseJW_SQL* TCustomADODataSetJW_SQL::Database()
{
    if (!Connection()) {
        TCB4DatabaseJW_SQL& db = DatabaseForDataSet(FDatabaseName);
        SetConnection(&db);
    }
    AttachToDatabase();
    return dynamic_cast<TCB4DatabaseJW_SQL*>(Connection());
}

// The old connection is left before the new one is set, so the dataset is not listed in two
// places. Null detaches it.
void TCustomADODataSetJW_SQL::SetDatabase(TCB4DatabaseJW_SQL* v)
{
    if (FAttachedDatabase && FAttachedDatabase != v) {
        FAttachedDatabase->DetachDataSet(this);
        FAttachedDatabase = nullptr;
    }
    SetConnection(v);
    AttachToDatabase();
}

// Brings the registration in line with the current connection. It is called at several points
// because the connection can also be set without SetDatabase, and it returns at once when nothing
// has changed.
void TCustomADODataSetJW_SQL::AttachToDatabase()
{
    auto* db = dynamic_cast<TCB4DatabaseJW_SQL*>(Connection());
    if (db == FAttachedDatabase)
        return;
    if (FAttachedDatabase)
        FAttachedDatabase->DetachDataSet(this);
    FAttachedDatabase = db;
    if (db)
        db->AttachDataSet(this);
}

TCB4DatabaseJW_SQL& TCustomADODataSetJW_SQL::RequireDatabase()
{
    TCB4DatabaseJW_SQL* db = Database();
    if (!db)
        throw EDatabaseError(
            QStringLiteral("La tabla %1 no está conectada a una base de datos de la empresa.").arg(FTableName));
    return *db;
}

void TCustomADODataSetJW_SQL::LockAddFile() { RequireDatabase().LockAddTable(FTableName); }

// --- Query text -------------------------------------------------------------------------------------------------

QString TCustomADODataSetJW_SQL::SelectList() const
{
    QStringList fields;
    // Columns can be listed by name when the fields were defined beforehand; with default fields
    // the list is not known until the query has run.
    bool persistent = !DefaultFields() && FieldCount() > 0;
    if (persistent)
        for (int i = 0; i < FieldCount(); ++i)
            if (Fields(i)->FieldKind() == fkData)
                fields << Fields(i)->FieldName();
    // The column list is used for static cursors. The other cursor types select every column.
    return BuildSelectList(FTableName, CursorType() == ctStatic && persistent && !fields.isEmpty(), fields,
                           FDeleteRightSpaces, FRightSpacesFieldList);
}

QString TCustomADODataSetJW_SQL::BuildWhereText() const
{
    // Three sources restrict the rows: the active range, the table filter when it is switched on,
    // and the locate condition, which lasts for one open.
    return BuildWhereText(FRangeActive, FFilteredTable ? FFilterTable : QString(), FWhereLocate);
}

QString TCustomADODataSetJW_SQL::SelectText() const
{
    return ApplyOrderBy(SelectList() + QStringLiteral(" FROM ") + FTableName + BuildWhereText(), FCampos);
}

QString TCustomADODataSetJW_SQL::RangeText(const QStringList& AIndexFields, const QList<Variant>& RangeFrom,
                                           const QList<Variant>& RangeTo)
{
    // Range values are written literally, whatever the prepared mode.
    const bool prepared = FManagerSQL.Prepared();
    FManagerSQL.SetPrepared(false);
    // Puts the prepared mode back even when a bad value throws halfway through the range.
    struct Restore {
        TManagerSQL& m;
        bool v;
        ~Restore() { m.SetPrepared(v); }
    } restore{FManagerSQL, prepared};
    QString text;
    for (qsizetype i = 0; i < AIndexFields.size(); ++i) {
        const TField* f = FieldByName(AIndexFields[i]);
        for (int bound = 0; bound < 2; ++bound) {
            const QList<Variant>& values = bound == 0 ? RangeFrom : RangeTo;
            // An index field without a value gets no bound. With index A;B, from {1} and to {1,
            // 5}, the text is "A >= 1 AND A <= 1 AND B <= 5".
            if (i >= values.size())
                continue;
            const Variant& v = values[i];
            if (v.Type() == VarType::Bytes || v.IsArray())
                throw EDatabaseError(InvalidValueText(f->FieldName()));
            text += FManagerSQL.GetFilterStr(f, v, bound == 0 ? QStringLiteral(">=") : QStringLiteral("<="),
                                             QStringLiteral("IS"), false, false) +
                    QStringLiteral(" AND ");
        }
    }
    text.chop(4);
    return text;
}

// Runs ABuild with the fields available and puts filter, range and locate text back afterwards.
// CloseAgain is declared last, so the cursor closes before the saved texts return. ABuild sees the
// temporary texts, so it must not read them.
QString TCustomADODataSetJW_SQL::WithBoundFields(const std::function<QString()>& ABuild)
{
    if (FieldCount() > 0)
        return ABuild();
    // The conditions need the fields: one open that reads no row binds them, and the dataset closes again.
    const QString filter = FFilterTable;
    const bool filtered = FFilteredTable;
    const QString range = FRangeActive;
    const QString locate = FWhereLocate;
    // A condition that is false for every row: the server describes the columns and sends no data.
    FFilterTable = QStringLiteral("1 = 2");
    FFilteredTable = true;
    FRangeActive.clear();
    FWhereLocate.clear();
    struct Restore {
        TCustomADODataSetJW_SQL& ds;
        QString filter, range, locate;
        bool filtered;
        ~Restore()
        {
            ds.FFilterTable = filter;
            ds.FFilteredTable = filtered;
            ds.FRangeActive = range;
            ds.FWhereLocate = locate;
        }
    } restore{*this, filter, range, locate, filtered};
    ResolveConnection();
    OpenCursor(false);
    struct CloseAgain {
        TCustomADODataSetJW_SQL& ds;
        ~CloseAgain()
        {
            try {
                ds.CloseCursor(false);
            } catch (...) {
                // Cleanup while unwinding or in a destructor must not throw; its failure has nowhere to go.
            }
        }
    } closeAgain{*this};
    // This runs after the binding open, whose CompleteOpen empties the parameter list. Parameters
    // added by ABuild are therefore still there for the real open.
    return ABuild();
}

QString TCustomADODataSetJW_SQL::BuildRangeText(const QList<Variant>& RangeFrom, const QList<Variant>& RangeTo)
{
    return WithBoundFields([&] { return RangeText(FCampos, RangeFrom, RangeTo); });
}

// --- Ranges and filters -----------------------------------------------------------------------------------------

void TCustomADODataSetJW_SQL::SetRange(const QList<Variant>& RangeFrom, const QList<Variant>& RangeTo)
{
    // The text is built before the close, so a value that does not fit throws while the old range
    // is still in use.
    const QString range = BuildRangeText(RangeFrom, RangeTo);
    CloseInternal();
    FRangeActive = range;
    OpenInternal();
}

// Removes the range and reads the rows again; the index and the table filter stay.
void TCustomADODataSetJW_SQL::CancelRange()
{
    CloseInternal();
    FRangeActive.clear();
    OpenInternal();
}

// Sets index, range and filter in one step with a single requery. Controls are disabled meanwhile
// and calculated fields are switched off during the reopening.
void TCustomADODataSetJW_SQL::SetFilter(const QString& AIndexName, const QList<Variant>& RangeFrom,
                                        const QList<Variant>& RangeTo, const QString& Filter)
{
    // Makes SetIndexName below store the fields without a requery of its own.
    FInternalSetIndexName = true;
    DisableControls();
    struct Restore {
        TCustomADODataSetJW_SQL& ds;
        ~Restore()
        {
            ds.SetAutoCalcFields(true);
            ds.EnableControls();
            ds.FInternalSetIndexName = false;
        }
    } restore{*this};
    // The range is written for the new index before anything changes, so a bad value leaves the dataset as it was.
    const QStringList fields = IndexFields(AIndexName);
    const QString range = WithBoundFields([&] { return RangeText(fields, RangeFrom, RangeTo); });
    CloseInternal();
    SetAutoCalcFields(false);
    SetIndexName(AIndexName);
    FRangeActive = range;
    FFilterTable = TranslateFilterText(Filter.trimmed());
    FFilteredTable = !FFilterTable.isEmpty();
    TDataSet::SetFiltered(FFilteredTable);
    // Declared after the restoring object, so it is destroyed first: the handler is back before
    // the controls are enabled.
    TDetachAfterOpen detach(*this);
    OpenInternal();
}

// Drops filter and range together and shows the table again. The index is kept.
void TCustomADODataSetJW_SQL::CancelFilter()
{
    const bool wasFiltered = FFilteredTable;
    CloseInternal();
    FFilteredTable = false;
    if (wasFiltered)
        TDataSet::SetFiltered(false);
    FFilterTable.clear();
    FRangeActive.clear();
    // When the text differs, this call reopens and the OpenInternal after it finds an open dataset
    // and returns. When the text is equal, this call returns at once and that OpenInternal does
    // the requery.
    ReOpenWithText(SelectList() + QStringLiteral(" FROM ") + FTableName, false);
    OpenInternal();
}

// Filters the rows in the dataset itself, apart from the table filter that goes to the server. A
// lower value of "*" gives no condition and leaves the current filter as it is.
void TCustomADODataSetJW_SQL::FiltroLocal(const QString& campo, const QString& indice, const QString& Desde,
                                          const QString& Hasta, bool Partial)
{
    Q_UNUSED(indice);
    const QString condition = FiltroLocalCondition(campo, Desde, Hasta, Partial);
    if (condition.isEmpty())
        return;
    // TCustomCB4TableJW::SetFilter refuses a text unless this flag is set, so the flag has to
    // cover the call below.
    FFilteringLocal = true;
    struct Reset {
        bool& b;
        ~Reset() { b = false; }
    } reset{FFilteringLocal};
    // Filtering is off while the text changes, and is switched on with the new condition in place.
    TDataSet::SetFiltered(false);
    SetFilter(TranslateFilterText(condition));
    TDataSet::SetFiltered(true);
}

void TCustomADODataSetJW_SQL::FiltrolocalCancel()
{
    // Taken while the local filter still applies, to return to the same record among the wider set
    // of rows.
    const TBookmark b = GetBookmark();
    FFilteringLocal = true;
    struct Reset {
        bool& b;
        ~Reset() { b = false; }
    } reset{FFilteringLocal};
    SetFilter(QString());
    TDataSet::SetFiltered(false);
    if (b != 0 && BookmarkValid(b))
        GotoBookmark(b);
    else if (Active())
        TDataSet::First();
}

// --- Opening ----------------------------------------------------------------------------------------------------

void TCustomADODataSetJW_SQL::SetActive(bool v)
{
    // Nothing to open or close here, so the notifications and the cleanup of the failure path are
    // not run.
    if (v == Active())
        return TCustomADODataSet::SetActive(v);
    if (v) {
        try {
            // A table dataset runs its table step before the rows are read, another dataset runs
            // one after a successful open. DoAfterCloseTable follows a close as well as a failed
            // open.
            if (FCodeBaseCompatible)
                DoBeforeOpenTable();
            ResolveConnection();
            TCustomADODataSet::SetActive(true);
            if (!FCodeBaseCompatible)
                DoAfterOpenTable();
        } catch (...) {
            // Any failure, whatever its type: undo what this step began, then let it go on.
            DoAfterCloseTable();
            throw;
        }
    } else {
        // A real close ends the internally closed state as well. Otherwise the next OpenInternal
        // would try to requery a cursor that is gone.
        FInternalClosed = false;
        TCustomADODataSet::SetActive(false);
        FreeKeyList();
        DoAfterCloseTable();
    }
}

// Looks a connection up when the dataset names an alias and has none. With no alias the connection
// stays as it is, since the default one is not chosen here.
void TCustomADODataSetJW_SQL::ResolveConnection()
{
    if (!Connection() && !FDatabaseName.isEmpty())
        Database();
    AttachToDatabase();
}

// Puts the command together just before the provider runs it, so the latest index, range, filter
// and locate text take part. Table datasets write their own SELECT; others keep their text, adding
// the index order and whatever PrepareCommandText does.
void TCustomADODataSetJW_SQL::PrepareOpen()
{
    NoteProviderErrors();
    AttachToDatabase();
    if (IsTableCursor(CursorType())) {
        // The first fetch brings one row; DoAfterScroll enlarges the cache when the user goes on.
        SetCacheSize(1);
        FCantNext = 1;
    }
    if (FCodeBaseCompatible) {
        if (FPreparedJw) {
            const QString select = SelectText();
            // The statement is prepared again only when its text changes. Two locates on the same
            // key fields give the same text and differ just in the values filled in below.
            if (select != CommandText()) {
                SetPrepared(false);
                SetCommandText(select);
                Parameters().clear();
                for (int i = 0; i < FManagerSQL.ListaCampos().Count(); ++i) {
                    const TCampoSQL& c = FManagerSQL.ListaCampos().GetCampo(i);
                    db::Parameter p;
                    p.Name = c.Nom_Param;
                    p.Type = ParameterTypeOf(c.TipoDato);
                    p.Size = c.size;
                    Parameters() << p;
                }
                SetPrepared(true);
            }
            // Values are assigned on every open, also when the statement was kept, or the previous
            // search would run again.
            for (int i = 0; i < FManagerSQL.ListaCampos().Count(); ++i) {
                const TCampoSQL& c = FManagerSQL.ListaCampos().GetCampo(i);
                if (db::Parameter* p = FindParam(c.Nom_Param))
                    p->Value = c.Valor;
            }
        } else {
            SetCommandText(SelectText());
        }
        SetCommandType(cmdText);
        // The literals in this text have the day first. The text was written afresh a few lines
        // above, so the prefix does not pile up over repeated opens.
        if (!FPreparedJw && CursorType() == ctStatic && CursorLocation() == clUseClient)
            SetCommandText(QStringLiteral("SET DATEFORMAT dmy; ") + CommandText());
    } else {
        if (!FIndexName.isEmpty() && FUseIndexName)
            SetCommandText(ApplyOrderBy(CommandText(), FCampos));
        PrepareCommandText();
    }
}

// Runs after a successful open and clears what was meant for that open. Without it the next
// requery would still begin at the located key.
void TCustomADODataSetJW_SQL::CompleteOpen()
{
    // Noted before the condition is cleared. First uses it to know that the rows begin at a key
    // and not at the start of the range.
    FOpenWithLocate = !FWhereLocate.trimmed().isEmpty();
    FWhereLocate.clear();
    FManagerSQL.ListaCampos().Clear();
    FRefreshBinaryLocate = false;
    FLastRecNo = 1;
}

void TCustomADODataSetJW_SQL::InternalInitFieldDefs()
{
    PrepareOpen();
    try {
        TCustomADODataSet::InternalInitFieldDefs();
    } catch (const Exception& e) {
        // Throws a more exact error when the provider left one; when it returns, the caught
        // exception goes on.
        RaiseWithProviderError(e);
        throw;
    }
    CompleteOpen();
}

// Serves two purposes: under Requery the command is written anew and completed like an open, while
// a plain refresh repeats the command that is there.
void TCustomADODataSetJW_SQL::InternalRefresh()
{
    if (FRequerying)
        PrepareOpen();
    else
        NoteProviderErrors();
    try {
        TCustomADODataSet::InternalRefresh();
    } catch (const Exception& e) {
        RaiseWithProviderError(e);
        throw;
    }
    if (FRequerying)
        CompleteOpen();
}

// A requery uses the refresh mechanism internally, so the refresh events are held back;
// OpenInternal raises the open and scroll events instead.
void TCustomADODataSetJW_SQL::DoBeforeRefresh()
{
    if (!FRequerying)
        TCustomADODataSet::DoBeforeRefresh();
}

void TCustomADODataSetJW_SQL::DoAfterRefresh()
{
    if (!FRequerying)
        TCustomADODataSet::DoAfterRefresh();
}

// Reads the rows for a changed command without closing the dataset. On failure the cursor is
// closed and the exception goes on, so rows that belong to the old command are not shown.
void TCustomADODataSetJW_SQL::Requery()
{
    FRequerying = true;
    struct Reset {
        bool& b;
        ~Reset() { b = false; }
    } reset{FRequerying};
    try {
        TDataSet::Refresh();
    } catch (...) {
        // The dataset does not stay open on the rows of another query.
        try {
            CloseCursor(false);
        } catch (...) {
            // Cleanup while unwinding or in a destructor must not throw; its failure has nowhere to go.
        }
        FreeKeyList();
        throw;
    }
}

// A logical close: the dataset stays active and is just marked, so OpenInternal can requery it.
// The key list goes because its bookmarks belong to the old rows. A second call before the
// reopening has no effect.
void TCustomADODataSetJW_SQL::CloseInternal()
{
    if (!Active() || FInternalClosed)
        return;
    CheckBrowseMode();
    FInternalClosed = true;
    FreeKeyList();
    if (!FDestroying)
        CloseDetailDataSets();
}

// The counterpart of CloseInternal. A marked dataset is requeried, an inactive one is opened, and
// one that is already open is left alone, without events.
void TCustomADODataSetJW_SQL::OpenInternal()
{
    if (FInternalClosed) {
        // Cleared before the requery, so a failing requery does not leave the mark behind.
        FInternalClosed = false;
        Requery();
    } else if (!Active()) {
        ResolveConnection();
        OpenCursor(false);
    } else {
        return;
    }
    // Raised here because the requery holds back its own events. In TCB4TableJW_SQL this step also
    // reopens the details that CloseInternal closed.
    DoAfterOpen();
    DoAfterScroll();
}

// Replaces the command text and reads the rows again. An equal text is skipped unless AForce asks
// for fresh rows. For a table dataset PrepareOpen then writes the text again from the index, range
// and filter.
void TCustomADODataSetJW_SQL::ReOpenWithText(const QString& AText, bool AForce)
{
    if (AText == CommandText() && !AForce)
        return;
    FReabriendo = true;
    struct Reset {
        bool& b;
        ~Reset() { b = false; }
    } reset{FReabriendo};
    CloseInternal();
    SetCommandType(cmdText);
    SetCommandText(AText);
    OpenInternal();
}

// Remembers the error list as it is before an operation, so that RaiseWithProviderError can tell
// new errors from old ones.
void TCustomADODataSetJW_SQL::NoteProviderErrors()
{
    FErrorsBefore = Connection() ? Connection()->Errors() : QList<db::ProviderError>();
}

// Throws the first provider error when the failed operation produced one. Otherwise it returns, so
// callers must rethrow the original exception after calling it.
void TCustomADODataSetJW_SQL::RaiseWithProviderError(const Exception& E) const
{
    if (!dynamic_cast<const EDatabaseError*>(&E) || !Connection())
        return;
    const QList<db::ProviderError>& errors = Connection()->Errors();
    if (errors.isEmpty())
        return;
    // Only errors of this operation count: an older failure of the connection says nothing about this one.
    bool fresh = errors.size() != FErrorsBefore.size();
    // With equal counts, one differing description or code is enough. A new error identical to the
    // old one counts as old.
    for (qsizetype i = 0; !fresh && i < errors.size(); ++i)
        fresh = errors[i].Description != FErrorsBefore[i].Description || errors[i].Code != FErrorsBefore[i].Code;
    if (!fresh)
        return;
    const db::ProviderError& first = errors.first();
    throw EOleException(first.Description, first.Code, first.Source);
}

Variant TCustomADODataSetJW_SQL::FetchedValue(const TField* field, const Variant& value) const
{
    return ReadConventionValue(TCustomADODataSet::FetchedValue(field, value));
}

void TCustomADODataSetJW_SQL::DoAfterScroll()
{
    // Server cursors fetch one row at first; the cache doubles as the user scrolls on, up to 100 rows.
    if (IsTableCursor(CursorType()) && Active()) {
        // The loop makes one step per record moved forward since the last call, so a jump counts
        // like single moves. Starting from cache 1, record 3 raises it to 2, record 4 to 4 and
        // record 6 to 8.
        const int recNo = RecNo();
        for (; FLastRecNo < recNo; ++FLastRecNo) {
            // The cache grows when the count of steps exceeds it, so it follows the actual
            // scrolling. From 64 the doubling stops at 100.
            if (CacheSize() < FCantNext)
                SetCacheSize(std::min(CacheSize() * 2, 100));
            ++FCantNext;
        }
        // After moving back, the records ahead count again as new steps when the user returns to
        // them.
        if (recNo > 0 && recNo < FLastRecNo)
            FLastRecNo = recNo;
    }
    TCustomADODataSet::DoAfterScroll();
}

// Has to run when the rows are read again, because the list holds bookmarks into them. Clearing
// the field name makes KeyListLocate build a new list.
void TCustomADODataSetJW_SQL::FreeKeyList()
{
    lstKeyField.clear();
    LastKeyField.clear();
}

// Collects the values that identify the current record, and gives back their field names as a list
// for FindRecord. An empty result means that there is no record or no key, and callers then do not
// reposition.
QString TCustomADODataSetJW_SQL::CaptureCurrentKey(Variant& AValues) const
{
    if (!Active() || IsEmpty() || RecNo() < 1)
        return QString();
    QStringList fields = FCampos;
    const QString identity = IdentityFieldName();
    // The index may hold duplicates, so the identifier is added to find the very same row. It is
    // skipped when the index name already contains it or the dataset has no such field.
    if (!FIndexName.contains(identity, Qt::CaseInsensitive) && FindField(identity))
        fields << identity;
    if (fields.isEmpty())
        return QString();
    QList<Variant> values;
    for (const QString& f : fields)
        values << GetFieldValue(FieldByName(f));
    // One value is passed plainly and several as an array, the two forms that KeyValueList
    // understands.
    AValues = values.size() == 1 ? values.front() : Variant(values);
    return fields.join(u';');
}

// Takes a zero-based position and ignores one outside the view. Record numbers start at 1, hence
// the added 1.
void TCustomADODataSetJW_SQL::GoToViewIndex(int AIndex)
{
    if (AIndex < 0 || AIndex >= ViewRecordCount())
        return;
    // After a requery the same position can hold another row. The scroll and change events are
    // raised by hand here, so that controls and details take notice.
    if (AIndex == CurrentViewIndex()) {
        DoBeforeScroll();
        DataEvent(deDataSetChange);
        DoAfterScroll();
        return;
    }
    SetRecNo(AIndex + 1);
}

// --- Cursor -------------------------------------------------------------------------------------------------------

void TCustomADODataSetJW_SQL::First()
{
    if (FCodeBaseCompatible && IsTableCursor(CursorType()) && FOpenWithLocate && State() == dsBrowse) {
        // The open that located a key showed the rows from the key on: going first shows the whole range again.
        CloseInternal();
        OpenInternal();
    }
    TCustomADODataSet::First();
}

void TCustomADODataSetJW_SQL::Last() { TCustomADODataSet::Last(); }

void TCustomADODataSetJW_SQL::Refresh()
{
    // The rows are read again; the dataset stays on its record (found again by its key).
    Variant key;
    // Read before the rows are replaced. If the record is no longer found afterwards, the position
    // left by the refresh stands.
    const QString keyFields = CaptureCurrentKey(key);
    TCustomADODataSet::Refresh();
    if (!keyFields.isEmpty()) {
        const int at = FindRecord(keyFields, key, {});
        if (at >= 0)
            GoToViewIndex(at);
    }
}

// Goes through the internal close and reopen, so the command is written again. Records are found
// again by key except on table cursors.
void TCustomADODataSetJW_SQL::RefreshData()
{
    CheckActive();
    Variant key;
    QString keyFields;
    if (!IsTableCursor(CursorType()))
        keyFields = CaptureCurrentKey(key);
    CloseInternal();
    OpenInternal();
    if (!keyFields.isEmpty()) {
        const int at = FindRecord(keyFields, key, {});
        if (at >= 0)
            GoToViewIndex(at);
    }
}

void TCustomADODataSetJW_SQL::Post()
{
    if (State() != dsEdit && State() != dsInsert)
        return TCustomADODataSet::Post();
    const bool saved = FRefreshBinaryLocate;
    // A new row is not placed where the index order wants it. The flag makes the next
    // BisectionLocate read the rows again, and a failed Post gives it back its old value.
    if (State() == dsInsert)
        FRefreshBinaryLocate = true;
    try {
        for (int i = 0; i < FieldCount(); ++i) {
            TField* f = Fields(i);
            if (f->FieldKind() != fkData || !GetFieldValue(f).IsClear())
                continue;
            if (f->DataType() == ftDate || f->DataType() == ftDateTime || f->DataType() == ftTimeStamp)
                StoreFieldValue(f, f->Normalize(Variant::FromDateTime(NullDateSentinel())));
            else if (f->DataType() == ftBoolean)
                StoreFieldValue(f, Variant(false));
        }
        TCustomADODataSet::Post();
    } catch (...) {
        // Any failure, whatever its type: undo what this step began, then let it go on.
        FRefreshBinaryLocate = saved;
        throw;
    }
}

// --- Locate -------------------------------------------------------------------------------------------------------

int TCustomADODataSetJW_SQL::CompareKeyValues(const Variant& ASearch, const Variant& ARecord,
                                              const QString& AFieldName) const
{
    // Two texts follow the case rule of the column; other pairs go to CompareVariants, which can
    // throw when a text does not convert.
    if (ASearch.IsString() && ARecord.IsString())
        return TCase::CompareText(ASearch.ToString(), ARecord.ToString(), IsInsensitiveField(FTableName, AFieldName));
    return CompareVariants(ASearch, ARecord);
}

// Table datasets use the locate strategies below, without raising AfterOpen for the reopening
// these may do. Other datasets use the inherited search.
bool TCustomADODataSetJW_SQL::Locate(const QString& KeyFields, const Variant& KeyValues, TLocateOptions Options)
{
    if (!FCodeBaseCompatible)
        return TCustomADODataSet::Locate(KeyFields, KeyValues, Options);
    TDetachAfterOpen detach(*this);
    return TableLocate(KeyFields, KeyValues, Options);
}

// Sets the index first without a requery, since the locate decides by itself whether the rows must
// be read again.
bool TCustomADODataSetJW_SQL::Locate(const QString& AIndexName, const QString& KeyFields, const Variant& KeyValues,
                                     TLocateOptions Options)
{
    FInternalSetIndexName = true;
    struct Reset {
        bool& b;
        ~Reset() { b = false; }
    } reset{FInternalSetIndexName};
    // The range was written for the fields of the old index, so it does not survive a change of
    // index.
    if (AIndexName != FIndexName)
        FRangeActive.clear();
    SetIndexName(AIndexName);
    return Locate(KeyFields, KeyValues, Options);
}

// Like the locate with an index, but also drops the table filter, so that a row it hid can be
// found. The new conditions take effect when the rows are read again.
bool TCustomADODataSetJW_SQL::LocateYCancelFilter(const QString& AIndexName, const QString& KeyFields,
                                                  const Variant& KeyValues, TLocateOptions Options)
{
    FInternalSetIndexName = true;
    struct Reset {
        bool& b;
        ~Reset() { b = false; }
    } reset{FInternalSetIndexName};
    if (AIndexName != FIndexName)
        FRangeActive.clear();
    SetIndexName(AIndexName);
    FFilteredTable = false;
    FFilterTable.clear();
    return Locate(KeyFields, KeyValues, Options);
}

// Chooses the strategy and carries it out. It returns whether a row with the key was found.
bool TCustomADODataSetJW_SQL::TableLocate(const QString& KeyFields, const Variant& KeyValues, TLocateOptions Options)
{
    const bool partial = Options.testFlag(loPartialKey);
    FLastLocateStrategy = ChooseLocateStrategy(CursorType(), KeyFields, FIndexName, partial);
    if (FLastLocateStrategy == lsNinguna)
        return false;
    if (FLastLocateStrategy == lsReconsulta)
        return RequeryLocate(KeyFields, KeyValues);

    // Static and keyset cursors search the rows they hold.
    if (!Active())
        OpenInternal();
    CheckBrowseMode();
    // Restored to its former value and not to false, because the Locate with an index has already
    // set it and still relies on it.
    const bool internal = FInternalSetIndexName;
    FInternalSetIndexName = true;
    struct Reset {
        bool& b;
        bool v;
        ~Reset() { b = v; }
    } reset{FInternalSetIndexName, internal};
    switch (FLastLocateStrategy) {
    case lsBiseccion:
        return BisectionLocate(KeyFields, KeyValues, partial);
    case lsBiseccionIndice:
        // This stores the key as the index without a requery. BisectionLocate then sees that the
        // ORDER BY differs and reopens in the new order.
        SetIndexName(KeyFields);
        return BisectionLocate(KeyFields, KeyValues, partial);
    case lsListaClaves:
        // This strategy is chosen for one-field keys, so the first value is the whole key.
        return KeyListLocate(Trim(KeyFields), KeyValueList(KeyValues).value(0));
    default:
        return false;
    }
}

// Builds ">=" conditions, so the result starts at the wanted key or at what follows it.
// FindNearest uses that start as it is, while RequeryLocate checks the first row for equality.
QString TCustomADODataSetJW_SQL::BuildLocateCondition(const QStringList& AFields, const QList<Variant>& AValues)
{
    FManagerSQL.SetPrepared(FPreparedJw);
    // Emptied first, so the numbering restarts at Param_0 and leftovers of an earlier condition
    // are not sent.
    FManagerSQL.ListaCampos().Clear();
    return WithBoundFields([&] {
        QStringList parts;
        for (qsizetype i = 0; i < AFields.size(); ++i)
            parts << FManagerSQL.GetFilterStr(FieldByName(AFields[i]), AValues.value(i), QStringLiteral(">="),
                                              QStringLiteral("IS"), false, false);
        return parts.join(QStringLiteral(" AND "));
    });
}

// Asks the server for the rows from the key on and checks whether the first one is the wanted one.
// When it returns false, the dataset already shows the new rows and not the former record.
bool TCustomADODataSetJW_SQL::RequeryLocate(const QString& KeyFields, const Variant& KeyValues)
{
    FCantNext = 1;
    const QStringList fields = IndexFields(KeyFields);
    const QString condition = BuildLocateCondition(fields, KeyValueList(KeyValues));
    CloseInternal();
    // Set after the logical close and used by one open; CompleteOpen clears it.
    FWhereLocate = condition;
    OpenInternal();
    // Compared with the index fields; a key longer than the index is compared on its own fields.
    return RegistroValidoOn(KeyValues, KeyValueList(KeyValues).size() > FCampos.size() ? fields : FCampos);
}

bool TCustomADODataSetJW_SQL::RegistroValido(const Variant& KeyValues) { return RegistroValidoOn(KeyValues, FCampos); }

// Compares the current record with the key values, one field per value. With index A;B and one
// value, just A is compared. A comparison that fails throws a message with the table, field and
// index.
bool TCustomADODataSetJW_SQL::RegistroValidoOn(const Variant& KeyValues, const QStringList& AFields)
{
    const QList<Variant> values = KeyValueList(KeyValues);
    QString fieldName;
    try {
        for (qsizetype i = 0; i < values.size(); ++i) {
            fieldName = AFields.value(i);
            const TField* f = FieldByName(fieldName);
            bool same;
            // A time field is compared as a time, and an empty search value does not match it.
            if (dynamic_cast<const TStringTimeField*>(f))
                same = !values[i].IsClear() && f->AsDateTime() == values[i].ToDateTime();
            else
                same = CompareKeyValues(GetFieldValue(f), values[i], f->FieldName()) == 0;
            if (!same)
                return false;
        }
    } catch (const Exception&) {
        QString text =
            QStringLiteral("Comparación en RegistroValido con tipos de datos distintos Table Name: ") + FTableName;
        if (!FOwnerName.isEmpty())
            text += QStringLiteral(" Owner:") + FOwnerName;
        text += QStringLiteral(" Campo:") + fieldName + QStringLiteral(" IndexName: ") + FIndexName;
        throw Exception(text);
    }
    // An empty value list has matched nothing and counts as not found.
    return !values.isEmpty();
}

// Binary search over the rows held by the dataset, which therefore must be sorted ascending by the
// key fields. It goes to the first of several equal rows, and leaves the position to the reopening
// or as it was when nothing matches.
bool TCustomADODataSetJW_SQL::BisectionLocate(const QString& KeyFields, const Variant& KeyValues, bool APartial)
{
    const QStringList fields = IndexFields(KeyFields);
    const QString text = ApplyOrderBy(CommandType() == cmdTable || CommandType() == cmdTableDirect
                                          ? SelectList() + QStringLiteral(" FROM ") + FTableName
                                          : CommandText(),
                                      fields);
    // Reads the rows again when their order does not fit the key, or when an inserted row may
    // stand out of order.
    if (text != CommandText() || FRefreshBinaryLocate)
        ReOpenWithText(text, true);
    if (IsEmpty())
        return false;

    std::vector<const TField*> keyFields;
    for (const QString& name : fields)
        keyFields.push_back(FieldByName(name));
    const QList<Variant> values = KeyValueList(KeyValues);
    // Compares the key with a row, field by field, and stops at the first difference. A positive
    // result means that the key sorts after the row, so the search goes on in the upper half.
    auto compareRow = [&](int row) {
        for (size_t k = 0; k < keyFields.size(); ++k) {
            const Variant search = values.value(qsizetype(k));
            Variant value = ValueAt(row, keyFields[k]);
            // For a partial key the text of the row is cut to the length of the search text:
            // searching "AB", the row "ABEL" is compared as "AB" and matches.
            if (APartial && value.IsString())
                value = Variant(value.ToString().left(search.ToString().size()));
            const int c = CompareKeyValues(search, value, keyFields[k]->FieldName());
            if (c != 0)
                return c;
        }
        return 0;
    };
    int lo = 0, hi = ViewRecordCount() - 1, mid = 0;
    bool found = false;
    while (!found && hi >= lo) {
        mid = lo + (hi - lo) / 2;
        const int c = compareRow(mid);
        if (c > 0)
            lo = mid + 1;
        else if (c < 0)
            hi = mid - 1;
        else
            found = true;
    }
    if (!found)
        return false;
    // The first of the matching rows.
    hi = mid;
    // The match may lie inside a run of equal rows. With keys 1, 2, 2, 2, 3 and search 2, the
    // first loop stops at row 2; here row 1 matches, row 0 does not, and the result is row 1.
    while (lo < hi) {
        mid = lo + (hi - lo) / 2;
        if (compareRow(mid) == 0)
            hi = mid;
        else
            lo = mid + 1;
    }
    GoToViewIndex(hi);
    return true;
}

// Finds a row by the text of one field through a sorted side list, without changing the order of
// the dataset. The list is built on the first search and serves later ones on the same field until
// FreeKeyList runs.
bool TCustomADODataSetJW_SQL::KeyListLocate(const QString& KeyField, const Variant& KeyValue)
{
    const TField* f = FieldByName(KeyField);
    if (lstKeyField.empty() || LastKeyField.compare(KeyField, Qt::CaseInsensitive) != 0) {
        FreeKeyList();
        FKeyListInsensitive = IsInsensitiveField(FTableName, KeyField);
        for (int i = 0; i < ViewRecordCount(); ++i) {
            // Entries hold a bookmark and not a position, which is turned into a position when a
            // match is found. For case-insensitive columns list and search text go through the
            // same normalisation.
            const QString text = ValueAt(i, f).ToString();
            lstKeyField.emplace_back(FKeyListInsensitive ? TCase::NormalizeText(text) : text, BookmarkAt(i));
        }
        const Qt::CaseSensitivity cs = FKeyListInsensitive ? Qt::CaseInsensitive : Qt::CaseSensitive;
        // A stable sort keeps equal texts in view order, so lower_bound lands on the one that
        // appears first in the dataset.
        std::stable_sort(lstKeyField.begin(), lstKeyField.end(),
                         [cs](const auto& a, const auto& b) { return a.first.compare(b.first, cs) < 0; });
        LastKeyField = KeyField;
    }
    const QString search = FKeyListInsensitive ? TCase::NormalizeText(KeyValue.ToString()) : KeyValue.ToString();
    const Qt::CaseSensitivity cs = FKeyListInsensitive ? Qt::CaseInsensitive : Qt::CaseSensitive;
    const auto it = std::lower_bound(lstKeyField.begin(), lstKeyField.end(), search,
                                     [cs](const auto& a, const QString& s) { return a.first.compare(s, cs) < 0; });
    if (it == lstKeyField.end() || it->first.compare(search, cs) != 0)
        return false;
    // The bookmark may no longer be in the view, and the search then counts as not found.
    const int at = ViewIndexOf(it->second);
    if (at < 0)
        return false;
    GoToViewIndex(at);
    return true;
}

// --- Lookup and count ---------------------------------------------------------------------------------------------

Variant TCustomADODataSetJW_SQL::Lookup(const QString& KeyFields, const Variant& KeyValues, const QString& ResultFields)
{
    if (CursorType() == ctOpenForwardOnly) {
        // A forward-only result has no bookmarks to return to.
        QString text = QStringLiteral("Table Name: ") + FTableName + QStringLiteral(" Control: ") + Name();
        if (!FOwnerClassName.isEmpty())
            text += QStringLiteral(" Owner: ") + FOwnerClassName;
        throw Exception(text);
    }
    if (KeyValues.IsNull())
        return Variant::Null();
    // The cache holds while the rows stay as they were read.
    if (FLookUpValid && FLookUpVersion == DataVersion() && FLastLookUp.KeyFields == KeyFields &&
        FLastLookUp.ResultFields == ResultFields && FLastLookUp.KeyValues == KeyValues)
        return FLastLookUp.Result;
    // Remembers one result, so repeated lookups of the same key, as controls do while painting, do
    // not search again. Another key replaces it, and a changed DataVersion makes it void.
    const Variant result = TCustomADODataSet::Lookup(KeyFields, KeyValues, ResultFields);
    FLastLookUp = TLookUpJw{KeyFields, KeyValues, ResultFields, result};
    FLookUpValid = true;
    FLookUpVersion = DataVersion();
    return result;
}

// Table cursors do not hold the full set of rows, so the server counts them. The other cursors use
// the inherited count.
int TCustomADODataSetJW_SQL::RecordCount() const
{
    if (!FCodeBaseCompatible || !IsTableCursor(CursorType()))
        return TCustomADODataSet::RecordCount();
    CheckActive();
    // The locate condition was cleared after the open, so this counts the whole filtered range,
    // including rows before a located key.
    const QString sql = QStringLiteral("Select count(*) from ") + FTableName + u' ' + BuildWhereText();
    std::unique_ptr<db::Recordset> rs = Connection()->OpenRecordset(sql);
    if (!rs->IsOpen() || rs->Eof())
        return 0;
    return rs->Fields(0).Value().ToInt();
}

// --- Writing to the table ---------------------------------------------------------------------------------------

bool TCustomADODataSetJW_SQL::WritesToTable() const { return FCodeBaseCompatible && !Trim(FTableName).isEmpty(); }

// Builds the condition that finds a stored row, and appends its parameters to AParams in the order
// of the marks. The identifier is enough when it has a value.
QString TCustomADODataSetJW_SQL::RowWhere(const TRecordData& ARecord, QList<db::Parameter>& AParams) const
{
    const QString identity = IdentityFieldName();
    if (const TField* id = FindField(identity)) {
        const Variant v = ARecord.Values.at(size_t(id->Index()));
        if (!v.IsClear()) {
            AParams << MakeParameter(id, v);
            return ColumnName(id->FieldName()) + QStringLiteral(" = ?");
        }
    }
    // A row without identifier is found by every value it holds.
    QStringList parts;
    for (int i = 0; i < FieldCount(); ++i) {
        const TField* f = Fields(i);
        if (f->FieldKind() != fkData || f->IsBlob())
            continue;
        const Variant v = ARecord.Values.at(size_t(f->Index()));
        if (v.IsClear() || (v.IsString() && v.ToString().isEmpty()))
            continue;
        parts << ColumnName(f->FieldName()) + QStringLiteral(" = ?");
        AParams << MakeParameter(f, v);
    }
    if (parts.isEmpty())
        throw EDatabaseError(
            QStringLiteral("No se puede identificar la fila de la tabla %1 que se quiere modificar.").arg(FTableName));
    return parts.join(QStringLiteral(" AND "));
}

// Runs an UPDATE or DELETE that must hit one row. No row means that somebody else changed or
// removed it, and more than one means that the values did not identify it; both throw.
void TCustomADODataSetJW_SQL::ExecuteRowStatement(const QString& ASql, const QList<db::Parameter>& AParams,
                                                  bool AByIdentity)
{
    db::Connection& c = *Connection();
    // A row found by its values could stand for several: the statement runs in a transaction that is undone
    // unless exactly one row changed.
    std::optional<TTransaccion> t;
    if (!AByIdentity)
        t.emplace(c, QStringLiteral("TCustomADODataSetJW_SQL"));
    const qint64 n = c.Execute(ASql, AParams);
    if (n == 0)
        throw EDatabaseError(ModifiedByOtherUserText());
    if (n > 1)
        throw EDatabaseError(
            QStringLiteral("La fila de la tabla %1 no se puede identificar: %2 filas tienen los mismos valores.")
                .arg(FTableName)
                .arg(n));
    if (t)
        t->Confirmar();
}

// Writes the record with a statement of its own for table datasets and leaves the rest to the
// inherited code. Provider errors replace the general message when there is a new one.
void TCustomADODataSetJW_SQL::InternalPost()
{
    if (!WritesToTable())
        return TCustomADODataSet::InternalPost();
    if (!Connection())
        throw EDatabaseError(QStringLiteral("El conjunto de datos '%1' no tiene una conexión asignada.").arg(Name()));
    NoteProviderErrors();
    const TRecordData& buffer = *EditBuffer();
    QList<db::Parameter> params;
    QStringList columns;
    try {
        if (State() == dsInsert) {
            QStringList marks;
            for (int i = 0; i < FieldCount(); ++i) {
                const TField* f = Fields(i);
                const Variant v = buffer.Values.at(size_t(f->Index()));
                // Null fields are left out of the INSERT, so the server applies the defaults of
                // those columns. If nothing remains, the row is made from defaults alone.
                if (f->FieldKind() != fkData || v.IsClear())
                    continue;
                columns << ColumnName(f->FieldName());
                marks << QStringLiteral("?");
                params << MakeParameter(f, v);
            }
            const QString sql = columns.isEmpty() ? QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(FTableName)
                                                  : QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                                        .arg(FTableName, columns.join(QStringLiteral(", ")),
                                                             marks.join(QStringLiteral(", ")));
            Connection()->Execute(sql, params);
            return;
        }
        const TRecordData& stored = *CurrentStoredRecord();
        for (int i = 0; i < FieldCount(); ++i) {
            const TField* f = Fields(i);
            if (f->FieldKind() != fkData)
                continue;
            const Variant v = buffer.Values.at(size_t(f->Index()));
            // An UPDATE carries just the changed columns, so it does not overwrite what others
            // changed in the rest of the row.
            if (v == stored.Values.at(size_t(f->Index())))
                continue;
            columns << ColumnName(f->FieldName()) + QStringLiteral(" = ?");
            params << MakeParameter(f, v);
        }
        if (columns.isEmpty())
            return;  // nothing changed
        // Must agree with the test in RowWhere, because it decides whether the statement runs
        // without a surrounding transaction.
        const bool byIdentity = FindField(IdentityFieldName()) &&
                                !stored.Values.at(size_t(FindField(IdentityFieldName())->Index())).IsClear();
        // Uses the stored values, since the table still holds those and not the edited ones. The
        // parameters follow those of SET because the marks are filled by position.
        const QString where = RowWhere(stored, params);
        ExecuteRowStatement(
            QStringLiteral("UPDATE %1 SET %2 WHERE %3").arg(FTableName, columns.join(QStringLiteral(", ")), where),
            params, byIdentity);
    } catch (const Exception& e) {
        RaiseWithProviderError(e);
        throw;
    }
}

// Deletes the current row, found in the same way as for an update. Table datasets raise an error
// when there is no row.
void TCustomADODataSetJW_SQL::InternalDelete()
{
    if (!WritesToTable())
        return TCustomADODataSet::InternalDelete();
    if (!Connection())
        throw EDatabaseError(QStringLiteral("El conjunto de datos '%1' no tiene una conexión asignada.").arg(Name()));
    NoteProviderErrors();
    const TRecordData* row = CurrentStoredRecord();
    if (!row)
        throw EDatabaseError(DataSetText::DataSetEmpty());
    QList<db::Parameter> params;
    const TField* id = FindField(IdentityFieldName());
    const bool byIdentity = id && !row->Values.at(size_t(id->Index())).IsClear();
    const QString where = RowWhere(*row, params);
    ExecuteRowStatement(QStringLiteral("DELETE FROM %1 WHERE %2").arg(FTableName, where), params, byIdentity);
}

// --- TADODataSetJW_SQL --------------------------------------------------------------------------------------------

TADODataSetJW_SQL::TADODataSetJW_SQL()
{
    // Marks a dataset that runs the text it is given: no SELECT is written from a table name and
    // Locate is the inherited one. The rows are static and held on the client.
    SetCodeBaseCompatible(false);
    SetCursorType(ctStatic);
    SetCursorLocation(clUseClient);
    SetEnableBCD(false);
}

// Puts the date format in front of the command on client cursors, so dates in the text are read in
// that order.
void TADODataSetJW_SQL::PrepareCommandText()
{
    if (CursorLocation() != clUseClient)
        return;
    const QString prefix = DateFormatPrefix();
    // PrepareOpen calls this on each open, and the test keeps the prefix from being added twice.
    if (!CommandText().startsWith(prefix))
        SetCommandText(prefix + CommandText());
}

// --- TCustomCB4TableJW --------------------------------------------------------------------------------------------

void TCustomCB4TableJW::SetFilter(const QString& v)
{
    // A text is accepted while FiltroLocal or FiltrolocalCancel is at work, and an empty one at
    // other times too. Tables filter through FFilterTable.
    if (!v.isEmpty() && !FFilteringLocal)
        throw Exception(QStringLiteral("Propiedad no soportada"));
    TCustomADODataSetJW_SQL::SetFilter(v);
}

// Makes callers see a database error whatever failed. A provider error passes as it is, and other
// exceptions are wrapped with their message.
void TCustomCB4TableJW::Delete()
{
    try {
        TCustomADODataSetJW_SQL::Delete();
    } catch (const EOleException&) {
        throw;
    } catch (const Exception& e) {
        RaiseWithProviderError(e);
        if (dynamic_cast<const EDatabaseError*>(&e))
            throw;
        throw EDatabaseError(e.Message());
    }
}

// --- TCB4TableJW_SQL ------------------------------------------------------------------------------------------------

TCB4TableJW_SQL::TCB4TableJW_SQL() = default;

TCB4TableJW_SQL::~TCB4TableJW_SQL() { FModifiedFields.clear(); }

// Notes which stored fields were changed, so Post knows which texts to trim. A field is listed
// once, and fields without a field number, such as calculated ones, are not.
void TCB4TableJW_SQL::SetFieldValue(TField* field, const Variant& v)
{
    TCustomCB4TableJW::SetFieldValue(field, v);
    if (field->FieldNo() > 0 &&
        std::find(FModifiedFields.begin(), FModifiedFields.end(), field) == FModifiedFields.end())
        FModifiedFields.push_back(field);
}

// A handler replaces the built-in numbering completely. Otherwise the temporary number from
// DoOnNewRecord is exchanged for one from the database, which needs an open transaction.
void TCB4TableJW_SQL::AssignNewId()
{
    if (OnNewId)
        return OnNewId(this);
    if (!FIDFieldName.isEmpty())
        FieldByName(FIDFieldName)->SetAsInteger(RequireDatabase().GetNewId(TableName(), FIDFieldName));
}

// Trims the changed texts and then, for a master table, opens the transaction, assigns the id,
// validates and writes. The order matters: the id needs the transaction, and OnValidate sees the
// final id.
void TCB4TableJW_SQL::Post()
{
    if (State() != dsEdit && State() != dsInsert)
        return TCustomCB4TableJW::Post();
    // Changed texts are written without their trailing blanks.
    for (TField* f : FModifiedFields) {
        if (!IsStringType(f->DataType()))
            continue;
        const Variant v = GetFieldValue(f);
        if (v.IsString())
            StoreFieldValue(f, f->Normalize(Variant(TrimRight(v.ToString()))));
    }
    bool started = false;
    try {
        if (IsMaster()) {
            if (FAutomaticTransaction) {
                // A transaction the caller opened is not this table's to end: beginning a second one fails before
                // anything is written, and the caller's stays as it was.
                RequireDatabase().StartTransaction();
                // Set right after the start, so later failures roll back this transaction, while a
                // failed start rolls back nothing.
                started = true;
                if (OnLockTable)
                    OnLockTable(this);
            }
            if (State() == dsInsert)
                AssignNewId();
            if (OnValidate)
                OnValidate(this);
        }
        TCustomCB4TableJW::Post();
        // Inside a transaction the row can still be undone. The mark tells RefreshRollback to read
        // the rows again if that happens.
        if (Connection() && Connection()->InTransaction())
            FModified = true;
        if (started)
            RequireDatabase().Commit();
    } catch (const Exception& e) {
        if (started && Connection() && Connection()->InTransaction()) {
            try {
                // False keeps the edits of the attached tables open, so the entered values are
                // still there after a failed save.
                RequireDatabase().Rollback(false);
            } catch (...) {
                // Cleanup while unwinding or in a destructor must not throw; its failure has nowhere to go.
            }
        }
        RaiseWithProviderError(e);
        throw;
    }
}

// Same frame as Post for a master table: start, validate, delete, commit, and roll back on failure
// if the transaction was started here.
void TCB4TableJW_SQL::Delete()
{
    bool started = false;
    try {
        if (IsMaster()) {
            if (FAutomaticTransaction) {
                RequireDatabase().StartTransaction();
                started = true;
                if (OnLockTable)
                    OnLockTable(this);
            }
            if (OnValidate)
                OnValidate(this);
            // Details with unsaved changes are posted before the master row goes, so they are not
            // left in an open edit.
            for (TDataSet* d : GetDetailDataSets())
                if ((d->State() == dsEdit || d->State() == dsInsert) && d->Modified())
                    d->Post();
        }
        TCustomCB4TableJW::Delete();
        if (Connection() && Connection()->InTransaction())
            FModified = true;
        if (started)
            RequireDatabase().Commit();
    } catch (...) {
        // Any failure, whatever its type: undo what this step began, then let it go on.
        if (started && Connection() && Connection()->InTransaction()) {
            try {
                RequireDatabase().Rollback(false);
            } catch (...) {
                // Cleanup while unwinding or in a destructor must not throw; its failure has nowhere to go.
            }
        }
        throw;
    }
}

// Positions a table cursor at the key or what follows it, without reporting whether it matched.
// Values are paired with the index fields, and surplus ones are ignored; without values nothing
// happens.
void TCB4TableJW_SQL::FindNearest(const QList<Variant>& KeyValues)
{
    if (!IsTableCursor(CursorType()))
        return;
    QStringList fields;
    QList<Variant> values;
    for (qsizetype i = 0; i < KeyValues.size() && i < Campos().size(); ++i) {
        const Variant& v = KeyValues[i];
        if (v.Type() == VarType::Bytes || v.IsArray())
            throw EDatabaseError(InvalidValueText(Campos()[i]));
        fields << Campos()[i];
        values << v;
    }
    if (fields.isEmpty())
        return;
    const QString condition = BuildLocateCondition(fields, values);
    CloseInternal();
    SetWhereLocate(condition);
    OpenInternal();
}

// Called by the connection after a rollback. Tables written to during the transaction read their
// rows again when they are in browse state and on a record. The mark is cleared in either case.
void TCB4TableJW_SQL::RefreshRollback()
{
    if (FModified && Active() && State() == dsBrowse && !Eof())
        Refresh();
    FModified = false;
}

// Keeps the mark while a transaction is still open, since the rows can still be rolled back.
void TCB4TableJW_SQL::RefreshCommit()
{
    if (!Connection() || !Connection()->InTransaction())
        FModified = false;
}

// Puts the master record in edit state and marks it as changed when a detail is about to change,
// so that the master is saved too. It does nothing without a master; a master of another class
// throws.
void TCB4TableJW_SQL::MarkMaster()
{
    TDataSource* source = MasterSource();
    if (!source || !source->DataSet())
        return;
    auto* master = dynamic_cast<TCB4TableJW_SQL*>(source->DataSet());
    if (!master)
        throw EInvalidCast(QStringLiteral("Invalid class typecast"));
    source->Edit();
    master->SetModified(true);
}

// Rows whose identifier has a value are edited as they stand. The others are read again by their
// values, and an empty result means that the row has changed or gone, which stops the edit.
void TCB4TableJW_SQL::RowLocateBeforeEdit()
{
    if (IsEmpty() || RecNo() < 1)
        return;
    const TField* id = FindField(IdentityFieldName());
    if (id) {
        const Variant v = GetFieldValue(id);
        if (!v.IsClear() && !(v.IsString() && v.ToString().isEmpty()))
            return;
    }
    // A row without identifier (written by another program, or numbered by the server) is read again by its
    // values, so the edit starts from what the table holds.
    QString condition;
    // The handler can give a more exact condition than the one built from the column values.
    if (OnGetWhereLocate) {
        condition = OnGetWhereLocate(this);
    } else {
        QList<QPair<QString, Variant>> columns;
        for (int i = 0; i < FieldCount(); ++i) {
            const TField* f = Fields(i);
            if (f->FieldKind() == fkData && !f->IsBlob())
                columns.append({f->FieldName(), GetFieldValue(f)});
        }
        condition = RowLocateCondition(columns, IdentityFieldName());
    }
    // The condition restricts one open, so the dataset now begins with the matching row.
    CloseInternal();
    SetWhereLocate(condition);
    OpenInternal();
    if (IsEmpty())
        throw EDatabaseError(DataSetText::RecordNotFound());
}

// The order counts: the row is read again before the master is touched, so a row that is gone
// throws without putting the master in edit state.
void TCB4TableJW_SQL::DoBeforeEdit()
{
    FModifiedFields.clear();
    RowLocateBeforeEdit();
    MarkMaster();
    TCustomCB4TableJW::DoBeforeEdit();
}

void TCB4TableJW_SQL::DoBeforeInsert()
{
    MarkMaster();
    TCustomCB4TableJW::DoBeforeInsert();
}

void TCB4TableJW_SQL::DoBeforeDelete()
{
    MarkMaster();
    TCustomCB4TableJW::DoBeforeDelete();
}

// Prepares an empty record: the list of changed fields restarts, details are reopened for the new
// record and a temporary id is set after the inherited handling.
void TCB4TableJW_SQL::DoOnNewRecord()
{
    FModifiedFields.clear();
    CloseDetailDataSets();
    OpenDetailDataSets();
    TCustomCB4TableJW::DoOnNewRecord();
    if (!FIDFieldName.isEmpty()) {
        // Counts down by one per new record, so records not saved yet differ from each other.
        // AssignNewId sets the definitive number when a master table is posted.
        --FLastClientid;
        FieldByName(FIDFieldName)->SetAsInteger(FLastClientid);
    }
}

// Details are open before the AfterOpen handler runs, so the handler can use them.
void TCB4TableJW_SQL::DoAfterOpen()
{
    OpenDetailDataSets();
    TCustomCB4TableJW::DoAfterOpen();
}

void TCB4TableJW_SQL::DoAfterClose()
{
    CloseDetailDataSets();
    TCustomCB4TableJW::DoAfterClose();
}

// InternalEditing is set while the details open and is cleared even if one of them fails.
void TCB4TableJW_SQL::OpenDetailDataSets()
{
    InternalEditing = true;
    struct Reset {
        bool& b;
        ~Reset() { b = false; }
    } reset{InternalEditing};
    for (TDataSet* d : GetDetailDataSets())
        d->Open();
}

// Used when the master closes, is closed internally, or starts a new record. OpenDetailDataSets
// brings the details back.
void TCB4TableJW_SQL::CloseDetailDataSets()
{
    for (TDataSet* d : GetDetailDataSets())
        d->Close();
}
