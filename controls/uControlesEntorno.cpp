/*
 * Gives the controls their beep, screen area, dialog runner, images and clock through replaceable
 * functions held in one shared record, with a default for each that is not set. It also keeps the
 * set of controls under check: RevisarAlSalir and AvisarEnControl enter the control for as long as
 * the check and its message last, and RechazoEnCurso reads the set.
 */
#include "controls/uControlesEntorno.h"

#include "foundation/UDulanException.h"
#include "gui/uAplicacion.h"
#include "gui/uKolvyMessageBox.h"

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QPixmap>
#include <QPointer>
#include <QSet>
#include <QFocusEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace {

struct TEntornoControles {
    std::function<void()> Pitido;
    int Pitidos = 0;
    std::function<QRect(const QWidget*)> Rectangulo;
    std::function<int(QDialog&)> Ejecutor;
    std::function<QPixmap(const QString&)> Imagenes;
    std::function<qint64()> Reloj;
};

TEntornoControles& Entorno()
{
    // Built on first use, so a setter called during static initialisation already finds it.
    static TEntornoControles entorno;
    return entorno;
}

}  // namespace

void Pitido()
{
    // Counted before the sound is chosen, so a replaced beep, or one without an application
    // object, counts too.
    ++Entorno().Pitidos;
    if (Entorno().Pitido)
        Entorno().Pitido();
    else if (qApp)
        QApplication::beep();
}

int ContadorPitidos() { return Entorno().Pitidos; }

void SetPitido(std::function<void()> aPitido)
{
    Entorno().Pitido = std::move(aPitido);
    Entorno().Pitidos = 0;
}

QRect RectanguloPantalla(const QWidget* aWidget)
{
    if (Entorno().Rectangulo)
        return Entorno().Rectangulo(aWidget);
    QScreen* pantalla = aWidget ? aWidget->screen() : nullptr;
    if (!pantalla)
        pantalla = QGuiApplication::primaryScreen();
    // Without any screen the answer is an empty rectangle, which callers must expect.
    return pantalla ? pantalla->availableGeometry() : QRect();
}

void SetRectanguloPantalla(std::function<QRect(const QWidget*)> aRectangulo)
{
    Entorno().Rectangulo = std::move(aRectangulo);
}

bool Confirmar(const QString& aPregunta)
{
    constexpr int SiNo = 0x4, Pregunta = 0x20, ModalSistema = 0x1000, Si = 6;
    // Any answer other than Si counts as a no.
    return KolvyMessageBox(aPregunta, QStringLiteral("Confirmación"), SiNo | Pregunta | ModalSistema) == Si;
}

bool SaleDelControl(const QFocusEvent* e)
{
    // A menu the user opens (Alt and a letter, a popup) takes the keys for a while and gives them back: the user is
    // still in the control, and an action chosen in the menu reads its value then, if it uses one.
    return e->reason() != Qt::PopupFocusReason && e->reason() != Qt::ActiveWindowFocusReason &&
           e->reason() != Qt::MenuBarFocusReason;
}

namespace {

// The controls whose refused value is being told.
QSet<const QWidget*>& EnRechazo()
{
    static QSet<const QWidget*> controles;
    return controles;
}

}  // namespace

bool RechazoEnCurso(const QWidget* aControl) { return aControl && EnRechazo().contains(aControl); }

void RetomarFoco(QWidget* aControl)
{
    // Qt remembers setFocus on a hidden widget and grants it when the widget is shown, so a hidden
    // control is turned away here.
    if (!aControl || aControl->hasFocus() || !aControl->isVisible() || !aControl->isEnabled() ||
        !aControl->window()->isVisible())
        return;
    aControl->setFocus(Qt::OtherFocusReason);
}

namespace {

// The control under check for the life of the guard (a guard inside another of the same control leaves the mark).
class TEnRevision {
public:
    // FYa must be read before the insertion below; afterwards it would always be true and the mark
    // would never be removed.
    explicit TEnRevision(const QWidget* aControl) : FControl(aControl), FYa(RechazoEnCurso(aControl))
    {
        EnRechazo().insert(FControl);
    }
    ~TEnRevision()
    {
        // The pointer serves only as a key and is not dereferenced, so the mark goes even if the
        // control was destroyed meanwhile.
        if (!FYa)
            EnRechazo().remove(FControl);
    }
    // A copy would remove the mark when it ended, while the first guard was still at work.
    TEnRevision(const TEnRevision&) = delete;
    TEnRevision& operator=(const TEnRevision&) = delete;

private:
    const QWidget* FControl;
    bool FYa;
};

}  // namespace

bool RevisarAlSalir(QWidget* aControl, const std::function<void()>& aRevision)
{
    // Becomes null if the check or the message destroys the control; RetomarFoco accepts that.
    QPointer<QWidget> control(aControl);
    TEnRevision revision(aControl);
    try {
        aRevision();
        return true;
    } catch (const std::exception& error) {
        // The focus goes back before the message, and again after it, since the message box may
        // have moved it. Both happen while the control is marked.
        RetomarFoco(control);
        Aplicacion().HandleException(control, error);
    } catch (...) {
        RetomarFoco(control);
        Aplicacion().HandleException(control, Exception(QStringLiteral("Excepción desconocida")));
    }
    RetomarFoco(control);
    return false;
}

void AvisarEnControl(QWidget* aControl, const std::exception& aError)
{
    QPointer<QWidget> control(aControl);
    TEnRevision revision(aControl);
    Aplicacion().HandleException(control, aError);
    RetomarFoco(control);
}

TDateTime Hoy() { return Date(); }

int EjecutarDialogo(QDialog& aDialogo)
{
    // An installed runner comes before the unattended test, so it works dialogs in that mode too.
    if (Entorno().Ejecutor)
        return Entorno().Ejecutor(aDialogo);
    if (ModoDesatendido())
        return QDialog::Rejected;
    return aDialogo.exec();
}

void SetEjecutorDialogos(std::function<int(QDialog&)> aEjecutor) { Entorno().Ejecutor = std::move(aEjecutor); }

QPixmap ImagenControl(const QString& aNombre) { return Entorno().Imagenes ? Entorno().Imagenes(aNombre) : QPixmap(); }

void SetImagenesControles(std::function<QPixmap(const QString&)> aImagenes)
{
    Entorno().Imagenes = std::move(aImagenes);
}

qint64 MilisegundosReloj()
{
    if (Entorno().Reloj)
        return Entorno().Reloj();
    // Starts at the first call that reaches it, so only differences between readings mean
    // anything.
    static QElapsedTimer reloj = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return reloj.elapsed();
}

void SetRelojMilisegundos(std::function<qint64()> aReloj) { Entorno().Reloj = std::move(aReloj); }
