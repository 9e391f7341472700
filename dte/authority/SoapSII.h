#pragma once
// Client side of the authority's four SOAP services (rpc style, SOAP 1.1 encoding): the request envelope written as
// text, the answer read with the safe XML layer, posted through the HTTPS transport. Each service is an interface
// with a proxy that sends through a channel (the service's address and the transport settings).

#include "dte/authority/SiiHttp.h"

#include <QList>
#include <QPair>
#include <QString>

#include <memory>

// A SOAP Fault answered by the service (its faultstring is the message), or an answer that is not a SOAP answer.
OVLN_DECLARE_EXCEPTION(ESoapFaultSII, Exception)

// Input namespace of the services' operations, as their service descriptions declare it.
inline constexpr char EspacioEntradaSoapSII[] = "http://DefaultNamespace";

using ParametrosSoap = QList<QPair<QString, QString>>;

// The request envelope: Body with the SOAP encoding style, the operation element in the input namespace and one
// untyped child per parameter, in order, with its text escaped (&, <, >, and CR so that it survives the parser's
// line-end normalisation).
QByteArray SobreSolicitudSoap(const QString& Operacion, const ParametrosSoap& Parametros);

// The request envelope of a document/literal service (the acceptance and claim register): the operation element in
// the namespace `Espacio`, one unqualified child per parameter, in order, escaped as above; no encoding style.
QByteArray SobreSolicitudSoapLiteral(const QString& Operacion, const ParametrosSoap& Parametros,
                                     const QString& Espacio);

// The text of the element Operacion + "Return" found anywhere in the answer's Body. Raises ESoapFaultSII with the
// faultstring for a Fault, and for an answer without that element; xml::EXmlError when it is not XML.
QString LeerRetornoSoap(const QByteArray& Respuesta, const QString& Operacion);

// A service's address and the transport settings of its calls.
class TCanalSoapSII {
public:
    explicit TCanalSoapSII(const QString& Url = QString()) : FUrl(Url) {}

    const QString& TargetUrl() const { return FUrl; }
    void SetTargetUrl(const QString& v) { FUrl = v; }
    // Transport settings copied into every request (proxy mode, extra CA, time-outs, size bound).
    dte::PeticionSII& Plantilla() { return FPlantilla; }

    // Posts the envelope of the operation and answers its return text. Raises the transport's exceptions, or
    // ESoapFaultSII; an HTTP error status with a SOAP Fault raises the Fault.
    virtual QString Llamar(const QString& Operacion, const ParametrosSoap& Parametros);
    virtual ~TCanalSoapSII() = default;

private:
    QString FUrl;
    dte::PeticionSII FPlantilla;
};

class ICrSeedService {
public:
    virtual ~ICrSeedService() = default;
    virtual QString getState() = 0;
    virtual QString getSeed() = 0;
};

class IGetTokenFromSeedService {
public:
    virtual ~IGetTokenFromSeedService() = default;
    virtual QString getVersion() = 0;
    virtual QString getToken(const QString& pszXml) = 0;
};

class IQueryEstUpService {
public:
    virtual ~IQueryEstUpService() = default;
    virtual QString getState() = 0;
    virtual QString getVersionMayor() = 0;
    virtual QString getVersionMenor() = 0;
    virtual QString getVersionPatch() = 0;
    virtual QString getEstUp(const QString& RutCompania, const QString& DvCompania, const QString& TrackId,
                             const QString& Token) = 0;
};

class IQueryEstDteService {
public:
    virtual ~IQueryEstDteService() = default;
    virtual QString getState() = 0;
    virtual QString getVersionMayor() = 0;
    virtual QString getVersionMenor() = 0;
    virtual QString getVersionPatch() = 0;
    virtual QString getEstDte(const QString& RutConsultante, const QString& DvConsultante, const QString& RutCompania,
                              const QString& DvCompania, const QString& RutReceptor, const QString& DvReceptor,
                              const QString& TipoDte, const QString& FolioDte, const QString& FechaEmisionDte,
                              const QString& MontoDte, const QString& Token) = 0;
};

// Proxies on a borrowed channel.
class TCrSeedService_Proxy : public ICrSeedService {
public:
    explicit TCrSeedService_Proxy(TCanalSoapSII& Canal) : FCanal(Canal) {}
    QString getState() override;
    QString getSeed() override;

private:
    TCanalSoapSII& FCanal;
};

class TGetTokenFromSeedService_Proxy : public IGetTokenFromSeedService {
public:
    explicit TGetTokenFromSeedService_Proxy(TCanalSoapSII& Canal) : FCanal(Canal) {}
    QString getVersion() override;
    QString getToken(const QString& pszXml) override;

private:
    TCanalSoapSII& FCanal;
};

class TQueryEstUpService_Proxy : public IQueryEstUpService {
public:
    explicit TQueryEstUpService_Proxy(TCanalSoapSII& Canal) : FCanal(Canal) {}
    QString getState() override;
    QString getVersionMayor() override;
    QString getVersionMenor() override;
    QString getVersionPatch() override;
    QString getEstUp(const QString& RutCompania, const QString& DvCompania, const QString& TrackId,
                     const QString& Token) override;

private:
    TCanalSoapSII& FCanal;
};

class TQueryEstDteService_Proxy : public IQueryEstDteService {
public:
    explicit TQueryEstDteService_Proxy(TCanalSoapSII& Canal) : FCanal(Canal) {}
    QString getState() override;
    QString getVersionMayor() override;
    QString getVersionMenor() override;
    QString getVersionPatch() override;
    QString getEstDte(const QString& RutConsultante, const QString& DvConsultante, const QString& RutCompania,
                      const QString& DvCompania, const QString& RutReceptor, const QString& DvReceptor,
                      const QString& TipoDte, const QString& FolioDte, const QString& FechaEmisionDte,
                      const QString& MontoDte, const QString& Token) override;

private:
    TCanalSoapSII& FCanal;
};

struct CoCrSeedService {
    static std::unique_ptr<ICrSeedService> Create(TCanalSoapSII& Canal);
};
struct CoGetTokenFromSeedService {
    static std::unique_ptr<IGetTokenFromSeedService> Create(TCanalSoapSII& Canal);
};
struct CoQueryEstUpService {
    static std::unique_ptr<IQueryEstUpService> Create(TCanalSoapSII& Canal);
};
struct CoQueryEstDteService {
    static std::unique_ptr<IQueryEstDteService> Create(TCanalSoapSII& Canal);
};
