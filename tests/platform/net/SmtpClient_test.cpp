// The SMTP client's own checks, which need no shared server: an address that would smuggle commands into the
// dialogue is refused before connecting, the rule that tells connect failures from send failures, and the rule that
// tells a message that may have been delivered (its data went, no answer came) from one that cannot have been, against
// a scripted server of the test's own.
#include "platform/net/SmtpClient.h"

#include "platform/net/ScriptedSmtpServer.h"

#include <gtest/gtest.h>

#include <curl/curl.h>

namespace {

TEST(SmtpClient, AddressesWithControlCharactersAreRefusedBeforeConnecting)
{
    net::SmtpSettings s;
    s.Host = QStringLiteral("127.0.0.1");
    s.Port = 1;  // nobody listens: reaching the server would give a connect failure instead
    const net::SmtpResult r =
        net::SendMail(s, "dte@example.com", {"cliente@example.com\r\nRCPT TO:<intruso@example.com>"}, "x");
    EXPECT_EQ(r.Failure, net::SmtpFailure::Send);
    EXPECT_TRUE(r.ErrorText.startsWith(QStringLiteral("Dirección de correo no válida"))) << r.ErrorText.toStdString();
}

TEST(SmtpClient, ConnectFailuresAreThoseBeforeTheDialogue)
{
    const struct {
        CURLcode Code;
        bool Connected, Connect;
    } casos[] = {
        {CURLE_COULDNT_RESOLVE_HOST, false, true}, {CURLE_COULDNT_CONNECT, false, true},
        {CURLE_SSL_CONNECT_ERROR, true, true},     {CURLE_PEER_FAILED_VERIFICATION, true, true},
        {CURLE_USE_SSL_FAILED, true, true},        {CURLE_OPERATION_TIMEDOUT, false, true},
        {CURLE_OPERATION_TIMEDOUT, true, false},   {CURLE_LOGIN_DENIED, true, false},
        {CURLE_SEND_ERROR, true, false},           {CURLE_RECV_ERROR, true, false},
    };
    for (const auto& c : casos)
        EXPECT_EQ(net::IsConnectFailure(c.Code, c.Connected), c.Connect) << c.Code << " " << c.Connected;
}

TEST(SmtpClient, AMessageMayHaveBeenDeliveredOnlyOnceItsWholeDataWentWithoutAnAnswer)
{
    using F = net::SmtpDataFate;
    const struct {
        bool Dato, Todo;
        int Respuesta;
        F Destino;
    } casos[] = {
        {false, false, 0, F::NotSent},                                // refused before DATA, or DATA itself refused
        {false, true, 0, F::NotSent},  {true, false, 0, F::NotSent},  // the end of the data never left
        {true, true, 250, F::Taken},   {true, false, 250, F::Taken}, {true, true, 451, F::Refused},
        {true, true, 554, F::Refused}, {true, true, 0, F::Unknown},  // no answer: a time-out, a cut connection
    };
    for (const auto& c : casos)
        EXPECT_EQ(net::DataFate(c.Dato, c.Todo, c.Respuesta), c.Destino) << c.Dato << c.Todo << " " << c.Respuesta;
}

// A server that keeps a message and then does not answer, or closes the connection: the message may have been
// delivered; one refused after its data was not; the session goes on with a new connection for the next message.
TEST(SmtpClient, AServerThatKeepsTheMessageWithoutAnsweringLeavesItInDoubt)
{
    using A = mailtest::ScriptedSmtpServer::AfterData;
    mailtest::ScriptedSmtpServer servidor({A::Close, A::Take, A::Refuse, A::Silent, A::Take});
    ASSERT_GT(servidor.Port(), 0);
    net::SmtpSettings s;
    s.Host = QStringLiteral("127.0.0.1");
    s.Port = servidor.Port();
    // The limit of the message that gets no answer; far above what a loopback dialogue takes on a loaded machine.
    s.TimeoutMs = 8000;
    net::SmtpSession sesion(s);
    const auto mensaje = [](int n) {
        return QByteArray("Subject: prueba ") + QByteArray::number(n) + "\r\n\r\nCuerpo " + QByteArray::number(n) +
               "\r\n";
    };
    const auto enviar = [&](int n) { return sesion.Send("dte@example.com", {"cliente@example.com"}, mensaje(n)); };

    const net::SmtpResult cerrada = enviar(1);
    EXPECT_FALSE(cerrada.Ok());
    EXPECT_EQ(cerrada.Failure, net::SmtpFailure::Send);
    EXPECT_TRUE(cerrada.MayHaveBeenDelivered) << cerrada.Detail.toStdString();

    const net::SmtpResult siguiente = enviar(2);
    EXPECT_TRUE(siguiente.Ok()) << siguiente.Detail.toStdString();
    EXPECT_TRUE(siguiente.NewConnection);

    const net::SmtpResult rechazada = enviar(3);
    EXPECT_FALSE(rechazada.Ok());
    EXPECT_FALSE(rechazada.MayHaveBeenDelivered);
    EXPECT_EQ(rechazada.ResponseCode, 554);

    const net::SmtpResult callada = enviar(4);
    EXPECT_FALSE(callada.Ok());
    EXPECT_EQ(callada.ErrorCode, CURLE_OPERATION_TIMEDOUT);
    EXPECT_TRUE(callada.MayHaveBeenDelivered);

    // After the time-out the session connects again: the next message goes.
    const net::SmtpResult despues = enviar(5);
    EXPECT_TRUE(despues.Ok()) << despues.Detail.toStdString();
    EXPECT_TRUE(despues.NewConnection);

    const QList<QByteArray> recibidos = servidor.Messages();
    ASSERT_EQ(recibidos.size(), 5);
    for (int n = 1; n <= 5; ++n)
        EXPECT_TRUE(recibidos[n - 1].contains("Cuerpo " + QByteArray::number(n))) << n;
}

}  // namespace
