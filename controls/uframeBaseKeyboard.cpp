/*
 * Turns releases of on-screen keys into typed characters, key presses or callbacks, and spreads
 * the keys over a given width. A derived constructor adds its keys with AgregarTecla and then
 * calls PrepararTeclas, which routes their releases through eventFilter to AccionTecla and their
 * painting to PaintButtonImage. The tag set in InitButtons selects both the action and the
 * picture. Resizing works from the geometry recorded at a key's first layout, not from its current
 * one.
 */
#include "controls/uframeBaseKeyboard.h"

#include "controls/ShapeJw.h"
#include "controls/uLockWindowUpdate.h"
#include "controls/uSendKey.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace {

// A white line drawing on a transparent 32 x 32 square.
QPixmap Dibujo(const std::function<void(QPainter&)>& aTrazos)
{
    QPixmap px(32, 32);
    px.fill(Qt::transparent);
    QPainter p(&px);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Qt::white, 2.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    aTrazos(p);
    return px;
}

// An arrow pointing up, turned by aGrados about the square's centre.
QPixmap Flecha(int aGrados)
{
    return Dibujo([aGrados](QPainter& p) {
        // The origin moves to the centre first, so the arrow turns in place. Qt's angles run
        // clockwise on the screen: at 90 the tip (0, -9) lands 9 pixels to the right of the
        // centre, giving the right arrow.
        p.translate(16, 16);
        p.rotate(aGrados);
        p.drawLine(QPointF(0, 9), QPointF(0, -9));
        p.drawLine(QPointF(0, -9), QPointF(-7, -2));
        p.drawLine(QPointF(0, -9), QPointF(7, -2));
    });
}

}  // namespace

QPixmap ImagenTecla(int aIndice)
{
    switch (aIndice) {
    case 0:
        return Flecha(180);
    case 1:
        return Flecha(0);
    case 2:
        return Flecha(90);
    case 3:
        return Flecha(270);
    case 4:  // shift: an outlined upward arrow
        return Dibujo([](QPainter& p) {
            const QPointF puntos[] = {{16, 5}, {27, 17}, {21, 17}, {21, 27}, {11, 27}, {11, 17}, {5, 17}};
            p.drawPolygon(puntos, 7);
        });
    case 5:  // hide: a small keyboard over a downward chevron
        return Dibujo([](QPainter& p) {
            p.drawRoundedRect(QRectF(5, 4, 22, 14), 2, 2);
            for (int i = 0; i < 4; ++i)
                p.drawPoint(QPointF(9.5 + i * 4.5, 9));
            p.drawLine(QPointF(11, 14), QPointF(21, 14));
            p.drawLine(QPointF(11, 22), QPointF(16, 27));
            p.drawLine(QPointF(16, 27), QPointF(21, 22));
        });
    case 6:  // backspace: a left-pointing tag with a cross
        return Dibujo([](QPainter& p) {
            QPainterPath tag;
            tag.moveTo(3, 16);
            tag.lineTo(11, 7);
            tag.lineTo(29, 7);
            tag.lineTo(29, 25);
            tag.lineTo(11, 25);
            tag.closeSubpath();
            p.drawPath(tag);
            p.drawLine(QPointF(15, 12), QPointF(23, 20));
            p.drawLine(QPointF(23, 12), QPointF(15, 20));
        });
    default:
        return QPixmap();
    }
}

// PaintButtonImage uses the result as an index into its array of seven without an upper check, so
// a new picture needs an entry there as well as a case in ImagenTecla.
int IndiceImagenTecla(int aCodigo)
{
    switch (aCodigo) {
    case ctArriba:
        return 1;
    case ctAbajo:
        return 0;
    case ctDerecha:
        return 2;
    case ctIzquierda:
        return 3;
    case ctRetroceso:
        return 6;
    case ctShift:
        return 4;
    case ctOcultar:
        return 5;
    default:
        return -1;
    }
}

TframeBaseKeyboard::TframeBaseKeyboard(QWidget* AOwner) : QFrame(AOwner)
{
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_ShowWithoutActivating);
    QFont f(QStringLiteral("Tahoma"));
    f.setPixelSize(11);
    setFont(f);
}

// Defined here and not in the header because destroying the unique_ptr needs the complete
// TSendKey, which the header only declares.
TframeBaseKeyboard::~TframeBaseKeyboard() = default;

TShapeJw* TframeBaseKeyboard::AgregarTecla(const char* aNombre, int aLeft, int aTop, int aWidth, int aHeight,
                                           const QString& aCaption, int aAltoFuente, const QColor& aColorTexto)
{
    // The frame is the parent and deletes the key. The name must be unique within the frame: Tecla
    // finds the key by it and DisponerTeclas files its geometry under it.
    auto t = new TShapeJw(this);
    t->setObjectName(QString::fromLatin1(aNombre));
    t->setGeometry(aLeft, aTop, aWidth, aHeight);
    t->SetCaption(aCaption);
    t->SetColorNormal(QColor(49, 48, 56));
    t->SetColorHot(QColor(160, 160, 160));
    t->SetColorPressed(Qt::white);
    t->SetColorDisable(Qt::white);
    QFont f(QStringLiteral("Tahoma"));
    f.setPixelSize(aAltoFuente);
    t->setFont(f);
    QPalette pal = t->palette();
    pal.setColor(QPalette::ButtonText, aColorTexto);
    t->setPalette(pal);
    return t;
}

// Call it from the constructor of the concrete keyboard, after its last AgregarTecla. A key added
// later would get no event filter and do nothing when released, and from the base constructor the
// virtual InitButtons would still be the empty one.
void TframeBaseKeyboard::PrepararTeclas()
{
    for (TShapeJw* t : findChildren<TShapeJw*>(QString(), Qt::FindDirectChildrenOnly)) {
        t->setFocusPolicy(Qt::NoFocus);
        t->installEventFilter(this);
        t->OnPaint = [this](QObject* aSender, QPainter& aCanvas) { PaintButtonImage(aSender, aCanvas); };
        t->Loaded();
    }
    InitButtons();
}

// Gives nullptr when no direct child has that exact name, case included.
TShapeJw* TframeBaseKeyboard::Tecla(const QString& aNombre) const
{
    return findChild<TShapeJw*>(aNombre, Qt::FindDirectChildrenOnly);
}

// Acting on the release makes quick tapping work: Qt reports the second press of a fast pair as a
// double click, but each tap still ends in a release.
bool TframeBaseKeyboard::eventFilter(QObject* aObjeto, QEvent* aEvento)
{
    // The key grabbed the mouse on the press: its release acts wherever it happens.
    if (aEvento->type() == QEvent::MouseButtonRelease)
        if (auto t = qobject_cast<TShapeJw*>(aObjeto))
            AccionTecla(t);
    // The event is passed on, not swallowed, so the key still gets its own release after the
    // action has run.
    return QFrame::eventFilter(aObjeto, aEvento);
}

TSendKey& TframeBaseKeyboard::SendKey()
{
    if (!FSendKey)
        FSendKey = std::make_unique<TSendKey>();
    return *FSendKey;
}

void TframeBaseKeyboard::AccionTecla(TShapeJw* aTecla)
{
    switch (aTecla->Tag()) {
    case ctArriba:
        SendKey().PressKey(int(Qt::Key_Up));
        break;
    case ctAbajo:
        SendKey().PressKey(int(Qt::Key_Down));
        break;
    case ctDerecha:
        SendKey().PressKey(int(Qt::Key_Right));
        break;
    case ctIzquierda:
        SendKey().PressKey(int(Qt::Key_Left));
        break;
    case ctRetroceso:
        SendKey().PressKey(int(Qt::Key_Backspace));
        break;
    case ctEnter:
        SendKey().PressKey(int(Qt::Key_Return));
        break;
    case ctShift:
        // The shift is a latch, not a one-shot: it holds for the following keys until a shift key
        // is released again. Shift, a, b, shift, c types "ABc".
        FShiftState = !FShiftState;
        ShiftStateChanged(FShiftState);
        break;
    case ctEspacio:
        SendKey().PressKey(QChar(u' '));
        break;
    case ctCambioPagina:
        // Inside a frame kt_Num means the symbols page of the same keyboard; the numeric keypad is
        // a separate frame that the panel chooses.
        SetKeyboardType(FKeyboardType == kt_AlfaNum ? kt_Num : kt_AlfaNum);
        break;
    case ctOcultar:
        // An event without a handler is an empty std::function, and calling that would throw,
        // hence the test here and in the two cases below.
        if (FOnHideKeyboardType)
            FOnHideKeyboardType();
        break;
    case ctAceptar:
        if (FOnAcceptAction)
            FOnAcceptAction();
        break;
    case ctCancelar:
        if (FOnCancelAction)
            FOnCancelAction();
        break;
    default: {
        const QString caption = aTecla->Caption();
        if (caption.isEmpty())
            break;
        // The caption's first character, in lower case unless the shift is latched ("Ñ" types "ñ").
        const QString letra = caption.left(1);
        SendKey().PressKey((FShiftState ? letra.toUpper() : letra.toLower()).at(0));
        break;
    }
    }
}

void TframeBaseKeyboard::PaintButtonImage(QObject* aSender, QPainter& aCanvas)
{
    const auto t = qobject_cast<TShapeJw*>(aSender);
    if (!t || t->Tag() <= 0)
        return;
    const int indice = IndiceImagenTecla(t->Tag());
    if (indice < 0)
        return;
    // Drawn at the first paint that needs a picture, when the GUI application a QPixmap requires
    // is already running, and then shared by all keyboards.
    static const QPixmap imagenes[] = {ImagenTecla(0), ImagenTecla(1), ImagenTecla(2), ImagenTecla(3),
                                       ImagenTecla(4), ImagenTecla(5), ImagenTecla(6)};
    // In the middle of the key, whatever its width after a widening.
    QRect lugar(QPoint(), imagenes[indice].size());
    // On a 104 x 42 key the centre is (51, 20), which puts the 32 x 32 picture at (36, 5).
    lugar.moveCenter(t->rect().center());
    aCanvas.drawPixmap(lugar.topLeft(), imagenes[indice]);
}

// Any other kind is stored but leaves the captions as they are.
void TframeBaseKeyboard::SetKeyboardType(TKeyboardType KeyboardType)
{
    FKeyboardType = KeyboardType;
    if (KeyboardType == kt_Num)
        ShowSymbolKeys();
    else if (KeyboardType == kt_AlfaNum)
        ShowAlphaKeys();
}

// A key's left and width are recorded the first time it is laid out, and every later layout is
// computed from that record. Repeated resizing therefore adds up no rounding error, and the design
// can be restored. It also means that a position or width given to a key afterwards lasts only
// until the next layout.
void TframeBaseKeyboard::DisponerTeclas(int aAncho)
{
    const QString clase = QString::fromLatin1(metaObject()->className());
    for (TShapeJw* t : findChildren<TShapeJw*>(QString(), Qt::FindDirectChildrenOnly)) {
        const QString entrada = QStringLiteral("%1_%2").arg(clase, t->objectName());
        auto it = FButtonList.find(entrada);
        if (it == FButtonList.end())
            it = FButtonList.insert(entrada, DatosTecla(t->x(), t->width(), GetDesignWidth()));
        const TPosicionTecla p = PosicionTecla(*it, aAncho);
        t->setGeometry(p.Left, t->y(), p.Width, t->height());
    }
}

void TframeBaseKeyboard::ChangeSize(const QRect& ContainerRect, double WidthProportion, double HeightProportion)
{
    (void)HeightProportion;
    SuspenderRepintado(this);
    // Resumes painting on every way out of the function, so the suspension above can't be left in
    // force.
    struct Reanudar {
        QWidget* w;
        ~Reanudar() { ReanudarRepintado(w, mrInvalidarYActualizar); }
    } reanudar{this};
    const int nuevo = AnchoProporcional(WidthProportion, ContainerRect.width());
    const int diseno = GetDesignWidth();
    // The parent is resized along with the frame, so the group that holds the keyboard stays
    // exactly as wide as the keys; the panel relies on this to centre it.
    const auto anchos = [this](int w) {
        if (parentWidget())
            parentWidget()->resize(w, parentWidget()->height());
        resize(w, height());
    };
    // With a design width of 581 and a proportion of 0.82, a container 1000 wide asks for about
    // 820 and the keys spread out. One 600 wide asks for about 492, so the keys go back to their
    // places at 581.
    if (diseno < nuevo) {
        DisponerTeclas(nuevo);
        anchos(nuevo);
    } else if (nuevo < diseno) {
        anchos(diseno);
        DisponerTeclas(diseno);
    }
}
