#pragma once
// The on-screen keyboards of the touch screens: frames of TShapeJw keys. A released key acts by its code (its Tag):
// it types into the widget that has the keyboard focus (through the frame's TSendKey), switches pages, latches the
// shift keys or raises the hide, accept and cancel events. The keyboard never takes the focus. The keyboard widens
// in proportion to its container, never below its design width; tops and heights stay as designed.

#include "controls/core/uframeBaseKeyboardReglas.h"
#include "controls/uQxKeyboardEnum.h"

#include <QFrame>
#include <QMap>
#include <QPixmap>
#include <QRect>

#include <functional>
#include <memory>

class QPainter;
class TSendKey;
class TShapeJw;

// The key codes.
enum TCodigoTecla {
    ctCaracter = 0,
    ctArriba = 1,
    ctAbajo = 2,
    ctDerecha = 3,
    ctIzquierda = 4,
    ctRetroceso = 5,
    ctEnter = 6,
    ctShift = 7,
    ctEspacio = 8,
    ctCambioPagina = 9,
    ctOcultar = 10,
    ctAceptar = 12,
    ctCancelar = 13,
};

// The seven key pictures (32 x 32), by index: 0 down arrow, 1 up arrow, 2 right arrow, 3 left arrow, 4 shift,
// 5 hide keyboard, 6 backspace.
QPixmap ImagenTecla(int aIndice);
// The picture index of a key code, -1 for none.
int IndiceImagenTecla(int aCodigo);

class TframeBaseKeyboard : public QFrame {
    Q_OBJECT
public:
    using TEvento = std::function<void()>;

    explicit TframeBaseKeyboard(QWidget* AOwner = nullptr);
    ~TframeBaseKeyboard() override;

    virtual void SetKeyboardType(TKeyboardType KeyboardType);
    TKeyboardType KeyboardType() const { return FKeyboardType; }
    // Widens the keyboard to WidthProportion of the container's width (ContainerRect's width); the height
    // proportion is not used.
    virtual void ChangeSize(const QRect& ContainerRect, double WidthProportion, double HeightProportion);
    virtual int GetDesignWidth() const { return width(); }
    virtual int GetDesignHeight() const { return height(); }
    virtual void SetShowAcceptAction(bool Value) { FShowAcceptAction = Value; }
    virtual void SetShowCancelAction(bool Value) { FShowCancelAction = Value; }

    void SetOnSwitchKeyboardType(TEvento v) { FOnSwitchKeyboardType = std::move(v); }
    void SetOnHideKeyboard(TEvento v) { FOnHideKeyboardType = std::move(v); }
    void SetOnAcceptAction(TEvento v) { FOnAcceptAction = std::move(v); }
    void SetOnCancelAction(TEvento v) { FOnCancelAction = std::move(v); }
    bool ShiftState() const { return FShiftState; }

    // The key of that name.
    TShapeJw* Tecla(const QString& aNombre) const;
    // What a released key does.
    void AccionTecla(TShapeJw* aTecla);
    // The key synthesiser (made on first use).
    TSendKey& SendKey();
    // The design geometry of the keys, by "<class>_<key name>".
    const QMap<QString, TButtonData>& ButtonList() const { return FButtonList; }

protected:
    bool eventFilter(QObject* aObjeto, QEvent* aEvento) override;
    virtual void ShiftStateChanged(bool State) { (void)State; }
    virtual void PaintButtonImage(QObject* aSender, QPainter& aCanvas);
    virtual void InitButtons() {}
    virtual void ShowAlphaKeys() {}
    virtual void ShowSymbolKeys() {}
    // Makes a key of the design (left, top, width, height, caption).
    TShapeJw* AgregarTecla(const char* aNombre, int aLeft, int aTop, int aWidth, int aHeight, const QString& aCaption,
                           int aAltoFuente, const QColor& aColorTexto);
    // Wires every key (after the design is built) and assigns the codes.
    void PrepararTeclas();
    void DisponerTeclas(int aAncho);

    std::unique_ptr<TSendKey> FSendKey;
    bool FShiftState = false;
    TKeyboardType FKeyboardType = kt_Num;
    TEvento FOnSwitchKeyboardType;
    TEvento FOnHideKeyboardType;
    TEvento FOnAcceptAction;
    TEvento FOnCancelAction;
    QMap<QString, TButtonData> FButtonList;
    bool FShowAcceptAction = false;
    bool FShowCancelAction = false;
};
