#pragma once
// The main window's two ways of working without a user, without the window:
// - the automation on a timer (AutomationController): minimised, the window waits in the notification area and, on
//   every tick, asks the tax authority the state of the documents sent, mails the customer copies never sent and
//   prints the pending documents, then shows the cycle's counters in a pop-up; bringing the window back stops it.
// - the unattended single-document send (EjecutarEnvioUnico), which the suite starts after saving a document.
// The controller reaches the data module, the timer and the window through the interfaces below, so the window
// only binds them (a QTimer, the tray icon, the pop-up) and the tests drive the rules with fakes.

#include "admin/uDTEComprobantesCLI.h"
#include "platform/rtl/Exceptions.h"

#include <QString>
#include <QStringList>

#include <functional>

class TdmOvln;

// Exactly six arguments, the sixth "AUTOMATIZAR" in any case (Args are the arguments after the program's name).
bool EsModoAutomatizacion(const QStringList& Args);
// More than six arguments: the unattended single-document send.
bool EsEnvioDTEOnLine(const QStringList& Args);
// "hh:nn:ss" in milliseconds (fractions of a second ignored). A text that is not a time raises EConvertError.
int IntervaloAutomatizacion(const QString& Texto);

// The settings the automation reads (TConfigOvln's).
struct TAjustesAutomatizacion {
    bool Automatiza = false;
    QString AutIntervalo = QStringLiteral("00:00:00");
    bool AutRecepSII = false;
    bool AutEnvioMail = false;
    bool AutImpresion = false;
    bool RecepAutMails = false;
};

// The data module's operations of a cycle. The listings answer how many rows they listed.
class IOperacionesAutomatizacion {
public:
    virtual ~IOperacionesAutomatizacion() = default;
    virtual void LimpiarResumen() = 0;
    virtual int ConsultarPendientesSII(bool Pendiente, bool Enviado, bool Rechazado) = 0;
    virtual void Enviar_Recibir_SII() = 0;
    // Only the customer copies never sent, no filter.
    virtual int ConsultarPendientesCLI() = 0;
    virtual void Enviar_Recibir_CLI(bool RecepcionAutomaticaMail) = 0;
    virtual int ConsultarPendientesIMP() = 0;
    virtual void ImprimirDocumentos() = 0;
    virtual bool HuboProcesamiento() = 0;
    virtual QString DescripcionResumen() = 0;
    // The result lines of the documents the last run left undone without raising (a print that failed, a send run
    // that could not reach the authority), taken once: the batches list them among their results, not as failures.
    virtual QStringList TomarFallasDeLaCorrida() { return {}; }
};

// The data module's operations of a cycle over TdmOvln (no refresh after a run).
class TOperacionesAutomatizacionOvln : public IOperacionesAutomatizacion {
public:
    explicit TOperacionesAutomatizacionOvln(TdmOvln& dm) : FDm(dm) {}
    void LimpiarResumen() override;
    int ConsultarPendientesSII(bool Pendiente, bool Enviado, bool Rechazado) override;
    void Enviar_Recibir_SII() override;
    int ConsultarPendientesCLI() override;
    void Enviar_Recibir_CLI(bool RecepcionAutomaticaMail) override;
    int ConsultarPendientesIMP() override;
    void ImprimirDocumentos() override;
    bool HuboProcesamiento() override;
    QString DescripcionResumen() override;
    QStringList TomarFallasDeLaCorrida() override;

private:
    // Runs a batch that sets (not adds to) the mails sent and the documents printed: a cycle's mail run and print
    // run both count.
    void SumandoImpresosYMails(const std::function<void()>& Corrida);

    TdmOvln& FDm;
    QStringList FFallas;
};

// The timer of the cycles.
class ITemporizadorAutomatizacion {
public:
    virtual ~ITemporizadorAutomatizacion() = default;
    // Starts ticking every Milisegundos (never called with 0).
    virtual void Iniciar(int Milisegundos) = 0;
    virtual void Detener() = 0;
};

// A pop-up's texts and how long it stays, in seconds.
struct TAvisoAutomatizacion {
    QString Titulo;
    QString De;
    QString Texto;
    int TimeOut = 0;
    bool operator==(const TAvisoAutomatizacion&) const = default;
};

// What the automation asks of the window.
class IVistaAutomatizacion {
public:
    virtual ~IVistaAutomatizacion() = default;
    virtual void ActivarIcono(bool Activo) = 0;
    virtual void SetHintIcono(const QString& Hint) = 0;
    // The tray menu's "Abrir" item.
    virtual void HabilitarAbrir(bool Habilitado) = 0;
    virtual void OcultarAplicacion() = 0;
    virtual void CerrarAvisos() = 0;
    virtual void MostrarAviso(const TAvisoAutomatizacion& Aviso) = 0;
    // Brings the application back from the minimised state; the window then calls Detener.
    virtual void RestaurarAplicacion() = 0;
    // Coming back: the tabs' tables closed and the active one reloaded, the window maximised and in front, the
    // certificate warning.
    virtual void VolverAVentana() = 0;
    virtual void MostrarResultados(const QStringList& Lineas) = 0;
    virtual void ProcesarMensajes() = 0;
    // What the last cycle did (TextoUltimoCiclo), kept in view until the next one, and the icon's tip that says it
    // (TipUltimoCiclo).
    virtual void MostrarUltimoCiclo(const QString& Texto, const QString& Tip)
    {
        (void)Texto;
        (void)Tip;
    }
    // After a cycle: the lists the window shows read again, so that they show the documents as the cycle left them
    // (a failure to read them is logged, never raised).
    virtual void RefrescarListas() {}
};

inline const QString TituloAvisoAutomatizacion = QStringLiteral("Administrador documentos electrónicos");
inline const QString HintAutomatizacion = QStringLiteral("Administrador de documentos electrónicos");
inline const QString HintAutomatizacionEjecutando =
    QStringLiteral("Ejecutando Administrador de documentos electrónicos");
inline const QString ErrorAutomatizacionSII =
    QStringLiteral("Ocurrió un error mientras se realizaba la consulta de estado de documentos enviados al SII.");
inline const QString ErrorAutomatizacionMail =
    QStringLiteral("Ocurrió un error mientras se realizaba el envío de Mails a clientes.");
inline const QString ErrorAutomatizacionImpresion =
    QStringLiteral("Ocurrió un error mientras se realizaba la impresión de documentos a clientes.");
inline const QString ErrorEnvioUnicoImpresion =
    QStringLiteral("Ocurrió un error mientras se realizaba la impresión de documentos enviados al SII a clientes.");

// A failure's line of the automation log: the text, CR LF, the message in parentheses.
QString LineaErrorAutomatizacion(const QString& Texto, const QString& Mensaje);

// The line that tells what a cycle did: when it ended (Hora), the counters of the cycle (TResumenDTE::Descripcion,
// one "label: number" per line) joined by ", ", else "ningún documento procesado" when it logged failures and "sin
// documentos para procesar" when it did not, and how many failures it logged.
QString TextoUltimoCiclo(const QString& Hora, const QString& Descripcion, int Inconvenientes);

// The icon's tip after a cycle, within the Largo characters a tip holds: the hint and the cycle's line
// (TextoUltimoCiclo) when they fit; else the hint and a short line, "Último ciclo (Hora): ", the counters that fit
// followed by "…", and the failures' count, always whole.
QString TipUltimoCiclo(const QString& Hora, const QString& Descripcion, int Inconvenientes, int Largo = 127);

// Whether a send's result line for a document says that it did not end sent: not uploaded, left out of its envelope,
// held back for its folio authorisation, uploaded without the authority's answer (under way, to be settled by a
// later run), or rejected by the authority.
bool NoQuedoEnviado(const QString& Linea);

// Whether a result line of "Enviar y recibir información del SII" says that the run itself could not do its work:
// the authority or the database not reached, nothing sent for want of schemas, or a stored certificate password that
// does not open the certificate (nothing signed, sent or asked).
bool FallaDeLaCorridaSII(const QString& Linea);

// Whether a result line of the customer mail run says that a document was left undone: not mailed (a customer
// without an e-mail address, an address the server refused, the mail not made or not sent), not printed, or a
// failure of the run itself. The lines of what was done (mailed, printed, a customer's answer read, no answer in the
// mailbox yet) are not failures.
bool FallaDeLaCorridaCLI(const QString& Linea);

// The automation's states: inactive (window visible) -> waiting (minimised, timer on) -> running a cycle -> waiting;
// bringing the window back from any state -> inactive.
class AutomationController {
public:
    AutomationController(IOperacionesAutomatizacion& Operaciones, ITemporizadorAutomatizacion& Temporizador,
                         IVistaAutomatizacion& Vista);

    TAjustesAutomatizacion Ajustes;

    // On minimise: the log emptied, the timer started with the interval (never for "00:00:00"), the icon on, the
    // application hidden, the first pop-up. An interval that is not a time raises before anything changes.
    void Iniciar();
    // One cycle (the timer's tick): the three steps, each failure a log line, then always the timer again, the
    // hint, "Abrir" and the cycle's pop-up; the window comes back when asked during the cycle.
    void Ciclo();
    // The cycle's pop-up by its rules, then the way back when it was asked during the cycle.
    void MostrarResumen();
    // Double click on the icon: back at once when no cycle runs, otherwise at the end of the cycle.
    void DobleClick();
    // The menu item: back at once.
    void Abrir();
    // The window came back: icon off, timer off, the window's way back, the log shown.
    void Detener();

    bool DeboDetenerAutomatizacion() const { return FDeboDetener; }
    bool EnCiclo() const { return FEnCiclo; }
    bool Esperando() const { return FEsperando; }
    const QStringList& Log_Automatizacion() const { return FLog; }
    // TextoUltimoCiclo of the last cycle (empty before the first one).
    const QString& UltimoCiclo() const { return FUltimoCiclo; }

private:
    void Paso(const QString& TextoError, const std::function<void()>& Accion);
    // The documents the step's run left undone, each a line of the log under the step's text.
    void FallasDelPaso(const QString& TextoError);
    // A failure of the cycle: counted for the cycle, listed once in the log (a failure alike to one listed by an
    // earlier cycle is not listed again).
    void Anotar(const QString& Linea);

    IOperacionesAutomatizacion& FOperaciones;
    ITemporizadorAutomatizacion& FTemporizador;
    IVistaAutomatizacion& FVista;
    QStringList FLog;
    QString FUltimoCiclo;
    bool FDeboDetener = false;
    bool FEnCiclo = false;
    bool FEsperando = false;
    int FIntervalo = 0;
    int FInconvenientesDelCiclo = 0;
};

// --- The unattended single-document send --------------------------------------------------------------------------

// The data module's operations of the single send.
class IOperacionesEnvioUnico {
public:
    virtual ~IOperacionesEnvioUnico() = default;
    virtual void Enviar_Recibir_SII(const QString& TComp, const QString& NComp) = 0;
    // The document in state "S" listed for printing (tax type, number as both bounds); answers the rows.
    virtual int ConsultarPendientesIMPEstadoEnviado(const QString& TDocDte, const QString& NComp) = 0;
    virtual void ImprimirDocumentos() = 0;
    virtual void SetSoloGeneraXML(bool v) = 0;
    virtual void SetImprimirBoleta(bool v) = 0;
    virtual int ConsultarBoletas(const QString& TDocDte, const QString& NComp) = 0;
    virtual bool GenerarXML(const QString& TComp, const QString& NComp) = 0;
    virtual bool TalonarioModalidadOnLine(const QString& TComp, const QString& NComp) = 0;
    // Whether the company has the document (its electronic-data row).
    virtual bool ExisteDocumento(const QString& TComp, const QString& NComp) = 0;
};

class TOperacionesEnvioUnicoOvln : public IOperacionesEnvioUnico {
public:
    explicit TOperacionesEnvioUnicoOvln(TdmOvln& dm) : FDm(dm) {}
    void Enviar_Recibir_SII(const QString& TComp, const QString& NComp) override;
    int ConsultarPendientesIMPEstadoEnviado(const QString& TDocDte, const QString& NComp) override;
    void ImprimirDocumentos() override;
    void SetSoloGeneraXML(bool v) override;
    void SetImprimirBoleta(bool v) override;
    int ConsultarBoletas(const QString& TDocDte, const QString& NComp) override;
    bool GenerarXML(const QString& TComp, const QString& NComp) override;
    bool TalonarioModalidadOnLine(const QString& TComp, const QString& NComp) override;
    bool ExisteDocumento(const QString& TComp, const QString& NComp) override;

private:
    TdmOvln& FDm;
};

// A failure of the single send that is already in the log (the run's own failure, which the run logged): it goes to
// Log_Automatizacion only.
OVLN_DECLARE_EXCEPTION(EFallaRegistrada, Exception)

// The log line of a failure of the single send of TComp NComp, naming the document once: "Envío desatendido de " and
// the failure when the failure starts with the document's name, "Envío desatendido: " and the failure when it names
// it further on, otherwise "Envío desatendido de <TComp> <NComp>: " and the failure.
QString LineaLogEnvioUnico(const QString& TComp, const QString& NComp, const QString& Falla);

// "Parámetros = " followed by "|" and each argument preceded by "|".
QString LineaParametrosEnvioUnico(const QStringList& Args);

// The line that says Cantidad failures of a run could not be written to the log, and what to do.
QString TextoFallasSinRegistrar(long Cantidad);

struct TResultadoEnvioUnico {
    // False when a step failed: the failure is in Log_Automatizacion and in the log.
    bool Exito = true;
    // A receipt's XML was generated and stored.
    bool XmlGenerado = false;
    bool Enviado = false;
    bool Impreso = false;
};

// The send of argument 8 of document type argument 6 (tax type argument 7): a document other than a receipt is sent
// (or its state asked) and printed once sent; a receipt's XML is generated and stored, the receipt printed, and sent
// only when its book works on-line. Every failure is caught, logged (error entry) and added to Log_Automatizacion;
// the print's failure lets the run go on, any other one stops it. A document the company does not have is such a
// failure, named in the log, before anything is sent. Nothing is shown. A failure the log could not hold (a full disk)
// ends the run as failed, with TextoFallasSinRegistrar in Log_Automatizacion: the caller's output is then its only
// record.
TResultadoEnvioUnico EjecutarEnvioUnico(IOperacionesEnvioUnico& Operaciones, const QStringList& Args,
                                        QStringList& Log_Automatizacion);
