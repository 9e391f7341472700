/*
 * Parses "key=value;" connection strings, turns those written for SQL Server's OLE DB providers
 * into ODBC strings for the FreeTDS driver, and masks passwords in a copy of the text. Everything
 * rests on the parser, which gives an ordered list of key and value pairs with the quoting
 * removed; lookups in that list ignore case and surrounding spaces. Values written back into a
 * string are quoted again, so a ";" or "=" inside one doesn't split it. The functions keep no
 * state between calls.
 */
#include "platform/db/ConnectionString.h"

#include "platform/db/ProviderErrors.h"

namespace db {

namespace {

bool SameKey(const QString& a, const QString& b) { return a.trimmed().compare(b.trimmed(), Qt::CaseInsensitive) == 0; }

bool IsPasswordKey(const QString& key)
{
    return SameKey(key, QStringLiteral("Password")) || SameKey(key, QStringLiteral("PWD"));
}

// Compares prefixes, so names with a version suffix such as "SQLOLEDB.1" or "SQLNCLI11" match too.
bool IsSqlServerProvider(const QString& provider)
{
    const QString p = provider.trimmed().toUpper();
    return p.startsWith(QStringLiteral("SQLOLEDB")) || p.startsWith(QStringLiteral("SQLNCLI")) ||
           p.startsWith(QStringLiteral("MSOLEDBSQL"));
}

}  // namespace

QList<ConnectionStringPart> ParseConnectionString(const QString& text)
{
    QList<ConnectionStringPart> parts;
    const int n = text.size();
    int i = 0;
    while (i < n) {
        // key
        const int eq = text.indexOf(u'=', i);
        const int semi = text.indexOf(u';', i);
        // A ";" before the next "=", or no "=" at all, means a key without a value: in
        // "Encrypt;Database=x" the first ";" is at 7 and the "=" at 16, so "Encrypt" is stored
        // with an empty value.
        if (eq < 0 || (semi >= 0 && semi < eq)) {
            const int end = semi < 0 ? n : semi;
            const QString key = text.mid(i, end - i).trimmed();
            if (!key.isEmpty())
                parts.append({key, QString()});
            i = end + 1;
            continue;
        }
        const QString key = text.mid(i, eq - i).trimmed();
        i = eq + 1;
        // Spaces are skipped before looking for an opening quote; otherwise "PWD= {a;b}" would be
        // read as unquoted and cut at the inner ";".
        while (i < n && text.at(i) == u' ')
            ++i;
        QString value;
        if (i < n && (text.at(i) == u'"' || text.at(i) == u'\'' || text.at(i) == u'{')) {
            const QChar open = text.at(i);
            const QChar close = open == u'{' ? QChar(u'}') : open;
            ++i;
            while (i < n) {
                if (text.at(i) == close) {
                    // A doubled closing character stands for one of itself: 'a''b' gives a'b, and
                    // {a}}b} gives a}b. A single one ends the value, and an unclosed value runs to
                    // the end of the text.
                    if (i + 1 < n && text.at(i + 1) == close) {
                        value += close;
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                value += text.at(i++);
            }
            // Text between the closing quote and the next ";" is dropped.
            while (i < n && text.at(i) != u';')
                ++i;
        } else {
            const int end = text.indexOf(u';', i);
            value = text.mid(i, (end < 0 ? n : end) - i).trimmed();
            i = end < 0 ? n : end;
        }
        ++i;  // the ";"
        if (!key.isEmpty())
            parts.append({key, value});
    }
    return parts;
}

QString ConnectionStringValue(const QList<ConnectionStringPart>& parts, const QString& key)
{
    // The first of several equal keys wins. A missing key and a key with an empty value both give
    // an empty string.
    for (const ConnectionStringPart& p : parts)
        if (SameKey(p.first, key))
            return p.second;
    return QString();
}

bool IsOdbcConnectionString(const QString& text)
{
    for (const ConnectionStringPart& p : ParseConnectionString(text))
        if (SameKey(p.first, QStringLiteral("Driver")) || SameKey(p.first, QStringLiteral("DSN")) ||
            SameKey(p.first, QStringLiteral("FileDSN")))
            return true;
    return false;
}

QString QuoteOdbcValue(const QString& value)
{
    const bool needs = value.contains(u';') || value.contains(u'{') || value.contains(u'}') || value.contains(u'=') ||
                       (!value.isEmpty() && (value.front() == u' ' || value.back() == u' '));
    if (!needs)
        return value;
    // Doubling "}" keeps it from ending the braced value early: a}b becomes {a}}b}, which
    // ParseConnectionString reads back as a}b.
    QString v = value;
    v.replace(QStringLiteral("}"), QStringLiteral("}}"));
    return u'{' + v + u'}';
}

QString TranslateConnectionString(const QString& text)
{
    if (IsOdbcConnectionString(text))
        return text;
    const QList<ConnectionStringPart> parts = ParseConnectionString(text);
    QString provider = ConnectionStringValue(parts, QStringLiteral("Provider"));
    // MSDataShape is a layer over another provider, so the one that reaches the server is named in
    // "Data Provider".
    if (provider.trimmed().toUpper().startsWith(QStringLiteral("MSDATASHAPE")))
        provider = ConnectionStringValue(parts, QStringLiteral("Data Provider"));
    if (!IsSqlServerProvider(provider))
        RaiseProviderError(ProviderError{hr::Fail, QStringLiteral("ADODB.Connection"),
                                         QStringLiteral("Proveedor de base de datos no admitido: %1")
                                             .arg(provider.isEmpty() ? QStringLiteral("(ninguno)") : provider),
                                         QString(), 0});

    QString server = ConnectionStringValue(parts, QStringLiteral("Data Source")).trimmed();
    if (server.isEmpty())
        server = ConnectionStringValue(parts, QStringLiteral("Server")).trimmed();
    QString port;
    // The prefix, port and instance are taken off in turn: "tcp:HOST\INST,1500" gives port 1500,
    // host HOST and instance INST.
    if (server.startsWith(QStringLiteral("tcp:"), Qt::CaseInsensitive))
        server = server.mid(4);
    const int comma = server.indexOf(u',');
    if (comma >= 0) {
        port = server.mid(comma + 1).trimmed();
        server = server.left(comma).trimmed();
    }
    QString host = server, instance;
    const int slash = server.indexOf(u'\\');
    if (slash >= 0) {
        host = server.left(slash);
        instance = server.mid(slash + 1);
    }
    if (host.isEmpty() || host.compare(QStringLiteral("(local)"), Qt::CaseInsensitive) == 0 || host == u"." ||
        host.compare(QStringLiteral("(localhost)"), Qt::CaseInsensitive) == 0)
        host = QStringLiteral("localhost");
    if (!instance.isEmpty())
        host += u'\\' + instance;
    // A named instance without a port gets no default, since 1433 belongs to the default instance.
    if (port.isEmpty() && instance.isEmpty())
        port = QStringLiteral("1433");

    // Both values go in through one arg() call, so a "%1" inside a value isn't taken for a marker.
    QString out =
        QStringLiteral("Driver={%1};Server=%2;").arg(QString::fromLatin1(FreeTdsDriver), QuoteOdbcValue(host));
    if (!port.isEmpty())
        out += QStringLiteral("Port=%1;").arg(QuoteOdbcValue(port));
    const QString database = ConnectionStringValue(parts, QStringLiteral("Initial Catalog"));
    if (!database.isEmpty())
        out += QStringLiteral("Database=%1;").arg(QuoteOdbcValue(database));
    const QString integrated = ConnectionStringValue(parts, QStringLiteral("Integrated Security")).trimmed();
    if (integrated.compare(QStringLiteral("SSPI"), Qt::CaseInsensitive) == 0 ||
        integrated.compare(QStringLiteral("True"), Qt::CaseInsensitive) == 0 ||
        integrated.compare(QStringLiteral("Yes"), Qt::CaseInsensitive) == 0) {
        out += QStringLiteral("Trusted_Connection=Yes;");
    } else {
        const QString user = ConnectionStringValue(parts, QStringLiteral("User ID"));
        const QString password = ConnectionStringValue(parts, QStringLiteral("Password"));
        if (!user.isEmpty())
            out += QStringLiteral("UID=%1;").arg(QuoteOdbcValue(user));
        if (!password.isEmpty())
            out += QStringLiteral("PWD=%1;").arg(QuoteOdbcValue(password));
    }
    const QString app = ConnectionStringValue(parts, QStringLiteral("Application Name"));
    if (!app.isEmpty())
        out += QStringLiteral("APP=%1;").arg(QuoteOdbcValue(app));
    out += QStringLiteral("TDS_Version=7.4;ClientCharset=UTF-8;");
    return out;
}

QString MaskConnectionStringPasswords(const QString& text)
{
    const QList<ConnectionStringPart> parts = ParseConnectionString(text);
    bool any = false;
    for (const ConnectionStringPart& p : parts)
        if (IsPasswordKey(p.first))
            any = true;
    // Without a password key the text goes back exactly as given; otherwise it is rebuilt from the
    // parsed parts, so its spacing and quoting may change.
    if (!any)
        return text;
    QStringList out;
    for (const ConnectionStringPart& p : parts) {
        if (IsPasswordKey(p.first))
            out << p.first + QStringLiteral("=***");
        else if (p.second.isEmpty() && !text.contains(p.first + u'='))
            out << p.first;
        else
            out << p.first + u'=' + QuoteOdbcValue(p.second);
    }
    return out.join(u';') + u';';
}

}  // namespace db
