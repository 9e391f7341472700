// The automation and the unattended single send without a window: the command-line modes, the interval, a cycle's
// steps with their failures, the pop-up rules, the way back, and the single send's two roads with fakes of the data
// module.
#include "admin/uAutomatizacion.h"
#include "admin/uDTEComprobantesCLI.h"
#include "admin/uAdministraCompElectCL.h"

#include "foundation/uQxWriteToLog.h"
#include "platform/rtl/Exceptions.h"

#include <QDirIterator>
#include <QFile>

#include <gtest/gtest.h>

namespace {

QStringList Args(int n, const QString& sexto = QStringLiteral("x"))
{
    QStringList a;
    for (int i = 1; i <= n; ++i)
        a << (i == 6 ? sexto : QString::number(i));
    return a;
}

TEST(Automatizacion, CommandLineModes)
{
    EXPECT_TRUE(EsModoAutomatizacion(Args(6, QStringLiteral("automatizar"))));
    EXPECT_TRUE(EsModoAutomatizacion(Args(6, QStringLiteral("AUTOMATIZAR"))));
    EXPECT_FALSE(EsEnvioDTEOnLine(Args(6, QStringLiteral("AUTOMATIZAR"))));
    EXPECT_FALSE(EsModoAutomatizacion(Args(6, QStringLiteral("otra"))));  // the normal window
    EXPECT_FALSE(EsEnvioDTEOnLine(Args(6, QStringLiteral("otra"))));
    EXPECT_FALSE(EsModoAutomatizacion(Args(7, QStringLiteral("AUTOMATIZAR"))));
    EXPECT_TRUE(EsEnvioDTEOnLine(Args(7)));
    EXPECT_TRUE(EsEnvioDTEOnLine(Args(8)));
    EXPECT_FALSE(EsModoAutomatizacion(Args(5)));
}

TEST(Automatizacion, IntervalInMilliseconds)
{
    EXPECT_EQ(IntervaloAutomatizacion(QStringLiteral("00:00:30")), 30000);
    EXPECT_EQ(IntervaloAutomatizacion(QStringLiteral("01:02:03")), 3723000);
    EXPECT_EQ(IntervaloAutomatizacion(QStringLiteral("00:00:00")), 0);
    EXPECT_EQ(IntervaloAutomatizacion(QStringLiteral("00:01:05.75")), 65000);  // fractions ignored
    EXPECT_THROW(IntervaloAutomatizacion(QStringLiteral("cada rato")), Exception);
    EXPECT_THROW(IntervaloAutomatizacion(QStringLiteral("25:00:00")), Exception);
}

// Records every call in one list; the listings answer the rows set and the steps raise when told.
struct Fakes : IOperacionesAutomatizacion, ITemporizadorAutomatizacion, IVistaAutomatizacion {
    QStringList Pasos;
    int FilasSII = 1, FilasCLI = 1, FilasIMP = 1;
    bool FallaMail = false;
    bool Hubo = false;
    AutomationController* Controlador = nullptr;
    std::function<void()> DuranteImpresion;
    QList<TAvisoAutomatizacion> Avisos;
    QList<QStringList> Resultados;
    bool TimerActivo = false;
    int Intervalo = -1;

    void LimpiarResumen() override { Pasos << QStringLiteral("limpiar"); }
    int ConsultarPendientesSII(bool p, bool e, bool r) override
    {
        Pasos << QStringLiteral("listarSII %1%2%3").arg(p).arg(e).arg(r);
        return FilasSII;
    }
    void Enviar_Recibir_SII() override { Pasos << QStringLiteral("enviarSII"); }
    int ConsultarPendientesCLI() override
    {
        Pasos << QStringLiteral("listarCLI");
        return FilasCLI;
    }
    void Enviar_Recibir_CLI(bool recep) override
    {
        Pasos << QStringLiteral("enviarCLI %1").arg(recep);
        if (FallaMail)
            throw Exception(QStringLiteral("servidor de correo caído"));
        Fallas = FallasMail;
    }
    // The documents the mail run left undone, without raising.
    QStringList FallasMail;
    QStringList Fallas;
    QStringList TomarFallasDeLaCorrida() override { return std::exchange(Fallas, {}); }
    int ConsultarPendientesIMP() override
    {
        Pasos << QStringLiteral("listarIMP");
        return FilasIMP;
    }
    void ImprimirDocumentos() override
    {
        Pasos << QStringLiteral("imprimir");
        Hubo = true;
        if (DuranteImpresion)
            DuranteImpresion();
    }
    bool HuboProcesamiento() override { return Hubo; }
    QString DescripcionResumen() override { return QStringLiteral("Documentos impresos: 1"); }

    void Iniciar(int ms) override
    {
        TimerActivo = true;
        Intervalo = ms;
    }
    void Detener() override { TimerActivo = false; }

    void ActivarIcono(bool a) override { Pasos << QStringLiteral("icono %1").arg(a); }
    void SetHintIcono(const QString& h) override { Pasos << QStringLiteral("hint ") + h; }
    void HabilitarAbrir(bool h) override { Pasos << QStringLiteral("abrir %1").arg(h); }
    void OcultarAplicacion() override { Pasos << QStringLiteral("ocultar"); }
    void CerrarAvisos() override {}
    void MostrarAviso(const TAvisoAutomatizacion& a) override
    {
        Avisos << a;
        Pasos << QStringLiteral("aviso ") + a.De;
    }
    void RestaurarAplicacion() override
    {
        Pasos << QStringLiteral("restaurar");
        Controlador->Detener();  // the window's restore event
    }
    void VolverAVentana() override { Pasos << QStringLiteral("volver"); }
    void MostrarResultados(const QStringList& l) override { Resultados << l; }
    void ProcesarMensajes() override {}
    void RefrescarListas() override { Pasos << QStringLiteral("refrescar"); }
    // What the window keeps in view (its footer) and the icon's tip.
    QString Pie, Tip;
    void MostrarUltimoCiclo(const QString& Texto, const QString& Tip_) override
    {
        Pie = Texto;
        Tip = Tip_;
    }
};

struct Montaje {
    Fakes f;
    AutomationController c{f, f, f};
    explicit Montaje(const QString& intervalo = QStringLiteral("00:00:30"))
    {
        f.Controlador = &c;
        c.Ajustes = {true, intervalo, true, true, true, true};
    }
};

TEST(Automatizacion, StartTimerIconAndFirstPopUp)
{
    Montaje m;
    m.c.Iniciar();
    EXPECT_TRUE(m.f.TimerActivo);
    EXPECT_EQ(m.f.Intervalo, 30000);
    EXPECT_EQ(m.f.Pasos, (QStringList{"icono 1", "ocultar", "aviso Comenzará la automatización"}));
    EXPECT_EQ(m.f.Avisos.at(0), (TAvisoAutomatizacion{QStringLiteral("Administrador documentos electrónicos"),
                                                      QStringLiteral("Comenzará la automatización"), QString(), 6}));

    Montaje cero(QStringLiteral("00:00:00"));
    cero.c.Iniciar();
    EXPECT_FALSE(cero.f.TimerActivo);  // never started at 0
    cero.c.Ciclo();
    EXPECT_FALSE(cero.f.TimerActivo);  // nor after a cycle

    Montaje mala(QStringLiteral("xx"));
    EXPECT_THROW(mala.c.Iniciar(), Exception);
    EXPECT_FALSE(mala.f.TimerActivo);
    EXPECT_TRUE(mala.f.Pasos.isEmpty());
}

TEST(Automatizacion, CycleStepsAndTheirFlags)
{
    Montaje m;
    m.c.Iniciar();
    m.f.Pasos.clear();
    m.f.FilasCLI = 0;  // nothing to mail: the run does not start
    m.c.Ciclo();
    EXPECT_EQ(m.f.Pasos,
              (QStringList{"abrir 0", "hint Ejecutando Administrador de documentos electrónicos", "limpiar",
                           "listarSII 010", "enviarSII", "listarCLI", "listarIMP", "imprimir", "refrescar",
                           "hint Administrador de documentos electrónicos", "abrir 1", "aviso Resultados:"}));
    EXPECT_TRUE(m.f.TimerActivo);
    EXPECT_EQ(m.f.Avisos.last().Texto, QStringLiteral("Documentos impresos: 1"));
    EXPECT_EQ(m.f.Avisos.last().TimeOut, 6);
}

TEST(Automatizacion, EveryStepOffGivesNoPopUpAndNoLine)
{
    Montaje m;
    m.c.Ajustes.AutRecepSII = m.c.Ajustes.AutEnvioMail = m.c.Ajustes.AutImpresion = false;
    m.c.Iniciar();
    m.f.Avisos.clear();
    m.c.Ciclo();
    EXPECT_TRUE(m.f.Avisos.isEmpty());
    EXPECT_TRUE(m.c.Log_Automatizacion().isEmpty());
    EXPECT_TRUE(m.f.TimerActivo);
}

TEST(Automatizacion, FailingMailStepStillPrintsAndTheLineWaitsForTheWindow)
{
    Montaje m;
    m.f.FallaMail = true;
    m.c.Iniciar();
    m.f.Pasos.clear();
    m.c.Ciclo();
    EXPECT_TRUE(m.f.Pasos.contains(QStringLiteral("imprimir")));
    EXPECT_EQ(m.c.Log_Automatizacion(),
              QStringList{QStringLiteral("Ocurrió un error mientras se realizaba el envío de Mails a clientes.\r\n("
                                         "servidor de correo caído)")});
    EXPECT_TRUE(m.f.TimerActivo);
    EXPECT_TRUE(m.f.Pasos.contains(QStringLiteral("abrir 1")));
    EXPECT_EQ(m.f.Avisos.last().De, QStringLiteral("Resultados:"));  // the counters win over the log
    EXPECT_TRUE(m.f.Resultados.isEmpty());

    // Nothing processed: the log's pop-up.
    m.f.Hubo = false;
    m.f.FilasIMP = 0;
    m.c.Ciclo();
    EXPECT_EQ(m.f.Avisos.last(), (TAvisoAutomatizacion{QStringLiteral("Administrador documentos electrónicos"),
                                                       QStringLiteral("Hubo inconvenientes"),
                                                       QStringLiteral("Consúltelos maximizando la aplicación"), 3}));

    // The second cycle's failure, alike to the first's, is counted for its cycle and listed once.
    EXPECT_TRUE(m.c.UltimoCiclo().contains(QStringLiteral("inconvenientes: 1"))) << m.c.UltimoCiclo().toStdString();
    m.c.Abrir();  // back: the lines shown, icon and timer off
    ASSERT_EQ(m.f.Resultados.size(), 1);
    EXPECT_EQ(m.f.Resultados.at(0), m.c.Log_Automatizacion());
    EXPECT_EQ(m.f.Resultados.at(0).size(), 1);
    EXPECT_FALSE(m.f.TimerActivo);
    EXPECT_FALSE(m.c.Esperando());

    m.c.Iniciar();  // a new start empties the log
    EXPECT_TRUE(m.c.Log_Automatizacion().isEmpty());
}

// A document the mail run could not mail (a customer without an e-mail address) is a failure of the cycle, as a
// failing print or state query is: counted in the footer and the tip, listed in the window.
TEST(Automatizacion, AMailTheRunCouldNotSendIsAFailureOfTheCycle)
{
    Montaje m;
    m.c.Ajustes.AutRecepSII = m.c.Ajustes.AutImpresion = false;
    const QString linea = QStringLiteral("Factura electrónica - A0330100000081: ") +
                          TextoClienteSinCorreo(QStringLiteral("C00009"), QStringLiteral("Cliente Sin Correo"));
    m.f.FallasMail = {linea};
    m.c.Iniciar();
    m.c.Ciclo();
    EXPECT_TRUE(m.f.Pasos.contains(QStringLiteral("enviarCLI 1")));
    const QString esperado = LineaErrorAutomatizacion(ErrorAutomatizacionMail, linea);
    EXPECT_EQ(m.c.Log_Automatizacion(), QStringList{esperado});
    EXPECT_TRUE(m.f.Pie.contains(QStringLiteral("inconvenientes: 1"))) << m.f.Pie.toStdString();
    // A cycle that processed nothing and failed does not say it had nothing to do.
    EXPECT_EQ(TextoUltimoCiclo(QStringLiteral("10:11:12"), QString(), 1),
              QStringLiteral("Último ciclo automático (10:11:12): ningún documento procesado, inconvenientes: 1 (se "
                             "muestran al abrir la ventana)."));
    EXPECT_TRUE(m.f.Tip.contains(QStringLiteral("inconvenientes: 1"))) << m.f.Tip.toStdString();
    EXPECT_EQ(m.f.Avisos.last().De, QStringLiteral("Hubo inconvenientes"));
    m.c.Abrir();
    ASSERT_EQ(m.f.Resultados.size(), 1);
    EXPECT_EQ(m.f.Resultados.at(0), QStringList{esperado});
}

// The lines of the mail run: what was done (each of the run's own texts, TextosHechosCorridaCLI; the mail run's
// tests read the lines it writes through the same rule), and what was left undone.
TEST(Automatizacion, ResultLinesOfTheMailRun)
{
    const QString doc = QStringLiteral("Factura electrónica - A0330100000081: ");
    for (const QString& hecho : TextosHechosCorridaCLI())
        EXPECT_FALSE(FallaDeLaCorridaCLI(doc + hecho)) << hecho.toStdString();
    const QString fallas[] = {
        doc + TextoClienteSinCorreo(QStringLiteral("C00009"), QStringLiteral("Cliente Sin Correo")),
        doc + QStringLiteral("No se envió por mail: el servidor de correo rechazó la dirección x@example.com "
                             "(respuesta del servidor: \"550 no existe\")."),
        doc + QStringLiteral("No se pudo conectar con el servidor de correo."),
        QStringLiteral("No se pudieron generar los XML de envío a los clientes."),
        QStringLiteral("33 - Factura electrónica - A0330100000081 - Estado: El DTE tiene asociado un CAF vencido."),
    };
    for (const QString& linea : fallas)
        EXPECT_TRUE(FallaDeLaCorridaCLI(linea)) << linea.toStdString();
}

TEST(Automatizacion, DoubleClickDuringACycleComesBackAfterThePopUp)
{
    Montaje m;
    m.c.Iniciar();
    m.f.DuranteImpresion = [&] { m.c.DobleClick(); };
    m.f.Pasos.clear();
    m.c.Ciclo();
    const int aviso = m.f.Pasos.indexOf(QStringLiteral("aviso Resultados:"));
    const int restaurar = m.f.Pasos.indexOf(QStringLiteral("restaurar"));
    ASSERT_GE(aviso, 0);
    EXPECT_GT(restaurar, aviso);
    EXPECT_EQ(m.f.Pasos.count(QStringLiteral("restaurar")), 1);
    EXPECT_FALSE(m.f.TimerActivo);
    EXPECT_FALSE(m.c.DeboDetenerAutomatizacion());

    // Outside a cycle a double click comes back at once.
    Montaje n;
    n.c.Iniciar();
    n.c.DobleClick();
    EXPECT_FALSE(n.c.Esperando());
    EXPECT_TRUE(n.f.Pasos.contains(QStringLiteral("volver")));
}

// The single send's operations, recorded.
struct EnvioFalso : IOperacionesEnvioUnico {
    QStringList Pasos;
    bool OnLine = false;
    bool FallaListado = false;
    bool FallaImpresion = false;
    QString FallaEnvio;  // what the send raises, when set
    void Enviar_Recibir_SII(const QString& t, const QString& n) override
    {
        Pasos << "enviar " + t + " " + n;
        if (!FallaRegistrada.isEmpty()) {
            ManagedLog().Write(ltError, QStringLiteral("TdmDTEcl.Enviar: ") + FallaRegistrada);
            throw EFallaRegistrada(FallaRegistrada);
        }
        if (!FallaEnvio.isEmpty())
            throw Exception(FallaEnvio);
    }
    int ConsultarPendientesIMPEstadoEnviado(const QString& d, const QString& n) override
    {
        Pasos << "listarEnviado " + d + " " + n;
        if (FallaListado)
            throw Exception(QStringLiteral("la consulta falló"));
        return 1;
    }
    void ImprimirDocumentos() override
    {
        Pasos << "imprimir";
        if (FallaImpresion)
            throw Exception(QStringLiteral("sin impresora"));
    }
    void SetSoloGeneraXML(bool v) override { Pasos << QStringLiteral("soloXML %1").arg(v); }
    void SetImprimirBoleta(bool v) override { Pasos << QStringLiteral("imprimirBoleta %1").arg(v); }
    int ConsultarBoletas(const QString& d, const QString& n) override
    {
        Pasos << "listarBoletas " + d + " " + n;
        return 1;
    }
    bool GenerarXML(const QString& t, const QString& n) override
    {
        Pasos << "generar " + t + " " + n;
        if (FallaListado)
            throw Exception(QStringLiteral("No se puede generar el xml. sin folios"));
        return true;
    }
    bool TalonarioModalidadOnLine(const QString&, const QString&) override { return OnLine; }
    // What the send logs itself before it raises (the writer's line for a document it left out, the run's own
    // failure), as the data module's send does; the single send's operations then raise EFallaRegistrada with it.
    QString FallaRegistrada;
    bool Existe = true;
    bool ExisteDocumento(const QString&, const QString&) override { return Existe; }
};

QStringList Ocho(const QString& tipo)
{
    return {"XXX", "XXX", "DEMO", "DEMO", "3054", tipo == "39" ? "BOL" : "FAC", tipo, "A0001000000007"};
}

TEST(EnvioUnico, AuditLine)
{
    EXPECT_EQ(LineaParametrosEnvioUnico({"a", "b", "c"}), QStringLiteral("Parámetros = ||a|b|c"));
}

TEST(EnvioUnico, RoadsOfAnInvoiceAndAReceipt)
{
    struct Caso {
        const char* Nombre;
        QString Tipo;
        bool OnLine;
        QStringList Pasos;
    };
    const Caso casos[] = {
        {"factura: un envío y su impresión",
         "33",
         false,
         {"enviar FAC A0001000000007", "listarEnviado 33 A0001000000007", "imprimir"}},
        {"boleta fuera de línea: XML e impresión, nada enviado",
         "39",
         false,
         {"soloXML 1", "listarBoletas 39 A0001000000007", "generar BOL A0001000000007", "imprimirBoleta 1",
          "listarBoletas 39 A0001000000007", "imprimir"}},
        {"boleta en línea: además enviada",
         "39",
         true,
         {"soloXML 1", "listarBoletas 39 A0001000000007", "generar BOL A0001000000007", "imprimirBoleta 1",
          "listarBoletas 39 A0001000000007", "imprimir", "soloXML 0", "enviar BOL A0001000000007"}},
    };
    for (const Caso& c : casos) {
        EnvioFalso op;
        op.OnLine = c.OnLine;
        QStringList log;
        const TResultadoEnvioUnico r = EjecutarEnvioUnico(op, Ocho(c.Tipo), log);
        EXPECT_EQ(op.Pasos, c.Pasos) << c.Nombre;
        EXPECT_TRUE(r.Exito) << c.Nombre;
        EXPECT_TRUE(r.Impreso) << c.Nombre;
        EXPECT_TRUE(log.isEmpty()) << c.Nombre;
    }
}

TEST(EnvioUnico, FailuresAreCaughtAndLogged)
{
    {  // the print's failure: logged, the run ends well
        EnvioFalso op;
        op.FallaImpresion = true;
        QStringList log;
        const TResultadoEnvioUnico r = EjecutarEnvioUnico(op, Ocho("33"), log);
        EXPECT_TRUE(r.Exito);
        EXPECT_FALSE(r.Impreso);
        EXPECT_EQ(log, QStringList{QStringLiteral("Ocurrió un error mientras se realizaba la impresión de documentos "
                                                  "enviados al SII a clientes.\r\n(sin impresora)")});
    }
    {  // the XML's failure: nothing printed nor sent, the run failed
        EnvioFalso op;
        op.FallaListado = true;
        op.OnLine = true;
        QStringList log;
        const TResultadoEnvioUnico r = EjecutarEnvioUnico(op, Ocho("39"), log);
        EXPECT_FALSE(r.Exito);
        EXPECT_FALSE(op.Pasos.contains(QStringLiteral("imprimir")));
        EXPECT_EQ(log, QStringList{QStringLiteral("No se puede generar el xml. sin folios")});
    }
    for (const char* tipo : {"33", "39"}) {  // a document the company does not have: nothing done, the run failed
        SCOPED_TRACE(tipo);
        EnvioFalso op;
        op.Existe = false;
        QStringList log;
        const TResultadoEnvioUnico r = EjecutarEnvioUnico(op, Ocho(QString::fromLatin1(tipo)), log);
        EXPECT_FALSE(r.Exito);
        EXPECT_TRUE(op.Pasos.isEmpty()) << op.Pasos.join(u',').toStdString();
        ASSERT_EQ(log.size(), 1);
        EXPECT_TRUE(log[0].startsWith(QStringLiteral("El documento %1 A0001000000007 no existe en la empresa")
                                          .arg(QString::fromLatin1(tipo) == u"39" ? "BOL" : "FAC")))
            << log[0].toStdString();
    }
}

// Every line the log files of the test's folder tree received.
QStringList LineasDelLog()
{
    QStringList lineas;
    QDirIterator it(qEnvironmentVariable("OVLN_ROOT"), {QStringLiteral("*.log")}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile f(it.next());
        if (f.open(QIODevice::ReadOnly))
            lineas += QString::fromLatin1(f.readAll()).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    }
    return lineas;
}

// A failure of the single send names its document once, in the automation's line (standard error) and in the log's
// line the single send writes for it. A failure the send logged itself is not logged again: its one line in the log
// is the send's (driven through the program too, in
// EnvioUnicoProcesoTest.UnaClaveGuardadaQueNoAbreElCertificadoEsUnaFallaDelEnvioUnico).
TEST(EnvioUnico, EachFailureNamesItsDocumentOnceAndIsLoggedOnce)
{
    const struct {
        const char* Falla;
        const char* Linea;
    } lineas[] = {
        {"FAC A0001000000007: No se incluyó en el envío (El documento no tiene asignada una autorización de folios)",
         "Envío desatendido de FAC A0001000000007: No se incluyó en el envío (El documento no tiene asignada una "
         "autorización de folios)"},
        {"El documento FAC A0001000000007 no existe en la empresa",
         "Envío desatendido: El documento FAC A0001000000007 no existe en la empresa"},
        {"No se pudo completar el envío", "Envío desatendido de FAC A0001000000007: No se pudo completar el envío"},
    };
    for (const auto& l : lineas)
        EXPECT_EQ(
            LineaLogEnvioUnico(QStringLiteral("FAC "), QStringLiteral("A0001000000007"), QString::fromUtf8(l.Falla)),
            QString::fromUtf8(l.Linea));

    EnvioFalso op;
    op.FallaEnvio = QStringLiteral("FAC A0001000000007: No se envió al SII (STATUS 5)");
    QStringList log;
    EXPECT_FALSE(EjecutarEnvioUnico(op, Ocho("33"), log).Exito);
    EXPECT_EQ(log, QStringList{op.FallaEnvio});
    const QStringList escritas = LineasDelLog().filter(op.FallaEnvio);
    ASSERT_EQ(escritas.size(), 1) << LineasDelLog().join(u'\n').toStdString();
    EXPECT_EQ(escritas[0].count(QStringLiteral("A0001000000007")), 1) << escritas[0].toStdString();

    const QString registradas[] = {
        QStringLiteral("FAC A0001000000007: No se incluyó en el envío (El documento no tiene asignada una "
                       "autorización de folios)"),
        TextoClaveCertificadoNoAbre(QStringLiteral("12345678-5")),
    };
    for (const QString& falla : registradas) {
        SCOPED_TRACE(falla.toStdString());
        EnvioFalso registrada;
        registrada.FallaRegistrada = falla;
        QStringList lineas;
        const TResultadoEnvioUnico r = EjecutarEnvioUnico(registrada, Ocho("33"), lineas);
        EXPECT_FALSE(r.Exito);
        EXPECT_FALSE(r.Enviado);
        EXPECT_FALSE(registrada.Pasos.contains(QStringLiteral("imprimir")));
        EXPECT_EQ(lineas, QStringList{falla});
        // Whatever kind of line: the failure's words are in the log once, in the send's own line.
        const QStringList enElLog = LineasDelLog().filter(falla);
        EXPECT_EQ(enElLog.size(), 1) << LineasDelLog().join(u'\n').toStdString();
        EXPECT_TRUE(enElLog.value(0).contains(QStringLiteral("TdmDTEcl.Enviar: "))) << enElLog.value(0).toStdString();
    }
}

// The log's folder full: the print's failure, which the log cannot hold, is said to the caller (standard error)
// with what to do, and the run ends with failures instead of "done": nothing else records it.
TEST(EnvioUnico, AFailureTheLogCannotHoldIsSaidToTheCallerAndEndsTheRunWithFailures)
{
    ManagedLog().Write(ltAudit, QStringLiteral("EnvioUnico: el log de la prueba"));
    QString archivo;
    for (QDirIterator it(qEnvironmentVariable("OVLN_ROOT"), {QStringLiteral("*.log")}, QDir::Files,
                         QDirIterator::Subdirectories);
         it.hasNext();)
        archivo = it.next();
    ASSERT_FALSE(archivo.isEmpty());
    // The log's file leads to a device that takes no byte, as a full disk.
    const QString aparte = archivo + QStringLiteral(".aparte");
    ASSERT_TRUE(QFile::rename(archivo, aparte));
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/full"), archivo));
    EnvioFalso op;
    op.FallaImpresion = true;
    QStringList log;
    const TResultadoEnvioUnico r = EjecutarEnvioUnico(op, Ocho("33"), log);
    QFile::remove(archivo);
    ASSERT_TRUE(QFile::rename(aparte, archivo));
    EXPECT_FALSE(r.Exito);
    EXPECT_TRUE(r.Enviado);
    ASSERT_EQ(log.size(), 2) << log.join(u'\n').toStdString();
    EXPECT_TRUE(log[0].contains(QStringLiteral("(sin impresora)")));
    EXPECT_EQ(log[1], TextoFallasSinRegistrar(1));

    // With the log back, the same failure is its line there and the run ends well, as before.
    log.clear();
    EXPECT_TRUE(EjecutarEnvioUnico(op, Ocho("33"), log).Exito);
    EXPECT_EQ(log.size(), 1) << log.join(u'\n').toStdString();
}

// The icon's tip holds 127 characters: the cycle's line whole when it fits with the hint, else a short line whose
// failures' count is never cut.
TEST(Automatizacion, TheCyclesTipFitsWithItsFailuresCountWhole)
{
    const QString hora = QStringLiteral("03/02/2025 10:11:12");
    const QString todos = QStringLiteral("\r\nDTE enviados: 12\r\nDTE aprobados: 10\r\nDTE rechazados: 2\r\n"
                                         "DTE pendientes de aprobación: 3\r\nMails enviados: 9\r\nDTE impresos: 8\r\n");
    const struct {
        QString Descripcion;
        int Inconvenientes;
        QString Linea;  // what follows the hint's line
    } casos[] = {
        {QStringLiteral("\r\nDTE aprobados: 1\r\n"), 0,
         QStringLiteral("Último ciclo automático (03/02/2025 10:11:12): DTE aprobados: 1.")},
        {QString(), 0, QStringLiteral("Último ciclo automático (03/02/2025 10:11:12): sin documentos para procesar.")},
        {QStringLiteral("\r\nDTE aprobados: 1\r\n"), 3,
         QStringLiteral("Último ciclo (03/02/2025 10:11:12): DTE aprobados: 1, inconvenientes: 3.")},
        {todos, 0, QStringLiteral("Último ciclo (03/02/2025 10:11:12): DTE enviados: 12, DTE aprobados: 10, …")},
        {todos, 125, QStringLiteral("Último ciclo (03/02/2025 10:11:12): DTE enviados: 12, …, inconvenientes: 125.")},
    };
    for (const auto& c : casos) {
        const QString tip = TipUltimoCiclo(hora, c.Descripcion, c.Inconvenientes);
        EXPECT_EQ(tip, HintAutomatizacion + u'\n' + c.Linea);
        EXPECT_LE(tip.size(), 127) << tip.toStdString();
    }
}

}  // namespace

// The single send ends in failure when its document's result line says it did not end sent.
TEST(Automatizacion, ResultLinesOfADocumentThatDidNotEndSent)
{
    const struct {
        const char* Linea;
        bool NoEnviado;
    } casos[] = {
        {"FAC A0330100000084: No se envió al SII (STATUS 5)", true},
        {"FAC A0330100000084: No se incluyó en el envío (sin CAF)", true},
        {"FAC A0330100000084: Envío en curso sin confirmación del SII (El SII respondió con el estado HTTP 504); se "
         "consultará su estado en la próxima ejecución.",
         true},
        {"FAC A0330100000084 - Envío en curso aún no registrado por el SII; se consultará de nuevo en la próxima "
         "ejecución.",
         true},
        {"FAC A0330100000084 - Envío en curso sin respuesta del SII; no se envía de nuevo hasta conocer su estado.",
         true},
        {"FAC A0330100000084 - Ya recibido por el SII. Estado: Aceptado", false},
        {"FAC A0330100000084: Enviado al SII", false},
    };
    for (const auto& c : casos)
        EXPECT_EQ(NoQuedoEnviado(QString::fromUtf8(c.Linea)), c.NoEnviado) << c.Linea;
    // A document the authority rejected did not end sent either.
    EXPECT_TRUE(NoQuedoEnviado(QStringLiteral("33 - Factura electrónica - A0330100000084 - ") +
                               EstadoRechazadoSII(QStringLiteral("\"Montos inconsistentes\""))));
}

// A rejection's line gives the authority's reasons as they were stored (one list, its items quoted where they hold a
// blank, a comma or a quote) and what to do.
TEST(Automatizacion, TheLineOfARejectedDocumentGivesTheAuthoritysReason)
{
    const struct {
        const char* Motivos;
        const char* Motivo;
    } casos[] = {
        {"", "el SII no indicó el motivo"},
        {"\"Montos del documento inconsistentes: impuesto 27\"", "motivo: Montos del documento inconsistentes: "
                                                                 "impuesto 27"},
        {"RCH,\"Folio \"\"84\"\", ya usado\"", "motivo: RCH; Folio \"84\", ya usado"},
        {" , ", "el SII no indicó el motivo"},
    };
    for (const auto& c : casos) {
        const QString linea = EstadoRechazadoSII(QString::fromUtf8(c.Motivos));
        EXPECT_EQ(linea, QStringLiteral("Estado: Rechazado por el SII (%1). Corrija lo indicado en el comprobante; la "
                                        "próxima ejecución de \"Enviar y recibir información del SII\" lo envía de "
                                        "nuevo.")
                             .arg(QString::fromUtf8(c.Motivo)))
            << c.Motivos;
        EXPECT_TRUE(LineaRechazadoSII(linea));
    }
    EXPECT_FALSE(LineaRechazadoSII(QStringLiteral("33 - Factura electrónica - A0330100000084 - Estado: Aceptado")));
}

// The run's own failures (not a document's): the single send and automation's cycle end in failure on each.
TEST(Automatizacion, ResultLinesOfARunThatCouldNotDoItsWork)
{
    const struct {
        QString Linea;
        bool Falla;
    } casos[] = {
        {TextoClaveCertificadoNoAbre(QStringLiteral("12345678-5")), true},
        {QStringLiteral("No se pudo completar el envío y la recepción con el SII: Se perdió la conexión con el "
                        "servidor de base de datos."),
         true},
        {QStringLiteral("No se envió al SII: No se encontraron los esquemas del SII en /x."), true},
        {QStringLiteral("33 - Factura electrónica - A0330100000084 - Estado: Aceptado"), false},
        {QStringLiteral("FAC A0330100000084: No se envió al SII (STATUS 5)"), false},
    };
    for (const auto& c : casos)
        EXPECT_EQ(FallaDeLaCorridaSII(c.Linea), c.Falla) << c.Linea.toStdString();
}
