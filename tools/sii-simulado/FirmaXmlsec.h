#pragma once
// The simulated authority's own check of an XML signature, on libxmlsec1 with its OpenSSL back end: an
// implementation independent of the program's signer (platform/crypto), so that every end-to-end run has our
// signatures judged by another one. It checks what the authority checks of a signature:
//  - the certificate of the X509Certificate is readable;
//  - the KeyValue beside it, when there is one, is that certificate's key: a signature made with a key of one's own
//    and shown with somebody else's certificate is refused;
//  - the signature (its references and SignedInfo) verifies with the certificate's key;
//  - the certificate was within its validity at the signing time stamp the document carries;
//  - when asked, the certificate's holder is the expected RUT (the RUT as the authority's certificates carry it: the
//    subjectAltName otherName 1.3.6.1.4.1.8321.1, else the subject's serialNumber).
//
// Attributes named "ID" are registered as XML IDs of the document at its first check, as the authority's signatures
// reference their elements by them.

#include <QString>

struct _xmlDoc;
struct _xmlNode;

namespace sim {

enum class FallaFirma {
    Ninguna,
    SinFirma,             // no Signature element
    CertificadoIlegible,  // no X509Certificate, or one that cannot be read
    LlaveDistinta,        // the KeyValue is not the certificate's key
    Invalida,             // the signature does not verify with the certificate's key
    FueraDeVigencia,      // the certificate was not valid at the signing time stamp
    RutDistinto,          // the certificate's holder is not the expected RUT
};

struct VeredictoFirma {
    FallaFirma Falla = FallaFirma::Ninguna;
    QString Motivo;          // the refusal's text; empty when the signature passes
    QString RutCertificado;  // the holder's RUT as the certificate carries it, without leading zeros
    bool Valida() const { return Falla == FallaFirma::Ninguna; }
};

// Checks the Signature element `firma` of the document `doc` (null: FallaFirma::SinFirma). `momentoFirma` is the
// document's signing time stamp, local time "yyyy-mm-ddThh:mm:ss" (empty: now). `rutEsperado`, when not empty, is the
// RUT the certificate must belong to (compared without dots, leading zeros or letter case).
VeredictoFirma VerificarFirmaXmlsec(_xmlDoc* doc, _xmlNode* firma, const QString& momentoFirma,
                                    const QString& rutEsperado = QString());

// The RUT in its plain form: no dots, no leading zeros, upper case ("07.880.442-k" -> "7880442-K").
QString RutNormalizado(const QString& rut);

}  // namespace sim
