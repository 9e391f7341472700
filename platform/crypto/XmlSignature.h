#pragma once
// Enveloped XML signatures (XML-DSig) as the tax authority checks them: one reference, to the element named by
// the caller (by its ID attribute) or to the whole document, SHA-1 digest, RSA-SHA1 signature, Canonical XML 1.0
// without comments for SignedInfo, and KeyInfo with the RSA key value and the signer's own certificate.
//
// The signer works on the bytes it is given and hands back the same bytes with the Signature element inserted as
// the last child of the root element: everything the caller wrote (character references, attribute order,
// blanks) stays exactly as written, so a text signed once and placed into another text keeps its bytes. The
// libxml2 tree is used only to canonicalise.
//
// Signature layout: the element has no prefix and declares its namespace as the default one (the XML Signature
// namespace, or the authority's DTE namespace where a document asks for it). Before every start tag of an element
// at level L (Signature is level 1) comes a line feed and L-1 tabs; before the end tag of an element with element
// children the same; a Base64 value longer than 76 characters is written on lines of 76 characters, starting on a
// new line and followed by a line feed and the tabs of its element. Signature starts a line of its own.

#include "platform/crypto/Certificate.h"
#include "platform/xml/Dom.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <optional>

namespace xml {
struct CanonicoHijoSimple;
}

struct _xmlDoc;
struct _xmlNode;

namespace crypto {

inline constexpr char EspacioXmlDsig[] = "http://www.w3.org/2000/09/xmldsig#";
inline constexpr char AlgoritmoC14N[] = "http://www.w3.org/TR/2001/REC-xml-c14n-20010315";
inline constexpr char AlgoritmoC14NConComentarios[] = "http://www.w3.org/TR/2001/REC-xml-c14n-20010315#WithComments";
inline constexpr char AlgoritmoEnveloped[] = "http://www.w3.org/2000/09/xmldsig#enveloped-signature";
inline constexpr char AlgoritmoRsaSha1[] = "http://www.w3.org/2000/09/xmldsig#rsa-sha1";
inline constexpr char AlgoritmoSha1[] = "http://www.w3.org/2000/09/xmldsig#sha1";

// The one transform of the reference.
enum class TransformacionReferencia {
    Canonica,   // Canonical XML 1.0 without comments
    Enveloped,  // the enveloped-signature transform (then Canonical XML 1.0 without comments)
};

// What X509Data holds besides the certificate.
enum class ContenidoX509 {
    SoloCertificado,                // X509Certificate
    EmisorSerieSujetoYCertificado,  // X509IssuerSerial, X509SubjectName, X509Certificate
};

struct OpcionesFirmaXml {
    // Qualified name (prefix included, exact case) of the direct child of the root element to sign. The reference
    // is "#" + its ID attribute. When no direct child has that name, or it has no ID, the reference is the empty
    // URI: the whole document without the signature, always with the enveloped-signature transform.
    QString ElementoReferencia;
    TransformacionReferencia Transformacion = TransformacionReferencia::Canonica;
    ContenidoX509 X509 = ContenidoX509::SoloCertificado;
    // Namespace of the Signature element and its descendants.
    QByteArray EspacioNombresFirma = EspacioXmlDsig;
    // Encoding the input is read in, overriding its declaration ("ISO-8859-1"). Empty: the document's own
    // declaration, UTF-8 without one. The inserted text is written in the same encoding.
    QByteArray Codificacion = "ISO-8859-1";
    // Largest accepted input, in bytes.
    qsizetype TamanoMaximo = 64 * 1024 * 1024;
    // When set and the reference names an element: the SHA-1 digest of that element is this function's answer for
    // the element's canonical bytes instead of their own digest. A caller whose element stands for a larger one
    // (placeholders it fills with canonical text it already has) hashes the larger one here.
    std::function<QByteArray(const QByteArray& canonico)> ResumenReferencia;
    // Keep the parsed document with the signature in it, its values included (ResultadoFirmaXml::Arbol): the tree
    // a parse of the signed text would give, for a caller that would otherwise parse that text again.
    bool ConservarArbol = false;
    // A document the program wrote itself in the simple form xml::CanonicoDeHijoSimple reads is signed without
    // parsing it: the referenced element's canonical bytes come from that reader (CanonicoReferencia), and no tree
    // is kept even with ConservarArbol (Arbol stays null). The text is the same; any other document is parsed as
    // usual.
    bool SinArbolSiEsSimple = false;
    // With SinArbolSiEsSimple: what xml::CanonicoDeHijoSimple gives for this document and the referenced element,
    // when the caller has read it already (its canonical bytes are taken, not copied); the document is not read
    // again.
    xml::CanonicoHijoSimple* Leido = nullptr;
};

struct ResultadoFirmaXml {
    QByteArray Texto;       // the input with the Signature element inserted
    QString UriReferencia;  // "#F1T33", or "" for the whole document
    // With ConservarArbol: the signed document as a parse of Texto (in the encoding it was read in) gives it, line
    // numbers included for everything before the signature; the signature's own nodes carry no line. Its short
    // texts are kept inside their nodes (xml::ParseOptions::CompactText). Otherwise null.
    xml::Document Arbol;
    // With ConservarArbol and a referenced element, or when signed without a parse (SinArbolSiEsSimple): that
    // element's Canonical XML, as its digest was taken.
    QByteArray CanonicoReferencia;
    // With ConservarArbol, when the root gives the signature nothing but namespace declarations, and when signed
    // without a parse: the Signature element's Canonical XML with it as the apex, as Canonicalizar gives it for the
    // Signature of a parse of Texto, written from what the signer already had (a caller putting together a larger
    // canonical text need not walk it). Otherwise empty.
    QByteArray CanonicoFirma;
};

// Signs `documento` with the private key of `credencial`. Throws ECryptoError (or a parse failure of the XML
// layer, xml::EXmlError) with a Spanish message; nothing is written anywhere.
ResultadoFirmaXml FirmarXmlEnveloped(const QByteArray& documento, const Credencial& credencial,
                                     const OpcionesFirmaXml& opciones);

// The canonical bytes of the element `opciones` names in `documento`, exactly as FirmarXmlEnveloped (without
// SinArbolSiEsSimple) takes them for its digest; nothing when no such element with an ID is there or the document
// cannot be read. Nothing is signed.
std::optional<QByteArray> CanonicoDeReferenciaXml(const QByteArray& documento, const OpcionesFirmaXml& opciones);

// Where an ID must be carried by one element only.
enum class AlcanceId {
    Documento,  // the whole document of the element looked from
    Ambito,     // that element and what is below it
};

// The element a reference "#id" names, by the one rule of every verifier: the element whose attribute ID without a
// namespace is `id` (an attribute named ID in a namespace, x:ID, is no ID), when `alcance` holds exactly one, it is
// `ambito` or below it, and it carries no namespaced attribute named ID besides (a reader could take that one for its
// ID). Null otherwise, with the reason (Spanish) in `motivo` when given.
_xmlNode* ElementoPorId(_xmlNode* ambito, const QByteArray& id, QString* motivo = nullptr,
                        AlcanceId alcance = AlcanceId::Documento);

// The attribute ID of `elemento` without a namespace, as written; empty when it has none.
QByteArray IdDe(_xmlNode* elemento);

// Checks the Signature child of `elemento` (an element of a parsed document). A reference "#id" is the element
// ElementoPorId gives for `ambito`; the empty URI is the whole document. The key is the RSA
// key value when there is one, else the certificate of X509Data. With `validarReferencias` false only the
// signature value over SignedInfo is checked. Answers true, or false with the reason in `error`:
// "Node to validate not found" (no Signature child), "Signature data loading failed. (<reason>)",
// "Signature invalid", "References invalid". A referenced ID carried by more than one element of the document
// (a wrapped copy of the signed element) makes the references invalid.
bool VerificarFirmaXml(_xmlNode* elemento, _xmlNode* ambito, bool validarReferencias, QString& error);

// The signature of `elemento` checked as its author made it alone: the element is taken out of its document
// without the namespaces it inherits there (a DTE signed on its own and then placed into an envelope that declares
// the authority's default namespace). Answers as VerificarFirmaXml.
bool VerificarFirmaXmlSinContexto(_xmlNode* elemento, QString& error);

// True when the Signature child of `elemento` shows no other key in KeyValue than the key of its X509Certificate
// (or lacks one of the two). A signature that verifies with a key of its own shown beside someone else's
// certificate is valid as XML-DSig but proves nothing about that certificate's holder. False with the reason.
bool LlaveEsDelCertificado(_xmlNode* elemento, QString& error);

// Canonical XML 1.0 of `elemento` taken out of its document the same way (without inherited namespaces).
QByteArray CanonicoSinContexto(_xmlNode* elemento);

// Appends `texto` (UTF-8, may be null) as Canonical XML writes it in a text node or, with `atributo`, in an
// attribute value.
void EscaparCanonico(QByteArray& out, const unsigned char* texto, bool atributo);

// Canonical XML 1.0 of a document, or of the subtree of `raiz` in its context, leaving out the subtree of
// `excluido` (may be null); with or without comments.
QByteArray Canonicalizar(_xmlDoc* doc, _xmlNode* raiz, _xmlNode* excluido, bool conComentarios);
// The same without comments, appended to `out`.
void AgregarCanonico(QByteArray& out, _xmlDoc* doc, _xmlNode* raiz, _xmlNode* excluido);

}  // namespace crypto
