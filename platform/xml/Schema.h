#pragma once
// XML Schema validation over libxml2. A schema is parsed once (from a file, or from a text whose includes resolve
// against a folder) and can then validate any number of documents, from several threads at once. The parser of
// the validated documents has the same guards as the DOM: no network, no DTD, no entity expansion.

#include "platform/xml/Dom.h"
#include "platform/xml/EsquemaCompilado.h"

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

    // A validation fed with a reading's events (start tags, text, end tags, as a SAX2 parser gives them) instead of
    // a tree: the same answer as ValidateTree on the tree those events describe, but that ID values are not
    // registered (two equal ID values are not told; the caller rules them out). Element and attribute names and
    // namespace URIs must stay as they are until the validation ends (interned, as a parser's dictionary keeps
    // them); values and text are copied. The schema outlives it; one thread feeds it.
    class Flujo {
    public:
        // With `Rapido`, and when the schema could be compiled for it, the quick check (EsquemaCompilado) takes
        // the events instead of the validator: an empty answer is then as sure as the validator's, but any other
        // answer only says that the quick check did not confirm the document, which the validator must then be
        // asked about.
        explicit Flujo(const Schema& esquema, bool Rapido = false);
        // Whether the quick check takes the events.
        bool Rapido() const;
        // The quick check, when it takes the events: a reader may feed it directly.
        EsquemaCompilado::Verificacion* Rapida();
        ~Flujo();
        Flujo(const Flujo&) = delete;
        Flujo& operator=(const Flujo&) = delete;

        // `espacios`: `declaraciones` pairs (prefix, URI) declared on the element; `atributos`: `n` groups of five
        // (name, prefix, URI, start of the value, end of the value), as SAX2's startElementNs gives them.
        void Inicio(const unsigned char* nombre, const unsigned char* espacio, int declaraciones,
                    const unsigned char** espacios, int n, const unsigned char** atributos);
        void Texto(const char* texto, int largo);
        void Fin(const unsigned char* nombre, const unsigned char* espacio);
        // Empty when what was fed is valid; otherwise the first error (without a line: the events carry none).
        // Only once, after the root's end.
        QString Resultado();

    private:
        struct Estado;
        std::unique_ptr<Estado> e;
    };

private:
    Schema() = default;
    struct Private;
    std::unique_ptr<Private> d;
};

}  // namespace xml
