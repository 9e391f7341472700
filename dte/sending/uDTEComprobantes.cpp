/*
 * Holds the texts of a tax document (its XML, its stamp and its print image), loads them from the
 * database on first need, and sends or receives lists of such documents. A getter that finds its
 * text empty runs one load that queries the document, signs a customer copy of the XML and
 * rewrites the amounts in the image. The XML may also wait as Windows-1252 bytes or as a stretch
 * of an envelope file, and is decoded when asked for. While a list is alive the signing
 * certificate is shared through process-wide state under a lock, and the last envelope file read
 * is kept per thread. A list writes neighbouring items of one envelope together, and then empties
 * their texts. Items written ahead through EscribirEnvio are skipped by the next Enviar.
 */
#include "dte/sending/uDTEComprobantes.h"
#include "foundation/uCarpetaTemporal.h"
#include "dte/model/uTiposDTE.h"

#include "data/uCompress.h"
#include "dte/signature/uCertificadoActivo.h"
#include "dte/xml/UDTEXMLAdapter.h"
#include "dte/xml/uDTEXMLUtil.h"
#include "environment/uInicializacion.h"
#include "data/uDataSetUtils.h"
#include "foundation/Qx.Classes.NumeroComprobanteHelper.h"
#include "foundation/uQxStrUtils.h"
#include "platform/dataset/ADODataSet.h"
#include "platform/db/Recordset.h"
#include "platform/db/SqlText.h"
#include "platform/rtl/Codecs.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/FloatFormat.h"
#include "platform/rtl/FormatSettings.h"
#include "platform/rtl/Exceptions.h"

#include <QDir>
#include <QFile>
#include <QHashFunctions>
#include <QRegularExpression>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>
#include <memory>
#include <mutex>

// ---- TComprobante ------------------------------------------------------------------------------------------------

TComprobante::TComprobante(TCustomADODataSet* dstConsulta) : fdstConsulta(dstConsulta) {}

TComprobante::~TComprobante() = default;

// Emptiness is the only sign that a load is needed, and one load fills the XML, the stamp and the
// image together. A text that is still empty after a load is therefore queried again at the next
// read.
void TComprobante::CargarSiVacio(const QString& Valor)
{
    // A load that is already running (a getter read from inside it) must not start another one.
    if (Valor.isEmpty() && !FCargando) {
        // Set before the load and cleared on both ways out. If it stayed set after a failure, this
        // item would never load again.
        FCargando = true;
        try {
            CargarDatosComprobante();
        } catch (...) {
            // Any failure, whatever its type: undo what this step began, then let it go on.
            FCargando = false;
            throw;
        }
        FCargando = false;
    }
}

namespace {

// The text of a value that may still be held as its Windows-1252 bytes; decoded once, then only the text stays.
const QString& TextoDecodificado(QString& Texto, QByteArray& Bytes)
{
    // Empty bytes mean the text is already current, so repeated calls cost nothing and never
    // overwrite it.
    if (!Bytes.isEmpty()) {
        Texto = DecodeCp1252(Bytes);
        Bytes.clear();
    }
    return Texto;
}

// The envelope file read last: the items of one envelope are written back one after the other.
struct TArchivoLeido {
    // Set only after the file could be opened, so a failed open leaves no path that a later call
    // would take for a match.
    QString Ruta;
    QByteArray Bytes;
};

TArchivoLeido& ArchivoLeido()
{
    // One copy per thread, so readers need no lock. Forgetting the file releases only the calling
    // thread's copy.
    thread_local TArchivoLeido a;
    return a;
}

// The stretch of an envelope file, as it was when the send road wrote it: read once more from the disk when the
// file kept in memory does not hold it any more.
QByteArray LeerTramo(const QString& Archivo, qint64 Desde, qint64 Largo, size_t Huella)
{
    TArchivoLeido& leido = ArchivoLeido();
    // The first pass uses the bytes in memory when the path matches, and the second always goes to
    // the disk. That covers a file rewritten under the same path since it was read.
    for (int vez = 0; vez < 2; ++vez) {
        if (vez > 0 || leido.Ruta != Archivo) {
            // Emptied before reading, so that the old bytes are released first and a failed open
            // cannot leave another file's bytes to be searched.
            leido = TArchivoLeido();
            QFile f(Archivo);
            if (f.open(QIODevice::ReadOnly)) {
                leido.Bytes = f.readAll();
                leido.Ruta = Archivo;
            }
        }
        // The whole stretch must lie inside the file: with Desde 100 and Largo 50, at least 150
        // bytes are needed. A shorter file counts as a miss.
        if (Desde >= 0 && Largo > 0 && Desde + Largo <= leido.Bytes.size()) {
            // A deep copy, so the result stays valid when the kept file is replaced or forgotten.
            QByteArray tramo(leido.Bytes.constData() + Desde, Largo);
            // Catches a file whose length still fits but whose content at that place is different.
            if (HuellaTramo(tramo) == Huella)
                return tramo;
        }
    }
    throw EInOutError(QStringLiteral("No se pudo leer el DTE firmado del archivo del envío %1: el archivo cambió o ya "
                                     "no está.")
                          .arg(Archivo));
}

}  // namespace

// --- The certificate of the customer copies ------------------------------------------------------------------------

namespace {

// Connection, user and day are the key under which a certificate may be reused. The connection is
// not owned and serves here only for comparing addresses. Certificado is built on Consulta and
// declared after it, so it is destroyed first.
struct TCertificadoDeCopia {
    db::Connection* Conexion = nullptr;
    QString Usuario;  // upper case
    QString Hoy;      // yyyymmdd
    std::unique_ptr<TConsultaCertificadosADO> Consulta;
    std::unique_ptr<TCertificadoActivo> Certificado;
};

// Cerrojo guards ListasVivas and DelLote. Leidos is atomic because it is read without the lock.
struct TCertificadosDeCopia {
    std::mutex Cerrojo;
    // Number of TComprobantes alive. At zero nothing is kept, and each load outside a list reads a
    // certificate of its own.
    int ListasVivas = 0;
    // The run's certificate; the items being filled hold it too, so a replaced one is freed (and its private file
    // removed) when the last of them is done with it.
    std::shared_ptr<const TCertificadoDeCopia> DelLote;
    std::atomic<int> Leidos{0};
};

TCertificadosDeCopia& CertificadosDeCopia()
{
    static TCertificadosDeCopia c;
    return c;
}

// Returns the kept certificate when connection, user and day all match, and otherwise reads a new
// one through dstConsulta. The caller must hold the returned pointer for as long as it uses the
// certificate, because another thread may replace the kept one meanwhile.
std::shared_ptr<const TCertificadoDeCopia> CertificadoDeCopia(TCustomADODataSet* dstConsulta, db::Connection& Conexion,
                                                              const QString& UsuarioNombre)
{
    TCertificadosDeCopia& c = CertificadosDeCopia();
    const QString usuario = UsuarioNombre.toUpper();
    // The day is part of the key, so a run that passes midnight has the certificate checked again
    // for the new date.
    const QString hoy = FormatearFechaSQL(Date());
    std::unique_lock<std::mutex> cerrojo(c.Cerrojo);
    const bool enLote = c.ListasVivas > 0;
    if (enLote && c.DelLote && c.DelLote->Conexion == &Conexion && c.DelLote->Usuario == usuario &&
        c.DelLote->Hoy == hoy)
        return c.DelLote;
    // The read goes on without the lock, so other items are not held up by it. Two threads may
    // then read at the same time: each works with its own certificate, and the last to finish
    // leaves its own as the kept one.
    cerrojo.unlock();
    auto nuevo = std::make_shared<TCertificadoDeCopia>();
    nuevo->Conexion = &Conexion;
    nuevo->Usuario = usuario;
    nuevo->Hoy = hoy;
    nuevo->Consulta = std::make_unique<TConsultaCertificadosADO>(dstConsulta);
    // Raises its own message (no certificate for today) before anything is kept.
    nuevo->Certificado = std::make_unique<TCertificadoActivo>(*nuevo->Consulta, UsuarioNombre, true, false);
    // Reached only when the certificate was obtained, so failed attempts are not counted.
    c.Leidos.fetch_add(1);
    cerrojo.lock();
    // Checked again because the last list may have ended while the lock was free. Keeping the
    // certificate then would hold it with no list left to let it go.
    if (c.ListasVivas > 0)
        c.DelLote = nuevo;
    return nuevo;
}

}  // namespace

int CertificadosDeCopiaLeidos() { return CertificadosDeCopia().Leidos.load(); }

// The seed is fixed at 0 so that the same bytes give the same value when a stretch is written and
// when it is read back.
size_t HuellaTramo(const QByteArray& Bytes) { return qHashBits(Bytes.constData(), size_t(Bytes.size()), 0); }

// Frees the whole file's bytes, which would otherwise stay in memory until this thread reads
// another file or ends.
void OlvidarArchivoDeEnvio() { ArchivoLeido() = TArchivoLeido(); }

// Settles the XML into its text form from whichever form holds it. Desde at zero or above means it
// is still in the envelope file, and that form is looked at before the bytes and the text.
const QString& TComprobante::XmlCompActual() const
{
    if (FXmlCompTramo.Desde >= 0) {
        FXmlComp = DecodeCp1252(
            LeerTramo(FXmlCompTramo.Archivo, FXmlCompTramo.Desde, FXmlCompTramo.Largo, FXmlCompTramo.Huella));
        // Cleared only after the decoding succeeded. If the file cannot be read, the exception
        // leaves the stretch in place and a later call can try again.
        FXmlCompTramo = {};
    }
    return TextoDecodificado(FXmlComp, FXmlCompCp1252);
}

const QString& TComprobante::XmlTimbreActual() const { return TextoDecodificado(FXmlTimbre, FXmlTimbreCp1252); }

// Unlike XmlCompActual, this leaves the item in the form it had, so each call decodes again and
// the larger text is not kept. It never starts a load: an item with nothing held gives an empty
// text.
QString TComprobante::XmlCompTexto() const
{
    if (FXmlCompTramo.Desde >= 0)
        return DecodeCp1252(
            LeerTramo(FXmlCompTramo.Archivo, FXmlCompTramo.Desde, FXmlCompTramo.Largo, FXmlCompTramo.Huella));
    return FXmlCompCp1252.isEmpty() ? FXmlComp : DecodeCp1252(FXmlCompCp1252);
}

QString TComprobante::XmlTimbreTexto() const
{
    return FXmlTimbreCp1252.isEmpty() ? FXmlTimbre : DecodeCp1252(FXmlTimbreCp1252);
}

// Each byte's UTF-8 form is taken from DecodeCp1252 itself; text that is all ASCII is given back as it is.
QByteArray Cp1252AUtf8(const QByteArray& Bytes)
{
    // Built once, indexed by the byte minus 0x80. For example, 0xF1 (ñ) is entry 113 and holds the
    // two bytes C3 B1.
    static const std::array<QByteArray, 128> alto = [] {
        std::array<QByteArray, 128> t;
        for (int b = 0; b < 128; ++b)
            t[size_t(b)] = DecodeCp1252(QByteArray(1, char(0x80 + b))).toUtf8();
        return t;
    }();
    const char* p = Bytes.constData();
    const char* const fin = p + Bytes.size();
    // The next byte above 127 from `desde`, eight bytes at a time.
    const auto siguienteAlto = [fin](const char* desde) {
        // The mask tests the top bit of eight bytes at once, and memcpy allows the read at any
        // alignment. On a hit the loop stops at the start of that block, and the search below
        // finds the exact byte or handles the last few.
        for (; fin - desde >= 8; desde += 8) {
            quint64 w;
            std::memcpy(&w, desde, 8);
            if (w & 0x8080808080808080ULL)
                break;
        }
        return std::find_if(desde, fin, [](char ch) { return quint8(ch) >= 0x80; });
    };
    const char* tramo = siguienteAlto(p);
    // Pure ASCII is the same in both encodings, so the implicitly shared array is returned without
    // copying its bytes.
    if (tramo == fin)
        return Bytes;
    QByteArray out;
    // Room for one more byte in four: 1000 bytes reserve 1266. It is only an estimate, since
    // append grows the array when a text has more accents.
    out.reserve(Bytes.size() + Bytes.size() / 4 + 16);
    // Copies the ASCII run up to tramo, then the converted byte. For 61 F1 6F it appends 61, then
    // C3 B1, then 6F, and leaves through the break because no high byte is left. When the last
    // byte is a high one, the loop condition ends it instead.
    while (p != fin) {
        out.append(p, tramo - p);
        if (tramo == fin)
            break;
        out.append(alto[size_t(quint8(*tramo) - 0x80)]);
        p = tramo + 1;
        tramo = siguienteAlto(p);
    }
    return out;
}

// Goes straight from the stored bytes to UTF-8 without building a UTF-16 text, and leaves the
// item's form unchanged.
QByteArray TComprobante::XmlCompUtf8() const
{
    if (FXmlCompTramo.Desde >= 0)
        return Cp1252AUtf8(
            LeerTramo(FXmlCompTramo.Archivo, FXmlCompTramo.Desde, FXmlCompTramo.Largo, FXmlCompTramo.Huella));
    return FXmlCompCp1252.isEmpty() ? FXmlComp.toUtf8() : Cp1252AUtf8(FXmlCompCp1252);
}

QByteArray TComprobante::XmlTimbreUtf8() const
{
    return FXmlTimbreCp1252.isEmpty() ? FXmlTimbre.toUtf8() : Cp1252AUtf8(FXmlTimbreCp1252);
}

const QString& TComprobante::XmlComp()
{
    // Settling comes first, so the database is queried only when neither a stretch, nor bytes, nor
    // text is held.
    CargarSiVacio(XmlCompActual());
    return FXmlComp;
}

const QString& TComprobante::XmlTimbre()
{
    CargarSiVacio(XmlTimbreActual());
    return FXmlTimbre;
}

const QString& TComprobante::ImgTyp()
{
    CargarSiVacio(FImgTyp);
    return FImgTyp;
}

int TComprobante::Folio() const
{
    // Leading zeros are accepted, so "00001234" gives 1234. A text that is not a number, or does
    // not fit in an int, gives 0.
    bool ok = false;
    const int folio = TNroComprobanteHelper::NroComp(FNComp).trimmed().toInt(&ok);
    return ok ? folio : 0;
}

QString TComprobante::NombreArchivoXML(const QString& Prefijo) const
{
    // With prefix "DTE", type "FAC" and number "A0001" the name is "DTE_FACA0001.xml": nothing
    // separates type from number.
    return Prefijo + u'_' + FTComp + FNComp + QStringLiteral(".xml");
}

bool TComprobante::TipoComprobanteDespachos() const { return OrigenComprobanteSuite(FTComp) == TOrigenDTE::Despachos; }

int TComprobante::TipoDTE() const { return CodigoTipoDTE(FTDocDte); }

QString TComprobante::GetPDF_FileName() { return ObtenerArchivoTemporal(FTComp + FNComp + QStringLiteral(".pdf")); }

QString TComprobante::SentenciaWhere()
{
    // Starts with a blank so that it can be appended directly to a statement. It names its columns
    // without a table, so it fits any single table with t_comp and n_comp.
    return QStringLiteral(" WHERE t_comp = ") + db::SqlQuoted(FTComp) + QStringLiteral(" AND ") +
           QStringLiteral("       n_comp = ") + db::SqlQuoted(FNComp);
}

// The date format is set in the same batch, so date texts in the assignments that follow are read
// day first.
QString TComprobante::SentenciaUpdate() { return QStringLiteral("SET DATEFORMAT dmy; UPDATE GVA12DE SET "); }

// Defaults for a single item, which TComprobantes replaces where it works on its children. Add
// takes ownership by value, so an item passed to this version is destroyed on return.
bool TComprobante::EstadoPosibleEnviar() { return true; }
bool TComprobante::EstadoPosibleRecibir() { return true; }
void TComprobante::Add(std::unique_ptr<TComprobante>) {}
void TComprobante::Remove(TComprobante*) {}
std::vector<TComprobante*> TComprobante::Comprobantes() { return {}; }
void TComprobante::ActualizarEstado(const QString&, bool) {}
void TComprobante::Enviar() {}
void TComprobante::Recibir() {}

db::Connection& TComprobante::Conexion() const
{
    // Raises instead of returning a null reference. This is the path of an item built without a
    // dataset, such as the list itself.
    if (!fdstConsulta || !fdstConsulta->Connection())
        throw Exception(
            QStringLiteral("El comprobante %1 %2 no tiene conexión a la base de datos.").arg(FTComp, FNComp));
    return *fdstConsulta->Connection();
}

// One of three queries, chosen by the document's origin and by FEsDulan: GVA12DE for sales,
// TRA84DE or STA14DE for the rest. The columns at the start are common to all three. The two
// non-sales queries give their amounts the same names, so the loader reads both with one branch.
QString TComprobante::SentenciaCargaDatos() const
{
    const bool ventas = !TipoComprobanteDespachos();
    const bool restaurante = !ventas && FEsDulan;
    const QString columnaCliente =
        ventas ? QStringLiteral("GVA12.COD_CLIENT")
               : (restaurante ? QStringLiteral("TRA84.COD_CLIENT") : QStringLiteral("STA14.COD_PRO_CL"));
    // For client code 000000 the tax number comes from the document's own row in GVA38, and for
    // the others from the client's row in GVA14.
    QString sql =
        QStringLiteral(" SELECT xml_comp, img_typ, xml_timbre, FEC_INS_DE, RES_SII, GVA16.CUIT AS CUIT_EMPRESA, "
                       "GVA116.T_DOC_DTE, GVA16.ETAPA_DE, CASE ") +
        columnaCliente +
        QStringLiteral(" WHEN '000000' THEN GVA38.N_CUIT  ELSE GVA14.CUIT END AS CUIT_CLIENTE, "
                       "GVA16.FECHA_INC_BOLETA, GVA16.RESOLUCION_SII_BOLETA, GVA16.ETAPA_BOLETA, ");
    if (ventas) {
        // For type 39 entered from 1 January 2021 the tax is the sum of the GVA42 rows with a rate
        // code below 11, and otherwise it is GVA12's own figure. GVA16 is joined on 1 = 1 because
        // it has no key in common with the document: its columns are simply attached to the row.
        sql +=
            QStringLiteral(
                "COMPRIMIDO, IMPORTE_EX, IMPORTE_GR, CASE   WHEN GVA116.T_DOC_DTE = '39' AND GVA12.FECHA_INGRESO >= "
                "'20210101'    THEN (SELECT SUM(IMPORTE) FROM GVA42 WHERE GVA42.T_COMP = GVA12DE.T_COMP AND "
                "GVA42.N_COMP = GVA12DE.N_COMP AND GVA42.COD_ALICUO < 11)   ELSE GVA12.IMPORTE_IV END AS IMPORTE_IV, "
                "IMPORTE FROM GVA12DE LEFT JOIN GVA12 ON GVA12DE.T_COMP = GVA12.T_COMP AND GVA12DE.N_COMP = "
                "GVA12.N_COMP LEFT JOIN GVA14 ON GVA14.COD_CLIENT = GVA12.COD_CLIENT left join gva38 on "
                "(gva12.T_Comp = gva38.T_Comp and gva12.N_Comp = Gva38.N_Comp) LEFT JOIN GVA116 ON "
                "GVA12DE.ID_GVA116 = GVA116.ID_GVA116 LEFT JOIN GVA16 ON 1 = 1 WHERE GVA12DE.T_COMP = ") +
            db::SqlQuoted(FTComp) + QStringLiteral(" AND GVA12DE.N_COMP = ") + db::SqlQuoted(FNComp);
    } else if (restaurante) {
        sql += QStringLiteral(
                   "IMPORTE_IVA as IMP_IVA, IMPORTE_EXENTO, IMPORTE_GRAVADO, CASE WHEN IMPORTE_EXENTO IS NULL THEN "
                   "CAST(1 AS BIT) ELSE CAST(0 AS BIT) END AS ESREMITOVIEJO FROM TRA84DE LEFT JOIN TRA84 ON "
                   "TRA84.T_COMP = TRA84DE.T_COMP AND TRA84.NRO_DESP = TRA84DE.N_COMP LEFT JOIN GVA116 ON "
                   "TRA84DE.ID_GVA116 = GVA116.ID_GVA116 LEFT JOIN GVA14 ON GVA14.COD_CLIENT =  TRA84.COD_CLIENT "
                   "LEFT JOIN GVA16 ON 1 = 1 left join gva38 on (TRA84.T_Comp = gva38.T_Comp and TRA84.NRO_DESP = "
                   "Gva38.N_Comp) WHERE TRA84DE.T_COMP = ") +
               db::SqlQuoted(FTComp) + QStringLiteral(" AND TRA84DE.N_COMP = ") + db::SqlQuoted(FNComp);
    } else {
        // ESREMITOVIEJO is 1 when IMPORTE_EXENTO is NULL. ActualizarImagenTexto then leaves the
        // totals printed in the image as they are, since there are no stored amounts to replace
        // them with.
        sql += QStringLiteral(
                   "IMP_IVA, IMPORTE_EXENTO, IMPORTE_GRAVADO, CASE WHEN IMPORTE_EXENTO IS NULL THEN CAST(1 AS BIT) "
                   "ELSE CAST(0 AS BIT) END AS ESREMITOVIEJO FROM STA14DE LEFT JOIN STA14 ON STA14.TCOMP_IN_S = "
                   "STA14DE.TCOMP_IN_S AND STA14.NCOMP_IN_S = STA14DE.NCOMP_IN_S LEFT JOIN GVA116 ON "
                   "STA14DE.ID_GVA116 = GVA116.ID_GVA116 LEFT JOIN GVA14 ON GVA14.COD_CLIENT =  STA14.COD_PRO_CL "
                   "LEFT JOIN GVA16 ON 1 = 1 left join gva38 on (STA14.T_Comp = gva38.T_Comp and STA14.N_Comp = "
                   "Gva38.N_Comp) WHERE STA14DE.T_COMP = ") +
               db::SqlQuoted(FTComp) + QStringLiteral(" AND STA14DE.N_COMP = ") + db::SqlQuoted(FNComp);
    }
    return sql;
}

void TComprobante::CargarDatosComprobante()
{
    if (!fdstConsulta)
        throw Exception(
            QStringLiteral("El comprobante %1 %2 no tiene conexión a la base de datos.").arg(FTComp, FNComp));
    // The dataset is closed again on every path: it is shared with the item's other reads.
    const TCerrarAlSalir cierre(fdstConsulta);
    // The writer of the customer copy (it signs in memory: it needs no folder) and the logged user's certificate
    // for today, read through the item's dataset; none raises its message.
    TDTEXMLAdapter escritor{QString(), QString()};
    // Obtained before the document's query because a new certificate is read through this same
    // dataset. The local pointer keeps the certificate alive until the signature is done, even if
    // another thread replaces the kept one.
    const std::shared_ptr<const TCertificadoDeCopia> cargado =
        CertificadoDeCopia(fdstConsulta, Conexion(), Inicializacion().UsuarioNombre());
    const TCertificadoActivo& certificado = *cargado->Certificado;

    AbrirConsulta(fdstConsulta, SentenciaCargaDatos(), true);
    TCustomADODataSet& q = *fdstConsulta;
    const QString tipo = q.FieldByName(QStringLiteral("T_DOC_DTE"))->AsString().trimmed();
    // Decides which stage, resolution date and resolution number are taken: boletas have their own
    // three columns in GVA16.
    const bool boleta = EsBoletaDTE(CodigoTipoDTE(tipo));

    const QString xmlComp = q.FieldByName(QStringLiteral("XML_COMP"))->AsString();
    const QString rutEmisor = QuitarCerosIzquierda(q.FieldByName(QStringLiteral("CUIT_EMPRESA"))->AsString());
    const QString rutReceptor = QuitarCerosIzquierda(q.FieldByName(QStringLiteral("CUIT_CLIENTE"))->AsString());
    escritor.SetEtapaDE(
        q.FieldByName(boleta ? QStringLiteral("ETAPA_BOLETA") : QStringLiteral("ETAPA_DE"))->AsString());
    const TDateTime fechaResol =
        q.FieldByName(boleta ? QStringLiteral("FECHA_INC_BOLETA") : QStringLiteral("FEC_INS_DE"))->AsDateTime();
    const int nroResol =
        q.FieldByName(boleta ? QStringLiteral("RESOLUCION_SII_BOLETA") : QStringLiteral("RES_SII"))->AsInteger();

    const bool ventas = !TipoComprobanteDespachos();
    QString imagen = q.FieldByName(QStringLiteral("IMG_TYP"))->AsString();
    // The sales test must come first: only the sales query selects COMPRIMIDO, so the other two
    // have no such field to read.
    if (ventas && q.FieldByName(QStringLiteral("COMPRIMIDO"))->AsBoolean() && !imagen.isEmpty()) {
        QString descomprimida;
        TCompress::DecompressHexToString(imagen, descomprimida);
        imagen = descomprimida;
    }
    const QString timbre = q.FieldByName(QStringLiteral("XML_TIMBRE"))->AsString();
    double montoIVA = 0, montoExento = 0, montoGravado = 0, montoTotal = 0;
    bool remitoViejo = false;
    if (ventas) {
        montoIVA = q.FieldByName(QStringLiteral("IMPORTE_IV"))->AsFloat();
        montoExento = q.FieldByName(QStringLiteral("IMPORTE_EX"))->AsFloat();
        montoGravado = q.FieldByName(QStringLiteral("IMPORTE_GR"))->AsFloat();
        montoTotal = q.FieldByName(QStringLiteral("IMPORTE"))->AsFloat();
    } else {
        montoIVA = q.FieldByName(QStringLiteral("IMP_IVA"))->AsFloat();
        montoExento = q.FieldByName(QStringLiteral("IMPORTE_EXENTO"))->AsFloat();
        montoGravado = q.FieldByName(QStringLiteral("IMPORTE_GRAVADO"))->AsFloat();
        // These queries select no total, so it is added up: tax 190, exempt 0 and taxed 1000 give
        // 1190.
        montoTotal = montoIVA + montoExento + montoGravado;
        remitoViejo = q.FieldByName(QStringLiteral("ESREMITOVIEJO"))->AsBoolean();
    }

    // The customer copy is built last: its signature may fail, and then nothing of the item changes.
    const QString comp =
        escritor.armarDteParaCliente(xmlComp, rutEmisor, certificado.RUT(), rutReceptor, fechaResol, nroResol,
                                     tipo.toInt(), Folio(), certificado.FileName(), certificado.Clave(), true);
    FMontoIVA = montoIVA;
    FMontoExento = montoExento;
    FMontoGravado = montoGravado;
    FMontoTotal = montoTotal;
    FEsRemitoViejo = remitoViejo;
    SetXmlComp(comp);
    SetXmlTimbre(timbre);
    FImgTyp = imagen;
    // Must follow the assignments above, because it reads the amounts and the image from the
    // members and writes the image back.
    ActualizarImagen();
}

void TComprobante::ActualizarImagen()
{
    QStringList cuotas;
    // Instalments are matched to the image's fields by position alone, so the order of the rows
    // decides which amount goes where.
    const auto rs = Conexion().OpenRecordset(QStringLiteral("SELECT IMPORTE_VT FROM GVA46 ") + SentenciaWhere() +
                                             QStringLiteral(" ORDER BY ID_GVA46"));
    for (; !rs->Eof(); rs->MoveNext())
        cuotas.append(rs->Fields(0).Value().ToString());
    TDatosImagen d;
    d.TipoDte = TipoDTE();
    d.MontoExento = FMontoExento;
    d.MontoGravado = FMontoGravado;
    d.MontoIVA = FMontoIVA;
    d.MontoTotal = FMontoTotal;
    d.EsRemitoViejo = FEsRemitoViejo;
    d.EsDulan = FEsDulan;
    FImgTyp = ActualizarImagenTexto(FImgTyp, d, cuotas);
}

namespace {

// The field's name: the value of NOMBRE= up to the next blank or ">", quotes removed.
QString NombreCampo(const QString& Linea)
{
    const qsizetype p = Linea.indexOf(QStringLiteral("NOMBRE="));
    if (p < 0)
        return QString();
    // The 7 is the length of NOMBRE= itself. From NOMBRE="@TE" the loop takes the name with its
    // quotes, which are then removed, leaving @TE. A blank ends the name even inside quotes.
    qsizetype fin = p + 7;
    while (fin < Linea.size() && Linea[fin] != u' ' && Linea[fin] != u'>')
        ++fin;
    QString nombre = Linea.mid(p + 7, fin - p - 7);
    nombre.remove(u'"');
    nombre.remove(u'\'');
    return nombre;
}

// Gives the field's text and the position where it starts in the line. Texto has its escaped angle
// brackets restored, so it can be shorter than the stretch it came from. On false neither output
// is touched.
bool Contenido(const QString& Linea, qsizetype& Inicio, QString& Texto)
{
    const qsizetype gt = Linea.indexOf(u'>', Linea.indexOf(QStringLiteral("<CAMPO")));
    const qsizetype fin = Linea.indexOf(QStringLiteral("</CAMPO"), gt);
    if (gt < 0 || fin < 0)
        return false;
    Inicio = gt + 1;
    Texto = Linea.mid(Inicio, fin - Inicio);
    Texto.replace(QStringLiteral("&lt;"), QStringLiteral("<"));
    Texto.replace(QStringLiteral("&gt;"), QStringLiteral(">"));
    return true;
}

// Puts the amount in the field in the style of the old one: same thousands separator and at least
// the same width. A blank field stays blank, so the image decides which amounts are shown.
QString ReemplazarMonto(const QString& Linea, double Monto)
{
    qsizetype inicio = 0;
    QString viejo;
    if (!Contenido(Linea, inicio, viejo) || viejo.trimmed().isEmpty())
        return Linea;
    // An old "1190" shows that the image uses no separator, so 2500 becomes "2500". An old "990"
    // is too small to tell, so the comma is used and 1250 becomes "1,250".
    QString separador;
    if (viejo.contains(u','))
        separador = QStringLiteral(",");
    else if (viejo.contains(u'.'))
        separador = QStringLiteral(".");
    else if (viejo.trimmed().toDouble() >= 1000)
        separador = QString();
    else
        separador = QStringLiteral(",");
    const TFormatSettings fs;  // "." decimals, "," thousands
    // The two decimals are there only to be cut, which always removes exactly three characters:
    // 2500 gives "2,500.00", then "2,500".
    QString nuevo = FormatFloat(QStringLiteral(",0.00"), Monto, fs);
    nuevo.chop(3);
    nuevo.replace(QStringLiteral(","), separador);
    // Padded on the left to keep the column aligned: "2,500" in a field of ten gets five blanks
    // before it. A number wider than the old text is not cut.
    nuevo = nuevo.rightJustified(viejo.size(), u' ');
    return Linea.left(inicio) + nuevo + QStringLiteral("</CAMPO>");
}

// Empties the receiver when it is the generic RUT: 66.666.666-6 without dots and dash is
// 666666666. The field becomes ten blanks whatever its old width, and other numbers stay as they
// are.
QString BlanquearReceptorGenerico(const QString& Linea)
{
    qsizetype inicio = 0;
    QString viejo;
    if (!Contenido(Linea, inicio, viejo))
        return Linea;
    QString rut = viejo;
    rut.remove(u'.');
    rut.remove(u'-');
    if (rut.trimmed() != QLatin1String("666666666"))
        return Linea;
    return Linea.left(inicio) + QString(10, u' ') + QStringLiteral("</CAMPO>");
}

}  // namespace

// Works line by line, and the result has trimmed lines joined by CR LF whatever line ends the
// image had. An empty image stays empty.
QString ActualizarImagenTexto(const QString& Imagen, const TDatosImagen& Datos, const QStringList& Cuotas)
{
    static const QRegularExpression saltos(QStringLiteral("\\r\\n|\\r|\\n"));
    const QStringList lineas = Imagen.split(saltos);
    QStringList cuotas = Cuotas;
    QStringList salida;
    // Null for an unknown document type. Then only the exempt and taxed amounts, @TE and @TG, can
    // still be replaced.
    const TTipoDTEInfo* t = TipoDTEInfo(Datos.TipoDte);
    const bool totalesFactura = t && t->TotalesFactura && !Datos.EsRemitoViejo;
    const bool totalesNota = t && t->TotalesNota;
    for (const QString& original : lineas) {
        QString linea = original.trimmed();
        // The image may hold several copies of the document, and each must show the instalments
        // from the first one again.
        if (linea.contains(QStringLiteral("<COPIA")))
            cuotas = Cuotas;
        if (!linea.contains(QStringLiteral("<CAMPO")) || Datos.EsDulan) {
            salida.append(linea);
            continue;
        }
        // Tax and total sit under different names by kind of document: @T8 and @T0 for invoices,
        // @T2 and @T4 for notes. Each @VC field uses up one instalment, even when it is blank:
        // with two instalments and three fields, the third keeps its old content.
        const QString nombre = NombreCampo(linea);
        if (nombre == QLatin1String("@TE") && !Datos.EsRemitoViejo)
            linea = ReemplazarMonto(linea, Datos.MontoExento);
        else if (nombre == QLatin1String("@TG") && !Datos.EsRemitoViejo)
            linea = ReemplazarMonto(linea, Datos.MontoGravado);
        else if (nombre == QLatin1String("@T8") && totalesFactura)
            linea = ReemplazarMonto(linea, Datos.MontoIVA);
        else if (nombre == QLatin1String("@T0") && totalesFactura)
            linea = ReemplazarMonto(linea, Datos.MontoTotal);
        else if (nombre == QLatin1String("@T2") && totalesNota)
            linea = ReemplazarMonto(linea, Datos.MontoIVA);
        else if (nombre == QLatin1String("@T4") && totalesNota)
            linea = ReemplazarMonto(linea, Datos.MontoTotal);
        else if (nombre == QLatin1String("@CU") && t && t->Boleta)
            linea = BlanquearReceptorGenerico(linea);
        else if (nombre == QLatin1String("@VC") && t && t->CuotasEnImagen && !cuotas.isEmpty())
            linea = ReemplazarMonto(linea, cuotas.takeFirst().toDouble());
        salida.append(linea);
    }
    return salida.join(QStringLiteral("\r\n"));
}

// ---- TComprobantes -----------------------------------------------------------------------------------------------

TComprobantes::TComprobantes() : TComprobante(nullptr)
{
    TCertificadosDeCopia& c = CertificadosDeCopia();
    const std::lock_guard<std::mutex> cerrojo(c.Cerrojo);
    // From here until the last list ends, a certificate read by any item is kept for the next
    // ones.
    ++c.ListasVivas;
}

TComprobantes::~TComprobantes()
{
    FComponentList.clear();
    std::shared_ptr<const TCertificadoDeCopia> soltar;  // freed (its file removed) outside the lock
    TCertificadosDeCopia& c = CertificadosDeCopia();
    const std::lock_guard<std::mutex> cerrojo(c.Cerrojo);
    // Only the last list alive lets the certificate go. The lock was declared after soltar, so it
    // is released before soltar is destroyed.
    if (--c.ListasVivas == 0)
        soltar = std::move(c.DelLote);
}

void TComprobantes::Add(std::unique_ptr<TComprobante> AComponent)
{
    if (AComponent)
        FComponentList.push_back(std::move(AComponent));
}

void TComprobantes::Remove(TComprobante* AComponent)
{
    // The mark goes before the item is destroyed: a later item created at the same address would
    // otherwise pass for one already written.
    FEscritos.erase(AComponent);
    for (auto it = FComponentList.begin(); it != FComponentList.end(); ++it) {
        if (it->get() == AComponent) {
            FComponentList.erase(it);
            return;
        }
    }
}

std::vector<TComprobante*> TComprobantes::Comprobantes()
{
    // The pointers are not owned: they are valid until the item is removed or the list is cleared
    // or destroyed.
    std::vector<TComprobante*> items;
    items.reserve(FComponentList.size());
    for (const auto& c : FComponentList)
        items.push_back(c.get());
    return items;
}

void TComprobantes::ActualizarEstado(const QString& Estado, bool EstadoPorDesc)
{
    for (const auto& c : FComponentList) {
        const TTipoDTEInfo* t = TipoDTEInfo(c->TipoDTE());
        // Types marked EstadoPorLote take the list's state, and so do unknown types. The others
        // keep their own.
        if (!t || t->EstadoPorLote)
            c->ActualizarEstado(Estado, EstadoPorDesc);
    }
}

namespace {

// The send of consecutive items: the items of one envelope (same key, as the send road left them) together, the
// others each alone; then each item's XmlComp and ImgTyp are emptied.
void EscribirItems(const std::vector<TComprobante*>& Items)
{
    size_t i = 0;
    while (i < Items.size()) {
        std::vector<TComprobante*> grupo{Items[i]};
        const QString clave = grupo.front()->ClaveEnvioConjunto();
        // Only neighbours are joined: keys A, A, B, A give the groups A A, B and A. An empty key
        // always means a group of one.
        if (!clave.isEmpty()) {
            while (i + grupo.size() < Items.size() && Items[i + grupo.size()]->ClaveEnvioConjunto() == clave)
                grupo.push_back(Items[i + grupo.size()]);
        }
        // A group of one, or one whose joint send returns false, falls back to sending each item
        // by itself.
        const bool conjunto = grupo.size() >= 2 && grupo.front()->EnviarConjunto(grupo);
        for (TComprobante* c : grupo) {
            if (!conjunto)
                c->Enviar();
            // Frees the texts as the list advances, so a long list does not hold every document at
            // once.
            c->SetXmlComp(QString());
            c->SetImgTyp(QString());
        }
        i += grupo.size();
    }
}

}  // namespace

void TComprobantes::Enviar()
{
    std::vector<TComprobante*> pendientes;
    pendientes.reserve(FComponentList.size());
    for (const auto& c : FComponentList)
        if (!FEscritos.count(c.get()))
            pendientes.push_back(c.get());
    EscribirItems(pendientes);
    // The marks serve one Enviar only: another call would send all the items of the list.
    FEscritos.clear();
    OlvidarArchivoDeEnvio();
}

void TComprobantes::EscribirEnvio(const std::vector<TComprobante*>& Items)
{
    EscribirItems(Items);
    // Items are marked only after the whole group was written, so an exception above leaves none
    // of them marked. The stamp is emptied here too, which Enviar does not do.
    for (TComprobante* c : Items) {
        c->SetXmlTimbre(QString());
        FEscritos.insert(c);
    }
    // The envelope file kept from its last stretch read goes too.
    OlvidarArchivoDeEnvio();
}

void TComprobantes::Recibir()
{
    for (const auto& c : FComponentList) {
        c->Recibir();
        c->SetXmlComp(QString());
        c->SetImgTyp(QString());
    }
}

void TComprobantes::Clear()
{
    // The marks are plain pointers to the items, so they are dropped before the items are
    // destroyed.
    FEscritos.clear();
    FComponentList.clear();
}

// ---- Unit routines -----------------------------------------------------------------------------------------------

QString ObtenerArchivoTemporal(const QString& Nombre)
{
    // In the user's own private folder: a fixed name in the shared temporary folder could be read, or taken first,
    // by another user.
    return ArchivoTemporalUsuario(Nombre);
}

QString ObtenerDirectorioRtaCLI(const QString& Sub)
{
    // Only builds the path under the system's temporary folder; it does not create it. Sub, when
    // given, becomes one more level below.
    QString carpeta = QDir::tempPath() + u'/' + QString::fromLatin1(CarpetasPrivadas::CarpetaRespuestas);
    if (!Sub.isEmpty())
        carpeta += u'/' + Sub;
    return carpeta;
}

QStringList& ListaResultados()
{
    // One list for the whole process, handed out by reference: what one caller adds is seen by all
    // until somebody removes it.
    static QStringList lista;
    return lista;
}
