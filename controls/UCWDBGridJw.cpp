/*
 * Shows the records of a dataset in a table that can be edited, sorted, grouped, totalled in a
 * footer and partly frozen at the left. DatasetTableModel feeds the view, a delegate paints the
 * cells and opens the line editor, and that editor can drop a list of fixed items or of lookup
 * records. Typed text returns through the delegate to the model, while a lookup choice goes
 * straight to the key field. The view's current row and the dataset's cursor follow each other,
 * with FSincronizando stopping the echo. Once grouping, ordering or a summary is requested,
 * GroupedTableModel sits between model and view, so row numbers must be translated with FilaModelo
 * and FilaVista.
 */
#include "controls/UCWDBGridJw.h"

#include "controls/core/UCWDBCombosReglas.h"
#include "controls/core/UCWDBGridJwReglas.h"
#include "controls/uControlesEntorno.h"
#include "controls/uPieGrillaJw.h"
#include "controls/uTextosControles.h"
#include "data/UControlesKolvy_SQL.h"
#include "gui/uAplicacion.h"
#include "gui/uKolvyMessageBox.h"
#include "platform/dataset/ADODataSet.h"
#include "platform/dataset/MemData.h"

#include <QApplication>
#include <QBoxLayout>
#include <QClipboard>
#include <QGuiApplication>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyledItemDelegate>
#include <QToolButton>
#include <QVBoxLayout>
#include <QHeaderView>
#include <QPainter>
#include <QKeyEvent>
#include <QScrollBar>
#include <QMouseEvent>
#include <QTimer>

namespace {

// A multi-line cell's text: its lines (CR LF, LF or CR) joined with LF, without the line break that closes the last.
QString TextoMultilinea(QString aTexto)
{
    // The pair goes first: with the lone CR replaced earlier, "\r\n" would become two line feeds
    // and count as an extra line. For example "a\r\nb\r" ends as "a\nb", two lines.
    aTexto.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    aTexto.replace(u'\r', u'\n');
    aTexto.replace(QChar::LineSeparator, u'\n');
    // One closing break is dropped, no more: "a\n\n" keeps one line feed and so still counts as
    // two lines in AltoFila.
    if (aTexto.endsWith(u'\n'))
        aTexto.chop(1);
    return aTexto;
}

// The grid's cells are edited in TDBGridInplaceEditJW.
class TDelegadoGrilla : public QStyledItemDelegate {
public:
    explicit TDelegadoGrilla(TDBGridJw* aGrilla) : QStyledItemDelegate(aGrilla), FGrilla(aGrilla) {}

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex& index) const override
    {
        // The editor gets the column number and not the index, and asks the model for that
        // column's field each time it needs it.
        return new TDBGridInplaceEditJW(FGrilla, index.column(), parent);
    }
    void setEditorData(QWidget* editor, const QModelIndex& index) const override
    {
        auto e = static_cast<TDBGridInplaceEditJW*>(editor);
        // What the user is typing stays while the record changes elsewhere (another field written, the record
        // refreshed): it is written when the cell is left or the record posted.
        if (e->isModified())
            return;
        TField* f = FGrilla->Modelo()->FieldOfColumn(index.column());
        TDataSet* ds = f ? f->DataSet() : nullptr;
        const int fila = FGrilla->FilaModelo(index.row());
        // For the current record the text comes from the field, which holds values not yet posted.
        // For other rows it is read by position. While a record is being inserted the field is
        // used whatever the row, since the new record has no view position of its own to compare.
        const bool actual = ds && (fila == ds->CurrentViewIndex() || ds->State() == dsInsert);
        // QLineEdit::setText clears the modified flag, so a cell that is opened and left untouched
        // is not written back by setModelData.
        e->setText(!f ? QString() : actual ? f->Text() : ds->DisplayTextAt(fila, f));
        e->selectAll();
    }
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override
    {
        auto e = static_cast<TDBGridInplaceEditJW*>(editor);
        if (!e->isModified())
            return;
        // An error raised while writing the value is shown here, because this runs inside Qt's
        // event handling, which exceptions must not cross.
        try {
            model->setData(index, e->text());
        } catch (const std::exception& error) {
            Aplicacion().HandleException(FGrilla, error);
        }
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        // Group rows, group footers and buttons are the grid's own, whoever paints the other cells.
        const int clase = index.data(GroupedTableModel::ClaseFilaRole).toInt();
        if (FGrilla->TieneAgrupacion() && clase == GroupedTableModel::cfGrupo) {
            PintarGrupo(painter, option, index);
            return;
        }
        if (FGrilla->TieneAgrupacion() && clase == GroupedTableModel::cfPieGrupo) {
            painter->fillRect(option.rect, QColor(0xF7, 0xF7, 0xF7));
            QStyleOptionViewItem o = option;
            // The selected state is removed so that a group footer keeps its grey background even
            // when it is the current row.
            o.state &= ~QStyle::State_Selected;
            QStyledItemDelegate::paint(painter, o, index);
            return;
        }
        const TColumnJw columna = FGrilla->ColumnOf(index.column());
        if (columna.Boton) {
            PintarBoton(painter, option, index, columna);
            return;
        }
        // The window's drawing hook returns true when it has painted the cell. With false, or
        // without a hook, the standard painting follows. The hook can call DrawCell for the
        // standard look and add its own on top.
        if (FGrilla->DibujoCelda() && FGrilla->DibujoCelda()(FGrilla, *painter, option, index))
            return;
        QStyledItemDelegate::paint(painter, option, index);
    }
    // The rectangle of a group row's expand sign.
    static QRect Signo(const QRect& aFila, int aNivel)
    {
        // Each level moves the sign 16 pixels to the right: at level 2 of a row starting at 0 it
        // takes x 36 to 44. mousePressEvent uses the same step for its click zone, so the two must
        // change together.
        return QRect(aFila.left() + 4 + aNivel * 16, aFila.center().y() - 4, 9, 9);
    }
    // The button's rectangle inside its cell.
    static QRect RectBoton(const QRect& aCelda) { return aCelda.adjusted(1, 1, -1, -1); }
    // The button's caption in a cell ("" without a button).
    static QString TextoBoton(const TColumnJw& aColumna, const QModelIndex& aIndice)
    {
        return aColumna.TextoBoton.isEmpty() ? aIndice.data(Qt::DisplayRole).toString() : aColumna.TextoBoton;
    }
    void PintarPropio(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
    {
        // The qualified call skips this class's own paint, so a drawing hook that calls DrawCell
        // is not entered again. The cell still gets its style, because the base painting asks the
        // overridden initStyleOption.
        QStyledItemDelegate::paint(painter, option, index);
    }
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QSize s = QStyledItemDelegate::sizeHint(option, index);
        // The height comes from AltoFila, which counts the lines of multi-line cells; the standard
        // hint wins if it is taller.
        s.setHeight(qMax(s.height(), FGrilla->AltoFila(index.row())));
        // A button cell holds its whole caption inside the button's frame.
        const TColumnJw columna = FGrilla->ColumnOf(index.column());
        if (columna.Boton && index.data(GroupedTableModel::ClaseFilaRole).toInt() == GroupedTableModel::cfDato) {
            const QString texto = TextoBoton(columna, index);
            if (!texto.isEmpty()) {
                const int margen = FGrilla->style()->pixelMetric(QStyle::PM_ButtonMargin, nullptr, FGrilla);
                // Caption, a style margin on each side and 6 pixels more: a caption of 40 pixels
                // with a margin of 6 asks for 58. AnchoParaFilasVisibles widens columns by this
                // hint.
                s.setWidth(qMax(s.width(), option.fontMetrics.horizontalAdvance(texto) + 2 * margen + 6));
            }
        }
        return s;
    }

protected:
    // The cell's style (the grid's hook), multi-line text and check boxes, for every painter that asks.
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override
    {
        // The base fills in font, palette and text from the model first; what follows overrides
        // it, so the order cannot be swapped. Group rows and group footers keep the base result.
        QStyledItemDelegate::initStyleOption(option, index);
        if (index.data(GroupedTableModel::ClaseFilaRole).toInt() != GroupedTableModel::cfDato)
            return;
        const TEstiloCelda estilo = FGrilla->EstiloDeCelda(index);
        if (estilo.Negrita)
            option->font.setBold(true);
        if (estilo.Subrayado)
            option->font.setUnderline(true);
        if (estilo.Color.isValid()) {
            // Both palette roles take the colour, so the text keeps it when the row is selected.
            option->palette.setColor(QPalette::Text, estilo.Color);
            option->palette.setColor(QPalette::HighlightedText, estilo.Color);
        }
        if (estilo.Fondo.isValid())
            option->backgroundBrush = estilo.Fondo;
        if (FGrilla->ColumnOf(index.column()).Multilinea) {
            // The style breaks lines at the Unicode line separator (the cell's own text, not the delegate's, whose
            // line feeds already became separators and whose CR would stay).
            option->text = TextoMultilinea(index.data(Qt::DisplayRole).toString());
            option->text.replace(u'\n', QChar::LineSeparator);
            // The column's horizontal alignment is kept, but the text starts at the top so that
            // its lines fill the height AltoFila gives the row.
            option->displayAlignment = (option->displayAlignment & Qt::AlignHorizontal_Mask) | Qt::AlignTop;
            // One line of the text per line of the cell: the row's height counts them.
            option->features &= ~QStyleOptionViewItem::WrapText;
        }
    }
    // While the editor's list is open, Enter and Escape belong to the list: they must not write or close the cell.
    bool eventFilter(QObject* o, QEvent* e) override
    {
        if (e->type() == QEvent::KeyPress || e->type() == QEvent::ShortcutOverride) {
            auto editor = qobject_cast<TDBGridInplaceEditJW*>(o);
            const int k = static_cast<QKeyEvent*>(e)->key();
            if (editor && editor->ListVisible() &&
                (k == Qt::Key_Return || k == Qt::Key_Enter || k == Qt::Key_Escape || k == Qt::Key_Tab)) {
                // Accepting the override tells Qt that the key is wanted here, so it arrives as a
                // normal key press and does not fire a shortcut of the window. The key press that
                // follows is the one that closes the list: Escape cancels, while Enter and Tab
                // accept the choice.
                if (e->type() == QEvent::ShortcutOverride) {
                    e->accept();
                    return true;
                }
                editor->CloseUp(k != Qt::Key_Escape);
                return true;
            }
        }
        return QStyledItemDelegate::eventFilter(o, e);
    }

private:
    void PintarGrupo(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
    {
        const auto* modelo = index.model();
        const int nivel = index.data(GroupedTableModel::NivelRole).toInt();
        const bool expandido = index.data(GroupedTableModel::ExpandidoRole).toBool();
        const bool seleccionada = option.state & QStyle::State_Selected;
        painter->save();
        painter->fillRect(option.rect,
                          seleccionada ? option.palette.color(QPalette::Highlight) : QColor(0xEE, 0xEE, 0xEE));
        const QRect signo = Signo(option.rect, nivel);
        painter->setPen(QColor(0x80, 0x80, 0x80));
        painter->setBrush(Qt::white);
        painter->drawRect(signo);
        painter->setPen(Qt::black);
        const QPoint c = signo.center();
        painter->drawLine(c.x() - 2, c.y(), c.x() + 2, c.y());
        // The horizontal stroke is always drawn, giving a minus; a collapsed group adds the
        // vertical one to make a plus.
        if (!expandido)
            painter->drawLine(c.x(), c.y() - 2, c.x(), c.y() + 2);
        QFont fuente = option.font;
        fuente.setBold(true);
        painter->setFont(fuente);
        painter->setPen(option.palette.color(seleccionada ? QPalette::HighlightedText : QPalette::Text));
        // The title starts 6 pixels after the sign's last pixel. At level 1 of a row starting at 0
        // the sign ends at x 28 and the text begins at x 34.
        const QRect texto = option.rect.adjusted(signo.right() + 6 - option.rect.left(), 0, -2, 0);
        // The title is read from column 0 whatever cell is being painted: VistaCambio starts the
        // span at the first visible column, which need not be column 0.
        painter->drawText(texto, Qt::AlignLeft | Qt::AlignVCenter,
                          modelo->index(index.row(), 0).data(Qt::DisplayRole).toString());
        painter->setPen(QColor(0xC0, 0xC0, 0xC0));
        painter->drawLine(option.rect.bottomLeft(), option.rect.bottomRight());
        painter->restore();
    }
    void PintarBoton(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index,
                     const TColumnJw& columna) const
    {
        // The cell's background is drawn first with text and icon removed, so that the selection
        // and the window's own colours show around the button and the value is not painted beneath
        // it.
        QStyleOptionViewItem fondo = option;
        initStyleOption(&fondo, index);
        fondo.text.clear();
        fondo.icon = QIcon();
        QWidget* w = FGrilla->viewport();
        w->style()->drawControl(QStyle::CE_ItemViewItem, &fondo, painter, w);
        // Without caption or image only the background remains. CeldaActiva applies the same
        // condition, so such a cell does not react to clicks either.
        const QString texto = TextoBoton(columna, index);
        if (texto.isEmpty() && columna.ImagenBoton.isNull())
            return;
        QStyleOptionButton boton;
        boton.rect = RectBoton(option.rect);
        boton.state = QStyle::State_Enabled | QStyle::State_Raised;
        boton.palette = option.palette;
        boton.fontMetrics = option.fontMetrics;
        if (!columna.ImagenBoton.isNull()) {
            boton.icon = columna.ImagenBoton;
            boton.iconSize = QSize(16, 16);
            // With an image, only the column's fixed caption is added; the cell's own value is not
            // shown next to it.
            if (!columna.TextoBoton.isEmpty())
                boton.text = columna.TextoBoton;
        } else {
            boton.text = texto;
        }
        w->style()->drawControl(QStyle::CE_PushButton, &boton, painter, w);
    }

    TDBGridJw* FGrilla;
};

}  // namespace

// ---- the pick list -----------------------------------------------------------------------------------------------

TPopupListbox::TPopupListbox(QWidget* parent) : QListWidget(parent)
{
    // The list is a window of its own, so it can reach beyond the grid, but it neither activates
    // nor takes the focus. The keyboard must stay in the cell editor, whose focusOutEvent closes
    // the list.
    setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFocusPolicy(Qt::NoFocus);
    setFrameShape(QFrame::Box);
}

// Adds the key to the running search text, which also depends on the time of the key press, and
// selects the first item that starts with it, ignoring case. With "Abril" and "Agosto", the text
// "ag" selects "Agosto". When nothing matches, the current item stays.
void TPopupListbox::Buscar(QChar aTecla)
{
    const QString texto = FBusqueda.Tecla(aTecla, MilisegundosReloj());
    if (texto.isEmpty())
        return;
    for (int i = 0; i < count(); ++i)
        if (item(i)->text().startsWith(texto, Qt::CaseInsensitive)) {
            setCurrentRow(i);
            return;
        }
}

// ---- the lookup list ---------------------------------------------------------------------------------------------

TPopupDataListJw::TPopupDataListJw(QWidget* parent)
    : QFrame(parent), FVista(new QTableView(this)), FModelo(new DatasetTableModel(this)),
      FFuente(std::make_unique<TDataSource>())
{
    // As with the pick list, the window must not activate: the editor that opened it would lose
    // the focus and close it again.
    setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFrameShape(QFrame::Box);
    auto caja = new QVBoxLayout(this);
    caja->setContentsMargins(1, 1, 1, 1);
    caja->addWidget(FVista);
    FVista->setModel(FModelo);
    FVista->setFocusPolicy(Qt::NoFocus);
    FVista->horizontalHeader()->hide();
    FVista->verticalHeader()->hide();
    FVista->setSelectionBehavior(QAbstractItemView::SelectRows);
    FVista->setEditTriggers(QAbstractItemView::NoEditTriggers);
    FVista->setShowGrid(false);
    FVista->verticalHeader()->setDefaultSectionSize(FVista->fontMetrics().height() + 4);
    // The source has no dataset yet; the editor attaches the lookup dataset on opening the list
    // and detaches it on closing.
    FModelo->SetDataSource(FFuente.get());
    FTemporizador = new QTimer(this);
    connect(FTemporizador, &QTimer::timeout, this, [this] { PasoTemporizador(); });
    // The view does not handle the mouse buttons itself: the filter tracks them, so that a drag
    // can scroll and a release can choose.
    FVista->viewport()->installEventFilter(this);
}

// The source is a member and is destroyed before the child objects, the model among them.
// Detaching it here keeps the model from holding a source that is gone.
TPopupDataListJw::~TPopupDataListJw() { FModelo->SetDataSource(nullptr); }

// One tick of the timer moves the selection one row in the drag direction, stopping at the first
// and last rows. With no current row the position counts as -1, so a step in either direction
// lands on row 0.
void TPopupDataListJw::PasoTemporizador()
{
    if (FDireccion == 0 || FModelo->rowCount() == 0)
        return;
    const int fila = qBound(0, FVista->currentIndex().row() + FDireccion, FModelo->rowCount() - 1);
    FVista->setCurrentIndex(FModelo->index(fila, 0));
    FVista->scrollTo(FModelo->index(fila, 0));
}

// Follows the pointer during a drag: inside the list it selects the row below the pointer, outside
// it scrolls through the timer. The distance counts pixels past the edge: with a view 100 pixels
// high, y 104 gives 5 downwards and y -3 gives 3 upwards. That distance sets the timer's interval.
void TPopupDataListJw::SeguirRaton(const QPoint& p)
{
    const int alto = FVista->viewport()->height();
    const int distancia = p.y() < 0 ? -p.y() : p.y() >= alto ? p.y() - alto + 1 : 0;
    FDireccion = p.y() < 0 ? -1 : distancia > 0 ? 1 : 0;
    if (FDireccion == 0) {
        FTemporizador->stop();
        const QModelIndex i = FVista->indexAt(p);
        if (i.isValid())
            FVista->setCurrentIndex(i);
        return;
    }
    FTemporizador->setInterval(IntervaloDesplazamientoLista(distancia));
    if (!FTemporizador->isActive())
        FTemporizador->start();
}

bool TPopupDataListJw::eventFilter(QObject* o, QEvent* e)
{
    if (o != FVista->viewport())
        return QFrame::eventFilter(o, e);
    switch (e->type()) {
    case QEvent::MouseButtonPress: {
        auto m = static_cast<QMouseEvent*>(e);
        if (m->button() != Qt::LeftButton)
            return false;
        // Tracking starts only with a left press on the list, so a release whose press happened
        // elsewhere chooses nothing.
        FTracking = true;
        SeguirRaton(m->position().toPoint());
        return true;
    }
    case QEvent::MouseMove:
        if (FTracking)
            SeguirRaton(static_cast<QMouseEvent*>(e)->position().toPoint());
        return FTracking;
    case QEvent::MouseButtonRelease: {
        auto m = static_cast<QMouseEvent*>(e);
        if (m->button() != Qt::LeftButton || !FTracking)
            return false;
        FTracking = false;
        FDireccion = 0;
        FTemporizador->stop();
        const QPoint p = m->position().toPoint();
        const QModelIndex i = FVista->indexAt(p);
        if (i.isValid())
            FVista->setCurrentIndex(i);
        // Releasing outside the list stops the scrolling but leaves it open without a choice.
        // OnSoltar comes after the row has been selected, because the editor reads the current row
        // when it accepts.
        if (FVista->viewport()->rect().contains(p) && OnSoltar)
            OnSoltar();
        return true;
    }
    default:
        return false;
    }
}

// ---- the cell editor ---------------------------------------------------------------------------------------------

TDBGridInplaceEditJW::TDBGridInplaceEditJW(TDBGridJw* aGrilla, int aColumna, QWidget* parent)
    : QLineEdit(parent), FGrilla(aGrilla), FColumna(aColumna)
{
    setFrame(false);
    const TColumnJw columna = aGrilla->ColumnOf(aColumna);
    TField* f = aGrilla->Modelo()->FieldOfColumn(aColumna);
    // The style (plain, ellipsis button, pick list or lookup list) is decided by EstiloEditor from
    // these facts alone; the rest of the class only looks at FEditStyle.
    TColumnaEditor datos;
    datos.BotonElipsis = columna.ButtonStyle == TColumnJw::cbsEllipsis;
    datos.BotonAutomatico = columna.ButtonStyle == TColumnJw::cbsAuto;
    datos.HayCampo = f != nullptr;
    datos.CampoLookup = f && f->Lookup();
    // A lookup field takes its value from this key field of the same dataset, so it is the key
    // that must be writable for the list to make sense.
    TField* clave = f && f->Lookup() && f->DataSet() ? f->DataSet()->FindField(f->KeyFields()) : nullptr;
    datos.ClaveModificable = clave && clave->CanModify();
    datos.SoloLecturaFijada = columna.ReadOnly;
    datos.GrillaEscribible = !aGrilla->ReadOnly();
    datos.ItemsPickList = int(columna.PickList.size());
    datos.ColumnaSoloLectura = columna.ReadOnly;
    FEditStyle = EstiloEditor(datos);
    // This bars typing and not every change: for a lookup cell, CloseUp and the Delete key test
    // whether the key field can be modified.
    setReadOnly(columna.ReadOnly || !f || !f->CanModify());
    if (FEditStyle != esSimple) {
        FBoton = new QToolButton(this);
        // The button must not take the focus. If it did, the editor's focusOutEvent would close
        // the list before the click arrived, and the click would open it again instead of closing
        // it.
        FBoton->setFocusPolicy(Qt::NoFocus);
        FBoton->setCursor(Qt::ArrowCursor);
        if (FEditStyle == esEllipsis)
            FBoton->setText(QStringLiteral("..."));
        else
            FBoton->setArrowType(Qt::DownArrow);
        connect(FBoton, &QToolButton::clicked, this, [this] {
            if (FEditStyle == esEllipsis) {
                if (FGrilla->OnEditButtonClick)
                    FGrilla->OnEditButtonClick(FGrilla);
            } else if (FListVisible) {
                // Closing with the button cancels: the text goes back to what it was.
                CloseUp(false);
            } else {
                DropDown();
            }
        });
    }
    if (FEditStyle == esDataList) {
        FDataList = new TPopupDataListJw(this);
        FDataList->hide();
        // Releasing the mouse on a record accepts it, just as Enter does.
        FDataList->OnSoltar = [this] { CloseUp(true); };
    }
    if (FEditStyle == esPickList) {
        FPickList = new TPopupListbox(this);
        FPickList->addItems(columna.PickList);
        FPickList->hide();
        connect(FPickList, &QListWidget::itemClicked, this, [this] { CloseUp(true); });
    }
}

void TDBGridInplaceEditJW::resizeEvent(QResizeEvent* e)
{
    QLineEdit::resizeEvent(e);
    if (FBoton) {
        const int ancho = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
        FBoton->setGeometry(width() - ancho, 0, ancho, height());
        // The right margin keeps long text from running under the button.
        setTextMargins(0, 0, ancho, 0);
    }
}

void TDBGridInplaceEditJW::DropDownDataList()
{
    TField* f = FGrilla->Modelo()->FieldOfColumn(FColumna);
    TDataSet* lista = f ? f->LookupDataSet() : nullptr;
    if (!lista)
        return;
    const TColumnJw columna = FGrilla->ColumnOf(FColumna);
    // Kept for CloseUp, which restores it on cancelling, because BuscarEnLista replaces the cell's
    // text with what is typed.
    FOldText = f->AsString();
    // The window's events run before the Active test, so a handler can still open or prepare the
    // lookup dataset. If it remains closed, no list appears.
    FGrilla->LookupDropDown(lista, f->LookupResultField());
    if (!lista->Active())
        return;
    // The fields shown: the column's pick list names them, else the result field alone.
    const QStringList campos = columna.PickList.isEmpty() ? QStringList{f->LookupResultField()} : columna.PickList;
    // Typing searches the result field when it is among the columns shown, otherwise the first
    // column.
    FCampoBuscado = nullptr;
    for (const QString& c : campos)
        if (c.compare(f->LookupResultField(), Qt::CaseInsensitive) == 0)
            FCampoBuscado = lista->FindField(c);
    if (!FCampoBuscado)
        FCampoBuscado = lista->FindField(campos.value(0));
    FDataList->Fuente().SetDataSet(lista);
    FDataList->Modelo()->SetFieldNames(campos);
    QTableView* vista = FDataList->Vista();
    int ancho = width();
    // With several columns the list is as wide as their display widths need: widths of 10 and 30
    // characters with an "a" of 7 pixels give 70 + 210 = 280, plus the frame. A name without a
    // field gets width 0. A single column takes the editor's width and stretches.
    if (campos.size() >= 2) {
        ancho = 0;
        const int a = FGrilla->fontMetrics().horizontalAdvance(u'a');
        for (int c = 0; c < int(campos.size()); ++c) {
            TField* campo = lista->FindField(campos[c]);
            const int w = campo ? campo->DisplayWidth() * a : 0;
            vista->setColumnWidth(c, w);
            ancho += w;
        }
        ancho += 2 * vista->frameWidth() + 2;
    } else {
        vista->horizontalHeader()->setStretchLastSection(true);
    }
    const int filas = columna.DropDownRows;
    FDataList->resize(ancho, filas * vista->verticalHeader()->defaultSectionSize() + 2 * vista->frameWidth() + 2);
    // The list opens on the record that matches the present key. Locate also moves the lookup
    // dataset's cursor there. With a null key nothing is located and no row is set here.
    TField* clave = f->DataSet()->FindField(f->KeyFields());
    int fila = -1;
    if (clave && !clave->IsNull() && lista->Locate(f->LookupKeyFields(), clave->AsVariant()))
        fila = lista->CurrentViewIndex();
    if (fila >= 0)
        vista->setCurrentIndex(FDataList->Modelo()->index(fila, 0));
    FBusqueda.clear();
    const QRect pantalla = RectanguloPantalla(this);
    // The list hangs below the cell and is moved above it when it would pass the screen's lower
    // edge. QRect::bottom is the last pixel inside, hence the + 1: on a screen ending at 1079, a
    // list of 100 pixels at y 1000 would reach 1100, beyond 1080.
    QPoint p = mapToGlobal(QPoint(0, height()));
    if (p.y() + FDataList->height() > pantalla.bottom() + 1)
        p.setY(mapToGlobal(QPoint(0, 0)).y() - FDataList->height());
    FDataList->move(p);
    FDataList->show();
    FListVisible = true;
}

// Edits the search text with one key and looks for it. Codes 8 and 22 remove the last character,
// 27 empties the text, and 32 to 255 are added while it has fewer than 32 characters; other codes
// leave it as it is.
void TDBGridInplaceEditJW::BuscarEnLista(QChar aTecla)
{
    const ushort k = aTecla.unicode();
    if (k == 8 || k == 22)
        FBusqueda.chop(1);
    else if (k == 27)
        FBusqueda.clear();
    else if (k >= 32 && k <= 255 && FBusqueda.size() < 32)
        FBusqueda += aTecla;
    TField* f = FGrilla->Modelo()->FieldOfColumn(FColumna);
    TDataSet* lista = f ? f->LookupDataSet() : nullptr;
    if (lista && FCampoBuscado && FCampoBuscado->FieldKind() == fkData && !FBusqueda.isEmpty() && !isReadOnly()) {
        int fila = -1;
        if (dynamic_cast<TStringField*>(FCampoBuscado) || dynamic_cast<TMemoField*>(FCampoBuscado)) {
            // Every text type is searched alike.
            if (lista->Locate(FCampoBuscado->FieldName(), FBusqueda, loCaseInsensitive | loPartialKey))
                fila = lista->CurrentViewIndex();
        } else if (dynamic_cast<TNumericField*>(FCampoBuscado)) {
            // Numbers are compared by a rule over the whole column. The values are gathered in
            // view order, with empty ones as 0, so the position returned is also the row in the
            // list.
            QList<qint64> valores;
            for (int i = 0; i < lista->ViewRecordCount(); ++i) {
                const Variant v = lista->ValueAt(i, FCampoBuscado);
                valores << (v.IsClear() ? 0 : v.ToInt64());
            }
            if (const std::optional<int> r = BusquedaNumericaLookup(valores, FBusqueda))
                fila = *r;
        }
        if (fila >= 0)
            FDataList->Vista()->setCurrentIndex(FDataList->Modelo()->index(fila, 0));
    }
    // The cell shows the search text even when nothing was found. setText leaves the editor
    // unmodified, so this text is not written to the field; CloseUp replaces it with the chosen or
    // the former value.
    setText(FBusqueda);
    setCursorPosition(int(FBusqueda.size()));
}

// Opens the list that belongs to the editor's style; it does nothing if one is already open or the
// style has none.
void TDBGridInplaceEditJW::DropDown()
{
    if (FListVisible)
        return;
    if (FDataList) {
        DropDownDataList();
        return;
    }
    if (!FPickList)
        return;
    const TColumnJw columna = FGrilla->ColumnOf(FColumna);
    // The height follows the items up to the column's limit, with one row at least: with a limit
    // of 7, 3 items show 3 rows and 20 items show 7.
    const int filas = qMax(1, qMin(int(FPickList->count()), columna.DropDownRows));
    FPickList->setFont(font());
    int ancho = width();
    for (int i = 0; i < FPickList->count(); ++i)
        ancho = qMax(ancho, fontMetrics().horizontalAdvance(FPickList->item(i)->text()) + 12);
    FPickList->resize(ancho, filas * FPickList->sizeHintForRow(0) + 2 * FPickList->frameWidth());
    // The item equal to the cell's text, ignoring case, starts selected. Without one, no item is
    // current, so accepting at once leaves the text alone.
    const QList<QListWidgetItem*> iguales = FPickList->findItems(text(), Qt::MatchFixedString);
    FPickList->setCurrentRow(iguales.isEmpty() ? -1 : FPickList->row(iguales.first()));
    const QRect pantalla = RectanguloPantalla(this);
    QPoint p = mapToGlobal(QPoint(0, height()));
    if (p.y() + FPickList->height() > pantalla.bottom() + 1)
        p.setY(mapToGlobal(QPoint(0, 0)).y() - FPickList->height());
    FPickList->move(p);
    FPickList->show();
    FListVisible = true;
}

void TDBGridInplaceEditJW::CloseUp(bool Accept)
{
    if (!FListVisible)
        return;
    // Cleared before anything else, so that a further call made while the list is closing, such as
    // one from a loss of focus, returns at once.
    FListVisible = false;
    if (FDataList) {
        FDataList->hide();
        TField* f = FGrilla->Modelo()->FieldOfColumn(FColumna);
        TDataSet* lista = f ? f->LookupDataSet() : nullptr;
        // The index is taken before the dataset is detached, since detaching empties the list's
        // model. Afterwards only its row number is used, to read the key directly from the lookup
        // dataset.
        const QModelIndex i = FDataList->Vista()->currentIndex();
        TField* claveLista = lista ? lista->FindField(f->LookupKeyFields()) : nullptr;
        TField* clave = f ? f->DataSet()->FindField(f->KeyFields()) : nullptr;
        FBusqueda.clear();
        FDataList->Fuente().SetDataSet(nullptr);
        if (Accept && i.isValid() && claveLista && clave && clave->CanModify()) {
            TDataSet* ds = f->DataSet();
            // A record that is only being browsed must enter edit mode before its key is assigned.
            if (ds->State() == dsBrowse)
                ds->Edit();
            // The chosen record's key is stored, not the visible text; the cell's text is then
            // read back from the lookup field.
            clave->SetAsVariant(lista->ValueAt(i.row(), claveLista));
            setText(f->AsString());
        } else {
            setText(FOldText);
        }
        // The key has already been written, so the editor must look unmodified. Otherwise the
        // delegate would also write the visible text into the lookup field.
        setModified(false);
        return;
    }
    FPickList->hide();
    QListWidgetItem* elegido = FPickList->currentItem();
    // A pick list only changes the editor's text; the delegate writes it to the field when the
    // cell is closed. The modified mark goes after setText, which clears it.
    if (Accept && elegido && !isReadOnly()) {
        setText(elegido->text());
        setModified(true);
    }
}

void TDBGridInplaceEditJW::focusOutEvent(QFocusEvent* e)
{
    // Leaving the cell cancels an open list. The lists do not take the focus, so using them does
    // not lead here.
    CloseUp(false);
    QLineEdit::focusOutEvent(e);
}

void TDBGridInplaceEditJW::keyPressEvent(QKeyEvent* e)
{
    // Handling goes from the most specific to the most general: shortcuts of the column's menu,
    // the open list, the ellipsis, leaving the cell, the numeric rules, and at last plain editing.
    // Each stage that uses the key returns, so moving a block changes which one wins.
    const Qt::KeyboardModifiers mods = e->modifiers() & ~Qt::KeypadModifier;
    const bool ctrl = mods.testFlag(Qt::ControlModifier), alt = mods.testFlag(Qt::AltModifier);
    const int k = e->key();
    if (FGrilla->AtajoDeColumna(e))
        return;
    // Lists first.
    if (FEditStyle == esDataList) {
        if ((k == Qt::Key_Return || k == Qt::Key_Enter || k == Qt::Key_Escape) && FListVisible && !alt) {
            CloseUp(k != Qt::Key_Escape);
            return;
        }
        // Alt with Up or Down opens the list, and closes it accepting the current row.
        if ((k == Qt::Key_Up || k == Qt::Key_Down) && alt) {
            if (FListVisible)
                CloseUp(true);
            else
                DropDown();
            return;
        }
        if (k == Qt::Key_Delete && !FListVisible) {
            // Empties the cell and its key.
            TField* f = FGrilla->Modelo()->FieldOfColumn(FColumna);
            TField* clave = f ? f->DataSet()->FindField(f->KeyFields()) : nullptr;
            // The key field is emptied, since the lookup text depends on it. If the key cannot be
            // changed, Delete is still consumed and the text stays.
            if (clave && clave->CanModify()) {
                if (clave->DataSet()->State() == dsBrowse)
                    clave->DataSet()->Edit();
                clave->Clear();
                clear();
            }
            return;
        }
        const QString t = e->text();
        // An ASCII letter or digit opens the list and then goes on to the block below, so the same
        // key is also the first one searched.
        const bool letraODigito = t.size() == 1 && t[0].isLetterOrNumber() && t[0].unicode() < 128 && !alt && !ctrl;
        if (letraODigito && !FListVisible)
            DropDown();
        if (FListVisible) {
            if (k == Qt::Key_Up || k == Qt::Key_Down) {
                QTableView* vista = FDataList->Vista();
                const int fila = qBound(0, vista->currentIndex().row() + (k == Qt::Key_Up ? -1 : 1),
                                        FDataList->Modelo()->rowCount() - 1);
                vista->setCurrentIndex(FDataList->Modelo()->index(fila, 0));
            } else if (k == Qt::Key_Backspace) {
                BuscarEnLista(QChar(8));
            } else if (t.size() == 1 && t[0].isPrint()) {
                BuscarEnLista(t[0]);
            }
            // While the list is open, other keys are swallowed, so the cell's text cannot be
            // edited behind it.
            return;
        }
    }
    if (FEditStyle == esPickList) {
        if ((k == Qt::Key_Return || k == Qt::Key_Enter || k == Qt::Key_Escape) && FListVisible && !alt) {
            CloseUp(k != Qt::Key_Escape);
            return;
        }
        if ((k == Qt::Key_Up || k == Qt::Key_Down) && alt) {
            if (FListVisible)
                CloseUp(true);
            else
                DropDown();
            return;
        }
        const QString t = e->text();
        const bool letraODigito = t.size() == 1 && t[0].isLetterOrNumber() && t[0].unicode() < 128 && !alt && !ctrl;
        if (letraODigito && !FListVisible)
            DropDown();
        if (FListVisible) {
            if (k == Qt::Key_Up || k == Qt::Key_Down)
                FPickList->setCurrentRow(
                    qBound(0, FPickList->currentRow() + (k == Qt::Key_Up ? -1 : 1), FPickList->count() - 1));
            else if (k == Qt::Key_Backspace)
                FPickList->Buscar(QChar(8));
            else if (t.size() == 1 && t[0].isPrint())
                FPickList->Buscar(t[0]);
            return;
        }
        // With this option the cell accepts only listed items: a printable key that did not open
        // the list, such as a punctuation mark, is dropped.
        if (FGrilla->ReadOnlyPickList && t.size() == 1 && t[0].isPrint())
            return;
    }
    if (FEditStyle == esEllipsis && ((k == Qt::Key_Return && ctrl) || k == Qt::Key_F7)) {
        if (FGrilla->OnEditButtonClick)
            FGrilla->OnEditButtonClick(FGrilla);
        return;
    }
    // The edges lead to the neighbouring cells.
    std::optional<TTeclaBorde> borde;
    if (k == Qt::Key_Left)
        borde = TTeclaBorde::Izquierda;
    else if (k == Qt::Key_Right)
        borde = TTeclaBorde::Derecha;
    else if (k == Qt::Key_Plus && e->modifiers().testFlag(Qt::KeypadModifier))
        borde = TTeclaBorde::MasTeclado;
    else if (k == Qt::Key_Minus && e->modifiers().testFlag(Qt::KeypadModifier))
        borde = TTeclaBorde::MenosTeclado;
    // SaleDelEditor decides from the caret, the selection and the length of the text whether the
    // key leaves the cell. A key that does not leave goes on as ordinary editing.
    if (borde && SaleDelEditor(*borde, ctrl, hasSelectedText() ? selectionStart() : cursorPosition(), selectionLength(),
                               int(text().size()))) {
        // Left and Right also move one column; the keypad's plus and minus only close the cell.
        const int paso = *borde == TTeclaBorde::Izquierda ? -1 : *borde == TTeclaBorde::Derecha ? 1 : 0;
        // The grid is kept in a local variable because giving it the focus closes this editor,
        // whose members should not be read afterwards.
        TDBGridJw* grilla = FGrilla;
        grilla->setFocus();  // the delegate writes the cell and closes the editor
        if (paso != 0)
            grilla->MoverColumna(paso);
        return;
    }
    // Numeric columns: the digits of the field's display format.
    TField* f = FGrilla->Modelo()->FieldOfColumn(FColumna);
    auto numerico = dynamic_cast<TNumericField*>(f);
    const QString t = e->text();
    const bool pegar = e->matches(QKeySequence::Paste);
    if (numerico && (pegar || (t.size() == 1 && t[0].isPrint() && !ctrl))) {
        TEstadoCeldaNumerica estado;
        estado.Texto = text();
        estado.SelStart = hasSelectedText() ? selectionStart() : cursorPosition();
        estado.SelLength = selectionLength();
        estado.Cursor = cursorPosition();
        // The display format limits the digits only when the field has no edit mask; otherwise the
        // rule gets an empty format.
        estado.Formato = f->EditMask().isEmpty() ? numerico->DisplayFormat().trimmed() : QString();
        // A field that lists no valid characters accepts signs, digits and the decimal separator
        // in use.
        estado.Validos = f->ValidChars().isEmpty() ? QStringLiteral("+-0123456789") + FormatSettings().DecimalSeparator
                                                   : f->ValidChars();
        estado.Portapapeles = pegar ? QGuiApplication::clipboard()->text() : QString();
        // Only a typed character is tested here. Pasted text goes to ReglaNumericaGrilla as a
        // whole, with 0x16 passed in place of a typed key.
        if (!pegar && !estado.Validos.contains(t[0])) {
            Pitido();
            return;
        }
        TTeclaCelda r;
        try {
            r = ReglaNumericaGrilla(pegar ? QChar(0x16) : t[0], estado);
        } catch (const std::exception& error) {
            Aplicacion().HandleException(FGrilla, error);
            return;
        }
        // The rule has three results: a new text that replaces the cell's, a rejection, or plain
        // acceptance, which falls through to QLineEdit so that it inserts the key itself. After
        // setText the modified mark must be set by hand, or the new value would not be written.
        if (r.NuevoTexto) {
            setText(*r.NuevoTexto);
            setModified(true);
            setCursorPosition(r.Cursor);
            Pitido();
            return;
        }
        if (!r.Aceptada) {
            Pitido();
            return;
        }
    }
    QLineEdit::keyPressEvent(e);
}

TEncabezadoGrillaJw::TEncabezadoGrillaJw(QWidget* parent) : QHeaderView(Qt::Horizontal, parent)
{
    setSectionsClickable(true);
    setHighlightSections(true);
    setSortIndicatorShown(false);
    // Captions start at the left, where the sort arrow is measured from.
    setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
}

void TEncabezadoGrillaJw::changeEvent(QEvent* e)
{
    QHeaderView::changeEvent(e);
    // A change of font or style can arrive several times in a row. The flag joins them into one
    // adjustment, run from the event loop once the changes have been applied.
    if ((e->type() == QEvent::FontChange || e->type() == QEvent::StyleChange) && !FAjustePendiente) {
        FAjustePendiente = true;
        QTimer::singleShot(0, this, [this] {
            FAjustePendiente = false;
            CaptionsEnteros();
        });
    }
}

// Widens the sections whose caption does not fit and narrows none, so widths chosen larger are
// respected: where 64 pixels are needed, a section of 50 grows to 64 and one of 80 stays.
void TEncabezadoGrillaJw::CaptionsEnteros()
{
    if (!model())
        return;
    for (int c = 0; c < count(); ++c) {
        if (isSectionHidden(c) || sectionSize(c) <= 0)
            continue;
        const int necesario = sectionSizeFromContents(c).width();
        if (sectionSize(c) < necesario)
            resizeSection(c, necesario);
    }
}

// A column of -1 removes the arrow, as no section has that number. The header is repainted only
// when something changes.
void TEncabezadoGrillaJw::SetFlecha(int Columna, bool Descendente)
{
    if (Columna == FColumna && Descendente == FDescendente)
        return;
    FColumna = Columna;
    FDescendente = Descendente;
    viewport()->update();
}

void TEncabezadoGrillaJw::paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const
{
    // The style's painting of the section leaves the painter clipped; the arrow is clipped to the section alone.
    painter->save();
    auto* grilla = qobject_cast<const TDBGridJw*>(parentWidget());
    if (grilla && grilla->ColumnaSinOrden(logicalIndex)) {
        // A column that cannot be sorted shows its title on its own colour.
        QStyleOptionHeader opcion;
        // Only the caption is taken from the style option here: the background, the two border
        // lines and the text are painted by hand, so the colour does not depend on whether the
        // style honours the palette.
        initStyleOptionForIndex(&opcion, logicalIndex);
        opcion.rect = rect;
        opcion.palette.setColor(QPalette::Button, grilla->UnOrderTitleColor());
        opcion.palette.setColor(QPalette::Window, grilla->UnOrderTitleColor());
        painter->fillRect(rect, grilla->UnOrderTitleColor());
        painter->setPen(palette().color(QPalette::Mid));
        painter->drawLine(rect.topRight(), rect.bottomRight());
        painter->drawLine(rect.bottomLeft(), rect.bottomRight());
        painter->setPen(palette().color(QPalette::ButtonText));
        painter->drawText(rect.adjusted(style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, this), 0, 0, 0),
                          Qt::AlignLeft | Qt::AlignVCenter, opcion.text);
    } else {
        QHeaderView::paintSection(painter, rect, logicalIndex);
    }
    painter->restore();
    if (logicalIndex != FColumna || !model())
        return;
    // w: the caption's width plus 6; the triangle's corners from the cell's left, top and bottom.
    const QString titulo = model()->headerData(logicalIndex, orientation(), Qt::DisplayRole).toString();
    // A section holding the selection shows its caption in bold.
    QFont fuente = font();
    if (highlightSections() && selectionModel() &&
        selectionModel()->columnIntersectsSelection(logicalIndex, rootIndex()))
        fuente.setBold(true);
    const int w = QFontMetrics(fuente).horizontalAdvance(titulo) + 6;
    // The caption starts at the style's header margin; the arrow is measured as if it started 2 pixels in.
    const int l = rect.left() + qMax(0, style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, this) - 2);
    const int t = rect.top();
    // QRect::bottom is the last row inside, so b is one past it. With a header margin of 4, a
    // caption 40 wide and a section at 0 that is 20 high, l is 2, w is 46 and b is 20. The
    // descending arrow then runs from x 48 to 56 at y 5, with its tip at 52, 13.
    const int b = rect.bottom() + 1;
    const QColor gris(0x80, 0x80, 0x80);
    painter->save();
    painter->setClipRect(rect);
    if (FDescendente) {
        painter->setPen(gris);
        painter->drawLine(l + w + 8, t + 5, l + w, t + 5);
        painter->drawLine(l + w, t + 5, l + w + 4, b - 7);
        painter->setPen(Qt::white);
        painter->drawLine(l + w + 4, b - 7, l + w + 8, t + 5);
    } else {
        painter->setPen(gris);
        painter->drawLine(l + w, b - 7, l + w + 4, t + 5);
        painter->setPen(Qt::white);
        painter->drawLine(l + w + 4, t + 5, l + w + 8, b - 7);
        painter->drawLine(l + w + 8, b - 7, l + w, b - 7);
    }
    painter->restore();
}

TDBGridJw::TDBGridJw(QWidget* parent) : QTableView(parent), FModelo(new DatasetTableModel(this))
{
    DeclararTextosGrilla();
    // The header is replaced before the connections below, which are made on whatever
    // horizontalHeader() returns at that time.
    setHorizontalHeader(new TEncabezadoGrillaJw(this));
    setModel(FModelo);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setItemDelegate(new TDelegadoGrilla(this));
    SetReadOnly(false);
    setMouseTracking(true);
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    FUnOrderTitleColor = palette().color(QPalette::Button);
    // The value typed in the open cell is written before the record is posted (an action that posts it, such as a
    // toolbar button, does not take the focus, so the editor is still open).
    FModelo->OnUpdateData = [this] {
        // Outside editing there is nothing to write. Otherwise each visible editor is committed
        // through the delegate, which skips the unmodified ones.
        if (state() != QAbstractItemView::EditingState)
            return;
        for (auto* editor : viewport()->findChildren<TDBGridInplaceEditJW*>())
            if (editor->isVisible())
                commitData(editor);
    };
    // The model tells of a source set and of the link's own change alike: the event fires only when the link's
    // state changes.
    connect(FModelo, &DatasetTableModel::LinkActiveChanged, this, [this, activo = false]() mutable {
        const bool ahora = DataSource() && DataSource()->DataSet() && DataSource()->DataSet()->Active();
        if (ahora == activo)
            return;
        activo = ahora;
        if (OnLinkActive)
            OnLinkActive(ahora);
    });
    // A column entered: the grid's first cell, or no cell at all, is no move between columns.
    connect(selectionModel(), &QItemSelectionModel::currentColumnChanged, this,
            [this](const QModelIndex& actual, const QModelIndex& anterior) {
                if (OnColEnterEx && actual.isValid() && anterior.isValid())
                    OnColEnterEx(this);
            });
    connect(horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int c) { TituloPulsado(c); });
    connect(horizontalHeader(), &QHeaderView::sectionDoubleClicked, this, [this](int c) {
        if (OnDblClickTitle)
            OnDblClickTitle(this, c + 1);
    });
    // The grid's row and the dataset's cursor move together, without echoing each other; group and footer rows
    // leave the cursor where it is.
    connect(selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this](const QModelIndex& i) {
        if (FSincronizando || !i.isValid() || FilaModelo(i.row()) < 0)
            return;
        // SetCurrentRow makes the model announce the new row, which would call SeguirCursor and
        // move the selection again; the flag cuts that loop.
        FSincronizando = true;
        FModelo->SetCurrentRow(FilaModelo(i.row()));
        FSincronizando = false;
    });
    connect(FModelo, &DatasetTableModel::CurrentRowChanged, this, [this] { SeguirCursor(); });
    connect(FModelo, &QAbstractItemModel::modelReset, this, [this] {
        // Once the grouped model exists, the view shows its rows, and its own reset signal does
        // this work.
        if (!FAgrupacion)
            VistaCambio();
    });
    connect(FModelo, &QAbstractItemModel::dataChanged, this, [this](const QModelIndex& a, const QModelIndex& b) {
        if (!FAgrupacion && FHayMultilinea)
            AjustarFilas(a.row(), b.row());
    });
}

// Takes the view's current cell to the dataset's record, keeping the column. If the record has no
// row in the view, the selection stays where it is. The flag keeps the row handler from sending
// the move back to the dataset.
void TDBGridJw::SeguirCursor()
{
    if (FSincronizando)
        return;
    FSincronizando = true;
    const int fila = FilaVista(FModelo->CurrentRow());
    if (fila >= 0)
        selectionModel()->setCurrentIndex(model()->index(fila, qMax(0, currentIndex().column())),
                                          QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    FSincronizando = false;
}

// The flag, the model's permission and the edit triggers change together; setting one alone would
// leave cells that open but cannot be written, or the reverse.
void TDBGridJw::SetReadOnly(bool v)
{
    FReadOnly = v;
    FModelo->Editable = !v;
    setEditTriggers(v ? QAbstractItemView::NoEditTriggers
                      : QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                            QAbstractItemView::AnyKeyPressed);
}

// The settings are kept by upper-case field name, so they follow the field when the columns are
// rearranged. The result is a copy: changing it does not affect the grid. A column without a field
// or settings gives a default TColumnJw.
TColumnJw TDBGridJw::ColumnOf(int aColumna) const
{
    TField* f = FModelo->FieldOfColumn(aColumna);
    return f ? FColumnas.value(f->FieldName().toUpper()) : TColumnJw();
}

void TDBGridJw::SetFixedCols(int v)
{
    FFixedCols = qMax(0, v);
    // The second view is created the first time columns are fixed and then kept; UbicarFija hides
    // it when the count returns to 0.
    if (FFixedCols > 0 && !FFija) {
        // The frozen view: the same model and selection, drawn over the left part of the grid.
        FFija = new QTableView(this);
        FFija->setModel(model());
        FFija->setSelectionModel(selectionModel());
        FFija->setItemDelegate(itemDelegate());
        FFija->setFocusPolicy(Qt::NoFocus);
        FFija->setHorizontalHeader(new TEncabezadoGrillaJw(FFija));
        FFija->verticalHeader()->hide();
        FFija->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
        FFija->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        FFija->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        FFija->setSelectionBehavior(selectionBehavior());
        FFija->setEditTriggers(QAbstractItemView::NoEditTriggers);
        FFija->setStyleSheet(QStringLiteral("QTableView { border: none; }"));
        FFija->verticalHeader()->setDefaultSectionSize(verticalHeader()->defaultSectionSize());
        viewport()->stackUnder(FFija);
        // The two vertical scroll bars drive each other. This does not loop, because setting a bar
        // to the value it already has emits no signal.
        connect(FFija->verticalScrollBar(), &QAbstractSlider::valueChanged, verticalScrollBar(),
                &QAbstractSlider::setValue);
        connect(verticalScrollBar(), &QAbstractSlider::valueChanged, FFija->verticalScrollBar(),
                &QAbstractSlider::setValue);
        connect(horizontalHeader(), &QHeaderView::sectionResized, this, [this] { UbicarFija(); });
        connect(model(), &QAbstractItemModel::modelReset, this, [this] { UbicarFija(); });
        connect(FFija->horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int c) { TituloPulsado(c); });
    }
    UbicarFija();
    // The current cell leaves the fixed columns.
    const QModelIndex i = currentIndex();
    // The cell moves to the first column that scrolls, provided there is one.
    if (i.isValid() && i.column() < FFixedCols && FFixedCols < FModelo->columnCount())
        setCurrentIndex(model()->index(i.row(), FFixedCols));
}

void TDBGridJw::UbicarFija()
{
    if (!FFija)
        return;
    // At least one column is left to scroll: with 3 columns and 5 requested, 2 are fixed.
    const int fijas = qMin(FFixedCols, qMax(0, FModelo->columnCount() - 1));
    FFija->setVisible(fijas > 0);
    int ancho = 0;
    for (int c = 0; c < FModelo->columnCount(); ++c) {
        // The frozen view has the same columns as the grid, hides those past the fixed ones and
        // copies the widths of the rest, so the cells line up with those it covers.
        FFija->setColumnHidden(c, c >= fijas);
        if (c < fijas) {
            FFija->setColumnWidth(c, columnWidth(c));
            ancho += columnWidth(c);
        }
    }
    // The view starts inside the frame and right of the row header. Its height includes the title
    // row, because it has a title row of its own.
    FFija->setGeometry(verticalHeader()->width() + frameWidth(), frameWidth(), ancho,
                       viewport()->height() + horizontalHeader()->height());
}

QString TDBGridJw::TextoSinDatos() const
{
    const QAbstractItemModel* m = model();
    if (m && m->rowCount() > 0)
        return QString();
    return TextoGrilla("scxGridNoDataInfoText");
}

void TDBGridJw::paintEvent(QPaintEvent* e)
{
    QTableView::paintEvent(e);
    const QString texto = TextoSinDatos();
    if (texto.isEmpty())
        return;
    // In a scroll area the content is painted on the viewport, so the notice is drawn there, after
    // the normal painting.
    QPainter p(viewport());
    p.setPen(palette().color(QPalette::Disabled, QPalette::Text));
    const QRect zona = viewport()->rect().adjusted(4, 4, -4, -4);
    p.drawText(zona, Qt::AlignHCenter | Qt::AlignTop | Qt::TextSingleLine, texto);
}

void TDBGridJw::resizeEvent(QResizeEvent* e)
{
    QTableView::resizeEvent(e);
    UbicarFija();
}

void TDBGridJw::updateGeometries()
{
    QTableView::updateGeometries();
    UbicarFija();
}

void TDBGridJw::scrollTo(const QModelIndex& index, ScrollHint hint)
{
    // A fixed column is always in sight: only the row scrolls.
    if (index.column() >= FFixedCols)
        QTableView::scrollTo(index, hint);
    else
        QTableView::scrollTo(model()->index(index.row(), qMin(FFixedCols, FModelo->columnCount() - 1)), hint);
}

QModelIndex TDBGridJw::moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers)
{
    QModelIndex destino = QTableView::moveCursor(cursorAction, modifiers);
    // The same limit as in UbicarFija. With 2 fixed columns, Left from column 2 would lead to
    // column 1 and is turned back to column 2.
    const int primera = qMin(FFixedCols, qMax(0, FModelo->columnCount() - 1));
    // Left and Home stop at the first column that is not fixed.
    if ((cursorAction == MoveLeft || cursorAction == MoveHome) && destino.isValid() && destino.column() < primera)
        destino = model()->index(destino.row(), primera);
    return destino;
}

void TDBGridJw::SetDrawingStyle(TGridDrawingStyle v)
{
    if (FEstiloDibujoFijo)
        return;
    FDrawingStyle = v;
    viewport()->update();
}

void TDBGridJw::SetDibujoCelda(TDibujoCelda v)
{
    FDibujoCelda = std::move(v);
    viewport()->update();
}

void TDBGridJw::DrawCell(QPainter& Painter, const QStyleOptionViewItem& Option, const QModelIndex& Index) const
{
    // The cast relies on the delegate installed by the constructor; giving the grid another kind
    // of item delegate would break this method.
    static_cast<TDelegadoGrilla*>(itemDelegate())->PintarPropio(&Painter, Option, Index);
}

void TDBGridJw::LookupDropDown(TDataSet* DataSet, const QString& FieldName)
{
    if (OnBeforeLookupDropDown)
        OnBeforeLookupDropDown(DataSet, FieldName);
    if (OnLookupDropDown)
        OnLookupDropDown(DataSet, FieldName);
}

void TDBGridJw::MoverColumna(int aPaso)
{
    const QModelIndex i = currentIndex();
    // The move stops at the first and last columns and does not wrap to another row.
    const int c = qBound(0, i.column() + aPaso, FModelo->columnCount() - 1);
    setCurrentIndex(model()->index(qMax(0, i.row()), c));
}

void TDBGridJw::SetPopupMenu(QMenu* aMenu)
{
    FPopupMenu = aMenu;
    // The connection is made once. Its handler reads FPopupMenu on each request, so a later menu
    // takes effect without reconnecting, and a null one shows nothing.
    if (!aMenu || FPopupConectado)
        return;
    FPopupConectado = true;
    setContextMenuPolicy(Qt::CustomContextMenu);
    connect(this, &QWidget::customContextMenuRequested, this, [this](const QPoint& p) {
        if (FPopupMenu && !FPopupMenu->isEmpty())
            FPopupMenu->popup(viewport()->mapToGlobal(p));
    });
}

TDBGridJw::~TDBGridJw()
{
    // The model is a child object and outlives this class's members for a moment. Its callback and
    // signals are cut here so that nothing it does while being destroyed reaches them.
    FModelo->OnUpdateData = {};
    disconnect(FModelo, nullptr, this, nullptr);
}

void TDBGridJw::SetMultiSelect(bool v)
{
    setSelectionMode(v ? QAbstractItemView::ExtendedSelection : QAbstractItemView::SingleSelection);
}

void TDBGridJw::MostrarFlecha()
{
    const bool flecha = (TitleSort || FColSorted != -2) && FColSorted >= 0;
    // The header keeps the sorted column for whoever asks it; the arrow is drawn by the title row itself.
    if (FColSorted >= 0)
        horizontalHeader()->setSortIndicator(FColSorted, FDesc ? Qt::DescendingOrder : Qt::AscendingOrder);
    // The frozen columns have their own title row, so both headers must be told. A column of -1
    // clears the arrow.
    for (QTableView* v : {static_cast<QTableView*>(this), FFija})
        if (auto* e = v ? dynamic_cast<TEncabezadoGrillaJw*>(v->horizontalHeader()) : nullptr)
            e->SetFlecha(flecha ? FColSorted : -1, FDesc);
}

void TDBGridJw::TituloPulsado(int aColumna)
{
    if (TitleSort) {
        TDataSet* ds = DataSource() ? DataSource()->DataSet() : nullptr;
        // The next direction also depends on the kind of dataset; for a TCustomCB4TableJW,
        // SortByCol does not use the direction.
        FDesc = SiguienteOrdenDescendente(FDesc, dynamic_cast<TCustomCB4TableJW*>(ds) != nullptr);
        FColSorted = aColumna;
        QApplication::setOverrideCursor(Qt::WaitCursor);
        try {
            // SortByCol counts columns from 1, while the header counts from 0.
            SortByCol(FColSorted + 1, FDesc);
        } catch (const std::exception& error) {
            // The wait cursor is removed before the error is shown. After an error neither the
            // current cell nor OnTitleClick is touched.
            QApplication::restoreOverrideCursor();
            Aplicacion().HandleException(this, error);
            MostrarFlecha();
            return;
        }
        QApplication::restoreOverrideCursor();
        // A grouped view with an order of its own takes the clicked column as its order inside the groups.
        if (FAgrupacion && !FAgrupacion->Orden().isEmpty())
            if (TField* f = FModelo->FieldOfColumn(aColumna))
                FAgrupacion->SetOrden({{f->FieldName(), FDesc}});
        MostrarFlecha();
    }
    // The clicked column becomes current on the cursor's row. NoUpdate leaves the selected rows as
    // they were.
    selectionModel()->setCurrentIndex(model()->index(qMax(0, FilaVista(FModelo->CurrentRow())), aColumna),
                                      QItemSelectionModel::NoUpdate);
    if (OnTitleClick)
        OnTitleClick(this, aColumna);
}

void TDBGridJw::SortByCol(int ColJw, bool desc)
{
    TDataSet* ds = DataSource() ? DataSource()->DataSet() : nullptr;
    if (!ds || !ds->Active())
        return;
    TField* f = FModelo->FieldOfColumn(ColJw - 1);
    // Lookup, blob and non-stored fields are passed over without a message.
    if (!f || f->Lookup() || f->IsBlob() || f->FieldKind() != fkData)
        return;
    if (auto tabla = dynamic_cast<TCustomCB4TableJW*>(ds)) {
        // The index is chosen by the field's own name, so one with that name is expected to exist;
        // the direction is not applied here.
        tabla->SetIndexName(f->FieldName());
        return;
    }
    if (auto memoria = dynamic_cast<TMemData*>(ds)) {
        memoria->SetSortOptions(desc ? TMemDataSortOptions(soDesc) : TMemDataSortOptions());
        memoria->SetSortedField(f->FieldName());
        return;
    }
    if (auto consulta = dynamic_cast<TCustomADODataSet*>(ds)) {
        // The field objects go with the close: keep the name.
        const QString nombre = f->FieldName();
        ds->DisableControls();
        // The guard's destructor enables the controls again on leaving the block, even if closing,
        // rewriting or opening the query throws; without it the views would stay frozen.
        struct THabilitar {
            TDataSet* d;
            ~THabilitar() { d->EnableControls(); }
        } habilitar{ds};
        consulta->Close();
        // The order is written into the SQL itself, so the query has to be closed, given its new
        // text and opened again.
        consulta->SetCommandText(OrdenarSql(consulta->CommandText(), nombre, desc));
        consulta->Open();
        return;
    }
    KolvyMessageBox(QStringLiteral("Tipo dataware invalido"), QString(), 0x10);
}

void TDBGridJw::DeleteRows()
{
    TDataSet* ds = DataSource() ? DataSource()->DataSet() : nullptr;
    if (!CanDelete || FReadOnly || !ds || !ds->Active() || ds->IsEmpty() || !ds->CanModify())
        return;
    const QModelIndexList filas = selectionModel()->selectedRows();
    // In single selection the count is 0, and the question and the deletion deal with the current
    // record only.
    const int seleccionadas = MultiSelect() ? int(filas.size()) : 0;
    if (ConfirmDelete && !Confirmar(PreguntaBorrarFilas(seleccionadas)))
        return;
    bool seguir = true;
    // The window has the last word: its handler runs after the confirmation and can stop the
    // deletion by setting the flag to false.
    if (OnDeleteRows)
        OnDeleteRows(this, seguir);
    if (!seguir)
        return;
    if (seleccionadas < 2) {
        ds->Delete();
        return;
    }
    // The records are marked before any is deleted, because row numbers shift: after row 2 goes,
    // the former row 5 is row 4. Group and footer rows have no record and are left out.
    QList<TBookmark> marcas;
    for (const QModelIndex& i : filas)
        if (FilaModelo(i.row()) >= 0)
            marcas << ds->BookmarkAt(FilaModelo(i.row()));
    ds->DisableControls();
    struct THabilitar {
        TDataSet* d;
        ~THabilitar() { d->EnableControls(); }
    } habilitar{ds};
    for (const TBookmark& b : marcas)
        if (ds->BookmarkValid(b)) {
            ds->GotoBookmark(b);
            ds->Delete();
        }
}

// The leading :: calls the free function of the same name; without it the method would call
// itself.
void TDBGridJw::LlenaColHint() { FColHintList = ::LlenaColHint(FHint); }

void TDBGridJw::SetViewColHint(bool v)
{
    FViewColHint = v;
    if (v) {
        // Forgetting the last column makes the next mouse move over any column set its hint again.
        FColActual = -1;
        LlenaColHint();
    }
}

QString TDBGridJw::FocusedCellText() const
{
    const QModelIndex i = currentIndex();
    TField* f = FModelo->FieldOfColumn(i.isValid() ? i.column() : -1);
    // Reading the text may throw; the caller then gets an empty string instead of the error.
    try {
        return f ? f->Text() : QString();
    } catch (const std::exception&) {
        return QString();
    }
}

void TDBGridJw::SetUnOrderTitleColor(const QColor& v)
{
    FUnOrderTitleColor = v;
    horizontalHeader()->viewport()->update();
}

bool TDBGridJw::ColumnaSinOrden(int aColumna) const
{
    const TField* f = FModelo->FieldOfColumn(aColumna);
    return f && (f->FieldKind() != fkData || f->IsBlob());
}

// Rows count from 1 here, as in SetTopRow, and 0 means that the grid is empty.
int TDBGridJw::TopRow() const
{
    if (model()->rowCount() == 0)
        return 0;
    return qMax(0, rowAt(0)) + 1;
}

void TDBGridJw::SetTopRow(int v)
{
    if (model()->rowCount() == 0 || v < 1)
        return;
    // A number past the end goes to the last row: with 10 rows, 25 becomes row index 9. Values
    // below 1 are ignored by the test above.
    scrollTo(model()->index(qMin(v, model()->rowCount()) - 1, qMax(0, currentIndex().column())),
             QAbstractItemView::PositionAtTop);
}

void TDBGridJw::mouseMoveEvent(QMouseEvent* e)
{
    // A hand over a live link.
    if (CeldaActiva(e->position().toPoint(), false).isValid())
        viewport()->setCursor(Qt::PointingHandCursor);
    else
        viewport()->unsetCursor();
    if (FViewColHint) {
        const int columna = columnAt(int(e->position().x()));
        // The hint is set only on entering another column, not on each pixel of movement.
        if (columna != FColActual) {
            FColActual = columna;
            setToolTip(HintDeColumna(FColHintList, columna));
        }
    }
    QTableView::mouseMoveEvent(e);
}

namespace {

// The floating window of a nested dataset: its grid over a source of its own.
class TVentanaAnidada : public QWidget {
public:
    TVentanaAnidada(QWidget* parent, TDataSet* aDataSet)
        : QWidget(parent, Qt::Tool), Fuente(std::make_unique<TDataSource>(aDataSet)), Grilla(new TDBGridJw(this))
    {
        setAttribute(Qt::WA_DeleteOnClose);
        auto caja = new QVBoxLayout(this);
        caja->setContentsMargins(0, 0, 0, 0);
        caja->addWidget(Grilla);
        Grilla->SetDataSource(Fuente.get());
    }
    // The grid goes before its source.
    ~TVentanaAnidada() override { delete Grilla; }
    std::unique_ptr<TDataSource> Fuente;
    TDBGridJw* Grilla;
};

}  // namespace

TDBGridJw* TDBGridJw::ShowPopupEditor(int aColumna, int X, int Y)
{
    TField* f = FModelo->FieldOfColumn(aColumna);
    // The window supplies the nested dataset through this hook; without the hook, or when it gives
    // none, no editor opens and the result is null.
    TDataSet* anidado = f && DataSetAnidado ? DataSetAnidado(f) : nullptr;
    if (!anidado)
        return nullptr;
    TDBGridJw* grilla = FAnidadas.value(anidado);
    // Each nested dataset gets its own window, which is used again the next time. The settings
    // below are copied only on creation, so later changes to this grid do not reach a window that
    // already exists.
    if (!grilla) {
        auto ventana = new TVentanaAnidada(this, anidado);
        ventana->setWindowTitle(f->DisplayLabel());
        grilla = ventana->Grilla;
        grilla->SetReadOnly(FReadOnly);
        grilla->CanInsert = CanInsert;
        grilla->CanDelete = CanDelete;
        grilla->ConfirmDelete = ConfirmDelete;
        grilla->ReadOnlyPickList = ReadOnlyPickList;
        grilla->TitleSort = TitleSort;
        grilla->OnTitleClick = OnTitleClick;
        grilla->SetDibujoCelda(FDibujoCelda);
        grilla->SetUnOrderTitleColor(FUnOrderTitleColor);
        ventana->resize(qMax(200, width() / 2), qMax(120, height() / 2));
        FAnidadas.insert(anidado, grilla);
    }
    QWidget* ventana = grilla->window();
    ventana->move(X, Y);
    ventana->show();
    ventana->raise();
    return grilla;
}

QString TDBGridJw::FormatoColumna(int aColumna) const
{
    auto f = dynamic_cast<TNumericField*>(FModelo->FieldOfColumn(aColumna));
    return f ? f->DisplayFormat() : QString();
}

void TDBGridJw::SetFormatoColumna(int aColumna, const QString& aFormato)
{
    if (auto f = dynamic_cast<TNumericField*>(FModelo->FieldOfColumn(aColumna))) {
        // The format is stored in the field, not in the column, so the cell editor's numeric rule
        // uses it too.
        f->SetDisplayFormat(aFormato);
        viewport()->update();
    }
}

// Looks for the key among the shortcuts of the current column's menu, submenus included, and fires
// the first match in menu order. The result tells the caller whether the key was used; a disabled
// item gives false, so the key follows its usual course. Both the grid and its cell editor ask
// here first.
bool TDBGridJw::AtajoDeColumna(QKeyEvent* e)
{
    const QModelIndex i = currentIndex();
    const TColumnJw columna = ColumnOf(i.isValid() ? i.column() : -1);
    if (!columna.PopupMenu || e->key() == Qt::Key_unknown)
        return false;
    const QKeySequence tecla(e->keyCombination());
    std::function<QAction*(const QMenu*)> buscar = [&](const QMenu* menu) -> QAction* {
        for (QAction* a : menu->actions()) {
            if (a->menu())
                if (QAction* r = buscar(a->menu()))
                    return r;
            if (!a->shortcut().isEmpty() && a->shortcut() == tecla)
                return a;
        }
        return nullptr;
    };
    QAction* item = buscar(columna.PopupMenu);
    if (!item || !item->isEnabled())
        return false;
    item->trigger();
    return true;
}

void TDBGridJw::keyPressEvent(QKeyEvent* e)
{
    // The selected column's pop-up menu takes its shortcuts first.
    if (AtajoDeColumna(e))
        return;
    // On a group row: "+" or Right expands, "-" or Left collapses, "*" expands every group.
    if (Agrupada() && currentIndex().isValid() &&
        FAgrupacion->ClaseFila(currentIndex().row()) == GroupedTableModel::cfGrupo &&
        !(e->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
        const int fila = currentIndex().row();
        switch (e->key()) {
        case Qt::Key_Plus:
        case Qt::Key_Right:
            ExpandirGrupo(fila, true);
            return;
        case Qt::Key_Minus:
        case Qt::Key_Left:
            ExpandirGrupo(fila, false);
            return;
        case Qt::Key_Asterisk:
            FAgrupacion->ExpandirTodo();
            ExpandirGrupo(fila, true);
            return;
        default:
            break;
        }
    }
    TDataSet* ds = DataSource() ? DataSource()->DataSet() : nullptr;
    // A read-only grid or a closed dataset keeps the view's standard navigation, with none of the
    // dataset keys below.
    if (FReadOnly || !ds || !ds->Active()) {
        QTableView::keyPressEvent(e);
        return;
    }
    const Qt::KeyboardModifiers mods = e->modifiers() & ~Qt::KeypadModifier;
    const bool ctrl = mods.testFlag(Qt::ControlModifier);
    try {
        switch (e->key()) {
        case Qt::Key_Home:
        case Qt::Key_End:
            if (ctrl)
                return;
            break;
        case Qt::Key_Up:
            // Ctrl with Up or Down goes to the ends of the dataset. Without Ctrl, an arrow handler
            // set by the window replaces the normal move entirely.
            if (ctrl) {
                ds->First();
                return;
            }
            if (OnArrowUp) {
                OnArrowUp(this);
                return;
            }
            break;
        case Qt::Key_Down:
            if (ctrl) {
                ds->Last();
                return;
            }
            if (OnArrowDown) {
                OnArrowDown(this);
                return;
            }
            if (Agrupada() && FilaModelo(currentIndex().row()) < 0)
                break;  // from a group row Down goes to the next row
            if (!Agrupada() && FModelo->CurrentRow() == FModelo->rowCount() - 1) {
                // Down on the last row appends a row only when rows may be inserted (once: not from the row
                // being appended while it is still untouched).
                if (CanInsert && ds->CanModify() && !(ds->State() == dsInsert && !ds->Modified())) {
                    // Pending changes are posted first, then the model is told that the new row
                    // goes at the end (-1), and only then is the record appended. The model has to
                    // know the place before the dataset enters insert mode.
                    ds->CheckBrowseMode();
                    FModelo->PrepararInsercion(-1);
                    ds->Append();
                }
                // On the last row the key ends here even when rows may not be inserted.
                return;
            }
            break;
        case Qt::Key_Insert:
            if (ctrl && CanInsert && ds->CanModify()) {
                // The new row shows where the cursor was; the rows below move down.
                ds->CheckBrowseMode();  // the row to insert at is the one after a pending post
                FModelo->PrepararInsercion(FModelo->CurrentRow());
                ds->Insert();
            }
            return;
        case Qt::Key_Delete:
            DeleteRows();
            return;
        default:
            break;
        }
    } catch (const std::exception& error) {
        Aplicacion().HandleException(this, error);
        return;
    }
    QTableView::keyPressEvent(e);
}

// --- Grouping, summaries and cell kinds ----------------------------------------------------------------------------

Variant TRegistroGrilla::Valor(const QString& aCampo) const
{
    // The value is read at the row number Fila, not at the dataset's current record. An unknown
    // field or an invalid record gives an empty Variant.
    TField* f = DataSet ? DataSet->FindField(aCampo) : nullptr;
    return f && Valido() ? DataSet->ValueAt(Fila, f) : Variant();
}

QString TRegistroGrilla::Texto(const QString& aCampo) const
{
    TField* f = DataSet ? DataSet->FindField(aCampo) : nullptr;
    return f && Valido() ? DataSet->DisplayTextAt(Fila, f) : QString();
}

GroupedTableModel* TDBGridJw::Agrupacion()
{
    // The grouped model is created on first need and stays for good. From then on model() is not
    // FModelo, and view rows must go through FilaModelo before they are used on the dataset.
    if (FAgrupacion)
        return FAgrupacion;
    FAgrupacion = new GroupedTableModel(this);
    FAgrupacion->setSourceModel(FModelo);
    const int columna = qMax(0, currentIndex().column());
    // The columns keep their widths and hidden state across the change of model.
    QList<QPair<int, bool>> columnas;
    for (int c = 0; c < FModelo->columnCount(); ++c)
        columnas << qMakePair(columnWidth(c), isColumnHidden(c));
    setModel(FAgrupacion);
    for (int c = 0; c < int(columnas.size()) && c < FAgrupacion->columnCount(); ++c) {
        setColumnWidth(c, columnas[c].first);
        setColumnHidden(c, columnas[c].second);
    }
    if (FFija) {
        FFija->setModel(FAgrupacion);
        // Changing the model gives the grid a new selection model. The frozen view must share it,
        // or the two halves would select different rows.
        FFija->setSelectionModel(selectionModel());
        connect(FAgrupacion, &QAbstractItemModel::modelReset, this, [this] { UbicarFija(); });
    }
    // The view's selection model is new: the cursor, the column notice and the title click follow it again.
    connect(selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this](const QModelIndex& i) {
        if (FSincronizando || !i.isValid() || FilaModelo(i.row()) < 0)
            return;
        FSincronizando = true;
        FModelo->SetCurrentRow(FilaModelo(i.row()));
        FSincronizando = false;
    });
    connect(selectionModel(), &QItemSelectionModel::currentColumnChanged, this, [this] {
        if (OnColEnterEx)
            OnColEnterEx(this);
    });
    connect(FAgrupacion, &QAbstractItemModel::modelReset, this, [this] { VistaCambio(); });
    connect(FAgrupacion, &QAbstractItemModel::dataChanged, this, [this](const QModelIndex& a, const QModelIndex& b) {
        if (FHayMultilinea)
            AjustarFilas(a.row(), b.row());
    });
    connect(FAgrupacion, &GroupedTableModel::ResumenesCambiados, this, [this] { UbicarPie(); });
    VistaCambio();
    // The change of model loses the current column, so the one remembered above is restored after
    // VistaCambio has placed the row.
    if (currentIndex().isValid() && currentIndex().column() != columna)
        selectionModel()->setCurrentIndex(model()->index(currentIndex().row(), columna), QItemSelectionModel::NoUpdate);
    return FAgrupacion;
}

void TDBGridJw::AgruparPor(const QStringList& aCampos, bool aCuentaEnTitulo)
{
    // An empty list without a grouped model has nothing to undo, so none is created. With one, the
    // empty list removes the grouping.
    if (aCampos.isEmpty() && !FAgrupacion)
        return;
    Agrupacion()->SetCuentaEnTitulo(aCuentaEnTitulo);
    FAgrupacion->SetGrupos(aCampos);
}

void TDBGridJw::OrdenarPor(const QList<TOrdenCampo>& aOrden) { Agrupacion()->SetOrden(aOrden); }

// The group row stays the current row (its place does not change); the cursor stays on its record.
void TDBGridJw::ExpandirGrupo(int aFila, bool v)
{
    const int columna = qMax(0, currentIndex().column());
    FAgrupacion->SetExpandido(aFila, v);
    FSincronizando = true;
    // Changing the rows can move the current cell, so it is put back on the group row. The flag is
    // held meanwhile so that the dataset's cursor does not follow.
    selectionModel()->setCurrentIndex(model()->index(aFila, columna),
                                      QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    FSincronizando = false;
    if (v)
        AnchoParaFilasVisibles();
}

void TDBGridJw::ExpandirGrupos()
{
    if (!FAgrupacion)
        return;
    FAgrupacion->ExpandirTodo();
    AnchoParaFilasVisibles();
}

void TDBGridJw::AnchoParaFilasVisibles()
{
    if (!model() || !itemDelegate())
        return;
    QStyleOptionViewItem opcion;
    initViewItemOption(&opcion);
    // The rows a user can scroll to at once: those in view, and at most a few hundred.
    const int primera = qMax(0, rowAt(0));
    // From the first row in view at most 300 rows are measured: starting at row 50 of 1000, rows
    // 50 to 349. Expanding a very large group therefore does not measure all of it.
    const int filas = qMin(model()->rowCount(), primera + 300);
    for (int c = 0; c < model()->columnCount(); ++c) {
        if (isColumnHidden(c))
            continue;
        int ancho = columnWidth(c);
        for (int f = primera; f < filas; ++f) {
            // Group rows span the columns and group footers are left out too, so only data rows
            // count towards a column's width.
            if (FAgrupacion && FAgrupacion->ClaseFila(f) != GroupedTableModel::cfDato)
                continue;
            const QModelIndex i = model()->index(f, c);
            ancho = qMax(ancho, itemDelegateForIndex(i)->sizeHint(opcion, i).width() + (showGrid() ? 1 : 0));
        }
        if (FPie)
            ancho = qMax(ancho, FPie->AnchoNecesario(c));
        if (ancho > columnWidth(c))
            setColumnWidth(c, ancho);
    }
}

int TDBGridJw::sizeHintForColumn(int aColumna) const
{
    const int ancho = QTableView::sizeHintForColumn(aColumna);
    // Fitting a column to its contents also leaves room for its total in the footer.
    return FPie ? qMax(ancho, FPie->AnchoNecesario(aColumna)) : ancho;
}

void TDBGridJw::ContraerGrupos()
{
    if (FAgrupacion)
        FAgrupacion->ContraerTodo();
}

// Gives the model row behind a view row, or -1 when there is none. Callers rely on a negative
// result to recognise group and footer rows.
int TDBGridJw::FilaModelo(int aFilaVista) const
{
    if (FAgrupacion)
        return FAgrupacion->FilaFuente(aFilaVista);
    return aFilaVista >= 0 && aFilaVista < FModelo->rowCount() ? aFilaVista : -1;
}

int TDBGridJw::FilaVista(int aFilaModelo) const
{
    if (FAgrupacion)
        return FAgrupacion->FilaProxy(aFilaModelo);
    return aFilaModelo >= 0 && aFilaModelo < FModelo->rowCount() ? aFilaModelo : -1;
}

int TDBGridJw::FilaDeRegistro(int aRegistro) const
{
    // The model's rows are the dataset's view positions but for the record being inserted.
    const int nueva = FModelo->FilaInsertada();
    // The row being inserted has no record yet, so records from that place on sit one row lower.
    // With the new row at 3, record 2 is on row 2 and record 3 on row 4. RegistroDeFila does the
    // reverse.
    return FilaVista(nueva < 0 || aRegistro < nueva ? aRegistro : aRegistro + 1);
}

TRegistroGrilla TDBGridJw::RegistroDeFila(int aFila) const
{
    TRegistroGrilla r;
    r.DataSet = DataSource() ? DataSource()->DataSet() : nullptr;
    const int fila = FilaModelo(aFila);
    const int nueva = FModelo->FilaInsertada();
    // The row being inserted, group rows and a closed dataset give a record that is not valid,
    // which callers check with Valido().
    if (!r.DataSet || !r.DataSet->Active() || fila < 0 || fila == nueva)
        return r;
    // With the new row at 3, row 4 holds record 3, while rows before it keep their number.
    r.Fila = nueva < 0 || fila < nueva ? fila : fila - 1;
    return r;
}

void TDBGridJw::ColumnasAgrupadoras()
{
    if (!FAgrupacion)
        return;
    for (int c = 0; c < model()->columnCount(); ++c) {
        const bool agrupadora = FAgrupacion->EsColumnaAgrupadora(c);
        // A grouping column that is visible gets hidden and noted in FOcultas. On leaving the
        // grouping, only noted columns are shown again, so one that was hidden for another reason
        // stays hidden.
        if (agrupadora != isColumnHidden(c) && (agrupadora || FOcultas.contains(c))) {
            setColumnHidden(c, agrupadora);
            if (agrupadora)
                FOcultas.insert(c);
            else
                FOcultas.remove(c);
        }
    }
}

// After the view's rows change: grouping columns hidden, group rows spanning the grid, row heights, the cursor and
// the footer.
void TDBGridJw::VistaCambio()
{
    if (FAgrupacion) {
        ColumnasAgrupadoras();
        // Spans belong to row numbers, so the old ones are removed before the rows, which may now
        // be of another kind, get theirs.
        clearSpans();
        int primera = 0;
        while (primera < model()->columnCount() && isColumnHidden(horizontalHeader()->logicalIndex(primera)))
            ++primera;
        // The span starts at the first visible column in screen order. With 6 columns and the
        // first 2 hidden by grouping, it starts at the third and covers 4. A single remaining
        // column needs no span.
        const int desde = primera < model()->columnCount() ? horizontalHeader()->logicalIndex(primera) : 0;
        const int columnas = model()->columnCount() - primera;
        if (FAgrupacion->Agrupado() && columnas > 1)
            for (int f = 0; f < model()->rowCount(); ++f)
                if (FAgrupacion->ClaseFila(f) == GroupedTableModel::cfGrupo)
                    setSpan(f, desde, 1, columnas);
    }
    if (FHayMultilinea)
        AjustarFilas();
    SeguirCursor();
    UbicarPie();
}

// Summaries live in the grouped model, so asking for one creates that model even when nothing is
// grouped.
void TDBGridJw::AgregarResumen(const TResumenColumna& aResumen) { Agrupacion()->AgregarResumen(aResumen); }

void TDBGridJw::QuitarResumen(const QString& aCampo, bool aPie, bool aPieGrupo, bool aCabeceraGrupo)
{
    if (FAgrupacion)
        FAgrupacion->QuitarResumen(aCampo, aPie, aPieGrupo, aCabeceraGrupo);
}

void TDBGridJw::QuitarResumenes()
{
    if (FAgrupacion)
        FAgrupacion->SetResumenes({});
}

QString TDBGridJw::TextoPie(int aColumna) const { return FAgrupacion ? FAgrupacion->TextoPie(aColumna) : QString(); }

// The footer goes right under the grid in the parent's box layout when it is first shown; a window with another
// layout places Pie() itself.
void TDBGridJw::UbicarPie()
{
    const bool visible = FAgrupacion && FAgrupacion->HayResumenesPie();
    if (!FPie) {
        if (!FAgrupacion)
            return;
        FPie = new TPieGrillaJw(this, [this](int c) { return TextoPie(c); });
        FPie->hide();
    }
    // The footer starts as a hidden child of the grid and moves to the parent's layout once it has
    // something to show and the grid is in a box layout. Until someone gives it another parent it
    // stays hidden, because it would otherwise cover the cells.
    if (visible && FPie->parentWidget() == this && parentWidget())
        if (auto* caja = qobject_cast<QBoxLayout*>(parentWidget()->layout()); caja && caja->indexOf(this) >= 0) {
            FPie->setParent(parentWidget());
            caja->insertWidget(caja->indexOf(this) + 1, FPie);
        }
    FPie->setVisible(visible && FPie->parentWidget() != this);
    // A total that grew past its column widens it.
    if (visible && model())
        for (int c = 0; c < model()->columnCount(); ++c)
            if (!isColumnHidden(c) && FPie->AnchoNecesario(c) > columnWidth(c))
                setColumnWidth(c, FPie->AnchoNecesario(c));
    FPie->update();
}

TEstiloCelda TDBGridJw::EstiloDeCelda(const QModelIndex& aIndice) const
{
    TEstiloCelda estilo;
    TField* campo = FModelo->FieldOfColumn(aIndice.column());
    const TRegistroGrilla registro = RegistroDeFila(aIndice.row());
    if (!campo || !registro.Valido())
        return estilo;
    // The link's look is set first, so the window's handler can change it or clear Enlace for one
    // cell. CeldaActiva then no longer treats that cell as a link.
    if (ColumnOf(aIndice.column()).Enlace) {
        estilo.Enlace = true;
        estilo.Color = QColor(Qt::blue);
        estilo.Subrayado = true;
    }
    if (OnEstiloCelda)
        OnEstiloCelda(registro, campo, estilo);
    return estilo;
}

void TDBGridJw::SetColumnaEnlace(const QString& aCampo, bool v)
{
    Column(aCampo).Enlace = v;
    viewport()->update();
}

void TDBGridJw::SetColumnaMultilinea(const QString& aCampo, bool v)
{
    Column(aCampo).Multilinea = v;
    // Worked out again from all the columns, since turning one off must not forget another. With
    // none left, AltoFila gives the normal height and AjustarFilas shrinks the tall rows.
    FHayMultilinea = std::any_of(FColumnas.cbegin(), FColumnas.cend(), [](const TColumnJw& c) { return c.Multilinea; });
    AjustarFilas();
}

void TDBGridJw::SetColumnaBoton(const QString& aCampo, const QString& aTexto, const QIcon& aImagen)
{
    TColumnJw& c = Column(aCampo);
    // The caption may be empty: each button then shows its own cell's value, and a cell without
    // value or image shows no button.
    c.Boton = true;
    c.TextoBoton = aTexto;
    c.ImagenBoton = aImagen;
    viewport()->update();
}

void TDBGridJw::SetColumnaMarca(const QString& aCampo) { Agrupacion()->SetColumnaMarca(aCampo); }

int TDBGridJw::AltoFila(int aFila) const
{
    const int normal = verticalHeader()->defaultSectionSize();
    if (!FHayMultilinea || aFila < 0 || aFila >= model()->rowCount() || FilaModelo(aFila) < 0)
        return normal;
    int lineas = 1;
    for (int c = 0; c < model()->columnCount(); ++c) {
        if (isColumnHidden(c) || !ColumnOf(c).Multilinea)
            continue;
        const QString texto = TextoMultilinea(model()->index(aFila, c).data(Qt::DisplayRole).toString());
        lineas = qMax(lineas, int(texto.count(u'\n')) + 1);
    }
    // A single line keeps the default height. Otherwise each line takes the font's spacing plus 8
    // pixels for the row: 3 lines of 15 give 53. The tallest visible multi-line cell decides.
    return lineas == 1 ? normal : lineas * fontMetrics().lineSpacing() + 8;
}

void TDBGridJw::AjustarFilas(int aDesde, int aHasta)
{
    const int filas = model()->rowCount();
    // A negative end means up to the last row, and an end beyond the rows is cut to them.
    const int hasta = aHasta < 0 ? filas - 1 : qMin(aHasta, filas - 1);
    const int normal = verticalHeader()->defaultSectionSize();
    for (int f = qMax(0, aDesde); f <= hasta; ++f) {
        const int alto = AltoFila(f);
        // A row that has and needs the default height is not touched. The second test brings back
        // to normal a row that was tall before.
        if (alto != normal || rowHeight(f) != normal)
            setRowHeight(f, alto);
    }
}

// Gives the cell at a point if it holds a live button or, with aBoton false, a live link;
// otherwise an invalid index. The pointer shape, the click and the double click all depend on this
// answer.
QModelIndex TDBGridJw::CeldaActiva(const QPoint& p, bool aBoton) const
{
    const QModelIndex i = indexAt(p);
    if (!i.isValid() || FilaModelo(i.row()) < 0)
        return QModelIndex();
    const TColumnJw columna = ColumnOf(i.column());
    if (aBoton) {
        if (!columna.Boton || !visualRect(i).adjusted(1, 1, -1, -1).contains(p))
            return QModelIndex();
        const bool conBoton = !columna.ImagenBoton.isNull() || !columna.TextoBoton.isEmpty() ||
                              !i.data(Qt::DisplayRole).toString().isEmpty();
        return conBoton ? i : QModelIndex();
    }
    // The column must be a link column and the cell's style must still say so after the window's
    // handler has seen it.
    return columna.Enlace && EstiloDeCelda(i).Enlace ? i : QModelIndex();
}

void TDBGridJw::mousePressEvent(QMouseEvent* e)
{
    const QPoint p = e->position().toPoint();
    FPulsada = QModelIndex();
    if (e->button() == Qt::LeftButton && Agrupada()) {
        const QModelIndex i = indexAt(p);
        if (i.isValid() && FAgrupacion->ClaseFila(i.row()) == GroupedTableModel::cfGrupo) {
            const int nivel = FAgrupacion->NivelFila(i.row());
            const QRect fila = visualRect(i);
            // The expand sign (a little wider than drawn) toggles the group.
            const QRect signo(fila.left() + nivel * 16, fila.top(), 18, fila.height());
            if (signo.contains(p)) {
                ExpandirGrupo(i.row(), !FAgrupacion->Expandido(i.row()));
                return;
            }
        }
    }
    if (e->button() == Qt::LeftButton) {
        // The pressed cell is remembered, and the click counts only if mouseReleaseEvent finds the
        // button released on the same one.
        FPulsada = CeldaActiva(p, true);
        if (!FPulsada.isValid())
            FPulsada = CeldaActiva(p, false);
    }
    QTableView::mousePressEvent(e);
}

void TDBGridJw::mouseReleaseEvent(QMouseEvent* e)
{
    QTableView::mouseReleaseEvent(e);
    // The pressed cell is copied and cleared before any handler runs, so each press gives at most
    // one click.
    const QModelIndex pulsada = FPulsada;
    FPulsada = QModelIndex();
    if (e->button() != Qt::LeftButton || !pulsada.isValid())
        return;
    const QPoint p = e->position().toPoint();
    const bool boton = ColumnOf(pulsada.column()).Boton;
    const QModelIndex soltada = CeldaActiva(p, boton);
    // Dragging off the button or link before releasing cancels the click.
    if (soltada != pulsada)
        return;
    // The cursor is on the record when the window hears of it.
    const int fila = FilaModelo(pulsada.row());
    if (fila >= 0 && FModelo->CurrentRow() != fila)
        FModelo->SetCurrentRow(fila);
    const TRegistroGrilla registro = RegistroDeFila(pulsada.row());
    TField* campo = FModelo->FieldOfColumn(pulsada.column());
    if (!campo || !registro.Valido())
        return;
    // The name is copied before the handler is called, so it stays usable if the handler closes
    // the dataset and the field objects go with it.
    const QString nombre = campo->FieldName();
    try {
        if (boton) {
            if (OnClickBoton)
                OnClickBoton(registro, nombre);
        } else if (OnClickEnlace) {
            OnClickEnlace(registro, nombre);
        }
    } catch (const std::exception& error) {
        Aplicacion().HandleException(this, error);
    }
}

void TDBGridJw::mouseDoubleClickEvent(QMouseEvent* e)
{
    const QModelIndex i = indexAt(e->position().toPoint());
    if (e->button() == Qt::LeftButton && Agrupada() && i.isValid()) {
        const auto clase = FAgrupacion->ClaseFila(i.row());
        if (clase == GroupedTableModel::cfGrupo) {
            // A double click toggles the group anywhere on its row. On the sign itself the first
            // press has already toggled it, so the double click returns it to its former state.
            ExpandirGrupo(i.row(), !FAgrupacion->Expandido(i.row()));
            return;
        }
        if (clase == GroupedTableModel::cfPieGrupo)
            return;
    }
    // A button or a link is not edited by a double click.
    if (CeldaActiva(e->position().toPoint(), true).isValid() || CeldaActiva(e->position().toPoint(), false).isValid())
        return;
    QTableView::mouseDoubleClickEvent(e);
}

void TDBGridJw::leaveEvent(QEvent* e)
{
    viewport()->unsetCursor();
    QTableView::leaveEvent(e);
}
