/*
 * Builds a row of buttons that slides between two arrows. The panel holds the arrows and a
 * container, which clips the strip carrying the buttons; sliding changes only the strip's x. A
 * resize of the parent realigns the panel, and the panel's own resize event then lays out the row,
 * both through the event filter. Adding, removing or hiding a button lays nothing out, so
 * ArrangeControls must be called afterwards.
 */
#include "controls/uScrollableButtonPanel.h"

#include "controls/core/uScrollableButtonPanelReglas.h"

#include <QContextMenuEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QTimer>

TSmartButton2::TSmartButton2(QWidget* parent) : QToolButton(parent) {}

void TSmartButton2::SetChecked(bool v)
{
    // A button that is not checkable ignores setChecked, so this comes first.
    setCheckable(true);
    setChecked(v);
    setDown(v);
}

void TSmartButton2::AplicarColores()
{
    // A colour that was never set is invalid and becomes the word transparent. Both branches below
    // apply the three colours; ColorPlano only chooses between no border and a one-pixel grey one.
    const auto nombre = [](const QColor& c) { return c.isValid() ? c.name() : QStringLiteral("transparent"); };
    if (ColorPlano)
        setStyleSheet(QStringLiteral("TSmartButton2 { background: %1; color: white; border: none; }"
                                     "TSmartButton2:hover { background: %2; }"
                                     "TSmartButton2:pressed, TSmartButton2:checked { background: %3; }")
                          .arg(nombre(ColorDefault), nombre(ColorHot), nombre(ColorPressed)));
    else
        setStyleSheet(QStringLiteral("TSmartButton2 { background: %1; color: white; border: 1px solid #5a5a5a; }"
                                     "TSmartButton2:hover { background: %2; }"
                                     "TSmartButton2:pressed, TSmartButton2:checked { background: %3; }")
                          .arg(nombre(ColorDefault), nombre(ColorHot), nombre(ColorPressed)));
}

void TDulanPanel::paintEvent(QPaintEvent* e)
{
    // The base class paints first, so the callback draws over the frame but under the child
    // widgets, which Qt paints later. The painter lives only for the call and must not be kept.
    QFrame::paintEvent(e);
    if (OnPaintWindow) {
        QPainter p(this);
        OnPaintWindow(p, width(), height());
    }
}

namespace {

QWidget* Caja(QWidget* aPadre, const char* aNombre)
{
    auto c = new QWidget(aPadre);
    c->setObjectName(QString::fromLatin1(aNombre));
    c->setAttribute(Qt::WA_TranslucentBackground);
    c->setFocusPolicy(Qt::NoFocus);
    return c;
}

}  // namespace

TScrollableButtonPanel::TScrollableButtonPanel(QWidget* aOwner)
{
    FPanel = new TDulanPanel(aOwner);
    FPanel->setObjectName(QStringLiteral("FPanel"));
    FPanel->setFrameShape(QFrame::NoFrame);
    FPanel->setFocusPolicy(Qt::NoFocus);
    FPanel->hide();
    FPanel->installEventFilter(this);
    if (aOwner)
        aOwner->installEventFilter(this);

    FTimer = new QTimer(this);
    // At most 40 steps a second while an arrow is held.
    FTimer->setInterval(25);
    connect(FTimer, &QTimer::timeout, this, &TScrollableButtonPanel::TickDeslizamiento);

    const auto flecha = [this](const QString& aTexto, bool aHaciaIzquierda) {
        auto b = new QPushButton(aTexto, FPanel);
        // Pressing an arrow leaves the keyboard focus where it was.
        b->setFocusPolicy(Qt::NoFocus);
        b->setStyleSheet(QStringLiteral("QPushButton { background: #5a5a5a; color: white; border: none; "
                                        "font-size: 16px; } QPushButton:pressed { background: #808080; }"));
        connect(b, &QPushButton::pressed, this, [this, aHaciaIzquierda] { PresionarFlecha(aHaciaIzquierda); });
        connect(b, &QPushButton::released, this, &TScrollableButtonPanel::SoltarFlecha);
        b->installEventFilter(this);
        return b;
    };
    FLeftButton = flecha(QStringLiteral("«"), false);
    FLeftButton->setObjectName(QStringLiteral("FLeftButton"));
    FRightButton = flecha(QStringLiteral("»"), true);
    FRightButton->setObjectName(QStringLiteral("FRightButton"));
    FContainer = Caja(FPanel, "FContainer");
    FScroller = Caja(FContainer, "FScroller");
    FContainer->installEventFilter(this);
    FScroller->installEventFilter(this);
    // Places the arrows and the container, so it runs once they all exist.
    Acomodar();
}

TScrollableButtonPanel::~TScrollableButtonPanel()
{
    // The buttons live on the strip: when the owner has freed the panel, they are gone with it.
    if (!FPanel)
        return;
    // Deleting a child takes it off its parent, so the panel's deletion below does not free the
    // buttons a second time.
    for (int i = FButtons.size() - 1; i >= 0; --i)
        delete FButtons.at(i);
    FButtons.clear();
    delete FPanel.data();
}

TSmartButton2* TScrollableButtonPanel::AddButton(int AGroupIndex, TAlign AnAlign, const QString& AFontName,
                                                 bool AllowAllUp)
{
    (void)AllowAllUp;  // a button of a group may always be up together with the others
    auto b = new TSmartButton2(FScroller);
    FButtons.append(b);
    (AnAlign == alRight ? FRightButtons : FLeftButtons).append(b);
    // Only recorded on the button: nothing here releases the other buttons of the group.
    b->setProperty("GroupIndex", AGroupIndex);
    b->setAutoRaise(true);
    b->setGeometry(0, 0, FButtonWidth, FContainer->height());
    b->setDown(false);
    QFont f(AFontName);
    f.setPointSize(10);
    b->setFont(f);
    b->setFocusPolicy(Qt::StrongFocus);
    b->setToolButtonStyle(Qt::ToolButtonTextOnly);
    b->installEventFilter(this);
    b->ColorDefault = Qt::transparent;
    b->AplicarColores();
    // A child added to a parent already on screen stays hidden until it is shown.
    b->show();
    return b;
}

void TScrollableButtonPanel::RemoveButton(QAbstractButton* aButton)
{
    auto b = qobject_cast<TSmartButton2*>(aButton);
    if (!b)
        return;
    // The button leaves the three lists before it is deleted, since the layout walks them and
    // would otherwise reach a dead pointer.
    FButtons.removeAll(b);
    FLeftButtons.removeAll(b);
    FRightButtons.removeAll(b);
    delete b;
}

int TScrollableButtonPanel::VisibleButtonCount() const
{
    // isHidden looks at the button's own flag, so the count holds while the whole panel is hidden;
    // isVisible would then give 0.
    return int(std::count_if(FButtons.begin(), FButtons.end(), [](const TSmartButton2* b) { return !b->isHidden(); }));
}

void TScrollableButtonPanel::ArrangeControls()
{
    // Turning ReArrange off lets a caller make several changes without a layout for each. Turning
    // it on again does not lay out by itself.
    if (!FReArrange)
        return;
    std::vector<TBotonFila> fila;
    // One entry per button, in the order of FButtons, so that index i of the result belongs to
    // button i below.
    for (const TSmartButton2* b : std::as_const(FButtons))
        fila.push_back({FRightButtons.contains(const_cast<TSmartButton2*>(b)), !b->isHidden()});
    const int w = FPanel->width();
    // The last argument is the width left between the arrows: a 400-pixel panel with 30-pixel
    // arrows leaves 340, and one under 60 leaves 0 rather than a negative width.
    const TDisposicionFila d =
        DisponerFila(fila, FButtonWidth, FStretchButtons, FHideScrolls, w, w, std::max(0, w - 2 * FScrollsWidth));
    // When the arrows appear or vanish the strip goes back to its start, as its old offset
    // belonged to the other layout. Otherwise the scroll position is kept.
    if (d.Flechas != FFlechas) {
        FFlechas = d.Flechas;
        FScroller->move(0, 0);
    }
    Acomodar();
    FScroller->resize(d.AnchoTira, FContainer->height());
    for (int i = 0; i < FButtons.size(); ++i) {
        TSmartButton2* b = FButtons.at(i);
        b->resize(d.AnchoBoton, FContainer->height());
        // A negative left means the button has no place in the row: it is resized but not moved.
        if (d.Izquierda[size_t(i)] >= 0)
            b->move(d.Izquierda[size_t(i)], 0);
    }
}

void TScrollableButtonPanel::Acomodar()
{
    // Also called while building, with the default sizes. With arrows in a 400-pixel panel, the
    // right one starts at 370 and the container covers 30 to 369.
    if (!FPanel)
        return;
    const int w = FPanel->width();
    const int h = FPanel->height();
    FLeftButton->setGeometry(0, 0, FScrollsWidth, h);
    FRightButton->setGeometry(w - FScrollsWidth, 0, FScrollsWidth, h);
    FLeftButton->setVisible(FFlechas);
    FRightButton->setVisible(FFlechas);
    if (FFlechas)
        FContainer->setGeometry(FScrollsWidth, 0, std::max(0, w - 2 * FScrollsWidth), h);
    else
        FContainer->setGeometry(0, 0, w, h);
}

void TScrollableButtonPanel::SetParent(QWidget* v)
{
    if (v == Parent())
        return;
    // The old parent's resizes must no longer move this panel.
    if (Parent())
        Parent()->removeEventFilter(this);
    // setParent hides the widget, so its own hidden flag is read before and restored after.
    const bool visible = !FPanel->isHidden();
    FPanel->setParent(v);
    FPanel->setVisible(visible);
    if (v)
        v->installEventFilter(this);
    SetAlign(FAlign);
    ArrangeControls();
}

void TScrollableButtonPanel::SetWidth(int v)
{
    // No layout call is needed: the resize event reaches eventFilter, which arranges the row. For
    // a hidden panel Qt holds that event until it is shown.
    if (v != FPanel->width())
        FPanel->resize(v, FPanel->height());
}

void TScrollableButtonPanel::SetHeight(int v)
{
    if (v == FPanel->height())
        return;
    FPanel->resize(FPanel->width(), v);
    // The top of a bottom-aligned panel depends on its height, so it is placed again. Under
    // alClient the parent's size replaces the height just set.
    SetAlign(FAlign);
}

void TScrollableButtonPanel::SetAlign(TAlign v)
{
    FAlign = v;
    // Aligned with margins: 12 pixels at the sides, 5 at the top and 1 at the bottom.
    if (QWidget* p = Parent()) {
        // QRect's bottom is the last row inside. In a 200 by 100 parent without margins, a
        // 30-pixel bottom panel gets x 12, width 176 and y 99 - 30 = 69, leaving row 99 free. The
        // alignments not tested below keep the geometry as it is.
        const QRect r = p->contentsRect();
        const int h = FPanel->height();
        if (v == alBottom)
            FPanel->setGeometry(r.left() + 12, r.bottom() + 1 - 1 - h, r.width() - 24, h);
        else if (v == alTop)
            FPanel->setGeometry(r.left() + 12, r.top() + 5, r.width() - 24, h);
        else if (v == alClient)
            FPanel->setGeometry(r.adjusted(12, 5, -12, -1));
    }
}

void TScrollableButtonPanel::SetScrollsWidth(int v)
{
    if (v == FScrollsWidth)
        return;
    FScrollsWidth = v;
    ArrangeControls();
}

void TScrollableButtonPanel::SetButtonWidth(int v)
{
    if (v == FButtonWidth)
        return;
    FButtonWidth = v;
    ArrangeControls();
}

void TScrollableButtonPanel::SetStretchButtons(bool v)
{
    if (v == FStretchButtons)
        return;
    FStretchButtons = v;
    ArrangeControls();
}

void TScrollableButtonPanel::SetHideScrolls(bool v)
{
    if (v == FHideScrolls)
        return;
    FHideScrolls = v;
    ArrangeControls();
}

void TScrollableButtonPanel::PresionarFlecha(bool aHaciaIzquierda)
{
    FScrollingLeft = aHaciaIzquierda;
    // Each press starts again from zero, so the speed gained in an earlier hold is not carried
    // over.
    FIncrement = 0;
    FTimer->start();
}

void TScrollableButtonPanel::SoltarFlecha() { FTimer->stop(); }

void TScrollableButtonPanel::TickDeslizamiento()
{
    // The step is worked out from the current increment and position, and the new increment is
    // stored for the next tick. Parar ends the slide even if the arrow is still held.
    const TPasoDeslizamiento p =
        PasoDeslizamiento(FIncrement, FScroller->x(), FScrollingLeft, FContainer->width(), FScroller->width());
    FIncrement = p.Incremento;
    FScroller->move(p.Izquierda, FScroller->y());
    if (p.Parar)
        FTimer->stop();
}

bool TScrollableButtonPanel::eventFilter(QObject* aObjeto, QEvent* aEvento)
{
    if (aEvento->type() == QEvent::Resize) {
        // Resizes of the container, the strip and the buttons pass through untouched; reacting to
        // them would start a new layout from within one.
        if (aObjeto == FPanel)
            ArrangeControls();
        else if (FPanel && aObjeto == FPanel->parentWidget())
            SetAlign(FAlign);
    } else if (aEvento->type() == QEvent::MouseButtonPress && FPopupMenu &&
               static_cast<QMouseEvent*>(aEvento)->button() == Qt::RightButton) {
        // The press is consumed, so the widget under the mouse does not handle it as well.
        FPopupMenu->popup(static_cast<QMouseEvent*>(aEvento)->globalPosition().toPoint());
        return true;
    }
    return QObject::eventFilter(aObjeto, aEvento);
}
