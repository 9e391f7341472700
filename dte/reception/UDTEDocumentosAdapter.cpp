#include "dte/reception/UDTEDocumentosAdapter.h"

#include <cctype>

#include "dte/signature/uDTESign.h"
#include "dte/xml/uDTESIIDocXMLUtils.h"
#include "dte/xml/uDTEXMLUtil.h"

#include "platform/rtl/Codecs.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Strings.h"

#include <limits>

namespace {

// --- Field conversions ----------------------------------------------------------------------------------------------

// A whole number that fits the model's field; anything else is a conversion error (never a silent truncation).
template <class T> T Entero(const QString& texto)
{
    const qint64 v = StrToInt64(texto);
    if (v < std::numeric_limits<T>::min() || v > std::numeric_limits<T>::max())
        throw EConvertError(QStringLiteral("'%1' no es un valor entero válido").arg(texto));
    return static_cast<T>(v);
}

#define TEXTO(m) [](auto& r, const QString& t) { r.m = t; }
#define ENTERO(m) [](auto& r, const QString& t) { r.m = Entero<decltype(r.m)>(t); }
#define NUMERO(m) [](auto& r, const QString& t) { r.m = TDTEXMLUtil::XmlStringToExtended(t); }
#define FECHA(m) [](auto& r, const QString& t) { r.m = TDTEXMLUtil::XmlStringToDateTime(t); }

enum class Caja { Mayusculas, Minusculas };

template <class R> struct Campo {
    const char* nombre;  // as compared, in the case of `caja`
    Caja caja;
    void (*asignar)(R&, const QString&);
};

const Campo<TIdDoc> CamposIdDoc[] = {
    {"TIPODTE", Caja::Mayusculas, ENTERO(tipoDTE)},
    {"FOLIO", Caja::Mayusculas, ENTERO(folio)},
    {"FCHEMIS", Caja::Mayusculas, FECHA(fchEmis)},
    {"INDNOREBAJA", Caja::Mayusculas, NUMERO(indNoRebaja)},
    {"tipodespacho", Caja::Minusculas, ENTERO(tipoDespacho)},
    {"indtraslado", Caja::Minusculas, ENTERO(indTraslado)},
    {"tipoimpresion", Caja::Minusculas, TEXTO(tipoImpresion)},
    {"indservicio", Caja::Minusculas, ENTERO(IndServicio)},
    {"mntbruto", Caja::Minusculas, ENTERO(mntBruto)},
    {"fmapago", Caja::Minusculas, ENTERO(fmaPago)},
    {"fmapagexp", Caja::Minusculas, ENTERO(fmaPagExp)},
    {"fchcancel", Caja::Minusculas, FECHA(fchCancel)},
    {"mntcancel", Caja::Minusculas, NUMERO(mntCancel)},
    {"saldoinsol", Caja::Minusculas, NUMERO(saldoInsol)},
    {"periododesde", Caja::Minusculas, FECHA(periodoDesde)},
    {"periodohasta", Caja::Minusculas, FECHA(periodoHasta)},
    {"mediopago", Caja::Minusculas, TEXTO(medioPago)},
    {"tipoctapago", Caja::Minusculas, TEXTO(tipoCtaPago)},
    {"numctapago", Caja::Minusculas, TEXTO(numCtaPago)},
    {"bcopago", Caja::Minusculas, TEXTO(bcoPago)},
    {"termpagocdg", Caja::Minusculas, TEXTO(termPagoCdg)},
    {"termpagoglosa", Caja::Minusculas, TEXTO(termPagoGlosa)},
    {"termpagodias", Caja::Minusculas, TEXTO(termPagoDias)},
    {"fchvenc", Caja::Minusculas, FECHA(fchVenc)},
};

const Campo<TEmisor> CamposEmisor[] = {
    {"rutemisor", Caja::Minusculas, TEXTO(rutEmisor)},
    {"rznsoc", Caja::Minusculas, TEXTO(rznSoc)},
    {"rznsocemisor", Caja::Minusculas, TEXTO(rznSocEmisor)},
    {"giroemis", Caja::Minusculas, TEXTO(giroEmis)},
    {"telefono", Caja::Minusculas, TEXTO(telefono)},
    {"correoemisor", Caja::Minusculas, TEXTO(correoEmisor)},
    {"acteco", Caja::Minusculas, NUMERO(acteco)},  // repeated: the last one stays
    {"cdgtraslado", Caja::Minusculas, ENTERO(cdgTraslado)},
    {"folioaut", Caja::Minusculas, NUMERO(folioAut)},
    {"fchaut", Caja::Minusculas, FECHA(fchAut)},
    {"sucursal", Caja::Minusculas, TEXTO(sucursal)},
    {"cdgsiisucur", Caja::Minusculas, NUMERO(cdgSIISucur)},
    {"codadicsucur", Caja::Minusculas, TEXTO(codAdicSucur)},
    {"dirorigen", Caja::Minusculas, TEXTO(dirOrigen)},
    {"cmnaorigen", Caja::Minusculas, TEXTO(cmnaOrigen)},
    {"ciudadorigen", Caja::Minusculas, TEXTO(ciudadOrigen)},
    {"cdgvendedor", Caja::Minusculas, TEXTO(cdgVendedor)},
    {"idadicemisor", Caja::Minusculas, TEXTO(idAdicEmisor)},
};

const Campo<TReceptor> CamposReceptor[] = {
    {"rutrecep", Caja::Minusculas, TEXTO(rutRecep)},         {"cdgintrecep", Caja::Minusculas, TEXTO(cdgIntRecep)},
    {"rznsocrecep", Caja::Minusculas, TEXTO(rznSocRecep)},   {"numid", Caja::Minusculas, TEXTO(numId)},
    {"nacionalidad", Caja::Minusculas, TEXTO(nacionalidad)}, {"idadicrecep", Caja::Minusculas, TEXTO(idAdicRecep)},
    {"girorecep", Caja::Minusculas, TEXTO(giroRecep)},       {"contacto", Caja::Minusculas, TEXTO(contacto)},
    {"correorecep", Caja::Minusculas, TEXTO(correoRecep)},   {"dirrecep", Caja::Minusculas, TEXTO(dirRecep)},
    {"cmnarecep", Caja::Minusculas, TEXTO(cmnaRecep)},       {"ciudadrecep", Caja::Minusculas, TEXTO(ciudadRecep)},
    {"dirpostal", Caja::Minusculas, TEXTO(dirPostal)},       {"cmnapostal", Caja::Minusculas, TEXTO(cmnaPostal)},
    {"ciudadpostal", Caja::Minusculas, TEXTO(ciudadPostal)},
};

const Campo<TTotales> CamposTotales[] = {
    {"tipomoneda", Caja::Minusculas, TEXTO(tipoMoneda)},
    {"mntneto", Caja::Minusculas, NUMERO(mntNeto)},
    {"mntexe", Caja::Minusculas, NUMERO(mntExe)},
    {"mntbase", Caja::Minusculas, NUMERO(mntBase)},
    {"mntmargencom", Caja::Minusculas, NUMERO(mntMargenCom)},
    {"tasaiva", Caja::Minusculas, NUMERO(tasaIva)},
    {"iva", Caja::Minusculas, NUMERO(iva)},
    {"ivaprop", Caja::Minusculas, NUMERO(ivaProp)},
    {"ivaterc", Caja::Minusculas, NUMERO(ivaTerc)},
    {"ivanoret", Caja::Minusculas, NUMERO(ivaNoRet)},
    {"credec", Caja::Minusculas, NUMERO(credEC)},
    {"grntdep", Caja::Minusculas, NUMERO(grntDep)},
    {"valcomneto", Caja::Minusculas, NUMERO(valComNeto)},
    {"valcomexe", Caja::Minusculas, NUMERO(valComExe)},
    {"valcomiva", Caja::Minusculas, NUMERO(valComIva)},
    {"mnttotal", Caja::Minusculas, NUMERO(mntTotal)},
    {"montonf", Caja::Minusculas, NUMERO(montoNF)},
    {"montoperiodo", Caja::Minusculas, NUMERO(montoPeriodo)},
    {"saldoanterior", Caja::Minusculas, NUMERO(saldoAnterior)},
    {"vlrpagar", Caja::Minusculas, NUMERO(vlrPagar)},
};

// Totales/ImptoReten, one per additional tax or retention.
const Campo<TImpuestoAdicionalyRetencion> CamposImpuesto[] = {
    {"tipoimp", Caja::Minusculas, TEXTO(tipoImp)},
    {"tasaimp", Caja::Minusculas, NUMERO(tasaImp)},
    {"montoimp", Caja::Minusculas, NUMERO(montoImp)},
};

// Totales/Comisiones: the commissions' net, exempt and VAT amounts.
const Campo<TTotales> CamposComisiones[] = {
    {"valcomneto", Caja::Minusculas, NUMERO(valComNeto)},
    {"valcomexe", Caja::Minusculas, NUMERO(valComExe)},
    {"valcomiva", Caja::Minusculas, NUMERO(valComIva)},
};

const Campo<TDetalle> CamposDetalle[] = {
    {"nrolindet", Caja::Minusculas, ENTERO(nroLinDet)},
    {"tpodocliq", Caja::Minusculas, TEXTO(tpoDocLiq)},
    {"indexe", Caja::Minusculas, ENTERO(indExe)},
    {"nmbitem", Caja::Minusculas, TEXTO(nmbItem)},
    {"dscitem", Caja::Minusculas, TEXTO(dscItem)},
    {"qtyref", Caja::Minusculas, NUMERO(qtyRef)},
    {"unmdref", Caja::Minusculas, TEXTO(unmdRef)},
    {"prcref", Caja::Minusculas, NUMERO(prcRef)},
    {"qtyitem", Caja::Minusculas, NUMERO(qtyItem)},
    {"fechelabor", Caja::Minusculas, FECHA(fechElabor)},
    {"fechvencim", Caja::Minusculas, FECHA(fechVencim)},
    {"unmditem", Caja::Minusculas, TEXTO(unmdItem)},
    {"prcitem", Caja::Minusculas, NUMERO(prcItem)},
    {"descuentopct", Caja::Minusculas, NUMERO(descuentoPct)},
    {"descuentomonto", Caja::Minusculas, NUMERO(descuentoMonto)},
    {"recargopct", Caja::Minusculas, NUMERO(recargoPct)},
    {"recargomonto", Caja::Minusculas, NUMERO(recargoMonto)},
    {"montoitem", Caja::Minusculas, NUMERO(montoItem)},
};

#undef TEXTO
#undef ENTERO
#undef NUMERO
#undef FECHA

// Reads each child of `seccion` into `registro` through the table; unmatched children are ignored. A conversion
// error names the element and the document.
template <class R, size_t N>
void LeerCampos(const xml::Element& seccion, R& registro, const Campo<R> (&campos)[N], const QString& documento)
{
    for (xml::Element hijo = seccion.FirstChild(); hijo; hijo = hijo.NextSibling()) {
        const QString nombre = hijo.Name();
        const QString mayus = UpperCase(nombre);
        const QString minus = LowerCase(nombre);
        for (const Campo<R>& c : campos) {
            if ((c.caja == Caja::Mayusculas ? mayus : minus) != QLatin1String(c.nombre))
                continue;
            try {
                c.asignar(registro, hijo.Text());
            } catch (const EConvertError& e) {
                throw EConvertError(
                    QStringLiteral("%1 (elemento %2 del documento %3)").arg(e.Message(), nombre, documento));
            }
            break;
        }
    }
}

// The first child element named as written, else in upper case, else in lower case.
xml::Element BuscarSeccion(const xml::Element& padre, const QString& nombre)
{
    for (const QString& n : {nombre, UpperCase(nombre), LowerCase(nombre)}) {
        if (xml::Element e = padre.FirstChild(n))
            return e;
    }
    return xml::Element();
}

void LlenarDocumento(TDocumento& doc, const xml::Element& documento)
{
    QString texto;
    TDTESIIDocXMLUtils::GetdomNodeAsXML(documento, texto);
    doc.xmlDTE = texto;
    doc.id = documento.Attribute(QStringLiteral("ID"));
    const QString nombre = doc.id.isEmpty() ? QStringLiteral("sin ID") : doc.id;

    if (const xml::Element encabezado = BuscarSeccion(documento, QStringLiteral("Encabezado"))) {
        TCabecera& cab = doc.cabecera;
        if (const xml::Element s = BuscarSeccion(encabezado, QStringLiteral("IdDoc")))
            LeerCampos(s, cab.idDoc, CamposIdDoc, nombre);
        if (const xml::Element s = BuscarSeccion(encabezado, QStringLiteral("Emisor")))
            LeerCampos(s, cab.emisor, CamposEmisor, nombre);
        if (const xml::Element s = BuscarSeccion(encabezado, QStringLiteral("Receptor")))
            LeerCampos(s, cab.receptor, CamposReceptor, nombre);
        if (const xml::Element s = BuscarSeccion(encabezado, QStringLiteral("Totales"))) {
            LeerCampos(s, cab.totales, CamposTotales, nombre);
            for (xml::Element i = BuscarSeccion(s, QStringLiteral("ImptoReten")); i;
                 i = i.NextSibling(QStringLiteral("ImptoReten"))) {
                TImpuestoAdicionalyRetencion* imp =
                    cab.totales.impuestosAdicionalesYRetenciones.AddImpuestoAdicionalyRetencion();
                if (!imp)
                    throw ELimiteExcedido(QStringLiteral("El documento recibido %1 tiene más de %2 impuestos "
                                                         "adicionales o retenciones, que el formato del SII no admite.")
                                              .arg(nombre)
                                              .arg(TImpuestosAdicionalesYRetenciones::Maximo));
                LeerCampos(i, *imp, CamposImpuesto, nombre);
            }
            if (const xml::Element c = BuscarSeccion(s, QStringLiteral("Comisiones")))
                LeerCampos(c, cab.totales, CamposComisiones, nombre);
        }
    }

    for (xml::Element d = BuscarSeccion(documento, QStringLiteral("Detalle")); d;
         d = d.NextSibling(QStringLiteral("Detalle"))) {
        TDetalle* linea = doc.detalles.AddDetalle();
        if (!linea)
            throw ELimiteExcedido(QStringLiteral("El documento recibido %1 tiene más de %2 líneas de detalle, que el "
                                                 "formato del SII no admite.")
                                      .arg(nombre)
                                      .arg(TDetalles::Maximo));
        LeerCampos(d, *linea, CamposDetalle, nombre);
    }
}

}  // namespace

bool TDTEDocumentosAdapter::Fill(TDocumentos& Docs, const QString& XML)
{
    FBufferSize = static_cast<int>(qMin<qint64>(2 * qint64(XML.size()), std::numeric_limits<int>::max()));
    FDoc = xml::Document();
    // Text read in the ANSI code page gives back its original bytes; text that the code page cannot hold was
    // decoded some other way and is parsed as the Unicode text it is.
    if (IsCp1252Representable(XML))
        FDoc = TDTESIIDocXMLUtils::ParseRecibido(EncodeCp1252(XML));
    else
        FDoc = TDTESIIDocXMLUtils::ParseRecibido(XML.toUtf8(), QByteArrayLiteral("UTF-8"));
    return FillDocument(Docs, FDoc.Root());
}

void VerificarCantidadDocumentos(const QByteArray& XML)
{
    // Counted on the bytes, before any tree is built: an envelope of a hundred thousand empty documents is refused
    // without the memory its tree and model would take. Opening tags only: "<DTE" or "<prefix:DTE" followed by a
    // blank or ">". A comment could hold the same text: the margin covers it.
    const auto esFin = [](char c) { return c == '>' || c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    qint64 dtes = 0;
    for (qsizetype i = XML.indexOf("DTE"); i > 0; i = XML.indexOf("DTE", i + 3)) {
        if (i + 3 >= XML.size() || !esFin(XML.at(i + 3)))
            continue;
        const char antes = XML.at(i - 1);
        bool abre = antes == '<';
        if (antes == ':') {
            // "<prefix:DTE": the "<" within a short prefix, and not a closing "</".
            for (qsizetype j = i - 2; j >= 0 && j >= i - 40; --j) {
                const char c = XML.at(j);
                if (c == '<') {
                    abre = j + 1 < i && XML.at(j + 1) != '/';
                    break;
                }
                if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-' || c == '.'))
                    break;
            }
        }
        if (abre)
            ++dtes;
    }
    if (dtes > MaximoDocumentosEnvioDTE + 100)
        throw Exception(QStringLiteral("El envío trae %1 documentos; el máximo que admite el SII en un envío es %2.")
                            .arg(dtes)
                            .arg(MaximoDocumentosEnvioDTE));
}

bool TDTEDocumentosAdapter::FillBytes(TDocumentos& Docs, const QByteArray& XML, const QByteArray& Encoding)
{
    FBufferSize = static_cast<int>(qMin<qint64>(2 * qint64(XML.size()), std::numeric_limits<int>::max()));
    VerificarCantidadDocumentos(XML);
    FDoc = xml::Document();
    FDoc = TDTESIIDocXMLUtils::ParseRecibido(XML, Encoding);
    return FillDocument(Docs, FDoc.Root());
}

bool TDTEDocumentosAdapter::FillArbol(TDocumentos& Docs, const xml::Element& Raiz)
{
    FDoc = xml::Document();
    return FillDocument(Docs, Raiz);
}

bool TDTEDocumentosAdapter::FillDocument(TDocumentos& Docs, const xml::Element& raiz)
{
    // Only what the envelope signature covers is read: the root's SetDTE the signature references (the first one
    // when none matches), its cover and the Documento of each of its DTEs. A Documento anywhere else in the file
    // (after the signature, in a second SetDTE, wrapped inside another element) is no part of the envelope and is
    // never read.
    const xml::Element set = SetDTEFirmado(raiz);
    if (set)
        Docs.setIDCaratula = set.Attribute(QStringLiteral("ID"));

    const QList<xml::Element> caratulas = set.Children(QStringLiteral("Caratula"));
    if (caratulas.size() == 1) {
        for (xml::Element hijo = caratulas.first().FirstChild(); hijo; hijo = hijo.NextSibling()) {
            const QString n = LowerCase(hijo.Name());
            if (n == QLatin1String("rutemisor"))
                Docs.rutEmisorCaratula = hijo.Text();
            else if (n == QLatin1String("rutreceptor"))
                Docs.rutDestinoCaratula = hijo.Text();
        }
    }

    // The digest of the envelope's own signature (the root's Signature), never a DTE's; an unsigned envelope has
    // none.
    const xml::Element digest = raiz.FirstChild(QStringLiteral("Signature"))
                                    .FirstChild(QStringLiteral("SignedInfo"))
                                    .FirstChild(QStringLiteral("Reference"))
                                    .FirstChild(QStringLiteral("DigestValue"));
    if (digest)
        Docs.Digest = digest.Text().trimmed();

    // No more documents than the authority takes in one envelope: a supplier's file cannot make us build an
    // unbounded model (the receipt envelope's schema allows 500, the authority takes 2,000 DTEs per envelope).
    const QList<xml::Element> dtes = set.Children(QStringLiteral("DTE"));
    const bool boletas = raiz.Name().endsWith(QLatin1String("EnvioBOLETA"));
    const int maximo = boletas ? MaximoDocumentosEnvioBoleta : MaximoDocumentosEnvioDTE;
    if (dtes.size() > maximo)
        throw Exception(QStringLiteral("El envío trae %1 documentos; el máximo que admite el SII en un envío es %2.")
                            .arg(dtes.size())
                            .arg(maximo));

    // A document that cannot be read is taken out again; the ones before it stay.
    // A DTE holds one document: a second Documento wrapped into it is not read. A settlement invoice (Liquidacion)
    // or an export document (Exportaciones) is not read either: the answer to its issuer cannot name its type, and
    // the reception (RecibirEnvioProveedor) refuses it with its own line.
    for (const xml::Element& dte : dtes) {
        if (const xml::Element d = dte.FirstChild(QStringLiteral("Documento")))
            Docs.AgregarDocumento([&d](TDocumento& doc) { LlenarDocumento(doc, d); });
    }
    return true;
}
