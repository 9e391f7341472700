#pragma once
// RSA keys and the one signature scheme the program uses: RSA with SHA-1 and PKCS #1 v1.5 padding (the stamp of
// every document, the XML signatures). Keys live in memory only: nothing here writes a key anywhere, and no
// message carries key material.

#include "platform/rtl/Exceptions.h"

#include <QByteArray>

#include <memory>

struct evp_pkey_st;
struct evp_md_ctx_st;

namespace crypto {

// Base of the layer's failures.
OVLN_DECLARE_EXCEPTION(ECryptoError, Exception)

// Loads the providers the program needs (OpenSSL's default one and its legacy one, which reads certificate files
// protected with RC2 or triple DES) once per process. Every loader calls it; calling it again does nothing.
void AsegurarProveedores();

// An RSA key: a private one (which can also verify) or a public one. Copies share the key.
class RsaKey {
public:
    RsaKey() = default;

    // A private key in PEM ("RSA PRIVATE KEY" or "PRIVATE KEY"), unencrypted: the stamping key of a folio
    // authorisation. Blanks and line breaks around the blocks do not matter. ECryptoError when the text holds no
    // usable RSA private key.
    static RsaKey FromPrivatePem(const QByteArray& pem);
    // As FromPrivatePem, but a text already read in this process answers the key read then (reading a PEM key
    // costs OpenSSL 3 more than signing with it). Keys stay in memory only.
    static RsaKey FromPrivatePemRecordada(const QByteArray& pem);
    // A public key in PEM ("PUBLIC KEY" or "RSA PUBLIC KEY").
    static RsaKey FromPublicPem(const QByteArray& pem);
    // A public key from its big-endian modulus and exponent (the RSAPK of a folio authorisation).
    static RsaKey FromComponents(const QByteArray& modulus, const QByteArray& exponent);
    // Takes a reference on an OpenSSL key, which must be RSA (ECryptoError otherwise).
    static RsaKey FromNative(evp_pkey_st* key);

    bool IsNull() const { return !FKey; }
    bool IsPrivate() const { return FPrivate; }
    int Bits() const;

    // Big-endian modulus and public exponent, without leading zero bytes.
    QByteArray Modulus() const;
    QByteArray Exponent() const;

    // RSA PKCS #1 v1.5 signature of the SHA-1 digest of `data`. ECryptoError without a private key.
    QByteArray SignSha1(const QByteArray& data) const;
    // True when `signature` is that signature of `data` under this key.
    bool VerifySha1(const QByteArray& data, const QByteArray& signature) const;

    evp_pkey_st* Native() const { return FKey.get(); }

private:
    std::shared_ptr<evp_pkey_st> FKey;
    bool FPrivate = false;
};

// The digests taken here.
enum class Resumen { Sha1, Sha256 };

// SHA-1 digest of `data` (20 bytes).
QByteArray Sha1(const QByteArray& data);
// SHA-256 digest of `data` (32 bytes).
QByteArray Sha256(const QByteArray& data);

// A digest of bytes given in pieces.
class ResumenIncremental {
public:
    explicit ResumenIncremental(Resumen algoritmo = Resumen::Sha1);
    void Add(const char* data, qsizetype size);
    void Add(const QByteArray& data) { Add(data.constData(), data.size()); }
    // The digest of everything added; the object is spent afterwards.
    QByteArray Final();

private:
    std::shared_ptr<evp_md_ctx_st> FCtx;
    Resumen FAlgoritmo;
};

// Base64 without line breaks; and its reverse, which skips blanks and line breaks (ECryptoError for other bad
// characters).
QByteArray ToBase64(const QByteArray& data);
QByteArray FromBase64(const QByteArray& text);

}  // namespace crypto
