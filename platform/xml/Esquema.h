#pragma once
// Validation of a parsed document against an XML Schema file (the authority's published schemas). The compiled
// schema is kept for the life of the process, one per file; nothing is printed to stderr.

#include "platform/xml/Dom.h"

#include <QString>

namespace xml {

// The first error of `documento` against the schema in `archivoXsd` ("línea N: <message>"), empty when it
// validates. Throws EXmlError with a Spanish message when the schema itself cannot be read.
QString ErroresEsquema(const Document& documento, const QString& archivoXsd);

}  // namespace xml
