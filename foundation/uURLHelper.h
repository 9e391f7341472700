#pragma once
// Takes URLs apart: protocol, host, port, path, document and query parameters.

#include "platform/rtl/Exceptions.h"

#include <QString>
#include <QStringList>

OVLN_DECLARE_EXCEPTION(EInvalidURL, Exception)
OVLN_DECLARE_EXCEPTION(ENoFileInUrl, Exception)
OVLN_DECLARE_EXCEPTION(ENoProtocolInUrl, Exception)
OVLN_DECLARE_EXCEPTION(EInvalidrParameter, Exception)

// The parts of a URL read as a generic URI "protocol://[user[:password]@]host[:port]/path/document?params#mark".
// Path keeps its leading and trailing "/" ("/a/b/"); Params is the text after "?" without it. A URL without
// "://" has no protocol and no host: all of it is path and document.
struct TUrlParts {
    QString Protocol;
    QString Host;
    QString Port;
    QString Path;
    QString Document;
    QString Params;
};

class TURLHelper {
public:
    // Every method first rejects an empty URL: EInvalidURL 'La Url ingresada no puede ser "vacío".'
    static TUrlParts SplitUrl(const QString& AURL);

    // ENoProtocolInUrl "No se encontró el protocolo en la URL: <url>" when there is none.
    static QString GetProtocolFromUrl(const QString& AURL);
    static QString GetHostFromUrl(const QString& AURL);
    // ENoFileInUrl "No se encontró ningún archivo en la URL: <url>" when the document part is empty.
    static QString GetFileNameFromUrl(const QString& AURL);
    // Path with trailing "/" + document, + "?" + parameters when there are any.
    static QString GetFilePathFromUrl(const QString& AURL);
    // Host + path, ending in "/".
    static QString GetHostAndPathUrlFromUrl(const QString& AURL);
    // Only for "ftp" URLs; another protocol raises EInvalidURL
    // "La URL que ingreso no es una dirección FTP valida y no podrá ser procesada: <url>".
    static QString GetHostFromFTPUrl(const QString& AURL);
    static QString GetPathFromFTPUrl(const QString& AURL);
    // Value of the query parameter named AParam (name compared ignoring case); "" when absent.
    // EInvalidURL "Invalid URL: <url>" unless the URL has exactly one "?"; EInvalidrParameter
    // "Invalid parameter name: <name>" for a blank name.
    static QString GetParameterValueFromURL(const QString& AURL, const QString& AParam);
    // True when every name of AParams is a parameter of the URL's query (whole names, ignoring case).
    static bool URLContainParams(const QString& AURL, const QStringList& AParams);
    static QString IncludeTrailingUrlDelimiter(const QString& AUrl);
};
