// The start-up sequence: the wait-window rule, the slot order, the logon outcomes, the version check, the exception
// handler and the Enter-as-Tab rule.

#include "GuiPrueba.h"

#include "environment/uFabricasEntorno.h"
#include "foundation/uLogueoJW.h"
#include "gui/UInitApplication.h"
#include "gui/uAplicacion.h"
#include "gui/uKolvyMessageBox.h"
#include "platform/rtl/Params.h"
#include "platform/rtl/RegistryStore.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QCompleter>
#include <QDialog>
#include <QPushButton>
#include <QtTest/QTest>
#include <QFileDialog>
#include <QTemporaryDir>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QVBoxLayout>
#include <QWidget>

using namespace guiprueba;

namespace {

QStringList Linea(const QStringList& parametros) { return QStringList{QStringLiteral("ovalin")} + parametros; }

const QStringList kDesatendida = {"XXX", "XXX", "juan", "EMP01", "3054", "a", "b", "c"};

// Writes every step it takes into Pasos.
class TInitAppRegistro : public TInitApp {
public:
    QStringList Pasos;
    std::function<void()> Base;
    bool BaseReal = false;

    void AntesDeIniciar() override { Pasos << QStringLiteral("0"); }
    void DespuesDeValidarBase() override { Pasos << QStringLiteral("1"); }
    void LimpiarEventosAplicacion() override
    {
        Pasos << QStringLiteral("2");
        TInitApp::LimpiarEventosAplicacion();
    }
    void CrearFormPrincipal() override { Pasos << QStringLiteral("3"); }
    void EjecutarAplicacion() override { Pasos << QStringLiteral("4"); }

protected:
    void VerificarBase() override
    {
        Pasos << QStringLiteral("base");
        if (BaseReal)
            TInitApp::VerificarBase();
        if (Base)
            Base();
    }
    void MostrarAvisoEspera(const QString& Texto) override
    {
        Pasos << QStringLiteral("espera:") + Texto;
        FAbierta = true;
    }
    void CerrarAvisoEspera() override
    {
        if (FAbierta)
            Pasos << QStringLiteral("cerrar");
        FAbierta = false;
    }

private:
    bool FAbierta = false;
};

class InitAppTest : public GuiTest {
protected:
    void SetUp() override
    {
        GuiTest::SetUp();
        Servicio->Pasos = &App.Pasos;
        SetCommandLine(Linea(kDesatendida));
    }
    TInitAppRegistro App;
};

// A touch login that answers as told.
struct LogueoTactilFalso : ILogueoDulanPresenter {
    QString Error;
    bool Exito = false;
    QStringList* Pasos = nullptr;
    void Logueo(int, const QString&, QString&, QString&, QString& Err, const TFinishedEvent&) override
    {
        *Pasos << QStringLiteral("tactil");
        Err = Error;
    }
    bool SuccessfulLog() const override { return Exito; }
    void DesactivarVista() override {}
};

}  // namespace

TEST(VentanasEspera, SoloLaLlamadaDesatendidaDeOchoArgumentosLasOculta)
{
    const struct {
        QStringList parametros;
        bool muestra;
    } casos[] = {
        {{"XXX", "XXX", "u", "e", "3054", "a", "b", "c"}, false},
        {{"xxx", "XxX", "u", "e", "3054", "a", "b", "c"}, false},
        {{"XXX", "XXX", "u", "e", "3054", "a", "b"}, true},            // 7
        {{"XXX", "XXX", "u", "e", "3054", "a", "b", "c", "d"}, true},  // 9
        {{"XXX", "XX", "u", "e", "3054", "a", "b", "c"}, true},
        {{"YYY", "XXX", "u", "e", "3054", "a", "b", "c"}, true},
        {{}, true},
    };
    for (const auto& c : casos)
        EXPECT_EQ(MostrarVentanasEspera(c.parametros), c.muestra) << c.parametros.join(u' ').toStdString();

    SetCommandLine(Linea(kDesatendida));
    EXPECT_FALSE(MostrarVentanasEspera());
    SetCommandLine({});
}

TEST(VentanasEspera, MenusDelLogueoTactil)
{
    for (const char* id : {"1764", "2062", "1765", "2564"})
        EXPECT_TRUE(EsMenuLogueoTactil(QString::fromLatin1(id)));
    for (const char* id : {"3054", " 1764", "1764 ", "01764", ""})
        EXPECT_FALSE(EsMenuLogueoTactil(QString::fromLatin1(id))) << id;
}

TEST_F(InitAppTest, ConVentanaPrincipalLosPasosVanEnOrdenYElBucleCorreUnaVez)
{
    App.Inicializar(1, QStringLiteral("Administración de documentos electrónicos"), QStringLiteral("3054"), true);
    EXPECT_EQ(App.Pasos, (QStringList{"0", "logon", "base", "1", "3", "4", "2"}));
    EXPECT_EQ(Aplicacion().Title(), QStringLiteral("Administración de documentos electrónicos"));
    EXPECT_EQ(Inicializacion().Logueo().IdMenu, QStringLiteral("3054"));
    EXPECT_TRUE(Mensajes->Cajas.isEmpty());
    // Slot 2 cleared the handlers the start-up installed.
    EXPECT_FALSE(Aplicacion().OnException);
    EXPECT_FALSE(Aplicacion().OnHelp);
}

TEST_F(InitAppTest, SinVentanaPrincipalNoHayBucle)
{
    App.Inicializar(1, QStringLiteral("Registro de Ventas consolidado"), QStringLiteral("3162"), false);
    EXPECT_EQ(App.Pasos, (QStringList{"0", "logon", "base", "1", "3", "2"}));
}

TEST_F(InitAppTest, LasVentanasDeEsperaRodeanElLogueoYLaCarga)
{
    SetCommandLine(Linea({"a", "b", "juan", "EMP01", "3054"}));
    App.Inicializar(1, QStringLiteral("Título con Provincia"), QStringLiteral("3054"), true);
    EXPECT_EQ(App.Pasos, (QStringList{"0", "espera:Aguarde un momento...", "logon", "cerrar",
                                      "espera:Título con Región", "base", "1", "3", "cerrar", "4", "2"}));
}

TEST_F(InitAppTest, LogueoFallidoMuestraUnaCajaYElCanceladoNinguna)
{
    const struct {
        bool acepta;
        int estado;
        int cajas;
    } casos[] = {
        {false, 12, 0},  // cancelled by the user
        {false, 1, 1},   // refused: its text, once
        {true, 2, 0},    // accepted with another state: no text
    };
    for (const auto& c : casos) {
        TInitAppRegistro app;
        Servicio->Pasos = &app.Pasos;
        Servicio->Acepta = c.acepta;
        Servicio->Estado = c.estado;
        Mensajes->Cajas.clear();
        app.Inicializar(1, QStringLiteral("T"), QStringLiteral("3054"), true);
        EXPECT_EQ(app.Pasos, (QStringList{"0", "logon", "2"})) << c.estado;
        ASSERT_EQ(Mensajes->Cajas.size(), c.cajas) << c.estado;
        if (c.cajas) {
            EXPECT_EQ(Mensajes->Cajas[0].Flags & 0xFF, 16);
            EXPECT_EQ(Mensajes->Cajas[0].Titulo, QString());
            EXPECT_FALSE(Mensajes->Cajas[0].Texto.trimmed().isEmpty());
        }
        LiberarInicializacion();
    }
}

TEST_F(InitAppTest, ElLogueoTactilReemplazaAlDirectoYSuCancelacionEsSilenciosa)
{
    SetFabricaLogueoDulan([this] {
        auto p = std::make_unique<LogueoTactilFalso>();
        p->Error = QStringLiteral("Cancelo");
        p->Pasos = &App.Pasos;
        return p;
    });
    App.Inicializar(1, QStringLiteral("T"), QStringLiteral("1764"), true);
    EXPECT_EQ(App.Pasos, (QStringList{"0", "tactil", "2"}));
    EXPECT_EQ(Servicio->LogOns, 0);
    EXPECT_TRUE(Mensajes->Cajas.isEmpty());
}

TEST_F(InitAppTest, ElLogueoTactilFallidoPasaAlDirecto)
{
    SetFabricaLogueoDulan([this] {
        auto p = std::make_unique<LogueoTactilFalso>();
        p->Error = QStringLiteral("Sin pantalla táctil");
        p->Pasos = &App.Pasos;
        return p;
    });
    App.Inicializar(1, QStringLiteral("T"), QStringLiteral("2062"), true);
    EXPECT_EQ(App.Pasos, (QStringList{"0", "tactil", "logon", "base", "1", "3", "4", "2"}));
}

TEST_F(InitAppTest, UnaBaseInalcanzableMuestraElErrorYNoCreaLaVentana)
{
    App.Base = [] { throw Exception(QStringLiteral("No se pudo abrir la tabla Version")); };
    App.Inicializar(1, QStringLiteral("Título"), QStringLiteral("3054"), true);
    EXPECT_EQ(App.Pasos, (QStringList{"0", "logon", "base"}));
    ASSERT_EQ(Mensajes->Cajas.size(), 1);
    EXPECT_EQ(Mensajes->Cajas[0].Titulo, QStringLiteral("Título"));
    EXPECT_EQ(Mensajes->Cajas[0].Flags & 0xFF, 0);
    EXPECT_FALSE(Aplicacion().Terminated());
}

TEST_F(InitAppTest, UnaConexionPerdidaMuestraElAvisoFijoYTerminaElProceso)
{
    App.Base = [] {
        throw EOleException(QStringLiteral("Connection failure"), 3709, QStringLiteral("ADODB.Connection"));
    };
    App.Inicializar(1, QStringLiteral("Título"), QStringLiteral("3054"), false);
    EXPECT_EQ(App.Pasos, (QStringList{"0", "logon", "base"}));
    ASSERT_EQ(Mensajes->Cajas.size(), 1);
    // Without a window (as the tests run) nobody presses OK: the text says the database failed, without the driver's.
    EXPECT_EQ(Mensajes->Cajas[0].Texto, ModoDesatendido() ? MensajeConexionPerdidaDesatendido : MensajeConexionPerdida);
    EXPECT_FALSE(MensajeConexionPerdidaDesatendido.contains(QStringLiteral("Pulse OK")));
    EXPECT_FALSE(Mensajes->Cajas[0].Texto.contains(QStringLiteral("Connection failure")));
    EXPECT_TRUE(Aplicacion().Terminated());
    EXPECT_EQ(Aplicacion().ExitCode(), 1);
}

TEST_F(InitAppTest, ConDebugDulanNoSeAbreLaTablaNiSeCreaLaConexion)
{
    App.BaseReal = true;
    TRegistry registro(HKEY_LOCAL_MACHINE);
    ASSERT_TRUE(registro.OpenKey(RegKeyLlaves, true));
    registro.WriteString(QStringLiteral("DebugDulan"), QStringLiteral("S"));
    App.Inicializar(1, QStringLiteral("T"), QStringLiteral("3054"), false);
    EXPECT_EQ(App.Pasos, (QStringList{"0", "logon", "base", "1", "3", "2"}));
    EXPECT_FALSE(Inicializacion().TieneDbConnection());

    // Without it the company connection is needed: with no database configured the start-up stops with a message.
    registro.DeleteValue(QStringLiteral("DebugDulan"));
    TInitAppRegistro otra;
    otra.BaseReal = true;
    Servicio->Pasos = &otra.Pasos;
    otra.Inicializar(1, QStringLiteral("T"), QStringLiteral("3054"), false);
    EXPECT_EQ(otra.Pasos, (QStringList{"0", "logon", "base"}));
    EXPECT_EQ(Mensajes->Cajas.size(), 1);
}

// --- Enter as Tab -----------------------------------------------------------------------------------------------------

TEST(EnterPorTab, TablaDeDecision)
{
    using A = TAccionEnter;
    const struct {
        TControlEnter control;
        A accion;
    } casos[] = {
        {{"TEdit", true, "TfrmOvalin", {"TfrmOvalin"}, false, false}, A::PublicarTab},
        {{"TEdit", false, "", {}, false, false}, A::PublicarTab},
        {{"TMemo", true, "TfrmOvalin", {}, false, false}, A::Ignorar},
        {{"TMemoJw", true, "TfrmOvalin", {}, false, false}, A::Ignorar},
        {{"TButton", true, "TfrmOvalin", {}, false, false}, A::Ignorar},
        {{"TSpeedButtonJw", true, "TfrmOvalin", {}, false, false}, A::Ignorar},
        {{"TListView", true, "TfrmOvalin", {}, false, false}, A::Ignorar},
        {{"TcxRichInnerEdit", true, "TfrmOvalin", {}, false, false}, A::Ignorar},
        {{"TEdit", true, "TfrmDateTimeDlg", {}, false, false}, A::Ignorar},
        {{"TEdit", true, "TfrmPrntDestDlgJw", {}, false, false}, A::Ignorar},
        {{"TEdit", true, "TFRMDATETIMEDLG", {}, false, false}, A::PublicarTab},  // owner compared exactly
        {{"TcxGrid", true, "TfrmOvalin", {}, false, false}, A::Ignorar},
        {{"TEdit", true, "TfrmOvalin", {"TPanel", "TcxGrid", "TfrmOvalin"}, false, false}, A::Ignorar},
        {{"TDBGridInplaceEditJW", true, "TfrmOvalin", {}, true, false}, A::EnviarTab},
        {{"TDBGridInplaceEditJW", true, "TfrmOvalin", {}, false, false}, A::PublicarTab},
        {{"TdxInplaceDBTreeListPickEdit", true, "TfrmOvalin", {}, true, false}, A::EnviarTab},
        {{"TdxInplaceDBTreeListLookupEdit", true, "TfrmOvalin", {}, true, false}, A::EnviarTab},
        {{"TEdit", true, "TQuickFinder", {}, false, true}, A::PublicarTab},
        {{"TEdit", true, "TQuickFinder", {}, false, false}, A::Ignorar},
        {{"TComboBox", true, "TQuickFinder", {}, false, true}, A::Ignorar},
        // In a file, print, colour or font dialog Enter confirms, whatever the control.
        {{"TEdit", true, "QFileDialog", {"QFileDialog"}, false, false, true}, A::Ignorar},
        {{"TComboBox", true, "QFileDialog", {"QFileDialog"}, false, false, true}, A::Ignorar},
        // A menu, a menu bar or what lies in a popup (a combo's list, a completer, a calendar) chooses with Enter.
        {{"TPopupMenu", true, "TPopupMenu", {}, false, false, false, true}, A::Ignorar},
        {{"QComboBoxListView", true, "QComboBoxPrivateContainer", {}, false, false, false, true}, A::Ignorar},
        {{"TEdit", true, "TfrmOvalin", {}, false, false, false, true}, A::Ignorar},
    };
    for (const auto& c : casos)
        EXPECT_EQ(DecidirEnterPorTab(c.control), c.accion)
            << c.control.Clase.toStdString() << " / " << c.control.ClaseDueno.toStdString();
}

TEST_F(GuiTest, EnterEnElNombreDeUnDialogoDeArchivoGuarda)
{
    // Enter-as-Tab on, as the program runs: Enter in the name field of a save dialog saves, as its button does.
    Entorno().EnterPorTab = true;
    Aplicacion().OnMessage = &TInitApp::OnMsgTabTranslate;
    QTemporaryDir carpeta;
    QFileDialog d(nullptr, QStringLiteral("Guardar"), carpeta.path());
    d.setOption(QFileDialog::DontUseNativeDialog);
    d.setAcceptMode(QFileDialog::AcceptSave);
    d.show();
    QApplication::setActiveWindow(&d);
    auto* nombre = d.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    ASSERT_NE(nombre, nullptr);
    nombre->setFocus();
    nombre->setText(QStringLiteral("listado.txt"));
    QKeyEvent tecla(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(nombre, &tecla);
    QApplication::processEvents();
    EXPECT_EQ(d.result(), int(QDialog::Accepted));
    EXPECT_FALSE(d.isVisible());
    EXPECT_EQ(d.selectedFiles(), QStringList{carpeta.filePath(QStringLiteral("listado.txt"))});
    Aplicacion().OnMessage = {};
}

// Enter-as-Tab on: Enter in an open list chooses its row and closes it (a combo's list, then moving on; a completer's
// list), the keys reaching them as a user's do, through the window; a quick search box with text keeps its Enter,
// empty it moves on; in a dialog with a default button Enter presses it.
TEST_F(GuiTest, EnterEligeEnLasListasAbiertasYEnLosBuscadores)
{
    Entorno().EnterPorTab = true;
    Aplicacion().OnMessage = &TInitApp::OnMsgTabTranslate;
    QWidget form;
    auto layout = new QVBoxLayout(&form);
    auto combo = new QComboBox(&form);
    combo->addItems({QStringLiteral("Factura"), QStringLiteral("Boleta"), QStringLiteral("Guía")});
    auto conCompletador = new QLineEdit(&form);
    conCompletador->setCompleter(
        new QCompleter(QStringList{QStringLiteral("Ñuñoa"), QStringLiteral("Ñiquén")}, conCompletador));
    auto buscador = new QLineEdit(&form);
    buscador->setProperty(kPropiedadBuscadorRapido, true);
    int buscados = 0;
    QObject::connect(buscador, &QLineEdit::returnPressed, &form, [&] { ++buscados; });
    auto ultima = new QLineEdit(&form);
    for (QWidget* w : std::initializer_list<QWidget*>{combo, conCompletador, buscador, ultima})
        layout->addWidget(w);
    form.show();
    form.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    const auto tecla = [&](Qt::Key k, Qt::KeyboardModifiers m = Qt::NoModifier) {
        QTest::keyClick(form.windowHandle(), k, m);
        QApplication::processEvents();
    };

    combo->setFocus();
    tecla(Qt::Key_Down, Qt::AltModifier);
    ASSERT_TRUE(combo->view()->isVisible());
    tecla(Qt::Key_Down);
    tecla(Qt::Key_Return);
    EXPECT_FALSE(combo->view()->isVisible());
    EXPECT_EQ(combo->currentText(), QStringLiteral("Boleta"));
    // The list closed keeping the row it showed, and the combo moved on as Enter does there.
    EXPECT_EQ(QApplication::focusWidget(), conCompletador);

    conCompletador->setFocus();
    QTest::keyClicks(conCompletador, QStringLiteral("Ñu"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return conCompletador->completer()->popup()->isVisible(); }));
    tecla(Qt::Key_Down);
    tecla(Qt::Key_Return);
    EXPECT_FALSE(conCompletador->completer()->popup()->isVisible());
    EXPECT_EQ(conCompletador->text(), QStringLiteral("Ñuñoa"));

    buscador->setFocus();
    QTest::keyClicks(buscador, QStringLiteral("bol"));
    tecla(Qt::Key_Return);
    EXPECT_EQ(buscados, 1);
    EXPECT_EQ(QApplication::focusWidget(), buscador);
    buscador->clear();
    tecla(Qt::Key_Return);
    EXPECT_EQ(QApplication::focusWidget(), ultima);

    QDialog dialogo;
    auto capa = new QVBoxLayout(&dialogo);
    auto nombre = new QLineEdit(&dialogo);
    auto aceptar = new QPushButton(QStringLiteral("Aceptar"), &dialogo);
    aceptar->setDefault(true);
    capa->addWidget(nombre);
    capa->addWidget(aceptar);
    QObject::connect(aceptar, &QPushButton::clicked, &dialogo, &QDialog::accept);
    dialogo.show();
    dialogo.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialogo));
    nombre->setFocus();
    QTest::keyClick(dialogo.windowHandle(), Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_EQ(dialogo.result(), int(QDialog::Accepted));
    Aplicacion().OnMessage = {};
}

TEST_F(GuiTest, EnterEnUnaLineaPasaAlSiguienteYEnUnMemoNo)
{
    Entorno().EnterPorTab = true;
    Aplicacion().OnMessage = &TInitApp::OnMsgTabTranslate;
    QWidget form;
    auto layout = new QVBoxLayout(&form);
    auto primera = new QLineEdit(&form);
    auto memo = new QPlainTextEdit(&form);
    auto ultima = new QLineEdit(&form);
    layout->addWidget(primera);
    layout->addWidget(memo);
    layout->addWidget(ultima);
    form.show();
    QApplication::setActiveWindow(&form);
    primera->setFocus();
    QApplication::processEvents();
    ASSERT_EQ(QApplication::focusWidget(), primera);

    const auto enter = [](QWidget* w) {
        QKeyEvent tecla(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QApplication::sendEvent(w, &tecla);
        QApplication::processEvents();
    };
    enter(primera);
    EXPECT_EQ(QApplication::focusWidget(), memo);
    enter(memo);
    EXPECT_EQ(QApplication::focusWidget(), memo);
    EXPECT_EQ(memo->toPlainText(), QStringLiteral("\n"));

    // With Enter-as-Tab off, Enter stays in the line.
    ultima->setFocus();
    Inicializacion().EnterPorTab = false;
    enter(ultima);
    EXPECT_EQ(QApplication::focusWidget(), ultima);
    Aplicacion().OnMessage = {};
}
