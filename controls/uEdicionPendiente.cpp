#include "controls/uEdicionPendiente.h"

#include "controls/uAccionesSinValores.h"
#include "controls/uControlesEntorno.h"
#include "gui/uAplicacion.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDialogButtonBox>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QTabBar>
#include <QToolButton>

namespace {

// The edit of the window the user is still in (entered, the focus lent away without leaving it).
QWidget* EdicionEntrada(QWidget* aVentana)
{
    if (!aVentana)
        return nullptr;
    for (QWidget* w : aVentana->findChildren<QWidget*>())
        if (auto* edicion = dynamic_cast<IEdicionPendiente*>(w); edicion && edicion->EdicionPendiente())
            return w;
    return nullptr;
}

// The edit with the focus that holds a text not yet read; nullptr when there is none.
IEdicionPendiente* EdicionConFoco(QWidget*& aFoco)
{
    aFoco = QApplication::focusWidget();
    // The menu bar holds the keys for a while (Alt and a letter, a menu closed with Escape): the user is still in the
    // edit it took them from, whose text is what an action would use.
    if (auto* barra = qobject_cast<QMenuBar*>(aFoco); barra && barra->window())
        if (QWidget* entrada = EdicionEntrada(barra->window()))
            aFoco = entrada;
    auto* edicion = dynamic_cast<IEdicionPendiente*>(aFoco);
    if (!edicion || RechazoEnCurso(aFoco) || !edicion->EdicionPendiente())
        return nullptr;
    return edicion;
}

const char* const PropiedadSinValores = "NoUsaValores";

// A button that uses no value: marked so, showing an action so marked, or the rejecting or help button of a dialog's
// button box.
bool BotonUsaValores(const QAbstractButton* aBoton)
{
    if (!UsaValores(aBoton))
        return false;
    if (auto* herramienta = qobject_cast<const QToolButton*>(aBoton);
        herramienta && herramienta->defaultAction() && !UsaValores(herramienta->defaultAction()))
        return false;
    if (auto* caja = qobject_cast<const QDialogButtonBox*>(aBoton->parentWidget())) {
        const QDialogButtonBox::ButtonRole papel = caja->buttonRole(const_cast<QAbstractButton*>(aBoton));
        if (papel == QDialogButtonBox::RejectRole || papel == QDialogButtonBox::HelpRole)
            return false;
    }
    return true;
}

// Whether the event starts an action that uses the window's values: a click on a button or a tab, the wheel over the
// tabs, the release on a menu entry, a shortcut; not those of the actions that use none. aDestino: the widget it
// reaches, when it is one.
bool IniciaAccion(QObject* aObjeto, QEvent* aEvento, QWidget*& aDestino)
{
    aDestino = qobject_cast<QWidget*>(aObjeto);
    switch (aEvento->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick: {
        if (!aDestino || !aDestino->isEnabled() || static_cast<QMouseEvent*>(aEvento)->button() != Qt::LeftButton)
            return false;
        if (auto* boton = qobject_cast<QAbstractButton*>(aDestino))
            return BotonUsaValores(boton);
        return qobject_cast<QTabBar*>(aDestino) != nullptr;
    }
    case QEvent::Wheel:
        return aDestino && aDestino->isEnabled() && qobject_cast<QTabBar*>(aDestino);
    case QEvent::MouseButtonRelease: {
        auto* menu = qobject_cast<QMenu*>(aDestino);
        if (!menu)
            return false;
        const QAction* entrada = menu->actionAt(static_cast<QMouseEvent*>(aEvento)->position().toPoint());
        return entrada && entrada->isEnabled() && !entrada->isSeparator() && !entrada->menu() && UsaValores(entrada);
    }
    case QEvent::KeyPress: {
        // Enter (or Space) on a menu entry chooses it, as the release of the mouse does.
        auto* menu = qobject_cast<QMenu*>(aDestino);
        const int tecla = static_cast<QKeyEvent*>(aEvento)->key();
        if (!menu || (tecla != Qt::Key_Return && tecla != Qt::Key_Enter && tecla != Qt::Key_Space))
            return false;
        const QAction* entrada = menu->activeAction();
        return entrada && entrada->isEnabled() && !entrada->isSeparator() && !entrada->menu() && UsaValores(entrada);
    }
    case QEvent::Shortcut:
        // Alt and a letter that opens a menu of the bar starts nothing yet. The key of an action reaches the action
        // itself; a button's key, the button.
        if (qobject_cast<QMenuBar*>(aDestino))
            return false;
        if (auto* boton = qobject_cast<QAbstractButton*>(aDestino))
            return BotonUsaValores(boton);
        return UsaValores(aObjeto);
    default:
        return false;
    }
}

// The guard: an event that starts an action while the focused edit holds a text it refuses goes nowhere.
bool Guardia(QObject* aObjeto, QEvent* aEvento)
{
    QWidget* destino = nullptr;
    if (!IniciaAccion(aObjeto, aEvento, destino))
        return false;
    QWidget* foco = nullptr;
    IEdicionPendiente* edicion = EdicionConFoco(foco);
    if (!edicion)
        return false;
    if (destino) {
        // The edit's own buttons (ellipsis, spin) read the text themselves; another window is not this edit's.
        if (destino == foco || foco->isAncestorOf(destino))
            return false;
        if (destino->window() != foco->window() && !qobject_cast<QMenu*>(destino))
            return false;
    }
    return !edicion->AceptarEdicion();
}

}  // namespace

void NoUsaValores(QObject* aObjeto)
{
    if (aObjeto)
        aObjeto->setProperty(PropiedadSinValores, true);
}

bool UsaValores(const QObject* aObjeto) { return !aObjeto || !aObjeto->property(PropiedadSinValores).toBool(); }

bool AceptarEdicionEnCurso(const QWidget* aVentana)
{
    QWidget* foco = nullptr;
    IEdicionPendiente* edicion = EdicionConFoco(foco);
    if (!edicion || (aVentana && foco->window() != aVentana->window()))
        return true;
    return edicion->AceptarEdicion();
}

void VigilarEdicionesPendientes()
{
    // In the application object's delivery, before Qt moves the focus for a click: the edit is asked while it still
    // has the focus, and once.
    if (!Aplicacion().GuardiaAcciones)
        Aplicacion().GuardiaAcciones = Guardia;
}
