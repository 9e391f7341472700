// The customer exchange work item on the test database, with a fake renderer and a fake mailer: the destination
// matrix, the state statements, the 15-day acceptance, the answers read from a sender's folder (read receipt and
// acceptance, goods receipt), a refused mail, the resend of accepted documents and the bytes of the mailed XML.
#include "admin/uDTEComprobantesCLI.h"
#include "admin/uAutomatizacion.h"

#include "admin/uMgrPop3.h"
#include "admin/uQxMails.h"
#include "platform/dataset/ADODataSet.h"
#include "platform/db/PgTestDatabase.h"
#include "platform/net/MailMessage.h"
#include "platform/net/MailTestServers.h"
#include "platform/net/ScriptedSmtpServer.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Exceptions.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QTemporaryDir>

namespace {

const QString kNComp = QStringLiteral("A0001000001520");

struct EmisorFalso : IEmisorComprobante {
    QStringList* Vistos;
    const bool* FallaPapel;
    explicit EmisorFalso(QStringList* v, const bool* fallaPapel = nullptr) : Vistos(v), FallaPapel(fallaPapel) {}
    void Emitir(TipoDestinoImpresion Tipo, const QString& Destino, const QString&, const QString&, bool, bool,
                const QString&, const QString&) override
    {
        // A printer that refuses the paper copy.
        if (Tipo != tdiPDF && FallaPapel && *FallaPapel)
            throw Exception(QStringLiteral("La impresora no responde"));
        *Vistos << (Tipo == tdiPDF ? QStringLiteral("pdf") : QStringLiteral("papel"));
        if (Tipo == tdiPDF) {
            QFile f(Destino);
            EXPECT_TRUE(f.open(QIODevice::WriteOnly));
            f.write("%PDF-1.4\n");
        }
    }
};

TEST(BytesXMLCliente, Windows1252WithCrLfOnEveryLine)
{
    EXPECT_EQ(BytesXMLCliente(QStringLiteral("<a>Peñalolén</a>\n<b>Ñuñoa</b>")),
              QByteArray("<a>Pe\xf1\x61lol\xe9n</a>\r\n<b>\xd1u\xf1oa</b>\r\n"));
    EXPECT_EQ(BytesXMLCliente(QStringLiteral("x\r\ny\r\n")), QByteArray("x\r\ny\r\n"));
}

TEST(CodigoEstado, MatchingOrderByCodeAndByDescription)
{
    const struct {
        const char* Estado;
        bool PorDesc;
        const char* Codigo;  // nullptr: nothing matches
    } casos[] = {{"E", false, "E"},
                 {"Enviado", true, "E"},
                 {"Enviado", false, nullptr},
                 {"Pendiente", true, ""},
                 {"", false, ""},
                 {"Leído", true, "L"},
                 {"Aceptado c/ discrepancia", true, "O"},
                 {"Y", true, "Y"},
                 {"Y", false, "Y"},
                 {"Z", false, nullptr}};
    for (const auto& c : casos) {
        QString codigo;
        const bool hay = TCompCLI::CodigoEstado(QString::fromUtf8(c.Estado), c.PorDesc, codigo);
        EXPECT_EQ(hay, c.Codigo != nullptr) << c.Estado;
        if (c.Codigo) {
            EXPECT_EQ(codigo, QString::fromUtf8(c.Codigo)) << c.Estado;
        }
    }
}

TEST(TCompCLI, WhichStatesMaySendAndReceive)
{
    const struct {
        const char* Estado;
        bool Enviar, Recibir;
    } casos[] = {{"", true, false},  {"R", true, false}, {"E", false, true},
                 {"A", false, true}, {"L", false, true}, {"O", false, false}};
    for (const auto& c : casos) {
        for (const bool automatica : {false, true}) {
            TCompCLI item;
            item.SetEstadoCli(QString::fromLatin1(c.Estado));
            item.RecepcionAutomatica = automatica;
            EXPECT_EQ(item.EstadoPosibleEnviar(), c.Enviar) << c.Estado;
            EXPECT_EQ(item.EstadoPosibleRecibir(), c.Recibir && automatica) << c.Estado;
        }
    }
    TCompAcept aceptado;
    aceptado.SetEstadoCli(QStringLiteral("A"));
    EXPECT_TRUE(aceptado.EstadoPosibleEnviar());
    EXPECT_FALSE(aceptado.EstadoPosibleRecibir());
}

class CompCLITest : public pgtest::PgTest {
protected:
    void SetUp() override
    {
        PgTest::SetUp();
        if (HasFatalFailure())
            return;
        SetClock([this] { return Hoy; });
        ListaResultados().clear();
        Con = &Connect();
        Consulta.SetConnection(Con);
        Sql(QStringLiteral("INSERT INTO GVA14 (ID_GVA14, COD_CLIENT, RAZON_SOCI, AUT_DE, RECIBE_DE) VALUES "
                           "(1, 'CLI001', 'Cliente Uno', 0, 1)"));
        Sql(QStringLiteral("INSERT INTO GVA12 (ID_GVA12, T_COMP, N_COMP, COD_CLIENT) VALUES (1, 'FAC', '%1', "
                           "'CLI001')")
                .arg(kNComp));
        Sql(QStringLiteral("INSERT INTO GVA12DE (ID_GVA12DE, T_COMP, N_COMP, ESTADO_DE) VALUES (1, 'FAC', '%1', 'A')")
                .arg(kNComp));
    }
    void Sql(const QString& s) { Con->Execute(s); }
    QString Valor(const QString& columna)
    {
        return Scalar(*Con, QStringLiteral("SELECT %1 FROM GVA12DE WHERE N_COMP = '%2'").arg(columna, kNComp))
            .ToString()
            .trimmed();
    }
    QString Gva12(const QString& columna)
    {
        return Scalar(*Con, QStringLiteral("SELECT %1 FROM GVA12 WHERE N_COMP = '%2'").arg(columna, kNComp))
            .ToString()
            .trimmed();
    }

    template <class T = TCompCLI> std::unique_ptr<T> Item(const QString& destino, bool electronico, const QString& mail)
    {
        auto c = std::make_unique<T>(&Consulta);
        c->SetTComp(QStringLiteral("FAC"));
        c->SetNComp(kNComp);
        c->SetTDocDte(QStringLiteral("33"));
        c->SetDescDocDte(QStringLiteral("Factura electrónica"));
        c->SetFechaEmis(EncodeDate(2021, 3, 5));
        c->SetImgTyp(QStringLiteral("<IMAGEN/>"));
        c->SetXmlTimbre(QStringLiteral("<TED/>"));
        c->SetXmlComp(QStringLiteral("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n<DTE>Peñalolén</DTE>"));
        c->SetDestinoEnvio(destino);
        c->SetRecepElect(electronico);
        c->SetMail(mail);
        c->SetEmisor(std::make_unique<EmisorFalso>(&Vistos, &FallaPapel));
        c->SetArchivarPDF([this](const QString&, TCompIMP&) { ++Archivados; });
        c->SetDatosMail([] { return TDatosMailEmpresa(); });
        c->SetEnviarMail([this](const TDatosMailEmpresa&, const QString& d, const QStringList& adjuntos) {
            if (FallaMail)
                throw Exception(QStringLiteral("Destinatario rechazado"));
            Mails << d;
            Adjuntos = adjuntos;
            QFile f(adjuntos.first());
            EXPECT_TRUE(f.open(QIODevice::ReadOnly));
            XmlEnviado = f.readAll();
        });
        c->SetRutEmpresa(QStringLiteral("77777777-7"));
        return c;
    }

    TDateTime Hoy = EncodeDateTime(2021, 3, 10, 10, 0, 0, 0);
    db::Connection* Con = nullptr;
    TCustomADODataSet Consulta;
    QStringList Vistos, Mails, Adjuntos;
    QByteArray XmlEnviado;
    int Archivados = 0;
    bool FallaMail = false;
    bool FallaPapel = false;
};

TEST_F(CompCLITest, DestinationMatrix)
{
    const struct {
        const char* Destino;
        int Electronico;  // 0 paper only, 1 receives electronic documents, 2 authorised electronic issuer
        const char* Mail;
        bool Mailed, Printed;
        const char* Estado;
        QStringList Lineas;
    } casos[] = {
        {"Papel", 0, "c@example.com", false, true, "E", {"Factura electrónica - A0001000001520: Documento impreso"}},
        // Neither mailed nor printed: the result says why.
        {"E-mail",
         0,
         "c@example.com",
         false,
         false,
         "",
         {"Factura electrónica - A0001000001520: No se envió por mail: el cliente no recibe documentos electrónicos "
          "(no está marcado como receptor electrónico ni autorizado). Márquelo en su ficha o elija el destino "
          "papel."}},
        {"",
         1,
         "c@example.com",
         false,
         false,
         "",
         {"Factura electrónica - A0001000001520: No se envió por mail ni se imprimió: el cliente no tiene un destino "
          "de envío de documentos electrónicos (mail o papel). Indíquelo en su ficha."}},
        {"E-mail", 1, "c@example.com", true, false, "E", {"Factura electrónica - A0001000001520: Mail Enviado"}},
        {"E-mail", 2, "c@example.com", true, false, "E", {"Factura electrónica - A0001000001520: Mail Enviado"}},
        {"Mail/Papel",
         0,
         "c@example.com",
         false,
         true,
         "E",
         {"Factura electrónica - A0001000001520: Documento impreso"}},
        {"Mail/Papel",
         1,
         "",
         false,
         true,
         "E",
         {"Factura electrónica - A0001000001520: No se envió por mail: el cliente no tiene una cuenta de correo "
          "para documentos electrónicos. Registre una cuenta de correo del cliente en la ficha del cliente y envíe "
          "el documento desde \"Pendientes de aceptar por los clientes\".",
          "Factura electrónica - A0001000001520: Documento impreso"}},
        {"Mail/Papel",
         1,
         "c@example.com",
         true,
         true,
         "E",
         {"Factura electrónica - A0001000001520: Mail Enviado",
          "Factura electrónica - A0001000001520: Documento impreso"}},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(std::string(c.Destino) + " electronico=" + std::to_string(c.Electronico) + " mail=" + c.Mail);
        Sql(QStringLiteral("UPDATE GVA12DE SET ESTADO_CLI = '', FE_ENV_CLI = NULL, AR_ENV_CLI = NULL"));
        Sql(QStringLiteral("UPDATE GVA12 SET CANT_IMP = 0, CANT_MAIL = 0"));
        ListaResultados().clear();
        Vistos.clear();
        Mails.clear();
        Archivados = 0;
        auto item = Item(QString::fromUtf8(c.Destino), c.Electronico == 1, QString::fromUtf8(c.Mail));
        item->SetAutorizElect(c.Electronico == 2);
        item->Enviar();
        EXPECT_EQ(Archivados, 1);  // the PDF is always rendered and archived
        EXPECT_EQ(Mails.size(), c.Mailed ? 1 : 0);
        EXPECT_EQ(Vistos.contains(QStringLiteral("papel")), c.Printed);
        EXPECT_EQ(Valor(QStringLiteral("ESTADO_CLI")), QString::fromLatin1(c.Estado));
        EXPECT_EQ(Gva12(QStringLiteral("CANT_IMP")), c.Printed ? "1" : "0");
        EXPECT_EQ(Gva12(QStringLiteral("CANT_MAIL")), c.Mailed ? "1" : "0");
        EXPECT_EQ(ListaResultados(), c.Lineas);
        // The automation reads a line as something left undone exactly when the document was not mailed where it
        // should have been (a mailed or printed document's line is what was done).
        for (const QString& l : ListaResultados())
            EXPECT_EQ(FallaDeLaCorridaCLI(l), l.contains(QStringLiteral(": No se envió"))) << l.toStdString();
        if (c.Mailed) {
            EXPECT_EQ(Valor(QStringLiteral("AR_ENV_CLI")), QStringLiteral("CLI_FACA0001000001520.xml"));
            ASSERT_EQ(Adjuntos.size(), 2);
            EXPECT_TRUE(Adjuntos.at(1).endsWith(QStringLiteral("FACA0001000001520.pdf")));
            EXPECT_TRUE(XmlEnviado.contains("<DTE>Pe\xf1\x61lol\xe9n</DTE>\r\n"));
        }
    }
}

TEST_F(CompCLITest, RefusedMailWritesNeitherTheLineNorTheState)
{
    FallaMail = true;
    auto item = Item(QStringLiteral("Mail/Papel"), true, QStringLiteral("c@example.com"));
    EXPECT_THROW(item->Enviar(), Exception);
    EXPECT_FALSE(item->MailEnviado);
    EXPECT_TRUE(ListaResultados().isEmpty());
    EXPECT_EQ(Valor(QStringLiteral("ESTADO_CLI")), "");
    EXPECT_EQ(Gva12(QStringLiteral("CANT_MAIL")), "0");

    // The same through the real sender, with no server listening.
    auto real = Item(QStringLiteral("E-mail"), true, QStringLiteral("c@example.com"));
    real->SetEnviarMail(nullptr);
    real->SetDatosMail([] {
        TDatosMailEmpresa d;
        d.Servidor = QStringLiteral("127.0.0.1");
        d.Puerto = 1;
        return d;
    });
    try {
        real->Enviar();
        ADD_FAILURE() << "no failure";
    } catch (const Exception& e) {
        EXPECT_TRUE(e.Message().startsWith(TextoErrorConexionSMTP)) << e.Message().toStdString();
    }
    EXPECT_FALSE(real->MailEnviado);
    EXPECT_TRUE(ListaResultados().isEmpty());
    EXPECT_EQ(Valor(QStringLiteral("ESTADO_CLI")), "");
}

TEST_F(CompCLITest, StateStatementDoublesQuotes)
{
    auto item = Item(QStringLiteral("Papel"), false, QString());
    item->MotivoRechCli = QStringLiteral("Precio 'mal'");
    item->XmlResCli = QStringLiteral("<R/>");
    EXPECT_EQ(item->SentenciaEstado(QStringLiteral("R"), EncodeDate(2021, 3, 10)),
              QStringLiteral("SET DATEFORMAT dmy; UPDATE GVA12DE SET estado_cli = 'R', fe_res_cli = '10/03/2021', "
                             "xml_res_cl = '<R/>', rechaz_cli = 'Precio ''mal''' WHERE t_comp = 'FAC' AND        "
                             "n_comp = 'A0001000001520'"));
    item->ActualizarEstado(QStringLiteral("Rechazado"), true);
    EXPECT_EQ(Valor(QStringLiteral("RECHAZ_CLI")), QStringLiteral("Precio 'mal'"));
    EXPECT_EQ(Valor(QStringLiteral("ESTADO_CLI")), "R");
}

TEST_F(CompCLITest, FifteenDaysWithoutAnswerAcceptsByItself)
{
    QTemporaryDir vacia;
    for (const int dias : {14, 15}) {
        Sql(QStringLiteral("UPDATE GVA12DE SET ESTADO_CLI = 'E'"));
        ListaResultados().clear();
        Hoy = EncodeDate(2021, 3, 1) + dias + 0.5;
        auto item = Item(QStringLiteral("E-mail"), true, QStringLiteral("c@example.com"));
        item->SetEstadoCli(QStringLiteral("E"));
        item->FeEnvCli = EncodeDateTime(2021, 3, 1, 18, 0, 0, 0);
        item->RecepcionAutomatica = true;
        item->SetCarpetaRespuestas(vacia.path());
        ASSERT_TRUE(item->EstadoPosibleRecibir());
        item->Recibir();
        EXPECT_EQ(ListaResultados(), QStringList{QStringLiteral(
                                         "Factura electrónica - A0001000001520: No existe información en los mails.")});
        EXPECT_FALSE(FallaDeLaCorridaCLI(ListaResultados().first()));
        EXPECT_EQ(Valor(QStringLiteral("ESTADO_CLI")), dias == 14 ? "E" : "O") << dias;
        if (dias == 15) {
            EXPECT_EQ(Valor(QStringLiteral("RECHAZ_CLI")), TextoAceptacionAutomatica);
        }
    }
}

TEST_F(CompCLITest, AnswersFromTheSendersFolder)
{
    QTemporaryDir base;
    // The sender's folder is named as the mailbox reader names it: lower case.
    const QString carpeta = base.filePath(CarpetaRemitente(QStringLiteral("Compras@Example.com")));
    ASSERT_TRUE(QDir().mkpath(carpeta));
    const QString fx = QStringLiteral(OVLN_FIXTURES_DIR "/rtacli/");
    ASSERT_TRUE(QFile::copy(fx + QStringLiteral("aceptacion.xml"), carpeta + QStringLiteral("/1.xml")));
    ASSERT_TRUE(QFile::copy(fx + QStringLiteral("acuse-recibo.xml"), carpeta + QStringLiteral("/2.xml")));
    Sql(QStringLiteral("UPDATE GVA12DE SET ESTADO_CLI = 'E'"));
    auto item = Item(QStringLiteral("E-mail"), true, QStringLiteral("otra@example.com; Compras@Example.com"));
    item->SetEstadoCli(QStringLiteral("E"));
    item->ArEnvCli = QStringLiteral("CLI_FAC0000100001520.xml");
    item->SetNComp(QStringLiteral("A0000100001520"));
    Sql(QStringLiteral("UPDATE GVA12DE SET N_COMP = 'A0000100001520'; UPDATE GVA12 SET N_COMP = 'A0000100001520'"));
    item->SetCarpetaRespuestas(base.path());
    item->Recibir();
    const auto valor = [&](const char* col) {
        return Scalar(*Con, QStringLiteral("SELECT %1 FROM GVA12DE").arg(QString::fromLatin1(col))).ToString();
    };
    // The read receipt is written too (it came with the acceptance), then the acceptance.
    EXPECT_EQ(valor("ESTADO_CLI").trimmed(), "A");
    EXPECT_TRUE(valor("XML_LEI_CL").contains(QStringLiteral("EstadoRecepEnv")));
    EXPECT_FALSE(valor("FE_LEI_CLI").isEmpty());
    EXPECT_TRUE(valor("XML_RES_CL").contains(QStringLiteral("Aceptado sin observaciones")));
    EXPECT_EQ(ListaResultados(), QStringList{QStringLiteral("Factura electrónica - A0000100001520: Aceptado")});
    EXPECT_FALSE(FallaDeLaCorridaCLI(ListaResultados().first()));
    EXPECT_TRUE(item->XmlResCli.isEmpty());
    EXPECT_TRUE(item->XmlLeiCli.isEmpty());

    // A goods receipt for the accepted document: only its two columns change, and no result line.
    ListaResultados().clear();
    QDir(carpeta).removeRecursively();
    ASSERT_TRUE(QDir().mkpath(carpeta));
    ASSERT_TRUE(QFile::copy(fx + QStringLiteral("recibo-mercaderias.xml"), carpeta + QStringLiteral("/3.xml")));
    const QString antes = valor("XML_RES_CL");
    item->SetEstadoCli(QStringLiteral("A"));
    item->Recibir();
    EXPECT_EQ(valor("ESTADO_CLI").trimmed(), "A");
    EXPECT_EQ(valor("XML_RES_CL"), antes);
    EXPECT_TRUE(valor("XML_RECIBOLEY").contains(QStringLiteral("DocumentoRecibo")));
    EXPECT_FALSE(valor("FECHA_RECIBOLEY").isEmpty());
    EXPECT_TRUE(ListaResultados().isEmpty());
}

// Fails the write of one state code, after the statement ran.
class CompCLIFallaEstado : public TCompCLI {
public:
    using TCompCLI::TCompCLI;
    void ActualizarEstado(const QString& Estado, bool EstadoPorDesc) override
    {
        TCompCLI::ActualizarEstado(Estado, EstadoPorDesc);
        if (Estado == QLatin1String("A"))
            throw Exception(QStringLiteral("Falla simulada"));
    }
};

TEST_F(CompCLITest, ReadReceiptAndNewStateAreWrittenTogetherOrNotAtAll)
{
    QTemporaryDir base;
    const QString carpeta = base.filePath(CarpetaRemitente(QStringLiteral("c@example.com")));
    ASSERT_TRUE(QDir().mkpath(carpeta));
    const QString fx = QStringLiteral(OVLN_FIXTURES_DIR "/rtacli/");
    ASSERT_TRUE(QFile::copy(fx + QStringLiteral("aceptacion.xml"), carpeta + QStringLiteral("/1.xml")));
    ASSERT_TRUE(QFile::copy(fx + QStringLiteral("acuse-recibo.xml"), carpeta + QStringLiteral("/2.xml")));
    Sql(QStringLiteral("UPDATE GVA12DE SET ESTADO_CLI = 'E', N_COMP = 'A0000100001520'; UPDATE GVA12 SET N_COMP = "
                       "'A0000100001520'"));
    auto item = Item<CompCLIFallaEstado>(QStringLiteral("E-mail"), true, QStringLiteral("c@example.com"));
    item->SetNComp(QStringLiteral("A0000100001520"));
    item->SetEstadoCli(QStringLiteral("E"));
    item->ArEnvCli = QStringLiteral("CLI_FAC0000100001520.xml");
    item->SetCarpetaRespuestas(base.path());
    EXPECT_THROW(item->Recibir(), Exception);
    const auto valor = [&](const char* col) {
        return Scalar(*Con, QStringLiteral("SELECT %1 FROM GVA12DE").arg(QString::fromLatin1(col)));
    };
    EXPECT_EQ(valor("ESTADO_CLI").ToString().trimmed(), "E");
    EXPECT_TRUE(valor("XML_LEI_CL").IsNull());
    EXPECT_TRUE(valor("FE_LEI_CLI").IsNull());
    EXPECT_EQ(item->EstadoCli(), QStringLiteral("E"));
}

TEST_F(CompCLITest, ResendOfAcceptedDocumentsChangesOnlyTheCounters)
{
    Sql(QStringLiteral("UPDATE GVA12DE SET ESTADO_CLI = 'A'"));
    auto item = Item<TCompAcept>(QStringLiteral("Papel"), false, QStringLiteral("c@example.com"));
    item->TipoDestinoEnvio = tdeMail;
    item->Enviar();
    EXPECT_EQ(Mails.size(), 1);
    EXPECT_EQ(Valor(QStringLiteral("ESTADO_CLI")), "A");
    EXPECT_EQ(Gva12(QStringLiteral("CANT_MAIL")), "1");

    // A dispatch guide is never mailed.
    auto guia = Item<TCompAcept>(QStringLiteral("E-mail"), true, QStringLiteral("c@example.com"));
    guia->SetTComp(QStringLiteral("REM"));
    guia->TipoDestinoEnvio = tdeMail;
    EXPECT_FALSE(guia->SeEnviaPorMail());
    const struct {
        TDestinoEnvio Tipo;
        bool MailTal, ImpTal, Mail, Imprime;
    } casos[] = {{tdeImpresion, true, true, false, true},
                 {tdeTalonario, true, false, true, false},
                 {tdeTalonario, false, true, false, true},
                 {tdeCliente, false, false, true, false}};
    for (const auto& c : casos) {
        auto a = Item<TCompAcept>(QStringLiteral("E-mail"), true, QStringLiteral("c@example.com"));
        a->TipoDestinoEnvio = c.Tipo;
        a->SetDestMailTal(c.MailTal);
        a->SetDestImpTal(c.ImpTal);
        EXPECT_EQ(a->SeEnviaPorMail(), c.Mail) << int(c.Tipo);
        EXPECT_EQ(a->SeImprime(), c.Imprime) << int(c.Tipo);
    }
}

// A resend the user asks for whose mail the server kept and never confirmed (it takes the data and does not answer):
// the mail may have reached the customer, so it counts as mailed (the mail counter), the customer state stays, the
// paper copy still goes, nothing is raised, and the document's line says so, once.
TEST_F(CompCLITest, AResendWhoseMailTheServerKeptWithoutAnsweringCountsAsMailed)
{
    const QString doc = QStringLiteral("Factura electrónica - A0001000001520: ");
    const struct {
        const char* Nombre;
        TDestinoEnvio Tipo;
        const char* Destino;
        QStringList Lineas;
        const char* Impresos;
    } casos[] = {
        {"solo mail", tdeMail, "Papel", {doc + TextoMailDudoso}, "0"},
        {"mail y papel", tdeCliente, "Mail/Papel", {doc + TextoMailDudoso, doc + TextoDocumentoImpreso}, "1"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.Nombre);
        Sql(QStringLiteral("UPDATE GVA12DE SET ESTADO_CLI = 'A'"));
        Sql(QStringLiteral("UPDATE GVA12 SET CANT_IMP = 0, CANT_MAIL = 0"));
        ListaResultados().clear();
        Vistos.clear();
        mailtest::ScriptedSmtpServer servidor({mailtest::ScriptedSmtpServer::AfterData::Silent});
        ASSERT_GT(servidor.Port(), 0);
        auto item = Item<TCompAcept>(QString::fromLatin1(c.Destino), true, QStringLiteral("c@example.com"));
        item->TipoDestinoEnvio = c.Tipo;
        item->SetEnviarMail(nullptr);
        const int puerto = servidor.Port();
        item->SetDatosMail([puerto] {
            TDatosMailEmpresa d;
            d.Servidor = QStringLiteral("127.0.0.1");
            d.Origen = QStringLiteral("dte@example.com");
            d.Asunto = QStringLiteral("Documento tributario electrónico");
            d.Puerto = puerto;
            // Far above what a loopback dialogue takes on a loaded machine.
            d.PlazoMs = 8000;
            return d;
        });
        EXPECT_NO_THROW(item->Enviar());
        EXPECT_EQ(servidor.Messages().size(), 1);
        EXPECT_EQ(ListaResultados(), c.Lineas);
        for (const QString& l : ListaResultados())
            EXPECT_FALSE(FallaDeLaCorridaCLI(l)) << l.toStdString();
        EXPECT_EQ(Gva12(QStringLiteral("CANT_MAIL")), QStringLiteral("1"));
        EXPECT_EQ(Gva12(QStringLiteral("CANT_IMP")), QString::fromLatin1(c.Impresos));
        EXPECT_EQ(Valor(QStringLiteral("ESTADO_CLI")), QStringLiteral("A"));
        // Not counted as a mail this run sent: the run's counter says what the server confirmed.
        EXPECT_FALSE(item->MailEnviado);
    }
}

TEST_F(CompCLITest, AResendWhosePaperCopyFailsAfterTheMailLeftCountsAndSaysTheMail)
{
    Sql(QStringLiteral("UPDATE GVA12 SET CANT_IMP = 0, CANT_MAIL = 0"));
    auto item = Item<TCompAcept>(QStringLiteral("Mail/Papel"), true, QStringLiteral("c@example.com"));
    item->TipoDestinoEnvio = tdeCliente;
    FallaPapel = true;
    EXPECT_THROW(item->Enviar(), Exception);
    // The mail left: it is counted and said, so nobody resends it believing the customer has nothing.
    EXPECT_EQ(Mails, QStringList{QStringLiteral("c@example.com")});
    EXPECT_EQ(Gva12(QStringLiteral("CANT_MAIL")), QStringLiteral("1"));
    EXPECT_EQ(Gva12(QStringLiteral("CANT_IMP")), QStringLiteral("0"));
    EXPECT_EQ(ListaResultados(),
              QStringList{QStringLiteral("Factura electrónica - A0001000001520: ") + TextoMailEnviado});
}

// The PDF417 stamps found on the first page of a PDF, as ZXingReader reads them.
QByteArray LeerTimbre(const QString& pdf, const QString& carpeta)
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
    return z.readAllStandardOutput();
}

// The same item against the local mail server (the suite name brings the mail servers up).
class CompCLICorreoTest : public CompCLITest {};

TEST_F(CompCLICorreoTest, MailOnTheServerHoldsTheWindows1252XmlThenTheStampedPdf)
{
    if (!mailtest::Info().Available)
        GTEST_FAIL() << mailtest::Info().Problem.toStdString();
    static int argc = 1;
    static char nombre[] = "prueba";
    static char* argv[] = {nombre, nullptr};
    static QGuiApplication* app = qApp ? nullptr : new QGuiApplication(argc, argv);
    Q_UNUSED(app);
    ::setenv("OVLN_CORREO_CA", mailtest::Info().Get(QStringLiteral("MAIL_CA")).toLocal8Bit().constData(), 1);

    QFile imagen(QStringLiteral(OVLN_FIXTURES_DIR "/impresion/factura.xml"));
    ASSERT_TRUE(imagen.open(QIODevice::ReadOnly));
    const QString destino = mailtest::UniqueAddress();
    auto item = Item(QStringLiteral("E-mail"), true, destino);
    item->SetEmisor(nullptr);
    item->SetEnviarMail(nullptr);
    item->SetImgTyp(QString::fromUtf8(imagen.readAll()));
    const QString ted =
        QStringLiteral("<TED version=\"1.0\"><DD><RE>77777777-7</RE><TD>33</TD><F>1520</F>"
                       "<RSR>Peñalolén Ltda.</RSR></DD><FRMT algoritmo=\"SHA1withRSA\">AAAA</FRMT></TED>");
    item->SetXmlTimbre(ted);
    item->SetDatosMail([] {
        TDatosMailEmpresa d;
        d.Servidor = QStringLiteral("127.0.0.1");
        d.Usuario = QStringLiteral("prueba");
        d.Clave = mailtest::Info().Get(QStringLiteral("SMTP_PASSWORD"));
        d.Origen = QStringLiteral("DTE Empresa <dte@example.com>");
        d.Asunto = QStringLiteral("Documento electrónico");
        d.Cuerpo = QStringLiteral("Adjuntamos su documento.");
        d.Autentica = true;
        d.Puerto = mailtest::Info().Port(QStringLiteral("SMTP_PORT"));
        d.SSL = true;
        return d;
    });
    item->Enviar();
    ::unsetenv("OVLN_CORREO_CA");

    const QList<QJsonObject> r = mailtest::Received(destino);
    ASSERT_EQ(r.size(), 1);
    const net::MailStructure m = net::DescribeMessage(mailtest::MessageOf(r.first()));
    QList<net::MailPartInfo> adjuntos;
    for (const net::MailPartInfo& p : m.Parts)
        if (!p.FileName.isEmpty())
            adjuntos << p;
    ASSERT_EQ(adjuntos.size(), 2);
    EXPECT_EQ(adjuntos.at(0).FileName, QStringLiteral("CLI_FACA0001000001520.xml"));
    EXPECT_TRUE(adjuntos.at(0).Content.contains("<DTE>Pe\xf1\x61lol\xe9n</DTE>\r\n"));
    EXPECT_EQ(adjuntos.at(1).FileName, QStringLiteral("FACA0001000001520.pdf"));
    ASSERT_TRUE(adjuntos.at(1).Content.startsWith("%PDF"));
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("recibido.pdf"));
    QFile f(pdf);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(adjuntos.at(1).Content);
    f.close();
    const QByteArray timbre = LeerTimbre(pdf, dir.path());
    EXPECT_TRUE(timbre.contains("<F>1520</F>")) << timbre.toStdString();
    EXPECT_EQ(Valor(QStringLiteral("ESTADO_CLI")), "E");
}

}  // namespace

namespace {

// The customer's mail names the document as a person does (the listing's type code left out) and says each thing
// once: the company's own text, when it speaks of the attachments or takes its leave, is not said twice.
TEST(MailCliente, SubjectAndBodyNameTheDocumentOnce)
{
    const QString doc = QStringLiteral("33 - Factura electrónica");
    const QString empresa = QStringLiteral("Comercializadora Los Andes SpA");
    const struct {
        const char* Configurado;
        const char* Asunto;
    } asuntos[] = {
        {"", "Factura electrónica N° 81 de Comercializadora Los Andes SpA"},
        {" Documento  tributario electrónico ",
         "Factura electrónica N° 81 de Comercializadora Los Andes SpA - Documento tributario electrónico"},
        {"Factura electrónica", "Factura electrónica N° 81 de Comercializadora Los Andes SpA"},
    };
    for (const auto& a : asuntos)
        EXPECT_EQ(AsuntoMailCliente(QString::fromUtf8(a.Configurado), doc, 81, empresa), QString::fromUtf8(a.Asunto));
    EXPECT_EQ(AsuntoMailCliente(QString(), QStringLiteral("Factura electrónica"), 81, QString()),
              QStringLiteral("Factura electrónica N° 81"));

    const struct {
        const char* Configurado;
        const char* Cuerpo;
    } cuerpos[] = {
        {"Gracias por su compra.",
         "Señor(es):\r\n\r\nAdjuntamos Factura electrónica N° 81 de Comercializadora Los Andes SpA: su archivo XML y "
         "su representación impresa en PDF.\r\n\r\nGracias por su compra.\r\n\r\nAtentamente,\r\n"
         "Comercializadora Los Andes SpA"},
        {"",
         "Señor(es):\r\n\r\nAdjuntamos Factura electrónica N° 81 de Comercializadora Los Andes SpA: su archivo XML y "
         "su representación impresa en PDF.\r\n\r\nAtentamente,\r\nComercializadora Los Andes SpA"},
        {"Adjuntamos su documento tributario electrónico. Atentamente, Los Andes.",
         "Señor(es):\r\n\r\nDocumento: Factura electrónica N° 81 de Comercializadora Los Andes SpA.\r\n\r\n"
         "Adjuntamos su documento tributario electrónico. Atentamente, Los Andes."},
    };
    for (const auto& c : cuerpos) {
        const QString cuerpo = CuerpoMailCliente(QString::fromUtf8(c.Configurado), doc, 81, empresa);
        EXPECT_EQ(cuerpo, QString::fromUtf8(c.Cuerpo));
        EXPECT_EQ(cuerpo.count(QStringLiteral("djunt")), 1) << c.Configurado;
        EXPECT_EQ(cuerpo.count(QStringLiteral("tentamente")), 1) << c.Configurado;
    }
}

// A document whose customer has no mail address names the customer and says what to do.
TEST(MailCliente, CustomerWithoutAddressIsNamedWithWhatToDo)
{
    const QString registre = QStringLiteral("Registre una cuenta de correo del cliente");
    const QString ficha = TextoClienteSinCorreo(QStringLiteral("C00002"), QStringLiteral("Ferretería Sur Ltda."));
    EXPECT_TRUE(ficha.startsWith(QStringLiteral("No se envió por mail: el cliente C00002 Ferretería Sur Ltda. no "
                                                "tiene una cuenta de correo")))
        << ficha.toStdString();
    EXPECT_TRUE(ficha.contains(registre + QStringLiteral(" en la ficha del cliente")));
    const QString ocasional = TextoClienteSinCorreo(QStringLiteral("000000"), QStringLiteral("Juan Pérez"));
    EXPECT_TRUE(ocasional.contains(QStringLiteral("el cliente Juan Pérez no tiene"))) << ocasional.toStdString();
    EXPECT_TRUE(ocasional.contains(registre + QStringLiteral(" en los datos del cliente ocasional del documento")));
}

// A mistyped address is said as that (not as no recipient at all), with the customer, the address and what to do.
TEST(MailCliente, MistypedAddressNamesTheCustomerTheAddressAndWhatToDo)
{
    EXPECT_EQ(TextoClienteCorreoNoValido(QStringLiteral("C00001"), QStringLiteral("Ferretería Ñuñoa"),
                                         QStringLiteral(" dte@@ferrenunoa..example ")),
              QStringLiteral("No se envió por mail: el cliente C00001 Ferretería Ñuñoa tiene una cuenta de correo no "
                             "válida para documentos electrónicos (\"dte@@ferrenunoa..example\"). Corrija la cuenta de "
                             "correo del cliente en la ficha del cliente y envíe el documento desde \"Pendientes de "
                             "aceptar por los clientes\"."));
    EXPECT_TRUE(
        TextoClienteCorreoNoValido(QStringLiteral("000000"), QStringLiteral("Juan Pérez"), QStringLiteral("jp@"))
            .contains(QStringLiteral("en los datos del cliente ocasional del documento")));
}

// A refused address: the customer, the address and the server's first line only, never a whole page; the occasional
// customer's account is in the document's own data.
TEST(MailCliente, RefusedAddressNamesTheCustomerTheServersFirstLineAndWhatToDo)
{
    const QString pagina = QStringLiteral("  550 5.1.1 <x@example.com>: Recipient address rejected\r\n"
                                          "<html><body>%1</body></html>")
                               .arg(QString(400, u'x'));
    EXPECT_EQ(TextoCorreoRechazado(QStringLiteral("C00002"), QStringLiteral("Ferretería Sur Ltda."),
                                   QStringLiteral(" x@example.com "), pagina),
              QStringLiteral("No se envió por mail: el servidor de correo rechazó la dirección x@example.com, "
                             "registrada para el cliente C00002 Ferretería Sur Ltda. (respuesta del servidor: \"550 "
                             "5.1.1 <x@example.com>: Recipient address rejected\"). Revise la cuenta de correo del "
                             "cliente en la ficha del cliente y envíe el documento de nuevo desde \"Pendientes de "
                             "aceptar por los clientes\"."));
    const QString ocasional = TextoCorreoRechazado(QStringLiteral("000000"), QStringLiteral("Juan Pérez"),
                                                   QStringLiteral("jp@example.com"), QString(300, u'5'));
    EXPECT_TRUE(ocasional.contains(QStringLiteral("registrada para el cliente Juan Pérez (")))
        << ocasional.toStdString();
    EXPECT_TRUE(ocasional.contains(QStringLiteral("del cliente en los datos del cliente ocasional del documento")));
    // A one-line answer as long as a page is cut.
    EXPECT_TRUE(ocasional.contains(QString(159, u'5') + QChar(0x2026) + QStringLiteral("\").")))
        << ocasional.toStdString();
    EXPECT_FALSE(ocasional.contains(QString(160, u'5')));
}

}  // namespace
