#pragma once
// What a received XML file is, and XML nodes as text.
//
// Received files come by mail from anyone, so they are read as untrusted text: bounded size, no network, no DTD, no
// entity expansion, and a document type declaration is refused. Element names are compared without their namespace
// prefix.

#include "platform/xml/Dom.h"

#include <QByteArray>
#include <QString>

enum TSIIDocType { sdtRespuestaDTE, sdtEnvioDTE, sdtUnknown };

class TDTESIIDocXMLUtils {
public:
    TDTESIIDocXMLUtils() = delete;

    // Largest received file read (bytes).
    static constexpr qsizetype MaxBytesRecibido = 32 * 1024 * 1024;

    // The kind of the file by the name of its root element, upper-cased: ENVIODTE -> sdtEnvioDTE; RESPUESTADTE or
    // ENVIORECIBOS -> sdtRespuestaDTE. Any other root, and any file that cannot be read or parsed, gives
    // sdtUnknown. Never throws.
    static TSIIDocType GetSIIDocType(const QString& aXMLFileName);
    // The same for text already in memory.
    static TSIIDocType GetSIIDocTypeBytes(const QByteArray& aXML);

    // Twice the length of the file's text with each line ended by CR LF, at least 1024. It only tuned the buffer of
    // the former parser; kept for callers that log it. EInOutError when the file cannot be read.
    static int GetBufferSize(const QString& aXMLFileName);

    // The element written as XML text (UTF-8 in memory, no declaration). False, and xmlOut untouched, for a null
    // element. The buffer size is not needed.
    static bool GetdomNodeAsXML(const xml::Element& domNode, QString& xmlOut, int bufferSize = 0);

    // Parses received bytes under the rules above. Bytes without an encoding declaration that are not UTF-8 are
    // read as ISO-8859-1 (what the authority's files use). Throws xml::EXmlParseError / xml::EXmlRefusedError.
    static xml::Document ParseRecibido(const QByteArray& aXML, const QByteArray& aEncoding = QByteArray());
};
