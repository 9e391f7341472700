#pragma once
// The receipt REST services the send data module calls (receipts, types 39 and 41): seed, token, envelope upload,
// upload state and document state. Every operation obtains its own seed and token (an upload may be handed one
// obtained ahead) and turns the authority's JSON answer into a response object. Nothing is raised to the caller: a failure is Succeded False with its text.

#include "platform/rtl/DateTime.h"

#include <QList>
#include <QString>

#include <memory>

class TServiceParams {
public:
    bool EtapaProduccion = false;
    QString CertificateFileName;
    QString CertificatePassword;  // never logged
    QString RutSender, RutCompany, TDocDTE, Folio, FechaEmision, Monto, RutReceptor, TrackID;
    bool SeekProxyParams = true;
    int EsperaMaximaMs = 120000;  // each request's overall time-out
};

class TServiceResponse {
public:
    virtual ~TServiceResponse() = default;
    bool Succeded = false;
    QString ErrorMessage;
};

class TServiceSendResponse : public TServiceResponse {
public:
    // False only when the upload failed before anything was sent (or never started): then it can be repeated.
    bool PeticionEnviada = false;
    qint64 TrackID = 0;
    TDateTime Fecha_Recepcion = 0;
    QString Estado;
};

class TServiceGetSendStatusResponse : public TServiceResponse {
public:
    // One document the envelope's processing refused or repaired (the answer's "detalle_rep_rech").
    struct TDetalle {
        int Tipo = 0;
        qint64 Folio = 0;
        QString Estado;
        QString Descripcion;
    };
    QString Estado;
    QList<TDetalle> Detalle;
    QString DescripcionEstado;
    bool EnvioRecibido = true;
};

class TServiceGetStatusResponse : public TServiceResponse {
public:
    QString Codigo;
    QString Descripcion;
    // The answer in the SOAP state answer's form, so one reader serves both; "" for an empty Codigo.
    QString GetXMLResponse() const;
};

class TBoletaElectronicaRestService {
public:
    virtual ~TBoletaElectronicaRestService() = default;
    // Slot 0: stores the (borrowed) params and chooses the address.
    virtual void ConfigService(TServiceParams* AParam) = 0;
    const QString& GetServiceUrl() const { return FBaseUrl; }

protected:
    TServiceParams* FParam = nullptr;
    QString FBaseUrl;
};

class TSeedService : public TBoletaElectronicaRestService {
public:
    void ConfigService(TServiceParams* AParam) override;
    QString GetSeed(QString& AErrorMessage);
};

// A token of the receipt service obtained ahead of the call that uses it: its value, or (empty value) why there is
// none.
struct TTokenBoleta {
    QString Valor;
    QString Error;
};

class TTokenService : public TBoletaElectronicaRestService {
public:
    void ConfigService(TServiceParams* AParam) override;
    QString GetToken(QString& AErrorMessage);
    // The token as a call of the service asks it first (seed, signed request, token), to be handed to that call.
    TTokenBoleta ObtenerToken();
    // The signed token request for a seed ("" when it cannot be signed), made in a private folder of its own.
    QString GetSignedXML(const QString& ASeed, QString& AErrorMessage);
};

class TSendService : public TBoletaElectronicaRestService {
public:
    void ConfigService(TServiceParams* AParam) override;
    // AXml: the signed receipt envelope file.
    std::unique_ptr<TServiceSendResponse> SendBoleta(const QString& AXml);
    // The same with a token obtained ahead (TTokenService::ObtenerToken): no seed or token is asked here; without a
    // token nothing is sent and the answer carries its reason.
    std::unique_ptr<TServiceSendResponse> SendBoleta(const QString& AXml, const TTokenBoleta& Token);
};

class TGetSendStatusService : public TBoletaElectronicaRestService {
public:
    void ConfigService(TServiceParams* AParam) override;
    std::unique_ptr<TServiceGetSendStatusResponse> GetSendStatus();
};

class TGetStatusService : public TBoletaElectronicaRestService {
public:
    void ConfigService(TServiceParams* AParam) override;
    std::unique_ptr<TServiceGetStatusResponse> GetStatus();
};

// ---- The answer readers, without the network -------------------------------------------------------------------

// A send answer: trackid (a number or numeric text, required and not 0), fecha_recepcion (ISO 8601 or
// "yyyy-mm-dd hh:mm:ss"; never fails the send), estado. Empty answer: the error text; otherwise any unreadable
// answer fails with the whole answer as its text.
void LeerRespuestaEnvio(const QString& Respuesta, const QString& Error, TServiceSendResponse& R);
void LeerRespuestaEstadoEnvio(const QString& Respuesta, const QString& Error, TServiceGetSendStatusResponse& R);
void LeerRespuestaEstado(const QString& Respuesta, const QString& Error, TServiceGetStatusResponse& R);
