#include "platform/crypto/Certificate.h"

#include "platform/rtl/MotivosFalla.h"

#include <openssl/bio.h>
#include <openssl/bn.h>
#include <openssl/crypto.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/pkcs12.h>
#include <openssl/x509.h>

#include <QCryptographicHash>

#include <cerrno>
#include <map>
#include <mutex>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace crypto {

namespace {

// Certificate files are a few kilobytes; anything far larger is not one.
constexpr qint64 TamanoMaximoArchivo = 1024 * 1024;

struct BioFree {
    void operator()(BIO* b) const { BIO_free(b); }
};
struct Pkcs12Free {
    void operator()(PKCS12* p) const { PKCS12_free(p); }
};
struct X509Free {
    void operator()(X509* x) const { X509_free(x); }
};
struct PkeyFree {
    void operator()(EVP_PKEY* k) const { EVP_PKEY_free(k); }
};
struct BnFree {
    void operator()(BIGNUM* b) const { BN_free(b); }
};

using Bio = std::unique_ptr<BIO, BioFree>;
using X509Ptr = std::unique_ptr<X509, X509Free>;
using PkeyPtr = std::unique_ptr<EVP_PKEY, PkeyFree>;

Bio BioDe(const QByteArray& bytes) { return Bio(BIO_new_mem_buf(bytes.constData(), int(bytes.size()))); }

// The password as UTF-8 bytes, wiped when it goes out of scope.
class Clave {
public:
    explicit Clave(const QString& password) : FBytes(password.toUtf8()) {}
    ~Clave()
    {
        if (!FBytes.isEmpty())
            OPENSSL_cleanse(FBytes.data(), size_t(FBytes.size()));
    }
    Clave(const Clave&) = delete;
    Clave& operator=(const Clave&) = delete;
    const char* Texto() const { return FBytes.constData(); }
    bool Vacia() const { return FBytes.isEmpty(); }

    // PEM password callback: `user` is a Clave.
    static int Callback(char* buf, int size, int, void* user)
    {
        const auto* clave = static_cast<const Clave*>(user);
        const int n = int(qMin<qsizetype>(clave->FBytes.size(), size));
        std::memcpy(buf, clave->FBytes.constData(), size_t(n));
        return n;
    }

private:
    QByteArray FBytes;
};

ECertificadoIlegible Ilegible()
{
    ERR_clear_error();
    return ECertificadoIlegible(
        QStringLiteral("El archivo no contiene un certificado legible con la contraseña indicada."));
}

PKCS12* LeerPkcs12(const QByteArray& bytes)
{
    const unsigned char* p = reinterpret_cast<const unsigned char*>(bytes.constData());
    PKCS12* p12 = d2i_PKCS12(nullptr, &p, long(bytes.size()));
    ERR_clear_error();
    return p12;
}

X509* LeerDer(const QByteArray& bytes)
{
    const unsigned char* p = reinterpret_cast<const unsigned char*>(bytes.constData());
    X509* x = d2i_X509(nullptr, &p, long(bytes.size()));
    ERR_clear_error();
    return x;
}

QString TextoNombre(const X509_NAME* name)
{
    if (!name)
        return QString();
    Bio bio(BIO_new(BIO_s_mem()));
    // RFC 2253 order and escaping, with non-ASCII characters kept as UTF-8 instead of \XX escapes.
    const unsigned long flags = XN_FLAG_RFC2253 & ~ASN1_STRFLGS_ESC_MSB;
    if (!bio || X509_NAME_print_ex(bio.get(), name, 0, flags) < 0) {
        ERR_clear_error();
        return QString();
    }
    char* data = nullptr;
    const long len = BIO_get_mem_data(bio.get(), &data);
    return QString::fromUtf8(data, len);
}

QString RazonSistema(int error)
{
    switch (error) {
    case ENOENT:
        return QStringLiteral("el archivo no existe");
    case EACCES:
    case EPERM:
        return QStringLiteral("no hay permiso para leerlo");
    case EISDIR:
        return QStringLiteral("es una carpeta, no un archivo");
    case ENOTDIR:
        return QStringLiteral("la ruta no es válida");
    default:
        return MotivoErrorSistema(error);
    }
}

}  // namespace

FormatoCertificado DetectarFormatoCertificado(const QByteArray& bytes)
{
    if (bytes.isEmpty())
        return FormatoCertificado::Desconocido;
    if (bytes.contains("-----BEGIN"))
        return FormatoCertificado::Pem;
    AsegurarProveedores();
    if (std::unique_ptr<PKCS12, Pkcs12Free> p12{LeerPkcs12(bytes)})
        return FormatoCertificado::Pkcs12;
    if (X509Ptr x{LeerDer(bytes)})
        return FormatoCertificado::Der;
    return FormatoCertificado::Desconocido;
}

Credencial Credencial::DesdeBytes(const QByteArray& bytes, const QString& password)
{
    AsegurarProveedores();
    const Clave clave(password);
    X509Ptr cert;
    PkeyPtr key;

    switch (DetectarFormatoCertificado(bytes)) {
    case FormatoCertificado::Pkcs12: {
        std::unique_ptr<PKCS12, Pkcs12Free> p12(LeerPkcs12(bytes));
        EVP_PKEY* k = nullptr;
        X509* x = nullptr;
        STACK_OF(X509)* ca = nullptr;
        bool ok = p12 && PKCS12_parse(p12.get(), clave.Texto(), &k, &x, &ca) == 1;
        // A file protected with an empty password may have been made with "no password" instead.
        if (!ok && clave.Vacia() && p12) {
            ERR_clear_error();
            ok = PKCS12_parse(p12.get(), nullptr, &k, &x, &ca) == 1;
        }
        // Only the signer's own certificate is kept: the chain is never written into a signature.
        sk_X509_pop_free(ca, X509_free);
        key.reset(k);
        cert.reset(x);
        if (!ok)
            throw Ilegible();
        break;
    }
    case FormatoCertificado::Pem: {
        auto bio = BioDe(bytes);
        cert.reset(bio ? PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr) : nullptr);
        ERR_clear_error();
        bio = BioDe(bytes);
        key.reset(bio ? PEM_read_bio_PrivateKey(bio.get(), nullptr, Clave::Callback, const_cast<Clave*>(&clave))
                      : nullptr);
        ERR_clear_error();
        // A key block that is there but cannot be opened means a wrong password, not "no key".
        if (!key && bytes.contains("PRIVATE KEY-----"))
            throw Ilegible();
        break;
    }
    case FormatoCertificado::Der:
        cert.reset(LeerDer(bytes));
        break;
    case FormatoCertificado::Desconocido:
        break;
    }
    if (!cert)
        throw Ilegible();
    if (key && X509_check_private_key(cert.get(), key.get()) != 1)
        throw Ilegible();
    ERR_clear_error();

    Credencial result;
    result.FCert = std::shared_ptr<X509>(cert.release(), X509_free);
    if (key) {
        result.FKey = RsaKey::FromNative(key.get());
    } else {
        // Without the private key the certificate still answers its public key (for verification).
        EVP_PKEY* publica = X509_get0_pubkey(result.FCert.get());
        if (publica && EVP_PKEY_get_base_id(publica) == EVP_PKEY_RSA)
            result.FKey = RsaKey::FromNative(publica);
        ERR_clear_error();
    }
    auto datos = std::make_shared<DatosKeyInfo>();
    datos->CertificadoBase64 = ToBase64(result.CertificadoDer());
    datos->ModuloBase64 = ToBase64(result.FKey.Modulus());
    datos->ExponenteBase64 = ToBase64(result.FKey.Exponent());
    datos->Emisor = result.Emisor();
    datos->NumeroSerie = result.NumeroSerie();
    datos->Sujeto = result.Sujeto();
    result.FKeyInfo = std::move(datos);
    return result;
}

const Credencial::DatosKeyInfo& Credencial::KeyInfo() const
{
    static const DatosKeyInfo vacio;
    return FKeyInfo ? *FKeyInfo : vacio;
}

namespace {

// What identifies the content of a file without reading it: the file (device and inode), its size and the times
// of its last write and of its last change of any kind.
struct IdentidadArchivo {
    dev_t Dispositivo = 0;
    ino_t Nodo = 0;
    off_t Tamano = 0;
    timespec Escritura{};
    timespec Cambio{};
    bool operator==(const IdentidadArchivo& o) const
    {
        return Dispositivo == o.Dispositivo && Nodo == o.Nodo && Tamano == o.Tamano &&
               Escritura.tv_sec == o.Escritura.tv_sec && Escritura.tv_nsec == o.Escritura.tv_nsec &&
               Cambio.tv_sec == o.Cambio.tv_sec && Cambio.tv_nsec == o.Cambio.tv_nsec;
    }
};

IdentidadArchivo IdentidadDe(const struct stat& st)
{
    IdentidadArchivo id;
    id.Dispositivo = st.st_dev;
    id.Nodo = st.st_ino;
    id.Tamano = st.st_size;
    id.Escritura = st.st_mtim;
    id.Cambio = st.st_ctim;
    return id;
}

// The content of the file, and the identity it had when it was opened.
QByteArray LeerArchivoCertificado(const QString& fileName, IdentidadArchivo* identidad = nullptr)
{
    const QByteArray ruta = fileName.toLocal8Bit();
    const auto fallo = [&](int error) {
        return EArchivoCertificado(
            QStringLiteral("No se pudo leer el archivo de certificado \"%1\": %2.").arg(fileName, RazonSistema(error)));
    };
    if (ruta.isEmpty())
        throw fallo(ENOENT);
    const int fd = ::open(ruta.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        throw fallo(errno);
    struct Cerrar {
        int fd;
        ~Cerrar() { ::close(fd); }
    } cerrar{fd};
    struct stat st {};
    if (::fstat(fd, &st) != 0)
        throw fallo(errno);
    if (S_ISDIR(st.st_mode))
        throw fallo(EISDIR);
    if (st.st_size > TamanoMaximoArchivo)
        throw Ilegible();
    if (identidad)
        *identidad = IdentidadDe(st);
    QByteArray bytes;
    char buf[16384];
    for (;;) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            throw fallo(errno);
        }
        if (n == 0)
            break;
        bytes.append(buf, n);
        if (bytes.size() > TamanoMaximoArchivo)
            throw Ilegible();
    }
    return bytes;
}

// A file whose last change is at least this old when it is read cannot change again without its change time
// moving past the one seen (file times advance by a clock tick far finer than this).
constexpr time_t AntiguedadAsentada = 2;

// The credential last read from a path, with the identity the file had then and the digest of the password.
struct LeidaDeRuta {
    IdentidadArchivo Identidad;
    QByteArray ResumenClave;
    Credencial Leida;
};

// Credentials already read, by the digests of the file's content and of the password; and by path, for a file
// that has not changed since it was read.
struct Recordadas {
    std::mutex Cerrojo;
    std::map<QByteArray, Credencial> Porclave;
    std::map<QByteArray, LeidaDeRuta> PorRuta;
};

Recordadas& LasRecordadas()
{
    static Recordadas r;
    return r;
}

QByteArray ResumenClave(const QString& password)
{
    QByteArray clave = password.toUtf8();
    const QByteArray resumen = QCryptographicHash::hash(clave, QCryptographicHash::Sha256);
    OPENSSL_cleanse(clave.data(), size_t(clave.size()));
    return resumen;
}

// True when the file's last change (write, rename, permissions) lies well before `ahora`.
bool Asentado(const IdentidadArchivo& id, time_t ahora)
{
    return id.Cambio.tv_sec + AntiguedadAsentada <= ahora && id.Escritura.tv_sec + AntiguedadAsentada <= ahora;
}

}  // namespace

Credencial Credencial::DesdeArchivo(const QString& fileName, const QString& password)
{
    return DesdeBytes(LeerArchivoCertificado(fileName), password);
}

Credencial Credencial::DesdeArchivoRecordado(const QString& fileName, const QString& password)
{
    Recordadas& r = LasRecordadas();
    const QByteArray ruta = fileName.toLocal8Bit();
    const QByteArray resumenClave = ResumenClave(password);
    // A file that is the one read before (same inode, size and times) and had settled when it was read is not
    // read again: any write since would have moved its change time.
    struct stat st {};
    if (!ruta.isEmpty() && ::stat(ruta.constData(), &st) == 0 && !S_ISDIR(st.st_mode)) {
        const IdentidadArchivo ahora = IdentidadDe(st);
        std::lock_guard<std::mutex> cerrojo(r.Cerrojo);
        const auto it = r.PorRuta.find(ruta);
        if (it != r.PorRuta.end() && it->second.Identidad == ahora && it->second.ResumenClave == resumenClave)
            return it->second.Leida;
    }

    IdentidadArchivo identidad;
    const QByteArray bytes = LeerArchivoCertificado(fileName, &identidad);
    const time_t leido = ::time(nullptr);
    QCryptographicHash h(QCryptographicHash::Sha256);
    h.addData(bytes);
    h.addData(resumenClave);
    const QByteArray indice = h.result();

    // Only a file that had settled when it was read is known by its identity from then on.
    const auto recordarRuta = [&](const Credencial& c) {
        if (Asentado(identidad, leido))
            r.PorRuta[ruta] = LeidaDeRuta{identidad, resumenClave, c};
        else
            r.PorRuta.erase(ruta);
    };
    {
        std::lock_guard<std::mutex> cerrojo(r.Cerrojo);
        const auto it = r.Porclave.find(indice);
        if (it != r.Porclave.end()) {
            recordarRuta(it->second);
            return it->second;
        }
    }
    const Credencial c = DesdeBytes(bytes, password);
    std::lock_guard<std::mutex> cerrojo(r.Cerrojo);
    r.Porclave.emplace(indice, c);
    recordarRuta(c);
    return c;
}

void OlvidarCredenciales()
{
    Recordadas& r = LasRecordadas();
    std::lock_guard<std::mutex> cerrojo(r.Cerrojo);
    r.Porclave.clear();
    r.PorRuta.clear();
}

QByteArray Credencial::CertificadoDer() const
{
    if (!FCert)
        return QByteArray();
    const int len = i2d_X509(FCert.get(), nullptr);
    if (len <= 0)
        return QByteArray();
    QByteArray out(len, '\0');
    unsigned char* p = reinterpret_cast<unsigned char*>(out.data());
    i2d_X509(FCert.get(), &p);
    return out;
}

QString Credencial::Sujeto() const { return FCert ? TextoNombre(X509_get_subject_name(FCert.get())) : QString(); }

QString Credencial::Emisor() const { return FCert ? TextoNombre(X509_get_issuer_name(FCert.get())) : QString(); }

QString Credencial::NumeroSerie() const
{
    if (!FCert)
        return QString();
    std::unique_ptr<BIGNUM, BnFree> bn(ASN1_INTEGER_to_BN(X509_get0_serialNumber(FCert.get()), nullptr));
    if (!bn)
        return QString();
    char* dec = BN_bn2dec(bn.get());
    const QString result = dec ? QString::fromLatin1(dec) : QString();
    OPENSSL_free(dec);
    return result;
}

namespace {

QDateTime DesdeAsn1(const ASN1_TIME* t)
{
    struct tm tm {};
    if (!t || ASN1_TIME_to_tm(t, &tm) != 1)
        return QDateTime();
    return QDateTime(QDate(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday), QTime(tm.tm_hour, tm.tm_min, tm.tm_sec),
                     Qt::UTC);
}

}  // namespace

QDateTime Credencial::ValidoDesde() const { return FCert ? DesdeAsn1(X509_get0_notBefore(FCert.get())) : QDateTime(); }

QDateTime Credencial::ValidoHasta() const { return FCert ? DesdeAsn1(X509_get0_notAfter(FCert.get())) : QDateTime(); }

}  // namespace crypto
