#pragma once
// TSelectableItemListView: a touch list of records over a data source. It shows the fields a form names and lets the
// user pick one record (single mode) or check several (multiple mode) with a tap, Space, Enter or Shift+arrow; the
// choice is read as key values of a key field. It also offers a letter bar to jump, page-scroll buttons, a text
// filter over chosen fields, a hint field and per-field cell heights.
//
// The selection is a check mark per record (TSeleccionLista), never written to the dataset. The view is made by a
// descendant (the card list); the records come through the library's table model and a filter proxy. Forms create
// a list with Create<T>(Owner) and hold its interface.
//
// Items: 0 is the check item, 1 the ordinal item (the record index + 1), then one per dataset field, shown only for
// the names of Fields.

#include "controls/uISelectableItemListView.h"

#include <QAbstractItemView>
#include <QObject>
#include <QPointer>
#include <QSortFilterProxyModel>

#include <memory>
#include <optional>
#include <vector>

class DatasetTableModel;
class QAction;
#include <QPushButton>
class TAlphaNumericScrollbar;
class TCustomGridScrollWrapper;
class TField;

// The list's filter over the table model: the record filter of the form, then the text filter.
class TFiltroRegistros : public QSortFilterProxyModel {
    Q_OBJECT
public:
    using QSortFilterProxyModel::QSortFilterProxyModel;
    std::function<bool(int Registro)> Acepta;
    void Reaplicar() { invalidateFilter(); }

protected:
    bool filterAcceptsRow(int source_row, const QModelIndex& source_parent) const override;
};

// One item of the view.
struct TItemLista {
    QString Campo;  // the field (empty for the check and ordinal items)
    bool Visible = false;
    bool MostrarCaption = false;
    QString Caption;
    bool Enfocable = false;
    bool Derecha = false;  // value aligned right
    TGetDisplayTextEvent DisplayText;
    std::optional<TEstiloLista> Estilo;
    bool ComienzaCapa = false;
    int IndiceEnCapa = 0;
    int Capa = 0;
};

class TSelectableItemListView : public QObject, public virtual IItemGrid {
    Q_OBJECT
public:
    // Makes a list of class T; its view belongs to Owner.
    template <class T> static std::shared_ptr<T> Create(QWidget* Owner)
    {
        std::shared_ptr<T> lista(new T(Owner));
        lista->Construir();
        return lista;
    }
    ~TSelectableItemListView() override;

    // IItemGrid
    TDataSource* Databinding() const override { return FDataSource; }
    void SetDatabinding(TDataSource* v) override;
    QString keyField() const override { return FkeyField; }
    void SetkeyField(const QString& v) override;
    void Fields(const QStringList& aCampos) override;
    QWidget* Parent() const override;
    void SetParent(QWidget* v) override;
    void SetFocus() override;
    void SetOnFilterRecord(TFilterRecordEvent v) override;
    QAbstractItemView* InnerControl() const override { return FGrid; }
    int IndiceItemPorCampo(const QString& aCampo) const override;
    int TabOrderControl() const override { return FTabOrder; }
    void SetTabOrderControl(int v) override { FTabOrder = v; }
    QString KeyValue() const override { return FSeleccion.KeyValue(); }
    void SetKeyValue(const QString& v) override;
    void SetBackgroundBitmap(QLabel* v) override { (void)v; }
    void SetOnItemSelected(TNotifyEvent v) override { FOnItemSelected = std::move(v); }
    void SetOnCustomDrawCell(TDrawCellEvent v) override;
    void SetContentFont(const QFont& v) override;
    QFont ContentFont() const override { return FStyle4.Font; }
    int DefaultCellHeight() const override { return FDefaultCellHeight; }
    void SetDefaultCellHeight(int v) override;
    bool ShowcheckColumn() const override { return FShowcheckColumn; }
    void SetShowcheckColumn(bool v) override;
    bool UseVisualIdSearch() const override { return FUseVisualIdSearch; }
    void SetUseVisualIdSearch(bool v) override;
    bool MultiSelect() const override { return FSeleccion.MultiSelect(); }
    void SetMultiSelect(bool v) override;
    void DeselectAll() override;
    TSelectingItem OnSelectingItem() const override { return FSeleccion.OnSelectingItem; }
    void SetOnSelectingItem(TSelectingItem v) override { FSeleccion.OnSelectingItem = std::move(v); }
    void GoToFirst() override;
    void GotoNext() override;
    void GotoPrevious() override;
    void SelectFirstItem(bool ForceSelection) override;
    void SelectLastItem() override;
    bool CheckFirstItemIfUnique() override;
    void SetGetDisplayText(const QString& FieldName, TGetDisplayTextEvent OnGetDisplayText) override;
    void StyleForColumnByName(const QString& AFieldName, const TEstiloLista& AStyle) override;
    void AddItemCellHeight(const QString& AFieldName, int AHeight) override;
    QString HintFieldName() const override { return FHintFieldName; }
    void SetHintFieldName(const QString& v) override { FHintFieldName = v; }
    void AjustarAnchoAlTexto() override {}
    QString TextWidthColumn() const override { return FTextWidthColumn; }
    void SetTextWidthColumn(const QString& v) override { FTextWidthColumn = v; }
    void SetExternalDrawCell(TDrawCellEvent v) override { FExternalDrawCell = std::move(v); }
    void SelectItem(int AItemIndex) override;
    void SetExternalOnEnter(TNotifyEvent v) override { FExternalOnEnter = std::move(v); }
    void SetExternalOnExit(TNotifyEvent v) override { FExternalOnExit = std::move(v); }
    QString SearchField() const override { return FSearchField; }
    void SetSearchField(const QString& v) override { FSearchField = v; }
    bool AutoAdjustCellHeight() const override { return FAutoAdjustCellHeight; }
    void SetAutoAdjustCellHeight(bool v) override;
    void AddSelectedItem(const QString& KeyValue) override;
    void AddSelectedItems(const QStringList& List) override;
    void ClearAlphaNumericScrollBar() override;
    void FixCarWithGrid() override {}
    void GetSelectedItems(QStringList& List) const override { List << FSeleccion.GetSelectedItems(); }
    void SetEditFields(const QStringList& aCampos) override;
    int FocusedRecordIndex() const override;
    void SetFocusedRecordIndex(int v) override;
    TItemSelectedEx OnItemSelectedEx() const override { return FSeleccion.OnItemSelectedEx; }
    void SetOnItemSelectedEx(TItemSelectedEx v) override { FSeleccion.OnItemSelectedEx = std::move(v); }
    void SetAlphaNumericSearchField(const QString& v) override;
    int RecordCount() const override;
    void SetOnItemDblClick(TKeyValueEvent v) override { FOnItemDlbClick = std::move(v); }
    bool IsFocused() const override { return false; }
    Variant GetFieldValue(const QString& AFieldName, bool UseFocusedRecord) const override;
    void SetAutoWidth(bool v) override = 0;
    bool TabStop() const override;
    void SetTabStop(bool v) override;
    int TopItemIndex() const override { return 0; }
    void SetTopItemIndex(int v) override { (void)v; }
    void Refresh() override;
    void SelectAll() override;
    void Clear() override = 0;
    bool IsSelectedItem(const QString& AKey) const override { return FSeleccion.IsSelectedItem(AKey); }
    void SetStyleSelection(const QColor& v) override;
    void CreateButtonScroll() override;
    bool UseFontColorContrast() const override { return FUseFontColorContrast; }
    void SetUseFontColorContrast(bool v) override;
    void SetOnFocusedItemChange(TKeyValueEvent v) override { FOnFocusedItemChange = std::move(v); }
    void SetOnKeyPressEvent(TKeyEvent v) override { FOnKeyPress = std::move(v); }
    void SetFilterFields(const QStringList& aCampos) override { FFilterFields = aCampos; }
    double SumFieldValues(const QString& AFieldName, bool OnlyChecked) const override;
    void SetFilter(const QString& Value) override;
    void SetGroupField(const QString& Value) override { FGroupFieldsList << Value; }
    void ApplyBestFit() override;
    void ClearGroupFields() override { FGroupFieldsList.clear(); }
    void ClearLinkFields() override { FLinkFields.clear(); }
    void AddLinkFields(const QString& AFieldName, TNotifyEvent OnStartClick) override;
    void SetOnSelectAlphaNumericScrollbarItem(TOnSelectAlphaNumericScrollbarItem v) override;
    TEstiloLista ContentStyle() const override { return FStyle4; }
    bool FocusRecord(const QString& KeyValue) override;
    QString NoDataToDisplayInfoText() const override { return FNoDataText; }
    void SetNoDataToDisplayInfoText(const QString& v) override;
    void SetOnKeyDownEvent(TKeyEvent v) override { FOnKeyDown = std::move(v); }
    QStringList GetCheckedItems() const override { return FSeleccion.GetSelectedItems(); }
    bool FocusedRecordIsChecked() const override;
    QStringList Collect(const QStringList& aCampos, const QList<Variant>& Values,
                        TRecordType RecordType) const override;
    void InvertSelectedItem() override;

    // Also of the class.
    void DeleteSelectedItem(const QString& KeyValue) { FSeleccion.DeleteSelectedItem(KeyValue); }
    static bool SearchInArrayOfString(const QStringList& AFields, const QString& value);
    const QStringList& SelectedItemsList() const { return FSeleccion.SelectedItems(); }
    TMarca Marca(int aRegistro) const { return FSeleccion.Marca(aRegistro); }
    const std::vector<TItemLista>& Items() const { return FItems; }
    TFiltroRegistros* Filtro() const { return FFiltro; }
    DatasetTableModel* Modelo() const { return FModelo; }
    TAlphaNumericScrollbar* AlphaNumericScrollbar() const { return FAlphaNumericScrollbar.get(); }
    TCustomGridScrollWrapper* ScrollWrapper() const { return FScrollWrapper.get(); }
    QAction* ActScrollUp() const { return FActScrollUp.get(); }
    QAction* ActScrollDown() const { return FActScrollDown.get(); }
    // The cell's colours by the rules of the list: brush by the record's mark, then the caller's hook, then the text
    // colour by contrast.
    void ColoresCelda(QPainter& p, const QRect& aCelda, int aRegistro, const QString& aCampo, QColor& aBrush,
                      QColor& aFuente) const;
    // The height of a cell of item aItem.
    int AltoCelda(int aItem) const;
    int ItemsVisibles() const;
    // The text a record shows for a field.
    QString TextoCampo(int aRegistro, const QString& aCampo) const;
    QString ClaveDe(int aRegistro) const;
    // The record (dataset index) of a view row, and back.
    int RegistroDeFila(int aFila) const;
    int FilaDeRegistro(int aRegistro) const;

protected:
    explicit TSelectableItemListView(QWidget* Owner);
    void Construir();
    bool eventFilter(QObject* aObjeto, QEvent* aEvento) override;

    virtual QAbstractItemView* CrearVista(QWidget* Owner) = 0;
    virtual void AplicarMultiSelect() = 0;
    virtual void CrearItemsVisibles(const QStringList& aCampos) = 0;
    virtual void CambiarFoco(bool aFoco) { (void)aFoco; }
    virtual void ConfigurarGrilla();
    virtual void ConfigurarColumnaIdVisual();
    // The view shows the items again (sizes, texts).
    virtual void Repintar();

    void ReconstruirItems();
    void Reconstruir();
    void Seleccionar(int aRegistro);
    void Acomodar();
    void SaltarALetra(const QString& aLetra);
    // The incremental search over the search item (SearchField, else the first field shown).
    void BusquedaIncremental(const QString& aTexto);
    TField* Campo(const QString& aNombre) const;

    // The view and the records.
    QPointer<QAbstractItemView> FGrid;
    DatasetTableModel* FModelo = nullptr;
    TFiltroRegistros* FFiltro = nullptr;
    TDataSource* FDataSource = nullptr;
    TSeleccionLista FSeleccion;
    std::vector<TItemLista> FItems;

    TNotifyEvent FOnItemSelected;
    bool FAutoAdjustCellHeight = false;
    QStringList FItemsCellHeight;
    QString FHintFieldName;
    QString FAlphaNumericSearchField;
    QPointer<QPushButton> btnLeftScrollSectores;
    QPointer<QPushButton> btnRightScrollSectores;
    std::unique_ptr<QAction> FActScrollUp;
    std::unique_ptr<QAction> FActScrollDown;
    std::unique_ptr<TCustomGridScrollWrapper> FScrollWrapper;
    QStringList FFilterFields;
    QString FFiltroTexto;
    bool FFiltroActivo = false;
    TFilterRecordEvent FOnFilterRecord;
    bool FReturnSearch = false;
    QString FBusqueda;
    qint64 FUltimaTecla = -1000000;
    TDrawCellEvent FExternalDrawCell;
    TDrawCellEvent FCustomDrawCell;
    bool FUseFontColorContrast = true;
    bool FEditFields = false;
    int FTextWidth = 70;
    QString FTextWidthColumn;
    bool DefaultColumnsCreated = false;
    TEstiloLista FStyle1, FStyle2, FStyle3, FStyle4, FStyle5;
    std::optional<QColor> FStyleExternal;
    QStringList FFields;
    QStringList FFieldsEdit;
    QList<TLinkItem> FLinkFields;
    QString FkeyField;
    QString FSearchField;
    std::unique_ptr<TAlphaNumericScrollbar> FAlphaNumericScrollbar;
    TOnSelectAlphaNumericScrollbarItem FOnSelectAlphaNumericScrollbarItem;
    bool FShowcheckColumn = false;
    bool FUseVisualIdSearch = false;
    TNotifyEvent FExternalOnEnter;
    TNotifyEvent FExternalOnExit;
    TKeyValueEvent FOnItemDlbClick;
    TKeyValueEvent FOnFocusedItemChange;
    bool FAvisandoFoco = false;
    TKeyEvent FOnKeyPress;
    TKeyEvent FOnKeyDown;
    QStringList FGroupFieldsList;
    int FDefaultCellHeight = 30;
    int FTabOrder = 0;
    QString FNoDataText;
    QPointer<QWidget> FPadre;
};
