// The POP3 session against the local dovecot: clear text, STLS and TLS from the first byte all read the same
// mailbox, the bound on what is read, and a retrieved message stays on the server.
#include "platform/net/Pop3Client.h"

#include "platform/net/MailTestServers.h"

namespace {

using mailtest::Info;

class Pop3ClientCorreoTest : public mailtest::ServersTest {};

TEST_F(Pop3ClientCorreoTest, ClearStlsAndImplicitTlsReadTheSameMailboxAndNothingIsDeleted)
{
    const mailtest::Mailbox b = mailtest::Mailbox::Create();
    const QByteArray m1 = "From: a@example.com\r\nSubject: uno\r\n\r\nprimero\r\n.linea con punto\r\n";
    const QByteArray m2 = "From: b@example.com\r\nSubject: dos\r\n\r\n" + QByteArray(5000, 'x') + "\r\n";
    b.Put(QStringLiteral("01"), m1);
    b.Put(QStringLiteral("02"), m2);
    const struct {
        const char* Modo;
        bool Stls, Implicito;
        const char* Puerto;
    } modos[] = {{"clear", false, false, "POP3_PORT"},
                 {"STLS", true, false, "POP3_PORT"},
                 {"implicit", false, true, "POP3S_PORT"}};
    for (const auto& modo : modos) {
        SCOPED_TRACE(modo.Modo);
        net::Pop3Settings s;
        s.Host = QStringLiteral("127.0.0.1");
        s.Port = Info().Port(QLatin1String(modo.Puerto));
        s.User = b.User;
        s.Password = Info().Get(QStringLiteral("POP3_PASSWORD"));
        s.UseTls = modo.Stls;
        s.ImplicitTls = modo.Implicito;
        s.Tls.CaFile = Info().Get(QStringLiteral("MAIL_CA"));
        // The server answers tests side by side: a limit no loaded machine reaches, not the program's own.
        s.ConnectTimeoutMs = 120000;
        net::Pop3Session p(s);
        const QList<net::Pop3Entry> lista = p.List();
        ASSERT_EQ(lista.size(), 2);
        EXPECT_EQ(lista[0].Number, 1);
        EXPECT_EQ(lista[1].Size, m2.size());
        EXPECT_EQ(p.Uidl().size(), 2);
        EXPECT_TRUE(p.Top(1).contains("Subject: uno"));
        EXPECT_FALSE(p.Top(1).contains("primero"));
        EXPECT_EQ(p.Retrieve(1, 1000), m1);
        try {
            p.Retrieve(2, 1000);
            ADD_FAILURE() << "no exception for a message above the bound";
        } catch (const net::EPop3Error& e) {
            EXPECT_FALSE(e.ConnectFailure());
        }
        EXPECT_EQ(p.Retrieve(2, 10000), m2);  // the session goes on after a refused message
    }
}

// A command the server refuses is said with the server's name and its own words, on one line; the session goes on.
TEST_F(Pop3ClientCorreoTest, ARefusedCommandIsSaidWithTheServersNameAndReply)
{
    const mailtest::Mailbox b = mailtest::Mailbox::Create();
    b.Put(QStringLiteral("01"), "From: a@example.com\r\nSubject: uno\r\n\r\nprimero\r\n");
    net::Pop3Settings s;
    s.Host = QStringLiteral("127.0.0.1");
    s.Port = Info().Port(QStringLiteral("POP3_PORT"));
    s.User = b.User;
    s.Password = Info().Get(QStringLiteral("POP3_PASSWORD"));
    s.ConnectTimeoutMs = 120000;
    net::Pop3Session p(s);
    try {
        p.Retrieve(99, 1000);
        ADD_FAILURE() << "no exception for a message that is not there";
    } catch (const net::EPop3Error& e) {
        EXPECT_FALSE(e.ConnectFailure());
        EXPECT_TRUE(e.Message().startsWith(
            QStringLiteral("El servidor de correo 127.0.0.1 rechazó la orden (respuesta del servidor: \"-ERR ")))
            << e.Message().toStdString();
        EXPECT_FALSE(e.Message().contains(u'\n'));
        EXPECT_FALSE(e.Message().contains(s.Password)) << e.Message().toStdString();
    }
    EXPECT_EQ(p.List().size(), 1);
}

}  // namespace
