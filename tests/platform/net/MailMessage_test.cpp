// Mail messages: address lists as users write them, what the writer puts in a message, and what the reader takes
// out of one written by someone else (dates with their offset, encoded file names, encoded contents).
#include "platform/net/MailMessage.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

namespace {

TEST(MailMessage, AddressListsSplitOnCommaAndSemicolon)
{
    const QList<net::MailAddress> l =
        net::ParseAddressList(QStringLiteral("uno@example.com; Dos Pérez <dos@example.com>, ,  tres@example.com;"));
    ASSERT_EQ(l.size(), 3);
    EXPECT_EQ(l[0].Address, QStringLiteral("uno@example.com"));
    EXPECT_EQ(l[1].Name, QStringLiteral("Dos Pérez"));
    EXPECT_EQ(l[1].Address, QStringLiteral("dos@example.com"));
    EXPECT_EQ(l[2].Address, QStringLiteral("tres@example.com"));
    EXPECT_TRUE(net::ParseAddressList(QStringLiteral("  ")).isEmpty());
}

// The addresses a user mistypes are told apart from an empty list: each badly written entry is named.
TEST(MailMessage, BadlyWrittenAddressesAreNamed)
{
    const struct {
        const char* Lista;
        QStringList Malas;
    } casos[] = {
        {"uno@example.com; Dos Pérez <dos@example.com>, ,  tres@sub.example.cl;", {}},
        {"\"Pérez, Juan\" <jp@ferreteria.example>", {}},
        {"dte@ñuñoa.example", {}},
        {"dte@@ferrenunoa..example", {"dte@@ferrenunoa..example"}},
        {"dte@ferrenunoa..example", {"dte@ferrenunoa..example"}},
        {"uno@example.com, sin-arroba.example", {"sin-arroba.example"}},
        {"@example.com; uno@", {"@example.com", "uno@"}},
        {".uno@example.com", {".uno@example.com"}},
        {"uno..dos@example.com", {"uno..dos@example.com"}},
        {"uno dos@example.com", {"uno dos@example.com"}},
        {"Cliente <uno@-example.com>", {"Cliente <uno@-example.com>"}},
        {"  ", {}},
    };
    for (const auto& c : casos)
        EXPECT_EQ(net::InvalidAddresses(QString::fromUtf8(c.Lista)), c.Malas) << c.Lista;
}

TEST(MailMessage, WrittenMessagesCarryTheStandardHeadersAndStaySevenBit)
{
    QTemporaryDir dir;
    QFile f(dir.filePath(QStringLiteral("guía ñ.xml")));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("<Documento>año</Documento>");
    f.close();
    net::OutgoingMail m;
    m.From = QStringLiteral("Empresa <dte@example.com>");
    m.To = net::ParseAddressList(QStringLiteral("cliente@example.com"));
    m.Subject = QStringLiteral("Envío de documento electrónico Nº 33");
    m.Body = QStringLiteral("Señores:\rAdjuntamos su documento.");
    m.AttachFiles << f.fileName();
    const QByteArray raw = net::BuildMessage(m, QDateTime(QDate(2021, 3, 10), QTime(10, 0), Qt::UTC));
    for (const char* h : {"From: ", "To: ", "Subject: =?", "Date: ", "Message-Id: <", "MIME-Version: 1.0"})
        EXPECT_TRUE(raw.contains(QByteArray("\r\n") + h) || raw.startsWith(h)) << h;
    EXPECT_TRUE(raw.contains("@example.com>"));
    EXPECT_TRUE(raw.contains("Content-Type: text/plain; charset=utf-8")) << raw.toStdString();
    EXPECT_EQ(net::DescribeMessage(raw).Parts.value(0).Content,
              QStringLiteral("Señores:\r\nAdjuntamos su documento.").toUtf8());
    for (char c : raw)
        ASSERT_LT(static_cast<unsigned char>(c), 0x80u);
    const net::ReceivedMail r = net::ParseMessage(raw);
    EXPECT_EQ(r.FromAddress, QStringLiteral("dte@example.com"));
    EXPECT_EQ(r.Date, QDateTime(QDate(2021, 3, 10), QTime(10, 0), Qt::UTC));
    ASSERT_EQ(r.Attachments.size(), 1);
    EXPECT_EQ(r.Attachments[0].FileName, QStringLiteral("guía ñ.xml"));
    EXPECT_EQ(r.Attachments[0].Content, QByteArray("<Documento>año</Documento>"));
}

// A text file attached (the support mail's log) says which character set its bytes are in, so that its accents read
// as written; its bytes travel unchanged.
TEST(MailMessage, AnAttachedTextFileDeclaresItsCharset)
{
    const struct {
        const char* Archivo;
        QByteArray Bytes;
        const char* Tipo;
    } casos[] = {
        {"ovalin.log", QByteArray("#FALLA Conexi\xF3n perdida con el SII\r\n"), "text/plain; charset=windows-1252"},
        {"notas.txt", QStringLiteral("Conexión perdida\r\n").toUtf8(), "text/plain; charset=utf-8"},
        {"solo-ascii.log", QByteArray("Envio correcto\r\n"), "text/plain; charset=utf-8"},
        {"envio.xml", QByteArray("<a>\xF1</a>"), "application/xml"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.Archivo);
        QTemporaryDir dir;
        QFile f(dir.filePath(QString::fromLatin1(c.Archivo)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(c.Bytes);
        f.close();
        net::OutgoingMail m;
        m.From = QStringLiteral("dte@example.com");
        m.To = net::ParseAddressList(QStringLiteral("soporte@example.com"));
        m.Subject = QStringLiteral("Aviso");
        m.Body = QStringLiteral("Adjunto el log.");
        m.AttachFiles << f.fileName();
        const QByteArray raw = net::BuildMessage(m);
        EXPECT_TRUE(raw.contains(QByteArray("\r\nContent-Type: ") + c.Tipo)) << raw.toStdString();
        if (!QByteArray(c.Tipo).contains("charset")) {
            EXPECT_FALSE(raw.contains("charset=windows-1252")) << raw.toStdString();
        }
        const net::ReceivedMail r = net::ParseMessage(raw);
        ASSERT_EQ(r.Attachments.size(), 1);
        EXPECT_EQ(r.Attachments[0].Content, c.Bytes);
    }
}

TEST(MailMessage, ALineBreakInTheSubjectStartsNoHeader)
{
    net::OutgoingMail m;
    m.From = QStringLiteral("dte@example.com");
    m.To = net::ParseAddressList(QStringLiteral("cliente@example.com"));
    m.Subject = QStringLiteral("Factura\r\nBcc: intruso@example.com");
    const QByteArray raw = net::BuildMessage(m);
    EXPECT_FALSE(raw.contains("\r\nBcc:")) << raw.toStdString();
    EXPECT_EQ(net::DescribeMessage(raw).Subject.simplified(), QStringLiteral("Factura Bcc: intruso@example.com"));
}

TEST(MailMessage, ReadsForeignMessages)
{
    const QByteArray raw = "From: \"Cliente\" <Cliente@Uno.example>\r\n"
                           "Date: Wed, 10 Mar 2021 23:30:00 -0300\r\n"
                           "Subject: =?iso-8859-1?q?Recepci=F3n?=\r\n"
                           "MIME-Version: 1.0\r\n"
                           "Content-Type: multipart/mixed; boundary=\"b\"\r\n\r\n"
                           "--b\r\nContent-Type: text/plain\r\n\r\nHola\r\n"
                           "--b\r\nContent-Type: application/xml; name=\"sin-disposicion.xml\"\r\n"
                           "Content-Transfer-Encoding: quoted-printable\r\n\r\n<a>=C3=B1</a>\r\n"
                           "--b\r\nContent-Type: application/octet-stream\r\n"
                           "Content-Disposition: attachment; filename*=utf-8''gu%C3%ADa.xml\r\n"
                           "Content-Transfer-Encoding: base64\r\n\r\nPGI+PC9iPg==\r\n"
                           "--b--\r\n";
    const net::ReceivedMail r = net::ParseMessage(raw);
    EXPECT_EQ(r.FromAddress, QStringLiteral("Cliente@Uno.example"));
    EXPECT_EQ(r.Date, QDateTime(QDate(2021, 3, 11), QTime(2, 30), Qt::UTC));
    ASSERT_EQ(r.Attachments.size(), 2);
    EXPECT_EQ(r.Attachments[0].FileName, QStringLiteral("sin-disposicion.xml"));
    EXPECT_EQ(r.Attachments[0].Content, QByteArray("<a>ñ</a>"));
    EXPECT_EQ(r.Attachments[1].FileName, QStringLiteral("guía.xml"));
    EXPECT_EQ(r.Attachments[1].Content, QByteArray("<b></b>"));
    EXPECT_EQ(net::DescribeMessage(raw).Subject, QStringLiteral("Recepción"));

    const net::ReceivedMail header = net::ParseMessage(raw, false);
    EXPECT_TRUE(header.Attachments.isEmpty());
    EXPECT_EQ(header.FromAddress, r.FromAddress);
    EXPECT_EQ(header.Date, r.Date);
    const net::ReceivedMail plegada = net::ParseMessage("DATE:\r\n Thu, 11 Mar 2021\r\n\t 02:30:00 +0000\r\n"
                                                        "from: =?utf-8?q?Se=C3=B1or?=\r\n <senor@example.com>\r\n\r\n"
                                                        "From: otro@example.com\r\n",
                                                        false);
    EXPECT_EQ(plegada.FromAddress, QStringLiteral("senor@example.com"));
    EXPECT_EQ(plegada.Date, r.Date);
    const net::ReceivedMail sinFecha = net::ParseMessage("From: a@example.com\r\n\r\ntexto\r\n");
    EXPECT_FALSE(sinFecha.Date.isValid());
}

}  // namespace
