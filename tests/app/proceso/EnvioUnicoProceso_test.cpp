// The program as the suite starts it, as a whole process, on a private database with the demo company and its
// documents: the invoice the sales side has just saved (stored by the demo's own tool, with its print image) sent
// once to the simulated authority and printed on the private print server's cups-pdf queue with its stamp; a receipt
// of an off-line book generated, stored and printed without a send; "AUTOMATIZAR" with automation switched off
// closing at once with the boxes of a user (not the unattended mode).
#include "DocumentosDemo.h"
#include "MailTestServers.h"
#include "PrintServer_support.h"
#include "ScriptedSmtpServer.h"

#include "dte/sending/UDTECoordinadora.h"
#include "foundation/uArchivoNuevo.h"
#include "platform/db/Recordset.h"
#include "platform/services/ConnectionCipher.h"
#include "platform/services/SysInfoServer.h"
#include "tools/sii-simulado/SimuladorSII.h"

#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <array>
#include <iostream>
#include <sys/wait.h>
#include <unistd.h>
#include <memory>
#include <vector>

namespace {

QString Absoluta(const char* relativa) { return QFileInfo(QString::fromUtf8(relativa)).absoluteFilePath(); }

struct Corrida {
    int Codigo = -1;
    QString Salida;
};

// The PDF417 stamp on the first page of a PDF, as ZXingReader reads it.
QString LeerTimbre(const QString& pdf, const QString& carpeta)
{
    const QString base = carpeta + QStringLiteral("/pagina");
    QProcess p;
    p.start(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("300"), QStringLiteral("-f"),
                                         QStringLiteral("1"), QStringLiteral("-l"), QStringLiteral("1"),
                                         QStringLiteral("-singlefile"), QStringLiteral("-png"), pdf, base});
    p.waitForFinished(60000);
    QProcess z;
    z.start(QStringLiteral("ZXingReader"), {QStringLiteral("-format"), QStringLiteral("PDF417"),
                                            QStringLiteral("-bytes"), base + QStringLiteral(".png")});
    z.waitForFinished(60000);
    return QString::fromLatin1(z.readAllStandardOutput()).trimmed();
}

class EnvioUnicoProcesoTest : public demo::BaseDemo {
protected:
    void SetUp() override
    {
        BaseDemo::SetUp();
        if (HasFatalFailure() || IsSkipped())
            return;
        Impresion = UsePrintServer();
        ASSERT_FALSE(Impresion.PdfQueue.isEmpty()) << "no print server";
        ASSERT_TRUE(Trabajo.isValid());
        Raiz = QString::fromLocal8Bit(qgetenv("OVLN_ROOT"));
        QDir().mkpath(Raiz + QStringLiteral("/etc"));
        // The installation's number and the key of the books' next numbers; the logon service knows the demo
        // company on the test database and its user DEMO, whose certificate signs.
        Escribir(QStringLiteral("etc/registry.ini"),
                 QStringLiteral("[Software\\Zelvo\\Kolvy2000\\llaves]\r\nNumeroInstalacion=0001\r\n"
                                "ClaveProximoNumero=Ovln#Talonario\r\n"));
        Escribir(QStringLiteral("etc/logon.ini"),
                 QStringLiteral("[Instalacion]\nSystemDir=%1\nConfigDir=%1/config\nCommonDir=%2\nCountryCode=CL\n"
                                "SystemType=K\nInstalledModules=VC\n\n[Empresa DEMO]\nName=Empresa de demostración\n"
                                "DataDir=DEMO\nConnectionString=%3\nUsers=DEMO\n\n[Usuario DEMO]\nName=Demo\n"
                                "Processes=*\n")
                     .arg(Raiz, Trabajo.path(), services::EncipherConnectionString(Odbc())));

        // The system-information service of the machine, found through Services.Ini.
        Escribir(QStringLiteral("etc/sysinfo.ini"),
                 QStringLiteral("[Cliente]\nWorkingDir=%1<S>\nSystemDir=%2<S>\nTipoSistema=K<S>\n")
                     .arg(Trabajo.path(), Raiz));
        Registros = std::make_unique<services::sysinfo::RecordStore>(Raiz + QStringLiteral("/etc/sysinfo.ini"),
                                                                     QStringLiteral("0001"));
        SysInfo = std::make_unique<services::sysinfo::Server>(*Registros, 0);
        SysInfo->Start();
        QDir().mkpath(Raiz + QStringLiteral("/machine/Zelvo"));
        Escribir(QStringLiteral("machine/Zelvo/Services.Ini"),
                 QStringLiteral("[SysInfoService]\r\nPort=%1\r\n").arg(SysInfo->Port()));

        sim::OpcionesSimulador o;
        o.Certificado = QStringLiteral(OVLN_FIXTURES_DIR "/sii/servidor.cert.pem");
        o.Llave = QStringLiteral(OVLN_FIXTURES_DIR "/sii/servidor.key.pem");
        o.CarpetaEsquemas = QStringLiteral(OVLN_SCHEMAS_DIR);
        o.LlaveAutoridad = QStringLiteral(OVLN_FIXTURES_DIR "/caf/autoridad-publica.pem");
        o.ArchivosEmpresas = {QStringLiteral(OVLN_DEMO_EMPRESA_SII)};
        Sim = std::make_unique<sim::SimuladorSII>(o);
        ASSERT_TRUE(Sim->Iniciar());

        Entorno = QProcessEnvironment::systemEnvironment();
        Entorno.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        Entorno.insert(QStringLiteral("OVLN_SII_SERVIDOR"), Sim->Url());
        Entorno.insert(QStringLiteral("OVLN_SII_CA"), Absoluta(OVLN_FIXTURES_DIR "/sii/ca.cert.pem"));
        Entorno.insert(QStringLiteral("OVLN_CERTIFICADORAS"), Absoluta(OVLN_FIXTURES_DIR "/cert/certificadoras"));
        Entorno.insert(QStringLiteral("NO_PROXY"), QStringLiteral("127.0.0.1,localhost"));
        Entorno.insert(QStringLiteral("no_proxy"), QStringLiteral("127.0.0.1,localhost"));
        Entorno.insert(QStringLiteral("CUPS_SERVER"), Impresion.CupsServer);

        // The demo's folio authorisations (signed with the test authority's key, which the simulator checks).
        const QString cafs = Trabajo.filePath(QStringLiteral("cafs"));
        QProcess p;
        p.start(Absoluta(OVLN_DEMO_CAFS), {cafs});
        ASSERT_TRUE(p.waitForFinished(120000) && p.exitCode() == 0) << p.readAllStandardError().toStdString();
        Cafs = cafs;
    }

    void TearDown() override
    {
        if (Sim)
            Sim->Detener();
        if (SysInfo)
            SysInfo->Stop();
        for (const QString& f : Pdfs)
            QFile::remove(f);
        BaseDemo::TearDown();
    }

    void Escribir(const QString& relativo, const QString& texto)
    {
        QFile f(Raiz + u'/' + relativo);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(texto.toUtf8());
    }

    Corrida Correr(const QString& programa, const QStringList& args, const QByteArray& entrada = QByteArray(),
                   const QProcessEnvironment* entorno = nullptr, int milisegundos = 240000)
    {
        QProcess p;
        p.setProcessEnvironment(entorno ? *entorno : Entorno);
        p.start(programa, args);
        p.write(entrada);
        p.closeWriteChannel();
        Corrida r;
        if (!p.waitForFinished(milisegundos)) {
            p.kill();
            p.waitForFinished();
            r.Salida = QStringLiteral("(no terminó)");
            return r;
        }
        r.Salida = QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError());
        r.Codigo = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
        return r;
    }

    // The demo's tool stores the next invoice as the sales side saves it (and, the first time, the folio
    // authorisations and the user's certificate); answers its "<type> <tax type> <number>".
    QStringList ArgumentosFacturaNueva()
    {
        return {QStringLiteral("--factura-nueva"),
                QStringLiteral("--odbc"),
                Odbc(),
                QStringLiteral("--trabajo"),
                Trabajo.path(),
                QStringLiteral("--cafs"),
                Cafs,
                QStringLiteral("--certificado"),
                Absoluta(OVLN_FIXTURES_DIR "/cert/firmante.pfx"),
                QStringLiteral("--clave"),
                QStringLiteral("-"),
                QStringLiteral("--rut-envia"),
                QStringLiteral("12345678-5"),
                QStringLiteral("--plantillas"),
                Absoluta(OVLN_DEMO_PLANTILLAS)};
    }

    static QStringList NumeroFacturaNueva(const Corrida& r)
    {
        EXPECT_EQ(r.Codigo, 0) << r.Salida.toStdString();
        for (const QString& linea : r.Salida.split(u'\n'))
            if (linea.startsWith(QStringLiteral("FACTURA_NUEVA=")))
                return linea.mid(14).trimmed().split(u' ');
        ADD_FAILURE() << r.Salida.toStdString();
        return {};
    }

    QStringList FacturaNueva()
    {
        return NumeroFacturaNueva(Correr(Absoluta(OVLN_DEMO_ENVIO), ArgumentosFacturaNueva(), "prueba-1234\n"));
    }

    // The server drops the connection that inserts a row into Tabla (PostgreSQL's own statements, through psql, so
    // the program under test sees only the loss).
    void CortarConexionAlInsertarEn(const QString& Tabla)
    {
        const auto parte = [this](const char* clave) {
            const QRegularExpression e(QStringLiteral("(?:^|;)%1=([^;]*)").arg(QLatin1String(clave)));
            return e.match(Odbc()).captured(1);
        };
        QProcess psql;
        psql.start(QStringLiteral("psql"),
                   {QStringLiteral("-X"), QStringLiteral("-v"), QStringLiteral("ON_ERROR_STOP=1"), QStringLiteral("-h"),
                    parte("Server"), QStringLiteral("-p"), parte("Port"), QStringLiteral("-U"), parte("Uid"),
                    QStringLiteral("-d"), parte("Database"), QStringLiteral("-c"),
                    QStringLiteral("CREATE FUNCTION cortar_conexion() RETURNS trigger AS $$ BEGIN PERFORM "
                                   "pg_terminate_backend(pg_backend_pid()); RETURN NEW; END $$ LANGUAGE plpgsql; "
                                   "CREATE TRIGGER cortar_conexion BEFORE INSERT ON %1 FOR EACH ROW "
                                   "EXECUTE FUNCTION cortar_conexion()")
                        .arg(Tabla)});
        ASSERT_TRUE(psql.waitForFinished(60000) && psql.exitCode() == 0) << psql.readAllStandardError().toStdString();
    }

    Corrida Ovalin(const QStringList& extra, const QProcessEnvironment* entorno = nullptr)
    {
        return Correr(Absoluta(OVLN_OVALIN),
                      QStringList{QStringLiteral("XXX"), QStringLiteral("XXX"), QStringLiteral("DEMO"),
                                  QStringLiteral("DEMO"), QStringLiteral("3054")} +
                          extra,
                      QByteArray(), entorno);
    }

    QString Columna(const QString& ncomp, const QString& col)
    {
        const auto rs =
            Conexion().OpenRecordset(QStringLiteral("SELECT %1 FROM GVA12DE WHERE N_COMP = '%2'").arg(col, ncomp));
        return rs->IsOpen() && !rs->Eof() ? rs->Fields(0).Value().ToString().trimmed() : QString();
    }

    // The PDF cups-pdf wrote for this test's jobs of this title, waiting for it: taken once the server has no job of
    // this test left to do (a document's copies may go as jobs of the same title, each with a file of its own).
    QString PdfImpreso(const QString& titulo)
    {
        for (int i = 0; i < 600; ++i) {
            const QStringList f = CupsPdfFiles(Impresion, titulo);
            if (!f.isEmpty() && QFileInfo(f.first()).size() > 0 && OwnPrintJobs(true).isEmpty()) {
                QThread::msleep(300);
                Pdfs << f;
                return f.first();
            }
            QThread::msleep(100);
        }
        return QString();
    }

    // The demo tool's log (a file the test made lead elsewhere is left out).
    QStringList LineasLogDemo() const
    {
        QStringList lineas;
        for (QDirIterator it(Raiz, {QStringLiteral("ovln-demo-envio*.log")}, QDir::Files, QDirIterator::Subdirectories);
             it.hasNext();) {
            QFile f(it.next());
            if (QFileInfo(f).isFile() && f.open(QIODevice::ReadOnly))
                lineas += QString::fromLatin1(f.readAll()).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
        }
        return lineas;
    }

    QStringList LineasLogPrograma() const
    {
        QStringList lineas;
        for (QDirIterator it(Raiz, {QStringLiteral("ovalin*.log")}, QDir::Files, QDirIterator::Subdirectories);
             it.hasNext();) {
            QFile f(it.next());
            if (f.open(QIODevice::ReadOnly))
                lineas += QString::fromLatin1(f.readAll()).split(QStringLiteral("\r\n"));
        }
        return lineas;
    }

    // The failure lines of the demo tool's log so far.
    QStringList FallasLogDemo() const
    {
        QStringList fallas;
        for (QDirIterator it(Raiz, {QStringLiteral("ovln-demo-envio*.log")}, QDir::Files, QDirIterator::Subdirectories);
             it.hasNext();) {
            QFile f(it.next());
            if (f.open(QIODevice::ReadOnly))
                for (const QString& l : QString::fromLatin1(f.readAll()).split(QStringLiteral("\r\n")))
                    if (l.contains(QStringLiteral("| #FALLA |")) || l.contains(QStringLiteral("| #EXCEP |")))
                        fallas << l;
        }
        return fallas;
    }

    PrintServerState Impresion;
    QTemporaryDir Trabajo;
    QString Raiz, Cafs;
    std::unique_ptr<sim::SimuladorSII> Sim;
    std::unique_ptr<services::sysinfo::RecordStore> Registros;
    std::unique_ptr<services::sysinfo::Server> SysInfo;
    QProcessEnvironment Entorno;
    QStringList Pdfs;
};

TEST_F(EnvioUnicoProcesoTest, LaFacturaRecienGuardadaSeEnviaUnaVezYSeImprimeConSuTimbre)
{
    const QStringList doc = FacturaNueva();
    ASSERT_EQ(doc, (QStringList{"FAC", "33", "A0330100000084"}));
    EXPECT_EQ(Columna(doc[2], QStringLiteral("ESTADO_DE")), QStringLiteral("P"));
    EXPECT_FALSE(Columna(doc[2], QStringLiteral("IMG_TYP")).isEmpty());

    const Corrida r = Ovalin(doc);
    EXPECT_EQ(r.Codigo, 0) << r.Salida.toStdString() << LineasLogPrograma().join(u'\n').toStdString();
    // One envelope, with that invoice only; the document is the authority's now.
    EXPECT_EQ(Sim->TrackIds().size(), 1);
    EXPECT_NE(Columna(doc[2], QStringLiteral("ESTADO_DE")), QStringLiteral("P"));
    EXPECT_FALSE(Columna(doc[2], QStringLiteral("N_ENV_SII")).isEmpty());
    const QString timbre = Columna(doc[2], QStringLiteral("XML_TIMBRE"));
    ASSERT_TRUE(timbre.contains(QStringLiteral("<F>84</F>"))) << timbre.toStdString();

    // Printed on the default printer (the print server's A4 cups-pdf queue), with the stored stamp.
    const QString pdf = PdfImpreso(QStringLiteral("FACA0330100000084"));
    ASSERT_FALSE(pdf.isEmpty()) << LineasLogPrograma().join(u'\n').toStdString();
    EXPECT_EQ(LeerTimbre(pdf, Trabajo.path()), timbre);
    const QStringList log = LineasLogPrograma();
    EXPECT_EQ(log.filter(QStringLiteral("Parámetros = ||XXX|XXX|DEMO|DEMO|3054|FAC|33|A0330100000084")).size(), 1);
    // A failure is logged as "#FALLA" or "#EXCEP": none of either.
    EXPECT_TRUE(log.filter(QStringLiteral("| #FALLA |")).isEmpty()) << log.join(u'\n').toStdString();
    EXPECT_TRUE(log.filter(QStringLiteral("| #EXCEP |")).isEmpty()) << log.join(u'\n').toStdString();

    // The next invoice takes the next number. Without a certificate it cannot go: the run says so in the log and
    // in its exit code, and the invoice stays pending and unprinted.
    const QStringList siguiente = FacturaNueva();
    ASSERT_EQ(siguiente.value(2), QStringLiteral("A0330100000085"));
    Ejecutar(QStringLiteral("DELETE FROM GVA112"));
    const Corrida sinCertificado = Ovalin(siguiente);
    EXPECT_EQ(sinCertificado.Codigo, 3) << sinCertificado.Salida.toStdString();
    EXPECT_EQ(Sim->TrackIds().size(), 1);
    EXPECT_EQ(Columna(siguiente[2], QStringLiteral("ESTADO_DE")), QStringLiteral("P"));
    // The run logged its failure, once; the single send does not log it a second time.
    const QStringList despues = LineasLogPrograma();
    const QStringList sinCert = despues.filter(QStringLiteral("No existe un certificado definido"));
    EXPECT_EQ(sinCert.filter(QStringLiteral("| #FALLA |")).size() + sinCert.filter(QStringLiteral("| #EXCEP |")).size(),
              1)
        << despues.join(u'\n').toStdString();
    EXPECT_TRUE(despues.filter(QStringLiteral("Envío desatendido de FAC A0330100000085")).isEmpty())
        << despues.join(u'\n').toStdString();
    // Unattended, the failure goes to standard error too.
    EXPECT_TRUE(sinCertificado.Salida.contains(QStringLiteral("No se pudo completar el envío")))
        << sinCertificado.Salida.toStdString();
    EXPECT_TRUE(CupsPdfFiles(Impresion, QStringLiteral("FACA0330100000085")).isEmpty());
}

// Each way the single send can fail, as a user meets it: the disk of the envelopes full, that folder read-only, the
// user's certificate expired, the invoice book without its folio authorisation. Each is one failure line in the log
// ("#FALLA" or "#EXCEP") and one line for the user on standard error that names the cause and what to do; the
// invoice stays pending and unprinted, the run ends with 3. The disk cases mount over the test's own envelopes'
// folder (a small tmpfs, a read-only bind), which no other test uses.
TEST_F(EnvioUnicoProcesoTest, CadaFallaSeDiceUnaVezConSuCausaYQueHacer)
{
    ASSERT_EQ(FacturaNueva().size(), 3);  // the first-time preparations
    const QString sobres = Trabajo.filePath(QStringLiteral("DTE"));
    ASSERT_TRUE(QDir().mkpath(sobres));
    // The disk cases mount over the envelopes' folder (a folder of this test's own): only the machine's
    // administrator may; elsewhere they are left out.
    const auto montar = [&](const QString& montaje) {
        QProcess p;
        p.start(QStringLiteral("sh"), {QStringLiteral("-c"), montaje, QStringLiteral("sh"), sobres});
        return p.waitForFinished(30000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    };
    const struct {
        const char* Caso;
        bool EnEspacioPropio;
        QString Montaje;
        QString Preparar, Deshacer;
        QStringList Causa;  // the words of the user's line, each once
    } casos[] = {
        {"disco lleno",
         true,
         QStringLiteral("mount -t tmpfs -o size=4k tmpfs \"$1\""),
         QString(),
         QString(),
         {QStringLiteral("no queda espacio en el disco")}},
        {"carpeta de solo lectura",
         true,
         QStringLiteral("mount --bind \"$1\" \"$1\" && mount -o remount,ro,bind \"$1\""),
         QString(),
         QString(),
         {QStringLiteral("el sistema de archivos es de solo lectura")}},
        {"certificado vencido",
         false,
         QString(),
         QStringLiteral("UPDATE GVA112 SET FECHA_DES = '20190101', FECHA_HAS = '20200131'"),
         QStringLiteral("UPDATE GVA112 SET FECHA_DES = '20000101', FECHA_HAS = '20991231'"),
         {QStringLiteral("venció el 31/01/2020"), QStringLiteral("\"Admin. certificados\"")}},
        {"sin autorización de folios",
         false,
         QString(),
         QStringLiteral("UPDATE GVA12DE SET ID_GVA116 = NULL WHERE N_COMP = '%1'"),
         QString(),
         {QStringLiteral("no tiene asignada una autorización de folios")}},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.Caso);
        const QStringList doc = FacturaNueva();
        ASSERT_EQ(doc.size(), 3);
        if (c.EnEspacioPropio && (::geteuid() != 0 || !montar(c.Montaje))) {
            std::cerr << c.Caso << ": no se puede montar la carpeta de los envíos; se omite\n";
            continue;
        }
        if (!c.Preparar.isEmpty())
            Ejecutar(c.Preparar.contains(QLatin1String("%1")) ? c.Preparar.arg(doc[2]) : c.Preparar);
        const int antes = LineasLogPrograma().size();
        const Corrida r = Ovalin(doc);
        if (c.EnEspacioPropio)
            montar(QStringLiteral("umount \"$1\""));
        if (!c.Deshacer.isEmpty())
            Ejecutar(c.Deshacer);
        const QStringList log = LineasLogPrograma().mid(antes);
        EXPECT_EQ(r.Codigo, 3) << r.Salida.toStdString();
        const QStringList fallas = log.filter(QStringLiteral("| #FALLA |")) + log.filter(QStringLiteral("| #EXCEP |"));
        EXPECT_EQ(fallas.size(), 1) << fallas.join(u'\n').toStdString();
        for (const QString& causa : c.Causa)
            EXPECT_EQ(r.Salida.count(causa), 1) << causa.toStdString() << "\n" << r.Salida.toStdString();
        EXPECT_EQ(Columna(doc[2], QStringLiteral("ESTADO_DE")), QStringLiteral("P"));
        EXPECT_TRUE(CupsPdfFiles(Impresion, QStringLiteral("FAC") + doc[2]).isEmpty());
    }
    EXPECT_TRUE(Sim->TrackIds().isEmpty());
}

// The stored password no longer opens the stored certificate: the single send fails (exit code 3) with one line on
// standard error that says so and where to change it; nothing is signed or sent and the invoice stays pending. The
// run logs the failure, the single send does not log it again: one failure line in the program's log for the run.
TEST_F(EnvioUnicoProcesoTest, UnaClaveGuardadaQueNoAbreElCertificadoEsUnaFallaDelEnvioUnico)
{
    const QStringList doc = FacturaNueva();
    ASSERT_EQ(doc.size(), 3);
    Ejecutar(QStringLiteral("UPDATE GVA112 SET CLAVE = '6D616C61'"));  // "mala"
    const QStringList antes = LineasLogPrograma();
    const Corrida r = Ovalin(doc);
    EXPECT_EQ(r.Codigo, 3) << r.Salida.toStdString();
    EXPECT_EQ(r.Salida.count(QStringLiteral("la clave guardada no abre el certificado de firma")), 1)
        << r.Salida.toStdString();
    EXPECT_TRUE(r.Salida.contains(QStringLiteral("\"Admin. certificados\""))) << r.Salida.toStdString();
    // One failure, one failure line in the log, whoever writes it: of all the lines this run wrote.
    QStringList nuevas = LineasLogPrograma();
    for (const QString& l : antes)
        nuevas.removeOne(l);
    const QStringList fallas =
        nuevas.filter(QStringLiteral("| #FALLA |")) + nuevas.filter(QStringLiteral("| #EXCEP |"));
    ASSERT_EQ(fallas.size(), 1) << nuevas.join(u'\n').toStdString();
    EXPECT_TRUE(fallas[0].contains(QStringLiteral("la clave guardada no abre el certificado")))
        << fallas[0].toStdString();
    EXPECT_LE(fallas[0].count(doc[2]), 1) << fallas[0].toStdString();
    EXPECT_TRUE(Sim->TrackIds().isEmpty());
    EXPECT_EQ(Columna(doc[2], QStringLiteral("ESTADO_DE")), QStringLiteral("P"));
    EXPECT_TRUE(CupsPdfFiles(Impresion, QStringLiteral("FAC") + doc[2]).isEmpty());
}

// The whole run with a stored password that does not open the certificate: the cause is said once for the run,
// whatever steps it stops, and the run ends with its failures (3).
TEST_F(EnvioUnicoProcesoTest, UnaClaveGuardadaQueNoAbreElCertificadoSeDiceUnaVezPorCorrida)
{
    ASSERT_EQ(FacturaNueva().size(), 3);                               // the first run's preparations
    Ejecutar(QStringLiteral("UPDATE GVA112 SET CLAVE = '6D616C61'"));  // "mala"
    // Nothing left to send: the books and the reports are the steps that sign.
    Ejecutar(QStringLiteral("UPDATE GVA12DE SET ESTADO_DE = 'A'"));
    Ejecutar(QStringLiteral("UPDATE STA14DE SET ESTADO_DE = 'A'"));
    QStringList args = ArgumentosFacturaNueva();
    args.removeAll(QStringLiteral("--factura-nueva"));
    const Corrida r = Correr(Absoluta(OVLN_DEMO_ENVIO), args, "prueba-1234\n", nullptr, 600000);
    EXPECT_EQ(r.Codigo, 3) << r.Salida.toStdString();
    EXPECT_EQ(r.Salida.count(QStringLiteral("la clave guardada no abre el certificado de firma")), 1)
        << r.Salida.toStdString();
    EXPECT_TRUE(r.Salida.contains(QStringLiteral("No se generó ningún reporte: la clave guardada del certificado de "
                                                 "firma no lo abre (vea la línea de arriba).")))
        << r.Salida.toStdString();
    EXPECT_TRUE(Sim->TrackIds().isEmpty());
}

// A first run given a password that does not open the certificate: one message that says so and where the password
// comes from, no line that claims something was stored, and nothing stored.
TEST_F(EnvioUnicoProcesoTest, UnaClaveQueNoAbreElCertificadoNoGuardaNadaNiDiceQueGuardo)
{
    const Corrida r = Correr(Absoluta(OVLN_DEMO_ENVIO), ArgumentosFacturaNueva(), "otra-clave\n");
    EXPECT_EQ(r.Codigo, 1) << r.Salida.toStdString();
    EXPECT_FALSE(r.Salida.contains(QStringLiteral("guardad"))) << r.Salida.toStdString();
    EXPECT_EQ(r.Salida.count(QStringLiteral("No se puede leer el certificado con la clave ingresada")), 1)
        << r.Salida.toStdString();
    EXPECT_TRUE(r.Salida.contains(QStringLiteral("Revise la clave del certificado"))) << r.Salida.toStdString();
    const auto contar = [this](const char* tabla) {
        const auto rs = Conexion().OpenRecordset(QStringLiteral("SELECT COUNT(*) FROM %1").arg(QLatin1String(tabla)));
        return rs->Fields(0).Value().ToInt();
    };
    EXPECT_EQ(contar("GVA116"), 0);
    EXPECT_EQ(contar("GVA112"), 0);
    EXPECT_EQ(contar("CPA132"), 0);
}

// The company's database lost while the receipts' reports are stored: the run says so once, in the program's own
// Spanish, ends with the code of a run that did not finish, and tries nothing more; the driver's text goes to the
// log only, once.
TEST_F(EnvioUnicoProcesoTest, UnaBaseDeDatosPerdidaEnLosReportesSeDiceUnaVezEnCastellano)
{
    ASSERT_EQ(FacturaNueva().size(), 3);  // the first run's preparations
    // The server drops the connection that stores the first report (PostgreSQL's own statements, through psql).
    CortarConexionAlInsertarEn(QStringLiteral("REPORTES_CONSUMO_FOLIOS"));
    if (HasFatalFailure())
        return;
    QStringList args = ArgumentosFacturaNueva();
    args.removeAll(QStringLiteral("--factura-nueva"));
    const Corrida r = Correr(Absoluta(OVLN_DEMO_ENVIO), args, "prueba-1234\n", nullptr, 600000);
    Ejecutar(QStringLiteral("DROP TRIGGER cortar_conexion ON REPORTES_CONSUMO_FOLIOS"));
    EXPECT_EQ(r.Codigo, 3) << r.Salida.toStdString();
    EXPECT_TRUE(r.Salida.contains(QStringLiteral("Reportes de consumo de folios"))) << r.Salida.toStdString();
    EXPECT_EQ(r.Salida.count(QStringLiteral("Se perdió la conexión con el servidor de base de datos.")), 1)
        << r.Salida.toStdString();
    for (const char* driver : {"server closed", "terminating connection", "Connection failure", "SELECT ", "INSERT "})
        EXPECT_FALSE(r.Salida.contains(QString::fromLatin1(driver), Qt::CaseInsensitive)) << driver << "\n"
                                                                                          << r.Salida.toStdString();
    // Nothing after the loss: no customer run.
    EXPECT_FALSE(r.Salida.contains(QStringLiteral("Pendientes de aceptar por los clientes"))) << r.Salida.toStdString();
    QStringList log;
    for (QDirIterator it(Raiz, {QStringLiteral("ovln-demo-envio*.log")}, QDir::Files, QDirIterator::Subdirectories);
         it.hasNext();) {
        QFile f(it.next());
        if (f.open(QIODevice::ReadOnly))
            log += QString::fromLatin1(f.readAll()).split(QStringLiteral("\r\n"));
    }
    EXPECT_EQ(log.filter(QStringLiteral("terminating connection"), Qt::CaseInsensitive).size(), 1)
        << log.filter(QStringLiteral("#FALLA")).join(u'\n').toStdString();
    // One failure, one failure line: the step that met it and the run that ends on it do not each count it.
    EXPECT_EQ(log.filter(QStringLiteral("| #FALLA |")).size() + log.filter(QStringLiteral("| #EXCEP |")).size(), 1)
        << log.filter(QStringLiteral("| #")).join(u'\n').toStdString();
}

// The company's database lost in the customer step, while a document's mail is being recorded: the run ends as a
// run interrupted, with the program's own line, once, and the step tries no other document (no line of an aborted
// transaction nor the driver's words).
TEST_F(EnvioUnicoProcesoTest, UnaBaseDeDatosPerdidaEnElPasoDeLosClientesInterrumpeLaCorrida)
{
    ASSERT_EQ(FacturaNueva().size(), 3);  // the first run's preparations (the signing certificate among them)
    // Invoices accepted by the authority and not yet sent to their (electronic) customers.
    Ejecutar(QStringLiteral("UPDATE GVA12DE SET ESTADO_DE = 'A', ESTADO_CLI = '' WHERE T_COMP = 'FAC'"));
    // The server drops the connection that records the first mail under way (PostgreSQL's own statements).
    CortarConexionAlInsertarEn(QStringLiteral("OVLN_ENTREGA_EN_CURSO"));
    if (HasFatalFailure())
        return;
    const QString trabajo = Trabajo.filePath(QStringLiteral("corrida"));
    ASSERT_TRUE(QDir().mkpath(trabajo));
    const Corrida r =
        Correr(Absoluta(OVLN_DEMO_ENVIO),
               {QStringLiteral("--solo-clientes"), QStringLiteral("--odbc"), Odbc(), QStringLiteral("--trabajo"),
                trabajo, QStringLiteral("--plantillas"), Absoluta(OVLN_DEMO_PLANTILLAS)});
    Ejecutar(QStringLiteral("DROP TRIGGER cortar_conexion ON OVLN_ENTREGA_EN_CURSO"));
    EXPECT_EQ(r.Codigo, 3) << r.Salida.toStdString();
    EXPECT_EQ(r.Salida.count(QStringLiteral("Se perdió la conexión con el servidor de base de datos.")), 1)
        << r.Salida.toStdString();
    EXPECT_TRUE(r.Salida.contains(QStringLiteral("la corrida se interrumpió; la siguiente retoma lo pendiente")))
        << r.Salida.toStdString();
    for (const char* nada : {"transacción actual", "Connection failure", "server closed", "terminating connection",
                             "no pudieron enviarse a sus clientes"})
        EXPECT_FALSE(r.Salida.contains(QString::fromUtf8(nada), Qt::CaseInsensitive)) << nada << "\n"
                                                                                      << r.Salida.toStdString();
    const auto rs = Conexion().OpenRecordset(QStringLiteral("SELECT COUNT(*) FROM OVLN_ENTREGA_EN_CURSO"));
    EXPECT_EQ(rs->Fields(0).Value().ToInt(), 0);
}

// What a killed run of the company left in its folders goes when the next run starts, though that run writes nothing
// there (only the customer step): a private file of a cut write, a report file whose row was never stored and an
// envelope that never left. A report whose row was stored before its run was killed stays.
TEST_F(EnvioUnicoProcesoTest, LoQueDejoUnaCorridaMuertaSeRetiraAlEmpezarLaSiguiente)
{
    const QString trabajo = Trabajo.filePath(QStringLiteral("corrida"));
    const QString reportes = trabajo + QStringLiteral("/consumo-folios");
    const QString sobres = trabajo + QStringLiteral("/DTE");
    ASSERT_TRUE(QDir().mkpath(reportes) && QDir().mkpath(sobres));
    const QString cuit =
        Conexion().OpenRecordset(QStringLiteral("SELECT CUIT FROM GVA16"))->Fields(0).Value().ToString();
    const QString rut = RutEnNombreArchivo(cuit);
    const QString tipoReportes = QStringLiteral("REPORTES_CONSUMO_FOLIOS:") + rut;
    const QByteArray guardado = "<ConsumoFolios>guardado</ConsumoFolios>";
    Ejecutar(QStringLiteral("INSERT INTO REPORTES_CONSUMO_FOLIOS (ID_REPORTES_CONSUMO_FOLIOS, FECHA, N_SECUENCIA, "
                            "XML_REPORTE) VALUES (900, '20240302', 1, '%1')")
                 .arg(QString::fromLatin1(guardado)));
    const pid_t hijo = ::fork();
    ASSERT_GE(hijo, 0);
    if (hijo == 0) {
        try {
            GrabarArchivoPrivado(trabajo, QStringLiteral("RCV_VENTA_%1_202403.csv").arg(rut), "cortado",
                                 QStringLiteral("registro"));
            TArchivoPendiente sinFila, conFila, sobre;
            sinFila.Grabar(reportes, tipoReportes, rut + QStringLiteral("_Reporte_Consumo_Folios_01-03-2024_1.xml"),
                           "<ConsumoFolios>sin fila</ConsumoFolios>", QStringLiteral("reporte"));
            conFila.Grabar(reportes, tipoReportes, rut + QStringLiteral("_Reporte_Consumo_Folios_02-03-2024_1.xml"),
                           guardado, QStringLiteral("reporte"));
            sobre.Grabar(sobres, TipoArchivoEnvioPendiente(cuit), rut + QStringLiteral("_F90T33_F90T33.Xml"),
                         "<EnvioDTE/>", QStringLiteral("archivo del envío"));
            ::_exit(0);  // killed: nothing of its objects runs
        } catch (...) {
            ::_exit(1);  // the parent sees it by the exit code
        }
    }
    int estado = 0;
    ::waitpid(hijo, &estado, 0);
    ASSERT_TRUE(WIFEXITED(estado) && WEXITSTATUS(estado) == 0);
    const auto archivos = [](const QString& carpeta) {
        return QDir(carpeta).entryList(QDir::Files | QDir::Hidden, QDir::Name) +
               QDir(carpeta + QStringLiteral("/.ovln-en-curso")).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    };
    ASSERT_EQ(archivos(trabajo).size(), 1);
    ASSERT_EQ(archivos(reportes).size(), 6);
    ASSERT_EQ(archivos(sobres).size(), 3);

    const Corrida r = Correr(Absoluta(OVLN_DEMO_ENVIO), {QStringLiteral("--solo-clientes"), QStringLiteral("--odbc"),
                                                         Odbc(), QStringLiteral("--trabajo"), trabajo});
    EXPECT_TRUE(r.Codigo == 0 || r.Codigo == 3) << r.Codigo << "\n" << r.Salida.toStdString();
    EXPECT_EQ(archivos(trabajo).filter(QStringLiteral("RCV_VENTA")), QStringList());
    EXPECT_EQ(archivos(reportes), QStringList{rut + QStringLiteral("_Reporte_Consumo_Folios_02-03-2024_1.xml")});
    EXPECT_EQ(archivos(sobres), QStringList());
}

// Another run of the company holds the reports' lock longer than a connection's command time-out (30 s), idle in
// its transaction as a run stopped there is (the test holds it as that run would): the run waits its turn, says so
// in Spanish, and ends as a run that did its work, with nothing in English; each day is reported once.
TEST_F(EnvioUnicoProcesoTest, UnaCorridaEsperaSuTurnoAunqueLaOtraTardeMasQueElTiempoDeLaConexion)
{
    ASSERT_EQ(FacturaNueva().size(), 3);  // the first run's preparations
    db::Connection& otra = Connect();
    otra.BeginTrans();
    otra.Execute(QStringLiteral("SELECT pg_advisory_xact_lock(hashtext('ovln-reporte:REPORTES_CONSUMO_FOLIOS'))"));
    QStringList args = ArgumentosFacturaNueva();
    args.removeAll(QStringLiteral("--factura-nueva"));
    QProcess p;
    p.setProcessEnvironment(Entorno);
    p.start(Absoluta(OVLN_DEMO_ENVIO), args);
    p.write("prueba-1234\n");
    p.closeWriteChannel();
    bool esperando = false;
    for (int i = 0; i < 6000 && !esperando && p.state() != QProcess::NotRunning; ++i) {
        esperando = Conexion()
                        .OpenRecordset(QStringLiteral("SELECT COUNT(*) FROM pg_locks WHERE locktype = 'advisory' AND "
                                                      "NOT granted AND database = (SELECT oid FROM pg_database "
                                                      "WHERE datname = current_database())"))
                        ->Fields(0)
                        .Value()
                        .ToInt() > 0;
        if (!esperando)
            p.waitForFinished(100);
    }
    EXPECT_TRUE(esperando);
    // Longer than the command time-out of the run's connection.
    p.waitForFinished(35000);
    EXPECT_EQ(p.state(), QProcess::Running);
    otra.CommitTrans();
    ASSERT_TRUE(p.waitForFinished(600000));
    const QString salida = QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError());
    // The run's only failure is the customer step's (no mail server here): neither the reports nor the books.
    EXPECT_EQ(p.exitCode(), 3) << salida.toStdString();
    EXPECT_TRUE(salida.contains(QStringLiteral("terminó con fallas (hubo documentos que no pudieron enviarse a sus "
                                               "clientes);")))
        << salida.toStdString();
    EXPECT_EQ(salida.count(QStringLiteral("Otra corrida de la empresa está generando sus reportes diarios: esta "
                                          "espera a que termine y sigue con lo que esa deje hecho.")),
              1)
        << salida.toStdString();
    for (const char* ingles : {"Timeout", "statement", "canceling"})
        EXPECT_FALSE(salida.contains(QString::fromLatin1(ingles), Qt::CaseInsensitive)) << ingles;
    EXPECT_EQ(Conexion()
                  .OpenRecordset(QStringLiteral("SELECT COUNT(*) FROM (SELECT FECHA FROM REPORTES_CONSUMO_FOLIOS "
                                                "GROUP BY FECHA HAVING COUNT(*) > 1) AS S"))
                  ->Fields(0)
                  .Value()
                  .ToInt(),
              0);
    EXPECT_GT(Conexion()
                  .OpenRecordset(QStringLiteral("SELECT COUNT(*) FROM REPORTES_CONSUMO_FOLIOS"))
                  ->Fields(0)
                  .Value()
                  .ToInt(),
              0);
}

// Two invoices saved at the same time on a fresh data folder (the first-time preparations made by both at once):
// each takes its own number of the book, and the book moves on past both.
TEST_F(EnvioUnicoProcesoTest, DosFacturasGuardadasALaVezTomanNumerosDistintos)
{
    std::array<QProcess, 2> p;
    for (QProcess& q : p) {
        q.setProcessEnvironment(Entorno);
        q.start(Absoluta(OVLN_DEMO_ENVIO), ArgumentosFacturaNueva());
        q.write("prueba-1234\n");
        q.closeWriteChannel();
    }
    QStringList numeros;
    for (QProcess& q : p) {
        ASSERT_TRUE(q.waitForFinished(240000));
        Corrida r;
        r.Salida = QString::fromUtf8(q.readAllStandardOutput() + q.readAllStandardError());
        r.Codigo = q.exitStatus() == QProcess::NormalExit ? q.exitCode() : -1;
        numeros << NumeroFacturaNueva(r).value(2);
    }
    numeros.sort();
    EXPECT_EQ(numeros, (QStringList{"A0330100000084", "A0330100000085"}));
    for (const QString& n : numeros)
        EXPECT_EQ(Columna(n, QStringLiteral("ESTADO_DE")), QStringLiteral("P")) << n.toStdString();
    EXPECT_EQ(FacturaNueva().value(2), QStringLiteral("A0330100000086"));
}

// The single send killed during its upload while the authority holds it (it registers it only later), and run
// again: the authority does not know the invoice yet, so nothing is uploaded; the invoice stays pending and the run
// ends with code 3 and a log line naming it. Once the authority has registered the first copy and its processing
// window has passed (here set to 0 minutes) the next run finds that copy and uploads nothing either.
TEST_F(EnvioUnicoProcesoTest, LaFacturaCuyoEnvioRetieneElSIINoSeSubeDosVeces)
{
    const QStringList doc = FacturaNueva();
    ASSERT_EQ(doc.size(), 3);
    // Held until this test lets it go, however long the second run takes to start on a loaded machine.
    sim::Guion retenida;
    retenida.Tipo = sim::TipoGuion::Retenida;
    Sim->Encolar(sim::Ruta::Upload, retenida);
    const QString subida = QStringLiteral("/cgi_dte/UPL/DTEUpload");
    {
        QProcess p;
        p.setProcessEnvironment(Entorno);
        p.start(Absoluta(OVLN_OVALIN), QStringList{QStringLiteral("XXX"), QStringLiteral("XXX"), QStringLiteral("DEMO"),
                                                   QStringLiteral("DEMO"), QStringLiteral("3054")} +
                                           doc);
        for (int i = 0; i < 1200 && Sim->Contar(subida) == 0; ++i)
            QThread::msleep(50);
        p.kill();
        p.waitForFinished();
    }
    ASSERT_EQ(Sim->Contar(subida), 1);
    ASSERT_TRUE(Sim->TrackIds().isEmpty());

    const Corrida otra = Ovalin(doc);
    EXPECT_EQ(otra.Codigo, 3) << otra.Salida.toStdString();
    EXPECT_EQ(Sim->Contar(subida), 1);
    EXPECT_EQ(Columna(doc[2], QStringLiteral("ESTADO_DE")), QStringLiteral("P"));
    // Its own line, naming it once.
    const QStringList lineas = LineasLogPrograma().filter(
        QStringLiteral("Envío desatendido de %1 %2 - Envío en curso aún no registrado por el SII").arg(doc[0], doc[2]));
    ASSERT_EQ(lineas.size(), 1) << LineasLogPrograma().join(u'\n').toStdString();
    EXPECT_EQ(lineas[0].count(doc[2]), 1) << lineas[0].toStdString();

    Sim->Liberar();
    for (int i = 0; i < 1200 && Sim->TrackIds().isEmpty(); ++i)
        QThread::msleep(100);
    ASSERT_EQ(Sim->TrackIds().size(), 1);
    QProcessEnvironment pasada = Entorno;
    pasada.insert(QStringLiteral("OVLN_VENTANA_PROCESO_SII"), QStringLiteral("0"));
    const Corrida despues = Ovalin(doc, &pasada);
    EXPECT_EQ(despues.Codigo, 0) << despues.Salida.toStdString() << LineasLogPrograma().join(u'\n').toStdString();
    EXPECT_EQ(Sim->Contar(subida), 1);
    EXPECT_EQ(Columna(doc[2], QStringLiteral("ESTADO_DE")), QStringLiteral("A"));
}

// Two runs of the demo's tool started at once on a fresh database: the second waits for the first's preparations
// and finds them made; each folio authorisation and the certificate are stored once.
TEST_F(EnvioUnicoProcesoTest, DosPreparacionesALaVezGuardanCadaAutorizacionUnaVez)
{
    const QStringList args = ArgumentosFacturaNueva();
    QProcess a, b;
    for (QProcess* p : {&a, &b}) {
        p->setProcessEnvironment(Entorno);
        p->start(Absoluta(OVLN_DEMO_ENVIO), args);
        p->write("prueba-1234\n");
        p->closeWriteChannel();
    }
    for (QProcess* p : {&a, &b}) {
        ASSERT_TRUE(p->waitForFinished(240000));
        const QString salida = QString::fromUtf8(p->readAllStandardOutput() + p->readAllStandardError());
        EXPECT_FALSE(salida.contains(QStringLiteral("misma clave principal"))) << salida.toStdString();
        EXPECT_FALSE(salida.contains(QStringLiteral("no pudo guardarse"))) << salida.toStdString();
    }
    const int cafs = QDir(Cafs).entryList({QStringLiteral("caf-*.xml")}, QDir::Files).size();
    ASSERT_GT(cafs, 0);
    const auto contar = [this](const char* sql) {
        const auto rs = Conexion().OpenRecordset(QString::fromUtf8(sql));
        return rs->Fields(0).Value().ToInt();
    };
    EXPECT_EQ(contar("SELECT COUNT(*) FROM GVA116"), cafs);
    EXPECT_EQ(contar("SELECT COUNT(*) FROM GVA112"), 1);
}

TEST_F(EnvioUnicoProcesoTest, LaBoletaDeUnTalonarioFueraDeLineaSeGeneraEImprimeSinEnviarse)
{
    ASSERT_FALSE(FacturaNueva().isEmpty());  // the first-time preparations and every print image
    Ejecutar(QStringLiteral("UPDATE GVA43 SET MET_CON_DE = 'F' WHERE T_DOC_DTE = '39'"));
    const QString ncomp = QStringLiteral("B0390100000501");
    const Corrida r = Ovalin({QStringLiteral("BOL"), QStringLiteral("39"), ncomp});
    EXPECT_EQ(r.Codigo, 0) << r.Salida.toStdString() << LineasLogPrograma().join(u'\n').toStdString();
    EXPECT_TRUE(Sim->TrackIds().isEmpty());
    EXPECT_EQ(Columna(ncomp, QStringLiteral("ESTADO_DE")), QStringLiteral("P"));
    const QString timbre = Columna(ncomp, QStringLiteral("XML_TIMBRE"));
    EXPECT_TRUE(timbre.contains(QStringLiteral("<F>501</F>"))) << timbre.toStdString();
    const QString pdf = PdfImpreso(QStringLiteral("BOLB0390100000501"));
    ASSERT_FALSE(pdf.isEmpty()) << LineasLogPrograma().join(u'\n').toStdString();
    EXPECT_EQ(LeerTimbre(pdf, Trabajo.path()), timbre);
}

TEST_F(EnvioUnicoProcesoTest, AutomatizarConLaAutomatizacionApagadaCierraEnSeguida)
{
    // With a display and a user's boxes: the window must close by its own rule, not by the unattended mode's.
    const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("xvfb-run"));
    if (xvfb.isEmpty())
        GTEST_SKIP() << "xvfb-run is not installed";
    QProcessEnvironment entorno = Entorno;
    entorno.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    entorno.remove(QStringLiteral("OVLN_DESATENDIDO"));
    // Through "timeout": a run that does not end is ended with the display server and every process under it, so none
    // is left behind holding a display. A loaded machine takes about a minute to start the program under the
    // sanitizers; only a run waiting on something (a box nobody answers) reaches the limit.
    const Corrida r =
        Correr(QStringLiteral("timeout"),
               {QStringLiteral("-k"), QStringLiteral("5"), QStringLiteral("200"), xvfb, QStringLiteral("-a"),
                Absoluta(OVLN_OVALIN), QStringLiteral("XXX"), QStringLiteral("XXX"), QStringLiteral("DEMO"),
                QStringLiteral("DEMO"), QStringLiteral("3054"), QStringLiteral("AUTOMATIZAR")},
               QByteArray(), &entorno, 240000);
    const QStringList log = LineasLogPrograma();
    EXPECT_EQ(r.Codigo, 0) << r.Salida.toStdString() << log.join(u'\n').toStdString();
    EXPECT_FALSE(log.filter(QStringLiteral("TfrmOvalin.FormCreate")).isEmpty()) << log.join(u'\n').toStdString();
    EXPECT_TRUE(log.filter(QStringLiteral("Parámetros = |")).isEmpty());
    EXPECT_TRUE(Sim->TrackIds().isEmpty());
}

}  // namespace

// A company whose debit notes' book has no folio authorisation (the file was not there for the first run): the run
// holds the note back and names it with its cause, makes no sales book of March (the authority would take it without
// the note) and ends with failures. Once the authorisation is loaded, the next run sends the note and then makes the
// month's book once, holding it.
TEST_F(EnvioUnicoProcesoTest, SinLaAutorizacionDeLasNotasDeDebitoNoSeHaceElLibroDelMes)
{
    const QString caf56 = QDir(Cafs).filePath(QStringLiteral("caf-56.xml"));
    const QString aparte = Trabajo.filePath(QStringLiteral("caf-56.aparte"));
    ASSERT_TRUE(QFile::rename(caf56, aparte));
    Conexion().Execute(QStringLiteral("UPDATE GVA43 SET FECHA_VTO = NULL WHERE T_DOC_DTE = '56'"));
    QStringList args = ArgumentosFacturaNueva();
    args.removeAll(QStringLiteral("--factura-nueva"));
    const auto cantidad = [this](const QString& Sql) {
        return Conexion().OpenRecordset(Sql)->Fields(0).Value().ToInt();
    };

    const Corrida primera = Correr(Absoluta(OVLN_DEMO_ENVIO), args, "prueba-1234\n", nullptr, 600000);
    const std::string p = primera.Salida.toStdString();
    EXPECT_EQ(primera.Codigo, 3) << p;
    EXPECT_TRUE(primera.Salida.contains(QStringLiteral("56 - Nota de débito electrónica - A0560100000007 - Estado: El "
                                                       "DTE no tiene asociado un CAF.")))
        << p;
    EXPECT_TRUE(primera.Salida.contains(QStringLiteral("Libro de ventas de marzo de 2024: No se generó el libro: ")))
        << p;
    EXPECT_TRUE(primera.Salida.contains(QStringLiteral("N/D A0560100000007 (56): no enviado al SII (no tiene asociada "
                                                       "una autorización de folios (CAF): cárguela en su talonario)")))
        << p;
    EXPECT_TRUE(primera.Salida.contains(QStringLiteral("hubo documentos que no pudieron enviarse al SII;"))) << p;
    EXPECT_EQ(Columna(QStringLiteral("A0560100000007"), QStringLiteral("ESTADO_DE")), QStringLiteral("P"));
    EXPECT_EQ(cantidad(QStringLiteral("SELECT COUNT(*) FROM GVA114")), 0);

    // The authorisation loaded in the note's book, as the book editor stores it.
    QFile f(aparte);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    db::Parameter xml;
    xml.Value = Variant(QString::fromLatin1(f.readAll()));
    Conexion().Execute(QStringLiteral("INSERT INTO GVA116 (ID_GVA116, ID_GVA43, T_DOC_DTE, FOLIO_DES, FOLIO_HAS, "
                                      "XML_FOLIO) SELECT 9056, ID_GVA43, '56', 1, 100, ? FROM GVA43 WHERE T_DOC_DTE = "
                                      "'56'"),
                       {xml});
    Conexion().Execute(QStringLiteral("UPDATE GVA43 SET FECHA_VTO = '29991231' WHERE T_DOC_DTE = '56'"));
    Conexion().Execute(QStringLiteral("UPDATE GVA12DE SET ID_GVA116 = 9056 WHERE N_COMP = 'A0560100000007'"));

    const Corrida segunda = Correr(Absoluta(OVLN_DEMO_ENVIO), args, "prueba-1234\n", nullptr, 600000);
    const std::string s = segunda.Salida.toStdString();
    EXPECT_TRUE(Columna(QStringLiteral("A0560100000007"), QStringLiteral("ESTADO_DE")) == u"A" ||
                Columna(QStringLiteral("A0560100000007"), QStringLiteral("ESTADO_DE")) == u"O")
        << s;
    // Its only failure is the customer step's (no mail server here).
    EXPECT_EQ(segunda.Codigo, 3) << s;
    EXPECT_TRUE(segunda.Salida.contains(QStringLiteral("terminó con fallas (hubo documentos que no pudieron enviarse "
                                                       "a sus clientes);")))
        << s;
    EXPECT_EQ(cantidad(QStringLiteral("SELECT COUNT(*) FROM GVA114")), 1);
    EXPECT_EQ(cantidad(QStringLiteral("SELECT COUNT(*) FROM GVA114 WHERE ESTADO IN ('A', 'O')")), 1) << s;
    EXPECT_EQ(cantidad(QStringLiteral("SELECT COUNT(*) FROM GVA115 WHERE N_COMP = 'A0560100000007'")), 1);
}

// The single send of an invoice whose book of folios has no authorisation in force: the invoice is held back, not
// sent, and the single send ends as one whose document did not go (exit code 3), the log naming it with its cause.
TEST_F(EnvioUnicoProcesoTest, LaFacturaSinAutorizacionVigenteEsUnaFallaDelEnvioUnico)
{
    const QStringList doc = FacturaNueva();
    ASSERT_EQ(doc.size(), 3);
    Ejecutar(QStringLiteral("UPDATE GVA43 SET FECHA_VTO = NULL WHERE T_DOC_DTE = '33'"));
    const Corrida r = Ovalin(doc);
    EXPECT_EQ(r.Codigo, 3) << r.Salida.toStdString() << LineasLogPrograma().join(u'\n').toStdString();
    EXPECT_TRUE(Sim->TrackIds().isEmpty());
    EXPECT_EQ(Columna(doc[2], QStringLiteral("ESTADO_DE")), QStringLiteral("P"));
    EXPECT_TRUE(r.Salida.contains(doc[2] + QStringLiteral(" - Estado: El DTE tiene asociado un CAF vencido.")))
        << r.Salida.toStdString();
}

// A company whose receipts' folio authorisation (type 39) was not there for the first run: each receipt without one
// is held back by name with its cause, and the exempt receipt, whose authorisation is loaded, goes on the receipts'
// own road (no receipt ever goes to the DTE upload). Neither the sales book of March nor the consumption report of a
// day holding a receipt never sent is made (they would declare folios the authority never received); once the
// authorisation is loaded, the next run sends the receipts and then makes each once, holding them.
TEST_F(EnvioUnicoProcesoTest, SinLaAutorizacionDeLasBoletasNoSeHacenSusReportesNiElLibroDelMes)
{
    const QString caf39 = QDir(Cafs).filePath(QStringLiteral("caf-39.xml"));
    const QString aparte = Trabajo.filePath(QStringLiteral("caf-39.aparte"));
    ASSERT_TRUE(QFile::rename(caf39, aparte));
    QStringList args = ArgumentosFacturaNueva();
    args.removeAll(QStringLiteral("--factura-nueva"));
    const auto cantidad = [this](const QString& Sql) {
        return Conexion().OpenRecordset(Sql)->Fields(0).Value().ToInt();
    };
    // No envelope holding a receipt reaches the DTE upload.
    const auto boletasAlServicioDTE = [this] {
        int n = 0;
        for (const sim::PeticionRegistrada& p : Sim->Registro())
            if (p.Ruta.startsWith(QStringLiteral("/cgi_dte/UPL/DTEUpload")))
                for (const sim::ParteRecibida& parte : p.Partes)
                    if (parte.Valor.contains("EnvioBOLETA") || parte.Valor.contains("<TipoDTE>39</TipoDTE>") ||
                        parte.Valor.contains("<TipoDTE>41</TipoDTE>"))
                        ++n;
        return n;
    };
    const QString reportes14 = QStringLiteral("SELECT COUNT(*) FROM REPORTES_CONSUMO_FOLIOS WHERE FECHA = '20240314'");

    const Corrida primera = Correr(Absoluta(OVLN_DEMO_ENVIO), args, "prueba-1234\n", nullptr, 600000);
    const std::string p = primera.Salida.toStdString();
    EXPECT_EQ(primera.Codigo, 3) << p;
    EXPECT_EQ(boletasAlServicioDTE(), 0) << p;
    EXPECT_FALSE(primera.Salida.contains(QStringLiteral("<?xml"))) << p;
    EXPECT_TRUE(primera.Salida.contains(QStringLiteral("BOL B0390100000501: No se incluyó en el envío (El documento no "
                                                       "tiene asignada una autorización de folios (CAF)")))
        << p;
    EXPECT_GE(Sim->Contar(QStringLiteral("/recursos/v1/boleta.electronica.envio")), 1) << p;
    EXPECT_NE(Columna(QStringLiteral("B0410100000031"), QStringLiteral("ESTADO_DE")), QStringLiteral("P")) << p;
    EXPECT_EQ(Columna(QStringLiteral("B0390100000501"), QStringLiteral("ESTADO_DE")), QStringLiteral("P"));
    EXPECT_TRUE(primera.Salida.contains(QStringLiteral("Reporte del 14/03/2024: no se generó"))) << p;
    EXPECT_TRUE(primera.Salida.contains(QStringLiteral("BOL B0390100000501 (39): no enviado al SII (no tiene asociada "
                                                       "una autorización de folios (CAF): cárguela en su talonario)")))
        << p;
    EXPECT_EQ(cantidad(reportes14), 0);
    EXPECT_EQ(cantidad(QStringLiteral("SELECT COUNT(*) FROM GVA114")), 0);

    // The authorisation loaded in the receipts' book, as the book editor stores it.
    QFile f(aparte);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    db::Parameter xml;
    xml.Value = Variant(QString::fromLatin1(f.readAll()));
    Conexion().Execute(QStringLiteral("INSERT INTO GVA116 (ID_GVA116, ID_GVA43, T_DOC_DTE, FOLIO_DES, FOLIO_HAS, "
                                      "XML_FOLIO) SELECT 9039, MIN(ID_GVA43), '39', 1, 1000, ? FROM GVA43 WHERE "
                                      "T_DOC_DTE = '39' AND DOC_ELECTR = 1"),
                       {xml});
    Conexion().Execute(QStringLiteral("UPDATE GVA12DE SET ID_GVA116 = 9039 WHERE EXISTS (SELECT 1 FROM GVA12 WHERE "
                                      "GVA12.T_COMP = GVA12DE.T_COMP AND GVA12.N_COMP = GVA12DE.N_COMP AND "
                                      "GVA12.T_DOC_DTE = '39')"));

    const Corrida segunda = Correr(Absoluta(OVLN_DEMO_ENVIO), args, "prueba-1234\n", nullptr, 600000);
    const std::string s = segunda.Salida.toStdString();
    EXPECT_EQ(boletasAlServicioDTE(), 0) << s;
    EXPECT_NE(Columna(QStringLiteral("B0390100000501"), QStringLiteral("ESTADO_DE")), QStringLiteral("P")) << s;
    EXPECT_FALSE(segunda.Salida.contains(QStringLiteral("no se generó"))) << s;
    EXPECT_EQ(cantidad(reportes14), 1) << s;
    EXPECT_EQ(cantidad(QStringLiteral("SELECT COUNT(*) FROM RELACION_DTES_CONSUMO_FOLIOS WHERE N_COMP = "
                                      "'B0390100000501'")),
              1);
    EXPECT_EQ(cantidad(QStringLiteral("SELECT COUNT(*) FROM GVA114")), 1) << s;
    EXPECT_EQ(cantidad(QStringLiteral("SELECT COUNT(*) FROM GVA115 WHERE N_COMP = 'B0390100000501'")), 1);
}

// The authority rejects an invoice the single send uploaded: the next single send learns it, names the document with
// the authority's reason and what to do, ends as one whose document did not go (exit code 3) and does not upload it
// again.
TEST_F(EnvioUnicoProcesoTest, UnDocumentoRechazadoPorElSIIEsUnaFallaConSuMotivo)
{
    const QStringList doc = FacturaNueva();
    ASSERT_EQ(doc.size(), 3);
    Sim->FijarEstadoDocumento(33, doc[2].right(8).toLongLong(), QStringLiteral("RCH"),
                              QStringLiteral("Montos del documento inconsistentes: impuesto 27"));
    const Corrida primera = Ovalin(doc);
    EXPECT_EQ(primera.Codigo, 0) << primera.Salida.toStdString() << LineasLogPrograma().join(u'\n').toStdString();
    ASSERT_EQ(Sim->TrackIds().size(), 1) << primera.Salida.toStdString();
    ASSERT_EQ(Columna(doc[2], QStringLiteral("ESTADO_DE")), QStringLiteral("S"));

    const Corrida segunda = Ovalin(doc);
    const std::string s = segunda.Salida.toStdString() + LineasLogPrograma().join(u'\n').toStdString();
    EXPECT_EQ(segunda.Codigo, 3) << s;
    EXPECT_TRUE(segunda.Salida.contains(doc[2] + QStringLiteral(" - Estado: Rechazado por el SII (motivo: Montos del "
                                                                "documento inconsistentes: impuesto 27). Corrija")))
        << s;
    EXPECT_FALSE(segunda.Salida.contains(QStringLiteral("sin fallas"))) << s;
    EXPECT_EQ(Columna(doc[2], QStringLiteral("ESTADO_DE")), QStringLiteral("R"));
    EXPECT_EQ(Sim->TrackIds().size(), 1);
}

// The company's own RUT with a wrong check digit and the month's documents sent, awaiting their states: the run asks
// the authority nothing under it, neither the documents' states nor the sales registry. The registry's step says so
// in one line naming the RUT and the digit it should have, with one failure line in the log; no registry file is
// written, and the run ends with failures.
TEST_F(EnvioUnicoProcesoTest, UnRutDeLaEmpresaConDigitoErradoNoDescargaElRegistro)
{
    ASSERT_EQ(FacturaNueva().size(), 3);  // the first run's preparations
    Ejecutar(QStringLiteral("UPDATE GVA12DE SET ESTADO_DE = 'S', N_ENV_SII = '777'"));
    Ejecutar(QStringLiteral("UPDATE STA14DE SET ESTADO_DE = 'S', N_ENV_SII = '777'"));
    Ejecutar(QStringLiteral("UPDATE GVA16 SET CUIT = '76354771-5'"));
    QStringList args = ArgumentosFacturaNueva();
    args.removeAll(QStringLiteral("--factura-nueva"));
    const Corrida r = Correr(Absoluta(OVLN_DEMO_ENVIO), args, "prueba-1234\n", nullptr, 600000);
    const std::string s = r.Salida.toStdString();
    EXPECT_EQ(r.Codigo, 3) << s;
    const QString rut = QStringLiteral("76354771-5, no es válido: su dígito verificador debería ser K.");
    const QStringList registro = r.Salida.split(u'\n').filter(QStringLiteral("Conciliación del Registro de Ventas"));
    ASSERT_EQ(registro.size(), 1) << s;
    EXPECT_TRUE(registro[0].contains(QStringLiteral("no se descargó el registro de ventas del SII porque el RUT de "
                                                    "la empresa, ") +
                                     rut))
        << s;
    EXPECT_TRUE(r.Salida.contains(QStringLiteral("un Registro de Ventas que no se pudo conciliar"))) << s;
    EXPECT_FALSE(r.Salida.contains(QStringLiteral("no tiene documentos de ese mes"))) << s;
    EXPECT_EQ(Sim->Contar(QStringLiteral("/simulador/rcv")), 0);
    EXPECT_EQ(Sim->Contar(QStringLiteral("/DTEWS/QueryEstDte.jws")), 0);
    EXPECT_EQ(Sim->Contar(QStringLiteral("/cgi_dte/UPL/DTEUpload")), 0);
    EXPECT_EQ(QDir(Trabajo.path()).entryList({QStringLiteral("RCV_*")}, QDir::Files | QDir::Hidden), QStringList());

    const QStringList fallas = FallasLogDemo();
    // One for the documents' run (its state-query run says the same as a detail line), one for the registry.
    EXPECT_EQ(fallas.filter(QStringLiteral("76354771-5")).size(), 2) << fallas.join(u'\n').toStdString();
    EXPECT_EQ(fallas.filter(QStringLiteral("Conciliación del Registro de Ventas")).size(), 1)
        << fallas.join(u'\n').toStdString();
}

// The authority takes the month's documents but its sales registry answers an error page: the run counts the
// registry it could not reconcile, says so in one line and writes one failure line for it; the other steps write none
// for it. An error page is never stored as the registry.
TEST_F(EnvioUnicoProcesoTest, UnRegistroQueNoSePudoDescargarEsUnaLineaDeFalla)
{
    ASSERT_EQ(FacturaNueva().size(), 3);  // the first run's preparations
    sim::Guion pagina;
    pagina.Tipo = sim::TipoGuion::Error500;
    Sim->Encolar(sim::Ruta::RegistroVentas, pagina);
    QStringList args = ArgumentosFacturaNueva();
    args.removeAll(QStringLiteral("--factura-nueva"));
    const Corrida r = Correr(Absoluta(OVLN_DEMO_ENVIO), args, "prueba-1234\n", nullptr, 600000);
    const std::string s = r.Salida.toStdString();
    EXPECT_EQ(r.Codigo, 3) << s;
    const QStringList registro = r.Salida.split(u'\n').filter(QStringLiteral("Conciliación del Registro de Ventas"));
    ASSERT_EQ(registro.size(), 1) << s;
    EXPECT_TRUE(registro[0].contains(QStringLiteral("no se pudo descargar el registro"))) << s;
    EXPECT_TRUE(r.Salida.contains(QStringLiteral("un Registro de Ventas que no se pudo conciliar"))) << s;
    EXPECT_EQ(Sim->Contar(QStringLiteral("/simulador/rcv")), 1);
    EXPECT_EQ(QDir(Trabajo.path()).entryList({QStringLiteral("RCV_*")}, QDir::Files | QDir::Hidden), QStringList());

    const QStringList fallas = FallasLogDemo();
    EXPECT_EQ(fallas.filter(QStringLiteral("Conciliación del Registro de Ventas")).size(), 1)
        << fallas.join(u'\n').toStdString();
    EXPECT_EQ(fallas.filter(QStringLiteral("registro")).size(), 1) << fallas.join(u'\n').toStdString();
}

// The same RUT with every document of the month accepted: no book is signed, sent or asked under it. The books' step
// says so once, naming the RUT and the digit it should have, with one failure line in the log.
TEST_F(EnvioUnicoProcesoTest, UnRutDeLaEmpresaConDigitoErradoNoHaceNiEnviaLibros)
{
    ASSERT_EQ(FacturaNueva().size(), 3);  // the first run's preparations
    Ejecutar(QStringLiteral("UPDATE GVA12DE SET ESTADO_DE = 'A', N_ENV_SII = '777'"));
    Ejecutar(QStringLiteral("UPDATE STA14DE SET ESTADO_DE = 'A', N_ENV_SII = '777'"));
    Ejecutar(QStringLiteral("UPDATE GVA16 SET CUIT = '76354771-5'"));
    QStringList args = ArgumentosFacturaNueva();
    args.removeAll(QStringLiteral("--factura-nueva"));
    const Corrida r = Correr(Absoluta(OVLN_DEMO_ENVIO), args, "prueba-1234\n", nullptr, 600000);
    const std::string s = r.Salida.toStdString();
    EXPECT_EQ(r.Codigo, 3) << s;
    const QStringList libros = r.Salida.split(u'\n').filter(QStringLiteral("ningún libro"));
    ASSERT_EQ(libros.size(), 1) << s;
    EXPECT_TRUE(libros[0].contains(QStringLiteral("el RUT de la empresa, 76354771-5, no es válido: su dígito "
                                                  "verificador debería ser K.")))
        << s;
    EXPECT_TRUE(r.Salida.contains(QStringLiteral("libros que no se pudieron generar ni enviar"))) << s;
    EXPECT_EQ(Sim->Contar(QStringLiteral("/cgi_dte/UPL/DTEUpload")), 0);
    EXPECT_EQ(Sim->Contar(QStringLiteral("/DTEWS/QueryEstUp.jws")), 0);
    EXPECT_EQ(Conexion().OpenRecordset(QStringLiteral("SELECT COUNT(*) FROM GVA114"))->Fields(0).Value().ToInt(), 0);
    EXPECT_EQ(Conexion().OpenRecordset(QStringLiteral("SELECT COUNT(*) FROM GVA115"))->Fields(0).Value().ToInt(), 0);
    // Nor a receipts' report: a day is reported once, and would keep the bad RUT after it is corrected.
    const QStringList reportes = r.Salida.split(u'\n').filter(QStringLiteral("No se generó ningún reporte"));
    ASSERT_EQ(reportes.size(), 1) << s;
    EXPECT_TRUE(reportes[0].contains(QStringLiteral("76354771-5"))) << s;
    EXPECT_EQ(QDir(Trabajo.path() + QStringLiteral("/consumo-folios")).entryList(QDir::Files), QStringList()) << s;

    // The books and the reports are two failures the run counts: a line each.
    const QStringList fallas = FallasLogDemo();
    EXPECT_EQ(fallas.filter(QStringLiteral("Libros electrónicos del mes")).size(), 1)
        << fallas.join(u'\n').toStdString();
    EXPECT_EQ(fallas.filter(QStringLiteral("Reportes de consumo de folios")).size(), 1)
        << fallas.join(u'\n').toStdString();
}

// The month's books through two runs, each book one result line in each. The first run uploads each book and says the
// state the authority then gives it, not its upload as well. The second, with the sales book still being processed by
// the authority, asks its state once, not once per pass, and says it once.
TEST_F(EnvioUnicoProcesoTest, CadaLibroEsUnaLineaDeLaCorrida)
{
    ASSERT_EQ(FacturaNueva().size(), 3);  // the first run's preparations
    QStringList args = ArgumentosFacturaNueva();
    args.removeAll(QStringLiteral("--factura-nueva"));
    const auto lineasDe = [](const Corrida& r, const char* libro) {
        return r.Salida.split(u'\n').filter(QRegularExpression(
            QStringLiteral("^  %1, libro \\d+ - ").arg(QRegularExpression::escape(QString::fromUtf8(libro)))));
    };
    const Corrida primera = Correr(Absoluta(OVLN_DEMO_ENVIO), args, "prueba-1234\n", nullptr, 600000);
    for (const char* libro : {"Libro de ventas 03/2024", "Libro de guías de despacho 03/2024"}) {
        const QStringList lineas = lineasDe(primera, libro);
        ASSERT_EQ(lineas.size(), 1) << libro << "\n" << primera.Salida.toStdString();
        EXPECT_TRUE(lineas[0].endsWith(QStringLiteral(" - Estado: Aceptado"))) << primera.Salida.toStdString();
    }

    const QString track = Conexion()
                              .OpenRecordset(QStringLiteral("SELECT CAST(TRACK_ID AS BIGINT) FROM GVA114"))
                              ->Fields(0)
                              .Value()
                              .ToString();
    ASSERT_FALSE(track.isEmpty());
    Ejecutar(QStringLiteral("UPDATE GVA114 SET ESTADO = 'S'"));
    Sim->FijarSecuenciaEnvio(track, {QStringLiteral("LSO"), QStringLiteral("LSO"), QStringLiteral("LSO")});
    const int consultas = Sim->Contar(QStringLiteral("/DTEWS/QueryEstUp.jws"));
    const qsizetype fallasAntes = FallasLogDemo().size();
    const Corrida segunda = Correr(Absoluta(OVLN_DEMO_ENVIO), args, "prueba-1234\n", nullptr, 600000);
    EXPECT_EQ(lineasDe(segunda, "Libro de ventas 03/2024").size(), 1) << segunda.Salida.toStdString();
    EXPECT_EQ(lineasDe(segunda, "Libro de guías de despacho 03/2024").size(), 0) << segunda.Salida.toStdString();
    EXPECT_EQ(Sim->Contar(QStringLiteral("/DTEWS/QueryEstUp.jws")) - consultas, 1);
    const QStringList fallas = FallasLogDemo().mid(fallasAntes);
    EXPECT_EQ(fallas.filter(QStringLiteral("Libro de ventas 03/2024")).size(), 1) << fallas.join(u'\n').toStdString();

    // The book sent again and not taken by the authority (STATUS 5): one line, and one failure line for it, whichever
    // step logs its cause.
    Ejecutar(QStringLiteral("UPDATE GVA114 SET ESTADO = 'P', TRACK_ID = NULL"));
    sim::Guion status;
    status.Tipo = sim::TipoGuion::Estado;
    status.Valor = QStringLiteral("5");
    Sim->Encolar(sim::Ruta::Upload, status);
    const qsizetype fallasSegunda = FallasLogDemo().size();
    const Corrida tercera = Correr(Absoluta(OVLN_DEMO_ENVIO), args, "prueba-1234\n", nullptr, 600000);
    const QStringList ventas = lineasDe(tercera, "Libro de ventas 03/2024");
    ASSERT_EQ(ventas.size(), 1) << tercera.Salida.toStdString();
    EXPECT_TRUE(ventas[0].contains(QStringLiteral("STATUS 5"))) << tercera.Salida.toStdString();
    const QStringList fallasTercera = FallasLogDemo().mid(fallasSegunda);
    EXPECT_EQ(fallasTercera.filter(QStringLiteral("STATUS 5")).size(), 1) << fallasTercera.join(u'\n').toStdString();

    // The accepted book that does not declare a document of the month (left out of it here): one line naming it, and
    // one failure line, as the run counts it.
    Ejecutar(QStringLiteral("UPDATE GVA114 SET ESTADO = 'A'"));
    Ejecutar(QStringLiteral("DELETE FROM GVA115 WHERE N_COMP = 'A0560100000007'"));
    const qsizetype fallasTercera0 = FallasLogDemo().size();
    const Corrida cuarta = Correr(Absoluta(OVLN_DEMO_ENVIO), args, "prueba-1234\n", nullptr, 600000);
    EXPECT_EQ(cuarta.Salida.count(QStringLiteral("no declara 1 documento(s) del período: N/D A0560100000007")), 1)
        << cuarta.Salida.toStdString();
    EXPECT_TRUE(cuarta.Salida.contains(QStringLiteral("libros aceptados que no declaran documentos del mes")))
        << cuarta.Salida.toStdString();
    const QStringList fallasCuarta = FallasLogDemo().mid(fallasTercera0);
    EXPECT_EQ(fallasCuarta.filter(QStringLiteral("no declara 1 documento(s)")).size(), 1)
        << fallasCuarta.join(u'\n').toStdString();
}
namespace {

// The faults the demo's whole run (ovln-demo-envio: the send run, the state-query run, the books, the registry and
// the customer run) meets as a user's installation meets them.
enum class FallaDemo {
    Ninguna,
    BaseDeDatosPerdida,
    BaseDeDatosInalcanzable,
    AutoridadInalcanzable,
    Correo421,
    LogLleno,
    SinAutorizacion
};

// A failure the run counts: its words in exactly one failure line of the log, and the words the user reads, once, on
// the run's output.
struct FallaContada {
    QString EnElLog;
    QString EnLaSalida;
};

struct CasoFallaDemo {
    FallaDemo Falla;
    const char* Nombre;
    int Codigo;
    // Every failure the run counts: the log holds no other failure line.
    std::vector<FallaContada> Fallas;
};

void PrintTo(const CasoFallaDemo& c, std::ostream* os) { *os << c.Nombre; }

// A loopback port nothing listens on.
int PuertoCerrado()
{
    const int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t n = sizeof a;
    ::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
    ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &n);
    ::close(s);
    return ntohs(a.sin_port);
}

// The demo company mails through a scripted SMTP server of the test's own and reads its answers from a mailbox of
// its own on the shared POP3 server.
class DemoFallasCorreoTest : public EnvioUnicoProcesoTest, public ::testing::WithParamInterface<CasoFallaDemo> {
protected:
    void SetUp() override
    {
        EnvioUnicoProcesoTest::SetUp();
        if (HasFatalFailure() || IsSkipped())
            return;
        if (!mailtest::Info().Available)
            GTEST_FAIL() << mailtest::Info().Problem.toStdString();
        using A = mailtest::ScriptedSmtpServer::AfterData;
        const bool rechaza = GetParam().Falla == FallaDemo::Correo421 || GetParam().Falla == FallaDemo::LogLleno;
        Smtp = std::make_unique<mailtest::ScriptedSmtpServer>(rechaza ? std::vector<A>{A::Busy} : std::vector<A>{});
        ASSERT_GT(Smtp->Port(), 0);
        const mailtest::Mailbox buzon = mailtest::Mailbox::Create();
        Entorno.insert(QStringLiteral("OVLN_CORREO_CA"), mailtest::Info().Get(QStringLiteral("MAIL_CA")));
        Ejecutar(QStringLiteral("UPDATE GVA16 SET SERV_SMTP = '127.0.0.1', PTO_SMTP = %1, USU_MAIL = '', CLAVE_MAIL = "
                                "'', AUTEN_SMTP = 0, SSL_SMTP = 0, POP3_SERV = '127.0.0.1', POP3_PUERT = %2, POP3_USU "
                                "= '%3', POP3_CLAVE = '%4', POP3_SSL = 1")
                     .arg(Smtp->Port())
                     .arg(mailtest::Info().Port(QStringLiteral("POP3_PORT")))
                     .arg(buzon.User,
                          QString::fromLatin1(
                              mailtest::Info().Get(QStringLiteral("POP3_PASSWORD")).toLatin1().toHex().toUpper())));
    }

    std::unique_ptr<mailtest::ScriptedSmtpServer> Smtp;
};

// One run of the demo under each fault: the exit code the README gives (3, finished with failures; 1, could not
// start), each failure the run counts said once on its output and written once as a failure line of the log
// ("#FALLA" or "#EXCEP") with its cause, and no failure line for what is not one. With the log's file full, the
// failure is said on the output and the run ends with failures all the same.
TEST_P(DemoFallasCorreoTest, CadaFallaDeLaCorridaEsUnaLineaDelLogYUnaDeLaSalida)
{
    const CasoFallaDemo& caso = GetParam();
    // The guides' and the debit notes' folio authorisations were not there for the first run; their books still
    // have an expiry date, so their documents go to the send road, which cannot stamp them.
    if (caso.Falla == FallaDemo::SinAutorizacion) {
        for (const char* caf : {"caf-52.xml", "caf-56.xml"})
            ASSERT_TRUE(QFile::remove(QDir(Cafs).filePath(QLatin1String(caf))));
    }
    ASSERT_EQ(FacturaNueva().size(), 3);  // the first run's preparations
    QProcessEnvironment entorno = Entorno;
    QString logAparte, log;
    switch (caso.Falla) {
    case FallaDemo::BaseDeDatosPerdida:
        CortarConexionAlInsertarEn(QStringLiteral("GVA114"));  // while the month's first book is stored
        ASSERT_FALSE(HasFatalFailure());
        break;
    case FallaDemo::AutoridadInalcanzable:
        entorno.insert(QStringLiteral("OVLN_SII_SERVIDOR"),
                       QStringLiteral("https://127.0.0.1:%1").arg(PuertoCerrado()));
        break;
    case FallaDemo::LogLleno: {
        // The log's file leads to a device that takes no byte, as a full disk.
        for (QDirIterator it(Raiz, {QStringLiteral("ovln-demo-envio*.log")}, QDir::Files, QDirIterator::Subdirectories);
             it.hasNext();)
            log = it.next();
        ASSERT_FALSE(log.isEmpty());
        logAparte = log + QStringLiteral(".aparte");
        ASSERT_TRUE(QFile::rename(log, logAparte));
        ASSERT_TRUE(QFile::link(QStringLiteral("/dev/full"), log));
        break;
    }
    default:
        break;
    }
    const QStringList antes = LineasLogDemo();
    QStringList args = ArgumentosFacturaNueva();
    args.removeAll(QStringLiteral("--factura-nueva"));
    // The company's connection names a port where no database server listens.
    if (caso.Falla == FallaDemo::BaseDeDatosInalcanzable)
        args[args.indexOf(Odbc())] = QString(Odbc()).replace(QRegularExpression(QStringLiteral("(^|;)Port=\\d+")),
                                                             QStringLiteral("\\1Port=%1").arg(PuertoCerrado()));
    const Corrida r = Correr(Absoluta(OVLN_DEMO_ENVIO), args, "prueba-1234\n", &entorno, 900000);
    if (!logAparte.isEmpty()) {
        QFile::remove(log);
        QFile::rename(logAparte, log);
    }
    const QStringList nuevas = LineasLogDemo().mid(antes.size());
    const std::string contexto = r.Salida.toStdString() + "\n--- log:\n" + nuevas.join(u'\n').toStdString();
    EXPECT_EQ(r.Codigo, caso.Codigo) << contexto;
    const QStringList fallas =
        nuevas.filter(QStringLiteral("| #FALLA |")) + nuevas.filter(QStringLiteral("| #EXCEP |"));
    if (caso.Falla == FallaDemo::LogLleno) {
        // Nothing reached the log: the run says so, with how many of its failures it holds back.
        EXPECT_TRUE(fallas.isEmpty()) << contexto;
        EXPECT_EQ(r.Salida.count(
                      QStringLiteral("%1 falla(s) de esta corrida no quedaron registradas").arg(caso.Fallas.size())),
                  1)
            << contexto;
    } else {
        EXPECT_EQ(fallas.size(), static_cast<qsizetype>(caso.Fallas.size())) << contexto;
        for (const FallaContada& f : caso.Fallas)
            EXPECT_EQ(fallas.filter(f.EnElLog).size(), 1) << f.EnElLog.toStdString() << "\n" << contexto;
    }
    for (const FallaContada& f : caso.Fallas)
        EXPECT_EQ(r.Salida.count(f.EnLaSalida), 1) << f.EnLaSalida.toStdString() << "\n" << contexto;
}

// The new invoice the demo cannot store (no folio authorisation covers its number): one failure line with the cause,
// the step's; the program's translation of the same failure on its way out is a detail line. The user reads the cause
// once.
TEST_F(EnvioUnicoProcesoTest, LaFacturaNuevaQueNoSePuedeGuardarEsUnaLineaDeFalla)
{
    ASSERT_EQ(FacturaNueva().size(), 3);  // the first run's preparations
    Ejecutar(QStringLiteral("UPDATE GVA116 SET FOLIO_HAS = FOLIO_DES WHERE T_DOC_DTE = '33'"));
    const QStringList antes = LineasLogDemo();
    const Corrida r = Correr(Absoluta(OVLN_DEMO_ENVIO), ArgumentosFacturaNueva(), "prueba-1234\n");
    const QStringList nuevas = LineasLogDemo().mid(antes.size());
    const std::string contexto = r.Salida.toStdString() + "\n--- log:\n" + nuevas.join(u'\n').toStdString();
    EXPECT_EQ(r.Codigo, 1) << contexto;
    const QString causa = QStringLiteral("cubre el número 85");
    EXPECT_EQ(r.Salida.count(causa), 1) << contexto;
    const QStringList fallas =
        nuevas.filter(QStringLiteral("| #FALLA |")) + nuevas.filter(QStringLiteral("| #EXCEP |"));
    ASSERT_EQ(fallas.size(), 1) << contexto;
    EXPECT_TRUE(fallas[0].contains(causa)) << contexto;
    EXPECT_TRUE(fallas[0].contains(QStringLiteral("Factura nueva de la demostración"))) << contexto;
}

// The words of a failure line and of the user's line alike.
FallaContada Igual(const QString& Texto) { return {Texto, Texto}; }

// The first mail of the customer run: the first accepted invoice's XML.
const QString kCorreo421 =
    QStringLiteral("A0330100000081: El servidor de correo 127.0.0.1 no aceptó el mensaje (respuesta "
                   "del servidor: \"421 4.3.2 Servicio no disponible, cerrando\")");

const CasoFallaDemo kCasosFallaDemo[] = {
    {FallaDemo::Ninguna, "SinFallas", 0, {}},
    {FallaDemo::BaseDeDatosPerdida,
     "BaseDeDatosPerdida",
     3,
     {{QStringLiteral("Falla de la base de datos de la empresa(Excepción: EOleException - Connection failure "
                      "(terminating connection"),
       QStringLiteral("Se perdió la conexión con el servidor de base de datos.")}}},
    // The run could not start (1): nothing of it ran.
    {FallaDemo::BaseDeDatosInalcanzable,
     "BaseDeDatosInalcanzable",
     1,
     {{QStringLiteral("Specified SQL server not found"),
       QStringLiteral("No se encontró el servidor de base de datos indicado.")}}},
    {FallaDemo::AutoridadInalcanzable,
     "AutoridadInalcanzable",
     3,
     {{QStringLiteral("No se pudo conectar con el SII (Conexión rechazada)"),
       QStringLiteral("No se pudo completar el envío y la recepción con el SII: Verifique los datos de la conexión "
                      "(Conexión rechazada).")}}},
    {FallaDemo::Correo421, "Correo421", 3, {Igual(kCorreo421)}},
    {FallaDemo::LogLleno, "LogLleno", 3, {Igual(kCorreo421)}},
    {FallaDemo::SinAutorizacion,
     "SinAutorizacion",
     3,
     {Igual(QStringLiteral("A0560100000007 - Estado: El DTE no tiene asociado un CAF.")),
      {QStringLiteral("ArmarDTE Tipo DTE: 52 Folio: 7: El documento no tiene asignada una autorización de folios"),
       QStringLiteral("REM R0520100000007: No se incluyó en el envío (El documento no tiene asignada una autorización "
                      "de folios")},
      {QStringLiteral("ArmarDTE Tipo DTE: 52 Folio: 8: El documento no tiene asignada una autorización de folios"),
       QStringLiteral("DEV R0520100000008: No se incluyó en el envío (El documento no tiene asignada una autorización "
                      "de folios")},
      Igual(QStringLiteral("Libro de ventas de marzo de 2024: No se generó el libro: 1 documento(s)")),
      Igual(QStringLiteral("Libro de guías de despacho de marzo de 2024: No se generó el libro: 2 documento(s)"))}},
};

INSTANTIATE_TEST_SUITE_P(Demo, DemoFallasCorreoTest, ::testing::ValuesIn(kCasosFallaDemo),
                         [](const ::testing::TestParamInfo<CasoFallaDemo>& i) { return std::string(i.param.Nombre); });

}  // namespace
