/*
 * Ties the colour combo to a dataset field through a data link whose callbacks run in both
 * directions. Changes in the data reach MostrarCampo, which shows the field; user changes reach
 * Change or Click, which write the combo's number back through OnUpdateData.
 */
#include "controls/DBCombosJW.h"

#include "controls/core/UEZelvoControl.h"

#include <QAbstractItemView>

TDBColorComboBoxJW::TDBColorComboBoxJW(QWidget* parent) : TColorComboBoxJW(parent)
{
    FDataLink.OnActiveChange = [this] {
        TField* f = Field();
        if (!f)
            return;
        const TFieldType t = f->DataType();
        // Float columns pass too; the number is still written as a large integer.
        if (t != ftSmallint && t != ftInteger && t != ftWord && t != ftFloat)
            throw EZelvoControl(0,
                                QStringLiteral("TDBButtonColorJw.DataField can only be connected to columns of type "
                                               "Integer"),
                                QString());
    };
    FDataLink.OnDataChange = [this] { MostrarCampo(); };
    FDataLink.OnUpdateData = [this] {
        if (Field())
            Field()->SetAsLargeInt(ColorValue());
    };
}

// Unties the link while the combo is still whole, because the callbacks capture this.
TDBColorComboBoxJW::~TDBColorComboBoxJW() { FDataLink.SetDataSource(nullptr); }

void TDBColorComboBoxJW::SetDataSource(TDataSource* v)
{
    FDataLink.SetDataSource(v);
    MostrarCampo();
}

void TDBColorComboBoxJW::MostrarCampo()
{
    // An open list is left alone, so a data change does not move the row under the user.
    if (view()->isVisible())
        return;
    TField* f = Field();
    // While this is set, Change() runs only the base version and does not put the dataset into
    // edit state.
    FMostrando = true;
    try {
        SetColorValue(!f ? 0xFFFFFF : f->IsNull() ? 0 : f->AsLargeInt());
    } catch (...) {
        // If the field cannot be read, black is shown and the flag is cleared before the error
        // goes on.
        SetColorValue(0);
        FMostrando = false;
        throw;
    }
    FMostrando = false;
    update();
}

void TDBColorComboBoxJW::Change()
{
    if (FMostrando || !Field()) {
        TColorComboBoxJW::Change();
        return;
    }
    FDataLink.Edit();
    // The base must store the new number before UpdateRecord, since OnUpdateData writes
    // ColorValue().
    TColorComboBoxJW::Change();
    FDataLink.SetModified();
    FDataLink.UpdateRecord();
}

void TDBColorComboBoxJW::Click()
{
    if (Field() && FDataLink.CanModify())
        FDataLink.Edit();
    // OnChange and OnClick handlers run in here, before the field is written.
    TColorComboBoxJW::Click();
    if (Field()) {
        FDataLink.SetModified();
        FDataLink.UpdateRecord();
    }
}
