#pragma once
// Signing certificates: a certificate file (PKCS #12 / PFX, PEM or DER) read into the signer's certificate and, when
// the file carries it, its private key. Older PKCS #12 files protected with RC2 or triple DES open too (OpenSSL's
// legacy provider is loaded for them).
//
// The password and the key stay in memory: no message names the password, no key is ever written out.

#include "platform/crypto/Rsa.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <memory>

struct x509_st;

namespace crypto {

// The file was opened but holds no certificate that could be read with the password given (wrong password,
// damaged file, unknown format, empty file).
OVLN_DECLARE_EXCEPTION(ECertificadoIlegible, ECryptoError)
// The file itself could not be read (missing, no permission, a folder).
OVLN_DECLARE_EXCEPTION(EArchivoCertificado, ECryptoError)

enum class FormatoCertificado { Desconocido, Der, Pem, Pkcs12 };

// The format of a certificate file, judged by its content: PEM when it holds a "-----BEGIN" line, PKCS #12 when it
// parses as one, DER when it parses as an X.509 certificate; otherwise Desconocido.
FormatoCertificado DetectarFormatoCertificado(const QByteArray& bytes);

// A certificate with, when the file carries it, the matching private key. Copies share both.
class Credencial {
public:
    Credencial() = default;

    // Reads the content of a certificate file with its password. ECertificadoIlegible when nothing usable is found.
    static Credencial DesdeBytes(const QByteArray& bytes, const QString& password);
    // Reads the file, then as DesdeBytes. EArchivoCertificado when the file cannot be read, with the system's
    // reason in Spanish.
    static Credencial DesdeArchivo(const QString& fileName, const QString& password);
    // As DesdeArchivo, but a file whose content was already read with the same password in this process answers
    // the credential read then: opening a PKCS #12 file costs milliseconds, a signature a fraction of one. A file
    // that still is the one last read from that path (same device, inode, size, write and change times) and had
    // not changed for two seconds when it was read is not read again: any write since would have moved its change
    // time. Any other is read, so a replaced or rewritten certificate is read anew. Nothing is ever written out.
    static Credencial DesdeArchivoRecordado(const QString& fileName, const QString& password);

    bool IsNull() const { return !FCert; }
    bool TieneLlavePrivada() const { return FKey.IsPrivate(); }
    const RsaKey& Llave() const { return FKey; }

    // The certificate in DER.
    QByteArray CertificadoDer() const;
    // Subject and issuer as RFC 2253 text ("CN=Juan Pérez,O=Empresa,C=CL"), UTF-8 decoded.
    QString Sujeto() const;
    QString Emisor() const;
    // Serial number in decimal.
    QString NumeroSerie() const;
    // The certificate's validity (UTC); invalid when there is no certificate.
    QDateTime ValidoDesde() const;
    QDateTime ValidoHasta() const;

    x509_st* NativeCertificate() const { return FCert.get(); }

    // The values a signature's KeyInfo carries, computed once when the credential is read: the certificate (DER)
    // and the key's modulus and exponent in Base64, the issuer, serial number and subject.
    struct DatosKeyInfo {
        QByteArray CertificadoBase64;
        QByteArray ModuloBase64;
        QByteArray ExponenteBase64;
        QString Emisor;
        QString NumeroSerie;
        QString Sujeto;
    };
    const DatosKeyInfo& KeyInfo() const;

private:
    std::shared_ptr<x509_st> FCert;
    RsaKey FKey;
    std::shared_ptr<const DatosKeyInfo> FKeyInfo;
};

// Forgets every credential kept by DesdeArchivoRecordado.
void OlvidarCredenciales();

}  // namespace crypto
