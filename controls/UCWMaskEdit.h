#pragma once
// TCustomMaskEditJw: the library's masked edit, the base of the date and period edits. A QLineEdit whose input
// mask is the forms' mask syntax translated (UCWMaskEditReglas.h); its Text is what the edit shows, blanks
// included ("  /    " when empty with "00/0000;1; "). It adds the ellipsis button (LinkStyle, OnButtonClick,
// Ctrl+Enter), the caret snap on a mouse release and the text drag-and-drop. TMaskEditJw publishes it.

#include "controls/UCWNumEdit.h"
#include "controls/core/UCWMaskEditReglas.h"

#include <QLineEdit>
#include <functional>

class TCustomMaskEditJw : public QLineEdit {
    Q_OBJECT
    Q_PROPERTY(QString EditMask READ EditMask WRITE SetEditMask)
    Q_PROPERTY(QString Text READ Text WRITE SetText)
public:
    using TNotifyEvent = std::function<void(QObject* Sender)>;
    using TKeyEvent = std::function<void(QObject* Sender, int& Key, Qt::KeyboardModifiers Shift)>;

    explicit TCustomMaskEditJw(QWidget* parent = nullptr);
    // A descendant with its own drop rule and drag threshold (the data-aware edit).
    TCustomMaskEditJw(QWidget* parent, TClaseArrastre aClase);

    QString EditMask() const { return FEditMask; }
    void SetEditMask(const QString& v);
    // What the edit shows, blanks included.
    QString Text() const { return displayText(); }
    void SetText(const QString& v) { setText(v); }
    TLinkStyle LinkStyle() const { return fLinkStyle; }
    void SetLinkStyle(TLinkStyle v);
    // The mask's validation: every required position filled.
    bool Valida() const { return inputMask().isEmpty() || hasAcceptableInput(); }
    bool Executing() const { return FExecuting; }

    // Unless read-only: OnButtonClick, marked as running while it runs.
    virtual void ButtonClick();

    TNotifyEvent OnButtonClick;
    TNotifyEvent OnEnter;
    TNotifyEvent OnExit;
    TKeyEvent OnKeyDown;
    TEventosArrastre Arrastre;

protected:
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void dragEnterEvent(QDragEnterEvent* e) override;
    void dragMoveEvent(QDragMoveEvent* e) override;
    void dropEvent(QDropEvent* e) override;
    bool event(QEvent* e) override;

    int fButtonWidth = 0;
    // Whether the control counts as entered (false once it was left; a popup or another window keeps it).
    bool Enfocado() const { return FFocused; }
    // Room kept at the right of the text for a descendant's own buttons.
    virtual int MargenDerecho() const { return 0; }
    void UbicarBoton();
    TArrastreTexto& ArrastreTexto() { return FArrastre; }

private:
    // Writes a text and keeps it only when the mask accepts it; false when the old text was put back.
    bool PonerSiValida(const QString& aTexto, const QString& aAnterior);
    QString FEditMask;
    TLinkStyle fLinkStyle = lsNormal;
    bool FExecuting = false;
    bool FFocused = false;
    TBotonElipsis* FBoton = nullptr;
    TArrastreTexto FArrastre;
};

class TMaskEditJw : public TCustomMaskEditJw {
    Q_OBJECT
public:
    using TCustomMaskEditJw::TCustomMaskEditJw;
};

// The notice a control gets when SetDisplayFormatComponente changed its format.
QEvent::Type CM_DISPLAYFORMATCHANGED();
// The display format a component keeps (its "DisplayFormat" property).
QString GetDisplayFormatComponente(QObject* Component);
// Stores the format when it differs, refreshes the control and sends it CM_DISPLAYFORMATCHANGED.
void SetDisplayFormatComponente(QObject* Component, const QString& Format);
