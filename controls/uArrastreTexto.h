#pragma once
// The text drag-and-drop between the library's edits: one helper that each edit (a QLineEdit or QPlainTextEdit)
// feeds its mouse events to. A press inside the selection arms a drag that starts once the mouse has moved the
// edit's threshold (uArrastreTextoReglas.h); a press and release without that move puts the caret where the press
// was. The dragged data names its source edit, so the target can tell it, after an accepted drop from another
// edit, that its text moved (the event WM_DRAGTEXTMOVED, sent, so the source has deleted its selection before the
// target finishes); the source deletes its selection unless it is read-only or Ctrl was held at its last mouse
// move (then the drop was a copy).

#include "controls/core/uArrastreTextoReglas.h"

#include <QEvent>
#include <QMimeData>
#include <QPoint>
#include <QPointer>
#include <functional>

class QDropEvent;
class QDragMoveEvent;
class QMouseEvent;
class QWidget;

// The "text moved" notice a drop target sends to its source.
QEvent::Type WM_DRAGTEXTMOVED();

// The dragged text and the edit it comes from.
class TMimeArrastre : public QMimeData {
    Q_OBJECT
public:
    QPointer<QWidget> Origen;
};

// The events a form can set on an edit for its drops: OnDragOver decides the acceptance (Accept starts true);
// OnDragDrop replaces the edit's own drop handling.
struct TEventosArrastre {
    std::function<void(QObject* Sender, QObject* Source, QPoint Punto, bool& Accept)> OnDragOver;
    std::function<void(QObject* Sender, QObject* Source, QPoint Punto)> OnDragDrop;
};

class TArrastreTexto {
public:
    TArrastreTexto(QWidget* aEdit, TClaseArrastre aClase);

    // Mouse events of the edit; true when the helper took the event (the edit must not handle it).
    bool MousePress(QMouseEvent* e);
    bool MouseMove(QMouseEvent* e);
    bool MouseRelease(QMouseEvent* e);

    // Drag over: the edit's own acceptance (a text, not read-only) unless OnDragOver decides.
    void DragMove(QDragMoveEvent* e, const TEventosArrastre& aEventos, bool aSoloLectura);

    // The facts of a drop for the drop rule; the edit adds its own (format, mask, length).
    TSoltar DatosSoltar(const QDropEvent* e) const;
    // The edit the dropped text comes from (nullptr when it is not one of ours).
    static QWidget* Origen(const QDropEvent* e);
    // Tells the source edit that its text moved.
    static void AvisarOrigen(QWidget* aOrigen);
    // A refused drop: beep and the source keeps its text with an empty selection.
    static void RechazarOrigen(QWidget* aOrigen);

    // Whether the edit's last drag was a copy (Ctrl held at the last mouse move).
    bool Copia() const;
    bool IniDrag() const { return FIniDrag; }
    int Umbral() const { return UmbralArrastre(FClase); }

    // The character under a point, the selection, the caret, as the edit answers them.
    int CaracterEn(const QPoint& p) const;
    int SelStart() const;
    int SelLength() const;
    QString Seleccion() const;
    void PonerCursor(int aPosicion);

private:
    QWidget* FEdit;
    TClaseArrastre FClase;
    bool FIniDrag = false;
    Qt::KeyboardModifiers ShiftState;
    QPoint FInicio;
    int FCaracterInicio = 0;
};
