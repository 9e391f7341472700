#pragma once
// TQxTouchKeyboard: how a touch screen shows its on-screen keyboard. It owns one floating keyboard laid over the
// parent given at creation; Show places it along the bottom of an area (corner on the screen, size) with the kind
// asked for, and the hide key hides it and raises OnCloseKeyboard.

#include "controls/uQxKeyboardEnum.h"
#include "controls/uframeBaseKeyboard.h"
#include "controls/ufrmTouchKeyboard.h"

#include <QPointer>
#include <QRect>

class QLabel;
class QWidget;

class TQxTouchKeyboard {
public:
    // Fails with "Parent not assigned" without a parent.
    explicit TQxTouchKeyboard(QWidget* Parent);
    ~TQxTouchKeyboard();
    TQxTouchKeyboard(const TQxTouchKeyboard&) = delete;
    TQxTouchKeyboard& operator=(const TQxTouchKeyboard&) = delete;

    void Show(TKeyboardType KeyboardType, const QRect& ContainerRect);
    void Hide();
    void SetType(TKeyboardType KeyboardType);
    void ChangeSize(const QRect& ContainerRect);

    QRect Bounds() const;
    void SetBackground(QLabel* v);
    TframeBaseKeyboard::TEvento OnCloseKeyboard() const { return FOnCloseKeyboard; }
    void SetOnCloseKeyboard(TframeBaseKeyboard::TEvento v);
    void SetShowAcceptAction(bool v);
    void SetShowCancelAction(bool v);
    QWidget* Container() const;
    void SetContainer(QWidget* v);
    bool Visible() const;

    TfrmTouchKeyboard* Form() const { return FfrmTouchKeyboard; }

private:
    QPointer<TfrmTouchKeyboard> FfrmTouchKeyboard;
    TframeBaseKeyboard::TEvento FOnCloseKeyboard;
};
