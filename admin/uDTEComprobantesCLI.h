#pragma once
// The customer exchange work item: one accepted sales document in the exchange with its customer. Sending renders
// its PDF (archived when the company asks), mails the customer the DTE XML and the PDF and/or prints it, as the
// customer's destination says, and records the customer state "E". Each document goes to its customer once however
// many runs meet: the customer state is claimed (read again under an update lock held until "E" is written) and the
// mail recorded as under way before it leaves (uEntregasEnCurso.h); a document another run sent since it was listed
// is left to it without a line. Receiving turns the customer's answers (the
// attachments saved per sender from the mailbox, or one file the user chose) into customer states, keeps the goods
// receipt, and accepts a document by itself when the customer has not answered within 15 days. TCompAcept resends
// documents already accepted to a destination the user chooses, without touching the customer state.

#include "admin/uDTEComprobantesIMP.h"

#include "platform/rtl/DateTime.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

// What the mail run says of a document it handled, after the document's name and ": ": mailed, printed, nothing new
// in the mails; on reading the customer's answers, the document's new customer state (DescripcionEstadoCli).
inline const QString TextoMailEnviado = QStringLiteral("Mail Enviado");
inline const QString TextoDocumentoImpreso = QStringLiteral("Documento impreso");
inline const QString TextoSinInformacionEnMails = QStringLiteral("No existe información en los mails.");
// A document a run that stopped may have mailed (or printed) to its customer: recorded as sent, never sent blindly
// again; the user checks with the customer.
inline const QString TextoEnvioClienteDudoso = QStringLiteral(
    "Una ejecución anterior se interrumpió mientras enviaba este documento a su cliente y pudo haberlo enviado; se "
    "registró como enviado para no enviarlo dos veces. Si el cliente no lo recibió, envíelo de nuevo con "
    "\"Reenviar\" en \"Pendientes de aceptar por los clientes\".");
// A mail this run gave to the server, which then did not confirm it (no answer in time, or the connection cut):
// it may have reached the customer, so it is recorded as sent and never sent blindly again; the user checks with the
// customer.
inline const QString TextoMailDudoso = QStringLiteral(
    "El servidor de correo recibió el mail pero no confirmó su envío (no respondió a tiempo o cortó la conexión); "
    "pudo haberlo enviado al cliente, así que se registró como enviado para no enviarlo dos veces. Si el cliente no "
    "lo recibió, envíelo de nuevo con \"Reenviar\" en \"Pendientes de aceptar por los clientes\".");
// Every text of a document the mail run handled: those five and the description of each customer state. Any other
// line of the run is something left undone.
QStringList TextosHechosCorridaCLI();

// The company's mail settings (GVA16), the password already decoded.
struct TDatosMailEmpresa {
    QString Servidor;
    QString Usuario;
    QString Clave;
    QString Origen;
    QString Asunto;
    QString Cuerpo;
    bool Autentica = false;
    int Puerto = 25;
    bool SSL = false;
    // How long one mail's dialogue may take, in milliseconds (0: the mail client's own limit).
    int PlazoMs = 0;
};
// From the environment's sales parameters.
TDatosMailEmpresa DatosMailDeEmpresa();

// The subject of the mail that carries a document to its customer: the document named ("Factura electrónica N° 81
// de Comercializadora Los Andes SpA"), then the company's configured subject, when it has one.
QString AsuntoMailCliente(const QString& Configurado, const QString& Documento, qint64 Folio, const QString& Empresa);
// Its body: the customer greeted, the document named with its two attachments, the company's configured text, when
// it has one, and the company's signature. CR LF between lines.
QString CuerpoMailCliente(const QString& Configurado, const QString& Documento, qint64 Folio, const QString& Empresa);

// Sends one mail (by default TQxMails::EnviarMailSMTP with the settings); raises on any failure.
using TEnviarMailCliente =
    std::function<void(const TDatosMailEmpresa& Datos, const QString& Destino, const QStringList& Adjuntos)>;

class TSesionSMTP;

// The mail connection of one customer run: the documents of the run share one SMTP connection (one per server
// settings), closed when the run's object goes. A failed mail closes it; the next mail connects again.
class TCorreoCorrida {
public:
    TCorreoCorrida();
    ~TCorreoCorrida();
    TCorreoCorrida(const TCorreoCorrida&) = delete;
    TCorreoCorrida& operator=(const TCorreoCorrida&) = delete;

    // Mails Adjuntos to Destino with the settings' sender, subject and body; raises as TQxMails::EnviarMailSMTP.
    void Enviar(const TDatosMailEmpresa& Datos, const QString& Destino, const QStringList& Adjuntos);
    // How many connections the run's mails made (for the bench and the tests).
    int Conexiones() const { return FConexiones; }

private:
    std::unique_ptr<TSesionSMTP> FSesion;
    int FConexiones = 0;
};

// The result of a document whose customer has no mail address: the customer named (code and name; the occasional
// customer by name) and what to do.
QString TextoClienteSinCorreo(const QString& CodCliente, const QString& RazonSocial);
// The result of a document whose customer's mail address is not well written (Direccion: the entries that are not):
// the customer, the address and what to do.
QString TextoClienteCorreoNoValido(const QString& CodCliente, const QString& RazonSocial, const QString& Direccion);
// The result of a document whose customer's address the mail server refused for good: the address, the customer, the
// server's answer (first line) and what to do.
QString TextoCorreoRechazado(const QString& CodCliente, const QString& RazonSocial, const QString& Direccion,
                             const QString& Respuesta);
// "el cliente C00002 Constructora ..." (the occasional customer "000000" by name only; "el cliente" when unknown).
QString ClienteNombrado(const QString& CodCliente, const QString& RazonSocial);

// The DTE text as the bytes of the file mailed to the customer: Windows-1252 (its declaration says ISO-8859-1),
// every line, the last one too, ended by CR LF.
QByteArray BytesXMLCliente(const QString& Xml);

// The customer-state text of the automatic acceptance.
inline const QString TextoAceptacionAutomatica =
    QStringLiteral("El documento se aceptó automáticamente: No se recibió respuesta del cliente");

class TCompCLI : public TCompIMP {
public:
    explicit TCompCLI(TCustomADODataSet* dstConsulta = nullptr);

    QString XmlLeiCli;
    QString MotivoRechCli;
    QString XmlResCli;
    TDateTime FeEnvCli = 0;
    QString ArEnvCli;
    QString XML_A_Evaluar;
    bool RecepcionAutomatica = false;
    QString XmlReciboLey;
    // The customer the document is for (its code and name, as listed), named in the result lines.
    QString CodCliente;
    QString RazonSocialCliente;

    // --- Seams ---
    void SetEnviarMail(TEnviarMailCliente f) { FEnviarMail = std::move(f); }
    void SetDatosMail(std::function<TDatosMailEmpresa()> f) { FDatosMail = std::move(f); }
    // The company's RUT the answers must be addressed to (by default GVA16.CUIT).
    void SetRutEmpresa(const QString& Rut) { FRutEmpresa = Rut; }
    // The folder that holds one folder per sender (by default the "RtaCLI" folder).
    void SetCarpetaRespuestas(const QString& Carpeta) { FCarpetaRespuestas = Carpeta; }
    // The run's mail connection (not owned; nullptr: each mail connects by itself). Unused with SetEnviarMail.
    void SetCorreoCorrida(TCorreoCorrida* Correo) { FCorreoCorrida = Correo; }

    bool EstadoPosibleEnviar() override;
    bool EstadoPosibleRecibir() override;
    // Estado is a code, or with EstadoPorDesc a description; "Y" is always a code. Unknown values do nothing.
    void ActualizarEstado(const QString& Estado, bool EstadoPorDesc) override;
    void Enviar() override;
    // The answers in the folder of each of the customer's addresses.
    void Recibir() override;
    // The answer file in XML_A_Evaluar.
    void EvaluarXMLRtaCli();

    void GrabarEnvio() override;
    bool SeEnviaPorMail() override;
    bool SeImprime() override;
    void MarcarAceptado() override;
    QString SentenciaReclamo() const override;

    // The UPDATE of a state code ("E", "A", "R", "", "L", "O", "Y"); empty for any other code. Today as "dd/MM/yyyy".
    QString SentenciaEstado(const QString& Codigo, TDateTime Hoy);
    // The code of Estado by the matching order; false when nothing matches.
    static bool CodigoEstado(const QString& Estado, bool EstadoPorDesc, QString& Codigo);

protected:
    // Writes the XML file and mails it with the PDF; sets MailEnviado.
    void MailearComprobante();
    // The analysis of the given folders or file and what it writes (one transaction).
    void RecibirDe(const QStringList& Origenes);
    bool ReglaDeMail();
    bool ReglaDeImpresion();
    // The mailing and printing of Enviar, the claim aside.
    void EntregarAlCliente(QStringList& Lineas);
    // The XML file mailed: its name in the process's private printing folder.
    QString ArchivoXMLCliente();

    QString PasoEntrega() const override { return PasoEntregaCliente; }
    QString ValorReclamado() const override;
    QString TextoEntregaDudosa() const override { return TextoEnvioClienteDudoso; }
    void TomarEntregaDudosa(const TEntregaEnCurso& Entrega) override { ArEnvCli = Entrega.Archivo; }

private:
    TEnviarMailCliente FEnviarMail;
    std::function<TDatosMailEmpresa()> FDatosMail;
    QString FRutEmpresa;
    QString FCarpetaRespuestas;
    TCorreoCorrida* FCorreoCorrida = nullptr;
};

enum TDestinoEnvio { tdeImpresion = 0, tdeMail = 1, tdeCliente = 2, tdeTalonario = 3 };

class TCompAcept : public TCompCLI {
public:
    explicit TCompAcept(TCustomADODataSet* dstConsulta = nullptr);
    TDestinoEnvio TipoDestinoEnvio = tdeCliente;

    bool EstadoPosibleEnviar() override { return true; }
    bool EstadoPosibleRecibir() override { return false; }
    // A resend the user asks for: sent again as asked, with no claim.
    void Enviar() override;
    // Only the counters.
    void GrabarEnvio() override;
    bool SeEnviaPorMail() override;
    bool SeImprime() override;
};
