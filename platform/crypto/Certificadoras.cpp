/*
 * Loads a folder's certificates into one OpenSSL store and judges signers' certificates against
 * it. Loading either returns an object with at least one anchor or throws, so only a
 * default-constructed object lacks a store. Verification first looks for a chain to an anchor,
 * then compares the signer's own validity dates with the signing time. Copies of the object share
 * the store.
 */
#include "platform/crypto/Certificadoras.h"

#include "platform/crypto/ValidacionCertificado.h"

#include <openssl/x509.h>
#include <openssl/x509_vfy.h>

#include <QDir>
#include <QFile>

#include <ctime>

namespace crypto {

namespace {

// Certificate files are a few kilobytes; a folder file far larger is not one.
constexpr qint64 TamanoMaximoArchivo = 1024 * 1024;

// Lets unique_ptr release the certificate on every return path.
struct X509Free {
    void operator()(X509* x) const { X509_free(x); }
};
struct CtxFree {
    void operator()(X509_STORE_CTX* c) const { X509_STORE_CTX_free(c); }
};

}  // namespace

Certificadoras Certificadoras::DesdeCarpeta(const QString& carpeta)
{
    const QDir dir(carpeta);
    if (carpeta.trimmed().isEmpty() || !dir.exists())
        throw ECryptoError(
            QStringLiteral("No existe la carpeta de las autoridades certificadoras reconocidas: %1").arg(carpeta));
    Certificadoras r;
    r.FCarpeta = carpeta;
    // The deleter is given here because the header only forward-declares the store type; the last
    // copy to go frees it.
    r.FAlmacen.reset(X509_STORE_new(), X509_STORE_free);
    if (!r.FAlmacen)
        throw ECryptoError(QStringLiteral("No fue posible preparar las autoridades certificadoras reconocidas."));
    const QStringList archivos =
        dir.entryList({QStringLiteral("*.pem"), QStringLiteral("*.crt")}, QDir::Files | QDir::Readable, QDir::Name);
    for (const QString& nombre : archivos) {
        QFile f(dir.filePath(nombre));
        // The limit is inclusive: 1,048,576 bytes are read, one byte more and the file is listed
        // as omitted. An unreadable file does not stop the load.
        if (f.size() > TamanoMaximoArchivo || !f.open(QIODevice::ReadOnly)) {
            r.FOmitidos << nombre;
            continue;
        }
        int enArchivo = 0;
        // The store takes its own reference to each certificate, so the list returned by
        // CertificadosPem can be released after the loop.
        for (const auto& cert : CertificadosPem(f.readAll()))
            if (X509_STORE_add_cert(r.FAlmacen.get(), cert.get()) == 1)
                ++enArchivo;
        // With two certificates in a.pem and none in b.crt, FCantidad ends at 2 and FOmitidos
        // holds b.crt.
        if (enArchivo == 0)
            r.FOmitidos << nombre;
        r.FCantidad += enArchivo;
    }
    if (r.FCantidad == 0)
        throw ECryptoError(
            QStringLiteral("La carpeta de las autoridades certificadoras reconocidas (%1) no tiene certificados.")
                .arg(carpeta));
    return r;
}

bool Certificadoras::Verificar(const QByteArray& certificadoDer, const QDateTime& momento, QString& error) const
{
    error.clear();
    if (!FAlmacen) {
        error = QStringLiteral("no hay autoridades certificadoras reconocidas");
        return false;
    }
    // d2i_X509 advances the pointer it receives, so it gets a local copy.
    const unsigned char* p = reinterpret_cast<const unsigned char*>(certificadoDer.constData());
    std::unique_ptr<X509, X509Free> cert(d2i_X509(nullptr, &p, long(certificadoDer.size())));
    if (!cert) {
        error = QStringLiteral("el certificado del firmante no se puede leer");
        return false;
    }
    // Declared after cert so that it is destroyed first: the context refers to the certificate
    // without owning it.
    std::unique_ptr<X509_STORE_CTX, CtxFree> ctx(X509_STORE_CTX_new());
    // The last argument passes no extra certificates, so any intermediate needed must already be
    // in the folder.
    if (!ctx || X509_STORE_CTX_init(ctx.get(), FAlmacen.get(), cert.get(), nullptr) != 1) {
        error = QStringLiteral("no fue posible verificar el certificado del firmante");
        return false;
    }
    // An intermediate certificate of the folder is an anchor of its own. The chain is judged as it stands; the
    // signer's own certificate must have been valid at the signing time (an authority's certificate renewed since
    // does not make an earlier signature doubtful).
    X509_STORE_CTX_set_flags(ctx.get(), X509_V_FLAG_PARTIAL_CHAIN | X509_V_FLAG_NO_CHECK_TIME);
    const bool emitido = X509_verify_cert(ctx.get()) == 1;
    const int codigo = emitido ? X509_V_OK : X509_STORE_CTX_get_error(ctx.get());
    if (emitido) {
        // An invalid signing time falls back to the present; epoch seconds make the comparison
        // independent of the time zone.
        time_t t = time_t((momento.isValid() ? momento : QDateTime::currentDateTimeUtc()).toSecsSinceEpoch());
        // X509_cmp_time answers -1 for equal times too, so the first second of validity is
        // accepted and the exact notAfter second is refused.
        if (X509_cmp_time(X509_get0_notBefore(cert.get()), &t) > 0 ||
            X509_cmp_time(X509_get0_notAfter(cert.get()), &t) < 0) {
            error = QStringLiteral("el certificado no estaba vigente al momento de la firma (%1)")
                        .arg(momento.toString(Qt::ISODate));
            return false;
        }
        return true;
    }
    // These codes all mean that no recognised issuer was reached, so they share one message; other
    // failures carry OpenSSL's own text.
    switch (codigo) {
    case X509_V_ERR_DEPTH_ZERO_SELF_SIGNED_CERT:
    case X509_V_ERR_SELF_SIGNED_CERT_IN_CHAIN:
    case X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT:
    case X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT_LOCALLY:
    case X509_V_ERR_UNABLE_TO_VERIFY_LEAF_SIGNATURE:
        error = QStringLiteral("el certificado no fue emitido por una autoridad certificadora reconocida");
        break;
    default:
        error = QStringLiteral("el certificado no es válido (%1)")
                    .arg(QString::fromUtf8(X509_verify_cert_error_string(codigo)));
        break;
    }
    return false;
}

}  // namespace crypto
