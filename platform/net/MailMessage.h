#pragma once
// Mail messages on GMime 3: the writer of outgoing messages (Date, Message-ID, MIME-Version, a subject encoded for
// non-ASCII text, UTF-8 text parts, file attachments in order) and the reader of received ones (sender address, date,
// attachments). Plain functions; GMime is set up on first use.

#include "platform/rtl/Exceptions.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

namespace net {

OVLN_DECLARE_EXCEPTION(EMailMessage, Exception)

// One mailbox of an address list.
struct MailAddress {
    QString Name;
    QString Address;
};

// An address list as users write it: addresses separated by "," or ";", each "addr" or "Name <addr>". Entries
// without an address are dropped.
QList<MailAddress> ParseAddressList(const QString& text);
// The entries of an address list (as ParseAddressList reads it) whose address is not one a mail server can deliver to:
// not exactly one "@", an empty or blank part, an empty label in the domain ("a..b") or a local part with dots at its
// ends or two in a row. Blank entries are not counted. Empty when every address is well written.
QStringList InvalidAddresses(const QString& text);

struct OutgoingMail {
    enum class BodyKind {
        Plain,  // text/plain; a multipart/mixed with the text first when there are attachments
        Html,   // one part of type HtmlContentType
        Mixed,  // multipart/mixed, an html text part first, then the attachments
    };
    QString From;
    QList<MailAddress> To;
    QList<MailAddress> Cc;
    QString Subject;
    QString Body;  // lines may end in CR, LF or CR LF: they are sent with CR LF
    BodyKind Kind = BodyKind::Plain;
    // For BodyKind::Html: the content type as given ("text/HTML" followed by the caller's suffix); a charset
    // parameter of UTF-8 is added when the suffix names none.
    QString HtmlContentType = QStringLiteral("text/html");
    // Full paths, attached in order under their file names; a text file (.txt, .log) declares its character set:
    // UTF-8 when its bytes read as UTF-8, otherwise windows-1252 (the code page the suite's logs are written in).
    QStringList AttachFiles;
};

// The whole message, lines ending with CR LF. EMailMessage when an attachment cannot be read or the content type
// cannot be understood.
QByteArray BuildMessage(const OutgoingMail& mail, const QDateTime& date = QDateTime::currentDateTime());

struct MailAttachment {
    QString FileName;  // as the message names it (not made safe)
    QByteArray Content;
};

struct ReceivedMail {
    QString FromAddress;  // the first mailbox of From, empty when none
    QDateTime Date;       // invalid when the message has no readable date
    QString Subject;      // decoded; empty when none
    QList<MailAttachment> Attachments;
};

// Reads a message, or only its header (withAttachments false: the attachment list stays empty, and a text without
// From or Date gives them empty). EMailMessage when a whole message cannot be read at all.
ReceivedMail ParseMessage(const QByteArray& raw, bool withAttachments = true);

// Reads the parts of a message without writing them anywhere: its content type, its text parts decoded to UTF-8 and
// its attachments. For checks of what a sender produced.
struct MailPartInfo {
    QString ContentType;  // "type/subtype" as written in the message
    QString FileName;     // empty for text parts
    QByteArray Content;   // decoded
};
struct MailStructure {
    QString ContentType;  // of the whole message, as written
    QString Subject;      // decoded
    QList<MailPartInfo> Parts;
};
MailStructure DescribeMessage(const QByteArray& raw);

}  // namespace net
