/*
 * Sends the listed documents to the SII, asks for the state of those already sent, and turns each
 * outcome into a result line. A run marks never-sent rows as pending, claims each listed document
 * under a lock before uploading, writes the answers back in the same transaction, and is attempted
 * up to three times. Enviar and Recibir both end in AgregarResultados, which feeds the result
 * list, the summary and the rejections kept for the run. Recibir also sets the flag AvisarRechazos
 * reads, so the rejection report has to come after it. That report is mailed at most once every
 * 180 minutes, with the time of the last one kept in an ini file beside a lock file. ConsultarPDF
 * stands apart and works on the list already loaded in memory.
 */
#include "admin/uAdministraCompElectCL_SII.h"

#include "dte/xml/uValidacionDTE.h"

#include "admin/uDTEComprobantesIMP.h"
#include "dte/authority/SiiHttp.h"
#include "dte/model/uRevisionDocumento.h"
#include "dte/model/uTiposDTE.h"
#include "dte/sending/uEnviosEnCurso.h"
#include "data/uTransaccion.h"

#include "environment/uOvalinIni.h"
#include "admin/uQxMails.h"
#include "data/uControlesKolvy.h"
#include "data/uDataSetUtils.h"
#include "dte/sending/uDTEComprobantesSII.h"
#include "dte/authority/uDTEConsultaEstado_XMLReader.h"
#include "dte/model/uOvlnConst.h"
#include "environment/UTParamsGestion.h"
#include "environment/uInicializacion.h"
#include "foundation/UDulanException.h"
#include "foundation/uQxPaths.h"
#include "foundation/uQxStrUtils.h"
#include "foundation/uQxWriteToLog.h"
#include "platform/dataset/ADODataSet.h"
#include "platform/db/Connection.h"
#include "platform/db/SqlText.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/IniFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLockFile>
#include <QRegularExpression>

#include <chrono>
#include <optional>
#include <thread>

namespace {

// Indents the lines FormatearRespuesta builds, so that the authority's answer stands under its
// document in the report's body.
const QString Margen = QString(29, u' ');

}  // namespace

TAdministraCompElectCL_SII::TAdministraCompElectCL_SII(TCustomADODataSet* dstConsultaComp,
                                                       TCustomMemDataJw* mdstConsultaComp,
                                                       TCustomADODataSet* dstConsulta, TResumenDTE* ResumenDTE)
    : TAdministraCompElectCL(dstConsultaComp, mdstConsultaComp, dstConsulta, ResumenDTE)
{
    SetAceptado_SII(false);
    SetAceptado_Rep_SII(false);
    // The default sender looks up the mailbox and the initialization at the moment of mailing, not
    // at construction. Returning false tells AvisarRechazos that nothing left, and it then gives
    // the report's time back.
    FEnviarAviso = [](const TAvisoRechazos& Aviso) {
        const QString casilla = CasillaSoporteDTE();
        if (casilla.isEmpty() || !HayInicializacion())
            return false;
        return EnviarAvisoRechazosPorCorreo(Aviso, Inicializacion().ParamsGestion(), casilla);
    };
}

// Returns false only for a blank mailbox and true once the mail call has returned; an exception
// from that call goes through to the caller. A missing log does not stop the mail: it goes without
// an attachment and the log says so.
bool EnviarAvisoRechazosPorCorreo(const TAvisoRechazos& Aviso, const TParamsGestion& Params, const QString& Casilla)
{
    if (Casilla.trimmed().isEmpty())
        return false;
    QStringList adjuntos;
    const QFileInfo log(Aviso.Adjunto);
    // The exact name is tried first. Where file names are case-sensitive, a report naming
    // "Ovalin.log" still finds "ovalin.log" through the search of the folder below.
    if (log.isFile()) {
        adjuntos << log.absoluteFilePath();
    } else {
        // The log is named after the program ("ovalin.log"); the report names it as users know it.
        for (const QString& n : log.dir().entryList(QDir::Files))
            if (n.compare(log.fileName(), Qt::CaseInsensitive) == 0)
                adjuntos << log.dir().filePath(n);
        if (adjuntos.isEmpty())
            ManagedLog().Write(ltError, QStringLiteral("TAdministraCompElectCL_SII.AvisarRechazos: no se encontró el "
                                                       "archivo de log ") +
                                            Aviso.Adjunto + QStringLiteral("; el aviso se envía sin él."));
    }
    TQxMails::EnviarMailSMTP(Params.GetServidorSMTP(), Params.GetUsuarioSMTP(), HexToStr(Params.GetClaveSMTP()),
                             Params.GetOrigenMail(), Aviso.Asunto, Aviso.Cuerpo, Casilla, Params.GetAutenSMTP(),
                             adjuntos, Params.GetPuertoSMTP(), Params.GetUsaSSL(), QString(), QString());
    return true;
}

// Builds the dispatch conditions for the one table in use, TRA84 or STA14. Clientes matters only
// for STA14: true takes the types RE, FR and CR, false takes DS. With TRA84 it changes nothing,
// which is why SentenciaComprobantes asks for that table once.
QString TAdministraCompElectCL_SII::WhereDespachos(bool Clientes)
{
    const QString t = EsDulan() ? QStringLiteral("TRA84") : QStringLiteral("STA14");
    QString w;
    AgregarCondicion(w, WhereEstados());
    const QString filtros = FiltrosComprobante(t + QStringLiteral("DE"));
    // A blank filter is skipped, so that no empty condition is joined into the WHERE text.
    if (!filtros.trimmed().isEmpty())
        AgregarCondicion(w, filtros.trimmed());
    AgregarCondicion(w, t + QStringLiteral(".ESTADO_MOV <> ") + db::SqlQuoted(QStringLiteral("A")));
    if (!EsDulan()) {
        if (Clientes)
            AgregarCondicion(w, u'(' + t +
                                    QStringLiteral("de.tcomp_in_s in (%1, %2, %3))")
                                        .arg(db::SqlQuoted(QStringLiteral("RE")), db::SqlQuoted(QStringLiteral("FR")),
                                             db::SqlQuoted(QStringLiteral("CR"))));
        else
            AgregarCondicion(w, t + QStringLiteral("de.tcomp_in_s = ") + db::SqlQuoted(QStringLiteral("DS")));
    }
    return w;
}

// Joins sales and dispatches into one statement; a run limited to boletas leaves the dispatch
// tables out. "UNION " carries no leading blank, so each piece before it has to end in white
// space. Plain UNION also drops identical rows between the pieces.
QString TAdministraCompElectCL_SII::SentenciaComprobantes()
{
    QString s = SentenciaVentas();
    if (!ProcesarSoloBoletas()) {
        s += QStringLiteral("UNION ") + SentenciaDespachos(true);
        if (!EsDulan())
            s += QStringLiteral("UNION ") + SentenciaDespachos(false);
    }
    return s;
}

std::unique_ptr<TComprobante> TAdministraCompElectCL_SII::NuevoComprobante()
{
    // The items must be TCompSII: AgregarResultados casts to that type to learn of a failed query
    // and of the reason for a rejection. They share this object's query dataset.
    return std::make_unique<TCompSII>(FdstConsulta);
}

QString TAdministraCompElectCL_SII::EstadoActual(TComprobante& Comprobante)
{
    return LeerEstadoActual(Comprobante, true);
}

// Reads the current row of the memory table, so the table must already stand on the document in
// question. A null expiry counts as not valid. The comparison is strict: with an expiry of 10
// March at midnight, 9 March gives true and 10 March gives false.
bool TAdministraCompElectCL_SII::CAFVigente()
{
    const TField* vto = mdstComprobantes->FieldByName(QStringLiteral("FECHA_VTO"));
    if (vto->IsNull())
        return false;
    return Date() < vto->AsDateTime();
}

// Claims, uploads and records the documents in one transaction. Items dropped while claiming get
// no line from AgregarResultados, which sees only what remains in the list.
void TAdministraCompElectCL_SII::Enviar(TComprobantes& AComprobantes)
{
    ManagedLog().Write(ltStart, QStringLiteral("TAdministraCompElectCL_SII.Enviar"));
    if (AComprobantes.HayComprobantes()) {
        TTransaccion transaccion(Conexion(), QStringLiteral("TAdministraCompElectCL_SII.Enviar"));
        TEnviosEnCurso& diario = EnviosEnCurso();
        // The journal is handed over before the loop because both the recovery of earlier uploads
        // and the new upload need it.
        DmDTE().SetEnviosEnCurso(&diario);
        // Claim: each document is read again under the update lock, held until the transaction ends; one whose
        // state moved since it was listed (another process sent it) is left out without a message. A document whose
        // upload may have reached the authority is settled first and never uploaded blindly again.
        for (TComprobante* item : AComprobantes.Comprobantes()) {
            // The state check comes first, so recovery is tried only for a document nobody else
            // has moved. One listed as "P" that now reads as anything else is dropped here.
            if (LeerEstadoActual(*item, true) != item->EstadoDe())
                AComprobantes.Remove(item);
            else if (!RecuperarEnvioEnCurso(AComprobantes, *item, diario))
                AComprobantes.Remove(item);
        }
        // The claim may have emptied the list; then nothing is uploaded and the transaction simply
        // ends.
        if (AComprobantes.HayComprobantes()) {
            QString error;
            // Each uploaded envelope is written back (in this transaction) as soon as its answer is in, while the
            // next one is uploaded; what is left is written below.
            AComprobantes.SetEscrituraPorEnvio(true);
            // The remaining write-back, the settling of repeated copies and the result lines
            // follow only a successful upload, in that order, so that the lines show the states as
            // settled. On false, only the error text is reported.
            if (DmDTE().enviarDTEs(AComprobantes, error, false)) {
                TAdministraCompElectCL::Enviar(AComprobantes);
                // A copy sent again after the authority said it had none, refused as a repeat of the one it holds:
                // settled now, in this run (a single send ends as a full run would).
                DmDTE().SaldarCopiasRepetidas(AComprobantes);
                AgregarResultados(AComprobantes);
            } else if (!error.isEmpty() && !ListaResultados().join(u'\n').contains(error)) {
                // The documents' own lines name the cause when the envelope was made; said once.
                ListaResultados().append(error);
            }
        }
        // Reached also when enviarDTEs returned false, so envelopes already written back in this
        // transaction stay recorded. An exception skips it.
        transaccion.Confirmar();
    }
    ManagedLog().Write(ltDown, QStringLiteral("TAdministraCompElectCL_SII.Enviar"));
}

// Creates the journal on first use, from the connection string of that moment, and keeps the same
// one for the life of this object.
TEnviosEnCurso& TAdministraCompElectCL_SII::EnviosEnCurso()
{
    if (!FEnviosEnCurso)
        FEnviosEnCurso = std::make_unique<TEnviosEnCurso>(Conexion().ConnectionString());
    return *FEnviosEnCurso;
}

// False means the document must not be uploaded in this run, and Enviar then removes it. The
// result list goes along because a removed item gets no line later.
bool TAdministraCompElectCL_SII::RecuperarEnvioEnCurso(TComprobantes& AComprobantes, TComprobante& Item,
                                                       TEnviosEnCurso& Diario)
{
    Q_UNUSED(AComprobantes);
    return DmDTE().RecuperarEnvioEnCurso(Item, Diario, ListaResultados());
}

// The flag for the rejection report depends on there having been documents to ask about, not on
// the query's success. The base class writes the answers only when the query returned true, but
// result lines are added either way.
void TAdministraCompElectCL_SII::Recibir(TComprobantes& AComprobantes)
{
    if (AComprobantes.HayComprobantes()) {
        if (DmDTE().consultarDTEsTrackIds(AComprobantes))
            TAdministraCompElectCL::Recibir(AComprobantes);
        FAvisaRechazados = true;
    } else {
        FAvisaRechazados = false;
    }
    AgregarResultados(AComprobantes);
}

void TAdministraCompElectCL_SII::AgregarResultados(TComprobantes& AComprobantes)
{
    for (TComprobante* item : AComprobantes.Comprobantes()) {
        // An item whose own state query got no answer has no state to show.
        const auto* sii = dynamic_cast<const TCompSII*>(item);
        // A failed query clears the state for the summary as well as for the line, so an old state
        // is not counted as if it were the answer just received.
        const QString estado = (sii && sii->ConsultaFallida()) ? QString() : item->EstadoDe();
        if (FResumenDTE)
            FResumenDTE->AddDTE(estado);
        // A rejection is a failure of the run: its line says why, in the authority's words, and what to do.
        if (sii && EstadoDEDesdeTexto(estado) == TEstadoDE::Rechazado) {
            const QString linea = item->DescDocDte() + QStringLiteral(" - ") + item->NComp() + QStringLiteral(" - ") +
                                  EstadoRechazadoSII(sii->MotivoRechSII());
            ListaResultados().append(linea);
            // The key is type and number, both trimmed, so blanks padding a column do not matter:
            // "FAC " and "123" give "FAC|123".
            FRechazosDeLaCorrida.insert(item->TComp().trimmed() + u'|' + item->NComp().trimmed(), linea);
            continue;
        }
        // A state without a description gets the "no answer" text, so no line ends in a bare
        // "Estado: ".
        QString texto = DescripcionEstadoDE(estado);
        if (texto.isEmpty())
            texto = QStringLiteral("No se ha obtenido respuesta del SII, por favor intente luego");
        ListaResultados().append(item->DescDocDte() + QStringLiteral(" - ") + item->NComp() + QStringLiteral(" - ") +
                                 QStringLiteral("Estado: ") + texto);
    }
}

// Tells a failure of the company's database from any other by three signs: the exception's own
// data, its message number, or the driver's words. One sign is enough.
bool EsFallaDeBaseDeDatos(const Exception& E)
{
    const TDatosExcepcion datos = DatosDeExcepcion(E);
    QString propio;
    const int numero = NumeroDeMensaje(datos, propio);
    // The message table's numbers of a database connection that could not be made, was lost or is not usable, and
    // the driver's own words for a connection gone in the middle of a statement.
    const QString m = E.Message().toLower();
    // The words count only in an EOleException, so the same phrase in another kind of error, such
    // as one from the network, is not taken for the database. The message is lowered first, so
    // phrases added here must be in lower case.
    const bool textoDeConexion =
        dynamic_cast<const EOleException*>(&E) &&
        (m.contains(QStringLiteral("connection lost")) || m.contains(QStringLiteral("connection failure")) ||
         m.contains(QStringLiteral("no connection to the server")) ||
         m.contains(QStringLiteral("server closed the connection")) ||
         m.contains(QStringLiteral("communication link")));
    return ConexionPerdida(datos) || textoDeConexion || numero == 74 || numero == 90 || numero == 94 || numero == 109 ||
           numero == 159 || numero == 160;
}

// Gives the text the user reads for a failed run. Any failure but the database's returns its own
// message unchanged. A database failure is also logged here, which is why EnviarRecibir does not
// log it again.
QString TextoFallaCorrida(const Exception& E)
{
    if (!EsFallaDeBaseDeDatos(E))
        return E.Message();
    // The run was connected when it failed: whatever the driver's words (a server "not found" included), the
    // connection was lost. Those words go to the log, once.
    ManagedLog().Write(ltError, QStringLiteral("Falla de la base de datos de la empresa"), E);
    QString texto;
    MensajeDeArchivo(ArchivoDeMensajes(), 94, texto);
    // The message file may give nothing or its own sentence for a message it could not build; both
    // are replaced by a fixed text.
    if (texto.trimmed().isEmpty() || texto == u"Falló la creación de la Excepción")
        texto = QStringLiteral("Se perdió la conexión con el servidor de base de datos.");
    return texto.trimmed() + QStringLiteral(" La falla es de la base de datos de la empresa, no del SII: revise que su "
                                            "servidor esté disponible y ejecute de nuevo; los documentos no enviados "
                                            "siguen pendientes.");
}

// Reintentos is the number of the attempt, counted from 0, and outside callers start at 0.
// Attempts 0 and 1 retry on failure; attempt 2 reports it. Failures end up as result lines instead
// of being raised.
void TAdministraCompElectCL_SII::EnviarRecibir(bool RefrescarDocumentos, int Reintentos)
{
    ManagedLog().Write(ltStart, QStringLiteral("TAdministraCompElectCL_SII.EnviarRecibir "));
    // One run, its retries included: a failure is one failure line however many of its steps and retries log it.
    const TUnaLineaPorFalla unaLinea;
    // One deadline for the whole run, its retries included: a hung authority cannot hold the documents for hours.
    std::optional<dte::TPlazoCorrida> plazo;
    // Only the first attempt sets the deadline and clears the rejections. Retries are nested
    // calls, so the outer frame's deadline is still alive while they run, and rejections gathered
    // by an earlier attempt are kept.
    if (Reintentos == 0) {
        plazo.emplace(dte::PlazoCorridaConfigurado());
        FRechazosDeLaCorrida.clear();
    }
    QString falla;
    try {
        TAdministraCompElectCL::EnviarRecibir(RefrescarDocumentos, Reintentos);
    } catch (const EEsquemasSII& e) {
        // The sending stopped for want of the authority's schemas; the run's state queries were made, and a retry
        // would meet the same folder: the result says what did not happen.
        ManagedLog().Write(ltError, QStringLiteral("TAdministraCompElectCL_SII.EnviarRecibir"), e);
        // This handler returns with falla untouched, so the retry below is not reached. It has to
        // stay ahead of the general Exception handler, which would retry.
        ListaResultados().append(QStringLiteral("No se envió al SII: ") + e.Message());
        ManagedLog().Write(ltDown, QStringLiteral("TAdministraCompElectCL_SII.EnviarRecibir "));
        return;
    } catch (const Exception& e) {
        // Only the last attempt's failure is read by the user; a failure of the database logs itself there, once.
        falla = Reintentos >= 2 ? TextoFallaCorrida(e) : e.Message();
        if (Reintentos >= 2 && !EsFallaDeBaseDeDatos(e))
            ManagedLog().Write(ltError, QStringLiteral("TAdministraCompElectCL_SII.EnviarRecibir"), e);
    } catch (const std::exception& e) {
        // The text of a standard exception is taken to be in the local 8-bit encoding.
        falla = QString::fromLocal8Bit(e.what());
        if (Reintentos >= 2)
            ManagedLog().Write(ltError, QStringLiteral("TAdministraCompElectCL_SII.EnviarRecibir ") + falla);
    }
    // Tests for null, not for empty, so that a failure whose text is empty but not null still
    // counts as a failure.
    if (!falla.isNull()) {
        if (Reintentos < 2) {
            // A failure at 0 logs retry 1 and runs again with 1; a failure there logs 2 and runs
            // with 2; a third failure goes to the else branch. That makes three attempts with two
            // waits of one second.
            ++Reintentos;
            ManagedLog().Write(ltAudit, QStringLiteral("Número de reintento: ") + QString::number(Reintentos));
            // FEspera, when set, takes the place of the real sleep and receives the milliseconds
            // to wait.
            if (FEspera)
                FEspera(1000);
            else
                std::this_thread::sleep_for(std::chrono::milliseconds(1000));
            // The call is virtual, so a retry enters again through the override of a derived
            // class, if there is one.
            EnviarRecibir(RefrescarDocumentos, Reintentos);
        } else {
            // The run does not raise (automation and the window rely on that), but its failure is a result.
            ManagedLog().Write(
                ltAudit, QStringLiteral("Se intentó abrir una transacción pero ya existe una transacción abierta..."));
            ListaResultados().append(QStringLiteral("No se pudo completar el envío y la recepción con el SII: ") +
                                     falla);
        }
    }
    ManagedLog().Write(ltDown, QStringLiteral("TAdministraCompElectCL_SII.EnviarRecibir "));
}

// Marks never-sent documents as pending. Only electronic documents that are not annulled are
// touched, and only when the run asks for pending ones.
void TAdministraCompElectCL_SII::AntesDeConsultar()
{
    if (!Pendiente_SII())
        return;
    const QString pendiente = db::SqlQuoted(TextoEstadoDE(TEstadoDE::Pendiente));
    // For GVA12DE the second half reads ISNULL(RTRIM(GVA12DE.ESTADO_DE), '') <> 'P': a null
    // becomes '' and is updated, while "P" with trailing blanks is left alone. The first half is
    // followed by AND, so SQLEstadoSinEnviar must yield text that holds together as one condition.
    const auto sinEstado = [&](const QString& Tabla) {
        // Never sent (SQLEstadoSinEnviar) and not "P" already.
        return SQLEstadoSinEnviar(Tabla + QStringLiteral(".ESTADO_DE")) + QStringLiteral(" AND ISNULL(RTRIM(") + Tabla +
               QStringLiteral(".ESTADO_DE), '') <> ") + pendiente;
    };
    QStringList sentencias;
    sentencias << QStringLiteral("UPDATE GVA12DE SET ESTADO_DE = ") + pendiente + QStringLiteral(" WHERE ") +
                      sinEstado(QStringLiteral("GVA12DE")) +
                      QStringLiteral(" AND EXISTS (SELECT 1 FROM GVA12 WHERE GVA12.T_COMP = GVA12DE.T_COMP AND "
                                     "GVA12.N_COMP = GVA12DE.N_COMP AND GVA12.DOC_ELECTR = 1 AND "
                                     "ISNULL(GVA12.ESTADO, '') <> 'ANU')");
    // The same choice of tables as in SentenciaComprobantes; the two have to change together, or
    // documents would be marked that are not listed, or the reverse.
    if (!ProcesarSoloBoletas()) {
        if (EsDulan())
            sentencias << QStringLiteral("UPDATE TRA84DE SET ESTADO_DE = ") + pendiente + QStringLiteral(" WHERE ") +
                              sinEstado(QStringLiteral("TRA84DE")) +
                              QStringLiteral(" AND EXISTS (SELECT 1 FROM TRA84 WHERE TRA84.T_COMP = TRA84DE.T_COMP "
                                             "AND TRA84.NRO_DESP = TRA84DE.N_COMP AND TRA84.DOC_ELECTR = 1 AND "
                                             "ISNULL(TRA84.ESTADO_MOV, '') <> 'A')");
        else
            sentencias << QStringLiteral("UPDATE STA14DE SET ESTADO_DE = ") + pendiente + QStringLiteral(" WHERE ") +
                              sinEstado(QStringLiteral("STA14DE")) +
                              QStringLiteral(" AND EXISTS (SELECT 1 FROM STA14 WHERE STA14.TCOMP_IN_S = "
                                             "STA14DE.TCOMP_IN_S AND STA14.NCOMP_IN_S = STA14DE.NCOMP_IN_S AND "
                                             "STA14.DOC_ELECTR = 1 AND ISNULL(STA14.ESTADO_MOV, '') <> 'A')");
    }
    // Each statement can be repeated without harm, since rows already marked no longer meet its
    // condition. A retry of the run therefore starts over cleanly from here.
    for (const QString& sentencia : sentencias)
        Conexion().Execute(sentencia);
}

// A single document is processed whether it is pending, sent or rejected. The three filters stay
// on afterwards, so a later batch run on the same object has them too unless the caller sets them
// again.
void TAdministraCompElectCL_SII::EnviarRecibir(Variant& TComp, Variant& NComp)
{
    SetPendiente_SII(true);
    SetEnviado_SII(true);
    SetRechazado_SII(true);
    TAdministraCompElectCL::EnviarRecibir(TComp, NComp);
}

// --- Rejection report -----------------------------------------------------------------------------------------------

QString TAdministraCompElectCL_SII::ArchivoIni() const
{
    // The lock file's name is built from this path as well, so runs hold each other off only when
    // they resolve to the same file.
    return FArchivoIni.isEmpty() ? OvalinIni::Ruta() : FArchivoIni;
}

// Without a stored time the default is yesterday at midnight, at least 24 hours ago, so a first
// report is allowed. An unreadable time is logged and also allows the report, because refusing
// would block every later one.
bool TAdministraCompElectCL_SII::PuedeAvisarRechazos()
{
    const QString texto = OvalinIni::LeerTexto(ArchivoIni(), OvalinIni::SeccionUltimoMail, OvalinIni::ClaveFechaHora,
                                               DateToStr(Date() - 1));
    TDateTime ultimo = 0;
    if (!TryStrToDateTime(texto, ultimo)) {
        ManagedLog().Write(ltError,
                           QStringLiteral("TAdministraCompElectCL_SII.PuedeAvisarRechazos: fecha ilegible en ") +
                               OvalinIni::NombreArchivo);
        return true;
    }
    // 180 minutes are 10800 seconds, or 0.125 of a day: after a report at 10:00:00 the next may
    // leave from 13:00:00.
    const TDateTime desde = ultimo + (180.0 * 60.0) / 86400.0;
    // Compared in whole seconds, so that exactly 180 minutes counts as reached.
    return qRound64(Now() * 86400.0) >= qRound64(desde * 86400.0);
}

// Written with DateTimeToStr and read back by TryStrToDateTime in PuedeAvisarRechazos, so the two
// must go on using the same format.
void TAdministraCompElectCL_SII::GrabarAvisoRechazos()
{
    OvalinIni::EscribirTexto(ArchivoIni(), OvalinIni::SeccionUltimoMail, OvalinIni::ClaveFechaHora,
                             DateTimeToStr(Now()));
}

// Gives one of three texts: a note when there is no answer, the raw answer when it cannot be read
// as XML, or five labelled lines. The raw answer comes without the margin.
QString TAdministraCompElectCL_SII::FormatearRespuesta(const QString& Respuesta)
{
    if (Respuesta.trimmed().isEmpty())
        return Margen + QStringLiteral("No existen respuestas para este DTE.");
    std::unique_ptr<TDTEConsultaEstado> r;
    try {
        r = TDTEConsultaEstado_XMLReader::ReadXMLFromString(Respuesta);
    } catch (const Exception&) {
        return Respuesta;
    }
    QString glosaErr;
    // Folds the text onto one line: "a", a line break and " b" become "a b ", with a blank at the
    // end. "\r\n" stands first in the pattern so that it counts as one break, not two.
    for (const QString& linea : r->Glosa_Err.split(QRegularExpression(QStringLiteral("\r\n|\n|\r"))))
        glosaErr += linea.trimmed() + u' ';
    // Splitting an empty text still yields one empty piece, which left a single blank behind; it
    // is removed here.
    if (r->Glosa_Err.isEmpty())
        glosaErr.clear();
    QString s;
    s += Margen + QStringLiteral("ESTADO: ") + r->Estado + u'\r';
    s += Margen + QStringLiteral("GLOSA: ") + r->Glosa + u'\r';
    s += Margen + QStringLiteral("ERR_CODE: ") + r->Err_Code + u'\r';
    s += Margen + QStringLiteral("GLOSA_ERR: ") + glosaErr + u'\r';
    s += Margen + QStringLiteral("NUM. DE ATENCIÓN: ") + r->Num_Atencion + u'\r';
    return s;
}

QString TAdministraCompElectCL_SII::VersionEjecutable()
{
#ifdef OVLN_VERSION
    // The version is fixed when the program is built; without the macro the report shows an empty
    // one.
    return QStringLiteral(OVLN_VERSION);
#else
    return QString();
#endif
}

// Adds the rejected sales and dispatches, so 2 and 1 give 3. UNION ALL is needed: with plain UNION
// two equal counts, 2 and 2, would merge and add up to 2. The join ON 1=1 puts the settings of
// GVA16 beside the total and relies on that table having one row, since a second identical row
// would double the sum.
QString TAdministraCompElectCL_SII::SentenciaCantidadRechazos() const
{
    const QString despachos =
        EsDulan()
            ? QStringLiteral("SELECT COUNT(*) AS CANTIDAD FROM tra84DE JOIN tra84 ON tra84.T_COMP = tra84DE.T_COMP "
                             "AND TRA84.NRO_DESP = tra84DE.N_COMP WHERE tra84DE.ESTADO_DE = 'R' AND "
                             "tra84.ESTADO_MOV <> 'A'")
            : QStringLiteral("SELECT COUNT(*) AS CANTIDAD FROM STA14DE JOIN STA14 ON STA14.T_COMP = STA14DE.T_COMP "
                             "AND STA14.N_COMP = STA14DE.N_COMP WHERE STA14DE.ESTADO_DE = 'R' AND "
                             "STA14.ESTADO_MOV <> 'A'");
    return QStringLiteral("SELECT SUM(CANTIDAD) AS CANTIDAD, AVISA_RECHAZOS, RAZON_SOCI FROM ( SELECT COUNT(*) AS "
                          "CANTIDAD FROM GVA12DE JOIN GVA12 ON GVA12.T_COMP = GVA12DE.T_COMP AND GVA12.N_COMP = "
                          "GVA12DE.N_COMP WHERE GVA12DE.ESTADO_DE = 'R' AND GVA12.ESTADO <> 'ANU' UNION ALL ") +
           despachos + QStringLiteral(" ) AS TEMP JOIN GVA16 ON 1=1 GROUP BY AVISA_RECHAZOS, RAZON_SOCI");
}

// Keeps the same joins and conditions as SentenciaCantidadRechazos, so that the number announced
// matches the documents listed. AvisarRechazos reads the columns by position, so type, number and
// answer must stay in this order.
QString TAdministraCompElectCL_SII::SentenciaDetalleRechazos() const
{
    // The explicit collation in the TRA84 branch decides the one used for the answers' column when
    // the tables of the union differ in theirs.
    const QString despachos =
        EsDulan()
            ? QStringLiteral("SELECT TRA84DE.T_COMP, TRA84DE.N_COMP, TRA84DE.XML_RES_SI COLLATE Latin1_General_BIN "
                             "FROM TRA84DE JOIN TRA84 ON TRA84DE.T_COMP = TRA84.T_COMP AND TRA84DE.N_COMP = "
                             "TRA84.NRO_DESP WHERE TRA84DE.ESTADO_DE = 'R' AND TRA84.ESTADO_MOV <> 'A'")
            : QStringLiteral("SELECT STA14DE.T_COMP, STA14DE.N_COMP, STA14DE.XML_RES_SI FROM STA14DE JOIN STA14 "
                             "ON STA14DE.T_COMP = STA14.T_COMP AND STA14DE.N_COMP = STA14.N_COMP WHERE "
                             "STA14DE.ESTADO_DE = 'R' AND STA14.ESTADO_MOV <> 'A'");
    return QStringLiteral("SELECT GVA12DE.T_COMP, GVA12DE.N_COMP, GVA12DE.XML_RES_SI FROM GVA12DE JOIN GVA12 ON "
                          "GVA12DE.T_COMP = GVA12.T_COMP AND GVA12DE.N_COMP = GVA12.N_COMP WHERE GVA12DE.ESTADO_DE = "
                          "'R' AND GVA12.ESTADO <> 'ANU' UNION ALL ") +
           despachos;
}

QString NombrePrograma()
{
    // Without an application object there is no path to read, and the fixed name is used. Only the
    // last suffix is dropped: "a.b.exe" gives "a.b". AvisarRechazos uses the same name to find the
    // log.
    const QString ruta = QCoreApplication::instance() ? QCoreApplication::applicationFilePath() : QString();
    const QString nombre = QFileInfo(ruta).completeBaseName();
    return nombre.isEmpty() ? QStringLiteral("ovalin") : nombre;
}

QString TAdministraCompElectCL_SII::CuerpoAviso(const QString& RazonSocial, const QString& Cantidad,
                                                const QList<QStringList>& Detalle) const
{
    // The installation's data come from the injected function if there is one, else from the
    // initialization, which supplies only the installation number, else they stay blank. The
    // labels are written in all three cases.
    const TDatosInstalacionAviso inst = FDatosInstalacion ? FDatosInstalacion()
                                        : HayInicializacion()
                                            ? TDatosInstalacionAviso{Inicializacion().NumeroInstalacion(), {}, {}}
                                            : TDatosInstalacionAviso{};
    QStringList l;
    l << QStringLiteral("Razón social: ") + RazonSocial << QStringLiteral("Nro. de Llave: ") + inst.NumeroInstalacion
      << QStringLiteral("Versión: ") + inst.VersionSuite << QStringLiteral("Sistema: ") + inst.Sistema
      << QStringLiteral("Ejecutable: ") + NombrePrograma()
      << QStringLiteral("Versión del ejecutable: ") + VersionEjecutable() << QString()
      << QStringLiteral("Cantidad de DTEs rechazados: ") + Cantidad << QString()
      << QStringLiteral("Adjunto se encuentra el archivo de logs ") << QString()
      << QStringLiteral("Detalle de DTEs rechazados") << QString();
    QString cuerpo = l.join(u'\r') + u'\r';
    for (const QStringList& fila : Detalle) {
        // value() gives an empty text for a column the row lacks, so a short row prints blanks
        // instead of failing.
        cuerpo += QStringLiteral("TIPO: ") + fila.value(0) + QStringLiteral("   NÚMERO: ") + fila.value(1) + u'\r';
        cuerpo += QStringLiteral("          RESPUESTA DEL SII: ") + u'\r';
        cuerpo += FormatearRespuesta(fila.value(2)) + u'\r';
    }
    return cuerpo;
}

// Claims the report under a lock, checks the waiting time, counts, gathers the detail, records the
// time and then mails. It leaves early when the last Recibir had nothing to ask about. Failures of
// the known exception types are logged and not raised, so they do not spoil the run that was just
// made.
void TAdministraCompElectCL_SII::AvisarRechazos()
{
    if (!FAvisaRechazados)
        return;
    try {
        // Runs of the installation that meet here mail one report: the report is claimed under a lock beside the
        // file that keeps its time (a lock a stopped process left goes by itself), and its time is written before it
        // leaves, so that a run stopped after the mail left does not mail it again either.
        QLockFile cerrojo(ArchivoIni() + QStringLiteral(".lock"));
        // Waits up to a minute for another run. The lock is held until the end of the try block,
        // mailing included, so a waiting run meets the final outcome of the first.
        if (!cerrojo.tryLock(60000)) {
            ManagedLog().Write(ltError, QStringLiteral("TAdministraCompElectCL_SII.AvisarRechazos: otra ejecución "
                                                       "tiene tomado el aviso de rechazos (") +
                                            ArchivoIni() + QStringLiteral(".lock); el aviso no se envió."));
            return;
        }
        // Must be asked after taking the lock: a run that waited then reads the time the first one
        // wrote and leaves without mailing a second report.
        if (!PuedeAvisarRechazos())
            return;
        if (!AbrirConsulta(FdstConsulta, SentenciaCantidadRechazos(), false)) {
            FdstConsulta->Close();
            return;
        }
        // The values are copied before the dataset is closed, because the detail query below
        // reuses it.
        const int cantidad = FdstConsulta->FieldByName(QStringLiteral("CANTIDAD"))->AsInteger();
        const bool avisa = FdstConsulta->FieldByName(QStringLiteral("AVISA_RECHAZOS"))->AsBoolean();
        const QString razon = FdstConsulta->FieldByName(QStringLiteral("RAZON_SOCI"))->AsString();
        FdstConsulta->Close();
        if (cantidad <= 0 || !avisa)
            return;
        QList<QStringList> detalle;
        // If the detail cannot be opened, the report still leaves with the count and an empty
        // list.
        if (AbrirConsulta(FdstConsulta, SentenciaDetalleRechazos(), false)) {
            for (FdstConsulta->First(); !FdstConsulta->Eof(); FdstConsulta->Next())
                detalle.append({FdstConsulta->Fields(0)->AsString(), FdstConsulta->Fields(1)->AsString(),
                                FdstConsulta->Fields(2)->AsString()});
        }
        FdstConsulta->Close();
        TAvisoRechazos aviso;
        aviso.Asunto = QStringLiteral("Ref.: DTES RECHAZADOS POR EL SII");
        aviso.Cuerpo = CuerpoAviso(razon, QString::number(cantidad), detalle);
        // The log of this program, as it writes it: the folder of logs, the program's name.
        aviso.Adjunto = QDir(TQxPaths::ApplicationData_Zelvo(QStringLiteral("Logs")))
                            .filePath(NombrePrograma() + QStringLiteral(".log"));
        aviso.Cantidad = cantidad;
        // Read with an empty default, unlike in PuedeAvisarRechazos, to tell "no report yet" from
        // a stored time when it has to be restored.
        const QString anterior =
            OvalinIni::LeerTexto(ArchivoIni(), OvalinIni::SeccionUltimoMail, OvalinIni::ClaveFechaHora, QString());
        GrabarAvisoRechazos();
        // A report that surely did not leave gives the time back: the next run may send it.
        const auto devolver = [&] {
            // With no earlier time the key is deleted, which leaves the file as it was before this
            // report.
            if (anterior.isEmpty())
                TIniFile(ArchivoIni()).DeleteKey(OvalinIni::SeccionUltimoMail, OvalinIni::ClaveFechaHora);
            else
                OvalinIni::EscribirTexto(ArchivoIni(), OvalinIni::SeccionUltimoMail, OvalinIni::ClaveFechaHora,
                                         anterior);
        };
        bool enviado = false;
        try {
            // An empty sender counts as not sent and does not raise.
            enviado = FEnviarAviso && FEnviarAviso(aviso);
        } catch (...) {
            // The time is given back whatever was thrown, and the exception then goes on to the
            // outer handlers, which log it.
            devolver();
            throw;
        }
        if (!enviado) {
            devolver();
            ManagedLog().Write(ltAudit, QStringLiteral("TAdministraCompElectCL_SII.AvisarRechazos: no hay casilla de "
                                                       "soporte configurada; el aviso no se envió."));
            return;
        }
    } catch (const Exception& e) {
        ManagedLog().Write(ltError, QStringLiteral("TAdministraCompElectCL_SII.AvisarRechazos"), e);
    } catch (const std::exception& e) {
        ManagedLog().Write(ltError, QStringLiteral("TAdministraCompElectCL_SII.AvisarRechazos ") +
                                        QString::fromLocal8Bit(e.what()));
    }
}

// Works only on documents already in the memory table, so the list must have been loaded before.
// It clears the result list, leaves the table on the row found, and returns an empty path when the
// document is not listed or cannot be loaded.
QString TAdministraCompElectCL_SII::ConsultarPDF(const QString& TComp, const QString& NComp)
{
    ListaResultados().clear();
    if (!mdstComprobantes->Locate(QStringLiteral("T_COMP;N_COMP"),
                                  Variant(QList<Variant>{Variant(TComp), Variant(NComp)})))
        return QString();
    ConsultarFolios();
    // Built directly, not through NuevoComprobante, because that gives the sending kind of item
    // and here one that can be printed is needed.
    TCompIMP item(FdstConsulta);
    if (!CargarComprobante(item))
        return QString();
    // The file's name is read only after the document has been issued as a PDF.
    item.EmitirComprobante(tdiPDF);
    return item.PDF_FileName();
}
