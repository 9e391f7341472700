#include "platform/crypto/Rsa.h"

#include <openssl/bio.h>
#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/decoder.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/param_build.h>
#include <openssl/pem.h>
#include <openssl/provider.h>
#include <openssl/rsa.h>

#include <map>
#include <mutex>
#include <vector>

namespace crypto {

namespace {

// The providers stay loaded for the life of the process.
OSSL_PROVIDER* GProveedorPorDefecto = nullptr;
OSSL_PROVIDER* GProveedorHeredado = nullptr;

struct BioFree {
    void operator()(BIO* b) const { BIO_free(b); }
};
struct MdCtxFree {
    void operator()(EVP_MD_CTX* c) const { EVP_MD_CTX_free(c); }
};
struct PkeyCtxFree {
    void operator()(EVP_PKEY_CTX* c) const { EVP_PKEY_CTX_free(c); }
};
struct PkeyFree {
    void operator()(EVP_PKEY* k) const { EVP_PKEY_free(k); }
};
struct BnFree {
    void operator()(BIGNUM* b) const { BN_free(b); }
};
struct ParamBldFree {
    void operator()(OSSL_PARAM_BLD* b) const { OSSL_PARAM_BLD_free(b); }
};
struct DecoderFree {
    void operator()(OSSL_DECODER_CTX* c) const { OSSL_DECODER_CTX_free(c); }
};
struct ParamFree {
    void operator()(OSSL_PARAM* p) const { OSSL_PARAM_free(p); }
};

std::shared_ptr<EVP_PKEY> Shared(EVP_PKEY* key) { return std::shared_ptr<EVP_PKEY>(key, EVP_PKEY_free); }

bool EsRsa(const EVP_PKEY* key) { return key && EVP_PKEY_get_base_id(key) == EVP_PKEY_RSA; }

QByteArray Componente(EVP_PKEY* key, const char* nombre)
{
    BIGNUM* bn = nullptr;
    if (!key || !EVP_PKEY_get_bn_param(key, nombre, &bn))
        return QByteArray();
    std::unique_ptr<BIGNUM, BnFree> guard(bn);
    QByteArray out(BN_num_bytes(bn), '\0');
    BN_bn2bin(bn, reinterpret_cast<unsigned char*>(out.data()));
    return out;
}

std::unique_ptr<BIO, BioFree> BioDe(const QByteArray& bytes)
{
    return std::unique_ptr<BIO, BioFree>(BIO_new_mem_buf(bytes.constData(), int(bytes.size())));
}

// A PEM callback that never asks for a password: the keys read here are not encrypted.
int SinClave(char*, int, int, void*) { return 0; }

// A digest fetched from the providers (the legacy handle when they do not have it).
const EVP_MD* Buscado(const char* nombre, const EVP_MD* heredado)
{
    AsegurarProveedores();
    EVP_MD* m = EVP_MD_fetch(nullptr, nombre, nullptr);
    ERR_clear_error();
    return m ? m : heredado;
}

// Each digest fetched once: an algorithm named by its legacy handle is looked up again on every use.
const EVP_MD* AlgoritmoSha1()
{
    static const EVP_MD* const md = Buscado("SHA1", EVP_sha1());
    return md;
}

const EVP_MD* AlgoritmoSha256()
{
    static const EVP_MD* const md = Buscado("SHA256", EVP_sha256());
    return md;
}

const EVP_MD* AlgoritmoDe(Resumen a) { return a == Resumen::Sha256 ? AlgoritmoSha256() : AlgoritmoSha1(); }

QString NombreDe(Resumen a) { return a == Resumen::Sha256 ? QStringLiteral("SHA-256") : QStringLiteral("SHA-1"); }

[[noreturn]] void FallaResumen(Resumen a)
{
    ERR_clear_error();
    throw ECryptoError(QStringLiteral("No fue posible calcular el resumen %1.").arg(NombreDe(a)));
}

QByteArray ResumenDe(Resumen a, const QByteArray& data)
{
    unsigned char md[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    if (EVP_Digest(data.constData(), size_t(data.size()), md, &len, AlgoritmoDe(a), nullptr) != 1)
        FallaResumen(a);
    return QByteArray(reinterpret_cast<const char*>(md), int(len));
}

// A signing context of `key` (PKCS #1 v1.5, SHA-1), ready for EVP_PKEY_sign: setting one up costs OpenSSL 3 the
// look-up of the signature algorithm and of the digest. Each thread keeps those of its last keys (the signing
// certificate's and the CAFs' of a batch's document types, well within MaximoLlaves); an entry holds a reference on
// its key, so no other key can come to have its address while it is kept.
//
// Each thread signs with a copy of the key of its own: OpenSSL keeps one set of blinding values per key for the
// thread that signed first and makes every other thread share a second set under a lock, which costs threads signing
// at once with one key about a tenth of each signature. The copy is taken once per thread and key (the key as it is
// where it cannot be copied), and its first signature sets up what the later ones reuse (about the time of a second
// signature), so a thread keeps room for every key a batch takes in turn. The signatures are the same.
EVP_PKEY_CTX* ContextoFirma(const std::shared_ptr<EVP_PKEY>& key)
{
    struct Entrada {
        std::shared_ptr<EVP_PKEY> Llave;
        std::unique_ptr<EVP_PKEY, PkeyFree> Copia;
        std::unique_ptr<EVP_PKEY_CTX, PkeyCtxFree> Ctx;
    };
    constexpr size_t MaximoLlaves = 16;
    thread_local std::vector<Entrada> contextos;
    for (const Entrada& e : contextos) {
        if (e.Llave == key)
            return e.Ctx.get();
    }
    std::unique_ptr<EVP_PKEY, PkeyFree> copia(EVP_PKEY_dup(key.get()));
    ERR_clear_error();
    std::unique_ptr<EVP_PKEY_CTX, PkeyCtxFree> ctx(
        EVP_PKEY_CTX_new_from_pkey(nullptr, copia ? copia.get() : key.get(), nullptr));
    if (!ctx || EVP_PKEY_sign_init(ctx.get()) != 1 || EVP_PKEY_CTX_set_rsa_padding(ctx.get(), RSA_PKCS1_PADDING) != 1 ||
        EVP_PKEY_CTX_set_signature_md(ctx.get(), AlgoritmoSha1()) != 1)
        return nullptr;
    if (contextos.size() >= MaximoLlaves)
        contextos.erase(contextos.begin());
    contextos.push_back(Entrada{key, std::move(copia), std::move(ctx)});
    return contextos.back().Ctx.get();
}

}  // namespace

void AsegurarProveedores()
{
    static std::once_flag unaVez;
    std::call_once(unaVez, [] {
        // Loading a provider by hand stops OpenSSL from loading the default one by itself, so both are loaded.
        GProveedorPorDefecto = OSSL_PROVIDER_load(nullptr, "default");
        // Without the legacy module (a stripped installation) only modern certificate files open; that shows when
        // such a file is read, not here.
        GProveedorHeredado = OSSL_PROVIDER_load(nullptr, "legacy");
        ERR_clear_error();
    });
}

RsaKey RsaKey::FromPrivatePem(const QByteArray& pem)
{
    AsegurarProveedores();
    const QByteArray texto = pem.trimmed();
    auto bio = BioDe(texto);
    EVP_PKEY* key = bio ? PEM_read_bio_PrivateKey(bio.get(), nullptr, SinClave, nullptr) : nullptr;
    ERR_clear_error();
    if (!key)
        throw ECryptoError(QStringLiteral("La llave privada no tiene un formato PEM legible."));
    RsaKey result;
    result.FKey = Shared(key);
    if (!EsRsa(key))
        throw ECryptoError(QStringLiteral("La llave privada no es una llave RSA."));
    result.FPrivate = true;
    return result;
}

RsaKey RsaKey::FromPrivatePemRecordada(const QByteArray& pem)
{
    static std::mutex cerrojo;
    static std::map<QByteArray, RsaKey> leidas;
    {
        std::lock_guard<std::mutex> g(cerrojo);
        const auto it = leidas.find(pem);
        if (it != leidas.end())
            return it->second;
    }
    const RsaKey llave = FromPrivatePem(pem);
    std::lock_guard<std::mutex> g(cerrojo);
    // A process stamps with a handful of authorisations; the bound only guards against an unexpected many.
    if (leidas.size() >= 256)
        leidas.clear();
    leidas.emplace(pem, llave);
    return llave;
}

RsaKey RsaKey::FromPublicPem(const QByteArray& pem)
{
    AsegurarProveedores();
    // The decoder reads both spellings: "PUBLIC KEY" (SubjectPublicKeyInfo) and "RSA PUBLIC KEY" (PKCS #1).
    const QByteArray texto = pem.trimmed();
    EVP_PKEY* key = nullptr;
    std::unique_ptr<OSSL_DECODER_CTX, DecoderFree> dctx(
        OSSL_DECODER_CTX_new_for_pkey(&key, "PEM", nullptr, "RSA", EVP_PKEY_PUBLIC_KEY, nullptr, nullptr));
    const unsigned char* p = reinterpret_cast<const unsigned char*>(texto.constData());
    size_t len = size_t(texto.size());
    if (!dctx || OSSL_DECODER_from_data(dctx.get(), &p, &len) != 1) {
        EVP_PKEY_free(key);
        key = nullptr;
    }
    ERR_clear_error();
    if (!key)
        throw ECryptoError(QStringLiteral("La llave pública no tiene un formato PEM legible."));
    RsaKey result;
    result.FKey = Shared(key);
    if (!EsRsa(key))
        throw ECryptoError(QStringLiteral("La llave pública no es una llave RSA."));
    return result;
}

RsaKey RsaKey::FromComponents(const QByteArray& modulus, const QByteArray& exponent)
{
    AsegurarProveedores();
    auto fallo = [] {
        ERR_clear_error();
        return ECryptoError(QStringLiteral("El módulo o el exponente de la llave pública no son válidos."));
    };
    if (modulus.isEmpty() || exponent.isEmpty())
        throw fallo();
    std::unique_ptr<BIGNUM, BnFree> n(
        BN_bin2bn(reinterpret_cast<const unsigned char*>(modulus.constData()), int(modulus.size()), nullptr));
    std::unique_ptr<BIGNUM, BnFree> e(
        BN_bin2bn(reinterpret_cast<const unsigned char*>(exponent.constData()), int(exponent.size()), nullptr));
    std::unique_ptr<OSSL_PARAM_BLD, ParamBldFree> bld(OSSL_PARAM_BLD_new());
    if (!n || !e || !bld || !OSSL_PARAM_BLD_push_BN(bld.get(), OSSL_PKEY_PARAM_RSA_N, n.get()) ||
        !OSSL_PARAM_BLD_push_BN(bld.get(), OSSL_PKEY_PARAM_RSA_E, e.get()))
        throw fallo();
    std::unique_ptr<OSSL_PARAM, ParamFree> params(OSSL_PARAM_BLD_to_param(bld.get()));
    std::unique_ptr<EVP_PKEY_CTX, PkeyCtxFree> ctx(EVP_PKEY_CTX_new_from_name(nullptr, "RSA", nullptr));
    EVP_PKEY* key = nullptr;
    if (!params || !ctx || EVP_PKEY_fromdata_init(ctx.get()) != 1 ||
        EVP_PKEY_fromdata(ctx.get(), &key, EVP_PKEY_PUBLIC_KEY, params.get()) != 1 || !key)
        throw fallo();
    RsaKey result;
    result.FKey = Shared(key);
    return result;
}

RsaKey RsaKey::FromNative(evp_pkey_st* key)
{
    if (!EsRsa(key))
        throw ECryptoError(QStringLiteral("La llave del certificado no es una llave RSA."));
    EVP_PKEY_up_ref(key);
    RsaKey result;
    result.FKey = Shared(key);
    // A key read with its private part answers its private exponent.
    BIGNUM* d = nullptr;
    if (EVP_PKEY_get_bn_param(key, OSSL_PKEY_PARAM_RSA_D, &d)) {
        result.FPrivate = true;
        BN_clear_free(d);
    }
    ERR_clear_error();
    return result;
}

int RsaKey::Bits() const { return FKey ? EVP_PKEY_get_bits(FKey.get()) : 0; }

QByteArray RsaKey::Modulus() const { return Componente(FKey.get(), OSSL_PKEY_PARAM_RSA_N); }

QByteArray RsaKey::Exponent() const { return Componente(FKey.get(), OSSL_PKEY_PARAM_RSA_E); }

QByteArray RsaKey::SignSha1(const QByteArray& data) const
{
    if (!FKey || !FPrivate)
        throw ECryptoError(QStringLiteral("No hay una llave privada con la cual firmar."));
    const auto fallo = [] {
        ERR_clear_error();
        return ECryptoError(QStringLiteral("No fue posible calcular la firma RSA-SHA1."));
    };
    // The digest, then its PKCS #1 v1.5 signature: the bytes a one-step digest-and-sign gives.
    unsigned char md[EVP_MAX_MD_SIZE];
    unsigned int mdLen = 0;
    if (EVP_Digest(data.constData(), size_t(data.size()), md, &mdLen, AlgoritmoSha1(), nullptr) != 1)
        throw fallo();
    EVP_PKEY_CTX* ctx = ContextoFirma(FKey);
    size_t len = 0;
    if (!ctx || EVP_PKEY_sign(ctx, nullptr, &len, md, mdLen) != 1)
        throw fallo();
    QByteArray out(qsizetype(len), '\0');
    if (EVP_PKEY_sign(ctx, reinterpret_cast<unsigned char*>(out.data()), &len, md, mdLen) != 1)
        throw fallo();
    out.resize(qsizetype(len));
    return out;
}

bool RsaKey::VerifySha1(const QByteArray& data, const QByteArray& signature) const
{
    if (!FKey)
        return false;
    std::unique_ptr<EVP_MD_CTX, MdCtxFree> ctx(EVP_MD_CTX_new());
    const bool ok = ctx && EVP_DigestVerifyInit(ctx.get(), nullptr, EVP_sha1(), nullptr, FKey.get()) == 1 &&
                    EVP_DigestVerify(ctx.get(), reinterpret_cast<const unsigned char*>(signature.constData()),
                                     size_t(signature.size()), reinterpret_cast<const unsigned char*>(data.constData()),
                                     size_t(data.size())) == 1;
    ERR_clear_error();
    return ok;
}

QByteArray Sha1(const QByteArray& data) { return ResumenDe(Resumen::Sha1, data); }

QByteArray Sha256(const QByteArray& data) { return ResumenDe(Resumen::Sha256, data); }

ResumenIncremental::ResumenIncremental(Resumen algoritmo)
    : FCtx(EVP_MD_CTX_new(), EVP_MD_CTX_free), FAlgoritmo(algoritmo)
{
    if (!FCtx || EVP_DigestInit_ex(FCtx.get(), AlgoritmoDe(algoritmo), nullptr) != 1)
        FallaResumen(algoritmo);
}

void ResumenIncremental::Add(const char* data, qsizetype size)
{
    if (size > 0 && EVP_DigestUpdate(FCtx.get(), data, size_t(size)) != 1)
        FallaResumen(FAlgoritmo);
}

QByteArray ResumenIncremental::Final()
{
    unsigned char md[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    if (EVP_DigestFinal_ex(FCtx.get(), md, &len) != 1)
        FallaResumen(FAlgoritmo);
    return QByteArray(reinterpret_cast<const char*>(md), int(len));
}

QByteArray ToBase64(const QByteArray& data) { return data.toBase64(); }

QByteArray FromBase64(const QByteArray& text)
{
    QByteArray limpio;
    limpio.reserve(text.size());
    for (char c : text) {
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n')
            continue;
        limpio.append(c);
    }
    auto result = QByteArray::fromBase64Encoding(limpio, QByteArray::AbortOnBase64DecodingErrors);
    if (!result)
        throw ECryptoError(QStringLiteral("El texto no es Base64 válido."));
    return *result;
}

}  // namespace crypto
