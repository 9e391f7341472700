#include "gui/uModalesEncima.h"

#include <QApplication>
#include <QEvent>
#include <QPointer>
#include <QTimer>
#include <QWidget>

namespace {

class TGuardiaModales : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* aObjeto, QEvent* aEvento) override
    {
        if (aEvento->type() != QEvent::WindowActivate)
            return false;
        auto* ventana = qobject_cast<QWidget*>(aObjeto);
        QWidget* modal = QApplication::activeModalWidget();
        if (!ventana || !ventana->isWindow() || !modal || !modal->isVisible() || PerteneceAModal(ventana, modal))
            return false;
        // Once the activation is over: raised now, the blocked window would still come over it.
        QTimer::singleShot(0, modal, [m = QPointer<QWidget>(modal)] {
            if (m && m->isVisible() && QApplication::activeModalWidget() == m) {
                m->raise();
                m->activateWindow();
            }
        });
        return false;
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

void InstalarModalesEncima()
{
    static QPointer<TGuardiaModales> guardia;
    if (guardia || !qApp)
        return;
    guardia = new TGuardiaModales(qApp);
    qApp->installEventFilter(guardia);
}
