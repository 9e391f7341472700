#pragma once
// Sends one mail over SMTP: plain text or HTML, with file attachments, optional authentication and optional TLS
// (STARTTLS after connecting). The customer exchange mails each document with it and the tax-authority batch its
// report of rejected documents, both with the company's server settings.
//
// Each call of EnviarMailSMTP connects, sends and disconnects; a TSesionSMTP keeps one connection for the mails of a
// run (the customer batch), made with its first mail and closed when it goes. No message is sent twice. A failure while
// reaching the server (name, connection, TLS, STARTTLS refused, certificate not trusted) raises one sentence that
// names the server and what failed, in Spanish ("No se pudo conectar con el servidor de correo <host> (puerto <n>):
// ...", TextoConexionSMTP); a message the server refuses is said with the server's own code and text; a recipient that the server refuses for good raises EDestinatarioRechazado ("El servidor
// de correo rechazó la dirección ..." with the server's answer); any other failure of the mail dialogue (login
// refused, lost connection, a recipient refused for now) raises what failed, in Spanish; one after the whole message
// went to the server, with no answer to it, raises ECorreoDudoso (the message may have been delivered). The mail
// library's own words go to the log.
//
// The server's certificate is checked against the system's trust store plus the installation's extra certificate
// file (ArchivoCACorreo).

#include "platform/net/MailMessage.h"
#include "platform/rtl/Exceptions.h"

#include <QString>
#include <QStringList>

#include <memory>

OVLN_DECLARE_EXCEPTION(EQxMails, Exception)

// The server refused a recipient's address for good (a 5xx answer to its RCPT): the address and the first line of the
// server's answer, so that the caller can say whose address it was and what to do.
class EDestinatarioRechazado : public EQxMails {
public:
    EDestinatarioRechazado(const QString& Mensaje, const QString& Direccion, const QString& Respuesta)
        : EQxMails(Mensaje), FDireccion(Direccion), FRespuesta(Respuesta)
    {}
    QString ClassName() const override { return QStringLiteral("EDestinatarioRechazado"); }
    const QString& Direccion() const { return FDireccion; }
    const QString& Respuesta() const { return FRespuesta; }

private:
    QString FDireccion;
    QString FRespuesta;
};

// The whole message went to the server and its answer never came (it did not answer in time, or the connection was
// cut): the server may have taken the message and may deliver it. The caller must not send it again on its own.
class ECorreoDudoso : public EQxMails {
public:
    using EQxMails::EQxMails;
    QString ClassName() const override { return QStringLiteral("ECorreoDudoso"); }
};

// The server's answer as a result line shows it: its first line, trimmed and cut to a line's length.
QString RespuestaServidorBreve(const QString& Respuesta);

class TQxMails {
public:
    // AttachFiles: full paths of the files to attach, in order (empty: none). sCopia may be empty; AEnconding is
    // appended to the content type of an HTML body sent without attachments.
    static void EnviarMailSMTP(const QString& sHost, const QString& sUsuario, const QString& sClave,
                               const QString& sFrom, const QString& sSubject, const QString& sMensaje,
                               const QString& sDestino, bool bAutentica, const QStringList& AttachFiles, int iPuerto,
                               bool useSSL, const QString& sCopia, const QString& AEnconding);

    // The message as EnviarMailSMTP builds it: HTML when the upper-cased body contains "<HTML>"; with attachments a
    // multipart/mixed whose first part is the html text, without them one part of type "text/HTML" + AEnconding;
    // otherwise plain text.
    static net::OutgoingMail ArmarMensaje(const QString& sFrom, const QString& sSubject, const QString& sMensaje,
                                          const QString& sDestino, const QStringList& AttachFiles,
                                          const QString& sCopia, const QString& AEnconding);
};

namespace net {
class SmtpSession;
}

// One connection to an SMTP server for several mails, with the settings of EnviarMailSMTP: the same messages, checks
// and failures. A mail that fails closes the connection; the next one connects again.
class TSesionSMTP {
public:
    // PlazoMs: how long one mail's dialogue may take (0: the mail client's own limit, two minutes).
    TSesionSMTP(const QString& sHost, const QString& sUsuario, const QString& sClave, bool bAutentica, int iPuerto,
                bool useSSL, int PlazoMs = 0);
    ~TSesionSMTP();
    TSesionSMTP(const TSesionSMTP&) = delete;
    TSesionSMTP& operator=(const TSesionSMTP&) = delete;

    // Whether the session was made with these settings.
    bool MismosAjustes(const QString& sHost, const QString& sUsuario, const QString& sClave, bool bAutentica,
                       int iPuerto, bool useSSL, int PlazoMs = 0) const;
    // As EnviarMailSMTP, on the session's connection.
    void EnviarMail(const QString& sFrom, const QString& sSubject, const QString& sMensaje, const QString& sDestino,
                    const QStringList& AttachFiles, const QString& sCopia, const QString& AEnconding);
    // Whether the last mail went over a connection made for it.
    bool UltimoConConexionNueva() const { return FConexionNueva; }

private:
    QString FHost;
    QString FUsuario;
    QString FClave;
    bool FAutentica = false;
    int FPuerto = 25;
    bool FSSL = false;
    int FPlazoMs = 0;
    bool FConexionNueva = false;
    std::unique_ptr<net::SmtpSession> FSesion;
};

inline const QString TextoErrorConexionSMTP = QStringLiteral("No se pudo conectar con el servidor de correo");
// The failure to reach the server Host on Puerto, one sentence: TextoErrorConexionSMTP naming the server, then its
// cause (Causa, in Spanish: what to check), ended by a full stop.
QString TextoConexionSMTP(const QString& Host, int Puerto, const QString& Causa);

// --- Installation settings of the mail ------------------------------------------------------------------------------
// Machine settings (registry.ini of the machine settings folder), key "Software\Zelvo\Kolvy2000\Ovln".

// Extra certificate file trusted for the mail servers (value "ArchivoCACorreo"); the environment variable
// OVLN_CORREO_CA, when set and not empty, takes precedence. Empty: the system's store only.
QString ArchivoCACorreo();
// The support mailbox that receives the report of rejected documents (value "CasillaSoporteDTE"); empty: no report.
QString CasillaSoporteDTE();
