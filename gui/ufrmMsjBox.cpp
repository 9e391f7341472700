/*
 * Runs one shared modal dialog that is filled again for each message. RadMessageBox and
 * MensajePersonalizado fetch it through Instancia, prepare its text, picture, size and buttons,
 * and block in exec until done() delivers a result from a button, Esc or the count-down. Standard
 * buttons live in three slots counted from the right, and slot 0 is the one the timer presses.
 * UbicarBotones places both kinds of button from the right edge of their panel and runs again on
 * resizing. A separate dark window is shown and hidden together with the box.
 */
#include "gui/ufrmMsjBox.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>

#include <algorithm>
#include <memory>

// Only the low four bits count, so picture bits may be combined freely: 0x24 gives 4 and therefore
// {6, 7}. The order of the list is the order on screen, and its last entry lands in slot 0.
QList<int> BotonesMsjBox(int Flags)
{
    switch (Flags & 15) {
    case 0:
        return {1};
    case 1:
        return {1, 2};
    case 3:
        return {6, 7, 2};
    case 4:
        return {6, 7};
    default:
        return {4, 2};
    }
}

// The result is also the index into the iconos tables below, so the two must change together. A
// value such as 0x30 falls to 0, the warning.
int IconoMsjBox(int Flags)
{
    switch (Flags & 0xF0) {
    case 0x10:
        return 1;
    case 0x20:
        return 2;
    case 0x40:
        return 3;
    default:
        return 0;
    }
}

// The line count is an estimate from the unwrapped text width, and one extra line is added for
// every two. A text 700 wide in a label of 314 with lines of 18 gives 700 / 314 + 1 = 3 lines, so
// 54 + 18 + 187 = 259. A label width of 0 or less counts as one line instead of dividing by it.
int AltoMsjBox(int AnchoTexto, int AnchoEtiqueta, int AltoLinea)
{
    const int lineas = (AnchoEtiqueta > 0 ? AnchoTexto / AnchoEtiqueta : 0) + 1;
    return AltoLinea * lineas + AltoLinea * (lineas / 2) + 187;
}

QString TextoBotonMsjBox(int Resultado)
{
    switch (Resultado) {
    case 1:
        return QStringLiteral("&Aceptar");
    case 2:
        return QStringLiteral("&Cancelar");
    case 4:
        return QStringLiteral("&Reintentar");
    case 6:
        return QStringLiteral("&Si");
    case 7:
        return QStringLiteral("&No");
    default:
        return QString();
    }
}

namespace {
// Holds the only owning pointer to the shared box. It is empty until Instancia fills it and again
// after Liberate, so a later Instancia builds a new box.
std::unique_ptr<TfrmMsjBox>& Unica()
{
    static std::unique_ptr<TfrmMsjBox> box;
    return box;
}
}  // namespace

TfrmMsjBox::TfrmMsjBox(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmMsjBox"));
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    setAttribute(Qt::WA_TranslucentBackground, false);
    resize(502, 187);
    setStyleSheet(QStringLiteral("TfrmMsjBox { background: black; }"));

    auto marco = new QVBoxLayout(this);
    marco->setContentsMargins(5, 5, 5, 5);  // the black frame around the box

    FpnlFondo = new QWidget(this);
    FpnlFondo->setObjectName(QStringLiteral("pnlFondo"));
    FpnlFondo->setAutoFillBackground(true);
    QPalette fondo = FpnlFondo->palette();
    fondo.setColor(QPalette::Window, QColor(0x87, 0xCE, 0xEB));
    FpnlFondo->setPalette(fondo);
    marco->addWidget(FpnlFondo);

    auto vertical = new QVBoxLayout(FpnlFondo);
    vertical->setContentsMargins(13, 13, 13, 0);
    auto arriba = new QHBoxLayout;
    vertical->addLayout(arriba, 1);

    auto pnlImg = new QWidget(FpnlFondo);
    pnlImg->setObjectName(QStringLiteral("pnlImg"));
    auto imgLayout = new QVBoxLayout(pnlImg);
    imgLayout->setContentsMargins(0, 0, 0, 0);
    FimgMsj = new QLabel(pnlImg);
    FimgMsj->setObjectName(QStringLiteral("imgMsj"));
    FimgMsj->setFixedSize(64, 64);
    imgLayout->addWidget(FimgMsj, 0, Qt::AlignTop);
    arriba->addWidget(pnlImg);

    auto pnlMsj = new QWidget(FpnlFondo);
    pnlMsj->setObjectName(QStringLiteral("pnlMsj"));
    auto msjLayout = new QVBoxLayout(pnlMsj);
    msjLayout->setContentsMargins(8, 0, 80, 0);
    FlblMensaje = new QLabel(pnlMsj);
    FlblMensaje->setObjectName(QStringLiteral("lblMensaje"));
    FlblMensaje->setWordWrap(true);
    QFont letra;  // the system's sans-serif face, bold, 15 pixels
    letra.setStyleHint(QFont::SansSerif);
    letra.setPixelSize(15);
    letra.setBold(true);
    FlblMensaje->setFont(letra);
    FlblMensaje->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    msjLayout->addWidget(FlblMensaje);
    arriba->addWidget(pnlMsj, 1);

    FpnlButton = new QWidget(FpnlFondo);
    FpnlButton->setObjectName(QStringLiteral("pnlButton"));
    FpnlButton->setFixedHeight(71);
    vertical->addWidget(FpnlButton);

    QFont letraBoton = font();
    letraBoton.setPointSize(12);
    for (int i = 0; i < 3; ++i) {
        FBotones[i] = new QPushButton(FpnlButton);
        FBotones[i]->setFixedSize(98, 42);
        FBotones[i]->setFont(letraBoton);
        FBotones[i]->setFlat(true);
        FBotones[i]->setAutoDefault(false);
        FBotones[i]->setStyleSheet(
            QStringLiteral("QPushButton { background: white; border: 1px solid #404040; padding: 0px; }"
                           "QPushButton:focus { border: 2px solid black; }"));
        // The handler captures the slot and not the result, so FResultados is read at the moment
        // of the click and Preparar can change the answers without connecting again.
        connect(FBotones[i], &QPushButton::clicked, this, [this, i] { done(FResultados[i]); });
    }
    // These widgets cover the dialog's surface, so without the filter a press on them would not
    // reach the code that drags the frameless box. The filter on FpnlButton also reports its
    // resizing.
    for (QWidget* w : {static_cast<QWidget*>(FpnlFondo), pnlImg, pnlMsj, FpnlButton, static_cast<QWidget*>(FimgMsj),
                       static_cast<QWidget*>(FlblMensaje)})
        w->installEventFilter(this);

    // Created without a parent so that it is a window of its own; Qt therefore does not free it
    // with the dialog, and the destructor must.
    FOscuro = new QWidget(nullptr, Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::Tool);
    FOscuro->setObjectName(QStringLiteral("frmOscuro"));
    FOscuro->setStyleSheet(QStringLiteral("background: black;"));
    FOscuro->setWindowOpacity(150.0 / 255.0);

    FTimer = new QTimer(this);
    FTimer->setInterval(1000);
    connect(FTimer, &QTimer::timeout, this, &TfrmMsjBox::Tick);
}

TfrmMsjBox::~TfrmMsjBox() { delete FOscuro; }

// The box is reused, so whatever the previous message left behind, its custom buttons and a
// running timer, is cleared before anything new is set.
void TfrmMsjBox::Preparar(const QString& Mensaje, int Timeout, int Flags)
{
    LiberarPersonalizados();
    FTimer->stop();
    FlblMensaje->setText(Mensaje);

    // For {6, 7, 2} slot 0 takes 2, slot 1 takes 7 and slot 2 takes 6. For {1} the index is -1
    // from slot 1 on, so those slots are hidden with result 0. Except for kind 5, the focus then
    // goes to slot size() - 1, the leftmost visible button.
    const QList<int> botones = BotonesMsjBox(Flags);
    for (int i = 0; i < 3; ++i) {
        // botones runs left to right; slot 0 is the rightmost.
        const int indice = static_cast<int>(botones.size()) - 1 - i;
        const bool visible = indice >= 0;
        FResultados[i] = visible ? botones[indice] : 0;
        FBotones[i]->setText(visible ? TextoBotonMsjBox(FResultados[i]) : QString());
        FBotones[i]->setVisible(visible);
    }
    // Retry and Cancel: Cancel has the focus.
    FBotones[(Flags & 15) == 5 ? 0 : static_cast<int>(botones.size()) - 1]->setFocus();

    const QFontMetrics medida(FlblMensaje->font());
    // Takes off the frame margins (5 + 5), the panel margins (13 + 13), the picture (64) and the
    // message margins (8 + 80) set in the constructor; a width of 502 leaves 314. A change to
    // those margins has to be repeated here.
    const int anchoEtiqueta = width() - 10 - 26 - 64 - 8 - 80;
    resize(502, AltoMsjBox(medida.horizontalAdvance(Mensaje), anchoEtiqueta, medida.height()));

    FIcono = IconoMsjBox(Flags);
    static const QStyle::StandardPixmap iconos[] = {QStyle::SP_MessageBoxWarning, QStyle::SP_MessageBoxCritical,
                                                    QStyle::SP_MessageBoxQuestion, QStyle::SP_MessageBoxInformation};
    FimgMsj->setPixmap(style()->standardIcon(iconos[FIcono]).pixmap(64, 64));

    // Centring uses the box's own size, so it must come after the resize above.
    if (QScreen* pantalla = screen() ? screen() : QGuiApplication::primaryScreen()) {
        const QRect r = pantalla->geometry();
        move(r.x() + r.width() / 2 - width() / 2, r.y() + r.height() / 2 - height() / 2);
    }

    // The first Tick comes one second after the start. With Timeout 3 the captions show (3), (2)
    // and (1) on the first three ticks, and the fourth finds 0 and presses the button.
    FRestante = Timeout;
    if (Timeout != 0) {
        FBotones[0]->setText(TextoBotonMsjBox(FResultados[0]) + QStringLiteral("   "));
        FTimer->start();
    }
    UbicarBotones();
}

void TfrmMsjBox::Tick()
{
    if (FRestante == 0) {
        FTimer->stop();
        // Going through click() closes the box by the same handler as a press by the user, so the
        // result is that of slot 0.
        FBotones[0]->click();
        return;
    }
    FBotones[0]->setText(QStringLiteral("%1 (%2)").arg(TextoBotonMsjBox(FResultados[0])).arg(FRestante));
    --FRestante;
}

int TfrmMsjBox::RadMessageBox(QWidget* Wnd, const QString& Mensaje, int Timeout, int Flags, const QString& Titulo)
{
    Q_UNUSED(Wnd);
    TfrmMsjBox* box = Instancia();
    box->setWindowTitle(Titulo);
    box->Preparar(Mensaje, Timeout, Flags);
    const int resultado = box->exec();
    // The user may answer before the count-down ends; without this stop the timer would go on
    // ticking on the hidden box.
    box->FTimer->stop();
    return resultado;
}

void TfrmMsjBox::PrepararPersonalizado(const QString& Mensaje, int Icono, const QList<TBotonMsjBox>& List)
{
    LiberarPersonalizados();
    // Supplies the text, size, position and a stopped count-down. It must run before the new
    // buttons exist, because it frees the custom ones, and before the hiding below, because it
    // shows the standard OK button.
    Preparar(Mensaje, 0, 0);
    for (QPushButton* b : FBotones)
        b->setVisible(false);
    // An out-of-range picture becomes the warning, which keeps the index inside iconos.
    FIcono = Icono >= 0 && Icono <= 3 ? Icono : 0;
    static const QStyle::StandardPixmap iconos[] = {QStyle::SP_MessageBoxWarning, QStyle::SP_MessageBoxCritical,
                                                    QStyle::SP_MessageBoxQuestion, QStyle::SP_MessageBoxInformation};
    FimgMsj->setPixmap(style()->standardIcon(iconos[FIcono]).pixmap(64, 64));

    // One button per entry, the last entry created first; each keeps its caption in a word-wrapping label.
    QList<QPushButton*> botones;
    // The entries are walked backwards but prepended, so FPersonalizados ends in entry order:
    // creating 2, 1, 0 gives [0, 1, 2]. UbicarBotones and the tab order below index it by entry.
    for (qsizetype i = List.size() - 1; i >= 0; --i) {
        const TBotonMsjBox& entrada = List[i];
        auto boton = new QPushButton(FpnlButton);
        boton->setObjectName(QStringLiteral("btnPersonalizado%1").arg(i));
        boton->setFixedSize(98, 42);
        boton->setFont(FBotones[0]->font());
        boton->setFlat(true);
        boton->setAutoDefault(false);
        boton->setStyleSheet(FBotones[0]->styleSheet());
        boton->setAccessibleName(entrada.Titulo);
        auto texto = new QLabel(entrada.Titulo, boton);
        texto->setWordWrap(true);
        texto->setAlignment(Qt::AlignCenter);
        // The label covers the button's face, so the mouse has to pass through it for the button
        // to receive the click.
        texto->setAttribute(Qt::WA_TransparentForMouseEvents);
        auto capa = new QVBoxLayout(boton);
        capa->setContentsMargins(4, 2, 4, 2);
        capa->addWidget(texto);
        // Copied so that the handler does not refer to the caller's List.
        const int resultado = entrada.Resultado;
        connect(boton, &QPushButton::clicked, this, [this, resultado] { done(resultado); });
        boton->show();
        botones.prepend(boton);
    }
    FPersonalizados = botones;

    // The tab order of the entries that give one, lowest first.
    QList<qsizetype> conOrden;
    for (qsizetype i = 0; i < List.size(); ++i)
        if (List[i].OrdenTab > 0)
            conOrden.append(i);
    // The stable sort keeps entry order among equal OrdenTab values. Values 2, 0, 1 leave entry 1
    // out and sort the rest to [2, 0], so the tab goes from entry 2 to entry 0.
    std::stable_sort(conOrden.begin(), conOrden.end(),
                     [&List](qsizetype a, qsizetype b) { return List[a].OrdenTab < List[b].OrdenTab; });
    for (qsizetype k = 1; k < conOrden.size(); ++k)
        QWidget::setTabOrder(FPersonalizados[conOrden[k - 1]], FPersonalizados[conOrden[k]]);
    // The first entry takes the focus even when another has a lower OrdenTab.
    if (!FPersonalizados.isEmpty())
        FPersonalizados.first()->setFocus();
    UbicarBotones();
}

// Deletes at once, not through the event loop, so it must not run inside a click handler of one of
// these buttons. Clearing the list drops the dead pointers and makes a repeated call harmless.
void TfrmMsjBox::LiberarPersonalizados()
{
    qDeleteAll(FPersonalizados);
    FPersonalizados.clear();
}

int TfrmMsjBox::MensajePersonalizado(const QString& Mensaje, const QString& Titulo, int Icono,
                                     const QList<TBotonMsjBox>& List)
{
    TfrmMsjBox* box = Instancia();
    box->setWindowTitle(Titulo);
    box->PrepararPersonalizado(Mensaje, Icono, List);
    const int resultado = box->exec();
    // By now exec has returned and the click handler has finished, so the pressed button can be
    // deleted.
    box->LiberarPersonalizados();
    return resultado;
}

TfrmMsjBox* TfrmMsjBox::Instancia()
{
    if (!Unica())
        Unica() = std::make_unique<TfrmMsjBox>();
    return Unica().get();
}

// Pointers obtained earlier from Instancia are invalid after this. Closing first hides the box,
// and with it the dark window.
void TfrmMsjBox::Liberate()
{
    if (Unica())
        Unica()->close();
    Unica().reset();
}

void TfrmMsjBox::keyPressEvent(QKeyEvent* e)
{
    if (e->key() == Qt::Key_Escape) {
        // Esc gives 2 whatever buttons are shown, so a caller of a Yes/No box must also expect 2.
        done(2);
        return;
    }
    QDialog::keyPressEvent(e);
}

void TfrmMsjBox::changeEvent(QEvent* e)
{
    QDialog::changeEvent(e);
    // Takes the activation back when another window gets it. The call waits for the event loop so
    // that the change under way can finish, and visibility is tested again because the box may
    // have closed meanwhile.
    if (e->type() == QEvent::ActivationChange && isVisible() && !isActiveWindow())
        QTimer::singleShot(0, this, [this] {
            if (isVisible())
                activateWindow();
        });
}

void TfrmMsjBox::moveEvent(QMoveEvent* e)
{
    QDialog::moveEvent(e);
    QScreen* pantalla = screen() ? screen() : QGuiApplication::primaryScreen();
    if (!pantalla)
        return;
    const QRect r = pantalla->geometry();
    QPoint p = pos();
    // QRect::right() is the last pixel inside, hence the + 1: on a screen 1920 wide starting at 0,
    // a box of 502 stops at x 1418. The outer max wins for an oversized box, which keeps its left
    // and top edges visible. The move below raises this event again, but the corrected position
    // passes unchanged and the repetition ends.
    p.setX(std::max(r.left(), std::min(p.x(), r.right() + 1 - width())));
    p.setY(std::max(r.top(), std::min(p.y(), r.bottom() + 1 - height())));
    if (p != pos())
        move(p);
}

void TfrmMsjBox::resizeEvent(QResizeEvent* e)
{
    QDialog::resizeEvent(e);
    UbicarBotones();
}

void TfrmMsjBox::UbicarBotones()
{
    // Each step of 108 is a button of 98 plus a gap of 10. A panel of 466 puts the slots at 358,
    // 250 and 142; the fallback takes off the same margins, 10 + 26.
    const int ancho = FpnlButton->width() > 0 ? FpnlButton->width() : width() - 36;
    for (int i = 0; i < 3; ++i)
        FBotones[i]->move(ancho - 108 * (i + 1), 10);
    for (qsizetype i = 0; i < FPersonalizados.size(); ++i)
        FPersonalizados[i]->move(ancho - static_cast<int>(i) * 108 - 108, 10);
}

bool TfrmMsjBox::eventFilter(QObject* watched, QEvent* e)
{
    // The buttons keep their places from the right edge of their panel whatever its width.
    if (watched == FpnlButton && e->type() == QEvent::Resize)
        UbicarBotones();
    // Dragging needs the native window, which does not exist before the box is first created on
    // screen. The press is consumed here; a left press on a button is handled by the button itself
    // and does not start a drag.
    if (e->type() == QEvent::MouseButtonPress && windowHandle()) {
        windowHandle()->startSystemMove();
        return true;
    }
    return QDialog::eventFilter(watched, e);
}

void TfrmMsjBox::showEvent(QShowEvent* e)
{
    if (QScreen* pantalla = screen() ? screen() : QGuiApplication::primaryScreen())
        FOscuro->setGeometry(pantalla->geometry());
    // The dark window also stays on top, so it is shown before the box and the box is raised last;
    // otherwise it could cover the message.
    FOscuro->showMaximized();
    QDialog::showEvent(e);
    raise();
}

void TfrmMsjBox::hideEvent(QHideEvent* e)
{
    // Tied to the hide event so that the dimming ends by whichever way the box closes.
    FOscuro->hide();
    QDialog::hideEvent(e);
}
