/*
 * Cuts URLs into protocol, host, port, path, document and query text, and answers questions about
 * those parts. Most getters call SplitUrl and pick or rejoin its fields; the query-value lookup
 * scans the raw URL itself. Nothing is kept between calls, and text is returned as it stands in
 * the URL, with no percent-decoding. An empty URL, or a part that a getter insists on, ends in an
 * exception, while other absent parts come back empty.
 */
#include "foundation/uURLHelper.h"

#include "foundation/uQxWriteToLog.h"
#include "platform/rtl/Strings.h"

namespace {

void CheckNotEmpty(const QString& url)
{
    if (url.isEmpty())
        throw EInvalidURL(QStringLiteral("La Url ingresada no puede ser \"vacío\"."));
}

// The name=value parts of a query; the name of a part without "=" is the whole part.
QStringList QueryParts(const QString& query) { return query.split(u'&', Qt::SkipEmptyParts); }

QString NameOf(const QString& part)
{
    const int eq = part.indexOf(u'=');
    return eq < 0 ? part : part.left(eq);
}

// Start and end lines of the methods that the log follows.
struct LogScope {
    // Kept as a member because the destructor needs it for the closing line.
    QString Name;
    explicit LogScope(const QString& name) : Name(name) { ManagedLog().Write(ltStart, Name); }
    // Runs during unwinding too, so a method that throws still gets its end line. This relies on
    // the log's writes never throwing.
    ~LogScope() { ManagedLog().Write(ltDown, Name); }
};

QString FtpPart(const QString& AURL, bool host, const QString& method)
{
    // Opened before the split so that an empty or non-FTP URL is also logged with both lines.
    LogScope scope(QStringLiteral("TURLHelper.") + method);
    const TUrlParts parts = TURLHelper::SplitUrl(AURL);
    if (!SameText(parts.Protocol, QStringLiteral("ftp")))
        throw EInvalidURL(
            QStringLiteral("La URL que ingreso no es una dirección FTP valida y no podrá ser procesada: ") + AURL);
    return host ? parts.Host : parts.Path;
}

}  // namespace

TUrlParts TURLHelper::SplitUrl(const QString& AURL)
{
    CheckNotEmpty(AURL);
    TUrlParts parts;
    QString rest = AURL;
    // The fragment goes first, so a "?" behind the "#" is not taken for a query.
    const int mark = rest.indexOf(u'#');
    if (mark >= 0)
        rest = rest.left(mark);
    const int question = rest.indexOf(u'?');
    if (question >= 0) {
        parts.Params = rest.mid(question + 1);
        rest = rest.left(question);
    }
    // Searched only after the query is cut off, so a "://" inside a parameter value cannot pass
    // for the scheme.
    const int scheme = rest.indexOf(QStringLiteral("://"));
    if (scheme >= 0) {
        parts.Protocol = rest.left(scheme);
        rest = rest.mid(scheme + 3);
        const int slash = rest.indexOf(u'/');
        QString authority = slash < 0 ? rest : rest.left(slash);
        rest = slash < 0 ? QString() : rest.mid(slash);
        // The last "@" ends the user information, which is dropped.
        const int at = authority.lastIndexOf(u'@');
        if (at >= 0)
            authority = authority.mid(at + 1);
        const int colon = authority.lastIndexOf(u':');
        // A bracketed IPv6 host without a port, such as "[::1]", ends in "]"; its colons belong to
        // the address.
        if (colon >= 0 && !authority.endsWith(u']')) {
            parts.Port = authority.mid(colon + 1);
            authority = authority.left(colon);
        }
        parts.Host = authority;
    }
    // With no slash this is -1, so Path becomes empty and Document takes the whole text.
    const int lastSlash = rest.lastIndexOf(u'/');
    parts.Path = rest.left(lastSlash + 1);
    parts.Document = rest.mid(lastSlash + 1);
    return parts;
}

QString TURLHelper::GetProtocolFromUrl(const QString& AURL)
{
    const TUrlParts parts = SplitUrl(AURL);
    if (parts.Protocol.isEmpty())
        throw ENoProtocolInUrl(QStringLiteral("No se encontró el protocolo en la URL: ") + AURL);
    return parts.Protocol;
}

QString TURLHelper::GetHostFromUrl(const QString& AURL) { return SplitUrl(AURL).Host; }

QString TURLHelper::GetFileNameFromUrl(const QString& AURL)
{
    LogScope scope(QStringLiteral("TURLHelper.GetFileNameFromUrl"));
    const TUrlParts parts = SplitUrl(AURL);
    if (parts.Document.isEmpty())
        throw ENoFileInUrl(QStringLiteral("No se encontró ningún archivo en la URL: ") + AURL);
    return parts.Document;
}

QString TURLHelper::GetFilePathFromUrl(const QString& AURL)
{
    const TUrlParts parts = SplitUrl(AURL);
    QString result = IncludeTrailingUrlDelimiter(parts.Path) + parts.Document;
    if (!parts.Params.isEmpty())
        result += u'?' + parts.Params;
    return result;
}

QString TURLHelper::GetHostAndPathUrlFromUrl(const QString& AURL)
{
    const TUrlParts parts = SplitUrl(AURL);
    return IncludeTrailingUrlDelimiter(parts.Host + parts.Path);
}

QString TURLHelper::GetHostFromFTPUrl(const QString& AURL)
{
    return FtpPart(AURL, true, QStringLiteral("GetHostFromFTPUrl"));
}

QString TURLHelper::GetPathFromFTPUrl(const QString& AURL)
{
    return FtpPart(AURL, false, QStringLiteral("GetPathFromFTPUrl"));
}

QString TURLHelper::GetParameterValueFromURL(const QString& AURL, const QString& AParam)
{
    CheckNotEmpty(AURL);
    if (Trim(AParam).isEmpty())
        throw EInvalidrParameter(QStringLiteral("Invalid parameter name: %1").arg(AParam));
    if (AURL.count(u'?') != 1)
        throw EInvalidURL(QStringLiteral("Invalid URL: %1").arg(AURL));
    // A part counts only when its whole name is the parameter: "id" does not match "userid=7".
    for (const QString& part : QueryParts(AURL.mid(AURL.indexOf(u'?') + 1))) {
        const int eq = part.indexOf(u'=');
        if (eq >= 0 && SameText(part.left(eq), AParam))
            return part.mid(eq + 1);
    }
    // An absent parameter and one with an empty value ("id=") both give an empty string.
    return QString();
}

bool TURLHelper::URLContainParams(const QString& AURL, const QStringList& AParams)
{
    // Unlike the value lookup, a bare name without "=" counts here, and an empty AParams gives
    // true.
    const QStringList parts = QueryParts(SplitUrl(AURL).Params);
    for (const QString& name : AParams) {
        bool found = false;
        for (const QString& part : parts)
            found = found || SameText(NameOf(part), name);
        if (!found)
            return false;
    }
    return true;
}

QString TURLHelper::IncludeTrailingUrlDelimiter(const QString& AUrl)
{
    return AUrl.endsWith(u'/') ? AUrl : AUrl + u'/';
}
