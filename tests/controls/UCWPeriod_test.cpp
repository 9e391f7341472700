// The date edit offscreen, set as the program's forms set it: leaving, the value, the spin steps and the fast
// completion.

#include "ControlesPrueba.h"

#include "controls/UCWPeriod.h"
#include "controls/UCWStdJw.h"
#include "controls/uAccionesSinValores.h"
#include "controls/uControlesEntorno.h"

#include <QAction>
#include <QMenu>
#include <QTest>

using namespace controlesprueba;

namespace {

// A period editor as on the registry, reconciliation and book windows.
TDateJw* EditorPeriodo(QWidget& v)
{
    auto e = new TDateJw(&v);
    e->SetDisplayDate(QStringLiteral("mm/yyyy"));
    e->SetEditDate(QStringLiteral("mm/yyyy"));
    e->SetDisplayTime(QStringLiteral("hh:mm"));
    e->SetEditTime(QStringLiteral("hh:mm"));
    e->SetMaskDate(QStringLiteral("00/0000"));
    e->SetMaskTime(QStringLiteral("00:00"));
    e->SetEditPeriod(true);
    e->SetOpsEdition(oeDate);
    e->SetSpinButton(false);
    e->SetLinkStyle(lsEllipsis);
    e->setGeometry(10, 10, 120, 24);
    e->show();
    return e;
}

TEditJw* Otro(QWidget& v)
{
    auto o = new TEditJw(&v);
    o->setGeometry(10, 50, 120, 24);
    o->show();
    return o;
}

void Escribir(TDateJw* e, const QString& aTexto)
{
    e->setFocus();
    e->selectAll();
    e->SetText(aTexto);
}

}  // namespace

TEST_F(ControlesTest, FechaPeriodoAlSalir)
{
    QWidget& v = Ventana();
    TDateJw* e = EditorPeriodo(v);
    TEditJw* otro = Otro(v);
    EXPECT_EQ(e->metaObject()->className(), QByteArray("TDateJw"));
    int cambios = 0;
    e->OnChange = [&](QObject*) { ++cambios; };

    // An invalid month keeps the user in the control with the period message.
    Escribir(e, QStringLiteral("13/2026"));
    otro->setFocus();
    EXPECT_TRUE(e->hasFocus());
    ASSERT_EQ(Codigos, QList<int>{1249});
    EXPECT_EQ(Errores.value(0), QStringLiteral("El período 13/2026 ingresado es inválido."));
    EXPECT_EQ(Parametros.value(0), QStringLiteral("período~13/2026"));

    // A valid period stores the first day of its month.
    Escribir(e, QStringLiteral("02/2026"));
    cambios = 0;
    otro->setFocus();
    EXPECT_TRUE(otro->hasFocus());
    EXPECT_EQ(e->DateTime(), Variant::FromDateTime(EncodeDate(2026, 2, 1)));
    EXPECT_EQ(e->Text(), QStringLiteral("02/2026"));
    EXPECT_EQ(cambios, 1);

    // Writing the value it holds changes nothing.
    e->SetDateTime(Variant::FromDateTime(EncodeDate(2026, 2, 1)));
    EXPECT_EQ(cambios, 1);

    // A blank text leaves an empty value without OnChange.
    Escribir(e, QString());
    EXPECT_EQ(e->Text(), QStringLiteral("  /    "));
    cambios = 0;
    otro->setFocus();
    EXPECT_TRUE(e->IsEmpty());
    EXPECT_TRUE(e->DateTime().IsNull());
    EXPECT_EQ(e->Text(), QStringLiteral("  /    "));
    EXPECT_EQ(cambios, 0);
    EXPECT_EQ(Codigos.size(), 1);

    // A half-typed period is not a period.
    Escribir(e, QStringLiteral("1"));
    otro->setFocus();
    EXPECT_TRUE(e->hasFocus());
    EXPECT_EQ(Codigos.value(1), 1249);
}

TEST_F(ControlesTest, FechaOnErrorYLimpiar)
{
    QWidget& v = Ventana();
    TDateJw* e = EditorPeriodo(v);
    TEditJw* otro = Otro(v);
    QList<quint16> idents;
    QVariantList args;
    e->OnError = [&](QObject*, quint16 Ident, const QVariantList& a) {
        idents << Ident;
        args = a;
    };
    Escribir(e, QStringLiteral("00/2026"));
    otro->setFocus();
    EXPECT_TRUE(Codigos.isEmpty());
    EXPECT_TRUE(e->Error());
    EXPECT_TRUE(e->hasFocus());
    EXPECT_EQ(e->Text(), QStringLiteral("00/2026"));
    EXPECT_EQ(idents, QList<quint16>{1249});
    EXPECT_EQ(args, (QVariantList{QStringLiteral("período"), QStringLiteral("00/2026")}));

    e->Clear();
    EXPECT_TRUE(e->IsEmpty());
    EXPECT_TRUE(QMetaObject::invokeMethod(e, "Clear"));

    // Empty formats and masks are refused.
    try {
        e->SetMaskDate(QString());
        FAIL();
    } catch (const EZelvoControl& x) {
        EXPECT_EQ(x.ErrorCode, 0);
        EXPECT_EQ(x.Message(), QStringLiteral("Cadena vacia no permitida"));
    }
    EXPECT_EQ(e->MaskDate(), QStringLiteral("00/0000"));
    EXPECT_THROW(e->SetDisplayDate(QString()), EZelvoControl);
}

TEST_F(ControlesTest, FechaPasosDelSpin)
{
    QWidget& v = Ventana();
    TDateJw* periodo = EditorPeriodo(v);
    periodo->SetSpinButton(true);
    EXPECT_EQ(periodo->LinkStyle(), lsNormal);
    periodo->SetDateTime(Variant::FromDateTime(EncodeDate(2025, 12, 1)));
    periodo->setFocus();
    periodo->selectAll();
    QTest::keyClick(periodo, Qt::Key_Up);
    EXPECT_EQ(periodo->Text(), QStringLiteral("01/2026"));
    EXPECT_EQ(periodo->DateTime(), Variant::FromDateTime(EncodeDate(2026, 1, 1)));
    EXPECT_EQ(periodo->selectedText(), QStringLiteral("01/2026"));
    periodo->BotonAbajo()->click();
    EXPECT_EQ(periodo->Text(), QStringLiteral("12/2025"));

    // The time editor of the date and time dialog.
    auto hora = new TDateJw(&v);
    hora->SetOpsEdition(oeTime);
    hora->SetSpinButton(true);
    hora->SetDateTime(Variant::FromDateTime(EncodeTime(23, 59, 0, 0)));
    hora->show();
    hora->setFocus();
    hora->selectAll();
    QTest::keyClick(hora, Qt::Key_Up);
    EXPECT_EQ(hora->Text(), QStringLiteral("00:00"));
    QTest::keyClick(hora, Qt::Key_Down);
    EXPECT_EQ(hora->Text(), QStringLiteral("23:59"));

    // Day 32 is refused: the old text and selection come back, without a message.
    auto dia = new TDateJw(&v);
    dia->SetSpinButton(true);
    dia->SetDateTime(Variant::FromDateTime(EncodeDate(2026, 1, 31)));
    dia->show();
    dia->setFocus();
    dia->setSelection(0, 2);
    QTest::keyClick(dia, Qt::Key_Up);
    EXPECT_EQ(dia->Text(), QStringLiteral("31/01/2026"));
    EXPECT_EQ(dia->selectedText(), QStringLiteral("31"));
    EXPECT_EQ(dia->DateTime(), Variant::FromDateTime(EncodeDate(2026, 1, 31)));
    dia->setSelection(3, 2);
    QTest::keyClick(dia, Qt::Key_Up);
    EXPECT_EQ(dia->Text(), QStringLiteral("31/01/2026"));  // 31 February
    dia->setSelection(0, 2);
    QTest::keyClick(dia, Qt::Key_Down);
    EXPECT_EQ(dia->Text(), QStringLiteral("30/01/2026"));
    EXPECT_TRUE(Codigos.isEmpty());

    // A read-only control only beeps.
    dia->setReadOnly(true);
    dia->SpinUp();
    EXPECT_EQ(ContadorPitidos(), 1);
    EXPECT_EQ(dia->Text(), QStringLiteral("30/01/2026"));
}

TEST_F(ControlesTest, FechaCompletarRapido)
{
    SetClock([] { return EncodeDateTime(2026, 2, 17, 10, 0, 0, 0); });
    QWidget& v = Ventana();
    auto e = new TDateJw(&v);
    e->SetFastComplete(true);
    e->SetDateTime(Variant::Null());
    e->show();
    e->setFocus();
    e->setCursorPosition(0);
    QTest::keyClicks(e, QStringLiteral("45"));
    EXPECT_EQ(e->DateTime(), Variant::FromDateTime(EncodeDate(2026, 2, 28)));
    EXPECT_EQ(e->selectionStart(), 3);
    EXPECT_EQ(e->selectedText().size(), 1);

    // With the whole text selected a digit starts afresh.
    e->selectAll();
    QTest::keyClicks(e, QStringLiteral("00"));
    EXPECT_EQ(e->DateTime(), Variant::FromDateTime(EncodeDate(2026, 2, 1)));

    // A second key that is not a digit beeps and keeps the first digit pending.
    e->selectAll();
    QTest::keyClicks(e, QStringLiteral("1x"));
    EXPECT_EQ(ContadorPitidos(), 1);
    EXPECT_TRUE(Errores.isEmpty());
    QTest::keyClick(e, Qt::Key_2);
    EXPECT_EQ(e->DateTime(), Variant::FromDateTime(EncodeDate(2026, 2, 12)));

    TDateJw* periodo = EditorPeriodo(v);
    periodo->SetFastComplete(true);
    periodo->setFocus();
    periodo->selectAll();
    QTest::keyClicks(periodo, QStringLiteral("15"));
    EXPECT_EQ(periodo->DateTime(), Variant::FromDateTime(EncodeDate(2026, 12, 1)));
    EXPECT_EQ(periodo->Text(), QStringLiteral("12/2026"));
}

// A character the mask refuses where the caret stands is reported (1254) and changes nothing; an accepted one, and
// the date separator, go in without a word.
TEST_F(ControlesTest, CaracterRechazadoPorLaMascara)
{
    QWidget& v = Ventana();
    TDateJw* e = EditorPeriodo(v);
    e->setFocus();
    ASSERT_TRUE(e->hasFocus());
    e->setCursorPosition(0);
    const QString vacio = e->Text();
    for (char c : {'x', 'Z', '-'}) {
        QTest::keyClick(e, c);
        EXPECT_EQ(e->Text(), vacio) << c;
        EXPECT_EQ(e->cursorPosition(), 0) << c;
    }
    ASSERT_EQ(Codigos, QList<int>({1254, 1254, 1254}));
    EXPECT_EQ(Errores.value(0), QStringLiteral("El caracter ingresado es inválido."));
    QTest::keyClicks(e, QStringLiteral("03/2026"));
    EXPECT_EQ(e->Text(), QStringLiteral("03/2026"));
    EXPECT_EQ(Codigos.size(), 3);
    // A read-only edit refuses every key in silence, as any read-only text.
    e->setReadOnly(true);
    e->setCursorPosition(0);
    QTest::keyClick(e, 'x');
    EXPECT_EQ(Codigos.size(), 3);
}

// A day editor as the daily summary's: a click that enters it, wherever it lands (on the first digit, on the month,
// past the text), leaves the whole date selected, so the date typed right after is taken whole; once inside, a
// click places the caret as usual.
TEST_F(ControlesTest, FechaTecleadaTrasEntrarConClic)
{
    QWidget& v = Ventana();
    TEditJw* otro = Otro(v);
    auto* e = new TDateJw(&v);
    e->SetDisplayDate(QStringLiteral("dd/mm/yyyy"));
    e->SetEditDate(QStringLiteral("dd/mm/yyyy"));
    e->SetMaskDate(QStringLiteral("00/00/0000"));
    e->setGeometry(10, 10, 120, 24);
    e->show();
    for (const int x : {3, 30, 100}) {
        e->SetDateTime(Variant::FromDateTime(EncodeDate(2023, 6, 30)));
        otro->setFocus();
        QTest::mouseClick(e, Qt::LeftButton, {}, QPoint(x, 12));
        ASSERT_TRUE(e->hasFocus()) << x;
        QTest::keyClicks(e, QStringLiteral("15032024"));
        EXPECT_EQ(e->Text(), QStringLiteral("15/03/2024")) << x;
        otro->setFocus();
        EXPECT_EQ(e->DateTime(), Variant::FromDateTime(EncodeDate(2024, 3, 15))) << x;
    }
    EXPECT_TRUE(Codigos.isEmpty());

    // Inside, a click on the first digit puts the caret there and a digit overwrites it.
    QTest::mouseClick(e, Qt::LeftButton, {}, QPoint(100, 12));
    QTest::mouseClick(e, Qt::LeftButton, {}, QPoint(3, 12));
    EXPECT_EQ(e->cursorPosition(), 0);
    QTest::keyClick(e, Qt::Key_2);
    EXPECT_EQ(e->Text(), QStringLiteral("25/03/2024"));
}

// A character refused over the date the entering click selected says 1254 and leaves the date whole (the edit would
// clear the selection first); a digit then still replaces it. Back from another window (a dialog closed), the
// click that comes in again finds the date selected whole, so a period typed replaces it.
TEST_F(ControlesTest, CaracterRechazadoSobreLaFechaSeleccionada)
{
    QWidget& v = Ventana();
    TEditJw* otro = Otro(v);
    auto* e = new TDateJw(&v);
    e->SetDisplayDate(QStringLiteral("dd/mm/yyyy"));
    e->SetEditDate(QStringLiteral("dd/mm/yyyy"));
    e->SetMaskDate(QStringLiteral("00/00/0000"));
    e->setGeometry(10, 10, 120, 24);
    e->show();
    e->SetDateTime(Variant::FromDateTime(EncodeDate(2023, 6, 30)));
    otro->setFocus();
    QTest::mouseClick(e, Qt::LeftButton, {}, QPoint(30, 12));
    ASSERT_TRUE(e->hasFocus());
    ASSERT_TRUE(e->hasSelectedText());
    QTest::keyClick(e, 'x');
    EXPECT_EQ(e->Text(), QStringLiteral("30/06/2023"));
    ASSERT_EQ(Codigos, QList<int>{1254});
    QTest::keyClick(e, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(e, QStringLiteral("15032024"));
    EXPECT_EQ(e->Text(), QStringLiteral("15/03/2024"));

    TDateJw* periodo = EditorPeriodo(v);
    periodo->SetDateTime(Variant::FromDateTime(EncodeDate(2024, 3, 1)));
    periodo->setFocus();
    QApplication::processEvents();
    // A dialog takes the front and gives it back: the period was never left.
    QFocusEvent fuera(QEvent::FocusOut, Qt::ActiveWindowFocusReason);
    QApplication::sendEvent(periodo, &fuera);
    QFocusEvent dentro(QEvent::FocusIn, Qt::ActiveWindowFocusReason);
    QApplication::sendEvent(periodo, &dentro);
    QTest::mouseClick(periodo, Qt::LeftButton, {}, QPoint(5, periodo->height() / 2));
    QTest::keyClicks(periodo, QStringLiteral("012025"));
    EXPECT_EQ(periodo->Text(), QStringLiteral("01/2025"));
    EXPECT_EQ(Codigos.size(), 1);
}

// A period the edit refuses, the user still in it: Enter on a menu entry that uses the window's values is held back
// with the period's message, as the mouse's release on it is; an entry that uses none runs.
TEST_F(ControlesTest, EnterEnElMenuConUnPeriodoRechazado)
{
    QWidget& v = Ventana();
    TDateJw* e = EditorPeriodo(v);
    Escribir(e, QStringLiteral("13/2026"));
    QMenu menu(&v);
    int generados = 0;
    int salidas = 0;
    QAction* generar = menu.addAction(QStringLiteral("Generar"));
    QAction* salir = menu.addAction(QStringLiteral("Salir"));
    NoUsaValores(salir);
    QObject::connect(generar, &QAction::triggered, &v, [&] { ++generados; });
    QObject::connect(salir, &QAction::triggered, &v, [&] { ++salidas; });
    menu.popup(v.mapToGlobal(QPoint(20, 60)));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&menu));
    menu.setActiveAction(generar);
    QTest::keyClick(&menu, Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_EQ(generados, 0);
    ASSERT_EQ(Codigos, QList<int>{1249});
    EXPECT_TRUE(e->hasFocus());
    if (!menu.isVisible())
        menu.popup(v.mapToGlobal(QPoint(20, 60)));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&menu));
    menu.setActiveAction(salir);
    QTest::keyClick(&menu, Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_EQ(salidas, 1);
    EXPECT_EQ(Codigos.size(), 1);
}
