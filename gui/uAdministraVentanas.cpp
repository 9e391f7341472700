#include "gui/uAdministraVentanas.h"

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
    if (FPosicion.LoadPosition())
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
