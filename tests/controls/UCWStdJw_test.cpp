// The plain edit, the memo and the panel offscreen: the length notice and the text drag-and-drop.

#include "ControlesPrueba.h"
#include "SoltarPrueba.h"

#include "controls/UCWStdJw.h"

#include <QPainter>
#include <QTest>

using namespace controlesprueba;

// OnReachLen is counted apart from OnChange, since only the key that brings the text to the
// eight-character limit should raise it.
TEST_F(ControlesTest, EditAvisoDeLargo)
{
    QWidget& v = Ventana();
    auto e = new TEditJw(&v);
    auto otro = new TEditJw(&v);
    e->SetMaxLength(8);
    e->show();
    otro->show();
    int avisos = 0, cambios = 0;
    e->OnReachLen = [&](QObject*) { ++avisos; };
    e->OnChange = [&](QObject*) { ++cambios; };
    e->setFocus();
    QTest::keyClicks(e, QStringLiteral("carpeta1"));
    EXPECT_EQ(avisos, 1);
    // Dropping to seven characters and typing the eighth again gives a second notice.
    QTest::keyClick(e, Qt::Key_Backspace);
    QTest::keyClicks(e, QStringLiteral("2"));
    EXPECT_EQ(avisos, 2);
    // Eight letters, one deletion and one more digit: ten changes.
    EXPECT_EQ(cambios, 10);

    // Entered with text: only after the text was emptied.
    otro->setFocus();
    // The text is set while the other edit has the focus, so e is entered already holding three
    // characters. Typing five more reaches eight, yet the count stays at 2.
    e->setText(QStringLiteral("abc"));
    e->setFocus();
    e->end(false);
    QTest::keyClicks(e, QStringLiteral("defgh"));
    EXPECT_EQ(avisos, 2);
    // Emptying the text without leaving the edit is enough to bring the notice back for the next
    // eight characters.
    e->selectAll();
    QTest::keyClick(e, Qt::Key_Delete);
    QTest::keyClicks(e, QStringLiteral("12345678"));
    EXPECT_EQ(avisos, 3);
}

TEST_F(ControlesTest, EditArrastreEntreEdits)
{
    QWidget& v = Ventana();
    auto origen = new TEditJw(&v);
    auto destino = new TEditJw(&v);
    origen->setGeometry(0, 0, 200, 24);
    destino->setGeometry(0, 40, 200, 24);
    origen->show();
    destino->show();

    // Moved.
    origen->setText(QStringLiteral("hola mundo"));
    destino->setText(QStringLiteral("x"));
    origen->setFocus();
    origen->setSelection(5, 5);
    // The drop point lies well right of the single "x", so the word is appended; the source keeps
    // "hola " with its trailing space.
    EXPECT_TRUE(Soltar(destino, origen, QStringLiteral("mundo"), QPoint(190, 12)));
    EXPECT_EQ(destino->text(), QStringLiteral("xmundo"));
    EXPECT_EQ(origen->text(), QStringLiteral("hola "));
    EXPECT_TRUE(destino->hasFocus());

    // Ctrl held at the source's last mouse move: copied.
    origen->setText(QStringLiteral("hola mundo"));
    origen->setFocus();
    origen->setSelection(0, 4);
    QTest::mouseMove(origen, QPoint(150, 12));
    // Sent by hand because the plain move before it carries no modifier. It must be the last move
    // the source sees before the drop, or the text would be moved instead of copied.
    QMouseEvent mover(QEvent::MouseMove, QPointF(150, 12), QPointF(150, 12), Qt::NoButton, Qt::NoButton,
                      Qt::ControlModifier);
    QCoreApplication::sendEvent(origen, &mover);
    Soltar(destino, origen, QStringLiteral("hola"), QPoint(1, 12));
    EXPECT_EQ(origen->text(), QStringLiteral("hola mundo"));
    EXPECT_TRUE(destino->text().contains(QStringLiteral("hola")));

    // A read-only edit refuses the drag; OnDragOver decides when it is set.
    destino->setReadOnly(true);
    EXPECT_FALSE(AceptaArrastre(destino, origen, QStringLiteral("x")));
    destino->setReadOnly(false);
    EXPECT_TRUE(AceptaArrastre(destino, origen, QStringLiteral("x")));
    // The handler gets the answer by reference and can turn down a drag that the writable edit
    // accepted just before.
    destino->Arrastre.OnDragOver = [](QObject*, QObject*, QPoint, bool& acepta) { acepta = false; };
    EXPECT_FALSE(AceptaArrastre(destino, origen, QStringLiteral("x")));
}

TEST_F(ControlesTest, EditArrastreDentroDeSiMismo)
{
    QWidget& v = Ventana();
    auto e = new TEditJw(&v);
    e->setGeometry(0, 0, 300, 24);
    e->show();
    e->setFocus();
    e->setText(QStringLiteral("abcdef"));
    e->setSelection(1, 2);
    // Onto its own selection: nothing.
    const int x = QFontMetrics(e->font()).horizontalAdvance(QStringLiteral("abc")) + 2;
    // The selection covers positions 1 to 3 and x falls at about position 3, so its end still
    // counts as its own selection.
    Soltar(e, e, QStringLiteral("bc"), QPoint(x, 12));
    EXPECT_EQ(e->text(), QStringLiteral("abcdef"));
    // Elsewhere: moved to where it was dropped.
    e->setSelection(1, 2);
    // Past the end of the text means position 6; once "bc" is cut, the insertion point must shift
    // back to 4, giving "adef" + "bc".
    Soltar(e, e, QStringLiteral("bc"), QPoint(290, 12));
    EXPECT_EQ(e->text(), QStringLiteral("adefbc"));
}

TEST_F(ControlesTest, EditPulsarEnLaSeleccionSinMoverPoneElCursor)
{
    QWidget& v = Ventana();
    auto e = new TEditJw(&v);
    e->setGeometry(0, 0, 300, 24);
    e->show();
    e->setFocus();
    e->setText(QStringLiteral("abcdefgh"));
    e->selectAll();
    const int x = QFontMetrics(e->font()).horizontalAdvance(QStringLiteral("abc")) + 3;
    QTest::mousePress(e, Qt::LeftButton, Qt::NoModifier, QPoint(x, 12));
    EXPECT_TRUE(e->hasSelectedText());  // the press alone keeps the selection
    QTest::mouseRelease(e, Qt::LeftButton, Qt::NoModifier, QPoint(x, 12));
    EXPECT_FALSE(e->hasSelectedText());
    // The click falls near position 3; one position either way is allowed because the exact hit
    // depends on the font and the edit's inner margins.
    EXPECT_GE(e->cursorPosition(), 2);
    EXPECT_LE(e->cursorPosition(), 4);
}

namespace {
// The memo takes its drops through its viewport's handler.
struct TMemoPrueba : TMemoJw {
    using TMemoJw::TMemoJw;
    // viewportEvent is protected in Qt, so the test needs a derived class to reach it.
    void Entregar(QEvent* e) { viewportEvent(e); }
};
}  // namespace

TEST_F(ControlesTest, MemoSoltarInsertaSinCortar)
{
    QWidget& v = Ventana();
    auto memo = new TMemoPrueba(&v);
    auto origen = new TEditJw(&v);
    memo->show();
    origen->show();
    memo->setPlainText(QStringLiteral("uno"));
    origen->setText(QStringLiteral("dos tres"));
    origen->setFocus();
    origen->setSelection(0, 3);
    // The last argument sends the drag events to the viewport's handler instead of the widget.
    // Dropping at the origin puts "dos" before "uno", and the source loses it.
    Soltar(memo, origen, QStringLiteral("dos"), QPoint(0, 0), [memo](QEvent* e) { memo->Entregar(e); });
    EXPECT_EQ(memo->toPlainText(), QStringLiteral("dosuno"));
    EXPECT_EQ(origen->text(), QStringLiteral(" tres"));
}

TEST_F(ControlesTest, PanelOnPaint)
{
    TPanelJw panel;
    panel.resize(40, 20);
    int pintadas = 0;
    panel.OnPaint = [&](QObject* s, QPainter& canvas) {
        ++pintadas;
        EXPECT_EQ(s, &panel);
        canvas.fillRect(10, 5, 5, 5, Qt::red);
    };
    const QImage img = panel.grab().toImage();
    // At least one, since a grab may paint more than once.
    EXPECT_GE(pintadas, 1);
    // The pixel lies inside the square that runs from (10, 5) to (14, 9). Image pixels are device
    // pixels, so the coordinates match the canvas only at a scale of 1.
    EXPECT_EQ(QColor(img.pixel(12, 7)), QColor(Qt::red));
}
