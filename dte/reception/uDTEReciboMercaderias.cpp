/*
 * Builds the goods-receipt envelope as text from the inside out: each receipt, then the cover,
 * then the set that holds both, then the root element with its namespaces. With a signer assigned,
 * each receipt goes through a file to be signed and its signed text is what the set takes in, so
 * the envelope's signature is made last, over receipts already signed. The sections share one
 * attribute list, which each clears and refills just before building an element; attributes a
 * caller put there are lost on the first build.
 */
#include "dte/reception/uDTEReciboMercaderias.h"

#include "dte/reception/uDTEMR_XMLWriter.h"
#include "dte/xml/uDTEXMLUtil.h"
#include "foundation/uArchivoNuevo.h"
#include "foundation/uCarpetaTemporal.h"

#include "platform/rtl/Codecs.h"
#include "platform/rtl/Exceptions.h"

#include <QDir>
#include <QFile>
#include <cerrno>

namespace {

const QString EspacioDTE = QStringLiteral("http://www.sii.cl/SiiDte");
const QString EspacioXsi = QStringLiteral("http://www.w3.org/2001/XMLSchema-instance");
const QByteArray Declaracion = QByteArrayLiteral("<?xml version=\"1.0\" encoding=\"ISO-8859-1\" ?>\r\n");

QString Alfa(const QString& tag, const QString& valor, int largo)
{
    return XMLElement(tag, TAlfa::ToString(valor, largo));
}

// With `noZero` left at true a zero comes out empty, and so the element is left out: a folio of 0
// gives no Folio.
QString Num(const QString& tag, const Variant& valor, int largo, bool noZero = true)
{
    return XMLElement(tag, TNum::ToString(valor, largo, noZero));
}

}  // namespace

QString IDDocumentoRecibo(const TDTEREME_DocumentoRecibo& Recibo)
{
    return QStringLiteral("T") + TNum::ToString(Recibo.TipoDoc, 3, true) + QStringLiteral("F") +
           TNum::ToString(Recibo.Folio, 10, true);
}

TDTEReciboMercaderias_XMLWriter::TDTEReciboMercaderias_XMLWriter(TDTEReciboMercaderias* DTEReciboMercaderias)
    : FDTEReciboMercaderias(DTEReciboMercaderias)
{}

QString TDTEReciboMercaderias_XMLWriter::SectionRecibo(const TDTEREME_DocumentoRecibo& r)
{
    // The concatenation fixes the order of the elements. MntTotal goes through QString::number and
    // not Num, so 0 is written as "0". The stamp is taken here, so building the same receipt twice
    // can give two different texts.
    const QString hijos =
        Num(QStringLiteral("TipoDoc"), static_cast<int>(r.TipoDoc), 3) + Num(QStringLiteral("Folio"), r.Folio, 10) +
        XMLElement(QStringLiteral("FchEmis"), XMLDateToStr(r.FchEmis)) +
        Alfa(QStringLiteral("RUTEmisor"), r.RUTEmisor, 10) + Alfa(QStringLiteral("RUTRecep"), r.RUTRecep, 10) +
        XMLElement(QStringLiteral("MntTotal"), QString::number(r.MntTotal)) +
        Alfa(QStringLiteral("Recinto"), r.Recinto, 80) + Alfa(QStringLiteral("RutFirma"), r.RutFirma, 10) +
        Alfa(QStringLiteral("Declaracion"), r.Declaracion, 256) +
        XMLElement(QStringLiteral("TmstFirmaRecibo"), XMLDateTimeToStr(Now()));
    FAttributes.ClearAll();
    FAttributes.Add(QStringLiteral("ID"), IDDocumentoRecibo(r));
    const QString documento = XMLElement(QStringLiteral("DocumentoRecibo"), hijos, &FAttributes);
    // Without this second clearing the ID of DocumentoRecibo would be repeated on Recibo.
    FAttributes.ClearAll();
    FAttributes.Add(QStringLiteral("version"), QStringLiteral("1.0"));
    const QString recibo = XMLElement(QStringLiteral("Recibo"), documento, &FAttributes);
    if (!OnSign)
        return recibo;

    // Signed alone, before the next one is built, in a folder of its own that nobody else can open.
    const TCarpetaPrivada carpeta(QString::fromLatin1(CarpetasPrivadas::Recibo));
    if (!carpeta.Valida())
        throw EInOutError(QStringLiteral("No se pudo crear una carpeta temporal para firmar el recibo: %1")
                              .arg(MotivoFallaSistema(carpeta.Error(), QString())));
    // One fixed name serves every receipt because each call makes its own folder. The folder lasts
    // only as long as `carpeta`, so the signed text has to be read before returning.
    const QString firmado = carpeta.Archivo(QStringLiteral("DocRbo.xml"));
    // The node is fixed here; FNodeToSign applies to the envelope's signature only.
    FirmarPorArchivoTemporal(OnSign, firmado, TextoXMLEnLatin1(recibo), QStringLiteral("DocumentoRecibo"));
    // Read as ISO-8859-1, the encoding it was written in, so that encoding the envelope later
    // gives back the characters the signature covers.
    return DecodeLatin1(LeerArchivoXML(firmado));
}

QString TDTEReciboMercaderias_XMLWriter::SectionCaratula()
{
    const TDTEREME_Caratula& c = FDTEReciboMercaderias->Caratula();
    const QString hijos = Alfa(QStringLiteral("RutResponde"), c.RutResponde, 10) +
                          Alfa(QStringLiteral("RutRecibe"), c.RutRecibe, 10) +
                          Alfa(QStringLiteral("NmbContacto"), c.NmbContacto, 40) +
                          Alfa(QStringLiteral("FonoContacto"), c.FonoContacto, 40) +
                          Alfa(QStringLiteral("MailContacto"), c.MailContacto, 80) +
                          XMLElement(QStringLiteral("TmstFirmaEnv"), XMLDateTimeToStr(Now()));
    FAttributes.ClearAll();
    FAttributes.Add(QStringLiteral("version"), QStringLiteral("1.0"));
    return XMLElement(QStringLiteral("Caratula"), hijos, &FAttributes);
}

QString TDTEReciboMercaderias_XMLWriter::SectionSetRecibos()
{
    QString recibos;
    for (const TDTEREME_DocumentoRecibo* r : FDTEReciboMercaderias->Recibo())
        recibos += SectionRecibo(*r);
    const QString hijos = SectionCaratula() + recibos;  // the envelope's stamp comes after every Recibo's
    // Filled only now, since the cover and the receipts have overwritten the same list. With no
    // receipts the set holds the cover alone.
    FAttributes.ClearAll();
    FAttributes.Add(QStringLiteral("ID"), FIDRecibo);
    return XMLElement(QStringLiteral("SetRecibos"), hijos, &FAttributes);
}

QString TDTEReciboMercaderias_XMLWriter::ReciboMercaderias()
{
    // Characters outside ISO-8859-1 in its values are replaced by the one rule and logged once for the envelope.
    const TAmbitoIso88591 ambito(QStringLiteral("Recibos %1").arg(FIDRecibo));
    const QString set = SectionSetRecibos();
    FAttributes.ClearAll();
    FAttributes.Add(QStringLiteral("xmlns"), EspacioDTE);
    FAttributes.Add(QStringLiteral("xmlns:xsi"), EspacioXsi);
    // The value is a pair: the namespace, a blank and the schema's file name.
    FAttributes.Add(QStringLiteral("xsi:schemaLocation"), EspacioDTE + QStringLiteral(" EnvioRecibos_v10.xsd"));
    FAttributes.Add(QStringLiteral("version"), QStringLiteral("1.0"));
    return XMLElement(QStringLiteral("EnvioRecibos"), set, &FAttributes);
}

void TDTEReciboMercaderias_XMLWriter::WriteXMLToFile(const QString& aFileName)
{
    // Each receipt is signed during this call, so one that fails raises before aFileName is
    // touched.
    const QByteArray texto = TextoXMLEnLatin1(ReciboMercaderias());
    if (!OnSign) {
        EscribirArchivoXML(aFileName, texto);
        return;
    }
    FirmarPorArchivoTemporal(OnSign, aFileName, texto, FNodeToSign);
    // The signed file is read whole before it is replaced. The declaration stands before the root
    // element, outside the signed node, so the signature still holds.
    EscribirArchivoXML(aFileName, Declaracion + LeerArchivoXML(aFileName));
}
