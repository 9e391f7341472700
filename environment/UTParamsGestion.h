#pragma once
// The sales module's parameters: a read-only view of the single row of GVA16 (company tax identifier, the tax
// authority's environment and resolutions, receipts, folio assignment, the mail servers).
//
// The row is fetched when the object opens its table and again only at Refrescar: a change made later by another
// program is seen after Refrescar or by a new object. Mail passwords are returned as stored (hexadecimal text);
// callers turn them back with HexToStr.

#include "data/uControlesKolvy.h"
#include "platform/rtl/DateTime.h"

#include <QChar>
#include <QString>
#include <memory>

class TParamsGestion {
public:
    // Opens GVA16 under the connection alias; an open failure propagates.
    explicit TParamsGestion(const QString& DatabaseName);
    ~TParamsGestion();

    void Refrescar();

    // Upper-cased ETAPA_DE / ETAPA_BOLETA = "P": the authority's production environment (otherwise certification).
    bool GetAmbienteProduccion() const;
    bool GetAmbienteProduccionBoleta() const;
    TDateTime GetFecInsDE() const;
    // The resolution number (callers truncate it).
    double GetResSII() const;
    QString GetCUIT() const;
    QString GetSiglasCUIT() const;
    QString GetControlCuitRut() const;
    // EMITE_BOLETA = "S" exactly ("s" is False).
    bool EmiteBoleta() const;
    TDateTime FechaInclusionBoleta() const;
    int NroResolucionBoleta() const;
    bool AsignaFolioAutomaticamente() const;
    bool FolioModoCentralizado() const;

    QString GetServidorSMTP() const;
    int GetPuertoSMTP() const;
    QString GetUsuarioSMTP() const;
    QString GetClaveSMTP() const;  // hexadecimal text
    bool GetAutenSMTP() const;
    bool GetUsaSSL() const;
    QString GetOrigenMail() const;
    QString GetSubjectMail() const;
    QString GetBodyMail() const;
    QString GetPop3Serv() const;
    int GetPop3Puert() const;
    QString GetPop3Usu() const;
    QString GetPop3Clave() const;  // hexadecimal text
    bool GetPop3SSL() const;       // the mailbox is read over TLS

    // "S" when the company invoices services.
    QString GetPrestaServicio() const;
    bool GetCodClienteAutomatico() const;
    // First character upper-cased; the null character when empty.
    QChar GetModoShop() const;
    QString GetProvincialOcasional() const;
    bool GetEscribeLogFiscal() const;
    bool EsPais_Bolivia() const;
    bool GetNroCompBoliviaCorto() const;
    QString GetVersionCodigoControlBolivia() const;
    bool GetVencimientosEnDiaHabil() const;
    bool GetRG3572() const;
    bool GetRG3668() const;

private:
    std::unique_ptr<TCB4TableJW> tblParam;
};
