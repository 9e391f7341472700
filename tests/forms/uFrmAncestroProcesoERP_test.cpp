// The process form offscreen: first and prior after going to the first record, a failing hook of Aceptar, Salir
// and Escape in edit mode, a control that keeps the focus, and the bars' layout file.

#include "FormsPrueba.h"

#include "forms/uFrmAncestroProcesoERP.h"
#include "foundation/uQxWriteToLog.h"
#include "platform/rtl/Exceptions.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QEventLoop>
#include <QTimer>
#include <QIntValidator>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QToolBar>
#include <QtTest/QTest>

namespace {

class TfrmProcesoPrueba : public TfrmAncestroProcesoERP {
public:
    explicit TfrmProcesoPrueba(QWidget* aOwner) : TfrmAncestroProcesoERP(aOwner)
    {
        edit = new QLineEdit(this);
        setCentralWidget(edit);
    }
    QLineEdit* edit;
    TEstadoMaestro maestro{true, true, false, false, false, false};
    bool fallarAntes = false;
    int aceptados = 0;

protected:
    TEstadoMaestro Maestro() const override { return maestro; }
    void AntesDeAceptar() override
    {
        if (fallarAntes)
            throw EInvalidOperation(QStringLiteral("Falta el cliente"));
    }
    void AceptarDatos() override { ++aceptados; }
    void IrAlPrimero() override { maestro.Bof = true; }
};

class FrmProcesoTest : public guiprueba::GuiTest {
protected:
    std::unique_ptr<TfrmProcesoPrueba> Abrir(const QString& aBarras = {})
    {
        std::unique_ptr<TfrmProcesoPrueba> f(TfrmAncestroInicialERP::Crear<TfrmProcesoPrueba>(nullptr));
        f->ArchivoBarras = aBarras;
        f->Mostrar();
        QApplication::setActiveWindow(f.get());
        return f;
    }
};

}  // namespace

TEST_F(FrmProcesoTest, PrimeroDeshabilitaPrimeroYAnteriorHastaLaActualizacion)
{
    auto f = Abrir();
    ASSERT_TRUE(f->actFirst->isEnabled());
    f->actFirst->trigger();
    EXPECT_FALSE(f->actFirst->isEnabled());
    EXPECT_FALSE(f->actPrior->isEnabled());
    EXPECT_TRUE(f->actNext->isEnabled());
    f->ActualizarAcciones();
    EXPECT_FALSE(f->actFirst->isEnabled());  // now at the beginning
    f->maestro.Bof = false;
    f->ActualizarAcciones();
    EXPECT_TRUE(f->actPrior->isEnabled());
}

TEST_F(FrmProcesoTest, AntesDeAceptarQueFallaDejaElModoEdicion)
{
    auto f = Abrir();
    f->actNuevo->trigger();
    ASSERT_TRUE(f->EnModoEdicion());
    f->ActualizarAcciones();
    f->fallarAntes = true;
    EXPECT_THROW(f->Aceptar(), EInvalidOperation);
    EXPECT_FALSE(f->DatosAplicados());
    EXPECT_TRUE(f->EnModoEdicion());
    EXPECT_EQ(f->ProfundidadEspera(), 0);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    // Through the action the failure is shown, not raised.
    f->actAceptar->trigger();
    EXPECT_EQ(Mensajes->Cajas.size(), 1);
    EXPECT_TRUE(f->EnModoEdicion());
    f->fallarAntes = false;
    f->actAceptar->trigger();
    EXPECT_TRUE(f->DatosAplicados());
    EXPECT_FALSE(f->EnModoEdicion());
}

TEST_F(FrmProcesoTest, SalirRespondidoNoYEscapeNoCierran)
{
    auto f = Abrir();
    f->maestro.Editando = true;
    f->actSalir->trigger();  // the unattended box answers No
    EXPECT_TRUE(f->isVisible());
    ASSERT_EQ(Mensajes->Cajas.size(), 1);
    EXPECT_EQ(Mensajes->Cajas[0].Titulo, QStringLiteral("Salir"));
    f->edit->setFocus();
    QTest::keyClick(f->edit, Qt::Key_Escape);
    EXPECT_TRUE(f->isVisible());
    EXPECT_EQ(Mensajes->Cajas.size(), 2);
    f->maestro.Editando = false;
    QTest::keyClick(f->edit, Qt::Key_Escape);
    EXPECT_FALSE(f->isVisible());
}

TEST_F(FrmProcesoTest, ControlQueNoSueltaElFocoDetieneLaAccion)
{
    auto f = Abrir();
    f->actNuevo->trigger();
    f->ActualizarAcciones();
    f->edit->setValidator(new QIntValidator(1, 99, f->edit));
    f->edit->setText(QStringLiteral("abc"));
    f->edit->setFocus();
    f->actAceptar->trigger();
    EXPECT_EQ(f->aceptados, 0);
    EXPECT_TRUE(f->EnModoEdicion());
    f->edit->setText(QStringLiteral("12"));
    f->actAceptar->trigger();
    EXPECT_EQ(f->aceptados, 1);
}

TEST_F(FrmProcesoTest, BarrasIdaYVueltaYFalloAlGrabar)
{
    QTemporaryDir dir;
    const QString archivo = dir.filePath(QStringLiteral("Toolbar.ini"));
    {
        auto f = Abrir(archivo);
        f->BarraUtiles()->hide();
        f->close();
    }
    auto g = Abrir(archivo);
    EXPECT_TRUE(g->BarraUtiles()->isHidden());

    // A missing settings folder is made on the first save.
    auto n = Abrir(dir.filePath(QStringLiteral("nueva/sub/Toolbar.ini")));
    n->close();
    EXPECT_TRUE(QFile::exists(dir.filePath(QStringLiteral("nueva/sub/Toolbar.ini"))));
    EXPECT_TRUE(Mensajes->Cajas.isEmpty());

    // A folder that cannot hold the file (its place is taken by a file): the message is shown and the window closes
    // all the same.
    QFile ocupado(dir.filePath(QStringLiteral("ocupado")));
    ASSERT_TRUE(ocupado.open(QIODevice::WriteOnly));
    ocupado.close();
    auto h = Abrir(dir.filePath(QStringLiteral("ocupado/sub/Toolbar.ini")));
    h->close();
    EXPECT_FALSE(h->isVisible());
    ASSERT_FALSE(Mensajes->Cajas.isEmpty());
    EXPECT_EQ(Mensajes->Cajas.last().Texto, QStringLiteral("Fallo la grabación en el INI de la barra de botones."));
}

TEST_F(FrmProcesoTest, LineaDeTiemposEnLaPrimeraActualizacion)
{
    // Message-level lines reach the log (Log.Ini of the test's folder tree).
    const QString carpeta = qEnvironmentVariable("OVLN_ROOT") + QStringLiteral("/machine/Zelvo/");
    QDir().mkpath(carpeta);
    QFile ini(carpeta + QStringLiteral("Log.Ini"));
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ini.write("[LogFileHelp]\r\n[GLOBAL]\r\nArchivo_Texto_Nivel=15\r\n");
    ini.close();
    ResetManagedLog();
    auto f = Abrir();
    f->actNuevo->trigger();
    const auto tiempos = [] {
        int n = 0;
        for (const QString& l : LineasDelLog())
            n += l.contains(QStringLiteral("Tiempos")) && l.contains(QStringLiteral("&Nuevo (actNuevo) "));
        return n;
    };
    // The update pass comes when the application is about to wait for events.
    const auto esperar = [] {
        QEventLoop bucle;
        QTimer::singleShot(150, &bucle, &QEventLoop::quit);
        bucle.exec();
    };
    EXPECT_EQ(tiempos(), 0);
    esperar();
    EXPECT_EQ(tiempos(), 1);
    EXPECT_TRUE(f->actAceptar->isEnabled());
    esperar();
    EXPECT_EQ(tiempos(), 1);
}

TEST_F(FrmProcesoTest, PosicionesDelTecladoSoloConLaConfiguracion)
{
    QTemporaryDir dir;
    const QString general = dir.filePath(QStringLiteral("General.ini"));
    const auto abrirCon = [&](bool configurado) {
        std::unique_ptr<TfrmProcesoPrueba> f(TfrmAncestroInicialERP::Crear<TfrmProcesoPrueba>(nullptr));
        f->ArchivoGeneral = general;
        f->TecladoConfigurado = [configurado] { return configurado; };
        f->Mostrar();
        return f;
    };
    // Setting off: nothing written.
    auto f = abrirCon(false);
    f->ConfigTeclado.PonerPosicionControl(QStringLiteral("edtImporte"), QPoint(640, 480));
    f->close();
    EXPECT_FALSE(QFile::exists(general));
    // Setting on: written at close, read at the next showing.
    auto g = abrirCon(true);
    g->ConfigTeclado.Fijo = true;
    g->ConfigTeclado.PonerPosicionControl(QStringLiteral("edtImporte"), QPoint(640, 480));
    g->close();
    auto h = abrirCon(true);
    EXPECT_TRUE(h->ConfigTeclado.Fijo);
    EXPECT_EQ(h->ConfigTeclado.PorControl.value(QStringLiteral("edtImporte")), QPoint(640, 480));

    // The setting's service stopped: asked once, taken as off, the window opens and closes and nothing is written.
    QFile::remove(general);
    int preguntas = 0;
    std::unique_ptr<TfrmProcesoPrueba> k(TfrmAncestroInicialERP::Crear<TfrmProcesoPrueba>(nullptr));
    k->ArchivoGeneral = general;
    k->TecladoConfigurado = [&]() -> bool {
        ++preguntas;
        throw Exception(QStringLiteral("El Servicio de Información del Sistema se encuentra en estado detenido."));
    };
    EXPECT_TRUE(k->Mostrar());
    EXPECT_TRUE(k->close());
    EXPECT_EQ(preguntas, 1);
    EXPECT_FALSE(QFile::exists(general));
}
