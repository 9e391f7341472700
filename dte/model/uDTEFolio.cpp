#include "dte/model/uDTEFolio.h"

#include "dte/xml/uDTEXMLUtil.h"
#include "foundation/uQxWriteToLog.h"
#include "platform/rtl/Codecs.h"
#include "platform/rtl/RegistryStore.h"
#include "platform/xml/Dom.h"

#include "LlavesCAFIncorporadas.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <algorithm>
#include <mutex>

namespace {

const QString Declaracion = QStringLiteral("<?xml");

// Largest CAF text accepted; a real one is a few kilobytes.
constexpr qsizetype MaximoCAF = 1024 * 1024;

xml::Document Leer(const QString& texto)
{
    xml::ParseOptions opciones;
    opciones.MaxBytes = MaximoCAF;
    opciones.Description = QStringLiteral("el CAF");
    return xml::Document::Parse(EncodeCp1252(texto), opciones);
}

// Where the first tag `<nombre` (followed by ">", "/" or a blank) starts in `texto` at or after `desde`; -1 if none.
qsizetype InicioEtiqueta(const QString& texto, const QString& nombre, qsizetype desde)
{
    const QString apertura = u'<' + nombre;
    for (qsizetype i = texto.indexOf(apertura, desde); i >= 0; i = texto.indexOf(apertura, i + 1)) {
        const qsizetype sig = i + apertura.size();
        if (sig < texto.size() && (texto[sig] == u'>' || texto[sig] == u'/' || texto[sig] <= u' '))
            return i;
    }
    return -1;
}

// The DA element of the CAF as written in `texto` (an empty DA written `<DA/>` included).
QString BloqueDA(const QString& texto)
{
    const qsizetype caf = InicioEtiqueta(texto, QStringLiteral("CAF"), 0);
    if (caf < 0)
        return QString();
    const qsizetype ini = InicioEtiqueta(texto, QStringLiteral("DA"), caf);
    if (ini < 0)
        return QString();
    const qsizetype finApertura = texto.indexOf(u'>', ini);
    if (finApertura < 0)
        return QString();
    if (texto[finApertura - 1] == u'/')
        return texto.mid(ini, finApertura + 1 - ini);
    const qsizetype cierre = texto.indexOf(QStringLiteral("</DA"), finApertura);
    if (cierre < 0)
        return QString();
    const qsizetype fin = texto.indexOf(u'>', cierre);
    return fin < 0 ? QString() : texto.mid(ini, fin + 1 - ini);
}

// A key file is a few hundred bytes.
constexpr qint64 MaximoArchivoLlave = 64 * 1024;

QString SinBlancosEntreEtiquetas(const QString& bloque)
{
    static const QRegularExpression entreEtiquetas(QStringLiteral(">\\s+<"));
    QString t = bloque;
    t.replace(entreEtiquetas, QStringLiteral("><"));
    return t.trimmed();
}

}  // namespace

// --- The authority's keys -------------------------------------------------------------------------------------------

QString IdkDeArchivo(const QString& NombreArchivo)
{
    static const QRegularExpression idk(QStringLiteral("idk0*([0-9]+)"), QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = idk.match(NombreArchivo);
    return m.hasMatch() ? m.captured(1) : QString();
}

TLlavesAutoridadCAF TLlavesAutoridadCAF::Incorporadas()
{
    TLlavesAutoridadCAF r;
    for (const auto& [nombre, pem] : LlavesCAFIncorporadas)
        r.Agregar(IdkDeArchivo(QString::fromLatin1(nombre)), crypto::RsaKey::FromPublicPem(QByteArray(pem)));
    return r;
}

QString TLlavesAutoridadCAF::CarpetaInstalacion()
{
    const QString variable = qEnvironmentVariable("OVLN_LLAVES_CAF");
    if (!variable.trimmed().isEmpty())
        return variable;
    TRegistry registro(HKEY_LOCAL_MACHINE);
    if (registro.OpenKeyReadOnly(RegKeyLlaves))
        return registro.ReadString(QString::fromLatin1(AjusteCarpetaLlavesCAF)).trimmed();
    return QString();
}

std::shared_ptr<const TLlavesAutoridadCAF> TLlavesAutoridadCAF::Instalacion()
{
    static std::once_flag una;
    static std::shared_ptr<const TLlavesAutoridadCAF> llaves;
    std::call_once(una, [] {
        auto l = std::make_shared<TLlavesAutoridadCAF>(Incorporadas());
        const QString carpeta = CarpetaInstalacion();
        if (!carpeta.isEmpty()) {
            for (const QString& falla : l->AgregarCarpeta(carpeta))
                ManagedLog().Write(ltError, QStringLiteral("Llaves del SII para los CAF: ") + falla);
        }
        ManagedLog().Write(
            ltAudit,
            QStringLiteral("Llaves del SII para los CAF conocidas: IDK %1").arg(l->Idks().join(QStringLiteral(", "))));
        llaves = std::move(l);
    });
    return llaves;
}

QStringList TLlavesAutoridadCAF::AgregarCarpeta(const QString& Carpeta)
{
    QStringList fallas;
    const QDir dir(Carpeta);
    if (!dir.exists())
        return {QStringLiteral("no existe la carpeta %1 (ajuste %2)")
                    .arg(Carpeta, QString::fromLatin1(AjusteCarpetaLlavesCAF))};
    for (const QString& nombre : dir.entryList({QStringLiteral("*.pem")}, QDir::Files, QDir::Name)) {
        const QString idk = IdkDeArchivo(nombre);
        if (idk.isEmpty()) {
            fallas << QStringLiteral("el archivo %1 no indica el IDK de su llave (por ejemplo caf-idk100.pem)")
                          .arg(dir.filePath(nombre));
            continue;
        }
        QFile f(dir.filePath(nombre));
        if (f.size() > MaximoArchivoLlave || !f.open(QIODevice::ReadOnly)) {
            fallas << QStringLiteral("no se puede leer el archivo %1").arg(f.fileName());
            continue;
        }
        try {
            Agregar(idk, crypto::RsaKey::FromPublicPem(f.readAll()));
        } catch (const Exception& e) {
            fallas
                << QStringLiteral("el archivo %1 no tiene una llave pública RSA (%2)").arg(f.fileName(), e.Message());
        }
    }
    return fallas;
}

void TLlavesAutoridadCAF::Agregar(const QString& Idk, const crypto::RsaKey& Llave)
{
    if (!Idk.trimmed().isEmpty() && !Llave.IsNull())
        FLlaves.insert(IdkDeArchivo(QStringLiteral("idk") + Idk.trimmed()), Llave);
}

crypto::RsaKey TLlavesAutoridadCAF::Llave(const QString& Idk) const
{
    return FLlaves.value(IdkDeArchivo(QStringLiteral("idk") + Idk.trimmed()));
}

QStringList TLlavesAutoridadCAF::Idks() const
{
    QStringList r = FLlaves.keys();
    std::sort(r.begin(), r.end(), [](const QString& a, const QString& b) { return a.toLongLong() < b.toLongLong(); });
    return r;
}

TFirmaCAF VerificarFirmaCAF(const QString& BloqueDA, const QString& Idk, const QString& Frma,
                            const TLlavesAutoridadCAF& Llaves, QString& Motivo)
{
    Motivo.clear();
    const QString idk = Idk.trimmed();
    const crypto::RsaKey llave = Llaves.Llave(idk);
    if (llave.IsNull()) {
        Motivo =
            QStringLiteral("No se conoce la llave pública del SII con que se firman los CAF de IDK %1: agregue "
                           "su archivo PEM (caf-idk%1.pem) a la carpeta del ajuste %2.")
                .arg(idk.isEmpty() ? QStringLiteral("(sin IDK)") : idk, QString::fromLatin1(AjusteCarpetaLlavesCAF));
        return TFirmaCAF::IdkDesconocido;
    }
    const QString da = SinBlancosEntreEtiquetas(BloqueDA);
    bool valida = false;
    try {
        valida = !da.isEmpty() && IsCp1252Representable(da) &&
                 llave.VerifySha1(EncodeCp1252(da), crypto::FromBase64(Frma.trimmed().toLatin1()));
    } catch (const Exception&) {
        // A FRMA that is not Base64 is a signature that does not verify.
        valida = false;
    }
    if (valida)
        return TFirmaCAF::Valida;
    Motivo = QStringLiteral("La autorización de folios (CAF) no fue emitida por el SII: su firma (FRMA) no se "
                            "verifica con la llave del SII de IDK %1.")
                 .arg(idk);
    return TFirmaCAF::Invalida;
}

// --- The reader -----------------------------------------------------------------------------------------------------

QString AgregarEncodingISO88591(const QString& Xml)
{
    if (!Xml.startsWith(Declaracion))
        return QStringLiteral("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>") + Xml;
    const int cierre = Xml.indexOf(u'>');
    if (cierre < 1)
        return Xml;
    QString s = Xml;
    s.insert(cierre - 1, QStringLiteral(" encoding=\"ISO-8859-1\""));
    return s;
}

QString MensajeReintentoEncoding()
{
    return QStringLiteral("Se agrega encoding=\"ISO-8859-1\" al XML y se vuelve a probar");
}

bool PuedeReintentarConEncoding(const QString& Xml)
{
    if (!Xml.startsWith(Declaracion))
        return true;
    const int cierre = Xml.indexOf(u'>');
    return cierre > 0 && !Xml.left(cierre).contains(QStringLiteral("encoding"));
}

bool TDTEFolio::loadSIIXml(const QString& Xml)
{
    // The text read last on this thread (each item of a batch loads its book's CAF, the same one): its values are
    // taken over, sharing their storage, instead of being read and held once more for every item.
    thread_local TDTEFolio ultimo;
    const std::shared_ptr<const TLlavesAutoridadCAF> llaves = FLlaves ? FLlaves : TLlavesAutoridadCAF::Instalacion();
    if (!Xml.isEmpty() && ultimo.FXML == Xml && ultimo.FLlaves == llaves) {
        *this = ultimo;
        FLlaves = llaves;
        return true;
    }
    FXML = Xml;

    bool reintento = false;
    xml::Document doc;
    try {
        doc = Leer(Xml);
    } catch (const xml::EXmlParseError&) {
        if (!PuedeReintentarConEncoding(Xml))
            throw;
        ManagedLog().Write(ltAudit, MensajeReintentoEncoding());
        reintento = true;
        doc = Leer(AgregarEncodingISO88591(Xml));
    }

    TDTEFolio n;  // filled apart and taken over whole, so a failure leaves this object as it was
    const xml::Element raiz = doc.Root();
    if (const xml::Element caf = raiz.FirstDescendant(QStringLiteral("CAF"))) {
        n.dato_version = caf.Attribute(QStringLiteral("version"));
        for (const xml::Element& hijo : caf.Children()) {
            const QString nombre = hijo.Name();
            if (nombre == u"DA") {
                n.bloqueDA = BloqueDA(Xml);
                for (const xml::Element& da : hijo.Children()) {
                    const QString d = da.Name();
                    if (d == u"RE") {
                        n.dato_RUT = da.Text();
                    } else if (d == u"RS") {
                        n.dato_razonSocial = TDTEXMLUtil::StringToXmlEscapedString(da.Text());
                    } else if (d == u"TD") {
                        n.dato_tipoDeDocumento = da.Text();
                    } else if (d == u"RNG") {
                        for (const xml::Element& r : da.Children()) {
                            if (r.Name() == u"D")
                                n.dato_rangoDeFoliosDesde = r.Text();
                            else if (r.Name() == u"H")
                                n.dato_rangoDeFoliosHasta = r.Text();
                        }
                    } else if (d == u"FA") {
                        n.dato_fecha = da.Text();
                    } else if (d == u"RSAPK") {
                        for (const xml::Element& k : da.Children()) {
                            if (k.Name() == u"M")
                                n.dato_llavePublicaModulo = k.Text();
                            else if (k.Name() == u"E")
                                n.dato_llavePublicaExponente = k.Text();
                        }
                    } else if (d == u"IDK") {
                        n.dato_identificadorLlavePublica = da.Text();
                    }
                }
            } else if (nombre == u"FRMA") {
                n.algoritmoFirma = hijo.Attribute(QStringLiteral("algoritmo"));
                n.firma = hijo.Text();
            }
        }
    }
    n.llavePrivada = raiz.FirstDescendant(QStringLiteral("RSASK")).Text();
    n.llavePublica = raiz.FirstDescendant(QStringLiteral("RSAPUBK")).Text();

    // The authority must vouch for the CAF before any folio of it is used.
    QString motivo;
    n.FFirmaCAF = VerificarFirmaCAF(n.bloqueDA, n.dato_identificadorLlavePublica, n.firma, *llaves, motivo);
    if (n.FFirmaCAF == TFirmaCAF::Invalida) {
        ManagedLog().Write(ltError, motivo);
        throw ECAFNoAutorizado(motivo);
    }
    if (n.FFirmaCAF == TFirmaCAF::IdkDesconocido)
        ManagedLog().Write(ltAudit, QStringLiteral("CAF de %1 tipo %2 sin verificar: %3")
                                        .arg(n.dato_RUT.trimmed(), n.dato_tipoDeDocumento.trimmed(), motivo));

    n.FXML = Xml;
    n.FSeAgregoEncoding = reintento;
    n.FLlaves = llaves;
    *this = std::move(n);
    // A text that needed the retry is read again each time, so that each load writes its audit line.
    if (!reintento)
        ultimo = *this;
    return true;
}
