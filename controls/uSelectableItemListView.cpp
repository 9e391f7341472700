#include "controls/uSelectableItemListView.h"

#include "controls/core/DatasetTableModel.h"
#include "controls/uAlphaNumericScrollbar.h"
#include "controls/uColoresTactiles.h"
#include "controls/uControlesEntorno.h"
#include "controls/uGridScrollWrapper.h"

#include <QAbstractItemView>
#include <QAction>
#include <QEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPushButton>
#include <QStyledItemDelegate>

bool TFiltroRegistros::filterAcceptsRow(int source_row, const QModelIndex& source_parent) const
{
    return source_parent.isValid() || !Acepta || Acepta(source_row);
}

namespace {

TEstiloLista Estilo(unsigned aColor, int aPuntos = 0, bool aNegrita = false)
{
    TEstiloLista e;
    e.Color = ColorTactil(aColor);
    e.Font = QFont(QString::fromLatin1(FuenteTactil));
    if (aPuntos > 0)
        e.Font.setPointSize(aPuntos);
    e.Font.setBold(aNegrita);
    e.TextColor = Qt::white;
    return e;
}

// Restores the dataset's notices when the rebuild ends, also after a failure.
struct TControlesDeshabilitados {
    TDataSet* d;
    explicit TControlesDeshabilitados(TDataSet* aDataSet) : d(aDataSet)
    {
        if (d)
            d->DisableControls();
    }
    ~TControlesDeshabilitados()
    {
        if (d)
            d->EnableControls();
    }
};

}  // namespace

TSelectableItemListView::TSelectableItemListView(QWidget* Owner) : FPadre(Owner)
{
    // The list's styles.
    FStyle1 = Estilo(clTactilFondo);
    FStyle2 = Estilo(clTactilSeleccion);
    FStyle3 = Estilo(clTactilBorde);
    FStyle4 = Estilo(clTactilContenido, 18);
    FStyle5 = Estilo(clTactilContenido, 10, true);
}

void TSelectableItemListView::Construir()
{
    FGrid = CrearVista(FPadre);
    FModelo = new DatasetTableModel(FGrid);
    FFiltro = new TFiltroRegistros(FGrid);
    FFiltro->setSourceModel(FModelo);
    FFiltro->Acepta = [this](int r) {
        if (FOnFilterRecord && !FOnFilterRecord(r))
            return false;
        if (!FFiltroActivo)
            return true;
        std::vector<std::optional<QString>> valores;
        const TDataSet* d = FDataSource ? FDataSource->DataSet() : nullptr;
        for (const QString& n : std::as_const(FFilterFields))
            if (const TField* f = Campo(n)) {
                const Variant v = d->ValueAt(r, f);
                valores.push_back(v.IsClear() ? std::nullopt : std::optional<QString>(v.ToString()));
            }
        return CoincideFiltro(valores, FFiltroTexto, !FFilterFields.isEmpty());
    };
    FGrid->setModel(FFiltro);
    connect(FModelo, &QAbstractItemModel::modelReset, this, [this] { Reconstruir(); });
    FSeleccion.OnItemSelected = [this] {
        if (FOnItemSelected)
            FOnItemSelected(this);
    };
    FSeleccion.EnfocarRegistro = [this](int r) {
        const int fila = FilaDeRegistro(r);
        if (fila >= 0 && FGrid)
            FGrid->setCurrentIndex(FFiltro->index(fila, 0));
    };
    connect(FGrid, &QAbstractItemView::clicked, this, [this](const QModelIndex& i) {
        if (!FEditFields && i.isValid())
            Seleccionar(RegistroDeFila(i.row()));
    });
    connect(FGrid, &QAbstractItemView::doubleClicked, this, [this] {
        if (FOnItemDlbClick && !FSeleccion.KeyValue().isEmpty())
            FOnItemDlbClick(FSeleccion.KeyValue());
    });
    connect(FGrid->selectionModel(), &QItemSelectionModel::currentChanged, this, [this](const QModelIndex& i) {
        if (!FOnFocusedItemChange || FAvisandoFoco)
            return;
        FAvisandoFoco = true;
        struct Fin {
            bool& b;
            ~Fin() { b = false; }
        } fin{FAvisandoFoco};
        if (i.isValid() && FSeleccion.HayClave())
            FOnFocusedItemChange(ClaveDe(RegistroDeFila(i.row())));
    });
    FGrid->installEventFilter(this);
    FGrid->viewport()->installEventFilter(this);
    FGrid->viewport()->setMouseTracking(true);
    ConfigurarGrilla();
    if (FPadre)
        SetParent(FPadre);
}

TSelectableItemListView::~TSelectableItemListView()
{
    // The bar and the wrapper go before the view they serve; the view belongs to its owner.
    FScrollWrapper.reset();
    FAlphaNumericScrollbar.reset();
    // The view may outlive the list: it stops asking the list for its filter and its drawing.
    if (FGrid) {
        FGrid->removeEventFilter(this);
        FFiltro->Acepta = nullptr;
        QAbstractItemDelegate* antes = FGrid->itemDelegate();
        FGrid->setItemDelegate(new QStyledItemDelegate(FGrid));
        delete antes;
    }
}

void TSelectableItemListView::ConfigurarGrilla()
{
    FGrid->setFrameShape(QFrame::NoFrame);
    FGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    FGrid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    FGrid->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    FGrid->setSelectionMode(QAbstractItemView::NoSelection);
    FGrid->setFocusPolicy(Qt::StrongFocus);
    FGrid->setTextElideMode(Qt::ElideRight);
    QFont f = FGrid->font();
    f.setPointSize(16);
    FGrid->setFont(f);
}

void TSelectableItemListView::ConfigurarColumnaIdVisual()
{
    if (FItems.size() > 1) {
        FItems[1].Visible = FUseVisualIdSearch;
        FItems[1].Derecha = true;
        FItems[1].Enfocable = true;
    }
}

void TSelectableItemListView::Repintar()
{
    if (FGrid) {
        FGrid->doItemsLayout();
        FGrid->viewport()->update();
    }
}

TField* TSelectableItemListView::Campo(const QString& aNombre) const
{
    const TDataSet* d = FDataSource ? FDataSource->DataSet() : nullptr;
    return d && !aNombre.isEmpty() ? d->FindField(aNombre) : nullptr;
}

QWidget* TSelectableItemListView::Parent() const { return FGrid ? FGrid->parentWidget() : nullptr; }

void TSelectableItemListView::SetParent(QWidget* v)
{
    if (!FGrid)
        return;
    if (QWidget* antes = FGrid->parentWidget())
        antes->removeEventFilter(this);
    FGrid->setParent(v);
    if (v) {
        v->installEventFilter(this);
        FGrid->show();
    }
    Acomodar();
}

void TSelectableItemListView::Acomodar()
{
    QWidget* padre = Parent();
    if (!padre || !FGrid)
        return;
    // The grid fills its parent with margins of 5 pixels, beside the letter bar and the scroll buttons.
    QRect r = padre->contentsRect();
    int derecha = r.right();
    if (FAlphaNumericScrollbar && FAlphaNumericScrollbar->Visible())
        derecha = FAlphaNumericScrollbar->OuterContainer()->x() - 1;
    if (btnRightScrollSectores && !btnRightScrollSectores->isHidden()) {
        btnRightScrollSectores->setGeometry(derecha + 1 - 30, r.top(), 30, r.height());
        derecha -= 30;
    }
    int izquierda = r.left();
    if (btnLeftScrollSectores && !btnLeftScrollSectores->isHidden()) {
        btnLeftScrollSectores->setGeometry(izquierda, r.top(), 30, r.height());
        izquierda += 30;
    }
    const QRect destino = QRect(QPoint(izquierda, r.top()), QPoint(derecha, r.bottom())).adjusted(5, 5, -5, -5);
    if (FGrid->geometry() != destino)
        FGrid->setGeometry(destino);
}

void TSelectableItemListView::SetkeyField(const QString& v)
{
    FkeyField = v;
    Reconstruir();
}

int TSelectableItemListView::IndiceItemPorCampo(const QString& aCampo) const
{
    if (FItems.size() < 2 || aCampo.isEmpty())
        return -1;
    for (size_t i = 2; i < FItems.size(); ++i)
        if (FItems[i].Campo.compare(aCampo, Qt::CaseInsensitive) == 0)
            return int(i);
    return -1;
}

void TSelectableItemListView::SetDatabinding(TDataSource* v)
{
    FDataSource = v;
    {
        TControlesDeshabilitados guarda(v ? v->DataSet() : nullptr);
        QStringList nombres;
        if (const TDataSet* d = v ? v->DataSet() : nullptr)
            for (int i = 0; i < d->FieldCount(); ++i)
                nombres << d->Fields(i)->FieldName();
        FModelo->SetDataSource(v);
        FModelo->SetFieldNames(nombres);
        ReconstruirItems();
    }
    DefaultColumnsCreated = true;
    AjustarAnchoAlTexto();
    Reconstruir();
}

void TSelectableItemListView::Fields(const QStringList& aCampos)
{
    FFields = aCampos;
    if (FDataSource) {
        ReconstruirItems();
        Reconstruir();
    }
}

void TSelectableItemListView::ReconstruirItems()
{
    FItemsCellHeight.clear();
    FItems.clear();
    TItemLista check;
    check.Visible = FShowcheckColumn && MultiSelect();
    FItems.push_back(check);
    FItems.push_back(TItemLista());
    ConfigurarColumnaIdVisual();
    if (const TDataSet* d = FDataSource ? FDataSource->DataSet() : nullptr)
        for (int i = 0; i < d->FieldCount(); ++i) {
            TItemLista item;
            item.Campo = d->Fields(i)->FieldName();
            item.Caption = d->Fields(i)->DisplayLabel();
            FItems.push_back(item);
        }
    CrearItemsVisibles(FFields);
    if (FEditFields && FGroupFieldsList.isEmpty())
        SetEditFields(FFieldsEdit);
    Repintar();
}

QString TSelectableItemListView::ClaveDe(int aRegistro) const { return FSeleccion.Clave(aRegistro); }

void TSelectableItemListView::Reconstruir()
{
    // The records changed (a binding, a rebuild of the items, new data): the marks start again and the list checks
    // what it remembers.
    QStringList claves;
    const TDataSet* d = FDataSource ? FDataSource->DataSet() : nullptr;
    const TField* clave = Campo(FkeyField);
    if (d && d->Active())
        for (int r = 0; r < d->ViewRecordCount(); ++r)
            claves << (clave ? d->ValueAt(r, clave).ToString() : QString());
    FSeleccion.Reconstruir(claves, clave != nullptr && IndiceItemPorCampo(FkeyField) >= 0);
    Repintar();
}

int TSelectableItemListView::RegistroDeFila(int aFila) const
{
    if (aFila < 0 || aFila >= FFiltro->rowCount())
        return -1;
    return FFiltro->mapToSource(FFiltro->index(aFila, 0)).row();
}

int TSelectableItemListView::FilaDeRegistro(int aRegistro) const
{
    if (aRegistro < 0 || aRegistro >= FModelo->rowCount())
        return -1;
    return FFiltro->mapFromSource(FModelo->index(aRegistro, 0)).row();
}

int TSelectableItemListView::RecordCount() const { return FFiltro ? FFiltro->rowCount() : 0; }

void TSelectableItemListView::Seleccionar(int aRegistro)
{
    if (RecordCount() == 0)
        return;
    FSeleccion.Seleccionar(aRegistro);
    Repintar();
}

void TSelectableItemListView::SelectItem(int AItemIndex)
{
    if (AItemIndex >= 0 && AItemIndex < RecordCount())
        Seleccionar(RegistroDeFila(AItemIndex));
}

void TSelectableItemListView::SelectFirstItem(bool ForceSelection)
{
    if (RecordCount() == 0)
        return;
    FGrid->setCurrentIndex(FFiltro->index(0, 0));
    const auto sel = FSeleccion.SelectedItemRecordIndex();
    if (!sel || *sel != RegistroDeFila(0) || ForceSelection)
        SelectItem(0);
}

void TSelectableItemListView::SelectLastItem() { SelectItem(RecordCount() - 1); }

void TSelectableItemListView::GotoNext()
{
    // With nothing selected, the next record is the first.
    const auto sel = FSeleccion.SelectedItemRecordIndex();
    const int fila = sel ? FilaDeRegistro(*sel) + 1 : 0;
    if (fila < RecordCount()) {
        FGrid->setCurrentIndex(FFiltro->index(fila, 0));
        SelectItem(fila);
    }
}

void TSelectableItemListView::GotoPrevious()
{
    // With nothing selected, the previous record is the last.
    const auto sel = FSeleccion.SelectedItemRecordIndex();
    const int fila = sel ? FilaDeRegistro(*sel) - 1 : RecordCount() - 1;
    if (fila >= 0 && fila < RecordCount()) {
        FGrid->setCurrentIndex(FFiltro->index(fila, 0));
        SelectItem(fila);
    }
}

bool TSelectableItemListView::CheckFirstItemIfUnique()
{
    if (RecordCount() != 1)
        return false;
    SelectItem(0);
    return true;
}

void TSelectableItemListView::GoToFirst()
{
    if (TDataSet* d = FDataSource ? FDataSource->DataSet() : nullptr)
        if (d->Active())
            d->First();
    if (RecordCount() > 0)
        FGrid->setCurrentIndex(FFiltro->index(0, 0));
}

void TSelectableItemListView::SetKeyValue(const QString& v)
{
    FSeleccion.SeleccionarPorClave(v);
    Repintar();
}

void TSelectableItemListView::SetMultiSelect(bool v)
{
    FSeleccion.SetMultiSelect(v);
    AplicarMultiSelect();
    Repintar();
}

void TSelectableItemListView::DeselectAll()
{
    FSeleccion.DeselectAll();
    Repintar();
}

void TSelectableItemListView::SelectAll()
{
    FSeleccion.SelectAll();
    Repintar();
}

void TSelectableItemListView::Refresh()
{
    FSeleccion.Refresh();
    Repintar();
}

void TSelectableItemListView::AddSelectedItem(const QString& KeyValue)
{
    FSeleccion.AddSelectedItem(KeyValue);
    Repintar();
}

void TSelectableItemListView::AddSelectedItems(const QStringList& List)
{
    FSeleccion.AddSelectedItems(List);
    Repintar();
}

void TSelectableItemListView::InvertSelectedItem()
{
    FSeleccion.Invertir(FocusedRecordIndex());
    Repintar();
}

int TSelectableItemListView::FocusedRecordIndex() const
{
    return FGrid && FGrid->currentIndex().isValid() ? RegistroDeFila(FGrid->currentIndex().row()) : -1;
}

void TSelectableItemListView::SetFocusedRecordIndex(int v)
{
    const int fila = FilaDeRegistro(v);
    if (fila >= 0)
        FGrid->setCurrentIndex(FFiltro->index(fila, 0));
}

bool TSelectableItemListView::FocusedRecordIsChecked() const { return FSeleccion.Marcado(FocusedRecordIndex()); }

bool TSelectableItemListView::FocusRecord(const QString& KeyValue)
{
    if (!FSeleccion.HayClave())
        return false;
    for (int fila = 0; fila < RecordCount(); ++fila)
        if (ClaveDe(RegistroDeFila(fila)) == KeyValue) {
            FGrid->setCurrentIndex(FFiltro->index(fila, 0));
            return true;
        }
    return false;
}

Variant TSelectableItemListView::GetFieldValue(const QString& AFieldName, bool UseFocusedRecord) const
{
    const TField* f = Campo(AFieldName);
    std::optional<int> r;
    if (UseFocusedRecord) {
        if (FocusedRecordIndex() >= 0)
            r = FocusedRecordIndex();
    } else {
        r = MultiSelect() ? FSeleccion.LastSelectedItemRecordIndex() : FSeleccion.SelectedItemRecordIndex();
    }
    if (!f || !r || *r >= FSeleccion.Registros())
        return Variant::Null();
    return FDataSource->DataSet()->ValueAt(*r, f);
}

QStringList TSelectableItemListView::Collect(const QStringList& aCampos, const QList<Variant>& Values,
                                             TRecordType RecordType) const
{
    std::vector<const TField*> campos;
    for (const QString& n : aCampos)
        campos.push_back(Campo(n));
    const TDataSet* d = FDataSource ? FDataSource->DataSet() : nullptr;
    return FSeleccion.Collect(
        [&](int r) {
            for (size_t i = 0; i < campos.size(); ++i)
                if (!campos[i] || int(i) >= Values.size() || !(d->ValueAt(r, campos[i]) == Values.at(int(i))))
                    return false;
            return true;
        },
        RecordType);
}

double TSelectableItemListView::SumFieldValues(const QString& AFieldName, bool OnlyChecked) const
{
    const TField* f = Campo(AFieldName);
    if (!f)
        return 0;
    double total = 0;
    for (int r = 0; r < FSeleccion.Registros(); ++r) {
        if (OnlyChecked && !FSeleccion.Marcado(r))
            continue;
        const Variant v = FDataSource->DataSet()->ValueAt(r, f);
        if (!v.IsClear())
            total += v.ToDouble();
    }
    return total;
}

bool TSelectableItemListView::SearchInArrayOfString(const QStringList& AFields, const QString& value)
{
    for (const QString& s : AFields)
        if (s.toUpper() == value.toUpper())
            return true;
    return false;
}

void TSelectableItemListView::SetEditFields(const QStringList& aCampos)
{
    if (aCampos.isEmpty())
        return;
    FFieldsEdit = aCampos;
    FEditFields = true;
    FModelo->Editable = true;
    FGrid->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed);
}

void TSelectableItemListView::AddLinkFields(const QString& AFieldName, TNotifyEvent OnStartClick)
{
    FLinkFields.append(TLinkItem{AFieldName, std::move(OnStartClick)});
}

void TSelectableItemListView::SetGetDisplayText(const QString& FieldName, TGetDisplayTextEvent OnGetDisplayText)
{
    const int i = IndiceItemPorCampo(FieldName);
    if (i >= 0)
        FItems[size_t(i)].DisplayText = std::move(OnGetDisplayText);
    Repintar();
}

void TSelectableItemListView::StyleForColumnByName(const QString& AFieldName, const TEstiloLista& AStyle)
{
    const int i = IndiceItemPorCampo(AFieldName);
    if (i >= 0)
        FItems[size_t(i)].Estilo = AStyle;
    Repintar();
}

void TSelectableItemListView::AddItemCellHeight(const QString& AFieldName, int AHeight)
{
    const int i = IndiceItemPorCampo(AFieldName);
    if (i >= 0)
        FItemsCellHeight << QStringLiteral("%1=%2").arg(i).arg(AHeight);
    Repintar();
}

int TSelectableItemListView::ItemsVisibles() const
{
    return int(std::count_if(FItems.begin(), FItems.end(), [](const TItemLista& i) { return i.Visible; }));
}

int TSelectableItemListView::AltoCelda(int aItem) const
{
    std::optional<int> propio;
    const QString prefijo = QStringLiteral("%1=").arg(aItem);
    for (const QString& l : FItemsCellHeight)
        if (l.startsWith(prefijo)) {
            propio = l.mid(prefijo.size()).toInt();
            break;
        }
    return ::AltoCelda(FAutoAdjustCellHeight, ItemsVisibles(), propio, FDefaultCellHeight, FDefaultCellHeight);
}

QString TSelectableItemListView::TextoCampo(int aRegistro, const QString& aCampo) const
{
    const TField* f = Campo(aCampo);
    if (!f)
        return QString();
    QString texto = FDataSource->DataSet()->DisplayTextAt(aRegistro, f);
    const int i = IndiceItemPorCampo(aCampo);
    if (i >= 0 && FItems[size_t(i)].DisplayText)
        FItems[size_t(i)].DisplayText(aRegistro, texto);
    return texto;
}

void TSelectableItemListView::ColoresCelda(QPainter& p, const QRect& aCelda, int aRegistro, const QString& aCampo,
                                           QColor& aBrush, QColor& aFuente) const
{
    switch (FSeleccion.Marca(aRegistro)) {
    case TMarca::Nula:
        aBrush = FStyle4.Color;
        break;
    case TMarca::Si:
        aBrush = FStyleExternal ? *FStyleExternal : FStyle2.Color;
        break;
    case TMarca::No:
        break;
    }
    if (FExternalDrawCell)
        FExternalDrawCell(p, aCelda, aRegistro, aCampo, aBrush, aFuente);
    if (FUseFontColorContrast)
        aFuente = TextoNegroSobre(aBrush.red(), aBrush.green(), aBrush.blue()) ? QColor(Qt::black) : QColor(Qt::white);
}

void TSelectableItemListView::SetOnCustomDrawCell(TDrawCellEvent v)
{
    FCustomDrawCell = std::move(v);
    Repintar();
}

void TSelectableItemListView::SetContentFont(const QFont& v)
{
    FStyle4.Font = v;
    Repintar();
}

void TSelectableItemListView::SetDefaultCellHeight(int v)
{
    FDefaultCellHeight = v;
    Repintar();
}

void TSelectableItemListView::SetAutoAdjustCellHeight(bool v)
{
    FAutoAdjustCellHeight = v;
    Repintar();
}

void TSelectableItemListView::SetUseFontColorContrast(bool v)
{
    FUseFontColorContrast = v;
    Repintar();
}

void TSelectableItemListView::SetShowcheckColumn(bool v)
{
    FShowcheckColumn = v;
    if (!FItems.empty())
        FItems[0].Visible = v;
    Repintar();
}

void TSelectableItemListView::SetUseVisualIdSearch(bool v)
{
    FUseVisualIdSearch = v;
    if (FItems.size() > 1)
        FItems[1].Visible = v;
    Repintar();
}

void TSelectableItemListView::SetStyleSelection(const QColor& v)
{
    FStyleExternal = v;
    Repintar();
}

bool TSelectableItemListView::TabStop() const { return FGrid && FGrid->focusPolicy() != Qt::NoFocus; }

void TSelectableItemListView::SetTabStop(bool v)
{
    if (FGrid)
        FGrid->setFocusPolicy(v ? Qt::StrongFocus : Qt::ClickFocus);
}

void TSelectableItemListView::SetNoDataToDisplayInfoText(const QString& v)
{
    FNoDataText = v;
    Repintar();
}

void TSelectableItemListView::ApplyBestFit() { Repintar(); }

void TSelectableItemListView::SetFocus()
{
    if (FGrid && FGrid->isEnabled() && FGrid->isVisible() && !FGrid->hasFocus())
        FGrid->setFocus(Qt::OtherFocusReason);
}

void TSelectableItemListView::SetOnFilterRecord(TFilterRecordEvent v)
{
    FOnFilterRecord = std::move(v);
    FFiltro->Reaplicar();
}

void TSelectableItemListView::SetFilter(const QString& Value)
{
    FFiltroTexto = Value;
    FFiltroActivo = true;
    FFiltro->Reaplicar();
}

void TSelectableItemListView::SetOnSelectAlphaNumericScrollbarItem(TOnSelectAlphaNumericScrollbarItem v)
{
    FOnSelectAlphaNumericScrollbarItem = std::move(v);
}

void TSelectableItemListView::ClearAlphaNumericScrollBar()
{
    if (FAlphaNumericScrollbar)
        FAlphaNumericScrollbar->ClearFilter();
}

void TSelectableItemListView::SetAlphaNumericSearchField(const QString& v)
{
    FAlphaNumericSearchField = v;
    if (FAlphaNumericScrollbar || IndiceItemPorCampo(v) < 0)
        return;
    FAlphaNumericScrollbar = std::make_unique<TAlphaNumericScrollbar>();
    FAlphaNumericScrollbar->SetParent(Parent());
    FAlphaNumericScrollbar->SetOnItemClick([this](const QString& aLetra) { SaltarALetra(aLetra); });
    Acomodar();
}

void TSelectableItemListView::SaltarALetra(const QString& aLetra)
{
    if (IndiceItemPorCampo(FAlphaNumericSearchField) < 0)
        return;
    SetFocus();
    bool hecho = false;
    if (FOnSelectAlphaNumericScrollbarItem)
        FOnSelectAlphaNumericScrollbarItem(aLetra, hecho);
    if (hecho)
        return;
    for (int fila = 0; fila < RecordCount(); ++fila)
        if (TextoCampo(RegistroDeFila(fila), FAlphaNumericSearchField).startsWith(aLetra, Qt::CaseInsensitive)) {
            const QModelIndex i = FFiltro->index(fila, 0);
            FGrid->setCurrentIndex(i);
            FGrid->scrollTo(i, QAbstractItemView::PositionAtTop);
            return;
        }
}

void TSelectableItemListView::CreateButtonScroll()
{
    if (FScrollWrapper)
        return;
    // The arrows of the original font become their Unicode characters.
    FActScrollUp = std::make_unique<QAction>(QStringLiteral("←"));
    FActScrollDown = std::make_unique<QAction>(QStringLiteral("→"));
    FScrollWrapper = std::make_unique<TCustomGridScrollWrapper>(FGrid, FActScrollUp.get(), FActScrollDown.get());
    const auto boton = [this](QAction* a) {
        auto b = new QPushButton(a->text(), Parent());
        b->setFocusPolicy(Qt::NoFocus);
        b->setStyleSheet(QStringLiteral("QPushButton { background: #5a5a5a; color: white; border: none; "
                                        "font-size: 22px; } QPushButton:disabled { color: #8a8a8a; }"));
        b->setVisible(a->isVisible());
        connect(b, &QPushButton::clicked, a, &QAction::trigger);
        connect(a, &QAction::changed, b, [this, a, b] {
            b->setEnabled(a->isEnabled());
            if (b->isHidden() == a->isVisible()) {
                b->setVisible(a->isVisible());
                Acomodar();
            }
        });
        return b;
    };
    btnLeftScrollSectores = boton(FActScrollUp.get());
    btnRightScrollSectores = boton(FActScrollDown.get());
    Acomodar();
}

bool TSelectableItemListView::eventFilter(QObject* aObjeto, QEvent* aEvento)
{
    if (FGrid && aObjeto == FGrid->parentWidget()) {
        if (aEvento->type() == QEvent::Resize || aEvento->type() == QEvent::Show ||
            aEvento->type() == QEvent::LayoutRequest)
            Acomodar();
        return false;
    }
    if (!FGrid)
        return false;
    if (aObjeto == FGrid) {
        switch (aEvento->type()) {
        case QEvent::FocusIn:
            CambiarFoco(true);
            if (FAlphaNumericScrollbar)
                FAlphaNumericScrollbar->ShowFocus();
            if (FExternalOnEnter)
                FExternalOnEnter(FGrid);
            break;
        case QEvent::FocusOut:
            CambiarFoco(false);
            if (FAlphaNumericScrollbar) {
                FAlphaNumericScrollbar->HideFocus();
                FAlphaNumericScrollbar->ClearFilter();
            }
            if (FExternalOnExit)
                FExternalOnExit(FGrid);
            break;
        case QEvent::KeyPress: {
            auto* k = static_cast<QKeyEvent*>(aEvento);
            bool manejado = false;
            if (FOnKeyPress && !k->text().isEmpty()) {
                FOnKeyPress(k->key(), k->text(), k->modifiers(), manejado);
                if (manejado)
                    return true;
            }
            if (FOnKeyDown) {
                FOnKeyDown(k->key(), k->text(), k->modifiers(), manejado);
                return manejado;
            }
            const bool letra = k->key() >= Qt::Key_A && k->key() <= Qt::Key_Z;
            const bool teclado =
                k->modifiers().testFlag(Qt::KeypadModifier) && k->key() >= Qt::Key_0 && k->key() <= Qt::Key_9;
            if (FReturnSearch && (letra || teclado)) {
                if (RecordCount() > 0)
                    FGrid->setCurrentIndex(FFiltro->index(0, 0));
                FReturnSearch = false;
                FBusqueda.clear();
            }
            const bool flecha = k->key() == Qt::Key_Up || k->key() == Qt::Key_Down || k->key() == Qt::Key_Left ||
                                k->key() == Qt::Key_Right;
            const bool confirma = k->key() == Qt::Key_Space || k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter;
            if (confirma || (flecha && (k->modifiers() & ~Qt::KeypadModifier) == Qt::ShiftModifier)) {
                // The record focused when the key arrived, before the view moves on.
                Seleccionar(FocusedRecordIndex());
                FBusqueda.clear();
                FReturnSearch = true;
                return confirma;
            }
            if (!k->text().isEmpty() && k->text().at(0).isPrint() &&
                !(k->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
                BusquedaIncremental(k->text());
                return true;
            }
            break;
        }
        default:
            break;
        }
        return false;
    }
    if (aObjeto == FGrid->viewport() && aEvento->type() == QEvent::MouseMove) {
        QWidget* padre = Parent();
        if (!padre)
            return false;
        if (FHintFieldName.isEmpty() || !Campo(FHintFieldName)) {
            padre->setToolTip(QString());
            return false;
        }
        const QModelIndex i = FGrid->indexAt(static_cast<QMouseEvent*>(aEvento)->position().toPoint());
        if (!i.isValid()) {
            padre->setToolTip(QString());
            return false;
        }
        const Variant v = FDataSource->DataSet()->ValueAt(RegistroDeFila(i.row()), Campo(FHintFieldName));
        if (!v.IsNull())
            padre->setToolTip(v.ToString());
    }
    return false;
}

void TSelectableItemListView::BusquedaIncremental(const QString& aTexto)
{
    // Keys typed within a second of each other add up; the search runs from the focused record on, wrapping.
    const qint64 ahora = MilisegundosReloj();
    if (ahora - FUltimaTecla > 1000)
        FBusqueda.clear();
    FUltimaTecla = ahora;
    FBusqueda += aTexto;
    const QString campo = !FSearchField.isEmpty() ? FSearchField : FFields.value(0);
    const int n = RecordCount();
    const int desde = std::max(0, FGrid->currentIndex().row());
    for (int k = 0; k < n; ++k) {
        const int fila = (desde + k) % n;
        if (TextoCampo(RegistroDeFila(fila), campo).startsWith(FBusqueda, Qt::CaseInsensitive)) {
            const QModelIndex i = FFiltro->index(fila, 0);
            FGrid->setCurrentIndex(i);
            FGrid->scrollTo(i);
            return;
        }
    }
}
