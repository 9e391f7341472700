#include "gui/uModalesEncima.h"

#include "gui/uAplicacion.h"

#include <QApplication>
#include <QEvent>
#include <QPointer>
#include <QTimer>
#include <QWidget>

namespace {

// The window that owns a window: the window of its parent widget.
QWidget* Dueno(const QWidget* aVentana)
{
    return aVentana && aVentana->parentWidget() ? aVentana->parentWidget()->window() : nullptr;
}

class TGuardiaModales : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* aObjeto, QEvent* aEvento) override
    {
        const bool activada = aEvento->type() == QEvent::WindowActivate;
        // A window that goes (a message box, a dialog over the modal one) leaves the front to nobody where no
        // window manager chooses: the modal window that remains takes it back.
        const bool oculta = aEvento->type() == QEvent::Hide;
        if (!activada && !oculta)
            return false;
        auto* ventana = qobject_cast<QWidget*>(aObjeto);
        if (!ventana || !ventana->isWindow())
            return false;
        if (oculta) {
            // A menu or a list that closes gives the keyboard back by itself.
            if (ventana->windowType() == Qt::Popup || ventana->windowType() == Qt::ToolTip)
                return false;
            QTimer::singleShot(0, qApp, [ida = QPointer<QWidget>(ventana), dueno = QPointer<QWidget>(Dueno(ventana))] {
                QWidget* modal = QApplication::activeModalWidget();
                QWidget* activa = QApplication::activeWindow();
                if (modal && modal->isVisible()) {
                    if (!activa || !PerteneceAModal(activa, modal))
                        Traer(modal);
                    return;
                }
                // No window has the keyboard (no window manager gave it): the window under the one that went
                // takes it, its owner or else the main window.
                if (activa && activa->isVisible() && activa != ida)
                    return;
                QWidget* siguiente = dueno;
                if (!siguiente || !siguiente->isVisible())
                    siguiente = Aplicacion().MainForm();
                if (siguiente && siguiente->isVisible() && siguiente != ida) {
                    siguiente->raise();
                    siguiente->activateWindow();
                }
            });
            return false;
        }
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || !modal->isVisible() || PerteneceAModal(ventana, modal))
            return false;
        // Once the activation is over: raised now, the blocked window would still come over it.
        Traer(modal);
        return false;
    }

private:
    static void Traer(QWidget* aModal)
    {
        QTimer::singleShot(0, aModal, [m = QPointer<QWidget>(aModal)] {
            if (m && m->isVisible() && QApplication::activeModalWidget() == m) {
                // The windows it stands over come first, from the outermost: a window between the main window and
                // the modal one (a book window under its key dialog) stays above the main window.
                QList<QWidget*> cadena;
                for (QWidget* w = Dueno(m); w; w = Dueno(w))
                    cadena.prepend(w);
                for (QWidget* w : cadena)
                    if (w->isVisible())
                        w->raise();
                m->raise();
                m->activateWindow();
            }
        });
    }
};

}  // namespace

bool PerteneceAModal(const QWidget* Ventana, const QWidget* Modal)
{
    for (const QWidget* w = Ventana; w; w = w->parentWidget())
        if (w == Modal)
            return true;
    return false;
}

void FijarDueno(QWidget* Ventana)
{
    if (!Ventana || !Ventana->isWindow() || !Ventana->parentWidget() || Ventana->isVisible() ||
        Ventana->windowType() != Qt::Window)
        return;
    Ventana->setWindowFlags((Ventana->windowFlags() & ~Qt::WindowType_Mask) | Qt::Dialog);
}

void InstalarModalesEncima()
{
    static QPointer<TGuardiaModales> guardia;
    if (guardia || !qApp)
        return;
    guardia = new TGuardiaModales(qApp);
    qApp->installEventFilter(guardia);
}
