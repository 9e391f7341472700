#include "controls/core/uFieldDataLink.h"

void TFieldDataLink::SetFieldName(const QString& v)
{
    if (v == FFieldName)
        return;
    FFieldName = v;
    BuscarCampo();
    RecordChanged(nullptr);
}

void TFieldDataLink::BuscarCampo()
{
    TDataSet* ds = DataSet();
    FField = Active() && ds && !FFieldName.isEmpty() ? ds->FindField(FFieldName) : nullptr;
}

bool TFieldDataLink::CanModify() const { return !ReadOnly() && FField && FField->CanModify(); }

void TFieldDataLink::Reset() { RecordChanged(nullptr); }

void TFieldDataLink::ActiveChanged()
{
    BuscarCampo();
    if (OnActiveChange)
        OnActiveChange();
    RecordChanged(nullptr);
}

void TFieldDataLink::LayoutChanged()
{
    BuscarCampo();
    RecordChanged(nullptr);
}

void TFieldDataLink::RecordChanged(TField* aField)
{
    if (aField && aField != FField)
        return;
    FModified = false;
    if (OnDataChange)
        OnDataChange();
}

void TFieldDataLink::EditingChanged()
{
    if (OnEditingChange)
        OnEditingChange();
}

void TFieldDataLink::UpdateData()
{
    if (!FModified || !FField)
        return;
    if (OnUpdateData)
        OnUpdateData();
    FModified = false;
}
