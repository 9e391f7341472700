#include "dte/reception/uDTEMR_XMLWriter.h"
#include "foundation/uArchivoNuevo.h"
#include "foundation/uArchivoTemporal.h"

#include "dte/xml/uDTEXMLUtil.h"
#include "platform/rtl/Exceptions.h"

#include <cerrno>

#include <QFile>
#include <QSaveFile>
#include <QStringList>

namespace {

const QString EspacioDTE = QStringLiteral("http://www.sii.cl/SiiDte");
const QString EspacioXsi = QStringLiteral("http://www.w3.org/2001/XMLSchema-instance");

QString Alfa(const QString& tag, const QString& valor, int largo)
{
    return XMLElement(tag, TAlfa::ToString(valor, largo));
}

QString Num(const QString& tag, const Variant& valor, int largo, bool noZero = true)
{
    return XMLElement(tag, TNum::ToString(valor, largo, noZero));
}

}  // namespace

void EscribirArchivoXML(const QString& aFileName, const QByteArray& Bytes, bool Nuevo)
{
    if (Nuevo) {
        QFile f(aFileName);
        errno = 0;
        if (!f.open(QIODevice::WriteOnly | QIODevice::NewOnly) || f.write(Bytes) != Bytes.size() || !f.flush()) {
            const int codigo = errno;
            throw EInOutError(
                QStringLiteral("No se pudo escribir el archivo %1: %2").arg(aFileName, MotivoFallaArchivo(f, codigo)));
        }
        return;
    }
    QSaveFile f(aFileName);
    errno = 0;
    if (!f.open(QIODevice::WriteOnly) || f.write(Bytes) != Bytes.size() || !f.flush() || !f.commit()) {
        const int codigo = errno;
        throw EInOutError(
            QStringLiteral("No se pudo escribir el archivo %1: %2").arg(aFileName, MotivoFallaArchivo(f, codigo)));
    }
}

QByteArray LeerArchivoXML(const QString& aFileName)
{
    QFile f(aFileName);
    if (!f.open(QIODevice::ReadOnly))
        throw EInOutError(
            QStringLiteral("No se pudo leer el archivo %1: %2").arg(aFileName, MotivoFallaArchivo(f, errno)));
    return f.readAll();
}

TDTEMR_XMLWriter::TDTEMR_XMLWriter(TDTEMensajeRespuesta* DTEMensajeRespuesta)
    : FDTEMensajeRespuesta(DTEMensajeRespuesta)
{}

QString TDTEMR_XMLWriter::SectionCaratula()
{
    const TDTEMR_Caratula& c = FDTEMensajeRespuesta->Caratula();
    const QString hijos =
        Alfa(QStringLiteral("RutResponde"), c.RutResponde, 10) + Alfa(QStringLiteral("RutRecibe"), c.RutRecibe, 10) +
        Num(QStringLiteral("IdRespuesta"), c.IdRespuesta, 10) + Num(QStringLiteral("NroDetalles"), c.NroDetalles, 4) +
        Alfa(QStringLiteral("NmbContacto"), c.NmbContacto, 40) +
        Alfa(QStringLiteral("FonoContacto"), c.FonoContacto, 40) +
        Alfa(QStringLiteral("MailContacto"), c.MailContacto, 80) +
        XMLElement(QStringLiteral("TmstFirmaResp"), XMLDateTimeToStr(c.TmstFirmaResp));
    FAttributes.ClearAll();
    FAttributes.Add(QStringLiteral("version"), QStringLiteral("1.0"));
    return XMLElement(QStringLiteral("Caratula"), hijos, &FAttributes);
}

QString TDTEMR_XMLWriter::SectionRecepcionDTE(const TDTEMR_RecepcionDTE& r)
{
    const QString hijos =
        XMLElementInt(QStringLiteral("TipoDTE"), r.TipoDTE) + Num(QStringLiteral("Folio"), r.Folio, 10) +
        XMLElement(QStringLiteral("FchEmis"), XMLDateToStr(r.FchEmis)) +
        Alfa(QStringLiteral("RUTEmisor"), r.RUTEmisor, 10) + Alfa(QStringLiteral("RUTRecep"), r.RUTRecep, 10) +
        XMLElement(QStringLiteral("MntTotal"), QString::number(r.MntTotal)) +
        XMLElementInt(QStringLiteral("EstadoRecepDTE"), r.EstadoRecepDTE) +
        Alfa(QStringLiteral("RecepDTEGlosa"), r.RecepDTEGlosa, 256);
    return XMLElement(QStringLiteral("RecepcionDTE"), hijos);
}

QString TDTEMR_XMLWriter::SectionRecepcionEnvio(const TDTEMR_RecepEnvio& r)
{
    QString hijos = Alfa(QStringLiteral("NmbEnvio"), r.NmbEnvio, 80) +
                    XMLElement(QStringLiteral("FchRecep"), XMLDateTimeToStr(r.FchRecep)) +
                    Num(QStringLiteral("CodEnvio"), r.CodEnvio, 10) +
                    Alfa(QStringLiteral("EnvioDTEID"), r.EnvioDTEID, 80) +
                    Alfa(QStringLiteral("Digest"), r.Digest, 28) + Alfa(QStringLiteral("RutEmisor"), r.RutEmisor, 10) +
                    Alfa(QStringLiteral("RutReceptor"), r.RutReceptor, 10) +
                    XMLElementInt(QStringLiteral("EstadoRecepEnv"), r.EstadoRecepEnv) +
                    Alfa(QStringLiteral("RecepEnvGlosa"), r.RecepEnvGlosa, 256);
    if (r.NroDTE > 0) {
        hijos += Num(QStringLiteral("NroDTE"), r.NroDTE, 4);
        for (const TDTEMR_RecepcionDTE* d : r.RecepcionDTE())
            hijos += SectionRecepcionDTE(*d);
    }
    return XMLElement(QStringLiteral("RecepcionEnvio"), hijos);
}

QString TDTEMR_XMLWriter::SectionResultadoDTE(const TDTEMR_ResultadoDTE& r)
{
    QString hijos =
        XMLElementInt(QStringLiteral("TipoDTE"), r.TipoDTE) + Num(QStringLiteral("Folio"), r.Folio, 10) +
        XMLElement(QStringLiteral("FchEmis"), XMLDateToStr(r.FchEmis)) +
        Alfa(QStringLiteral("RUTEmisor"), r.RUTEmisor, 10) + Alfa(QStringLiteral("RUTRecep"), r.RUTRecep, 10) +
        XMLElement(QStringLiteral("MntTotal"), QString::number(r.MntTotal)) +
        Alfa(QStringLiteral("CodEnvio"), r.CodEnvio, 10) + XMLElementInt(QStringLiteral("EstadoDTE"), r.EstadoDTE) +
        Alfa(QStringLiteral("EstadoDTEGlosa"), r.EstadoDTEGlosa, 256);
    if (r.CodRchDsc != 0)
        hijos += Num(QStringLiteral("CodRchDsc"), r.CodRchDsc, 3);
    return XMLElement(QStringLiteral("ResultadoDTE"), hijos);
}

QString TDTEMR_XMLWriter::SectionResultado()
{
    QString hijos = SectionCaratula();
    for (const TDTEMR_RecepEnvio* r : FDTEMensajeRespuesta->RecepcionEnvio())
        hijos += SectionRecepcionEnvio(*r);
    for (const TDTEMR_ResultadoDTE* r : FDTEMensajeRespuesta->ResultadoDTE())
        hijos += SectionResultadoDTE(*r);
    FAttributes.ClearAll();
    FAttributes.Add(QStringLiteral("ID"), FIDResultado);
    return XMLElement(QStringLiteral("Resultado"), hijos, &FAttributes);
}

QString TDTEMR_XMLWriter::RespuestaDTE()
{
    // Characters outside ISO-8859-1 in its values are replaced by the one rule and logged once for the message.
    const TAmbitoIso88591 ambito(QStringLiteral("Respuesta %1").arg(FIDResultado));
    const QString resultado = SectionResultado();
    FAttributes.ClearAll();
    FAttributes.Add(QStringLiteral("xmlns"), EspacioDTE);
    FAttributes.Add(QStringLiteral("xmlns:xsi"), EspacioXsi);
    FAttributes.Add(QStringLiteral("xsi:schemaLocation"), EspacioDTE + QStringLiteral(" RespuestaEnvioDTE_v10.xsd"));
    FAttributes.Add(QStringLiteral("version"), QStringLiteral("1.0"));
    return XMLElement(QStringLiteral("RespuestaDTE"), resultado, &FAttributes);
}

void TDTEMR_XMLWriter::WriteXMLToFile(const QString& aFileName)
{
    const QByteArray texto = TextoXMLEnLatin1(RespuestaDTE());
    if (!OnSign) {
        EscribirArchivoXML(aFileName, texto);
        return;
    }
    FirmarPorArchivoTemporal(OnSign, aFileName, texto, FNodeToSign);
}

void FirmarPorArchivoTemporal(const TSignMethod& OnSign, const QString& aFileName, const QByteArray& Bytes,
                              const QString& Nodo)
{
    const TArchivoTemporal temporal(GetUniqueFileName(aFileName));
    EscribirArchivoXML(temporal.Ruta(), Bytes, true);
    QString errorMsg;
    if (!OnSign(temporal.Ruta(), aFileName, Nodo, errorMsg))
        throw Exception(errorMsg);
}
