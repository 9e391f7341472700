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
    void SetDataField(const QString& v) { FDataLink.SetFieldName(v); }
    TField* Field() const { return FDataLink.Field(); }
    TDataSource* ListSource() const;
    void SetListSource(TDataSource* v);
    QString KeyField() const { return FKeyFieldName; }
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

    TFieldDataLink FDataLink;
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
