/*
 * Forwards each request to one floating keyboard form held by a guarded pointer. The form can be
 * freed along with its container before this object is; from then on the setters leave the form
 * alone and the getters answer an empty rectangle, null or false.
 */
#include "controls/uQxTouchKeyboard.h"

#include "controls/ufrmTouchKeyboard.h"
#include "platform/rtl/Exceptions.h"

TQxTouchKeyboard::TQxTouchKeyboard(QWidget* Parent)
{
    // Checked before the form is created, so a failed construction leaves nothing to free.
    if (!Parent)
        throw Exception(QStringLiteral("Parent not assigned"));
    FfrmTouchKeyboard = new TfrmTouchKeyboard(Parent);
}

// The guarded pointer is null once the form is gone, and deleting null does nothing.
TQxTouchKeyboard::~TQxTouchKeyboard() { delete FfrmTouchKeyboard.data(); }

void TQxTouchKeyboard::Show(TKeyboardType KeyboardType, const QRect& ContainerRect)
{
    if (!FfrmTouchKeyboard)
        return;
    FfrmTouchKeyboard->ShowKeyboard(KeyboardType, ContainerRect);
    // The shown keyboard's hide key hides the panel, then tells the owner.
    FfrmTouchKeyboard->SetOnHideKeyboard([this] {
        // Tested again because this runs later, on the hide key, when the form may no longer
        // exist.
        if (FfrmTouchKeyboard)
            FfrmTouchKeyboard->HideKeyboard();
        if (FOnCloseKeyboard)
            FOnCloseKeyboard();
    });
}

void TQxTouchKeyboard::Hide()
{
    if (FfrmTouchKeyboard)
        FfrmTouchKeyboard->HideKeyboard();
}

void TQxTouchKeyboard::SetType(TKeyboardType KeyboardType)
{
    if (FfrmTouchKeyboard)
        FfrmTouchKeyboard->SetKeyboardType(KeyboardType);
}

void TQxTouchKeyboard::ChangeSize(const QRect& ContainerRect)
{
    if (FfrmTouchKeyboard)
        FfrmTouchKeyboard->ChangeSize(ContainerRect);
}

QRect TQxTouchKeyboard::Bounds() const { return FfrmTouchKeyboard ? FfrmTouchKeyboard->Bounds() : QRect(); }

void TQxTouchKeyboard::SetBackground(QLabel* v)
{
    if (FfrmTouchKeyboard)
        FfrmTouchKeyboard->SetBackground(v);
}

void TQxTouchKeyboard::SetOnCloseKeyboard(TframeBaseKeyboard::TEvento v)
{
    // Copied first, because the call below moves from v.
    FOnCloseKeyboard = v;
    if (FfrmTouchKeyboard)
        FfrmTouchKeyboard->SetOnHideKeyboard(std::move(v));
}

void TQxTouchKeyboard::SetShowAcceptAction(bool v)
{
    if (FfrmTouchKeyboard)
        FfrmTouchKeyboard->SetShowAcceptAction(v);
}

void TQxTouchKeyboard::SetShowCancelAction(bool v)
{
    if (FfrmTouchKeyboard)
        FfrmTouchKeyboard->SetShowCancelAction(v);
}

QWidget* TQxTouchKeyboard::Container() const { return FfrmTouchKeyboard ? FfrmTouchKeyboard->parentWidget() : nullptr; }

void TQxTouchKeyboard::SetContainer(QWidget* v)
{
    if (!FfrmTouchKeyboard || !v)
        return;
    // Read before setParent, which hides a widget as it moves it; the state is put back
    // afterwards.
    const bool visible = FfrmTouchKeyboard->isVisible();
    FfrmTouchKeyboard->setParent(v);
    FfrmTouchKeyboard->setVisible(visible);
}

bool TQxTouchKeyboard::Visible() const { return FfrmTouchKeyboard && FfrmTouchKeyboard->isVisible(); }
