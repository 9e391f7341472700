#include "dte/authority/SiiDirecciones.h"

#include "dte/authority/uConfigConnectWS.h"

const TServidoresSII& ServidoresSII(enumTipoConexion Ambiente)
{
    static const TServidoresSII certificacion = {"maullin.sii.cl", "apicert.sii.cl", "pangal.sii.cl", "ws2.sii.cl"};
    static const TServidoresSII produccion = {"palena.sii.cl", "api.sii.cl", "rahue.sii.cl", "ws1.sii.cl"};
    return Ambiente == ambienteProduccion ? produccion : certificacion;
}

QString RutaServicioSII(enumTipoConexion Ambiente, TServicioSII Servicio)
{
    switch (Servicio) {
    case TServicioSII::Semilla:
        return QStringLiteral("/DTEWS/CrSeed.jws?WSDL");
    case TServicioSII::Token:
        return QStringLiteral("/DTEWS/GetTokenFromSeed.jws?WSDL");
    case TServicioSII::Upload:
        return QStringLiteral("/cgi_dte/UPL/DTEUpload");
    case TServicioSII::EstadoEnvio:
        return QStringLiteral("/DTEWS/QueryEstUp.jws?WSDL");
    case TServicioSII::EstadoDocumento:
        return QStringLiteral("/DTEWS/QueryEstDte.jws?WSDL");
    case TServicioSII::BoletaSemilla:
        return QStringLiteral("/recursos/v1/boleta.electronica.semilla");
    case TServicioSII::BoletaToken:
        return QStringLiteral("/recursos/v1/boleta.electronica.token");
    case TServicioSII::BoletaEnvio:
    case TServicioSII::BoletaEstadoEnvio:
        return QStringLiteral("/recursos/v1/boleta.electronica.envio");
    case TServicioSII::BoletaEstadoDocumento:
        return QStringLiteral("/recursos/v1/boleta.electronica");
    case TServicioSII::RegistroReclamo:
        return Ambiente == ambienteProduccion ? QStringLiteral("/WSREGISTRORECLAMODTE/registroreclamodteservice")
                                              : QStringLiteral("/WSREGISTRORECLAMODTECERT/registroreclamodteservice");
    }
    return QString();
}

QString UrlServicioSII(enumTipoConexion Ambiente, TServicioSII Servicio, const QString& ServidorAlternativo)
{
    QString base = ServidorAlternativo.trimmed();
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    if (base.isEmpty()) {
        const TServidoresSII& s = ServidoresSII(Ambiente);
        const char* host = s.Servicios;
        if (Servicio == TServicioSII::BoletaEnvio)
            host = s.EnvioBoletas;
        else if (Servicio == TServicioSII::RegistroReclamo)
            host = s.RegistroReclamo;
        else if (Servicio == TServicioSII::BoletaSemilla || Servicio == TServicioSII::BoletaToken ||
                 Servicio == TServicioSII::BoletaEstadoEnvio || Servicio == TServicioSII::BoletaEstadoDocumento)
            host = s.ApiBoletas;
        base = QStringLiteral("https://") + QString::fromLatin1(host);
    }
    return base + RutaServicioSII(Ambiente, Servicio);
}

QString UrlServicioSII(enumTipoConexion Ambiente, TServicioSII Servicio)
{
    return UrlServicioSII(Ambiente, Servicio, ConfigOvln().ServidorSIIEfectivo());
}
