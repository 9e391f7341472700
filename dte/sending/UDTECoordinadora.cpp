#include "dte/sending/UDTECoordinadora.h"

#include "dte/model/uSistema.h"
#include "dte/reception/uDTEAdapterEnvioMail.h"
#include "dte/reception/uDTEAdapterReciboMercaderia.h"
#include "dte/sending/uEnviosEnCurso.h"
#include "foundation/uQxWriteToLog.h"
#include "platform/rtl/Codecs.h"

#include <QDir>
#include <QSet>
#include <QThreadPool>

#include <cstring>
#include <future>

QByteArray LineasCrLf(const QByteArray& Texto)
{
    // Every CR followed by LF and every LF preceded by CR (an envelope is megabytes: the breaks are looked for,
    // not every byte looked at).
    const char* const inicio = Texto.constData();
    const char* const fin = inicio + Texto.size();
    bool normal = true;
    for (const char* p = inicio; normal && (p = static_cast<const char*>(std::memchr(p, '\r', size_t(fin - p)))); ++p)
        normal = p + 1 < fin && p[1] == '\n';
    for (const char* p = inicio; normal && (p = static_cast<const char*>(std::memchr(p, '\n', size_t(fin - p)))); ++p)
        normal = p > inicio && p[-1] == '\r';
    if (normal)
        return Texto;
    QByteArray r;
    r.reserve(Texto.size() + Texto.size() / 40);
    for (qsizetype i = 0; i < Texto.size(); ++i) {
        const char c = Texto[i];
        if (c == '\r') {
            r += "\r\n";
            if (i + 1 < Texto.size() && Texto[i + 1] == '\n')
                ++i;
        } else if (c == '\n') {
            r += "\r\n";
        } else {
            r += c;
        }
    }
    return r;
}

TDTECoordinadora::TDTECoordinadora() = default;
TDTECoordinadora::~TDTECoordinadora()
{
    // An envelope left under way: its workers are done before its documents go.
    if (FXMLDTEAdapter)
        FXMLDTEAdapter->AbandonarSobre();
}

TDocumentos& TDTECoordinadora::Documentos()
{
    if (!FDocumentos) {
        FDocumentos = std::make_unique<TDocumentos>();
        FDocumentos->Sistema = FSistema;
    }
    return *FDocumentos;
}

TDTEXMLAdapter& TDTECoordinadora::XMLDTEAdapter()
{
    if (!FXMLDTEAdapter) {
        const QString sistema = FSistema ? FSistema->systemDir : QString();
        const QString trabajo = FSistema ? FSistema->workingDir : QString();
        FXMLDTEAdapter = std::make_unique<TDTEXMLAdapter>(sistema, trabajo);
    }
    return *FXMLDTEAdapter;
}

TDTEFolio& TDTECoordinadora::Folio()
{
    if (!FFolio)
        FFolio = std::make_unique<TDTEFolio>();
    return *FFolio;
}

void TDTECoordinadora::SetSistema(TSistema* s)
{
    FSistema = s;
    if (FDocumentos)
        FDocumentos->Sistema = s;
}

bool TDTECoordinadora::cargarDocumentoVentas(TDataSet& ParametrosGenerales, TDataSet& Cabecera, TDataSet& Detalle,
                                             TDataSet& ArticuloCliente, TDataSet& Pagos, TDataSet& Impuestos,
                                             TDataSet& DocRelacionados, bool ambienteCertificacion)
{
    if (!FDTEAdapter)
        FDTEAdapter = std::make_unique<TDTEAdapterVentas>();
    FDTEAdapter->SetAmbienteCertificacion(ambienteCertificacion);
    return FDTEAdapter->Fill(Documentos(), ParametrosGenerales, Cabecera, Detalle, ArticuloCliente, Pagos, Impuestos,
                             DocRelacionados);
}

bool TDTECoordinadora::cargarDocumentoDespachos(TDataSet& ParametrosGenerales, TDataSet& Cabecera, TDataSet& Detalle,
                                                TDataSet& DocRelacionados, bool ambienteCertificacion)
{
    if (!FDTEAdapterDesPachos)
        FDTEAdapterDesPachos = std::make_unique<TDTEAdapterDespachos>();
    FDTEAdapterDesPachos->SetAmbienteCertificacion(ambienteCertificacion);
    return FDTEAdapterDesPachos->Fill(Documentos(), ParametrosGenerales, Cabecera, Detalle, DocRelacionados);
}

bool TDTECoordinadora::asignarFolio(qint16 tipoDte, int numFolio, const TDTEFolio* dteFolio)
{
    TDocumento* doc = Documentos().obtenerDocumento(tipoDte, numFolio);
    if (!doc) {
        ManagedLog().Write(ltFail, QStringLiteral("asignarFolio. No se encontro el documento"));
        return false;
    }
    doc->folio = dteFolio;
    return true;
}

QString TDTECoordinadora::NombreArchivoEnvio()
{
    TDocumentos& docs = Documentos();
    if (docs.Count() == 0)
        return QString();
    // Named for the first and last documents the envelope holds: those refused before it (no stamp, a folio outside
    // its authorisation, a schema failure) and those left for another one are not in it.
    QSet<const TDocumento*> fuera;
    for (const auto& r : XMLDTEAdapter().DocumentosRechazados())
        fuera.insert(r.Documento);
    for (const TDocumento* d : XMLDTEAdapter().DocumentosQueNoCupieron())
        fuera.insert(d);
    TDocumento* primero = nullptr;
    TDocumento* ultimo = nullptr;
    for (int i = 0; i < docs.Count(); ++i) {
        TDocumento* d = docs.GetDocumento(i);
        if (fuera.contains(d))
            continue;
        if (!primero)
            primero = d;
        ultimo = d;
    }
    if (!primero)
        primero = ultimo = docs.GetDocumento(0);
    // The company as the envelope's cover names it (its first document's issuer), else the run's own.
    QString rut = docs.GetDocumento(0)->cabecera.emisor.rutEmisor;
    if (RutEnNombreArchivo(rut).isEmpty() && FSistema)
        rut = FSistema->RutCompany;
    return NombreArchivoSobre(rut, primero->obtenerIdentificacion(), ultimo->obtenerIdentificacion());
}

QString NombreArchivoSobre(const QString& Rut, const QString& Primero, const QString& Ultimo)
{
    const QString rut = RutEnNombreArchivo(Rut);
    return (rut.isEmpty() ? QString() : rut + u'_') + Primero + u'_' + Ultimo + QStringLiteral(".Xml");
}

void GrabarArchivoEnvio(const QString& Ruta, const QByteArray& Bytes)
{
    GrabarArchivoEntero(Ruta, Bytes, QStringLiteral("archivo del envío"));
}

QString GrabarArchivoEnvioNuevo(const QString& Carpeta, const QString& Nombre, const QByteArray& Bytes)
{
    return GrabarArchivoNuevo(Carpeta, Nombre, Bytes, QStringLiteral("archivo del envío"));
}

QString TipoArchivoEnvioPendiente(const QString& Rut)
{
    QString rut = RutEnNombreArchivo(Rut);
    while (rut.startsWith(u'0'))
        rut.remove(0, 1);
    return QStringLiteral("ENVIO:") + rut;
}

QByteArray TDTECoordinadora::obtenerXMLDocumentos(QString& Path, QString* Digest)
{
    QByteArray xml;
    QString error;
    const bool ok = XMLDTEAdapter().Fill(Documentos(), xml, error);
    return GrabarSobre(ok, std::move(xml), error, Path, Digest);
}

void TDTECoordinadora::EmpezarSobre() { XMLDTEAdapter().EmpezarSobre(Documentos()); }

void TDTECoordinadora::AgregarAlSobre() { XMLDTEAdapter().AgregarAlSobre(); }

QByteArray TDTECoordinadora::TerminarSobre(QString& Path, QString* Digest)
{
    QByteArray xml;
    QString error;
    const bool ok = XMLDTEAdapter().TerminarSobre(xml, error);
    return GrabarSobre(ok, std::move(xml), error, Path, Digest);
}

QByteArray TDTECoordinadora::GrabarSobre(bool Ok, QByteArray xml, const QString& error, QString& Path, QString* Digest)
{
    if (!Ok) {
        // Without a reason of its own the envelope failed by its documents, whose reasons the writer logged.
        ManagedLog().Write(error.trimmed().isEmpty() ? ltAudit : ltFail,
                           QStringLiteral("obtenerXMLDocumentos ") + error);
        return QByteArray();
    }
    if (xml.isEmpty())
        return QByteArray();
    if (!FSistema)
        throw Exception(QStringLiteral("El lote no tiene asignados los datos del emisor (Sistema)."));
    const QString carpeta = FSistema->workingDirDTE();
    const QString nombre = NombreArchivoEnvio();
    const QByteArray escrito = LineasCrLf(xml);
    if (escrito.constData() != xml.constData()) {
        // Line breaks were mended: the documents' bytes no longer stand where the writer put them.
        for (int i = 0; i < Documentos().Count(); ++i)
            Documentos().GetDocumento(i)->desdeEnEnvio = -1;
        xml = escrito;
    }
    // The digest of megabytes and the file's way to the disk take about as long: side by side.
    std::future<QString> digest;
    if (Digest)
        digest = std::async(std::launch::async, [&xml] { return DigestBytes(xml); });
    QString ruta;
    try {
        if (FSobresPendientes)
            ruta = FSobrePendiente.Grabar(carpeta, TipoArchivoEnvioPendiente(FSistema->RutCompany), nombre, xml,
                                          QStringLiteral("archivo del envío"));
        else
            ruta = GrabarArchivoEnvioNuevo(carpeta, nombre, xml);
    } catch (...) {
        if (digest.valid())
            digest.wait();
        throw;
    }
    if (Digest)
        *Digest = digest.get();
    Path = ruta;
    return xml;
}

bool TDTECoordinadora::obtenerDatosXML(qint16 tipoDte, int numFolio, QString& Timbre, QString& XMLDTE, double& pExento,
                                       double& pGravado, double& pIva, double& pTotal)
{
    return Documentos().obtenerDatos(tipoDte, numFolio, Timbre, XMLDTE, pExento, pGravado, pIva, pTotal);
}

bool TDTECoordinadora::limpiarDocumentos()
{
    // The documents of an envelope are thousands of small blocks, whose freeing would hold the send road for
    // milliseconds per envelope: a large collection is freed on the global pool (nothing refers to it any more).
    constexpr int LiberarAparteDesde = 50;
    // Nothing of an envelope under way may touch them any more.
    if (FXMLDTEAdapter)
        FXMLDTEAdapter->AbandonarSobre();
    if (FDocumentos && FDocumentos->Count() >= LiberarAparteDesde) {
        std::shared_ptr<TDocumentos> viejos(FDocumentos.release());
        QThreadPool::globalInstance()->start([viejos]() mutable { viejos.reset(); });
    }
    FDocumentos.reset();
    return true;
}

bool TDTECoordinadora::obtenerXMLMail(bool envioAcuse, bool envioAceptado, bool envioRechazado, bool envioAcuseConDisc,
                                      const QString& certFileName, const QString& certPass, const QString& workingDir,
                                      QString& mailPath)
{
    TDTEAdapterEnvioMail adaptador;
    adaptador.SetworkDir(workingDir);
    return adaptador.fill(Documentos(), envioAcuse, envioAceptado, envioRechazado, envioAcuseConDisc, certFileName,
                          certPass, mailPath);
}

bool TDTECoordinadora::enviarReciboMercaderia(const QString& sRecinto, const QString& certFileName,
                                              const QString& certPass, const QString& sRutFirmaRbo,
                                              const QString& workingDir, QString& mailPath)
{
    TDTEAdapterReciboMercaderia adaptador;
    adaptador.SetworkDir(workingDir);
    return adaptador.fill(Documentos(), certFileName, certPass, sRecinto, sRutFirmaRbo, mailPath);
}
