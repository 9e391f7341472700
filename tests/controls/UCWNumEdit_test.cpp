// The numeric edit offscreen: writes and the range check, entering and leaving, keys, the sign, drops, painting,
// and the edit masks of the forms.

#include "ControlesPrueba.h"
#include "SoltarPrueba.h"

#include "controls/UCWNumEdit.h"
#include "controls/UCWStdJw.h"
#include "controls/uControlesEntorno.h"
#include "foundation/UEdicion.h"
#include "gui/uAplicarMascaras.h"

#include <QApplication>
#include <QClipboard>
#include <QDropEvent>
#include <QGroupBox>
#include <QImage>
#include <QLineEdit>
#include <QMimeData>
#include <QTest>
#include <optional>

using namespace controlesprueba;

namespace {

// An amount edit as the forms leave it once their masks are applied.
TNumEditJw* Importe(QWidget* padre)
{
    auto e = new TNumEditJw(padre);
    e->SetLinkStyle(lsNormal);
    e->SetDisplayFormat(QStringLiteral("#,##0.00"));
    e->SetEditFormatJW(QStringLiteral("###0.00"));
    return e;
}

}  // namespace

TEST_F(ControlesTest, NumEditEscrituraDelTexto)
{
    TNumEditJw e;
    EXPECT_EQ(e.Text(), QStringLiteral("0"));
    EXPECT_EQ(e.Value(), 0);
    EXPECT_EQ(e.DisplayText(), QStringLiteral("0"));
    EXPECT_EQ(e.LinkStyle(), lsEllipsis);
    EXPECT_EQ(e.metaObject()->className(), QByteArray("TNumEditJw"));

    e.SetDisplayFormat(QStringLiteral("#,##0.00"));
    e.SetText(QStringLiteral("1234.5"));
    EXPECT_EQ(e.DisplayText(), QStringLiteral("1,234.50"));
    EXPECT_EQ(e.Text(), QStringLiteral("1234.50"));  // read without separators
    EXPECT_EQ(e.Value(), 1234.5);
    e.SetText(QString());
    EXPECT_EQ(e.DisplayText(), QStringLiteral("0.00"));
    e.SetText(QStringLiteral("abc"));
    EXPECT_EQ(e.Value(), 0);
    e.SetValue(Variant(QStringLiteral("12.5")));
    EXPECT_EQ(e.DisplayText(), QStringLiteral("12.50"));
    e.SetValue(Variant::Null());
    EXPECT_EQ(e.Value(), 0);
    // The "9" of a format is an optional digit.
    e.SetDisplayFormat(QStringLiteral("99,990.00"));
    e.SetValue(5);
    EXPECT_EQ(e.DisplayText(), QStringLiteral("5.00"));
    // The built edit format.
    e.SetMaxLength(0);
    e.SetDecimalPlaces(2);
    e.SetSeparator(true);
    EXPECT_EQ(e.EditFormatJW(), QStringLiteral("###,###,##0.00"));
    EXPECT_EQ(e.MaxLength(), 12);
}

TEST_F(ControlesTest, NumEditRangoAlEscribir)
{
    struct Caso {
        bool CheckMin;
        bool CheckMax;
        double Min;
        double Max;
        const char* x;
        std::optional<int> Codigo;
        bool Muestra;  // OnDisplayText fired
    };
    const Caso casos[] = {
        {true, true, 1, 100, "150", 1247, false},       {false, true, 1, 100, "150", 1246, false},
        {true, false, 1, 100, "0", 1245, false},        {false, false, 1, 60000, "0", std::nullopt, true},
        {true, true, 1, 100, "50", std::nullopt, true}, {false, false, 0, 0, "7", std::nullopt, false},
    };
    QWidget& v = Ventana();
    auto otro = new QLineEdit(&v);
    otro->show();
    for (const Caso& c : casos) {
        auto e = Importe(&v);
        e->show();
        e->SetText(QStringLiteral("20"));
        e->SetMinValue(c.Min);
        e->SetMaxValue(c.Max);
        e->SetCheckMinRange(c.CheckMin);
        e->SetCheckMaxRange(c.CheckMax);
        int muestras = 0;
        e->OnDisplayText = [&](QObject*) { ++muestras; };
        otro->setFocus();
        try {
            e->SetText(QString::fromUtf8(c.x));
            EXPECT_FALSE(c.Codigo) << c.x;
            EXPECT_EQ(e->Value(), e->Text().toDouble());
        } catch (const EZelvoControl& error) {
            ASSERT_TRUE(c.Codigo) << c.x;
            EXPECT_EQ(error.ErrorCode, *c.Codigo);
            EXPECT_EQ(e->DisplayText(), QStringLiteral("20.00"));  // text and value unchanged
            EXPECT_EQ(e->Value(), 20);
        }
        EXPECT_EQ(e->hasFocus(), c.Codigo.has_value()) << c.x;  // a failure takes the focus
        EXPECT_EQ(muestras > 0, c.Muestra) << c.x;
        delete e;
    }
}

TEST_F(ControlesTest, NumEditNoTomaElFocoEnUnaVentanaOculta)
{
    QWidget oculta;
    auto e = Importe(&oculta);
    e->SetCheckMaxRange(true);
    e->SetMaxValue(10);
    EXPECT_THROW(e->SetText(QStringLiteral("11")), EZelvoControl);
    EXPECT_FALSE(e->hasFocus());
    EXPECT_NE(QApplication::focusWidget(), e);
}

TEST_F(ControlesTest, NumEditEntrarYSalirFijaLaPrecision)
{
    QWidget& v = Ventana();
    auto e = Importe(&v);
    auto otro = new QLineEdit(&v);
    e->show();
    otro->show();
    otro->setFocus();
    e->SetValue(1.005);
    EXPECT_EQ(e->Value(), 1.005);
    e->setFocus();
    EXPECT_EQ(e->Value(), 1.005);  // entering alone keeps it
    const QString mostrado = e->EditText();
    EXPECT_EQ(mostrado.size(), 4);  // two decimals
    EXPECT_EQ(e->selectedText(), mostrado);
    otro->setFocus();
    EXPECT_EQ(e->Value(), mostrado.toDouble());
    EXPECT_NE(e->Value(), 1.005);
}

TEST_F(ControlesTest, NumEditTeclas)
{
    QWidget& v = Ventana();
    auto e = Importe(&v);
    e->SetLinkStyle(lsEllipsis);
    e->show();
    QList<int> bajadas;
    QString presionadas;
    int clics = 0;
    e->OnKeyDown = [&](QObject*, int& k, Qt::KeyboardModifiers) { bajadas << k; };
    e->OnKeyPress = [&](QObject*, QChar& k) {
        presionadas += k;
        k = QChar();  // changes nothing in the edit
    };
    e->OnButtonClick = [&](QObject*) { ++clics; };
    e->SetValue(7);
    e->setFocus();
    EXPECT_EQ(e->EditText(), QStringLiteral("7.00"));

    QTest::keyClicks(e, QStringLiteral("1234a5.6.78"));
    // "a" is refused; "5" would give five integer digits; the second "." is refused; "8" a third decimal.
    EXPECT_EQ(e->EditText(), QStringLiteral("1234.67"));
    EXPECT_EQ(presionadas, QStringLiteral("1234a5.6.78"));  // OnKeyPress sees every key, refused ones included
    EXPECT_TRUE(e->Modified());

    QTest::keyClick(e, Qt::Key_Return, Qt::ControlModifier);
    EXPECT_EQ(clics, 1);
    QTest::keyClick(e, Qt::Key_Escape);
    EXPECT_EQ(e->EditText(), QStringLiteral("7.00"));  // the entry text
    EXPECT_FALSE(bajadas.contains(Qt::Key_Escape));
    EXPECT_FALSE(bajadas.contains(Qt::Key_Return));
    e->setReadOnly(true);
    QTest::keyClick(e, Qt::Key_Return, Qt::ControlModifier);
    EXPECT_EQ(clics, 1);  // read-only: the button does nothing
    e->setReadOnly(false);

    // Pasting is judged like typing.
    e->selectAll();
    QGuiApplication::clipboard()->setText(QStringLiteral("123456"));
    QTest::keyClick(e, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(e->EditText(), QStringLiteral("7.00"));
    QGuiApplication::clipboard()->setText(QStringLiteral("12.5"));
    QTest::keyClick(e, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(e->EditText(), QStringLiteral("12.5"));
}

TEST_F(ControlesTest, NumEditSigno)
{
    QWidget& v = Ventana();
    auto e = new TNumEditJw(&v);
    e->show();
    e->setFocus();
    e->SetText(QStringLiteral("12"));
    e->SetModified(false);
    QString presionadas;
    e->OnKeyPress = [&](QObject*, QChar& k) { presionadas += k; };
    e->setCursorPosition(1);
    QTest::keyClick(e, '-');
    EXPECT_EQ(e->EditText(), QStringLiteral("-12"));
    EXPECT_EQ(e->cursorPosition(), 3);  // the caret goes to the end
    EXPECT_TRUE(e->Modified());         // a sign change is a modification
    QTest::keyClick(e, '-');
    EXPECT_EQ(e->EditText(), QStringLiteral("12"));
    EXPECT_TRUE(presionadas.isEmpty());  // no OnKeyPress for the sign toggle
    e->selectAll();
    QTest::keyClick(e, '-');
    EXPECT_EQ(e->EditText(), QStringLiteral("-"));  // a full selection is replaced

    // A pasted text with a sign inside loses the sign, not its first digit.
    e->selectAll();
    QGuiApplication::clipboard()->setText(QStringLiteral("1-2"));
    QTest::keyClick(e, Qt::Key_V, Qt::ControlModifier);
    ASSERT_EQ(e->EditText(), QStringLiteral("1-2"));
    QTest::keyClick(e, '-');
    EXPECT_EQ(e->EditText(), QStringLiteral("12"));
}

TEST_F(ControlesTest, NumEditSalidaFueraDeRango)
{
    QWidget& v = Ventana();
    auto e = Importe(&v);
    auto otro = new QLineEdit(&v);
    e->show();
    otro->show();
    e->SetCheckMaxRange(true);
    e->SetMaxValue(100);
    int salidas = 0;
    e->OnExit = [&](QObject*) { ++salidas; };
    e->setFocus();
    QTest::keyClicks(e, QStringLiteral("500"));
    // A popup menu or another window taking the focus for a while is not leaving the control.
    for (Qt::FocusReason razon : {Qt::PopupFocusReason, Qt::ActiveWindowFocusReason}) {
        QFocusEvent sale(QEvent::FocusOut, razon);
        QCoreApplication::sendEvent(e, &sale);
        QFocusEvent vuelve(QEvent::FocusIn, razon);
        QCoreApplication::sendEvent(e, &vuelve);
    }
    EXPECT_TRUE(Codigos.isEmpty());
    EXPECT_EQ(e->EditText(), QStringLiteral("500"));
    otro->setFocus();
    EXPECT_EQ(Codigos, QList<int>{1246});
    EXPECT_EQ(Errores.value(0), QStringLiteral("500 es un número invalido. El valor máximo permitido es 100."));
    EXPECT_TRUE(e->hasFocus());  // the control took the focus back
    EXPECT_EQ(salidas, 0);
    QTest::keyClick(e, Qt::Key_A, Qt::ControlModifier);
    e->selectAll();
    QTest::keyClicks(e, QStringLiteral("50"));
    otro->setFocus();
    EXPECT_EQ(salidas, 1);
    EXPECT_EQ(e->DisplayText(), QStringLiteral("50.00"));
}

TEST_F(ControlesTest, NumEditSoltarTexto)
{
    QWidget& v = Ventana();
    auto e = Importe(&v);
    auto origen = new TEditJw(&v);
    e->show();
    origen->show();
    e->SetValue(5);
    origen->setText(QStringLiteral("x 1.234 y"));
    origen->setFocus();
    origen->setSelection(2, 5);
    // Three decimals do not fit the edit format: a beep, nothing changes, the source keeps its text.
    Soltar(e, origen, QStringLiteral("1.234"));
    EXPECT_EQ(ContadorPitidos(), 1);
    EXPECT_EQ(e->Value(), 5);
    EXPECT_EQ(origen->text(), QStringLiteral("x 1.234 y"));
    EXPECT_FALSE(origen->hasSelectedText());

    origen->setText(QStringLiteral("x 12.5 y"));
    origen->setSelection(2, 4);
    Soltar(e, origen, QStringLiteral("12.5"));
    EXPECT_EQ(e->Value(), 12.5);
    EXPECT_EQ(origen->text(), QStringLiteral("x  y"));  // moved
    EXPECT_TRUE(e->hasFocus());
}

TEST_F(ControlesTest, NumEditSePintaALaDerechaSinFoco)
{
    QWidget& v = Ventana();
    auto e = Importe(&v);
    e->setGeometry(0, 0, 200, 24);
    e->SetValue(1);
    e->show();
    auto oscuros = [](const QImage& img, int desde, int hasta) {
        int n = 0;
        for (int x = desde; x < hasta; ++x)
            for (int y = 4; y < img.height() - 4; ++y)
                if (qGray(img.pixel(x, y)) < 100)
                    ++n;
        return n;
    };
    const QImage img = e->grab().toImage();
    EXPECT_EQ(oscuros(img, 4, 100), 0);
    EXPECT_GT(oscuros(img, 140, 196), 0);
}

TEST_F(ControlesTest, LasMascarasDeLosFormulariosLlegan)
{
    const TEdicion edicion(QStringLiteral("dd/mm/yyyy"), QStringLiteral("#,##0.000"), QStringLiteral("#,##0.00"),
                           QStringLiteral("#,##0.0000"), QStringLiteral("#,##0.00"), QStringLiteral("#,##0.00"),
                           QStringLiteral("#,##0.0000"), QString(), 9999999999.999, 99999999999.99, 999999999.9999,
                           99999999999.99, 99999999999.99, 999999999.9999, 0);
    QWidget form;
    auto grupo = new QGroupBox(&form);
    auto e = new TNumEditJw(grupo);
    e->SetEditFormatJW(QStringLiteral("IMPORTE"));
    e->SetText(QStringLiteral("1234.5"));
    AplicarMascaras(edicion, &form);
    EXPECT_EQ(e->DisplayFormat(), QStringLiteral("#,##0.00"));
    EXPECT_EQ(e->EditFormatJW(), QStringLiteral("###0.00"));
    EXPECT_EQ(e->DisplayText(), QStringLiteral("1,234.50"));
    ClearEditFields({&form});
    EXPECT_EQ(e->DisplayText(), QStringLiteral("0.00"));
    EXPECT_EQ(e->Value(), 0);
}

// An amount bound as a user meets it: the click that enters it keeps the number selected, so typed digits replace it;
// Ctrl+A selects it again; a digit the format does not take sounds instead of vanishing.
TEST_F(ControlesTest, NumEditClicCtrlAYDigitoRechazado)
{
    QWidget& v = Ventana();
    auto* otro = new TEditJw(&v);
    otro->setGeometry(10, 80, 120, 24);
    otro->show();
    auto e = Importe(&v);
    e->setGeometry(10, 40, 140, 24);
    e->show();
    otro->setFocus();
    QTest::mouseClick(e, Qt::LeftButton, {}, QPoint(130, 12));
    ASSERT_TRUE(e->hasFocus());
    EXPECT_EQ(e->selectedText(), e->EditText());
    QTest::keyClicks(e, QStringLiteral("250"));
    EXPECT_EQ(e->EditText(), QStringLiteral("250"));
    QTest::keyClick(e, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(e->selectedText(), QStringLiteral("250"));
    QTest::keyClicks(e, QStringLiteral("1.25"));
    const int pitidos = ContadorPitidos();
    QTest::keyClick(e, Qt::Key_9);
    EXPECT_EQ(e->EditText(), QStringLiteral("1.25"));
    EXPECT_EQ(ContadorPitidos(), pitidos + 1);
}

// An amount edit in the installation's masks (pesos; two decimals) holds an amount past a 32-bit integer, up to the
// database's largest: shown whole, read back as the same number, entered with its whole digits, and typed digit by
// digit. An edit without a format still bounds what is typed to its length.
TEST_F(ControlesTest, NumEditImportesGrandesSeMuestranYSeLeenEnteros)
{
    QWidget& v = Ventana();
    auto otro = new QLineEdit(&v);
    otro->show();
    const struct {
        const char* Mostrado;
        const char* Edicion;
        double Valor;
        const char* Texto;
    } casos[] = {
        {"#,###,###,###,##0.", "############0.", 2147483648., "2,147,483,648"},
        {"#,###,###,###,##0.", "############0.", 3000006980., "3,000,006,980"},
        {"#,###,###,###,##0.", "############0.", 9999999999999., "9,999,999,999,999"},
        {"##,###,###,##0.00", "##########0.00", 3570008306.2, "3,570,008,306.20"},
        {"##,###,###,##0.00", "##########0.00", 9999999999999.99, "9,999,999,999,999.99"},
    };
    for (const auto& c : casos) {
        auto e = new TNumEditJw(&v);
        e->SetDecimalPlaces(2);
        e->SetSeparator(true);
        e->SetDisplayFormat(QString::fromLatin1(c.Mostrado));
        e->SetEditFormatJW(QString::fromLatin1(c.Edicion));
        e->show();
        otro->setFocus();
        e->SetValue(c.Valor);
        EXPECT_EQ(e->DisplayText(), QString::fromLatin1(c.Texto));
        EXPECT_EQ(e->ValorTexto(), c.Valor) << c.Texto;
        e->setFocus();
        EXPECT_EQ(e->ValorTexto(), c.Valor) << c.Texto;
        otro->setFocus();
        EXPECT_EQ(e->DisplayText(), QString::fromLatin1(c.Texto));
        delete e;
    }
    // Typed: every digit of 3,000,006,980 and of the database's largest goes in.
    for (const char* tecleado : {"3000006980", "9999999999999"}) {
        auto e = new TNumEditJw(&v);
        e->SetDisplayFormat(QStringLiteral("#,###,###,###,##0."));
        e->SetEditFormatJW(QStringLiteral("############0."));
        e->show();
        e->setFocus();
        e->selectAll();
        QTest::keyClicks(e, QString::fromLatin1(tecleado));
        otro->setFocus();
        EXPECT_EQ(e->Value(), QString::fromLatin1(tecleado).toDouble()) << tecleado;
        delete e;
    }
    auto corto = new TNumEditJw(&v);
    corto->SetEditFormatJW(QString());
    corto->SetMaxLength(5);
    corto->show();
    corto->setFocus();
    corto->selectAll();
    QTest::keyClicks(corto, QStringLiteral("1234567"));
    EXPECT_EQ(corto->Text(), QStringLiteral("12345"));
}
