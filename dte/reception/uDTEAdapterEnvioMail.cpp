/*
 * Builds the XML answer to a received envelope and saves it in the working folder. The adapter
 * owns a signer, a message and a writer: fill loads the certificate, puts the cover and the
 * records into the message, and then has the writer produce the file, signing through a callback.
 * The message holds either one acknowledgement of the envelope or one commercial result per
 * document. A failure raised as Exception is logged and becomes a false result with an empty path.
 */
#include "dte/reception/uDTEAdapterEnvioMail.h"

#include "foundation/uArchivoNuevo.h"
#include "foundation/uArchivoTemporal.h"
#include "foundation/uCarpetaTemporal.h"
#include "foundation/uQxStrUtils.h"
#include "foundation/uQxWriteToLog.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Strings.h"

#include "platform/xml/Dom.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cmath>

using namespace std::placeholders;

namespace {

// The answer's own records from one document of the collection.
template <class R> void DatosDocumento(R& r, const TDocumento& d)
{
    // Serves both the reception record and the result record, which share these field names. The
    // total goes through MontoTotalRecibido because the answer needs a whole number.
    const TCabecera& c = d.cabecera;
    r.TipoDTE = IntToTipoDTE(c.idDoc.tipoDTE);
    r.Folio = c.idDoc.folio;
    r.FchEmis = c.idDoc.fchEmis;
    r.RUTEmisor = c.emisor.rutEmisor;
    r.RUTRecep = c.receptor.rutRecep;
    r.MntTotal = MontoTotalRecibido(d);
}

}  // namespace

// Prefers the digits of the document's own text over the model's floating-point total, and falls
// back to the model when the text is empty, does not parse, has no whole MntTotal, or disagrees
// with the model.
qint64 MontoTotalRecibido(const TDocumento& Documento)
{
    const QString texto = Documento.xmlDTE.Texto();
    if (!texto.isEmpty()) {
        try {
            const xml::Document doc = xml::Document::Parse(texto.toUtf8());
            const QString total = doc.Root()
                                      .FirstChild(QStringLiteral("Encabezado"))
                                      .FirstChild(QStringLiteral("Totales"))
                                      .FirstChild(QStringLiteral("MntTotal"))
                                      .Text()
                                      .trimmed();
            // A text such as "1190.50" does not convert, so the rounded model total is used. The
            // comparison below is made in double, where 9007199254740993 becomes 9007199254740992,
            // while the returned v keeps its last digit.
            bool ok = false;
            const qint64 v = total.toLongLong(&ok);
            // The model's total read from that text: its digits (a caller that set another total is taken at its
            // word).
            if (ok && static_cast<double>(v) == Documento.cabecera.totales.mntTotal)
                return v;
        } catch (const Exception&) {
            // Not a document that reads on its own: the model's total.
        }
    }
    // Halves round away from zero: 1190.5 gives 1191.
    return std::llround(Documento.cabecera.totales.mntTotal);
}

// A blank state or "0" counts as received. Any other code, on the envelope or on the document,
// makes the result false, so one envelope code refuses all its documents.
bool DocumentoRecibido(const TDocumentos& Docs, const TDocumento& Documento)
{
    const auto rechazado = [](const QString& estado) { return !IsBlank(estado) && estado.trimmed() != u'0'; };
    return !rechazado(Docs.estadoRecepcionEnvio) && !rechazado(Documento.estadoRecepcionDTE);
}

QString GlosaResultadoDTE(TEstadoDTE Estado, const QString& motivoRechazo)
{
    // Plain acceptance returns at once and ignores the reason. The other states append it when it
    // is not blank, as in "RECHAZADO - precio errado".
    QString texto;
    switch (Estado) {
    case edDTEAceptadoOK:
        return QStringLiteral("ACEPTADO OK");
    case edDTEAceptadoConDiscrepancia:
        texto = QStringLiteral("ACEPTADO CON DISCREPANCIAS");
        break;
    case edDTERechazado:
        texto = QStringLiteral("RECHAZADO");
        break;
    }
    if (!IsBlank(motivoRechazo))
        texto += QStringLiteral(" - ") + motivoRechazo;
    return texto;
}

// Escribir receives a temporary path and must leave the complete file there; the bytes are then
// copied to the destination folder. The return value comes from GrabarArchivoNuevo and is what
// fill hands out as mailPath.
QString GuardarArchivoRespuesta(const QString& workDir, const QString& Carpeta, const QString& Rut,
                                const QString& Archivo, const std::function<void(const QString&)>& Escribir)
{
    // QDir takes an empty path as the current directory, so without this check the answer could
    // land wherever the program was started.
    if (IsBlank(workDir))
        throw EInOutError(QStringLiteral("No se ha definido la carpeta de trabajo de los documentos electrónicos."));
    const QString carpeta = QDir(workDir).filePath(Carpeta);
    if (!QDir().mkpath(carpeta))
        throw EInOutError(QStringLiteral("No se pudo crear la carpeta %1.").arg(carpeta));
    // An empty RUT drops the underscore too, leaving just the plain file name.
    const QString rut = RutEnNombreArchivo(Rut);
    const QString nombre = (rut.isEmpty() ? QString() : rut + u'_') + Archivo;
    // Written and signed in the run's own folder, then saved whole under a name of its own.
    const TArchivoTemporal propio(ArchivoTemporalUsuario(nombre));
    // With an old file gone, a callback that writes nothing makes the open below fail instead of
    // passing earlier content off as the new answer.
    QFile::remove(propio.Ruta());
    Escribir(propio.Ruta());
    QFile f(propio.Ruta());
    if (!f.open(QIODevice::ReadOnly))
        throw EInOutError(
            QStringLiteral("No se pudo leer el archivo %1: %2").arg(propio.Ruta(), MotivoFallaArchivo(f, errno)));
    return GrabarArchivoNuevo(carpeta, nombre, f.readAll(), QStringLiteral("archivo de la respuesta"));
}

// Members are initialised in the order the class declares them, so FDTEMensajeResp must be
// declared before FXMLWriter, which receives its pointer.
TDTEAdapterEnvioMail::TDTEAdapterEnvioMail()
    : FSigner(std::make_unique<TDTESign>()), FDTEMensajeResp(std::make_unique<TDTEMensajeRespuesta>()),
      FXMLWriter(std::make_unique<TDTEMR_XMLWriter>(FDTEMensajeResp.get()))
{
    // The callback keeps a raw pointer to the signer. Changing the certificate through its setters
    // takes effect here, but replacing the signer object would require binding again.
    FXMLWriter->OnSign = std::bind(&TDTESign::Sign, FSigner.get(), _1, _2, _3, _4);
}

bool TDTEAdapterEnvioMail::fill(const TDocumentos& Docs, bool envioAcuse, bool envioAceptado, bool envioRechazado,
                                bool envicoAceptadoConDiscre, const QString& certFileName, const QString& certPass,
                                QString& mailPath)
{
    try {
        // Set before anything is written, since the signer is called from the writer.
        FSigner->SetCertFilename(certFileName);
        FSigner->SetCertPassword(certPass);

        // The schema wants positive identifiers: an answer without them would be refused by its receiver.
        if (Docs.nroRecep <= 0)
            throw EConvertError(QStringLiteral("El número de recepción del envío debe ser mayor que cero."));
        if (Docs.Count() == 0)
            throw EConvertError(QStringLiteral("El envío recibido no tiene documentos que responder."));

        TDTEMR_Caratula& car = FDTEMensajeResp->Caratula();
        // The roles turn round: the receiver of the envelope is the one who responds, and its
        // issuer receives the answer.
        car.RutResponde = Docs.rutDestinoCaratula;
        car.RutRecibe = Docs.rutEmisorCaratula;
        car.IdRespuesta = Docs.nroRecep;
        car.NroDetalles = Docs.Count();
        car.NmbContacto = Docs.DatosContacto.NmbContacto;
        car.FonoContacto = Docs.DatosContacto.FonoContacto;
        car.MailContacto = Docs.DatosContacto.MailContacto;
        car.TmstFirmaResp = Now();

        // The acknowledgement alone: the discrepancy flag is not consulted in this branch. Any
        // other combination of the three tested flags goes to the commercial results.
        if (envioAcuse && !envioAceptado && !envioRechazado) {
            TDTEMR_RecepEnvio* r = FDTEMensajeResp->AddRecepcionEnvio();
            r->NmbEnvio = Docs.NombreArchivoRecibido;
            r->FchRecep = Docs.fechaRecep;
            r->CodEnvio = Docs.nroRecep;
            r->EnvioDTEID = Docs.setIDCaratula;
            r->Digest = Docs.Digest;
            r->RutEmisor = Docs.rutEmisorCaratula;
            r->RutReceptor = Docs.rutDestinoCaratula;
            r->EstadoRecepEnv = StrToEstadoRecepEnv(Docs.estadoRecepcionEnvio);
            r->RecepEnvGlosa = DescripcionEstadoRecepEnv(r->EstadoRecepEnv);
            // Documents are listed only for an envelope received in order; otherwise its own state
            // and description are the whole answer.
            if (r->EstadoRecepEnv == ereRecibidoConforme) {
                r->NroDTE = Docs.Count();
                for (int i = 0; i < Docs.Count(); ++i) {
                    const TDocumento& d = *Docs.GetDocumento(i);
                    TDTEMR_RecepcionDTE* rd = r->AddRecepcionDTE();
                    DatosDocumento(*rd, d);
                    rd->EstadoRecepDTE = StrToEstadoRecepDTE(d.estadoRecepcionDTE);
                    rd->RecepDTEGlosa = DescripcionEstadoRecepDTE(rd->EstadoRecepDTE);
                }
            }
        } else {
            // Rejection is the default, so a call with no flag set rejects. Acceptance is tested
            // first and wins when the acceptance and discrepancy flags are both set without the
            // other two.
            TEstadoDTE estado = edDTERechazado;
            if (!envioAcuse && envioAceptado && !envioRechazado)
                estado = edDTEAceptadoOK;
            else if (envicoAceptadoConDiscre)
                estado = edDTEAceptadoConDiscrepancia;
            for (int i = 0; i < Docs.Count(); ++i) {
                const TDocumento& d = *Docs.GetDocumento(i);
                TDTEMR_ResultadoDTE* r = FDTEMensajeResp->AddResultadoDTE();
                DatosDocumento(*r, d);
                r->CodEnvio = QString::number(Docs.nroRecep);
                // A document refused at reception stays rejected whatever the user chose: with
                // estado at edDTEAceptadoOK, a document whose state is "2" still gets
                // edDTERechazado. The description is taken from this final state, so it must be
                // set afterwards.
                r->EstadoDTE = DocumentoRecibido(Docs, d) ? estado : edDTERechazado;
                r->EstadoDTEGlosa = GlosaResultadoDTE(r->EstadoDTE, d.motivoRechazo);
                r->CodRchDsc = 0;
            }
        }

        // Comes last because the writer reads the message filled above. The file name carries the
        // RUT of the responding company.
        mailPath = GuardarArchivoRespuesta(FworkDir, QStringLiteral("Proveedores"), car.RutResponde,
                                           QStringLiteral("mailenvio.xml"),
                                           [this](const QString& Ruta) { FXMLWriter->WriteXMLToFile(Ruta); });
        return true;
    } catch (const Exception& e) {
        // The caller's variable may hold an earlier path, which must not be taken for this answer.
        mailPath.clear();
        ManagedLog().Write(ltError, QStringLiteral("TDTEAdapterEnvioMail.fill"), e);
        return false;
    }
}
