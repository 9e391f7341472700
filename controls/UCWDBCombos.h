#pragma once
// TDBComboBoxJw: the data-aware type-ahead combo. It shows its field: the item whose stored value (Values[i], or
// the item's text when Values has no entry i) equals the field's text, or, when none does, the field's text
// itself. Typing and choosing put the dataset into edit state; leaving the control writes the chosen item's stored
// value (an empty text writes Null); Escape puts the field's value back.

#include "controls/UCWCombo.h"
#include "controls/core/uFieldDataLink.h"

#include <QStringList>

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
