#pragma once
// Addresses of the tax authority's services: one table of hosts per environment, fixed paths, and the one
// alternative server (scheme, host and port) that replaces every host at once so that tests and the local demo
// reach the simulated authority.

#include <QString>

// The authority's environment a client talks to.
enum enumTipoConexion { ambienteCertificacion, ambienteProduccion };

enum class TServicioSII {
    Semilla,                // SOAP seed
    Token,                  // SOAP token
    Upload,                 // envelope upload (multipart form)
    EstadoEnvio,            // SOAP upload state
    EstadoDocumento,        // SOAP document state
    BoletaSemilla,          // receipt REST seed (API host)
    BoletaToken,            // receipt REST token (API host)
    BoletaEnvio,            // receipt REST upload (receipt upload host)
    BoletaEstadoEnvio,      // receipt REST send state, base address (API host)
    BoletaEstadoDocumento,  // receipt REST document state, base address (API host)
    RegistroReclamo,        // acceptance and claim register (SOAP), called by the helper program
};

// The request namespace of the acceptance and claim register's operations (a document/literal service: the
// operation element is in this namespace, its parameters are not).
inline constexpr char EspacioRegistroReclamo[] = "http://ws.registroreclamodte.diii.sdi.sii.cl";

struct TServidoresSII {
    const char* Servicios;        // SOAP services and the envelope upload
    const char* ApiBoletas;       // receipt REST API
    const char* EnvioBoletas;     // receipt REST upload
    const char* RegistroReclamo;  // acceptance and claim register
};

const TServidoresSII& ServidoresSII(enumTipoConexion Ambiente);

// The path of a service in an environment, as the client posts to it (SOAP paths keep "?WSDL"). Only the acceptance
// and claim register's path differs between environments: /WSREGISTRORECLAMODTECERT/registroreclamodteservice in
// certification, /WSREGISTRORECLAMODTE/registroreclamodteservice in production.
QString RutaServicioSII(enumTipoConexion Ambiente, TServicioSII Servicio);

// "https://" + the environment's host + the path; with a non-empty `ServidorAlternativo` ("https://127.0.0.1:8443",
// a trailing "/" is ignored) that text replaces "https://" + host.
QString UrlServicioSII(enumTipoConexion Ambiente, TServicioSII Servicio, const QString& ServidorAlternativo);

// The same with the alternative server of the settings (or of the environment variable OVLN_SII_SERVIDOR).
QString UrlServicioSII(enumTipoConexion Ambiente, TServicioSII Servicio);
