#include "dte/reception/uDTEMR_XMLReader.h"

#include "dte/model/uLimitesMontos.h"
#include "dte/xml/uDTESIIDocXMLUtils.h"
#include "foundation/uArchivoNuevo.h"
#include "foundation/uQxStrUtils.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/FloatFormat.h"
#include "platform/rtl/Strings.h"
#include "platform/xml/Dom.h"

#include <QFile>
#include <QRegularExpression>
#include <cerrno>

namespace {

const QString kNamespaceDTE = QStringLiteral("http://www.sii.cl/SiiDte");

// The text of the first child of that name; empty when there is none.
QString Texto(const xml::Element& e, const QString& nombre) { return e.FirstChild(nombre).Text().trimmed(); }

bool Tiene(const xml::Element& e, const QString& nombre) { return !e.FirstChild(nombre).IsNull(); }

int Entero(const xml::Element& e, const QString& nombre, int def = 0)
{
    return Tiene(e, nombre) ? StrToInt(Texto(e, nombre)) : def;
}

double Numero(const xml::Element& e, const QString& nombre)
{
    if (!Tiene(e, nombre))
        return 0;
    const QString t = Texto(e, nombre);
    bool ok = false;
    const double v = t.toDouble(&ok);
    if (!ok)
        throw EConvertError(QStringLiteral("'%1' no es un valor numérico válido").arg(t));
    return v;
}

// A document's total (MntTotal) in whole pesos, as written, up to the format's 18 digits; 0 when absent. `Documento`
// names the document answered ("T33F7") in the reason.
qint64 MontoTotal(const xml::Element& e, const QString& Documento)
{
    if (!Tiene(e, QStringLiteral("MntTotal")))
        return 0;
    QString t = Texto(e, QStringLiteral("MntTotal"));
    if (t.startsWith(u'+'))
        t.remove(0, 1);
    bool ok = false;
    const qint64 v = t.toLongLong(&ok);
    static const QRegularExpression digitos(QStringLiteral("^-?\\d+$"));
    if (!digitos.match(t).hasMatch())
        throw EConvertError(QStringLiteral("El monto total (MntTotal) del documento %1 en la respuesta, '%2', no es un "
                                           "monto en pesos.")
                                .arg(Documento, Texto(e, QStringLiteral("MntTotal"))));
    if (!ok || v > MontoMaximoFormato || v < -MontoMaximoFormato)
        throw EConvertError(QStringLiteral("El monto total (MntTotal) del documento %1 en la respuesta, %2, supera el "
                                           "máximo que admite el formato del SII, 999.999.999.999.999.999 (18 "
                                           "dígitos).")
                                .arg(Documento, t));
    return v;
}

// "T33F7": a document of an answer, as the reasons name it.
QString NombreDocumento(int Tipo, qint64 Folio) { return QStringLiteral("T%1F%2").arg(Tipo).arg(Folio); }

// "yyyy-mm-dd", optionally followed by "T" and "hh:nn:ss".
TDateTime Fecha(const xml::Element& e, const QString& nombre)
{
    if (!Tiene(e, nombre))
        return 0;
    const QString t = Texto(e, nombre);
    static const QRegularExpression re(QStringLiteral("^(\\d{4})-(\\d{2})-(\\d{2})(?:T(\\d{2}):(\\d{2}):(\\d{2}))?$"));
    const QRegularExpressionMatch m = re.match(t);
    TDateTime valor = 0;
    if (!m.hasMatch() ||
        !TryEncodeDateTime(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt(), m.captured(4).toInt(),
                           m.captured(5).toInt(), m.captured(6).toInt(), 0, valor))
        throw EConvertError(QStringLiteral("'%1' no es una fecha válida").arg(t));
    return valor;
}

// Every element of that name below the root, in document order.
void Recorrer(const xml::Element& e, const QString& nombre, QList<xml::Element>& salida)
{
    for (const xml::Element& hijo : e.Children()) {
        if (hijo.Name() == nombre)
            salida.append(hijo);
        else
            Recorrer(hijo, nombre, salida);
    }
}

QList<xml::Element> Todos(const xml::Element& raiz, const QString& nombre)
{
    QList<xml::Element> salida;
    Recorrer(raiz, nombre, salida);
    return salida;
}

QString RutNormalizado(const QString& rut) { return QuitarCerosIzquierda(rut.trimmed()).toUpper(); }

}  // namespace

bool ReciboEsDelDocumento(const QString& TipoDoc, qint64 Folio, const QString& RUTEmisor,
                          const TDTEMR_DocumentoRespondido& Documento)
{
    bool ok = false;
    const int tipo = TipoDoc.trimmed().toInt(&ok);
    return ok && tipo == Documento.TipoDTE && Folio == Documento.Folio && !RUTEmisor.trimmed().isEmpty() &&
           RutNormalizado(RUTEmisor) == RutNormalizado(Documento.RutEmisor);
}

TDTEMR_XMLReader::TDTEMR_XMLReader() : FPropio(std::make_unique<TDTEMensajeRespuesta>()), FModelo(FPropio.get()) {}

TDTEMR_XMLReader::TDTEMR_XMLReader(TDTEMensajeRespuesta* aModelo) : FModelo(aModelo) {}

TDTEMR_XMLReader::~TDTEMR_XMLReader() = default;

void TDTEMR_XMLReader::ReadXMLFromFile(const QString& aFileName, const QString& aArchivoEnviado)
{
    if (OnVerify) {
        QString mensaje;
        if (!OnVerify(aFileName, QStringLiteral("RespuestaDTE"), mensaje, kNamespaceDTE))
            throw Exception(mensaje);
    }
    QFile f(aFileName);
    if (!f.open(QIODevice::ReadOnly))
        throw EInOutError(
            QStringLiteral("No se puede leer el archivo %1: %2").arg(aFileName, MotivoFallaArchivo(f, errno)));
    const QByteArray bytes = f.read(TDTESIIDocXMLUtils::MaxBytesRecibido + 1);
    if (bytes.size() > TDTESIIDocXMLUtils::MaxBytesRecibido)
        throw EInOutError(QStringLiteral("El archivo %1 supera el tamaño máximo permitido.").arg(aFileName));
    ReadXMLFromBytes(bytes, aArchivoEnviado);
}

void TDTEMR_XMLReader::ReadXMLFromBytes(const QByteArray& aXML, const QString& aArchivoEnviado)
{
    const xml::Document doc = TDTESIIDocXMLUtils::ParseRecibido(aXML);
    FArchivoEnviado = aArchivoEnviado;
    const xml::Element raiz = doc.Root();
    TDTEMensajeRespuesta& m = *FModelo;

    // The first Caratula only.
    const xml::Element car = raiz.FirstDescendant(QStringLiteral("Caratula"));
    if (!car.IsNull()) {
        TDTEMR_Caratula& c = m.Caratula();
        c.RutResponde = Texto(car, QStringLiteral("RutResponde"));
        c.RutRecibe = Texto(car, QStringLiteral("RutRecibe"));
        c.IdRespuesta = Entero(car, QStringLiteral("IdRespuesta"));
        c.NroDetalles = Entero(car, QStringLiteral("NroDetalles"));
        c.NmbContacto = Texto(car, QStringLiteral("NmbContacto"));
        c.FonoContacto = Texto(car, QStringLiteral("FonoContacto"));
        c.MailContacto = Texto(car, QStringLiteral("MailContacto"));
        c.TmstFirmaResp = Fecha(car, QStringLiteral("TmstFirmaResp"));
    }

    for (const xml::Element& e : Todos(raiz, QStringLiteral("RecepcionEnvio"))) {
        TDTEMR_RecepEnvio* r = m.AddRecepcionEnvio();
        r->NmbEnvio = Texto(e, QStringLiteral("NmbEnvio"));
        r->FchRecep = Fecha(e, QStringLiteral("FchRecep"));
        r->CodEnvio = Entero(e, QStringLiteral("CodEnvio"));
        r->EnvioDTEID = Texto(e, QStringLiteral("EnvioDTEID"));
        r->Digest = Texto(e, QStringLiteral("Digest"));
        r->RutEmisor = Texto(e, QStringLiteral("RutEmisor"));
        r->RutReceptor = Texto(e, QStringLiteral("RutReceptor"));
        r->EstadoRecepEnv = IntToEstadoRecepEnv(Entero(e, QStringLiteral("EstadoRecepEnv"), 99));
        r->RecepEnvGlosa = Texto(e, QStringLiteral("RecepEnvGlosa"));
        r->NroDTE = Entero(e, QStringLiteral("NroDTE"));
        for (const xml::Element& d : e.Children(QStringLiteral("RecepcionDTE"))) {
            TDTEMR_RecepcionDTE* rd = r->AddRecepcionDTE();
            rd->TipoDTE = IntToTipoDTE(Entero(d, QStringLiteral("TipoDTE")));
            rd->Folio = Numero(d, QStringLiteral("Folio"));
            rd->FchEmis = Fecha(d, QStringLiteral("FchEmis"));
            rd->RUTEmisor = Texto(d, QStringLiteral("RUTEmisor"));
            rd->RUTRecep = Texto(d, QStringLiteral("RUTRecep"));
            rd->MntTotal = MontoTotal(d, NombreDocumento(rd->TipoDTE, qint64(rd->Folio)));
            rd->EstadoRecepDTE = IntToEstadoRecepDTE(Entero(d, QStringLiteral("EstadoRecepDTE"), 99));
            rd->RecepDTEGlosa = Texto(d, QStringLiteral("RecepDTEGlosa"));
        }
    }

    for (const xml::Element& e : Todos(raiz, QStringLiteral("ResultadoDTE"))) {
        TDTEMR_ResultadoDTE* r = m.AddResultadoDTE();
        r->TipoDTE = IntToTipoDTE(Entero(e, QStringLiteral("TipoDTE")));
        r->Folio = Entero(e, QStringLiteral("Folio"));
        r->FchEmis = Fecha(e, QStringLiteral("FchEmis"));
        r->RUTEmisor = Texto(e, QStringLiteral("RUTEmisor"));
        r->RUTRecep = Texto(e, QStringLiteral("RUTRecep"));
        r->MntTotal = MontoTotal(e, NombreDocumento(r->TipoDTE, r->Folio));
        r->CodEnvio = Texto(e, QStringLiteral("CodEnvio"));
        r->EstadoDTE = IntToEstadoDTE(Entero(e, QStringLiteral("EstadoDTE"), 2));
        r->EstadoDTEGlosa = Texto(e, QStringLiteral("EstadoDTEGlosa"));
        r->CodRchDsc = Entero(e, QStringLiteral("CodRchDsc"));
    }

    for (const xml::Element& e : Todos(raiz, QStringLiteral("DocumentoRecibo"))) {
        TDTEMR_RecepEnvio* r = m.AddRecepcionEnvio();
        r->FchRecep = Fecha(e, QStringLiteral("TmstFirmaRecibo"));
        r->Folio = Entero(e, QStringLiteral("Folio"));
        r->TipoDTE = Texto(e, QStringLiteral("TipoDoc"));
        r->RecepEnvGlosa = Texto(e, QStringLiteral("Recinto"));
        r->RutEmisor = Texto(e, QStringLiteral("RUTEmisor"));
        r->RutReceptor = Texto(e, QStringLiteral("RUTRecep"));
        r->EstadoRecepEnv = ereReciboMercaderias;
        // A receipt answers its own document only: one message may hold the receipts of several documents.
        if (FDocumento && ReciboEsDelDocumento(r->TipoDTE, r->Folio, r->RutEmisor, *FDocumento))
            r->NmbEnvio = aArchivoEnviado;
    }
}
