#include "tools/cliente-simulado/ClienteSimulado.h"

#include "admin/uQxMails.h"
#include "dte/model/uDocumentos.h"
#include "dte/reception/UDTEDocumentosAdapter.h"
#include "dte/reception/uDTEAdapterEnvioMail.h"
#include "dte/reception/uDTEAdapterReciboMercaderia.h"
#include "dte/xml/uDTESIIDocXMLUtils.h"
#include "platform/net/MailMessage.h"
#include "platform/net/Pop3Client.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Exceptions.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QSet>

namespace clientesimulado {

namespace {

QString Nombre(const char* Clase, int Tipo, qint64 Folio)
{
    return QStringLiteral("%1-T%2F%3.xml").arg(QLatin1String(Clase)).arg(Tipo).arg(Folio);
}

// Moves an answer the writer left under its fixed name to the document's own name.
QString Renombrar(const QString& Escrito, const QString& Carpeta, const QString& NombreFinal)
{
    const QString destino = QDir(Carpeta).filePath(NombreFinal);
    QFile::remove(destino);
    if (!QFile::rename(Escrito, destino))
        throw EInOutError(QStringLiteral("No se pudo guardar la respuesta %1").arg(destino));
    return destino;
}

QString ArchivoRespondidos(const Ajustes& A) { return QDir(A.Trabajo).filePath(QStringLiteral("respondidos.txt")); }

QSet<QString> LeerRespondidos(const Ajustes& A)
{
    QSet<QString> s;
    QFile f(ArchivoRespondidos(A));
    if (f.open(QIODevice::ReadOnly))
        for (const QByteArray& l : f.readAll().split('\n'))
            if (!l.trimmed().isEmpty())
                s.insert(QString::fromUtf8(l.trimmed()));
    return s;
}

void AnotarRespondido(const Ajustes& A, const QString& Clave)
{
    QFile f(ArchivoRespondidos(A));
    if (!f.open(QIODevice::Append) || f.write(Clave.toUtf8() + '\n') < 0)
        throw EInOutError(QStringLiteral("No se pudo anotar el mensaje respondido en %1").arg(f.fileName()));
}

}  // namespace

bool LeerEstadoCorreo(const QString& Archivo, Ajustes& A)
{
    QFile f(Archivo);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    for (const QByteArray& l : f.readAll().split('\n')) {
        const int igual = l.indexOf('=');
        if (igual <= 0)
            continue;
        const QByteArray clave = l.left(igual);
        const QString valor = QString::fromUtf8(l.mid(igual + 1)).trimmed();
        if (clave == "SMTP_PORT")
            A.PuertoSMTP = valor.toInt();
        else if (clave == "SMTP_USER")
            A.UsuarioSMTP = valor;
        else if (clave == "SMTP_PASSWORD")
            A.ClaveSMTP = valor;
        else if (clave == "POP3_PORT")
            A.PuertoPOP3 = valor.toInt();
        else if (clave == "POP3_PASSWORD")
            A.ClavePOP3 = valor;
        else if (clave == "MAIL_CA")
            A.ArchivoCA = valor;
    }
    return A.PuertoSMTP > 0 && A.PuertoPOP3 > 0;
}

QString NombreAcuse(int Tipo, qint64 Folio) { return Nombre("1-acuse", Tipo, Folio); }
QString NombreAceptacion(int Tipo, qint64 Folio) { return Nombre("2-aceptacion", Tipo, Folio); }
QString NombreRecibo(int Tipo, qint64 Folio) { return Nombre("3-recibo", Tipo, Folio); }

QStringList ResponderCopia(const QByteArray& Copia, const QString& NombreCopia, qint32 NroRecepcion, const Ajustes& A,
                           const QString& Carpeta, QList<Respuesta>& Documentos)
{
    TDocumentos docs;
    TDTEDocumentosAdapter lector;
    try {
        lector.FillBytes(docs, Copia);
    } catch (const Exception& e) {
        throw Exception(QStringLiteral("No se pudo leer la copia %1: %2").arg(NombreCopia, e.Message()));
    }
    if (docs.Count() == 0)
        throw Exception(QStringLiteral("La copia %1 no trae documentos.").arg(NombreCopia));
    docs.nroRecep = NroRecepcion;
    docs.fechaRecep = Now();
    docs.estadoRecepcionEnvio = QStringLiteral("0");
    docs.NombreArchivoRecibido = NombreCopia;
    for (int i = 0; i < docs.Count(); ++i)
        docs.GetDocumento(i)->estadoRecepcionDTE = QStringLiteral("0");
    QDir().mkpath(Carpeta);
    const TIdDoc& id = docs.GetDocumento(0)->cabecera.idDoc;
    const int tipo = id.tipoDTE;
    const qint64 folio = id.folio;

    QStringList archivos;
    QString ruta;
    // The acknowledgement of the envelope (the company reads it as "Leído"), then the commercial acceptance.
    {
        TDTEAdapterEnvioMail acuse;
        acuse.SetworkDir(Carpeta);
        if (!acuse.fill(docs, true, false, false, false, A.Certificado, A.ClaveCertificado, ruta))
            throw Exception(QStringLiteral("No se pudo escribir el acuse de recibo de %1.").arg(NombreCopia));
        archivos << Renombrar(ruta, Carpeta, NombreAcuse(tipo, folio));
    }
    {
        TDTEAdapterEnvioMail aceptacion;
        aceptacion.SetworkDir(Carpeta);
        if (!aceptacion.fill(docs, false, true, false, false, A.Certificado, A.ClaveCertificado, ruta))
            throw Exception(QStringLiteral("No se pudo escribir la aceptación de %1.").arg(NombreCopia));
        archivos << Renombrar(ruta, Carpeta, NombreAceptacion(tipo, folio));
    }
    const bool recibo = A.ReciboMercaderias.contains(QStringLiteral("%1-%2").arg(tipo).arg(folio));
    if (recibo) {
        TDTEAdapterReciboMercaderia r;
        r.SetworkDir(Carpeta);
        if (!r.fill(docs, A.Certificado, A.ClaveCertificado, A.Recinto, A.RutFirma, ruta))
            throw Exception(QStringLiteral("No se pudo escribir el recibo de mercaderías de %1.").arg(NombreCopia));
        archivos << Renombrar(ruta, Carpeta, NombreRecibo(tipo, folio));
    }
    for (int i = 0; i < docs.Count(); ++i) {
        Respuesta r;
        r.Tipo = docs.GetDocumento(i)->cabecera.idDoc.tipoDTE;
        r.Folio = docs.GetDocumento(i)->cabecera.idDoc.folio;
        r.ArchivoRecibido = NombreCopia;
        r.ReciboMercaderias = recibo;
        Documentos << r;
    }
    return archivos;
}

int Responder(const Ajustes& A, QStringList& Lineas)
{
    QDir().mkpath(A.Trabajo);
    QSet<QString> respondidos = LeerRespondidos(A);
    int cantidad = 0;
    qint32 nroRecepcion = static_cast<qint32>(respondidos.size()) + 1;
    if (A.ArchivoCA.isEmpty())
        qunsetenv("OVLN_CORREO_CA");
    else
        qputenv("OVLN_CORREO_CA", A.ArchivoCA.toLocal8Bit());
    for (const QString& buzon : A.Buzones) {
        net::Pop3Settings p;
        p.Host = A.Servidor;
        p.Port = A.PuertoPOP3;
        p.User = buzon.trimmed().toLower();
        p.Password = A.ClavePOP3;
        p.UseTls = true;
        p.Tls.CaFile = A.ArchivoCA;
        net::Pop3Session sesion(p);
        for (const auto& [numero, uidl] : sesion.Uidl()) {
            const QString clave = p.User + u' ' + QString::fromLatin1(uidl);
            if (respondidos.contains(clave))
                continue;
            const net::ReceivedMail m = net::ParseMessage(sesion.Retrieve(numero, 32LL * 1024 * 1024));
            const QString carpeta = QDir(A.Trabajo).filePath(QStringLiteral("respuestas/") + p.User);
            for (const net::MailAttachment& adjunto : m.Attachments) {
                if (TDTESIIDocXMLUtils::GetSIIDocTypeBytes(adjunto.Content) != sdtEnvioDTE)
                    continue;
                QList<Respuesta> documentos;
                try {
                    const QStringList archivos =
                        ResponderCopia(adjunto.Content, adjunto.FileName, nroRecepcion++, A, carpeta, documentos);
                    TQxMails::EnviarMailSMTP(
                        A.Servidor, A.UsuarioSMTP, A.ClaveSMTP, buzon,
                        QStringLiteral("Respuesta a %1").arg(adjunto.FileName),
                        QStringLiteral("Acuse de recibo y resultado comercial de los documentos recibidos."),
                        A.ResponderA, !A.UsuarioSMTP.isEmpty(), archivos, A.PuertoSMTP, true, QString(), QString());
                } catch (const Exception& e) {
                    Lineas << QStringLiteral("%1: %2").arg(buzon, e.Message());
                    continue;
                }
                for (const Respuesta& r : documentos) {
                    Lineas << QStringLiteral("%1: %2 %3 aceptado (acuse de recibo y aceptación comercial%4)")
                                  .arg(buzon)
                                  .arg(r.Tipo)
                                  .arg(r.Folio)
                                  .arg(r.ReciboMercaderias ? QStringLiteral(", recibo de mercaderías") : QString());
                    ++cantidad;
                }
            }
            AnotarRespondido(A, clave);
            respondidos.insert(clave);
        }
    }
    return cantidad;
}

}  // namespace clientesimulado
