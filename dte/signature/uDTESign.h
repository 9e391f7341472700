#pragma once
// The one XML signer of the program: every DTE, every envelope, the reception-side messages, the tax books and the
// token request are signed here with the issuer's certificate. The signer reads an XML file, signs the element the
// caller names (or the whole document) with an enveloped signature and writes the signed document to a second
// file. The signature itself is made by platform/crypto; this class holds the settings and the file handling.
//
// Nothing is raised to the caller: every operation answers a Boolean and the reason in its error text. Neither
// the password nor the key ever appears in an error text.

#include "platform/crypto/Certificate.h"
#include "platform/xml/Dom.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace xml {
struct CanonicoHijoSimple;
}

enum TEncodingType {
    etISO_8859_1,  // read and write as "ISO-8859-1" (the files of the DTE family)
    etNone,        // the document's own declaration, UTF-8 without one
};

// Digest of the reference. The authority's schema fixes SHA-1, the only one offered.
enum TElXMLDigestMethod { xdmSHA1 };

class TDTESign {
public:
    TDTESign();
    virtual ~TDTESign();
    TDTESign(const TDTESign&) = delete;
    TDTESign& operator=(const TDTESign&) = delete;

    // Kept for the callers that set it. Our files are Windows-1252, where byte 0x85 is "…", so it is never turned
    // into a line break (doing so would also break the stamp, which signs the byte as written).
    bool NormalizeNEL() const { return FNormalizeNEL; }
    void SetNormalizeNEL(bool v) { FNormalizeNEL = v; }
    TEncodingType EncodingType() const { return FEncodingType; }
    void SetEncodingType(TEncodingType v) { FEncodingType = v; }
    TElXMLDigestMethod DigestMethod() const { return FDigestMethod; }
    void SetDigestMethod(TElXMLDigestMethod v) { FDigestMethod = v; }
    // Certificate file (PKCS #12 / PFX, PEM or DER) and its password. Changing either forgets a loaded one.
    const QString& CertFilename() const { return FCertFilename; }
    void SetCertFilename(const QString& v);
    const QString& CertPassword() const { return FCertPassword; }
    void SetCertPassword(const QString& v);
    // X509Data holds the certificate only (true) or also the issuer, serial number and subject (false).
    bool UseOnly509Certificate() const { return FUseOnly509Certificate; }
    void SetUseOnly509Certificate(bool v) { FUseOnly509Certificate = v; }
    // The reference's transform: Canonical XML (true) or the enveloped-signature transform (false).
    bool UseC14NTransform() const { return FUseC14NTransform; }
    void SetUseC14NTransform(bool v) { FUseC14NTransform = v; }
    // Namespace of the Signature element: the XML Signature namespace by default; receipt books are signed with
    // the authority's DTE namespace.
    const QByteArray& SignatureNamespace() const { return FSignatureNamespace; }
    void SetSignatureNamespace(const QByteArray& v) { FSignatureNamespace = v; }

    // Uses a certificate already read instead of reading CertFilename. Without one, the certificate file is read
    // when first needed, and a file already read with the same password in this process is not decrypted again.
    void SetCredencial(const crypto::Credencial& credencial) { FCredencial = credencial; }
    // The digest of the referenced element from its canonical bytes (see crypto::OpcionesFirmaXml); none by default.
    void SetResumenReferencia(std::function<QByteArray(const QByteArray&)> resumen)
    {
        FResumenReferencia = std::move(resumen);
    }
    // A text the program wrote itself in the simple form is signed without parsing it (see
    // crypto::OpcionesFirmaXml::SinArbolSiEsSimple): SignBytes then gives no tree, even when asked for one, and the
    // canonical bytes of the signed element; off by default.
    void SetSinArbolSiEsSimple(bool v) { FSinArbolSiEsSimple = v; }
    // What the caller already read of the text to sign (see crypto::OpcionesFirmaXml::Leido); none by default.
    void SetLeido(xml::CanonicoHijoSimple* leido) { FLeido = leido; }

    // Signs the element named URIRefNode (a direct child of the root, exact name) of the document in inFilename and
    // writes the result to outFilename (replaced when present). The reference is "#" + the element's ID; without
    // such an element the whole document is signed (empty URI, enveloped-signature transform). The written file
    // ends every line in CR LF and, with etISO_8859_1, carries no XML declaration (callers add their own).
    bool Sign(const QString& inFilename, const QString& outFilename, const QString& URIRefNode, QString& errorMsg);
    bool SignDTE(const QString& inFilename, const QString& outFilename, QString& errorMsg);       // "Documento"
    bool SignEnvioDTE(const QString& inFilename, const QString& outFilename, QString& errorMsg);  // "SetDTE"
    // Sets UseOnly509Certificate and UseC14NTransform to false on this object for good, then signs "getToken".
    bool SignToken(const QString& inFilename, const QString& outFilename, QString& errorMsg);

    // Sign on bytes instead of files: the same result Sign writes.
    bool SignBytes(const QByteArray& entrada, QByteArray& salida, const QString& URIRefNode, QString& errorMsg);
    // The same; `arbol` also receives the signed document as a parse of `salida` gives it (see
    // crypto::ResultadoFirmaXml::Arbol), for a caller that checks or canonicalises what it signed, and
    // `canonicoReferencia` the Canonical XML of the signed element as it was digested (empty when the whole document
    // was signed), and `canonicoFirma` that of the Signature element (see crypto::ResultadoFirmaXml::CanonicoFirma).
    bool SignBytes(const QByteArray& entrada, QByteArray& salida, const QString& URIRefNode, QString& errorMsg,
                   xml::Document* arbol, QByteArray* canonicoReferencia = nullptr, QByteArray* canonicoFirma = nullptr);

    // Verifies the signature of the element named nameNodeToVerify (the document's root or below it) in the
    // namespace nameSpaceURI, or in the root's namespace when that is empty. The file is read in the encoding it
    // declares (declaration or byte-order mark); one that names none as UTF-8 when it is, else in EncodingType's.
    // A DTE is checked as VerificarFirmaDTE checks it (alone or in place, covering its one document), an EnvioDTE's
    // signature must cover its one SetDTE (ElementoFirmado).
    bool Verify(const QString& inFilename, const QString& nameNodeToVerify, const QString& nameSpaceURI,
                QString& errorMsg);
    bool VerifyDTE(const QString& inFilename, QString& errorMsg);
    bool VerifyEnvioDTE(const QString& inFilename, QString& errorMsg);
    // The envelope's signature, then each DTE's signature (VerificarFirmaDTE) of the SetDTE it covers. Like Verify,
    // the file is read in the encoding it declares, and its DTEs in the envelope's.
    bool VerifyDocEnvioDTE(const QString& inFilename, QString& errorMsg);
    // The signature (Signature child) of an element of a parsed document; "#id" references are looked for from
    // aNode down. With ValidateRef false only the signature value is checked. nameSpaceURI is accepted for the
    // callers; the Signature child is found by its local name.
    bool VerifyNode(const xml::Element& aNode, const QString& nameSpaceURI, QString& errorMsg, bool ValidateRef);

private:
    bool FNormalizeNEL = true;
    TEncodingType FEncodingType = etISO_8859_1;
    TElXMLDigestMethod FDigestMethod = xdmSHA1;
    QString FCertFilename;
    QString FCertPassword;
    bool FUseOnly509Certificate = true;
    bool FUseC14NTransform = true;
    QByteArray FSignatureNamespace;
    std::optional<crypto::Credencial> FCredencial;
    std::function<QByteArray(const QByteArray&)> FResumenReferencia;
    bool FSinArbolSiEsSimple = false;
    xml::CanonicoHijoSimple* FLeido = nullptr;

    const crypto::Credencial& Credencial();
    // Verify, and with `conDTEs` the DTEs of the envelope's SetDTE too.
    bool VerificarArchivo(const QString& inFilename, const QString& nameNodeToVerify, const QString& nameSpaceURI,
                          bool conDTEs, QString& errorMsg);
    QByteArray Codificacion() const;
    // What to read `bytes` in: nothing forced when they name their encoding or are UTF-8, else EncodingType's.
    QByteArray CodificacionLectura(const QByteArray& bytes) const;
};

// The SetDTE of an envelope (its root) that the envelope signature references (crypto::ElementoPorId), else the first
// one: what a reader of the envelope may take as signed.
xml::Element SetDTEFirmado(const xml::Element& raiz);

// The one rule of every verifier of the program: the Signature child of `elemento` verifies ("#id" references looked
// for from `ambito` down), with the key of the certificate it shows: a KeyValue that differs from the certificate's
// key is refused, however well it verifies. Answers as crypto::VerificarFirmaXml.
bool VerificarFirmaElemento(const xml::Element& elemento, const xml::Element& ambito, QString& errorMsg,
                            bool validarReferencias = true);

// The one element a signature covers, by the rule every received DTE and envelope keeps: the Signature child of
// `firmado` holds exactly one Reference, whose URI is "#" followed by the ID of the only element of `firmado` before
// its Signature, that element being named one of `nombres`, and the element the reference names
// (crypto::ElementoPorId: the ID without a namespace, one element of that ID in the document) is that very one. Answers that element, or a null element with the reason
// in `motivo` (Spanish, naming what is wrong).
xml::Element ElementoFirmado(const xml::Element& firmado, const QStringList& nombres, QString& motivo);

// The IDs the References of the Signature child of `firmado` name ("#id" without the "#"), in order; empty URIs
// and other forms are left out.
QStringList IdsReferenciados(const xml::Element& firmado);

// The elements of `firmado` after its Signature child: what a supplier's system added outside what was signed.
QList<xml::Element> ElementosTrasFirma(const xml::Element& firmado);

// Why an element added after a signature cannot be left out harmlessly: it is, or holds, an element named one of
// `nombres`, a Signature, or an element whose ID is one of `ids` (a copy of what the reader would take, or of what
// the signature covers). Empty when it holds none of them.
QString MotivoExtensionNoAdmitida(const xml::Element& extension, const QStringList& nombres, const QStringList& ids);

// The signature of a DTE element of a received envelope. Issuers sign a DTE in one of two ways: alone, without the
// envelope's default namespace (then placed into the envelope; the authority's own example), or already inside
// it. Either form verifying is enough; when neither does, errorMsg holds the reason of the first. The key is the
// certificate's (VerificarFirmaElemento), and the signature must cover the DTE's one document before it
// (ElementoFirmado: Documento, Liquidacion or Exportaciones).
bool VerificarFirmaDTE(const xml::Element& dte, QString& errorMsg);

// The signed text as Sign writes it: with etISO_8859_1 an XML declaration at the start is dropped (with the line
// break after it); every line, the last one included, ends in CR LF (CR, LF and CR LF all count as line breaks).
QByteArray TextoFirmadoFinal(const QByteArray& firmado, TEncodingType encoding);

// Every line, the last one included, ending in CR LF (CR, LF and CR LF all count as line breaks).
QByteArray LineasConCrLf(const QByteArray& texto);

// The text of a DTE element (<DTE ...>...</DTE>) found in an envelope's bytes, in order: each one is what the
// issuer signed on its own.
QList<QByteArray> ExtraerDTEs(const QByteArray& envio);
// The same, each a view into `envio` (no copy of the bytes): valid while `envio` lives and is not changed.
QList<QByteArray> VistasDTEs(const QByteArray& envio);

// Writes `bytes` to `archivo`, replacing it: an existing file (or link) is removed first and the new one is
// created exclusively, so a link planted under that name is never followed. False with the reason in `error`.
bool ReemplazarArchivo(const QString& archivo, const QByteArray& bytes, QString& error);

// Reads a whole file; false with the reason in `error`.
bool LeerArchivo(const QString& archivo, QByteArray& bytes, QString& error);
