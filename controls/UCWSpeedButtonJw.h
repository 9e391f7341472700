#pragma once
// TSpeedButtonJw: a speed button with flat-style borders of its own and two states that a form sets: PressedJW
// (a chosen button, drawn sunken) and FocusedJW (a highlighted button, drawn raised). The print-destination
// chooser places seventeen of them. How a state is drawn is a pure decision (DibujoSpeedButton).

#include <QRect>
#include <QToolButton>

enum class TBordeSpeed { Ninguno, Hundido, Elevado };

struct TEstadoSpeed {
    bool Enabled = true;
    bool Flat = false;
    bool Transparent = true;
    bool PressedJW = false;
    bool FocusedJW = false;
    bool Down = false;  // pressed by the mouse or down in its group
    bool MouseOver = false;
    bool TieneGlifo = false;
    bool SunkenBorderOuter = true;
    bool RaisedBorderOuter = false;
};

struct TDibujoSpeed {
    bool Plataforma = true;  // the standard button painting only
    TBordeSpeed Borde = TBordeSpeed::Ninguno;
    bool BordeInterior = false;  // the inner variant of the edge (else the outer one)
    bool Relleno = false;        // the middle filled with the button colour
    bool Reducir = false;        // the caption rectangle shrinks by one pixel
};

TDibujoSpeed DibujoSpeedButton(const TEstadoSpeed& e);

// Where the glyph goes beside the caption; a button without glyph places its caption from that side.
enum TButtonLayout { blGlyphLeft, blGlyphRight, blGlyphTop, blGlyphBottom };

// The caption's rectangle in a button without glyph: Margin pixels from the layout's side (centred when Margin is
// -1) and centred on the other axis; right-to-left reading swaps left and right.
QRect RectanguloCaption(QSize Cliente, QSize Texto, TButtonLayout Layout, int Margin, bool DerechaAIzquierda);

class TSpeedButtonJw : public QToolButton {
    Q_OBJECT
public:
    explicit TSpeedButtonJw(QWidget* parent = nullptr);

    bool PressedJW() const { return FPressedJw; }
    // True also clears FocusedJW.
    void SetPressedJW(bool v);
    bool FocusedJW() const { return FFocusedJw; }
    // False also tells the button that the mouse left it.
    void SetFocusedJW(bool v);
    bool RaisedBorderOuter() const { return FRaisedBorderOuter; }
    void SetRaisedBorderOuter(bool v) { FRaisedBorderOuter = v; }
    bool SunkenBorderOuter() const { return FSunkenBorderOuter; }
    void SetSunkenBorderOuter(bool v) { FSunkenBorderOuter = v; }
    bool Flat() const { return autoRaise(); }
    void SetFlat(bool v) { setAutoRaise(v); }
    bool Transparent() const { return FTransparent; }
    void SetTransparent(bool v) { FTransparent = v; }
    TButtonLayout Layout() const { return FLayout; }
    void SetLayout(TButtonLayout v)
    {
        FLayout = v;
        update();
    }
    int Margin() const { return FMargin; }
    void SetMargin(int v)
    {
        FMargin = v;
        update();
    }

    TEstadoSpeed Estado() const;

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    bool FRaisedBorderOuter = false;
    bool FSunkenBorderOuter = true;
    bool FFocusedJw = false;
    bool FPressedJw = false;
    bool FTransparent = true;
    TButtonLayout FLayout = blGlyphLeft;
    int FMargin = -1;
};
