#pragma once
// XML the program writes itself, read without libxml2's parser: elements, attributes in double or single quotes,
// text with the predefined entities and character references, default namespace declarations, and nothing else
// (no prefix, comment, processing instruction, CDATA section, document type, declaration or byte outside what
// ISO-8859-1 and XML both allow as text). The bytes are read as ISO-8859-1. What lies outside that form is not read
// (the functions answer nothing) and the caller parses it as usual: anything they accept, the parser reads to the
// same tree, so their answers are those the parser's tree gives.

#include "platform/xml/Dom.h"
#include "platform/xml/Schema.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <array>
#include <functional>
#include <optional>

namespace xml {

// The Canonical XML 1.0 (without comments) of one child of the root element, taken alone (a document subset with
// it as the apex), as the signer digests it.
struct CanonicoHijoSimple {
    QByteArray Raiz;      // the root element's name
    QByteArray Canonico;  // the child's Canonical XML
    QByteArray Id;        // its ID attribute (UTF-8), empty when it has none
};

// The first child element of the root named `Hijo`, when the text has the simple form, the root declares no
// namespace and that child exists. Nothing otherwise.
std::optional<CanonicoHijoSimple> CanonicoDeHijoSimple(QByteArrayView Texto, QByteArrayView Hijo);

// The tree of a text of the simple form, for a schema check: the root and every element without a default
// namespace of its own in scope take `EspacioRaiz`; text made only of blanks beside child elements is left out
// (element-only content ignores it), every other text is kept; no node carries a line number. `CanonicoEnContexto`,
// when given, receives the root's Canonical XML as it stands below a parent whose default namespace is
// `EspacioRaiz`; in it the first child of the root named `Hijo`, when it declares no namespace, is written as
// `CanonicoHijo` (that child's Canonical XML taken alone, which is the same there) when that is not empty. A null
// document when the text is not of the simple form or its root declares a default namespace.
Document ArbolSimple(QByteArrayView Texto, const QByteArray& EspacioRaiz, QByteArray* CanonicoEnContexto = nullptr,
                     QByteArrayView Hijo = {}, const QByteArray& CanonicoHijo = QByteArray());

// The schema check of a text of the simple form without a tree: what it reads goes straight to the validator, as
// the tree ArbolSimple makes of it would (the same namespaces, the same texts), and `CanonicoEnContexto`,
// `Hijo` and `CanonicoHijo` are as there; the first child of the root named `HijoPropio` that declares a default
// namespace of its own, other than `EspacioRaiz`, and no attribute besides is written as `CanonicoHijoPropio` (its
// Canonical XML taken alone, which is the same there) when that is not empty and starts with that declaration.
// Nothing when the text is not of the simple form, its root is not named
// `Raiz` or declares a default namespace, or it holds what the check without a tree does not see as the tree's check
// does (two equal values of attributes named ID or Id, a value holding "&#38;"); otherwise empty when the text
// follows `Esquema`, else its first error (without a line).
std::optional<QString> ValidarSimple(const Schema& Esquema, QByteArrayView Texto, QByteArrayView Raiz,
                                     const QByteArray& EspacioRaiz, QByteArray* CanonicoEnContexto = nullptr,
                                     QByteArrayView Hijo = {}, const QByteArray& CanonicoHijo = QByteArray(),
                                     QByteArrayView HijoPropio = {},
                                     const QByteArray& CanonicoHijoPropio = QByteArray());

// What ValidarSimpleFirmando asks of its caller once the root's child is read: to sign the text, given that child's
// canonical bytes taken alone, the root's name and the child's ID (as CanonicoDeHijoSimple gives them), answering in
// `Firmado` the signed text (it must start with every byte of the text up to the end of that child, and outlive the
// reading) and in `CanonicoHijoPropio` the canonical bytes of the signature (as ValidarSimple takes them) or null.
// False when it could not sign.
using FirmaAlLeer =
    std::function<bool(CanonicoHijoSimple& Leido, QByteArrayView& Firmado, const QByteArray*& CanonicoHijoPropio)>;

// ValidarSimple of a text signed while it is read, reading it once: when the root's first child named `Hijo` ends,
// `Firmar` signs the text, and the reading goes on in the signed text from there. The answer and
// `CanonicoEnContexto` are those ValidarSimple gives for the signed text (the child named `HijoPropio` taking the
// canonical bytes `Firmar` gave). Nothing when that gives nothing, when the child or an element in it declares a
// namespace, when `Firmar` was not asked (no such child) or failed, or when the signed text does not start with the
// bytes read.
std::optional<QString> ValidarSimpleFirmando(const Schema& Esquema, QByteArrayView Texto, QByteArrayView Raiz,
                                             const QByteArray& EspacioRaiz, QByteArray* CanonicoEnContexto,
                                             QByteArrayView Hijo, QByteArrayView HijoPropio, const FirmaAlLeer& Firmar);

// Appends the bytes [Texto, Fin) as Canonical XML writes them in a text node or, with `Atributo`, in an attribute
// value (in text &, <, > and CR escaped; in an attribute value &, <, ", TAB, LF and CR), to a QByteArray or a
// std::string.
template <class Bufer> void AgregarCanonico(Bufer& Out, const char* Texto, const char* Fin, bool Atributo)
{
    static constexpr auto especiales = [](bool enAtributo) {
        std::array<bool, 256> t{};
        t['&'] = t['<'] = t['\r'] = true;
        if (enAtributo)
            t['"'] = t['\t'] = t['\n'] = true;
        else
            t['>'] = true;
        return t;
    };
    static constexpr std::array<bool, 256> enTexto = especiales(false);
    static constexpr std::array<bool, 256> enAtributo = especiales(true);
    const std::array<bool, 256>& especial = Atributo ? enAtributo : enTexto;
    const char* tramo = Texto;  // the bytes up to the next special one go in at once
    for (const char* q = Texto; q < Fin; ++q) {
        if (!especial[static_cast<unsigned char>(*q)])
            continue;
        Out.append(tramo, q - tramo);
        switch (*q) {
        case '&':
            Out.append("&amp;");
            break;
        case '<':
            Out.append("&lt;");
            break;
        case '>':
            Out.append("&gt;");
            break;
        case '"':
            Out.append("&quot;");
            break;
        case '\t':
            Out.append("&#x9;");
            break;
        case '\n':
            Out.append("&#xA;");
            break;
        default:  // '\r'
            Out.append("&#xD;");
            break;
        }
        tramo = q + 1;
    }
    Out.append(tramo, Fin - tramo);
}

}  // namespace xml
