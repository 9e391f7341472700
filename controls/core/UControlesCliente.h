#pragma once
// The client dataset: a dataset over a recordset that lives in memory (built here with CreateDataSet, or handed
// over already filled), whose detail rows are nested datasets over the recordset's chapter columns.
//
// TCustomClientDatasetJW keeps the records in step with its recordset: a post sends to the recordset's row only
// the fields written since the record was started, an insertion adds a row, a deletion marks the row deleted;
// nothing reaches a database (the owner applies the recordset's pending rows). Decimal values are read and written
// without touching the process's separators. TClientDatasetJW adds the permissions, the switchable events,
// provisional identifiers and the whole-tree operations.
//
// A nested dataset is given its master's chapter field (SetDataSetField); it shows the chapter's rows of the
// master's current record and follows the master when it moves, posts or cancels.

#include "platform/dataset/ADODataSet.h"

#include <QFlags>
#include <memory>
#include <vector>

class TCustomClientDatasetJW;
class TClientDatasetJW;

// ADO type of a field type (the recordset's column type); EDatabaseError "No matching ADO data type for %s" for a
// field type without one.
int AdoTypeOfFieldType(TFieldType aTipo);
// Field type of an ADO type; false for a type that gives no field (the column is skipped).
bool FieldTypeOfAdoType(int aTipoAdo, TFieldType& aTipo);
// The name a column gets among definitions already made: its own, or, when empty or taken, "COLUMN%d" (unnamed) or
// "%s_%d" with the first counter from 1 whose name is free.
QString NombreDeColumna(const QString& aNombre, const TFieldDefs& aDefiniciones);
// A decimal value as read from a recordset (exact decimal text, a number or a text in any notation, the start-up
// separator accepted) as an exact decimal; Null stays Null. EConvertError for a text that is no number.
Variant DecimalLeido(const Variant& aValor, QChar aSeparadorInicio);

// A dataset field (ftDataSet) over a chapter column: its value is the chapter, shown through its nested datasets.
class TDataSetFieldJw : public TField {
public:
    TDataSetFieldJw();
    ~TDataSetFieldJw() override;
    // The nested datasets that show this field's chapter.
    const std::vector<TCustomClientDatasetJW*>& NestedDataSets() const { return FNested; }

protected:
    QString GetText(bool displayText) const override;

private:
    friend class TCustomClientDatasetJW;
    std::vector<TCustomClientDatasetJW*> FNested;
};

// A bookmark made of field values.
class TBookmarkJW {
public:
    const QString& FieldNames() const { return FFieldNames; }
    const Variant& FieldValues() const { return FFieldValues; }
    int FieldCount() const { return FFieldCount; }

private:
    friend class TCustomClientDatasetJW;
    QString FFieldNames;
    Variant FFieldValues;
    int FFieldCount = 0;
};

// The dataset events that a TClientDatasetJW can switch off, in their order (one bit each, so that a set of them is
// a TDatasetEventSJw).
enum TDatasetEventJw {
    EvAfterCancel = 1 << 0,
    EvBeforeCancel = 1 << 1,
    EvAfterClose = 1 << 2,
    EvBeforeClose = 1 << 3,
    EvAfterDelete = 1 << 4,
    EvBeforeDelete = 1 << 5,
    EvAfterEdit = 1 << 6,
    EvBeforeEdit = 1 << 7,
    EvAfterInsert = 1 << 8,
    EvBeforeInsert = 1 << 9,
    EvAfterOpen = 1 << 10,
    EvBeforeOpen = 1 << 11,
    EvAfterPost = 1 << 12,
    EvBeforePost = 1 << 13,
    EvBeforeRefresh = 1 << 14,
    EvAfterRefresh = 1 << 15,
    EvAfterScroll = 1 << 16,
    EvBeforeScroll = 1 << 17,
    EvOnCalcFields = 1 << 18,
};
Q_DECLARE_FLAGS(TDatasetEventSJw, TDatasetEventJw)
Q_DECLARE_OPERATORS_FOR_FLAGS(TDatasetEventSJw)
TDatasetEventSJw TodosLosEventos();

enum TAffectRecords { arCurrent, arFiltered, arAll, arAllChapters };

class TCustomClientDatasetJW : public TCustomADODataSet {
    friend class TDataSetFieldJw;

public:
    TCustomClientDatasetJW();
    ~TCustomClientDatasetJW() override;

    // The recordset shown; giving one while open reopens the dataset over it (nullptr closes it).
    std::shared_ptr<db::Recordset> Recordset() const { return FRecordset; }
    void SetRecordset(std::shared_ptr<db::Recordset> aRecordset);
    // An empty recordset from the field definitions (from the persistent fields when there are none), opened.
    void CreateDataSet();

    void SetActive(bool v) override;

    // --- Master and details ------------------------------------------------------------------------------------
    TDataSetFieldJw* DataSetField() const { return FDataSetField; }
    void SetDataSetField(TDataSetFieldJw* aCampo);
    bool IsDetail() const { return FDataSetField != nullptr; }
    TClientDatasetJW* MasterDataSet() const;
    TCustomClientDatasetJW* MasterClientDataSet() const;
    bool IsMaster() const;
    int DetailCount() const;
    TCustomClientDatasetJW* GetDetailDataset(int aIndice) const;
    void ClearDatasetFieldInDetails();
    void RestoreDatasetFieldInDetails();
    // Marks the current record modified, putting a browsing dataset into editing first.
    void MarcarModificado();

    // --- Values, bookmarks and searching -----------------------------------------------------------------------
    void SaveBookmarkJW();
    bool GotoBookmarkJW();
    const TBookmarkJW* BookMarkJW() const { return FBookMarkJW.get(); }
    bool Locate(const QString& keyFields, const Variant& keyValues, TLocateOptions options = {}) override;
    Variant Lookup(const QString& keyFields, const Variant& keyValues, const QString& resultFields) override;
    int RecordCount() const override;
    bool isEmptryJw() const { return Bof() && Eof(); }
    bool RecnoMayor0() const;
    bool Recnoigual0() const;
    bool RecnoMenor0() const;
    // Puts the recordset on the current record's row; false when the record has none (not posted yet).
    bool SituarRecordset() const;
    // The recordset status of the current record's row (0 without one).
    int RecordStatusJw() const;
    // The fields written since the record was started, in the order of their first write.
    const std::vector<TField*>& ModifiedFields() const { return FModifiedFields; }

    void SetFieldValue(TField* field, const Variant& v) override;

protected:
    void InternalInitFieldDefs() override;
    void InternalOpen() override;
    void InternalClose() override;
    void InternalRefresh() override;
    void InternalPost() override;
    void InternalDelete() override;
    void InternalInitRecord() override;
    Variant FetchedValue(const TField* field, const Variant& value) const override;
    // Writes a value into the record being edited without checks or events, as a written field.
    void AsignarInterno(TField* aCampo, const Variant& aValor);

    // Whether a dispatcher raises its event (TClientDatasetJW switches them).
    virtual bool EventEnabled(TDatasetEventJw) const { return true; }

    void DoBeforeOpen() override;
    void DoAfterOpen() override;
    void DoBeforeClose() override;
    void DoAfterClose() override;
    void DoBeforeInsert() override;
    void DoAfterInsert() override;
    void DoBeforeEdit() override;
    void DoAfterEdit() override;
    void DoBeforePost() override;
    void DoAfterPost() override;
    void DoBeforeCancel() override;
    void DoAfterCancel() override;
    void DoBeforeDelete() override;
    void DoAfterDelete() override;
    void DoBeforeScroll() override;
    void DoAfterScroll() override;
    void DoBeforeRefresh() override;
    void DoAfterRefresh() override;
    void DoOnCalcFields() override;

    // Reads the records again from the recordset (the current record kept when it is still there).
    void ReleerRegistros();
    // The nested datasets follow the current record.
    void SincronizarDetalles();
    // The dataset follows its master's current record.
    virtual void MasterScrolled();
    bool FopenInProgres = false;

private:
    void LeerDefiniciones();
    void CrearCampos();
    void CargarFilas();
    void EnviarCampos();
    std::shared_ptr<db::Recordset> RecordsetDelMaestro() const;

    bool FDetailsCleared = false;
    std::vector<TCustomClientDatasetJW*> FListDetailsInactive;
    TDataSetFieldJw* FSaveDataSetField = nullptr;
    std::unique_ptr<TBookmarkJW> FBookMarkJW;
    std::vector<TField*> FModifiedFields;

    TDataSetFieldJw* FDataSetField = nullptr;
    std::shared_ptr<db::Recordset> FRecordset;
    std::vector<int> FColumnaDeDefinicion;  // recordset column of each field definition
    std::vector<int> FAtributos;            // and its attributes
    bool FCamposPropios = false;            // the fields were made here when the dataset opened
    quint64 FClaveInsertada = 0;
};

class TClientDatasetJW : public TCustomClientDatasetJW {
public:
    TClientDatasetJW();

    bool _CanCopyRecord = true;
    int PageNum = 0;
    bool _WithID = false;
    bool _CanEdit = true;
    bool _CanInsert = true;
    bool _CanDelete = true;
    std::function<void(TClientDatasetJW*)> _OnRequireID;

    bool CanModify() const override { return FCanModify && TCustomClientDatasetJW::CanModify(); }
    void SetCanModify(bool v) { FCanModify = v; }
    const QString& _IDFieldName() const { return FIDFieldName; }
    void Set_IDFieldName(const QString& v);
    const QString& _TableName() const { return FTableName; }
    void Set_TableName(const QString& v);
    bool NeedApply() const { return FNeedApply; }
    void SetNeedApply(bool v) { FNeedApply = v; }
    int LastFalseID() const { return FLastFalseID; }
    TDataSetState StateJw() const;

    TDatasetEventSJw DatasetEventSJW() const { return FDatasetEventSJW; }
    void SetDatasetEventSJW(TDatasetEventSJw v) { FDatasetEventSJW = v; }
    // Makes aExcept the set of raised events and answers the previous set.
    TDatasetEventSJw DisableAllEvents(TDatasetEventSJw aExcept);
    bool FieldIsAncestorLinkField(const QString& aFieldName) const;

    void PostAll();
    void PostAllWhenMove();
    void ResyncAll();
    void CancelAll(TAffectRecords aAffectRecords);
    void CancelBatchJW(TAffectRecords aAffectRecords);

    void SetActive(bool v) override;

protected:
    bool EventEnabled(TDatasetEventJw e) const override { return FDatasetEventSJW.testFlag(e); }
    void DoBeforeInsert() override;
    void DoAfterInsert() override;
    void DoBeforeEdit() override;
    void DoBeforeDelete() override;
    void DoAfterPost() override;
    void DoAfterDelete() override;
    void DoBeforeOpen() override;
    void MasterScrolled() override;

private:
    // A detail's change counts as a change of its master's record.
    void MarcarMaestroModificado();
    void AsignarIdentificador();

    bool FCanModify = true;
    QString FIDFieldName;
    int FLastFalseID = 0;
    bool FNeedApply = false;
    QString FTableName;
    TDatasetEventSJw FDatasetEventSJW = TodosLosEventos();
};
