#include "controls/UCWNumEdit.h"

#include "controls/core/UCWNumEditReglas.h"
#include "controls/core/UEZelvoControl.h"
#include "controls/uControlesEntorno.h"
#include "gui/uAplicacion.h"
#include "platform/rtl/FloatFormat.h"

#include <QApplication>
#include <QClipboard>
#include <QDropEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionFrame>

QChar CaracterDeTecla(const QKeyEvent* e)
{
    const Qt::KeyboardModifiers mods = e->modifiers();
    const int k = e->key();
    switch (k) {
    case Qt::Key_Backspace:
        return QChar(CaracterControl::Retroceso);
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return QChar(CaracterControl::Enter);
    case Qt::Key_Escape:
        return QChar(CaracterControl::Escape);
    case Qt::Key_Delete:
        return QChar();
    default:
        break;
    }
    const bool control = mods.testFlag(Qt::ControlModifier) && !mods.testFlag(Qt::AltModifier);
    if (control)
        return k >= Qt::Key_A && k <= Qt::Key_Z ? QChar(char16_t(k - Qt::Key_A + 1)) : QChar();
    if (e->text().isEmpty())
        return QChar();
    return e->text().at(0);
}

// --- TBotonElipsis ----------------------------------------------------------------------------------------------

TBotonElipsis::TBotonElipsis(QWidget* parent) : QToolButton(parent)
{
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::ArrowCursor);
    setAutoRaise(false);
}

void TBotonElipsis::paintEvent(QPaintEvent* e)
{
    QToolButton::paintEvent(e);
    QPainter p(this);
    const int w = width() <= 7 ? 1 : width() / 8;
    const int corrimiento = isDown() ? 1 : 0;
    const int cx = width() / 2 - w / 2 + corrimiento;
    const int cy = height() / 2 - w / 2 + corrimiento;
    for (int i = -1; i <= 1; ++i)
        p.fillRect(cx + i * 2 * w, cy, w, w, Qt::black);
}

// --- TNumEditJw -------------------------------------------------------------------------------------------------

TNumEditJw::TNumEditJw(QWidget* parent) : QLineEdit(parent), FArrastre(this, TClaseArrastre::NumEdit)
{
    setAcceptDrops(true);
    setDragEnabled(false);
    fButtonWidth = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
    FBoton = new TBotonElipsis(this);
    FBoton->hide();
    connect(FBoton, &QToolButton::clicked, this, [this] { ButtonClick(); });
    SetText(QStringLiteral("0"));
    VigilarEdicionesPendientes();
}

TNumEditJw::~TNumEditJw() = default;

void TNumEditJw::SetDecimalPlaces(int v)
{
    if (v == FDecimalPlaces)
        return;
    FDecimalPlaces = v;
    BuildEditFormat();
}

void TNumEditJw::SetSeparator(bool v)
{
    if (v == FSeparator)
        return;
    FSeparator = v;
    BuildEditFormat();
}

void TNumEditJw::BuildEditFormat()
{
    int largo = FMaxLength;
    FEditFormatJW = ::BuildEditFormat(largo, FDecimalPlaces, FSeparator);
    SetMaxLength(largo);
}

void TNumEditJw::SetEditFormatJW(const QString& v)
{
    if (v != FEditFormatJW)
        FEditFormatJW = v;
}

void TNumEditJw::SetDisplayFormat(const QString& v)
{
    if (v == FDisplayFormat)
        return;
    FDisplayFormat = v;
    SetDisplayText(FormatearNumero(LeerNumero(Text()), FormatoSinNueves(FDisplayFormat)));
    FOldValue = QLineEdit::text();
}

void TNumEditJw::RecalcularRango()
{
    FCheckRange = FMinValue != 0 || FMaxValue != 0 || FCheckMaxRange || FCheckMinRange;
}

void TNumEditJw::SetMinValue(double v)
{
    if (v == FMinValue)
        return;
    FMinValue = v;
    RecalcularRango();
}

void TNumEditJw::SetMaxValue(double v)
{
    if (v == FMaxValue)
        return;
    FMaxValue = v;
    RecalcularRango();
}

void TNumEditJw::SetCheckMinRange(bool v)
{
    FCheckMinRange = v;
    RecalcularRango();
}

void TNumEditJw::SetCheckMaxRange(bool v)
{
    FCheckMaxRange = v;
    RecalcularRango();
}

void TNumEditJw::SetLinkStyle(TLinkStyle v)
{
    if (v == fLinkStyle)
        return;
    fLinkStyle = v;
    UbicarBoton();
}

// The length bounds what the user types (keyPressEvent), never the text shown: Qt's own maximum would cut a
// formatted amount ("3,000,006,98" for 3,000,006,980), which the edit would then read as another number.
void TNumEditJw::SetMaxLength(int v) { FMaxLength = v; }

QString TNumEditJw::Text() const { return TextoSinMiles(QLineEdit::text()); }

double TNumEditJw::ValorTexto() const { return LeerNumero(Text()); }

bool TNumEditJw::EdicionPendiente() const { return FFocused && !isReadOnly() && isEnabled(); }

bool TNumEditJw::AceptarEdicion()
{
    const QString tecleado = QLineEdit::text();
    const bool aceptada = RevisarAlSalir(this, [this] {
        const double x = ValorTexto();
        if (FCheckRange)
            CheckRange(x, FDecimalPlaces, FMinValue, FMaxValue, FCheckMinRange, FCheckMaxRange);
        fValue = x;
    });
    // A refused number stays for the user to correct.
    if (!aceptada && QLineEdit::text() != tecleado)
        QLineEdit::setText(tecleado);
    return aceptada;
}

void TNumEditJw::TomarFoco()
{
    if (hasFocus() || !isVisible() || !isEnabled() || !window()->isVisible() || focusPolicy() == Qt::NoFocus)
        return;
    setFocus(Qt::OtherFocusReason);
}

void TNumEditJw::SetText(const QString& v)
{
    const QString formato = FormatoSinNueves(FFocused ? FEditFormatJW : FDisplayFormat);
    const double x = LeerNumero(v);
    if (!FFocused && FCheckRange) {
        try {
            CheckRange(x, FDecimalPlaces, FMinValue, FMaxValue, FCheckMinRange, FCheckMaxRange);
        } catch (const EZelvoControl&) {
            TomarFoco();
            throw;
        }
        if (OnDisplayText)
            OnDisplayText(this);
    }
    QLineEdit::setText(FormatearNumero(x, formato));
    FOldValue = QLineEdit::text();
    fValue = x;
}

void TNumEditJw::SetValue(double v)
{
    fValue = v;
    SetText(FloatToStr(v));
}

void TNumEditJw::SetEditText(const QString& v)
{
    if (v == QLineEdit::text())
        return;
    QLineEdit::setText(v);
    FOldValue = v;
}

void TNumEditJw::SetModified(bool v)
{
    FModified = v;
    setModified(v);
}

void TNumEditJw::Reset()
{
    if (QLineEdit::text() != FOldValue)
        QLineEdit::setText(FOldValue);
}

void TNumEditJw::ButtonClick()
{
    if (!isReadOnly() && OnButtonClick)
        OnButtonClick(this);
}

void TNumEditJw::UbicarBoton()
{
    const bool visible = fLinkStyle != lsNormal && FFocused;
    const int marco = style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, this);
    FBoton->setGeometry(width() - fButtonWidth - marco, marco, fButtonWidth, height() - 2 * marco);
    FBoton->setVisible(visible);
    setTextMargins(0, 0, visible ? fButtonWidth : 0, 0);
    update();
}

void TNumEditJw::resizeEvent(QResizeEvent* e)
{
    QLineEdit::resizeEvent(e);
    UbicarBoton();
}

void TNumEditJw::focusInEvent(QFocusEvent* e)
{
    QLineEdit::focusInEvent(e);
    if (FFocused)
        return;  // back from a popup menu or another window
    FOldValue = QLineEdit::text();
    FFocused = true;
    FEntradaConClic = e->reason() == Qt::MouseFocusReason;
    UbicarBoton();
    SetText(FloatToStr(fValue));
    selectAll();
    if (OnEnter)
        OnEnter(this);
}

void TNumEditJw::focusOutEvent(QFocusEvent* e)
{
    if (!SaleDelControl(e) || RechazoEnCurso(this)) {
        // A popup, another window, or the message of a refusal of this control: the user stays in it.
        QLineEdit::focusOutEvent(e);
        return;
    }
    FModified = isModified();
    FFocused = false;
    FEntradaConClic = false;
    UbicarBoton();
    QLineEdit::focusOutEvent(e);
    const QString tecleado = QLineEdit::text();
    if (!RevisarAlSalir(this, [this] { SetText(Text()); })) {
        // The control has taken the focus back and the user has seen the message once: the refused value stays
        // for the user to correct (entering again showed the last accepted one).
        if (hasFocus()) {
            QLineEdit::setText(tecleado);
            selectAll();
        }
        return;
    }
    if (OnExit)
        OnExit(this);
}

void TNumEditJw::keyPressEvent(QKeyEvent* e)
{
    const Qt::KeyboardModifiers mods = e->modifiers() & ~Qt::KeypadModifier;
    const bool enter = e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter;
    // Key down.
    if (fLinkStyle == lsEllipsis && enter && mods == Qt::ControlModifier) {
        ButtonClick();
        return;
    }
    if (e->key() == Qt::Key_Escape) {
        SetText(FOldValue);
        return;
    }
    FEntradaConClic = false;
    if (e->matches(QKeySequence::SelectAll)) {
        selectAll();
        return;
    }
    int key = e->key();
    if (OnKeyDown)
        OnKeyDown(this, key, mods);

    QChar ch = CaracterDeTecla(e);
    if (e->matches(QKeySequence::Paste))
        ch = QChar(CaracterControl::CtrlV);
    else if (e->matches(QKeySequence::Copy))
        ch = QChar(CaracterControl::CtrlC);
    else if (e->matches(QKeySequence::Cut))
        ch = QChar(CaracterControl::CtrlX);
    if (ch.isNull()) {
        if (key != 0)
            QLineEdit::keyPressEvent(e);
        return;
    }

    // Key press: the candidate text is judged before the edit inserts anything.
    const QChar tecleado = ch;
    const QChar decimal = FormatSettings().DecimalSeparator;
    const QString texto = QLineEdit::text();
    const int inicio = hasSelectedText() ? selectionStart() : cursorPosition();
    const int largo = hasSelectedText() ? selectionLength() : 0;
    bool valido = IsValidNumChar(ch, texto, selectedText(), decimal);
    const bool pegado = ch == QChar(CaracterControl::CtrlV);
    if (valido && (ch.isDigit() || ch == decimal || pegado)) {
        const QString candidato =
            TextoCandidato(texto, inicio, largo, pegado ? QGuiApplication::clipboard()->text() : QString(ch));
        valido = CabeEnElLargo(candidato, FEditFormatJW, FMaxLength) &&
                 (FEditFormatJW.trimmed().isEmpty() || ch == decimal || DigitsFit(candidato, FEditFormatJW, decimal));
    }
    if (valido && (ch == u'-' || ch == u'+') && selectedText() != texto) {
        QLineEdit::setText(AlternarSigno(texto, ch));
        FOldValue = QLineEdit::text();
        // A sign change is the user's change like any other.
        SetModified(true);
        QKeyEvent fin(QEvent::KeyPress, Qt::Key_End, Qt::NoModifier);
        QCoreApplication::sendEvent(this, &fin);
        return;
    }
    if (valido) {
        QLineEdit::keyPressEvent(e);
        FModified = true;
    } else if (ch == QChar(CaracterControl::Enter)) {
        // Not typed; the window's default button still hears it.
        QLineEdit::keyPressEvent(e);
    } else if (ch.isPrint() && !isReadOnly()) {
        // A character the number does not take is not lost in silence.
        Pitido();
    }
    if (OnKeyPress) {
        QChar copia = tecleado;
        OnKeyPress(this, copia);
    }
}

void TNumEditJw::paintEvent(QPaintEvent* e)
{
    if (FFocused) {
        QLineEdit::paintEvent(e);
        return;
    }
    // Not focused: the number right-aligned, grey when disabled.
    QPainter p(this);
    QStyleOptionFrame opcion;
    initStyleOption(&opcion);
    style()->drawPrimitive(QStyle::PE_PanelLineEdit, &opcion, &p, this);
    QRect r = style()->subElementRect(QStyle::SE_LineEditContents, &opcion, this);
    r = r.marginsRemoved(textMargins()).adjusted(2, 0, -2, 0);
    p.setFont(font());
    p.setPen(isEnabled() ? palette().color(QPalette::Text) : QColor(128, 128, 128));
    p.drawText(r, Qt::AlignRight | Qt::AlignVCenter, QLineEdit::text());
}

// The click that enters the edit keeps the number selected whole, as entering by Tab does: placed after "0.00", the
// caret would leave the digits typed no room. A click in an edit already entered places the caret as usual.
void TNumEditJw::mousePressEvent(QMouseEvent* e)
{
    if (FEntradaConClic && e->button() == Qt::LeftButton) {
        e->accept();
        return;
    }
    FEntradaConClic = false;
    if (!FArrastre.MousePress(e))
        QLineEdit::mousePressEvent(e);
}

void TNumEditJw::mouseMoveEvent(QMouseEvent* e)
{
    if (FEntradaConClic && (e->buttons() & Qt::LeftButton)) {
        e->accept();
        return;
    }
    if (!FArrastre.MouseMove(e))
        QLineEdit::mouseMoveEvent(e);
}

void TNumEditJw::mouseReleaseEvent(QMouseEvent* e)
{
    if (FEntradaConClic && e->button() == Qt::LeftButton) {
        FEntradaConClic = false;
        e->accept();
        return;
    }
    if (!FArrastre.MouseRelease(e))
        QLineEdit::mouseReleaseEvent(e);
}

void TNumEditJw::dragEnterEvent(QDragEnterEvent* e) { FArrastre.DragMove(e, Arrastre, isReadOnly()); }

void TNumEditJw::dragMoveEvent(QDragMoveEvent* e) { FArrastre.DragMove(e, Arrastre, isReadOnly()); }

void TNumEditJw::dropEvent(QDropEvent* e)
{
    QWidget* origen = TArrastreTexto::Origen(e);
    if (Arrastre.OnDragDrop) {
        Arrastre.OnDragDrop(this, origen, e->position().toPoint());
        e->acceptProposedAction();
        return;
    }
    TSoltar datos = FArrastre.DatosSoltar(e);
    datos.EditFormat = FEditFormatJW;
    datos.Decimal = FormatSettings().DecimalSeparator;
    const QString guardado = QLineEdit::text();
    try {
        const TResultadoSoltar r = ReglaSoltar(TClaseArrastre::NumEdit, datos);
        if (r.Rechazado) {
            TArrastreTexto::RechazarOrigen(origen);
            e->ignore();
            return;
        }
        if (r.Cambia)
            SetText(r.Texto);
        if (r.AvisarOrigen)
            TArrastreTexto::AvisarOrigen(origen);
        setFocus(Qt::OtherFocusReason);
        setCursorPosition(FArrastre.SelLength());
        e->acceptProposedAction();
    } catch (const std::exception& error) {
        QLineEdit::setText(guardado);
        e->ignore();
        Aplicacion().HandleException(this, error);
    }
}

bool TNumEditJw::event(QEvent* e)
{
    if (e->type() == WM_DRAGTEXTMOVED()) {
        if (!isReadOnly() && !FArrastre.Copia() && hasSelectedText())
            SetText(TextoSinMiles(TextoCandidato(QLineEdit::text(), selectionStart(), selectionLength(), {})));
        return true;
    }
    return QLineEdit::event(e);
}
