#pragma once
// TCustomGridScrollWrapper: a touch list's scroll bar replaced by a pair of large up and down controls, two buttons
// or two actions that the form shows as buttons. A tap scrolls one page; holding a button scrolls again after 150 ms,
// 90 ms later, then every 30 ms; once a second the wrapper shows, hides, enables or disables the controls by what
// is out of view. The wrapper never owns the view, the buttons or the actions.

#include <QObject>
#include <QPointer>

#include <functional>

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAction>

class QTimer;

class TCustomGridScrollWrapper : public QObject {
    Q_OBJECT
public:
    using TNotifyEvent = std::function<void(QObject* Sender)>;

    // Button mode.
    TCustomGridScrollWrapper(QAbstractItemView* AGrid, QAbstractButton* AScrollUpButton,
                             QAbstractButton* AScrollDownButton);
    // Action mode: both actions are hidden at once; executing them scrolls a page up or down.
    TCustomGridScrollWrapper(QAbstractItemView* AGrid, QAction* AScrollUpAction, QAction* AScrollDownAction);
    ~TCustomGridScrollWrapper() override;

    void SetearControl(QAbstractItemView* AGrid, QAbstractButton* AScrollUpButton, QAbstractButton* AScrollDownButton);
    // A view: it is scrolled and the state checks run. nullptr: the checks stop and the controls are hidden.
    void ChangeGrid(QAbstractItemView* AGrid);
    void Activate();
    void Deactivate();

    void MostrarControles(bool Value);
    void HabilitarControles(bool Value);
    // Some records are out of view; the first record is out of view; the last record is out of view.
    bool MustShowControls() const;
    bool MustShowLeftControl() const;
    bool MustShowRightControl() const;

    bool AlwaysVisible() const { return FAlwaysVisible; }
    void SetAlwaysVisible(bool v);
    bool StaticControl() const { return FStaticControl; }
    void SetStaticControl(bool v) { FStaticControl = v; }
    TNotifyEvent OnChange;
    TNotifyEvent OnVisibleChange;

    // One page up (aArriba) or down.
    void ScrollPage(bool aArriba);
    // The two timers' work (each tick calls them): the repeat while a button is held, and the state check.
    void TickRepeticion();
    void TickEstado();
    QTimer* ScrollTimer() const { return FScrollTimer; }
    QTimer* ActTimer() const { return FActTimer; }

protected:
    bool eventFilter(QObject* aObjeto, QEvent* aEvento) override;

private:
    void CrearTimers();
    bool Visibles() const;
    void Habilitar(bool aArriba, bool aAbajo);

    bool FArriba = false;
    QTimer* FScrollTimer = nullptr;
    QTimer* FActTimer = nullptr;
    QPointer<QAbstractItemView> FGrid;
    QPointer<QAbstractButton> FScrollUpButton;
    QPointer<QAbstractButton> FScrollDownButton;
    bool FEsAccion = false;
    QPointer<QAction> FScrollUpButtonAction;
    QPointer<QAction> FScrollDownButtonAction;
    bool FAlwaysVisible = false;
    bool FStaticControl = false;
};
