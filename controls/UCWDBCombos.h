#pragma once
// TDBLookupComboBoxJw (below): the lookup combo.
//
// TDBComboBoxJw: the data-aware type-ahead combo. It shows its field: the item whose stored value (Values[i], or
// the item's text when Values has no entry i) equals the field's text, or, when none does, the field's text
// itself. Typing and choosing put the dataset into edit state; leaving the control writes the chosen item's stored
// value (an empty text writes Null); Escape puts the field's value back.

#include "controls/UCWCombo.h"
#include "controls/core/UCWDBCombosReglas.h"
#include "controls/core/UGeneral.h"
#include "controls/core/uFieldDataLink.h"

#include "controls/uArrastreTexto.h"

#include <QFrame>
#include <QLineEdit>
#include <QStringList>
#include <functional>
#include <memory>

class DatasetTableModel;
class QTableView;
class QToolButton;

class TDBComboBoxJw : public TComboBoxJw {
    Q_OBJECT
public:
    explicit TDBComboBoxJw(QWidget* parent = nullptr);
    ~TDBComboBoxJw() override;

    TDataSource* DataSource() const { return FDataLink.DataSource(); }
    void SetDataSource(TDataSource* v);
    QString DataField() const { return FDataLink.FieldName(); }
    void SetDataField(const QString& v);
    TField* Field() const { return FDataLink.Field(); }
    bool ReadOnly() const { return FDataLink.ReadOnly(); }
    void SetReadOnly(bool v) { FDataLink.SetReadOnly(v); }
    // The stored values, parallel to the items.
    QStringList Values() const { return FValues; }
    void SetValues(const QStringList& v);
    void SetItems(const QStringList& v);
    // The stored value now shown.
    QString Value() const { return FValue; }
    void SetValue(const QString& v);
    // The stored value of item i (the current text for -1).
    QString ValorDeItem(int i) const;

protected:
    void Click() override;
    void Change() override;
    bool Tecla(QKeyEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;

private:
    void MostrarCampo();
    void EscribirCampo();
    TFieldDataLink FDataLink;
    QStringList FValues;
    QString FValue;
    QString OldText;
    bool FInSetValue = false;
};

class TDBLookupComboBoxJw;

// The lookup combo's link with its bound data source: the field's notices, and every record change with the field
// that changed (the combo follows the key field, which in lookup mode is not the bound field).
class TDataSourceLinkJW : public TFieldDataLink {
public:
    std::function<void(TField* aField)> OnRecordChanged;

protected:
    void RecordChanged(TField* aField) override
    {
        TFieldDataLink::RecordChanged(aField);
        if (OnRecordChanged)
            OnRecordChanged(aField);
    }
};

// The drop-down list of the lookup combo: the list dataset's rows in a pop-up window.
class TPopupDataListJW : public QFrame {
    Q_OBJECT
public:
    explicit TPopupDataListJW(TDBLookupComboBoxJw* aCombo);
    QTableView* Vista() const { return FVista; }
    DatasetTableModel* Modelo() const { return FModelo; }
    int FilaActual() const;
    void SetFilaActual(int aFila);

protected:
    bool eventFilter(QObject* o, QEvent* e) override;
    void hideEvent(QHideEvent* e) override;

private:
    TDBLookupComboBoxJw* FCombo;
    QTableView* FVista;
    DatasetTableModel* FModelo;
};

// TDBLookupComboBoxJw: an edit with a drop button whose list shows the rows of ListSource's dataset; picking a row
// by mouse, arrows or typing the beginning of the searched column (ListFieldIndex) sets KeyValue and, when bound
// (DataSource, DataField), writes it into the field. The text shows the column ListFieldDisplayIndex of the chosen
// row. Enter and Escape close an open list (accepting or not) and never reach the form's buttons.
//
// Lookup mode: bound to a lookup field, the combo lists the field's lookup dataset by its lookup key and writes the
// key into the bound dataset's key field; KeyField and ListSource then read empty and cannot be set. A bound
// dataset reached from ListSource (itself or through its masters) is refused ("Circular datalinks are not
// allowed"). A text dropped on the combo (bound, auto-edit, not read-only) is searched whole, as is a pasted one; a
// press on the button drops the list, and dragging into it and releasing there picks the row under the mouse.
class TDBLookupComboBoxJw : public QLineEdit {
    Q_OBJECT
    Q_PROPERTY(bool ListVisible READ ListVisible)
public:
    using TNotifyEvent = std::function<void(QObject* Sender)>;
    using TKeyValueAcceptedEx = std::function<void(QObject* Sender, const QString& OldText, const QString& Text)>;
    using TOnNewkeyValue = std::function<void(QObject* Sender, const QString& text, bool& accept)>;

    explicit TDBLookupComboBoxJw(QWidget* parent = nullptr);
    ~TDBLookupComboBoxJw() override;

    TDataSource* DataSource() const { return FDataLink.DataSource(); }
    void SetDataSource(TDataSource* v);
    QString DataField() const { return FDataLink.FieldName(); }
    void SetDataField(const QString& v);
    TField* Field() const { return FDataLink.Field(); }
    TDataSource* ListSource() const;
    void SetListSource(TDataSource* v);
    QString KeyField() const { return FLookupMode ? QString() : FKeyFieldName; }
    void SetKeyField(const QString& v);
    QString ListField() const { return FListFieldName; }
    void SetListField(const QString& v);
    int ListFieldIndex() const { return FListFieldIndex; }
    void SetListFieldIndex(int v);
    int ListFieldDisplayIndex() const { return FListFieldDisplayIndex; }
    void SetListFieldDisplayIndex(int v) { FListFieldDisplayIndex = v; }
    int DropDownRows() const { return FDropDownRows; }
    void SetDropDownRows(int v) { FDropDownRows = v; }
    int DropDownWidth() const { return FDropDownWidth; }
    void SetDropDownWidth(int v) { FDropDownWidth = v; }
    TDropDownAlign DropDownAlign() const { return FDropDownAlign; }
    void SetDropDownAlign(TDropDownAlign v) { FDropDownAlign = v; }
    TDropdownPosition DropDownPosition() const { return FDropDownPosition; }
    void SetDropDownPosition(TDropdownPosition v) { FDropDownPosition = v; }
    TLinkStyle LinkStyle() const { return FLinkStyle; }
    void SetLinkStyle(TLinkStyle v) { FLinkStyle = v; }
    bool ReadOnly() const { return FDataLink.ReadOnly(); }
    void SetReadOnly(bool v);
    bool CaseInsensitive = true;
    // The usable height leaves out the taskbar (the screen's available area) instead of the whole screen.
    bool CheckTaskBarPopUp = false;
    bool LookupMode() const { return FLookupMode; }
    // The field that receives the key: the bound field, or in lookup mode the bound dataset's key field.
    TField* MasterField() const;
    // The drop events a form may set (OnDragOver decides the acceptance; OnDragDrop replaces the own drop).
    TEventosArrastre Arrastre;

    Variant KeyValue() const { return FKeyValue; }
    virtual void SetKeyValue(const Variant& v);
    bool ListVisible() const { return FListVisible; }
    bool ListActive() const { return FListActive; }
    TPopupDataListJW* DataList() const { return FDataList; }
    // The text of the last search step.
    QString EditText() const { return FEditText; }

    virtual void DropDown();
    virtual void CloseUp(bool Accept, bool ViaMouse = false);

    TNotifyEvent OnKeyValueAccepted;
    TKeyValueAcceptedEx OnKeyValueAcceptedEx;
    TOnNewkeyValue OnNewKeyValue;
    TNotifyEvent OnClick;
    TNotifyEvent OnCloseUp;
    TNotifyEvent OnDropDown;
    TNotifyEvent OnBeforeDropDown;
    TNotifyEvent OnButtonClick;
    TNotifyEvent OnKeyPressLookup;

protected:
    virtual void KeyValueChanged();
    virtual void UpdateListFields();
    // A key the incremental search sees (the character, or 8, 13, 22, 27).
    virtual void ProcessSearchKey(QChar Key);
    // Empty hook before a new value.
    virtual void AntesDeNuevoValor() {}
    bool event(QEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void dragEnterEvent(QDragEnterEvent* e) override;
    void dragMoveEvent(QDragMoveEvent* e) override;
    void dropEvent(QDropEvent* e) override;
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    friend class TPopupDataListJW;
    class TListLink;
    bool PuedeModificar() const;
    bool Localizar();
    void SeleccionarClave(const Variant& v);
    QString TextoMostrado();
    // A key of the edit or of the open list: true when handled (consumed).
    bool Tecla(QKeyEvent* e, bool aDesdeLista);
    void Buscar(QChar aTecla);
    void EmpezarBusqueda(QChar aTecla);
    void ResolverCampoDatos();
    void VerificarCircular() const;
    bool AceptaSoltar() const;
    // The button was pressed: the list drops and the mouse is followed until released.
    void BotonPresionado();

    TDataSourceLinkJW FDataLink;
    std::unique_ptr<TDataSource> FLookupSource;
    bool FLookupMode = false;
    bool FTracking = false;
    TArrastreTexto FArrastre{this, TClaseArrastre::MaskEdit};
    std::unique_ptr<TListLink> FListLink;
    QString FKeyFieldName;
    QString FListFieldName;
    int FListFieldIndex = 0;
    int FListFieldDisplayIndex = 0;
    TField* FKeyField = nullptr;
    TField* FListField = nullptr;
    QList<TField*> FListFields;
    Variant FKeyValue = Variant::Null();
    Variant FOldKeyValue = Variant::Null();
    bool FListActive = false;
    bool FListVisible = false;
    bool FSearching = false;
    bool FCerrando = false;
    QString FEditText;
    int FDropDownRows = 7;
    int FDropDownWidth = 0;
    TDropDownAlign FDropDownAlign = daLeft;
    TDropdownPosition FDropDownPosition = dpDown;
    TLinkStyle FLinkStyle = lsNormal;
    TPopupDataListJW* FDataList = nullptr;
    QToolButton* FBoton = nullptr;
};
