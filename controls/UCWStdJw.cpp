#include "controls/UCWStdJw.h"

#include "controls/core/UCWNumEditReglas.h"
#include "controls/core/UCWStdJwReglas.h"
#include "controls/uControlesEntorno.h"

#include <QDropEvent>
#include <QPainter>
#include <QTextCursor>

// --- TEditJw ----------------------------------------------------------------------------------------------------

TEditJw::TEditJw(QWidget* parent) : QLineEdit(parent), FArrastre(this, TClaseArrastre::Edit)
{
    setAcceptDrops(true);
    setDragEnabled(false);
    connect(this, &QLineEdit::textChanged, this, [this] { Cambio(); });
}

void TEditJw::SetMaxLength(int v)
{
    FMaxLength = v;
    setMaxLength(v > 0 ? v : 32767);
}

void TEditJw::Cambio()
{
    if (VerificarMaxLen(VerMaxLen, int(text().size()), FMaxLength) && OnReachLen)
        OnReachLen(this);
    if (OnChange)
        OnChange(this);
}

void TEditJw::focusInEvent(QFocusEvent* e)
{
    QLineEdit::focusInEvent(e);
    if (FDentro)
        return;  // back from a popup menu or another window
    FDentro = true;
    VerMaxLen = VerMaxLenAlEntrar(int(text().size()), FMaxLength);
    if (OnEnter)
        OnEnter(this);
}

void TEditJw::focusOutEvent(QFocusEvent* e)
{
    if (SaleDelControl(e))
        FDentro = false;
    QLineEdit::focusOutEvent(e);
}

void TEditJw::mousePressEvent(QMouseEvent* e)
{
    if (!FArrastre.MousePress(e))
        QLineEdit::mousePressEvent(e);
}

void TEditJw::mouseMoveEvent(QMouseEvent* e)
{
    if (!FArrastre.MouseMove(e))
        QLineEdit::mouseMoveEvent(e);
}

void TEditJw::mouseReleaseEvent(QMouseEvent* e)
{
    if (!FArrastre.MouseRelease(e))
        QLineEdit::mouseReleaseEvent(e);
}

void TEditJw::dragEnterEvent(QDragEnterEvent* e) { FArrastre.DragMove(e, Arrastre, isReadOnly()); }

void TEditJw::dragMoveEvent(QDragMoveEvent* e) { FArrastre.DragMove(e, Arrastre, isReadOnly()); }

void TEditJw::dropEvent(QDropEvent* e)
{
    QWidget* origen = TArrastreTexto::Origen(e);
    if (Arrastre.OnDragDrop) {
        Arrastre.OnDragDrop(this, origen, e->position().toPoint());
        e->acceptProposedAction();
        return;
    }
    TSoltar datos = FArrastre.DatosSoltar(e);
    datos.MaxLength = FMaxLength;
    // The plain edit tells the source before it inserts.
    if (!datos.DesdeSiMismo)
        TArrastreTexto::AvisarOrigen(origen);
    const TResultadoSoltar r = ReglaSoltar(TClaseArrastre::Edit, datos);
    if (r.Cambia)
        setText(r.Texto);
    setFocus(Qt::OtherFocusReason);
    setCursorPosition(FArrastre.SelLength());
    e->acceptProposedAction();
}

bool TEditJw::event(QEvent* e)
{
    if (e->type() == WM_DRAGTEXTMOVED()) {
        if (!isReadOnly() && !FArrastre.Copia() && hasSelectedText())
            setText(TextoCandidato(text(), selectionStart(), selectionLength(), {}));
        return true;
    }
    return QLineEdit::event(e);
}

// --- TMemoJw ----------------------------------------------------------------------------------------------------

TMemoJw::TMemoJw(QWidget* parent) : QPlainTextEdit(parent), FArrastre(this, TClaseArrastre::Memo)
{
    setAcceptDrops(true);
}

void TMemoJw::mousePressEvent(QMouseEvent* e)
{
    if (!FArrastre.MousePress(e))
        QPlainTextEdit::mousePressEvent(e);
}

void TMemoJw::mouseMoveEvent(QMouseEvent* e)
{
    if (!FArrastre.MouseMove(e))
        QPlainTextEdit::mouseMoveEvent(e);
}

void TMemoJw::mouseReleaseEvent(QMouseEvent* e)
{
    if (!FArrastre.MouseRelease(e))
        QPlainTextEdit::mouseReleaseEvent(e);
}

void TMemoJw::dragEnterEvent(QDragEnterEvent* e) { FArrastre.DragMove(e, Arrastre, isReadOnly()); }

void TMemoJw::dragMoveEvent(QDragMoveEvent* e) { FArrastre.DragMove(e, Arrastre, isReadOnly()); }

void TMemoJw::dropEvent(QDropEvent* e)
{
    QWidget* origen = TArrastreTexto::Origen(e);
    if (Arrastre.OnDragDrop) {
        Arrastre.OnDragDrop(this, origen, e->position().toPoint());
        e->acceptProposedAction();
        return;
    }
    const TResultadoSoltar r = ReglaSoltar(TClaseArrastre::Memo, FArrastre.DatosSoltar(e));
    if (r.Cambia)
        setPlainText(r.Texto);
    if (r.AvisarOrigen)
        TArrastreTexto::AvisarOrigen(origen);
    setFocus(Qt::OtherFocusReason);
    e->acceptProposedAction();
}

bool TMemoJw::event(QEvent* e)
{
    if (e->type() == WM_DRAGTEXTMOVED()) {
        if (!isReadOnly() && !FArrastre.Copia())
            textCursor().removeSelectedText();
        return true;
    }
    return QPlainTextEdit::event(e);
}

// --- TPanelJw ---------------------------------------------------------------------------------------------------

TPanelJw::TPanelJw(QWidget* parent) : QFrame(parent) { setFrameStyle(QFrame::Panel | QFrame::Raised); }

void TPanelJw::paintEvent(QPaintEvent* e)
{
    QFrame::paintEvent(e);
    if (OnPaint) {
        QPainter canvas(this);
        OnPaint(this, canvas);
    }
}
