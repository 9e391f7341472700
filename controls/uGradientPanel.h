#pragma once
// TGradientPanel: a panel painted with a linear two-colour gradient from Color1 to Color2, top to bottom or left to
// right (Horizontal), leaving a leading strip of Percent percent (at least one pixel below 100) in the panel's own
// colour. The bands are computed by BandasGradiente (controls/core/uGradientPanelReglas.h). Without a navigation
// bar here, SetColoresCabecera stands for taking a navigation bar's two header colours.

#include <QColor>
#include <QFrame>

class TGradientPanel : public QFrame {
    Q_OBJECT
public:
    explicit TGradientPanel(QWidget* parent = nullptr);

    bool Horizontal() const { return FHorizontal; }
    void SetHorizontal(bool v) { FHorizontal = v; }
    int Percent() const { return FPercent; }
    void SetPercent(int v) { FPercent = v; }
    // Writing a colour stores it; the panel is repainted when it next paints.
    QColor Color1() const { return FColor_1; }
    void SetColor1(const QColor& v) { FColor_1 = v; }
    QColor Color2() const { return FColor_2; }
    void SetColor2(const QColor& v) { FColor_2 = v; }
    // Both colours, and the gradient painted at once.
    void SetColoresCabecera(const QColor& aColor1, const QColor& aColor2);

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    bool FHorizontal = false;
    int FPercent = 0;
    QColor FColor_1 = Qt::black;
    QColor FColor_2 = Qt::black;
};
