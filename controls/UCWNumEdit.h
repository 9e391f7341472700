#pragma once
// TNumEditJw: the numeric edit of the book windows, document detail windows and settings dialog (amounts and
// counts). It keeps a number, shows it with DisplayFormat (right-aligned, painted by itself) while it is not
// focused and with EditFormatJW while it is, filters the typed keys, checks the number against MinValue and
// MaxValue when it is left or written, can show an ellipsis button, and takes part in the text drag-and-drop.
//
// The edit-mask object (gui/uAplicarMascaras) writes DisplayFormat and EditFormatJW by name: until it runs,
// EditFormatJW holds the mask kind ("IMPORTE"). A range failure is EZelvoControl 1245, 1246 or 1247: raised to the
// caller of a write of Text, and handed to the application's exception handler when the user leaves the control;
// either way the control takes the focus back when it can.
//
// Keys: one key event is handled in two stages, as the platform did: the "key down" stage (Ctrl+Enter runs the
// button with an ellipsis, Escape restores the entry text; neither reaches OnKeyDown) and the "key press" stage
// of the typed character, whose candidate text is computed before QLineEdit inserts anything.

#include "controls/core/UGeneral.h"
#include "controls/uArrastreTexto.h"
#include "controls/uEdicionPendiente.h"
#include "platform/rtl/Variant.h"

#include <QLineEdit>
#include <QToolButton>
#include <functional>

class TBotonElipsis;

class TNumEditJw : public QLineEdit, public IEdicionPendiente {
    Q_OBJECT
    Q_PROPERTY(QString DisplayFormat READ DisplayFormat WRITE SetDisplayFormat)
    Q_PROPERTY(QString EditFormatJW READ EditFormatJW WRITE SetEditFormatJW)
    Q_PROPERTY(QString Text READ Text WRITE SetText)
public:
    using TNotifyEvent = std::function<void(QObject* Sender)>;
    using TKeyEvent = std::function<void(QObject* Sender, int& Key, Qt::KeyboardModifiers Shift)>;
    using TKeyPressEvent = std::function<void(QObject* Sender, QChar& Key)>;

    explicit TNumEditJw(QWidget* parent = nullptr);
    ~TNumEditJw() override;

    int DecimalPlaces() const { return FDecimalPlaces; }
    void SetDecimalPlaces(int v);
    bool Separator() const { return FSeparator; }
    void SetSeparator(bool v);
    QString EditFormatJW() const { return FEditFormatJW; }
    void SetEditFormatJW(const QString& v);
    QString DisplayFormat() const { return FDisplayFormat; }
    void SetDisplayFormat(const QString& v);
    double MinValue() const { return FMinValue; }
    void SetMinValue(double v);
    double MaxValue() const { return FMaxValue; }
    void SetMaxValue(double v);
    bool CheckMinRange() const { return FCheckMinRange; }
    void SetCheckMinRange(bool v);
    bool CheckMaxRange() const { return FCheckMaxRange; }
    void SetCheckMaxRange(bool v);
    TLinkStyle LinkStyle() const { return fLinkStyle; }
    void SetLinkStyle(TLinkStyle v);
    // What the user may type when the edit has no format; 0: no limit (the built edit format turns it into 12). A
    // number written by the program is never cut to it.
    int MaxLength() const { return FMaxLength; }
    void SetMaxLength(int v);

    // The window text without thousands separators ("0" when empty); writing parses, checks and formats.
    QString Text() const;
    void SetText(const QString& v);
    // The number of the last write of Text or Value, or of entering or leaving the control.
    double Value() const { return fValue; }
    void SetValue(double v);
    // A Variant written as its number (Null and Empty as 0).
    void SetValue(const Variant& v) { SetValue(v.IsClear() ? 0.0 : v.ToDouble()); }
    // The raw window text.
    QString EditText() const { return QLineEdit::text(); }
    void SetEditText(const QString& v);
    QString DisplayText() const { return QLineEdit::text(); }
    void SetDisplayText(const QString& v) { QLineEdit::setText(v); }
    bool IsMasked() const { return !FEditFormatJW.isEmpty(); }
    bool Modified() const { return isModified() || FModified; }
    void SetModified(bool v);

    // The number the window text holds, read by the rule of Value (thousands separators and all), whether or not
    // the edit was left; 0 for a text that is no number.
    double ValorTexto() const;
    // Entered and editable: an action reads the text first (uEdicionPendiente.h); the range is checked as on leaving.
    bool EdicionPendiente() const override;
    bool AceptarEdicion() override;

    // Puts back the text saved on entry.
    virtual void Reset();
    // Unless read-only, OnButtonClick.
    void ButtonClick();

    TNotifyEvent OnButtonClick;
    TNotifyEvent OnDisplayText;
    TNotifyEvent OnEnter;
    TNotifyEvent OnExit;
    TKeyEvent OnKeyDown;
    TKeyPressEvent OnKeyPress;
    TEventosArrastre Arrastre;

protected:
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void dragEnterEvent(QDragEnterEvent* e) override;
    void dragMoveEvent(QDragMoveEvent* e) override;
    void dropEvent(QDropEvent* e) override;
    bool event(QEvent* e) override;

private:
    void BuildEditFormat();
    void RecalcularRango();
    void UbicarBoton();
    // Takes the focus when the control can take it (shown, enabled, in a shown window).
    void TomarFoco();
    bool FModified = false;
    int FDecimalPlaces = 0;
    QString FEditFormatJW;
    double FMinValue = 0;
    double FMaxValue = 0;
    bool FCheckRange = false;
    bool FSeparator = false;
    QString FOldValue;
    bool FFocused = false;
    // The click that entered the edit is under way: it leaves the whole number selected, so that what is typed
    // right after replaces it.
    bool FEntradaConClic = false;
    int fButtonWidth = 0;
    TLinkStyle fLinkStyle = lsEllipsis;
    double fValue = 0;
    QString FDisplayFormat;
    bool FCheckMaxRange = false;
    bool FCheckMinRange = false;
    int FMaxLength = 0;
    TBotonElipsis* FBoton = nullptr;
    TArrastreTexto FArrastre;
};

// The ellipsis button of the library's edits: three black squares, shifted one pixel when pressed.
class TBotonElipsis : public QToolButton {
    Q_OBJECT
public:
    explicit TBotonElipsis(QWidget* parent);

protected:
    void paintEvent(QPaintEvent* e) override;
};

// The edits' key events seen as the platform's characters: Ctrl+letter gives its control character, Backspace 8,
// Enter 13, Escape 27; a key without text gives the null character.
QChar CaracterDeTecla(const QKeyEvent* e);
