/*
 * Turns the answer files a customer sent back into one stored state for a sales document. For each
 * file, the message is parsed, checked against the company's RUT and reduced to a single result,
 * which is then merged into the caller's TInfoXMLRtaCli. That object carries the state from one
 * file to the next, so the outcome depends on the file order and on the transition table. The
 * small mapping functions translate the receipt and result codes first into TEstadoRtaCli and then
 * into the stored TEstadoCli.
 */
#include "admin/uAnalizadorXMLRtaCli.h"

#include "dte/reception/uDTEMR_XMLReader.h"
#include "dte/xml/uDTESIIDocXMLUtils.h"
#include "environment/UTParamsGestion.h"
#include "environment/uInicializacion.h"
#include "foundation/uQxStrUtils.h"
#include "foundation/uQxWriteToLog.h"
#include "platform/rtl/Codecs.h"
#include "platform/rtl/Exceptions.h"
#include "platform/xml/Dom.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

// A code not listed here falls to the default and counts as a rejection, so a new code that means
// something milder needs its own case.
TEstadoRtaCli EstadoDeRecepEnv(TEstadoRecepEnv Estado)
{
    switch (Estado) {
    case ereRecibidoConforme:
        return TEstadoRtaCli::Leido;
    case ereReciboMercaderias:
        return TEstadoRtaCli::ReciboMercaderias;
    case ereArchivoRepetido:
        return TEstadoRtaCli::ArchivoRepetido;
    default:
        return TEstadoRtaCli::Rechazado;
    }
}

TEstadoRtaCli EstadoDeRecepDTE(TEstadoRecepDTE Estado)
{
    return Estado == erdRecibidoOK ? TEstadoRtaCli::Leido : TEstadoRtaCli::Rechazado;
}

TEstadoRtaCli EstadoDeResultadoDTE(TEstadoDTE Estado)
{
    switch (Estado) {
    case edDTEAceptadoOK:
        return TEstadoRtaCli::Aceptado;
    case edDTEAceptadoConDiscrepancia:
        return TEstadoRtaCli::AceptadoConDiscrepancia;
    default:
        return TEstadoRtaCli::Rechazado;
    }
}

namespace {

// These numbers are the row and column positions of the table in TransicionRtaCliPermitida, so
// both must change together. A state not listed shares index 0 with pending.
int IndiceEstado(TEstadoCli e)
{
    switch (e) {
    case TEstadoCli::Enviado:
        return 1;
    case TEstadoCli::Leido:
        return 2;
    case TEstadoCli::Rechazado:
        return 3;
    case TEstadoCli::Aceptado:
        return 4;
    case TEstadoCli::AceptadoConDiscrepancia:
        return 5;
    default:
        return 0;
    }
}

// CombinarResultadoRtaCli returns before calling this for the results that have no stored
// counterpart, so the default is not reached from there.
TEstadoCli EstadoCliDe(TEstadoRtaCli e)
{
    switch (e) {
    case TEstadoRtaCli::Leido:
        return TEstadoCli::Leido;
    case TEstadoRtaCli::Rechazado:
        return TEstadoCli::Rechazado;
    case TEstadoRtaCli::Aceptado:
        return TEstadoCli::Aceptado;
    case TEstadoRtaCli::AceptadoConDiscrepancia:
        return TEstadoCli::AceptadoConDiscrepancia;
    default:
        return TEstadoCli::Otro;
    }
}

// The file's text as its declaration says it is written.
QString TextoDe(const QByteArray& bytes)
{
    try {
        const xml::Document doc = TDTESIIDocXMLUtils::ParseRecibido(bytes);
        // A file declared as ISO 8859 or Latin is decoded as code page 1252, which has the same
        // printable characters and adds some in the range 8859-1 leaves to control codes.
        const QString cod = doc.Encoding().toUpper();
        if (cod.contains(QLatin1String("8859")) || cod.contains(QLatin1String("LATIN")) ||
            cod.contains(QLatin1String("1252")))
            return DecodeCp1252(bytes);
    } catch (...) {
        // Unreadable text never reaches here: the reader refused it first.
    }
    // Also the path for a file that declares no encoding or another one, since UTF-8 is the XML
    // default.
    return QString::fromUtf8(bytes);
}

// GVA16.CUIT is kept with leading zeros ("0076543210-3"); an answer names the RUT without them.
bool MismoRut(const QString& a, const QString& b)
{
    // Upper case makes a check digit "k" equal to "K".
    return QuitarCerosIzquierda(a).toUpper() == QuitarCerosIzquierda(b).toUpper();
}

void Anotar(const QString& texto) { ManagedLog().Write(ltAudit, QStringLiteral("TAnalizadorXMLRtaCli: ") + texto); }

}  // namespace

bool TransicionRtaCliPermitida(TEstadoCli Actual, TEstadoCli Nuevo)
{
    // Rows: current; columns: new (pending, sent, read, rejected, accepted, accepted with discrepancy).
    static constexpr bool tabla[6][6] = {
        {true, true, false, false, false, false}, {false, true, true, true, true, true},
        {false, false, true, true, true, true},   {false, false, false, true, true, true},
        {false, false, false, false, true, true}, {false, false, false, false, true, true},
    };
    // For example, rejected to accepted reads tabla[3][4], true, while accepted to rejected reads
    // tabla[4][3], false. The two accepted states may replace each other. From pending (row 0) no
    // answer is allowed, because the document must first be marked as sent.
    return tabla[IndiceEstado(Actual)][IndiceEstado(Nuevo)];
}

TResultadoRtaCli EstadoDeMensaje(const TDTEMensajeRespuesta& Mensaje, int TipoComp, int Folio,
                                 const QString& ArchivoEnviado)
{
    TResultadoRtaCli r;
    for (const TDTEMR_RecepEnvio* env : Mensaje.RecepcionEnvio()) {
        if (env->NmbEnvio == ArchivoEnviado) {
            r.Estado = EstadoDeRecepEnv(env->EstadoRecepEnv);
            r.MotivoRechazo = DescripcionEstadoRecepEnv(env->EstadoRecepEnv);
        }
        // Checked whatever the envelope's file name, because type and number already identify the
        // document. A match overrides the envelope's own state: an envelope received correctly
        // whose receipt refuses this document ends as Rechazado.
        if (env->NroDTE > 0) {
            for (const TDTEMR_RecepcionDTE* d : env->RecepcionDTE()) {
                if (static_cast<int>(d->TipoDTE) == TipoComp && d->Folio == Folio) {
                    r.Estado = EstadoDeRecepDTE(d->EstadoRecepDTE);
                    r.MotivoRechazo = DescripcionEstadoRecepDTE(d->EstadoRecepDTE);
                    break;
                }
            }
        }
    }
    // Runs last so that a commercial result outweighs the receipts. There is no break, so the last
    // matching entry wins. The reason is the customer's own text, and it is taken for acceptances
    // too.
    for (const TDTEMR_ResultadoDTE* res : Mensaje.ResultadoDTE()) {
        if (static_cast<int>(res->TipoDTE) == TipoComp && res->Folio == Folio) {
            r.Estado = EstadoDeResultadoDTE(res->EstadoDTE);
            r.MotivoRechazo = res->EstadoDTEGlosa;
        }
    }
    return r;
}

void CombinarResultadoRtaCli(TInfoXMLRtaCli& Info, const TResultadoRtaCli& Resultado, const QString& TextoArchivo)
{
    // Results that carry no state leave here, so only read, rejected and the two accepted states
    // reach the table.
    switch (Resultado.Estado) {
    case TEstadoRtaCli::Ninguno:
    case TEstadoRtaCli::ArchivoRepetido:
        return;
    case TEstadoRtaCli::ReciboMercaderias:
        // A goods receipt never changes the state, whatever the state is.
        Info.XMLReciboLey = TextoArchivo;
        return;
    default:
        break;
    }
    const TEstadoCli nuevo = EstadoCliDe(Resultado.Estado);
    if (TransicionRtaCliPermitida(EstadoCliDesdeTexto(Info.Estado), nuevo)) {
        Info.Estado = TextoEstadoCli(nuevo);
        Info.MotivoRechazo = Resultado.MotivoRechazo;
        if (nuevo == TEstadoCli::Leido)
            Info.XMLLei = TextoArchivo;
        else
            Info.XMLRta = TextoArchivo;
    } else if (nuevo == TEstadoCli::Leido) {
        // Reached when the document is already past "read", or still pending: the receipt's text
        // is kept, but state and reason stay. With Aceptado stored, a late read receipt fills only
        // XMLLei.
        Info.XMLLei = TextoArchivo;
    }
}

// ---- TAnalizadorXMLRtaCli ----------------------------------------------------------------------------------------

TAnalizadorXMLRtaCli::TAnalizadorXMLRtaCli(const QString& RutEmpresa) : FRutEmpresa(RutEmpresa) {}

void TAnalizadorXMLRtaCli::ObtenerEstado(const TInfoXMLRtaCli& Info)
{
    // One analyser serves a whole folder, so the previous file's result is cleared first. Each
    // early return below then leaves Ninguno, which the merge ignores.
    FResultado = TResultadoRtaCli();
    FTexto.clear();
    const QString archivo = Info.ArchivoAnalizar;
    if (TDTESIIDocXMLUtils::GetSIIDocType(archivo) != sdtRespuestaDTE)
        return;
    TDTEMR_XMLReader lector;
    // Our documents are issued under the company's RUT: a goods receipt counts only for this document.
    lector.SetDocumentoRespondido({Info.TipoComp.trimmed().toInt(), Info.Folio, FRutEmpresa});
    QByteArray bytes;
    try {
        QFile f(archivo);
        if (!f.open(QIODevice::ReadOnly))
            return;
        // Asking for one byte more than the limit reveals an oversized file without loading all of
        // it.
        bytes = f.read(TDTESIIDocXMLUtils::MaxBytesRecibido + 1);
        if (bytes.size() > TDTESIIDocXMLUtils::MaxBytesRecibido)
            return;
        lector.ReadXMLFromBytes(bytes, Info.ArchivoEnviado);
    } catch (const std::exception& e) {
        // An unreadable answer must not stop the customer's other files, nor the batch.
        const auto* ex = dynamic_cast<const Exception*>(&e);
        Anotar(QStringLiteral("Archivo: %1 - no se pudo leer: %2")
                   .arg(archivo, ex ? ex->Message() : QString::fromLocal8Bit(e.what())));
        return;
    }
    const TDTEMensajeRespuesta& m = lector.Modelo();
    // The state stays Ninguno here, so this reason can be read from the analyser but
    // CombinarResultadoRtaCli does not copy it into Info.
    if (!MismoRut(m.Caratula().RutRecibe, FRutEmpresa)) {
        FResultado.MotivoRechazo =
            QStringLiteral("Archivo: ") + archivo + QStringLiteral(" - RUT emisor de los DTE inválido.");
        return;
    }
    FResultado = EstadoDeMensaje(m, Info.TipoComp.trimmed().toInt(), Info.Folio, Info.ArchivoEnviado);
    // Set only once the file has given its result, so the text always belongs to the state beside
    // it.
    FTexto = TextoDe(bytes);
}

// ---- TAnalizadorXMLsRtaCli ---------------------------------------------------------------------------------------

TAnalizadorXMLsRtaCli::TAnalizadorXMLsRtaCli(const QString& RutEmpresa) : FRutEmpresa(RutEmpresa) {}

void TAnalizadorXMLsRtaCli::ObtenerEstado(TInfoXMLRtaCli& Info)
{
    const QFileInfo origen(Info.ArchivoAnalizar);
    if (!origen.exists())
        return;
    // Read on first need and then kept, so later calls on the same object use the same RUT.
    if (FRutEmpresa.isEmpty())
        FRutEmpresa = Inicializacion().ParamsGestion().GetCUIT();
    TAnalizadorXMLRtaCli analizador(FRutEmpresa);
    // Merging after each file means the next one is judged against the state just reached, not the
    // one the caller passed in.
    const auto analizar = [&]() {
        analizador.ObtenerEstado(Info);
        CombinarResultadoRtaCli(Info, analizador.Resultado(), analizador.TextoArchivo());
    };
    if (origen.isDir()) {
        // Copied because the loop overwrites Info.ArchivoAnalizar with each file's path;
        // afterwards it holds the last file, not the folder.
        const QString carpeta = Info.ArchivoAnalizar;
        // Sorting by name makes the outcome repeatable. Starting from sent, an "a.xml" that
        // accepts and a "b.xml" that rejects end as Aceptado, whereas in the opposite order the
        // rejection is stored first and then replaced. Subfolders and symbolic links are skipped.
        const QStringList archivos =
            QDir(carpeta).entryList(QStringList{QStringLiteral("*")}, QDir::Files | QDir::NoSymLinks, QDir::Name);
        for (const QString& nombre : archivos) {
            Info.ArchivoAnalizar = carpeta + u'/' + nombre;
            analizar();
        }
    } else if (origen.isFile()) {
        analizar();
    }
}
