#include "platform/crypto/ValidacionCertificado.h"

#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/pkcs12.h>
#include <openssl/x509.h>
#include <openssl/x509_vfy.h>
#include <openssl/x509v3.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace crypto {

namespace {

using X509Compartido = std::shared_ptr<X509>;

struct StoreFree {
    void operator()(X509_STORE* s) const { X509_STORE_free(s); }
};
struct StoreCtxFree {
    void operator()(X509_STORE_CTX* c) const { X509_STORE_CTX_free(c); }
};
struct BioFree {
    void operator()(BIO* b) const { BIO_free(b); }
};
using Bio = std::unique_ptr<BIO, BioFree>;

// A chain longer than this is not followed: a file that names its certificates in a loop ends here.
constexpr int ProfundidadMaxima = 8;

// Files above this size in a trust folder are not certificates.
constexpr qint64 TamanoMaximoConfianza = 1024 * 1024;

Bio BioDe(const QByteArray& bytes) { return Bio(BIO_new_mem_buf(bytes.constData(), int(bytes.size()))); }

X509Compartido Compartir(X509* x) { return X509Compartido(x, X509_free); }

QDateTime DesdeAsn1(const ASN1_TIME* t)
{
    struct tm tm {};
    if (!t || ASN1_TIME_to_tm(t, &tm) != 1)
        return {};
    return QDateTime(QDate(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday), QTime(tm.tm_hour, tm.tm_min, tm.tm_sec),
                     Qt::UTC);
}

// The trusted certificates: the system's trust paths and every readable certificate file of the folders.
std::unique_ptr<X509_STORE, StoreFree> AlmacenConfianza(const OpcionesValidacion& o)
{
    std::unique_ptr<X509_STORE, StoreFree> store(X509_STORE_new());
    if (!store)
        return store;
    if (o.AlmacenSistema)
        X509_STORE_set_default_paths(store.get());
    for (const QString& carpeta : o.CarpetasConfianza) {
        if (carpeta.trimmed().isEmpty())
            continue;
        const QFileInfoList archivos = QDir(carpeta).entryInfoList(QDir::Files | QDir::Readable, QDir::Name);
        for (const QFileInfo& info : archivos) {
            if (info.size() > TamanoMaximoConfianza)
                continue;
            QFile f(info.filePath());
            if (!f.open(QIODevice::ReadOnly))
                continue;
            const QByteArray bytes = f.readAll();
            std::vector<X509Compartido> lista;
            if (bytes.contains("-----BEGIN")) {
                lista = CertificadosPem(bytes);
            } else {
                const auto* p = reinterpret_cast<const unsigned char*>(bytes.constData());
                if (X509* x = d2i_X509(nullptr, &p, long(bytes.size())))
                    lista.push_back(Compartir(x));
            }
            for (const X509Compartido& x : lista)
                X509_STORE_add_cert(store.get(), x.get());
        }
    }
    ERR_clear_error();
    return store;
}

// The issuer of `cert` among the trusted certificates, or none.
X509Compartido EmisorConfiable(X509_STORE* store, X509* cert)
{
    if (!store)
        return {};
    std::unique_ptr<X509_STORE_CTX, StoreCtxFree> ctx(X509_STORE_CTX_new());
    if (!ctx || X509_STORE_CTX_init(ctx.get(), store, cert, nullptr) != 1)
        return {};
    X509* emisor = nullptr;
    const int r = X509_STORE_CTX_get1_issuer(&emisor, ctx.get(), cert);
    ERR_clear_error();
    return r == 1 && emisor ? Compartir(emisor) : X509Compartido();
}

class Juez {
public:
    Juez(const OpcionesValidacion& o, std::vector<X509Compartido> propios, bool respaldo)
        : FMedianoche(QDateTime(o.Hoy, QTime(0, 0))), FAlmacen(AlmacenConfianza(o)), FPropios(std::move(propios)),
          FRespaldo(respaldo)
    {}

    JuicioCertificado Juzgar(X509* cert, int profundidad) const
    {
        const QDateTime hasta = DesdeAsn1(X509_get0_notAfter(cert));
        if (!hasta.isValid() || FMedianoche > hasta)
            return JuicioCertificado::Vencido;
        if (X509_self_signed(cert, 1) == 1)
            return JuicioCertificado::Valido;
        ERR_clear_error();
        if (const X509Compartido emisor = EmisorConfiable(FAlmacen.get(), cert)) {
            const QDateTime hastaEmisor = DesdeAsn1(X509_get0_notAfter(emisor.get()));
            return !hastaEmisor.isValid() || FMedianoche >= hastaEmisor ? JuicioCertificado::Vencido
                                                                        : JuicioCertificado::Valido;
        }
        if (profundidad < ProfundidadMaxima) {
            for (const X509Compartido& propio : FPropios) {
                if (X509_cmp(propio.get(), cert) != 0 && X509_check_issued(propio.get(), cert) == X509_V_OK)
                    return Juzgar(propio.get(), profundidad + 1);
            }
        }
        ERR_clear_error();
        return FRespaldo ? JuicioCertificado::Valido : JuicioCertificado::Invalido;
    }

private:
    QDateTime FMedianoche;
    std::unique_ptr<X509_STORE, StoreFree> FAlmacen;
    std::vector<X509Compartido> FPropios;
    bool FRespaldo;
};

}  // namespace

std::vector<std::shared_ptr<X509>> CertificadosPem(const QByteArray& bytes)
{
    std::vector<X509Compartido> lista;
    Bio bio = BioDe(bytes);
    while (bio) {
        X509* x = PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr);
        if (!x)
            break;
        lista.push_back(Compartir(x));
    }
    ERR_clear_error();
    return lista;
}

std::vector<std::shared_ptr<x509_st>> CertificadosDelArchivo(const QByteArray& archivo, const QString& password)
{
    switch (DetectarFormatoCertificado(archivo)) {
    case FormatoCertificado::Pem: {
        std::vector<X509Compartido> lista = CertificadosPem(archivo);
        if (!lista.empty())
            lista.erase(lista.begin());
        return lista;
    }
    case FormatoCertificado::Pkcs12: {
        const auto* p = reinterpret_cast<const unsigned char*>(archivo.constData());
        std::unique_ptr<PKCS12, void (*)(PKCS12*)> p12(d2i_PKCS12(nullptr, &p, long(archivo.size())), PKCS12_free);
        if (!p12)
            break;
        QByteArray clave = password.toUtf8();
        EVP_PKEY* k = nullptr;
        X509* x = nullptr;
        STACK_OF(X509)* ca = nullptr;
        bool ok = PKCS12_parse(p12.get(), clave.constData(), &k, &x, &ca) == 1;
        if (!ok && clave.isEmpty()) {
            ERR_clear_error();
            ok = PKCS12_parse(p12.get(), nullptr, &k, &x, &ca) == 1;
        }
        if (!clave.isEmpty())
            OPENSSL_cleanse(clave.data(), size_t(clave.size()));
        EVP_PKEY_free(k);
        X509_free(x);
        std::vector<X509Compartido> lista;
        if (ok) {
            while (sk_X509_num(ca) > 0)
                lista.push_back(Compartir(sk_X509_shift(ca)));
        }
        sk_X509_pop_free(ca, X509_free);
        ERR_clear_error();
        return lista;
    }
    case FormatoCertificado::Der:
    case FormatoCertificado::Desconocido:
        break;
    }
    ERR_clear_error();
    return {};
}

JuicioCertificado JuzgarCertificado(const Credencial& credencial, const QByteArray& archivo, const QString& password,
                                    const OpcionesValidacion& opciones)
{
    if (credencial.IsNull())
        return JuicioCertificado::Invalido;
    const bool respaldo =
        credencial.TieneLlavePrivada() || DetectarFormatoCertificado(archivo) == FormatoCertificado::Der;
    const Juez juez(opciones, CertificadosDelArchivo(archivo, password), respaldo);
    return juez.Juzgar(credencial.NativeCertificate(), 0);
}

QString NombreComunSujeto(const Credencial& credencial)
{
    X509* cert = credencial.NativeCertificate();
    if (!cert)
        return {};
    const X509_NAME* nombre = X509_get_subject_name(cert);
    const int i = X509_NAME_get_index_by_NID(nombre, NID_commonName, -1);
    if (i < 0)
        return {};
    const ASN1_STRING* dato = X509_NAME_ENTRY_get_data(X509_NAME_get_entry(nombre, i));
    unsigned char* utf8 = nullptr;
    const int n = ASN1_STRING_to_UTF8(&utf8, dato);
    if (n < 0)
        return {};
    const QString texto = QString::fromUtf8(reinterpret_cast<const char*>(utf8), n);
    OPENSSL_free(utf8);
    return texto;
}

}  // namespace crypto
