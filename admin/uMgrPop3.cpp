#include "admin/uMgrPop3.h"

#include "admin/uQxMails.h"
#include "dte/xml/uDTESIIDocXMLUtils.h"
#include "foundation/uArchivoNuevo.h"
#include "foundation/uQxWriteToLog.h"
#include "platform/net/Pop3Client.h"
#include "platform/xml/Dom.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QRegularExpression>
#include <cerrno>

namespace {

constexpr qint64 TamanoMaximoCabecera = 1024 * 1024;

void Anotar(const QString& texto) { ManagedLog().Write(ltAudit, QStringLiteral("TMgrPop3: ") + texto); }

// The mail library's own words on a failure, which the Spanish message leaves out, go to the log as a detail line
// (whoever reports the failure writes its one failure line).
void AnotarDetalle(const net::EPop3Error& e)
{
    if (!e.Detail().isEmpty())
        ManagedLog().Write(ltAudit,
                           QStringLiteral("TMgrPop3: ") + e.Message() + QStringLiteral(" (") + e.Detail() + u')');
}

// An attachment that is meant as an XML text: empty (cut to nothing), or starting with "<" once a byte-order mark and
// blanks are left aside. Anything else is no answer and is left to the answer analysis, which ignores it.
bool PareceXml(const QByteArray& Contenido)
{
    QByteArray t = Contenido.left(64);
    if (t.startsWith("\xEF\xBB\xBF"))
        t.remove(0, 3);
    t = t.trimmed();
    return t.isEmpty() || t.startsWith('<');
}

}  // namespace

QString NombreArchivoSeguro(const QString& Nombre)
{
    QString n = Nombre;
    const qsizetype corte = std::max(n.lastIndexOf(u'/'), n.lastIndexOf(u'\\'));
    if (corte >= 0)
        n = n.mid(corte + 1);
    for (QChar& c : n)
        if (c.unicode() < 0x20 || c.unicode() == 0x7F || c.category() == QChar::Other_Control)
            c = u'_';
    if (n.trimmed().isEmpty() || n == u"." || n == u"..")
        return QString();
    return n;
}

QString CarpetaRemitente(const QString& Direccion) { return NombreArchivoSeguro(Direccion.trimmed()).toLower(); }

QStringList DireccionesMail(const QString& Mail)
{
    static const QRegularExpression separadores(QStringLiteral("[,;]"));
    QStringList direcciones;
    for (QString d : Mail.split(separadores)) {
        d = d.trimmed();
        if (!d.isEmpty())
            direcciones << d;
    }
    return direcciones;
}

QString TextoRespuestaSinFecha(const QString& Remitente, const QString& Asunto)
{
    return QStringLiteral("No se leyó la respuesta de %1 (asunto \"%2\"): el mensaje no tiene fecha (encabezado "
                          "Date) y no se puede saber si responde a los documentos enviados. Queda en la casilla de "
                          "correo; pida al cliente que envíe su respuesta de nuevo.")
        .arg(Remitente.trimmed().isEmpty() ? QStringLiteral("un remitente sin dirección") : Remitente.trimmed(),
             Asunto.simplified());
}

QString TextoRespuestaIlegible(const QString& Remitente, const QString& Asunto, const QString& Adjunto,
                               const QString& Motivo)
{
    QString motivo = Motivo.trimmed();
    while (motivo.endsWith(u'.'))
        motivo.chop(1);
    return QStringLiteral("No se pudo leer la respuesta de %1 (asunto \"%2\"): su adjunto %3 está incompleto o dañado "
                          "(%4). El mensaje queda en la casilla de correo y se leerá de nuevo en la próxima recepción; "
                          "si sigue igual, pida al cliente que envíe su respuesta de nuevo.")
        .arg(Remitente.trimmed().isEmpty() ? QStringLiteral("un remitente sin dirección") : Remitente.trimmed(),
             Asunto.simplified(), Adjunto, motivo);
}

TMgrPop3::TMgrPop3() : FArchivoCA(ArchivoCACorreo()) {}

TMgrPop3::~TMgrPop3()
{
    FPop3MsgFilters.DestroyFilters();
    FPassword.fill(u'\0');
}

void TMgrPop3::SetDirAttachments(const QString& v)
{
    FDirAttachments = v;
    if (!FDirAttachments.isEmpty() && !FDirAttachments.endsWith(u'/'))
        FDirAttachments += u'/';
}

QString TMgrPop3::GetMsgId(int iIndex) const { return FMsgNumbers.value(iIndex); }

net::Pop3Settings TMgrPop3::Ajustes() const
{
    net::Pop3Settings s;
    s.Host = FHost;
    s.Port = FPort;
    s.User = FUsername;
    s.Password = FPassword;
    // The company's POP3_SSL: the port of POP3 over TLS speaks TLS from the start, any other port upgrades with STLS.
    s.ImplicitTls = FUsaSSL && FPort == 995;
    s.UseTls = FUsaSSL && !s.ImplicitTls;
    s.Tls.CaFile = FArchivoCA;
    return s;
}

void TMgrPop3::GetMessages()
try {
    ManagedLog().Write(ltStart, QStringLiteral("TMgrPop3.GetMessages"));
    FMsgNumbers.clear();
    FMsgUidls.clear();
    FRespuestasSinFecha.clear();
    net::Pop3Session sesion(Ajustes());
    const QList<net::Pop3Entry> lista = sesion.List();
    QHash<int, QByteArray> uids;
    for (const auto& u : sesion.Uidl())
        uids.insert(u.first, u.second);
    for (const net::Pop3Entry& e : lista) {
        net::ReceivedMail cabecera;
        try {
            cabecera = net::ParseMessage(sesion.Top(e.Number, TamanoMaximoCabecera), false);
        } catch (const net::EPop3Error& ex) {
            if (ex.ConnectFailure())
                throw;
            AnotarDetalle(ex);
            Anotar(QStringLiteral("no se pudo leer la cabecera del mensaje %1: %2").arg(e.Number).arg(ex.Message()));
            continue;
        } catch (const Exception& ex) {
            Anotar(QStringLiteral("cabecera ilegible del mensaje %1: %2").arg(e.Number).arg(ex.Message()));
            continue;
        }
        if (FPop3MsgFilters.PasaFiltros(&cabecera)) {
            FMsgNumbers.append(QString::number(e.Number));
            FMsgUidls.append(QString::fromLatin1(uids.value(e.Number)));
        } else if (!cabecera.Date.isValid()) {
            // Left out for want of a date alone (dated today it would pass): an awaited answer is never dropped
            // unsaid.
            net::ReceivedMail conFecha = cabecera;
            conFecha.Date = QDateTime::currentDateTimeUtc();
            if (FPop3MsgFilters.PasaFiltros(&conFecha))
                FRespuestasSinFecha << TextoRespuestaSinFecha(cabecera.FromAddress, cabecera.Subject);
        }
    }
    ManagedLog().Write(ltDown, QStringLiteral("TMgrPop3.GetMessages"));
} catch (const net::EPop3Error& e) {
    AnotarDetalle(e);
    throw;
}

void TMgrPop3::SaveAttachments()
try {
    FAdjuntosIlegibles.clear();
    if (FMsgNumbers.isEmpty())
        return;
    ManagedLog().Write(ltStart, QStringLiteral("TMgrPop3.SaveAttachments"));
    net::Pop3Session sesion(Ajustes());
    QHash<int, qint64> tamanos;
    for (const net::Pop3Entry& e : sesion.List())
        tamanos.insert(e.Number, e.Size);
    QHash<QString, int> porUid;
    for (const auto& u : sesion.Uidl())
        porUid.insert(QString::fromLatin1(u.second), u.first);
    for (int i = 0; i < FMsgNumbers.size(); ++i) {
        int numero = FMsgNumbers[i].toInt();
        const QString uid = FMsgUidls.value(i);
        if (!uid.isEmpty() && !porUid.isEmpty()) {
            numero = porUid.value(uid, 0);
            if (numero == 0) {
                Anotar(QStringLiteral("el mensaje %1 ya no está en la casilla").arg(uid));
                continue;
            }
        }
        if (!tamanos.contains(numero)) {
            Anotar(QStringLiteral("el mensaje %1 ya no está en la casilla").arg(numero));
            continue;
        }
        if (tamanos.value(numero) > FTamanoMaximo) {
            Anotar(QStringLiteral("el mensaje %1 se omite: mide %2 bytes y el máximo es %3")
                       .arg(numero)
                       .arg(tamanos.value(numero))
                       .arg(FTamanoMaximo));
            continue;
        }
        net::ReceivedMail mensaje;
        try {
            mensaje = net::ParseMessage(sesion.Retrieve(numero, FTamanoMaximo + 64 * 1024));
        } catch (const net::EPop3Error& ex) {
            if (ex.ConnectFailure())
                throw;
            AnotarDetalle(ex);
            Anotar(QStringLiteral("no se pudo leer el mensaje %1: %2").arg(numero).arg(ex.Message()));
            continue;
        } catch (const Exception& ex) {
            Anotar(QStringLiteral("mensaje %1 ilegible: %2").arg(numero).arg(ex.Message()));
            continue;
        }
        // The message read now may not be the one listed: it must pass the filters again.
        if (!FPop3MsgFilters.PasaFiltros(&mensaje)) {
            Anotar(QStringLiteral("el mensaje %1 ya no cumple los filtros; no se guardan sus adjuntos").arg(numero));
            continue;
        }
        SaveAttachments(mensaje, QString());
    }
    ManagedLog().Write(ltDown, QStringLiteral("TMgrPop3.SaveAttachments"));
} catch (const net::EPop3Error& e) {
    AnotarDetalle(e);
    throw;
}

void TMgrPop3::SaveAttachments(const net::ReceivedMail& aMessage, const QString& ExtensionFile)
{
    if (aMessage.Attachments.isEmpty())
        return;
    const QString carpetaRemitente = CarpetaRemitente(aMessage.FromAddress);
    if (carpetaRemitente.isEmpty()) {
        Anotar(QStringLiteral("remitente sin dirección utilizable; no se guardan sus adjuntos"));
        return;
    }
    const QString carpeta = FDirAttachments + carpetaRemitente + u'/';
    for (const net::MailAttachment& a : aMessage.Attachments) {
        if (!ExtensionFile.isEmpty()) {
            const qsizetype punto = a.FileName.lastIndexOf(u'.');
            const QString ext = punto >= 0 ? a.FileName.mid(punto) : QString();
            if (ext.compare(ExtensionFile, Qt::CaseInsensitive) != 0)
                continue;
        }
        const QString nombre = NombreArchivoSeguro(a.FileName);
        if (nombre.isEmpty()) {
            Anotar(QStringLiteral("adjunto sin nombre utilizable omitido (de %1)").arg(carpetaRemitente));
            continue;
        }
        // An answer's XML that is cut short or damaged is said, and not saved: nothing silently read as no answer.
        if (nombre.endsWith(QLatin1String(".xml"), Qt::CaseInsensitive) && PareceXml(a.Content)) {
            try {
                (void)TDTESIIDocXMLUtils::ParseRecibido(a.Content);
            } catch (const xml::EXmlError& e) {
                if (const auto* p = dynamic_cast<const xml::EXmlParseError*>(&e); p && !p->Detail().isEmpty())
                    Anotar(QStringLiteral("adjunto %1 de %2: %3").arg(nombre, carpetaRemitente, p->Detail()));
                FAdjuntosIlegibles << TextoRespuestaIlegible(aMessage.FromAddress, aMessage.Subject, nombre,
                                                             e.Message());
                continue;
            }
        }
        if (!QDir().mkpath(carpeta))
            throw EInOutError(QStringLiteral("No se pudo crear la carpeta %1").arg(carpeta));
        QFile f(carpeta + nombre);
        for (int n = 0; !f.open(QIODevice::WriteOnly | QIODevice::NewOnly); ++n) {
            const int codigo = errno;
            if (!f.exists())
                throw EInOutError(QStringLiteral("No se pudo grabar el adjunto %1: %2")
                                      .arg(f.fileName(), MotivoFallaArchivo(f, codigo)));
            f.setFileName(carpeta + QString::number(n) + u'_' + nombre);
        }
        errno = 0;
        if (f.write(a.Content) != a.Content.size() || !f.flush()) {
            const QString error = MotivoFallaArchivo(f, errno);
            f.close();
            f.remove();
            throw EInOutError(QStringLiteral("No se pudo grabar el adjunto %1: %2").arg(f.fileName(), error));
        }
    }
}

std::unique_ptr<net::ReceivedMail> TMgrPop3::Obtener(int MsgId, bool Completo)
{
    try {
        net::Pop3Session sesion(Ajustes());
        const QByteArray crudo =
            Completo ? sesion.Retrieve(MsgId, FTamanoMaximo) : sesion.Top(MsgId, TamanoMaximoCabecera);
        return std::make_unique<net::ReceivedMail>(net::ParseMessage(crudo, Completo));
    } catch (const Exception& ex) {
        Anotar(QStringLiteral("no se pudo leer el mensaje %1: %2").arg(MsgId).arg(ex.Message()));
        return nullptr;
    }
}

std::unique_ptr<net::ReceivedMail> TMgrPop3::GetMessage(int MsgId) { return Obtener(MsgId, true); }

std::unique_ptr<net::ReceivedMail> TMgrPop3::GetMessageHeader(int MsgId) { return Obtener(MsgId, false); }
