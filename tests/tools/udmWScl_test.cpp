// The web-service module against the simulated authority.
#include "dte/authority/SiiHttp.h"
#include "EnvioPrueba_support.h"

#include "dte/authority/SoapSII.h"
#include "dte/authority/SiiDirecciones.h"
#include "dte/authority/udmWScl.h"
#include "dte/authority/uConfigConnectWS.h"
#include "platform/net/HttpClient.h"
#include "platform/xml/Dom.h"

#include "foundation/uQxPaths.h"
#include "foundation/uQxWriteToLog.h"
#include "platform/rtl/Codecs.h"

#include <QDirIterator>
#include <QTemporaryDir>

using namespace pruebas;
using sim::Guion;
using sim::Ruta;
using sim::TipoGuion;

namespace {

Guion G(TipoGuion tipo, const QString& valor = QString())
{
    Guion g;
    g.Tipo = tipo;
    g.Valor = valor;
    return g;
}

class ModuloTest : public SimuladorTest {
protected:
    void SetUp() override
    {
        SimuladorTest::SetUp();
        ASSERT_TRUE(Carpeta.isValid());
    }

    std::unique_ptr<Tdmwscl> Modulo()
    {
        auto m = std::make_unique<Tdmwscl>(ambienteCertificacion);
        m->SetcertFileName(CertificadoPrueba());
        m->SetcertPassword(ClaveCertificadoPrueba());
        m->SetWorkDirDte(Carpeta.path());
        m->SetEspera([this](int ms) { Esperas.append(ms); });
        return m;
    }

    std::unique_ptr<Tdmwscl> ModuloConToken()
    {
        auto m = Modulo();
        EXPECT_TRUE(m->obtenerToken()) << m->estado().toStdString();
        return m;
    }

    QString Subir(Tdmwscl& m, const QByteArray& envio, QString& trackId, QString& error)
    {
        const QString archivo = Escribir(Carpeta.path(), QStringLiteral("F1T33_F2T33.Xml"), envio);
        const bool ok = m.uploadDTE(QString::fromLatin1(RutEnviaPrueba), QString::fromLatin1(RutEmisorPrueba), archivo,
                                    trackId, error);
        return ok ? QStringLiteral("ok") : QStringLiteral("false");
    }

    QTemporaryDir Carpeta;
    QList<int> Esperas;
};

}  // namespace

TEST_F(ModuloTest, TokenAfterThreeEmptySeedsAndFourEmptyOnesFail)
{
    Sim->EncolarVarios(Ruta::Semilla, G(TipoGuion::RetornoVacio), 3);
    auto m = Modulo();
    EXPECT_TRUE(m->obtenerToken()) << m->estado().toStdString();
    EXPECT_FALSE(m->token().isEmpty());
    EXPECT_EQ(Sim->Contar(QStringLiteral("/DTEWS/CrSeed.jws")), 4);
    EXPECT_EQ(Sim->Contar(QStringLiteral("/DTEWS/GetTokenFromSeed.jws")), 1);
    EXPECT_EQ(Esperas, QList<int>({1000, 1000, 1000}));
    // The simulator checked the signed request (signature, key, seed issued and unused) before issuing it.

    Sim->LimpiarRegistro();
    Sim->EncolarVarios(Ruta::Semilla, G(TipoGuion::RetornoVacio), 4);
    auto otro = Modulo();
    EXPECT_FALSE(otro->obtenerToken());
    EXPECT_EQ(Sim->Contar(QStringLiteral("/DTEWS/CrSeed.jws")), 4);
    EXPECT_EQ(Sim->Contar(QStringLiteral("/DTEWS/GetTokenFromSeed.jws")), 0);
}

TEST_F(ModuloTest, SeedAndTokenFailures)
{
    // A fault on the first seed call counts as empty.
    Sim->Encolar(Ruta::Semilla, G(TipoGuion::FaultSoap, QStringLiteral("caído")));
    EXPECT_TRUE(Modulo()->obtenerToken());

    // A fault on a retry propagates with the token failure text.
    Sim->Encolar(Ruta::Semilla, G(TipoGuion::RetornoVacio));
    Sim->Encolar(Ruta::Semilla, G(TipoGuion::FaultSoap, QStringLiteral("caído")));
    auto m = Modulo();
    EXPECT_THROW(m->obtenerToken(), ESoapFaultSII);
    EXPECT_EQ(m->estado(), QStringLiteral("Fallo en la obtención del token (caído)"));

    struct Caso {
        const char* Estado;
        const char* Texto;
    };
    for (const Caso& c : {Caso{"-1", "No se registró en línea el archivo de configuración"},
                          Caso{"-2", "Error de retorno"}, Caso{"99", "99"}}) {
        Sim->Encolar(Ruta::Semilla, G(TipoGuion::Estado, QString::fromLatin1(c.Estado)));
        auto s = Modulo();
        EXPECT_FALSE(s->obtenerToken());
        EXPECT_EQ(s->estado(), QString::fromUtf8(c.Texto));
    }
    // A token answer without state 00: no token.
    Sim->Encolar(Ruta::Token, G(TipoGuion::Estado, QStringLiteral("-07")));
    auto t = Modulo();
    EXPECT_FALSE(t->obtenerToken());
    EXPECT_TRUE(t->token().isEmpty());

    // An HTML page instead of a SOAP answer raises, naming the page by its title (never as a refused DOCTYPE);
    // nothing hangs.
    Sim->Encolar(Ruta::Semilla, G(TipoGuion::Html));
    Sim->EncolarVarios(Ruta::Semilla, G(TipoGuion::Html), 3);
    try {
        Modulo()->obtenerToken();
        ADD_FAILURE() << "sin excepción";
    } catch (const Exception& e) {
        EXPECT_TRUE(e.Message().contains(QStringLiteral("página HTML \"Error\""))) << e.Message().toStdString();
        EXPECT_FALSE(e.Message().contains(QStringLiteral("DOCTYPE"))) << e.Message().toStdString();
    }
}

TEST_F(ModuloTest, UploadSendsTheExactFormAndHeadersAndAnswersTheTrackId)
{
    auto m = ModuloConToken();
    const QByteArray envio = ArmarEnvio({Factura(1), Factura(2)});
    QString trackId, error;
    EXPECT_EQ(Subir(*m, envio, trackId, error), QStringLiteral("ok")) << error.toStdString();
    EXPECT_FALSE(trackId.isEmpty());
    ASSERT_NE(Sim->Envio(trackId), nullptr);
    EXPECT_EQ(Sim->Envio(trackId)->Estado, QStringLiteral("EPR"));

    const QList<sim::PeticionRegistrada> log = Sim->Registro();
    const sim::PeticionRegistrada& p = log.last();
    EXPECT_EQ(p.Ruta, QStringLiteral("/cgi_dte/UPL/DTEUpload"));
    EXPECT_EQ(p.Cabecera("User-Agent"), QByteArray("Mozilla/4.0 (compatible; PROG 1.0; Windows NT 5.0; YComp"));
    EXPECT_EQ(p.Cabecera("Cookie"), "TOKEN=" + m->token().toUtf8());
    EXPECT_EQ(p.ContarCabecera("Cookie"), 1);
    EXPECT_EQ(p.Cabecera("Accept"), QByteArray("text/html, */*"));
    EXPECT_TRUE(p.Cabecera("Content-Type").startsWith("multipart/form-data; boundary="));
    const QList<sim::ParteRecibida>& partes = p.Partes;
    ASSERT_EQ(partes.size(), 5);
    const QList<QPair<QByteArray, QByteArray>> campos = {
        {"rutSender", "12345678"}, {"dvSender", "5"}, {"rutCompany", "76543210"}, {"dvCompany", "3"}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(partes[i].Nombre, campos[i].first);
        EXPECT_EQ(partes[i].Valor, campos[i].second);
    }
    EXPECT_EQ(partes[4].Nombre, QByteArray("archivo"));
    EXPECT_EQ(partes[4].NombreArchivo, QByteArray("F1T33_F2T33.Xml"));
    EXPECT_EQ(partes[4].TipoContenido, QByteArray("text/xml"));
    EXPECT_EQ(partes[4].Valor, envio);

    // A second upload through the same module sends the cookie once again, not twice.
    EXPECT_EQ(Subir(*m, ArmarEnvio({Factura(3)}), trackId, error), QStringLiteral("ok"));
    EXPECT_EQ(Sim->Registro().last().ContarCabecera("Cookie"), 1);
}

// A simulator started again on the same state folder goes on from the track ids it gave: an envelope of today is
// never answered with the id of one of an earlier run.
TEST_F(ModuloTest, TrackIdsGoOnAcrossRestartsOfTheSimulator)
{
    QTemporaryDir estado;
    ASSERT_TRUE(estado.isValid());
    QStringList ids;
    for (int corrida = 0; corrida < 3; ++corrida) {
        sim::OpcionesSimulador o = Opciones();
        o.CarpetaEstado = estado.path();
        Arrancar(o);
        ASSERT_FALSE(HasFatalFailure());
        auto m = ModuloConToken();
        QString trackId, error;
        ASSERT_EQ(Subir(*m, ArmarEnvio({Factura(10 + corrida)}), trackId, error), QStringLiteral("ok"))
            << error.toStdString();
        ids << trackId;
    }
    EXPECT_LT(ids[0].toLongLong(), ids[1].toLongLong());
    EXPECT_LT(ids[1].toLongLong(), ids[2].toLongLong());
}

TEST_F(ModuloTest, UploadAnswersThatAreNotATrackId)
{
    auto m = ModuloConToken();
    const QByteArray envio = ArmarEnvio({Factura(1)});
    QString trackId, error;

    // Refusals without a track id: False with the whole answer.
    OpcionesEnvio rota;
    rota.RomperFirmaEnvio = true;
    EXPECT_EQ(Subir(*m, ArmarEnvio({Factura(1)}, rota), trackId, error), QStringLiteral("false"));
    EXPECT_TRUE(trackId.isEmpty());
    EXPECT_TRUE(error.contains(QLatin1String("<STATUS>8</STATUS>"))) << error.toStdString();

    // A track id written in lower case is still found; one that is not a number is no track id.
    Sim->Encolar(Ruta::Upload,
                 G(TipoGuion::Texto, QStringLiteral("<?xml version=\"1.0\"?><RECEPCIONDTE><STATUS>0</STATUS>"
                                                    "<trackid>0012345</trackid></RECEPCIONDTE>")));
    EXPECT_EQ(Subir(*m, envio, trackId, error), QStringLiteral("ok"));
    EXPECT_EQ(trackId, QStringLiteral("0012345"));
    const QString inyectado = QStringLiteral("<?xml version=\"1.0\"?><RECEPCIONDTE><STATUS>0</STATUS>"
                                             "<TRACKID>1; DELETE FROM GVA12</TRACKID></RECEPCIONDTE>");
    // A track id that is not a number, an HTML page, an error status: no answer of the authority's about a request
    // that left (it may have been registered), raised with the track id empty and the reason in Error.
    // A page is named by its title in the reason, never given whole.
    const struct {
        Guion Respuesta;
        const char* Error;
    } fallas[] = {
        {G(TipoGuion::Texto, inyectado), nullptr},
        {G(TipoGuion::Html), "El SII no confirmó la recepción del envío: su respuesta no es la del servicio de "
                             "recepción (página HTML \"Error\")"},
        {G(TipoGuion::Error500), "El SII respondió con el estado HTTP 500 (página HTML \"Error\")"},
    };
    for (const auto& f : fallas) {
        const Guion& g = f.Respuesta;
        Sim->Encolar(Ruta::Upload, g);
        trackId = QStringLiteral("viejo");
        try {
            Subir(*m, envio, trackId, error);
            ADD_FAILURE() << "sin excepción";
        } catch (const ETransporteSII& e) {
            EXPECT_TRUE(e.PeticionEnviada());
        }
        EXPECT_TRUE(trackId.isEmpty());
        EXPECT_FALSE(error.isEmpty());
        if (f.Error) {
            EXPECT_EQ(error, QString::fromUtf8(f.Error));
        }
    }

    // A token that expires mid-batch: the next upload is refused (STATUS 5), nothing counts as sent.
    Sim->InvalidarTokens();
    EXPECT_EQ(Subir(*m, envio, trackId, error), QStringLiteral("false"));
    EXPECT_TRUE(error.contains(QLatin1String("<STATUS>5</STATUS>")));
}

// A page in place of the authority's answer (a 200 holding HTML) reaches the log by its title only: neither the
// audit line nor the failure line carries the page.
TEST_F(ModuloTest, UploadLogOfAPageCarriesItsSummaryNeverThePage)
{
    QTemporaryDir raiz;
    ASSERT_TRUE(raiz.isValid());
    const QByteArray anterior = qgetenv("OVLN_ROOT");
    qputenv("OVLN_ROOT", QFile::encodeName(raiz.path()));
    TQxPaths::ResetCache();
    ResetManagedLog();
    auto m = ModuloConToken();
    Sim->Encolar(Ruta::Upload, G(TipoGuion::Html));
    QString trackId, error;
    EXPECT_THROW(Subir(*m, ArmarEnvio({Factura(1)}), trackId, error), ETransporteSII);
    QStringList lineas;
    for (QDirIterator it(raiz.path(), {QStringLiteral("*.log")}, QDir::Files, QDirIterator::Subdirectories);
         it.hasNext();) {
        QFile f(it.next());
        if (f.open(QIODevice::ReadOnly))
            lineas += DecodeCp1252(f.readAll()).split(QStringLiteral("\r\n"));
    }
    ResetManagedLog();
    if (anterior.isEmpty())
        qunsetenv("OVLN_ROOT");
    else
        qputenv("OVLN_ROOT", anterior);
    TQxPaths::ResetCache();
    const QStringList upload = lineas.filter(QStringLiteral("upload"), Qt::CaseInsensitive);
    ASSERT_FALSE(upload.isEmpty()) << lineas.join(u'\n').toStdString();
    EXPECT_FALSE(upload.filter(QStringLiteral("XML respuesta del upload = página HTML \"Error\"")).isEmpty())
        << upload.join(u'\n').toStdString();
    for (const QString& l : lineas) {
        EXPECT_FALSE(l.contains(QStringLiteral("<html"), Qt::CaseInsensitive)) << l.toStdString();
        EXPECT_FALSE(l.contains(QStringLiteral("Intente m"))) << l.toStdString();
    }
}

TEST_F(ModuloTest, RefusedConnectionRaisesTheSocketClass)
{
    auto m = ModuloConToken();
    Sim->Detener();
    QString trackId = QStringLiteral("x"), error;
    EXPECT_THROW(Subir(*m, ArmarEnvio({Factura(1)}), trackId, error), ESocketErrorSII);
    EXPECT_TRUE(trackId.isEmpty());
    // The seed's first failure counts as empty; the retries then raise the socket class too.
    auto otro = Modulo();
    EXPECT_THROW(otro->obtenerToken(), ESocketErrorSII);
    EXPECT_TRUE(otro->estado().startsWith(QStringLiteral("Fallo en la obtención del token (No se pudo conectar")));
}

TEST_F(ModuloTest, UploadAndDocumentStatesComputedFromWhatWasUploaded)
{
    auto m = ModuloConToken();
    DocPrueba timbre = Factura(2);
    timbre.RomperTimbre = true;
    QString trackId, error;
    ASSERT_EQ(Subir(*m, ArmarEnvio({Factura(1), timbre}), trackId, error), QStringLiteral("ok"));

    const QString emisor = QString::fromLatin1(RutEmisorPrueba), envia = QString::fromLatin1(RutEnviaPrueba);
    QString xml, estado;
    QStringList motivos;
    EXPECT_TRUE(m->consultarEnvio(trackId, emisor, xml, estado, motivos));
    EXPECT_EQ(estado, QStringLiteral("A"));  // EPR
    EXPECT_TRUE(xml.contains(QLatin1String("<RECHAZADOS>1</RECHAZADOS>")));

    struct Caso {
        const char* Nombre;
        const char* Folio;
        const char* Fecha;
        const char* Monto;
        const char* Estado;
    };
    const Caso casos[] = {
        {"matches", "1", "01032021", "11900", "A"},         // DOK
        {"amount differs", "1", "01032021", "11901", "R"},  // DNK
        {"refused stamp", "2", "01032021", "11900", "R"},   // FAU: never registered
        {"never sent", "50", "01032021", "11900", "R"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.Nombre);
        motivos.clear();
        EXPECT_TRUE(m->consultarEstadoDTE(envia, emisor, QStringLiteral("11111111-1"), QStringLiteral("33"),
                                          QString::fromLatin1(c.Folio), QString::fromLatin1(c.Fecha),
                                          QString::fromLatin1(c.Monto), xml, estado, motivos));
        EXPECT_EQ(estado, QString::fromLatin1(c.Estado));
        EXPECT_EQ(motivos.isEmpty(), estado != QLatin1String("R"));
    }

    // Scenarios by data: repairs, still in process, unknown codes, a cover error on the upload state.
    // An unknown code is no answer: the query fails and the document keeps its state.
    const QList<QPair<QString, QString>> fijados = {{"RPR", "O"}, {"-11", "G"}, {"TMD", "A"}, {"-6", ""},
                                                    {"XYZ", ""},  {"", ""},     {"DNK", "R"}};
    for (const auto& f : fijados) {
        Sim->FijarEstadoDocumento(33, 7, f.first, QStringLiteral("glosa & <datos>"));
        motivos.clear();
        EXPECT_EQ(m->consultarEstadoDTE(envia, emisor, QStringLiteral("11111111-1"), QStringLiteral("33"),
                                        QStringLiteral("7"), QStringLiteral("01032021"), QStringLiteral("100"), xml,
                                        estado, motivos),
                  !f.second.isEmpty())
            << f.first.toStdString();
        EXPECT_EQ(estado, f.second) << f.first.toStdString();
    }
    EXPECT_EQ(motivos, QStringList({QStringLiteral("glosa & <datos>")}));
    // An envelope still being checked (received, cover, signature, schema passed: "REC", "CRT", "FOK", "SOK") has
    // no change yet; a cover error rejects it.
    const QStringList enRevision = {QStringLiteral("REC"), QStringLiteral("CRT"), QStringLiteral("FOK"),
                                    QStringLiteral("SOK")};
    Sim->FijarSecuenciaEnvio(trackId, enRevision + QStringList{QStringLiteral("RCT")});
    motivos.clear();
    for (const QString& codigo : enRevision) {
        EXPECT_TRUE(m->consultarEnvio(trackId, emisor, xml, estado, motivos)) << codigo.toStdString();
        EXPECT_EQ(estado, QStringLiteral("G")) << codigo.toStdString();
    }
    EXPECT_TRUE(m->consultarEnvio(trackId, emisor, xml, estado, motivos));
    EXPECT_EQ(estado, QStringLiteral("R"));
    EXPECT_EQ(motivos.size(), 1);
}

TEST_F(ModuloTest, StateQueriesNeverRaise)
{
    auto m = ModuloConToken();
    const QString emisor = QString::fromLatin1(RutEmisorPrueba), envia = QString::fromLatin1(RutEnviaPrueba);
    m->SetEsperaMaxima(400);
    Guion lenta;
    lenta.Tipo = TipoGuion::Lenta;
    lenta.DemoraMs = 3000;
    const QList<Guion> fallas = {G(TipoGuion::Html),
                                 G(TipoGuion::Error500),
                                 G(TipoGuion::FaultSoap),
                                 G(TipoGuion::RetornoVacio),
                                 G(TipoGuion::Texto, QStringLiteral("no es xml")),
                                 lenta};
    for (const Guion& g : fallas) {
        Sim->Encolar(Ruta::EstadoDocumento, g);
        QString xml, estado = QStringLiteral("X");
        QStringList motivos = {QStringLiteral("previo")};
        EXPECT_FALSE(m->consultarEstadoDTE(envia, emisor, QStringLiteral("11111111-1"), QStringLiteral("33"),
                                           QStringLiteral("1"), QStringLiteral("01032021"), QStringLiteral("1"), xml,
                                           estado, motivos));
        EXPECT_TRUE(estado.isEmpty());
        EXPECT_TRUE(motivos.isEmpty());
        // Why, in the program's words: a page by its title, never whole.
        EXPECT_FALSE(m->FallaConsulta().isEmpty());
        if (g.Tipo == TipoGuion::Html || g.Tipo == TipoGuion::Error500) {
            EXPECT_TRUE(m->FallaConsulta().contains(QStringLiteral("página HTML \"Error\"")))
                << m->FallaConsulta().toStdString();
        }
        EXPECT_FALSE(m->FallaConsulta().contains(QStringLiteral("<html"), Qt::CaseInsensitive));
    }
    // A token that expires mid-batch answers the token codes: no change yet.
    Sim->InvalidarTokens();
    QString xml, estado;
    QStringList motivos;
    EXPECT_TRUE(m->consultarEstadoDTE(envia, emisor, QStringLiteral("11111111-1"), QStringLiteral("33"),
                                      QStringLiteral("1"), QStringLiteral("01032021"), QStringLiteral("1"), xml, estado,
                                      motivos));
    EXPECT_EQ(estado, QStringLiteral("G"));
}

TEST_F(ModuloTest, SoapTextSurvivesEscapingByteForByte)
{
    TCanalSoapSII canal(UrlServicioSII(ambienteCertificacion, TServicioSII::Token));
    canal.Plantilla().ArchivoCA = QStringLiteral(OVLN_FIXTURES_DIR "/sii/ca.cert.pem");
    const QString texto = QStringLiteral("<getToken>\r\n\t<Item>a & b < c > d \"e\" 'f' ñ</Item>\r\n</getToken>");
    canal.Llamar(QStringLiteral("getToken"), {{QStringLiteral("pszXml"), texto}});
    const sim::PeticionRegistrada p = Sim->Registro().last();
    EXPECT_EQ(p.Cabecera("SOAPAction"), QByteArray("\"\""));
    EXPECT_TRUE(p.Cabecera("Content-Type").startsWith("text/xml; charset=utf-8"));
    EXPECT_EQ(p.Consulta, QStringLiteral("WSDL"));
    const xml::Document doc = xml::Document::Parse(p.Cuerpo);
    EXPECT_EQ(doc.Root().FirstDescendant(QStringLiteral("pszXml")).Text(), texto);
}

// What needs the authority's memory: a folio of a type already accepted for the issuer, and an envelope file it
// already received; a set ID used before, with new documents in it, is no repeat. Each simulator starts with no
// memory (every test has its own), and forgets on Reiniciar.
TEST_F(ModuloTest, RepeatedFoliosAndEnvelopesAreRefusedAndEachSimulatorStartsEmpty)
{
    auto m = ModuloConToken();
    QString trackId, error;
    const QByteArray primero = ArmarEnvio({Factura(1), Factura(2)});
    ASSERT_EQ(Subir(*m, primero, trackId, error), QStringLiteral("ok")) << error.toStdString();
    EXPECT_EQ(Sim->Envio(trackId)->Aceptados(), 2);
    const QString idPrimero = Sim->Envio(trackId)->IdEnvio;

    // A new envelope repeating folio 2: the repeat is refused alone. (The same folio twice in one envelope is
    // refused by the schema already: two documents with one ID.)
    ASSERT_EQ(Subir(*m, ArmarEnvio({Factura(2), Factura(3)}), trackId, error), QStringLiteral("ok"))
        << error.toStdString();
    auto r = Sim->Envio(trackId);
    ASSERT_EQ(r->Documentos.size(), 2);
    EXPECT_EQ(r->Estado, QStringLiteral("EPR"));
    EXPECT_FALSE(r->Documentos[0].Aceptado);
    EXPECT_EQ(r->Documentos[0].Codigo, QStringLiteral("RPT"));
    EXPECT_EQ(r->Documentos[0].Motivo,
              QStringLiteral("Documento repetido: el folio 2 del tipo 33 de 76543210-3 ya fue recibido"));
    EXPECT_TRUE(r->Documentos[1].Aceptado);
    QString xml, estado;
    QStringList motivos;
    EXPECT_TRUE(m->consultarEnvio(trackId, QString::fromLatin1(RutEmisorPrueba), xml, estado, motivos));
    EXPECT_TRUE(xml.contains(QLatin1String("<RECHAZADOS>1</RECHAZADOS>"))) << xml.toStdString();

    // The first envelope again, byte for byte: refused whole as a repeated envelope.
    ASSERT_EQ(Subir(*m, primero, trackId, error), QStringLiteral("ok"));
    r = Sim->Envio(trackId);
    EXPECT_EQ(r->Estado, QStringLiteral("RPT"));
    EXPECT_EQ(r->Glosa,
              QStringLiteral("Envío repetido, rechazado: el envío %1 de 76543210-3 ya fue recibido").arg(r->IdEnvio));
    EXPECT_EQ(r->Aceptados(), 0);

    // The first envelope's set ID on new documents: judged document by document, the new ones accepted.
    OpcionesEnvio mismoId;
    mismoId.IdEnvio = idPrimero;
    ASSERT_EQ(Subir(*m, ArmarEnvio({Factura(1), Factura(5), Factura(6)}, mismoId), trackId, error),
              QStringLiteral("ok"));
    r = Sim->Envio(trackId);
    EXPECT_EQ(r->Estado, QStringLiteral("EPR"));
    EXPECT_EQ(r->Aceptados(), 2);
    EXPECT_EQ(r->Documentos[0].Codigo, QStringLiteral("RPT"));

    // An envelope refused before it was processed is not remembered: once mended, it goes through.
    OpcionesEnvio sinSii;
    sinSii.RutReceptor = QStringLiteral("11111111-1");
    sinSii.IdEnvio = QStringLiteral("SetReintento");
    ASSERT_EQ(Subir(*m, ArmarEnvio({Factura(4)}, sinSii), trackId, error), QStringLiteral("ok"));
    EXPECT_EQ(Sim->Envio(trackId)->Estado, QStringLiteral("RCT"));
    OpcionesEnvio reintento;
    reintento.IdEnvio = QStringLiteral("SetReintento");
    ASSERT_EQ(Subir(*m, ArmarEnvio({Factura(4)}, reintento), trackId, error), QStringLiteral("ok"));
    EXPECT_EQ(Sim->Envio(trackId)->Estado, QStringLiteral("EPR"));
    EXPECT_EQ(Sim->Envio(trackId)->Aceptados(), 1);

    // Forgotten on Reiniciar, as a new simulator would.
    Sim->Reiniciar();
    auto otro = ModuloConToken();
    ASSERT_EQ(Subir(*otro, primero, trackId, error), QStringLiteral("ok"));
    EXPECT_EQ(Sim->Envio(trackId)->Estado, QStringLiteral("EPR"));
    EXPECT_EQ(Sim->Envio(trackId)->Aceptados(), 2);
}

// The token request's signature, judged by libxmlsec1 like every other: a key of one's own beside the holder's
// certificate, or an expired certificate, gets no token.
TEST_F(ModuloTest, TokenRequestSignedWithAKeyOfItsOwnOrAnExpiredCertificateIsRefused)
{
    TCanalSoapSII canal(UrlServicioSII(ambienteCertificacion, TServicioSII::Token));
    canal.Plantilla().ArchivoCA = QStringLiteral(OVLN_FIXTURES_DIR "/sii/ca.cert.pem");
    const QByteArray solicitud = "<getToken><item><Semilla>000031415927</Semilla></item></getToken>";
    for (const FirmantePrueba f : {FirmantePrueba::LlavePropia, FirmantePrueba::Vencido}) {
        SCOPED_TRACE(static_cast<int>(f));
        const QString retorno =
            canal.Llamar(QStringLiteral("getToken"),
                         {{QStringLiteral("pszXml"), QString::fromLatin1(FirmarPrueba(solicitud, "", f))}});
        EXPECT_TRUE(retorno.contains(QStringLiteral("<ESTADO>-07</ESTADO>"))) << retorno.toStdString();
        EXPECT_TRUE(retorno.contains(QStringLiteral("Firma de la solicitud de token inválida")))
            << retorno.toStdString();
    }
    // The module with the expired certificate gets no token either.
    auto m = Modulo();
    m->SetcertFileName(QStringLiteral(OVLN_FIXTURES_DIR "/cert/firmante-vencido.pfx"));
    EXPECT_FALSE(m->obtenerToken());
}

// The state and version operations of the state services' proxies: each posts its operation without arguments and
// answers the return text.
TEST_F(ModuloTest, StateServicesAnswerTheirStateAndVersion)
{
    TCanalSoapSII envio(UrlServicioSII(ambienteCertificacion, TServicioSII::EstadoEnvio));
    TCanalSoapSII documento(UrlServicioSII(ambienteCertificacion, TServicioSII::EstadoDocumento));
    for (TCanalSoapSII* canal : {&envio, &documento})
        canal->Plantilla().ArchivoCA = QStringLiteral(OVLN_FIXTURES_DIR "/sii/ca.cert.pem");
    const auto up = CoQueryEstUpService::Create(envio);
    const auto dte = CoQueryEstDteService::Create(documento);
    EXPECT_EQ(up->getState(), QStringLiteral("OK"));
    EXPECT_EQ(dte->getState(), QStringLiteral("OK"));
    EXPECT_EQ(up->getVersionMayor() + u'.' + up->getVersionMenor() + u'.' + up->getVersionPatch(),
              QStringLiteral("1.0.0"));
    EXPECT_EQ(dte->getVersionMayor() + u'.' + dte->getVersionMenor() + u'.' + dte->getVersionPatch(),
              QStringLiteral("1.0.0"));
    const QList<sim::PeticionRegistrada> registro = Sim->Registro();
    ASSERT_EQ(registro.size(), 8);
    EXPECT_EQ(registro[0].Ruta, QStringLiteral("/DTEWS/QueryEstUp.jws"));
    EXPECT_EQ(registro[1].Ruta, QStringLiteral("/DTEWS/QueryEstDte.jws"));
    xml::Element op;
    xml::Document pedido;
    for (const sim::PeticionRegistrada& p : registro) {
        if (p.Cuerpo.contains("getVersionPatch")) {
            pedido = xml::Document::Parse(p.Cuerpo);
            op = pedido.Root().FirstDescendant(QStringLiteral("getVersionPatch"));
        }
    }
    ASSERT_FALSE(op.IsNull());
    EXPECT_EQ(op.NamespaceUri(), QString::fromLatin1(EspacioEntradaSoapSII));
    EXPECT_TRUE(op.Children().isEmpty());
}

namespace {

using PlazoTest = pruebas::SimuladorTest;

TEST_F(PlazoTest, AHungAuthorityCannotHoldARunBeyondItsDeadline)
{
    sim::Guion lenta;
    lenta.Tipo = sim::TipoGuion::Lenta;
    lenta.DemoraMs = 3000;
    Sim->Encolar(sim::Ruta::BoletaSemilla, lenta);
    dte::PeticionSII p;
    p.Url = Sim->Url() + QStringLiteral("/recursos/v1/boleta.electronica.semilla");
    p.ArchivoCA = QStringLiteral(OVLN_FIXTURES_DIR "/sii/ca.cert.pem");
    p.Proxy = dte::ModoProxy::Ninguno;
    p.EsperaTotalMs = 60000;
    dte::TPlazoCorrida plazo(1);
    // The request's own time-out is cut to what is left of the run.
    try {
        dte::EjecutarPeticionSII(p);
        ADD_FAILURE() << "sin error";
    } catch (const ESocketErrorSII& e) {
        EXPECT_TRUE(e.PeticionEnviada());
    }
    // Once the deadline has passed nothing more leaves.
    const int antes = Sim->Contar(QStringLiteral("/recursos/v1/boleta.electronica.semilla"));
    try {
        dte::EjecutarPeticionSII(p);
        ADD_FAILURE() << "sin error";
    } catch (const ESocketErrorSII& e) {
        EXPECT_FALSE(e.PeticionEnviada());
        EXPECT_EQ(e.Causa(), QStringLiteral("Se agotó el plazo de la corrida (1 s)"));
    }
    EXPECT_EQ(Sim->Contar(QStringLiteral("/recursos/v1/boleta.electronica.semilla")), antes);
}

}  // namespace

// With a state folder the simulated authority keeps what it received across a restart, as the authority it stands
// for never forgets: an upload's state, each document's state, and an envelope or a folio received before is
// still a repeat. Its track ids go on from the last one.
TEST_F(ModuloTest, LoRecibidoSobreviveAlReinicioDelSimulador)
{
    QTemporaryDir estadoSim;
    sim::OpcionesSimulador o = Opciones();
    o.CarpetaEstado = estadoSim.path();
    Arrancar(o);
    DocPrueba timbre = Factura(2);
    timbre.RomperTimbre = true;
    const QByteArray envio = ArmarEnvio({Factura(1), timbre});
    QString trackId, error;
    ASSERT_EQ(Subir(*ModuloConToken(), envio, trackId, error), QStringLiteral("ok"));

    Arrancar(o);
    auto m = ModuloConToken();
    const QString emisor = QString::fromLatin1(RutEmisorPrueba), envia = QString::fromLatin1(RutEnviaPrueba);
    QString xml, estado;
    QStringList motivos;
    EXPECT_TRUE(m->consultarEnvio(trackId, emisor, xml, estado, motivos));
    EXPECT_EQ(estado, QStringLiteral("A"));
    EXPECT_TRUE(xml.contains(QLatin1String("<RECHAZADOS>1</RECHAZADOS>"))) << xml.toStdString();
    for (const auto& [folio, esperado] : {std::pair{"1", "A"}, std::pair{"2", "R"}}) {
        SCOPED_TRACE(folio);
        motivos.clear();
        EXPECT_TRUE(m->consultarEstadoDTE(envia, emisor, QStringLiteral("11111111-1"), QStringLiteral("33"),
                                          QString::fromLatin1(folio), QStringLiteral("01032021"),
                                          QStringLiteral("11900"), xml, estado, motivos));
        EXPECT_EQ(estado, QString::fromLatin1(esperado));
    }
    // The same envelope again is a repeat; the invoice accepted before, in a new envelope, too.
    QString otro;
    ASSERT_EQ(Subir(*m, envio, otro, error), QStringLiteral("ok"));
    EXPECT_GT(otro.toLongLong(), trackId.toLongLong());
    EXPECT_EQ(Sim->Envio(otro)->Estado, QStringLiteral("RPT"));
    ASSERT_EQ(Subir(*m, ArmarEnvio({Factura(1), Factura(3)}), otro, error), QStringLiteral("ok"));
    const auto r = Sim->Envio(otro);
    ASSERT_EQ(r->Documentos.size(), 2);
    EXPECT_EQ(r->Documentos[0].Codigo, QStringLiteral("RPT"));
    EXPECT_TRUE(r->Documentos[1].Aceptado);
}

// A record whose last line was cut (a kill during its append, a file cut short) loses only that line: the next
// upload's record goes on a line of its own, and after each restart every record before and after the cut is known.
TEST_F(ModuloTest, UnaLineaCortadaNoSeLlevaLoQueSeRecibeDespues)
{
    QTemporaryDir estadoSim;
    sim::OpcionesSimulador o = Opciones();
    o.CarpetaEstado = estadoSim.path();
    Arrancar(o);
    QString antes, cortado, error;
    ASSERT_EQ(Subir(*ModuloConToken(), ArmarEnvio({Factura(1)}), antes, error), QStringLiteral("ok"));
    ASSERT_EQ(Subir(*ModuloConToken(), ArmarEnvio({Factura(2)}), cortado, error), QStringLiteral("ok"));
    Sim->Detener();
    QFile registro(estadoSim.filePath(QStringLiteral("recibidos.jsonl")));
    ASSERT_TRUE(registro.resize(registro.size() - 50));

    QStringList despues;
    for (int vuelta = 0; vuelta < 2; ++vuelta) {
        SCOPED_TRACE(vuelta);
        Arrancar(o);
        QString id;
        ASSERT_EQ(Subir(*ModuloConToken(), ArmarEnvio({Factura(3 + vuelta)}), id, error), QStringLiteral("ok"));
        despues << id;
        Arrancar(o);
        ASSERT_TRUE(Sim->Envio(antes));
        EXPECT_FALSE(Sim->Envio(cortado));
        for (const QString& d : despues) {
            const auto r = Sim->Envio(d);
            ASSERT_TRUE(r) << d.toStdString();
            ASSERT_EQ(r->Documentos.size(), 1);
            EXPECT_TRUE(r->Documentos[0].Aceptado);
        }
    }
    // The invoice of the first upload after the cut is still a repeat.
    QString otro;
    ASSERT_EQ(Subir(*ModuloConToken(), ArmarEnvio({Factura(3), Factura(9)}), otro, error), QStringLiteral("ok"));
    const auto r = Sim->Envio(otro);
    ASSERT_EQ(r->Documentos.size(), 2);
    EXPECT_EQ(r->Documentos[0].Codigo, QStringLiteral("RPT"));
}

// The folios of the issuer's sales registry for a month, as the simulated authority publishes it.
static QList<qint64> FoliosDelRegistro(const sim::SimuladorSII& ASim, const QString& APeriodo)
{
    net::HttpRequest r;
    r.Url = ASim.Url() + QLatin1String(sim::RutaRegistroVentas) + u'/' + QString::fromLatin1(RutEmisorPrueba) + u'/' +
            APeriodo;
    r.CaFile = QStringLiteral(OVLN_FIXTURES_DIR "/sii/ca.cert.pem");
    r.ProxyMode = net::HttpProxyMode::None;
    const net::HttpResponse a = net::Perform(r);
    EXPECT_EQ(a.Status, 200) << a.ErrorText.toStdString();
    const QStringList lineas = DecodeCp1252(a.Body).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    QList<qint64> folios;
    if (lineas.isEmpty())
        return folios;
    const qsizetype columna = lineas.first().split(u';').indexOf(QStringLiteral("Folio"));
    for (qsizetype i = 1; i < lineas.size(); ++i)
        folios << lineas[i].split(u';').value(columna).toLongLong();
    return folios;
}

// The sales registry is made again at start from the record of accepted uploads: a simulator stopped at any point
// after it registered an upload publishes every document of it, and never a repeat's. A state folder of an earlier
// version, which kept the registry in a file of its own, still gives its documents.
TEST_F(ModuloTest, ElRegistroDeVentasSeRehaceDeLoRecibido)
{
    QTemporaryDir estadoSim;
    sim::OpcionesSimulador o = Opciones();
    o.CarpetaEstado = estadoSim.path();
    Arrancar(o);
    QString trackId, error;
    ASSERT_EQ(Subir(*ModuloConToken(), ArmarEnvio({Factura(1), Factura(2), Factura(3)}), trackId, error),
              QStringLiteral("ok"));
    // A repeat of an accepted invoice beside a new one: only the new one joins the registry.
    ASSERT_EQ(Subir(*ModuloConToken(), ArmarEnvio({Factura(2), Factura(4)}), trackId, error), QStringLiteral("ok"));
    EXPECT_EQ(FoliosDelRegistro(*Sim, QStringLiteral("202103")), QList<qint64>({1, 2, 3, 4}));
    Sim->Detener();
    // Stopped as a kill in the middle of writing the registry would leave it: whatever was kept apart of the record
    // of uploads is cut short.
    const QString aparte = estadoSim.filePath(QStringLiteral("registro-ventas.jsonl"));
    if (QFile::exists(aparte)) {
        QFile f(aparte);
        ASSERT_TRUE(f.resize(40));
    }
    Arrancar(o);
    EXPECT_EQ(FoliosDelRegistro(*Sim, QStringLiteral("202103")), QList<qint64>({1, 2, 3, 4}));

    // An earlier version's registry file: its documents are published too.
    Sim->Detener();
    {
        QFile f(aparte);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(R"({"rutEmisor":")" + QByteArray(RutEmisorPrueba) +
                R"(","tipo":33,"folio":90,"fchEmis":"2021-03-02","mntTotal":1190})" + '\n');
    }
    Arrancar(o);
    EXPECT_EQ(FoliosDelRegistro(*Sim, QStringLiteral("202103")), QList<qint64>({90, 1, 2, 3, 4}));
}
