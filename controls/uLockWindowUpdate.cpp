/*
 * Turns widget painting off and on. One process-wide slot holds the locked window and a count
 * tracks nested BloquearRepintado calls, both in function-local statics. SuspenderRepintado and
 * ReanudarRepintado touch neither: they act on the given widget alone.
 */
#include "controls/uLockWindowUpdate.h"

#include <QPointer>
#include <QWidget>

namespace {

QPointer<QWidget>& Bloqueada()
{
    // QPointer turns null when its widget is destroyed, so a window deleted while locked frees the
    // slot.
    static QPointer<QWidget> ventana;
    return ventana;
}

int& Contador()
{
    static int contador = 0;
    return contador;
}

}  // namespace

bool SolicitarBloqueoVentana(QWidget* aVentana)
{
    if (!aVentana)
        return false;
    QPointer<QWidget>& actual = Bloqueada();
    if (actual && actual != aVentana)
        return false;
    actual = aVentana;
    aVentana->setUpdatesEnabled(false);
    return true;
}

void LiberarBloqueoVentana()
{
    QPointer<QWidget>& actual = Bloqueada();
    if (!actual)
        return;
    QWidget* ventana = actual;
    actual = nullptr;
    ventana->setUpdatesEnabled(true);
    ventana->update();
}

QWidget* VentanaBloqueada() { return Bloqueada(); }

void BloquearRepintado(QWidget* Handle)
{
    int& contador = Contador();
    if (Handle) {
        if (contador == 0)
            SolicitarBloqueoVentana(Handle);
        ++contador;
        return;
    }
    // With the count already at 0, nullptr still releases, so it also frees a lock taken directly
    // with SolicitarBloqueoVentana.
    contador = qMax(0, contador - 1);
    if (contador == 0)
        LiberarBloqueoVentana();
}

int ContadorRepintado() { return Contador(); }

void ReiniciarRepintado()
{
    Contador() = 0;
    LiberarBloqueoVentana();
}

void SuspenderRepintado(QWidget* Handle)
{
    if (Handle)
        Handle->setUpdatesEnabled(false);
}

void ReanudarRepintado(QWidget* Handle, TModoRepintado Mode)
{
    if (!Handle)
        return;
    Handle->setUpdatesEnabled(true);
    if (Mode == mrNinguno)
        return;
    // update() of a widget covers its children.
    if (Mode == mrInvalidar)
        Handle->update();
    else
        Handle->repaint();
}
