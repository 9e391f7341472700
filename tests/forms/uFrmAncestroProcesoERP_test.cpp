// The process form offscreen: its action table and menus, first and prior after going to the first record, a
// failing hook of Aceptar, Salir and Escape in edit mode, a control that keeps the focus, the delete question, the
// enabled hooks, the master dataset's default steps, and the bars' layout file.

#include "FormsPrueba.h"

#include "controls/UCWMaskEdit.h"
#include "forms/uFrmAncestroProcesoERP.h"
#include "foundation/uQxWriteToLog.h"
#include "gui/UInitApplication.h"
#include "gui/uAplicacion.h"
#include "gui/uModalesEncima.h"
#include "platform/dataset/MemData.h"
#include "platform/rtl/Exceptions.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <QIntValidator>
#include <QLayout>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QTemporaryDir>
#include <QToolBar>
#include <QVBoxLayout>
#include <QWindow>
#include <QtTest/QTest>

namespace {

class TfrmProcesoPrueba : public TfrmAncestroProcesoERP {
public:
    // The layout file is the form's from its creation on, as a descendant's own folder would be.
    explicit TfrmProcesoPrueba(QWidget* aOwner, const QString& aBarras = {}) : TfrmAncestroProcesoERP(aOwner)
    {
        ArchivoBarras = aBarras;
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
        std::unique_ptr<TfrmProcesoPrueba> f(TfrmAncestroInicialERP::Crear<TfrmProcesoPrueba>(nullptr, aBarras));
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
    // Through the action the failure is shown, not raised, and logged on one failure line (the window named on a
    // detail line).
    f->actAceptar->trigger();
    EXPECT_EQ(Mensajes->Cajas.size(), 1);
    EXPECT_TRUE(f->EnModoEdicion());
    QString log;
    for (QDirIterator it(qEnvironmentVariable("OVLN_ROOT"), {QStringLiteral("*.log")}, QDir::Files,
                         QDirIterator::Subdirectories);
         it.hasNext();) {
        QFile archivo(it.next());
        if (archivo.open(QIODevice::ReadOnly))
            log += QString::fromLatin1(archivo.readAll());
    }
    QStringList fallas;
    for (const QString& l : log.split(u'\n'))
        if (l.contains(QStringLiteral("#FALLA")) && l.contains(QStringLiteral("Falta el cliente")))
            fallas << l;
    EXPECT_EQ(fallas.size(), 1) << log.toStdString();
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

// A key the window lists acts with the focus in an edit, before the edit's own use of it: Ctrl+A is "Aceptar", not the
// edit's select-all. While "Aceptar" is disabled (not editing) the key is the edit's again.
TEST_F(FrmProcesoTest, LaTeclaDeLaVentanaGanaEnUnaEdicion)
{
    auto f = Abrir();
    f->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(f.get()));
    f->edit->setFocus();
    QTest::keyClicks(f->edit, QStringLiteral("12"));
    f->ActualizarAcciones();
    ASSERT_FALSE(f->actAceptar->isEnabled());
    QTest::keyClick(f->windowHandle(), Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(f->edit->selectedText(), QStringLiteral("12"));
    EXPECT_EQ(f->aceptados, 0);
    f->actNuevo->trigger();
    f->ActualizarAcciones();
    f->edit->setFocus();
    f->edit->deselect();
    ASSERT_TRUE(f->actAceptar->isEnabled());
    QTest::keyClick(f->windowHandle(), Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(f->aceptados, 1);
    EXPECT_EQ(f->edit->selectedText(), QString());
    EXPECT_TRUE(f->edit->hasFocus());
    EXPECT_EQ(f->edit->text(), QStringLiteral("12"));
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
    // The layout is read when the form is made: showing it again keeps what the user changed since.
    g->BarraUtiles()->show();
    g->hide();
    ASSERT_TRUE(g->Mostrar());
    EXPECT_FALSE(g->BarraUtiles()->isHidden());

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
            n += l.contains(QStringLiteral("Tiempos")) && l.contains(QStringLiteral("Nuevo (actNuevo) "));
        return n;
    };
    // The update pass comes when the application is about to wait for events: the loop runs until it has come (a
    // loaded machine may keep the loop busy past a short wait), then once more, and no second pass comes.
    const auto esperar = [] {
        QEventLoop bucle;
        QTimer::singleShot(150, &bucle, &QEventLoop::quit);
        bucle.exec();
    };
    EXPECT_EQ(tiempos(), 0);
    QElapsedTimer reloj;
    reloj.start();
    while (tiempos() == 0 && reloj.elapsed() < 60000)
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

namespace {

// A process form with nothing of its own: the standard actions on no master dataset (or on DstMaestro).
class TfrmProcesoSimple : public TfrmAncestroProcesoERP {
public:
    explicit TfrmProcesoSimple(QWidget* aOwner) : TfrmAncestroProcesoERP(aOwner)
    {
        edit = new QLineEdit(this);
        setCentralWidget(edit);
    }
    QLineEdit* edit;
    // A hook answering false for the action named here.
    QString negado;
    QStringList pasos;

protected:
    bool NuevoHabilitado() override
    {
        return negado != QLatin1String("actNuevo") && TfrmAncestroProcesoERP::NuevoHabilitado();
    }
    bool EliminarHabilitado() override
    {
        return negado != QLatin1String("actEliminar") && TfrmAncestroProcesoERP::EliminarHabilitado();
    }
    bool BuscarHabilitado() override
    {
        return negado != QLatin1String("actBuscar") && TfrmAncestroProcesoERP::BuscarHabilitado();
    }
    bool PrimeroHabilitado() override
    {
        return negado != QLatin1String("actFirst") && TfrmAncestroProcesoERP::PrimeroHabilitado();
    }
    bool AnteriorHabilitado() override
    {
        return negado != QLatin1String("actPrior") && TfrmAncestroProcesoERP::AnteriorHabilitado();
    }
    bool SiguienteHabilitado() override
    {
        return negado != QLatin1String("actNext") && TfrmAncestroProcesoERP::SiguienteHabilitado();
    }
    bool UltimoHabilitado() override
    {
        return negado != QLatin1String("actLast") && TfrmAncestroProcesoERP::UltimoHabilitado();
    }
    bool EditarHabilitado() override
    {
        return negado != QLatin1String("actEditar") && TfrmAncestroProcesoERP::EditarHabilitado();
    }
    bool AceptarHabilitado() override
    {
        return negado != QLatin1String("ActAceptar") && TfrmAncestroProcesoERP::AceptarHabilitado();
    }
    bool CancelarHabilitado() override
    {
        return negado != QLatin1String("actCancelar") && TfrmAncestroProcesoERP::CancelarHabilitado();
    }
    void CambioModoEdicion(bool aEditando) override { pasos << QStringLiteral("CambioModoEdicion(%1)").arg(aEditando); }
    void AntesDeCancelar() override { pasos << QStringLiteral("AntesDeCancelar"); }
    void DespuesDeCancelar() override { pasos << QStringLiteral("DespuesDeCancelar"); }
};

// Answers every question with the given button.
struct TRespuesta : IServicioMensajes {
    int Respuesta = 6;
    QList<TCajaMensaje> Cajas;
    int Mostrar(const TCajaMensaje& aCaja) override
    {
        Cajas << aCaja;
        return Respuesta;
    }
};

QStringList Textos(const QList<QAction*>& aAcciones)
{
    QStringList t;
    for (const QAction* a : aAcciones)
        t << (a->isSeparator() ? QStringLiteral("-") : a->text());
    return t;
}

// What a toolbar shows: its actions that show, "-" for a separator.
QString VistaBarra(const QToolBar* aBarra)
{
    QStringList t;
    for (const QAction* a : aBarra->actions())
        if (a->isVisible())
            t << (a->isSeparator() ? QStringLiteral("-") : a->text());
    return t.join(u',');
}

std::unique_ptr<TfrmProcesoSimple> AbrirSimple()
{
    std::unique_ptr<TfrmProcesoSimple> f(TfrmAncestroInicialERP::Crear<TfrmProcesoSimple>(nullptr));
    f->Mostrar();
    QApplication::setActiveWindow(f.get());
    return f;
}

}  // namespace

TEST_F(FrmProcesoTest, TablaDeAcciones)
{
    auto f = AbrirSimple();
    struct Fila {
        const char* nombre;
        const char* caption;
        const char* hint;
        const char* atajo;
        bool visible;
        bool fuera;   // enabled out of edit mode
        bool dentro;  // enabled in edit mode
    };
    const Fila filas[] = {
        {"ActAceptar", "Aceptar", "Aceptar", "Ctrl+A", true, false, true},
        {"actCancelar", "Cancelar", "Cancelar", "Ctrl+L", true, false, true},
        {"actEliminar", "Eliminar", "Eliminar", "Ctrl+E", true, true, false},
        {"actBuscar", "Buscar", "Buscar", "Ctrl+B", true, true, false},
        {"actNuevo", "Nuevo", "Nuevo", "Ctrl+N", true, true, false},
        {"actFirst", "Primer registro", "Primer registro", "Ctrl+F9", true, true, false},
        {"actPrior", "Registro anterior", "Registro anterior", "Ctrl+F10", true, true, false},
        {"actNext", "Siguiente registro", "Siguiente registro", "Ctrl+F11", true, true, false},
        {"actLast", "Último registro", "Último registro", "Ctrl+F12", true, true, false},
        {"actSalir", "Salir", "Salir", "Alt+F4", true, true, true},
        {"actImprimir", "Imprimir", "Imprimir", "Ctrl+I", false, true, false},
        {"actActualizar", "Actualizar", "Actualizar datos", "F5", true, true, false},
        {"actEditar", "Editar", "Editar", "", false, true, false},
        {"actConfigurarTeclas", "Configurar teclas", "Configurar teclas de acceso rápido.", "Ctrl+F1", true, true,
         true},
        {"actSiguienteCampo", "Siguiente campo", "Siguiente campo", "F12", true, true, true},
        {"ActOnScreenKeyboard", "Teclado alfanumérico", "Teclado alfanumérico", "", true, true, true},
        {"ActOnScreenNumPad", "Teclado numérico", "Teclado numérico", "", true, true, true},
        {"ActPopUp", "Menú", "Menú", "", true, true, true},
        {"actAyuda", "A&yuda", "Ayuda", "F1", true, true, true},
    };
    for (const Fila& r : filas) {
        SCOPED_TRACE(r.nombre);
        auto* a = f->findChild<QAction*>(QString::fromLatin1(r.nombre));
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(a->text(), QString::fromUtf8(r.caption));
        EXPECT_EQ(a->statusTip(), QString::fromUtf8(r.hint));
        EXPECT_EQ(a->shortcut().toString(QKeySequence::PortableText), QString::fromLatin1(r.atajo));
        EXPECT_EQ(a->isVisible(), r.visible);
        // (A hidden action is disabled too: shown, its own rule shows.)
        a->setVisible(true);
    }
    for (const bool edicion : {false, true}) {
        f->SetModoEdit(edicion);
        f->ActualizarAcciones();
        for (const Fila& r : filas)
            EXPECT_EQ(f->findChild<QAction*>(QString::fromLatin1(r.nombre))->isEnabled(), edicion ? r.dentro : r.fuera)
                << r.nombre << (edicion ? " en edición" : "");
    }
}

TEST_F(FrmProcesoTest, MenusYBarraDeLaParte)
{
    auto f = AbrirSimple();
    QStringList menus;
    for (QAction* m : f->menuBar()->actions())
        menus << m->text();
    EXPECT_EQ(menus, QStringList({"&Archivo", "&Ver", "&Configuración", "Ayuda"}));
    EXPECT_EQ(Textos(f->MenuArchivo()->actions()),
              QStringList({"Aceptar", "Cancelar", "Actualizar", "-", "Imprimir", "Salir"}));
    EXPECT_EQ(Textos(f->MenuVer()->actions()),
              QStringList({"Buscar", "Primer registro", "Registro anterior", "Siguiente registro", "Último registro",
                           "-", "Nuevo", "Eliminar", "-", "Menú", "Teclado numérico", "Teclado alfanumérico"}));
    EXPECT_EQ(Textos(f->MenuConfiguracion()->actions()), QStringList{"Configurar teclas"});
    EXPECT_EQ(Textos(f->MenuAyuda()->actions()), QStringList{"A&yuda"});
    EXPECT_EQ(Textos(f->BarraUtiles()->actions()), QStringList({"Aceptar",
                                                                "Cancelar",
                                                                "Actualizar",
                                                                "-",
                                                                "Nuevo",
                                                                "Eliminar",
                                                                "Editar",
                                                                "-",
                                                                "Buscar",
                                                                "Primer registro",
                                                                "Registro anterior",
                                                                "Siguiente registro",
                                                                "Último registro",
                                                                "-",
                                                                "Imprimir",
                                                                "-",
                                                                "Menú",
                                                                "Teclado numérico",
                                                                "Teclado alfanumérico",
                                                                "-",
                                                                "Configurar teclas",
                                                                "A&yuda",
                                                                "Salir"}));
    // Every toolbar action has its picture, in the large size.
    EXPECT_EQ(f->BarraUtiles()->iconSize(), QSize(32, 32));
    EXPECT_FALSE(f->actAceptar->icon().isNull());
    // "Ver" goes when nothing in it shows; "Configuración" with its only item.
    EXPECT_TRUE(f->actVerItemMenu->isVisible());
    f->OcultarAccionesABM();
    f->OcultarAccionesTeclado();
    f->OcultarPopUp();
    f->OcultarConfigurarTeclas();
    f->ActualizarAcciones();
    EXPECT_FALSE(f->actVerItemMenu->isVisible());
    EXPECT_FALSE(f->actConfigItemMenu->isVisible());
    for (QAction* a : {f->actAceptar, f->actCancelar, f->actBuscar, f->actEliminar, f->actNuevo, f->actFirst,
                       f->actPrior, f->actNext, f->actLast, f->ActOnScreenKeyboard, f->ActOnScreenNumPad, f->ActPopUp})
        EXPECT_FALSE(a->isVisible()) << a->objectName().toStdString();
    EXPECT_TRUE(f->actSalir->isVisible());
}

// Hiding groups of actions (as the windows do once the layout is loaded) never leaves the toolbar starting or ending
// with a separator, nor two in a row; showing them again brings their separators back.
TEST_F(FrmProcesoTest, BarraSinSeparadoresSobrantes)
{
    const auto enOrden = [](const QString& v) {
        return !v.startsWith(u'-') && !v.endsWith(u'-') && !v.contains(QStringLiteral("-,-"));
    };
    using Ocultar = void (TfrmAncestroProcesoERP::*)();
    const QList<QList<Ocultar>> casos = {
        {&TfrmAncestroProcesoERP::OcultarAccionesABM},
        {&TfrmAncestroProcesoERP::OcultarNavegacion, &TfrmAncestroProcesoERP::OcultarAccionesRegistro},
        {&TfrmAncestroProcesoERP::OcultarAccionesABM, &TfrmAncestroProcesoERP::OcultarAccionesTeclado,
         &TfrmAncestroProcesoERP::OcultarPopUp},
        {&TfrmAncestroProcesoERP::OcultarAccionesTeclado, &TfrmAncestroProcesoERP::OcultarPopUp,
         &TfrmAncestroProcesoERP::OcultarConfigurarTeclas},
    };
    for (qsizetype k = 0; k < casos.size(); ++k) {
        auto f = AbrirSimple();
        for (Ocultar o : casos[k])
            (f.get()->*o)();
        f->ActualizarAcciones();
        const QString vista = VistaBarra(f->BarraUtiles());
        EXPECT_TRUE(enOrden(vista)) << k << ": " << vista.toStdString();
    }

    auto f = AbrirSimple();
    for (QAction* a : f->BarraUtiles()->actions())
        if (!a->isSeparator() && a != f->actBuscar && a != f->actSalir)
            a->setVisible(false);
    EXPECT_EQ(VistaBarra(f->BarraUtiles()), QStringLiteral("Buscar,-,Salir"));
    // The bar as drawn: its first widget that shows is Buscar's button.
    QApplication::processEvents();
    QWidget* primero = nullptr;
    for (QAction* a : f->BarraUtiles()->actions())
        if (QWidget* w = f->BarraUtiles()->widgetForAction(a);
            w && w->isVisible() && (!primero || w->x() < primero->x()))
            primero = w;
    EXPECT_EQ(primero, f->BarraUtiles()->widgetForAction(f->actBuscar));
    f->actBuscar->setVisible(false);
    EXPECT_EQ(VistaBarra(f->BarraUtiles()), QStringLiteral("Salir"));
    f->actAceptar->setVisible(true);
    f->actNuevo->setVisible(true);
    EXPECT_EQ(VistaBarra(f->BarraUtiles()), QStringLiteral("Aceptar,-,Nuevo,-,Salir"));
    // An action added after a separator at the end, and one taken away.
    auto* extra = new QAction(QStringLiteral("Extra"), f.get());
    f->BarraUtiles()->addSeparator();
    f->BarraUtiles()->addAction(extra);
    EXPECT_EQ(VistaBarra(f->BarraUtiles()), QStringLiteral("Aceptar,-,Nuevo,-,Salir,-,Extra"));
    f->BarraUtiles()->removeAction(extra);
    EXPECT_EQ(VistaBarra(f->BarraUtiles()), QStringLiteral("Aceptar,-,Nuevo,-,Salir"));
}

TEST_F(FrmProcesoTest, EliminarPreguntaYNoNoCambiaNada)
{
    TMemData tabla;
    tabla.AddField<TIntegerField>(QStringLiteral("NUMERO"));
    tabla.Open();
    for (int i = 1; i <= 2; ++i) {
        tabla.Append();
        tabla.FieldByName(QStringLiteral("NUMERO"))->SetAsInteger(i);
        tabla.Post();
    }
    Aplicacion().SetTitle(QStringLiteral("Comprobantes electrónicos"));
    auto f = AbrirSimple();
    f->DstMaestro = &tabla;
    f->ActualizarAcciones();
    ASSERT_TRUE(f->actEliminar->isEnabled());
    // The unattended box answers No.
    f->actEliminar->trigger();
    ASSERT_EQ(Mensajes->Cajas.size(), 1);
    EXPECT_EQ(Mensajes->Cajas[0].Texto, QStringLiteral("¿Está seguro que quiere eliminar el registro?"));
    EXPECT_EQ(Mensajes->Cajas[0].Titulo, QStringLiteral("Eliminar"));
    EXPECT_EQ(Mensajes->Cajas[0].Flags & 0xF, 4);
    EXPECT_EQ(tabla.RecordCount(), 2);
    auto si = std::make_shared<TRespuesta>();
    SetServicioMensajes(si);
    f->actEliminar->trigger();
    EXPECT_EQ(tabla.RecordCount(), 1);
    EXPECT_EQ(f->ProfundidadEspera(), 0);

    // Nuevo appends to the master dataset and enters edit mode; Cancelar leaves it, through its hooks in order.
    f->actNuevo->trigger();
    EXPECT_EQ(tabla.State(), dsInsert);
    f->ActualizarAcciones();
    EXPECT_TRUE(f->actAceptar->isEnabled());
    f->pasos.clear();
    f->actCancelar->trigger();
    EXPECT_EQ(f->pasos, QStringList({"AntesDeCancelar", "DespuesDeCancelar", "CambioModoEdicion(0)"}));
    EXPECT_EQ(tabla.State(), dsBrowse);
    EXPECT_EQ(tabla.RecordCount(), 1);
    // A failure of a step is shown under the application's title.
    f->DstMaestro = nullptr;
    tabla.Close();
}

TEST_F(FrmProcesoTest, CadaHookHabilitadoGobiernaSuAccion)
{
    auto f = AbrirSimple();
    const QStringList fuera = {"actNuevo", "actEliminar", "actBuscar", "actFirst",
                               "actPrior", "actNext",     "actLast",   "actEditar"};
    const QStringList dentro = {"ActAceptar", "actCancelar"};
    f->actEditar->setVisible(true);
    for (const bool edicion : {false, true}) {
        const QStringList& grupo = edicion ? dentro : fuera;
        f->SetModoEdit(edicion);
        for (const QString& negado : grupo) {
            f->negado = negado;
            f->ActualizarAcciones();
            for (const QString& nombre : grupo)
                EXPECT_EQ(f->findChild<QAction*>(nombre)->isEnabled(), nombre != negado)
                    << negado.toStdString() << " / " << nombre.toStdString();
        }
    }
}

TEST_F(FrmProcesoTest, NavegacionSobreElMaestro)
{
    TMemData tabla;
    tabla.AddField<TIntegerField>(QStringLiteral("NUMERO"));
    tabla.Open();
    for (int i = 1; i <= 3; ++i) {
        tabla.Append();
        tabla.FieldByName(QStringLiteral("NUMERO"))->SetAsInteger(i);
        tabla.Post();
    }
    auto f = AbrirSimple();
    f->DstMaestro = &tabla;
    f->actFirst->trigger();
    EXPECT_EQ(tabla.FieldByName(QStringLiteral("NUMERO"))->AsInteger(), 1);
    f->ActualizarAcciones();
    EXPECT_FALSE(f->actPrior->isEnabled());
    f->actNext->trigger();
    EXPECT_EQ(tabla.FieldByName(QStringLiteral("NUMERO"))->AsInteger(), 2);
    f->actLast->trigger();
    EXPECT_EQ(tabla.FieldByName(QStringLiteral("NUMERO"))->AsInteger(), 3);
    f->ActualizarAcciones();
    EXPECT_FALSE(f->actNext->isEnabled());
    f->actPrior->trigger();
    EXPECT_EQ(tabla.FieldByName(QStringLiteral("NUMERO"))->AsInteger(), 2);
    EXPECT_EQ(f->ProfundidadEspera(), 0);
    f->DstMaestro = nullptr;
}

TEST_F(FrmProcesoTest, BarraSinLugarVuelveASuSitioYCreacionFallidaCierra)
{
    auto f = AbrirSimple();
    TListaEstadoBarras estado;
    f->GuardarEstadoBarras(estado);
    ASSERT_EQ(estado.size(), 1);
    EXPECT_EQ(estado[0].Nombre, QStringLiteral("Utiles"));
    // A layout that left the toolbar nowhere: it goes back to the top.
    f->removeToolBar(f->BarraUtiles());
    ASSERT_EQ(f->toolBarArea(f->BarraUtiles()), Qt::NoToolBarArea);
    f->RestaurarEstadoBarras(estado);
    EXPECT_EQ(f->toolBarArea(f->BarraUtiles()), Qt::TopToolBarArea);
    EXPECT_TRUE(f->BarraUtiles()->isVisible());
    TfrmAncestroInicialERP::LiberarEstadoBarras(estado);
    EXPECT_TRUE(estado.isEmpty());

    // A form whose creation failed closes as soon as it shows.
    std::unique_ptr<TfrmProcesoSimple> g(TfrmAncestroInicialERP::Crear<TfrmProcesoSimple>(nullptr));
    g->FcreateFail = true;
    EXPECT_FALSE(g->Mostrar());
    EXPECT_FALSE(g->isVisible());
}

namespace {

// Whether the bar painted while each action went in.
struct TEspiaBarra : QObject {
    QList<bool> Pintando;
    bool eventFilter(QObject* o, QEvent* e) override
    {
        if (e->type() == QEvent::ActionAdded)
            Pintando << static_cast<QWidget*>(o)->updatesEnabled();
        return false;
    }
};

}  // namespace

TEST_F(FrmProcesoTest, BotonesUtilesAlFinalDeLaBarraSinPintarAlAgregar)
{
    auto f = AbrirSimple();
    QToolBar* barra = f->BarraUtiles();
    TEspiaBarra espia;
    barra->installEventFilter(&espia);
    f->AgregarBotonesUtiles();
    EXPECT_EQ(espia.Pintando, QList<bool>(4, false));
    EXPECT_TRUE(barra->updatesEnabled());
    const QStringList textos = Textos(barra->actions());
    EXPECT_EQ(textos.mid(textos.size() - 5),
              QStringList({"A&yuda", "Menú", "Teclado numérico", "Teclado alfanumérico", "Salir"}));
    EXPECT_EQ(textos.count(QStringLiteral("Salir")), 1);
    // A form whose toolbar has another name: nothing is added anywhere.
    barra->setObjectName(QStringLiteral("Herramientas"));
    espia.Pintando.clear();
    f->AgregarBotonesUtiles();
    EXPECT_TRUE(espia.Pintando.isEmpty());
}

TEST_F(FrmProcesoTest, RestaurarBarrasReleeElArchivoYPoneLaBarraArriba)
{
    QTemporaryDir dir;
    const QString archivo = dir.filePath(QStringLiteral("Toolbar.ini"));
    {
        auto f = Abrir(archivo);
        f->addToolBar(Qt::LeftToolBarArea, f->BarraUtiles());
        f->close();
    }
    auto g = Abrir(archivo);
    ASSERT_EQ(g->toolBarArea(g->BarraUtiles()), Qt::LeftToolBarArea);
    // Changed since the file was read (hidden), and another bar at the top.
    g->BarraUtiles()->hide();
    QToolBar* otra = g->addToolBar(QStringLiteral("Otra"));
    otra->setObjectName(QStringLiteral("Otra"));
    otra->addAction(QStringLiteral("Uno"));
    g->RestaurarBarras();
    QApplication::processEvents();
    g->layout()->activate();
    EXPECT_TRUE(g->menuBar()->isVisible());
    EXPECT_EQ(g->toolBarArea(g->BarraUtiles()), Qt::TopToolBarArea);
    EXPECT_TRUE(g->BarraUtiles()->isVisible());  // as the file has it
    EXPECT_EQ(g->toolBarArea(otra), Qt::TopToolBarArea);
    // The toolbar on the first row by itself, the other bar on the row below.
    EXPECT_LT(g->BarraUtiles()->y(), otra->y());
    EXPECT_TRUE(g->toolBarBreak(otra));
}

// With Enter-as-Tab on, as the program runs, Enter chooses in a menu opened from the keyboard: Alt+A, Up to "Salir"
// (the menu wraps round) and Return closes the window; Alt+A, Down to "Actualizar" and Return or the keypad's Enter
// runs it once and closes the menu.
TEST_F(FrmProcesoTest, EnterEligeEnElMenuAbiertoConElTeclado)
{
    Entorno().EnterPorTab = true;
    Aplicacion().OnMessage = &TInitApp::OnMsgTabTranslate;
    const auto abrirArchivo = [](TfrmProcesoPrueba& f) {
        QTest::keyClick(f.windowHandle(), Qt::Key_A, Qt::AltModifier);
        EXPECT_EQ(QApplication::activePopupWidget(), f.MenuArchivo());
        return f.MenuArchivo();
    };
    const auto hasta = [](TfrmProcesoPrueba& f, QMenu* menu, Qt::Key tecla, QAction* accion) {
        for (int i = 0; i < 10 && menu->activeAction() != accion; ++i)
            QTest::keyClick(f.windowHandle(), tecla);
        return menu->activeAction() == accion;
    };
    const struct {
        const char* nombre;
        Qt::Key tecla;
        Qt::KeyboardModifiers mods;
    } teclas[] = {{"Return", Qt::Key_Return, Qt::NoModifier},
                  {"Enter del teclado numérico", Qt::Key_Enter, Qt::KeypadModifier}};
    for (const auto& t : teclas) {
        auto f = Abrir();
        f->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(f.get()));
        f->edit->setFocus();
        int actualizados = 0;
        QObject::connect(f->actActualizar, &QAction::triggered, f.get(), [&] { ++actualizados; });
        QMenu* menu = abrirArchivo(*f);
        ASSERT_TRUE(hasta(*f, menu, Qt::Key_Down, f->actActualizar)) << t.nombre;
        QTest::keyClick(f->windowHandle(), t.tecla, t.mods);
        QApplication::processEvents();
        EXPECT_EQ(actualizados, 1) << t.nombre;
        EXPECT_EQ(QApplication::activePopupWidget(), nullptr) << t.nombre;
        EXPECT_FALSE(menu->isVisible()) << t.nombre;

        menu = abrirArchivo(*f);
        ASSERT_TRUE(hasta(*f, menu, Qt::Key_Up, f->actSalir)) << t.nombre;
        QTest::keyClick(f->windowHandle(), t.tecla, t.mods);
        QApplication::processEvents();
        EXPECT_FALSE(f->isVisible()) << t.nombre;
    }
    Aplicacion().OnMessage = {};
}

// A window opened from the main window, and the dialog it opens, each stand as the transient of their owner (a
// dialog-type platform window whose transient parent is the owner's), so a window manager keeps the book window above
// the main window while its dialog waits. Without one, activating the main window brings the dialog back over it, and
// closing each window gives the keyboard back to the window under it.
TEST_F(FrmProcesoTest, CadaVentanaSobreSuDuenoYElTecladoVuelveAlCerrar)
{
    InstalarModalesEncima();
    auto principal = Abrir();
    Aplicacion().SetMainForm(principal.get());
    principal->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(principal.get()));
    std::unique_ptr<TfrmProcesoPrueba> libro(TfrmAncestroInicialERP::Crear<TfrmProcesoPrueba>(principal.get()));
    std::unique_ptr<TfrmProcesoPrueba> dialogo(TfrmAncestroInicialERP::Crear<TfrmProcesoPrueba>(libro.get()));
    QWidget* activaConDialogo = nullptr;
    QWidget* activaTrasDialogo = nullptr;
    QTimer::singleShot(0, libro.get(), [&] {
        EXPECT_TRUE(QTest::qWaitForWindowActive(libro.get()));
        QTimer::singleShot(0, dialogo.get(), [&] {
            EXPECT_TRUE(QTest::qWaitForWindowActive(dialogo.get()));
            EXPECT_EQ(libro->windowHandle()->transientParent(), principal->windowHandle());
            EXPECT_EQ(dialogo->windowHandle()->transientParent(), libro->windowHandle());
            EXPECT_EQ(libro->windowHandle()->type(), Qt::Dialog);
            EXPECT_EQ(dialogo->windowHandle()->type(), Qt::Dialog);
            // The title-bar buttons the window had are kept.
            EXPECT_TRUE(libro->windowFlags() & Qt::WindowCloseButtonHint);
            EXPECT_TRUE(libro->windowFlags() & Qt::WindowMaximizeButtonHint);
            // The main window clicked: the dialog comes back over it.
            principal->activateWindow();
            EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == dialogo.get(); }));
            activaConDialogo = QApplication::activeWindow();
            dialogo->close();
        });
        dialogo->showModal();
        EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == libro.get(); }));
        activaTrasDialogo = QApplication::activeWindow();
        libro->close();
    });
    libro->showModal();
    EXPECT_EQ(activaConDialogo, dialogo.get());
    EXPECT_EQ(activaTrasDialogo, libro.get());
    EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == principal.get(); }));
    // The keyboard reaches the main window's edit again.
    EXPECT_TRUE(QTest::qWaitFor([&] { return principal->edit->hasFocus(); }));
    Aplicacion().SetMainForm(nullptr);
}

namespace {

// A window with a date edit whose "…" button opens the calendar, and a plain edit.
class TfrmConFecha : public TfrmAncestroProcesoERP {
public:
    explicit TfrmConFecha(QWidget* aOwner) : TfrmAncestroProcesoERP(aOwner)
    {
        auto* centro = new QWidget(this);
        auto* capa = new QVBoxLayout(centro);
        fecha = new TMaskEditJw(centro);
        fecha->SetLinkStyle(lsEllipsis);
        fecha->OnButtonClick = [this](QObject*) { ++calendarios; };
        otro = new QLineEdit(centro);
        capa->addWidget(fecha);
        capa->addWidget(otro);
        setCentralWidget(centro);
    }
    TMaskEditJw* fecha;
    QLineEdit* otro;
    int calendarios = 0;
};

}  // namespace

// The calendar opens from the keyboard, Enter-as-Tab on as the program runs: Ctrl+Enter in the date edit opens it
// once (as its "…" button does); in another control the key is not the window's. The window lists the key among its
// actions, as the shortcut dialog shows them.
TEST_F(FrmProcesoTest, CtrlEnterAbreElCalendarioYLaVentanaLoLista)
{
    Entorno().EnterPorTab = true;
    Aplicacion().OnMessage = &TInitApp::OnMsgTabTranslate;
    std::unique_ptr<TfrmConFecha> f(TfrmAncestroInicialERP::Crear<TfrmConFecha>(nullptr));
    f->Mostrar();
    f->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(f.get()));
    ASSERT_NE(f->actCalendario, nullptr);
    EXPECT_TRUE(f->ListasDeAcciones().value(0).contains(f->actCalendario));
    EXPECT_EQ(f->TextoShortcutAccion(*f->actCalendario), QStringLiteral("Abrir calendario (Ctrl+Enter) - "));
    f->fecha->setFocus();
    QApplication::processEvents();
    QTest::keyClick(f->windowHandle(), Qt::Key_Return, Qt::ControlModifier);
    QApplication::processEvents();
    EXPECT_EQ(f->calendarios, 1);
    EXPECT_TRUE(f->fecha->hasFocus());
    f->otro->setFocus();
    QApplication::processEvents();
    EXPECT_FALSE(f->actCalendario->isEnabled());
    QTest::keyClick(f->windowHandle(), Qt::Key_Return, Qt::ControlModifier);
    QApplication::processEvents();
    EXPECT_EQ(f->calendarios, 1);
    // A window without such an edit has no such action.
    auto g = Abrir();
    EXPECT_EQ(g->actCalendario, nullptr);
    Aplicacion().OnMessage = {};
}
