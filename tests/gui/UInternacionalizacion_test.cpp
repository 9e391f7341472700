// Term localisation: the pair table on single texts and the walk over a form.

#include "GuiPrueba.h"

#include "gui/UInternacionalizacion.h"
#include "gui/uAplicacion.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QTabWidget>
#include <QWidget>

using namespace guiprueba;

namespace {
// A label of a class of its own: not matched by name.
class TEtiquetaPropia : public QLabel {
    Q_OBJECT
public:
    using QLabel::QLabel;
};
}  // namespace

TEST(Localizacion, TextosChilenos)
{
    TLocalizaChile chile;
    const struct {
        const char* argentino;
        const char* chileno;
    } casos[] = {
        {"C.U.I.T. del cliente", "R.U.T. del cliente"},
        {"Provincia y Localidad", "Región y Localidad"},  // the first pair only, once
        {"Retirar del depósito", "Retirar de la bodega"},
        {"Localidades", "Comunas"},
        {"Conceptos", "Glosas"},
        {"Stock y stock", "Inventario y stock"},
        {"M&ozo", "&Garzón"},
        {"Del depósito", "Dla bodega"},  // inside words too, as the table goes
        {"Factura electrónica", "Factura electrónica"},
        {"", ""},
    };
    for (const auto& c : casos)
        EXPECT_EQ(chile.CambiarEtiqueta(QString::fromUtf8(c.argentino)), QString::fromUtf8(c.chileno)) << c.argentino;

    const auto& pares = ParesLocalizacionChile();
    ASSERT_EQ(pares.size(), 59u);
    EXPECT_EQ(pares.back().first.size(), 420);
    EXPECT_EQ(pares.back().second.size(), 609);
    EXPECT_FALSE(pares.back().first.contains(u'\n'));
    EXPECT_EQ(chile.CambiarEtiqueta(pares.back().first), pares.back().second);
}

TEST(Localizacion, SoloChileCambiaUnTexto)
{
    TInternacionalizacion i;
    QString texto = QStringLiteral("Provincia");
    i.Internacionalizar(texto, lArg);
    EXPECT_EQ(texto, QStringLiteral("Provincia"));
    i.Internacionalizar(texto, LChile);
    EXPECT_EQ(texto, QStringLiteral("Región"));
}

TEST_F(GuiTest, ElFormularioCambiaCadaTextoUnaVez)
{
    Aplicacion().SetTitle(QStringLiteral("Consulta de Stock"));
    QWidget form;
    form.setWindowTitle(QStringLiteral("Clientes por Provincia"));
    auto etiqueta = new QLabel(QStringLiteral("Provincia y Localidad"), &form);
    auto grupo = new QGroupBox(QStringLiteral("Datos del depósito"), &form);
    auto marca = new QCheckBox(QStringLiteral("Con Leyenda"), grupo);
    auto paginas = new QTabWidget(&form);
    paginas->addTab(new QWidget, QStringLiteral("Fondos"));
    paginas->addTab(new QWidget, QStringLiteral("Stock"));
    auto combo = new QComboBox(&form);
    combo->addItems({QStringLiteral("Talonario A"), QStringLiteral("Talonario B")});
    auto menu = new QMenu(&form);
    QAction* item = menu->addAction(QStringLiteral("Por Localidad"));
    auto accion = new QAction(QStringLiteral("Concepto"), &form);
    accion->setToolTip(QStringLiteral("Bonificación"));
    auto edit = new QLineEdit(&form);
    edit->setToolTip(QStringLiteral("Teléfono"));
    auto propia = new TEtiquetaPropia(QStringLiteral("Provincia"), &form);
    propia->setToolTip(QStringLiteral("Provincia"));

    Internacionalizar(&form, LChile);

    EXPECT_EQ(Aplicacion().Title(), QStringLiteral("Consulta de Inventario"));
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Clientes por Región"));
    EXPECT_EQ(etiqueta->text(), QStringLiteral("Región y Localidad"));
    EXPECT_EQ(grupo->title(), QStringLiteral("Datos de la bodega"));
    EXPECT_EQ(marca->text(), QStringLiteral("Con Glosa"));
    EXPECT_EQ(paginas->tabText(0), QStringLiteral("Tesorería"));
    EXPECT_EQ(paginas->tabText(1), QStringLiteral("Inventario"));
    EXPECT_EQ(combo->itemText(0), QStringLiteral("Factura"));
    EXPECT_EQ(combo->itemText(1), QStringLiteral("Boleta"));
    EXPECT_EQ(item->text(), QStringLiteral("Por Comuna"));
    EXPECT_EQ(accion->text(), QStringLiteral("Glosa"));
    EXPECT_EQ(accion->toolTip(), QStringLiteral("Descuento"));
    EXPECT_EQ(edit->toolTip(), QStringLiteral("Fono"));
    EXPECT_EQ(propia->text(), QStringLiteral("Provincia"));  // another class: only its hint
    EXPECT_EQ(propia->toolTip(), QStringLiteral("Región"));
}

TEST_F(GuiTest, EnArgentinaLosClientesOcultanElGiro)
{
    QWidget form;
    form.setObjectName(QStringLiteral("frmClienteOcasional"));
    form.resize(400, 500);
    auto lbl = new QLabel(QStringLiteral("Actividad"), &form);
    lbl->setObjectName(QStringLiteral("lblGiro"));
    auto edt = new QLineEdit(&form);
    edt->setObjectName(QStringLiteral("edtGiro"));
    auto otro = new QLineEdit(&form);
    otro->setObjectName(QStringLiteral("edtNombre"));

    Internacionalizar(&form, lArg);
    EXPECT_TRUE(lbl->isHidden());
    EXPECT_TRUE(edt->isHidden());
    EXPECT_FALSE(otro->isHidden());
    EXPECT_EQ(form.height(), 270);
    EXPECT_EQ(lbl->text(), QStringLiteral("Actividad"));  // Argentina changes no text
    ASSERT_NE(Internacionalizacion().Localizacion(), nullptr);
    EXPECT_NE(dynamic_cast<TLocalizaArg*>(Internacionalizacion().Localizacion()), nullptr);
}

#include "UInternacionalizacion_test.moc"
