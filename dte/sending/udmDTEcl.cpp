#include "dte/sending/udmDTEcl.h"
#include "dte/sending/uLecturaAnticipada.h"
#include "dte/authority/uDTEConsultaEstado_XMLReader.h"
#include "dte/model/uTiposDTE.h"
#include "dte/xml/uValidacionDTE.h"
#include "dte/model/uOvlnConst.h"

#include "dte/authority/SiiHttp.h"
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

#include <QThread>

#include <cmath>
#include <memory>
#include <unordered_map>
#include <unordered_set>

namespace {

// The send road's fixed text for a network failure, naming what happened.
QString TextoErrorConexion(const QString& Causa)
{
    return QStringLiteral("Verifique los datos de la conexión.\r\n(%1)")
        .arg(Causa.isEmpty() ? QStringLiteral("Tiempo de espera agotado") : Causa);
}

QString Monto(double v) { return TDTEXMLUtil::FloatToXmlString(std::fabs(v)); }

void Resultado(const TComprobante& Item, const QString& Texto)
{
    ListaResultados().append(QStringLiteral("%1 %2: %3").arg(Item.TComp().trimmed(), Item.NComp().trimmed(), Texto));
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

bool TdmDTEcl::enviarDTEs(TComprobantes& compSII, QString& Error, bool ASoloGeneraXML)
{
    ManagedLog().Write(ltStart, QStringLiteral("TdmDTEcl.enviarDTEs"));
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

    bool resultado = true;
    bool algunoSubido = false;
    size_t i = 0;
    // Items whose document did not load: an item taken again for the next envelope is not read twice.
    std::unordered_set<const TComprobante*> sinCargar;
    // Documents that did not fit in an envelope, as the writer handed them back: the next envelope takes each as it
    // was filled (stamp and signature are made again), without reading it again.
    std::unordered_map<const TComprobante*, std::unique_ptr<TDocumento>> devueltos;
    // A batch of some size is read ahead on connections of its own while the envelopes are written, signed and
    // uploaded.
    std::unique_ptr<TLecturaAnticipada> lectura;
    if (!FCarga && Conexion() && items.size() >= MinDocumentosLecturaAnticipada)
        lectura = std::make_unique<TLecturaAnticipada>(Conexion()->ConnectionString(), EsDulan(), items,
                                                       LectoresAnticipados(), AdelantoLectura);
    try {
        while (i < items.size()) {
            // One envelope: every remaining item, or up to FMaxBoletasPorEnvio receipts.
            if (lectura)
                lectura->LiberarHasta(i);
            FDTE.limpiarDocumentos();
            std::vector<TComprobante*> grupo;
            std::vector<size_t> indices;  // of grupo's items in `items`
            bool cargaOk = false;
            bool caminoConocido = false;
            bool esBoleta = false;
            while (i < items.size()) {
                if (caminoConocido && esBoleta && FDTE.Documentos().Count() >= FMaxBoletasPorEnvio)
                    break;
                TComprobante* item = items[i++];
                if (sinCargar.count(item))
                    continue;
                grupo.push_back(item);
                indices.push_back(i - 1);
                QString error;
                const auto devuelto = devueltos.find(item);
                if (devuelto != devueltos.end()) {
                    *FDTE.Documentos().AddDocumento() = std::move(*devuelto->second);
                    devueltos.erase(devuelto);
                    cargaOk = true;
                } else {
                    // What was read ahead fills the document and is let go at once.
                    TLecturaAnticipada::TLeido* leido = (!FCarga && lectura) ? lectura->Tomar(i - 1) : nullptr;
                    if (FCarga)
                        cargaOk = FCarga->CargarDocumento(*item, FDTE, !FSistema.ambienteProduccion, error);
                    else if (leido)
                        cargaOk = CargarDocumentoLeido(*item, *leido, error);
                    else
                        cargaOk = CargarDocumentoPropio(*item, error);
                    if (leido)
                        lectura->Soltar(i - 1);
                }
                FDTE.asignarFolio(static_cast<qint16>(item->TipoDTE()), item->Folio(), &item->DTEFolio());
                if (!cargaOk) {
                    sinCargar.insert(item);
                    ManagedLog().Write(
                        ltFail, QStringLiteral("cargarDocumento %1 %2: %3").arg(item->TComp(), item->NComp(), error));
                    Resultado(*item, QStringLiteral("No se pudo leer el documento (%1)").arg(error));
                }
                if (!caminoConocido && FDTE.Documentos().Count() > 0) {
                    const TDTEFolio* caf = FDTE.Documentos().GetDocumento(0)->folio;
                    // The first document's type decides the envelope, and so the road, of the whole batch.
                    esBoleta = caf && EsBoletaDTE(CodigoTipoDTE(caf->dato_tipoDeDocumento));
                    caminoConocido = true;
                }
            }
            if (!cargaOk) {
                ManagedLog().Write(ltFail, QStringLiteral("Devolvio False cargarDocumento"));
                resultado = false;
                for (TComprobante* item : grupo)
                    if (FDTE.Documentos().obtenerDocumento(static_cast<qint16>(item->TipoDTE()), item->Folio()))
                        Resultado(*item, QStringLiteral("No se envió: el lote no se pudo leer completo."));
                continue;
            }

            // The receipt service's token does not depend on the envelope: it is asked while the envelope is
            // written and signed (and waited for, unused, when no envelope comes out).
            std::future<TTokenBoleta> tokenBoleta;
            if (esBoleta && !ASoloGeneraXML)
                tokenBoleta = std::async(std::launch::async, [params = ParametrosBoletas()]() mutable {
                    TTokenService servicio;
                    servicio.ConfigService(&params);
                    return servicio.ObtenerToken();
                });
            QString path;
            FDTE.XMLDTEAdapter().SetTamanoMaximoSobre(FTamanoMaximoEnvio);
            FDTE.XMLDTEAdapter().SetHilos(FHilosFirma);
            bool hayEnvio = false;
            QString digest;
            {
                const QByteArray sobre = FDTE.obtenerXMLDocumentos(path);
                hayEnvio = !sobre.isEmpty();
                // The journal's records name the file by the digest of the bytes just written to it.
                if (hayEnvio && !ASoloGeneraXML && FEnCurso)
                    digest = DigestBytes(sobre);
            }
            // The documents that did not fit go back to the queue, for the next envelope.
            const QList<TDocumento*>& noCupieron = FDTE.XMLDTEAdapter().DocumentosQueNoCupieron();
            if (!noCupieron.isEmpty()) {
                size_t k = 0;
                for (; k < grupo.size(); ++k) {
                    const TDocumento* doc =
                        FDTE.Documentos().obtenerDocumento(static_cast<qint16>(grupo[k]->TipoDTE()), grupo[k]->Folio());
                    if (doc && noCupieron.contains(doc))
                        break;
                }
                if (k > 0 && k < grupo.size()) {
                    // Their filled documents go with them (the envelope is done with them: only those that went in
                    // are looked at from here on).
                    for (size_t j = k; j < grupo.size(); ++j) {
                        TDocumento* doc = FDTE.Documentos().obtenerDocumento(static_cast<qint16>(grupo[j]->TipoDTE()),
                                                                             grupo[j]->Folio());
                        if (doc && noCupieron.contains(doc) && !devueltos.count(grupo[j]))
                            devueltos.emplace(grupo[j], std::make_unique<TDocumento>(std::move(*doc)));
                    }
                    i = indices[k];
                    grupo.resize(k);
                    indices.resize(k);
                }
            }
            QString trackId;
            bool subido = false;
            if (hayEnvio && !ASoloGeneraXML) {
                // Recorded before the envelope leaves, committed on the journal's own connection (without a
                // journal there is nothing to record).
                const std::vector<TEnvioEnCurso> enCurso =
                    FEnCurso ? EnviosDelGrupo(grupo, path, digest) : std::vector<TEnvioEnCurso>();
                if (FEnCurso)
                    FEnCurso->Registrar(enCurso);
                QString error;
                bool ok = false;
                bool peticionEnviada = false;
                // The request left and what came back does not say what became of it (a cut connection, an error
                // status, a page or a reply that is not the authority's): the records stay for the next run's
                // recovery and nothing of this envelope is uploaded again in this run.
                bool sinRespuesta = false;
                try {
                    ok = esBoleta ? EnviarBoletasAlSII(path, trackId, error, peticionEnviada, &tokenBoleta)
                                  : enviarDocumentosAlSII(path, trackId, error);
                    // The DTE upload answers False only with the authority's own word that it did not take the
                    // file; the receipt service's call tells whether its request left.
                    sinRespuesta = (!ok || !EsTrackIdValido(trackId)) && esBoleta && peticionEnviada;
                } catch (const ETransporteSII& e) {
                    if (!e.PeticionEnviada()) {
                        // Nothing left: the run may try again.
                        if (FEnCurso)
                            FEnCurso->Quitar(enCurso);
                        throw;
                    }
                    ok = false;
                    sinRespuesta = true;
                    error = e.Message();
                } catch (const Exception&) {
                    // Failed before anything left (the file, the token).
                    if (FEnCurso)
                        FEnCurso->Quitar(enCurso);
                    throw;
                }
                if (!ok || !EsTrackIdValido(trackId)) {
                    if (FEnCurso && !sinRespuesta)
                        FEnCurso->Quitar(enCurso);
                    ManagedLog().Write(ltFail, QStringLiteral("El resultado de EnviarDocumentosAlSII dio falso"));
                    Error = error;
                    resultado = false;
                    for (TComprobante* item : grupo)
                        Resultado(*item, sinRespuesta ? QStringLiteral("Envío en curso sin confirmación del SII (%1); "
                                                                       "se consultará su estado en la próxima "
                                                                       "ejecución.")
                                                            .arg(error)
                                                      : QStringLiteral("No se envió al SII (%1)").arg(error));
                    continue;
                }
                subido = true;
                algunoSubido = true;
            }

            // Handing back: only what went into this envelope.
            const auto& rechazados = FDTE.XMLDTEAdapter().DocumentosRechazados();
            for (TComprobante* item : grupo) {
                const qint16 tipo = static_cast<qint16>(item->TipoDTE());
                TDocumento* doc = FDTE.Documentos().obtenerDocumento(tipo, item->Folio());
                if (!doc)
                    continue;  // not loaded: its result line is already written
                if (doc->xmlDTE.isEmpty()) {
                    QString motivo = QStringLiteral("no se pudo timbrar o firmar");
                    for (const auto& r : rechazados)
                        if (r.Documento == doc)
                            motivo = r.Error;
                    Resultado(*item, QStringLiteral("No se incluyó en el envío (%1)").arg(motivo));
                    continue;
                }
                QString timbre, xmlDte;
                double exento = 0, gravado = 0, iva = 0, total = 0;
                FDTE.obtenerDatosXML(tipo, item->Folio(), timbre, xmlDte, exento, gravado, iva, total);
                // Held until the write-back as bytes (half the memory of the texts) whenever they say the same.
                const QByteArray timbreCp1252 = EncodeCp1252(timbre);
                if (DecodeCp1252(timbreCp1252) == timbre)
                    item->SetXmlTimbreCp1252(timbreCp1252);
                else
                    item->SetXmlTimbre(timbre);
                // The signed DTE stands in the envelope file: the write-back reads it from there, nothing of it
                // stays in memory for the rest of the batch.
                if (!path.isEmpty() && doc->desdeEnEnvio >= 0 && !doc->xmlDTECp1252.isEmpty())
                    item->SetXmlCompEnArchivo(path, doc->desdeEnEnvio, doc->xmlDTECp1252.size(),
                                              HuellaTramo(doc->xmlDTECp1252));
                else if (!doc->xmlDTECp1252.isEmpty())
                    item->SetXmlCompCp1252(doc->xmlDTECp1252);
                else
                    item->SetXmlComp(xmlDte);
                item->SetMontoExento(exento);
                item->SetMontoGravado(gravado);
                item->SetMontoIVA(iva);
                item->SetMontoTotal(total);
                if (auto* sii = dynamic_cast<TCompSII*>(item))
                    sii->SetDatosEnvio(true);
                if (subido && hayEnvio)
                    item->SetNroEnvSII(trackId);
            }
        }
    } catch (const Exception& e) {
        ManagedLog().Write(ltError, QStringLiteral("enviarDTEs"), e);
        if (!algunoSubido)
            throw;
        // Earlier envelopes were uploaded: their items keep their track ids so that the caller stores them; the
        // items not yet sent keep an empty one.
        Error = e.Message();
        resultado = false;
        for (; i < items.size(); ++i)
            Resultado(*items[i], QStringLiteral("No se envió al SII (%1)").arg(e.Message()));
    }
    ManagedLog().Write(ltDown, QStringLiteral("TdmDTEcl.enviarDTEs"));
    // An uploaded envelope must be stored whatever happened to the others (the caller stores only on True); the
    // items of the failed ones have their result lines and write nothing.
    return resultado || algunoSubido;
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
    const QString formato = QStringLiteral("dd/MM/yyyy HH:mm");
    throw Exception(QStringLiteral("El certificado de firma no está vigente en la fecha de firma (%1): es válido desde "
                                   "%2 hasta %3. No se firma ni se envía ningún documento.")
                        .arg(firma.toString(formato), desde.toLocalTime().toString(formato),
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

int TdmDTEcl::LectoresAnticipados() { return qBound(1, QThread::idealThreadCount() / 2, MaxLectoresAnticipados); }

bool TdmDTEcl::CargarDocumentoLeido(TComprobante& Item, TLecturaAnticipada::TLeido& Leido, QString& Error)
{
    if (Leido.Falla)
        std::rethrow_exception(Leido.Falla);
    if (!Leido.Ok) {
        Error = Leido.Error;
        return false;
    }
    const bool certificacion = !FSistema.ambienteProduccion;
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

bool TdmDTEcl::enviarDocumentosAlSII(const QString& Path, QString& TrackId, QString& Error)
{
    ManagedLog().Write(ltStart, QStringLiteral("TdmDTEcl.enviarDocumentosAlSII"));
    bool ok = false;
    try {
        ok = dmWScl().uploadDTE(FSistema.RutEnvia, FSistema.RutCompany, Path, TrackId, Error);
        if (!ok)
            ManagedLog().Write(ltError, QStringLiteral("dmWScl.uploadDTE") + Error);
    } catch (const ESocketErrorSII& e) {
        ManagedLog().Write(ltError, QStringLiteral("enviarDocumentosAlSII"), e);
        throw ESocketErrorSII(TextoErrorConexion(e.Causa()), e.Causa(), e.PeticionEnviada());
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

std::vector<TEnvioEnCurso> TdmDTEcl::EnviosDelGrupo(const std::vector<TComprobante*>& Grupo, const QString& Archivo,
                                                    const QString& Digest)
{
    std::vector<TEnvioEnCurso> r;
    for (TComprobante* item : Grupo) {
        const qint16 tipo = static_cast<qint16>(item->TipoDTE());
        TDocumento* doc = FDTE.Documentos().obtenerDocumento(tipo, item->Folio());
        if (!doc || doc->xmlDTE.isEmpty())
            continue;  // not in the envelope
        TEnvioEnCurso e;
        e.TComp = item->TComp();
        e.NComp = item->NComp();
        e.TDocDte = item->TDocDte().trimmed();
        e.Folio = item->Folio();
        e.FechaEmis = doc->cabecera.idDoc.fchEmis;
        e.RutReceptor = doc->cabecera.receptor.rutRecep;
        FDTE.obtenerDatosXML(tipo, item->Folio(), e.XmlTimbre, e.XmlComp, e.MontoExento, e.MontoGravado, e.MontoIVA,
                             e.MontoTotal);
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
    case TResultadoEnCurso::NoRecibido:
        // The authority never took it: it goes out again with this run.
        ManagedLog().Write(ltAudit,
                           QStringLiteral("Envío en curso no recibido por el SII, se envía de nuevo: ") + documento);
        Diario.Quitar({*registro});
        return true;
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
    if (!r->Succeded)
        ManagedLog().Write(ltError, QStringLiteral("TdmDTEcl.EnviarBoletasAlSII") + Error);
    ManagedLog().Write(ltDown, QStringLiteral("TdmDTEcl.EnviarBoletasAlSII"));
    return r->Succeded;
}

bool TdmDTEcl::ConsultarEstadoDocumento(TCompSII& Item, QString& xmlResponse, QStringList& motivoRechazo,
                                        QString& estado)
{
    try {
        return dmWScl().consultarEstadoDTE(FSistema.RutEnvia, FSistema.RutCompany, Item.RutReceptor(), Item.TDocDte(),
                                           QString::number(Item.Folio()),
                                           FormatDateTime(QStringLiteral("ddmmyyyy"), Item.FechaEmis()),
                                           Monto(Item.MontoTotal()), xmlResponse, estado, motivoRechazo);
    } catch (const Exception& e) {
        ManagedLog().Write(ltError, QStringLiteral("consultarEstadoDTE"), e);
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
            if (ok) {
                ++exitosas;
                item->SetEstadoDe(estado);
                item->SetXmlResSII(xml);
                item->SetMotivoRechSII(TextoDelimitado(motivos));
            } else {
                ManagedLog().Write(ltError, QStringLiteral("consultarDTEsTrackIds"));
                Resultado(*item, QStringLiteral("No se pudo consultar su estado en el SII."));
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

bool TdmDTEcl::ConsultarEstadoEnvioBoleta(const QString& TrackId, QString& Texto)
{
    if (const auto it = FEstadosEnvio.constFind(TrackId); it != FEstadosEnvio.constEnd()) {
        Texto = it->Texto;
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
    FEstadosEnvio.insert(TrackId, {Texto, r->EnvioRecibido});
    return r->EnvioRecibido;
}

bool TdmDTEcl::ConsultarEstadoBoleta(TCompSII& Item, QString& xmlResponse, QStringList& motivoRechazo, QString& estado)
{
    ManagedLog().Write(ltStart, QStringLiteral("TdmDTEcl.ConsultarEstadoBoleta"));
    bool resultado = false;
    try {
        QString texto;
        if (!ConsultarEstadoEnvioBoleta(Item.NroEnvSII(), texto)) {
            estado = TextoEstadoDE(TEstadoDE::Rechazado);
            motivoRechazo.append(texto);
            resultado = true;
        } else {
            const std::unique_ptr<TServiceGetStatusResponse> r = EstadoBoletaPorDocumento(Item);
            if (!r->Succeded) {
                // No answer is not a rejection: the query failed and is tried again.
                ManagedLog().Write(ltError, QStringLiteral("ConsultarEstadoBoleta ") + r->ErrorMessage);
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
        return dmWScl().consultarEnvio(trackId, FSistema.RutCompany, xmlResponse, estado, motivoRechazo);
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
