// The touch controls around the lists: the letter bar, the scroll wrapper, the function bar, the keyboards and
// their floating panel, and the logos.

#include "ControlesPrueba.h"

#include "controls/ShapeJw.h"
#include "controls/uAlphaNumericScrollbar.h"
#include "controls/uContextualFunctionBar.h"
#include "controls/uDulanImages.h"
#include "controls/uGridScrollWrapper.h"
#include "controls/uQxTouchKeyboard.h"
#include "controls/uSendKey.h"
#include "controls/uframeAlphaKeyboard.h"
#include "controls/uframeNumericKeyboard.h"
#include "controls/ufrmTouchKeyboard.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QTimer>

using namespace controlesprueba;

namespace {

class Tactiles : public ControlesTest {};

void Tocar(QWidget* w, int y)
{
    QTest::mousePress(w, Qt::LeftButton, {}, QPoint(5, y));
    QTest::mouseRelease(w, Qt::LeftButton, {}, QPoint(5, y));
}

}  // namespace

TEST_F(Tactiles, BarraDeLetras)
{
    struct Pantalla {
        QSize Tamano;
        int Separacion, Ancho, Resaltada;
    };
    for (const Pantalla& p : {Pantalla{{1024, 768}, 20, 70, 32}, Pantalla{{1920, 1080}, 28, 131, 45}}) {
        TAlphaNumericScrollbar::SetTamanoPantalla([&] { return p.Tamano; });
        TAlphaNumericScrollbar barra;
        EXPECT_EQ(barra.Medidas().Separacion, p.Separacion);
        EXPECT_EQ(barra.Medidas().Ancho, p.Ancho);
        EXPECT_EQ(barra.Medidas().FuenteResaltada, p.Resaltada);
    }
    TAlphaNumericScrollbar::SetTamanoPantalla([] { return QSize(1024, 768); });
    QWidget& padre = Ventana();
    TAlphaNumericScrollbar barra;
    barra.SetParent(&padre);
    EXPECT_EQ(barra.OuterContainer()->geometry().right(), padre.width() - 1);
    EXPECT_EQ(barra.OuterContainer()->width(), 70);
    QStringList letras;
    barra.SetOnItemClick([&](const QString& t) { letras << t; });
    // The top 20 pixels give "A"; the same letter twice reports once; again after ClearFilter.
    Tocar(barra.Container(), 0);
    Tocar(barra.Container(), 19);
    Tocar(barra.Container(), 45);
    barra.ClearFilter();
    Tocar(barra.Container(), 45);
    EXPECT_EQ(letras, (QStringList{"A", "C", "C"}));
    // Sliding reports each new letter once; leaving the strip clears the highlight.
    letras.clear();
    QTest::mousePress(barra.Container(), Qt::LeftButton, {}, QPoint(5, 65));
    QTest::mouseMove(barra.Container(), QPoint(5, 70));
    QTest::mouseMove(barra.Container(), QPoint(5, 85));
    QTest::mouseRelease(barra.Container(), Qt::LeftButton, {}, QPoint(5, 85));
    EXPECT_EQ(letras, (QStringList{"D", "E"}));
    TAlphaNumericScrollbar::SetTamanoPantalla({});
}

TEST_F(Tactiles, DesplazamientoPorPaginas)
{
    QWidget& v = Ventana();
    auto lista = new QListWidget(&v);
    lista->setGeometry(0, 0, 200, 100);
    lista->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    lista->addItems({"EMP01", "EMP02"});
    lista->show();
    auto arriba = new QPushButton(QStringLiteral("↑"), &v);
    auto abajo = new QPushButton(QStringLiteral("↓"), &v);
    arriba->show();
    abajo->show();
    TCustomGridScrollWrapper w(lista, arriba, abajo);
    int visibilidad = 0, cambios = 0;
    w.OnVisibleChange = [&](QObject* s) {
        EXPECT_EQ(s, nullptr);
        ++visibilidad;
    };
    w.OnChange = [&](QObject*) { ++cambios; };
    EXPECT_TRUE(w.ActTimer()->isActive());
    EXPECT_EQ(w.ActTimer()->interval(), 1000);

    // All records in view: one state tick hides the controls; more records show them again.
    w.TickEstado();
    EXPECT_TRUE(arriba->isHidden());
    EXPECT_TRUE(abajo->isHidden());
    for (int i = 3; i <= 40; ++i)
        lista->addItem(QStringLiteral("EMP%1").arg(i));
    QTest::qWait(0);
    w.TickEstado();
    EXPECT_FALSE(abajo->isHidden());
    w.TickEstado();
    EXPECT_EQ(visibilidad, 2);
    EXPECT_EQ(cambios, 3);
    // At the top the up control is disabled.
    EXPECT_FALSE(arriba->isEnabled());
    EXPECT_TRUE(abajo->isEnabled());

    // A quick tap scrolls one page; the repeat waits 150 ms, then 90, then every 30.
    const int pagina = lista->verticalScrollBar()->pageStep();
    QTest::mouseClick(abajo, Qt::LeftButton);
    EXPECT_EQ(lista->verticalScrollBar()->value(), pagina);
    EXPECT_FALSE(w.ScrollTimer()->isActive());
    QTest::mousePress(abajo, Qt::LeftButton);
    EXPECT_EQ(w.ScrollTimer()->interval(), 150);
    w.TickRepeticion();
    EXPECT_EQ(w.ScrollTimer()->interval(), 90);
    w.TickRepeticion();
    EXPECT_EQ(w.ScrollTimer()->interval(), 30);
    QTest::mouseRelease(abajo, Qt::LeftButton);
    EXPECT_FALSE(w.ScrollTimer()->isActive());
    EXPECT_EQ(lista->verticalScrollBar()->value(), 4 * pagina);
    w.TickEstado();
    EXPECT_TRUE(arriba->isEnabled());

    // Action mode: the actions are hidden from the start.
    QAction sube, baja;
    TCustomGridScrollWrapper acciones(lista, &sube, &baja);
    EXPECT_FALSE(sube.isVisible());
    EXPECT_FALSE(baja.isVisible());
    acciones.ChangeGrid(nullptr);
    EXPECT_FALSE(acciones.ActTimer()->isActive());
}

TEST_F(Tactiles, BarraDeFunciones)
{
    QWidget& v = Ventana();
    v.resize(624, 300);
    TContextualFunctionBar barra(&v);
    barra.SetHeight(54);
    barra.SetButtonWidth(84);
    barra.SetAlign(alBottom);
    barra.SetStretchButtons(false);
    EXPECT_TRUE(barra.Panel()->isHidden());
    QAction sube(QStringLiteral("↑")), baja(QStringLiteral("↓")), teclado(QStringLiteral("Teclado")),
        volver(QStringLiteral("Volver")), salir(QStringLiteral("Salir\r\n(Esc)"));
    TContextualActions acciones;
    acciones.Add(&sube, alLeft, 0x757575, 0, false, QStringLiteral("Wingdings"), 0, false);
    acciones.Add(&baja, alLeft, 0x757575, 1, false, QStringLiteral("Wingdings"), 0, false);
    acciones.Add(&teclado, alLeft, 0xAB9082, 2, true, QStringLiteral("Segoe UI"), 0, false);
    acciones.Add(&volver, alRight, 0x7D8D9A, 3, true, QStringLiteral("Segoe UI"), 0, false);
    acciones.Add(&salir, alRight, 0x51518D, 4, true, QStringLiteral("Segoe UI"), 0, false);
    barra.CreateContextualActions(acciones);
    EXPECT_FALSE(barra.Panel()->isHidden());
    EXPECT_EQ(barra.Width(), 600);
    EXPECT_EQ(barra.Panel()->geometry().bottom(), v.height() - 2);
    const auto lefts = [&] {
        std::vector<int> r;
        for (int i = 0; i < barra.ButtonCount(); ++i)
            r.push_back(barra.getButtons(i)->isHidden() ? -1 : barra.getButtons(i)->x());
        return r;
    };
    EXPECT_TRUE(barra.LeftButton()->isHidden());
    EXPECT_EQ(lefts(), (std::vector<int>{0, 94, 188, 422, 516}));
    EXPECT_EQ(barra.getButtons(0)->width(), 84);
    sube.setVisible(false);
    barra.ArrangeControls();
    EXPECT_EQ(lefts(), (std::vector<int>{-1, 0, 94, 422, 516}));
    EXPECT_EQ(barra.getButtons(4)->text(), "Salir\n(Esc)");

    // Colours: clGray keeps the look with $757575; any other colour is flat, $757575 included.
    TItemAction gris;
    gris.Action = &volver;
    gris.Color = 0x808080;
    TSmartButton2* conGris = barra.AddAction(gris);
    EXPECT_FALSE(conGris->ColorPlano);
    EXPECT_EQ(conGris->ColorDefault, QColor(0x75, 0x75, 0x75));
    barra.RemoveButton(conGris);
    EXPECT_TRUE(barra.getButtons(1)->ColorPlano);
    EXPECT_EQ(barra.getButtons(1)->ColorDefault, QColor(0x75, 0x75, 0x75));
    EXPECT_TRUE(barra.getButtons(2)->ColorPlano);
    EXPECT_EQ(barra.getButtons(2)->ColorDefault, QColor(0x82, 0x90, 0xAB));
    EXPECT_EQ(barra.getButtons(2)->ColorPressed, QColor(0x41, 0x48, 0x56));  // lightened by -0.5, halves to even
    EXPECT_EQ(barra.getButtons(2)->focusPolicy(), Qt::StrongFocus);
    EXPECT_EQ(barra.getButtons(0)->focusPolicy(), Qt::NoFocus);
    EXPECT_EQ(barra.GetButton(&volver), barra.getButtons(3));

    // Shortcut captions: F5 under the caption; the keypad's plus as "+"; none without the keyboard.
    QAction f5(QStringLiteral("Texto")), mas(QStringLiteral("Sumar"));
    f5.setShortcut(QKeySequence(Qt::Key_F5));
    mas.setShortcut(QKeySequence(Qt::KeypadModifier | Qt::Key_Plus));
    TItemAction i5;
    i5.Action = &f5;
    i5.Color = 0x333333;
    TItemAction imas = i5;
    imas.Action = &mas;
    EXPECT_EQ(barra.AddAction(i5)->text(), "Texto\n(F5)");
    EXPECT_EQ(barra.AddAction(imas)->text(), "Sumar\n(+)");
    barra.SetUseKeyboard(false);
    EXPECT_EQ(barra.GetButton(&f5)->text(), "Texto");
    EXPECT_EQ(TextoAtajo(QKeySequence(Qt::KeypadModifier | Qt::Key_Minus)), "-");
    // The button follows its action.
    f5.setEnabled(false);
    EXPECT_FALSE(barra.GetButton(&f5)->isEnabled());
    f5.setText(QStringLiteral("Otro"));
    EXPECT_EQ(barra.GetButton(&f5)->text(), "Otro");
}

TEST_F(Tactiles, DeslizamientoConFlechas)
{
    QWidget& v = Ventana();
    v.resize(324, 300);
    TScrollableButtonPanel panel(&v);
    panel.SetHeight(54);
    panel.SetAlign(alBottom);
    panel.SetStretchButtons(false);
    for (int i = 0; i < 4; ++i)
        panel.AddButton(0, alLeft, QStringLiteral("Segoe UI"), false);
    panel.Panel()->show();
    panel.ArrangeControls();
    // 4 x 90 = 360 does not fit in 300: the arrows show and the strip is 360 wide in a container of 240.
    EXPECT_FALSE(panel.RightButton()->isHidden());
    ASSERT_EQ(panel.Container()->width(), 240);
    ASSERT_EQ(panel.Scroller()->width(), 360);
    QTest::mousePress(panel.RightButton(), Qt::LeftButton);
    EXPECT_TRUE(panel.Timer()->isActive());
    EXPECT_EQ(panel.Timer()->interval(), 25);
    std::vector<int> lefts;
    while (panel.Timer()->isActive() && lefts.size() < 30) {
        panel.TickDeslizamiento();
        lefts.push_back(panel.Scroller()->x());
    }
    QTest::mouseRelease(panel.RightButton(), Qt::LeftButton);
    EXPECT_EQ(std::vector<int>(lefts.begin(), lefts.begin() + 4), (std::vector<int>{-1, -3, -6, -10}));
    EXPECT_EQ(lefts.back(), 240 - 360);
}

TEST_F(Tactiles, TecladoAlfabetico)
{
    QWidget& v = Ventana();
    auto edit = new QLineEdit(&v);
    edit->show();
    edit->setFocus();
    QWidget contenedor(&v);
    auto teclado = new TframeAlphaKeyboard(&contenedor);
    teclado->SendKey().Esperar = {};
    const auto tecla = [&](const char* n) { return teclado->Tecla(QString::fromLatin1(n)); };

    // The page switch.
    EXPECT_EQ(tecla("shpAlfaNumericLeft")->Caption(), "?123");
    teclado->AccionTecla(tecla("shpAlfaNumericLeft"));
    EXPECT_EQ(tecla("shpAlfaNumericLeft")->Caption(), "ABC");
    EXPECT_EQ(tecla("shpC")->Caption(), "\\");
    EXPECT_EQ(tecla("shpB")->Caption(), "\"");
    teclado->AccionTecla(tecla("shpAlfaNumericLeft"));
    EXPECT_EQ(tecla("shpAlfaNumericLeft")->Caption(), "?123");

    // The letters page shows capitals in both shift states, as a physical keyboard; a key types its caption in
    // lower case with the shift off and as shown while it is latched; digits and symbols the same either way. Every
    // key of the page, in both states.
    for (const bool shift : {false, true}) {
        if (teclado->ShiftState() != shift)
            teclado->AccionTecla(tecla("shpLeftShift"));
        for (const bool letras : {true, false}) {
            if ((teclado->KeyboardType() == kt_AlfaNum) != letras)
                teclado->AccionTecla(tecla("shpAlfaNumericLeft"));
            for (TShapeJw* t : teclado->findChildren<TShapeJw*>()) {
                if (t->Tag() != ctCaracter || t->Caption().isEmpty())
                    continue;
                edit->clear();
                teclado->AccionTecla(t);
                const QString caption = t->Caption().left(1);
                EXPECT_EQ(edit->text(), shift ? caption.toUpper() : caption.toLower())
                    << t->objectName().toStdString() << " shift " << shift;
                if (letras && caption.at(0).isLetter()) {
                    EXPECT_EQ(caption, caption.toUpper()) << t->objectName().toStdString();
                }
            }
        }
    }
    teclado->AccionTecla(tecla("shpLeftShift"));
    teclado->AccionTecla(tecla("shpAlfaNumericLeft"));
    ASSERT_FALSE(teclado->ShiftState());
    ASSERT_EQ(teclado->KeyboardType(), kt_AlfaNum);
    EXPECT_EQ(tecla("shpQ")->Caption(), QStringLiteral("Q"));
    edit->clear();

    // Shift off types "ñ" (shown "Ñ"); latched on, "Ñ" for as long as it stays on; digits the same either way.
    EXPECT_EQ(tecla("shpNn")->Caption(), QString::fromUtf8("Ñ"));
    teclado->AccionTecla(tecla("shpNn"));
    teclado->AccionTecla(tecla("Shape1"));
    teclado->AccionTecla(tecla("shpLeftShift"));
    EXPECT_EQ(tecla("shpRightShift")->ColorNormal(), QColor(128, 0, 0));
    EXPECT_EQ(tecla("shpNn")->Caption(), QString::fromUtf8("Ñ"));
    teclado->AccionTecla(tecla("shpNn"));
    teclado->AccionTecla(tecla("shpA"));
    teclado->AccionTecla(tecla("Shape1"));
    teclado->AccionTecla(tecla("shpSpace"));
    teclado->AccionTecla(tecla("shpRightShift"));
    teclado->AccionTecla(tecla("shpA"));
    teclado->AccionTecla(tecla("shpBackspace"));
    EXPECT_EQ(edit->text(), QString::fromUtf8("ñ1ÑA1 "));
    EXPECT_EQ(tecla("shpRightShift")->ColorNormal(), QColor(49, 48, 56));
    EXPECT_TRUE(edit->hasFocus());

    // Widening: 1000 gives 820, "W" at 70 and 59 wide, tops unchanged; 600 leaves the design.
    const int topW = tecla("shpW")->y();
    teclado->ChangeSize(QRect(0, 0, 1000, 700), 0.82, 0.70);
    EXPECT_EQ(teclado->width(), 820);
    EXPECT_EQ(contenedor.width(), 820);
    EXPECT_EQ(tecla("shpW")->geometry(), QRect(70, topW, 59, 42));
    for (int w : {700, 1200, 1000, 640, 900})
        teclado->ChangeSize(QRect(0, 0, w, 700), 0.82, 0.70);
    teclado->ChangeSize(QRect(0, 0, 600, 700), 0.82, 0.70);
    EXPECT_EQ(teclado->width(), 581);
    EXPECT_EQ(tecla("shpW")->geometry(), QRect(50, topW, 42, 42));
    // One geometry record per key, after many resizes.
    EXPECT_EQ(teclado->ButtonList().size(), teclado->findChildren<TShapeJw*>().size());
    EXPECT_TRUE(teclado->ButtonList().contains("TframeAlphaKeyboard_shpW"));

    // Accept and cancel keys.
    teclado->SetShowAcceptAction(true);
    EXPECT_FALSE(tecla("shpAccept")->isHidden());
    EXPECT_EQ(tecla("shpSpace")->x(), tecla("shpC")->x());
    EXPECT_EQ(tecla("shpSpace")->geometry().right(), tecla("shpB")->geometry().right());

    // The numeric keypad stays 402 wide.
    QWidget otro(&v);
    TframeNumericKeyboard numerico(&otro);
    numerico.ChangeSize(QRect(0, 0, 1000, 700), 0.82, 0.70);
    EXPECT_EQ(numerico.width(), 402);
    EXPECT_EQ(numerico.Tecla(QStringLiteral("shpHide"))->Tag(), int(ctOcultar));
}

// The picture of a key (arrows, shift, backspace, hide) lies in the middle of the key, also after a widening:
// the box of its white strokes is centred in the key within a pixel or two.
TEST_F(Tactiles, ImagenEnElCentroDeLaTecla)
{
    QWidget& v = Ventana();
    QWidget contenedor(&v);
    auto teclado = new TframeAlphaKeyboard(&contenedor);
    contenedor.show();
    const auto centroDelDibujo = [](TShapeJw* t) {
        const QImage img = t->grab().toImage();
        QRect caja;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x) {
                const QColor c = img.pixelColor(x, y);
                if (c.red() > 200 && c.green() > 200 && c.blue() > 200)
                    caja |= QRect(x, y, 1, 1);
            }
        return caja;
    };
    for (const int ancho : {581, 1000}) {
        teclado->ChangeSize(QRect(0, 0, ancho, 700), ancho == 581 ? 0.5 : 0.82, 0.70);
        for (const char* n : {"shpUp", "shpLeft", "shpBackspace", "shpLeftShift", "shpRightShift", "shpHide"}) {
            TShapeJw* t = teclado->Tecla(QString::fromLatin1(n));
            const QRect caja = centroDelDibujo(t);
            ASSERT_FALSE(caja.isEmpty()) << n;
            const QPointF centro = QRectF(caja).center(), medio = QRectF(t->rect()).center();
            EXPECT_LE(qAbs(centro.x() - medio.x()), 2.0) << n << " " << ancho << " key " << t->width();
            EXPECT_LE(qAbs(centro.y() - medio.y()), 2.0) << n << " " << ancho << " key " << t->height();
        }
    }
}

TEST_F(Tactiles, TecladoFlotante)
{
    EXPECT_THROW(TQxTouchKeyboard(nullptr), Exception);
    QWidget& v = Ventana();
    v.resize(1000, 700);
    auto edit = new QLineEdit(&v);
    edit->setGeometry(10, 10, 200, 30);
    edit->show();
    edit->setFocus();
    TQxTouchKeyboard teclado(&v);
    EXPECT_FALSE(teclado.Visible());
    int cierres = 0;
    teclado.SetOnCloseKeyboard([&] { ++cierres; });
    const QRect area(v.mapToGlobal(QPoint(0, 0)), QSize(1000, 700));
    teclado.Show(kt_AlfaNum, area);
    TfrmTouchKeyboard* form = teclado.Form();
    EXPECT_TRUE(teclado.Visible());
    EXPECT_EQ(form->geometry(), QRect(0, 395, 1000, 300));
    EXPECT_EQ(form->grpContainer()->x(), 90);
    EXPECT_EQ(form->FrameAlpha()->width(), 820);
    EXPECT_EQ(teclado.Bounds().size(), QSize(1000, 300));

    // A key types into the focused edit without taking the focus.
    form->FrameAlpha()->SendKey().Esperar = {};
    QTest::mouseClick(form->FrameAlpha()->Tecla(QStringLiteral("shpQ")), Qt::LeftButton);
    EXPECT_EQ(edit->text(), "q");
    EXPECT_TRUE(edit->hasFocus());

    // Switching types keeps the page and the shift state; the keypad comes to the front.
    TframeAlphaKeyboard* alfa = form->FrameAlpha();
    alfa->AccionTecla(alfa->Tecla(QStringLiteral("shpAlfaNumericLeft")));
    alfa->AccionTecla(alfa->Tecla(QStringLiteral("shpLeftShift")));
    teclado.Show(kt_Num, area);
    ASSERT_NE(form->FrameNumeric(), nullptr);
    EXPECT_EQ(form->grpContainer()->children().last(), form->FrameNumeric());
    teclado.Show(kt_AlfaNum, area);
    EXPECT_EQ(form->grpContainer()->children().last(), alfa);
    EXPECT_EQ(alfa->Tecla(QStringLiteral("shpAlfaNumericLeft"))->Caption(), "ABC");
    EXPECT_TRUE(alfa->ShiftState());

    // 600 wide: the keyboard keeps 581 and sits at 9.
    teclado.Show(kt_AlfaNum, QRect(area.topLeft(), QSize(600, 700)));
    EXPECT_EQ(alfa->width(), 581);
    EXPECT_EQ(form->grpContainer()->x(), 9);

    // The hide key hides the panel and tells the owner once.
    QTest::mouseClick(alfa->Tecla(QStringLiteral("shpHide")), Qt::LeftButton);
    EXPECT_EQ(cierres, 1);
    EXPECT_FALSE(teclado.Visible());
}

TEST_F(Tactiles, LogoFaltanteConservaLaImagen)
{
    QLabel imagen;
    QPixmap previa(4, 4);
    previa.fill(Qt::red);
    imagen.setPixmap(previa);
    EXPECT_THROW(TDulanImages::CargarLogo(&imagen, QStringLiteral("NOEXISTE")), EResNotFound);
    EXPECT_EQ(imagen.pixmap().toImage(), previa.toImage());
    EXPECT_EQ(TDulanImages::RutaLogo(QStringLiteral("KOLVYSOLO")), ":/imagenes/big/ieLogoKolvy.png");
}
