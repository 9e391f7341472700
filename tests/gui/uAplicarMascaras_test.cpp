// The edit masks on forms and datasets.

#include "GuiPrueba.h"

#include "foundation/UEdicion.h"
#include "gui/uAplicarMascaras.h"
#include "platform/dataset/Fields.h"
#include "platform/dataset/MemData.h"

#include <QApplication>
#include <QGroupBox>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QLabel>
#include <QLineEdit>
#include <QWidget>

using namespace guiprueba;

namespace {
class TNumEditJw : public QLineEdit {
    Q_OBJECT
public:
    using QLineEdit::QLineEdit;
};

TEdicion Edicion()
{
    return TEdicion(QStringLiteral("dd/mm/yyyy"), QStringLiteral("#,##0.000"), QStringLiteral("#,##0.00"),
                    QStringLiteral("#,##0.0000"), QStringLiteral("#,##0.00"), QStringLiteral("#,##0.00"),
                    QStringLiteral("#,##0.0000"), QString(), 9999999999.999, 99999999999.99, 999999999.9999,
                    99999999999.99, 99999999999.99, 999999999.9999, 0);
}
}  // namespace

TEST_F(GuiTest, ElEditNumericoTomaLosFormatosDeSuClave)
{
    const TEdicion e = Edicion();
    QWidget form;
    auto importe = new TNumEditJw(&form);
    importe->setProperty("EditFormatJW", QStringLiteral("importe"));
    auto otro = new QLineEdit(&form);
    otro->setProperty("EditFormatJW", QStringLiteral("IMPORTE"));
    AplicarMascaras(e, &form);
    EXPECT_EQ(importe->property("DisplayFormat").toString(), QStringLiteral("#,##0.00"));
    EXPECT_EQ(importe->property("EditFormatJW").toString(), QStringLiteral("###0.00"));
    EXPECT_EQ(otro->property("EditFormatJW").toString(), QStringLiteral("IMPORTE"));  // not a numeric edit
}

TEST_F(GuiTest, LosCamposDelDatasetTomanSusFormatos)
{
    const TEdicion e = Edicion();
    TMemData datos;
    auto fecha = datos.AddField<TDateTimeField>(QStringLiteral("FECHA"));
    auto hora = datos.AddField<TDateTimeField>(QStringLiteral("HORA"));
    hora->SetDisplayFormat(QStringLiteral("hora"));
    auto monto = datos.AddField<TFloatField>(QStringLiteral("MONTO"));
    monto->SetDisplayFormat(QStringLiteral("IMPORTE"));
    auto real = datos.AddField<TFloatField>(QStringLiteral("REAL"));
    real->SetDisplayFormat(QStringLiteral("#,##0.0"));
    auto nombre = datos.AddField<TStringField>(QStringLiteral("NOMBRE"), 10);

    ApplyMaskToDataset(e, datos);
    EXPECT_EQ(fecha->DisplayFormat(), QStringLiteral("dd/mm/yyyy"));
    EXPECT_EQ(fecha->EditMask(), QStringLiteral("00/00/0000"));
    EXPECT_EQ(hora->DisplayFormat(), QStringLiteral("hh:nn"));
    EXPECT_EQ(monto->DisplayFormat(), QStringLiteral("#,##0.00"));
    EXPECT_EQ(monto->EditFormat(), QStringLiteral("###0.00"));
    EXPECT_EQ(real->DisplayFormat(), QStringLiteral("#,##0.0"));
    EXPECT_EQ(real->EditFormat(), QStringLiteral("#,##0.0"));
    EXPECT_FALSE(nombre->OnGetText);  // string fields are left alone here

    AplicarMascaras(e, datos);
    EXPECT_TRUE(nombre->OnGetText);
}

TEST_F(GuiTest, LimpiarYHabilitarRecorrenLosGrupos)
{
    QWidget panel;
    auto edit = new QLineEdit(QStringLiteral("x"), &panel);
    auto grupo = new QGroupBox(&panel);
    auto interno = new TNumEditJw(QStringLiteral("12"), grupo);
    auto etiqueta = new QLabel(QStringLiteral("Monto"), grupo);
    ClearEditFields({&panel});
    EXPECT_TRUE(edit->text().isEmpty());
    EXPECT_TRUE(interno->text().isEmpty());
    ChangeEnableProperty({&panel}, false);
    EXPECT_FALSE(edit->isEnabled());
    EXPECT_FALSE(interno->isEnabled());
    EXPECT_FALSE(etiqueta->isEnabled());
    EXPECT_TRUE(grupo->isEnabled());
}

#include "uAplicarMascaras_test.moc"

TEST(MascarasTest, PrimeraPosicionLibreDeUnTextoConMascara)
{
    const struct {
        const char* Mascara;
        const char* Mostrado;
        int Libre;
    } casos[] = {
        {"x0000-00000000; ", "     -        ", 0},   // empty: the first position
        {"x0000-00000000; ", "A0001-        ", 6},   // the separator is skipped
        {"x0000-00000000; ", "A0001-00000012", 14},  // all filled: the end
        {"9999999999;", "123       ", 3},
        {"99/99/9999;_", "12/__/____", 3},
        {"99:99:99", "  :  :  ", 0},
        {">AA\\-99;_", "AB-__", 3},  // an escaped character stands for itself
        {"", "abc", 3},              // no mask: the end
    };
    for (const auto& c : casos)
        EXPECT_EQ(PrimeraPosicionLibre(QString::fromUtf8(c.Mascara), QString::fromUtf8(c.Mostrado)), c.Libre)
            << c.Mascara << " / " << c.Mostrado;
}

TEST_F(GuiTest, UnClicEnUnCampoConMascaraEscribeDesdeElPrimerLugarLibre)
{
    // The folio filter's edit: a click right of what was typed, then typing, fills the mask from its first blank.
    QWidget ventana;
    auto* folio = new QLineEdit(&ventana);
    folio->setInputMask(QStringLiteral("x0000-00000000; "));
    folio->resize(300, 24);
    CursorAlPrimerLibre(folio);
    ventana.show();
    const QPoint derecha(folio->width() - 5, folio->height() / 2);
    QMouseEvent presion(QEvent::MouseButtonPress, derecha, folio->mapToGlobal(derecha), Qt::LeftButton, Qt::LeftButton,
                        Qt::NoModifier);
    QMouseEvent suelta(QEvent::MouseButtonRelease, derecha, folio->mapToGlobal(derecha), Qt::LeftButton, Qt::NoButton,
                       Qt::NoModifier);
    QApplication::sendEvent(folio, &presion);
    QApplication::sendEvent(folio, &suelta);
    EXPECT_EQ(folio->cursorPosition(), 0);
    for (QChar c : QStringLiteral("A0001")) {
        QKeyEvent tecla(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(folio, &tecla);
    }
    EXPECT_EQ(folio->text(), QStringLiteral("A0001-"));
    // A second click further right goes back to the first blank, after the separator.
    QApplication::sendEvent(folio, &presion);
    QApplication::sendEvent(folio, &suelta);
    EXPECT_EQ(folio->cursorPosition(), 6);
    QKeyEvent tecla(QEvent::KeyPress, 0, Qt::NoModifier, QStringLiteral("7"));
    QApplication::sendEvent(folio, &tecla);
    EXPECT_EQ(folio->displayText(), QStringLiteral("A0001-7       "));
}
