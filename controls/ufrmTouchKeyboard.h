#pragma once
// TfrmTouchKeyboard: the floating touch keyboard, a borderless panel laid over its parent (a child of it, raised
// above the other children, so it never takes the focus from the field being typed into). It holds the keyboard of
// the kind asked for, centred in grpContainer, and lies along the bottom of the area it is shown for.
//
// Areas are given as a rectangle whose corner is in screen coordinates and whose size is the area's width and
// height.

#include "controls/uQxKeyboardEnum.h"
#include "controls/uframeBaseKeyboard.h"

#include <QPointer>
#include <QRect>
#include <QWidget>

class QLabel;
class TframeAlphaKeyboard;
class TframeNumericKeyboard;

class TfrmTouchKeyboard : public QWidget {
    Q_OBJECT
public:
    explicit TfrmTouchKeyboard(QWidget* aParent = nullptr);

    void ShowKeyboard(TKeyboardType KeyboardType, const QRect& ContainerRect);
    void HideKeyboard() { hide(); }
    // Widens the current keyboard for the area (82 % of its width); the panel does not move.
    void ChangeSize(const QRect& ContainerRect);
    void CenterInnerKeyboard();
    void ConfigKeyboard(int Width, int Height);
    // The panel's place as an area: its corner on the screen, its size.
    QRect Bounds() const;

    TKeyboardType KeyboardType() const { return FKeyboardType; }
    void SetKeyboardType(TKeyboardType v) { FKeyboardType = v; }
    // The picture tiled over the panel (not owned).
    void SetBackground(QLabel* v);
    void SetOnHideKeyboard(TframeBaseKeyboard::TEvento v);
    void SetOnAcceptAction(TframeBaseKeyboard::TEvento v);
    void SetOnCancelAction(TframeBaseKeyboard::TEvento v);
    void SetShowAcceptAction(bool v);
    void SetShowCancelAction(bool v);

    // The keyboard of the current kind, made on first use; nullptr for the kinds without one.
    TframeBaseKeyboard* FrameKeyboard();
    QWidget* grpContainer() const { return FgrpContainer; }
    TframeAlphaKeyboard* FrameAlpha() const { return FframeAlphaKeyboard; }
    TframeNumericKeyboard* FrameNumeric() const { return FframeNumericKeyboard; }

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    QWidget* FgrpContainer = nullptr;
    QPointer<QLabel> FBackground;
    TKeyboardType FKeyboardType = kt_AlfaNum;
    TframeNumericKeyboard* FframeNumericKeyboard = nullptr;
    TframeAlphaKeyboard* FframeAlphaKeyboard = nullptr;
    TframeBaseKeyboard* FFrameKeyboard = nullptr;
    QRect FContainerRect;
};
