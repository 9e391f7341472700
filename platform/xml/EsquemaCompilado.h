#pragma once
// A schema compiled into tables for a quick check of a document given as a reading's events (those Schema::Flujo
// takes). The check only ever answers "valid for sure": it knows a part of XML Schema (sequences and choices with
// their occurrences, global and local declarations, simple types restricted by facets, simple content with
// attributes) and, within it, only the plain forms of values (numbers without sign or leading zeros, dates without
// a time zone, ...). Anything it does not know, or finds wrong, it leaves to the full validator, which then gives
// the answer and words the error: a document it confirms is one the full validator accepts.

#include <memory>
#include <string_view>

struct _xmlDoc;

namespace xml {

class EsquemaCompilado {
public:
    // The schema in `Documento` (parsed with its URL, against which its includes and imports resolve). Null when
    // the schema cannot be read; declarations that use what the check does not know are kept, and a document that
    // uses them is left to the full validator.
    static std::shared_ptr<const EsquemaCompilado> Compilar(_xmlDoc* Documento);
    ~EsquemaCompilado();
    EsquemaCompilado(const EsquemaCompilado&) = delete;
    EsquemaCompilado& operator=(const EsquemaCompilado&) = delete;

    // One document's check. The schema outlives it; one thread feeds it.
    class Verificacion {
    public:
        explicit Verificacion(const EsquemaCompilado& Esquema);
        ~Verificacion();
        Verificacion(const Verificacion&) = delete;
        Verificacion& operator=(const Verificacion&) = delete;

        // An attribute of a start tag: its local name, its namespace (empty: none) and its value in UTF-8.
        struct Atributo {
            std::string_view Nombre;
            std::string_view Espacio;
            std::string_view Valor;
        };
        // `Espacio` empty: no namespace.
        void Inicio(std::string_view Nombre, std::string_view Espacio, int n, const Atributo* Atributos);
        // Text of the open element, in UTF-8 with the line breaks the parser leaves; in one or more pieces.
        void Texto(const char* Texto, int Largo);
        void Fin();
        // Whether everything fed, up to the root's end, is surely valid.
        bool Valido() const;

    private:
        struct Estado;
        std::unique_ptr<Estado> e;
    };

private:
    EsquemaCompilado();
    struct Datos;
    std::unique_ptr<Datos> d;
};

}  // namespace xml
