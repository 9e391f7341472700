/*
 * Builds and sends the program's mail over SMTP and turns each kind of failure into an exception
 * with a text for the user. A session object keeps its settings and opens its SMTP session at the
 * first send, then reuses it for later mails; the static send wraps one such object for a single
 * mail. Addresses are checked before the server is involved. The certificate file and the support
 * mailbox come from machine-wide settings.
 */
#include "admin/uQxMails.h"

#include "foundation/uQxWriteToLog.h"
#include "platform/net/MailMessage.h"
#include "platform/net/SmtpClient.h"
#include "platform/rtl/RegistryStore.h"
#include "platform/rtl/SystemFolders.h"

namespace {

const QString ClaveAjustesCorreo = QStringLiteral("\\Software\\Zelvo\\Kolvy2000\\Ovln");

// A key that cannot be opened and a registry error both give an empty text, so callers treat an
// unreadable setting as one that is not set and need no handler.
QString ValorMaquina(const QString& nombre)
{
    try {
        TRegistry r(HKEY_LOCAL_MACHINE);
        if (!r.OpenKeyReadOnly(ClaveAjustesCorreo))
            return QString();
        return r.ReadString(nombre).trimmed();
    } catch (const Exception&) {
        return QString();
    }
}

}  // namespace

QString ArchivoCACorreo()
{
    // The environment variable wins over the registry; one holding only blanks counts as not set.
    const QString entorno = EnvironmentVariable(QStringLiteral("OVLN_CORREO_CA")).trimmed();
    return entorno.isEmpty() ? ValorMaquina(QStringLiteral("ArchivoCACorreo")) : entorno;
}

QString CasillaSoporteDTE() { return ValorMaquina(QStringLiteral("CasillaSoporteDTE")); }

QString RespuestaServidorBreve(const QString& Respuesta) { return net::RespuestaEnUnaLinea(Respuesta); }

// Joins server and cause into one sentence without repeating the connection text. With T for that
// text, host "correo", port 25 and cause "T: Tiempo agotado", the prefix and the colon are cut,
// the first letter is lowered and a full stop added: "T correo (puerto 25): tiempo agotado." A
// cause that is T alone leaves nothing, and the general advice takes its place.
QString TextoConexionSMTP(const QString& Host, int Puerto, const QString& Causa)
{
    const QString servidor =
        QStringLiteral("%1 %2 (puerto %3)").arg(TextoErrorConexionSMTP, Host.trimmed()).arg(Puerto);
    // Folds line breaks and repeated blanks, so a cause of several lines still fits the sentence.
    QString causa = Causa.simplified();
    // The cause that is the connection itself already says what to check: it is the sentence, naming the server.
    if (causa.startsWith(TextoErrorConexionSMTP))
        causa = causa.mid(TextoErrorConexionSMTP.size()).trimmed();
    if (causa.startsWith(u':'))
        causa = causa.mid(1).trimmed();
    // This return also guards the access to the first character below, which needs a text that is
    // not empty.
    if (causa.isEmpty())
        return servidor + QStringLiteral(": revise su nombre y su puerto, y que esté funcionando.");
    // One sentence: the cause follows the server's name.
    causa[0] = causa.at(0).toLower();
    if (!causa.endsWith(u'.'))
        causa += u'.';
    return servidor + QStringLiteral(": ") + causa;
}

net::OutgoingMail TQxMails::ArmarMensaje(const QString& sFrom, const QString& sSubject, const QString& sMensaje,
                                         const QString& sDestino, const QStringList& AttachFiles, const QString& sCopia,
                                         const QString& AEnconding)
{
    net::OutgoingMail m;
    m.From = sFrom;
    m.To = net::ParseAddressList(sDestino);
    m.Cc = net::ParseAddressList(sCopia);
    m.Subject = sSubject;
    m.Body = sMensaje;
    m.AttachFiles = AttachFiles;
    // Any case of the tag counts, since the text is upper-cased for the search. Without the tag
    // Kind keeps its default, with or without attachments.
    if (sMensaje.toUpper().contains(QStringLiteral("<HTML>"))) {
        if (!AttachFiles.isEmpty()) {
            m.Kind = net::OutgoingMail::BodyKind::Mixed;
        } else {
            m.Kind = net::OutgoingMail::BodyKind::Html;
            // AEnconding is glued directly to the type, so it must bring its own separator, as in
            // "; charset=utf-8". It has no effect on plain or Mixed mail.
            m.HtmlContentType = QStringLiteral("text/HTML") + AEnconding;
        }
    }
    return m;
}

void TQxMails::EnviarMailSMTP(const QString& sHost, const QString& sUsuario, const QString& sClave,
                              const QString& sFrom, const QString& sSubject, const QString& sMensaje,
                              const QString& sDestino, bool bAutentica, const QStringList& AttachFiles, int iPuerto,
                              bool useSSL, const QString& sCopia, const QString& AEnconding)
{
    // The session is local, so it ends with this call, also when EnviarMail raises.
    TSesionSMTP sesion(sHost, sUsuario, sClave, bAutentica, iPuerto, useSSL);
    sesion.EnviarMail(sFrom, sSubject, sMensaje, sDestino, AttachFiles, sCopia, AEnconding);
}

// ---- TSesionSMTP -------------------------------------------------------------------------------------------------

TSesionSMTP::TSesionSMTP(const QString& sHost, const QString& sUsuario, const QString& sClave, bool bAutentica,
                         int iPuerto, bool useSSL, int PlazoMs)
    : FHost(sHost), FUsuario(sUsuario), FClave(sClave), FAutentica(bAutentica), FPuerto(iPuerto), FSSL(useSSL),
      FPlazoMs(PlazoMs)
{}

TSesionSMTP::~TSesionSMTP()
{
    FSesion.reset();
    FClave.fill(u'\0');
}

// True only when all the constructor's values match exactly; a host that differs just in letter
// case counts as another. The certificate file is not compared.
bool TSesionSMTP::MismosAjustes(const QString& sHost, const QString& sUsuario, const QString& sClave, bool bAutentica,
                                int iPuerto, bool useSSL, int PlazoMs) const
{
    return FHost == sHost && FUsuario == sUsuario && FClave == sClave && FAutentica == bAutentica &&
           FPuerto == iPuerto && FSSL == useSSL && FPlazoMs == PlazoMs;
}

// Returns normally only when no failure was raised; each refusal leaves as an exception, and then
// the closing log line is not written. The checks come before the session is created, so a bad
// address costs no connection.
void TSesionSMTP::EnviarMail(const QString& sFrom, const QString& sSubject, const QString& sMensaje,
                             const QString& sDestino, const QStringList& AttachFiles, const QString& sCopia,
                             const QString& AEnconding)
{
    ManagedLog().Write(ltStart, QStringLiteral("TQxMails.EnviarMailSMTP"));
    const net::OutgoingMail m =
        TQxMails::ArmarMensaje(sFrom, sSubject, sMensaje, sDestino, AttachFiles, sCopia, AEnconding);
    // Copies are envelope recipients like the main ones: without them here the server would not
    // deliver to the Cc addresses, even though the header shows them.
    QList<QByteArray> destinatarios;
    for (const net::MailAddress& a : m.To + m.Cc)
        destinatarios.append(a.Address.toUtf8());
    // A mistyped address is not an empty one: it is named.
    if (const QStringList malas = net::InvalidAddresses(sDestino + u',' + sCopia); !malas.isEmpty())
        throw EQxMails(QStringLiteral("La dirección de correo \"%1\" no es válida: corríjala y envíe de nuevo.")
                           .arg(malas.join(QStringLiteral(", "))));
    if (destinatarios.isEmpty())
        throw EQxMails(QStringLiteral("No se indicó ningún destinatario para el correo."));
    const QByteArray mensaje = net::BuildMessage(m);

    // Settings are read only here, once per object: a certificate file configured later takes
    // effect with a new TSesionSMTP. A failed send leaves FSesion in place for the next call.
    if (!FSesion) {
        net::SmtpSettings s;
        s.Host = FHost;
        s.Port = FPuerto;
        // Without the authentication flag, or with an empty user, no credentials are passed on,
        // even if a password was given.
        if (FAutentica && !FUsuario.isEmpty()) {
            s.User = FUsuario;
            s.Password = FClave;
        }
        s.StartTls = FSSL;
        // Zero or a negative value keeps the default time limit of the settings.
        if (FPlazoMs > 0)
            s.TimeoutMs = FPlazoMs;
        s.Tls.CaFile = ArchivoCACorreo();
        FSesion = std::make_unique<net::SmtpSession>(s);
        s.Password.fill(u'\0');
    }
    const QList<net::MailAddress> origen = net::ParseAddressList(sFrom);
    // The envelope needs the bare address, so a display name in sFrom is dropped here while the
    // From header keeps it. If nothing parses, the trimmed text is used as it is.
    const QByteArray from = (origen.isEmpty() ? sFrom.trimmed() : origen.first().Address).toUtf8();
    const net::SmtpResult r = FSesion->Send(from, destinatarios, mensaje);
    // Stored before the failure tests, so it also describes a send that raises; a mail stopped by
    // the address checks leaves the previous value.
    FConexionNueva = r.NewConnection;
    // The user reads the failure in Spanish; the library's own words go to the log.
    // (a detail line: the failure itself is logged once, by the step that reports it)
    if (!r.Ok() && !r.Detail.isEmpty())
        ManagedLog().Write(ltAudit, QStringLiteral("TQxMails.EnviarMailSMTP: ") + r.Detail);
    // Comes before the other failures because the mail may already have arrived: its own exception
    // type lets a caller avoid sending a duplicate.
    if (r.MayHaveBeenDelivered)
        throw ECorreoDudoso(r.ErrorText);
    if (r.Failure == net::SmtpFailure::Connect)
        throw EQxMails(TextoConexionSMTP(FHost, FPuerto, r.ErrorText));
    // Needs its own type, carrying the address and the reply, so a caller can tell which recipient
    // was refused. With no reply text the numeric code stands in, for example "550".
    if (r.Failure == net::SmtpFailure::Send && !r.RefusedRecipient.isEmpty()) {
        const QString direccion = QString::fromUtf8(r.RefusedRecipient);
        const QString respuesta =
            RespuestaServidorBreve(r.ServerReply.isEmpty() ? QString::number(r.ResponseCode) : r.ServerReply);
        throw EDestinatarioRechazado(
            QStringLiteral("El servidor de correo rechazó la dirección %1 (respuesta del servidor: \"%2\").")
                .arg(direccion, respuesta),
            direccion, respuesta);
    }
    // Reached only by send failures that name no recipient.
    if (r.Failure == net::SmtpFailure::Send)
        throw EQxMails(r.ErrorText);
    ManagedLog().Write(ltDown, QStringLiteral("TQxMails.EnviarMailSMTP"));
}
