#pragma once
// Every message box of the program goes through one replaceable service.
//
// The routines log the text, localise it for the installation's legislation and show it through the service: the
// interactive service shows the plain box or, when the restaurant module is installed, the suite's own box
// (TfrmMsjBox); the unattended service shows nothing, writes the box to the log and to the standard error, and
// answers the box's safe choice (OK for an OK box, otherwise Cancel, No or Abort), so no modal box can stop an
// unattended run or a test.
//
// Results are the usual button identifiers: 1 OK, 2 Cancel, 3 Abort, 4 Retry, 5 Ignore, 6 Yes, 7 No.
// Flags: the low four bits choose the buttons, 0x10/0x20/0x30/0x40 the icon (error, question, warning,
// information), 0x1000 system-modal. Main thread only.

#include <QList>
#include <QString>
#include <memory>

class QWidget;

struct TCajaMensaje {
    QString Texto;
    QString Titulo;
    int Flags = 0;
    // Seconds of the suite box's count-down (0: none).
    int Timeout = 0;
    // The suite's own box (restaurant module installed) instead of the plain one.
    bool Suite = false;
    QWidget* Dueno = nullptr;
};

class IServicioMensajes {
public:
    virtual ~IServicioMensajes() = default;
    virtual int Mostrar(const TCajaMensaje& aCaja) = 0;
};

// Records the boxes, shows nothing.
class TServicioMensajesDesatendido : public IServicioMensajes {
public:
    int Mostrar(const TCajaMensaje& aCaja) override;
    QList<TCajaMensaje> Cajas;
    // Also write each box to the standard error (the program's unattended runs); tests turn it off.
    bool EscribirSalida = true;
};

// Shows the boxes: the plain box, or TfrmMsjBox for a suite box.
class TServicioMensajesInteractivo : public IServicioMensajes {
public:
    int Mostrar(const TCajaMensaje& aCaja) override;
};

// The answer of an unattended box: 1 for OK boxes, otherwise the choice that agrees to nothing.
int RespuestaDesatendida(int Flags);

// The process's service: the installed one, else the interactive one when a user can see the boxes, else the
// unattended one. The process runs unattended when SetModoDesatendido(true) was called, when OVLN_DESATENDIDO is
// set to a non-empty value other than "0", or when the windows are not shown (offscreen platform, no Qt
// application).
IServicioMensajes& ServicioMensajes();
// Installs a service (nullptr goes back to choosing it as above).
void SetServicioMensajes(std::shared_ptr<IServicioMensajes> aServicio);
bool ModoDesatendido();
void SetModoDesatendido(bool aDesatendido);

int MostrarMensaje(const TCajaMensaje& aCaja);

// The text localised, shown without owner, Flags unchanged (a blank text is shown too).
int KolvyMessageBox(const QString& Text, const QString& Caption, int Flags);
// Text and caption localised, the owner brought forward; a blank text shows nothing and answers 1. With the
// restaurant module installed the suite box is shown, with Enter-as-Tab off while it is open.
int KolvyMessageBoxWnd(QWidget* Wnd, const QString& Text, const QString& Caption, int Timeout, int Flags);
// KolvyMessageBoxWnd on the active form, without time-out.
int KolvyMessageBoxActiveForm(const QString& Text, const QString& Caption, int Flags);
