/*
 * Prints a stored document image to a printer or a PDF and keeps concurrent or interrupted runs
 * from delivering it twice. TCompIMP::Enviar passes the rendering to EntregarUnaVez, which locks
 * the document's row, settles any leftover journal record, runs the delivery and writes the result
 * back in one transaction. EmitirComprobante builds the macro lines and gives them to an emisor,
 * which sets up a page destination and a TRC_Preview. MailEnviado, MailDudoso and DTEImpreso carry
 * what left to the write-back, and AntesDeSalir must run before anything leaves.
 */
#include "admin/uDTEComprobantesIMP.h"

#include "admin/uAdministraCompElectCL_SII.h"

#include "data/uDataSetUtils.h"
#include "data/uTransaccion.h"
#include "environment/uInicializacion.h"
#include "foundation/Qx.Classes.NumeroComprobanteHelper.h"
#include "foundation/uQxWriteToLog.h"
#include "platform/db/Connection.h"
#include "platform/db/SqlText.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/FormatSettings.h"
#include "printing/archivo/uGrabacionPDF.h"
#include "printing/uDrawGraphic.h"
#include "printing/uPrinter.h"
#include "printing/uPrntDestPDF.h"
#include "printing/uPrntDestPrnt.h"
#include "printing/uReimpresionComprobante.h"

#include <QFile>
#include <QFileInfo>

QStringList MacrosImpresion(TDateTime FechaEmis, const QString& NComp, bool PrestaServicios, TDateTime ServDesde,
                            TDateTime ServHasta, const QString& XmlTimbre)
{
    const TFormatSettings& fs = FormatSettings();
    const QString numero = TNroComprobanteHelper::NroComp(NComp);
    QString sinCeros = numero;
    // Number "00000081" becomes "81" here and "@NC=" then pads it to "      81". A number made
    // only of zeros ends up as eight blanks, and one longer than eight digits is not cut.
    while (sinCeros.startsWith(u'0'))
        sinCeros.remove(0, 1);
    QStringList m;
    m << QStringLiteral("@FF=") + FormatDateTime(fs.ShortDateFormat, FechaEmis, fs)
      << QStringLiteral("@DD=") + FormatDateTime(QStringLiteral("dd"), FechaEmis, fs)
      << QStringLiteral("@MM=") + FormatDateTime(QStringLiteral("mm"), FechaEmis, fs)
      << QStringLiteral("@AA=") + FormatDateTime(QStringLiteral("yy"), FechaEmis, fs)
      << QStringLiteral("@ML=") + FormatDateTime(QStringLiteral("mmmm"), FechaEmis, fs)
      << QStringLiteral("@MT=") + FormatDateTime(QStringLiteral("mmm"), FechaEmis, fs)
      << QStringLiteral("@NF=") + TNroComprobanteHelper::NroCompCompleto_ConGuion(NComp)
      << QStringLiteral("@NU=") + TNroComprobanteHelper::PtoVtaNroComp(NComp) + u'-' + numero
      << QStringLiteral("@NC=") + sinCeros.rightJustified(8, u' ');
    // Without services the two period macros are left out altogether rather than sent empty.
    if (PrestaServicios) {
        m << QStringLiteral("@FD=") + FormatDateTime(fs.ShortDateFormat, ServDesde, fs)
          << QStringLiteral("@FH=") + FormatDateTime(fs.ShortDateFormat, ServHasta, fs);
    }
    m << QStringLiteral("@TQ=") + XmlTimbre;
    return m;
}

bool ImagenImprimible(const QString& Imagen)
{
    // A plain, case-sensitive text search, not a parse: the tags are matched without their closing
    // bracket so that tags with attributes count too.
    return Imagen.contains(QStringLiteral("<PAGINA")) && Imagen.contains(QStringLiteral("<CAMPO"));
}

QString ElegirImpresora(const QString& Destino, const QStringList& Impresoras,
                        const std::function<QString(const QString&)>& Resolver)
{
    if (Destino.isEmpty())
        return QString();
    if (Impresoras.contains(Destino))
        return Destino;
    // The resolver is asked only after the exact name fails, and its answer must also be in the
    // list. A missing resolver counts as no answer, so the result is empty.
    const QString resuelta = Resolver ? Resolver(Destino) : QString();
    if (!resuelta.isEmpty() && Impresoras.contains(resuelta))
        return resuelta;
    return QString();
}

// ---- TEmitirComp -------------------------------------------------------------------------------------------------

TEmitirComp::TEmitirComp() = default;
// Defined here because the header only forward-declares TPrntDestGraphic and TRC_Preview, and
// unique_ptr needs the complete types to delete them. FRC is declared after FDestino, so it is
// destroyed first and its raw pointer to the destination does not outlive the object.
TEmitirComp::~TEmitirComp() = default;

// Called from the constructors of the concrete classes, not from the base one: CrearDestino is
// pure virtual and cannot be dispatched while the base is still being built.
void TEmitirComp::Crear()
{
    FDestino = CrearDestino();
    FRC = std::make_unique<TRC_Preview>();
}

void TEmitirComp::PrepararDestino()
{
    FDestino->SetTitle(Titulo);
    FRC->SetPrntDestPrvJw(FDestino.get());
    FRC->SetImageFileName(Imagen_FileName);
}

void TEmitirComp::Imprimir(const QString& aXML, const QString& Reemplazos)
{
    // The caller names the document in front of these texts.
    if (!ImagenImprimible(aXML))
        throw Exception(QStringLiteral("La imagen de impresión no se puede leer."));
    // Runs on each call, after the caller has set the public fields, because the virtual
    // PrepararDestino copies them into the destination and the renderer.
    PrepararDestino();
    if (!FRC->Imprimir(aXML, Reemplazos))
        throw Exception(FRC->UltimaFalla().isEmpty() ? QStringLiteral("La imagen de impresión no se pudo procesar.")
                                                     : FRC->UltimaFalla());
}

TEmitirCompPDF::TEmitirCompPDF() { Crear(); }

std::unique_ptr<TPrntDestGraphic> TEmitirCompPDF::CrearDestino() { return std::make_unique<TPrntDestPDFAPI>(); }

void TEmitirCompPDF::PrepararDestino()
{
    TEmitirComp::PrepararDestino();
    // The cast holds only while this class's CrearDestino returns a TPrntDestPDFAPI; change both
    // together.
    auto* pdf = static_cast<TPrntDestPDFAPI*>(FDestino.get());
    pdf->SetPDFFileName(Destino);
    pdf->SetAutoLaunch(false);
    FRC->CalculatePageHeight = CalculatePageHeight;
}

TEmitirCompPrint::TEmitirCompPrint() { Crear(); }

std::unique_ptr<TPrntDestGraphic> TEmitirCompPrint::CrearDestino() { return std::make_unique<TPrntDestPrnt>(); }

void TEmitirCompPrint::SetReplaceNewPageByEndDoc(bool v)
{
    static_cast<TPrntDestPrnt*>(FDestino.get())->SetReplaceNewPageByEndDoc(v);
}

void TEmitirCompPrint::PrepararDestino()
{
    TEmitirComp::PrepararDestino();
    FRC->TextPrinters() = Inicializacion().LstImpresorasTexto();
    const QStringList impresoras = Printer().Printers();
    // The same list snapshot serves the choice and the index below, so the index matches the name
    // even if the system's printers change in between.
    FImpresora = ElegirImpresora(Destino, impresoras, [](const QString& d) {
        QString impresora;
        ObtenerImpresoraDePuerto(d, impresora);
        return impresora;
    });
    // An empty choice becomes -1, which stands for the default printer.
    FRC->SetPrinterIndex(FImpresora.isEmpty() ? -1 : static_cast<int>(impresoras.indexOf(FImpresora)));
}

namespace {

class TEmisorComprobante : public IEmisorComprobante {
public:
    void Emitir(TipoDestinoImpresion Tipo, const QString& Destino, const QString& Titulo,
                const QString& Imagen_FileName, bool CalculatePageHeight, bool ReplaceNewPageByEnddoc,
                const QString& aXML, const QString& Reemplazos) override
    {
        // A new renderer is built for every call, so no setting passes from one document to the
        // next.
        std::unique_ptr<TEmitirComp> e;
        if (Tipo == tdiPDF) {
            e = std::make_unique<TEmitirCompPDF>();
        } else {
            // The page-break option exists only on the concrete print class, so it is set before
            // the pointer is moved into the base type. Titulo is passed on this road only; a PDF
            // keeps the default title.
            auto p = std::make_unique<TEmitirCompPrint>();
            p->SetReplaceNewPageByEndDoc(ReplaceNewPageByEnddoc);
            p->Titulo = Titulo;
            e = std::move(p);
        }
        e->Destino = Destino;
        e->CalculatePageHeight = CalculatePageHeight;
        e->Imagen_FileName = Imagen_FileName;
        e->Imprimir(aXML, Reemplazos);
    }
};

}  // namespace

std::unique_ptr<IEmisorComprobante> CrearEmisorComprobante() { return std::make_unique<TEmisorComprobante>(); }

// ---- TCompIMP ----------------------------------------------------------------------------------------------------

TCompIMP::TCompIMP(TCustomADODataSet* dstConsulta) : TComprobante(dstConsulta) {}

QString TCompIMP::GetPDF_FileName()
{
    QString nombre = TComp() + NComp() + QStringLiteral(".pdf");
    // A slash in the type or number would otherwise be read as a folder separator in the path.
    nombre.replace(u'/', u'_');
    return CarpetaPrivadaImpresion() + u'/' + nombre;
}

void TCompIMP::Enviar()
{
    TComprobante::Enviar();
    // The rendering goes in as a callback so that it runs only once the claim is held. If another
    // run has already printed the document, the callback is not called.
    EntregarUnaVez(QString(MedioPapel), DestImpresion, QString(), [this] { EmitirComprobante(tdiPrint); });
}

QString TCompIMP::PasoEntrega() const { return PasoEntregaImpresion; }

QString TCompIMP::SentenciaReclamo() const
{
    // The print counter the print tab lists by (none printed yet), on the row the counters are written to.
    QString tabla = QStringLiteral("gva12");
    if (TipoComprobanteDespachos())
        tabla = EsDulan() ? QStringLiteral("TRA84DE") : QStringLiteral("sta14de");
    // Reads '0' only when the counter is exactly 0; a null counter falls to ELSE and reads '1', as
    // already printed. ReclamadoPorOtraCorrida searches this text for "WITH (UPDLOCK)", so the
    // hint's spelling must stay the same in both places.
    return QStringLiteral("SELECT CASE WHEN cant_imp = 0 THEN '0' ELSE '1' END AS reclamo FROM ") + tabla +
           QStringLiteral(" WITH (UPDLOCK) WHERE t_comp = ") + db::SqlQuoted(TComp()) +
           QStringLiteral(" AND n_comp = ") + db::SqlQuoted(NComp());
}

QString TCompIMP::TextoEntregaDudosa() const
{
    return QStringLiteral("Una ejecución anterior se interrumpió mientras imprimía este documento y pudo haberlo "
                          "impreso; se registró como impreso para no imprimirlo dos veces. Si no tiene la copia en "
                          "papel, imprímala desde \"Aceptados\" con \"Enviar a\".");
}

TEntregasEnCurso& TCompIMP::EntregasEnCurso()
{
    if (FEntregasEnCurso)
        return *FEntregasEnCurso;
    // The journal is opened from the connection string, apart from the item's own connection, so a
    // record stays written even if the claim's transaction is undone. It is opened at first need
    // and kept for the item's life.
    if (!FEntregasPropias)
        FEntregasPropias = std::make_unique<TEntregasEnCurso>(Conexion().ConnectionString());
    return *FEntregasPropias;
}

// Exits are Tomada when the claimed value has changed, Dudosa when a stopped run's record is
// settled, and Hecha otherwise, even if Entregar let nothing leave. Failures are raised after what
// left has been written back, except database failures, which go straight up.
TCompIMP::TEntrega TCompIMP::EntregarUnaVez(const QString& Medios, const QString& Destino, const QString& Archivo,
                                            const std::function<void()>& Entregar)
{
    db::Connection& c = Conexion();
    TTransaccion tr(c, QStringLiteral("TCompIMP.EntregarUnaVez"));
    // Another run holding the document is said before this one waits for it.
    if (ReclamadoPorOtraCorrida(c))
        AvisarEsperaEntrega(LineaEsperaEntrega(DescDocDte() + QStringLiteral(" - ") + NComp(), PasoEntrega()));
    // The claim: read with no time limit, so that a run waits for another that holds the document for as long as
    // its delivery takes, then finds what it wrote.
    if (!AbrirConsulta(fdstConsulta, SentenciaReclamo(), false)) {
        fdstConsulta->Close();
        throw Exception(QStringLiteral("No se encontró el comprobante %1 %2 en la base de datos: otro usuario lo "
                                       "cambió o lo eliminó. No se envió ni se imprimió; actualice la lista.")
                            .arg(TComp(), NComp().trimmed()));
    }
    const QString valor = fdstConsulta->Fields(0)->AsString().trimmed();
    // Closing the dataset does not give up the claim: the update lock lasts until the transaction
    // ends.
    fdstConsulta->Close();
    if (valor != ValorReclamado())
        return TEntrega::Tomada;
    const QString paso = PasoEntrega();
    // A live run would still hold the claim, so a record found at this point was left by a run
    // that stopped. For a paper record, DTEImpreso makes GrabarEnvio raise cant_imp from 0 to 1,
    // and the next run then reads '1' and leaves the document alone.
    if (const std::optional<TEntregaEnCurso> previa = TEntregasEnCurso::BuscarEn(c, TComp(), NComp(), paso)) {
        // Not this run's delivery: written back as the stopped run would have, and not counted as this run's.
        MailEnviado = previa->Medios.contains(MedioMail);
        DTEImpreso = previa->Medios.contains(MedioPapel);
        TomarEntregaDudosa(*previa);
        GrabarEnvio();
        MailEnviado = false;
        DTEImpreso = false;
        // Removed in the same transaction as the write-back, so the record cannot vanish while the
        // document still looks undelivered.
        TEntregasEnCurso::QuitarEn(c, TComp(), NComp(), paso);
        tr.Confirmar();
        const QString linea =
            DescDocDte() + QStringLiteral(" - ") + NComp() + QStringLiteral(": ") + TextoEntregaDudosa();
        ListaResultados() << linea;
        ManagedLog().Write(ltAudit, QStringLiteral("TCompIMP.EntregarUnaVez: ") + linea +
                                        QStringLiteral(" (registrada por la ejecución %1 el %2)")
                                            .arg(previa->Corrida, DateTimeToStr(previa->FechaReg)));
        return TEntrega::Dudosa;
    }
    // The record is written when the delivery is about to let the first thing leave (AntesDeSalir), never before:
    // a failure while it is made ready (the database lost) leaves nothing that the next run would take for sent.
    FEntregaRegistrada = false;
    FEntregaPorRegistrar.reset();
    // With no media there is no pending record and AntesDeSalir does nothing, but Entregar still
    // runs.
    if (!Medios.isEmpty()) {
        TEntregaEnCurso e;
        e.TComp = TComp();
        e.NComp = NComp();
        e.Paso = paso;
        e.Medios = Medios;
        e.Destino = Destino;
        e.Archivo = Archivo;
        FEntregaPorRegistrar = e;
    }
    // Clears the pending record on every way out, exceptions included, so that a later rendering
    // outside this method cannot register this delivery.
    struct TFinEntrega {
        std::optional<TEntregaEnCurso>& Pendiente;
        ~TFinEntrega() { Pendiente.reset(); }
    } finEntrega{FEntregaPorRegistrar};
    // After a failure what left is written back before the failure is told, so it is never delivered again; when
    // nothing left the record goes (a record left behind would make the next run believe it left).
    const auto trasLaFalla = [&] {
        if (MailEnviado || MailDudoso || DTEImpreso) {
            GrabarLoEntregado();
            if (FEntregaRegistrada)
                TEntregasEnCurso::QuitarEn(c, TComp(), NComp(), paso);
            tr.Confirmar();
        } else if (FEntregaRegistrada) {
            // Nothing left, so the claim's transaction is not confirmed and the record is taken
            // back through the journal that wrote it. An Exception here is only logged, so the
            // caller still gets the delivery's own failure.
            try {
                EntregasEnCurso().Quitar(TComp(), NComp(), paso);
            } catch (const Exception& q) {
                ManagedLog().Write(ltError, QStringLiteral("TCompIMP.EntregarUnaVez: ") + TComp() + u' ' + NComp(), q);
            }
        }
    };
    try {
        Entregar();
    } catch (const Exception& e) {
        // Without the database nothing can be written back nor taken back: the record stays for the next run, which
        // cannot know what left and never delivers it blindly again.
        if (EsFallaDeBaseDeDatos(e))
            throw;
        trasLaFalla();
        throw;
    } catch (...) {
        trasLaFalla();
        throw;
    }
    // The write-back and the record's removal are confirmed together. If the process stops before
    // Confirmar, the counter is still 0 and the record remains, so the next run takes the Dudosa
    // path instead of printing again.
    if (MailEnviado || MailDudoso || DTEImpreso)
        GrabarLoEntregado();
    if (FEntregaRegistrada)
        TEntregasEnCurso::QuitarEn(c, TComp(), NComp(), paso);
    tr.Confirmar();
    return TEntrega::Hecha;
}

// Two reads tell a locked row from a missing one: READPAST skips a locked row, and the read
// without the hint then shows whether the row exists. The answer only decides whether the wait is
// announced; the claim itself is made by the caller.
bool TCompIMP::ReclamadoPorOtraCorrida(db::Connection& c)
{
    // The claim's statement passing over the rows other sessions hold: no row, while the row is there, is another
    // run's claim.
    const QString reclamo = SentenciaReclamo();
    QString libre = reclamo;
    libre.replace(QStringLiteral("WITH (UPDLOCK)"), QStringLiteral("WITH (UPDLOCK, READPAST)"));
    // If the claim's text lacks the exact hint, the replacement changes nothing and the answer is
    // false. A row found here is already locked by this read, within the caller's transaction.
    if (libre == reclamo || !c.OpenRecordset(libre)->Eof())
        return false;
    QString sinBloqueo = reclamo;
    sinBloqueo.replace(QStringLiteral(" WITH (UPDLOCK)"), QString());
    return !c.OpenRecordset(sinBloqueo)->Eof();
}

void TCompIMP::AntesDeSalir()
{
    // Only the first call of a delivery writes the record, so one that both mails and prints is
    // recorded once.
    if (!FEntregaPorRegistrar)
        return;
    // Must succeed before the mail or print starts: if it raises, nothing has left and
    // FEntregaRegistrada stays false.
    EntregasEnCurso().Registrar(*FEntregaPorRegistrar);
    FEntregaPorRegistrar.reset();
    FEntregaRegistrada = true;
}

void TCompIMP::GrabarLoEntregado()
{
    const bool enviado = MailEnviado;
    // GrabarEnvio looks only at MailEnviado, so a doubtful mail is shown to it as sent. With
    // MailEnviado false and MailDudoso true it sees true, and the flag is then put back to false,
    // on failure too, so the mail is not reported as confirmed.
    MailEnviado = MailEnviado || MailDudoso;
    try {
        GrabarEnvio();
    } catch (...) {
        MailEnviado = enviado;
        throw;
    }
    MailEnviado = enviado;
}

void TCompIMP::EmitirComprobante(TipoDestinoImpresion Tipo)
{
    // An empty image is refused before AntesDeSalir, so this failure leaves no journal record.
    const QString imagen = ImgTyp();
    if (imagen.trimmed().isEmpty())
        throw Exception(QStringLiteral("No se pudo imprimir el comprobante %1 %2: no tiene imagen de impresión.")
                            .arg(TComp(), NComp()));
    const QString macros =
        MacrosImpresion(FechaEmis(), NComp(), PrestaServicios, ServDesde(), ServHasta(), XmlTimbre()).join(u'\n');
    if (!FEmisor)
        FEmisor = CrearEmisorComprobante();
    const QString destino = Tipo == tdiPDF ? PDF_FileName() : DestImpresion;
    if (Tipo == tdiPDF)
        QFile::remove(destino);
    else
        AntesDeSalir();
    try {
        FEmisor->Emitir(Tipo, destino, TComp() + NComp(), Imagen_FileName, CalculatePageHeight, ReplaceNewPageByEnddoc,
                        imagen, macros);
    } catch (const Exception& e) {
        throw Exception(
            QStringLiteral("No se pudo imprimir el comprobante %1 %2: %3").arg(TComp(), NComp(), e.Message()));
    }
    // The size is 0 for a missing file as well as an empty one, so one test covers both.
    if (Tipo == tdiPDF && QFileInfo(destino).size() <= 0)
        throw Exception(
            QStringLiteral("No se pudo imprimir el comprobante %1 %2: no se generó el PDF.").arg(TComp(), NComp()));
    // Set only after the rendering and the PDF check have passed, because EntregarUnaVez takes
    // this flag as proof that there is something to write back.
    DTEImpreso = true;
    if (Tipo == tdiPDF) {
        if (FArchivarPDF)
            FArchivarPDF(destino, *this);
        else
            TGrabacionPDF::GrabarPdf(destino, TComp(), NComp(), Conexion(), true);
    }
}

QString TCompIMP::SentenciaMarcarAceptado() const
{
    const QString t = db::SqlQuoted(TComp());
    const QString n = db::SqlQuoted(NComp());
    // Either source is enough: the customer's GVA14 row or the document's GVA38 row, with both
    // flags at 0. A null flag is not equal to 0 and does not match.
    return QStringLiteral("UPDATE GVA12DE SET ESTADO_CLI = 'A' WHERE GVA12DE.T_COMP = ") + t +
           QStringLiteral(" AND GVA12DE.N_COMP = ") + n +
           QStringLiteral(" AND (EXISTS (SELECT 1 FROM GVA12 INNER JOIN GVA14 ON GVA14.COD_CLIENT = GVA12.COD_CLIENT "
                          "WHERE GVA12.T_COMP = GVA12DE.T_COMP AND GVA12.N_COMP = GVA12DE.N_COMP AND GVA14.AUT_DE = 0 "
                          "AND GVA14.RECIBE_DE = 0) OR EXISTS (SELECT 1 FROM GVA38 WHERE GVA38.T_COMP = "
                          "GVA12DE.T_COMP AND GVA38.N_COMP = GVA12DE.N_COMP AND GVA38.AUT_DE = 0 AND "
                          "GVA38.RECIBE_DE = 0))");
}

void TCompIMP::MarcarAceptado()
{
    // Customers that receive electronic documents, or issue them, keep their state: no row changing is a normal
    // outcome here, so this statement runs without the changed-row check.
    Conexion().Execute(SentenciaMarcarAceptado());
}

QString TCompIMP::SentenciaContadores(bool ConMail, bool ConImpresion, TDateTime Hoy)
{
    const QString hoy = db::SqlQuoted(FormatDateTime(QStringLiteral("dd/mm/yyyy"), DateOf(Hoy)));
    QStringList asignaciones;
    if (ConMail)
        asignaciones << QStringLiteral("cant_mail = cant_mail + 1") << QStringLiteral("ult_mail = ") + hoy;
    if (ConImpresion)
        asignaciones << QStringLiteral("cant_imp = cant_imp + 1") << QStringLiteral("ult_imp = ") + hoy;
    // With neither counter to raise the text is empty, and ActualizarContadores then runs nothing.
    if (asignaciones.isEmpty())
        return QString();
    QString tabla = QStringLiteral("gva12");
    QString where = SentenciaWhere();
    // Dispatch documents keep their counters in the table that SentenciaReclamo reads, so the
    // raised counter is the one the next claim checks.
    if (TipoComprobanteDespachos()) {
        tabla = EsDulan() ? QStringLiteral("TRA84DE") : QStringLiteral("sta14de");
        where = QStringLiteral(" WHERE t_comp = ") + db::SqlQuoted(TComp()) + QStringLiteral(" AND n_comp = ") +
                db::SqlQuoted(NComp());
    }
    // DATEFORMAT dmy makes the server read 05/03 as 5 March whatever the login's language; under a
    // month-first setting it would become 3 May, and 13/03 would fail.
    return QStringLiteral(" SET DATEFORMAT dmy; UPDATE ") + tabla + QStringLiteral(" SET ") +
           asignaciones.join(QStringLiteral(", ")) + where;
}

void TCompIMP::ActualizarContadores()
{
    QString sql;
    // Dispatch documents raise only the print counter. For the others each counter needs both the
    // rule that the document goes out that way and the flag that it did.
    if (TipoComprobanteDespachos()) {
        if (SeImprime())
            sql = SentenciaContadores(false, DTEImpreso, Now());
    } else if (SeEnviaPorMail() || SeImprime()) {
        sql = SentenciaContadores(SeEnviaPorMail() && MailEnviado, SeImprime() && DTEImpreso, Now());
    }
    if (!sql.isEmpty())
        EjecutarSQL(Conexion(), sql);
}

// Acceptance and counters share a transaction so that a failure in one does not leave the other
// written. Dispatch documents skip the acceptance. Subclasses replace this method to write their
// own result, and EntregarUnaVez calls it through the virtual.
void TCompIMP::GrabarEnvio()
{
    TTransaccion tr(Conexion(), QStringLiteral("TCompIMP.GrabarEnvio"));
    if (!TipoComprobanteDespachos())
        MarcarAceptado();
    ActualizarContadores();
    tr.Confirmar();
}
