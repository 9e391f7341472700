#pragma once
// The interfaces through which forms hold the touch lists: IItemGrid (a list of records picked by a tap) and
// ICardGrid (the card layout). Forms keep a std::shared_ptr to the interface, never the class.

#include "controls/core/uSelectableItemListViewReglas.h"
#include "platform/rtl/Variant.h"

#include <QColor>
#include <QFont>
#include <QHash>
#include <QList>
#include <QRect>
#include <QString>
#include <QStringList>

#include <functional>

class QAbstractItemView;
class QLabel;
class QObject;
class QPainter;
class QWidget;
class TDataSource;

using TNotifyEvent = std::function<void(QObject* Sender)>;
using TSelectingItem = std::function<void(const QString& KeyValue, bool Selected, bool& Accept)>;
using TItemSelectedEx = std::function<void(const QString& KeyValue, bool Selected)>;
using TKeyValueEvent = std::function<void(const QString& KeyValue)>;
using TOnSelectAlphaNumericScrollbarItem = std::function<void(const QString& Text, bool& ADone)>;
// A key reaching the list: the key code, its text and modifiers; setting Handled keeps the list from acting on it.
using TKeyEvent = std::function<void(int Key, const QString& Text, Qt::KeyboardModifiers Shift, bool& Handled)>;
// A record's filter: false hides it.
using TFilterRecordEvent = std::function<bool(int Registro)>;
// The drawing of one cell: the record, the field, the cell; the brush and the text colour may be changed.
using TDrawCellEvent = std::function<void(QPainter& Canvas, const QRect& Cell, int Registro, const QString& Campo,
                                          QColor& Brush, QColor& Font)>;
// The text shown for a field of a record.
using TGetDisplayTextEvent = std::function<void(int Registro, QString& Text)>;

// A style of the list: background colour, font and text colour.
struct TEstiloLista {
    QColor Color;
    QFont Font;
    QColor TextColor;
};

struct TLinkItem {
    QString FieldName;
    TNotifyEvent OnStartClick;
};

class IItemGrid {
public:
    virtual ~IItemGrid() = default;

    virtual TDataSource* Databinding() const = 0;
    virtual void SetDatabinding(TDataSource* v) = 0;
    virtual QString keyField() const = 0;
    virtual void SetkeyField(const QString& v) = 0;
    virtual void Fields(const QStringList& aCampos) = 0;
    virtual QWidget* Parent() const = 0;
    virtual void SetParent(QWidget* v) = 0;
    virtual void SetFocus() = 0;
    virtual void SetOnFilterRecord(TFilterRecordEvent v) = 0;
    virtual QAbstractItemView* InnerControl() const = 0;
    virtual int IndiceItemPorCampo(const QString& aCampo) const = 0;
    virtual int TabOrderControl() const = 0;
    virtual void SetTabOrderControl(int v) = 0;
    virtual QString KeyValue() const = 0;
    virtual void SetKeyValue(const QString& v) = 0;
    virtual void SetBackgroundBitmap(QLabel* v) = 0;
    virtual void SetOnItemSelected(TNotifyEvent v) = 0;
    virtual void SetOnCustomDrawCell(TDrawCellEvent v) = 0;
    virtual void SetContentFont(const QFont& v) = 0;
    virtual QFont ContentFont() const = 0;
    virtual int DefaultCellHeight() const = 0;
    virtual void SetDefaultCellHeight(int v) = 0;
    virtual bool ShowcheckColumn() const = 0;
    virtual void SetShowcheckColumn(bool v) = 0;
    virtual bool UseVisualIdSearch() const = 0;
    virtual void SetUseVisualIdSearch(bool v) = 0;
    virtual bool MultiSelect() const = 0;
    virtual void SetMultiSelect(bool v) = 0;
    virtual void DeselectAll() = 0;
    virtual TSelectingItem OnSelectingItem() const = 0;
    virtual void SetOnSelectingItem(TSelectingItem v) = 0;
    virtual void GoToFirst() = 0;
    virtual void GotoNext() = 0;
    virtual void GotoPrevious() = 0;
    virtual void SelectFirstItem(bool ForceSelection) = 0;
    virtual void SelectLastItem() = 0;
    virtual bool CheckFirstItemIfUnique() = 0;
    virtual void SetGetDisplayText(const QString& FieldName, TGetDisplayTextEvent OnGetDisplayText) = 0;
    virtual void StyleForColumnByName(const QString& AFieldName, const TEstiloLista& AStyle) = 0;
    virtual void AddItemCellHeight(const QString& AFieldName, int AHeight) = 0;
    virtual QString HintFieldName() const = 0;
    virtual void ApplyHeightBestFit(QWidget* AContainer, int MaxRowsCount, int HeightIncrement) = 0;
    virtual void SetHintFieldName(const QString& v) = 0;
    virtual void AjustarAnchoAlTexto() = 0;
    virtual QString TextWidthColumn() const = 0;
    virtual void SetTextWidthColumn(const QString& v) = 0;
    virtual void SetExternalDrawCell(TDrawCellEvent v) = 0;
    virtual void SelectItem(int AItemIndex) = 0;
    virtual void SetExternalOnEnter(TNotifyEvent v) = 0;
    virtual void SetExternalOnExit(TNotifyEvent v) = 0;
    virtual QString SearchField() const = 0;
    virtual void SetSearchField(const QString& v) = 0;
    virtual bool AutoAdjustCellHeight() const = 0;
    virtual void SetAutoAdjustCellHeight(bool v) = 0;
    virtual void AddSelectedItem(const QString& KeyValue) = 0;
    virtual void AddSelectedItems(const QStringList& List) = 0;
    virtual void ClearAlphaNumericScrollBar() = 0;
    virtual void FixCarWithGrid() = 0;
    virtual void GetSelectedItems(QStringList& List) const = 0;
    virtual void SetEditFields(const QStringList& aCampos) = 0;
    virtual int FocusedRecordIndex() const = 0;
    virtual void SetFocusedRecordIndex(int v) = 0;
    virtual TItemSelectedEx OnItemSelectedEx() const = 0;
    virtual void SetOnItemSelectedEx(TItemSelectedEx v) = 0;
    virtual void SetAlphaNumericSearchField(const QString& v) = 0;
    virtual int RecordCount() const = 0;
    virtual void SetOnItemDblClick(TKeyValueEvent v) = 0;
    virtual bool IsFocused() const = 0;
    virtual Variant GetFieldValue(const QString& AFieldName, bool UseFocusedRecord) const = 0;
    virtual void SetAutoWidth(bool v) = 0;
    virtual bool TabStop() const = 0;
    virtual void SetTabStop(bool v) = 0;
    virtual int TopItemIndex() const = 0;
    virtual void SetTopItemIndex(int v) = 0;
    virtual void Refresh() = 0;
    virtual void SelectAll() = 0;
    virtual void Clear() = 0;
    virtual bool IsSelectedItem(const QString& AKey) const = 0;
    virtual void SetStyleSelection(const QColor& v) = 0;
    virtual void CreateButtonScroll() = 0;
    virtual bool UseFontColorContrast() const = 0;
    virtual void SetUseFontColorContrast(bool v) = 0;
    virtual void SetOnFocusedItemChange(TKeyValueEvent v) = 0;
    virtual void SetOnKeyPressEvent(TKeyEvent v) = 0;
    virtual void SetFilterFields(const QStringList& aCampos) = 0;
    virtual double SumFieldValues(const QString& AFieldName, bool OnlyChecked) const = 0;
    virtual void SetFilter(const QString& Value) = 0;
    virtual void SetGroupField(const QString& Value) = 0;
    virtual void ApplyBestFit() = 0;
    virtual void ClearGroupFields() = 0;
    virtual void ClearLinkFields() = 0;
    virtual void AddLinkFields(const QString& AFieldName, TNotifyEvent OnStartClick) = 0;
    virtual void SetOnSelectAlphaNumericScrollbarItem(TOnSelectAlphaNumericScrollbarItem v) = 0;
    virtual TEstiloLista ContentStyle() const = 0;
    virtual bool FocusRecord(const QString& KeyValue) = 0;
    virtual QString NoDataToDisplayInfoText() const = 0;
    virtual void SetNoDataToDisplayInfoText(const QString& v) = 0;
    virtual void SetOnKeyDownEvent(TKeyEvent v) = 0;
    virtual QStringList GetCheckedItems() const = 0;
    virtual bool FocusedRecordIsChecked() const = 0;
    virtual QStringList Collect(const QStringList& aCampos, const QList<Variant>& Values,
                                TRecordType RecordType) const = 0;
    virtual void InvertSelectedItem() = 0;
};

class ICardGrid : public virtual IItemGrid {
public:
    virtual void SetFieldPosition(const QString& FieldName, bool BeginsLayer, int IndexInLayer, int LayerIndex) = 0;
    virtual void SetCardWidth(int v) = 0;
    virtual int GetCardWidth() const = 0;
    virtual int CardIndent() const = 0;
    virtual int CellItemMaxLineCount() const = 0;
    virtual void SetCardIndent(int v) = 0;
    virtual void SetCellItemMaxLineCount(int v) = 0;
    virtual void ShowFieldCaptions(const QStringList& aCampos) = 0;
    virtual void SetLabeledFieldsByDBFieldName(const QHash<QString, QString>& Value) = 0;
    virtual void SetBorderColor(const QColor& v) = 0;
    virtual QColor BorderColor() const = 0;
};
