#pragma once
// XML Schema validation over libxml2. A schema is parsed once (from a file, or from a text whose includes resolve
// against a folder) and can then validate any number of documents, from several threads at once. The parser of
// the validated documents has the same guards as the DOM: no network, no DTD, no entity expansion.

#include "platform/xml/Dom.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <memory>

struct _xmlDoc;

namespace xml {

class Schema {
public:
    // The schema of a file; raises EXmlError (Spanish, with the first parser error) when it cannot be read.
    static std::shared_ptr<const Schema> FromFile(const QString& path);
    // A schema given as text whose includes and imports resolve in `folder`.
    static std::shared_ptr<const Schema> FromText(const QByteArray& text, const QString& folder);
    ~Schema();
    Schema(const Schema&) = delete;
    Schema& operator=(const Schema&) = delete;

    // Empty when the document is valid; otherwise the first error with its line. A document that is not
    // well-formed is an error too. `encoding` overrides the document's own declaration when not empty.
    QString Validate(const QByteArray& document, const QByteArray& encoding = QByteArray()) const;
    // The same; `parsed` is given the parsed document (read only) before it is validated.
    QString Validate(const QByteArray& document, const QByteArray& encoding,
                     const std::function<void(_xmlDoc*)>& parsed) const;
    // The same for a document already parsed (or built): empty when valid, otherwise the first error, with its line
    // when the node has one. The document is not changed.
    QString ValidateTree(_xmlDoc* parsed) const;

private:
    Schema() = default;
    struct Private;
    std::unique_ptr<Private> d;
};

}  // namespace xml
