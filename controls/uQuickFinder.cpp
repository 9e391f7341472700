/*
 * Implements a search box whose matches drop down in a grid panel. Typing restarts a timer; when
 * it fires, or on Enter or an icon click, EjecutarBusqueda calls Buscar, which loads the finder's
 * recordset, sets up the columns and shows the panel. Elegir takes the current record, hides the
 * panel, gives the focus back to the last outside control and calls the AfterFind callbacks.
 * FState, FShowingResults and FShowingPrompt steer what each key and focus change does, so the
 * order in which they are set matters.
 */
#include "controls/uQuickFinder.h"

#include "controls/core/DatasetTableModel.h"
#include "controls/uControlesEntorno.h"
#include "data/UadoUtils.h"

#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>
#include <QTimer>

namespace {

// The repository's icon colour, which the results panel's border takes.
const QColor kColorIconos(89, 122, 164);

// Paints cells with the parts that match the search text highlighted. It draws background, text
// and selection itself and never calls the base paint, so whatever else a cell should show must be
// added here.
class TResaltado : public QStyledItemDelegate {
public:
    explicit TResaltado(TQuickFinderGrid* aGrilla) : QStyledItemDelegate(aGrilla), FGrilla(aGrilla) {}

    void paint(QPainter* p, const QStyleOptionViewItem& opcion, const QModelIndex& indice) const override
    {
        const bool elegida = opcion.state & QStyle::State_Selected;
        p->save();
        p->fillRect(opcion.rect, elegida ? QColor(225, 225, 225) : QColor(Qt::white));
        p->setFont(opcion.font);
        const QString s = indice.data(Qt::DisplayRole).toString();
        const bool derecha =
            (Qt::Alignment(indice.data(Qt::TextAlignmentRole).toInt()) & Qt::AlignRight) == Qt::AlignRight;
        const QFontMetrics fm(opcion.font);
        const QRect celda = opcion.rect;
        // Only columns among the finder's DisplayFields are highlighted; without search text,
        // finder or field the cell is drawn plain.
        TField* campo = FGrilla->FieldOfColumn(indice.column());
        const bool resaltar = !FGrilla->SearchText().isEmpty() && FGrilla->Finder() && campo &&
                              CampoVisible(campo->FieldName(), FGrilla->Finder()->GetFields().DisplayFields);
        p->setPen(Qt::black);
        if (!resaltar) {
            p->drawText(celda.adjusted(2, 0, -2, 0), Qt::AlignVCenter | (derecha ? Qt::AlignRight : Qt::AlignLeft), s);
            p->restore();
            return;
        }
        const QPalette& paleta = opcion.palette;
        // Start of the first piece. Right-aligned text is placed by its full width: with the
        // cell's right edge at 199 and 50 px of text, x starts at 145.
        int x = derecha ? celda.right() - fm.horizontalAdvance(s) - 4 : celda.left() + 2;
        // Draws one piece at x and moves x past it, so the pieces must be passed from left to
        // right. Empty pieces are skipped.
        auto tramo = [&](const QString& t, bool coincide) {
            if (t.isEmpty())
                return;
            const QRect r(x, celda.top(), fm.horizontalAdvance(t), celda.height());
            if (coincide)
                p->fillRect(r, paleta.color(QPalette::Highlight));
            p->setPen(coincide ? paleta.color(QPalette::HighlightedText) : QColor(Qt::black));
            p->drawText(r, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine, t);
            x += r.width();
        };
        int desde = 0;
        // Each pair is start and length, and the loop needs them in ascending order without
        // overlap. For "Casa Rosa" with pairs (2,2) and (7,2) the pieces are "Ca", "sa", " Ro",
        // "sa", and the empty rest draws nothing.
        for (const auto& [inicio, largo] : Coincidencias(FGrilla->SearchText(), s)) {
            tramo(s.mid(desde, inicio - desde), false);
            tramo(s.mid(inicio, largo), true);
            desde = inicio + largo;
        }
        tramo(s.mid(desde), false);
        p->restore();
    }

private:
    TQuickFinderGrid* FGrilla;
};

int AnchoTexto(const QFont& f, const QString& s) { return QFontMetrics(f).horizontalAdvance(s); }

}  // namespace

// --- TQuickFinderGrid ----------------------------------------------------------------------------------------------

TQuickFinderGrid::TQuickFinderGrid(QWidget* AOwner) : QTableView(AOwner)
{
    QFont f(QStringLiteral("Segoe UI"));
    setFont(f);
    horizontalHeader()->setFont(f);
    setFrameShape(QFrame::NoFrame);
    setItemDelegate(new TResaltado(this));
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    verticalHeader()->hide();
    horizontalHeader()->setStyleSheet(
        QStringLiteral("QHeaderView::section { background: rgb(247,247,247); color: black; border: none; "
                       "border-right: 1px solid rgb(225,225,225); padding-left: 2px; }"));
    setStyleSheet(QStringLiteral("QTableView { background: white; gridline-color: rgb(225,225,225); }"));
    // Comes after setFont because it reads font() back and changes only the size, keeping the
    // family set above.
    SetQuickFinderType(qftSecondaryFinder);
}

void TQuickFinderGrid::SetSearchText(const QString& v)
{
    FSearchText = v;
    // The highlight depends on the search text and not on model data, so no model signal would
    // repaint the cells.
    viewport()->update();
}

void TQuickFinderGrid::SetShowColumnTitles(bool v)
{
    FShowColumnTitles = v;
    horizontalHeader()->setVisible(v);
}

void TQuickFinderGrid::SetQuickFinderType(TQuickFinderType v)
{
    FQuickFinderType = v;
    // 9 points for the secondary finder, 10 for the main one, 11 for any other type.
    const int puntos = v == qftSecondaryFinder ? 9 : v == qftMainFinder ? 10 : 11;
    QFont f = font();
    f.setPointSize(puntos);
    setFont(f);
    horizontalHeader()->setFont(f);
}

TField* TQuickFinderGrid::FieldOfColumn(int aColumna) const
{
    // The cast gives null when no model is set or it is of another class; the delegate then paints
    // the cell without highlight.
    auto* m = qobject_cast<DatasetTableModel*>(model());
    return m ? m->FieldOfColumn(aColumna) : nullptr;
}

// --- TCustomQuickFinder --------------------------------------------------------------------------------------------

TCustomQuickFinder::TCustomQuickFinder(QWidget* AOwner) : QFrame(AOwner)
{
    setMinimumSize(160, 22);
    resize(160, 22);
    FFinderWidth = width() - 1;
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);
    setFrameShape(QFrame::StyledPanel);
    FEditor = new QLineEdit(this);
    FEditor->setFrame(false);
    FEditor->setFocusPolicy(Qt::ClickFocus);
    QFont fuente(QStringLiteral("Calibri light"));
    fuente.setPointSize(10);
    FEditor->setFont(fuente);
    // At the initial width of 160 the editor takes 130 px from x = 2 and ends at 131, so the image
    // below starts at 137 and ends at 155.
    FEditor->setGeometry(2, 1, width() - 2 * 2 - 26, height() - 2);
    FImage = new QLabel(this);
    FImage->setFixedSize(19, 17);
    FImage->setAlignment(Qt::AlignCenter);
    FImage->move(FEditor->geometry().right() + 1 + 5, FEditor->y());
    FImage->setCursor(Qt::PointingHandCursor);
    // Needs FEditor and FImage to exist, since the style writes to both.
    SetDefaultStyle();
}

QString TCustomQuickFinder::Text() const { return FEditor->text(); }
void TCustomQuickFinder::SetText(const QString& v) { FEditor->setText(v); }

// The one place where FState changes, together with the text colour and the icon, so the three
// stay in step. The icon click and VolverAlPrompt decide by FState.
void TCustomQuickFinder::AplicarEstilo(TQuickFinderState aEstado, const QColor& aTexto, const char* aImagen)
{
    FState = aEstado;
    QPalette pal = FEditor->palette();
    pal.setColor(QPalette::Text, aTexto);
    FEditor->setPalette(pal);
    const QPixmap icono = ImagenControl(QString::fromLatin1(aImagen));
    FImage->setPixmap(icono);
    if (icono.isNull()) {
        // Without the image repository the style's icons stand in.
        const QStyle::StandardPixmap sp = aEstado == qfsNormal        ? QStyle::SP_FileDialogContentsView
                                          : aEstado == qfsShowingGrid ? QStyle::SP_DialogCloseButton
                                                                      : QStyle::SP_MessageBoxWarning;
        FImage->setPixmap(style()->standardIcon(sp).pixmap(16, 16));
    }
    // Records the requested image name even when a style icon was put in its place.
    FImage->setProperty("Imagen", QString::fromLatin1(aImagen));
}

void TCustomQuickFinder::SetDefaultStyle() { AplicarEstilo(qfsNormal, Qt::black, "ieQuickFinderSearch"); }
void TCustomQuickFinder::SetShowingGridStyle()
{
    AplicarEstilo(qfsShowingGrid, QColor(96, 96, 96), "ieQuickFinderCancel");
}
void TCustomQuickFinder::SetNotFoundStyle() { AplicarEstilo(qfsNotFound, QColor(228, 19, 0), "ieQuickFinderNotFound"); }

// --- TQuickFinder --------------------------------------------------------------------------------------------------

TQuickFinder::TQuickFinder(QWidget* AOwner) : TCustomQuickFinder(AOwner)
{
    FFinderPrompt = QStringLiteral("Buscar...");
    FEditor->setPlaceholderText(FFinderPrompt);
    FShowingPrompt = true;
    FEditor->installEventFilter(this);
    FImage->installEventFilter(this);
    connect(FEditor, &QLineEdit::textChanged, this, [this](const QString& t) { CambioTexto(t); });
    connect(FEditor, &QLineEdit::returnPressed, this, [this] {
        if (OnFind)
            OnFind(this, FEditor->text());
    });

    FTimer = new QTimer(this);
    // One search per pause: start() on a running timer begins the wait again.
    FTimer->setSingleShot(true);
    FTimer->setInterval(250);
    connect(FTimer, &QTimer::timeout, this, [this] { EjecutarBusqueda(); });

    FMainDataSet = std::make_unique<TCustomClientDatasetJW>();
    FMainDataSource = std::make_unique<TDataSource>(FMainDataSet.get());

    // The panel is a child of the owner because a child widget is clipped to its parent, and the
    // finder is only a few pixels high. Without an owner it falls back to the finder itself.
    QWidget* dueno = AOwner ? AOwner : this;
    FPanel = new QFrame(dueno);
    FPanel->hide();
    FPanel->setObjectName(QStringLiteral("PanelResultados"));
    FGrid = new TQuickFinderGrid(FPanel);
    FModelo = new DatasetTableModel(FGrid);
    FModelo->SetDataSource(FMainDataSource.get());
    FGrid->setModel(FModelo);
    FGrid->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    FGrid->setShowGrid(true);
    FGrid->installEventFilter(this);
    connect(FGrid, &QAbstractItemView::doubleClicked, this, [this] { Elegir(); });
    // This link and the next keep the grid's row and the model's current row equal in both
    // directions. They don't chase each other, as selecting the row that is already current emits
    // no currentRowChanged.
    connect(FModelo, &DatasetTableModel::CurrentRowChanged, this, [this](int fila) {
        if (fila >= 0)
            FGrid->selectRow(fila);
    });
    connect(FGrid->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this](const QModelIndex& i) {
        if (i.isValid())
            FModelo->SetCurrentRow(i.row());
    });
    // Must follow the creation of FGrid and FPanel, which it styles.
    SetQuickFinderType(qftSecondaryFinder);
    SetQuickFinderPosition(qfpDefault);

    // Widgets of these classes are not remembered as the control to return to. The finder's own
    // class is among them.
    FNonFocusableClasses << QString::fromLatin1(metaObject()->className()) << QStringLiteral("TcxTabControl")
                         << QStringLiteral("TcxCustomInnerTreeView");
    // Every finder follows the focus on its own.
    FFoco = connect(qApp, &QApplication::focusChanged, this,
                    [this](QWidget*, QWidget* ahora) { ActiveControlChanged(ahora); });
}

TQuickFinder::~TQuickFinder()
{
    // Goes first: deleting a panel that has the focus can emit focusChanged, which would otherwise
    // reach a finder being destroyed.
    disconnect(FFoco);
    FEditor->removeEventFilter(this);
    FImage->removeEventFilter(this);
    FGrid->removeEventFilter(this);
    // The panel lives on the owner: it goes with its finder.
    delete FPanel;
}

void TQuickFinder::SetFinder(IQuickFinder* v)
{
    FMainFinder = v;
    // The grid needs it too, because its delegate reads DisplayFields from the finder when
    // painting.
    FGrid->SetFinder(v);
}

int TQuickFinder::Delay() const { return FTimer->interval(); }

void TQuickFinder::SetDelay(int v)
{
    // Zero is accepted: the search then runs as soon as control returns to the event loop.
    if (v < 0)
        throw ERangeError(QStringLiteral("El retardo de la búsqueda no puede ser negativo (%1).").arg(v));
    FTimer->setInterval(v);
}

void TQuickFinder::SetPrompt(const QString& v)
{
    FFinderPrompt = v;
    FEditor->setPlaceholderText(v);
    update();
}

void TQuickFinder::SetShowColumnTitles(bool v)
{
    FShowColumnTitles = v;
    FGrid->SetShowColumnTitles(v);
}

void TQuickFinder::SetQuickFinderType(TQuickFinderType v)
{
    FGrid->SetQuickFinderType(v);
    const bool secundario = v == qftSecondaryFinder;
    const QColor color = secundario ? QColor(128, 128, 128) : kColorIconos;
    const int borde = secundario ? 1 : 2;
    FPanel->setStyleSheet(QStringLiteral("QFrame#PanelResultados { border: %1px solid %2; background: white; }")
                              .arg(borde)
                              .arg(color.name()));
    // The margins equal the border, so the grid, which UbicarPanel fits to contentsRect(), doesn't
    // cover it. UbicarPanel reads the same width back from the "Borde" property.
    FPanel->setContentsMargins(borde, borde, borde, borde);
    FPanel->setProperty("Borde", borde);
}

void TQuickFinder::SetFocus()
{
    setFocus();
    FEditor->setFocus();
}

void TQuickFinder::Enable()
{
    FEnabled = true;
    SetDefaultStyle();
    setEnabled(true);
    FEditor->setEnabled(true);
    update();
}

void TQuickFinder::Disable()
{
    FEnabled = false;
    setEnabled(false);
    FEditor->setEnabled(false);
    update();
}

void TQuickFinder::ShowIndicator()
{
    FEditor->setEnabled(false);
    QPalette pal = FEditor->palette();
    pal.setColor(QPalette::Text, palette().color(QPalette::Disabled, QPalette::Text));
    FEditor->setPalette(pal);
    // Lets the greyed editor be painted before the caller goes on. Other pending events run here
    // as well, so slots and handlers may be entered during this call.
    QApplication::processEvents();
}

void TQuickFinder::HideIndicator()
{
    FEditor->setEnabled(true);
    QPalette pal = FEditor->palette();
    pal.setColor(QPalette::Text, Qt::black);
    FEditor->setPalette(pal);
    // Disabling a focused editor takes its focus away, so it is asked for again, but only if the
    // editor can be seen.
    if (FEditor->isVisible())
        FEditor->setFocus();
}

// Runs on each text change whose signal isn't blocked. An edit after a failed or finished search
// returns the style to normal, so the icon means search again; an emptied editor also hides the
// results.
void TQuickFinder::CambioTexto(const QString& aTexto)
{
    SetDefaultStyle();
    if (aTexto.isEmpty()) {
        OcultarResultados();
        FShowEraser = false;
        FShowingPrompt = false;
    } else {
        FShowEraser = true;
    }
}

void TQuickFinder::LimpiarEditor()
{
    if (FShowingPrompt && FEditor->text() == FFinderPrompt)
        FEditor->clear();
}

// --- Searching -----------------------------------------------------------------------------------------------------

void TQuickFinder::EjecutarBusqueda()
{
    // A search started by Enter or the icon must not be repeated by a timer still pending.
    FTimer->stop();
    const QString texto = FEditor->text().trimmed();
    if (texto.isEmpty())
        return;
    const int n = Buscar(texto);
    if (n <= 0)
        return;
    // Picks the record without waiting for the user when it is the only one and its
    // ForceSelectFieldName field equals the typed text exactly: typing "123" with one match whose
    // field is "123" selects it, while "12" leaves the grid open.
    if (n == 1 && !ForceSelectFieldName.isEmpty()) {
        TField* f = FMainDataSet->FindField(ForceSelectFieldName);
        if (f && f->AsString() == texto) {
            Elegir();
            if (FEditor->isVisible() && FEditor->isEnabled())
                FEditor->setFocus();
            return;
        }
    }
}

// Searches and returns the number of records. Without a finder, or when its key, search or display
// fields are empty, it returns 0 and leaves the results on screen as they were; an unopened
// dataset also counts as 0 but goes on to the not-found style.
int TQuickFinder::Buscar(const QString& aTexto)
{
    if (!FMainFinder)
        return 0;
    // Called before GetFields, so the handler can still change what the finder returns.
    if (BeforeFind)
        BeforeFind(this);
    const TQuickFinderFields campos = FMainFinder->GetFields();
    if (campos.KeyField.isEmpty() || campos.SearchFields.isEmpty() || campos.DisplayFields.isEmpty())
        return 0;
    FSearchText = aTexto;
    FGrid->SetSearchText(aTexto);
    FGrid->SetShowColumnTitles(FShowColumnTitles);
    FMainDataSet->SetRecordset(FMainFinder->Find(aTexto));
    int n = 0;
    if (FMainDataSet->Active()) {
        FMainDataSet->First();
        n = FMainDataSet->RecordCount();
        // The labelled entries first, in their order; then the other listed fields in the dataset's order.
        QStringList columnas;
        for (const QString& e : campos.DisplayFields)
            if (EntradaConEtiqueta(e))
                if (TField* f = FMainDataSet->FindField(CampoDeEntrada(e)))
                    columnas << f->FieldName();
        // Sets visibility and label on every field, then appends the visible ones not yet listed.
        // With DisplayFields holding a labelled Nombre and a plain Codigo, and the dataset ordered
        // Codigo, Nombre, the columns become Nombre, Codigo. The contains() test is
        // case-sensitive, which works because the list holds the fields' own names and not the
        // entries' spelling.
        for (int i = 0; i < FMainDataSet->FieldCount(); ++i) {
            TField* f = FMainDataSet->Fields(i);
            const bool visible = CampoVisible(f->FieldName(), campos.DisplayFields);
            f->SetVisible(visible);
            for (const QString& e : campos.DisplayFields)
                if (CampoDeEntrada(e).compare(f->FieldName(), Qt::CaseInsensitive) == 0)
                    f->SetDisplayLabel(EtiquetaFormateada(e));
            if (visible && !columnas.contains(f->FieldName()))
                columnas << f->FieldName();
        }
        FModelo->SetFieldNames(columnas);
        // A single column is shown as a plain list, without grid lines.
        FGrid->setShowGrid(columnas.size() > 1);
        // Every column as wide as its title and its longest value.
        FMainDataSet->DisableControls();
        const QFont fuente = FGrid->font();
        for (int c = 0; c < int(columnas.size()); ++c) {
            TField* f = FMainDataSet->FieldByName(columnas[c]);
            // The title gets 6 px of padding and each value 14: a 40 px title and a longest value
            // of 70 px give max(46, 84) = 84. Null values are skipped. Each row is measured, so
            // the cost grows with rows times columns.
            int ancho = AnchoTexto(fuente, f->DisplayLabel()) + 6;
            for (int r = 0; r < FMainDataSet->ViewRecordCount(); ++r) {
                const Variant v = FMainDataSet->ValueAt(r, f);
                if (!v.IsClear())
                    ancho = std::max(ancho, AnchoTexto(fuente, FMainDataSet->DisplayTextAt(r, f)) + 6 + 8);
            }
            FGrid->setColumnWidth(c, ancho);
        }
        FMainDataSet->EnableControls();
        FMainDataSet->First();
    }
    if (n <= 0) {
        SetNotFoundStyle();
        OcultarResultados();
        // Hiding the panel may have hidden the focused grid, so the editor takes the focus for the
        // next attempt.
        FEditor->setFocus();
    } else {
        // Set before the panel appears: qfsShowingGrid together with FShowingResults is what makes
        // VolverAlPrompt leave the results alone.
        SetShowingGridStyle();
        MostrarResultados();
    }
    update();
    return n;
}

// Shows the panel and moves the focus to the grid with the first row selected. From then on typed
// keys arrive at TeclaGrilla, which passes them back to the editor. OnShowGrid is called while the
// panel hasn't yet been shown by this call.
void TQuickFinder::MostrarResultados()
{
    if (OnShowGrid)
        OnShowGrid(this);
    FShowingResults = true;
    FGrid->show();
    FPanel->show();
    UbicarPanel();
    if (FMainFinder)
        FPanel->raise();
    FPanel->setFocus();
    FGrid->setFocus();
    if (FMainDataSet->Active())
        FMainDataSet->First();
    if (FModelo->rowCount() > 0)
        FGrid->selectRow(0);
}

void TQuickFinder::UbicarPanel()
{
    QWidget* dueno = FPanel->parentWidget();
    if (!dueno)
        return;
    // The finder's corner in the owner's coordinates, which are also the panel's, since the owner
    // is its parent.
    const QPoint esquina = mapTo(dueno, QPoint(0, 0));
    TDatosPanelResultados d;
    d.Tipo = QuickFinderType();
    d.Posicion = QuickFinderPosition();
    d.X = esquina.x();
    d.Y = esquina.y();
    d.AnchoFinder = width();
    d.EditTop = FEditor->y();
    d.EditAlto = FEditor->height();
    d.AnchoDueno = dueno->contentsRect().width();
    // QRect::bottom() is top + height - 1, hence the + 1: a 400 px high area from 0 has bottom()
    // 399 and gives 400.
    d.FondoDueno = dueno->contentsRect().bottom() + 1;
    d.BordePanel = FPanel->property("Borde").toInt();
    int columnas = 0;
    for (int c = 0; c < FModelo->columnCount(); ++c)
        columnas += FGrid->columnWidth(c);
    // Room for the columns, a vertical scroll bar and 6 px: columns of 200 with a bar of 17 ask
    // for 223.
    d.AnchoGrilla = FGrid->style()->pixelMetric(QStyle::PM_ScrollBarExtent) + 6 + columnas;
    FPanel->setGeometry(UbicacionPanelResultados(d));
    FGrid->setGeometry(FPanel->contentsRect());
}

// OnHideGrid is called even when the panel was already hidden, and one selection can pass here
// more than once, so its handler must bear repeated calls.
void TQuickFinder::OcultarResultados()
{
    FShowingResults = false;
    FGrid->hide();
    FPanel->hide();
    if (OnHideGrid)
        OnHideGrid(this);
}

// Takes the current record as the choice. Without records it does nothing; without a usable key
// field it only hides the results and stops the timer, and no callback runs.
void TQuickFinder::Elegir()
{
    if (!FMainDataSet->Active() || FMainDataSet->RecordCount() == 0)
        return;
    SetDefaultStyle();
    OcultarResultados();
    const TQuickFinderFields campos = FMainFinder ? FMainFinder->GetFields() : TQuickFinderFields();
    TField* clave = campos.KeyField.isEmpty() ? nullptr : FMainDataSet->FindField(campos.KeyField);
    if (clave) {
        // The key is stored before the focus moves, because focus handlers and the events
        // processed below can run other code.
        FSelectedKey = clave->AsVariant();
        VolverUltimoControl();
        // Lets the events caused by the focus change finish before the callbacks run, so these
        // find the focus already settled.
        QApplication::processEvents();
        if (AfterFind || AfterFindEx) {
            if (AfterFind)
                AfterFind(FSelectedKey);
            if (AfterFindEx) {
                // AfterFindEx receives a new recordset holding one row with the chosen record's
                // values, not the finder's own. The values are read from the recordset and not
                // through the dataset, so SituarRecordset has to come before the copy.
                std::shared_ptr<db::Recordset> fuente = FMainDataSet->Recordset();
                FMainDataSet->SituarRecordset();
                std::shared_ptr<db::Recordset> fila = TQxDB::CopyStructureWithoutShape(fuente.get());
                fila->AddNew();
                TQxDB::CopyFieldsValue(fuente.get(), fila.get(), {}, false);
                fila->Update();
                AfterFindEx(fila);
            }
        } else if (FEditor->isVisible()) {
            FEditor->setFocus();
        }
    }
    FTimer->stop();
}

// Resets the style first, as VolverAlPrompt would otherwise return early with results showing. The
// focus moves only if the remembered control still exists, is visible and enabled, and accepts
// focus.
void TQuickFinder::VolverUltimoControl()
{
    SetDefaultStyle();
    if (FLastActiveControl && FLastActiveControl->isVisible() && FLastActiveControl->isEnabled() &&
        FLastActiveControl->focusPolicy() != Qt::NoFocus)
        FLastActiveControl->setFocus();
    VolverAlPrompt();
}

void TQuickFinder::VolverAlPrompt()
{
    // Results on screen are not discarded. A caller that wants them closed must call
    // SetDefaultStyle first, which takes FState out of qfsShowingGrid.
    if (FState == qfsShowingGrid && FShowingResults)
        return;
    FShowingPrompt = true;
    FShowEraser = false;
    OcultarResultados();
    if (FEnabled)
        SetDefaultStyle();
    // Blocks textChanged during the clear: CambioTexto would hide the results again and set
    // FShowingPrompt back to false.
    const QSignalBlocker bloqueo(FEditor);
    FEditor->clear();
    update();
}

// --- Keys and focus ------------------------------------------------------------------------------------------------

bool TQuickFinder::eventFilter(QObject* aObjeto, QEvent* aEvento)
{
    if (aObjeto == FEditor) {
        switch (aEvento->type()) {
        case QEvent::KeyPress:
            // Each press stops the wait and each release starts it, so the search follows a pause
            // in typing: with 250 ms and a last release at 200 ms it runs at about 450.
            FTimer->stop();
            return TeclaEditor(static_cast<QKeyEvent*>(aEvento));
        case QEvent::KeyRelease: {
            auto* k = static_cast<QKeyEvent*>(aEvento);
            // Enter has already searched on its press, and Escape and Tab close the finder, so
            // their releases must not start another search. Auto-repeat releases and blank text
            // are ignored as well.
            if (k->key() != Qt::Key_Escape && !k->isAutoRepeat() && k->key() != Qt::Key_Return &&
                k->key() != Qt::Key_Enter && k->key() != Qt::Key_Tab && !FEditor->text().trimmed().isEmpty())
                FTimer->start();
            break;
        }
        case QEvent::FocusIn:
            LimpiarEditor();
            // Coming back from the grid keeps the results open; in any other case the panel is
            // hidden directly, without calling OnHideGrid.
            if (!(FShowingResults && !FShowingPrompt)) {
                FPanel->hide();
                FShowingResults = false;
                FShowingPrompt = false;
            }
            break;
        default:
            break;
        }
    } else if (aObjeto == FImage && aEvento->type() == QEvent::MouseButtonPress) {
        if (static_cast<QMouseEvent*>(aEvento)->button() == Qt::LeftButton) {
            // The icon searches in the normal state and clears in the others. That clear isn't
            // blocked, so CambioTexto restores the style and hides the results.
            if (FState == qfsNormal) {
                EjecutarBusqueda();
            } else {
                FEditor->clear();
                FEditor->setFocus();
            }
            return true;
        }
    } else if (aObjeto == FGrid && aEvento->type() == QEvent::KeyPress) {
        return TeclaGrilla(static_cast<QKeyEvent*>(aEvento));
    }
    return TCustomQuickFinder::eventFilter(aObjeto, aEvento);
}

// Returns true when the key is used up here; false hands it on to the line edit.
bool TQuickFinder::TeclaEditor(QKeyEvent* e)
{
    switch (e->key()) {
    case Qt::Key_Tab:
        VolverAlPrompt();
        return false;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        EjecutarBusqueda();
        if (!FMainDataSet->Recordset()) {
            // Nothing to show: Enter moves on as a Tab would.
            VolverAlPrompt();
            focusNextChild();
        }
        // False lets the line edit emit returnPressed, which calls OnFind.
        return false;
    case Qt::Key_Down:
        if (FShowingResults) {
            FGrid->setFocus();
            // The first record is already selected on entry, so Down goes straight to the second.
            // RecNo counts from 1 and selectRow from 0, hence row 1.
            if (FMainDataSet->RecordCount() > 1 && FMainDataSet->RecNo() == 1) {
                FMainDataSet->Next();
                FGrid->selectRow(1);
            }
            return true;
        }
        return false;
    case Qt::Key_Escape:
        if (QuickFinderType() == qftMenuFinder) {
            FPanel->lower();
            FGrid->setFocus();
        }
        OcultarResultados();
        VolverUltimoControl();
        return true;
    case Qt::Key_Backspace:
        // Ctrl+Backspace empties the whole editor, not just a word.
        if (e->modifiers() & Qt::ControlModifier) {
            FEditor->clear();
            return true;
        }
        return false;
    default:
        return false;
    }
}

// Returns true for keys used up here and false for those left to the table, such as paging and
// arrows.
bool TQuickFinder::TeclaGrilla(QKeyEvent* e)
{
    switch (e->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        Elegir();
        return true;
    case Qt::Key_Escape:
        FPanel->setEnabled(false);
        FEditor->setFocus();
        FPanel->setEnabled(true);
        SetDefaultStyle();
        OcultarResultados();
        return true;
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_End:
    case Qt::Key_Home:
    case Qt::Key_Down:
        return false;
    case Qt::Key_Up:
        // Ctrl+Up from the first row, or with no current row (-1), goes back to the editor.
        if ((e->modifiers() & Qt::ControlModifier) && FGrid->currentIndex().row() <= 0) {
            FEditor->setFocus();
            return true;
        }
        return false;
    case Qt::Key_Tab:
        // Swallowed, so Tab neither leaves the grid nor moves between cells.
        return true;
    default: {
        // Any other key resumes typing: the focus goes to the editor and the character or
        // Backspace is applied there by hand. The key's release then reaches the editor, whose
        // filter starts the timer for a new search. A key without text only moves the focus.
        FEditor->setFocus();
        const QString t = e->text();
        if (e->key() == Qt::Key_Backspace)
            FEditor->backspace();
        else if (t.size() == 1 && t.at(0).unicode() >= 32 && t.at(0).unicode() <= 127)
            FEditor->insert(t);
        return true;
    }
    }
}

void TQuickFinder::ActiveControlChanged(QWidget* aActivo)
{
    // Null means no widget of the application has the focus, as when the user switches to another
    // program; the results and the remembered control are kept.
    if (!aActivo)
        return;
    // Children of a widget are matched by the parent's class name, so another finder's editor
    // counts too and is not remembered as the control to return to.
    const bool propio = aActivo == FEditor || aActivo == FPanel || aActivo == FGrid ||
                        (aActivo->parentWidget() &&
                         QString::fromLatin1(aActivo->parentWidget()->metaObject()->className())
                                 .compare(QString::fromLatin1(metaObject()->className()), Qt::CaseInsensitive) == 0);
    if (propio)
        return;
    if (FShowingResults) {
        // Needed before VolverAlPrompt, which returns early while FState is qfsShowingGrid with
        // results showing.
        SetDefaultStyle();
        VolverAlPrompt();
    }
    const QString clase = QString::fromLatin1(aActivo->metaObject()->className());
    // Top-level windows and the listed classes are not remembered. OnExit is called for every
    // focus move that gets here, including one between two controls outside the finder.
    if (!FNonFocusableClasses.contains(clase, Qt::CaseInsensitive) && !aActivo->isWindow()) {
        FLastActiveControl = aActivo;
        SetDefaultStyle();
        VolverAlPrompt();
        if (OnExit)
            OnExit(this);
    }
    if (FEditor->text().isEmpty())
        VolverAlPrompt();
}
