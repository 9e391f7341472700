// The base form offscreen: two-step creation, the Escape table on real controls, the error rule while the form
// shows, the results and the modal run.

#include "FormsPrueba.h"

#include "controls/uControlesEntorno.h"
#include "forms/UFrmLog.h"
#include "forms/uFrmAncestroInicialERP.h"
#include "platform/rtl/Exceptions.h"

#include <QApplication>
#include <QAbstractItemView>
#include <QComboBox>
#include <QLineEdit>
#include <QTimer>
#include <QVBoxLayout>
#include <QtTest/QTest>

namespace {

class TfrmPrueba : public TfrmAncestroInicialERP {
public:
    explicit TfrmPrueba(QWidget* aOwner, int aFallo = 0) : TfrmAncestroInicialERP(aOwner), FFallo(aFallo)
    {
        auto* central = new QWidget(this);
        auto* capa = new QVBoxLayout(central);
        edit = new QLineEdit(central);
        combo = new QComboBox(central);
        combo->addItems({QStringLiteral("Uno"), QStringLiteral("Dos")});
        capa->addWidget(edit);
        capa->addWidget(combo);
        setCentralWidget(central);
    }
    QLineEdit* edit = nullptr;
    QComboBox* combo = nullptr;
    QString creadoComo;
    int conexionesCerradas = 0;
    int configuraciones = 0;

protected:
    void FormCreate() override
    {
        TfrmAncestroInicialERP::FormCreate();
        creadoComo = IDConfigKey();
        if (FFallo == 3)
            throw EInvalidOperation(QStringLiteral("Falta el parámetro de la empresa"));
    }
    void ConfigurarUnaVez() override { ++configuraciones; }
    void FormShow() override
    {
        if (FFallo == 1)
            throw EDatabaseError(QStringLiteral("Tabla GVA12 inexistente"));
        if (FFallo == 2)
            throw EConvertError(QStringLiteral("No es una fecha"));
    }
    void CerrarConexionBase() override { ++conexionesCerradas; }

private:
    int FFallo;
};

class FrmAncestroTest : public guiprueba::GuiTest {
protected:
    void TearDown() override
    {
        SetEjecutorDialogos({});
        GuiTest::TearDown();
    }
    std::unique_ptr<TfrmPrueba> Abrir(int aFallo = 0)
    {
        std::unique_ptr<TfrmPrueba> f(TfrmAncestroInicialERP::Crear<TfrmPrueba>(nullptr, aFallo));
        f->Mostrar();
        QApplication::setActiveWindow(f.get());
        return f;
    }
};

}  // namespace

TEST_F(FrmAncestroTest, CreacionEnDosPasos)
{
    std::unique_ptr<TfrmPrueba> f(TfrmAncestroInicialERP::Crear<TfrmPrueba>(nullptr));
    // The descendant's creation ran, with the descendant's class name.
    EXPECT_EQ(
        f->creadoComo,
        QStringLiteral("Ovln_TfrmAncestroInicialERP").replace("TfrmAncestroInicialERP", f->metaObject()->className()));
    EXPECT_THROW(TfrmAncestroInicialERP::Crear<TfrmPrueba>(nullptr, 3), EInvalidOperation);
}

TEST_F(FrmAncestroTest, EscapeEnEditModificadoLoVaciaYElSegundoCierra)
{
    auto f = Abrir();
    f->edit->setFocus();
    ASSERT_EQ(QApplication::focusWidget(), f->edit);
    QTest::keyClicks(f->edit, QStringLiteral("abc"));
    ASSERT_TRUE(f->edit->isModified());
    QTest::keyClick(f->edit, Qt::Key_Escape);
    EXPECT_TRUE(f->isVisible());
    EXPECT_TRUE(f->edit->text().isEmpty());
    EXPECT_FALSE(f->edit->isModified());
    QTest::keyClick(f->edit, Qt::Key_Escape);
    EXPECT_FALSE(f->isVisible());
}

TEST_F(FrmAncestroTest, EscapeConComboDesplegadoSoloCierraLaLista)
{
    auto f = Abrir();
    f->combo->setFocus();
    f->combo->showPopup();
    ASSERT_TRUE(f->combo->view()->isVisible());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    EXPECT_FALSE(f->combo->view()->isVisible());
    EXPECT_TRUE(f->isVisible());
    // Unmodified edit: Escape closes.
    f->edit->setFocus();
    QTest::keyClick(f->edit, Qt::Key_Escape);
    EXPECT_FALSE(f->isVisible());
}

TEST_F(FrmAncestroTest, ErrorDeBaseAlMostrarDaUnMensajeYCierra)
{
    auto f = Abrir(1);
    EXPECT_FALSE(f->isVisible());
    EXPECT_EQ(f->conexionesCerradas, 1);
    ASSERT_EQ(Mensajes->Cajas.size(), 1);
    EXPECT_TRUE(Mensajes->Cajas[0].Texto.endsWith(QStringLiteral(" No se pudo realizar la acción solicitada.")));

    std::unique_ptr<TfrmPrueba> otro(TfrmAncestroInicialERP::Crear<TfrmPrueba>(nullptr, 2));
    EXPECT_THROW(otro->Mostrar(), EConvertError);
    EXPECT_EQ(otro->conexionesCerradas, 0);
    EXPECT_EQ(Mensajes->Cajas.size(), 1);
}

TEST_F(FrmAncestroTest, ConfiguracionUnaSolaVez)
{
    auto f = Abrir();
    f->hide();
    f->Mostrar();
    EXPECT_EQ(f->configuraciones, 1);
}

TEST_F(FrmAncestroTest, ResultadosConCeroUnaYTresLineas)
{
    auto f = Abrir();
    QString titulo;
    int ventanas = 0;
    SetEjecutorDialogos([&](QDialog& dlg) {
        ++ventanas;
        titulo = static_cast<TFrmLogRepos&>(dlg).GridTitle;
        return int(QDialog::Accepted);
    });
    f->MostrarResultados({});
    EXPECT_EQ(Mensajes->Cajas.size(), 0);
    EXPECT_EQ(ventanas, 0);
    f->MostrarResultados({QStringLiteral("Folio 1: aceptado")});
    ASSERT_EQ(Mensajes->Cajas.size(), 1);
    EXPECT_EQ(Mensajes->Cajas[0].Texto, QStringLiteral("Folio 1: aceptado"));
    EXPECT_EQ(ventanas, 0);
    f->MostrarResultados({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")});
    EXPECT_EQ(Mensajes->Cajas.size(), 1);
    EXPECT_EQ(ventanas, 1);
    EXPECT_EQ(titulo, QStringLiteral("Resultados "));
}

TEST_F(FrmAncestroTest, ModalTerminaConElResultado)
{
    std::unique_ptr<TfrmPrueba> f(TfrmAncestroInicialERP::Crear<TfrmPrueba>(nullptr));
    QTimer::singleShot(0, f.get(), [&] { f->SetModalResult(6); });
    EXPECT_EQ(f->showModal(), 6);
    EXPECT_FALSE(f->isVisible());
}
