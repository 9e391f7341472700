#include "gui/uAdministraVentanas.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

TAdministraVentanas::TAdministraVentanas() : ListaMaximizar(ListaDesdeTexto(TextoMaximizados())) {}

QStringList TAdministraVentanas::ListaDesdeTexto(const QString& aTexto)
{
    QStringList lista;
    for (const QString& nombre : aTexto.split(u';'))
        if (!nombre.trimmed().isEmpty())
            lista << nombre.trimmed().toUpper();
    lista.sort();
    return lista;
}

const QString& TAdministraVentanas::TextoMaximizados()
{
    static const QString texto;
    return texto;
}

void TAdministraVentanas::SetWindowState()
{
    FCargada = FPosicion.LoadPosition();
    if (FCargada)
        return;
    QWidget* form = FPosicion.Sender;
    const QString clase = QString::fromLatin1(form->metaObject()->className()).toUpper();
    if (ListaMaximizar.contains(clase)) {
        form->setWindowState(Qt::WindowMaximized);
        return;
    }
    const TPosition modo = PosicionDeForm(form);
    if (modo == poDesigned || modo == poDefault)
        FPosicion.CenterForm();
}

QRect DentroDelArea(const QRect& aMarco, const QRect& aArea)
{
    if (aArea.isEmpty())
        return aMarco;
    QRect r(aMarco.topLeft(), aMarco.size().boundedTo(aArea.size()));
    // Right and bottom first, so that a frame as large as the area ends at its top-left corner.
    if (r.right() > aArea.right())
        r.moveRight(aArea.right());
    if (r.bottom() > aArea.bottom())
        r.moveBottom(aArea.bottom());
    if (r.left() < aArea.left())
        r.moveLeft(aArea.left());
    if (r.top() < aArea.top())
        r.moveTop(aArea.top());
    return r;
}

QRect CentradoEnDueno(const QSize& aMarco, const QRect& aDueno, const QRect& aArea)
{
    const QRect base = aDueno.isValid() ? aDueno : aArea;
    QRect r(QPoint(0, 0), aMarco);
    r.moveCenter(base.center());
    return DentroDelArea(r, aArea);
}

QRect AreaDisponible(const QWidget* aVentana)
{
    const QWidget* dueno = aVentana->parentWidget() ? aVentana->parentWidget()->window() : nullptr;
    QScreen* pantalla = dueno && dueno->isVisible() ? dueno->screen() : aVentana->screen();
    if (!pantalla)
        pantalla = QGuiApplication::primaryScreen();
    return pantalla ? pantalla->availableGeometry() : QRect();
}

void ColocarVentana(QWidget* aVentana, bool aCentrar)
{
    if (!aVentana->isWindow() ||
        (aVentana->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen | Qt::WindowMinimized)))
        return;
    const QRect area = AreaDisponible(aVentana);
    if (area.isEmpty())
        return;
    if (!aVentana->testAttribute(Qt::WA_Resized))
        aVentana->adjustSize();
    // The frame's margins around the client area (none until the platform gives the window its frame).
    const QRect cliente = aVentana->geometry();
    // (A frame that does not surround the client area yet, as some platforms report right after showing, counts as
    // none.)
    QRect marco = aVentana->isVisible() ? aVentana->frameGeometry() : cliente;
    if (!marco.contains(cliente))
        marco = cliente;
    const QMargins margenes(cliente.left() - marco.left(), cliente.top() - marco.top(), marco.right() - cliente.right(),
                            marco.bottom() - cliente.bottom());
    const QWidget* dueno = aVentana->parentWidget() ? aVentana->parentWidget()->window() : nullptr;
    const QRect destino =
        aCentrar ? CentradoEnDueno(marco.size(), dueno && dueno->isVisible() ? dueno->frameGeometry() : QRect(), area)
                 : DentroDelArea(marco, area);
    const QRect nuevo = destino.marginsRemoved(margenes);
    if (nuevo.size() != cliente.size())
        aVentana->resize(nuevo.size().expandedTo(aVentana->minimumSize()));
    if (nuevo.topLeft() != cliente.topLeft() || aCentrar)
        aVentana->move(destino.topLeft());
}
