#pragma once
// Small controls over the standard ones: TEditJw (a line edit with the OnReachLen notice and the text
// drag-and-drop; the output-folder boxes), TMemoJw (a memo with the text drag-and-drop) and TPanelJw (a panel
// whose OnPaint draws over it).

#include "controls/uArrastreTexto.h"

#include <QFrame>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <functional>

class QPainter;

class TEditJw : public QLineEdit {
    Q_OBJECT
public:
    using TNotifyEvent = std::function<void(QObject* Sender)>;

    explicit TEditJw(QWidget* parent = nullptr);

    // 0: no limit.
    int MaxLength() const { return FMaxLength; }
    void SetMaxLength(int v);

    // The typed text reached MaxLength, after having been empty since the control was entered (and each time the
    // length comes back to MaxLength from then on).
    TNotifyEvent OnReachLen;
    TNotifyEvent OnChange;
    TNotifyEvent OnEnter;
    TEventosArrastre Arrastre;

protected:
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void dragEnterEvent(QDragEnterEvent* e) override;
    void dragMoveEvent(QDragMoveEvent* e) override;
    void dropEvent(QDropEvent* e) override;
    bool event(QEvent* e) override;

private:
    void Cambio();
    bool VerMaxLen = false;
    bool FDentro = false;  // entered and not left
    int FMaxLength = 0;
    TArrastreTexto FArrastre;
};

class TMemoJw : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit TMemoJw(QWidget* parent = nullptr);

    TEventosArrastre Arrastre;

protected:
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void dragEnterEvent(QDragEnterEvent* e) override;
    void dragMoveEvent(QDragMoveEvent* e) override;
    void dropEvent(QDropEvent* e) override;
    bool event(QEvent* e) override;

private:
    TArrastreTexto FArrastre;
};

class TPanelJw : public QFrame {
    Q_OBJECT
public:
    explicit TPanelJw(QWidget* parent = nullptr);

    // Runs after the panel has painted itself; the painter is the panel's canvas.
    std::function<void(QObject* Sender, QPainter& Canvas)> OnPaint;

protected:
    void paintEvent(QPaintEvent* e) override;
};
