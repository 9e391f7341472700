#pragma once
// The simulated customer of the local demo and the tests: reads the copies of electronic documents the company
// mailed to its customers' mailboxes (POP3 through the local mail server) and answers each copy through the same
// SMTP server to the company's mailbox, as a customer's own system would: a signed reception acknowledgement of the
// envelope and a signed commercial acceptance of every document in it (RespuestaDTE, written with the response
// writer TDTEAdapterEnvioMail), and for the documents asked for a signed goods receipt (EnvioRecibos,
// TDTEAdapterReciboMercaderia).
//
// Each message is answered once: the unique ids of the messages answered are kept in the working folder, so a later
// run answers only what arrived since. The answer files are named after the document type and number, so that
// answers to several documents of one customer never overwrite one another in the company's answer folders.

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

namespace clientesimulado {

// The mail servers (the state file of scripts/mail-servers) and what the customer answers with.
struct Ajustes {
    QString Servidor = QStringLiteral("127.0.0.1");
    int PuertoSMTP = 0;
    QString UsuarioSMTP;
    QString ClaveSMTP;
    int PuertoPOP3 = 0;
    QString ClavePOP3;    // every mailbox logs on with it
    QString ArchivoCA;    // the servers' certificate authority
    QStringList Buzones;  // the customers' addresses (each one a POP3 user)
    QString ResponderA;   // the company's mailbox
    QString Certificado;  // PFX the answers are signed with
    QString ClaveCertificado;
    QString RutFirma;  // who signs the goods receipts
    QString Recinto = QStringLiteral("Bodega central");
    QString Trabajo;  // working folder: answer files and the ids of the messages answered
    // Documents that also get a goods receipt, "TIPO-FOLIO" (e.g. "33-81").
    QStringList ReciboMercaderias;
};

// Reads KEY=VALUE lines of the mail servers' state file into the settings; false when a port is missing.
bool LeerEstadoCorreo(const QString& Archivo, Ajustes& A);

// One document answered.
struct Respuesta {
    QString Buzon;
    int Tipo = 0;
    qint64 Folio = 0;
    QString ArchivoRecibido;  // the name of the copy's XML attachment
    bool ReciboMercaderias = false;
};

// The names of the answer files of a document, in the order the company must read them.
QString NombreAcuse(int Tipo, qint64 Folio);
QString NombreAceptacion(int Tipo, qint64 Folio);
QString NombreRecibo(int Tipo, qint64 Folio);

// Writes the answers to one copy (an EnvioDTE as mailed) into Carpeta: the acknowledgement, the acceptance and, for
// the documents listed, the goods receipt. Answers the files in order and the documents answered; raises with a
// Spanish message when the copy cannot be read or an answer cannot be written.
QStringList ResponderCopia(const QByteArray& Copia, const QString& NombreCopia, qint32 NroRecepcion, const Ajustes& A,
                           const QString& Carpeta, QList<Respuesta>& Documentos);

// Reads every mailbox and answers every copy not answered before. Lineas gets one line per document answered (and
// one per message that could not be answered); answers how many documents were answered.
int Responder(const Ajustes& A, QStringList& Lineas);

}  // namespace clientesimulado
