#pragma once
// The suite's SQL datasets and the company connection.
//
// The company connection (TCB4DatabaseJW_SQL) with its aliases, transactions, identifiers and companion connection
// comes first; the table-emulating datasets (TCustomADODataSetJW_SQL and the table component TCB4TableJW_SQL) and
// the query dataset TADODataSetJW_SQL follow.

#include "platform/dataset/ADODataSet.h"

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

// --- Table-emulating datasets --------------------------------------------------------------------------------------
//
// TCustomADODataSetJW_SQL keeps the indexed-table programming model of the suite's legacy engine on top of the SQL
// dataset. In table mode (CodeBaseCompatible, the default) it writes its own SELECT from the table name, the index
// (its fields become the ORDER BY), the active range, the table filter (legacy syntax, translated) and a one-shot
// locate condition, and queries again whenever one of them changes; it locates keys with the strategy its cursor
// kind calls for and writes the changes of the current row to its table. In query mode it runs the command text it
// is given. At the database boundary a null date is written as 1 January 1800 and read back as null, a null Boolean
// is written as False and text is read without trailing blanks.
//
// The rules that decide the query text and the locate strategy are pure static functions, so they can be checked
// without a database.

#include "data/uCustomMemDataJw.h"
#include "platform/dataset/StringTimeField.h"

#include <QFlags>
#include <vector>

// One value of a prepared condition: its field type and size and the parameter that carries it.
class TCampoSQL {
public:
    TFieldType TipoDato = ftUnknown;
    Variant Valor;
    qint16 size = 0;
    // "Param_" followed by the item's position, counting from 0.
    QString Nom_Param;
};

class TListaCamposSQL {
public:
    void Add(TFieldType TipoDato, qint16 Size, const Variant& Valor);
    void Clear() { Lista.clear(); }
    int Count() const { return int(Lista.size()); }
    const TCampoSQL& GetCampo(int i) const { return Lista.at(size_t(i)); }

private:
    std::vector<TCampoSQL> Lista;
};

// The one builder of every field condition of the table datasets.
class TManagerSQL {
public:
    bool Prepared() const { return FPrepared; }
    void SetPrepared(bool v) { FPrepared = v; }
    TListaCamposSQL& ListaCampos() { return FListaCampos; }
    const TListaCamposSQL& ListaCampos() const { return FListaCampos; }

    // One condition on Field for Value: the name ("[name]" when it has a blank), the operator and the value.
    // A Null or Empty value gives "Null" with OperatorNull, or, with DefaultValuesForNull, the legacy default of the
    // field's type with Operator (Boolean 0, date 01/01/1800, time 00:00, date-time 01/01/1800 00:00). Texts (and
    // memos) are quoted with their quotes doubled; a TStringTimeField value is written as "hhmm"; Partial with a
    // non-empty text adds "*" and uses " like ". Booleans are 1 or 0; dates use the process's short date and time
    // formats; numbers their text, and a value that is not a number raises "Invalid value for field '%s'".
    // When Prepared, the value goes to ListaCampos and the condition names its parameter (" :Param_n").
    QString GetFilterStr(const TField* Field, const Variant& Value, const QString& Operator,
                         const QString& OperatorNull, bool Partial, bool DefaultValuesForNull);
    // " WHERE " and one "=" condition per non-memo data field of SourceDataset, on the field of the same name in
    // ModifDataSet with its value; empty when there is no such field.
    QString GetWhereForUpdate(const TDataSet* SourceDataset, const TDataSet* ModifDataSet);

private:
    bool FPrepared = false;
    TListaCamposSQL FListaCampos;
};

// How a table-mode locate searches (chosen by ChooseLocateStrategy).
enum TLocateStrategy {
    lsNinguna,          // a cursor kind without a locate: not found
    lsReconsulta,       // forward-only and dynamic cursors: query again from the key on
    lsBiseccion,        // static and keyset cursors: bisection over the current order
    lsBiseccionIndice,  // the same after the index is switched to the key fields
    lsListaClaves,      // static cursor, one field that does not lead the index, whole key: in-memory key list
};

OVLN_DECLARE_EXCEPTION(EInvalidCast, Exception)

class TCustomADODataSetJW_SQL : public TCustomADODataSet, public IDatabaseDataSet {
public:
    TCustomADODataSetJW_SQL();
    ~TCustomADODataSetJW_SQL() override;

    // --- Rules (pure) ----------------------------------------------------------------------------------------
    // "ID_" followed by the trimmed table name: the identity column every table of the suite carries.
    static QString IdentityFieldName(const QString& ATableName);
    // Legacy filter syntax: ".AND." and ".OR." (any case) become AND and OR, ".F." and ".T." become 0 and 1.
    static QString TranslateFilterText(const QString& AText);
    // Makes AText end in " ORDER BY " and the index fields (comma-separated): appended when the text has no ORDER
    // BY clause; the existing clause is kept when its first items are the index fields in order, and replaced from
    // its ORDER on otherwise. Nothing changes for an empty list.
    static QString ApplyOrderBy(const QString& AText, const QStringList& AIndexFields);
    // " WHERE (range) AND (filter) AND (locate)" with the non-blank parts; empty when all are blank.
    static QString BuildWhereText(const QString& ARange, const QString& AFilter, const QString& ALocate);
    // "SELECT * " or, for a static cursor with persistent fields, "SELECT [ID_table], [F1], RTRIM(F2) AS[F2]"
    // (RTRIM for the fields of ARightSpacesFieldList when ADeleteRightSpaces; the identity column first unless one
    // of the fields is it).
    static QString BuildSelectList(const QString& ATableName, bool AStaticWithPersistentFields,
                                   const QStringList& ADataFields, bool ADeleteRightSpaces,
                                   const QStringList& ARightSpacesFieldList);
    // A value as a literal: dates "dd/mm/yyyy hh:nn:ss" (1 January 1753 to 31 December 9999, otherwise "La fecha
    // está fuera del rango admitido por la base de datos."), numbers with ".", Booleans 1 or 0, the rest as text;
    // texts and dates quoted, quotes doubled.
    static QString ValueToSqlLiteral(const Variant& AValue);
    // The fields of an index text ("A;B"), trimmed, blanks left out.
    static QStringList IndexFields(const QString& AIndexName);
    // True when the key fields are the first fields of the index, in order (compared as field names, ignoring case).
    static bool KeyFieldsLeadIndex(const QString& AKeyFields, const QString& AIndexName);
    static bool IsTableCursor(TCursorType ACursorType)
    {
        return ACursorType == ctOpenForwardOnly || ACursorType == ctDynamic;
    }
    static TLocateStrategy ChooseLocateStrategy(TCursorType ACursorType, const QString& AKeyFields,
                                                const QString& AIndexName, bool APartialKey);
    // The client filter of FiltroLocal; empty when nothing is to be filtered (Desde "*").
    static QString FiltroLocalCondition(const QString& campo, const QString& Desde, const QString& Hasta, bool Partial);
    // The condition that finds a row again by its values: "COL = literal" for every column (name, value) whose
    // value is neither Null nor Empty, except the identity column, joined by " AND ".
    static QString RowLocateCondition(const QList<QPair<QString, Variant>>& AColumns, const QString& AIdentityField);

    // --- Properties ------------------------------------------------------------------------------------------
    const QString& TableName() const { return FTableName; }
    // The dataset must be closed; clears the table filter and the index.
    virtual void SetTableName(const QString& v);
    QString IdentityFieldName() const { return IdentityFieldName(FTableName); }
    const QString& IndexName() const { return FIndexName; }
    // A new index re-queries an open dataset (its ORDER BY changes); static and keyset cursors stay on the same
    // record.
    void SetIndexName(const QString& v);
    const QStringList& Campos() const { return FCampos; }
    const QString& FilterTable() const { return FFilterTable; }
    void SetFilterTable(const QString& v);
    bool FilteredTable() const { return FFilteredTable; }
    void SetFilteredTable(bool v);
    const QString& databaseName() const { return FDatabaseName; }
    void SetdatabaseName(const QString& v) { FDatabaseName = v; }
    // The connection: the one set, or the one the alias names (the default connection without alias). The
    // dataset attaches itself to it (aliases, Rollback) until it is destroyed, so the connection must outlive it.
    TCB4DatabaseJW_SQL* Database();
    void SetDatabase(TCB4DatabaseJW_SQL* v);
    bool PreparedJw() const { return FPreparedJw; }
    void SetPreparedJw(bool v);
    bool CodeBaseCompatible() const { return FCodeBaseCompatible; }
    void SetCodeBaseCompatible(bool v) { FCodeBaseCompatible = v; }
    bool UseIndexName() const { return FUseIndexName; }
    void SetUseIndexName(bool v) { FUseIndexName = v; }
    bool DeleteRightSpaces() const { return FDeleteRightSpaces; }
    void SetDeleteRightSpaces(bool v) { FDeleteRightSpaces = v; }
    QStringList& RightSpacesFieldList() { return FRightSpacesFieldList; }
    bool IsMaster() const { return FIsMaster; }
    void SetIsMaster(bool v) { FIsMaster = v; }
    // The component that owns the dataset (data module or form), for the diagnostic texts.
    void SetOwner(const QString& AName, const QString& AClassName);
    TDataSetNotifyEvent OnLockTable;

    const QString& RangeActive() const { return FRangeActive; }
    const QString& WhereLocate() const { return FWhereLocate; }
    bool OpenWithLocate() const { return FOpenWithLocate; }
    int CantNext() const { return FCantNext; }
    TManagerSQL& ManagerSQL() { return FManagerSQL; }
    const TLookUpJw& LastLookUp() const { return FLastLookUp; }
    // The strategy of the last table-mode locate (diagnostics and tests).
    TLocateStrategy LastLocateStrategy() const { return FLastLocateStrategy; }

    // --- Query text -------------------------------------------------------------------------------------------
    QString SelectList() const;
    QString BuildWhereText() const;
    // The SELECT of table mode: select list, " FROM ", table, WHERE, ORDER BY of the index.
    QString SelectText() const;
    // The range condition: ">=" for the i-th lower value and "<=" for the i-th upper value on the i-th index field.
    // Binds the fields first (opening once with the filter "1 = 2") when the dataset has none. A value that cannot
    // be a field value raises "Invalid value for field '%s'".
    QString BuildRangeText(const QList<Variant>& RangeFrom, const QList<Variant>& RangeTo);

    // --- Ranges and filters ----------------------------------------------------------------------------------
    void SetRange(const QList<Variant>& RangeFrom, const QList<Variant>& RangeTo);
    void CancelRange();
    using TDataSet::SetFilter;
    // Index, range and table filter in one re-query.
    void SetFilter(const QString& AIndexName, const QList<Variant>& RangeFrom, const QList<Variant>& RangeTo,
                   const QString& Filter);
    void CancelFilter();
    // Client-side filter from Desde to Hasta on campo (LIKE 'x*' with Partial and Desde = Hasta; nothing for
    // Desde "*"). indice is not used.
    void FiltroLocal(const QString& campo, const QString& indice, const QString& Desde, const QString& Hasta,
                     bool Partial);
    void FiltrolocalCancel();

    // --- Locate, lookup, count -------------------------------------------------------------------------------
    bool Locate(const QString& KeyFields, const Variant& KeyValues, TLocateOptions Options = {}) override;
    bool Locate(const QString& AIndexName, const QString& KeyFields, const Variant& KeyValues, TLocateOptions Options);
    bool LocateYCancelFilter(const QString& AIndexName, const QString& KeyFields, const Variant& KeyValues,
                             TLocateOptions Options);
    // Whether the current record's index fields equal the values (an array, or one value for the first field).
    bool RegistroValido(const Variant& KeyValues);
    // < 0, 0, > 0: texts with the folding of TCase (IsInsensitiveField decides the case), other values by value.
    int CompareKeyValues(const Variant& ASearch, const Variant& ARecord, const QString& AFieldName) const;
    Variant Lookup(const QString& KeyFields, const Variant& KeyValues, const QString& ResultFields) override;
    // Table mode with a forward-only or dynamic cursor: "Select count(*) from <table> <WHERE>" on the connection.
    int RecordCount() const override;

    // --- Cursor ----------------------------------------------------------------------------------------------
    void SetActive(bool v) override;
    void First() override;
    void Last() override;
    // Reads the rows again and stays on the same record.
    void Refresh() override;
    // Queries again and returns to the same key (static and keyset cursors).
    void RefreshData();
    // Null date and date-time fields are written as 1 January 1800, null Booleans as False.
    void Post() override;
    void DoDataSetChange() { DataEvent(deDataSetChange); }
    void LockAddFile();

    // --- IDatabaseDataSet ------------------------------------------------------------------------------------
    void SetDatabaseNameFromConnection(const QString& AName) override { FDatabaseName = AName; }
    bool IsTableDataSet() const override { return false; }
    void RefreshRollback() override {}
    bool RecordModified() const override { return (State() == dsEdit || State() == dsInsert) && Modified(); }
    void CancelEdit() override { Cancel(); }

    // The reading conventions: 1 January 1800 00:00 reads as Null; a non-empty text loses its trailing blanks.
    static Variant ReadConventionValue(const Variant& value);

protected:
    // Hooks, in this order of declaration: query mode just before the cursor opens; table mode before
    // activation; after deactivation (and when activation fails); after a query-mode activation; the opening and
    // closing of the detail datasets.
    virtual void PrepareCommandText() {}
    virtual void DoBeforeOpenTable() {}
    virtual void DoAfterCloseTable() {}
    virtual void DoAfterOpenTable() {}
    virtual void OpenDetailDataSets() {}
    virtual void CloseDetailDataSets() {}

    void InternalInitFieldDefs() override;
    void InternalRefresh() override;
    void InternalPost() override;
    void InternalDelete() override;
    Variant FetchedValue(const TField* field, const Variant& value) const override;
    void DoBeforeRefresh() override;
    void DoAfterRefresh() override;
    void DoAfterScroll() override;

    // The internal re-query: closing marks the dataset closed (pending edits settled, key list freed, details
    // closed); opening queries again with the current table name, index, range, filter and locate condition and
    // keeps the fields; it then completes the open (AfterOpen, unless detached, and AfterScroll). Opening a
    // dataset that is not active opens it. A failing re-query leaves the dataset closed.
    void CloseInternal();
    void OpenInternal();
    // Queries again with a command text (query mode) or the table SELECT (table mode).
    void ReOpenWithText(const QString& AText, bool AForce);
    // An EDatabaseError that came with provider errors of this operation becomes the EOleException of the first.
    void RaiseWithProviderError(const Exception& E) const;
    // Remembers the provider errors before an operation (RaiseWithProviderError reports only newer ones).
    void NoteProviderErrors();
    TCB4DatabaseJW_SQL& RequireDatabase();
    // The current key: the index fields and the identity column (when the index does not name it) with the
    // current row's values; empty at BOF or EOF.
    QString CaptureCurrentKey(Variant& AValues) const;
    void FreeKeyList();
    // The one-shot locate condition of the next open.
    void SetWhereLocate(const QString& v) { FWhereLocate = v; }
    // The ">=" conditions of a locate on the fields (parameters when PreparedJw).
    QString BuildLocateCondition(const QStringList& AFields, const QList<Variant>& AValues);

    bool FReabriendo = false;
    bool FInternalSetIndexName = false;
    bool FFilteringLocal = false;
    bool FRefreshBinaryLocate = false;
    bool FDestroying = false;

private:
    struct TDetachAfterOpen;
    void ResolveConnection();
    // Runs ABuild with the fields bound: a dataset without fields is opened once on no row and closed again.
    QString WithBoundFields(const std::function<QString()>& ABuild);
    void PrepareOpen();
    void CompleteOpen();
    void Requery();
    void AttachToDatabase();
    void ApplyTableFilter();
    bool TableLocate(const QString& KeyFields, const Variant& KeyValues, TLocateOptions Options);
    bool RequeryLocate(const QString& KeyFields, const Variant& KeyValues);
    bool BisectionLocate(const QString& KeyFields, const Variant& KeyValues, bool APartial);
    bool KeyListLocate(const QString& KeyField, const Variant& KeyValue);
    QString RangeText(const QStringList& AIndexFields, const QList<Variant>& RangeFrom, const QList<Variant>& RangeTo);
    bool RegistroValidoOn(const Variant& KeyValues, const QStringList& AFields);
    void GoToViewIndex(int AIndex);
    bool WritesToTable() const;
    QString RowWhere(const TRecordData& ARecord, QList<db::Parameter>& AParams) const;
    void ExecuteRowStatement(const QString& ASql, const QList<db::Parameter>& AParams, bool AByIdentity);

    TLookUpJw FLastLookUp;
    bool FLookUpValid = false;
    quint64 FLookUpVersion = 0;
    QString FTableName;
    QStringList FTablesNames;
    QString FIndexName;
    QStringList FCampos;
    QString FDatabaseName;
    TCB4DatabaseJW_SQL* FAttachedDatabase = nullptr;
    QString FFilterTable;
    bool FFilteredTable = false;
    bool FIsMaster = true;
    TManagerSQL FManagerSQL;
    bool FPreparedJw = false;
    bool FCodeBaseCompatible = true;
    int FCantNext = 0;
    int FLastRecNo = 0;
    bool FUseIndexName = false;
    bool FDeleteRightSpaces = false;
    QStringList FRightSpacesFieldList;
    bool FOpenWithLocate = false;
    QString FWhereLocate;
    QString FRangeActive;
    bool FInternalClosed = false;
    bool FRequerying = false;
    QString LastKeyField;
    std::vector<std::pair<QString, TBookmark>> lstKeyField;
    bool FKeyListInsensitive = false;
    TLocateStrategy FLastLocateStrategy = lsNinguna;
    QString FOwnerName;
    QString FOwnerClassName;
    QList<db::ProviderError> FErrorsBefore;
};

// The query dataset: runs the command text it is given on a static client-side result, with the day-month-year
// date order set by the statement itself.
class TADODataSetJW_SQL : public TCustomADODataSetJW_SQL {
public:
    // The statement that every client-side command starts with.
    static QString DateFormatPrefix() { return QStringLiteral(" SET DATEFORMAT dmy; "); }

    TADODataSetJW_SQL();

protected:
    // Client side: the command text starts with " SET DATEFORMAT dmy; ". Runs at every open; a text that already
    // starts with the prefix is left as it is, so reopening does not make it grow.
    void PrepareCommandText() override;
};

// The table dataset between the shared class and the table component: deletes the current row and refuses
// platform filter texts (only FiltroLocal sets one).
class TCustomCB4TableJW : public TCustomADODataSetJW_SQL {
public:
    using TCustomADODataSetJW_SQL::SetFilter;
    // A non-empty text outside FiltroLocal raises "Propiedad no soportada".
    void SetFilter(const QString& v) override;
    // Deletes the current row; a failure raises the provider's error, or EDatabaseError with the failure's text.
    void Delete() override;
};

enum TCB4TableOption {
    toShowDeletedRecords = 0x1,
    toLockOnPost = 0x2,
    toUseProductionIndex = 0x4,
    toSequenceIndex = 0x8,
    toRecognizeTagExpressions = 0x10
};
Q_DECLARE_FLAGS(TCB4TableOptions, TCB4TableOption)
Q_DECLARE_OPERATORS_FOR_FLAGS(TCB4TableOptions)

// The table component: each post or delete of a master table runs in its own transaction (unless
// AutomaticTransaction is off), a new row receives its identifier from the connection's generator, changed text
// fields lose their trailing blanks, and details open and close with the master and mark it modified.
class TCB4TableJW_SQL : public TCustomCB4TableJW {
public:
    TCB4TableJW_SQL();
    ~TCB4TableJW_SQL() override;

    bool AutomaticTransaction() const { return FAutomaticTransaction; }
    void SetAutomaticTransaction(bool v) { FAutomaticTransaction = v; }
    const QString& IDFieldName() const { return FIDFieldName; }
    void SetIDFieldName(const QString& v) { FIDFieldName = v; }
    TCB4TableOptions Options() const { return FOptions; }
    void SetOptions(TCB4TableOptions v) { FOptions = v; }
    // Fired before a master post or delete.
    TDataSetNotifyEvent OnValidate;
    // Replaces the generator when assigned.
    TDataSetNotifyEvent OnNewId;
    // Supplies the condition that finds a row without identifier again before it is edited.
    std::function<QString(TDataSet*)> OnGetWhereLocate;
    // True while the table opens its detail datasets.
    bool InternalEditing = false;

    // The last temporary identifier handed to a new row (-1, -2, ...).
    int LastClientid() const { return FLastClientid; }
    bool TableModified() const { return FModified; }
    const std::vector<TField*>& ModifiedFields() const { return FModifiedFields; }

    void Post() override;
    void Delete() override;
    // On a forward-only or dynamic cursor: queries again from the first row at or after the key (the first n index
    // fields for n values), within range and filter.
    void FindNearest(const QList<Variant>& KeyValues);
    void RefreshCommit();
    void Pack() {}
    // OnNewId, or the connection's next identifier in IDFieldName.
    virtual void AssignNewId();

    bool IsTableDataSet() const override { return true; }
    void RefreshRollback() override;
    void SetFieldValue(TField* field, const Variant& v) override;

protected:
    void DoBeforeInsert() override;
    void DoBeforeEdit() override;
    void DoBeforeDelete() override;
    void DoOnNewRecord() override;
    void DoAfterOpen() override;
    void DoAfterClose() override;
    void OpenDetailDataSets() override;
    void CloseDetailDataSets() override;

private:
    void MarkMaster();
    void RowLocateBeforeEdit();

    bool FAutomaticTransaction = true;
    QString FIDFieldName;
    int FLastClientid = 0;
    bool FModified = false;
    TCB4TableOptions FOptions;
    std::vector<TField*> FModifiedFields;
};
