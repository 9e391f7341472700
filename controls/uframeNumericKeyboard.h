#pragma once
// The touch numeric keypad, 402 x 242; it keeps its design width whatever its container.

#include "controls/uframeBaseKeyboard.h"

class TframeNumericKeyboard : public TframeBaseKeyboard {
    Q_OBJECT
public:
    explicit TframeNumericKeyboard(QWidget* AOwner = nullptr);

    int GetDesignWidth() const override { return 402; }
    int GetDesignHeight() const override { return 242; }
    void ChangeSize(const QRect& ContainerRect, double WidthProportion, double HeightProportion) override;

protected:
    void InitButtons() override;
};
