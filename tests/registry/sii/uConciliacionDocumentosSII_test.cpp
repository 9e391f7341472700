// The whole road of a month: the demo company's sales documents sent to the simulated authority, which refuses one
// of them; the sales registry it publishes for the month downloaded as a user would, and reconciled with the books
// without a window.
#include "DocumentosDemo.h"
#include "DocumentosPrueba.h"

#include "registry/uConciliacionDocumentos.h"
#include "registry/udmRegistroDeComprasYVentas.h"

#include "data/uControlesKolvy.h"
#include "dte/authority/uConfigConnectWS.h"
#include "dte/sending/uDTEComprobantesSII.h"
#include "dte/sending/udmDTEcl.h"
#include "environment/uInicializacion.h"
#include "platform/dataset/ADODataSet.h"
#include "platform/net/HttpClient.h"
#include "platform/rtl/Codecs.h"
#include "tools/sii-simulado/RegistroVentasSimulado.h"
#include "tools/sii-simulado/SimuladorSII.h"

#include <QFile>
#include <QTemporaryDir>

#include <cstdlib>

namespace {

class TEntornoConciliacion : public TInicializacion {
public:
    QString GetShortCutTableName() override { return QStringLiteral("TRA71"); }
    QString NameModuleConfigKeys() override { return QStringLiteral("Prueba"); }
    QString GetIdxAccionForm() override { return QStringLiteral("ACCION;FORM"); }
    QString GetDatabaseName() override { return QStringLiteral("dbConciliacion"); }
};

class ConciliacionSIITest : public demo::BaseDemo {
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
        o.CarpetaEstado = Trabajo.filePath(QStringLiteral("estado-sii"));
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

        SetFabricaInicializacion([] { return CrearInicializacion<TEntornoConciliacion>(); });
        auto empresa = std::make_unique<TCB4DataBaseJW>();
        empresa->SetDatabaseName(QStringLiteral("dbConciliacion"));
        empresa->SetConnectionString(Odbc());
        empresa->SetConnected(true);
        Inicializacion().AsignarDbConnection(std::move(empresa));
    }

    void TearDown() override
    {
        LiberarInicializacion();
        SetFabricaInicializacion({});
        if (Sim)
            Sim->Detener();
        unsetenv("OVLN_SII_SERVIDOR");
        unsetenv("OVLN_SII_CA");
        ResetConfigOvln();
        Consulta.SetConnection(nullptr);
        BaseDemo::TearDown();
    }

    void Agregar(const QString& tcomp, const QString& ncomp, int tipo)
    {
        auto item = std::make_unique<TCompSII>(&Consulta);
        item->SetTComp(tcomp);
        item->SetNComp(ncomp);
        item->SetTDocDte(QString::number(tipo));
        item->SetEstadoDe(QStringLiteral("P"));
        item->DTEFolio().loadSIIXml(prueba::Caf(tipo).XML());
        Lote.Add(std::move(item));
    }

    // The registry as the authority's site gives it to download.
    QByteArray Descargar(const QString& ARut, const QString& APeriodo)
    {
        net::HttpRequest r;
        r.Url = Sim->Url() + QLatin1String(sim::RutaRegistroVentas) + u'/' + ARut + u'/' + APeriodo;
        r.CaFile = QStringLiteral(OVLN_FIXTURES_DIR "/sii/ca.cert.pem");
        r.ProxyMode = net::HttpProxyMode::None;
        const net::HttpResponse a = net::Perform(r);
        EXPECT_TRUE(a.Ok()) << a.ErrorText.toStdString();
        EXPECT_EQ(a.Status, 200);
        return a.Body;
    }

    QTemporaryDir Trabajo;
    std::unique_ptr<sim::SimuladorSII> Sim;
    TCustomADODataSet Consulta;
    TdmDTEcl Modulo;
    TComprobantes Lote;
};

TEST_F(ConciliacionSIITest, ThePublishedRegistryReconciledWithTheBooks)
{
    Agregar(QStringLiteral("FAC"), QStringLiteral("A0330100000081"), 33);
    Agregar(QStringLiteral("FAC"), QStringLiteral("A0330100000082"), 33);
    Agregar(QStringLiteral("FAC"), QStringLiteral("A0330100000083"), 33);
    Agregar(QStringLiteral("FAC"), QStringLiteral("A0340100000012"), 34);
    Agregar(QStringLiteral("N/C"), QStringLiteral("A0610100000045"), 61);
    Agregar(QStringLiteral("N/D"), QStringLiteral("A0560100000007"), 56);
    QString error;
    ASSERT_TRUE(Modulo.enviarDTEs(Lote, error, false)) << error.toStdString();
    ASSERT_EQ(Sim->TrackIds().size(), 1);
    const auto veredicto = Sim->Envio(Sim->TrackIds().first());
    ASSERT_NE(veredicto, nullptr);
    ASSERT_EQ(veredicto->Aceptados(), 6) << veredicto->Glosa.toStdString();
    // The authority then refuses one invoice.
    Sim->FijarEstadoDocumento(33, 82, QStringLiteral("RCH"), QStringLiteral("Rechazado"));

    const QByteArray csv = Descargar(QStringLiteral("76543210-3"), QStringLiteral("202403"));
    const QStringList lineas = DecodeCp1252(csv).split(QStringLiteral("\r\n"));
    ASSERT_EQ(lineas.size(), 1 + 5 + 1);  // header, five documents, the final line end
    EXPECT_EQ(lineas[0].count(u';'), 42);
    EXPECT_TRUE(lineas[1].startsWith(QStringLiteral("1;33;Del Giro;"))) << lineas[1].toStdString();
    EXPECT_TRUE(lineas[1].contains(QStringLiteral(";81;11/03/2024;"))) << lineas[1].toStdString();
    EXPECT_FALSE(csv.startsWith("\xEF\xBB\xBF"));
    // Another month: only the header.
    EXPECT_EQ(
        DecodeCp1252(Descargar(QStringLiteral("76543210-3"), QStringLiteral("202402"))).count(QStringLiteral("\r\n")),
        1);

    QTemporaryDir descargas;
    const QString archivo = descargas.filePath(QStringLiteral("RCV_VENTA_76543210-3_202403.csv"));
    {
        QFile f(archivo);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(csv);
    }
    TdmRegistroDeComprasYVentas registro;
    TConciliacionDocumentos conciliacion(registro);
    TComprobanteChileResultadoComparacionList& r =
        conciliacion.Conciliar({{archivo, eResumenVenta}}, EncodeDate(2024, 3, 1));
    QStringList filas;
    for (int i = 0; i < r.Count(); ++i) {
        auto* f = r.GetComprobanteChileResultadoComparacionItem(i);
        filas << QStringLiteral("%1/%2: %3").arg(f->TDocDTE()).arg(f->Folio()).arg(f->Diferencias().join(u'|'));
    }
    const QString ok = QStringLiteral("Documento Ok.");
    // The invoices and the credit note written by hand are in the books but never reach the authority's registry,
    // nor does the credit note 46 (cancelling a receipt), accepted before this lot; the annulled invoice, the seller
    // "**" and the document outside the VAT book are not compared.
    const QString inexistente = QStringLiteral("Documento inexistente en el SII, para el período seleccionado.");
    // The registry's rows in its order, then the books' own in the server's order: compared as sets.
    QStringList esperadas{
        "33/81: " + ok,          "33/83: " + ok,           "34/12: " + ok,           "61/45: " + ok,
        "56/7: " + ok,           "30/304: " + inexistente, "30/302: " + inexistente, "30/301: " + inexistente,
        "33/82: " + inexistente, "61/46: " + inexistente,  "60/15: " + inexistente};
    EXPECT_EQ(filas.mid(0, 5), esperadas.mid(0, 5));
    filas.sort();
    esperadas.sort();
    EXPECT_EQ(filas, esperadas);
    EXPECT_EQ(conciliacion.CantidadDocumentosProcesados(), 11);
    EXPECT_EQ(conciliacion.ComprobantesInvalidos(), 0);

    // A simulator started again on the same state folder still publishes what was accepted.
    sim::OpcionesSimulador o;
    o.Certificado = QStringLiteral(OVLN_FIXTURES_DIR "/sii/servidor.cert.pem");
    o.Llave = QStringLiteral(OVLN_FIXTURES_DIR "/sii/servidor.key.pem");
    o.CarpetaEsquemas = QStringLiteral(OVLN_SCHEMAS_DIR);
    o.LlaveAutoridad = QStringLiteral(OVLN_FIXTURES_DIR "/caf/autoridad-publica.pem");
    o.CarpetaEstado = Trabajo.filePath(QStringLiteral("estado-sii"));
    Sim->Detener();
    Sim = std::make_unique<sim::SimuladorSII>(o);
    ASSERT_TRUE(Sim->Iniciar());
    EXPECT_EQ(
        DecodeCp1252(Descargar(QStringLiteral("76543210-3"), QStringLiteral("202403"))).count(QStringLiteral("\r\n")),
        1 + 6);
}

TEST(RegistroVentasSimulado, WritesTheFileAsTheAuthorityDoes)
{
    sim::DocumentoRegistroVentas d;
    d.RutEmisor = QStringLiteral("76543210-3");
    d.Tipo = 61;
    d.Folio = 45;
    d.FchEmis = QStringLiteral("2024-03-15");
    d.RutRecep = QStringLiteral("11111111-1");
    d.RznSocRecep = QStringLiteral("Compañía Ñandú; Ltda.");
    d.MntNeto = 8091;
    d.IVA = 1537;
    d.MntTotal = 9628;
    d.Recepcion = QStringLiteral("2024-03-15 10:05:09");
    const QByteArray csv = sim::CsvRegistroVentas({d, d});
    const QList<QByteArray> lineas = csv.split('\n');
    ASSERT_EQ(lineas.size(), 4);
    EXPECT_TRUE(lineas[0].startsWith("Nro;Tipo Doc;Tipo Venta;Rut cliente;Razon Social;Folio;Fecha Docto;"));
    EXPECT_EQ(lineas[1],
              QByteArray("1;61;Del Giro;11111111-1;Compa\xF1\xED"
                         "a \xD1"
                         "and\xFA, Ltda.;45;15/03/2024;"
                         "15/03/2024 10:05:09;;;0;8091;1537;9628;0;0;0;0;0;;0;0;0;0;;;;;0;0;0;0;0;0;0;0;0;;;0;;0;\r"));
    EXPECT_TRUE(lineas[2].startsWith("2;61;"));
    EXPECT_EQ(lineas[3], QByteArray());
}

}  // namespace

namespace {

// A large sale (invoice 83 with 3,000,006,980 net) sent and accepted: the registry the authority publishes carries its
// amounts whole, and it reconciles with the books without a difference.
TEST_F(ConciliacionSIITest, UnaVentaGrandeSeConciliaSinDiferencias)
{
    demo::VentaGrande(Conexion());
    Agregar(QStringLiteral("FAC"), QStringLiteral("A0330100000083"), 33);
    QString error;
    ASSERT_TRUE(Modulo.enviarDTEs(Lote, error, false)) << error.toStdString();
    ASSERT_EQ(Sim->TrackIds().size(), 1);
    const auto veredicto = Sim->Envio(Sim->TrackIds().first());
    ASSERT_NE(veredicto, nullptr);
    ASSERT_EQ(veredicto->Aceptados(), 1) << veredicto->Glosa.toStdString();

    const QByteArray csv = Descargar(QStringLiteral("76543210-3"), QStringLiteral("202403"));
    const QStringList lineas = DecodeCp1252(csv).split(QStringLiteral("\r\n"));
    ASSERT_EQ(lineas.size(), 1 + 1 + 1);
    EXPECT_TRUE(lineas[1].contains(QStringLiteral(";12900;3000006980;570001326;"))) << lineas[1].toStdString();
    EXPECT_TRUE(lineas[1].contains(QStringLiteral(";3570021206;"))) << lineas[1].toStdString();

    QTemporaryDir descargas;
    const QString archivo = descargas.filePath(QStringLiteral("RCV_VENTA_76543210-3_202403.csv"));
    {
        QFile f(archivo);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(csv);
    }
    TdmRegistroDeComprasYVentas registro;
    TConciliacionDocumentos conciliacion(registro);
    TComprobanteChileResultadoComparacionList& r =
        conciliacion.Conciliar({{archivo, eResumenVenta}}, EncodeDate(2024, 3, 1));
    ASSERT_GE(r.Count(), 1);
    auto* f = r.GetComprobanteChileResultadoComparacionItem(0);
    EXPECT_EQ(QStringLiteral("%1/%2: %3").arg(f->TDocDTE()).arg(f->Folio()).arg(f->Diferencias().join(u'|')),
              QStringLiteral("33/83: Documento Ok."));
    EXPECT_EQ(f->MontoTotal(), 3570021206.0L);
    EXPECT_EQ(conciliacion.ComprobantesInvalidos(), 0);
}

}  // namespace
