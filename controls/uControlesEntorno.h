#pragma once
// The controls' seams with the world, in one place: the system beep (counted, and replaceable in tests), the
// screen rectangle a popup fits into, the Yes/No confirmations (through the message service), "today" (the rtl
// clock, which tests set with SetClock), the runner of the controls' modal dialogs and the images of the image
// repository (which every program installs at start: InstalarImagenesControles of the form framework).

#include "platform/rtl/DateTime.h"

#include <QRect>
#include <QString>
#include <functional>

class QDialog;
class QFocusEvent;
class QPixmap;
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

// Whether losing the focus leaves the control: a popup menu or the menu bar opening (Alt and a letter) or another
// window becoming active keeps the user in the control (its exit handling and range checks do not run, and it is not entered again when the focus
// comes back).
bool SaleDelControl(const QFocusEvent* e);

// The check a control makes of its value when the user leaves it (aRevision). While it runs, and while a refusal is
// told, the control is under check (RechazoEnCurso): the focus moves a message makes (its box, its owner brought
// forward, the control taking the focus back) are not the user leaving the control, and the control lets the focus
// go without checking its value again, so that one refusal never asks again and again. A check that raises is a
// refused value: the control takes the focus back, the failure goes to the application's handler (the message box)
// once, and the answer is false; the user is back in the control with the value to correct.
bool RevisarAlSalir(QWidget* aControl, const std::function<void()>& aRevision);
bool RechazoEnCurso(const QWidget* aControl);
// A failure told while the user is in the control (a key the mask refuses): the control is under check while its
// message is up, and has the focus afterwards.
void AvisarEnControl(QWidget* aControl, const std::exception& aError);
// The control takes the focus back, when it can hold it (shown, enabled, its window shown).
void RetomarFoco(QWidget* aControl);

// Today's date, from the rtl clock.
TDateTime Hoy();

// Runs a modal dialog of the controls (calendar popup, file, print and folder dialogs, the folder name box) and
// answers its result code (QDialog::Accepted, QDialog::Rejected). By default the dialog runs modally, except in an
// unattended run (ModoDesatendido), where nothing is shown and the answer is Rejected. Tests install a runner that
// works the dialog and answers without a modal loop.
int EjecutarDialogo(QDialog& aDialogo);
// Replaces the runner (an empty function: the default above).
void SetEjecutorDialogos(std::function<int(QDialog&)> aEjecutor);

// A picture of the image repository by name ("ieNavAccept") at 16 pixels; a null picture while no repository is
// installed (the controls then use the style's icons).
QPixmap ImagenControl(const QString& aNombre);
void SetImagenesControles(std::function<QPixmap(const QString&)> aImagenes);

// Milliseconds of a steady clock (the incremental searches of the lists restart after a pause); tests replace it.
qint64 MilisegundosReloj();
void SetRelojMilisegundos(std::function<qint64()> aReloj);
