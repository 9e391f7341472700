#pragma once
// TDBColorComboBoxJW: the colour combo bound to an integer column (the colour as 0xBBGGRR). No field shows white,
// a Null field black. Choosing a colour puts the dataset into edit state and writes the field at once. A column
// that is not an integer is refused when the dataset opens.

#include "controls/CombosJW.h"
#include "controls/core/uFieldDataLink.h"

class TDBColorComboBoxJW : public TColorComboBoxJW {
    Q_OBJECT
public:
    explicit TDBColorComboBoxJW(QWidget* parent = nullptr);
    ~TDBColorComboBoxJW() override;

    TDataSource* DataSource() const { return FDataLink.DataSource(); }
    void SetDataSource(TDataSource* v);
    QString DataField() const { return FDataLink.FieldName(); }
    void SetDataField(const QString& v) { FDataLink.SetFieldName(v); }
    TField* Field() const { return FDataLink.Field(); }
    bool ReadOnly() const { return FDataLink.ReadOnly(); }
    void SetReadOnly(bool v) { FDataLink.SetReadOnly(v); }

protected:
    void Change() override;
    void Click() override;

private:
    void MostrarCampo();
    TFieldDataLink FDataLink;
    bool FMostrando = false;
};
