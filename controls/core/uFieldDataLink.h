#pragma once
// TFieldDataLink: the link of a single-field control with its data source. It finds the field by name while the
// dataset is open, tells the control when the field's value should be shown again (OnDataChange), when the dataset
// enters or leaves editing (OnEditingChange) and when the control's text must be written (OnUpdateData, only when
// the control marked itself Modified).

#include "platform/dataset/DataSet.h"

#include <functional>

class TFieldDataLink : public TDataLink {
public:
    QString FieldName() const { return FFieldName; }
    void SetFieldName(const QString& v);
    TField* Field() const { return FField; }
    // The control may write the field now: the link and the field are writable.
    bool CanModify() const;
    bool Modified() const { return FModified; }
    void SetModified(bool v = true) { FModified = v; }
    // The field's value shown again, the control's pending change dropped.
    void Reset();

    std::function<void()> OnDataChange;
    std::function<void()> OnEditingChange;
    std::function<void()> OnUpdateData;
    std::function<void()> OnActiveChange;

protected:
    void ActiveChanged() override;
    void LayoutChanged() override;
    void RecordChanged(TField* aField) override;
    void EditingChanged() override;
    void UpdateData() override;

private:
    void BuscarCampo();
    QString FFieldName;
    TField* FField = nullptr;
    bool FModified = false;
};
