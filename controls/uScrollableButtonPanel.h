#pragma once
// The bottom bar of the touch screens: a row of large coloured buttons, some gathered at the left and some at the
// right, on a strip that two arrow buttons slide (faster the longer they are held) when the row is wider than the
// panel.

#include <QFrame>
#include <QObject>
#include <QPointer>
#include <QToolButton>

#include <functional>

#include <QMenu>
#include <QPushButton>
class QTimer;

// How a control sits in its parent.
enum TAlign { alNone, alTop, alBottom, alLeft, alRight, alClient };

// A button of the row. Checked is its down state.
class TSmartButton2 : public QToolButton {
    Q_OBJECT
public:
    explicit TSmartButton2(QWidget* parent = nullptr);
    bool Checked() const { return isChecked(); }
    void SetChecked(bool v);
    // The colours the button paints with: at rest, pressed, under the mouse. SetColores applies them; a button
    // that keeps its look (no flat colour) only records them.
    QColor ColorDefault;
    QColor ColorPressed;
    QColor ColorHot;
    bool ColorPlano = false;
    void AplicarColores();
};

// The panel; after painting itself it hands its painter and size to OnPaintWindow.
class TDulanPanel : public QFrame {
    Q_OBJECT
public:
    using QFrame::QFrame;
    std::function<void(QPainter& DC, int Width, int Height)> OnPaintWindow;

protected:
    void paintEvent(QPaintEvent* e) override;
};

class TScrollableButtonPanel : public QObject {
    Q_OBJECT
public:
    // The panel is made hidden, with aOwner as its parent.
    explicit TScrollableButtonPanel(QWidget* aOwner);
    ~TScrollableButtonPanel() override;

    // A button on the strip, in the right group for alRight and the left group otherwise; laid out by
    // ArrangeControls.
    TSmartButton2* AddButton(int AGroupIndex, TAlign AnAlign, const QString& AFontName, bool AllowAllUp);
    void RemoveButton(QAbstractButton* aButton);
    // Lays the row out (only while ReArrange).
    void ArrangeControls();
    int VisibleButtonCount() const;
    void SetRearrange(bool v) { FReArrange = v; }

    QWidget* Parent() const { return FPanel ? FPanel->parentWidget() : nullptr; }
    void SetParent(QWidget* v);
    int Left() const { return FPanel->x(); }
    int Top() const { return FPanel->y(); }
    int Width() const { return FPanel->width(); }
    void SetWidth(int v);
    int Height() const { return FPanel->height(); }
    void SetHeight(int v);
    TAlign Align() const { return FAlign; }
    void SetAlign(TAlign v);
    bool Enabled() const { return FPanel->isEnabled(); }
    void SetEnabled(bool v) { FPanel->setEnabled(v); }
    int ScrollsWidth() const { return FScrollsWidth; }
    void SetScrollsWidth(int v);
    int ButtonWidth() const { return FButtonWidth; }
    void SetButtonWidth(int v);
    bool StretchButtons() const { return FStretchButtons; }
    void SetStretchButtons(bool v);
    bool HideScrolls() const { return FHideScrolls; }
    void SetHideScrolls(bool v);
    QMenu* PopupMenu() const { return FPopupMenu; }
    void SetPopupMenu(QMenu* v) { FPopupMenu = v; }
    int ButtonCount() const { return int(FButtons.size()); }
    TSmartButton2* getButtons(int i) const { return FButtons.at(i); }

    TDulanPanel* Panel() const { return FPanel; }
    QWidget* Container() const { return FContainer; }
    QWidget* Scroller() const { return FScroller; }
    QPushButton* LeftButton() const { return FLeftButton; }
    QPushButton* RightButton() const { return FRightButton; }
    // Holding an arrow: "»" slides the strip left (aHaciaIzquierda), "«" right; releasing stops.
    void PresionarFlecha(bool aHaciaIzquierda);
    void SoltarFlecha();
    // One 25 ms tick of the slide.
    void TickDeslizamiento();
    QTimer* Timer() const { return FTimer; }

protected:
    bool eventFilter(QObject* aObjeto, QEvent* aEvento) override;
    void Acomodar();

    QTimer* FTimer = nullptr;
    QPointer<QPushButton> FLeftButton;
    QPointer<QPushButton> FRightButton;
    int FScrollsWidth = 30;
    int FButtonWidth = 80;
    bool FStretchButtons = true;
    bool FHideScrolls = true;
    bool FScrollingLeft = false;
    int FIncrement = 0;
    bool FReArrange = true;
    QPointer<QMenu> FPopupMenu;
    QList<TSmartButton2*> FButtons;
    QList<TSmartButton2*> FLeftButtons;
    QList<TSmartButton2*> FRightButtons;
    QPointer<TDulanPanel> FPanel;
    QPointer<QWidget> FContainer;
    QPointer<QWidget> FScroller;
    TAlign FAlign = alNone;
    bool FFlechas = true;
};
