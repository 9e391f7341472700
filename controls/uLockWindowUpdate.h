#pragma once
// Suspending and resuming the painting of a window.
//
// The platform allowed one window at a time to be locked for updates; the same rule is kept per process here
// (SolicitarBloqueoVentana), so a second lock of another window fails as it did and the callers' tolerance of
// that failure still holds. A locked window stops painting (QWidget::setUpdatesEnabled(false)) and is repainted
// when released.

class QWidget;

// The process's single window-update lock: false when another window holds it.
bool SolicitarBloqueoVentana(QWidget* aVentana);
// Releases the lock (nothing when none is held) and repaints the window that held it.
void LiberarBloqueoVentana();
// The window that holds the lock, or nullptr.
QWidget* VentanaBloqueada();

// Nested lock: with a window, the first call locks it and every call counts; with nullptr, the count goes down
// (never below 0) and at 0 the lock is released. Nested locks of other windows only count.
void BloquearRepintado(QWidget* Handle);
// The count of BloquearRepintado (tests).
int ContadorRepintado();
// Puts the count back to 0 and releases the lock (tests).
void ReiniciarRepintado();

enum TModoRepintado { mrNinguno, mrInvalidar, mrInvalidarYActualizar };

// The window stops painting.
void SuspenderRepintado(QWidget* Handle);
// The window paints again; mrInvalidar also invalidates it and its children, mrInvalidarYActualizar paints at once.
void ReanudarRepintado(QWidget* Handle, TModoRepintado Mode);
