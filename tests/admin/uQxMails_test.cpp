// The SMTP sender against the local SMTP server (aiosmtpd): the message kinds, authentication and TLS as asked, the
// connect-failure text and the failures that pass unchanged, and text that is not ASCII.
#include "admin/uQxMails.h"

#include "admin/uDTEComprobantesCLI.h"

#include "platform/net/MailTestServers.h"
#include "platform/net/ScriptedSmtpServer.h"

#include <QTemporaryDir>

#include <cstdlib>

namespace {

using mailtest::Info;

// Fixture for the tests that need the shared mail server. Every test gets its own environment
// setting and its own temporary folder, and finds its mails again through a unique recipient
// address, so tests don't see each other's messages.
class SmtpCorreoTest : public mailtest::ServersTest {
protected:
    void SetUp() override
    {
        ServersTest::SetUp();
        // A fatal failure in the base SetUp only returns from that function, so it has to be asked
        // for here; otherwise the lines below would run with server data that may not be there.
        if (HasFatalFailure())
            return;
        ::setenv("OVLN_CORREO_CA", Info().Get(QStringLiteral("MAIL_CA")).toLocal8Bit().constData(), 1);
    }
    // The variable belongs to the whole process, so it is removed after each test. Removing it
    // twice does no harm, which matters because one test already unsets it in its body.
    void TearDown() override { ::unsetenv("OVLN_CORREO_CA"); }

    // Returns the full path, because the file object was built from one. The local QFile is closed
    // and flushed as it goes out of scope, so the contents are on disk before the caller hands the
    // path to the sender.
    QString Archivo(const QString& nombre, const QByteArray& contenido)
    {
        QFile f(Dir.filePath(nombre));
        f.open(QIODevice::WriteOnly);
        f.write(contenido);
        return f.fileName();
    }

    // Sends with the test server's account; returns the one message the recipient received.
    net::MailStructure Enviar(const QString& destino, const QString& asunto, const QString& cuerpo,
                              const QStringList& adjuntos = {}, const QString& encoding = {}, bool ssl = true,
                              bool autentica = true, const QString& usuario = QStringLiteral("prueba"))
    {
        // The same SMTP_PORT is used whether ssl is true or false, so the flag alone decides if
        // the session is secured. The sender carries a display name on purpose; another test
        // checks that the server sees just the address.
        TQxMails::EnviarMailSMTP(QStringLiteral("127.0.0.1"), usuario, Info().Get(QStringLiteral("SMTP_PASSWORD")),
                                 QStringLiteral("DTE Empresa <dte@example.com>"), asunto, cuerpo, destino, autentica,
                                 adjuntos, Info().Port(QStringLiteral("SMTP_PORT")), ssl, QString(), encoding);
        const QList<QJsonObject> r = mailtest::Received(destino);
        // An EXPECT, because the ASSERT macros return without a value and can't be used in a
        // function that returns one. The next line therefore has to cope with an empty list: it
        // gives back an empty structure and the caller's own checks fail instead of first()
        // crashing.
        EXPECT_EQ(r.size(), 1);
        return r.isEmpty() ? net::MailStructure() : net::DescribeMessage(mailtest::MessageOf(r.first()));
    }

    // Lives as long as the fixture object, which is created anew for each test; the files made by
    // Archivo are deleted with it, after the sends are over.
    QTemporaryDir Dir;
};

TEST_F(SmtpCorreoTest, HtmlWithAttachmentsIsMixedWithTheHtmlFirstAndTheFilesInOrder)
{
    const QString a = Archivo(QStringLiteral("DTE_33_1.xml"), "<DTE>uno</DTE>");
    // The length is given because the data holds a zero byte: 8 characters of "%PDF-1.4" plus 0x00
    // and 0xff make 10. Without it the array would stop at 8 bytes and the test would no longer
    // prove that binary attachments survive.
    const QString b = Archivo(QStringLiteral("DTE_33_1.pdf"), QByteArray("%PDF-1.4\x00\xff", 10));
    const QString destino = mailtest::UniqueAddress();
    const net::MailStructure m = Enviar(destino, QStringLiteral("Documento"),
                                        QStringLiteral("<html><body>Adjuntamos su documento</body></html>"), {a, b});
    EXPECT_EQ(m.ContentType, QStringLiteral("multipart/mixed"));
    // One body part plus two attachments. It is an ASSERT since the lines below index the list.
    ASSERT_EQ(m.Parts.size(), 3);
    // Lowercased because MIME types ignore case and the sender writes "text/HTML" for a body
    // without attachments, as the next test shows.
    EXPECT_EQ(m.Parts[0].ContentType.toLower(), QStringLiteral("text/html"));
    EXPECT_TRUE(m.Parts[0].Content.contains("Adjuntamos su documento"));
    EXPECT_EQ(m.Parts[1].FileName, QStringLiteral("DTE_33_1.xml"));
    EXPECT_EQ(m.Parts[1].Content, QByteArray("<DTE>uno</DTE>"));
    EXPECT_EQ(m.Parts[2].FileName, QStringLiteral("DTE_33_1.pdf"));
    EXPECT_EQ(m.Parts[2].Content, QByteArray("%PDF-1.4\x00\xff", 10));
}

// With no attachments the message is a single part whose type follows the body: an html tag in
// either case gives text/HTML, otherwise text/plain. The encoding argument is appended to that
// type as it stands, so it must bring its own "; ".
TEST_F(SmtpCorreoTest, SinglePartBodies)
{
    struct Caso {
        QString Cuerpo, Encoding, Tipo, Cabecera;
    };
    const Caso casos[] = {
        {QStringLiteral("Hola <HTML>sin adjuntos</HTML>"), QStringLiteral("; charset=utf-8"),
         QStringLiteral("text/HTML"), QStringLiteral("text/HTML; charset=utf-8")},
        {QStringLiteral("<html>sin sufijo</html>"), QString(), QStringLiteral("text/HTML"),
         QStringLiteral("text/HTML")},
        {QStringLiteral("Texto sin marcas"), QString(), QStringLiteral("text/plain"), QStringLiteral("text/plain")},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.Cuerpo.toStdString());
        const QString destino = mailtest::UniqueAddress();
        const net::MailStructure m = Enviar(destino, QStringLiteral("Prueba"), c.Cuerpo, {}, c.Encoding);
        EXPECT_EQ(m.ContentType, c.Tipo);
        ASSERT_EQ(m.Parts.size(), 1);
        // Looks for the text before the first tag: "Hola <HTML>sin adjuntos</HTML>" gives "Hola",
        // and a body with no tag is looked for whole.
        EXPECT_TRUE(QString::fromUtf8(m.Parts[0].Content).contains(c.Cuerpo.section(u'<', 0, 0).trimmed()));
        // The parsed ContentType is compared without parameters, so the charset can be checked
        // only in the raw header. Reading the mailbox a second time relies on Received leaving the
        // messages in place.
        const QByteArray crudo = mailtest::MessageOf(mailtest::Received(destino).first());
        EXPECT_TRUE(crudo.contains("Content-Type: " + c.Cabecera.toUtf8())) << crudo.left(600).toStdString();
    }
}

TEST_F(SmtpCorreoTest, AuthenticationAndTlsAsAsked)
{
    struct Caso {
        bool Autentica;
        QString Usuario;
        bool Ssl;
        bool VeAuth, VeTls;
    };
    // Logging on takes both the flag and a user name: flag with an empty name, or name with the
    // flag off, must reach the server unauthenticated. The last row shows that the logon does not
    // depend on TLS.
    const Caso casos[] = {
        {true, QStringLiteral("prueba"), true, true, true},   {true, QString(), true, false, true},
        {false, QStringLiteral("prueba"), true, false, true}, {false, QString(), false, false, false},
        {true, QStringLiteral("prueba"), false, true, false},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(QStringLiteral("autentica %1 usuario '%2' ssl %3")
                         .arg(c.Autentica)
                         .arg(c.Usuario)
                         .arg(c.Ssl)
                         .toStdString());
        const QString destino = mailtest::UniqueAddress();
        Enviar(destino, QStringLiteral("Prueba"), QStringLiteral("texto"), {}, {}, c.Ssl, c.Autentica, c.Usuario);
        const QList<QJsonObject> r = mailtest::Received(destino);
        ASSERT_EQ(r.size(), 1);
        EXPECT_EQ(r[0].value(QStringLiteral("auth")).toBool(), c.VeAuth);
        EXPECT_EQ(r[0].value(QStringLiteral("tls")).toBool(), c.VeTls);
        EXPECT_EQ(r[0].value(QStringLiteral("from")).toString(), QStringLiteral("dte@example.com"));
    }
}

// The mails of a run share one connection, secured and logged on once; a refused recipient fails only its own mail,
// the next one connects again; every mail arrives once, secured and authenticated.
TEST_F(SmtpCorreoTest, ARunsMailsShareOneConnection)
{
    const QString adjunto = Archivo(QStringLiteral("CLI_FACA0001000000001.xml"), "<DTE>uno</DTE>");
    TDatosMailEmpresa datos;
    datos.Servidor = QStringLiteral("127.0.0.1");
    datos.Usuario = QStringLiteral("prueba");
    datos.Clave = Info().Get(QStringLiteral("SMTP_PASSWORD"));
    datos.Origen = QStringLiteral("DTE Empresa <dte@example.com>");
    datos.Asunto = QStringLiteral("Documento");
    datos.Cuerpo = QStringLiteral("Adjuntamos su documento.");
    datos.Autentica = true;
    datos.Puerto = Info().Port(QStringLiteral("SMTP_PORT"));
    datos.SSL = true;
    // The refused address stands third, with two good ones on either side, so the test covers both
    // reuse before the refusal and recovery after it.
    const QStringList destinos = {mailtest::UniqueAddress(), mailtest::UniqueAddress(),
                                  mailtest::UniqueAddress(QStringLiteral("rechazado")), mailtest::UniqueAddress(),
                                  mailtest::UniqueAddress()};
    // Declared outside the loop because the open connection is kept in this object; one object per
    // mail could not share anything.
    TCorreoCorrida correo;
    for (const QString& d : destinos) {
        if (d.contains(QStringLiteral("rechazado")))
            EXPECT_THROW(correo.Enviar(datos, d, {adjunto}), EQxMails);
        else
            EXPECT_NO_THROW(correo.Enviar(datos, d, {adjunto})) << d.toStdString();
    }
    // The first connection served the first two mails and the refused one; the refusal closed it.
    EXPECT_EQ(correo.Conexiones(), 2);
    for (const QString& d : destinos) {
        const QList<QJsonObject> r = mailtest::Received(d);
        if (d.contains(QStringLiteral("rechazado"))) {
            // The refused recipient must leave no message behind, while the others are checked for
            // exactly one, so a mail repeated after the reconnection would show up here.
            EXPECT_TRUE(r.isEmpty());
            continue;
        }
        ASSERT_EQ(r.size(), 1) << d.toStdString();
        EXPECT_TRUE(r[0].value(QStringLiteral("tls")).toBool());
        EXPECT_TRUE(r[0].value(QStringLiteral("auth")).toBool());
        // The body and the one attachment.
        EXPECT_EQ(net::DescribeMessage(mailtest::MessageOf(r[0])).Parts.size(), 2);
    }

    // Other settings take a connection of their own.
    datos.SSL = false;
    const QString otro = mailtest::UniqueAddress();
    correo.Enviar(datos, otro, {adjunto});
    // The count is cumulative: two connections from the loop plus one for the changed SSL setting.
    // Reusing the secured connection would leave it at 2.
    EXPECT_EQ(correo.Conexiones(), 3);
    ASSERT_EQ(mailtest::Received(otro).size(), 1);
    EXPECT_FALSE(mailtest::Received(otro)[0].value(QStringLiteral("tls")).toBool());
}

TEST_F(SmtpCorreoTest, ConnectFailuresCarryThePrefixRefusedAddressesAreNamedOtherFailuresAreSaidInSpanish)
{
    // Gives the text of whatever exception the send raises. The marker returned when nothing is
    // thrown matches none of the expected texts, so a send that wrongly succeeds fails the
    // comparison.
    const auto error = [](const QString& host, int puerto, const QString& destino, const QString& usuario,
                          const QString& clave) {
        try {
            TQxMails::EnviarMailSMTP(host, usuario, clave, QStringLiteral("dte@example.com"), QStringLiteral("x"),
                                     QStringLiteral("x"), destino, true, {}, puerto, true, QString(), QString());
        } catch (const Exception& e) {
            return e.Message();
        }
        return QStringLiteral("(sin error)");
    };
    const int puerto = Info().Port(QStringLiteral("SMTP_PORT"));
    const QString clave = Info().Get(QStringLiteral("SMTP_PASSWORD"));

    // Port 1 on loopback: nobody listens.
    const QString cerrado =
        error(QStringLiteral("127.0.0.1"), 1, mailtest::UniqueAddress(), QStringLiteral("prueba"), clave);
    // Said in Spanish: what failed and what to look at, each advice once, ended by a full stop (the mail library's
    // English goes to the log).
    // One cause, one sentence, naming the server.
    EXPECT_EQ(cerrado, QStringLiteral("No se pudo conectar con el servidor de correo 127.0.0.1 (puerto 1): revise su "
                                      "nombre y su puerto, y que esté funcionando."));

    // A refused address, also the second of two: the address itself and the server's answer; nothing was sent to
    // the first one either.
    const QString aceptada = mailtest::UniqueAddress();
    const QString destino = mailtest::UniqueAddress(QStringLiteral("rechazado"));
    // Only the refused-address exception is caught here; another type leaves the test body and is
    // reported by the framework as a failure.
    try {
        TQxMails::EnviarMailSMTP(QStringLiteral("127.0.0.1"), QStringLiteral("prueba"), clave,
                                 QStringLiteral("dte@example.com"), QStringLiteral("x"), QStringLiteral("x"),
                                 aceptada + QStringLiteral(", ") + destino, true, {}, puerto, true, QString(),
                                 QString());
        ADD_FAILURE() << "sin error";
    } catch (const EDestinatarioRechazado& e) {
        EXPECT_EQ(e.Direccion(), destino);
        EXPECT_EQ(e.Respuesta(), QStringLiteral("550 5.1.1 Destinatario rechazado"));
        EXPECT_EQ(e.Message(), QStringLiteral("El servidor de correo rechazó la dirección %1 (respuesta del servidor: "
                                              "\"550 5.1.1 Destinatario rechazado\").")
                                   .arg(destino));
    }
    EXPECT_TRUE(mailtest::Received(aceptada).isEmpty());

    // The other failures are no refused address: a wrong password is said as such, without the password.
    const auto clase = [&](const QString& host, int p, const QString& usuario, const QString& c) {
        try {
            TQxMails::EnviarMailSMTP(host, usuario, c, QStringLiteral("dte@example.com"), QStringLiteral("x"),
                                     QStringLiteral("x"), mailtest::UniqueAddress(), true, {}, p, true, QString(),
                                     QString());
        } catch (const Exception& e) {
            return e.ClassName();
        }
        return QString();
    };
    EXPECT_EQ(clase(QStringLiteral("127.0.0.1"), 1, QStringLiteral("prueba"), clave), QStringLiteral("EQxMails"));
    EXPECT_EQ(clase(QStringLiteral("127.0.0.1"), puerto, QStringLiteral("prueba"), QStringLiteral("otra")),
              QStringLiteral("EQxMails"));
    const QString login = error(QStringLiteral("127.0.0.1"), puerto, mailtest::UniqueAddress(),
                                QStringLiteral("prueba"), QStringLiteral("otra"));
    EXPECT_FALSE(login.startsWith(QStringLiteral("Ocurrió"))) << login.toStdString();
    EXPECT_FALSE(login.contains(QStringLiteral("otra"))) << login.toStdString();
    // Keeps a failed logon apart from the refused-address text, which says "rechazó la dirección".
    EXPECT_FALSE(login.contains(QStringLiteral("rechazó"))) << login.toStdString();
    EXPECT_EQ(login, QStringLiteral("El servidor de correo no aceptó el usuario o la contraseña."));

    // Without the test authority the server's certificate is not trusted: a connect failure that says why.
    ::unsetenv("OVLN_CORREO_CA");
    // Host, port and account are the ones that work in the other tests, so only the missing
    // authority can cause this failure. It stays last in the test because no later secured send
    // would be accepted; the next SetUp sets the variable again.
    const QString certificado =
        error(QStringLiteral("127.0.0.1"), puerto, mailtest::UniqueAddress(), QStringLiteral("prueba"), clave);
    EXPECT_TRUE(certificado.startsWith(TextoErrorConexionSMTP)) << certificado.toStdString();
    EXPECT_TRUE(certificado.contains(QStringLiteral("certificado del servidor de correo no es de confianza")))
        << certificado.toStdString();
}

// A server that refuses the message after its data (busy, closing; a local failure for now) is said with its own code
// and text and its name, in one line: the message did not go and may be sent again.
TEST(SmtpRechazoTest, ARefusalAfterTheDataIsSaidWithTheServersCodeAndText)
{
    using A = mailtest::ScriptedSmtpServer::AfterData;
    const struct {
        A Falla;
        const char* Respuesta;
    } casos[] = {
        {A::Busy, "421 4.3.2 Servicio no disponible, cerrando"},
        {A::TryLater, "451 4.3.0 Falla local, intente luego"},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.Respuesta);
        // A new server for each case, scripted with a single answer, so one failure can't affect
        // the next. It is used without TLS or logon, which is why this test needs no fixture.
        mailtest::ScriptedSmtpServer servidor({caso.Falla});
        // A port of 0 would mean there is nothing to connect to, and the send would then fail for
        // another reason than the one tested.
        ASSERT_GT(servidor.Port(), 0);
        QString mensaje;
        try {
            TQxMails::EnviarMailSMTP(QStringLiteral("127.0.0.1"), QString(), QString(),
                                     QStringLiteral("dte@example.com"), QStringLiteral("x"), QStringLiteral("x"),
                                     QStringLiteral("cliente@example.com"), false, {}, servidor.Port(), false,
                                     QString(), QString());
            ADD_FAILURE() << "sin error";
        } catch (const ECorreoDudoso& e) {
            ADD_FAILURE() << "en duda: " << e.Message().toStdString();
        } catch (const EQxMails& e) {
            mensaje = e.Message();
        }
        // If no EQxMails was caught, mensaje is still empty and this comparison fails as well.
        EXPECT_EQ(mensaje, QStringLiteral("El servidor de correo 127.0.0.1 no aceptó el mensaje (respuesta del "
                                          "servidor: \"%1\").")
                               .arg(QLatin1String(caso.Respuesta)));
    }
}

TEST_F(SmtpCorreoTest, NonAsciiSubjectAndBodyDecodeBackEqual)
{
    const QString asunto = QStringLiteral("Cotización Nº 15 — guía de despacho ñandú");
    // Mixes a CRLF with a lone CR; both have to arrive as line breaks.
    const QString cuerpo = QStringLiteral("Señor Muñoz:\r\nSu guía está lista.\rÚltima línea €");
    const QString destino = mailtest::UniqueAddress();
    const net::MailStructure m = Enviar(destino, asunto, cuerpo);
    EXPECT_EQ(m.Subject, asunto);
    ASSERT_EQ(m.Parts.size(), 1);
    QString texto = QString::fromUtf8(m.Parts[0].Content);
    // Only CRLF pairs are turned into LF, so a lone CR that the sender had left alone would still
    // be there and break the comparison. The trim drops the line end that closes the message.
    texto.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    EXPECT_EQ(texto.trimmed(), QStringLiteral("Señor Muñoz:\nSu guía está lista.\nÚltima línea €"));
    const QByteArray crudo = mailtest::MessageOf(mailtest::Received(destino).first());
    // The leading line break makes sure the name starts a header line and isn't just text inside
    // another one. The first header has no break before it, so mid(2) drops those two bytes and
    // the start of the message is tried: "Date: " instead of "\r\nDate: ".
    for (const char* cabecera : {"\r\nDate: ", "\r\nMessage-Id: ", "\r\nMIME-Version: 1.0"})
        EXPECT_TRUE(crudo.contains(cabecera) || crudo.startsWith(QByteArray(cabecera).mid(2))) << cabecera;
}

}  // namespace
