#include "dte/model/uDTEFolio.h"

#include "dte/xml/uDTEXMLUtil.h"
#include "foundation/uQxWriteToLog.h"
#include "platform/rtl/Codecs.h"
#include "platform/xml/Dom.h"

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

}  // namespace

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
    if (!Xml.isEmpty() && ultimo.FXML == Xml) {
        *this = ultimo;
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

    n.FXML = FXML;
    n.FSeAgregoEncoding = reintento;
    *this = std::move(n);
    // A text that needed the retry is read again each time, so that each load writes its audit line.
    if (!reintento)
        ultimo = *this;
    return true;
}
