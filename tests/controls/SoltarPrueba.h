#pragma once
// Hand-built drops: QDrag cannot run offscreen, and the application delivers drop events only to the target of a
// running drag, so the events go straight to the widget's event handler.

#include "controls/uArrastreTexto.h"

#include <QDropEvent>
#include <QWidget>
#include <functional>
#include <memory>

namespace controlesprueba {

// A drop of a text dragged from the source edit onto the target at a point; whether the target accepted it. The
// event goes to Entregar when given (a scroll area takes drops through its viewport's handler).
inline bool Soltar(QWidget* destino, QWidget* origen, const QString& texto, QPoint punto = {5, 5},
                   const std::function<void(QEvent*)>& Entregar = {})
{
    auto datos = std::make_unique<TMimeArrastre>();
    datos->setText(texto);
    datos->Origen = origen;
    QDropEvent soltar(punto, Qt::MoveAction | Qt::CopyAction, datos.get(), Qt::LeftButton, Qt::NoModifier);
    if (Entregar)
        Entregar(&soltar);
    else
        static_cast<QObject*>(destino)->event(&soltar);
    return soltar.isAccepted();
}

// Whether the target accepts a text dragged over it.
inline bool AceptaArrastre(QWidget* destino, QWidget* origen, const QString& texto)
{
    auto datos = std::make_unique<TMimeArrastre>();
    datos->setText(texto);
    datos->Origen = origen;
    QDragMoveEvent sobre({5, 5}, Qt::MoveAction | Qt::CopyAction, datos.get(), Qt::LeftButton, Qt::NoModifier);
    sobre.ignore();
    static_cast<QObject*>(destino)->event(&sobre);
    return sobre.isAccepted();
}

}  // namespace controlesprueba
