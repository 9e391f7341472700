#include "admin/uDTEComprobantesCLI.h"

#include "admin/uAdministraCompElectCL_SII.h"
#include "platform/net/MailMessage.h"
#include "admin/uAnalizadorXMLRtaCli.h"
#include "admin/uMgrPop3.h"
#include "admin/uQxMails.h"
#include "data/uDataSetUtils.h"
#include "data/uTransaccion.h"
#include "dte/model/uOvlnConst.h"
#include "dte/model/uTiposDTE.h"
#include "environment/UTParamsGestion.h"
#include "platform/net/MailMessage.h"
#include "environment/uInicializacion.h"
#include "foundation/uArchivoNuevo.h"
#include "foundation/uQxStrUtils.h"
#include "foundation/uQxWriteToLog.h"
#include "platform/db/Recordset.h"
#include "platform/db/SqlText.h"
#include "platform/rtl/Codecs.h"
#include "platform/rtl/Exceptions.h"
#include "printing/archivo/uGrabacionPDF.h"

#include <cerrno>

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

TDatosMailEmpresa DatosMailDeEmpresa()
{
    const TParamsGestion& p = Inicializacion().ParamsGestion();
    TDatosMailEmpresa d;
    d.Servidor = p.GetServidorSMTP();
    d.Usuario = p.GetUsuarioSMTP();
    d.Clave = HexToStr(p.GetClaveSMTP());
    d.Origen = p.GetOrigenMail();
    d.Asunto = p.GetSubjectMail();
    d.Cuerpo = p.GetBodyMail();
    d.Autentica = p.GetAutenSMTP();
    d.Puerto = p.GetPuertoSMTP();
    d.SSL = p.GetUsaSSL();
    return d;
}

namespace {

// The document as a person names it: its kind without the listing's type code ("33  - Factura electrónica"), its
// number and the company.
QString DocumentoNombrado(const QString& Documento, qint64 Folio, const QString& Empresa)
{
    static const QRegularExpression codigo(QStringLiteral("^\\s*\\d+\\s*-\\s*"));
    QString texto = QString(Documento).remove(codigo).simplified() + QStringLiteral(" N° ") + QString::number(Folio);
    if (!Empresa.trimmed().isEmpty())
        texto += QStringLiteral(" de ") + Empresa.trimmed();
    return texto;
}

bool Contiene(const QString& Texto, const QStringList& Palabras)
{
    for (const QString& p : Palabras)
        if (Texto.contains(p, Qt::CaseInsensitive))
            return true;
    return false;
}

}  // namespace

QString AsuntoMailCliente(const QString& Configurado, const QString& Documento, qint64 Folio, const QString& Empresa)
{
    const QString nombrado = DocumentoNombrado(Documento, Folio, Empresa);
    const QString propio = Configurado.simplified();
    return propio.isEmpty() || nombrado.contains(propio) ? nombrado : nombrado + QStringLiteral(" - ") + propio;
}

QString CuerpoMailCliente(const QString& Configurado, const QString& Documento, qint64 Folio, const QString& Empresa)
{
    const QString propio = Configurado.trimmed();
    const QString nombrado = DocumentoNombrado(Documento, Folio, Empresa);
    QStringList lineas = {QStringLiteral("Señor(es):"), QString()};
    // The company's own text says each thing once: where it already speaks of the attachments or takes its leave,
    // the mail does not say it again.
    if (Contiene(propio, {QStringLiteral("adjunt")}))
        lineas << QStringLiteral("Documento: %1.").arg(nombrado);
    else
        lineas << QStringLiteral("Adjuntamos %1: su archivo XML y su representación impresa en PDF.").arg(nombrado);
    if (!propio.isEmpty())
        lineas << QString() << propio;
    if (!Contiene(propio, {QStringLiteral("atentamente"), QStringLiteral("saludos"), QStringLiteral("cordialmente")})) {
        lineas << QString() << QStringLiteral("Atentamente,");
        if (!Empresa.trimmed().isEmpty())
            lineas << Empresa.trimmed();
    }
    return lineas.join(QStringLiteral("\r\n"));
}

QString ClienteNombrado(const QString& CodCliente, const QString& RazonSocial)
{
    QString cliente;
    const QString codigo = CodCliente.trimmed();
    const QString nombre = RazonSocial.trimmed();
    // The occasional customer's code says nothing: its data are the document's own.
    if (!codigo.isEmpty() && codigo != QLatin1String("000000"))
        cliente = codigo;
    if (!nombre.isEmpty())
        cliente += (cliente.isEmpty() ? QString() : QStringLiteral(" ")) + nombre;
    return cliente.isEmpty() ? QStringLiteral("el cliente") : QStringLiteral("el cliente ") + cliente;
}

namespace {

// Where the customer's mail account is kept: the customer's record, or the document's own data for the occasional
// customer.
QString DondeSeRegistraElCorreo(const QString& CodCliente)
{
    return CodCliente.trimmed() == QLatin1String("000000")
               ? QStringLiteral("en los datos del cliente ocasional del documento")
               : QStringLiteral("en la ficha del cliente");
}

}  // namespace

QString TextoCorreoRechazado(const QString& CodCliente, const QString& RazonSocial, const QString& Direccion,
                             const QString& Respuesta)
{
    const QString respuesta = RespuestaServidorBreve(Respuesta);
    return QStringLiteral("No se envió por mail: el servidor de correo rechazó la dirección %1, registrada para %2 "
                          "(respuesta del servidor: \"%3\"). Revise la cuenta de correo del cliente %4 y envíe el "
                          "documento de nuevo desde \"Pendientes de aceptar por los clientes\".")
        .arg(Direccion.trimmed(), ClienteNombrado(CodCliente, RazonSocial), respuesta,
             DondeSeRegistraElCorreo(CodCliente));
}

QString TextoClienteSinCorreo(const QString& CodCliente, const QString& RazonSocial)
{
    const QString quien = ClienteNombrado(CodCliente, RazonSocial);
    const QString donde = DondeSeRegistraElCorreo(CodCliente);
    return QStringLiteral("No se envió por mail: %1 no tiene una cuenta de correo para documentos electrónicos. "
                          "Registre una cuenta de correo del cliente %2 y envíe el documento desde \"Pendientes de "
                          "aceptar por los clientes\".")
        .arg(quien, donde);
}

QString TextoClienteCorreoNoValido(const QString& CodCliente, const QString& RazonSocial, const QString& Direccion)
{
    const QString quien = ClienteNombrado(CodCliente, RazonSocial);
    const QString donde = DondeSeRegistraElCorreo(CodCliente);
    return QStringLiteral(
               "No se envió por mail: %1 tiene una cuenta de correo no válida para documentos electrónicos "
               "(\"%2\"). Corrija la cuenta de correo del cliente %3 y envíe el documento desde \"Pendientes "
               "de aceptar por los clientes\".")
        .arg(quien, Direccion.trimmed(), donde);
}

QByteArray BytesXMLCliente(const QString& Xml)
{
    static const QRegularExpression saltos(QStringLiteral("\\r\\n|\\r|\\n"));
    QStringList lineas = Xml.split(saltos);
    if (!lineas.isEmpty() && lineas.last().isEmpty())
        lineas.removeLast();
    QByteArray bytes;
    for (const QString& l : lineas)
        bytes += EncodeCp1252(l) + "\r\n";
    return bytes;
}

// ---- TCorreoCorrida ----------------------------------------------------------------------------------------------

TCorreoCorrida::TCorreoCorrida() = default;
TCorreoCorrida::~TCorreoCorrida() = default;

void TCorreoCorrida::Enviar(const TDatosMailEmpresa& Datos, const QString& Destino, const QStringList& Adjuntos)
{
    if (!FSesion || !FSesion->MismosAjustes(Datos.Servidor, Datos.Usuario, Datos.Clave, Datos.Autentica, Datos.Puerto,
                                            Datos.SSL, Datos.PlazoMs))
        FSesion = std::make_unique<TSesionSMTP>(Datos.Servidor, Datos.Usuario, Datos.Clave, Datos.Autentica,
                                                Datos.Puerto, Datos.SSL, Datos.PlazoMs);
    try {
        FSesion->EnviarMail(Datos.Origen, Datos.Asunto, Datos.Cuerpo, Destino, Adjuntos, QString(), QString());
    } catch (...) {
        if (FSesion->UltimoConConexionNueva())
            ++FConexiones;
        throw;
    }
    if (FSesion->UltimoConConexionNueva())
        ++FConexiones;
}

QStringList TextosHechosCorridaCLI()
{
    QStringList textos{TextoMailEnviado, TextoDocumentoImpreso, TextoSinInformacionEnMails, TextoEnvioClienteDudoso,
                       TextoMailDudoso};
    for (const TEstadoCli e : {TEstadoCli::Pendiente, TEstadoCli::Enviado, TEstadoCli::Leido, TEstadoCli::Aceptado,
                               TEstadoCli::AceptadoConDiscrepancia, TEstadoCli::Rechazado})
        textos << DescripcionEstadoCli(TextoEstadoCli(e));
    return textos;
}

namespace {

QString Linea(TComprobante& c, const QString& Texto)
{
    return c.DescDocDte() + QStringLiteral(" - ") + c.NComp() + QStringLiteral(": ") + Texto;
}

QString Hoy(TDateTime Ahora) { return db::SqlQuoted(FormatDateTime(QStringLiteral("dd/mm/yyyy"), DateOf(Ahora))); }

}  // namespace

// ---- TCompCLI ----------------------------------------------------------------------------------------------------

TCompCLI::TCompCLI(TCustomADODataSet* dstConsulta) : TCompIMP(dstConsulta) {}

bool TCompCLI::EstadoPosibleEnviar()
{
    const TEstadoCli e = EstadoCliDesdeTexto(EstadoCli().trimmed());
    return e == TEstadoCli::Pendiente || e == TEstadoCli::Rechazado;
}

bool TCompCLI::EstadoPosibleRecibir()
{
    const TEstadoCli e = EstadoCliDesdeTexto(EstadoCli().trimmed());
    return RecepcionAutomatica && (e == TEstadoCli::Enviado || e == TEstadoCli::Aceptado || e == TEstadoCli::Leido);
}

bool TCompCLI::CodigoEstado(const QString& Estado, bool EstadoPorDesc, QString& Codigo)
{
    static const TEstadoCli orden[] = {TEstadoCli::Enviado,   TEstadoCli::Aceptado,
                                       TEstadoCli::Rechazado, TEstadoCli::Pendiente,
                                       TEstadoCli::Leido,     TEstadoCli::AceptadoConDiscrepancia};
    for (TEstadoCli e : orden) {
        const QString codigo = TextoEstadoCli(e);
        if ((EstadoPorDesc && Estado == DescripcionEstadoCli(codigo)) || (!EstadoPorDesc && Estado == codigo)) {
            Codigo = codigo;
            return true;
        }
    }
    // The goods receipt is matched as a code whatever the caller says.
    if (Estado == QLatin1String("Y")) {
        Codigo = Estado;
        return true;
    }
    return false;
}

QString TCompCLI::SentenciaEstado(const QString& Codigo, TDateTime Ahora)
{
    const QString hoy = Hoy(Ahora);
    QString asignaciones;
    if (Codigo == QLatin1String("Y")) {
        asignaciones = QStringLiteral("FECHA_RECIBOLEY = ") + hoy + QStringLiteral(", XML_RECIBOLEY = ") +
                       db::SqlQuoted(XmlReciboLey);
    } else {
        switch (EstadoCliDesdeTexto(Codigo)) {
        case TEstadoCli::Enviado:
            asignaciones = QStringLiteral("estado_cli = 'E', fe_env_cli = ") + hoy + QStringLiteral(", ar_env_cli = ") +
                           db::SqlQuoted(QFileInfo(ArEnvCli).fileName());
            break;
        case TEstadoCli::Aceptado:
            asignaciones = QStringLiteral("estado_cli = 'A', fe_res_cli = ") + hoy + QStringLiteral(", xml_res_cl = ") +
                           db::SqlQuoted(XmlResCli);
            break;
        case TEstadoCli::Rechazado:
        case TEstadoCli::AceptadoConDiscrepancia:
            asignaciones = QStringLiteral("estado_cli = ") + db::SqlQuoted(Codigo) + QStringLiteral(", fe_res_cli = ") +
                           hoy + QStringLiteral(", xml_res_cl = ") + db::SqlQuoted(XmlResCli) +
                           QStringLiteral(", rechaz_cli = ") + db::SqlQuoted(MotivoRechCli);
            break;
        case TEstadoCli::Pendiente:
            asignaciones = QStringLiteral("estado_cli = ''");
            break;
        case TEstadoCli::Leido:
            asignaciones = QStringLiteral("estado_cli = 'L', fe_lei_cli = ") + hoy + QStringLiteral(", xml_lei_cl = ") +
                           db::SqlQuoted(XmlLeiCli);
            break;
        case TEstadoCli::Otro:
            return QString();
        }
    }
    return SentenciaUpdate() + asignaciones + SentenciaWhere();
}

void TCompCLI::ActualizarEstado(const QString& Estado, bool EstadoPorDesc)
{
    QString codigo;
    if (!CodigoEstado(Estado, EstadoPorDesc, codigo))
        return;
    EjecutarSQL(Conexion(), SentenciaEstado(codigo, Now()));
}

bool TCompCLI::ReglaDeMail()
{
    return (DestinoEnvio() == QLatin1String("E-mail") || DestinoEnvio() == QLatin1String("Mail/Papel")) &&
           (RecepElect() || AutorizElect());
}

bool TCompCLI::ReglaDeImpresion()
{
    return DestinoEnvio() == QLatin1String("Papel") || DestinoEnvio() == QLatin1String("Mail/Papel");
}

bool TCompCLI::SeEnviaPorMail() { return ReglaDeMail(); }
bool TCompCLI::SeImprime() { return ReglaDeImpresion(); }

void TCompCLI::MarcarAceptado() { ActualizarEstado(QStringLiteral("A"), false); }

QString TCompCLI::ArchivoXMLCliente()
{
    QString nombre = QStringLiteral("CLI_") + TComp() + NComp() + QStringLiteral(".xml");
    nombre.replace(u'/', u'_');
    return CarpetaPrivadaImpresion() + u'/' + nombre;
}

void TCompCLI::MailearComprobante()
{
    const QString ruta = ArchivoXMLCliente();
    // A file of this process's private folder, attached right away: written whole and checked, no sync to disk; a
    // file that could not be written whole is removed.
    const QByteArray bytes = BytesXMLCliente(XmlComp());
    QFile f(ruta);
    errno = 0;
    bool escrito = f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size() && f.flush();
    // The reason is asked of a failure only: asked after a success it would log a failure that did not happen.
    QString error = escrito ? QString() : MotivoFallaArchivo(f, errno);
    errno = 0;
    f.close();
    if (escrito && f.error() != QFileDevice::NoError) {
        escrito = false;
        error = MotivoFallaArchivo(f, errno);
    }
    if (!escrito) {
        QFile::remove(ruta);
        throw EInOutError(QStringLiteral("No se pudo escribir el archivo %1: %2").arg(ruta, error));
    }
    ArEnvCli = ruta;
    QStringList adjuntos{ruta};
    if (QFile::exists(PDF_FileName()))
        adjuntos << PDF_FileName();
    TDatosMailEmpresa datos = FDatosMail ? FDatosMail() : DatosMailDeEmpresa();
    // The mail names the document it carries and the company that sends it.
    QString empresa;
    try {
        const auto rs = Conexion().OpenRecordset(QStringLiteral("SELECT RAZON_SOCI FROM GVA16"));
        if (rs->IsOpen() && !rs->Eof())
            empresa = rs->Fields(0).Value().ToString().trimmed();
    } catch (const Exception& e) {
        // Without the database nothing of the document can be written back: the mail does not leave.
        if (EsFallaDeBaseDeDatos(e))
            throw;
        ManagedLog().Write(ltError, QStringLiteral("TCompCLI.MailearComprobante: razón social"), e);
    }
    datos.Asunto = AsuntoMailCliente(datos.Asunto, DescDocDte(), Folio(), empresa);
    datos.Cuerpo = CuerpoMailCliente(datos.Cuerpo, DescDocDte(), Folio(), empresa);
    // Nothing but the mail itself remains: the delivery is recorded now.
    AntesDeSalir();
    if (FEnviarMail) {
        FEnviarMail(datos, Mail(), adjuntos);
    } else if (FCorreoCorrida) {
        FCorreoCorrida->Enviar(datos, Mail(), adjuntos);
    } else {
        TSesionSMTP sesion(datos.Servidor, datos.Usuario, datos.Clave, datos.Autentica, datos.Puerto, datos.SSL,
                           datos.PlazoMs);
        sesion.EnviarMail(datos.Origen, datos.Asunto, datos.Cuerpo, Mail(), adjuntos, QString(), QString());
    }
    MailEnviado = true;
}

QString TCompCLI::SentenciaReclamo() const
{
    return QStringLiteral("SELECT COALESCE(estado_cli, '') AS reclamo FROM gva12de WITH (UPDLOCK) WHERE t_comp = ") +
           db::SqlQuoted(TComp()) + QStringLiteral(" AND n_comp = ") + db::SqlQuoted(NComp());
}

QString TCompCLI::ValorReclamado() const { return EstadoCli().trimmed(); }

void TCompCLI::Enviar()
{
    EmitirComprobante(tdiPDF);
    // The PDF road marked the document rendered; what counts from here on is the paper copy.
    DTEImpreso = false;
    QStringList lineas;
    QString medios;
    if (SeEnviaPorMail() && !Mail().trimmed().isEmpty())
        medios += MedioMail;
    if (SeImprime())
        medios += MedioPapel;
    TEntrega entrega = TEntrega::Tomada;
    try {
        entrega = EntregarUnaVez(medios, medios.contains(MedioMail) ? Mail() : DestImpresion,
                                 QFileInfo(ArchivoXMLCliente()).fileName(), [&] { EntregarAlCliente(lineas); });
    } catch (...) {
        // What was done before the failure is said too (the mail that left before the print failed).
        ListaResultados() << lineas;
        throw;
    }
    if (entrega == TEntrega::Hecha)
        ListaResultados() << lineas;
}

void TCompCLI::EntregarAlCliente(QStringList& lineas)
{
    // A document that is neither mailed nor printed says why, in the result and in the log.
    const auto sinEnvio = [&](const QString& Motivo) {
        const QString linea = Linea(*this, Motivo);
        lineas << linea;
        ManagedLog().Write(ltError, QStringLiteral("TCompCLI.Enviar: ") + linea);
    };
    if (SeEnviaPorMail()) {
        if (Mail().trimmed().isEmpty()) {
            sinEnvio(TextoClienteSinCorreo(CodCliente, RazonSocialCliente));
        } else if (const QStringList malas = net::InvalidAddresses(Mail()); !malas.isEmpty()) {
            // A mistyped address is said as that, before any mail server is asked.
            sinEnvio(TextoClienteCorreoNoValido(CodCliente, RazonSocialCliente, malas.join(QStringLiteral(", "))));
        } else {
            try {
                MailearComprobante();
                lineas << Linea(*this, TextoMailEnviado);
            } catch (const EDestinatarioRechazado& e) {
                // The batch writes the document's line with this text; the document keeps its state.
                throw EDestinatarioRechazado(
                    TextoCorreoRechazado(CodCliente, RazonSocialCliente, e.Direccion(), e.Respuesta()), e.Direccion(),
                    e.Respuesta());
            } catch (const ECorreoDudoso& e) {
                // The mail may have left: written back as sent (EntregarUnaVez), never mailed blindly again; the paper
                // copy still goes. The run counts no failure for it, so the log holds a detail line, not a failure
                // line.
                MailDudoso = true;
                const QString linea = Linea(*this, TextoMailDudoso);
                lineas << linea;
                ManagedLog().Write(ltAudit, QStringLiteral("TCompCLI.Enviar: %1 (%2)").arg(linea, e.Message()));
            }
        }
    }
    if (SeImprime()) {
        EmitirComprobante(tdiPrint);
        lineas << Linea(*this, TextoDocumentoImpreso);
    }
    if (!SeEnviaPorMail() && !SeImprime()) {
        const bool destinoMail =
            DestinoEnvio() == QLatin1String("E-mail") || DestinoEnvio() == QLatin1String("Mail/Papel");
        const QString cliente = ClienteNombrado(CodCliente, RazonSocialCliente);
        sinEnvio(destinoMail ? QStringLiteral("No se envió por mail: %1 no recibe documentos electrónicos (no está "
                                              "marcado como receptor electrónico ni autorizado). Márquelo en su ficha "
                                              "o elija el destino papel.")
                                   .arg(cliente)
                             : QStringLiteral("No se envió por mail ni se imprimió: %1 no tiene un destino de envío de "
                                              "documentos electrónicos (mail o papel). Indíquelo en su ficha.")
                                   .arg(cliente));
    }
}

void TCompCLI::GrabarEnvio()
{
    TTransaccion tr(Conexion(), QStringLiteral("TCompCLI.GrabarEnvio"));
    ActualizarEstado(QStringLiteral("E"), false);
    ActualizarContadores();
    tr.Confirmar();
}

void TCompCLI::Recibir()
{
    const QString base = FCarpetaRespuestas.isEmpty() ? ObtenerDirectorioRtaCLI(QString()) : FCarpetaRespuestas;
    QStringList carpetas;
    for (const QString& direccion : DireccionesMail(Mail()))
        carpetas << base + u'/' + CarpetaRemitente(direccion);
    RecibirDe(carpetas);
}

void TCompCLI::EvaluarXMLRtaCli() { RecibirDe({XML_A_Evaluar}); }

void TCompCLI::RecibirDe(const QStringList& Origenes)
{
    TInfoXMLRtaCli info;
    info.TipoComp = TDocDte().trimmed();
    info.Folio = Folio();
    info.Mail = Mail();
    info.ArchivoEnviado = ArEnvCli;
    info.Estado = EstadoCli().trimmed();
    TAnalizadorXMLsRtaCli analizador(FRutEmpresa);
    for (const QString& origen : Origenes) {
        info.ArchivoAnalizar = origen;
        analizador.ObtenerEstado(info);
    }
    const QString actual = EstadoCli().trimmed();
    const bool hayRecibo = !info.XMLReciboLey.trimmed().isEmpty();
    const auto limpiar = [this]() {
        XmlResCli.clear();
        XmlLeiCli.clear();
        XmlReciboLey.clear();
    };
    try {
        if (info.Estado == actual && !hayRecibo) {
            if (EstadoCliDesdeTexto(actual) == TEstadoCli::Enviado && Date() - DateOf(FeEnvCli) >= 15) {
                MotivoRechCli = TextoAceptacionAutomatica;
                ActualizarEstado(QStringLiteral("O"), false);
                SetEstadoCli(QStringLiteral("O"));
            }
            ListaResultados() << Linea(*this, TextoSinInformacionEnMails);
            limpiar();
            return;
        }
        // The read receipt, the new state and the goods receipt are written together or not at all.
        TTransaccion tr(Conexion(), QStringLiteral("TCompCLI.Recibir"));
        QString linea;
        if (info.Estado != actual) {
            MotivoRechCli = info.MotivoRechazo;
            XmlResCli = info.XMLRta;
            XmlLeiCli = info.XMLLei;
            if (EstadoCliDesdeTexto(info.Estado) != TEstadoCli::Leido && !XmlLeiCli.trimmed().isEmpty())
                ActualizarEstado(QStringLiteral("L"), false);
            ActualizarEstado(info.Estado, false);
            linea = Linea(*this, DescripcionEstadoCli(info.Estado));
        }
        if (hayRecibo) {
            XmlReciboLey = info.XMLReciboLey;
            ActualizarEstado(QStringLiteral("Y"), false);
        }
        tr.Confirmar();
        if (info.Estado != actual)
            SetEstadoCli(info.Estado);
        if (!linea.isEmpty())
            ListaResultados() << linea;
    } catch (...) {
        limpiar();
        throw;
    }
    limpiar();
}

// ---- TCompAcept --------------------------------------------------------------------------------------------------

TCompAcept::TCompAcept(TCustomADODataSet* dstConsulta) : TCompCLI(dstConsulta) {}

void TCompAcept::Enviar()
{
    EmitirComprobante(tdiPDF);
    DTEImpreso = false;
    QStringList lineas;
    // What left is written back and said even when a later step fails (the paper copy after the mail): a resend of
    // it would mail the customer again. A mail the server may have taken counts as one sent, as its line says.
    const auto grabarLoEntregado = [&] {
        if (MailEnviado || MailDudoso || DTEImpreso)
            GrabarLoEntregado();
        ListaResultados() << lineas;
    };
    try {
        EntregarAlCliente(lineas);
    } catch (const Exception& e) {
        // Without the database nothing can be written back: the failure is the database's.
        if (EsFallaDeBaseDeDatos(e))
            throw;
        grabarLoEntregado();
        throw;
    }
    grabarLoEntregado();
}

void TCompAcept::GrabarEnvio()
{
    TTransaccion tr(Conexion(), QStringLiteral("TCompAcept.GrabarEnvio"));
    ActualizarContadores();
    tr.Confirmar();
}

bool TCompAcept::SeEnviaPorMail()
{
    if (TipoComprobanteDespachos())
        return false;
    switch (TipoDestinoEnvio) {
    case tdeMail:
        return true;
    case tdeCliente:
        return ReglaDeMail();
    case tdeTalonario:
        return DestMailTal();
    case tdeImpresion:
        break;
    }
    return false;
}

bool TCompAcept::SeImprime()
{
    switch (TipoDestinoEnvio) {
    case tdeImpresion:
        return true;
    case tdeCliente:
        return ReglaDeImpresion();
    case tdeTalonario:
        return DestImpTal();
    case tdeMail:
        break;
    }
    return false;
}
