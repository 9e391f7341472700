#pragma once
// The batch manager of the tab "Pendientes de aprobar por el SII": lists the sales and dispatch documents that
// still wait for the tax authority, sends those in state "P" or "R", asks the state of those in "S", and records
// one result line and one counter per document. A run is tried up to three times, one second apart; a run that
// fails three times ends without raising, with the failure as a result line and in the log.
//
// Each uploaded envelope is written back inside the run's transaction as soon as the authority's answer is in,
// while the next envelope is uploaded (TComprobantes::EscrituraPorEnvio).
//
// Sending claims each document: inside the transaction that sends an envelope, the document's state is read again
// under an update lock, and a document whose state is no longer the listed one is left out. Another process (the
// automation or a user) that wants the same document waits for the lock and then finds it sent.
//
// After a run that asked states, a report of every rejected document may be mailed to the support mailbox, at
// most once every 180 minutes (the time of the last report is kept in Ovalin.ini). Runs that meet mail one report: it
// is claimed under a lock file beside Ovalin.ini and its time written before it leaves (given back when it surely
// did not leave), so a run stopped after the mail left does not mail it again.

#include "admin/uAdministraCompElectCL.h"

#include <QString>
#include <QStringList>

#include <functional>

// The rejection report as it goes to the mailer.
struct TAvisoRechazos {
    QString Asunto;
    QString Cuerpo;
    QString Adjunto;  // the program's log file
    int Cantidad = 0;
};

// The installation texts shown in the report.
struct TDatosInstalacionAviso {
    QString NumeroInstalacion;
    QString VersionSuite;
    QString Sistema;
};

class TParamsGestion;
class Exception;

// A failure of the company's database connection (lost, refused, closed or not usable), by the exception's class,
// code or the driver's words: a run that meets one cannot go on.
bool EsFallaDeBaseDeDatos(const Exception& E);

// What a user reads of a run's failure: for a failure of the company's database (its connection lost, refused or
// closed) the message table's Spanish text and what to do, the driver's own text going to the log only; any other
// failure's own message.
QString TextoFallaCorrida(const Exception& E);

// The running program's name ("ovalin", "ovln-demo-envio"): the support report names it and attaches its log,
// "<name>.log" in the folder of logs.
QString NombrePrograma();

// Mails the rejection report to Casilla with the company's SMTP settings (server, port, user, password decoded from
// its hexadecimal text, sender, authentication, TLS) and the log file attached (when the file is missing the report
// goes without it and the log says so). False, and nothing sent, when Casilla is blank. Raises what the mailer raises.
bool EnviarAvisoRechazosPorCorreo(const TAvisoRechazos& Aviso, const TParamsGestion& Params, const QString& Casilla);

class TAdministraCompElectCL_SII : public TAdministraCompElectCL {
public:
    TAdministraCompElectCL_SII(TCustomADODataSet* dstConsultaComp, TCustomMemDataJw* mdstConsultaComp,
                               TCustomADODataSet* dstConsulta, TResumenDTE* ResumenDTE);

    // --- Seams -------------------------------------------------------------------------------------------------
    // The wait between attempts (milliseconds); by default the thread sleeps.
    void SetEspera(std::function<void(int)> f) { FEspera = std::move(f); }
    // The mailer of the rejection report: true when the report went out, false when there is nowhere to send it;
    // it raises on failure. Only a report that went out writes the time stamp. By default the report is mailed with
    // the company's SMTP settings to the installation's support mailbox (EnviarAvisoRechazosPorCorreo).
    void SetEnviarAviso(std::function<bool(const TAvisoRechazos&)> f) { FEnviarAviso = std::move(f); }
    // The settings file; by default Ovalin.ini in the environment's working folder.
    void SetArchivoIni(const QString& v) { FArchivoIni = v; }
    void SetDatosInstalacion(std::function<TDatosInstalacionAviso()> f) { FDatosInstalacion = std::move(f); }

    bool AvisaRechazados() const { return FAvisaRechazados; }

    // --- Overridden virtual operations, in slot order ----------------------------------------------------------
    QString WhereDespachos(bool Clientes) override;
    QString SentenciaComprobantes() override;
    std::unique_ptr<TComprobante> NuevoComprobante() override;
    void Enviar(TComprobantes& AComprobantes) override;
    void Recibir(TComprobantes& AComprobantes) override;
    QString EstadoActual(TComprobante& Comprobante) override;
    bool CAFVigente() override;
    void EnviarRecibir(bool RefrescarDocumentos, int Reintentos) override;
    void EnviarRecibir(Variant& TComp, Variant& NComp) override;
    // An electronic document not annulled whose state row has no state or a blank one was never sent: it is marked
    // pending ("P") before the pending documents are listed, so that the run sends it (the books wait for it by the
    // same rule, SQLEstadoSinEnviar). A document with no state row at all is no run's: the books name it.
    void AntesDeConsultar() override;

    // The PDF of a listed document (its print image with the stamp, archived when the company asks): the file's
    // path, or empty when the document is not listed or cannot be filled. Rendering failures are raised.
    QString ConsultarPDF(const QString& TComp, const QString& NComp);

    // --- Rejection report --------------------------------------------------------------------------------------
    void AvisarRechazos();
    // True when 180 minutes have passed since the last report (a missing stamp reads as yesterday; an unreadable
    // one allows the report).
    bool PuedeAvisarRechazos();
    void GrabarAvisoRechazos();
    // The stored answer as report lines (29 blanks before each).
    static QString FormatearRespuesta(const QString& Respuesta);
    static QString VersionEjecutable();
    // The count and detail statements of the report.
    QString SentenciaCantidadRechazos() const;
    QString SentenciaDetalleRechazos() const;
    // The report body for the count and the detail rows (type, number, stored answer).
    QString CuerpoAviso(const QString& RazonSocial, const QString& Cantidad, const QList<QStringList>& Detalle) const;

protected:
    void AgregarResultados(TComprobantes& AComprobantes);

private:
    QString ArchivoIni() const;

    std::function<void(int)> FEspera;
    std::unique_ptr<TEnviosEnCurso> FEnviosEnCurso;
    // The journal of uploads under way, on a connection of its own (created on first use).
    TEnviosEnCurso& EnviosEnCurso();
    // Settles a document whose earlier upload got no answer: false when it must not be uploaded in this run.
    bool RecuperarEnvioEnCurso(TComprobantes& AComprobantes, TComprobante& Item, TEnviosEnCurso& Diario);
    std::function<bool(const TAvisoRechazos&)> FEnviarAviso;
    std::function<TDatosInstalacionAviso()> FDatosInstalacion;
    QString FArchivoIni;
};
