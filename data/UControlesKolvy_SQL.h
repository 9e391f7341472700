#pragma once
// The suite's SQL datasets.
//
// TADODataSetJW_SQL is the query dataset: it runs the command text it is given on a static client-side result,
// with the day-month-year date order set by the statement itself. Its base in the suite is the table-emulating
// dataset TCustomADODataSetJW_SQL (query mode); until that class joins this unit, TADODataSetJW_SQL stands on the
// platform's SQL dataset and carries the reading conventions of query mode itself (see FetchedValue).

#include "platform/dataset/ADODataSet.h"

class TADODataSetJW_SQL : public TCustomADODataSet {
public:
    // The statement that every client-side command starts with.
    static QString DateFormatPrefix() { return QStringLiteral(" SET DATEFORMAT dmy; "); }

    TADODataSetJW_SQL();

    bool CodeBaseCompatible() const { return FCodeBaseCompatible; }

protected:
    // Client side: the command text starts with " SET DATEFORMAT dmy; ". Runs at every open; a text that already
    // starts with the prefix is left as it is, so reopening does not make it grow.
    virtual void PrepareCommandText();
    void InternalInitFieldDefs() override;
    // Query-mode reading conventions: 1 January 1800 00:00 reads as Null; a non-empty text loses its trailing
    // blanks.
    Variant FetchedValue(const TField* field, const Variant& value) const override;

private:
    bool FCodeBaseCompatible = false;
};

// The reading conventions of the suite's datasets, as a rule of its own.
Variant ReadConventionValue(const Variant& value);

// --- Company connection, aliases, transactions, identifiers and the companion connection ----------------------

#include "data/UGenId_SQL.h"
#include "platform/db/Connection.h"

#include <memory>

class TUseTables;

// A dataset that works through a TCB4DatabaseJW_SQL: the table-emulating family implements it. The connection
// hands its alias to the datasets attached to it and, on Rollback, refreshes or cancels the table datasets.
class IDatabaseDataSet {
public:
    virtual ~IDatabaseDataSet() = default;
    // The connection's alias, given to the dataset's databaseName.
    virtual void SetDatabaseNameFromConnection(const QString& AName) = 0;
    // True for the table dataset (TCB4TableJW_SQL), the only kind Rollback touches.
    virtual bool IsTableDataSet() const = 0;
    virtual void RefreshRollback() = 0;
    // The current record has an unposted edit.
    virtual bool RecordModified() const = 0;
    virtual void CancelEdit() = 0;
};

// The company (or system) database connection. It is the platform connection with the suite's additions: a
// process-wide alias, "Set DateFormat dmy" on every connect, transactions that reset the identifier generator and
// refresh the attached table datasets on rollback, and the companion connection TUseTables.
class TCB4DatabaseJW_SQL : public db::Connection {
public:
    TCB4DatabaseJW_SQL();
    // Unregisters the alias, frees the generator, closes the connection, then frees the companion.
    ~TCB4DatabaseJW_SQL() override;

    // The alias. Setting it trims it; a blank value raises EDatabaseError "El nombre de base de datos '%s' es
    // inválido" (the value as given); an alias another connection holds (in any letter case) raises EDatabaseError
    // "Nombre la base '%s' duplicado" and leaves this connection under its old alias; a change of letter case only
    // changes the stored spelling. The attached datasets receive the new alias.
    const QString& DatabaseName() const { return FdatabaseName; }
    void SetDatabaseName(const QString& V);

    // Connects or disconnects (Open/Close).
    void SetConnected(bool AValue);

    void StartTransaction();
    void Commit();
    // Rolls back, then RefreshRollback on every attached table dataset; with CancelModifiedTables, a second pass
    // cancels the unposted edit of every attached table dataset whose record is modified.
    void Rollback(bool CancelModifiedTables);

    // The next identifier of a table; outside a transaction raises "Genid Fuera de transaccion".
    int GetNewId(const QString& TableName, const QString& IdFieldname);

    void Lock() {}
    void LockTable(const QString& Table) { Q_UNUSED(Table); }
    // Makes sure the connection is open; nothing is locked.
    void LockAddTable(const QString& Table);

    void AttachDataSet(IDatabaseDataSet* ADataSet);
    void DetachDataSet(IDatabaseDataSet* ADataSet);
    const QList<IDatabaseDataSet*>& DataSets() const { return FDataSets; }

    std::unique_ptr<TGenId_SQL> Genid;
    std::unique_ptr<TUseTables> FUseTables;

protected:
    // The connect hook (the companion gets this connection's string and starts) and "Set DateFormat dmy".
    void DoAfterConnect() override;

private:
    QString FdatabaseName;
    QList<IDatabaseDataSet*> FDataSets;
};

// The connection registered under an alias (ignoring case); nullptr when none is.
TCB4DatabaseJW_SQL* FindDatabaseByName(const QString& AName);
// The default connection, without alias, created on first request and never connected here.
TCB4DatabaseJW_SQL& DefaultDatabase();
// The connection a dataset uses by its databaseName: the registered one, the default one for an empty name, or
// EDatabaseError "Unknown database name %s".
TCB4DatabaseJW_SQL& DatabaseForDataSet(const QString& ADatabaseName);
// Frees the default connection (tests; the program keeps it until it ends).
void ResetDefaultDatabase();

enum TUseMode { umShare, umExclusive };

// The companion connection: read-uncommitted, with one transaction open for its whole life, through which table
// use can be registered on the server ("sp_OpenShared", "sp_OpenExclusive", "sp_Close").
class TUseTables {
public:
    TUseTables();
    // StopAllNotifiers, then frees the connection; errors are swallowed.
    ~TUseTables();
    TUseTables(const TUseTables&) = delete;
    TUseTables& operator=(const TUseTables&) = delete;

    // Ignored while the companion is inside its transaction; otherwise every CR LF is removed from the value.
    QString ConnectionString() const;
    void SetConnectionString(const QString& AValue);
    bool Active() const { return FActive; }
    // The process identifier given to the procedures (a new GUID in braces).
    const QString& GUID() const { return FGUID; }

    // Opens the companion and begins its transaction (nothing when already inside it); an empty connection string
    // raises "No hay ConnectionString definido.".
    void StartAllNotifiers();
    // Rolls the companion's transaction back (which releases everything registered through it).
    void StopAllNotifiers();
    void AddTable(const QString& TableID, const QString& TableName, TUseMode UseMode);
    // Every error is swallowed: the companion is freed (its transaction ends) and the caller sees nothing.
    void CloseTable(const QString& TableID, const QString& TableName);

    // The companion connection (nullptr before its first use).
    db::Connection* Connection() const { return FConnection.get(); }

private:
    db::Connection& Companion();
    void FreeConnection();
    int RunProcedure(const QString& AProcedure, const QList<db::Parameter>& AParameters);

    QString FGUID;
    bool FActive = true;
    QString FPendingConnectionString;
    std::unique_ptr<db::Connection> FConnection;
};
