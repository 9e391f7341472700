#include "tools/sii-simulado/FirmaXmlsec.h"

#include <QByteArray>
#include <QDateTime>
#include <QStringList>

#include <libxml/tree.h>
#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>
#include <xmlsec/crypto.h>
#include <xmlsec/errors.h>
#include <xmlsec/keys.h>
#include <xmlsec/openssl/x509.h>
#include <xmlsec/xmldsig.h>
#include <xmlsec/xmlsec.h>
#include <xmlsec/xmltree.h>

#include <map>
#include <memory>
#include <mutex>

namespace sim {

namespace {

const char EspacioDsig[] = "http://www.w3.org/2000/09/xmldsig#";

// The errors libxmlsec1 reports while a check runs on this thread, for the refusal's text (never printed).
thread_local QStringList* gErroresXmlsec = nullptr;

void AlErrorXmlsec(const char*, int, const char*, const char* objeto, const char* sujeto, int, const char* mensaje)
{
    if (!gErroresXmlsec)
        return;
    QString texto;
    if (sujeto && *sujeto)
        texto += QString::fromUtf8(sujeto);
    if (mensaje && *mensaje)
        texto += (texto.isEmpty() ? QString() : QStringLiteral(": ")) + QString::fromUtf8(mensaje);
    if (texto.isEmpty() && objeto)
        texto = QString::fromUtf8(objeto);
    if (!texto.isEmpty() && !gErroresXmlsec->contains(texto))
        gErroresXmlsec->append(texto);
}

// libxmlsec1 and its OpenSSL back end, once per process (never shut down: other threads may be checking).
bool IniciarXmlsec()
{
    static bool listo = false;
    static std::once_flag una;
    std::call_once(una, [] {
        listo = xmlSecInit() >= 0 && xmlSecCheckVersion() == 1 && xmlSecCryptoAppInit(nullptr) >= 0 &&
                xmlSecCryptoInit() >= 0;
        // Its errors go to the refusal's text, never to the standard error.
        xmlSecErrorsDefaultCallbackEnableOutput(0);
        xmlSecErrorsSetCallback(&AlErrorXmlsec);
    });
    return listo;
}

xmlNodePtr HijoDsig(xmlNodePtr padre, const char* nombre)
{
    for (xmlNodePtr n = padre ? padre->children : nullptr; n; n = n->next) {
        if (n->type == XML_ELEMENT_NODE && xmlStrEqual(n->name, BAD_CAST nombre) && n->ns &&
            xmlStrEqual(n->ns->href, BAD_CAST EspacioDsig))
            return n;
    }
    return nullptr;
}

xmlNodePtr DescendienteDsig(xmlNodePtr desde, const char* nombre)
{
    for (xmlNodePtr n = desde ? desde->children : nullptr; n; n = n->next) {
        if (n->type != XML_ELEMENT_NODE)
            continue;
        if (xmlStrEqual(n->name, BAD_CAST nombre) && n->ns && xmlStrEqual(n->ns->href, BAD_CAST EspacioDsig))
            return n;
        if (xmlNodePtr d = DescendienteDsig(n, nombre))
            return d;
    }
    return nullptr;
}

// The text of a node as written (empty for a null node).
QByteArray TextoDeNodo(xmlNodePtr n)
{
    if (!n)
        return QByteArray();
    xmlChar* texto = xmlNodeGetContent(n);
    const QByteArray crudo(reinterpret_cast<const char*>(texto));
    xmlFree(texto);
    return crudo;
}

QByteArray Base64DeNodo(xmlNodePtr n) { return QByteArray::fromBase64(TextoDeNodo(n)); }

struct LiberarX509 {
    void operator()(X509* x) const { X509_free(x); }
};
struct LiberarBN {
    void operator()(BIGNUM* b) const { BN_free(b); }
};
using X509Ptr = std::unique_ptr<X509, LiberarX509>;
using BNPtr = std::unique_ptr<BIGNUM, LiberarBN>;

BNPtr Parametro(const EVP_PKEY* llave, const char* nombre)
{
    BIGNUM* bn = nullptr;
    EVP_PKEY_get_bn_param(llave, nombre, &bn);
    return BNPtr(bn);
}

// The holder's RUT: the subjectAltName otherName of the authority's certificates, else the subject's serialNumber.
QString RutDelCertificado(X509* certificado);

// A certificate read from its DER bytes, with what every check of a signature made with it reads from it: its RSA
// key's modulus and exponent (null when it has no RSA key or they cannot be had) and its holder's RUT.
struct CertificadoLeido {
    X509Ptr Certificado;
    BNPtr Modulo;
    BNPtr Exponente;
    QString Rut;
};

// The certificate of an X509Certificate element's base64 text, read once: every DTE of an envelope carries the
// same certificate, and reading it (its key decoded through OpenSSL's provider store, under a lock every thread
// shares) was most of a check's time; taking its key's numbers out through the provider's parameters cost about as
// much again, and decoding its base64 text a little more. Null when the text is not a certificate. The
// certificates read are kept by their text for the life of the process (a few: one per signer).
std::shared_ptr<const CertificadoLeido> LeerCertificado(const QByteArray& base64)
{
    static std::mutex cerrojo;
    // never freed: checks may run while the process ends
    static auto* leidos = new std::map<QByteArray, std::shared_ptr<const CertificadoLeido>>();
    {
        const std::lock_guard<std::mutex> g(cerrojo);
        const auto it = leidos->find(base64);
        if (it != leidos->end())
            return it->second;
    }
    const QByteArray der = QByteArray::fromBase64(base64);
    const unsigned char* p = reinterpret_cast<const unsigned char*>(der.constData());
    X509Ptr certificado(der.isEmpty() ? nullptr : d2i_X509(nullptr, &p, static_cast<long>(der.size())));
    if (!certificado)
        return nullptr;
    auto leido = std::make_shared<CertificadoLeido>();
    leido->Rut = RutDelCertificado(certificado.get());
    if (const EVP_PKEY* llave = X509_get0_pubkey(certificado.get());
        llave && EVP_PKEY_get_base_id(llave) == EVP_PKEY_RSA) {
        leido->Modulo = Parametro(llave, OSSL_PKEY_PARAM_RSA_N);
        leido->Exponente = Parametro(llave, OSSL_PKEY_PARAM_RSA_E);
    }
    leido->Certificado = std::move(certificado);
    const std::lock_guard<std::mutex> g(cerrojo);
    if (leidos->size() < 64)
        return leidos->emplace(base64, std::move(leido)).first->second;
    return leido;
}

// The key libxmlsec1 checks a signature with, made from a certificate already read exactly as it makes it from the
// certificate's DER bytes: the certificate's public key as its value, the certificate as its X509 data.
xmlSecKeyPtr LlaveDeCertificado(X509* certificado)
{
    xmlSecKeyDataPtr valor = xmlSecOpenSSLX509CertGetKey(certificado);
    if (!valor)
        return nullptr;
    xmlSecKeyPtr llave = xmlSecKeyCreate();
    if (!llave) {
        xmlSecKeyDataDestroy(valor);
        return nullptr;
    }
    if (xmlSecKeySetValue(llave, valor) < 0) {
        xmlSecKeyDataDestroy(valor);
        xmlSecKeyDestroy(llave);
        return nullptr;
    }
    xmlSecKeyDataPtr datos = xmlSecKeyEnsureData(llave, xmlSecOpenSSLKeyDataX509Id);
    X509_up_ref(certificado);  // the key's X509 data takes this reference
    if (!datos || xmlSecOpenSSLKeyDataX509AdoptKeyCert(datos, certificado) < 0) {
        X509_free(certificado);
        xmlSecKeyDestroy(llave);
        return nullptr;
    }
    return llave;
}

BNPtr Numero(const QByteArray& bytes)
{
    return BNPtr(
        BN_bin2bn(reinterpret_cast<const unsigned char*>(bytes.constData()), static_cast<int>(bytes.size()), nullptr));
}

QString RutDelCertificado(X509* certificado)
{
    QString rut;
    auto* nombres = static_cast<GENERAL_NAMES*>(X509_get_ext_d2i(certificado, NID_subject_alt_name, nullptr, nullptr));
    for (int i = 0; nombres && i < sk_GENERAL_NAME_num(nombres) && rut.isEmpty(); ++i) {
        const GENERAL_NAME* g = sk_GENERAL_NAME_value(nombres, i);
        if (g->type != GEN_OTHERNAME)
            continue;
        char oid[80];
        OBJ_obj2txt(oid, sizeof oid, g->d.otherName->type_id, 1);
        const ASN1_TYPE* valor = g->d.otherName->value;
        if (QByteArray(oid) != "1.3.6.1.4.1.8321.1" || !valor)
            continue;
        if (valor->type == V_ASN1_IA5STRING || valor->type == V_ASN1_UTF8STRING ||
            valor->type == V_ASN1_PRINTABLESTRING) {
            const ASN1_STRING* s = valor->value.asn1_string;
            rut = QString::fromUtf8(reinterpret_cast<const char*>(ASN1_STRING_get0_data(s)), ASN1_STRING_length(s));
        }
    }
    GENERAL_NAMES_free(nombres);
    if (rut.isEmpty()) {
        const X509_NAME* sujeto = X509_get_subject_name(certificado);
        const int i = X509_NAME_get_index_by_NID(sujeto, NID_serialNumber, -1);
        if (i >= 0) {
            const ASN1_STRING* s = X509_NAME_ENTRY_get_data(X509_NAME_get_entry(sujeto, i));
            rut = QString::fromUtf8(reinterpret_cast<const char*>(ASN1_STRING_get0_data(s)), ASN1_STRING_length(s));
        }
    }
    return RutNormalizado(rut);
}

QString FechaAsn1(const ASN1_TIME* t)
{
    struct tm tm {};
    if (!t || ASN1_TIME_to_tm(t, &tm) != 1)
        return QStringLiteral("?");
    return QStringLiteral("%1-%2-%3")
        .arg(tm.tm_year + 1900, 4, 10, QLatin1Char('0'))
        .arg(tm.tm_mon + 1, 2, 10, QLatin1Char('0'))
        .arg(tm.tm_mday, 2, 10, QLatin1Char('0'));
}

VeredictoFirma Rechazo(FallaFirma falla, const QString& motivo, const QString& rut = QString())
{
    VeredictoFirma v;
    v.Falla = falla;
    v.Motivo = motivo;
    v.RutCertificado = rut;
    return v;
}

}  // namespace

QString RutNormalizado(const QString& rut)
{
    QString r = rut.trimmed().toUpper();
    r.remove(QLatin1Char('.'));
    r.remove(QLatin1Char(' '));
    while (r.size() > 1 && r.startsWith(QLatin1Char('0')))
        r.remove(0, 1);
    return r;
}

VeredictoFirma VerificarFirmaXmlsec(_xmlDoc* doc, _xmlNode* firma, const QString& momentoFirma,
                                    const QString& rutEsperado)
{
    if (!doc || !firma)
        return Rechazo(FallaFirma::SinFirma, QStringLiteral("el documento no está firmado"));
    if (!IniciarXmlsec())
        return Rechazo(FallaFirma::Invalida, QStringLiteral("no se pudo iniciar la verificación de firmas"));

    // The certificate and the key value shown beside the signature.
    const xmlNodePtr keyInfo = HijoDsig(firma, "KeyInfo");
    const std::shared_ptr<const CertificadoLeido> leido =
        LeerCertificado(TextoDeNodo(DescendienteDsig(keyInfo, "X509Certificate")));
    if (!leido)
        return Rechazo(FallaFirma::CertificadoIlegible, QStringLiteral("la firma no trae un certificado legible"));
    X509* const certificado = leido->Certificado.get();
    const QString& rut = leido->Rut;
    const EVP_PKEY* llaveCertificado = X509_get0_pubkey(certificado);
    if (!llaveCertificado || EVP_PKEY_get_base_id(llaveCertificado) != EVP_PKEY_RSA)
        return Rechazo(FallaFirma::CertificadoIlegible, QStringLiteral("el certificado no trae una llave RSA"), rut);

    // The key shown in KeyValue, when there is one: is it the certificate's?
    bool llaveDistinta = false;
    if (const xmlNodePtr rsa = DescendienteDsig(HijoDsig(keyInfo, "KeyValue"), "RSAKeyValue")) {
        const BNPtr modulo = Numero(Base64DeNodo(HijoDsig(rsa, "Modulus")));
        const BNPtr exponente = Numero(Base64DeNodo(HijoDsig(rsa, "Exponent")));
        const BIGNUM* n = leido->Modulo.get();
        const BIGNUM* e = leido->Exponente.get();
        llaveDistinta =
            !modulo || !exponente || !n || !e || BN_cmp(modulo.get(), n) != 0 || BN_cmp(exponente.get(), e) != 0;
    }

    // The signature itself, with the certificate's key, by libxmlsec1.
    QStringList errores;
    gErroresXmlsec = &errores;
    // Once per document: an envelope's DTEs are checked one after the other on the same tree, and walking it for
    // each would make an envelope of n documents cost n times its size.
    static const xmlChar* ids[] = {BAD_CAST "ID", nullptr};
    if (!doc->ids)
        xmlSecAddIDs(doc, xmlDocGetRootElement(doc), ids);
    bool verifica = false;
    if (xmlSecKeyPtr llave = LlaveDeCertificado(certificado)) {
        if (xmlSecDSigCtxPtr ctx = xmlSecDSigCtxCreate(nullptr)) {
            ctx->signKey = llave;  // the context owns it from here
            ctx->enabledReferenceUris = xmlSecTransformUriTypeEmpty | xmlSecTransformUriTypeSameDocument;
            verifica = xmlSecDSigCtxVerify(ctx, firma) >= 0 && ctx->status == xmlSecDSigStatusSucceeded;
            xmlSecDSigCtxDestroy(ctx);
        } else {
            xmlSecKeyDestroy(llave);
        }
    }
    gErroresXmlsec = nullptr;
    const QString detalle =
        errores.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(errores.join(QStringLiteral("; ")));
    // A KeyValue that is another key than the certificate's: a signature made with a key of one's own and shown
    // with somebody else's certificate (the signature then does not verify with the certificate's key either).
    if (llaveDistinta)
        return Rechazo(FallaFirma::LlaveDistinta,
                       QStringLiteral("la llave de la firma (KeyValue) no es la del certificado (X509Certificate)") +
                           (verifica ? QString()
                                     : QStringLiteral(": la firma no verifica con la llave del certificado") + detalle),
                       rut);
    if (!verifica)
        return Rechazo(FallaFirma::Invalida,
                       QStringLiteral("la firma no verifica con la llave del certificado") + detalle, rut);

    // The certificate at the signing time.
    QDateTime momento = QDateTime::currentDateTime();
    if (!momentoFirma.trimmed().isEmpty()) {
        momento = QDateTime::fromString(momentoFirma.trimmed(), Qt::ISODate);
        if (!momento.isValid())
            return Rechazo(FallaFirma::FueraDeVigencia,
                           QStringLiteral("la fecha de firma \"%1\" no es legible").arg(momentoFirma), rut);
    }
    time_t t = static_cast<time_t>(momento.toSecsSinceEpoch());
    const ASN1_TIME* desde = X509_get0_notBefore(certificado);
    const ASN1_TIME* hasta = X509_get0_notAfter(certificado);
    if (X509_cmp_time(desde, &t) != -1 || X509_cmp_time(hasta, &t) != 1)
        return Rechazo(FallaFirma::FueraDeVigencia,
                       QStringLiteral("el certificado no estaba vigente al firmar (%1): vigente del %2 al %3")
                           .arg(momentoFirma.isEmpty() ? momento.toString(Qt::ISODate) : momentoFirma, FechaAsn1(desde),
                                FechaAsn1(hasta)),
                       rut);

    if (!rutEsperado.isEmpty() && rut != RutNormalizado(rutEsperado))
        return Rechazo(
            FallaFirma::RutDistinto,
            QStringLiteral("el certificado es de %1, no de %2")
                .arg(rut.isEmpty() ? QStringLiteral("un RUT que no indica") : rut, RutNormalizado(rutEsperado)),
            rut);

    VeredictoFirma v;
    v.RutCertificado = rut;
    return v;
}

}  // namespace sim
