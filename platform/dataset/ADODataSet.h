#pragma once
// The SQL dataset over the database platform: it runs its command on a connection, describes the result's columns
// as field definitions and keeps every row in memory (a client-side static result, whatever the cursor type set,
// which is kept as a flag for the descendants that choose their behaviour by it). Edits stay in memory: a
// descendant that writes to the server does it in InternalPost/InternalDelete with its own statements.

#include "platform/dataset/DataSet.h"
#include "platform/db/Connection.h"
#include "platform/db/Recordset.h"

#include <QList>
#include <memory>

enum TCursorType { ctUnspecified = -1, ctOpenForwardOnly = 0, ctKeyset = 1, ctDynamic = 2, ctStatic = 3 };
enum TCursorLocation { clUseServer = 2, clUseClient = 3 };
enum TCommandType { cmdUnknown, cmdText, cmdTable, cmdStoredProc, cmdFile, cmdTableDirect };

// The field type a result column gets: DECIMAL and NUMERIC columns are fixed-point fields (four decimals at most,
// exact text beyond) with EnableBCD, floating point without it.
TFieldType FieldTypeForColumn(const db::FieldDef& column, bool enableBCD);

class TCustomADODataSet : public TDataSet {
public:
    TCustomADODataSet();
    ~TCustomADODataSet() override;

    db::Connection* Connection() const { return FConnection; }
    void SetConnection(db::Connection* v);

    const QString& CommandText() const { return FCommandText; }
    void SetCommandText(const QString& v) { FCommandText = v; }
    TCommandType CommandType() const { return FCommandType; }
    void SetCommandType(TCommandType v) { FCommandType = v; }
    // Seconds the statement may run; 0 means no limit.
    int CommandTimeout() const { return FCommandTimeout; }
    void SetCommandTimeout(int v) { FCommandTimeout = v; }
    TCursorType CursorType() const { return FCursorType; }
    void SetCursorType(TCursorType v) { FCursorType = v; }
    TCursorLocation CursorLocation() const { return FCursorLocation; }
    void SetCursorLocation(TCursorLocation v) { FCursorLocation = v; }
    bool EnableBCD() const { return FEnableBCD; }
    void SetEnableBCD(bool v) { FEnableBCD = v; }
    bool Prepared() const { return FPrepared; }
    void SetPrepared(bool v) { FPrepared = v; }
    int CacheSize() const { return FCacheSize; }
    void SetCacheSize(int v) { FCacheSize = v; }

    // Parameters of the command (":Name" markers in the text).
    QList<db::Parameter>& Parameters() { return FParameters; }
    db::Parameter* FindParam(const QString& name);
    // The values of a command written with "?" markers, in their order (used when it has no named parameters).
    QList<db::Parameter>& MarkerValues() { return FMarkerValues; }
    // The command is kept prepared on its connection from one opening to the next (db::Recordset::OpenPrepared):
    // for a command opened again and again with other values and the same text.
    bool KeepPrepared() const { return FKeepPrepared; }
    void SetKeepPrepared(bool v) { FKeepPrepared = v; }

protected:
    void InternalInitFieldDefs() override;
    void InternalOpen() override;
    void InternalClose() override;
    void InternalRefresh() override;
    // The statement sent to the server for the current command (a table name becomes a SELECT of its rows).
    virtual QString StatementText() const;
    // A fetched value on its way into the field (descendants apply their reading conventions here).
    virtual Variant FetchedValue(const TField* field, const Variant& value) const;

private:
    void Execute();
    void LoadRows();

    db::Connection* FConnection = nullptr;
    QString FCommandText;
    TCommandType FCommandType = cmdText;
    int FCommandTimeout = 30;
    TCursorType FCursorType = ctKeyset;
    TCursorLocation FCursorLocation = clUseClient;
    bool FEnableBCD = true;
    bool FPrepared = false;
    int FCacheSize = 1;
    QList<db::Parameter> FParameters;
    QList<db::Parameter> FMarkerValues;
    bool FKeepPrepared = false;
    std::unique_ptr<db::Recordset> FRecordset;
};
