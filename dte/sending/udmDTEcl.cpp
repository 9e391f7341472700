#include "dte/sending/udmDTEcl.h"
#include "dte/sending/uHiloDeTareas.h"
#include "dte/sending/uLecturaAnticipada.h"
#include "dte/authority/UDTEResponesUpLoadClass.h"
#include "dte/authority/uDTEConsultaEstado_XMLReader.h"
#include "dte/model/uTiposDTE.h"
#include "dte/xml/uValidacionDTE.h"
#include "dte/model/uOvlnConst.h"

#include "dte/authority/SiiHttp.h"
#include "dte/authority/uConfigConnectWS.h"
#include "dte/reception/UDTEDocumentosAdapter.h"
#include "platform/rtl/Codecs.h"
#include "platform/rtl/Strings.h"
#include "dte/authority/uBoletaElectronicaRestService.h"
#include "dte/sending/uDTEComprobantesSII.h"
#include "dte/xml/uDTEXMLUtil.h"
#include "dte/model/uSIIReglas.h"
#include "dte/authority/udmWScl.h"
#include "foundation/uQxStrUtils.h"
#include "foundation/uQxWriteToLog.h"
#include "platform/crypto/Certificate.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/RegistryStore.h"
#include "platform/xml/Dom.h"

#include <QFile>
#include <QThread>

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <deque>
#ifdef __GLIBC__
#endif
#include <memory>
#include <optional>
#include <thread>
#include <unordered_map>
#include <unordered_set>

namespace {

// A reason that names the document (the instalments' "La factura <N_COMP> tiene más de 30 cuotas...") without its
// number, for a line that names the document at its head.
QString SinNumeroDelDocumento(const QString& Motivo, const QString& NComp)
{
    const QString numero = NComp.trimmed();
    if (numero.isEmpty())
        return Motivo;
    QString r = Motivo;
    r.replace(u' ' + numero + u' ', QStringLiteral(" "));
    return r;
}

// The send road's fixed text for a network failure, naming what happened, on one line (it ends up in result lines).
QString TextoErrorConexion(const QString& Causa)
{
    return QStringLiteral("Verifique los datos de la conexión (%1).")
        .arg(Causa.isEmpty() ? QStringLiteral("Tiempo de espera agotado") : Causa);
}

QString Monto(double v) { return TDTEXMLUtil::FloatToXmlString(std::fabs(v)); }

void Resultado(const TComprobante& Item, const QString& Texto)
{
    ListaResultados().append(QStringLiteral("%1 %2: %3").arg(Item.TComp().trimmed(), Item.NComp().trimmed(), Texto));
}

// The line of a document whose state could not be asked: why, when the query said it.
QString LineaConsultaSinRespuesta(QString Falla)
{
    Falla = Falla.simplified();
    while (Falla.endsWith(u'.'))
        Falla.chop(1);
    return Falla.isEmpty() ? QStringLiteral("No se pudo consultar su estado en el SII.")
                           : QStringLiteral("No se pudo consultar su estado en el SII: %1.").arg(Falla);
}

}  // namespace

QString TextoDelimitado(const QStringList& Lista)
{
    QStringList partes;
    for (const QString& s : Lista) {
        if (s.contains(u' ') || s.contains(u',') || s.contains(u'"')) {
            QString t = s;
            t.replace(QStringLiteral("\""), QStringLiteral("\"\""));
            partes.append(u'"' + t + u'"');
        } else {
            partes.append(s);
        }
    }
    return partes.join(u',');
}

QStringList ItemsDelimitados(const QString& Texto)
{
    QStringList items;
    QString actual;
    bool entreComillas = false;
    for (qsizetype i = 0; i < Texto.size(); ++i) {
        const QChar c = Texto[i];
        if (entreComillas) {
            if (c == u'"' && i + 1 < Texto.size() && Texto[i + 1] == u'"') {
                actual += u'"';
                ++i;
            } else if (c == u'"') {
                entreComillas = false;
            } else {
                actual += c;
            }
        } else if (c == u'"') {
            entreComillas = true;
        } else if (c == u',') {
            items << actual;
            actual.clear();
        } else {
            actual += c;
        }
    }
    items << actual;
    QStringList limpios;
    for (const QString& item : items)
        if (!item.simplified().isEmpty())
            limpios << item.simplified();
    return limpios;
}

TdmDTEcl::TAjustesEnvio TdmDTEcl::LeerAjustesEnvio(const QString& TamanoMaximoEnvio, const QString& HilosFirma)
{
    TAjustesEnvio a;
    bool ok = false;
    const qlonglong tamano = TamanoMaximoEnvio.trimmed().toLongLong(&ok);
    if (ok && tamano > 0)
        a.TamanoMaximoEnvio = qMin<qsizetype>(tamano, TamanoMaximoEnvioPorDefecto);
    const int hilos = HilosFirma.trimmed().toInt(&ok);
    if (ok && hilos >= 0 && hilos <= 256)
        a.HilosFirma = hilos;
    return a;
}

TdmDTEcl::TdmDTEcl()
{
    FDTE.SetSistema(&FSistema);
    TRegistry registro(HKEY_LOCAL_MACHINE);
    if (registro.OpenKeyReadOnly(RegKeyLlaves)) {
        const TAjustesEnvio a =
            LeerAjustesEnvio(registro.ReadString(AjusteTamanoMaximoEnvio), registro.ReadString(AjusteHilosFirma));
        FTamanoMaximoEnvio = a.TamanoMaximoEnvio;
        FHilosFirma = a.HilosFirma;
    }
}

TdmDTEcl::~TdmDTEcl() = default;

TSistema& TdmDTEcl::Sistema() { return FSistema; }

void TdmDTEcl::SetEspera(std::function<void(int)> AEspera)
{
    FEspera = std::move(AEspera);
    if (FdmWScl)
        FdmWScl->SetEspera(FEspera);
}

void TdmDTEcl::Esperar(int ms)
{
    if (FEspera)
        FEspera(ms);
    else
        QThread::msleep(static_cast<unsigned long>(ms));
}

Tdmwscl& TdmDTEcl::dmWScl()
{
    if (!FdmWScl) {
        // Kept only once it has its token: a failed login is tried again on the next use.
        auto modulo =
            std::make_unique<Tdmwscl>(FSistema.ambienteProduccion ? ambienteProduccion : ambienteCertificacion);
        if (FEspera)
            modulo->SetEspera(FEspera);
        modulo->SetcertFileName(FSistema.certFileName);
        modulo->SetcertPassword(FSistema.certPassword);
        modulo->SetWorkDirDte(FSistema.workingDirDTE());
        if (!modulo->obtenerToken())
            throw Exception(QStringLiteral("Fallo en la obtención del token"));
        FdmWScl = std::move(modulo);
    }
    return *FdmWScl;
}

bool TdmDTEcl::EsComprobanteVentas(const QString& TipoDte) { return EsVentaDTE(CodigoTipoDTE(TipoDte)); }

// The answer of one envelope's upload.
struct TdmDTEcl::TSubida {
    bool Ok = false;
    // The request left and what came back does not say what became of it (a cut connection, an error status, a
    // page or a reply that is not the authority's): the records stay for the next run's recovery and nothing of
    // this envelope is uploaded again in this run.
    bool SinRespuesta = false;
    QString TrackId;
    QString Error;
};

// One envelope on its way, from its reading to its write-back.
struct TdmDTEcl::TSobre {
    TSobre() = default;
    TSobre(const TSobre&) = delete;
    TSobre& operator=(const TSobre&) = delete;
    // Its file stays only when its upload may have left or its items were handed the file: an envelope that never
    // left is in no journal and nothing reads it, so the attempt that wrote it removes it (a folder would otherwise
    // gather one more copy per failed attempt, for as long as the authority is out of reach).
    // A process killed before either leaves the file pending, and the next run of the company removes it
    // (RetirarPendientes) unless the journal records it (its upload may have left).
    ~TSobre()
    {
        if (Subida.valid())
            Subida.wait();
        if (ConservarArchivo)
            Archivo.Conservar();
        else if (Archivo.Pendiente())
            Archivo.Descartar();
        else if (!Path.isEmpty())
            QFile::remove(Path);
    }
    // Its upload left, or its items are handed its file: the file stays, whatever happens to the run after.
    void Conservar()
    {
        ConservarArchivo = true;
        Archivo.Conservar();
    }

    // What one item of the envelope is handed back (taken out of the writer's collection once the envelope is
    // signed).
    struct TEntrega {
        TComprobante* Item = nullptr;
        bool Firmado = false;
        QString Motivo;  // why it was not signed
        QString Timbre;
        QByteArray TimbreCp1252;
        bool EnArchivo = false;
        qint64 Desde = 0;
        qint64 Largo = 0;
        size_t Huella = 0;
        QByteArray XmlCp1252;
        QString Xml;
        double Exento = 0, Gravado = 0, Iva = 0, Total = 0;
    };

    std::vector<TComprobante*> Grupo;
    size_t Siguiente = 0;  // where the next envelope starts in the batch
    bool CargaOk = false;  // the last document taken was read (otherwise the envelope does not go)
    bool EsBoleta = false;
    bool HayEnvio = false;
    QString Path;
    QString Digest;
    // Its upload left (answered or not), or its items were handed its file (SetXmlCompEnArchivo): the file stays.
    // Set by the upload's thread before its answer is given, or by Cerrar.
    bool ConservarArchivo = false;
    TArchivoPendiente Archivo;
    std::vector<TEnvioEnCurso> EnCurso;
    // Its journal record, its documents handed to the journal as they are signed (destroyed unconfirmed: nothing of
    // it stays).
    std::unique_ptr<TEnviosEnCurso::TRegistroSobre> RegistroSobre;
    // The record of EnCurso confirmed as soon as the envelope is signed, its commit awaited on a thread of its own:
    // the upload waits for it, and so does the envelope's end, whatever happens.
    std::future<void> Registro;
    std::future<TTokenBoleta> Token;
    // The authority's session (the SOAP module with its token), asked while the run's first envelope of DTEs is
    // signed when the module has none yet; its upload waits for it.
    std::future<void> SesionSII;
    std::vector<TEntrega> Entregas;
    // The SHA-256 of the UTF-8 bytes of each delivery's stamp and DTE (empty for one not signed), worked out on a
    // thread of their own while the envelope is recorded and uploaded: the write-back compares them with the upload
    // records' texts.
    std::future<std::vector<std::pair<QString, QString>>> Huellas;
    QStringList Resultados;    // its result lines, in the order they are reported
    std::exception_ptr Falla;  // raised while it was prepared
    std::future<TSubida> Subida;
};

// What one run of enviarDTEs carries from one envelope to the next.
struct TdmDTEcl::TCorridaEnvio {
    TCorridaEnvio(TComprobantes& ALista, const std::vector<TComprobante*>& AItems, bool ASoloGeneraXML, QString& AError)
        : Lista(ALista), Items(AItems), SoloGeneraXML(ASoloGeneraXML), Error(AError)
    {}

    TComprobantes& Lista;
    const std::vector<TComprobante*>& Items;
    bool SoloGeneraXML = false;
    QString& Error;
    size_t Indice = 0;
    bool Resultado = true;
    // The run's road is known (the first document read): the authority's session was asked for if it was needed.
    bool SesionPedida = false;
    bool AlgunoSubido = false;
    // Items whose document did not load: an item taken again for the next envelope is not read twice.
    std::unordered_set<const TComprobante*> SinCargar;
    // Documents that did not fit in an envelope, as the writer handed them back: the next envelope takes each as
    // it was filled (stamp and signature are made again), without reading it again.
    std::unordered_map<const TComprobante*, std::unique_ptr<TDocumento>> Devueltos;
    std::unique_ptr<TLecturaAnticipada> Lectura;
    // The write-back under way on the run's write-back thread.
    std::future<void> Escritura;
    // The thread that writes back the uploaded envelopes, one after the other (the last member: it ends, its
    // write-back done, before anything that one uses goes).
    THiloDeTareas HiloEscritura;
};

// A failure of an envelope's write-back: raised whatever was uploaded before.
struct TdmDTEcl::TFallaEscritura {
    std::exception_ptr Falla;
};

int RetirarSobresPendientes(db::Connection* Conexion, const QString& Carpeta, const QString& Rut)
{
    // An envelope the journal names may have left (its records were committed before its upload): it stays for the
    // next run's recovery. One that cannot be checked stays too.
    return RetirarPendientes(Carpeta, TipoArchivoEnvioPendiente(Rut), [Conexion](const QString& Ruta) {
        if (!Conexion)
            return true;
        try {
            db::Parameter p;
            p.Value = Ruta;
            auto rs =
                Conexion->OpenRecordset(QStringLiteral("SELECT COUNT(*) FROM OVLN_ENVIO_EN_CURSO WHERE ARCHIVO = ?"),
                                        db::CursorType::Static, {p});
            return rs->Eof() || rs->Fields(0).Value().ToInt() > 0;
        } catch (const Exception& e) {
            ManagedLog().Write(ltError, QStringLiteral("RetirarSobresPendientes"), e);
            return true;
        }
    });
}

int TdmDTEcl::RetirarSobresPendientes()
{
    return ::RetirarSobresPendientes(Conexion() ? Conexion() : ADOConn, FSistema.workingDirDTE(), FSistema.RutCompany);
}

namespace {

// The failure of an envelope's write-back, logged with its cause (the steps above it that log it again write a detail
// line), then raised as it came.
[[noreturn]] void RelanzarFallaEscritura(const std::exception_ptr& Falla)
{
    const QString linea = QStringLiteral("enviarDTEs: falló la escritura de un envío");
    try {
        std::rethrow_exception(Falla);
    } catch (const Exception& e) {
        ManagedLog().Write(ltError, linea, e);
        throw;
    } catch (const std::exception& e) {
        ManagedLog().Write(ltError, linea + QStringLiteral(" (") + QString::fromLocal8Bit(e.what()) + u')');
        throw;
    } catch (...) {
        ManagedLog().Write(ltError, linea);
        throw;
    }
}

}  // namespace

bool TdmDTEcl::enviarDTEs(TComprobantes& compSII, QString& Error, bool ASoloGeneraXML)
{
    ManagedLog().Write(ltStart, QStringLiteral("TdmDTEcl.enviarDTEs"));
    const TCronometroEtapa corrida_(&FTiempos, TEtapaEnvio::Corrida);
    Error.clear();
    const std::vector<TComprobante*> items = compSII.Comprobantes();
    // Nothing of an earlier run stays with the items.
    for (TComprobante* item : items) {
        item->SetNroEnvSII(QString());
        if (auto* sii = dynamic_cast<TCompSII*>(item))
            sii->SetDatosEnvio(false);
    }
    if (!FCarga && Conexion() != ADOConn)
        SetConexion(ADOConn);
    // A signing certificate outside its validity on the signing date would have every document refused: nothing
    // is signed or uploaded.
    if (!ASoloGeneraXML)
        VerificarVigenciaCertificado();

    // The envelopes of the company an interrupted run left that never left go before this run writes its own.
    RetirarSobresPendientes();
    FDTE.FSobresPendientes = true;

    TCorridaEnvio corrida(compSII, items, ASoloGeneraXML, Error);
    // The journal opens the connections the run's records will likely need while its first envelope is read.
    if (FEnCurso && !ASoloGeneraXML)
        FEnCurso->Anticipar(items.size());
    // A batch of some size is read ahead on connections of its own while the envelopes are written, signed and
    // uploaded; the module keeps them for its next run.
    // The readers also fill the sales documents, from copies of the module's own parameters and customers' article
    // codes (opened here, on the batch's connection, as the first sales document would open them).
    if (!FCarga && Conexion() && items.size() >= MinDocumentosLecturaAnticipada) {
        TLecturaAnticipada::TLlenado llenado;
        llenado.Sistema = &FSistema;
        llenado.Certificacion = !FSistema.ambienteProduccion;
        llenado.Parametros = &ADOQParametros;
        llenado.Articulos = &ADOQArticuloCliente;
        const bool ventas = std::any_of(items.begin(), items.end(),
                                        [](const TComprobante* c) { return TLecturaAnticipada::EsVentas(*c); });
        if (ventas) {
            try {
                if (!ADOQArticuloCliente.Active())
                    ADOQArticuloCliente.Open();
                if (!ADOQParametros.Active())
                    ADOQParametros.Open();
            } catch (const Exception& e) {
                llenado.Error = e.Message();
            }
        }
        corrida.Lectura = std::make_unique<TLecturaAnticipada>(
            Conexion()->ConnectionString(), EsDulan(), items, LectoresAnticipados(), AdelantoLectura,
            TLecturaAnticipada::BloquePorDefecto, ventas ? &llenado : nullptr, &FConexionesLectura);
    }
    const auto seSube = [&](const TSobre& s) { return !s.Falla && s.CargaOk && s.HayEnvio && !ASoloGeneraXML; };
    try {
        // The envelope being uploaded: destroyed (its upload's answer awaited) before any failure is handled.
        std::unique_ptr<TSobre> enVuelo;
        while (corrida.Indice < items.size() || enVuelo) {
            // The next envelope is read, written and signed while the one before is uploaded.
            std::unique_ptr<TSobre> proximo;
            if (corrida.Indice < items.size()) {
                proximo = PrepararSobre(corrida);
                // Its journal record is made while the one before is uploaded.
                if (seSube(*proximo))
                    Registrar(*proximo);
            }
            if (enVuelo) {
                TSubida subida;
                try {
                    const TCronometroEtapa espera(&FTiempos, TEtapaEnvio::EsperaSubida);
                    subida = enVuelo->Subida.get();
                } catch (...) {
                    // As if the next envelope had not been taken yet.
                    corrida.Indice = enVuelo->Siguiente;
                    QuitarRegistro(proximo.get());
                    throw;
                }
                const std::unique_ptr<TSobre> listo = std::move(enVuelo);
                // The write-back of the envelope before this one (started when this one left) is done before the
                // next leaves: nothing more is uploaded after a write-back that failed.
                try {
                    EsperarEscritura(corrida);
                } catch (...) {
                    QuitarRegistro(proximo.get());
                    throw;
                }
                // The next one leaves once the answer before it is in, while that envelope is written back.
                if (proximo && seSube(*proximo)) {
                    Despachar(*proximo);
                    enVuelo = std::move(proximo);
                }
                Cerrar(corrida, *listo, &subida);
            }
            if (!proximo)
                continue;
            if (proximo->Falla) {
                corrida.Indice = proximo->Siguiente;
                std::rethrow_exception(proximo->Falla);
            }
            if (seSube(*proximo)) {
                Despachar(*proximo);
                enVuelo = std::move(proximo);
            } else {
                Cerrar(corrida, *proximo, nullptr);
            }
        }
        EsperarEscritura(corrida);
    } catch (const TFallaEscritura& f) {
        RelanzarFallaEscritura(f.Falla);
    } catch (const Exception& e) {
        ManagedLog().Write(ltError, QStringLiteral("enviarDTEs"), e);
        // A write-back under way is waited for; its failure comes first (the transaction cannot be trusted).
        try {
            EsperarEscritura(corrida);
        } catch (const TFallaEscritura& f) {
            RelanzarFallaEscritura(f.Falla);
        }
        if (!corrida.AlgunoSubido)
            throw;
        // Earlier envelopes were uploaded: their items keep their track ids so that the caller stores them; the
        // items not yet sent keep an empty one.
        Error = e.Message();
        corrida.Resultado = false;
        for (size_t i = corrida.Indice; i < items.size(); ++i)
            Resultado(*items[i], QStringLiteral("No se envió al SII (%1)").arg(e.Message()));
    }
    ManagedLog().Write(ltDown, QStringLiteral("TdmDTEcl.enviarDTEs"));
    // An uploaded envelope must be stored whatever happened to the others (the caller stores only on True); the
    // items of the failed ones have their result lines and write nothing.
    return corrida.Resultado || corrida.AlgunoSubido;
}

namespace {

// The journal record of an item whose document went into the envelope (file name and digest not set).
TEnvioEnCurso EnvioEnCursoDe(const TComprobante& Item, const TDocumento& Doc)
{
    TEnvioEnCurso e;
    e.TComp = Item.TComp();
    e.NComp = Item.NComp();
    e.TDocDte = Item.TDocDte().trimmed();
    e.Folio = Item.Folio();
    e.FechaEmis = Doc.cabecera.idDoc.fchEmis;
    e.RutReceptor = Doc.cabecera.receptor.rutRecep;
    e.XmlTimbre = Doc.timbreElectronico;
    e.XmlComp = Doc.xmlDTE;
    e.MontoExento = Doc.cabecera.totales.mntExe;
    e.MontoGravado = Doc.cabecera.totales.mntNeto;
    e.MontoIVA = Doc.cabecera.totales.iva;
    e.MontoTotal = Doc.cabecera.totales.mntTotal;
    return e;
}

quint64 ClaveDocumento(qint16 Tipo, qint32 Folio) { return (quint64(quint16(Tipo)) << 32) | quint32(Folio); }

// The first document of a type and folio in the writer's collection, as TDocumentos::obtenerDocumento finds it,
// without going through the whole collection for each document added to it: the documents appended since the last
// look are indexed as they come, and the index is made again whenever a document was taken out.
class TIndiceDocumentos {
public:
    explicit TIndiceDocumentos(TDocumentos& Documentos) : FDocumentos(Documentos) {}

    TDocumento* Buscar(qint16 Tipo, qint32 Folio)
    {
        if (FDocumentos.Retiros() != FRetiros || FDocumentos.Count() < FIndexados) {
            FPrimero.clear();
            FIndexados = 0;
            FRetiros = FDocumentos.Retiros();
        }
        for (; FIndexados < FDocumentos.Count(); ++FIndexados) {
            const TDocumento* d = FDocumentos.GetDocumento(FIndexados);
            FPrimero.try_emplace(ClaveDocumento(d->cabecera.idDoc.tipoDTE, d->cabecera.idDoc.folio), FIndexados);
        }
        const auto it = FPrimero.find(ClaveDocumento(Tipo, Folio));
        if (it == FPrimero.end())
            return nullptr;
        TDocumento* d = FDocumentos.GetDocumento(it->second);
        // A document whose type or folio changed after it was indexed: the collection is searched as it stands.
        if (d->cabecera.idDoc.tipoDTE != Tipo || d->cabecera.idDoc.folio != Folio)
            return FDocumentos.obtenerDocumento(Tipo, Folio);
        return d;
    }

private:
    TDocumentos& FDocumentos;
    std::unordered_map<quint64, int> FPrimero;
    int FIndexados = 0;
    quint64 FRetiros = 0;
};

// The document of each item in the writer's collection: the first of its type and folio, as
// TDocumentos::obtenerDocumento finds it (none when the item's was not read).
std::vector<TDocumento*> DocumentosDelGrupo(TIndiceDocumentos& Indice, const std::vector<TComprobante*>& Grupo)
{
    std::vector<TDocumento*> r;
    r.reserve(Grupo.size());
    for (const TComprobante* item : Grupo)
        r.push_back(Indice.Buscar(static_cast<qint16>(item->TipoDTE()), item->Folio()));
    return r;
}

}  // namespace

std::unique_ptr<TdmDTEcl::TSobre> TdmDTEcl::PrepararSobre(TCorridaEnvio& Corrida)
{
    auto s = std::make_unique<TSobre>();
    try {
        PrepararSobre(Corrida, *s);
    } catch (...) {
        s->Falla = std::current_exception();
        s->Siguiente = Corrida.Indice;
    }
    return s;
}

bool TdmDTEcl::LeerDocumento(TComprobante& Item, TLecturaAnticipada::TLeido* Leido, QString& Error)
{
    std::unique_lock<std::mutex> conexionLote(FConexionLote, std::defer_lock);
    if (LecturaUsaConexionDelLote(Leido != nullptr)) {
        const TCronometroEtapa espera(&FTiempos, TEtapaEnvio::EsperaEscritura);
        conexionLote.lock();
    }
    if (FCarga)
        return FCarga->CargarDocumento(Item, FDTE, !FSistema.ambienteProduccion, Error);
    if (Leido)
        return CargarDocumentoLeido(Item, *Leido, Error);
    return CargarDocumentoPropio(Item, Error);
}

bool TdmDTEcl::CorteSinLeerElResto(TCorridaEnvio& Corrida, bool& CargaOk)
{
    const std::vector<TComprobante*>& items = Corrida.Items;
    TDocumentos& docs = FDTE.Documentos();
    if (docs.Count() == 0)
        return false;
    const bool boletas = EsBoletaDTE(docs.GetDocumento(0)->cabecera.idDoc.tipoDTE);
    size_t ultimo = items.size();
    for (size_t k = Corrida.Indice; k < items.size(); ++k) {
        if (Corrida.SinCargar.count(items[k]))
            continue;
        // The writer refuses an envelope that mixes receipts with other documents whole: such an item among the
        // rest is read in its turn, as it always was.
        if (EsBoletaDTE(items[k]->TipoDTE()) != boletas)
            return false;
        ultimo = k;
    }
    // Nothing left to read: the last item taken is this envelope's last.
    if (ultimo == items.size())
        return true;
    TComprobante* item = items[ultimo];
    if (Corrida.Devueltos.count(item)) {
        CargaOk = true;
        return true;
    }
    // The last item is read now, out of its turn, from its own statements; its document waits for its envelope
    // with the documents handed back.
    const int antes = docs.Count();
    QString error;
    bool ok;
    {
        const TCronometroEtapa lectura(&FTiempos, TEtapaEnvio::Lectura);
        ok = LeerDocumento(*item, nullptr, error);
    }
    std::vector<std::unique_ptr<TDocumento>> leidos;
    while (docs.Count() > antes) {
        TDocumento* d = docs.GetDocumento(antes);
        leidos.push_back(std::make_unique<TDocumento>(std::move(*d)));
        docs.EliminarDocumento(d);
    }
    if (!ok)
        return false;  // read in its turn: its failure is reported where it always was
    if (leidos.size() == 1)
        Corrida.Devueltos.emplace(item, std::move(leidos.front()));
    CargaOk = true;
    return true;
}

void TdmDTEcl::PrepararSobre(TCorridaEnvio& Corrida, TSobre& Sobre)
{
    const std::vector<TComprobante*>& items = Corrida.Items;
    size_t& i = Corrida.Indice;
    TLecturaAnticipada* lectura = Corrida.Lectura.get();
    const auto resultado = [&Sobre](const TComprobante& Item, const QString& Texto) {
        Sobre.Resultados.append(QStringLiteral("%1 %2: %3").arg(Item.TComp().trimmed(), Item.NComp().trimmed(), Texto));
    };
    // One envelope: every remaining item, or up to FMaxBoletasPorEnvio receipts. The writer signs each document on
    // its pool as soon as it is read, and the reading stops where the writer cuts the envelope (when the rest would
    // not change it: CorteSinLeerElResto).
    {
        const TCronometroEtapa limpieza(&FTiempos, TEtapaEnvio::Limpieza);
        if (lectura)
            lectura->LiberarHasta(i);
        FDTE.limpiarDocumentos();
    }
    // Every envelope is written in the run's environment, whether its documents were read now or handed back.
    FDTE.Documentos().AmbienteCertificacion = !FSistema.ambienteProduccion;
    std::vector<TComprobante*>& grupo = Sobre.Grupo;
    std::vector<size_t> indices;  // of grupo's items in `items`
    bool caminoConocido = false;
    bool& esBoleta = Sobre.EsBoleta;
    bool& cargaOk = Sobre.CargaOk;
    TIndiceDocumentos indice(FDTE.Documentos());
    TDTEXMLAdapter& escritor = FDTE.XMLDTEAdapter();
    escritor.SetTamanoMaximoSobre(FTamanoMaximoEnvio);
    escritor.SetHilos(FHilosFirma);
    FDTE.EmpezarSobre();
    // The envelope's documents go to the journal as they are signed, in tandas, while the rest are read and signed:
    // once the envelope is written only the last ones and the commit stand before its upload.
    if (FEnCurso && !Corrida.SoloGeneraXML)
        Sobre.RegistroSobre = FEnCurso->EmpezarSobre();
    // The items of grupo before this one have their record handed over, or will have none.
    size_t primeroSinAsentar = 0;
    qsizetype rechazosVistos = 0;
    std::unordered_set<const TDocumento*> rechazados;
    std::vector<TEnvioEnCurso> tanda;
    const auto registrarFirmados = [&](bool Todo) {
        TEnviosEnCurso::TRegistroSobre* registro = Sobre.RegistroSobre.get();
        if (!registro)
            return;
        const TCronometroEtapa entregas(&FTiempos, TEtapaEnvio::Entregas);
        const auto& r = escritor.DocumentosRechazados();
        for (; rechazosVistos < r.size(); ++rechazosVistos)
            rechazados.insert(r[rechazosVistos].Documento);
        // The writer takes the documents into the envelope in the collection's order, which is grupo's: the first
        // item whose document has no DTE yet is the one it waits for, and those after it are looked at once it is
        // taken in (each item is looked at once, not once per signed document). One held back here is written when
        // the envelope is confirmed.
        for (; primeroSinAsentar < grupo.size(); ++primeroSinAsentar) {
            const TComprobante* item = grupo[primeroSinAsentar];
            const TDocumento* doc = indice.Buscar(static_cast<qint16>(item->TipoDTE()), item->Folio());
            // Not read, or left out of the envelope: no record.
            if (!doc || rechazados.count(doc))
                continue;
            // Signed and in the envelope once it has its DTE (given on this thread, as the writer takes it in).
            if (doc->xmlDTE.isEmpty())
                break;
            tanda.push_back(EnvioEnCursoDe(*item, *doc));
        }
        // Whole tandas, so that their statement is the prepared one; the rest when asked for all.
        const size_t porTanda = RegistrosPorTanda();
        const size_t enteras = Todo ? tanda.size() : tanda.size() / porTanda * porTanda;
        if (enteras == 0)
            return;
        std::vector<TEnvioEnCurso> van(std::make_move_iterator(tanda.begin()),
                                       std::make_move_iterator(tanda.begin() + qsizetype(enteras)));
        tanda.erase(tanda.begin(), tanda.begin() + qsizetype(enteras));
        registro->Agregar(std::move(van));
    };
    // However this ends, no worker is left on the collection.
    struct TAlSalir {
        TDTEXMLAdapter& Escritor;
        ~TAlSalir() { Escritor.AbandonarSobre(); }
    } alSalir{escritor};
    // The whole envelope's items are read, as if the envelope took them at once.
    bool todo = false;
    while (i < items.size()) {
        if (caminoConocido && esBoleta && FDTE.Documentos().Count() >= FMaxBoletasPorEnvio)
            break;
        if (!todo) {
            if (escritor.SobreCortado()) {
                if (CorteSinLeerElResto(Corrida, cargaOk))
                    break;
                todo = true;
            } else if (escritor.SobreDetenido()) {
                todo = true;
            } else if (!escritor.SobrePideMas()) {
                // No more than the writer can still take is read ahead.
                {
                    const TCronometroEtapa firma(&FTiempos, TEtapaEnvio::Firma);
                    escritor.EsperarDocumentoDelSobre();
                }
                registrarFirmados(false);
                continue;
            }
        }
        TComprobante* item = items[i++];
        if (Corrida.SinCargar.count(item))
            continue;
        grupo.push_back(item);
        indices.push_back(i - 1);
        QString error;
        const int antes = FDTE.Documentos().Count();
        const auto devuelto = Corrida.Devueltos.find(item);
        if (devuelto != Corrida.Devueltos.end()) {
            *FDTE.Documentos().AddDocumento() = std::move(*devuelto->second);
            Corrida.Devueltos.erase(devuelto);
            cargaOk = true;
        } else {
            const TCronometroEtapa lectura_(&FTiempos, TEtapaEnvio::Lectura);
            // What was read ahead fills the document and is let go at once.
            TLecturaAnticipada::TLeido* leido = (!FCarga && lectura) ? lectura->Tomar(i - 1) : nullptr;
            cargaOk = LeerDocumento(*item, leido, error);
            if (leido)
                lectura->Soltar(i - 1);
        }
        // The folio authorisation goes to the item's document (the first of its type and folio). One already with
        // the writer (the same type and folio earlier in the batch) keeps its own.
        if (TDocumento* doc = indice.Buscar(static_cast<qint16>(item->TipoDTE()), item->Folio())) {
            bool nuevo = false;
            for (int k = antes; k < FDTE.Documentos().Count() && !nuevo; ++k)
                nuevo = FDTE.Documentos().GetDocumento(k) == doc;
            if (nuevo)
                doc->folio = &item->DTEFolio();
        } else if (cargaOk) {
            // A document that could not be read left the list: its own line below says so, nothing else.
            FDTE.asignarFolio(static_cast<qint16>(item->TipoDTE()), item->Folio(), &item->DTEFolio());
        }
        if (!cargaOk) {
            Corrida.SinCargar.insert(item);
            ManagedLog().Write(ltFail,
                               QStringLiteral("cargarDocumento %1 %2: %3").arg(item->TComp(), item->NComp(), error));
            // The line names the document at its head: a reason that names it again has its number taken out.
            resultado(
                *item,
                QStringLiteral("No se pudo leer el documento (%1)").arg(SinNumeroDelDocumento(error, item->NComp())));
        }
        if (!caminoConocido && FDTE.Documentos().Count() > 0) {
            // The first document's own type decides the envelope, and so the road, of the whole batch (the writer
            // keeps receipts and other documents apart). Never its folio authorisation, which it may lack: such a
            // document is left out by the writer with its reason, and the rest goes where its kind goes.
            esBoleta = EsBoletaDTE(FDTE.Documentos().GetDocumento(0)->cabecera.idDoc.tipoDTE);
            caminoConocido = true;
        }
        // The upload of DTEs needs the authority's session, which a module that never uploaded has not: it is asked
        // for now, while the envelope is read and signed, not once the envelope is done (no upload is under way yet:
        // this is the run's first envelope with a document).
        if (caminoConocido && !Corrida.SesionPedida) {
            Corrida.SesionPedida = true;
            if (!esBoleta && !Corrida.SoloGeneraXML && !FdmWScl)
                Sobre.SesionSII = std::async(std::launch::async, [this] { dmWScl(); });
        }
        {
            const TCronometroEtapa firma(&FTiempos, TEtapaEnvio::Firma);
            FDTE.AgregarAlSobre();
        }
        registrarFirmados(false);
    }
    Sobre.Siguiente = i;
    if (!cargaOk) {
        // The document that could not be read has its failure line already: this one is a detail.
        ManagedLog().Write(ltTech, QStringLiteral("Devolvio False cargarDocumento"));
        for (TComprobante* item : grupo)
            if (FDTE.Documentos().obtenerDocumento(static_cast<qint16>(item->TipoDTE()), item->Folio()))
                resultado(*item, QStringLiteral("No se envió: el lote no se pudo leer completo."));
        return;
    }

    // The receipt service's token does not depend on the envelope: it is asked while the envelope is written and
    // signed (and waited for, unused, when no envelope comes out).
    if (esBoleta && !Corrida.SoloGeneraXML)
        Sobre.Token = std::async(std::launch::async, [params = ParametrosBoletas()]() mutable {
            TTokenService servicio;
            servicio.ConfigService(&params);
            return servicio.ObtenerToken();
        });
    // Those signed so far go while the envelope is finished and signed.
    registrarFirmados(true);
    QString& path = Sobre.Path;
    {
        const TCronometroEtapa firma(&FTiempos, TEtapaEnvio::Firma);
        // The journal's records name the file by the digest of the bytes just written to it.
        const bool conDigest = !Corrida.SoloGeneraXML && FEnCurso;
        const QByteArray sobre = FDTE.TerminarSobre(path, conDigest ? &Sobre.Digest : nullptr);
        Sobre.Archivo = FDTE.TomarSobrePendiente();
        Sobre.HayEnvio = !sobre.isEmpty();
    }
    // The writer's document of each item (the first of its type and folio, as the collection's own search finds
    // it), looked up once: an envelope of invoices may be read with thousands of items behind it.
    std::vector<TDocumento*> docs = DocumentosDelGrupo(indice, grupo);
    // The documents that did not fit go back to the queue, for the next envelope.
    const QList<TDocumento*>& noCupieron = FDTE.XMLDTEAdapter().DocumentosQueNoCupieron();
    if (!noCupieron.isEmpty()) {
        const std::unordered_set<const TDocumento*> fuera(noCupieron.cbegin(), noCupieron.cend());
        size_t k = 0;
        while (k < grupo.size() && !(docs[k] && fuera.count(docs[k])))
            ++k;
        if (k > 0 && k < grupo.size()) {
            // Their filled documents go with them (the envelope is done with them: only those that went in are
            // looked at from here on).
            for (size_t j = k; j < grupo.size(); ++j) {
                TDocumento* doc = docs[j];
                if (doc && fuera.count(doc) && !Corrida.Devueltos.count(grupo[j]))
                    Corrida.Devueltos.emplace(grupo[j], std::make_unique<TDocumento>(std::move(*doc)));
            }
            i = indices[k];
            Sobre.Siguiente = i;
            grupo.resize(k);
            docs.resize(k);
        }
    }
    TomarEntregas(Corrida, Sobre, docs);
}

void TdmDTEcl::TomarEntregas(const TCorridaEnvio& Corrida, TSobre& Sobre, const std::vector<TDocumento*>& Docs)
{
    const TCronometroEtapa entregas(&FTiempos, TEtapaEnvio::Entregas);
    const std::vector<TComprobante*>& grupo = Sobre.Grupo;
    const QString& path = Sobre.Path;
    // Recorded before the envelope leaves (without a journal there is nothing to record).
    if (Sobre.HayEnvio && !Corrida.SoloGeneraXML && FEnCurso)
        Sobre.EnCurso = EnviosDelGrupo(grupo, Docs, path, Sobre.Digest);

    // What each item is handed back, taken now: the next envelope reuses the writer's collection.
    QHash<const TDocumento*, QString> motivos;
    for (const auto& r : FDTE.XMLDTEAdapter().DocumentosRechazados())
        motivos.insert(r.Documento, r.Error);  // the last reason given for it, as it was always taken
    Sobre.Entregas.reserve(grupo.size());
    // The bytes the write-back's hashes are worked out from: the same the items are given when the answer is in.
    struct THuellaDe {
        QByteArray TimbreCp1252, CompCp1252;
        QString Timbre, Comp;
    };
    const bool conHuellas = Sobre.HayEnvio && !Corrida.SoloGeneraXML && FEnCurso;
    std::vector<THuellaDe> huellas;
    for (size_t k = 0; k < grupo.size(); ++k) {
        TComprobante* item = grupo[k];
        const TDocumento* doc = Docs[k];
        if (!doc)
            continue;  // not loaded: its result line is already written
        TSobre::TEntrega e;
        e.Item = item;
        if (doc->xmlDTE.isEmpty()) {
            e.Motivo = motivos.value(doc, QStringLiteral("no se pudo timbrar o firmar"));
            Sobre.Entregas.push_back(std::move(e));
            continue;
        }
        e.Firmado = true;
        e.Timbre = doc->timbreElectronico;
        e.Exento = doc->cabecera.totales.mntExe;
        e.Gravado = doc->cabecera.totales.mntNeto;
        e.Iva = doc->cabecera.totales.iva;
        e.Total = doc->cabecera.totales.mntTotal;
        // Held until the write-back as bytes (half the memory of the texts) whenever they say the same.
        const QByteArray timbreCp1252 = EncodeCp1252(e.Timbre);
        if (DecodeCp1252(timbreCp1252) == e.Timbre) {
            e.TimbreCp1252 = timbreCp1252;
            e.Timbre.clear();
        }
        // The signed DTE stands in the envelope file: the write-back reads it from there, nothing of it stays in
        // memory for the rest of the batch.
        if (!path.isEmpty() && doc->desdeEnEnvio >= 0 && !doc->xmlDTECp1252.isEmpty()) {
            e.EnArchivo = true;
            e.Desde = doc->desdeEnEnvio;
            e.Largo = doc->xmlDTECp1252.size();
            e.Huella = HuellaTramo(doc->xmlDTECp1252);
        } else if (!doc->xmlDTECp1252.isEmpty()) {
            e.XmlCp1252 = doc->xmlDTECp1252;
        } else {
            e.Xml = doc->xmlDTE;
        }
        if (conHuellas) {
            huellas.resize(Sobre.Entregas.size() + 1);
            THuellaDe& h = huellas.back();
            h.TimbreCp1252 = e.TimbreCp1252;
            h.Timbre = e.Timbre;
            h.CompCp1252 = doc->xmlDTECp1252;
            if (h.CompCp1252.isEmpty())
                h.Comp = doc->xmlDTE;
        }
        Sobre.Entregas.push_back(std::move(e));
    }
    if (conHuellas && !huellas.empty()) {
        huellas.resize(Sobre.Entregas.size());
        Sobre.Huellas = std::async(std::launch::async, [huellas = std::move(huellas)] {
            std::vector<std::pair<QString, QString>> r(huellas.size());
            for (size_t k = 0; k < huellas.size(); ++k) {
                const THuellaDe& h = huellas[k];
                if (h.TimbreCp1252.isEmpty() && h.Timbre.isEmpty())
                    continue;  // not signed
                r[k] = {HuellaTexto(h.TimbreCp1252.isEmpty() ? h.Timbre.toUtf8() : Cp1252AUtf8(h.TimbreCp1252)),
                        HuellaTexto(h.CompCp1252.isEmpty() ? h.Comp.toUtf8() : Cp1252AUtf8(h.CompCp1252))};
            }
            return r;
        });
    }
}

void TdmDTEcl::Registrar(TSobre& Sobre)
{
    if (!FEnCurso || Sobre.EnCurso.empty()) {
        if (Sobre.RegistroSobre)
            Sobre.RegistroSobre->Descartar();
        return;
    }
    if (!Sobre.RegistroSobre)
        Sobre.RegistroSobre = FEnCurso->EmpezarSobre();
    std::future<void> confirmado;
    try {
        // What was handed over as it was signed stays; the rest is written now, then all is committed.
        confirmado = Sobre.RegistroSobre->Confirmar(Sobre.EnCurso);
    } catch (...) {
        std::promise<void> falla;
        falla.set_exception(std::current_exception());
        confirmado = falla.get_future();
    }
    // The journal holds what it needs: from here on only which documents they are is needed (to take the record
    // back).
    for (TEnvioEnCurso& e : Sobre.EnCurso) {
        e.XmlComp = QString();
        e.XmlTimbre = QString();
    }
    Sobre.Registro = std::async(std::launch::async, [this, confirmado = std::move(confirmado)]() mutable {
        const TCronometroEtapa registro(&FTiempos, TEtapaEnvio::Registro);
        confirmado.get();
    });
}

void TdmDTEcl::QuitarRegistro(TSobre* Sobre)
{
    if (!Sobre || !Sobre->Registro.valid())
        return;
    // Called while a failure is on its way up: nothing here may raise another.
    try {
        Sobre->Registro.get();
    } catch (const Exception& e) {
        // Not recorded: nothing to take back.
        ManagedLog().Write(ltError, QStringLiteral("TdmDTEcl.QuitarRegistro"), e);
        return;
    } catch (...) {
        return;
    }
    // Recorded, and it will not leave: its documents are not under way. Should this fail, the next run asks the
    // authority about them before sending them again.
    try {
        FEnCurso->Quitar(Sobre->EnCurso);
    } catch (const Exception& e) {
        ManagedLog().Write(ltError, QStringLiteral("TdmDTEcl.QuitarRegistro"), e);
    } catch (...) {
    }
}

void TdmDTEcl::Despachar(TSobre& Sobre)
{
    const TCronometroEtapa despacho(&FTiempos, TEtapaEnvio::Despacho);
    Sobre.Subida = std::async(std::launch::async, [this, &Sobre] { return Subir(Sobre); });
}

TdmDTEcl::TSubida TdmDTEcl::Subir(TSobre& Sobre)
{
    const TCronometroEtapa cronometro(&FTiempos, TEtapaEnvio::Subida);
    // Recorded before the envelope leaves, committed on the journal's own connection (its failure: nothing left).
    if (Sobre.Registro.valid())
        Sobre.Registro.get();
    TSubida r;
    bool peticionEnviada = false;
    try {
        r.Ok = Sobre.EsBoleta ? EnviarBoletasAlSII(Sobre.Path, r.TrackId, r.Error, peticionEnviada, &Sobre.Token)
                              : enviarDocumentosAlSII(Sobre.Path, r.TrackId, r.Error, &Sobre.SesionSII);
        // The DTE upload answers False only with the authority's own word that it did not take the file; the
        // receipt service's call tells whether its request left.
        r.SinRespuesta = (!r.Ok || !EsTrackIdValido(r.TrackId)) && Sobre.EsBoleta && peticionEnviada;
    } catch (const ETransporteSII& e) {
        if (!e.PeticionEnviada()) {
            // Nothing left: the run may try again (the envelope's file goes with the envelope).
            if (FEnCurso)
                FEnCurso->Quitar(Sobre.EnCurso);
            throw;
        }
        Sobre.Conservar();
        r.Ok = false;
        r.SinRespuesta = true;
        r.Error = e.Message();
    } catch (const Exception&) {
        // Failed before anything left (the file, the token).
        if (FEnCurso)
            FEnCurso->Quitar(Sobre.EnCurso);
        throw;
    }
    // The receipt service says whether its request left (not when its token or connection failed first); an
    // upload of DTEs that returns left and was answered.
    // The authority's refusal of the file is said by its STATUS, never as the answer's XML.
    if (!r.Ok && !r.SinRespuesta && TDTEResponesUpLoadClass::LeerRecepcion(r.Error).NoRecibido())
        r.Error = TextoRecepcionUpload(r.Error);
    if (!Sobre.EsBoleta || r.Ok || peticionEnviada)
        Sobre.Conservar();
    if ((!r.Ok || !EsTrackIdValido(r.TrackId)) && FEnCurso && !r.SinRespuesta)
        FEnCurso->Quitar(Sobre.EnCurso);
    // The records are in the journal; their texts are not needed here any more.
    std::vector<TEnvioEnCurso>().swap(Sobre.EnCurso);
    return r;
}

void TdmDTEcl::Cerrar(TCorridaEnvio& Corrida, TSobre& Sobre, const TSubida* Subida)
{
    const auto resultado = [&Sobre](const TComprobante& Item, const QString& Texto) {
        Sobre.Resultados.append(QStringLiteral("%1 %2: %3").arg(Item.TComp().trimmed(), Item.NComp().trimmed(), Texto));
    };
    // The envelope's result lines go to the run's list in the envelopes' order, whatever happens next.
    struct TAlCerrar {
        QStringList& Lineas;
        ~TAlCerrar() { ListaResultados().append(Lineas); }
    } alCerrar{Sobre.Resultados};
    std::optional<TCronometroEtapa> cierre(std::in_place, &FTiempos, TEtapaEnvio::Cierre);
    if (!Sobre.CargaOk) {
        Corrida.Resultado = false;
        return;
    }
    bool subido = false;
    if (Subida) {
        if (!Subida->Ok || !EsTrackIdValido(Subida->TrackId)) {
            ManagedLog().Write(ltFail,
                               QStringLiteral("El resultado de EnviarDocumentosAlSII dio falso: ") + Subida->Error);
            Corrida.Error = Subida->Error;
            Corrida.Resultado = false;
            for (TComprobante* item : Sobre.Grupo)
                resultado(*item, Subida->SinRespuesta
                                     ? QStringLiteral("Envío en curso sin confirmación del SII (%1); se consultará su "
                                                      "estado en la próxima ejecución.")
                                           .arg(Subida->Error)
                                     : QStringLiteral("No se envió al SII (%1)").arg(Subida->Error));
            return;
        }
        subido = true;
        Corrida.AlgunoSubido = true;
    }

    // The hashes of the texts handed back, when they were worked out (otherwise the write-back works them out).
    std::vector<std::pair<QString, QString>> huellas;
    if (Sobre.Huellas.valid()) {
        try {
            huellas = Sobre.Huellas.get();
        } catch (const Exception& e) {
            ManagedLog().Write(ltError, QStringLiteral("TdmDTEcl.Cerrar"), e);
        }
    }
    // Not uploaded (only the XML asked for): its items may be handed its file.
    if (!Subida)
        Sobre.Conservar();
    // Handing back: only what went into this envelope.
    for (size_t k = 0; k < Sobre.Entregas.size(); ++k) {
        TSobre::TEntrega& e = Sobre.Entregas[k];
        TComprobante* item = e.Item;
        if (!e.Firmado) {
            resultado(*item, QStringLiteral("No se incluyó en el envío (%1)").arg(e.Motivo));
            continue;
        }
        if (!e.TimbreCp1252.isEmpty())
            item->SetXmlTimbreCp1252(e.TimbreCp1252);
        else
            item->SetXmlTimbre(e.Timbre);
        if (e.EnArchivo)
            item->SetXmlCompEnArchivo(Sobre.Path, e.Desde, e.Largo, e.Huella);
        else if (!e.XmlCp1252.isEmpty())
            item->SetXmlCompCp1252(e.XmlCp1252);
        else
            item->SetXmlComp(e.Xml);
        item->SetMontoExento(e.Exento);
        item->SetMontoGravado(e.Gravado);
        item->SetMontoIVA(e.Iva);
        item->SetMontoTotal(e.Total);
        if (k < huellas.size() && !huellas[k].first.isEmpty())
            item->SetHuellasUtf8(huellas[k].first, huellas[k].second);
        if (auto* sii = dynamic_cast<TCompSII*>(item))
            sii->SetDatosEnvio(true);
        if (subido && Sobre.HayEnvio)
            item->SetNroEnvSII(Subida->TrackId);
    }
    std::vector<TSobre::TEntrega>().swap(Sobre.Entregas);
    cierre.reset();
    // The uploaded envelope is written back now, on a thread of its own, while the next one is uploaded and the one
    // after it is read and signed.
    if (subido && Corrida.Lista.EscrituraPorEnvio()) {
        ListaResultados().append(Sobre.Resultados);
        Sobre.Resultados.clear();
        EsperarEscritura(Corrida);
        const TCronometroEtapa despacho(&FTiempos, TEtapaEnvio::Despacho);
        Corrida.Escritura =
            Corrida.HiloEscritura.Encolar([this, &Lista = Corrida.Lista, Grupo = std::move(Sobre.Grupo)] {
                const std::lock_guard<std::mutex> conexion(FConexionLote);
                const TCronometroEtapa escritura(&FTiempos, TEtapaEnvio::EscrituraBD);
                Lista.EscribirEnvio(Grupo);
            });
    }
    // The heap is not trimmed between envelopes: each trim gave back pages the next envelope's threads took again at
    // once (a page fault each, an address-space change seen by every core), and the freed memory is what the next
    // envelope reuses.
}

void TdmDTEcl::EsperarEscritura(TCorridaEnvio& Corrida)
{
    if (!Corrida.Escritura.valid())
        return;
    try {
        const TCronometroEtapa espera(&FTiempos, TEtapaEnvio::EsperaEscritura);
        Corrida.Escritura.get();
    } catch (...) {
        throw TFallaEscritura{std::current_exception()};
    }
}

bool TdmDTEcl::LecturaUsaConexionDelLote(bool LeidaAntes) const
{
    return FCarga || !LeidaAntes || !ADOQParametros.Active() || !ADOQArticuloCliente.Active();
}

void TdmDTEcl::VerificarVigenciaCertificado()
{
    crypto::Credencial credencial;
    try {
        credencial = crypto::Credencial::DesdeArchivoRecordado(FSistema.certFileName, FSistema.certPassword);
    } catch (const Exception&) {
        return;  // a certificate that does not open is each document's signature failure, with its own message
    }
    const QDateTime desde = credencial.ValidoDesde();
    const QDateTime hasta = credencial.ValidoHasta();
    const QDateTime firma = ToQDateTime(Now());
    if (!desde.isValid() || !hasta.isValid() || !firma.isValid() || (firma >= desde && firma <= hasta))
        return;
    // The signing date by its day: every run of the day that meets the certificate says the same failure in the same
    // words (one failure line), while its validity is said to the minute.
    const QString formato = QStringLiteral("dd/MM/yyyy HH:mm");
    throw Exception(QStringLiteral("El certificado de firma no está vigente en la fecha de firma (%1): es válido desde "
                                   "%2 hasta %3. No se firma ni se envía ningún documento.")
                        .arg(firma.toString(QStringLiteral("dd/MM/yyyy")), desde.toLocalTime().toString(formato),
                             hasta.toLocalTime().toString(formato)));
}

TServiceParams TdmDTEcl::ParametrosBoletas() const
{
    TServiceParams params;
    params.EtapaProduccion = FSistema.ambienteProduccion;
    params.CertificateFileName = FSistema.certFileName;
    params.CertificatePassword = FSistema.certPassword;
    params.RutSender = FSistema.RutEnvia;
    params.RutCompany = FSistema.RutCompany;
    return params;
}

std::unique_ptr<TServiceGetStatusResponse> TdmDTEcl::EstadoBoletaPorDocumento(TCompSII& Item) const
{
    TServiceParams params = ParametrosBoletas();
    params.TDocDTE = Item.TDocDte();
    params.Folio = QString::number(Item.Folio());
    params.RutReceptor = Item.RutReceptor();
    params.Monto = Monto(Item.MontoTotal());
    params.FechaEmision = FormatDateTime(QStringLiteral("dd-mm-yyyy"), Item.FechaEmis());
    TGetStatusService servicio;
    servicio.ConfigService(&params);
    return servicio.GetStatus();
}

bool TdmDTEcl::CargarDocumentoPropio(TComprobante& Item, QString& Error)
{
    if (!Conexion())
        throw Exception(QStringLiteral("El módulo de envío no tiene conexión a la base de datos."));
    const bool certificacion = !FSistema.ambienteProduccion;
    try {
        if (EsComprobanteVentas(Item.TDocDte())) {
            if (!abrirTablasFiltradasVentas(Item.TComp(), Item.NComp(), Error))
                return false;
            TDataSet& referencias = EsBoletaDTE(Item.TipoDTE()) ? static_cast<TDataSet&>(ADOQReferenciasBoleta)
                                                                : static_cast<TDataSet&>(ADOQCompRelacionados);
            return FDTE.cargarDocumentoVentas(ADOQParametros, ADOQCabeceraFacturas, ADOQDetalle, ADOQArticuloCliente,
                                              ADOQPagos, ADOQImpuestos, referencias, certificacion);
        }
        if (!abrirTablasFiltradasDespachos(Item.TComp(), Item.NComp(), Error))
            return false;
        return FDTE.cargarDocumentoDespachos(ADOQParametros, ADOQCabeceraRemito, ADOQDetalleRemitos,
                                             ADOQCompRelacDespacho, certificacion);
    } catch (const Exception& e) {
        Error = e.Message();
        return false;
    }
}

int TdmDTEcl::LectoresAnticipados() { return qBound(1, QThread::idealThreadCount(), MaxLectoresAnticipados); }

bool TdmDTEcl::CargarDocumentoLeido(TComprobante& Item, TLecturaAnticipada::TLeido& Leido, QString& Error)
{
    const bool certificacion = !FSistema.ambienteProduccion;
    // Filled (or failed to fill) by the reader as the adapter fills the writer's collection.
    if (Leido.Adaptado)
        FDTE.Documentos().AmbienteCertificacion = certificacion;
    if (Leido.Falla)
        std::rethrow_exception(Leido.Falla);
    if (!Leido.Ok) {
        Error = Leido.Error;
        return false;
    }
    if (Leido.Lleno) {
        TDocumentos& docs = FDTE.Documentos();
        for (std::unique_ptr<TDocumento>& d : Leido.Documentos)
            *docs.AddDocumento() = std::move(*d);
        Leido.Documentos.clear();
        return true;
    }
    TdmDTEclConsultas& q = *Leido.Consultas;
    try {
        if (TLecturaAnticipada::EsVentas(Item)) {
            // The customers' article codes and the issuer's parameters are the module's, read once.
            if (!ADOQArticuloCliente.Active())
                ADOQArticuloCliente.Open();
            TDataSet& referencias = EsBoletaDTE(Item.TipoDTE()) ? static_cast<TDataSet&>(q.ADOQReferenciasBoleta)
                                                                : static_cast<TDataSet&>(q.ADOQCompRelacionados);
            return FDTE.cargarDocumentoVentas(ADOQParametros, q.ADOQCabeceraFacturas, q.ADOQDetalle,
                                              ADOQArticuloCliente, q.ADOQPagos, q.ADOQImpuestos, referencias,
                                              certificacion);
        }
        return FDTE.cargarDocumentoDespachos(ADOQParametros, q.ADOQCabeceraRemito, q.ADOQDetalleRemitos,
                                             q.ADOQCompRelacDespacho, certificacion);
    } catch (const Exception& e) {
        Error = e.Message();
        return false;
    }
}

bool TdmDTEcl::enviarDocumentosAlSII(const QString& Path, QString& TrackId, QString& Error, std::future<void>* Sesion)
{
    ManagedLog().Write(ltStart, QStringLiteral("TdmDTEcl.enviarDocumentosAlSII"));
    bool ok = false;
    try {
        // The session asked for while the envelope was signed: its failure is raised as its own would be here.
        if (Sesion && Sesion->valid())
            Sesion->get();
        ok = dmWScl().uploadDTE(FSistema.RutEnvia, FSistema.RutCompany, Path, TrackId, Error);
        // The authority's refusal of the file by its STATUS's words; its answer whole is a detail line already.
        if (!ok) {
            const QString texto =
                TDTEResponesUpLoadClass::LeerRecepcion(Error).NoRecibido() ? TextoRecepcionUpload(Error) : Error;
            ManagedLog().Write(ltError, QStringLiteral("dmWScl.uploadDTE: ") + texto);
            // The envelope's result says it again in these words.
            RegistrarOtraRedaccion(QStringLiteral("dmWScl.uploadDTE: ") + texto, texto);
        }
    } catch (const ESocketErrorSII& e) {
        ManagedLog().Write(ltError, QStringLiteral("enviarDocumentosAlSII"), e);
        // The same failure in the send road's words: the steps above it log it as a detail.
        const QString texto = TextoErrorConexion(e.Causa());
        RegistrarOtraRedaccion(e.Message(), texto);
        throw ESocketErrorSII(texto, e.Causa(), e.PeticionEnviada());
    } catch (const Exception& e) {
        ManagedLog().Write(ltError, QStringLiteral("enviarDocumentosAlSII"), e);
        throw;
    }
    ManagedLog().Write(ltDown, QStringLiteral("TdmDTEcl.enviarDocumentosAlSII"));
    return ok;
}

bool TdmDTEcl::EnviarBoletasAlSII(const QString& Path, QString& TrackId, QString& Error)
{
    bool enviada = true;
    return EnviarBoletasAlSII(Path, TrackId, Error, enviada);
}

std::vector<TEnvioEnCurso> TdmDTEcl::EnviosDelGrupo(const std::vector<TComprobante*>& Grupo,
                                                    const std::vector<TDocumento*>& Documentos, const QString& Archivo,
                                                    const QString& Digest)
{
    std::vector<TEnvioEnCurso> r;
    r.reserve(Grupo.size());
    for (size_t k = 0; k < Grupo.size() && k < Documentos.size(); ++k) {
        const TComprobante* item = Grupo[k];
        const TDocumento* doc = Documentos[k];
        if (!doc || doc->xmlDTE.isEmpty())
            continue;  // not in the envelope
        TEnvioEnCurso e = EnvioEnCursoDe(*item, *doc);
        e.Archivo = Archivo;
        e.Digest = Digest;
        r.push_back(std::move(e));
    }
    return r;
}

TResultadoEnCurso TdmDTEcl::ConsultarEnvioEnCurso(TCompSII& Item)
{
    ManagedLog().Write(ltStart, QStringLiteral("TdmDTEcl.ConsultarEnvioEnCurso"));
    QString xml, estado, codigo;
    QStringList motivos;
    bool ok = false;
    if (EsBoletaDTE(Item.TipoDTE())) {
        try {
            const std::unique_ptr<TServiceGetStatusResponse> r = EstadoBoletaPorDocumento(Item);
            if (r->Succeded) {
                codigo = r->Codigo;
                estado = MapearEstadoConsultaDTE(codigo);
                xml = r->GetXMLResponse();
                if (EstadoDEDesdeTexto(estado) == TEstadoDE::Rechazado)
                    motivos.append(r->Descripcion);
                ok = true;
            } else {
                ManagedLog().Write(ltError, QStringLiteral("ConsultarEnvioEnCurso ") + r->ErrorMessage);
            }
        } catch (const Exception& e) {
            ManagedLog().Write(ltError, QStringLiteral("ConsultarEnvioEnCurso"), e);
        }
    } else {
        ok = ConsultarEstadoDocumento(Item, xml, motivos, estado);
        if (ok) {
            try {
                codigo = TDTEConsultaEstado_XMLReader::ReadXMLFromString(xml)->Estado;
            } catch (const Exception& e) {
                ManagedLog().Write(ltError, QStringLiteral("ConsultarEnvioEnCurso"), e);
                ok = false;
            }
        }
    }
    TResultadoEnCurso resultado = TResultadoEnCurso::SinRespuesta;
    if (ok && codigo == QLatin1String("FAU")) {
        resultado = TResultadoEnCurso::NoRecibido;
    } else if (ok) {
        const TEstadoDE e = EstadoDEDesdeTexto(estado);
        // Only a final answer settles it; "no change yet" waits for a later run.
        if (EsAceptadoDE(e) || e == TEstadoDE::Rechazado) {
            Item.SetEstadoDe(estado);
            Item.SetXmlResSII(xml);
            Item.SetMotivoRechSII(TextoDelimitado(motivos));
            resultado = TResultadoEnCurso::Conocido;
        }
    }
    ManagedLog().Write(ltAudit, QStringLiteral("Envío en curso %1 %2: código \"%3\", estado \"%4\"")
                                    .arg(Item.TComp(), Item.NComp(), codigo, estado));
    ManagedLog().Write(ltDown, QStringLiteral("TdmDTEcl.ConsultarEnvioEnCurso"));
    return resultado;
}

bool TdmDTEcl::RecuperarEnvioEnCurso(TComprobante& Item, TEnviosEnCurso& Diario, QStringList& Resultados)
{
    const std::optional<TEnvioEnCurso> registro = Diario.Buscar(Item.TComp(), Item.NComp());
    if (!registro)
        return true;
    auto* sii = dynamic_cast<TCompSII*>(&Item);
    const QString documento = Item.TComp() + QLatin1Char(' ') + Item.NComp();
    if (!sii || registro->Corrida == Diario.Corrida()) {
        // Its upload of this very run got no answer: the authority may still be taking it in.
        Resultados.append(documento +
                          QStringLiteral(" - Envío en curso sin confirmación del SII; se consultará su estado "
                                         "en la próxima ejecución."));
        return false;
    }
    sii->SetFechaEmis(registro->FechaEmis);
    sii->SetRutReceptor(registro->RutReceptor);
    sii->SetMontoExento(registro->MontoExento);
    sii->SetMontoGravado(registro->MontoGravado);
    sii->SetMontoIVA(registro->MontoIVA);
    sii->SetMontoTotal(registro->MontoTotal);
    switch (ConsultarEnvioEnCurso(*sii)) {
    case TResultadoEnCurso::NoRecibido: {
        // "Not received" is proof only once the authority's processing window has passed since the upload left:
        // until then it may still be taking it in (an upload held by the authority, a document query that lags).
        const int ventana = ConfigOvln().VentanaProcesoSIIEfectiva();
        if (!VentanaProcesoCumplida(registro->FechaReg, Now(), ventana)) {
            ManagedLog().Write(ltAudit,
                               QStringLiteral("Envío en curso aún no registrado por el SII, dentro de su plazo "
                                              "de proceso (%1 min): %2")
                                   .arg(ventana)
                                   .arg(documento));
            Resultados.append(documento + QStringLiteral(" - Envío en curso aún no registrado por el SII; se "
                                                         "consultará de nuevo en la próxima ejecución."));
            return false;
        }
        // The authority never took it: it goes out again with this run.
        ManagedLog().Write(ltAudit,
                           QStringLiteral("Envío en curso no recibido por el SII, se envía de nuevo: ") + documento);
        Diario.Quitar({*registro});
        sii->SetReenviadoSinConfirmar(true);
        return true;
    }
    case TResultadoEnCurso::Conocido: {
        // The authority has it: its signed DTE and amounts are stored as sent, then the authority's state, and the
        // record goes, all inside this run's transaction.
        const QString estado = sii->EstadoDe();
        sii->SetXmlTimbre(registro->XmlTimbre);
        sii->SetXmlComp(registro->XmlComp);
        sii->SetNroEnvSII(QString());
        sii->SetDatosEnvio(true);
        sii->ActualizarEstado(TextoEstadoDE(TEstadoDE::Enviado), false);
        sii->ActualizarEstado(estado, false);
        TEnviosEnCurso::QuitarEn(Item.Conexion(), Item.TComp(), Item.NComp());
        Resultados.append(documento + QStringLiteral(" - Ya recibido por el SII. Estado: ") +
                          DescripcionEstadoDE(estado));
        return false;
    }
    case TResultadoEnCurso::SinRespuesta:
        break;
    }
    Resultados.append(documento + QStringLiteral(" - Envío en curso sin respuesta del SII; no se envía de "
                                                 "nuevo hasta conocer su estado."));
    return false;
}

bool TdmDTEcl::EnviarBoletasAlSII(const QString& Path, QString& TrackId, QString& Error, bool& PeticionEnviada,
                                  std::future<TTokenBoleta>* Token)
{
    ManagedLog().Write(ltStart, QStringLiteral("TdmDTEcl.EnviarBoletasAlSII"));
    TServiceParams params = ParametrosBoletas();
    TSendService servicio;
    servicio.ConfigService(&params);
    const std::unique_ptr<TServiceSendResponse> r =
        Token && Token->valid() ? servicio.SendBoleta(Path, Token->get()) : servicio.SendBoleta(Path);
    TrackId = r->TrackID > 0 ? QString::number(r->TrackID) : QString();
    Error = r->ErrorMessage;
    PeticionEnviada = r->PeticionEnviada;
    if (!r->Succeded) {
        ManagedLog().Write(ltError, QStringLiteral("TdmDTEcl.EnviarBoletasAlSII: ") + Error);
        // The envelope's result says it again in these words.
        RegistrarOtraRedaccion(QStringLiteral("TdmDTEcl.EnviarBoletasAlSII: ") + Error, Error);
    }
    ManagedLog().Write(ltDown, QStringLiteral("TdmDTEcl.EnviarBoletasAlSII"));
    return r->Succeded;
}

bool TdmDTEcl::ConsultarEstadoDocumento(TCompSII& Item, QString& xmlResponse, QStringList& motivoRechazo,
                                        QString& estado)
{
    FFallaConsulta.clear();
    try {
        const bool ok = dmWScl().consultarEstadoDTE(FSistema.RutEnvia, FSistema.RutCompany, Item.RutReceptor(),
                                                    Item.TDocDte(), QString::number(Item.Folio()),
                                                    FormatDateTime(QStringLiteral("ddmmyyyy"), Item.FechaEmis()),
                                                    Monto(Item.MontoTotal()), xmlResponse, estado, motivoRechazo);
        if (!ok)
            FFallaConsulta = dmWScl().FallaConsulta();
        return ok;
    } catch (const Exception& e) {
        ManagedLog().Write(ltError, QStringLiteral("consultarEstadoDTE"), e);
        FFallaConsulta = e.Message().simplified();
        motivoRechazo.clear();
        estado.clear();
        return false;
    }
}

bool TdmDTEcl::consultarDTEsTrackIds(TComprobantes& CompSII)
{
    ManagedLog().Write(ltStart, QStringLiteral("TdmDTEcl.consultarDTEsTrackIds"));
    const std::vector<TComprobante*> items = CompSII.Comprobantes();
    FEstadosEnvio.clear();
    FEstadosEnvioDTE.clear();
    FEnviosSinEstado.clear();
    int exitosas = 0;
    try {
        const int n = static_cast<int>(items.size());
        for (int i = 0; i < n; ++i) {
            ManagedLog().Write(ltAudit, QStringLiteral("Consultar estado DTE, documento %1 de %2").arg(i + 1).arg(n));
            auto* item = dynamic_cast<TCompSII*>(items[static_cast<size_t>(i)]);
            if (!item)
                continue;
            const bool boleta = EsBoletaDTE(item->TipoDTE());
            QString xml, estado;
            QStringList motivos;
            auto consultar = [&] {
                xml.clear();
                estado.clear();
                motivos.clear();
                return boleta ? ConsultarEstadoBoleta(*item, xml, motivos, estado)
                              : ConsultarEstadoDocumento(*item, xml, motivos, estado);
            };
            bool ok = consultar();
            for (int reintento = 1; !ok && reintento <= ReintentosConsulta; ++reintento) {
                Esperar(EsperaReintentoMs);
                ManagedLog().Write(ltAudit, QStringLiteral("ConsultarEstadoDte, Reintento nº: %1").arg(reintento));
                ok = consultar();
            }
            item->SetConsultaFallida(!ok);
            if (ok && !boleta) {
                item->SetEnvioRepetido(false);
                if (EsAceptadoDE(EstadoDEDesdeTexto(estado)))
                    MarcarCopiaRepetida(*item);
            }
            if (ok) {
                ++exitosas;
                item->SetEstadoDe(estado);
                item->SetXmlResSII(xml);
                item->SetMotivoRechSII(TextoDelimitado(motivos));
            } else {
                ManagedLog().Write(ltError, QStringLiteral("consultarDTEsTrackIds"));
                Resultado(*item, LineaConsultaSinRespuesta(FFallaConsulta));
            }
            if (!ok || !EsAceptadoDE(EstadoDEDesdeTexto(estado)))
                ManagedLog().Write(ltAudit,
                                   QStringLiteral("Comprobante no aceptado: ") + item->TComp() + item->NComp());
        }
    } catch (const Exception& e) {
        ManagedLog().Write(ltError, QStringLiteral("consultarDTEsTrackIds"), e);
        throw;
    }
    ManagedLog().Write(ltDown, QStringLiteral("TdmDTEcl.consultarDTEsTrackIds"));
    return items.empty() || exitosas > 0;
}

namespace {

// The state an upload's state answer gives in its header (EPR, RPT...), upper case.
QString EstadoDeEnvio(const xml::Document& Doc)
{
    return Doc.Root()
        .FirstDescendant(QStringLiteral("RESP_HDR"))
        .FirstChild(QStringLiteral("ESTADO"))
        .Text()
        .trimmed()
        .toUpper();
}

}  // namespace

bool EnvioSinAceptadosDelTipo(const QString& XmlEstadoEnvio, int TipoDte)
{
    try {
        const xml::Document doc = xml::Document::Parse(XmlEstadoEnvio.toUtf8());
        const QString estado = EstadoDeEnvio(doc);
        if (estado == QLatin1String("RPT"))
            return true;
        if (estado != QLatin1String("EPR"))
            return false;
        // The body lists, per type, TIPO_DOCTO followed by its counts.
        const xml::Element cuerpo = doc.Root().FirstDescendant(QStringLiteral("RESP_BODY"));
        bool delTipo = false;
        qint64 informados = 0, aceptados = 0, reparos = 0;
        for (xml::Element e = cuerpo.FirstChild(); e; e = e.NextSibling()) {
            const QString nombre = e.Name();
            const QString valor = e.Text().trimmed();
            if (nombre == QLatin1String("TIPO_DOCTO"))
                delTipo = valor == QString::number(TipoDte);
            else if (!delTipo)
                continue;
            else if (nombre == QLatin1String("INFORMADOS"))
                informados += valor.toLongLong();
            else if (nombre == QLatin1String("ACEPTADOS"))
                aceptados += valor.toLongLong();
            else if (nombre == QLatin1String("REPAROS"))
                reparos += valor.toLongLong();
        }
        return informados > 0 && aceptados == 0 && reparos == 0;
    } catch (const Exception&) {
        return false;
    }
}

bool EnvioRechazoDocumento(const QString& XmlEstadoEnvio, int TipoDte, qint64 Folio)
{
    try {
        const xml::Document doc = xml::Document::Parse(XmlEstadoEnvio.toUtf8());
        const QString estado = EstadoDeEnvio(doc);
        if (estado == QLatin1String("EPR")) {
            // The documents the envelope refused or repaired, where the answer lists them: those of the type tell.
            const xml::Element cuerpo = doc.Root().FirstDescendant(QStringLiteral("RESP_BODY"));
            bool listaDelTipo = false;
            for (xml::Element e = cuerpo.FirstChild(QStringLiteral("DETALLE_REP_RECH")); e;
                 e = e.NextSibling(QStringLiteral("DETALLE_REP_RECH"))) {
                if (e.FirstChild(QStringLiteral("TIPO_DOCTO")).Text().trimmed() != QString::number(TipoDte))
                    continue;
                listaDelTipo = true;
                if (e.FirstChild(QStringLiteral("FOLIO")).Text().trimmed() == QString::number(Folio))
                    return e.FirstChild(QStringLiteral("ESTADO")).Text().trimmed().toUpper() != QLatin1String("RPR");
            }
            if (listaDelTipo)
                return false;
        }
    } catch (const Exception&) {
        return false;
    }
    return EnvioSinAceptadosDelTipo(XmlEstadoEnvio, TipoDte);
}

int TdmDTEcl::SaldarCopiasRepetidas(TComprobantes& CompSII)
{
    int saldadas = 0;
    FEstadosEnvioDTE.clear();
    FEnviosSinEstado.clear();
    for (TComprobante* c : CompSII.Comprobantes()) {
        auto* item = dynamic_cast<TCompSII*>(c);
        if (!item || !item->ReenviadoSinConfirmar())
            continue;
        item->SetReenviadoSinConfirmar(false);
        if (EsBoletaDTE(item->TipoDTE()) || EstadoDEDesdeTexto(item->EstadoDe()) != TEstadoDE::Enviado ||
            !EsTrackIdValido(item->NroEnvSII().trimmed()))
            continue;
        QString xml, estado;
        QStringList motivos;
        if (!ConsultarEstadoDocumento(*item, xml, motivos, estado) || !EsAceptadoDE(EstadoDEDesdeTexto(estado)))
            continue;
        item->SetEnvioRepetido(false);
        MarcarCopiaRepetida(*item);
        if (!item->EnvioRepetido())
            continue;
        item->SetConsultaFallida(false);
        item->SetEstadoDe(estado);
        item->SetXmlResSII(xml);
        item->SetMotivoRechSII(TextoDelimitado(motivos));
        item->Recibir();
        ++saldadas;
    }
    return saldadas;
}

void TdmDTEcl::MarcarCopiaRepetida(TCompSII& Item)
{
    const QString track = Item.NroEnvSII().trimmed();
    if (!EsTrackIdValido(track))
        return;
    auto it = FEstadosEnvioDTE.find(track);
    if (it == FEstadosEnvioDTE.end()) {
        QString xml, estado;
        QStringList motivos;
        try {
            if (!consultarTrackId(track, xml, estado, motivos))
                xml.clear();
        } catch (const Exception& e) {
            ManagedLog().Write(ltError, QStringLiteral("MarcarCopiaRepetida"), e);
            xml.clear();
        }
        // An answer that did not come is not kept: a later item of the same envelope asks again. What came instead
        // (a gateway's page, an error status) is named once for the envelope; the document keeps the state the
        // authority gave it.
        if (xml.isEmpty()) {
            if (!FEnviosSinEstado.contains(track)) {
                FEnviosSinEstado.insert(track);
                QString falla = dmWScl().FallaConsulta().simplified();
                while (falla.endsWith(u'.'))
                    falla.chop(1);
                Resultado(Item, QStringLiteral("No se pudo consultar en el SII el estado de su envío %1%2; el estado "
                                               "del documento es el que el SII le dio.")
                                    .arg(track, falla.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(falla)));
            }
            return;
        }
        it = FEstadosEnvioDTE.insert(track, xml);
    }
    if (!EnvioRechazoDocumento(*it, Item.TipoDTE(), qint64(Item.Folio())))
        return;
    Item.SetEnvioRepetido(true);
    ManagedLog().Write(ltAudit, QStringLiteral("Envío %1: %2 %3 rechazado por repetido, ya recibido por el SII en otro "
                                               "envío")
                                    .arg(track, Item.TComp(), Item.NComp()));
}

bool TdmDTEcl::ConsultarEstadoEnvioBoleta(const QString& TrackId, QString& Texto, const TCompSII* Item, bool* Repetido)
{
    const auto repetido = [Item](const TEstadoEnvioBoleta& e) {
        return e.Repetido || (Item && e.DocumentosRepetidos.contains({Item->TipoDTE(), qint64(Item->Folio())}));
    };
    if (Repetido)
        *Repetido = false;
    if (const auto it = FEstadosEnvio.constFind(TrackId); it != FEstadosEnvio.constEnd()) {
        Texto = it->Texto;
        if (Repetido)
            *Repetido = repetido(*it);
        return it->Recibido;
    }
    TServiceParams params = ParametrosBoletas();
    params.TrackID = TrackId;
    TGetSendStatusService servicio;
    servicio.ConfigService(&params);
    const std::unique_ptr<TServiceGetSendStatusResponse> r = servicio.GetSendStatus();
    if (!r->Succeded) {
        // The document state is asked anyway.
        Texto = r->ErrorMessage;
        return true;
    }
    Texto = r->DescripcionEstado;
    TEstadoEnvioBoleta e{Texto, r->EnvioRecibido, r->Estado.trimmed().toUpper() == QLatin1String("RPT"), {}};
    for (const TServiceGetSendStatusResponse::TDetalle& d : r->Detalle)
        if (d.Estado == QLatin1String("RPT"))
            e.DocumentosRepetidos.insert({d.Tipo, d.Folio});
    if (Repetido)
        *Repetido = repetido(e);
    FEstadosEnvio.insert(TrackId, e);
    return r->EnvioRecibido;
}

bool TdmDTEcl::ConsultarEstadoBoleta(TCompSII& Item, QString& xmlResponse, QStringList& motivoRechazo, QString& estado)
{
    ManagedLog().Write(ltStart, QStringLiteral("TdmDTEcl.ConsultarEstadoBoleta"));
    FFallaConsulta.clear();
    bool resultado = false;
    try {
        QString texto;
        bool repetido = false;
        Item.SetEnvioRepetido(false);
        const bool recibido = ConsultarEstadoEnvioBoleta(Item.NroEnvSII(), texto, &Item, &repetido);
        // An upload that refused the receipt as a repeat says nothing of the receipt itself: the authority may hold
        // it from another upload (one whose answer was lost), whose state is then the receipt's.
        std::unique_ptr<TServiceGetStatusResponse> copia;
        if (repetido) {
            copia = EstadoBoletaPorDocumento(Item);
            if (!copia->Succeded || !EsAceptadoDE(EstadoDEDesdeTexto(MapearEstadoConsultaDTE(copia->Codigo))))
                copia.reset();
        }
        if (copia) {
            estado = MapearEstadoConsultaDTE(copia->Codigo);
            xmlResponse = copia->GetXMLResponse();
            Item.SetEnvioRepetido(true);
            ManagedLog().Write(ltAudit, QStringLiteral("Envío %1: %2 %3 rechazado por repetido, ya recibido por el SII "
                                                       "en otro envío; estado \"%4\"")
                                            .arg(Item.NroEnvSII(), Item.TComp(), Item.NComp(), estado));
            resultado = true;
        } else if (!recibido) {
            estado = TextoEstadoDE(TEstadoDE::Rechazado);
            motivoRechazo.append(texto);
            resultado = true;
        } else {
            const std::unique_ptr<TServiceGetStatusResponse> r = EstadoBoletaPorDocumento(Item);
            if (!r->Succeded) {
                // No answer is not a rejection: the query failed and is tried again.
                ManagedLog().Write(ltError, QStringLiteral("ConsultarEstadoBoleta ") + r->ErrorMessage);
                FFallaConsulta = r->ErrorMessage.simplified();
                motivoRechazo.clear();
                estado.clear();
                resultado = false;
            } else {
                estado = MapearEstadoConsultaDTE(r->Codigo);
                xmlResponse = r->GetXMLResponse();
                if (estado.isEmpty()) {
                    // No state the authority defines: no answer, the document keeps its state.
                    ManagedLog().Write(ltError, QStringLiteral("ConsultarEstadoBoleta: la respuesta del SII no trae un "
                                                               "estado reconocible (\"%1\")")
                                                    .arg(r->Codigo));
                    FFallaConsulta =
                        QStringLiteral("la respuesta del SII no trae un estado reconocible (\"%1\")").arg(r->Codigo);
                    motivoRechazo.clear();
                    resultado = false;
                } else {
                    if (EstadoDEDesdeTexto(estado) == TEstadoDE::Rechazado)
                        motivoRechazo.append(r->Descripcion);
                    resultado = true;
                }
            }
        }
    } catch (const Exception& e) {
        ManagedLog().Write(ltError, QStringLiteral("ConsultarEstadoBoleta"), e);
        FFallaConsulta = e.Message().simplified();
        motivoRechazo.clear();
        estado.clear();
        resultado = false;
    }
    ManagedLog().Write(ltDown, QStringLiteral("TdmDTEcl.ConsultarEstadoBoleta"));
    return resultado;
}

bool TdmDTEcl::consultarTrackId(const QString& trackId, QString& xmlResponse, QString& estado,
                                QStringList& motivoRechazo)
{
    try {
        const bool ok = dmWScl().consultarEnvio(trackId, FSistema.RutCompany, xmlResponse, estado, motivoRechazo);
        // A query without an answer says why where its caller reads the reason (a book's line).
        if (!ok && motivoRechazo.isEmpty() && !dmWScl().FallaConsulta().isEmpty())
            motivoRechazo << QStringLiteral("No se obtuvo respuesta del SII: %1.").arg(dmWScl().FallaConsulta());
        return ok;
    } catch (const Exception& e) {
        estado = QStringLiteral("Fallo en la consulta del TrackId(") + e.Message() + u')';
        throw;
    }
}

bool TdmDTEcl::enviarLibroAlSII(const QString& Path, QString& TrackId, QString& ErrorMsg)
{
    return enviarDocumentosAlSII(Path, TrackId, ErrorMsg);
}

bool TdmDTEcl::generarXMLEnvioCliente(TComprobantes& CompSII)
{
    try {
        for (TComprobante* item : CompSII.Comprobantes()) {
            const QString copia = FDTE.XMLDTEAdapter().armarDteParaCliente(
                item->XmlComp(), FSistema.RutCompany, FSistema.RutEnvia, item->RutReceptor(), FSistema.FchResol,
                FSistema.NroResol, item->TipoDTE(), item->Folio(), FSistema.certFileName, FSistema.certPassword, true);
            item->SetXmlComp(copia);
        }
    } catch (const Exception& e) {
        ManagedLog().Write(ltError, QStringLiteral("generarXMLEnvioCliente"), e);
        throw;
    }
    return true;
}

bool TdmDTEcl::validarDTEProveedor(const QString& xmlDTE, const QString& rutReceptor, QString& Error)
{
    Error.clear();
    FDTE.limpiarDocumentos();
    TConfigRecepcion config = FConfigRecepcion;
    config.RutEmpresa = IsBlank(rutReceptor) ? Sistema().RutCompany : rutReceptor;
    // The schemas the send road checks each DTE with, unless the reception has its own folder; the installation's
    // recognised certification authorities, unless it has its own.
    if (config.CarpetaEsquemas.trimmed().isEmpty())
        config.CarpetaEsquemas = CarpetaEsquemasSII();
    if (config.CarpetaCertificadoras.trimmed().isEmpty())
        config.CarpetaCertificadoras = CarpetaCertificadorasInstalacion();
    // Text read in the ANSI code page gives back its original bytes; other text was decoded some other way and is
    // checked as the Unicode text it is.
    const bool ansi = IsCp1252Representable(xmlDTE);
    const TResultadoRecepcion r =
        RecibirEnvioProveedor(ansi ? EncodeCp1252(xmlDTE) : xmlDTE.toUtf8(), FDTE.Documentos(), config,
                              ansi ? QByteArray() : QByteArrayLiteral("UTF-8"));
    // The reservations on received documents are result lines too: never silent.
    Error = (r.Fallas + r.Avisos).join(u'\n');
    return r.Correcto();
}

bool TdmDTEcl::validarDTEProveedor(const QString& xmlDTE, const QString& rutReceptor)
{
    QString error;
    return validarDTEProveedor(xmlDTE, rutReceptor, error);
}
