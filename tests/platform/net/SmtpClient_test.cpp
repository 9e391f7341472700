// The SMTP client's own checks, which need no server: an address that would smuggle commands into the dialogue is
// refused before connecting, and the rule that tells connect failures from send failures.
#include "platform/net/SmtpClient.h"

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

}  // namespace
