#pragma once
// TDBGridJw: the data grid over a data source (one row per record, one column per visible field, through
// DatasetTableModel). A click on a column title sorts (TitleSort): a memory table by its sorted field, a table
// dataset by its index, a query by rewriting its ORDER BY (controls/core/UCWDBGridJwReglas.h); the header shows the
// sort arrow. Delete and Ctrl+Delete delete the current or the selected rows after a Yes/No question (the message
// service); CanInsert false keeps Down on the last row and Insert from adding rows; OnArrowUp/OnArrowDown may take
// the arrow keys; ViewColHint shows one line of Hint per column.
//
// Cells are edited in TDBGridInplaceEditJW (typing, F2 or a double click, unless ReadOnly): a column with a pick
// list drops its list down (a letter or digit opens it, Enter writes the item, Escape leaves the cell as it was), a
// column may ask for an ellipsis button (OnEditButtonClick), numeric columns filter keys by the field's display
// format, and Left/Right at the editor's edges move to the next cell.
//
// The theme's painter takes over through a custom-draw strategy (DibujoCelda) and the virtual SetDrawingStyle, and
// calls DrawCell for the cells it leaves to the grid. FixedCols data columns stay in place while the others scroll
// (a frozen view over the same model), and the keys keep the current cell out of them.
//
// Grouping and summaries go through a GroupedTableModel over the grid's DatasetTableModel (Agrupacion(), made on
// first use of AgruparPor, OrdenarPor, AgregarResumen or SetColumnaMarca; until then the grid shows the
// DatasetTableModel itself and nothing changes). Once it is there, the view's rows are the grouped model's: group
// rows span the grid with their caption and an expand sign (a click on the sign or a double click, "+"/"-"/Right/
// Left, "*" expands all), footer rows show the group summaries; only data rows move the dataset's cursor. The grid
// footer (Pie) under the rows shows the footer summaries while any exists.
//
// Cells: OnEstiloCelda styles a cell from its record and field (colour, background, bold, underline, link); link
// columns call OnClickEnlace on a single click (hand cursor over a live link); multi-line columns show CR LF text on
// several lines and make the row as tall as needed; button columns draw a button per row and call OnClickBoton.
//
// An empty grid writes the store's "scxGridNoDataInfoText" at the top of its rows ("<No hay información para
// mostrar>" after start-up; controls/uTextosControles.h), read again at every painting.

#include "controls/core/DatasetTableModel.h"
#include "controls/core/GroupedTableModel.h"
#include "controls/core/UCWDBGridJwReglas.h"

#include <QFrame>
#include <QLineEdit>
#include <QListWidget>
#include <QHash>
#include <QMenu>
#include <QPointer>
#include <QSet>
#include <QHeaderView>
#include <QIcon>
#include <QTableView>
#include <functional>
#include <memory>

class QPainter;
class QStyleOptionViewItem;
class QTimer;
class QToolButton;
class TDBGridJw;
class TPieGrillaJw;

// A record of the grid's dataset, read by position without moving the cursor.
struct TRegistroGrilla {
    TDataSet* DataSet = nullptr;
    int Fila = -1;  // the record's position in the dataset's view (-1: none)
    bool Valido() const { return DataSet && Fila >= 0; }
    // A field's value and display text ("" / Null for an unknown field).
    Variant Valor(const QString& aCampo) const;
    QString Texto(const QString& aCampo) const;
};

// The look of one cell, filled in by the grid's OnEstiloCelda hook. Invalid colours keep the grid's own.
struct TEstiloCelda {
    QColor Color;
    QColor Fondo;
    bool Negrita = false;
    bool Subrayado = false;
    // Link columns enter with Enlace true, blue and underlined; the hook may turn the link off (no hand cursor, no
    // call) or change its colour.
    bool Enlace = false;
};

// The column settings the editor reads.
struct TColumnJw {
    enum TButtonStyle { cbsAuto, cbsEllipsis, cbsNone };
    QStringList PickList;
    TButtonStyle ButtonStyle = cbsAuto;
    bool ReadOnly = false;
    int DropDownRows = 7;
    // The column's own pop-up menu (none by default).
    QPointer<QMenu> PopupMenu;
    // Set through the grid (SetColumnaEnlace, SetColumnaMultilinea, SetColumnaBoton).
    bool Enlace = false;
    bool Multilinea = false;
    bool Boton = false;
    QString TextoBoton;  // the button's caption; empty: the cell's text
    QIcon ImagenBoton;
};

// The pick list: the column's items under the editor, with a search that starts again after two seconds.
class TPopupListbox : public QListWidget {
    Q_OBJECT
public:
    explicit TPopupListbox(QWidget* parent);
    // A typed character: the first item that begins with the search text is selected.
    void Buscar(QChar aTecla);

private:
    TBusquedaPickList FBusqueda;
};

// The lookup list of a lookup column: the rows of the lookup dataset, several fields side by side.
class TPopupDataListJw : public QFrame {
    Q_OBJECT
public:
    explicit TPopupDataListJw(QWidget* parent);
    ~TPopupDataListJw() override;
    QTableView* Vista() const { return FVista; }
    DatasetTableModel* Modelo() const { return FModelo; }
    TDataSource& Fuente() { return *FFuente; }
    // A left press in the list follows the mouse: the row under it is selected, and above or below the list the
    // rows scroll by the timer (IntervaloDesplazamientoLista). The release selects the row under the mouse and,
    // inside the list, calls OnSoltar.
    QTimer* Temporizador() const { return FTemporizador; }
    // One tick of the timer: one row up or down.
    void PasoTemporizador();
    std::function<void()> OnSoltar;

protected:
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    void SeguirRaton(const QPoint& p);
    QTimer* FTemporizador;
    int FDireccion = 0;
    bool FTracking = false;
    QTableView* FVista;
    DatasetTableModel* FModelo;
    std::unique_ptr<TDataSource> FFuente;
};

class TDBGridInplaceEditJW : public QLineEdit {
    Q_OBJECT
    Q_PROPERTY(bool ListVisible READ ListVisible)
public:
    TDBGridInplaceEditJW(TDBGridJw* aGrilla, int aColumna, QWidget* parent);

    TEditStyle EditStyle() const { return FEditStyle; }
    bool ListVisible() const { return FListVisible; }
    TPopupListbox* PickList() const { return FPickList; }
    TPopupDataListJw* DataList() const { return FDataList; }
    // The lookup list's search text.
    QString SearchText() const { return FBusqueda; }
    void DropDown();
    void CloseUp(bool Accept);

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    TDBGridJw* FGrilla;
    int FColumna;
    TEditStyle FEditStyle = esSimple;
    bool FListVisible = false;
    TPopupListbox* FPickList = nullptr;
    TPopupDataListJw* FDataList = nullptr;
    QToolButton* FBoton = nullptr;
    QString FOldText;
    QString FBusqueda;
    TField* FCampoBuscado = nullptr;
    void BuscarEnLista(QChar aTecla);
    void DropDownDataList();
};

enum TGridDrawingStyle { gdsClassic, gdsThemed, gdsGradient };

// The grid's title row: the sorted column's title carries the suite's sort arrow, a grey and white triangle right
// of its caption (pointing down for a descending sort, up for an ascending one), instead of the style's indicator.
class TEncabezadoGrillaJw : public QHeaderView {
    Q_OBJECT
public:
    explicit TEncabezadoGrillaJw(QWidget* parent);
    // The column carrying the arrow (-1: none) and its direction.
    void SetFlecha(int Columna, bool Descendente);
    int ColumnaFlecha() const { return FColumna; }
    bool FlechaDescendente() const { return FDescendente; }

protected:
    void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override;
    // A font or style that makes the captions wider (a theme's bold titles applied after the columns were fitted)
    // widens each column whose caption would be cut; no column narrows.
    void changeEvent(QEvent* e) override;

private:
    void CaptionsEnteros();
    int FColumna = -1;
    bool FDescendente = false;
    bool FAjustePendiente = false;
};

class TDBGridJw : public QTableView {
    Q_OBJECT
public:
    // Paints a cell instead of the grid (true), or leaves it to the grid (false).
    using TDibujoCelda = std::function<bool(TDBGridJw* Grid, QPainter& Painter, const QStyleOptionViewItem& Option,
                                            const QModelIndex& Index)>;

    using TNotifyEvent = std::function<void(QObject* Sender)>;
    using TDblClickTitleEvent = std::function<void(QObject* Sender, int ColJw)>;
    using TNotifyEventContinue = std::function<void(QObject* Sender, bool& Continue)>;

    explicit TDBGridJw(QWidget* parent = nullptr);
    ~TDBGridJw() override;

    TDataSource* DataSource() const { return FModelo->DataSource(); }
    void SetDataSource(TDataSource* v) { FModelo->SetDataSource(v); }
    DatasetTableModel* Modelo() const { return FModelo; }

    bool CanInsert = true;
    bool CanDelete = true;
    bool ConfirmDelete = true;
    bool TitleSort = false;
    bool ReadOnlyPickList = false;
    // The grid's own popup menu (none by default), shown over the rows where the user asks for the context menu
    // (while it has items). The grid does not own it.
    QMenu* PopupMenu() const { return FPopupMenu; }
    void SetPopupMenu(QMenu* aMenu);
    bool ReadOnly() const { return FReadOnly; }
    void SetReadOnly(bool v);
    // The settings of a field's column (created on first use).
    TColumnJw& Column(const QString& aFieldName) { return FColumnas[aFieldName.toUpper()]; }
    TColumnJw ColumnOf(int aColumna) const;
    // Before a lookup list opens: OnBeforeLookupDropDown, then OnLookupDropDown.
    virtual void LookupDropDown(TDataSet* DataSet, const QString& FieldName);
    bool MultiSelect() const { return selectionMode() == QAbstractItemView::ExtendedSelection; }
    void SetMultiSelect(bool v);
    int ColSorted() const { return FColSorted; }
    bool SortedDesc() const { return FDesc; }
    // The text the hints are taken from, one line per data column.
    QString Hint() const { return FHint; }
    void SetHint(const QString& v) { FHint = v; }
    bool ViewColHint() const { return FViewColHint; }
    void SetViewColHint(bool v);

    // Sorts by grid column ColJw (from 1).
    void SortByCol(int ColJw, bool desc);
    virtual void DeleteRows();
    void LlenaColHint();
    // The selected field's text ("" when there is none).
    QString FocusedCellText() const;

    // Title colour of the columns that cannot be sorted (not a data field, or a blob).
    QColor UnOrderTitleColor() const { return FUnOrderTitleColor; }
    void SetUnOrderTitleColor(const QColor& v);
    // Whether a column's title takes UnOrderTitleColor.
    bool ColumnaSinOrden(int aColumna) const;
    // The first data row in view, from 1 (0 without rows); setting it scrolls that row to the top.
    int TopRow() const;
    void SetTopRow(int v);
    // The data link became active (Value true) or inactive: the grid container follows it.
    std::function<void(bool Value)> OnLinkActive;
    // The selected column changed.
    TNotifyEvent OnColEnterEx;

    TDblClickTitleEvent OnDblClickTitle;
    TNotifyEventContinue OnDeleteRows;
    TNotifyEvent OnArrowUp;
    TNotifyEvent OnArrowDown;
    std::function<void(QObject* Sender, int Column)> OnTitleClick;
    TNotifyEvent OnEditButtonClick;
    std::function<void(TDataSet* Dataset, const QString& FieldName)> OnBeforeLookupDropDown;
    std::function<void(TDataSet* Dataset, const QString& FieldName)> OnLookupDropDown;
    // Data columns that stay in place at the left.
    int FixedCols() const { return FFixedCols; }
    void SetFixedCols(int v);
    QTableView* VistaFija() const { return FFija; }
    TGridDrawingStyle DrawingStyle() const { return FDrawingStyle; }
    virtual void SetDrawingStyle(TGridDrawingStyle v);
    // While fixed (the theme's painter is installed), SetDrawingStyle changes nothing.
    bool EstiloDibujoFijo() const { return FEstiloDibujoFijo; }
    void SetEstiloDibujoFijo(bool v) { FEstiloDibujoFijo = v; }
    void SetDibujoCelda(TDibujoCelda v);
    const TDibujoCelda& DibujoCelda() const { return FDibujoCelda; }
    // The grid's own painting of a cell.
    void DrawCell(QPainter& Painter, const QStyleOptionViewItem& Option, const QModelIndex& Index) const;
    // Moves to the neighbouring cell (the editor's edge keys).
    void MoverColumna(int aPaso);
    // The nested dataset of a column's field (the dataset layer has no nested-dataset fields: the owner answers;
    // none by default).
    std::function<TDataSet*(TField* Field)> DataSetAnidado;
    // For a column with a nested dataset: its floating grid at (X, Y) in screen coordinates, made on first use with
    // this grid's ReadOnly, CanInsert, CanDelete, ConfirmDelete, ReadOnlyPickList, OnTitleClick and custom drawing,
    // the field's label as its caption; the same window again afterwards. nullptr for other columns.
    TDBGridJw* ShowPopupEditor(int aColumna, int X, int Y);

    // The mask application's view of the columns: a numeric column's display format (its field's), "" for others.
    Q_INVOKABLE int ColumnasJw() const { return FModelo->columnCount(); }
    Q_INVOKABLE QString FormatoColumna(int aColumna) const;
    Q_INVOKABLE void SetFormatoColumna(int aColumna, const QString& aFormato);
    // A shortcut of the selected column's pop-up menu runs its item (true: the key goes no further).
    bool AtajoDeColumna(QKeyEvent* e);

    // --- Grouping ---
    // The grouped model (made and installed as the view's model on first use).
    GroupedTableModel* Agrupacion();
    bool TieneAgrupacion() const { return FAgrupacion != nullptr; }
    // Groups the rows by these fields, outermost first (grouping columns hidden, every group expanded); with
    // aCuentaEnTitulo the group rows show their record count. An empty list ungroups.
    void AgruparPor(const QStringList& aCampos, bool aCuentaEnTitulo = false);
    void Desagrupar() { AgruparPor(QStringList()); }
    bool Agrupada() const { return FAgrupacion && FAgrupacion->Agrupado(); }
    // The order of the records inside the groups (several fields).
    void OrdenarPor(const QList<TOrdenCampo>& aOrden);
    void ExpandirGrupos();
    void ContraerGrupos();
    // The row of the view a dataset record shows at (-1: hidden or none), and the record of a view row (invalid
    // for group and footer rows). Without grouping both are the dataset's view position.
    int FilaDeRegistro(int aRegistro) const;
    TRegistroGrilla RegistroDeFila(int aFila) const;
    // The DatasetTableModel row of a view row (-1 for group and footer rows) and the view row of a model row (-1
    // while hidden in a collapsed group).
    int FilaModelo(int aFilaVista) const;
    int FilaVista(int aFilaModelo) const;

    // --- Summaries ---
    // Adds a summary of a field to the grid footer and/or the group footers, with its display format.
    void AgregarResumen(const TResumenColumna& aResumen);
    void QuitarResumen(const QString& aCampo, bool aPie = true, bool aPieGrupo = true, bool aCabeceraGrupo = false);
    void QuitarResumenes();
    // The footer's text under a column ("" when it has none); the footer itself (made with the grouped model,
    // nullptr before it; shown while any footer summary exists).
    QString TextoPie(int aColumna) const;
    TPieGrillaJw* Pie() const { return FPie; }

    // --- Cells ---
    // The style hook: called for every data cell painted, with the cell's record and field.
    std::function<void(const TRegistroGrilla& Registro, TField* Campo, TEstiloCelda& Estilo)> OnEstiloCelda;
    // The style a data cell is painted with (the column's defaults, then the hook).
    TEstiloCelda EstiloDeCelda(const QModelIndex& aIndice) const;
    // A link column: a single click on a live link moves the cursor to the record and calls OnClickEnlace once.
    void SetColumnaEnlace(const QString& aCampo, bool v = true);
    std::function<void(const TRegistroGrilla& Registro, const QString& Campo)> OnClickEnlace;
    // A multi-line column: its CR LF (or LF) lines show one under the other; the row grows to the tallest cell.
    void SetColumnaMultilinea(const QString& aCampo, bool v = true);
    // A button column: a button per data row with the caption (empty: the cell's text; a row without text gets no
    // button) or the image; a click moves the cursor to the record and calls OnClickBoton.
    void SetColumnaBoton(const QString& aCampo, const QString& aTexto, const QIcon& aImagen = QIcon());
    std::function<void(const TRegistroGrilla& Registro, const QString& Campo)> OnClickBoton;
    // A Boolean field as a check box that a click toggles (through the grouped model).
    void SetColumnaMarca(const QString& aCampo);
    // The height of a row from its multi-line cells (the default height for a one-line row).
    int AltoFila(int aFila) const;

    // The text an empty grid writes at the top of its rows, as the store has it now; "" while the grid has rows.
    QString TextoSinDatos() const;

protected:
    void paintEvent(QPaintEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void scrollTo(const QModelIndex& index, ScrollHint hint = EnsureVisible) override;
    QModelIndex moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers) override;
    void updateGeometries() override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void leaveEvent(QEvent* e) override;
    // A column fits its cells, its caption and its footer's total (resizeColumnsToContents asks it).
    int sizeHintForColumn(int aColumna) const override;

private:
    QPointer<QMenu> FPopupMenu;
    bool FPopupConectado = false;
    void TituloPulsado(int aColumna);
    void MostrarFlecha();
    DatasetTableModel* FModelo;
    int FColSorted = -2;
    bool FDesc = false;
    QString FHint;
    QStringList FColHintList;
    bool FViewColHint = false;
    int FColActual = -1;
    bool FSincronizando = false;
    bool FReadOnly = false;
    QHash<QString, TColumnJw> FColumnas;
    void UbicarFija();
    int FFixedCols = 0;
    QTableView* FFija = nullptr;
    TGridDrawingStyle FDrawingStyle = gdsThemed;
    bool FEstiloDibujoFijo = false;
    TDibujoCelda FDibujoCelda;
    QHash<TDataSet*, QPointer<TDBGridJw>> FAnidadas;
    QColor FUnOrderTitleColor;
    GroupedTableModel* FAgrupacion = nullptr;
    TPieGrillaJw* FPie = nullptr;
    void VistaCambio();
    void SeguirCursor();
    void ExpandirGrupo(int aFila, bool v);
    // Widens every shown column to the data rows now in view that it does not show whole (a group just expanded
    // brings rows the columns were not sized for, such as a button's caption); never narrows one.
    void AnchoParaFilasVisibles();
    void AjustarFilas(int aDesde = 0, int aHasta = -1);
    void UbicarPie();
    void ColumnasAgrupadoras();
    // The cell under a point of the viewport with a live link or a button (invalid: none).
    QModelIndex CeldaActiva(const QPoint& p, bool aBoton) const;
    QModelIndex FPulsada;
    QSet<int> FOcultas;  // the grouping columns the grid hid
    bool FHayMultilinea = false;
};
