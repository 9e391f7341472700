#include "dte/authority/SoapSII.h"

#include "dte/authority/UDTEResponesUpLoadClass.h"
#include "platform/xml/Dom.h"

namespace {

const char EspacioSobre[] = "http://schemas.xmlsoap.org/soap/envelope/";
const char EspacioCodificacion[] = "http://schemas.xmlsoap.org/soap/encoding/";

QString EscaparTextoSoap(const QString& texto)
{
    QString salida;
    salida.reserve(texto.size() + texto.size() / 8);
    for (const QChar c : texto) {
        switch (c.unicode()) {
        case '&':
            salida += QLatin1String("&amp;");
            break;
        case '<':
            salida += QLatin1String("&lt;");
            break;
        case '>':
            salida += QLatin1String("&gt;");
            break;
        case '\r':
            salida += QLatin1String("&#13;");
            break;
        default:
            salida += c;
        }
    }
    return salida;
}

xml::Element BuscarPorNombreLocal(const xml::Element& desde, const QString& nombre)
{
    if (desde.IsNull())
        return xml::Element();
    if (desde.Name() == nombre)
        return desde;
    return desde.FirstDescendant(nombre);
}

// True with the faultstring when the text is a SOAP message carrying a Fault.
bool LeerFaultSoap(const QByteArray& respuesta, QString& falla)
{
    try {
        const xml::Document doc = ParsearRespuestaSII(respuesta);
        const xml::Element fault = BuscarPorNombreLocal(doc.Root(), QStringLiteral("Fault"));
        if (fault.IsNull())
            return false;
        falla = fault.FirstDescendant(QStringLiteral("faultstring")).Text();
        if (falla.isEmpty())
            falla = QStringLiteral("El servicio respondió con un error SOAP");
        return true;
    } catch (const Exception&) {
        return false;
    }
}

}  // namespace

QByteArray SobreSolicitudSoap(const QString& Operacion, const ParametrosSoap& Parametros)
{
    QString texto = QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?>"
                                   "<SOAP-ENV:Envelope xmlns:SOAP-ENV=\"%1\" xmlns:SOAP-ENC=\"%2\" "
                                   "xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" "
                                   "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\">"
                                   "<SOAP-ENV:Body SOAP-ENV:encodingStyle=\"%2\">"
                                   "<NS1:%3 xmlns:NS1=\"%4\">")
                        .arg(QLatin1String(EspacioSobre), QLatin1String(EspacioCodificacion), Operacion,
                             QLatin1String(EspacioEntradaSoapSII));
    for (const auto& p : Parametros)
        texto += QLatin1Char('<') + p.first + QLatin1Char('>') + EscaparTextoSoap(p.second) + QLatin1String("</") +
                 p.first + QLatin1Char('>');
    texto += QStringLiteral("</NS1:%1></SOAP-ENV:Body></SOAP-ENV:Envelope>").arg(Operacion);
    return texto.toUtf8();
}

QByteArray SobreSolicitudSoapLiteral(const QString& Operacion, const ParametrosSoap& Parametros, const QString& Espacio)
{
    QString texto = QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?>"
                                   "<soapenv:Envelope xmlns:soapenv=\"%1\" xmlns:ws=\"%2\">"
                                   "<soapenv:Header/><soapenv:Body><ws:%3>")
                        .arg(QLatin1String(EspacioSobre), EscaparTextoSoap(Espacio), Operacion);
    for (const auto& p : Parametros)
        texto += QLatin1Char('<') + p.first + QLatin1Char('>') + EscaparTextoSoap(p.second) + QLatin1String("</") +
                 p.first + QLatin1Char('>');
    texto += QStringLiteral("</ws:%1></soapenv:Body></soapenv:Envelope>").arg(Operacion);
    return texto.toUtf8();
}

QString LeerRetornoSoap(const QByteArray& Respuesta, const QString& Operacion)
{
    const xml::Document doc = ParsearRespuestaSII(Respuesta);
    const xml::Element body = BuscarPorNombreLocal(doc.Root(), QStringLiteral("Body"));
    if (body.IsNull())
        throw ESoapFaultSII(QStringLiteral("La respuesta del servicio %1 no es un mensaje SOAP").arg(Operacion));
    const xml::Element fault = body.FirstDescendant(QStringLiteral("Fault"));
    if (!fault.IsNull()) {
        const xml::Element texto = fault.FirstDescendant(QStringLiteral("faultstring"));
        throw ESoapFaultSII(texto.IsNull() ? QStringLiteral("El servicio %1 respondió con un error SOAP").arg(Operacion)
                                           : texto.Text());
    }
    const xml::Element retorno = body.FirstDescendant(Operacion + QStringLiteral("Return"));
    if (retorno.IsNull())
        throw ESoapFaultSII(QStringLiteral("La respuesta del servicio %1 no contiene %1Return").arg(Operacion));
    return retorno.Text();
}

QString TCanalSoapSII::Llamar(const QString& Operacion, const ParametrosSoap& Parametros)
{
    dte::PeticionSII peticion = FPlantilla;
    peticion.Metodo = "POST";
    peticion.Url = FUrl;
    peticion.Cabeceras = {QByteArrayLiteral("Content-Type: text/xml; charset=utf-8"),
                          QByteArrayLiteral("SOAPAction: \"\"")};
    peticion.Cuerpo = SobreSolicitudSoap(Operacion, Parametros);
    peticion.FallarPorEstado = false;
    // Every operation of these services is a query.
    peticion.Repetible = true;
    const dte::RespuestaSII respuesta = dte::EjecutarPeticionSII(peticion);
    if (respuesta.Estado >= 400) {
        // A Fault travels with status 500: its faultstring says more than the status.
        QString falla;
        if (LeerFaultSoap(respuesta.Cuerpo, falla))
            throw ESoapFaultSII(falla);
        throw EHttpErrorSII(dte::TextoEstadoHttpSII(respuesta.Estado, respuesta.Cuerpo), respuesta.Estado,
                            respuesta.Cuerpo);
    }
    return LeerRetornoSoap(respuesta.Cuerpo, Operacion);
}

QString TCrSeedService_Proxy::getState() { return FCanal.Llamar(QStringLiteral("getState"), {}); }
QString TCrSeedService_Proxy::getSeed() { return FCanal.Llamar(QStringLiteral("getSeed"), {}); }

QString TGetTokenFromSeedService_Proxy::getVersion() { return FCanal.Llamar(QStringLiteral("getVersion"), {}); }
QString TGetTokenFromSeedService_Proxy::getToken(const QString& pszXml)
{
    return FCanal.Llamar(QStringLiteral("getToken"), {{QStringLiteral("pszXml"), pszXml}});
}

// The state and version operations of the two state services: no argument, the return text as it comes.
QString TQueryEstUpService_Proxy::getState() { return FCanal.Llamar(QStringLiteral("getState"), {}); }
QString TQueryEstUpService_Proxy::getVersionMayor() { return FCanal.Llamar(QStringLiteral("getVersionMayor"), {}); }
QString TQueryEstUpService_Proxy::getVersionMenor() { return FCanal.Llamar(QStringLiteral("getVersionMenor"), {}); }
QString TQueryEstUpService_Proxy::getVersionPatch() { return FCanal.Llamar(QStringLiteral("getVersionPatch"), {}); }

QString TQueryEstDteService_Proxy::getState() { return FCanal.Llamar(QStringLiteral("getState"), {}); }
QString TQueryEstDteService_Proxy::getVersionMayor() { return FCanal.Llamar(QStringLiteral("getVersionMayor"), {}); }
QString TQueryEstDteService_Proxy::getVersionMenor() { return FCanal.Llamar(QStringLiteral("getVersionMenor"), {}); }
QString TQueryEstDteService_Proxy::getVersionPatch() { return FCanal.Llamar(QStringLiteral("getVersionPatch"), {}); }

QString TQueryEstUpService_Proxy::getEstUp(const QString& RutCompania, const QString& DvCompania,
                                           const QString& TrackId, const QString& Token)
{
    return FCanal.Llamar(QStringLiteral("getEstUp"), {{QStringLiteral("RutCompania"), RutCompania},
                                                      {QStringLiteral("DvCompania"), DvCompania},
                                                      {QStringLiteral("TrackId"), TrackId},
                                                      {QStringLiteral("Token"), Token}});
}

QString TQueryEstDteService_Proxy::getEstDte(const QString& RutConsultante, const QString& DvConsultante,
                                             const QString& RutCompania, const QString& DvCompania,
                                             const QString& RutReceptor, const QString& DvReceptor,
                                             const QString& TipoDte, const QString& FolioDte,
                                             const QString& FechaEmisionDte, const QString& MontoDte,
                                             const QString& Token)
{
    return FCanal.Llamar(QStringLiteral("getEstDte"), {{QStringLiteral("RutConsultante"), RutConsultante},
                                                       {QStringLiteral("DvConsultante"), DvConsultante},
                                                       {QStringLiteral("RutCompania"), RutCompania},
                                                       {QStringLiteral("DvCompania"), DvCompania},
                                                       {QStringLiteral("RutReceptor"), RutReceptor},
                                                       {QStringLiteral("DvReceptor"), DvReceptor},
                                                       {QStringLiteral("TipoDte"), TipoDte},
                                                       {QStringLiteral("FolioDte"), FolioDte},
                                                       {QStringLiteral("FechaEmisionDte"), FechaEmisionDte},
                                                       {QStringLiteral("MontoDte"), MontoDte},
                                                       {QStringLiteral("Token"), Token}});
}

std::unique_ptr<ICrSeedService> CoCrSeedService::Create(TCanalSoapSII& Canal)
{
    return std::make_unique<TCrSeedService_Proxy>(Canal);
}
std::unique_ptr<IGetTokenFromSeedService> CoGetTokenFromSeedService::Create(TCanalSoapSII& Canal)
{
    return std::make_unique<TGetTokenFromSeedService_Proxy>(Canal);
}
std::unique_ptr<IQueryEstUpService> CoQueryEstUpService::Create(TCanalSoapSII& Canal)
{
    return std::make_unique<TQueryEstUpService_Proxy>(Canal);
}
std::unique_ptr<IQueryEstDteService> CoQueryEstDteService::Create(TCanalSoapSII& Canal)
{
    return std::make_unique<TQueryEstDteService_Proxy>(Canal);
}
