// The send road end to end: work items on the test database, documents written, stamped and signed by the DTE
// writer, envelopes uploaded to the simulated authority, results handed back and written; then the state queries.
#include "DocumentosPrueba.h"
#include "EnvioPrueba_support.h"
#include "LogDeLaPrueba_support.h"
#include "ProxyFallas_support.h"

#include "dte/authority/uConfigConnectWS.h"
#include "dte/sending/UDTECoordinadora.h"
#include "dte/sending/uDTEComprobantesSII.h"
#include "dte/model/uSIIReglas.h"
#include "dte/sending/udmDTEcl.h"
#include "dte/sending/uEnviosEnCurso.h"
#include "foundation/uQxPaths.h"
#include "foundation/uQxWriteToLog.h"
#include "platform/dataset/ADODataSet.h"
#include "platform/db/PgTestDatabase.h"
#include "platform/rtl/DateTime.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QTemporaryDir>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <map>

namespace {

// Reads a document as the adapters would: the test's document of the item's type and folio, with `Lineas` lines.
class CargaPrueba : public ICargaDocumentos {
public:
    QSet<QString> NoCargar;                       // NComp of items whose document cannot be read
    std::function<void(TComprobante&)> AlCargar;  // runs before each item is read
    int Lineas = 2;
    QString RutEmisor;  // the issuer of the documents read (empty: the fixtures' company)

    bool CargarDocumento(TComprobante& Item, TDTECoordinadora& Coordinadora, bool, QString& Error) override
    {
        if (AlCargar)
            AlCargar(Item);
        if (NoCargar.contains(Item.NComp())) {
            Error = QStringLiteral("documento ilegible");
            return false;
        }
        const int tipo = Item.TDocDte().trimmed().toInt();
        TDocumento* d = Coordinadora.Documentos().AgregarDocumento([&](TDocumento& doc) {
            if (tipo == 39 || tipo == 41)
                prueba::LlenarBoleta(doc, tipo, Item.Folio(), 1);
            else
                prueba::LlenarDocumento(doc, tipo, Item.Folio(), Lineas);
            if (!RutEmisor.isEmpty())
                doc.cabecera.emisor.rutEmisor = RutEmisor;
        });
        Item.SetFechaEmis(d->cabecera.idDoc.fchEmis);
        Item.SetRutReceptor(d->cabecera.receptor.rutRecep);
        return true;
    }
};

class EnvioTest : public pgtest::PgTest {
protected:
    void SetUp() override
    {
        PgTest::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(Trabajo.isValid());
        // On or after the day every fixture CAF was authorised (the latest, caf-39.xml, on 2021-03-01): the authority
        // refuses a stamp made before its CAF.
        SetClock([] { return EncodeDateTime(2021, 3, 1, 14, 30, 15, 0); });
        IniciarSimulador();
        if (HasFatalFailure())
            return;
        setenv("OVLN_SII_CA", OVLN_FIXTURES_DIR "/sii/ca.cert.pem", 1);
        setenv("NO_PROXY", "127.0.0.1,localhost", 1);
        setenv("no_proxy", "127.0.0.1,localhost", 1);
        ResetConfigOvln();

        Con = &Connect();
        Consulta.SetConnection(Con);
        prueba::LlenarSistema(Modulo.Sistema(), Trabajo.path() + u'/');
        Modulo.ADOConn = Con;
        Modulo.SetCargaDocumentos(&Carga);
        Modulo.SetEspera([this](int ms) {
            Esperas.append(ms);
            if (AlEsperar)
                AlEsperar();
        });
        ListaResultados().clear();
    }

    void TearDown() override
    {
        if (Sim)
            Sim->Detener();
        unsetenv("OVLN_SII_SERVIDOR");
        unsetenv("OVLN_SII_CA");
        ResetConfigOvln();
        ResetClock();
        Consulta.SetConnection(nullptr);
        PgTest::TearDown();
    }

    static QString NComp(int folio) { return QStringLiteral("A0001%1").arg(folio, 9, 10, QLatin1Char('0')); }

    // The simulated authority (started anew), knowing the companies of these files besides its own.
    void IniciarSimulador(const QStringList& ArchivosEmpresas = {})
    {
        if (Sim)
            Sim->Detener();
        sim::OpcionesSimulador o;
        o.Certificado = QStringLiteral(OVLN_FIXTURES_DIR "/sii/servidor.cert.pem");
        o.Llave = QStringLiteral(OVLN_FIXTURES_DIR "/sii/servidor.key.pem");
        o.CarpetaEsquemas = QStringLiteral(OVLN_SCHEMAS_DIR);
        o.LlaveAutoridad = QStringLiteral(OVLN_FIXTURES_DIR "/caf/autoridad-publica.pem");
        o.ArchivosEmpresas = ArchivosEmpresas;
        Sim = std::make_unique<sim::SimuladorSII>(o);
        ASSERT_TRUE(Sim->Iniciar());
        setenv("OVLN_SII_SERVIDOR", Sim->Url().toUtf8().constData(), 1);
    }

    // An item and its stored rows (state P): sales documents in GVA12/GVA12DE, guides in STA14/STA14DE.
    TCompSII& Agregar(int tipo, int folio, bool conCaf = true, const QString& estado = QStringLiteral("P"))
    {
        const bool guia = tipo == 52;
        const QString tcomp =
            guia ? QStringLiteral("REM") : (tipo == 61 ? QStringLiteral("N/C") : QStringLiteral("FAC"));
        const int id = ++FId;
        if (guia) {
            Con->Execute(QStringLiteral("INSERT INTO STA14 (ID_STA14, TCOMP_IN_S, NCOMP_IN_S, T_COMP, N_COMP) VALUES "
                                        "(%1, 'RE', '%2', '%3', '%4')")
                             .arg(id)
                             .arg(id, 8, 10, QLatin1Char('0'))
                             .arg(tcomp, NComp(folio)));
            Con->Execute(QStringLiteral("INSERT INTO STA14DE (ID_STA14DE, T_COMP, N_COMP, TCOMP_IN_S, NCOMP_IN_S, "
                                        "ESTADO_DE) VALUES (%1, '%2', '%3', 'RE', '%4', '%5')")
                             .arg(id)
                             .arg(tcomp, NComp(folio))
                             .arg(id, 8, 10, QLatin1Char('0'))
                             .arg(estado));
        } else {
            Con->Execute(
                QStringLiteral("INSERT INTO GVA12 (ID_GVA12, T_COMP, N_COMP, T_DOC_DTE) VALUES (%1, '%2', '%3', '%4')")
                    .arg(id)
                    .arg(tcomp, NComp(folio))
                    .arg(tipo));
            Con->Execute(
                QStringLiteral(
                    "INSERT INTO GVA12DE (ID_GVA12DE, T_COMP, N_COMP, ESTADO_DE) VALUES (%1, '%2', '%3', '%4')")
                    .arg(id)
                    .arg(tcomp, NComp(folio), estado));
        }
        auto item = std::make_unique<TCompSII>(&Consulta);
        item->SetTComp(tcomp);
        item->SetNComp(NComp(folio));
        item->SetTDocDte(QString::number(tipo));
        item->SetEstadoDe(estado);
        if (conCaf)
            item->DTEFolio().loadSIIXml(prueba::Caf(tipo).XML());
        TCompSII& r = *item;
        Lote.Add(std::move(item));
        return r;
    }

    QString Columna(const TComprobante& item, const QString& col)
    {
        const QString tabla =
            item.TComp() == QLatin1String("REM") ? QStringLiteral("STA14DE") : QStringLiteral("GVA12DE");
        return Scalar(*Con, QStringLiteral("SELECT %1 FROM %2 WHERE N_COMP = '%3'").arg(col, tabla, item.NComp()))
            .ToString()
            .trimmed();
    }

    int Subidas() const { return Sim->Contar(QStringLiteral("/cgi_dte/UPL/DTEUpload")); }

    QTemporaryDir Trabajo;
    std::unique_ptr<sim::SimuladorSII> Sim;
    db::Connection* Con = nullptr;
    TCustomADODataSet Consulta;
    CargaPrueba Carga;
    TdmDTEcl Modulo;
    TComprobantes Lote;
    QList<int> Esperas;
    std::function<void()> AlEsperar;
    int FId = 0;
};

TEST_F(EnvioTest, InvoicesCreditNoteAndGuideGoInOneEnvelopeAndTheirStatesFollowTheAuthority)
{
    TCompSII& f1 = Agregar(33, 1);
    TCompSII& f2 = Agregar(33, 2);
    TCompSII& nc = Agregar(61, 3);
    TCompSII& guia = Agregar(52, 7);
    QString error;
    ASSERT_TRUE(Modulo.enviarDTEs(Lote, error, false)) << error.toStdString();
    EXPECT_TRUE(error.isEmpty());

    // One envelope, named by its company and its first and last documents, uploaded once and accepted whole.
    const QString archivo =
        QDir(Modulo.Sistema().workingDirDTE()).filePath(QStringLiteral("76543210-3_F1T33_F7T52.Xml"));
    EXPECT_TRUE(QFile::exists(archivo));
    EXPECT_EQ(Subidas(), 1);
    ASSERT_EQ(Sim->TrackIds().size(), 1);
    const QString track = Sim->TrackIds().first();
    const auto veredicto = Sim->Envio(track);
    ASSERT_NE(veredicto, nullptr);
    EXPECT_EQ(veredicto->Status, 0) << veredicto->GlosaStatus.toStdString();
    EXPECT_EQ(veredicto->Documentos.size(), 4);
    EXPECT_EQ(veredicto->Estado, QStringLiteral("EPR")) << veredicto->Glosa.toStdString();
    // Every document passes, the credit note and the guide included (their CAF names carry quotes and an
    // apostrophe, which the stamp must keep as the authority signed them).
    for (const sim::DocumentoRecibido& d : veredicto->Documentos)
        EXPECT_TRUE(d.Aceptado) << d.Tipo << "/" << d.Folio << ": " << d.Motivo.toStdString();

    Lote.Enviar();
    for (TCompSII* item : {&f1, &f2, &nc, &guia}) {
        SCOPED_TRACE(item->NComp().toStdString());
        EXPECT_EQ(Columna(*item, QStringLiteral("ESTADO_DE")), QStringLiteral("S"));
        EXPECT_EQ(Columna(*item, QStringLiteral("N_ENV_SII")), track);
        EXPECT_TRUE(Columna(*item, QStringLiteral("XML_COMP")).contains(QStringLiteral("<DTE version=\"1.0\">")));
        EXPECT_TRUE(Columna(*item, QStringLiteral("XML_TIMBRE")).startsWith(QStringLiteral("<TED")));
        EXPECT_FALSE(Columna(*item, QStringLiteral("FE_ENV_SII")).isEmpty());
        // The composite emptied what it handed over.
        EXPECT_TRUE(item->XmlCompActual().isEmpty());
    }

    // The upload's own state, as the book road asks it.
    QString xml, estado;
    QStringList motivos;
    EXPECT_TRUE(Modulo.consultarTrackId(track, xml, estado, motivos));
    EXPECT_EQ(estado, QStringLiteral("A"));

    // The authority answers each document's state: accepted, accepted with objections, rejected.
    Sim->FijarEstadoDocumento(33, 2, QStringLiteral("RPR"), QStringLiteral("reparo"));
    Sim->FijarEstadoDocumento(61, 3, QStringLiteral("RCT"), QStringLiteral("rechazado, 'x'"));
    Sim->FijarEstadoDocumento(52, 7, QStringLiteral("DOK"));
    ASSERT_TRUE(Modulo.consultarDTEsTrackIds(Lote));
    EXPECT_EQ(Sim->Contar(QStringLiteral("/DTEWS/QueryEstDte.jws")), 4);
    Lote.Recibir();
    EXPECT_EQ(Columna(f1, QStringLiteral("ESTADO_DE")), QStringLiteral("A"));
    EXPECT_EQ(Columna(f2, QStringLiteral("ESTADO_DE")), QStringLiteral("O"));
    EXPECT_EQ(Columna(nc, QStringLiteral("ESTADO_DE")), QStringLiteral("R"));
    EXPECT_EQ(Columna(guia, QStringLiteral("ESTADO_DE")), QStringLiteral("A"));
    EXPECT_FALSE(Columna(f1, QStringLiteral("XML_RES_SI")).isEmpty());
    EXPECT_TRUE(Columna(nc, QStringLiteral("MO_RECHAZO")).contains(QStringLiteral("rechazado")));
    // The send's data stays: the answers do not touch the stored DTE.
    EXPECT_TRUE(Columna(f1, QStringLiteral("XML_COMP")).contains(QStringLiteral("<DTE version=\"1.0\">")));
    EXPECT_EQ(Columna(f1, QStringLiteral("N_ENV_SII")), track);
}

TEST_F(EnvioTest, OnlyGeneratingTheXmlStoresStampAndDteAndKeepsTheState)
{
    TCompSII& f = Agregar(33, 11);
    QString error;
    ASSERT_TRUE(Modulo.enviarDTEs(Lote, error, true));
    EXPECT_EQ(Subidas(), 0);
    EXPECT_TRUE(f.NroEnvSII().isEmpty());
    Lote.Enviar();
    EXPECT_EQ(Columna(f, QStringLiteral("ESTADO_DE")), QStringLiteral("P"));
    EXPECT_TRUE(Columna(f, QStringLiteral("N_ENV_SII")).isEmpty());
    EXPECT_TRUE(Columna(f, QStringLiteral("XML_COMP")).contains(QStringLiteral("F11T33")));
    EXPECT_TRUE(Columna(f, QStringLiteral("XML_TIMBRE")).startsWith(QStringLiteral("<TED")));
}

TEST_F(EnvioTest, ADocumentThatFailsIsNeitherInTheEnvelopeNorMarkedSent)
{
    TCompSII& primeroSinCaf = Agregar(33, 20, false);
    TCompSII& a = Agregar(33, 21);
    TCompSII& sinCaf = Agregar(33, 22, false);  // cannot be stamped
    TCompSII& ilegible = Agregar(33, 23);
    Carga.NoCargar.insert(ilegible.NComp());
    TCompSII& b = Agregar(33, 24);
    TCompSII& ultimoSinCaf = Agregar(33, 25, false);  // the batch's last document does not decide the envelope
    QString error;
    ASSERT_TRUE(Modulo.enviarDTEs(Lote, error, false)) << error.toStdString();
    ASSERT_EQ(Sim->TrackIds().size(), 1) << ListaResultados().join(u'\n').toStdString();
    // The envelope's file is named for the documents it holds.
    const QStringList archivos = QDir(Modulo.Sistema().workingDirDTE()).entryList({QStringLiteral("*.Xml")});
    EXPECT_TRUE(archivos.contains(QStringLiteral("76543210-3_F21T33_F24T33.Xml"))) << archivos.join(u' ').toStdString();
    EXPECT_TRUE(archivos.filter(QStringLiteral("F20T33")).isEmpty()) << archivos.join(u' ').toStdString();
    EXPECT_TRUE(archivos.filter(QStringLiteral("F25T33")).isEmpty()) << archivos.join(u' ').toStdString();
    const QString track = Sim->TrackIds().first();
    const auto veredicto = Sim->Envio(track);
    ASSERT_NE(veredicto, nullptr);
    EXPECT_EQ(veredicto->Estado, QStringLiteral("EPR")) << veredicto->Glosa.toStdString();  // the cover counts 2
    EXPECT_EQ(veredicto->Documentos.size(), 2);

    EXPECT_EQ(a.NroEnvSII(), track);
    EXPECT_EQ(b.NroEnvSII(), track);
    EXPECT_TRUE(sinCaf.NroEnvSII().isEmpty());
    EXPECT_TRUE(ilegible.NroEnvSII().isEmpty());
    const QString resultados = ListaResultados().join(u'\n');
    EXPECT_TRUE(resultados.contains(sinCaf.NComp())) << resultados.toStdString();
    EXPECT_TRUE(resultados.contains(ilegible.NComp())) << resultados.toStdString();
    EXPECT_TRUE(resultados.contains(ultimoSinCaf.NComp())) << resultados.toStdString();

    Lote.Enviar();
    EXPECT_EQ(Columna(a, QStringLiteral("ESTADO_DE")), QStringLiteral("S"));
    EXPECT_EQ(Columna(b, QStringLiteral("ESTADO_DE")), QStringLiteral("S"));
    for (TCompSII* item : {&sinCaf, &ilegible, &primeroSinCaf, &ultimoSinCaf}) {
        EXPECT_EQ(Columna(*item, QStringLiteral("ESTADO_DE")), QStringLiteral("P"));
        EXPECT_TRUE(Columna(*item, QStringLiteral("N_ENV_SII")).isEmpty());
        EXPECT_TRUE(Columna(*item, QStringLiteral("XML_COMP")).isEmpty());
    }
}

// A document that cannot be stamped (its folio authorisation without its data) is refused with a line of its own
// wherever it stands in the batch: the others go in one envelope named for them, are uploaded and marked sent, as
// when it stands first. When none can be stamped nothing is uploaded and every document keeps its state.
TEST_F(EnvioTest, ADocumentThatCannotBeStampedIsLeftOutWhereverItStands)
{
    const struct Caso {
        const char* Nombre;
        QList<int> SinCaf;  // positions in a batch of three invoices
    } casos[] = {
        {"el primero", {0}},
        {"el de en medio", {1}},
        {"el último", {2}},
        {"todos", {0, 1, 2}},
    };
    QDir carpeta(Modulo.Sistema().workingDirDTE());
    int base = 30;  // folios within the fixture CAF's range
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.Nombre);
        base += 10;
        Lote.Clear();
        ListaResultados().clear();
        for (const QString& f : carpeta.entryList({QStringLiteral("*.Xml")}, QDir::Files))
            carpeta.remove(f);
        const QStringList antes = Sim->TrackIds();
        QList<TCompSII*> buenos, malos;
        for (int k = 0; k < 3; ++k) {
            const bool falla = caso.SinCaf.contains(k);
            (falla ? malos : buenos) << &Agregar(33, base + k, !falla);
        }
        QString error;
        ASSERT_TRUE(Modulo.enviarDTEs(Lote, error, false)) << error.toStdString();
        const QString resultados = ListaResultados().join(u'\n');
        QStringList nuevos;
        for (const QString& t : Sim->TrackIds())
            if (!antes.contains(t))
                nuevos << t;
        const QStringList archivos = carpeta.entryList({QStringLiteral("*.Xml")}, QDir::Files);

        // The envelope holds the documents that were stamped, and only them.
        QString track;
        if (buenos.isEmpty()) {
            EXPECT_TRUE(nuevos.isEmpty());
            EXPECT_TRUE(archivos.isEmpty()) << archivos.join(u' ').toStdString();
        } else {
            ASSERT_EQ(nuevos.size(), 1) << resultados.toStdString();
            track = nuevos.first();
            EXPECT_EQ(archivos, QStringList{QStringLiteral("76543210-3_F%1T33_F%2T33.Xml")
                                                .arg(buenos.first()->Folio())
                                                .arg(buenos.last()->Folio())});
            const auto veredicto = Sim->Envio(track);
            ASSERT_NE(veredicto, nullptr);
            EXPECT_EQ(veredicto->Estado, QStringLiteral("EPR")) << veredicto->Glosa.toStdString();
            QList<qint64> folios;
            for (const sim::DocumentoRecibido& d : veredicto->Documentos) {
                folios << d.Folio;
                EXPECT_TRUE(d.Aceptado) << d.Folio << ": " << d.Motivo.toStdString();
            }
            QList<qint64> esperados;
            for (const TCompSII* b : buenos)
                esperados << b->Folio();
            EXPECT_EQ(folios, esperados);
        }

        // One line for each refused document, naming it once and saying what to do; none for those sent.
        EXPECT_EQ(ListaResultados().size(), malos.size()) << resultados.toStdString();
        for (const TCompSII* m : malos) {
            const QStringList suyas = ListaResultados().filter(m->NComp());
            ASSERT_EQ(suyas.size(), 1) << resultados.toStdString();
            EXPECT_TRUE(suyas.first().startsWith(QStringLiteral("FAC %1: No se incluyó en el envío").arg(m->NComp())))
                << suyas.first().toStdString();
            // The document is named once, by the line: its reason does not name it again.
            EXPECT_FALSE(suyas.first().contains(QStringLiteral("Folio:"))) << suyas.first().toStdString();
            EXPECT_TRUE(suyas.first().contains(QStringLiteral("vuelva a enviarlo"))) << suyas.first().toStdString();
        }

        Lote.Enviar();
        for (const TCompSII* b : buenos) {
            SCOPED_TRACE(b->NComp().toStdString());
            EXPECT_EQ(b->NroEnvSII(), track);
            EXPECT_EQ(Columna(*b, QStringLiteral("ESTADO_DE")), QStringLiteral("S"));
            EXPECT_EQ(Columna(*b, QStringLiteral("N_ENV_SII")), track);
            EXPECT_TRUE(Columna(*b, QStringLiteral("XML_COMP")).contains(QStringLiteral("<DTE version=\"1.0\">")));
        }
        for (const TCompSII* m : malos) {
            SCOPED_TRACE(m->NComp().toStdString());
            EXPECT_TRUE(m->NroEnvSII().isEmpty());
            EXPECT_EQ(Columna(*m, QStringLiteral("ESTADO_DE")), QStringLiteral("P"));
            EXPECT_TRUE(Columna(*m, QStringLiteral("N_ENV_SII")).isEmpty());
            EXPECT_TRUE(Columna(*m, QStringLiteral("XML_COMP")).isEmpty());
            EXPECT_TRUE(Columna(*m, QStringLiteral("XML_TIMBRE")).isEmpty());
        }
    }
}

TEST_F(EnvioTest, AStateQueryThatKeepsFailingIsMadeElevenTimesAndWritesNothing)
{
    TCompSII& falla = Agregar(33, 31, true, QStringLiteral("S"));
    TCompSII& responde = Agregar(33, 32, true, QStringLiteral("S"));
    QString error;
    // Sent first so that the authority knows both documents.
    ASSERT_TRUE(Modulo.enviarDTEs(Lote, error, false)) << error.toStdString();
    Lote.Enviar();
    const QString enviado = Columna(falla, QStringLiteral("XML_COMP"));
    Con->Execute(QStringLiteral("UPDATE GVA12DE SET FE_ENV_SII = '2020-01-01'"));
    Sim->LimpiarRegistro();

    sim::Guion g;
    g.Tipo = sim::TipoGuion::Error500;
    Sim->EncolarVarios(sim::Ruta::EstadoDocumento, g, 11);
    EXPECT_TRUE(Modulo.consultarDTEsTrackIds(Lote));  // one item answered
    EXPECT_EQ(Sim->Contar(QStringLiteral("/DTEWS/QueryEstDte.jws")), 12);
    EXPECT_EQ(Esperas, QList<int>(10, 100));
    EXPECT_TRUE(falla.ConsultaFallida());
    EXPECT_FALSE(responde.ConsultaFallida());

    Lote.Recibir();
    EXPECT_EQ(Columna(falla, QStringLiteral("ESTADO_DE")), QStringLiteral("S"));
    EXPECT_EQ(Columna(falla, QStringLiteral("XML_COMP")), enviado);
    EXPECT_EQ(Scalar(*Con, QStringLiteral("SELECT FE_ENV_SII FROM GVA12DE WHERE N_COMP = '%1'").arg(falla.NComp()))
                  .ToDateTime(),
              EncodeDate(2020, 1, 1));
    EXPECT_TRUE(Columna(falla, QStringLiteral("XML_RES_SI")).isEmpty());
    EXPECT_EQ(Columna(responde, QStringLiteral("ESTADO_DE")), QStringLiteral("A"));

    // Every query failing: False, nothing written.
    Esperas.clear();
    Sim->EncolarVarios(sim::Ruta::EstadoDocumento, g, 22);
    EXPECT_FALSE(Modulo.consultarDTEsTrackIds(Lote));
    EXPECT_EQ(Esperas.size(), 20);
}

// A page in place of the authority's answer to a state query (a gateway's, answered with status 200 or 500) is named
// by its title in the line of each document, receipt and book whose state could not be asked.
TEST_F(EnvioTest, AStateQueryAnsweredByAPageNamesItInItsLine)
{
    // Sent before: the page answers before anything of the documents is read.
    TCompSII& factura = Agregar(33, 1, true, QStringLiteral("S"));
    TCompSII& boleta = Agregar(39, 501, true, QStringLiteral("S"));
    boleta.SetNroEnvSII(QStringLiteral("12345"));
    const QString trackFactura = QStringLiteral("12346");
    factura.SetNroEnvSII(trackFactura);

    for (const sim::TipoGuion tipo : {sim::TipoGuion::Html, sim::TipoGuion::Error500}) {
        SCOPED_TRACE(int(tipo));
        sim::Guion pagina;
        pagina.Tipo = tipo;
        // Every try of a query (one and its ten retries); the receipt's token service answers the page.
        Sim->EncolarVarios(sim::Ruta::EstadoDocumento, pagina, 11);
        Sim->EncolarVarios(sim::Ruta::BoletaToken, pagina, 22);
        ListaResultados().clear();
        EXPECT_FALSE(Modulo.consultarDTEsTrackIds(Lote));
        for (const TCompSII* item : {&factura, &boleta}) {
            const QStringList lineas = ListaResultados().filter(item->NComp());
            ASSERT_EQ(lineas.size(), 1) << ListaResultados().join(u'\n').toStdString();
            EXPECT_TRUE(lineas.first().startsWith(item->TComp() + u' ' + item->NComp() +
                                                  QStringLiteral(": No se pudo consultar su estado en el SII: ")))
                << lineas.first().toStdString();
            EXPECT_TRUE(lineas.first().contains(QStringLiteral("página HTML \"Error\"")))
                << lineas.first().toStdString();
            EXPECT_FALSE(lineas.first().contains(QStringLiteral("<html"), Qt::CaseInsensitive));
        }

        // The upload's state, as a book's follow-up asks it: the reason its line gives.
        Sim->Encolar(sim::Ruta::EstadoEnvio, pagina);
        QString xml, estado;
        QStringList motivos;
        EXPECT_FALSE(Modulo.consultarTrackId(trackFactura, xml, estado, motivos));
        ASSERT_EQ(motivos.size(), 1);
        EXPECT_TRUE(motivos.first().startsWith(QStringLiteral("No se obtuvo respuesta del SII: ")));
        EXPECT_TRUE(motivos.first().contains(QStringLiteral("página HTML \"Error\""))) << motivos.first().toStdString();
    }
}

// The document-state service answers while the upload-state service (asked whether a copy was refused as a repeat)
// answers a gateway's page: the page is named once for the envelope, and each document keeps the state it was given.
TEST_F(EnvioTest, AnUploadStateQueryAnsweredByAPageIsNamedOncePerEnvelope)
{
    TCompSII& f1 = Agregar(33, 1);
    TCompSII& f2 = Agregar(33, 2);
    QString error;
    ASSERT_TRUE(Modulo.enviarDTEs(Lote, error, false)) << error.toStdString();
    Lote.Enviar();
    ASSERT_EQ(Sim->TrackIds().size(), 1);
    const QString track = Sim->TrackIds().first();
    sim::Guion pagina;
    pagina.Tipo = sim::TipoGuion::Html;
    Sim->EncolarVarios(sim::Ruta::EstadoEnvio, pagina, 2);
    ListaResultados().clear();
    ASSERT_TRUE(Modulo.consultarDTEsTrackIds(Lote));
    const QStringList lineas = ListaResultados().filter(track);
    ASSERT_EQ(lineas.size(), 1) << ListaResultados().join(u'\n').toStdString();
    EXPECT_TRUE(
        lineas.first().contains(QStringLiteral("No se pudo consultar en el SII el estado de su envío ") + track))
        << lineas.first().toStdString();
    EXPECT_TRUE(lineas.first().contains(QStringLiteral("página HTML \"Error\""))) << lineas.first().toStdString();
    EXPECT_FALSE(lineas.first().contains(QStringLiteral("<html"), Qt::CaseInsensitive));
    Lote.Recibir();
    EXPECT_EQ(Columna(f1, QStringLiteral("ESTADO_DE")), QStringLiteral("A"));
    EXPECT_EQ(Columna(f2, QStringLiteral("ESTADO_DE")), QStringLiteral("A"));
}

TEST_F(EnvioTest, ReceiptsGoByRestInEnvelopesOfLimitedSize)
{
    EXPECT_EQ(Modulo.MaxBoletasPorEnvio(), 500);
    Modulo.SetMaxBoletasPorEnvio(2);
    QList<TCompSII*> boletas;
    for (int folio = 501; folio <= 505; ++folio)
        boletas.append(&Agregar(39, folio));
    QString error;
    ASSERT_TRUE(Modulo.enviarDTEs(Lote, error, false)) << error.toStdString();
    EXPECT_EQ(Subidas(), 0);
    EXPECT_EQ(Sim->Contar(QStringLiteral("/recursos/v1/boleta.electronica.envio")), 3);
    const QStringList tracks = Sim->TrackIds();
    ASSERT_EQ(tracks.size(), 3);
    EXPECT_EQ(boletas[0]->NroEnvSII(), boletas[1]->NroEnvSII());
    EXPECT_NE(boletas[1]->NroEnvSII(), boletas[2]->NroEnvSII());
    EXPECT_EQ(boletas[2]->NroEnvSII(), boletas[3]->NroEnvSII());
    EXPECT_NE(boletas[3]->NroEnvSII(), boletas[4]->NroEnvSII());
    for (const QString& t : tracks)
        EXPECT_LE(Sim->Envio(t)->Documentos.size(), 2);
    Lote.Enviar();
    for (TCompSII* b : boletas)
        EXPECT_EQ(Columna(*b, QStringLiteral("ESTADO_DE")), QStringLiteral("S"));

    // Their state by REST; a failed answer is a failed query, never a rejection. The last envelope was refused
    // as a whole: its receipt becomes "R" with the refusal text, without a document-state call.
    Sim->FijarSecuenciaEnvio(boletas[4]->NroEnvSII(), {QStringLiteral("RCH")});
    sim::Guion g;
    g.Tipo = sim::TipoGuion::Error500;
    Sim->EncolarVarios(sim::Ruta::BoletaEstadoDocumento, g, 11);
    EXPECT_TRUE(Modulo.consultarDTEsTrackIds(Lote));
    EXPECT_TRUE(boletas[0]->ConsultaFallida());
    EXPECT_EQ(boletas[0]->EstadoDe(), QStringLiteral("S"));
    // The upload state is asked once per envelope.
    EXPECT_EQ(Sim->Contar(QStringLiteral("/recursos/v1/boleta.electronica.envio/")), 3);
    EXPECT_EQ(Sim->Contar(QStringLiteral("/recursos/v1/boleta.electronica/")), 11 + 3);
    Lote.Recibir();
    EXPECT_EQ(Columna(*boletas[0], QStringLiteral("ESTADO_DE")), QStringLiteral("S"));
    for (int i = 1; i < 4; ++i)
        EXPECT_EQ(Columna(*boletas[i], QStringLiteral("ESTADO_DE")), QStringLiteral("A"));
    EXPECT_EQ(Columna(*boletas[4], QStringLiteral("ESTADO_DE")), QStringLiteral("R"));
    EXPECT_FALSE(Columna(*boletas[4], QStringLiteral("MO_RECHAZO")).isEmpty());
}

// As the batch manager sends: in one transaction, each uploaded envelope written back on a thread of its own while
// the next ones are read on the same connection (here a reading that runs a statement on it, as the module's own
// queries do for a small batch). The connection never runs two statements at once (each is held a moment so that
// an overlap would show), and every receipt is written back with its own envelope's track id, in order.
// A batch of receipts goes to the receipts' service by its documents' own type, wherever the receipt without its
// folio authorisation stands: that one is left out with its reason and stays pending, the others are sent.
TEST_F(EnvioTest, AReceiptWithoutItsAuthorisationNeverSendsTheOthersToTheDteUpload)
{
    for (int sinCaf = 0; sinCaf < 3; ++sinCaf) {
        SCOPED_TRACE(sinCaf);
        Lote.Clear();
        ListaResultados().clear();
        const int recibidas = Sim->Contar(QStringLiteral("/recursos/v1/boleta.electronica.envio"));
        QList<TCompSII*> boletas;
        for (int k = 0; k < 3; ++k)
            boletas << &Agregar(39, 700 + 10 * sinCaf + k, k != sinCaf);
        QString error;
        EXPECT_TRUE(Modulo.enviarDTEs(Lote, error, false)) << error.toStdString();
        const QString lineas = ListaResultados().join(u'\n');
        EXPECT_EQ(Subidas(), 0) << lineas.toStdString();
        EXPECT_EQ(Sim->Contar(QStringLiteral("/recursos/v1/boleta.electronica.envio")), recibidas + 1);
        for (int k = 0; k < 3; ++k) {
            if (k == sinCaf) {
                EXPECT_TRUE(boletas[k]->NroEnvSII().isEmpty());
                EXPECT_EQ(Columna(*boletas[k], QStringLiteral("ESTADO_DE")), QStringLiteral("P"));
                EXPECT_TRUE(lineas.contains(boletas[k]->NComp() + QStringLiteral(": No se incluyó en el envío (El "
                                                                                 "documento no tiene asignada una "
                                                                                 "autorización de folios (CAF)")))
                    << lineas.toStdString();
            } else {
                EXPECT_TRUE(EsTrackIdValido(boletas[k]->NroEnvSII())) << k << lineas.toStdString();
            }
        }
    }
}

TEST_F(EnvioTest, AWriteBackOnItsOwnThreadNeverSharesTheBatchConnectionWithAReading)
{
    Modulo.SetMaxBoletasPorEnvio(2);
    QList<TCompSII*> boletas;
    for (int folio = 501; folio <= 508; ++folio)
        boletas.append(&Agregar(39, folio));
    Carga.AlCargar = [this](TComprobante&) { Con->Execute(QStringLiteral("SELECT COUNT(*) FROM GVA12DE")); };
    std::atomic<int> enCurso{0};
    std::atomic<bool> aLaVez{false};
    Con->SetStatementObserver([&](const QString&) {
        if (enCurso.fetch_add(1) > 0)
            aLaVez = true;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        enCurso.fetch_sub(1);
    });
    QString error;
    Con->BeginTrans();
    Lote.SetEscrituraPorEnvio(true);
    const bool ok = Modulo.enviarDTEs(Lote, error, false);
    Lote.Enviar();
    Con->CommitTrans();
    Con->SetStatementObserver(nullptr);
    ASSERT_TRUE(ok) << error.toStdString();
    EXPECT_FALSE(aLaVez);
    EXPECT_GT(Modulo.Tiempos().Segundos(TEtapaEnvio::EscrituraBD), 0);
    const QStringList tracks = Sim->TrackIds();
    ASSERT_EQ(tracks.size(), 4);
    for (int i = 0; i < boletas.size(); ++i) {
        EXPECT_EQ(boletas[i]->NroEnvSII(), tracks[i / 2]) << i;
        EXPECT_EQ(Columna(*boletas[i], QStringLiteral("ESTADO_DE")), QStringLiteral("S")) << i;
        EXPECT_EQ(Columna(*boletas[i], QStringLiteral("N_ENV_SII")), tracks[i / 2]) << i;
    }
}

// Envelopes are split by size too, invoices included: each within the limit (or a single document), every document
// in exactly one of them, in the batch's order, and every one written back with its own envelope's track id.
// Each receipt envelope has its token, asked while the envelope is signed: a refused token keeps its envelope home
// (its items unmarked, with their result lines, its file removed) and does not undo the envelope already uploaded.
TEST_F(EnvioTest, AReceiptEnvelopeWhoseTokenIsRefusedIsNotUploaded)
{
    Modulo.SetMaxBoletasPorEnvio(2);
    QList<TCompSII*> boletas;
    for (int folio = 501; folio <= 504; ++folio)
        boletas.append(&Agregar(39, folio));
    sim::Guion falla;
    falla.Tipo = sim::TipoGuion::Error500;
    Sim->Encolar(sim::Ruta::BoletaToken, sim::Guion());
    // The second envelope's token is asked while the first is uploaded: the refusal is queued once the first
    // envelope's token request has arrived, so that it is the second's whatever the order of the two threads.
    Carga.AlCargar = [&](TComprobante& item) {
        if (item.NComp() != NComp(503))
            return;
        for (int i = 0; i < 3000 && Sim->Contar(QStringLiteral("/recursos/v1/boleta.electronica.token")) == 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        Sim->Encolar(sim::Ruta::BoletaToken, falla);
    };
    ListaResultados().clear();
    QString error;
    EXPECT_TRUE(Modulo.enviarDTEs(Lote, error, false));  // the first envelope went: it must be stored
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(Sim->Contar(QStringLiteral("/recursos/v1/boleta.electronica.semilla")), 2);
    EXPECT_EQ(Sim->Contar(QStringLiteral("/recursos/v1/boleta.electronica.envio")), 1);
    EXPECT_FALSE(boletas[0]->NroEnvSII().isEmpty());
    EXPECT_EQ(boletas[1]->NroEnvSII(), boletas[0]->NroEnvSII());
    EXPECT_TRUE(boletas[2]->NroEnvSII().isEmpty());
    EXPECT_TRUE(boletas[3]->NroEnvSII().isEmpty());
    EXPECT_EQ(ListaResultados().filter(QStringLiteral("No se envió al SII")).size(), 2);
    // The refused envelope's file goes with it (it never left and nothing reads it); the uploaded one stays.
    const QDir carpeta(Modulo.Sistema().workingDirDTE());
    EXPECT_EQ(carpeta.entryList({QStringLiteral("*F503T39*")}, QDir::Files | QDir::Hidden), QStringList());
    EXPECT_EQ(carpeta.entryList({QStringLiteral("*F501T39*")}, QDir::Files | QDir::Hidden).size(), 1);
    Lote.Enviar();
    EXPECT_EQ(Columna(*boletas[1], QStringLiteral("ESTADO_DE")), QStringLiteral("S"));
    EXPECT_EQ(Columna(*boletas[2], QStringLiteral("ESTADO_DE")), QStringLiteral("P"));
    EXPECT_TRUE(Columna(*boletas[3], QStringLiteral("N_ENV_SII")).isEmpty());
}

TEST_F(EnvioTest, EveryEnvelopeStaysWithinItsSizeLimit)
{
    EXPECT_EQ(Modulo.TamanoMaximoEnvio(), 8 * 1000 * 1000);
    const qsizetype limite = 40 * 1000;
    Modulo.SetTamanoMaximoEnvio(limite);
    Carga.Lineas = 30;
    QList<TCompSII*> facturas;
    for (int folio = 41; folio <= 47; ++folio)
        facturas.append(&Agregar(33, folio));
    // An unreadable one in the middle is reported once, however the batch is cut.
    TCompSII& ilegible = Agregar(33, 48);
    Carga.NoCargar.insert(ilegible.NComp());
    facturas.append(&Agregar(33, 49));
    QString error;
    ASSERT_TRUE(Modulo.enviarDTEs(Lote, error, false)) << error.toStdString();

    const QStringList tracks = Sim->TrackIds();
    EXPECT_GT(tracks.size(), 1);
    EXPECT_EQ(Subidas(), tracks.size());
    int documentos = 0;
    for (const QString& t : tracks) {
        const auto v = Sim->Envio(t);
        ASSERT_NE(v, nullptr);
        EXPECT_EQ(v->Estado, QStringLiteral("EPR")) << v->Glosa.toStdString();
        documentos += int(v->Documentos.size());
    }
    EXPECT_EQ(documentos, facturas.size());
    QDir carpeta(Modulo.Sistema().workingDirDTE());
    const QFileInfoList archivos = carpeta.entryInfoList({QStringLiteral("*_F*T33_F*T33.Xml")}, QDir::Files);
    QStringList nombres;
    for (const QFileInfo& f : archivos)
        nombres.append(f.fileName());
    EXPECT_EQ(archivos.size(), tracks.size()) << nombres.join(u' ').toStdString();
    for (const QFileInfo& f : archivos)
        EXPECT_LE(f.size(), limite) << f.fileName().toStdString();
    // Consecutive documents share an envelope; each envelope's track id is the order of its upload.
    int envio = 0;
    for (int k = 0; k < facturas.size(); ++k) {
        if (k > 0 && facturas[k]->NroEnvSII() != facturas[k - 1]->NroEnvSII())
            ++envio;
        ASSERT_LT(envio, tracks.size());
        EXPECT_EQ(facturas[k]->NroEnvSII(), tracks[envio]) << k;
    }
    EXPECT_EQ(envio + 1, tracks.size());
    EXPECT_EQ(ListaResultados().join(u'\n').count(ilegible.NComp()), 1);

    Lote.Enviar();
    for (TCompSII* f : facturas)
        EXPECT_EQ(Columna(*f, QStringLiteral("ESTADO_DE")), QStringLiteral("S"));
    EXPECT_EQ(Columna(ilegible, QStringLiteral("ESTADO_DE")), QStringLiteral("P"));
}

TEST_F(EnvioTest, KillingTheAuthorityMidBatchLeavesEveryDocumentWholeOrUntouched)
{
    // Receipts in envelopes of two: the authority goes away before the second envelope. The second is read while
    // the first is uploaded: the authority stops once the first one's answer is in (its upload stage has ended).
    Modulo.SetMaxBoletasPorEnvio(2);
    QList<TCompSII*> boletas;
    for (int folio = 601; folio <= 603; ++folio)
        boletas.append(&Agregar(39, folio));
    Carga.AlCargar = [&](TComprobante& item) {
        if (&item != boletas[2])
            return;
        for (int i = 0; i < 3000 && Modulo.Tiempos().Segundos(TEtapaEnvio::Subida) == 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        Sim->Detener();
    };
    QString error;
    // True: the first envelope was uploaded and must be stored; the failure is in Error and the result lines.
    EXPECT_TRUE(Modulo.enviarDTEs(Lote, error, false));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_TRUE(ListaResultados().join(u'\n').contains(boletas[2]->NComp()));
    EXPECT_FALSE(boletas[0]->NroEnvSII().isEmpty());
    EXPECT_TRUE(boletas[2]->NroEnvSII().isEmpty());
    Lote.Enviar();
    EXPECT_EQ(Columna(*boletas[0], QStringLiteral("ESTADO_DE")), QStringLiteral("S"));
    EXPECT_EQ(Columna(*boletas[1], QStringLiteral("ESTADO_DE")), QStringLiteral("S"));
    EXPECT_EQ(Columna(*boletas[2], QStringLiteral("ESTADO_DE")), QStringLiteral("P"));
    EXPECT_TRUE(Columna(*boletas[2], QStringLiteral("XML_COMP")).isEmpty());
}

TEST_F(EnvioTest, KillingTheAuthorityDuringStateQueriesWritesOnlyTheAnswered)
{
    TCompSII& a = Agregar(33, 41);
    TCompSII& b = Agregar(33, 42);
    TCompSII& c = Agregar(33, 43);
    QString error;
    ASSERT_TRUE(Modulo.enviarDTEs(Lote, error, false)) << error.toStdString();
    Lote.Enviar();

    // The first answer comes; the second fails and the authority is gone before its retries.
    sim::Guion ok;
    sim::Guion falla;
    falla.Tipo = sim::TipoGuion::Error500;
    Sim->Encolar(sim::Ruta::EstadoDocumento, ok);
    Sim->Encolar(sim::Ruta::EstadoDocumento, falla);
    AlEsperar = [&] { Sim->Detener(); };
    EXPECT_TRUE(Modulo.consultarDTEsTrackIds(Lote));
    Lote.Recibir();
    EXPECT_EQ(Columna(a, QStringLiteral("ESTADO_DE")), QStringLiteral("A"));
    for (TCompSII* item : {&b, &c}) {
        EXPECT_EQ(Columna(*item, QStringLiteral("ESTADO_DE")), QStringLiteral("S"));
        EXPECT_TRUE(Columna(*item, QStringLiteral("XML_RES_SI")).isEmpty());
    }
}

TEST_F(EnvioTest, ACertificateOutsideItsValidityOnTheSigningDateSignsAndSendsNothing)
{
    TCompSII& f = Agregar(33, 52);
    // The test signer is valid from 2020 to 2045.
    for (const TDateTime fecha : {EncodeDateTime(2019, 12, 31, 12, 0, 0, 0), EncodeDateTime(2046, 1, 2, 12, 0, 0, 0)}) {
        SetClock([fecha] { return fecha; });
        QString error;
        try {
            Modulo.enviarDTEs(Lote, error, false);
            ADD_FAILURE() << "sin error";
        } catch (const Exception& e) {
            EXPECT_TRUE(e.Message().startsWith(QStringLiteral("El certificado de firma no está vigente en la fecha de "
                                                              "firma")))
                << e.Message().toStdString();
        }
        EXPECT_EQ(Subidas(), 0);
        EXPECT_TRUE(Columna(f, QStringLiteral("XML_COMP")).isEmpty());
        EXPECT_EQ(Columna(f, QStringLiteral("ESTADO_DE")), QStringLiteral("P"));
    }
}

// A certificate outside its validity met by every run of one program (the send run, the state-query run a minute
// later) is one failure: the runs say it in the same words, so that the program's log holds one failure line.
TEST_F(EnvioTest, ACertificateOutsideItsValidityIsOneFailureLineForTheProgram)
{
    Agregar(33, 53);
    const pruebas::LogDeLaPrueba log;
    {
        const TUnaLineaPorFalla programa;
        for (const int minuto : {0, 1, 59}) {
            SetClock([minuto] { return EncodeDateTime(2046, 1, 2, 12, minuto, 30, 0); });
            const TUnaLineaPorFalla corrida;
            QString error;
            try {
                Modulo.enviarDTEs(Lote, error, false);
                ADD_FAILURE() << "sin error";
            } catch (const Exception& e) {
                // As the run that called it logs it.
                ManagedLog().Write(ltError, QStringLiteral("EnviarRecibir (DTE)"), e);
            }
        }
    }
    const QStringList fallas = log.Fallas();
    ASSERT_EQ(fallas.size(), 1) << fallas.join(u'\n').toStdString();
    EXPECT_TRUE(fallas[0].contains(QStringLiteral("no está vigente en la fecha de firma (02/01/2046): es válido desde "
                                                  "01/01/2020 00:00 hasta 31/12/2045 23:59.")))
        << fallas[0].toStdString();
}

// The authority does not take the envelope (STATUS 5): one failure line in the STATUS's words, never its XML; the
// envelope's result that says it again is a detail line.
TEST_F(EnvioTest, AnEnvelopeTheAuthorityDidNotTakeIsOneFailureLineInItsStatusWords)
{
    Agregar(33, 54);
    sim::Guion status;
    status.Tipo = sim::TipoGuion::Estado;
    status.Valor = QStringLiteral("5");
    Sim->Encolar(sim::Ruta::Upload, status);
    const pruebas::LogDeLaPrueba log;
    {
        const TUnaLineaPorFalla corrida;
        QString error;
        EXPECT_FALSE(Modulo.enviarDTEs(Lote, error, false));
    }
    const QStringList fallas = log.Fallas();
    ASSERT_EQ(fallas.size(), 1) << fallas.join(u'\n').toStdString();
    EXPECT_TRUE(fallas[0].contains(QStringLiteral("El SII no recibió el archivo: STATUS 5, envío no autenticado")))
        << fallas[0].toStdString();
    EXPECT_FALSE(fallas[0].contains(u'<')) << fallas[0].toStdString();
}

TEST_F(EnvioTest, AnUnreachableAuthorityRaisesTheConnectionTextAndNothingIsMarked)
{
    TCompSII& f = Agregar(33, 51);
    Sim->Detener();
    QString error;
    try {
        Modulo.enviarDTEs(Lote, error, false);
        ADD_FAILURE() << "no exception";
    } catch (const Exception& e) {
        EXPECT_FALSE(e.Message().isEmpty());
    }
    Lote.Enviar();
    EXPECT_EQ(Columna(f, QStringLiteral("ESTADO_DE")), QStringLiteral("P"));
    EXPECT_TRUE(Columna(f, QStringLiteral("XML_COMP")).isEmpty());
}

// An authority that refuses the connection is one failure of the run: one failure line that says the cause, on
// whichever road it is met first; the seed's retries, the upload and the send run that see it again write detail
// lines, and so does the other road (the receipts') of the same run.
TEST_F(EnvioTest, AnUnreachableAuthorityIsOneFailureLineForTheRun)
{
    Sim->Detener();
    const pruebas::LogDeLaPrueba log;
    {
        const TUnaLineaPorFalla corrida;
        for (const int tipo : {33, 39}) {
            Lote.Clear();
            Agregar(tipo, tipo == 39 ? 601 : 61);
            QString error;
            try {
                Modulo.enviarDTEs(Lote, error, false);
            } catch (const Exception&) {
            }
        }
    }
    const QStringList fallas = log.Fallas();
    ASSERT_EQ(fallas.size(), 1) << fallas.join(u'\n').toStdString();
    EXPECT_TRUE(fallas.first().contains(QStringLiteral("rechaz"))) << fallas.first().toStdString();
}

// A guide and a debit note without their folio authorisation, met by the send run and again by the state-query run
// of the same program: one failure line each, naming it (two documents with the same reason are two failures).
TEST_F(EnvioTest, ADocumentWithoutItsAuthorisationIsOneFailureLineForTheProgram)
{
    const pruebas::LogDeLaPrueba log;
    {
        const TUnaLineaPorFalla programa;
        Agregar(52, 71, false);
        Agregar(56, 72, false);
        for (int corrida = 0; corrida < 2; ++corrida) {
            const TUnaLineaPorFalla unaLinea;
            QString error;
            try {
                Modulo.enviarDTEs(Lote, error, false);
            } catch (const Exception&) {
            }
        }
    }
    const QStringList fallas = log.Fallas();
    // One line each, in whichever order the envelope took them.
    ASSERT_EQ(fallas.size(), 2) << fallas.join(u'\n').toStdString();
    for (const char* documento : {"52 Folio: 71: El documento no tiene asignada una autorización",
                                  "56 Folio: 72: El documento no tiene asignada una autorización"})
        EXPECT_EQ(fallas.filter(QString::fromUtf8(documento)).size(), 1) << documento << '\n'
                                                                         << fallas.join(u'\n').toStdString();
}

// One run of "send" as the batch runs it: one transaction for the claim, the settling of uploads under way, the
// send and the write-back; a failure rolls the transaction back.
class EnvioUnaVezTest : public EnvioTest {
protected:
    // The body of a forked child: invoice 33 of the folio sent with everything of its own (connections, module,
    // journal), nothing of the parent's. It is killed on the way; it never returns.
    [[noreturn]] static void EnviarEnUnHijo(const QString& odbc, const QString& trabajo, int folio)
    {
        db::Connection con;
        con.Open(odbc);
        TCustomADODataSet consulta;
        consulta.SetConnection(&con);
        TdmDTEcl modulo;
        prueba::LlenarSistema(modulo.Sistema(), trabajo);
        modulo.ADOConn = &con;
        CargaPrueba carga;
        modulo.SetCargaDocumentos(&carga);
        TComprobantes lote;
        auto item = std::make_unique<TCompSII>(&consulta);
        item->SetTComp(QStringLiteral("FAC"));
        item->SetNComp(NComp(folio));
        item->SetTDocDte(QStringLiteral("33"));
        item->SetEstadoDe(QStringLiteral("P"));
        item->DTEFolio().loadSIIXml(prueba::Caf(33).XML());
        lote.Add(std::move(item));
        TEnviosEnCurso diario(odbc);
        con.BeginTrans();
        modulo.SetEnviosEnCurso(&diario);
        QString error;
        modulo.enviarDTEs(lote, error, false);
        ::_exit(3);
    }

    struct Doc {
        int Tipo;
        int Folio;
    };

    TCompSII& Listar(const Doc& d, TCustomADODataSet* consulta = nullptr)
    {
        const QString tcomp = QStringLiteral("FAC");
        auto item = std::make_unique<TCompSII>(consulta ? consulta : &Consulta);
        item->SetTComp(tcomp);
        item->SetNComp(NComp(d.Folio));
        item->SetTDocDte(QString::number(d.Tipo));
        item->SetEstadoDe(Columna(*item, QStringLiteral("ESTADO_DE")));
        item->DTEFolio().loadSIIXml(prueba::Caf(d.Tipo).XML());
        TCompSII& r = *item;
        Lote.Add(std::move(item));
        return r;
    }

    // `con`: the run's own connection (the fixture's by default).
    void Correr(const std::vector<Doc>& docs, TEnviosEnCurso& diario, db::Connection* con = nullptr)
    {
        db::Connection* c = con ? con : Con;
        TCustomADODataSet consulta;
        consulta.SetConnection(c);
        Modulo.ADOConn = c;
        for (TComprobante* item : Lote.Comprobantes())
            Lote.Remove(item);
        for (const Doc& d : docs)
            Listar(d, &consulta);
        c->BeginTrans();
        try {
            QStringList resultados;
            for (TComprobante* item : Lote.Comprobantes())
                if (!Modulo.RecuperarEnvioEnCurso(*item, diario, resultados))
                    Lote.Remove(item);
            ListaResultados().append(resultados);
            Modulo.SetEnviosEnCurso(&diario);
            QString error;
            // As the batch manager: each uploaded envelope is written back as soon as its answer is in.
            Lote.SetEscrituraPorEnvio(true);
            if (Lote.HayComprobantes() && Modulo.enviarDTEs(Lote, error, false)) {
                Lote.Enviar();
                Modulo.SaldarCopiasRepetidas(Lote);
            }
            c->CommitTrans();
        } catch (const Exception&) {
            try {
                if (c->InTransaction())
                    c->RollbackTrans();
            } catch (const Exception&) {
                // A lost connection cannot roll back: the server dropped the transaction.
            }
        }
        for (TComprobante* item : Lote.Comprobantes())
            Lote.Remove(item);
        Modulo.ADOConn = Con;
    }

    // How many times each document reached the authority in an upload it registered.
    std::map<QPair<int, qint64>, int> Subidos() const
    {
        std::map<QPair<int, qint64>, int> n;
        for (const QString& t : Sim->TrackIds())
            if (const auto e = Sim->Envio(t))
                for (const sim::DocumentoRecibido& d : e->Documentos)
                    ++n[{d.Tipo, d.Folio}];
        return n;
    }

    QString Estado(int folio)
    {
        return Scalar(*Con, QStringLiteral("SELECT ESTADO_DE FROM GVA12DE WHERE N_COMP = '%1'").arg(NComp(folio)))
            .ToString()
            .trimmed();
    }

    int EnCurso() { return Scalar(*Con, QStringLiteral("SELECT COUNT(*) FROM OVLN_ENVIO_EN_CURSO")).ToInt(); }

    // The invoice's upload recorded under way by a run that ended without its answer (its envelope file as named).
    void RegistrarEnvioDeOtraCorrida(int folio, const QString& archivo = QString())
    {
        TEnviosEnCurso muerto(Odbc());
        TEnvioEnCurso e;
        e.TComp = QStringLiteral("FAC");
        e.NComp = NComp(folio);
        e.TDocDte = QStringLiteral("33");
        e.Folio = folio;
        e.FechaEmis = EncodeDate(2021, 2, 26);
        e.RutReceptor = QStringLiteral("11111111-1");
        e.MontoTotal = 11900;
        e.Archivo = archivo;
        muerto.Registrar({e});
    }
};

TEST_F(EnvioUnaVezTest, AnAnswerLostAfterTheUploadWasRegisteredNeverSendsADocumentTwice)
{
    pruebas::ProxyFallas proxy(Sim->Puerto());
    setenv("OVLN_SII_SERVIDOR", QStringLiteral("https://127.0.0.1:%1").arg(proxy.Puerto()).toUtf8().constData(), 1);
    ResetConfigOvln();
    // Ten rounds on each road: invoices by upload, receipts by the receipt service.
    for (int vuelta = 0; vuelta < 10; ++vuelta) {
        for (const int tipo : {33, 39}) {
            SCOPED_TRACE(QStringLiteral("vuelta %1, tipo %2").arg(vuelta).arg(tipo).toStdString());
            const int base = (tipo == 33 ? 10 : 600) + 2 * vuelta;
            const std::vector<Doc> docs = {{tipo, base}, {tipo, base + 1}};
            for (const Doc& d : docs)
                Agregar(d.Tipo, d.Folio);

            // First run: the authority registers the envelope, its answer never arrives.
            proxy.CortarRespuestas(1);
            const int cortadasAntes = proxy.Cortadas();
            {
                TEnviosEnCurso diario(Odbc());
                Correr(docs, diario);
                // The same run does not upload it again, not even on its retry.
                Correr(docs, diario);
            }
            EXPECT_EQ(proxy.Cortadas(), cortadasAntes + 1);
            ASSERT_TRUE(proxy.EsperarRespondidas(proxy.Cortadas()));
            for (const Doc& d : docs)
                EXPECT_EQ(Estado(d.Folio), QStringLiteral("P"));
            EXPECT_EQ(EnCurso(), 2);

            // The next run asks the authority about each document and takes its state.
            {
                TEnviosEnCurso diario(Odbc());
                Correr(docs, diario);
            }
            for (const Doc& d : docs)
                EXPECT_EQ(Estado(d.Folio), QStringLiteral("A")) << d.Folio;
            EXPECT_EQ(EnCurso(), 0);
            const auto subidos = Subidos();
            for (const Doc& d : docs) {
                const auto it = subidos.find({d.Tipo, d.Folio});
                EXPECT_EQ(it == subidos.end() ? 0 : it->second, 1) << d.Folio;
            }
        }
    }
}

// A gateway between the program and the authority: the authority registers the upload, the program gets an error
// status, a reply that is not HTTP or a page that is not the authority's answer. Ten rounds on each road.
class EnvioConPasarelaTest : public EnvioUnaVezTest, public ::testing::WithParamInterface<pruebas::FallaRespuesta> {
protected:
    // The track ids of the envelopes in which the authority accepted a document.
    QStringList EnviosQueAceptaron(int tipo, int folio) const
    {
        QStringList r;
        for (const QString& t : Sim->TrackIds())
            if (const auto e = Sim->Envio(t))
                for (const sim::DocumentoRecibido& d : e->Documentos)
                    if (d.Tipo == tipo && d.Folio == folio && d.Aceptado)
                        r << t;
        return r;
    }
};

TEST_P(EnvioConPasarelaTest, AnErrorAnswerAfterTheUploadWasRegisteredNeverSendsADocumentTwice)
{
    pruebas::ProxyFallas proxy(Sim->Puerto(), QStringLiteral(OVLN_FIXTURES_DIR "/sii/servidor.cert.pem"),
                               QStringLiteral(OVLN_FIXTURES_DIR "/sii/servidor.key.pem"));
    setenv("OVLN_SII_SERVIDOR", QStringLiteral("https://127.0.0.1:%1").arg(proxy.Puerto()).toUtf8().constData(), 1);
    ResetConfigOvln();
    for (int vuelta = 0; vuelta < 10; ++vuelta) {
        for (const int tipo : {33, 39}) {
            SCOPED_TRACE(QStringLiteral("vuelta %1, tipo %2").arg(vuelta).arg(tipo).toStdString());
            const int base = (tipo == 33 ? 1 : 501) + 2 * vuelta;
            const std::vector<Doc> docs = {{tipo, base}, {tipo, base + 1}};
            for (const Doc& d : docs)
                Agregar(d.Tipo, d.Folio);

            proxy.FallarRespuestas(1, GetParam());
            const int fallasAntes = proxy.Cortadas();
            {
                TEnviosEnCurso diario(Odbc());
                ListaResultados().clear();
                Correr(docs, diario);
                const QString lineas = ListaResultados().join(u'\n');
                EXPECT_TRUE(lineas.contains(QStringLiteral("Envío en curso sin confirmación del SII")))
                    << lineas.toStdString();
                EXPECT_FALSE(lineas.contains(QStringLiteral("No se envió al SII"))) << lineas.toStdString();
                // The run's retry does not upload it again.
                Correr(docs, diario);
            }
            EXPECT_EQ(proxy.Cortadas(), fallasAntes + 1);
            ASSERT_TRUE(proxy.EsperarRespondidas(proxy.Cortadas()));
            for (const Doc& d : docs)
                EXPECT_EQ(Estado(d.Folio), QStringLiteral("P"));
            EXPECT_EQ(EnCurso(), 2);

            // The next run asks the authority about each document.
            {
                TEnviosEnCurso diario(Odbc());
                Correr(docs, diario);
            }
            EXPECT_EQ(EnCurso(), 0);
            const auto subidos = Subidos();
            for (const Doc& d : docs) {
                EXPECT_EQ(Estado(d.Folio), QStringLiteral("A")) << d.Folio;
                const auto it = subidos.find({d.Tipo, d.Folio});
                EXPECT_EQ(it == subidos.end() ? 0 : it->second, 1) << d.Folio;
                // The authority's document query does not give the track id back: none is stored rather than
                // another envelope's.
                const QString track =
                    Scalar(*Con,
                           QStringLiteral("SELECT N_ENV_SII FROM GVA12DE WHERE N_COMP = '%1'").arg(NComp(d.Folio)))
                        .ToString()
                        .trimmed();
                if (!track.isEmpty()) {
                    EXPECT_EQ(EnviosQueAceptaron(d.Tipo, d.Folio), QStringList{track});
                }
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Pasarela, EnvioConPasarelaTest,
                         ::testing::Values(pruebas::FallaRespuesta::Estado504, pruebas::FallaRespuesta::Estado502,
                                           pruebas::FallaRespuesta::NoHttp, pruebas::FallaRespuesta::PaginaHtml),
                         [](const ::testing::TestParamInfo<pruebas::FallaRespuesta>& i) {
                             switch (i.param) {
                             case pruebas::FallaRespuesta::Estado504:
                                 return std::string("Estado504");
                             case pruebas::FallaRespuesta::Estado502:
                                 return std::string("Estado502");
                             case pruebas::FallaRespuesta::NoHttp:
                                 return std::string("NoHttp");
                             case pruebas::FallaRespuesta::PaginaHtml:
                                 return std::string("PaginaHtml");
                             case pruebas::FallaRespuesta::Corte:
                                 break;
                             }
                             return std::string("Corte");
                         });

// The authority's own word that it did not take the file (its STATUS): nothing stays under way and the documents
// may go out again at once; a failure before the request left is retried in the same run too.
TEST_F(EnvioUnaVezTest, AnUploadTheAuthorityRefusedOrThatNeverLeftGoesOutAgainInTheSameRun)
{
    const std::vector<Doc> docs = {{33, 95}};
    Agregar(33, 95);
    TEnviosEnCurso diario(Odbc());
    sim::Guion estado;
    estado.Tipo = sim::TipoGuion::Estado;
    estado.Valor = QStringLiteral("5");
    Sim->Encolar(sim::Ruta::Upload, estado);
    ListaResultados().clear();
    Correr(docs, diario);
    EXPECT_TRUE(ListaResultados().join(u'\n').contains(
        QStringLiteral("No se envió al SII (El SII no recibió el archivo: STATUS 5, envío no autenticado)")))
        << ListaResultados().join(u'\n').toStdString();
    EXPECT_FALSE(ListaResultados().join(u'\n').contains(QStringLiteral("<?xml")));
    EXPECT_EQ(Estado(95), QStringLiteral("P"));
    EXPECT_EQ(EnCurso(), 0);

    // Nothing holds it back: the same run sends it.
    Correr(docs, diario);
    EXPECT_EQ(Estado(95), QStringLiteral("S"));
    EXPECT_EQ(EnCurso(), 0);

    // The authority out of reach: the connection is refused before anything leaves, and nothing stays under way.
    Agregar(33, 96);
    Sim->Detener();
    Correr({{33, 96}}, diario);
    EXPECT_EQ(Estado(96), QStringLiteral("P"));
    EXPECT_EQ(EnCurso(), 0);
}

// With the authority out of reach, an attempt whose upload never left removes the envelope it wrote (it is in no
// journal): failed attempts leave nothing, on both roads. And however many envelopes of the same documents the
// folder holds (an earlier version kept one per attempt), the next run still writes its own and sends it.
TEST_F(EnvioUnaVezTest, FailedAttemptsLeaveNoEnvelopeAndNoNumberOfEnvelopesStopsSending)
{
    Agregar(33, 81);
    Agregar(39, 581);
    const QDir carpeta(Modulo.Sistema().workingDirDTE());
    const auto sobres = [&carpeta] {
        return carpeta.entryList({QStringLiteral("*F81T33*"), QStringLiteral("*F581T39*")}, QDir::Files | QDir::Hidden);
    };
    TEnviosEnCurso diario(Odbc());
    Sim->Detener();
    for (int intento = 0; intento < 4; ++intento) {
        SCOPED_TRACE(intento);
        ListaResultados().clear();
        Correr({{33, 81}}, diario);
        Correr({{39, 581}}, diario);
        EXPECT_EQ(Estado(81), QStringLiteral("P"));
        EXPECT_EQ(Estado(581), QStringLiteral("P"));
        EXPECT_EQ(sobres(), QStringList()) << ListaResultados().join(u'\n').toStdString();
    }
    EXPECT_EQ(EnCurso(), 0);

    const QString nombre = NombreArchivoSobre(prueba::RutEmisor, QStringLiteral("F81T33"), QStringLiteral("F81T33"));
    for (int n = 1; n <= 1000; ++n) {
        QFile f(carpeta.filePath(NombreConOrdinal(nombre, n)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("<EnvioDTE>sobre anterior</EnvioDTE>");
    }
    IniciarSimulador();
    ASSERT_FALSE(HasFatalFailure());
    ResetConfigOvln();
    ListaResultados().clear();
    Correr({{33, 81}}, diario);
    Correr({{39, 581}}, diario);
    EXPECT_EQ(Estado(81), QStringLiteral("S")) << ListaResultados().join(u'\n').toStdString();
    EXPECT_EQ(Estado(581), QStringLiteral("S")) << ListaResultados().join(u'\n').toStdString();
    QFile nuevo(carpeta.filePath(NombreConOrdinal(nombre, 1001)));
    ASSERT_TRUE(nuevo.open(QIODevice::ReadOnly));
    EXPECT_TRUE(nuevo.readAll().contains("<Folio>81</Folio>"));
    // One envelope per upload that left.
    EXPECT_EQ(sobres().size(), 1002) << sobres().filter(QStringLiteral("581")).join(u' ').toStdString();
}

// The texts' hashes worked out while an envelope is uploaded are those of the texts its items are given: the
// write-back copies every stamp and DTE from the upload records.
TEST_F(EnvioUnaVezTest, AnUploadedEnvelopesTextsAreCopiedFromItsUploadRecords)
{
    const std::vector<Doc> docs = {{33, 97}, {33, 98}, {33, 99}};
    for (const Doc& d : docs)
        Agregar(d.Tipo, d.Folio);
    TEnviosEnCurso diario(Odbc());
    std::atomic<bool> desdeRegistros{false}, desdeTextos{false};
    Con->SetStatementObserver([&](const QString& s) {
        if (s.contains(QStringLiteral("huella_comp")))
            desdeRegistros = true;
        if (s.contains(QStringLiteral("AS v (t_comp, n_comp, xml_timbre, xml_comp)")))
            desdeTextos = true;
    });
    ListaResultados().clear();
    Correr(docs, diario);
    Con->SetStatementObserver({});
    EXPECT_TRUE(desdeRegistros) << ListaResultados().join(u'\n').toStdString();
    EXPECT_FALSE(desdeTextos);
    EXPECT_EQ(EnCurso(), 0);
    for (const Doc& d : docs) {
        SCOPED_TRACE(d.Folio);
        EXPECT_EQ(Estado(d.Folio), QStringLiteral("S"));
        const QString dte =
            Scalar(*Con, QStringLiteral("SELECT XML_COMP FROM GVA12DE WHERE N_COMP = '%1'").arg(NComp(d.Folio)))
                .ToString();
        EXPECT_TRUE(dte.startsWith(QStringLiteral("<DTE"))) << dte.left(40).toStdString();
        EXPECT_TRUE(dte.contains(QStringLiteral("<Folio>%1</Folio>").arg(d.Folio)));
    }
}

// A receipt the authority rejected goes out again at the head of an envelope with new receipts: the envelope takes
// its set ID from that receipt, as the first envelope did, and still the new receipts are accepted.
TEST_F(EnvioUnaVezTest, AReceiptRejectedAndSentAgainDoesNotHoldBackTheNewOnes)
{
    Agregar(39, 700);
    QString error;
    ASSERT_TRUE(Modulo.enviarDTEs(Lote, error, false)) << error.toStdString();
    Lote.Enviar();
    Sim->FijarEstadoDocumento(39, 700, QStringLiteral("RCH"), QStringLiteral("Rechazado"));
    ASSERT_TRUE(Modulo.consultarDTEsTrackIds(Lote));
    Lote.Recibir();
    ASSERT_EQ(Estado(700), QStringLiteral("R"));

    for (TComprobante* item : Lote.Comprobantes())
        Lote.Remove(item);
    Listar({39, 700});
    Agregar(39, 701);
    Agregar(39, 702);
    ASSERT_TRUE(Modulo.enviarDTEs(Lote, error, false)) << error.toStdString();
    Lote.Enviar();
    ASSERT_TRUE(Modulo.consultarDTEsTrackIds(Lote));
    Lote.Recibir();
    EXPECT_EQ(Estado(701), QStringLiteral("A"));
    EXPECT_EQ(Estado(702), QStringLiteral("A"));
    EXPECT_EQ(Estado(700), QStringLiteral("R"));
}

// A record left by a run that died before its upload left: the authority does not know the document. Its "not
// received" is proof only once the authority's processing window (15 minutes by default) has passed since the
// record was made: until then each run leaves the document pending and says so; then it goes out once.
// A document sent a second time (its first answer lost) is refused as a repeat: alone in an envelope the authority
// processed, or with the whole envelope; on both roads. The authority holds the first copy accepted: the document
// takes that state, never a rejection, and keeps no track id of the refused copy (the accepted copy's never came
// back).
TEST_F(EnvioUnaVezTest, ACopyRefusedAsARepeatTakesTheStateOfTheCopyTheAuthorityHolds)
{
    enum class Repeticion { Documento, Envio };
    for (const int tipo : {39, 33}) {
        // Folios within the test authorisation of each type.
        int folio = tipo == 39 ? 740 : 96;
        for (const Repeticion repeticion : {Repeticion::Documento, Repeticion::Envio}) {
            SCOPED_TRACE(QStringLiteral("tipo %1, %2")
                             .arg(tipo)
                             .arg(repeticion == Repeticion::Documento ? "documento" : "envío")
                             .toStdString());
            ++folio;
            for (TComprobante* item : Lote.Comprobantes())
                Lote.Remove(item);
            Agregar(tipo, folio);
            QString error;
            ASSERT_TRUE(Modulo.enviarDTEs(Lote, error, false)) << error.toStdString();
            Lote.Enviar();
            const QString primera = Columna(*Lote.Comprobantes().front(), QStringLiteral("N_ENV_SII"));
            ASSERT_FALSE(primera.isEmpty());
            QString rechazada = primera;
            if (repeticion == Repeticion::Documento) {
                // Its row back to pending, as if the first answer had been lost: it goes out in a new envelope.
                Con->Execute(QStringLiteral("UPDATE GVA12DE SET ESTADO_DE = 'P', N_ENV_SII = NULL WHERE N_COMP = "
                                            "'%1'")
                                 .arg(NComp(folio)));
                for (TComprobante* item : Lote.Comprobantes())
                    Lote.Remove(item);
                Listar({tipo, folio});
                ASSERT_TRUE(Modulo.enviarDTEs(Lote, error, false)) << error.toStdString();
                Lote.Enviar();
                rechazada = Columna(*Lote.Comprobantes().front(), QStringLiteral("N_ENV_SII"));
                ASSERT_NE(rechazada, primera);
                ASSERT_EQ(Sim->Envio(rechazada)->Documentos.value(0).Codigo, QStringLiteral("RPT"));
            } else {
                Sim->FijarSecuenciaEnvio(primera, {QStringLiteral("RPT")});
            }
            // The state query of the sent document, by the track id it holds: the refused copy's.
            ASSERT_EQ(Estado(folio), QStringLiteral("S"));
            ASSERT_EQ(Columna(*Lote.Comprobantes().front(), QStringLiteral("N_ENV_SII")), rechazada);
            ASSERT_TRUE(Modulo.consultarDTEsTrackIds(Lote));
            Lote.Recibir();
            EXPECT_EQ(Estado(folio), QStringLiteral("A"));
            const Variant track =
                Scalar(*Con, QStringLiteral("SELECT N_ENV_SII FROM GVA12DE WHERE N_COMP = '%1'").arg(NComp(folio)));
            EXPECT_TRUE(track.IsClear() || track.ToString().trimmed().isEmpty()) << track.ToString().toStdString();
        }
    }
}

// A re-sent invoice in an envelope with new ones: the authority takes the new ones and refuses the repeat alone. The
// counts of the envelope do not say which was refused; its list of refused documents does: the repeat takes the state
// of the copy the authority holds and keeps no track id of the refused copy, the others keep the envelope's.
TEST_F(EnvioUnaVezTest, ARepeatRefusedInAnEnvelopeWithAcceptedInvoicesIsTheOneThatLosesTheTrackId)
{
    Agregar(33, 97);
    QString error;
    ASSERT_TRUE(Modulo.enviarDTEs(Lote, error, false)) << error.toStdString();
    Lote.Enviar();
    // Its first answer lost: back to pending, it goes out again with two new invoices.
    Con->Execute(
        QStringLiteral("UPDATE GVA12DE SET ESTADO_DE = 'P', N_ENV_SII = NULL WHERE N_COMP = '%1'").arg(NComp(97)));
    for (TComprobante* item : Lote.Comprobantes())
        Lote.Remove(item);
    Agregar(33, 98);
    Listar({33, 97});
    Agregar(33, 99);
    ASSERT_TRUE(Modulo.enviarDTEs(Lote, error, false)) << error.toStdString();
    Lote.Enviar();
    const QString compartido = Columna(*Lote.Comprobantes().front(), QStringLiteral("N_ENV_SII"));
    const auto envio = Sim->Envio(compartido);
    ASSERT_TRUE(envio);
    ASSERT_EQ(envio->Documentos.size(), 3);
    ASSERT_EQ(envio->Rechazados(), 1);

    ASSERT_TRUE(Modulo.consultarDTEsTrackIds(Lote));
    Lote.Recibir();
    for (const int folio : {97, 98, 99}) {
        SCOPED_TRACE(folio);
        EXPECT_EQ(Estado(folio), QStringLiteral("A"));
        const QString track =
            Scalar(*Con, QStringLiteral("SELECT N_ENV_SII FROM GVA12DE WHERE N_COMP = '%1'").arg(NComp(folio)))
                .ToString()
                .trimmed();
        EXPECT_EQ(track, folio == 97 ? QString() : compartido);
    }
}

// Two companies send envelopes of the same folio range into one working folder, one after the other, the first
// written back only after the second was sent (its signed DTEs are read back from its own envelope file then). Each
// envelope keeps a file of its own, named for its company, each upload carries its own company's envelope (the
// authority refuses an envelope of another company than the upload's), and the first company's documents are stored
// with the DTEs it signed. An upload recorded under way with an envelope named as before (no company) is still
// settled from its record.
TEST_F(EnvioUnaVezTest, TwoCompaniesSendingTheSameFoliosIntoOneFolderKeepTheirOwnEnvelopes)
{
    const QString otraEmpresa = QStringLiteral("22222222-2");
    {
        QFile empresas(Trabajo.filePath(QStringLiteral("empresas-otra.txt")));
        ASSERT_TRUE(empresas.open(QIODevice::WriteOnly));
        empresas.write(otraEmpresa.toUtf8() + "  2014-08-22  80\n");
    }
    IniciarSimulador({Trabajo.filePath(QStringLiteral("empresas-otra.txt"))});
    ASSERT_FALSE(HasFatalFailure());

    TCompSII& a1 = Agregar(33, 61);
    TCompSII& a2 = Agregar(33, 62);
    QString error;
    ASSERT_TRUE(Modulo.enviarDTEs(Lote, error, false)) << error.toStdString();

    // The other company's run, in the same working folder, with its own folio authorisation.
    TdmDTEcl otro;
    prueba::LlenarSistema(otro.Sistema(), Trabajo.path() + u'/');
    otro.Sistema().RutCompany = otraEmpresa;
    otro.ADOConn = Con;
    CargaPrueba cargaOtra;
    cargaOtra.RutEmisor = otraEmpresa;
    otro.SetCargaDocumentos(&cargaOtra);
    TComprobantes loteOtro;
    for (const int folio : {61, 62}) {
        auto item = std::make_unique<TCompSII>(&Consulta);
        item->SetTComp(QStringLiteral("FAC"));
        item->SetNComp(NComp(folio));
        item->SetTDocDte(QStringLiteral("33"));
        item->SetEstadoDe(QStringLiteral("P"));
        item->DTEFolio().loadSIIXml(prueba::Caf(33).XML());
        item->DTEFolio().dato_RUT = otraEmpresa;
        loteOtro.Add(std::move(item));
    }
    ASSERT_TRUE(otro.enviarDTEs(loteOtro, error, false)) << error.toStdString();

    // Both envelopes are in the folder, each under its company's name and holding that company's cover.
    const QDir carpeta(Modulo.Sistema().workingDirDTE());
    for (const QString& rut : {prueba::RutEmisor, otraEmpresa}) {
        SCOPED_TRACE(rut.toStdString());
        QFile f(carpeta.filePath(rut + QStringLiteral("_F61T33_F62T33.Xml")));
        EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << carpeta.entryList(QDir::Files).join(u' ').toStdString();
        EXPECT_TRUE(f.readAll().contains(("<RutEmisor>" + rut + "</RutEmisor>").toUtf8()));
    }
    // Each upload was taken as its own company's envelope.
    const QString trackOtro = loteOtro.Comprobantes().front()->NroEnvSII();
    ASSERT_EQ(Sim->TrackIds().size(), 2);
    for (const auto& [track, rut] : {std::pair{a1.NroEnvSII(), prueba::RutEmisor}, std::pair{trackOtro, otraEmpresa}}) {
        SCOPED_TRACE(rut.toStdString());
        const auto veredicto = Sim->Envio(track);
        ASSERT_NE(veredicto, nullptr);
        EXPECT_EQ(veredicto->Status, 0) << veredicto->GlosaStatus.toStdString();
        EXPECT_EQ(veredicto->RutEmisor, rut);
    }

    // The first company's documents are written back with the DTEs of its own envelope.
    Lote.Enviar();
    for (TCompSII* item : {&a1, &a2}) {
        SCOPED_TRACE(item->NComp().toStdString());
        EXPECT_EQ(Columna(*item, QStringLiteral("ESTADO_DE")), QStringLiteral("S"));
        const QString xml = Columna(*item, QStringLiteral("XML_COMP"));
        EXPECT_TRUE(xml.contains(prueba::RutEmisor)) << xml.left(600).toStdString();
        EXPECT_FALSE(xml.contains(otraEmpresa)) << xml.left(600).toStdString();
    }

    // An upload recorded under way by an earlier version, its envelope named without the company.
    Agregar(33, 63);
    const QString archivoViejo = carpeta.filePath(QStringLiteral("F63T33_F63T33.Xml"));
    RegistrarEnvioDeOtraCorrida(63, archivoViejo);
    Sim->FijarEstadoDocumento(33, 63, QStringLiteral("DOK"));
    const int subidas = Subidas();
    TEnviosEnCurso diario(Odbc());
    Correr({{33, 63}}, diario);
    EXPECT_EQ(Estado(63), QStringLiteral("A")) << ListaResultados().join(u'\n').toStdString();
    EXPECT_EQ(EnCurso(), 0);
    EXPECT_EQ(Subidas(), subidas);
}

// An envelope whose name is already taken in the folder (an earlier envelope of the same documents) is written as
// "-2" beside it, the file already there untouched: the "-2" file is the one uploaded and recorded under way, and
// the next run, which finds the upload under way, stores the document as the "-2" envelope holds it.
TEST_F(EnvioUnaVezTest, AnEnvelopeNamedWithMinusTwoIsTheOneUploadedRecordedAndReadBack)
{
    pruebas::ProxyFallas proxy(Sim->Puerto());
    setenv("OVLN_SII_SERVIDOR", QStringLiteral("https://127.0.0.1:%1").arg(proxy.Puerto()).toUtf8().constData(), 1);
    ResetConfigOvln();
    const QDir carpeta(Modulo.Sistema().workingDirDTE());
    // The name a run gives an envelope of one invoice, learnt from a first run.
    Agregar(33, 69);
    {
        TEnviosEnCurso diario(Odbc());
        Correr({{33, 69}}, diario);
    }
    const QStringList primeros = carpeta.entryList({QStringLiteral("*F69T33_F69T33*.Xml")}, QDir::Files);
    ASSERT_EQ(primeros.size(), 1) << carpeta.entryList(QDir::Files).join(u' ').toStdString();
    const QString nombre =
        QString(primeros.first()).replace(QStringLiteral("F69T33_F69T33"), QStringLiteral("F70T33_F70T33"));
    const QByteArray anterior = "<?xml version=\"1.0\"?><EnvioDTE>sobre anterior</EnvioDTE>";
    {
        QFile f(carpeta.filePath(nombre));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(anterior);
    }

    Agregar(33, 70);
    proxy.CortarRespuestas(1);
    {
        TEnviosEnCurso diario(Odbc());
        Correr({{33, 70}}, diario);
    }
    ASSERT_TRUE(proxy.EsperarRespondidas(proxy.Cortadas()));
    EXPECT_EQ(Estado(70), QStringLiteral("P"));
    const QString segundo = carpeta.filePath(nombre.chopped(4) + QStringLiteral("-2.Xml"));
    QFile f(segundo);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << carpeta.entryList(QDir::Files).join(u' ').toStdString();
    const QByteArray sobre = f.readAll();
    EXPECT_TRUE(sobre.contains("<Folio>70</Folio>"));
    {
        QFile a(carpeta.filePath(nombre));
        ASSERT_TRUE(a.open(QIODevice::ReadOnly));
        EXPECT_EQ(a.readAll(), anterior);
    }
    // The upload under way names the "-2" file, and the authority received that envelope.
    EXPECT_EQ(Scalar(*Con, QStringLiteral("SELECT ARCHIVO FROM OVLN_ENVIO_EN_CURSO WHERE N_COMP = '%1'").arg(NComp(70)))
                  .ToString()
                  .trimmed(),
              segundo);
    ASSERT_EQ((Subidos()[{33, 70}]), 1);

    // The next run finds the upload under way, asks for it and stores the DTE of the "-2" envelope.
    {
        TEnviosEnCurso diario(Odbc());
        Correr({{33, 70}}, diario);
    }
    EXPECT_EQ(Estado(70), QStringLiteral("A")) << ListaResultados().join(u'\n').toStdString();
    EXPECT_EQ(EnCurso(), 0);
    EXPECT_EQ((Subidos()[{33, 70}]), 1);
    const QString xml =
        Scalar(*Con, QStringLiteral("SELECT XML_COMP FROM GVA12DE WHERE N_COMP = '%1'").arg(NComp(70))).ToString();
    const qsizetype desde = xml.indexOf(QStringLiteral("<SignatureValue>"));
    ASSERT_GE(desde, 0) << xml.left(400).toStdString();
    const QString firma = xml.mid(desde, xml.indexOf(QStringLiteral("</SignatureValue>"), desde) - desde);
    EXPECT_TRUE(sobre.contains(firma.toLatin1())) << firma.toStdString();
}

TEST_F(EnvioUnaVezTest, AnUploadTheAuthorityNeverReceivedGoesOutAgainOnceItsWindowHasPassed)
{
    const std::vector<Doc> docs = {{33, 90}};
    Agregar(33, 90);
    const TDateTime registro = Now();
    RegistrarEnvioDeOtraCorrida(90);
    for (const int minutos : {0, 14}) {
        SCOPED_TRACE(minutos);
        SetClock([=] { return registro + minutos / 1440.0; });
        TEnviosEnCurso diario(Odbc());
        ListaResultados().clear();
        Correr(docs, diario);
        EXPECT_TRUE(ListaResultados().join(u'\n').contains(
            QStringLiteral("aún no registrado por el SII; se consultará de nuevo en la próxima ejecución")))
            << ListaResultados().join(u'\n').toStdString();
        EXPECT_EQ(Subidas(), 0);
        EXPECT_EQ(Estado(90), QStringLiteral("P"));
        EXPECT_EQ(EnCurso(), 1);
    }
    SetClock([=] { return registro + 15 / 1440.0; });
    TEnviosEnCurso diario(Odbc());
    Correr(docs, diario);
    EXPECT_EQ(Estado(90), QStringLiteral("S"));
    EXPECT_EQ(EnCurso(), 0);
    EXPECT_EQ(Subidas(), 1);
    EXPECT_EQ(Subidos().size(), 1u);
}

// The authority answered "not received" for a document it holds (its document query lagging) once the window had
// passed: the run sends it again, the authority refuses that copy as a repeat, and the same run settles it with the
// state of the copy the authority holds and no track id of the refused copy, as a later run's state query would.
TEST_F(EnvioUnaVezTest, ACopySentAgainAndRefusedAsARepeatIsSettledInTheSameRun)
{
    Agregar(33, 92);
    QString error;
    ASSERT_TRUE(Modulo.enviarDTEs(Lote, error, false)) << error.toStdString();
    Lote.Enviar();
    const QString primera = Columna(*Lote.Comprobantes().front(), QStringLiteral("N_ENV_SII"));
    ASSERT_FALSE(primera.isEmpty());
    // Its answer lost: the row back to pending, its upload under way since long ago.
    Con->Execute(
        QStringLiteral("UPDATE GVA12DE SET ESTADO_DE = 'P', N_ENV_SII = NULL WHERE N_COMP = '%1'").arg(NComp(92)));
    const TDateTime registro = Now();
    RegistrarEnvioDeOtraCorrida(92);
    SetClock([=] { return registro + 20 / 1440.0; });
    sim::Guion noRecibido;
    noRecibido.Tipo = sim::TipoGuion::Estado;
    noRecibido.Valor = QStringLiteral("FAU");
    Sim->Encolar(sim::Ruta::EstadoDocumento, noRecibido);
    const int antes = Subidas();
    {
        TEnviosEnCurso diario(Odbc());
        Correr({{33, 92}}, diario);
    }
    EXPECT_EQ(Subidas(), antes + 1);
    EXPECT_EQ(Estado(92), QStringLiteral("A"));
    const Variant track =
        Scalar(*Con, QStringLiteral("SELECT N_ENV_SII FROM GVA12DE WHERE N_COMP = '%1'").arg(NComp(92)));
    EXPECT_TRUE(track.IsClear() || track.ToString().trimmed().isEmpty()) << track.ToString().toStdString();
    EXPECT_EQ(EnCurso(), 0);
}

// The authority holds an upload (it registers it only when the test lets it go) while the program that sent it is
// killed, and the document is sent again: the authority answers "not received", and nothing is uploaded a second
// time; the line says it is asked again later. Once the window has passed the next run finds the first copy.
TEST_F(EnvioUnaVezTest, AnUploadTheAuthorityStillHoldsIsNeverSentASecondTime)
{
    const QString odbc = Odbc();
    const QString trabajo = Trabajo.path() + u'/';
    const int folio = 85;
    const std::vector<Doc> docs = {{33, folio}};
    Agregar(33, folio);
    sim::Guion retenida;
    retenida.Tipo = sim::TipoGuion::Retenida;
    Sim->Encolar(sim::Ruta::Upload, retenida);
    const TDateTime inicio = Now();

    const pid_t hijo = ::fork();
    ASSERT_GE(hijo, 0);
    if (hijo == 0) {
        EnviarEnUnHijo(odbc, trabajo, folio);  // never returns: killed during the upload
    }
    for (int i = 0; i < 12000 && Subidas() == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_EQ(Subidas(), 1);
    ::kill(hijo, SIGKILL);
    int estado = 0;
    ::waitpid(hijo, &estado, 0);
    ASSERT_TRUE(Sim->TrackIds().isEmpty());

    // Run again, while the authority still holds the upload.
    {
        TEnviosEnCurso diario(Odbc());
        ListaResultados().clear();
        Correr(docs, diario);
        EXPECT_TRUE(ListaResultados().join(u'\n').contains(QStringLiteral("se consultará de nuevo en la próxima "
                                                                          "ejecución")))
            << ListaResultados().join(u'\n').toStdString();
    }
    EXPECT_EQ(Subidas(), 1);
    EXPECT_EQ(Estado(folio), QStringLiteral("P"));
    EXPECT_EQ(EnCurso(), 1);

    // The authority registers it; the window passes; the next run settles the document with the first copy.
    Sim->Liberar();
    for (int i = 0; i < 6000 && Sim->TrackIds().isEmpty(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_EQ(Sim->TrackIds().size(), 1);
    SetClock([=] { return inicio + 16 / 1440.0; });
    {
        TEnviosEnCurso diario(Odbc());
        Correr(docs, diario);
    }
    EXPECT_EQ(Subidas(), 1);
    EXPECT_EQ(Estado(folio), QStringLiteral("A"));
    EXPECT_EQ(EnCurso(), 0);
}

// The program killed after its envelope took its name and before its upload was recorded (the journal held by the
// test): the envelope never left, and the next run removes it before it writes its own, which takes the name. The
// folder holds one envelope per upload that left.
TEST_F(EnvioUnaVezTest, AnEnvelopeThatNeverLeftGoesWithTheNextRun)
{
    const QString odbc = Odbc();
    const QString trabajo = Trabajo.path() + u'/';
    const int folio = 88;
    Agregar(33, folio);
    const QDir carpeta(Modulo.Sistema().workingDirDTE());
    const auto sobres = [&carpeta] {
        return carpeta.entryList({QStringLiteral("*F88T33*")}, QDir::Files | QDir::Hidden, QDir::Name);
    };
    db::Connection& diarioTomado = Connect();
    diarioTomado.BeginTrans();
    diarioTomado.Execute(QStringLiteral("LOCK TABLE OVLN_ENVIO_EN_CURSO IN EXCLUSIVE MODE"));
    const pid_t hijo = ::fork();
    ASSERT_GE(hijo, 0);
    if (hijo == 0) {
        EnviarEnUnHijo(odbc, trabajo, folio);  // never returns: killed before the upload
    }
    for (int i = 0; i < 12000 && sobres().isEmpty(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    const QStringList escritos = sobres();
    ::kill(hijo, SIGKILL);
    int estado = 0;
    ::waitpid(hijo, &estado, 0);
    diarioTomado.RollbackTrans();
    ASSERT_EQ(escritos.size(), 1);
    EXPECT_EQ(Subidas(), 0);

    TEnviosEnCurso diario(Odbc());
    Correr({{33, folio}}, diario);
    EXPECT_EQ(Estado(folio), QStringLiteral("S")) << ListaResultados().join(u'\n').toStdString();
    EXPECT_EQ(Subidas(), 1);
    EXPECT_EQ(sobres(), escritos);
    EXPECT_EQ(EnCurso(), 0);
}

// The program killed during the upload (SIGKILL, SIGTERM): the run happens in a child process with connections of
// its own; the authority receives the envelope and registers it while the child dies. The next run settles.
TEST_F(EnvioUnaVezTest, AProcessKilledDuringTheUploadNeverSendsADocumentTwice)
{
    const QString odbc = Odbc();
    const QString trabajo = Trabajo.path() + u'/';
    for (int vuelta = 0; vuelta < 10; ++vuelta) {
        for (const int senal : {SIGKILL, SIGTERM}) {
            SCOPED_TRACE(QStringLiteral("vuelta %1, señal %2").arg(vuelta).arg(senal).toStdString());
            const int folio = 40 + 2 * vuelta + (senal == SIGTERM ? 1 : 0);
            const std::vector<Doc> docs = {{33, folio}};
            Agregar(33, folio);
            const int subidasAntes = Subidas();
            const int registradasAntes = static_cast<int>(Sim->TrackIds().size());
            // The authority holds the request until the child is gone, however slow the machine.
            sim::Guion retenida;
            retenida.Tipo = sim::TipoGuion::Retenida;
            Sim->Encolar(sim::Ruta::Upload, retenida);

            const pid_t hijo = ::fork();
            ASSERT_GE(hijo, 0);
            if (hijo == 0) {
                EnviarEnUnHijo(odbc, trabajo, folio);  // never returns: killed during the upload
            }
            // Killed once the authority has the request in hand.
            for (int i = 0; i < 12000 && Subidas() == subidasAntes; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            ASSERT_GT(Subidas(), subidasAntes);
            ::kill(hijo, senal);
            int estado = 0;
            ::waitpid(hijo, &estado, 0);
            EXPECT_TRUE(WIFSIGNALED(estado));
            Sim->LiberarRetenidas();
            for (int i = 0; i < 6000 && static_cast<int>(Sim->TrackIds().size()) == registradasAntes; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            EXPECT_EQ(Estado(folio), QStringLiteral("P"));
            EXPECT_EQ(EnCurso(), 1);

            TEnviosEnCurso diario(Odbc());
            Correr(docs, diario);
            EXPECT_EQ(Estado(folio), QStringLiteral("A"));
            EXPECT_EQ(EnCurso(), 0);
            const auto subidos = Subidos();
            const auto it = subidos.find({33, folio});
            EXPECT_EQ(it == subidos.end() ? 0 : it->second, 1);
        }
    }
}

// The database lost during the upload: the run's connections are cut while the authority holds the request, so
// the write-back of "sent" never happens. The record committed before the upload lets the next run settle.
TEST_F(EnvioUnaVezTest, TheDatabaseLostDuringTheUploadNeverSendsADocumentTwice)
{
    for (int vuelta = 0; vuelta < 10; ++vuelta) {
        SCOPED_TRACE(QStringLiteral("vuelta %1").arg(vuelta).toStdString());
        const int folio = 70 + vuelta;
        const std::vector<Doc> docs = {{33, folio}};
        Agregar(33, folio);
        const int subidasAntes = Subidas();
        const int registradasAntes = static_cast<int>(Sim->TrackIds().size());
        // The authority holds the request until the sessions are gone, however slow the machine.
        sim::Guion retenida;
        retenida.Tipo = sim::TipoGuion::Retenida;
        Sim->Encolar(sim::Ruta::Upload, retenida);
        db::Connection& propia = Connect();
        std::thread corte([&] {
            for (int i = 0; i < 12000 && Subidas() == subidasAntes; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            // Every session of the test database but the fixture's own goes, as when the server dies.
            Scalar(*Con, QStringLiteral("SELECT COUNT(pg_terminate_backend(pid)) FROM pg_stat_activity WHERE datname = "
                                        "current_database() AND pid <> pg_backend_pid()"));
            Sim->LiberarRetenidas();
        });
        {
            TEnviosEnCurso diario(Odbc());
            Correr(docs, diario, &propia);
        }
        corte.join();
        for (int i = 0; i < 6000 && static_cast<int>(Sim->TrackIds().size()) == registradasAntes; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        EXPECT_EQ(Estado(folio), QStringLiteral("P"));
        EXPECT_EQ(EnCurso(), 1);

        TEnviosEnCurso diario(Odbc());
        Correr(docs, diario);
        EXPECT_EQ(Estado(folio), QStringLiteral("A"));
        EXPECT_EQ(EnCurso(), 0);
        const auto subidos = Subidos();
        const auto it = subidos.find({33, folio});
        EXPECT_EQ(it == subidos.end() ? 0 : it->second, 1);
    }
}

// The write-back of an uploaded envelope fails (its row is gone inside the run's transaction): one failure line for
// it, with its cause; the send run that stops on it logs it as a detail.
TEST_F(EnvioUnaVezTest, AWriteBackThatFailsIsOneFailureLineWithItsCause)
{
    Modulo.SetTamanoMaximoEnvio(1);
    Carga.AlCargar = [&](TComprobante& item) {
        if (item.Folio() == 91)
            Con->Execute(QStringLiteral("DELETE FROM GVA12DE WHERE N_COMP = '%1'").arg(NComp(91)));
    };
    const std::vector<Doc> docs = {{33, 91}, {33, 92}};
    for (const Doc& d : docs)
        Agregar(d.Tipo, d.Folio);
    const pruebas::LogDeLaPrueba log;
    {
        const TUnaLineaPorFalla corrida;
        TEnviosEnCurso diario(Odbc());
        Correr(docs, diario);
    }
    const QStringList fallas = log.Fallas();
    ASSERT_EQ(fallas.size(), 1) << fallas.join(u'\n').toStdString();
    EXPECT_TRUE(fallas[0].contains(QStringLiteral("falló la escritura de un envío("))) << fallas[0].toStdString();
}

// Envelopes overlap: each is written back as soon as its answer is in, while the next one is uploaded. A failure at
// the upload of envelope k (the authority refuses it, or its answer is lost after the authority registered it) or at
// its write-back, with three one-invoice envelopes on their way: the journal holds exactly the documents that may
// have reached the authority, the states are those of the envelopes settled, and later runs send nothing twice.
TEST_F(EnvioUnaVezTest, AFailureAtAnyEnvelopeOfOverlappedUploadsNeverSendsADocumentTwice)
{
    enum class Falla { SubidaRechazada, RespuestaPerdida, EscrituraFallida };
    pruebas::ProxyFallas proxy(Sim->Puerto());
    setenv("OVLN_SII_SERVIDOR", QStringLiteral("https://127.0.0.1:%1").arg(proxy.Puerto()).toUtf8().constData(), 1);
    ResetConfigOvln();
    // One invoice per envelope; the failing envelope's invoice is much larger, so that only its upload is cut.
    Modulo.SetTamanoMaximoEnvio(1);
    int folioGrande = 0;
    int folioBorrado = 0;
    Carga.AlCargar = [&](TComprobante& item) {
        Carga.Lineas = item.Folio() == folioGrande ? 60 : 2;
        // Its row goes inside the run's transaction, so its write-back changes no row; the rollback brings it back.
        if (item.Folio() == folioBorrado)
            Con->Execute(QStringLiteral("DELETE FROM GVA12DE WHERE N_COMP = '%1'").arg(NComp(folioBorrado)));
    };
    constexpr qint64 UmbralGrande = 20000;
    // The documents a batch manager would list: those still pending.
    const auto pendientes = [this](const std::vector<Doc>& docs) {
        std::vector<Doc> r;
        for (const Doc& d : docs)
            if (Estado(d.Folio) == QLatin1String("P"))
                r.push_back(d);
        return r;
    };
    int base = 1;
    for (const Falla falla : {Falla::SubidaRechazada, Falla::RespuestaPerdida, Falla::EscrituraFallida}) {
        for (int k = 0; k < 3; ++k) {
            SCOPED_TRACE(QStringLiteral("falla %1 en el envío %2").arg(int(falla)).arg(k + 1).toStdString());
            const std::vector<Doc> docs = {{33, base}, {33, base + 1}, {33, base + 2}};
            base += 3;
            for (const Doc& d : docs)
                Agregar(d.Tipo, d.Folio);
            const int fallido = docs[size_t(k)].Folio;
            folioGrande = falla == Falla::RespuestaPerdida ? fallido : 0;
            const int subidasAntes = Subidas();
            switch (falla) {
            case Falla::SubidaRechazada: {
                // The authority's own word that it did not take the file.
                for (int j = 0; j < k; ++j)
                    Sim->Encolar(sim::Ruta::Upload, sim::Guion());
                sim::Guion rechazo;
                rechazo.Tipo = sim::TipoGuion::Estado;
                rechazo.Valor = QStringLiteral("5");
                Sim->Encolar(sim::Ruta::Upload, rechazo);
                break;
            }
            case Falla::RespuestaPerdida:
                proxy.CortarRespuestas(1, UmbralGrande);
                break;
            case Falla::EscrituraFallida:
                folioBorrado = fallido;
                break;
            }
            {
                TEnviosEnCurso diario(Odbc());
                ListaResultados().clear();
                Correr(docs, diario);
                folioBorrado = 0;
                const QString lineas = ListaResultados().join(u'\n');
                int esperadasReintento = falla == Falla::SubidaRechazada ? 1 : 0;
                if (falla == Falla::EscrituraFallida) {
                    // The run's transaction is undone: every document uploaded stays under way.
                    for (const Doc& d : docs)
                        EXPECT_EQ(Estado(d.Folio), QStringLiteral("P")) << d.Folio;
                    const int subidas = Subidas() - subidasAntes;
                    EXPECT_GE(subidas, k + 1);
                    EXPECT_EQ(EnCurso(), subidas);
                    esperadasReintento = 3 - subidas;
                } else {
                    for (const Doc& d : docs)
                        EXPECT_EQ(Estado(d.Folio), d.Folio == fallido ? QStringLiteral("P") : QStringLiteral("S"))
                            << d.Folio;
                    EXPECT_EQ(Subidas() - subidasAntes, 3);
                    // A refused upload leaves nothing under way; a lost answer leaves its document.
                    EXPECT_EQ(EnCurso(), falla == Falla::RespuestaPerdida ? 1 : 0);
                    EXPECT_TRUE(lineas.contains(falla == Falla::RespuestaPerdida
                                                    ? QStringLiteral("Envío en curso sin confirmación del SII")
                                                    : QStringLiteral("No se envió al SII")))
                        << lineas.toStdString();
                    // The envelopes went in the batch's order.
                    QStringList tracks;
                    for (const Doc& d : docs)
                        if (d.Folio != fallido)
                            tracks << Scalar(*Con, QStringLiteral("SELECT N_ENV_SII FROM GVA12DE WHERE N_COMP = '%1'")
                                                       .arg(NComp(d.Folio)))
                                          .ToString()
                                          .trimmed();
                    ASSERT_EQ(tracks.size(), 2);
                    EXPECT_LT(tracks[0].toLongLong(), tracks[1].toLongLong());
                }
                if (falla == Falla::RespuestaPerdida) {
                    ASSERT_TRUE(proxy.EsperarRespondidas(proxy.Cortadas()));
                }
                // The run's retry uploads nothing that may have reached the authority.
                const int subidasRun = Subidas();
                const int enCurso = EnCurso();
                Correr(pendientes(docs), diario);
                EXPECT_EQ(Subidas() - subidasRun, esperadasReintento);
                EXPECT_EQ(EnCurso(), enCurso);
            }
            // The next run settles what was under way.
            {
                TEnviosEnCurso diario(Odbc());
                Correr(pendientes(docs), diario);
            }
            EXPECT_EQ(EnCurso(), 0);
            const auto subidos = Subidos();
            for (const Doc& d : docs) {
                EXPECT_NE(Estado(d.Folio), QStringLiteral("P")) << d.Folio;
                const auto it = subidos.find({d.Tipo, d.Folio});
                EXPECT_EQ(it == subidos.end() ? 0 : it->second, 1) << d.Folio;
            }
        }
    }
}

}  // namespace

// The envelope is saved with CR LF breaks: bytes already so are kept as they are (the same buffer), any other break
// becomes CR LF.
TEST(LineasCrLf, EveryBreakBecomesCrLfAndCrLfTextIsKept)
{
    const struct {
        QByteArray Entrada;
        QByteArray Salida;
    } casos[] = {
        {"", ""},
        {"<a/>", "<a/>"},
        {"<a>\r\n<b/>\r\n</a>\r\n", "<a>\r\n<b/>\r\n</a>\r\n"},
        {"<a>\n<b/>\n</a>", "<a>\r\n<b/>\r\n</a>"},
        {"<a>\r<b/>\r", "<a>\r\n<b/>\r\n"},
        {"\r\n\n\r\r\n", "\r\n\r\n\r\n\r\n"},
        {"\n\r", "\r\n\r\n"},
        {"a\r\nb\r", "a\r\nb\r\n"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.Entrada.toStdString());
        const QByteArray salida = LineasCrLf(c.Entrada);
        EXPECT_EQ(salida, c.Salida);
        if (c.Entrada == c.Salida && !c.Entrada.isEmpty()) {
            EXPECT_EQ(salida.constData(), c.Entrada.constData());
        }
    }
}

namespace {

// What the road made of a batch: each envelope file's bytes and the run's result lines, both sorted (the lines of a
// document that could not be read stand with the envelope that read it).
struct LoteHecho {
    QList<QByteArray> Sobres;
    QStringList Lineas;
};

// The road as it read each envelope before its documents were taken in steps: every item left in the batch (or up to
// MaxBoletas receipts) read at once, the whole collection given to the writer, the documents that did not fit moved
// into the next envelope; the envelope goes only when the last item taken was read.
LoteHecho EnvioDeUnaVez(TSistema& Sistema, const QList<TCompSII*>& Items, const QSet<QString>& Ilegibles,
                        const std::function<int(int)>& LineasDe, int MaxBoletas, qsizetype Limite)
{
    LoteHecho r;
    TDTEXMLAdapter escritor{QString(), QString()};
    escritor.SetTamanoMaximoSobre(Limite);
    std::map<const TCompSII*, std::unique_ptr<TDocumento>> devueltos;
    QSet<const TCompSII*> sinCargar;
    const auto linea = [&](const TCompSII& item, const QString& texto) {
        r.Lineas << QStringLiteral("%1 %2: %3").arg(item.TComp().trimmed(), item.NComp().trimmed(), texto);
    };
    qsizetype i = 0;
    while (i < Items.size()) {
        TDocumentos docs;
        docs.Sistema = &Sistema;
        docs.AmbienteCertificacion = !Sistema.ambienteProduccion;
        std::vector<std::pair<TCompSII*, TDocumento*>> grupo;
        std::vector<qsizetype> indices;
        bool cargaOk = false;
        while (i < Items.size()) {
            if (docs.Count() > 0 && EsBoletaDTE(docs.GetDocumento(0)->cabecera.idDoc.tipoDTE) &&
                docs.Count() >= MaxBoletas)
                break;
            TCompSII* item = Items[i++];
            if (sinCargar.contains(item))
                continue;
            indices.push_back(i - 1);
            TDocumento* doc = nullptr;
            if (const auto d = devueltos.find(item); d != devueltos.end()) {
                doc = docs.AddDocumento();
                *doc = std::move(*d->second);
                devueltos.erase(d);
                cargaOk = true;
            } else if (Ilegibles.contains(item->NComp())) {
                cargaOk = false;
                sinCargar.insert(item);
                linea(*item, QStringLiteral("No se pudo leer el documento (documento ilegible)"));
            } else {
                doc = docs.AddDocumento();
                const int tipo = item->TipoDTE();
                if (tipo == 39)
                    prueba::LlenarBoleta(*doc, tipo, item->Folio(), 1);
                else
                    prueba::LlenarDocumento(*doc, tipo, item->Folio(), LineasDe(item->Folio()));
                cargaOk = true;
            }
            if (doc)
                doc->folio = &item->DTEFolio();
            grupo.emplace_back(item, doc);
        }
        if (!cargaOk) {
            for (const auto& [item, doc] : grupo)
                if (doc)
                    linea(*item, QStringLiteral("No se envió: el lote no se pudo leer completo."));
            continue;
        }
        QByteArray bytes;
        QString error;
        escritor.Fill(docs, bytes, error);
        if (!bytes.isEmpty())
            r.Sobres << LineasCrLf(bytes);
        const QList<TDocumento*> fuera = escritor.DocumentosQueNoCupieron();
        size_t k = 0;
        while (k < grupo.size() && !(grupo[k].second && fuera.contains(grupo[k].second)))
            ++k;
        if (k > 0 && k < grupo.size()) {
            for (size_t j = k; j < grupo.size(); ++j)
                if (grupo[j].second)
                    devueltos.emplace(grupo[j].first, std::make_unique<TDocumento>(std::move(*grupo[j].second)));
            i = indices[k];
            grupo.resize(k);
        }
        QHash<const TDocumento*, QString> motivos;
        for (const auto& rechazo : escritor.DocumentosRechazados())
            motivos.insert(rechazo.Documento, rechazo.Error);
        for (const auto& [item, doc] : grupo)
            if (doc && doc->xmlDTE.isEmpty())
                linea(*item, QStringLiteral("No se incluyó en el envío (%1)")
                                 .arg(motivos.value(doc, QStringLiteral("no se pudo timbrar o firmar"))));
    }
    std::sort(r.Sobres.begin(), r.Sobres.end());
    r.Lineas.sort();
    return r;
}

}  // namespace

// The road reads an envelope's documents while the writer signs them and stops reading where the envelope is cut.
// Wherever the size limit cuts (the first document alone too large, inside a batch of invoices of several sizes,
// receipts cut by size and by their count), with documents that cannot be read or signed among them, and when the
// last item of the batch cannot be read (nothing goes), the envelopes are byte for byte those of reading every
// remaining item at once, with the same result lines, and a document that did not fit is never read again.
TEST_F(EnvioTest, EnvelopesReadWhileSignedAreThoseOfReadingTheBatchAtOnce)
{
    const struct Caso {
        const char* Nombre;
        int Tipo;
        int Cuantos;
        int MaxBoletas;
        qsizetype Limite;
        QList<int> Ilegibles, SinCaf;  // positions in the batch
    } casos[] = {
        {"el primero solo ya excede el límite", 33, 6, 500, 1, {}, {1}},
        {"el límite corta facturas de varios tamaños", 33, 14, 500, 40 * 1000, {5}, {8}},
        {"boletas cortadas por tamaño y por cantidad", 39, 13, 4, 16 * 1024 + 9000, {6}, {}},
        {"el último del lote no se puede leer", 33, 9, 500, 40 * 1000, {2, 8}, {}},
    };
    const auto lineasDe = [](int folio) { return folio % 3 == 0 ? 60 : (folio % 3 == 1 ? 10 : 30); };
    int base = 0;
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.Nombre);
        base += 20;
        Lote.Clear();
        ListaResultados().clear();
        QDir carpeta(Modulo.Sistema().workingDirDTE());
        for (const QString& f : carpeta.entryList({QStringLiteral("*.Xml")}, QDir::Files))
            carpeta.remove(f);
        QList<TCompSII*> items;
        QSet<QString> ilegibles;
        for (int k = 0; k < caso.Cuantos; ++k) {
            items << &Agregar(caso.Tipo, (caso.Tipo == 39 ? 500 : 0) + base + k, !caso.SinCaf.contains(k));
            if (caso.Ilegibles.contains(k))
                ilegibles.insert(items.back()->NComp());
        }
        const LoteHecho esperado =
            EnvioDeUnaVez(Modulo.Sistema(), items, ilegibles, lineasDe, caso.MaxBoletas, caso.Limite);
        ASSERT_EQ(esperado.Sobres.isEmpty(), caso.Ilegibles.contains(caso.Cuantos - 1));

        Carga.NoCargar = ilegibles;
        QMap<QString, int> lecturas;
        Carga.AlCargar = [&](TComprobante& item) {
            ++lecturas[item.NComp()];
            Carga.Lineas = lineasDe(item.Folio());
        };
        Modulo.SetMaxBoletasPorEnvio(caso.MaxBoletas);
        Modulo.SetTamanoMaximoEnvio(caso.Limite);
        QString error;
        Modulo.enviarDTEs(Lote, error, true);

        LoteHecho hecho;
        for (const QString& f : carpeta.entryList({QStringLiteral("*.Xml")}, QDir::Files)) {
            QFile archivo(carpeta.filePath(f));
            ASSERT_TRUE(archivo.open(QIODevice::ReadOnly));
            hecho.Sobres << archivo.readAll();
        }
        std::sort(hecho.Sobres.begin(), hecho.Sobres.end());
        hecho.Lineas = ListaResultados();
        hecho.Lineas.sort();
        EXPECT_EQ(hecho.Sobres.size(), esperado.Sobres.size());
        EXPECT_TRUE(hecho.Sobres == esperado.Sobres);
        EXPECT_EQ(hecho.Lineas, esperado.Lineas);
        for (const TCompSII* item : items) {
            if (!ilegibles.contains(item->NComp())) {
                EXPECT_EQ(lecturas.value(item->NComp()), 1) << item->NComp().toStdString();
            }
        }
    }
}

namespace {

// Reads as the sales adapter does: the collection takes the environment it is given. Each invoice has a global
// discount and totals that writing recalculates (in the certification environment).
class CargaConDescuentoGlobal : public ICargaDocumentos {
public:
    bool CargarDocumento(TComprobante& Item, TDTECoordinadora& Coordinadora, bool AmbienteCertificacion,
                         QString&) override
    {
        Coordinadora.Documentos().AmbienteCertificacion = AmbienteCertificacion;
        Coordinadora.Documentos().AgregarDocumento([&](TDocumento& d) {
            prueba::LlenarDocumento(d, 33, Item.Folio(), 1);
            d.cabecera.totales.mntNeto = 999;
            d.cabecera.totales.iva = 190;
            d.cabecera.totales.mntTotal = 1189;
            TDescuentoRecargo* g = d.descuentosRecargos.AddDescuentoRecargo();
            g->tipoMov = QStringLiteral("D");
            g->tpoValor = QStringLiteral("%");
            g->valorDr = 10;
        });
        return true;
    }
};

}  // namespace

// In the certification environment a document with a global discount has its amounts recalculated. One that did not
// fit in an envelope goes into the next as it was given, and is written there in the same environment: its amounts
// are those of every other such document, whether or not its envelope read a document of its own.
TEST_F(EnvioTest, ADocumentLeftForTheNextEnvelopeIsWrittenInTheRunsEnvironment)
{
    ASSERT_FALSE(Modulo.Sistema().ambienteProduccion);
    CargaConDescuentoGlobal carga;
    Modulo.SetCargaDocumentos(&carga);
    Modulo.SetTamanoMaximoEnvio(1);  // one document per envelope
    const QList<TCompSII*> facturas = {&Agregar(33, 31), &Agregar(33, 32), &Agregar(33, 33)};
    QString error;
    ASSERT_TRUE(Modulo.enviarDTEs(Lote, error, true)) << error.toStdString();
    for (TCompSII* f : facturas) {
        SCOPED_TRACE(f->Folio());
        EXPECT_FALSE(f->XmlTimbre().isEmpty());
        EXPECT_NE(f->MontoTotal(), 1189);
        EXPECT_EQ(f->MontoTotal(), facturas[0]->MontoTotal());
    }
}
