// The customer run against the local mail servers (aiosmtpd and dovecot, scripts/mail-servers) on the test database:
// the first run mails each document through the SMTP server (state "E"), the customers' answers are put into the
// company's mailbox, the second run reads them through POP3 and writes the read receipt, the acceptance and the goods
// receipt. The mailbox is read once, after every filter, before any document asks; the run's folder goes also when
// the mailbox fails; a refused recipient stops no other customer; the counters count items.
#include "admin/uAdministraCompElectCL_CLI.h"
#include "admin/uAdministraCompElectCL_SII.h"
#include "admin/uAutomatizacion.h"
#include "admin/uAdministraLecturaMail.h"
#include "admin/uMgrPop3.h"
#include "admin/uPop3MsgFilter.h"
#include "admin/uQxMails.h"

#include "data/uControlesKolvy.h"
#include "dte/model/uDocumentos.h"
#include "dte/reception/uDTEAdapterEnvioMail.h"
#include "dte/reception/uDTEAdapterReciboMercaderia.h"
#include "dte/sending/uDTEComprobantesSII.h"
#include "platform/dataset/ADODataSet.h"
#include "platform/db/PgTestDatabase.h"
#include "platform/db/Recordset.h"
#include "platform/net/MailMessage.h"
#include "platform/net/MailTestServers.h"
#include "platform/net/ScriptedSmtpServer.h"
#include "platform/rtl/Codecs.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Exceptions.h"
#include "printing/archivo/uGrabacionPDF.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QSet>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <optional>
#include <thread>

#include <sys/wait.h>
#include <unistd.h>

namespace {

const char* const Certificado = OVLN_FIXTURES_DIR "/cert/firmante.pfx";
const QString ClaveCertificado = QStringLiteral("prueba-1234");
const QString RutEmpresa = QStringLiteral("76543210-3");

class ModuloSinEnvio : public IModuloEnvioDTE {
public:
    TSistema& Sistema() override { return S; }
    bool enviarDTEs(TComprobantes&, QString&, bool) override { return false; }
    bool consultarDTEsTrackIds(TComprobantes&) override { return false; }

private:
    TSistema S;
};

class CertificadosFalsos : public IConsultaCertificados {
public:
    std::optional<TFilaCertificado> PrimeraFila(const QString&) override
    {
        TFilaCertificado f;
        f.cuit_envio = QStringLiteral("0011111111-1");
        f.clave = QStringLiteral("636C617665");
        f.certif = QByteArray("contenido del certificado");
        f.fecha_des = EncodeDate(2020, 1, 1);
        f.fecha_has = EncodeDate(2099, 1, 1);
        return f;
    }
};

// Writes a small PDF for every document.
struct EmisorPDF : IEmisorComprobante {
    void Emitir(TipoDestinoImpresion Tipo, const QString& Destino, const QString&, const QString&, bool, bool,
                const QString&, const QString&) override
    {
        if (Tipo != tdiPDF)
            return;
        QFile f(Destino);
        if (f.open(QIODevice::WriteOnly))
            f.write("%PDF-1.4\n");
    }
};

// The customer batch as the main window runs it: the window's data module shows the customer's destination code as
// its description.
class AdministraCLIVentana : public TAdministraCompElectCL_CLI {
public:
    using TAdministraCompElectCL_CLI::TAdministraCompElectCL_CLI;
    bool CargarComprobante(TComprobante& c) override
    {
        if (!TAdministraCompElectCL_CLI::CargarComprobante(c))
            return false;
        if (c.DestinoEnvio().trimmed() == QLatin1String("M"))
            c.SetDestinoEnvio(QStringLiteral("E-mail"));
        return true;
    }
};

// The company's mailbox on dovecot; notes what the database holds when the attachments are asked for.
struct LecturaDovecot : TAdministraLecturaMail {
    struct Visto {
        int Llamadas = 0;
        QStringList Remitentes;
        QStringList EstadosAlLeer;  // ESTADO_CLI of every document when the mailbox was read
        QString Carpeta;
    };
    Visto* V;
    std::function<QStringList()> Estados;

    LecturaDovecot(const QString& carpeta, const QString& usuario, const QString& clave, Visto* v,
                   std::function<QStringList()> estados)
        : TAdministraLecturaMail(carpeta), V(v), Estados(std::move(estados))
    {
        V->Carpeta = Carpeta();
        MgrPop3().SetHost(QStringLiteral("127.0.0.1"));
        MgrPop3().SetPort(static_cast<quint16>(mailtest::Info().Port(QStringLiteral("POP3_PORT"))));
        MgrPop3().SetUsername(usuario);
        MgrPop3().SetPassword(clave);
        MgrPop3().SetUsaSSL(true);
        MgrPop3().SetArchivoCA(mailtest::Info().Get(QStringLiteral("MAIL_CA")));
    }
    void GrabarAdjuntos() override
    {
        ++V->Llamadas;
        V->Remitentes = Filtros() ? Filtros()->FromList() : QStringList();
        V->EstadosAlLeer = Estados();
        TAdministraLecturaMail::GrabarAdjuntos();
    }
};

class AdministraCLICorreoTest : public pgtest::PgTest {
protected:
    void SetUp() override
    {
        PgTest::SetUp();
        if (HasFatalFailure())
            return;
        if (!mailtest::Info().Available)
            GTEST_FAIL() << mailtest::Info().Problem.toStdString();
        ::setenv("OVLN_CORREO_CA", mailtest::Info().Get(QStringLiteral("MAIL_CA")).toLocal8Bit().constData(), 1);
        ListaResultados().clear();
        Con = &Connect();
        Listado.SetConnection(Con);
        Consulta.SetConnection(Con);
        Buzon = mailtest::Mailbox::Create();
        A1 = mailtest::UniqueAddress(QStringLiteral("compras"));
        A2 = mailtest::UniqueAddress(QStringLiteral("pagos"));
        B = mailtest::UniqueAddress(QStringLiteral("facturas"));
        Rechazada = mailtest::UniqueAddress(QStringLiteral("rechazado"));
        Sql(QStringLiteral("INSERT INTO GVA16 (CUIT, RAZON_SOCI, ETAPA_DE, ETAPA_BOLETA) "
                           "VALUES ('0076543210-3', 'Comercial Prueba', 'C', 'P')"));
        Sql(QStringLiteral("INSERT INTO GVA15 (ID_GVA15, IDENT_COMP, TIPO_COMP) VALUES (1, 'FAC', 'D')"));
        Sql(QStringLiteral("INSERT INTO GVA113 (T_DOC_DTE, DESC_DTE) VALUES ('33', 'Factura electrónica')"));
        Sql(QStringLiteral("INSERT INTO GVA43 (ID_GVA43, TALONARIO, FECHA_VTO, DI_IMG_TYP, DESTINO) VALUES "
                           "(1, 1, '20990101', 'factura.typ', 'Facturas')"));
        // One customer with two addresses, one whose address the server refuses (listed first by id), one more.
        Sql(QStringLiteral("INSERT INTO GVA14 (ID_GVA14, COD_CLIENT, RAZON_SOCI, CUIT, AUT_DE, RECIBE_DE, DESTINO_DE, "
                           "MAIL_DE) VALUES (1, 'ELECT1', 'Cliente Uno', '0022222222-2', 0, 1, 'M', '%1, %2'), "
                           "(2, 'RECHA', 'Cliente Rechazado', '0033333333-3', 0, 1, 'M', '%3'), "
                           "(3, 'ELECT2', 'Cliente Dos', '0044444444-4', 0, 1, 'M', '%4')")
                .arg(A1, A2, Rechazada, B));
        Documento(1, 1, QStringLiteral("RECHA"));
        Documento(2, 2, QStringLiteral("ELECT1"));
        Documento(3, 3, QStringLiteral("ELECT2"));
    }

    void TearDown() override
    {
        ::unsetenv("OVLN_CORREO_CA");
        Listado.Close();
        Consulta.Close();
        Listado.SetConnection(nullptr);
        Consulta.SetConnection(nullptr);
        PgTest::TearDown();
    }

    void Sql(const QString& s) { Con->Execute(s); }
    QString Valor(const QString& sql) { return Scalar(*Con, sql).ToString().trimmed(); }
    QString Columna(const QString& columna, int folio)
    {
        return Valor(QStringLiteral("SELECT %1 FROM GVA12DE WHERE N_COMP = '%2'").arg(columna, NComp(folio)));
    }
    static QString NComp(int folio) { return QStringLiteral("A000100000000%1").arg(folio); }

    void Documento(int id, int folio, const QString& cliente)
    {
        Sql(QStringLiteral("INSERT INTO GVA12 (ID_GVA12, T_COMP, N_COMP, COD_CLIENT, FECHA_EMIS, T_DOC_DTE, IMPORTE, "
                           "TALONARIO, FECHA_INGRESO) VALUES (%1, 'FAC', '%2', '%3', '20210301', '33', 1190, 1, "
                           "'20210301')")
                .arg(id)
                .arg(NComp(folio), cliente));
        Sql(QStringLiteral("INSERT INTO GVA12DE (ID_GVA12DE, T_COMP, N_COMP, ESTADO_DE, ESTADO_CLI) VALUES "
                           "(%1, 'FAC', '%2', 'A', '')")
                .arg(id)
                .arg(NComp(folio)));
    }

    QStringList Estados()
    {
        QStringList s;
        for (int folio : {1, 2, 3})
            s << Columna(QStringLiteral("ESTADO_CLI"), folio);
        return s;
    }

    // The tables of one run (another run has its own, on a connection of its own).
    struct Tablas {
        TCustomADODataSet* Listado;
        TCustomMemDataJw* Memoria;
        TCustomADODataSet* Consulta;
        TResumenDTE* Resumen;
    };

    // puertoSmtp 0: the test server's port. Ademas, when given, prepares each item after the rest.
    std::unique_ptr<AdministraCLIVentana> Manager(const QString& claveBuzon, int puertoSmtp = 0,
                                                  std::optional<Tablas> tablas = std::nullopt,
                                                  std::function<void(TCompCLI&)> ademas = nullptr)
    {
        const Tablas t = tablas.value_or(Tablas{&Listado, &Memoria, &Consulta, &Resumen});
        auto m = std::make_unique<AdministraCLIVentana>(t.Listado, t.Memoria, t.Consulta, t.Resumen);
        m->SetEsDulan(false);
        m->SetFabricaModuloEnvio([] { return std::make_unique<ModuloSinEnvio>(); });
        m->SetFabricaCertificado(
            [this] { return std::make_unique<TCertificadoActivo>(Certificados, QStringLiteral("ANA"), true, false); });
        m->SetDatosEmisor([] {
            TDatosEmisorDTE d;
            d.CUIT = QStringLiteral("0076543210-3");
            return d;
        });
        m->SetPrepararComprobante([puertoSmtp, ademas](TComprobante& c) {
            c.SetImgTyp(QStringLiteral("<IMAGEN/>"));
            c.SetXmlTimbre(QStringLiteral("<TED/>"));
            c.SetXmlComp(QStringLiteral("<DTE/>"));
            auto& cli = dynamic_cast<TCompCLI&>(c);
            cli.SetEmisor(std::make_unique<EmisorPDF>());
            cli.SetArchivarPDF([](const QString&, TCompIMP&) {});
            cli.SetRutEmpresa(RutEmpresa);
            cli.SetDatosMail([puertoSmtp] {
                TDatosMailEmpresa d;
                d.Servidor = QStringLiteral("127.0.0.1");
                d.Usuario = mailtest::Info().Get(QStringLiteral("SMTP_USER"));
                d.Clave = mailtest::Info().Get(QStringLiteral("SMTP_PASSWORD"));
                d.Origen = QStringLiteral("dte@example.com");
                d.Asunto = QStringLiteral("Documento tributario electrónico");
                d.Cuerpo = QStringLiteral("Adjuntamos su documento.");
                d.Autentica = true;
                d.Puerto = puertoSmtp ? puertoSmtp : mailtest::Info().Port(QStringLiteral("SMTP_PORT"));
                d.SSL = true;
                return d;
            });
            if (ademas)
                ademas(cli);
        });
        m->SetRecepcionAutomaticaMail(true);
        m->SetFabricaLecturaMail([this, claveBuzon] {
            return std::make_unique<LecturaDovecot>(Raiz.filePath(QStringLiteral("corrida")), Buzon.User, claveBuzon,
                                                    &Visto, [this] { return Estados(); });
        });
        return m;
    }

    // The answers of a customer to one document, as its own system writes them, mailed from `desde` into the
    // company's mailbox.
    void Responder(const QString& desde, const QString& rutCliente, int folio, bool acuse, bool recibo)
    {
        Responder(desde, rutCliente, QList<int>{folio}, acuse, recibo ? QList<int>{folio} : QList<int>{});
    }
    // One message answering the documents `folios` (the acceptance of all of them in one file) with the goods
    // receipts of `recibos` only.
    void Responder(const QString& desde, const QString& rutCliente, const QList<int>& folios, bool acuse,
                   const QList<int>& recibos)
    {
        const auto documentos = [&](const QList<int>& cuales, TDocumentos& docs) {
            docs.rutEmisorCaratula = RutEmpresa;
            docs.rutDestinoCaratula = rutCliente;
            docs.nroRecep = cuales.value(0);
            docs.fechaRecep = Now();
            docs.estadoRecepcionEnvio = QStringLiteral("0");
            docs.NombreArchivoRecibido = QStringLiteral("CLI_FAC%1.xml").arg(NComp(cuales.value(0)));
            for (int f : cuales) {
                TDocumento* d = docs.AddDocumento();
                d->cabecera.idDoc.tipoDTE = 33;
                d->cabecera.idDoc.folio = f;
                d->cabecera.idDoc.fchEmis = EncodeDate(2021, 3, 1);
                d->cabecera.emisor.rutEmisor = RutEmpresa;
                d->cabecera.receptor.rutRecep = rutCliente;
                d->cabecera.totales.mntTotal = 1190;
                d->estadoRecepcionDTE = QStringLiteral("0");
            }
        };
        const int folio = folios.value(0);
        TDocumentos docs;
        documentos(folios, docs);
        TDocumentos docsRecibo;
        documentos(recibos, docsRecibo);
        const bool recibo = !recibos.isEmpty();
        const QString carpeta = Raiz.filePath(QStringLiteral("respuestas-%1").arg(folio));
        QStringList archivos;
        const auto guardar = [&](const QString& escrito, const QString& nombre) {
            const QString destino = QDir(carpeta).filePath(nombre);
            ASSERT_TRUE(QFile::rename(escrito, destino)) << escrito.toStdString();
            archivos << destino;
        };
        QString ruta;
        if (acuse) {
            TDTEAdapterEnvioMail a;
            a.SetworkDir(carpeta);
            ASSERT_TRUE(a.fill(docs, true, false, false, false, QLatin1String(Certificado), ClaveCertificado, ruta));
            guardar(ruta, QStringLiteral("1-acuse-%1.xml").arg(folio));
        }
        TDTEAdapterEnvioMail aceptacion;
        aceptacion.SetworkDir(carpeta);
        ASSERT_TRUE(
            aceptacion.fill(docs, false, true, false, false, QLatin1String(Certificado), ClaveCertificado, ruta));
        guardar(ruta, QStringLiteral("2-aceptacion-%1.xml").arg(folio));
        if (recibo) {
            TDTEAdapterReciboMercaderia r;
            r.SetworkDir(carpeta);
            ASSERT_TRUE(r.fill(docsRecibo, QLatin1String(Certificado), ClaveCertificado, QStringLiteral("Bodega"),
                               QStringLiteral("12345678-5"), ruta));
            guardar(ruta, QStringLiteral("3-recibo-%1.xml").arg(folio));
        }
        const net::OutgoingMail correo =
            TQxMails::ArmarMensaje(desde, QStringLiteral("Respuesta"), QStringLiteral("Respuesta a su documento."),
                                   QStringLiteral("intercambio@example.com"), archivos, QString(), QString());
        Buzon.Put(QStringLiteral("%1-respuesta").arg(folio), net::BuildMessage(correo));
    }

    // A run of the company in a process of its own (forked, with its own connection and tables): lists the
    // documents, runs and ends with the number of mails it sent as its exit code. Ademas prepares its items.
    pid_t CorridaEnOtroProceso(std::function<void(TCompCLI&)> ademas = nullptr)
    {
        const QString odbc = Odbc();
        const pid_t hijo = ::fork();
        if (hijo != 0)
            return hijo;
        int codigo = 100;
        try {
            // Its wait lines, for the test to read.
            const QString esperas = Raiz.filePath(QStringLiteral("esperas-%1.txt").arg(::getpid()));
            SetAvisoEsperaEntrega([esperas](const QString& linea) {
                QFile f(esperas);
                if (f.open(QIODevice::Append))
                    f.write(linea.toUtf8() + '\n');
            });
            db::Connection con;
            con.Open(odbc);
            TCustomADODataSet listado, consulta;
            TCustomMemDataJw memoria;
            TResumenDTE resumen;
            listado.SetConnection(&con);
            consulta.SetConnection(&con);
            auto m = Manager(mailtest::Info().Get(QStringLiteral("POP3_PASSWORD")), 0,
                             Tablas{&listado, &memoria, &consulta, &resumen}, std::move(ademas));
            m->SetRecepcionAutomaticaMail(false);
            ListaResultados().clear();
            m->ConsultarComprobantes();
            m->EnviarRecibir(true, 0);
            codigo = resumen.MailsEnviados();
        } catch (...) {
        }
        ::_exit(codigo);  // nothing of the test's objects runs in the child
    }

    int EnCurso() { return Valor(QStringLiteral("SELECT COUNT(*) FROM OVLN_ENTREGA_EN_CURSO")).toInt(); }

    // The failure lines ("#FALLA") of this process's logs that contain Texto.
    static QStringList Fallas(const QString& Texto)
    {
        QStringList out;
        QDirIterator it(QString::fromLocal8Bit(qgetenv("OVLN_ROOT")), {QStringLiteral("*.log")}, QDir::Files,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            QFile f(it.next());
            if (f.open(QIODevice::ReadOnly))
                for (const QString& linea : DecodeCp1252(f.readAll()).split(QStringLiteral("\r\n")))
                    if (linea.contains(QStringLiteral("#FALLA")) && linea.contains(Texto))
                        out << linea;
        }
        return out;
    }

    // The mail settings of a scripted server of the test's own (plain text, no login), with a limit for the mail's
    // dialogue far above what a loopback dialogue takes on a loaded machine.
    static std::function<TDatosMailEmpresa()> DatosDe(const mailtest::ScriptedSmtpServer& servidor)
    {
        const int puerto = servidor.Port();
        return [puerto] {
            TDatosMailEmpresa d;
            d.Servidor = QStringLiteral("127.0.0.1");
            d.Origen = QStringLiteral("dte@example.com");
            d.Asunto = QStringLiteral("Documento tributario electrónico");
            d.Puerto = puerto;
            d.PlazoMs = 8000;
            return d;
        };
    }

    db::Connection* Con = nullptr;
    TCustomADODataSet Listado;
    TCustomADODataSet Consulta;
    TCustomMemDataJw Memoria;
    TResumenDTE Resumen;
    CertificadosFalsos Certificados;
    mailtest::Mailbox Buzon;
    QString A1, A2, B, Rechazada;
    QTemporaryDir Raiz;
    LecturaDovecot::Visto Visto;
};

TEST_F(AdministraCLICorreoTest, MailsThenReadsTheAnswersFromTheMailbox)
{
    auto m = Manager(mailtest::Info().Get(QStringLiteral("POP3_PASSWORD")));
    m->ConsultarComprobantes();
    ASSERT_EQ(Memoria.RecordCount(), 3);

    // First run: the refused customer, listed first, stops neither of the others; two items mailed, whatever the
    // number of addresses.
    EXPECT_NO_THROW(m->EnviarRecibir(true, 0));
    const QString lineas = ListaResultados().join(u'\n');
    EXPECT_EQ(Estados(), (QStringList{QString(), QStringLiteral("E"), QStringLiteral("E")})) << lineas.toStdString();
    // The refused document's line names the customer of the database row, the address refused, the server's answer
    // and what to do.
    const QString cliente = Valor(QStringLiteral("SELECT COD_CLIENT || ' ' || RAZON_SOCI FROM GVA14 WHERE "
                                                 "MAIL_DE = '%1'")
                                      .arg(Rechazada));
    EXPECT_EQ(cliente, QStringLiteral("RECHA Cliente Rechazado"));
    EXPECT_TRUE(ListaResultados().contains(
        QStringLiteral("33 - Factura electrónica - A0001000000001: No se envió por mail: el servidor de correo "
                       "rechazó la dirección %1, registrada para el cliente %2 (respuesta del servidor: \"550 5.1.1 "
                       "Destinatario rechazado\"). Revise la cuenta de correo del cliente en la ficha del cliente y "
                       "envíe el documento de nuevo desde \"Pendientes de aceptar por los clientes\".")
            .arg(Rechazada, cliente)))
        << lineas.toStdString();
    EXPECT_TRUE(Columna(QStringLiteral("FE_ENV_CLI"), 1).isEmpty());
    EXPECT_TRUE(Columna(QStringLiteral("AR_ENV_CLI"), 1).isEmpty());
    EXPECT_TRUE(lineas.contains(QStringLiteral("33 - Factura electrónica - A0001000000002: Mail Enviado")));
    EXPECT_TRUE(lineas.contains(QStringLiteral("33 - Factura electrónica - A0001000000003: Mail Enviado")));
    EXPECT_EQ(Resumen.MailsEnviados(), 2);
    EXPECT_EQ(mailtest::Received(A1).size(), 1);
    EXPECT_EQ(mailtest::Received(A2).size(), 1);
    EXPECT_EQ(mailtest::Received(B).size(), 1);
    EXPECT_TRUE(mailtest::Received(Rechazada).isEmpty());
    EXPECT_EQ(Columna(QStringLiteral("AR_ENV_CLI"), 2), QStringLiteral("CLI_FACA0001000000002.xml"));
    EXPECT_FALSE(QDir(Visto.Carpeta).exists());

    // The customers answer into the company's mailbox: the first one from its second address with a read receipt,
    // the acceptance and a goods receipt; the other one with the acceptance alone.
    Responder(A2, QStringLiteral("22222222-2"), 2, true, true);
    Responder(B, QStringLiteral("44444444-4"), 3, false, false);
    if (HasFatalFailure())
        return;

    ListaResultados().clear();
    Visto = {};
    m->ConsultarComprobantes();
    EXPECT_NO_THROW(m->EnviarRecibir(true, 0));
    // Read once, with every address of the mailed documents, before any document asked.
    EXPECT_EQ(Visto.Llamadas, 1);
    EXPECT_EQ(Visto.Remitentes, (QStringList{A1, A2, B}));
    EXPECT_EQ(Visto.EstadosAlLeer, (QStringList{QString(), QStringLiteral("E"), QStringLiteral("E")}));
    EXPECT_FALSE(Visto.Carpeta.isEmpty());
    EXPECT_FALSE(QDir(Visto.Carpeta).exists());

    EXPECT_EQ(Estados(), (QStringList{QString(), QStringLiteral("A"), QStringLiteral("A")}))
        << ListaResultados().join(u'\n').toStdString();
    // The read receipt was written before the acceptance; the goods receipt only for the document it was sent for.
    EXPECT_FALSE(Columna(QStringLiteral("FE_LEI_CLI"), 2).isEmpty());
    EXPECT_TRUE(Columna(QStringLiteral("XML_LEI_CL"), 2).contains(QStringLiteral("RecepcionEnvio")));
    EXPECT_TRUE(Columna(QStringLiteral("XML_RES_CL"), 2).contains(QStringLiteral("ResultadoDTE")));
    EXPECT_TRUE(Columna(QStringLiteral("XML_RECIBOLEY"), 2).contains(QStringLiteral("DocumentoRecibo")));
    EXPECT_FALSE(Columna(QStringLiteral("FECHA_RECIBOLEY"), 2).isEmpty());
    EXPECT_TRUE(Columna(QStringLiteral("XML_LEI_CL"), 3).isEmpty());
    EXPECT_TRUE(Columna(QStringLiteral("XML_RECIBOLEY"), 3).isEmpty());
    EXPECT_TRUE(ListaResultados().contains(QStringLiteral("33 - Factura electrónica - A0001000000002: Aceptado")))
        << ListaResultados().join(u'\n').toStdString();
    // Only the refused document was tried again: one more attempt, nothing mailed twice.
    EXPECT_EQ(Resumen.MailsEnviados(), 0);
    EXPECT_EQ(mailtest::Received(A1).size(), 1);
    EXPECT_EQ(mailtest::Received(B).size(), 1);
}

// A mail server that cannot be reached: every document says so (the company's mail settings, not the customer's
// address) and keeps its state.
TEST_F(AdministraCLICorreoTest, AnUnreachableServerIsNotARefusedAddress)
{
    auto m = Manager(mailtest::Info().Get(QStringLiteral("POP3_PASSWORD")), 1);
    m->SetRecepcionAutomaticaMail(false);
    m->ConsultarComprobantes();
    ASSERT_EQ(Memoria.RecordCount(), 3);
    EXPECT_NO_THROW(m->EnviarRecibir(true, 0));
    const QString lineas = ListaResultados().join(u'\n');
    for (int folio : {1, 2, 3}) {
        const QString inicio = QStringLiteral("33 - Factura electrónica - %1: ").arg(NComp(folio));
        QStringList suyas;
        for (const QString& l : ListaResultados())
            if (l.startsWith(inicio))
                suyas << l.mid(inicio.size());
        ASSERT_EQ(suyas.size(), 1) << lineas.toStdString();
        EXPECT_TRUE(suyas[0].startsWith(TextoErrorConexionSMTP)) << suyas[0].toStdString();
        EXPECT_FALSE(suyas[0].contains(QStringLiteral("rechazó"))) << suyas[0].toStdString();
    }
    EXPECT_EQ(Estados(), (QStringList{QString(), QString(), QString()}));
    EXPECT_EQ(Resumen.MailsEnviados(), 0);
}

// Three documents of one customer answered in one message that holds the goods receipt of the second one only: all
// three are accepted, the receipt is filed for that one alone.
TEST_F(AdministraCLICorreoTest, OneMessageFilesTheGoodsReceiptOnlyForItsDocument)
{
    Documento(4, 4, QStringLiteral("ELECT1"));
    Documento(5, 5, QStringLiteral("ELECT1"));
    for (int folio : {1, 2, 3, 4, 5})
        Sql(QStringLiteral("UPDATE GVA12DE SET ESTADO_CLI = 'E', FE_ENV_CLI = '%1', AR_ENV_CLI = 'CLI_FAC%2.xml' "
                           "WHERE N_COMP = '%2'")
                .arg(FormatDateTime(QStringLiteral("yyyymmdd"), Date()), NComp(folio)));
    Responder(A1, QStringLiteral("22222222-2"), QList<int>{2, 4, 5}, true, QList<int>{4});
    if (HasFatalFailure())
        return;
    auto m = Manager(mailtest::Info().Get(QStringLiteral("POP3_PASSWORD")));
    m->ConsultarComprobantes();
    ASSERT_EQ(Memoria.RecordCount(), 5);
    EXPECT_NO_THROW(m->EnviarRecibir(true, 0));
    for (int folio : {2, 4, 5}) {
        EXPECT_EQ(Columna(QStringLiteral("ESTADO_CLI"), folio), QStringLiteral("A"))
            << folio << ListaResultados().join(u'\n').toStdString();
        EXPECT_EQ(Columna(QStringLiteral("XML_RECIBOLEY"), folio).contains(QStringLiteral("DocumentoRecibo")),
                  folio == 4)
            << folio;
        EXPECT_EQ(Columna(QStringLiteral("FECHA_RECIBOLEY"), folio).isEmpty(), folio != 4) << folio;
    }
}

TEST_F(AdministraCLICorreoTest, AMailboxThatRefusesTheLogonLeavesNoFolderAndNoState)
{
    for (int folio : {1, 2, 3})
        Sql(QStringLiteral("UPDATE GVA12DE SET ESTADO_CLI = 'E', FE_ENV_CLI = '%1', AR_ENV_CLI = 'CLI_FAC%2.xml' "
                           "WHERE N_COMP = '%2'")
                .arg(FormatDateTime(QStringLiteral("yyyymmdd"), Date()), NComp(folio)));
    Responder(B, QStringLiteral("44444444-4"), 3, false, false);
    if (HasFatalFailure())
        return;
    auto m = Manager(QStringLiteral("clave-equivocada"));
    m->ConsultarComprobantes();
    ASSERT_EQ(Memoria.RecordCount(), 3);
    EXPECT_THROW(m->EnviarRecibir(true, 0), Exception);
    EXPECT_EQ(Visto.Llamadas, 1);
    EXPECT_FALSE(Visto.Carpeta.isEmpty());
    EXPECT_FALSE(QDir(Visto.Carpeta).exists());
    EXPECT_EQ(m->AdministraLecturaMail(), nullptr);
    EXPECT_EQ(Estados(), (QStringList{QStringLiteral("E"), QStringLiteral("E"), QStringLiteral("E")}));
    EXPECT_EQ(Resumen.MailsEnviados(), 0);
}

// Two runs of the company at once, the other one a process of its own: each customer gets each document once,
// whichever run mails it. The other run lists the documents while this one is mailing the first; it waits for the
// document this one holds and leaves what this one mailed.
TEST_F(AdministraCLICorreoTest, TwoRunsAtOnceMailEachDocumentToItsCustomerOnce)
{
    db::Connection& mirador = Connect();
    pid_t hijo = -1;
    int estadoHijo = 0;
    bool hijoTermino = false;
    const auto real = [](const TDatosMailEmpresa& d, const QString& destino, const QStringList& adjuntos) {
        TQxMails::EnviarMailSMTP(d.Servidor, d.Usuario, d.Clave, d.Origen, d.Asunto, d.Cuerpo, destino, d.Autentica,
                                 adjuntos, d.Puerto, d.SSL, QString(), QString());
    };
    auto m = Manager(mailtest::Info().Get(QStringLiteral("POP3_PASSWORD")), 0, std::nullopt, [&](TCompCLI& c) {
        c.SetEnviarMail([&](const TDatosMailEmpresa& d, const QString& destino, const QStringList& adjuntos) {
            if (hijo < 0) {
                // The other run starts while this one holds its first document; this one goes on once the other
                // waits for a document (or, were nothing claimed, once it ended).
                hijo = CorridaEnOtroProceso();
                const auto limite = std::chrono::steady_clock::now() + std::chrono::minutes(1);
                while (std::chrono::steady_clock::now() < limite) {
                    if (::waitpid(hijo, &estadoHijo, WNOHANG) == hijo) {
                        hijoTermino = true;
                        break;
                    }
                    if (Scalar(mirador, QStringLiteral("SELECT COUNT(*) FROM pg_stat_activity WHERE datname = "
                                                       "current_database() AND wait_event_type = 'Lock'"))
                            .ToInt() > 0)
                        break;
                    std::this_thread::sleep_for(std::chrono::milliseconds(20));
                }
            }
            real(d, destino, adjuntos);
        });
    });
    m->SetRecepcionAutomaticaMail(false);
    m->ConsultarComprobantes();
    ASSERT_EQ(Memoria.RecordCount(), 3);
    EXPECT_NO_THROW(m->EnviarRecibir(true, 0));
    ASSERT_GT(hijo, 0);
    // The other run met the document this one held and waited for it.
    EXPECT_FALSE(hijoTermino);
    if (!hijoTermino) {
        ASSERT_EQ(::waitpid(hijo, &estadoHijo, 0), hijo);
    }
    ASSERT_TRUE(WIFEXITED(estadoHijo)) << estadoHijo;
    const int mailsOtra = WEXITSTATUS(estadoHijo);
    ASSERT_LT(mailsOtra, 100) << "the other run failed";

    const QString lineas = ListaResultados().join(u'\n');
    EXPECT_EQ(mailtest::Received(A1).size(), 1) << lineas.toStdString();
    EXPECT_EQ(mailtest::Received(A2).size(), 1);
    EXPECT_EQ(mailtest::Received(B).size(), 1);
    EXPECT_TRUE(mailtest::Received(Rechazada).isEmpty());
    EXPECT_EQ(Resumen.MailsEnviados() + mailsOtra, 2);
    // The other run said, before it waited, which document it waited for, once.
    QFile esperas(Raiz.filePath(QStringLiteral("esperas-%1.txt").arg(hijo)));
    ASSERT_TRUE(esperas.open(QIODevice::ReadOnly));
    const QStringList dichas = QString::fromUtf8(esperas.readAll()).split(u'\n', Qt::SkipEmptyParts);
    ASSERT_FALSE(dichas.isEmpty());
    EXPECT_EQ(dichas.first(), QStringLiteral("Otra corrida de la empresa está enviando el documento 33 - Factura "
                                             "electrónica - %1 a su cliente: esta espera a que termine y sigue con "
                                             "lo que esa deje hecho.")
                                  .arg(NComp(1)));
    EXPECT_EQ(QSet<QString>(dichas.begin(), dichas.end()).size(), dichas.size()) << dichas.join(u'\n').toStdString();
    EXPECT_EQ(Estados(), (QStringList{QString(), QStringLiteral("E"), QStringLiteral("E")}));
    for (int folio : {2, 3})
        EXPECT_EQ(Valor(QStringLiteral("SELECT CANT_MAIL FROM GVA12 WHERE N_COMP = '%1'").arg(NComp(folio))),
                  QStringLiteral("1"))
            << folio;
    EXPECT_EQ(EnCurso(), 0);
}

// A run killed right after the server took a document's mail, before it wrote the document sent: the next run does
// not mail it again; it records it as sent, says so with what to do, and mails the others.
TEST_F(AdministraCLICorreoTest, ARunKilledRightAfterAMailLeftDoesNotMailItAgain)
{
    const QString primera = A1;
    const pid_t hijo = CorridaEnOtroProceso([primera](TCompCLI& c) {
        c.SetEnviarMail([primera](const TDatosMailEmpresa& d, const QString& destino, const QStringList& adjuntos) {
            TQxMails::EnviarMailSMTP(d.Servidor, d.Usuario, d.Clave, d.Origen, d.Asunto, d.Cuerpo, destino, d.Autentica,
                                     adjuntos, d.Puerto, d.SSL, QString(), QString());
            if (destino.contains(primera))
                ::kill(::getpid(), SIGKILL);
        });
    });
    int estado = 0;
    ASSERT_EQ(::waitpid(hijo, &estado, 0), hijo);
    ASSERT_TRUE(WIFSIGNALED(estado) && WTERMSIG(estado) == SIGKILL) << estado;
    ASSERT_EQ(mailtest::Received(A1).size(), 1);
    ASSERT_EQ(Columna(QStringLiteral("ESTADO_CLI"), 2), QString());
    EXPECT_EQ(EnCurso(), 1);  // its mail, recorded before it left

    auto m = Manager(mailtest::Info().Get(QStringLiteral("POP3_PASSWORD")));
    m->SetRecepcionAutomaticaMail(false);
    m->ConsultarComprobantes();
    ASSERT_EQ(Memoria.RecordCount(), 3);
    EXPECT_NO_THROW(m->EnviarRecibir(true, 0));
    const QString lineas = ListaResultados().join(u'\n');
    EXPECT_EQ(mailtest::Received(A1).size(), 1) << lineas.toStdString();
    EXPECT_EQ(mailtest::Received(A2).size(), 1);
    EXPECT_EQ(mailtest::Received(B).size(), 1);
    EXPECT_EQ(Estados(), (QStringList{QString(), QStringLiteral("E"), QStringLiteral("E")}));
    EXPECT_EQ(Columna(QStringLiteral("AR_ENV_CLI"), 2), QStringLiteral("CLI_FACA0001000000002.xml"));
    EXPECT_EQ(Valor(QStringLiteral("SELECT CANT_MAIL FROM GVA12 WHERE N_COMP = '%1'").arg(NComp(2))),
              QStringLiteral("1"));
    // Said once, naming the document and what to do; the mail it did not send is not counted as this run's.
    const QString dudosa = QStringLiteral("33 - Factura electrónica - A0001000000002: ") + TextoEnvioClienteDudoso;
    EXPECT_EQ(ListaResultados().count(dudosa), 1) << lineas.toStdString();
    EXPECT_FALSE(FallaDeLaCorridaCLI(dudosa));
    EXPECT_EQ(Resumen.MailsEnviados(), 1);
    EXPECT_EQ(EnCurso(), 0);
}

// The server keeps a document's mail and then does not answer it, or closes the connection: the document may have
// reached its customer. It is written back as sent with a line that says so and what to do, never mailed again, and
// the run's next documents go on a new connection.
TEST_F(AdministraCLICorreoTest, AMailTheServerKeptWithoutAnsweringIsNeverMailedAgain)
{
    using A = mailtest::ScriptedSmtpServer::AfterData;
    for (const A falla : {A::Close, A::Silent}) {
        SCOPED_TRACE(falla == A::Close ? "cierra la conexión" : "no responde");
        Sql(QStringLiteral("UPDATE GVA12DE SET ESTADO_CLI = '', FE_ENV_CLI = NULL, AR_ENV_CLI = NULL"));
        Sql(QStringLiteral("UPDATE GVA12 SET CANT_MAIL = 0"));
        mailtest::ScriptedSmtpServer servidor({falla});
        ASSERT_GT(servidor.Port(), 0);
        const auto datos = DatosDe(servidor);
        for (int corrida = 1; corrida <= 2; ++corrida) {
            ListaResultados().clear();
            auto m = Manager(QString(), 0, std::nullopt, [&](TCompCLI& c) { c.SetDatosMail(datos); });
            m->SetRecepcionAutomaticaMail(false);
            m->ConsultarComprobantes();
            EXPECT_NO_THROW(m->EnviarRecibir(true, 0));
            const QString lineas = ListaResultados().join(u'\n');
            if (corrida == 1) {
                EXPECT_EQ(ListaResultados().count(QStringLiteral("33 - Factura electrónica - %1: ").arg(NComp(1)) +
                                                  TextoMailDudoso),
                          1)
                    << lineas.toStdString();
                EXPECT_FALSE(FallaDeLaCorridaCLI(ListaResultados().value(0)));
                // Nor a failure line in the log: the run counts none for it.
                EXPECT_TRUE(Fallas(NComp(1)).isEmpty()) << Fallas(NComp(1)).join(u'\n').toStdString();
                for (int folio : {2, 3})
                    EXPECT_TRUE(ListaResultados().contains(
                        QStringLiteral("33 - Factura electrónica - %1: Mail Enviado").arg(NComp(folio))))
                        << lineas.toStdString();
                // The mail in doubt is not counted as one this run sent.
                EXPECT_EQ(Resumen.MailsEnviados(), 2);
            }
            // Each document reached the server once over the two runs.
            EXPECT_EQ(servidor.Messages().size(), 3) << corrida << "\n" << lineas.toStdString();
        }
        EXPECT_EQ(Estados(), (QStringList{QStringLiteral("E"), QStringLiteral("E"), QStringLiteral("E")}));
        EXPECT_EQ(Valor(QStringLiteral("SELECT CANT_MAIL FROM GVA12 WHERE N_COMP = '%1'").arg(NComp(1))),
                  QStringLiteral("1"));
        EXPECT_EQ(Columna(QStringLiteral("AR_ENV_CLI"), 1), QStringLiteral("CLI_FACA0001000000001.xml"));
        EXPECT_EQ(EnCurso(), 0);
    }
}

// The database lost while a document's mail is written back: the run stops at once with the database's failure (no
// other document tried, no line of an aborted transaction); the next run does not mail that document again (its
// mail had left) and mails the others once.
TEST_F(AdministraCLICorreoTest, ADatabaseLostWhileMailingStopsTheRunAndNothingIsMailedTwice)
{
    // The server drops the connection that writes the second document sent (PostgreSQL's own statements).
    const auto postgres = [this](const QString& sql) {
        db::ProceduralBatch b;
        b.Name = QStringLiteral("cortar_conexion");
        b.PostgreSQL = sql;
        Con->Execute(b);
    };
    postgres(QStringLiteral("CREATE FUNCTION cortar_conexion() RETURNS trigger AS $$ BEGIN PERFORM "
                            "pg_terminate_backend(pg_backend_pid()); RETURN NEW; END $$ LANGUAGE plpgsql"));
    postgres(QStringLiteral("CREATE TRIGGER cortar_conexion BEFORE UPDATE ON GVA12DE FOR EACH ROW WHEN "
                            "(NEW.ESTADO_CLI = 'E' AND NEW.N_COMP = '%1') EXECUTE FUNCTION cortar_conexion()")
                 .arg(NComp(2)));
    {
        auto m = Manager(QString());
        m->SetRecepcionAutomaticaMail(false);
        m->ConsultarComprobantes();
        ASSERT_EQ(Memoria.RecordCount(), 3);
        bool perdida = false;
        try {
            m->EnviarRecibir(true, 0);
        } catch (const Exception& e) {
            perdida = EsFallaDeBaseDeDatos(e);
            EXPECT_TRUE(TextoFallaCorrida(e).startsWith(
                QStringLiteral("Se perdió la conexión con el servidor de base de datos.")))
                << TextoFallaCorrida(e).toStdString();
        }
        EXPECT_TRUE(perdida);
        const QString lineas = ListaResultados().join(u'\n');
        EXPECT_FALSE(lineas.contains(QStringLiteral("transacción"))) << lineas.toStdString();
        EXPECT_FALSE(lineas.contains(QStringLiteral("Connection"), Qt::CaseInsensitive)) << lineas.toStdString();
        // The document after the lost one was not tried.
        EXPECT_TRUE(mailtest::Received(B).isEmpty()) << lineas.toStdString();
        ASSERT_EQ(mailtest::Received(A1).size(), 1);
    }

    db::Connection& otra = Connect();
    otra.Execute(QStringLiteral("DROP TRIGGER cortar_conexion ON GVA12DE"));
    Con = &otra;
    TCustomADODataSet listado, consulta;
    TCustomMemDataJw memoria;
    TResumenDTE resumen;
    listado.SetConnection(&otra);
    consulta.SetConnection(&otra);
    ListaResultados().clear();
    auto m = Manager(QString(), 0, Tablas{&listado, &memoria, &consulta, &resumen});
    m->SetRecepcionAutomaticaMail(false);
    m->ConsultarComprobantes();
    EXPECT_NO_THROW(m->EnviarRecibir(true, 0));
    const QString lineas = ListaResultados().join(u'\n');
    EXPECT_EQ(mailtest::Received(A1).size(), 1) << lineas.toStdString();
    EXPECT_EQ(mailtest::Received(A2).size(), 1);
    EXPECT_EQ(mailtest::Received(B).size(), 1);
    EXPECT_EQ(ListaResultados().count(QStringLiteral("33 - Factura electrónica - %1: ").arg(NComp(2)) +
                                      TextoEnvioClienteDudoso),
              1)
        << lineas.toStdString();
    EXPECT_EQ(Estados(), (QStringList{QString(), QStringLiteral("E"), QStringLiteral("E")}));
    EXPECT_EQ(EnCurso(), 0);
    listado.Close();
    consulta.Close();
}

// The database lost while a document's mail is made ready (before anything left): the run stops, no delivery is
// left recorded, and the next run mails that document once, as any other, with no line of a mail in doubt.
TEST_F(AdministraCLICorreoTest, ADatabaseLostBeforeTheMailLeftLeavesNoRecordAndTheNextRunMailsItOnce)
{
    const QString servidor = Valor(QStringLiteral("SELECT pg_backend_pid()"));
    db::Connection& corte = Connect();
    {
        auto m = Manager(QString(), 0, std::nullopt, [&](TCompCLI& c) {
            // Asked for the mail settings of the second document, right before the company's name is read: the
            // connection goes.
            c.SetDatosMail([&corte, &c, servidor] {
                if (c.NComp() == NComp(2))
                    corte.Execute(QStringLiteral("SELECT pg_terminate_backend(%1)").arg(servidor));
                TDatosMailEmpresa d;
                d.Servidor = QStringLiteral("127.0.0.1");
                d.Usuario = mailtest::Info().Get(QStringLiteral("SMTP_USER"));
                d.Clave = mailtest::Info().Get(QStringLiteral("SMTP_PASSWORD"));
                d.Origen = QStringLiteral("dte@example.com");
                d.Autentica = true;
                d.Puerto = mailtest::Info().Port(QStringLiteral("SMTP_PORT"));
                d.SSL = true;
                return d;
            });
        });
        m->SetRecepcionAutomaticaMail(false);
        m->ConsultarComprobantes();
        ASSERT_EQ(Memoria.RecordCount(), 3);
        bool perdida = false;
        try {
            m->EnviarRecibir(true, 0);
        } catch (const Exception& e) {
            perdida = EsFallaDeBaseDeDatos(e);
        }
        EXPECT_TRUE(perdida);
        EXPECT_TRUE(mailtest::Received(A1).isEmpty());
        EXPECT_TRUE(mailtest::Received(B).isEmpty());
    }

    db::Connection& otra = Connect();
    Con = &otra;
    EXPECT_EQ(EnCurso(), 0);  // nothing left: nothing recorded
    TCustomADODataSet listado, consulta;
    TCustomMemDataJw memoria;
    TResumenDTE resumen;
    listado.SetConnection(&otra);
    consulta.SetConnection(&otra);
    ListaResultados().clear();
    auto m = Manager(QString(), 0, Tablas{&listado, &memoria, &consulta, &resumen});
    m->SetRecepcionAutomaticaMail(false);
    m->ConsultarComprobantes();
    EXPECT_NO_THROW(m->EnviarRecibir(true, 0));
    const QString lineas = ListaResultados().join(u'\n');
    EXPECT_EQ(mailtest::Received(A1).size(), 1) << lineas.toStdString();
    EXPECT_EQ(mailtest::Received(A2).size(), 1);
    EXPECT_EQ(mailtest::Received(B).size(), 1);
    EXPECT_TRUE(ListaResultados().contains(QStringLiteral("33 - Factura electrónica - %1: Mail Enviado").arg(NComp(2))))
        << lineas.toStdString();
    EXPECT_FALSE(lineas.contains(TextoEnvioClienteDudoso)) << lineas.toStdString();
    EXPECT_EQ(Estados(), (QStringList{QString(), QStringLiteral("E"), QStringLiteral("E")}));
    EXPECT_EQ(EnCurso(), 0);
    listado.Close();
    consulta.Close();
}

// A customer whose mail address is mistyped (one of its two): the run mails it nothing, at neither address, and
// writes nothing of it (its state, its mail counter); the document has one line that says so, naming the customer and
// the address, and one failure line in the log; the other customers are mailed.
TEST_F(AdministraCLICorreoTest, AMistypedAddressIsMailedNothingWritesNothingAndIsSaidOnce)
{
    const QString mala = QStringLiteral("compras@@cliente-uno..example");
    Sql(QStringLiteral("UPDATE GVA14 SET MAIL_DE = '%1, %2' WHERE COD_CLIENT = 'ELECT1'").arg(A1, mala));
    Sql(QStringLiteral("UPDATE GVA14 SET MAIL_DE = '%1' WHERE COD_CLIENT = 'RECHA'").arg(B));
    auto m = Manager(QString());
    m->SetRecepcionAutomaticaMail(false);
    m->ConsultarComprobantes();
    ASSERT_EQ(Memoria.RecordCount(), 3);
    EXPECT_NO_THROW(m->EnviarRecibir(true, 0));
    const QString lineas = ListaResultados().join(u'\n');
    EXPECT_TRUE(mailtest::Received(A1).isEmpty()) << lineas.toStdString();
    EXPECT_EQ(mailtest::Received(B).size(), 2) << lineas.toStdString();
    EXPECT_EQ(Estados(), (QStringList{QStringLiteral("E"), QString(), QStringLiteral("E")})) << lineas.toStdString();
    EXPECT_EQ(Valor(QStringLiteral("SELECT CANT_MAIL FROM GVA12 WHERE N_COMP = '%1'").arg(NComp(2))),
              QStringLiteral("0"));
    EXPECT_TRUE(Columna(QStringLiteral("AR_ENV_CLI"), 2).isEmpty());
    const QString linea = QStringLiteral("33 - Factura electrónica - %1: ").arg(NComp(2)) +
                          TextoClienteCorreoNoValido(QStringLiteral("ELECT1"), QStringLiteral("Cliente Uno"), mala);
    EXPECT_EQ(ListaResultados().filter(NComp(2)), QStringList{linea}) << lineas.toStdString();
    EXPECT_TRUE(FallaDeLaCorridaCLI(linea));
    EXPECT_EQ(Fallas(NComp(2)).size(), 1) << Fallas(NComp(2)).join(u'\n').toStdString();
    EXPECT_EQ(Fallas(QString()).size(), 1) << Fallas(QString()).join(u'\n').toStdString();
    EXPECT_EQ(Resumen.MailsEnviados(), 2);
    EXPECT_EQ(EnCurso(), 0);
}

// Points the temporary folder (TMPDIR) at a folder of the test's own while alive: no other run sharing the system's
// temporary folder removes a killed run's folder before the run under test does.
class TemporalPropio {
public:
    TemporalPropio() : FAnterior(qgetenv("TMPDIR")), FHabia(qEnvironmentVariableIsSet("TMPDIR"))
    {
        qputenv("TMPDIR", QFile::encodeName(FDir.path()));
    }
    ~TemporalPropio()
    {
        if (FHabia)
            qputenv("TMPDIR", FAnterior);
        else
            qunsetenv("TMPDIR");
    }
    TemporalPropio(const TemporalPropio&) = delete;
    TemporalPropio& operator=(const TemporalPropio&) = delete;
    bool Valido() const { return FDir.isValid(); }

private:
    QTemporaryDir FDir;
    QByteArray FAnterior;
    bool FHabia;
};

// The private printing folder of a run killed in the customer step, with the customer's XML in it: made by a child
// process that ends without running anything of its objects. Its path.
QString CarpetaDeUnaCorridaMuerta()
{
    int tubo[2];
    if (::pipe(tubo) != 0)
        return QString();
    const pid_t hijo = ::fork();
    if (hijo < 0)
        return QString();
    if (hijo == 0) {
        ::close(tubo[0]);
        QByteArray carpeta;
        try {
            carpeta = QFile::encodeName(CarpetaPrivadaImpresion());
            QFile f(QString::fromLocal8Bit(carpeta) + QStringLiteral("/CLI_FACA0001000000002.xml"));
            if (!f.open(QIODevice::WriteOnly) || f.write("<DTE/>") != 6)
                carpeta.clear();
        } catch (...) {
            carpeta.clear();
        }
        (void)!::write(tubo[1], carpeta.constData(), size_t(carpeta.size()));
        ::_exit(0);  // killed: nothing of its objects runs
    }
    ::close(tubo[1]);
    QByteArray leida;
    char bloque[512];
    for (ssize_t n; (n = ::read(tubo[0], bloque, sizeof bloque)) > 0;)
        leida.append(bloque, n);
    ::close(tubo[0]);
    int estado = 0;
    ::waitpid(hijo, &estado, 0);
    const QString carpeta = QFile::decodeName(leida);
    return QFileInfo::exists(carpeta + QStringLiteral("/CLI_FACA0001000000002.xml")) ? carpeta : QString();
}

// The private printing folder of a run killed in the customer step (the customer's PDF and XML in it) goes when the
// next run starts; a run whose mails all go logs no failure.
TEST_F(AdministraCLICorreoTest, AKilledRunsPrintingFolderGoesAndGoodMailsLogNoFailure)
{
    const TemporalPropio temporal;
    ASSERT_TRUE(temporal.Valido());
    const QString carpeta = CarpetaDeUnaCorridaMuerta();
    ASSERT_FALSE(carpeta.isEmpty());

    Sql(QStringLiteral("UPDATE GVA14 SET MAIL_DE = '%1' WHERE COD_CLIENT = 'RECHA'").arg(B));
    auto m = Manager(QString());
    m->SetRecepcionAutomaticaMail(false);
    m->ConsultarComprobantes();
    EXPECT_NO_THROW(m->EnviarRecibir(true, 0));
    EXPECT_FALSE(QFileInfo::exists(carpeta)) << carpeta.toStdString();
    EXPECT_EQ(Estados(), (QStringList{QStringLiteral("E"), QStringLiteral("E"), QStringLiteral("E")}))
        << ListaResultados().join(u'\n').toStdString();
    EXPECT_EQ(Fallas(QString()), QStringList());
}

// A print run with nothing to print or mail writes no file of its own, so it makes no folder of its own: it still
// removes the folder a killed run left, with the customer's files in it.
TEST_F(AdministraCLICorreoTest, APrintRunWithNothingToDoStillRemovesAKilledRunsFolder)
{
    const TemporalPropio temporal;
    ASSERT_TRUE(temporal.Valido());
    const QString carpeta = CarpetaDeUnaCorridaMuerta();
    ASSERT_FALSE(carpeta.isEmpty());
    const QDir base = QFileInfo(carpeta).absoluteDir();
    const QString propias =
        QFileInfo(carpeta).fileName().section(u'-', 0, -3) + QStringLiteral("-%1-*").arg(::getpid());

    Sql(QStringLiteral("DELETE FROM GVA12DE"));
    Sql(QStringLiteral("DELETE FROM GVA12"));
    TAdministraCompElectCL_ImprimirEstadoEnviado m(&Listado, &Memoria, &Consulta, &Resumen);
    m.SetEsDulan(false);
    m.SetFabricaModuloEnvio([] { return std::make_unique<ModuloSinEnvio>(); });
    m.SetFabricaCertificado(
        [this] { return std::make_unique<TCertificadoActivo>(Certificados, QStringLiteral("ANA"), true, false); });
    m.SetDatosEmisor([] {
        TDatosEmisorDTE d;
        d.CUIT = QStringLiteral("0076543210-3");
        return d;
    });
    m.ConsultarComprobantes();
    ASSERT_EQ(Memoria.RecordCount(), 0);
    EXPECT_NO_THROW(m.EnviarRecibir(true, 0));
    EXPECT_FALSE(QFileInfo::exists(carpeta)) << carpeta.toStdString();
    EXPECT_EQ(base.entryList({propias}, QDir::Dirs | QDir::Hidden | QDir::System), QStringList());
    EXPECT_EQ(Fallas(QString()), QStringList());
}

}  // namespace
