#include "controls/uArrastreTexto.h"

#include "controls/uControlesEntorno.h"

#include <QApplication>
#include <QDrag>
#include <QDropEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextCursor>

QEvent::Type WM_DRAGTEXTMOVED()
{
    static const QEvent::Type tipo = QEvent::Type(QEvent::registerEventType());
    return tipo;
}

TArrastreTexto::TArrastreTexto(QWidget* aEdit, TClaseArrastre aClase) : FEdit(aEdit), FClase(aClase) {}

int TArrastreTexto::CaracterEn(const QPoint& p) const
{
    if (auto linea = qobject_cast<QLineEdit*>(FEdit))
        return linea->cursorPositionAt(p);
    if (auto memo = qobject_cast<QPlainTextEdit*>(FEdit))
        return memo->cursorForPosition(p).position();  // the memo's events come in viewport coordinates
    return 0;
}

int TArrastreTexto::SelStart() const
{
    if (auto linea = qobject_cast<QLineEdit*>(FEdit))
        return linea->hasSelectedText() ? linea->selectionStart() : linea->cursorPosition();
    if (auto memo = qobject_cast<QPlainTextEdit*>(FEdit))
        return memo->textCursor().selectionStart();
    return 0;
}

int TArrastreTexto::SelLength() const
{
    if (auto linea = qobject_cast<QLineEdit*>(FEdit))
        return linea->hasSelectedText() ? linea->selectionLength() : 0;
    if (auto memo = qobject_cast<QPlainTextEdit*>(FEdit)) {
        const QTextCursor c = memo->textCursor();
        return c.selectionEnd() - c.selectionStart();
    }
    return 0;
}

QString TArrastreTexto::Seleccion() const
{
    if (auto linea = qobject_cast<QLineEdit*>(FEdit))
        return linea->selectedText();
    if (auto memo = qobject_cast<QPlainTextEdit*>(FEdit))
        return memo->textCursor().selectedText().replace(QChar::ParagraphSeparator, u'\n');
    return QString();
}

void TArrastreTexto::PonerCursor(int aPosicion)
{
    if (auto linea = qobject_cast<QLineEdit*>(FEdit)) {
        linea->deselect();
        linea->setCursorPosition(aPosicion);
    } else if (auto memo = qobject_cast<QPlainTextEdit*>(FEdit)) {
        QTextCursor c = memo->textCursor();
        c.setPosition(qBound(0, aPosicion, memo->document()->characterCount() - 1));
        memo->setTextCursor(c);
    }
}

bool TArrastreTexto::MousePress(QMouseEvent* e)
{
    if (e->button() != Qt::LeftButton)
        return false;
    const int inicio = SelStart(), largo = SelLength();
    const int c = CaracterEn(e->position().toPoint());
    if (largo > 0 && c >= inicio && c < inicio + largo && !FIniDrag) {
        FIniDrag = true;
        FInicio = e->position().toPoint();
        FCaracterInicio = c;
        return true;
    }
    FIniDrag = false;
    return false;
}

bool TArrastreTexto::MouseMove(QMouseEvent* e)
{
    ShiftState = e->modifiers();
    const QPoint p = e->position().toPoint();
    const int inicio = SelStart(), largo = SelLength();
    const int c = CaracterEn(p);
    const bool enSeleccion = largo > 0 && c >= inicio && c < inicio + largo;
    // Over the selection the arrow tells that the text can be dragged (a memo shows its cursor on its viewport).
    QWidget* superficie = FEdit;
    if (auto memo = qobject_cast<QPlainTextEdit*>(FEdit))
        superficie = memo->viewport();
    superficie->setCursor(enSeleccion || FIniDrag ? Qt::ArrowCursor : Qt::IBeamCursor);
    if (!FIniDrag || !(e->buttons() & Qt::LeftButton))
        return FIniDrag;
    if ((p - FInicio).manhattanLength() < Umbral())
        return true;
    FIniDrag = false;
    auto datos = new TMimeArrastre;
    datos->setText(Seleccion());
    datos->Origen = FEdit;
    auto drag = new QDrag(FEdit);
    drag->setMimeData(datos);
    drag->exec(Qt::MoveAction | Qt::CopyAction, Copia() ? Qt::CopyAction : Qt::MoveAction);
    return true;
}

bool TArrastreTexto::MouseRelease(QMouseEvent* e)
{
    if (!FIniDrag || e->button() != Qt::LeftButton)
        return false;
    // A press in the selection that ended without a drag puts the caret there.
    FIniDrag = false;
    PonerCursor(FCaracterInicio);
    return true;
}

bool TArrastreTexto::Copia() const { return ShiftState.testFlag(Qt::ControlModifier); }

void TArrastreTexto::DragMove(QDragMoveEvent* e, const TEventosArrastre& aEventos, bool aSoloLectura)
{
    bool acepta = e->mimeData()->hasText() && !aSoloLectura;
    if (aEventos.OnDragOver) {
        acepta = true;
        aEventos.OnDragOver(FEdit, Origen(e), e->position().toPoint(), acepta);
    }
    if (acepta)
        e->acceptProposedAction();
    else
        e->ignore();
}

QWidget* TArrastreTexto::Origen(const QDropEvent* e)
{
    if (auto datos = qobject_cast<const TMimeArrastre*>(e->mimeData()))
        return datos->Origen;
    return nullptr;
}

TSoltar TArrastreTexto::DatosSoltar(const QDropEvent* e) const
{
    TSoltar s;
    if (auto linea = qobject_cast<QLineEdit*>(FEdit))
        s.Texto = linea->text();
    else if (auto memo = qobject_cast<QPlainTextEdit*>(FEdit))
        s.Texto = memo->toPlainText();
    s.SelStart = SelStart();
    s.SelLength = SelLength();
    s.Posicion = CaracterEn(e->position().toPoint());
    s.Arrastrado = e->mimeData()->text();
    s.DesdeSiMismo = Origen(e) == FEdit;
    return s;
}

void TArrastreTexto::AvisarOrigen(QWidget* aOrigen)
{
    if (!aOrigen)
        return;
    QEvent aviso(WM_DRAGTEXTMOVED());
    QCoreApplication::sendEvent(aOrigen, &aviso);
}

void TArrastreTexto::RechazarOrigen(QWidget* aOrigen)
{
    Pitido();
    if (auto linea = qobject_cast<QLineEdit*>(aOrigen)) {
        const int inicio = linea->hasSelectedText() ? linea->selectionStart() : linea->cursorPosition();
        linea->deselect();
        linea->setCursorPosition(inicio);
    } else if (auto memo = qobject_cast<QPlainTextEdit*>(aOrigen)) {
        QTextCursor c = memo->textCursor();
        c.clearSelection();
        memo->setTextCursor(c);
    }
}
