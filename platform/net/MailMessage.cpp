/*
 * Writes outgoing mail as MIME bytes and reads received mail back, leaving the encoding and most
 * of the parsing to GMime. BuildMessage assembles a tree of parts from an OutgoingMail, adds the
 * files through NewAttachment and serialises the tree with ObjectBytes. In the other direction
 * ParseMessage either scans the header lines alone or has Parse build the full tree, which
 * DescribeMessage also uses. Address text is split leniently by ParseAddressList and checked
 * strictly by InvalidAddresses. The functions that use GMime's parser or builder run Init first,
 * and failures leave as EMailMessage.
 */
#include "platform/net/MailMessage.h"

#include "platform/rtl/MotivosFalla.h"

#include <cerrno>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

// GLib names a struct member "signals", which Qt defines as a keyword macro; this file uses no Qt signals.
#undef signals
#include <gmime/gmime.h>

#include <memory>
#include <mutex>

namespace net {

namespace {

void Init()
{
    // GMime must be initialised before its other functions are used; call_once makes concurrent
    // first callers wait for that.
    static std::once_flag once;
    std::call_once(once, [] { g_mime_init(); });
}

// Owner of one GObject reference.
struct Unref {
    void operator()(gpointer p) const
    {
        if (p)
            g_object_unref(p);
    }
};
// For references the caller owns, as the "new" and "parse" functions return them. Pointers from
// GMime's "get" functions are borrowed, and wrapping one would drop a reference that its owner
// still counts on.
template <class T> using GPtr = std::unique_ptr<T, Unref>;

// For strings GMime allocates and hands over; they come from GLib's allocator, so delete would not
// match.
struct GFree {
    void operator()(gpointer p) const { g_free(p); }
};

QByteArray Utf8(const QString& s) { return s.toUtf8(); }
// An absent name or header arrives as null and becomes an empty string, which spares the callers a
// check.
QString FromUtf8(const char* s) { return s ? QString::fromUtf8(s) : QString(); }

// CR, LF and CR LF all end a line; GMime writes LF as CR LF.
QByteArray TextLines(const QString& text)
{
    QString t = text;
    // The pair goes first: replacing lone CRs before it would turn "a\r\nb" into "a\n\nb", with an
    // extra empty line.
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    t.replace(u'\r', u'\n');
    return t.toUtf8();
}

// A text part carrying the text as UTF-8 (declared so); the transfer encoding is chosen when the message is written.
GMimeTextPart* NewTextPart(const char* subtype, const QString& text)
{
    GMimeTextPart* part = g_mime_text_part_new_with_subtype(subtype);
    const QByteArray bytes = TextLines(text);
    // The memory stream copies the buffer, so the local bytes may go when the function returns.
    // The part takes its own references to wrapper and stream, and the caller receives the one
    // reference to the part.
    GPtr<GMimeStream> stream(g_mime_stream_mem_new_with_buffer(bytes.constData(), static_cast<size_t>(bytes.size())));
    GPtr<GMimeDataWrapper> wrapper(g_mime_data_wrapper_new_with_stream(stream.get(), GMIME_CONTENT_ENCODING_DEFAULT));
    g_mime_part_set_content(GMIME_PART(part), wrapper.get());
    g_mime_object_set_content_type_parameter(GMIME_OBJECT(part), "charset", "utf-8");
    return part;
}

// Goes by the last extension alone, in any letter case, and never looks at the bytes: "datos.XML"
// gives application/xml, "copia.tar.gz" the general type. Each result contains a "/", which
// NewAttachment relies on to split it.
QByteArray GuessType(const QString& fileName)
{
    const QString ext = QFileInfo(fileName).suffix().toLower();
    if (ext == u"xml")
        return "application/xml";
    if (ext == u"pdf")
        return "application/pdf";
    if (ext == u"txt" || ext == u"log")
        return "text/plain";
    return "application/octet-stream";
}

// The character set of a text file's bytes: UTF-8 when they read as UTF-8, otherwise the Windows code page the
// suite's logs and text files are written in.
const char* TextFileCharset(const QByteArray& data)
{
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // In Qt 6 decode() answers a lazy object and the conversion happens when it becomes a QString.
    // The variable is therefore needed although its value is not: without it hasError() would have
    // nothing to report.
    const QString text = utf8.decode(data);
    Q_UNUSED(text);
    // Plain ASCII reads as UTF-8. A byte E9 followed by a space does not, so such a file is
    // declared windows-1252.
    return utf8.hasError() ? "windows-1252" : "utf-8";
}

GMimePart* NewAttachment(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        // errno is saved at once, before building the message can change it.
        const int codigo = errno;
        throw EMailMessage(
            QStringLiteral("No se pudo leer el archivo adjunto %1: %2").arg(path, MotivoFallaDeArchivo(f, codigo)));
    }
    const QByteArray data = f.readAll();
    const QByteArray type = GuessType(path);
    const int slash = type.indexOf('/');
    GMimePart* part = g_mime_part_new_with_type(type.left(slash).constData(), type.mid(slash + 1).constData());
    GPtr<GMimeStream> stream(g_mime_stream_mem_new_with_buffer(data.constData(), static_cast<size_t>(data.size())));
    GPtr<GMimeDataWrapper> wrapper(g_mime_data_wrapper_new_with_stream(stream.get(), GMIME_CONTENT_ENCODING_DEFAULT));
    g_mime_part_set_content(part, wrapper.get());
    // The character set is only declared; the bytes go out as they are in the file.
    if (type.startsWith("text/"))
        g_mime_object_set_content_type_parameter(GMIME_OBJECT(part), "charset", TextFileCharset(data));
    // The recipient sees the bare file name, not the sender's folders.
    g_mime_part_set_filename(part, Utf8(QFileInfo(path).fileName()).constData());
    // Base64 protects the file's exact bytes. As plain text, its line ends would be rewritten by
    // the CR LF output of ObjectBytes.
    g_mime_part_set_content_encoding(part, GMIME_CONTENT_ENCODING_BASE64);
    return part;
}

void AddMailboxes(GMimeMessage* m, GMimeAddressType type, const QList<MailAddress>& list)
{
    // A null name makes GMime write the bare address. The temporary byte arrays last until the
    // call ends, and GMime keeps copies.
    for (const MailAddress& a : list)
        g_mime_message_add_mailbox(m, type, a.Name.isEmpty() ? nullptr : Utf8(a.Name).constData(),
                                   Utf8(a.Address).constData());
}

QByteArray ObjectBytes(GMimeObject* o)
{
    GPtr<GMimeStream> out(g_mime_stream_mem_new());
    GMimeFormatOptions* fo = g_mime_format_options_new();
    // Mail lines end in CR LF, whatever the platform's own line end is.
    g_mime_format_options_set_newline_format(fo, GMIME_NEWLINE_FORMAT_DOS);
    g_mime_object_write_to_stream(o, fo, out.get());
    g_mime_format_options_free(fo);
    GByteArray* bytes = g_mime_stream_mem_get_byte_array(GMIME_STREAM_MEM(out.get()));
    // Copied because the array belongs to the stream, which goes when this function returns.
    return QByteArray(reinterpret_cast<const char*>(bytes->data), static_cast<qsizetype>(bytes->len));
}

QByteArray PartContent(GMimePart* part)
{
    GMimeDataWrapper* w = g_mime_part_get_content(part);
    if (!w)
        return QByteArray();
    GPtr<GMimeStream> out(g_mime_stream_mem_new());
    // Writing the wrapper out undoes the transfer encoding, so a base64 part yields the original
    // bytes. The character set is left as it was.
    g_mime_data_wrapper_write_to_stream(w, out.get());
    GByteArray* bytes = g_mime_stream_mem_get_byte_array(GMIME_STREAM_MEM(out.get()));
    return QByteArray(reinterpret_cast<const char*>(bytes->data), static_cast<qsizetype>(bytes->len));
}

GPtr<GMimeMessage> Parse(const QByteArray& raw)
{
    Init();
    // The stream holds its own copy of raw, so the message returned does not depend on the
    // caller's array.
    GPtr<GMimeStream> in(g_mime_stream_mem_new_with_buffer(raw.constData(), static_cast<size_t>(raw.size())));
    GPtr<GMimeParser> parser(g_mime_parser_new_with_stream(in.get()));
    GPtr<GMimeMessage> m(g_mime_parser_construct_message(parser.get(), nullptr));
    if (!m)
        throw EMailMessage(QStringLiteral("El texto recibido no es un mensaje de correo."));
    return m;
}

// A file part: a leaf part marked as attachment or carrying a file name.
bool IsFilePart(GMimeObject* o)
{
    // An embedded message is neither kind of part for GMime, so it does not count as a file even
    // when marked as an attachment.
    if (!GMIME_IS_PART(o) || GMIME_IS_MULTIPART(o))
        return false;
    GMimePart* p = GMIME_PART(o);
    return g_mime_part_is_attachment(p) || g_mime_part_get_filename(p) != nullptr;
}

QString WrittenType(GMimeObject* o)
{
    // The header is preferred because it keeps the type as the sender wrote it: "Text/HTML;
    // charset=utf-8" gives "Text/HTML". Without one, the type GMime assumes for the part is used.
    const char* h = g_mime_object_get_header(o, "Content-Type");
    if (!h) {
        GMimeContentType* ct = g_mime_object_get_content_type(o);
        std::unique_ptr<char, GFree> t(g_mime_content_type_get_mime_type(ct));
        return FromUtf8(t.get());
    }
    return FromUtf8(h).section(u';', 0, 0).trimmed();
}

}  // namespace

QList<MailAddress> ParseAddressList(const QString& text)
{
    Init();
    QString t = text;
    // In address syntax ";" just closes a group, so lists separated with it are turned into comma
    // lists for the parser.
    t.replace(u';', u',');
    QList<MailAddress> out;
    GPtr<InternetAddressList> list(internet_address_list_parse(nullptr, Utf8(t).constData()));
    if (!list)
        return out;
    const int n = internet_address_list_length(list.get());
    for (int i = 0; i < n; ++i) {
        InternetAddress* a = internet_address_list_get_address(list.get(), i);
        // Groups are passed over and their members are not expanded; the mailboxes that remain
        // keep their order and any repeats.
        if (!INTERNET_ADDRESS_IS_MAILBOX(a))
            continue;
        const QString addr = FromUtf8(internet_address_mailbox_get_addr(INTERNET_ADDRESS_MAILBOX(a))).trimmed();
        if (addr.isEmpty())
            continue;
        out.append({FromUtf8(internet_address_get_name(a)), addr});
    }
    return out;
}

namespace {

bool WellWrittenAddress(const QString& address)
{
    const qsizetype at = address.indexOf(u'@');
    // Exactly one "@" with text on both sides: at is -1 when there is none and 0 when nothing
    // precedes it.
    if (at <= 0 || at != address.lastIndexOf(u'@') || at == address.size() - 1)
        return false;
    const QString local = address.left(at);
    const QString domain = address.mid(at + 1);
    for (const QChar c : address)
        if (c.isSpace() || c == u'<' || c == u'>' || c == u',' || c == u';')
            return false;
    if (local.startsWith(u'.') || local.endsWith(u'.') || local.contains(QStringLiteral("..")))
        return false;
    // A domain without a dot passes as a single label, and letters outside ASCII are accepted. Two
    // dots in a row produce an empty label and fail.
    for (const QString& label : domain.split(u'.')) {
        if (label.isEmpty() || label.startsWith(u'-') || label.endsWith(u'-'))
            return false;
        for (const QChar c : label)
            if (!c.isLetterOrNumber() && c != u'-')
                return false;
    }
    return true;
}

}  // namespace

QStringList InvalidAddresses(const QString& text)
{
    // The entries, split at "," or ";" outside a quoted name and outside "<...>".
    QStringList entries;
    QString current;
    bool quoted = false;
    bool angle = false;
    for (const QChar c : text) {
        // Quotes inside "<...>" and angle brackets inside quotes are ordinary characters. A quote
        // or "<" left open makes the separators after it part of the same entry.
        if (c == u'"' && !angle)
            quoted = !quoted;
        else if (c == u'<' && !quoted)
            angle = true;
        else if (c == u'>' && !quoted)
            angle = false;
        if ((c == u',' || c == u';') && !quoted && !angle) {
            entries << current;
            current.clear();
        } else {
            current += c;
        }
    }
    // The last entry has no separator behind it. When the text ends in one, this adds an empty
    // entry, which the loop below skips.
    entries << current;
    QStringList out;
    for (const QString& entry : entries) {
        QString address = entry.trimmed();
        if (address.isEmpty())
            continue;
        const qsizetype open = address.lastIndexOf(u'<');
        // For "Ana <x>", open is 4 and the size 7, so one character is taken from position 5: "x".
        if (open >= 0 && address.endsWith(u'>'))
            address = address.mid(open + 1, address.size() - open - 2).trimmed();
        // The whole entry is reported, name included, so that it can be recognised in the text it
        // came from.
        if (!WellWrittenAddress(address))
            out << entry.trimmed();
    }
    return out;
}

QByteArray BuildMessage(const OutgoingMail& mail, const QDateTime& date)
{
    Init();
    GPtr<GMimeMessage> m(g_mime_message_new(TRUE));
    if (!mail.From.isEmpty()) {
        const QList<MailAddress> from = ParseAddressList(mail.From);
        // A sender GMime cannot read is written as it stands rather than dropped; of several, the
        // first alone is used.
        if (from.isEmpty())
            g_mime_message_add_mailbox(m.get(), GMIME_ADDRESS_TYPE_FROM, nullptr, Utf8(mail.From).constData());
        else
            AddMailboxes(m.get(), GMIME_ADDRESS_TYPE_FROM, from.mid(0, 1));
    }
    AddMailboxes(m.get(), GMIME_ADDRESS_TYPE_TO, mail.To);
    AddMailboxes(m.get(), GMIME_ADDRESS_TYPE_CC, mail.Cc);
    // A line break in the subject would start another header.
    QString subject = mail.Subject;
    for (QChar& c : subject)
        if (c == u'\r' || c == u'\n')
            c = u' ';
    g_mime_message_set_subject(m.get(), Utf8(subject).constData(), "utf-8");
    // The header carries this computer's zone offset for that instant, not a zone stored in date.
    GDateTime* d = g_date_time_new_from_unix_local(date.toSecsSinceEpoch());
    g_mime_message_set_date(m.get(), d);
    g_date_time_unref(d);
    {
        // The message id takes the domain after the sender's "@". With no readable sender,
        // value(0) gives an empty address and "localhost" stands in.
        QString domain = ParseAddressList(mail.From).value(0).Address.section(u'@', 1);
        if (domain.isEmpty())
            domain = QStringLiteral("localhost");
        std::unique_ptr<char, GFree> id(g_mime_utils_generate_message_id(Utf8(domain).constData()));
        g_mime_message_set_message_id(m.get(), id.get());
    }

    // Holds one reference of its own, whichever case fills it, until the message has taken the
    // part.
    GMimeObject* body = nullptr;
    switch (mail.Kind) {
    case OutgoingMail::BodyKind::Html: {
        GMimeTextPart* part = NewTextPart("html", mail.Body);
        GPtr<GMimeContentType> ct(g_mime_content_type_parse(nullptr, Utf8(mail.HtmlContentType).constData()));
        if (!ct || !g_mime_content_type_get_media_type(ct.get())) {
            // The part is a bare pointer here, so it has to be released before the exception
            // leaves.
            g_object_unref(part);
            throw EMailMessage(QStringLiteral("Tipo de contenido no válido: %1").arg(mail.HtmlContentType));
        }
        // The type set next replaces the one from NewTextPart together with its charset, so UTF-8
        // has to be declared again when the given type names none.
        if (!g_mime_content_type_get_parameter(ct.get(), "charset"))
            g_mime_content_type_set_parameter(ct.get(), "charset", "utf-8");
        g_mime_object_set_content_type(GMIME_OBJECT(part), ct.get());
        body = GMIME_OBJECT(part);
        break;
    }
    case OutgoingMail::BodyKind::Mixed:
    case OutgoingMail::BodyKind::Plain: {
        // Mixed puts its html text in a container even without files; Plain gets one only when
        // there are files to carry.
        const bool html = mail.Kind == OutgoingMail::BodyKind::Mixed;
        GMimeTextPart* text = NewTextPart(html ? "html" : "plain", mail.Body);
        if (!html && mail.AttachFiles.isEmpty()) {
            body = GMIME_OBJECT(text);
            break;
        }
        GMimeMultipart* mixed = g_mime_multipart_new_with_subtype("mixed");
        g_mime_multipart_add(mixed, GMIME_OBJECT(text));
        // The container took its own reference when the text was added, so this one is given up.
        g_object_unref(text);
        body = GMIME_OBJECT(mixed);
        break;
    }
    }
    g_mime_message_set_mime_part(m.get(), body);
    // The message now keeps the part alive, so body may still be used below.
    g_object_unref(body);
    if (!mail.AttachFiles.isEmpty()) {
        GMimeMultipart* mixed = GMIME_IS_MULTIPART(body) ? GMIME_MULTIPART(body) : nullptr;
        if (!mixed) {
            // An html body of its own type with files: the files need a container.
            mixed = g_mime_multipart_new_with_subtype("mixed");
            // The body enters the container before the container replaces it in the message. The
            // other way round, the message would drop the last reference and free the body too
            // early.
            g_mime_multipart_add(mixed, body);
            g_mime_message_set_mime_part(m.get(), GMIME_OBJECT(mixed));
            g_object_unref(mixed);
        }
        for (const QString& path : mail.AttachFiles) {
            // If a file cannot be read, the exception passes through here and m releases the whole
            // tree built so far.
            GMimePart* a = NewAttachment(path);
            g_mime_multipart_add(mixed, GMIME_OBJECT(a));
            g_object_unref(a);
        }
    }
    // Has GMime choose transfer encodings that keep the result within 7 bits. It must come before
    // the bytes are written.
    g_mime_object_encode(GMIME_OBJECT(m.get()), GMIME_ENCODING_CONSTRAINT_7BIT);
    return ObjectBytes(GMIME_OBJECT(m.get()));
}

namespace {

QString FirstMailbox(InternetAddressList* list)
{
    // A null list counts as empty, so callers can pass on what GMime gave them unchecked.
    const int n = list ? internet_address_list_length(list) : 0;
    for (int i = 0; i < n; ++i) {
        InternetAddress* a = internet_address_list_get_address(list, i);
        if (INTERNET_ADDRESS_IS_MAILBOX(a))
            return FromUtf8(internet_address_mailbox_get_addr(INTERNET_ADDRESS_MAILBOX(a)));
    }
    return QString();
}

QDateTime FromGDateTime(GDateTime* d)
{
    // The same instant expressed in UTC; a missing date becomes an invalid QDateTime.
    return d ? QDateTime::fromSecsSinceEpoch(g_date_time_to_unix(d), Qt::UTC) : QDateTime();
}

// Only the header: the From, Date and Subject fields are found in the unfolded header lines and read with GMime's address
// and date parsers (the subject with its decoder of encoded words), without building a message (the mailbox reader
// reads thousands of headers per run).
ReceivedMail ParseHeader(const QByteArray& raw)
{
    Init();
    // The header ends at the first empty line, looked for with CR LF and then with bare LF. Data
    // without one is treated as header throughout.
    qsizetype end = raw.indexOf("\r\n\r\n");
    if (end < 0)
        end = raw.indexOf("\n\n");
    const QByteArray head = end < 0 ? raw : raw.left(end);
    QByteArray from, date, subject;
    QByteArray* current = nullptr;
    for (const QByteArray& line : head.split('\n')) {
        const QByteArray l = line.endsWith('\r') ? line.chopped(1) : line;
        // A folded line continues the field above it: "Subject: Hola" followed by "\tmundo" gives
        // "Hola mundo". After a field that is not wanted, current is null and the continuation is
        // dropped.
        if (!l.isEmpty() && (l[0] == ' ' || l[0] == '\t')) {
            if (current)
                *current += ' ' + l.trimmed();
            continue;
        }
        current = nullptr;
        const qsizetype colon = l.indexOf(':');
        if (colon <= 0)
            continue;
        const QByteArray name = l.left(colon).trimmed().toLower();
        // The first non-empty occurrence of a field wins; later repeats leave current null and are
        // ignored.
        if (name == "from" && from.isEmpty())
            current = &from;
        else if (name == "date" && date.isEmpty())
            current = &date;
        else if (name == "subject" && subject.isEmpty())
            current = &subject;
        if (current)
            *current = l.mid(colon + 1).trimmed();
    }
    ReceivedMail r;
    if (!from.isEmpty()) {
        GPtr<InternetAddressList> list(internet_address_list_parse(nullptr, from.constData()));
        r.FromAddress = FirstMailbox(list.get());
    }
    if (!date.isEmpty()) {
        // Answers null for a date it cannot read, and r.Date is then invalid.
        GDateTime* d = g_mime_utils_header_decode_date(date.constData());
        r.Date = FromGDateTime(d);
        if (d)
            g_date_time_unref(d);
    }
    if (!subject.isEmpty()) {
        char* texto = g_mime_utils_header_decode_text(nullptr, subject.constData());
        r.Subject = FromUtf8(texto);
        g_free(texto);
    }
    return r;
}

}  // namespace

ReceivedMail ParseMessage(const QByteArray& raw, bool withAttachments)
{
    // This path leaves Attachments empty and does not reject unreadable data: fields not found
    // stay empty. The full path below throws when no message can be built.
    if (!withAttachments)
        return ParseHeader(raw);
    GPtr<GMimeMessage> m = Parse(raw);
    ReceivedMail r;
    r.FromAddress = FirstMailbox(g_mime_message_get_from(m.get()));
    r.Date = FromGDateTime(g_mime_message_get_date(m.get()));
    r.Subject = FromUtf8(g_mime_message_get_subject(m.get()));
    GMimePartIter* it = g_mime_part_iter_new(GMIME_OBJECT(m.get()));
    if (g_mime_part_iter_is_valid(it)) {
        // The iterator already stands on the first part, so it is read before moving on.
        do {
            GMimeObject* o = g_mime_part_iter_get_current(it);
            if (IsFilePart(o))
                r.Attachments.append({FromUtf8(g_mime_part_get_filename(GMIME_PART(o))), PartContent(GMIME_PART(o))});
        } while (g_mime_part_iter_next(it));
    }
    g_mime_part_iter_free(it);
    return r;
}

MailStructure DescribeMessage(const QByteArray& raw)
{
    GPtr<GMimeMessage> m = Parse(raw);
    MailStructure s;
    s.Subject = FromUtf8(g_mime_message_get_subject(m.get()));
    GMimeObject* top = g_mime_message_get_mime_part(m.get());
    // A message without a body is described by its subject alone.
    if (!top)
        return s;
    s.ContentType = WrittenType(top);
    // Takes leaf parts; a container nested inside the top one is passed over without descending
    // into it.
    const auto add = [&s](GMimeObject* o) {
        if (!GMIME_IS_PART(o))
            return;
        MailPartInfo p;
        p.ContentType = WrittenType(o);
        p.FileName = FromUtf8(g_mime_part_get_filename(GMIME_PART(o)));
        // Unnamed text is converted from its declared character set to UTF-8, while a named part
        // keeps its decoded bytes as they are.
        if (GMIME_IS_TEXT_PART(o) && p.FileName.isEmpty()) {
            std::unique_ptr<char, GFree> text(g_mime_text_part_get_text(GMIME_TEXT_PART(o)));
            p.Content = QByteArray(text.get());
        } else {
            p.Content = PartContent(GMIME_PART(o));
        }
        s.Parts.append(p);
    };
    // Lists the direct children of a multipart; a message with a single part is described by that
    // one entry.
    if (GMIME_IS_MULTIPART(top)) {
        const int n = g_mime_multipart_get_count(GMIME_MULTIPART(top));
        for (int i = 0; i < n; ++i)
            add(g_mime_multipart_get_part(GMIME_MULTIPART(top), i));
    } else {
        add(top);
    }
    return s;
}

}  // namespace net
