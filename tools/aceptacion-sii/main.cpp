// wsAceptacion: the helper the acceptance and claim register runs. It takes the register's JSON argument, calls the
// authority's acceptance and claim register service (the operation named by Metodo, in the environment named by
// Etapa, with Token as its credential and the proxy when ProxyServer is given), and writes its answer as one line
// to File: the reception date for consultarFechaRecepcionSii, a JSON object with codResp, descResp and, for the
// history, listaEventosDoc for the other two, or null when the service did not answer. The register is reached at
// https://ws2.sii.cl/WSREGISTRORECLAMODTECERT/registroreclamodteservice in certification and
// https://ws1.sii.cl/WSREGISTRORECLAMODTE/registroreclamodteservice in production (SiiDirecciones.h); its requests are
// document/literal with the operation in http://ws.registroreclamodte.diii.sdi.sii.cl. The line is written to a
// sibling file first and renamed, so a reader never sees half of it. Nothing secret is printed.

#include "dte/authority/SiiDirecciones.h"
#include "dte/authority/SiiHttp.h"
#include "dte/authority/SoapSII.h"
#include "dte/authority/UDTEResponesUpLoadClass.h"

#include <QByteArray>
#include <QFile>
#include <QString>

#include <nlohmann/json.hpp>

#include <cstdio>

namespace {

QString Texto(const nlohmann::json& j, const char* clave)
{
    const auto it = j.find(clave);
    return it != j.end() && it->is_string() ? QString::fromStdString(it->get<std::string>()) : QString();
}

bool EscribirRespuesta(const QString& archivo, const QByteArray& linea)
{
    const QString temporal = archivo + QStringLiteral(".parcial");
    QFile f(temporal);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(linea + '\n') < 0)
        return false;
    f.close();
    return std::rename(QFile::encodeName(temporal).constData(), QFile::encodeName(archivo).constData()) == 0;
}

// The answer line from the service's SOAP answer.
QByteArray LineaDeRespuesta(const QByteArray& cuerpo, const QString& metodo)
{
    const xml::Document doc = ParsearRespuestaSII(cuerpo);
    const xml::Element retorno = doc.Root().FirstDescendant(QStringLiteral("return"));
    if (retorno.IsNull())
        return QByteArrayLiteral("null");
    if (metodo == QLatin1String("consultarFechaRecepcionSii")) {
        const QString fecha = retorno.Text().trimmed();
        return fecha.isEmpty() ? QByteArrayLiteral("null") : fecha.toUtf8();
    }
    nlohmann::ordered_json j;
    const QString codigo = retorno.FirstChild(QStringLiteral("codResp")).Text().trimmed();
    bool ok = false;
    const int numero = codigo.toInt(&ok);
    if (!ok)
        return QByteArrayLiteral("null");
    j["codResp"] = numero;
    j["descResp"] = retorno.FirstChild(QStringLiteral("descResp")).Text().toStdString();
    if (metodo == QLatin1String("listarEventosHistDoc")) {
        nlohmann::ordered_json lista = nlohmann::ordered_json::array();
        for (const xml::Element& e : retorno.Children(QStringLiteral("listaEventosDoc")))
            lista.push_back({{"codEvento", e.FirstChild(QStringLiteral("codEvento")).Text().toStdString()},
                             {"descEvento", e.FirstChild(QStringLiteral("descEvento")).Text().toStdString()},
                             {"fechaEvento", e.FirstChild(QStringLiteral("fechaEvento")).Text().toStdString()}});
        j["listaEventosDoc"] = lista;
    }
    // ASCII only: the reader takes the line as it comes, whatever its code page.
    return QByteArray::fromStdString(j.dump(-1, ' ', true));
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "Uso: wsAceptacion '<argumento JSON>'\n");
        return 2;
    }
    const nlohmann::json arg = nlohmann::json::parse(argv[1], nullptr, false);
    if (!arg.is_object() || Texto(arg, "File").isEmpty()) {
        std::fprintf(stderr, "wsAceptacion: el argumento no es un objeto JSON con File\n");
        return 2;
    }
    const QString archivo = Texto(arg, "File");
    const QString metodo = Texto(arg, "Metodo");
    QByteArray linea = QByteArrayLiteral("null");
    try {
        ParametrosSoap parametros = {{QStringLiteral("rutEmisor"), Texto(arg, "Rut")},
                                     {QStringLiteral("dvEmisor"), Texto(arg, "DV")},
                                     {QStringLiteral("tipoDoc"), Texto(arg, "TipoDoc")},
                                     {QStringLiteral("folio"), Texto(arg, "Folio")}};
        if (metodo == QLatin1String("ingresarAceptacionReclamoDoc"))
            parametros.append({QStringLiteral("accionDoc"), Texto(arg, "AccionDoc")});
        else if (metodo != QLatin1String("listarEventosHistDoc") &&
                 metodo != QLatin1String("consultarFechaRecepcionSii"))
            throw EArgumentException(QStringLiteral("Método desconocido: ") + metodo);

        dte::PeticionSII peticion;
        peticion.Metodo = "POST";
        const enumTipoConexion ambiente =
            Texto(arg, "Etapa") == QLatin1String("1") ? ambienteProduccion : ambienteCertificacion;
        peticion.Url = UrlServicioSII(ambiente, TServicioSII::RegistroReclamo);
        peticion.ArchivoCA = dte::ArchivoCAConfigurado();
        peticion.EsperaTotalMs = 40000;
        peticion.FallarPorEstado = false;
        peticion.Cabeceras = {QByteArrayLiteral("Content-Type: text/xml; charset=utf-8"),
                              QByteArrayLiteral("SOAPAction: \"\""),
                              QByteArrayLiteral("Cookie: TOKEN=") + Texto(arg, "Token").toUtf8()};
        peticion.Cuerpo = SobreSolicitudSoapLiteral(metodo, parametros, QString::fromLatin1(EspacioRegistroReclamo));
        const QString proxy = Texto(arg, "ProxyServer");
        if (!proxy.isEmpty()) {
            peticion.Proxy = dte::ModoProxy::Configurado;
            peticion.DatosProxy.Servidor = proxy;
            peticion.DatosProxy.Puerto = Texto(arg, "ProxyPort").toInt();
            peticion.DatosProxy.Usuario = Texto(arg, "ProxyUsername");
            peticion.DatosProxy.Clave = Texto(arg, "ProxyPassWord");
        }
        const dte::RespuestaSII respuesta = dte::EjecutarPeticionSII(peticion);
        if (respuesta.Estado < 400)
            linea = LineaDeRespuesta(respuesta.Cuerpo, metodo);
        else
            std::fprintf(stderr, "wsAceptacion: el servicio respondió con el estado HTTP %d\n", respuesta.Estado);
    } catch (const Exception& e) {
        std::fprintf(stderr, "wsAceptacion: %s\n", e.what());
        linea = QByteArrayLiteral("null");
    }
    if (!EscribirRespuesta(archivo, linea)) {
        std::fprintf(stderr, "wsAceptacion: no se pudo escribir la respuesta\n");
        return 1;
    }
    return 0;
}
