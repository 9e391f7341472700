// The send road through the module's own queries and the document adapters: the demo company's invoice, credit
// note and dispatch guide read from the test database, sent to the simulated authority and written back.
#include "DocumentosDemo.h"
#include "DocumentosPrueba.h"

#include "dte/authority/uConfigConnectWS.h"
#include "dte/sending/uDTEComprobantesSII.h"
#include "dte/sending/udmDTEcl.h"
#include "dte/xml/uDTEXMLUtil.h"
#include "platform/dataset/ADODataSet.h"
#include "tools/sii-simulado/SimuladorSII.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdlib>

namespace {

class EnvioDemoTest : public demo::BaseDemo {
protected:
    void SetUp() override
    {
        BaseDemo::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(Trabajo.isValid());
        // The issuer of the fixture folio authorisations.
        Ejecutar(QStringLiteral("UPDATE GVA16 SET CUIT = '76543210-3'"));
        sim::OpcionesSimulador o;
        o.Certificado = QStringLiteral(OVLN_FIXTURES_DIR "/sii/servidor.cert.pem");
        o.Llave = QStringLiteral(OVLN_FIXTURES_DIR "/sii/servidor.key.pem");
        o.CarpetaEsquemas = QStringLiteral(OVLN_SCHEMAS_DIR);
        o.LlaveAutoridad = QStringLiteral(OVLN_FIXTURES_DIR "/caf/autoridad-publica.pem");
        Sim = std::make_unique<sim::SimuladorSII>(o);
        ASSERT_TRUE(Sim->Iniciar());
        setenv("OVLN_SII_SERVIDOR", Sim->Url().toUtf8().constData(), 1);
        setenv("OVLN_SII_CA", OVLN_FIXTURES_DIR "/sii/ca.cert.pem", 1);
        setenv("NO_PROXY", "127.0.0.1,localhost", 1);
        setenv("no_proxy", "127.0.0.1,localhost", 1);
        ResetConfigOvln();
        Consulta.SetConnection(&Conexion());
        prueba::LlenarSistema(Modulo.Sistema(), Trabajo.path() + u'/');
        Modulo.ADOConn = &Conexion();
        Modulo.SetEspera([](int) {});
    }

    void TearDown() override
    {
        if (Sim)
            Sim->Detener();
        unsetenv("OVLN_SII_SERVIDOR");
        unsetenv("OVLN_SII_CA");
        ResetConfigOvln();
        Consulta.SetConnection(nullptr);
        BaseDemo::TearDown();
    }

    TCompSII& Agregar(const QString& tcomp, const QString& ncomp, int tipo)
    {
        auto item = std::make_unique<TCompSII>(&Consulta);
        item->SetTComp(tcomp);
        item->SetNComp(ncomp);
        item->SetTDocDte(QString::number(tipo));
        item->SetEstadoDe(QStringLiteral("P"));
        item->DTEFolio().loadSIIXml(prueba::Caf(tipo).XML());
        TCompSII& r = *item;
        Lote.Add(std::move(item));
        return r;
    }

    QString Columna(const QString& tabla, const QString& ncomp, const QString& col)
    {
        return Scalar(Conexion(), QStringLiteral("SELECT %1 FROM %2 WHERE N_COMP = '%3'").arg(col, tabla, ncomp))
            .ToString()
            .trimmed();
    }

    QTemporaryDir Trabajo;
    std::unique_ptr<sim::SimuladorSII> Sim;
    TCustomADODataSet Consulta;
    TdmDTEcl Modulo;
    TComprobantes Lote;
};

TEST_F(EnvioDemoTest, StoredInvoiceCreditNoteAndGuideAreReadSentAndWrittenBack)
{
    TCompSII& factura = Agregar(QStringLiteral("FAC"), QStringLiteral("A0330100000081"), 33);
    TCompSII& nota = Agregar(QStringLiteral("N/C"), QStringLiteral("A0610100000045"), 61);
    TCompSII& guia = Agregar(QStringLiteral("REM"), QStringLiteral("R0520100000007"), 52);
    QString error;
    ASSERT_TRUE(Modulo.enviarDTEs(Lote, error, false)) << error.toStdString();
    EXPECT_TRUE(QFile::exists(QDir(Modulo.Sistema().workingDirDTE()).filePath(QStringLiteral("F81T33_F7T52.Xml"))));
    ASSERT_EQ(Sim->TrackIds().size(), 1);
    const QString track = Sim->TrackIds().first();
    const auto veredicto = Sim->Envio(track);
    ASSERT_NE(veredicto, nullptr);
    EXPECT_EQ(veredicto->Estado, QStringLiteral("EPR")) << veredicto->Glosa.toStdString();
    EXPECT_EQ(veredicto->Documentos.size(), 3);
    for (const sim::DocumentoRecibido& d : veredicto->Documentos) {
        if (d.Tipo == 33) {
            EXPECT_TRUE(d.Aceptado) << d.Motivo.toStdString();
            // What the batch manager takes from the document's row for the state query.
            factura.SetFechaEmis(
                EncodeDate(d.FchEmis.left(4).toInt(), d.FchEmis.mid(5, 2).toInt(), d.FchEmis.mid(8, 2).toInt()));
            factura.SetRutReceptor(d.RutRecep);
        }
    }

    Lote.Enviar();
    const QList<QPair<QString, QString>> filas = {{QStringLiteral("GVA12DE"), factura.NComp()},
                                                  {QStringLiteral("GVA12DE"), nota.NComp()},
                                                  {QStringLiteral("STA14DE"), guia.NComp()}};
    for (const auto& [tabla, ncomp] : filas) {
        SCOPED_TRACE(ncomp.toStdString());
        EXPECT_EQ(Columna(tabla, ncomp, QStringLiteral("ESTADO_DE")), QStringLiteral("S"));
        EXPECT_EQ(Columna(tabla, ncomp, QStringLiteral("N_ENV_SII")), track);
        EXPECT_TRUE(Columna(tabla, ncomp, QStringLiteral("XML_TIMBRE")).startsWith(QStringLiteral("<TED")));
        EXPECT_TRUE(
            Columna(tabla, ncomp, QStringLiteral("XML_COMP")).contains(QStringLiteral("<DTE version=\"1.0\">")));
    }

    Sim->FijarEstadoDocumento(61, 45, QStringLiteral("RPR"), QStringLiteral("reparo"));
    Sim->FijarEstadoDocumento(52, 7, QStringLiteral("RCT"), QStringLiteral("rechazo"));
    ASSERT_TRUE(Modulo.consultarDTEsTrackIds(Lote));
    Lote.Recibir();
    EXPECT_EQ(Columna(QStringLiteral("GVA12DE"), factura.NComp(), QStringLiteral("ESTADO_DE")), QStringLiteral("A"));
    EXPECT_EQ(Columna(QStringLiteral("GVA12DE"), nota.NComp(), QStringLiteral("ESTADO_DE")), QStringLiteral("O"));
    EXPECT_EQ(Columna(QStringLiteral("STA14DE"), guia.NComp(), QStringLiteral("ESTADO_DE")), QStringLiteral("R"));
}

}  // namespace

// The simulated authority knows the demo company by the file the local demo hands it (scripts/demo-empresa-sii.txt):
// the same RUT and resolutions as the company's sales parameters in scripts/demo-data.sql.
class EmpresaDemoTest : public demo::BaseDemo {};

TEST_F(EmpresaDemoTest, TheSimulatorKnowsTheDemoCompanysResolutions)
{
    sim::EmpresasAutorizadas empresas;
    QString error;
    ASSERT_TRUE(empresas.Cargar(QStringLiteral(OVLN_DEMO_EMPRESA_SII), error)) << error.toStdString();
    const auto rs = Conexion().OpenRecordset(
        QStringLiteral("SELECT CUIT, FEC_INS_DE, RES_SII, FECHA_INC_BOLETA, RESOLUCION_SII_BOLETA FROM GVA16"));
    ASSERT_FALSE(rs->Eof());
    const sim::EmpresaAutorizada* demo = empresas.Buscar(rs->Fields(0).Value().ToString());
    ASSERT_NE(demo, nullptr) << rs->Fields(0).Value().ToString().toStdString();
    EXPECT_EQ(demo->Dte, (sim::Resolucion{TDTEXMLUtil::DateTimeToStr(rs->Fields(1).Value().ToDateTime()),
                                          rs->Fields(2).Value().ToInt()}));
    EXPECT_EQ(demo->Boleta, (sim::Resolucion{TDTEXMLUtil::DateTimeToStr(rs->Fields(3).Value().ToDateTime()),
                                             rs->Fields(4).Value().ToInt()}));
}
