#include "controls/uGridScrollWrapper.h"

#include "controls/core/uGridScrollWrapperReglas.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAction>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTimer>

TCustomGridScrollWrapper::TCustomGridScrollWrapper(QAbstractItemView* AGrid, QAbstractButton* AScrollUpButton,
                                                   QAbstractButton* AScrollDownButton)
{
    CrearTimers();
    SetearControl(AGrid, AScrollUpButton, AScrollDownButton);
}

TCustomGridScrollWrapper::TCustomGridScrollWrapper(QAbstractItemView* AGrid, QAction* AScrollUpAction,
                                                   QAction* AScrollDownAction)
{
    FEsAccion = true;
    FScrollUpButtonAction = AScrollUpAction;
    FScrollDownButtonAction = AScrollDownAction;
    for (QAction* a : {AScrollUpAction, AScrollDownAction})
        if (a)
            a->setVisible(false);
    if (AScrollUpAction)
        connect(AScrollUpAction, &QAction::triggered, this, [this] { ScrollPage(true); });
    if (AScrollDownAction)
        connect(AScrollDownAction, &QAction::triggered, this, [this] { ScrollPage(false); });
    CrearTimers();
    ChangeGrid(AGrid);
}

TCustomGridScrollWrapper::~TCustomGridScrollWrapper()
{
    delete FScrollTimer;
    delete FActTimer;
}

void TCustomGridScrollWrapper::CrearTimers()
{
    FScrollTimer = new QTimer();
    FScrollTimer->setInterval(300);
    connect(FScrollTimer, &QTimer::timeout, this, &TCustomGridScrollWrapper::TickRepeticion);
    FActTimer = new QTimer();
    FActTimer->setInterval(1000);
    connect(FActTimer, &QTimer::timeout, this, &TCustomGridScrollWrapper::TickEstado);
}

void TCustomGridScrollWrapper::SetearControl(QAbstractItemView* AGrid, QAbstractButton* AScrollUpButton,
                                             QAbstractButton* AScrollDownButton)
{
    FScrollUpButton = AScrollUpButton;
    FScrollDownButton = AScrollDownButton;
    for (QAbstractButton* b : {AScrollUpButton, AScrollDownButton})
        if (b) {
            b->installEventFilter(this);
            connect(b, &QAbstractButton::clicked, this, [this, b] { ScrollPage(b == FScrollUpButton); });
        }
    ChangeGrid(AGrid);
}

void TCustomGridScrollWrapper::ChangeGrid(QAbstractItemView* AGrid)
{
    if (AGrid) {
        FGrid = AGrid;
        Activate();
    } else {
        Deactivate();
        MostrarControles(false);
    }
}

void TCustomGridScrollWrapper::Activate()
{
    if (FGrid)
        FActTimer->start();
}

void TCustomGridScrollWrapper::Deactivate() { FActTimer->stop(); }

bool TCustomGridScrollWrapper::eventFilter(QObject* aObjeto, QEvent* aEvento)
{
    if (aEvento->type() == QEvent::MouseButtonPress && static_cast<QMouseEvent*>(aEvento)->button() == Qt::LeftButton) {
        FArriba = aObjeto == FScrollUpButton;
        FScrollTimer->setInterval(150);
        FScrollTimer->start();
    } else if (aEvento->type() == QEvent::MouseButtonRelease) {
        FScrollTimer->stop();
    }
    return QObject::eventFilter(aObjeto, aEvento);
}

void TCustomGridScrollWrapper::TickRepeticion()
{
    FScrollTimer->setInterval(SiguienteIntervaloRepeticion(FScrollTimer->interval()));
    ScrollPage(FArriba);
}

void TCustomGridScrollWrapper::ScrollPage(bool aArriba)
{
    if (FGrid)
        FGrid->verticalScrollBar()->triggerAction(aArriba ? QAbstractSlider::SliderPageStepSub
                                                          : QAbstractSlider::SliderPageStepAdd);
}

void TCustomGridScrollWrapper::TickEstado()
{
    if (!FGrid)
        return;
    if (FAlwaysVisible)
        HabilitarControles(MustShowControls());
    else
        MostrarControles(MustShowControls());
}

void TCustomGridScrollWrapper::SetAlwaysVisible(bool v)
{
    FAlwaysVisible = v;
    MostrarControles(v);
}

namespace {

// Whether row aFila of the view lies wholly inside its viewport.
bool FilaALaVista(const QAbstractItemView& aVista, int aFila)
{
    const QAbstractItemModel* m = aVista.model();
    if (!m || aFila < 0 || aFila >= m->rowCount(aVista.rootIndex()))
        return false;
    const QRect r = aVista.visualRect(m->index(aFila, 0, aVista.rootIndex()));
    return r.isValid() && aVista.viewport()->rect().contains(r);
}

int Filas(const QAbstractItemView& aVista) { return aVista.model() ? aVista.model()->rowCount(aVista.rootIndex()) : 0; }

}  // namespace

bool TCustomGridScrollWrapper::MustShowLeftControl() const
{
    return FGrid && Filas(*FGrid) > 0 && !FilaALaVista(*FGrid, 0);
}

bool TCustomGridScrollWrapper::MustShowRightControl() const
{
    return FGrid && Filas(*FGrid) > 0 && !FilaALaVista(*FGrid, Filas(*FGrid) - 1);
}

bool TCustomGridScrollWrapper::MustShowControls() const { return MustShowLeftControl() || MustShowRightControl(); }

bool TCustomGridScrollWrapper::Visibles() const
{
    if (FEsAccion)
        return FScrollDownButtonAction && FScrollDownButtonAction->isVisible();
    return FScrollDownButton && !FScrollDownButton->isHidden();
}

void TCustomGridScrollWrapper::Habilitar(bool aArriba, bool aAbajo)
{
    if (FEsAccion) {
        if (FScrollUpButtonAction)
            FScrollUpButtonAction->setEnabled(aArriba);
        if (FScrollDownButtonAction)
            FScrollDownButtonAction->setEnabled(aAbajo);
    } else {
        if (FScrollUpButton)
            FScrollUpButton->setEnabled(aArriba);
        if (FScrollDownButton)
            FScrollDownButton->setEnabled(aAbajo);
    }
}

void TCustomGridScrollWrapper::MostrarControles(bool Value)
{
    const bool cambio = Value != Visibles();
    if (FEsAccion) {
        for (QAction* a : {FScrollUpButtonAction.data(), FScrollDownButtonAction.data()})
            if (a)
                a->setVisible(Value);
    } else {
        for (QAbstractButton* b : {FScrollUpButton.data(), FScrollDownButton.data()})
            if (b)
                b->setVisible(Value);
    }
    if (!FStaticControl)
        Habilitar(MustShowLeftControl(), MustShowRightControl());
    if (cambio && OnVisibleChange)
        OnVisibleChange(nullptr);
    if (OnChange)
        OnChange(this);
}

void TCustomGridScrollWrapper::HabilitarControles(bool Value)
{
    if (FStaticControl)
        Habilitar(Value, Value);
    else
        Habilitar(MustShowLeftControl(), MustShowRightControl());
}
