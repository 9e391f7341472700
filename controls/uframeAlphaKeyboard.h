#pragma once
// The full touch keyboard, 581 x 243 as designed: a letters page ("?123" switches to the symbols) and a symbols page
// ("ABC" switches back), latched shift keys, and accept and cancel keys shown on demand.

#include "controls/uframeBaseKeyboard.h"

class TframeAlphaKeyboard : public TframeBaseKeyboard {
    Q_OBJECT
public:
    explicit TframeAlphaKeyboard(QWidget* AOwner = nullptr);

    int GetDesignWidth() const override { return 581; }
    int GetDesignHeight() const override { return 243; }
    void SetShowAcceptAction(bool Value) override;
    void SetShowCancelAction(bool Value) override;

protected:
    void ShiftStateChanged(bool State) override;
    void InitButtons() override;
    void ShowAlphaKeys() override;
    void ShowSymbolKeys() override;

private:
    void Captions(bool aLetras);
};
