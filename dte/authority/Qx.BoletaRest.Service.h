#pragma once
// Thin HTTP layer of the receipt REST services: one class per resource, each answering the raw text of the
// authority's answer. Every request runs on a fresh connection (no cookie or header survives a call) and catches
// its own failure: the answer is then empty and the error text says why; nothing is raised to the caller.

#include <QString>

class TGetStatusParams {
public:
    QString Token, RutCompany, TDocDTE, Folio, FechaEmision, Monto, RutReceptor, TrackID;
};

class TBoletaRestService {
public:
    explicit TBoletaRestService(const QString& AUrl);
    virtual ~TBoletaRestService() = default;

    const QString& Url() const { return FUrl; }
    bool SeekProxyParams = true;
    int EsperaMaximaMs = 120000;  // the whole request

    // The user agent of every receipt request.
    static QByteArray AgenteBoletas();
    // Whether the last upload may have reached the server (false only when it failed before anything was sent).
    bool PeticionEnviada() const { return FPeticionEnviada; }

protected:
    QString DoGet(const QString& AUrl, const QString& AToken, const QString& ANombre, QString& AErrorMessage);
    QString DoPost(const QString& AXml, const QString& ANombre, QString& AErrorMessage);
    QString DoPostMultipart(const QString& AXmlFileName, const QString& AToken, const QString& ARutSender,
                            const QString& ARutCompany, QString& AErrorMessage);

    QString FUrl;
    bool FPeticionEnviada = false;
};

class TBoletaRestSeedResponseService : public TBoletaRestService {
public:
    using TBoletaRestService::TBoletaRestService;
    // The seed (SEMILLA under ESTADO "00"), or empty.
    QString GetSeedResponse(QString& AErrorMessage);
};

class TBoletaRestTokenResponseService : public TBoletaRestService {
public:
    using TBoletaRestService::TBoletaRestService;
    // The token (TOKEN under ESTADO "00"), or empty.
    QString GetTokenResponse(const QString& AXml, QString& AErrorMessage);
};

class TBoletaRestSendBoletaResponseService : public TBoletaRestService {
public:
    using TBoletaRestService::TBoletaRestService;
    QString Send(const QString& AXmlFileName, const QString& AToken, const QString& ARutSender,
                 const QString& ARutCompany, QString& AErrorMessage);
};

class TBoletaRestGetSendStatusResponseService : public TBoletaRestService {
public:
    using TBoletaRestService::TBoletaRestService;
    QString GetSendStatus(const TGetStatusParams& AGetStatusParams, QString& AErrorMessage);
};

class TBoletaRestGetStatusBoletaResponseService : public TBoletaRestService {
public:
    using TBoletaRestService::TBoletaRestService;
    QString GetStatus(const TGetStatusParams& AGetStatusParams, QString& AErrorMessage);
};

// Plain text search: with "<ESTADO>" in the answer and state "00", the text between "<tag>" and "</tag>"; else "".
QString GetValueFromXML(const QString& AXml, const QString& ATag);

// The addresses of the two status resources below their base address.
QString UrlEstadoEnvioBoleta(const QString& ABaseUrl, const TGetStatusParams& P);
QString UrlEstadoBoleta(const QString& ABaseUrl, const TGetStatusParams& P);
