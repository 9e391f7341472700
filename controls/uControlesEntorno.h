#pragma once
// The controls' seams with the world, in one place: the system beep (counted, and replaceable in tests), the
// screen rectangle a popup fits into, the Yes/No confirmations (through the message service) and "today" (the
// rtl clock, which tests set with SetClock).

#include "platform/rtl/DateTime.h"

#include <QRect>
#include <QString>
#include <functional>

class QFocusEvent;
class QWidget;

// The system beep. Every call is counted.
void Pitido();
int ContadorPitidos();
// Replaces the sound (an empty function: QApplication::beep) and puts the count back to 0.
void SetPitido(std::function<void()> aPitido);

// The available rectangle of the screen that holds the widget (the primary screen without one).
QRect RectanguloPantalla(const QWidget* aWidget = nullptr);
// Replaces the screen rectangle (an empty function: the screens of Qt).
void SetRectanguloPantalla(std::function<QRect(const QWidget*)> aRectangulo);

// A system-modal Yes/No question with the question icon and the title "Confirmación"; true for Yes.
bool Confirmar(const QString& aPregunta);

// Whether losing the focus leaves the control: a popup menu opening or another window becoming active keeps the
// user in the control (its exit handling and range checks do not run, and it is not entered again when the focus
// comes back).
bool SaleDelControl(const QFocusEvent* e);

// Today's date, from the rtl clock.
TDateTime Hoy();
