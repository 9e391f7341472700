#pragma once
// Reads the company's POP3 mailbox for customers' answers: GetMessages lists the messages whose headers pass the
// filters, SaveAttachments saves the file attachments of those messages into one folder per sender address below
// DirAttachments. Nothing is ever deleted or marked on the server: every run reads the whole mailbox again.
//
// Each operation is one connection (one POP3 session), closed before it returns, also when it raises. A refused
// connection or logon raises net::EPop3Error; a header or message that cannot be retrieved or read is skipped.
//
// Between the listing and the saving connection the mailbox may change and its message numbers shift: the saving
// connection finds each listed message again by its unique id (UIDL) and applies the filters again to the whole
// message before saving anything, so no attachment is filed under another sender. A message larger than
// TamanoMaximo is skipped with a log line.
//
// Names that come from the mail are made safe before they touch the disk (NombreArchivoSeguro): an attachment keeps
// only the last part of its name, and a sender's folder is its address in lower case (CarpetaRemitente).

#include "admin/uPop3MsgFilter.h"
#include "platform/net/MailMessage.h"

#include <QString>
#include <QStringList>

#include <memory>

namespace net {
class Pop3Session;
struct Pop3Settings;
}  // namespace net

// The last part of a name (after "/" or "\"), with control characters replaced by "_"; empty when nothing usable is
// left ("", "." or "..").
QString NombreArchivoSeguro(const QString& Nombre);
// The folder name of a sender address: the address trimmed, made safe and in lower case (empty when refused).
QString CarpetaRemitente(const QString& Direccion);
// The addresses of a customer's mail text: split on "," and ";", trimmed, blanks left out.
QStringList DireccionesMail(const QString& Mail);

class TMgrPop3 {
public:
    TMgrPop3();
    ~TMgrPop3();

    QString Host() const { return FHost; }
    void SetHost(const QString& v) { FHost = v; }
    QString Username() const { return FUsername; }
    void SetUsername(const QString& v) { FUsername = v; }
    QString Password() const { return FPassword; }
    void SetPassword(const QString& v) { FPassword = v; }
    quint16 Port() const { return FPort; }
    void SetPort(quint16 v) { FPort = v; }
    // The company's POP3_SSL: port 995 speaks TLS from the start, other ports require STLS.
    bool UsaSSL() const { return FUsaSSL; }
    void SetUsaSSL(bool v) { FUsaSSL = v; }
    // Extra trusted certificate file; by default the installation's (ArchivoCACorreo).
    QString ArchivoCA() const { return FArchivoCA; }
    void SetArchivoCA(const QString& v) { FArchivoCA = v; }
    // Messages above this size (octets) are skipped.
    qint64 TamanoMaximo() const { return FTamanoMaximo; }
    void SetTamanoMaximo(qint64 v) { FTamanoMaximo = v; }

    int MsgCount() const { return static_cast<int>(FMsgNumbers.size()); }
    TPop3MsgFilters& Filters() { return FPop3MsgFilters; }
    QString DirAttachments() const { return FDirAttachments; }
    // Adds the trailing "/".
    void SetDirAttachments(const QString& v);

    void GetMessages();
    QString GetMsgId(int iIndex) const;
    void SaveAttachments();
    // The attachments of one message already retrieved; with ExtensionFile (".xml", any case) only those.
    void SaveAttachments(const net::ReceivedMail& aMessage, const QString& ExtensionFile);
    // The answers whose XML attachment could not be read (cut short, damaged), one line each naming the sender, the
    // subject, the attachment and why, with what to do; their attachments are not saved. The messages stay in the
    // mailbox (nothing is ever deleted there), so the next reading takes them again.
    const QStringList& AdjuntosIlegibles() const { return FAdjuntosIlegibles; }
    // The messages of an awaited sender that GetMessages left out only because they carry no date (no Date header):
    // the date filter cannot tell whether they answer the documents sent. One line each (TextoRespuestaSinFecha); the
    // message stays in the mailbox.
    const QStringList& RespuestasSinFecha() const { return FRespuestasSinFecha; }
    // One connection each; nullptr when the message cannot be retrieved.
    std::unique_ptr<net::ReceivedMail> GetMessage(int MsgId);
    std::unique_ptr<net::ReceivedMail> GetMessageHeader(int MsgId);

    // The options of every session this reader opens.
    net::Pop3Settings Ajustes() const;

private:
    std::unique_ptr<net::ReceivedMail> Obtener(int MsgId, bool Completo);

    TPop3MsgFilters FPop3MsgFilters;
    QStringList FMsgNumbers;
    QStringList FMsgUidls;  // the unique id of each listed message ("" when the server gives none)
    QString FDirAttachments;
    QString FHost;
    QString FUsername;
    QString FPassword;
    quint16 FPort = 110;
    bool FUsaSSL = false;
    QString FArchivoCA;
    qint64 FTamanoMaximo = 25LL * 1024 * 1024;
    QStringList FAdjuntosIlegibles;
    QStringList FRespuestasSinFecha;
};

// The line of a customer's answer whose XML attachment could not be read: sender, subject, attachment, why (Motivo)
// and what to do.
QString TextoRespuestaIlegible(const QString& Remitente, const QString& Asunto, const QString& Adjunto,
                               const QString& Motivo);
// The line of a message of an awaited sender left unread for want of a date: sender, subject and what to do.
QString TextoRespuestaSinFecha(const QString& Remitente, const QString& Asunto);
