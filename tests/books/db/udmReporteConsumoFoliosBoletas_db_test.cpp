// The company's receipt folio-consumption reports on the test database with the server's day pinned: which days
// and documents a run takes, the credit-note and currency rules, the signed file of each day stored with its row,
// one transaction per run, and two terminals generating at once.

#include "books/udmReporteConsumoFoliosBoletas.h"

#include "data/uControlesKolvy.h"
#include "dte/sending/uDTEComprobantes.h"
#include "dte/signature/uCertificadoActivo.h"
#include "foundation/uArchivoNuevo.h"
#include "foundation/uQxStrUtils.h"
#include "platform/dataset/DataSet.h"
#include "platform/db/SqlText.h"

#include "CertificadoLibros.h"
#include "FilasDataSet.h"
#include "PgTestDatabase.h"
#include "../../dte/ValidacionXml_support.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <csignal>
#include <chrono>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <vector>

namespace {

QByteArray LeerArchivo(const QString& Ruta)
{
    QFile f(Ruta);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A document of the day (March 2024) as the reports read it.
struct Doc {
    Doc(int Id_, QString Tipo_, QString NComp_, int Dia_, QString EstadoDE_ = QStringLiteral("A"),
        QString Vendedor_ = QStringLiteral("V01"), double Neto_ = 1000, double Iva_ = 190, double Exento_ = 0,
        int MonCte_ = 1, double Cotiz_ = 1)
        : Id(Id_), Tipo(std::move(Tipo_)), NComp(std::move(NComp_)), Dia(Dia_), EstadoDE(std::move(EstadoDE_)),
          Vendedor(std::move(Vendedor_)), Neto(Neto_), Iva(Iva_), Exento(Exento_), MonCte(MonCte_), Cotiz(Cotiz_)
    {}
    int Id;
    QString Tipo;   // T_DOC_DTE
    QString NComp;  // full number
    int Dia;        // of March 2024
    QString EstadoDE;
    QString Vendedor;
    double Neto;
    double Iva;
    double Exento;
    int MonCte;
    double Cotiz;
    QString Anulado;  // "ANU" for an annulled one
};

class ReporteConsumoFoliosBd : public pgtest::PgTest {
protected:
    QTemporaryDir Carpeta;
    CertificadoLibros Consulta;
    TCertificadoActivo Certificado{Consulta, QStringLiteral("ANA"), true, false};
    db::Connection* C = nullptr;

    void SetUp() override
    {
        PgTest::SetUp();
        if (HasFatalFailure())
            return;
        C = &Abrir();
        C->Execute(QStringLiteral("INSERT INTO GVA16 (CUIT, FECHA_INC_BOLETA, RESOLUCION_SII_BOLETA) VALUES "
                                  "('76543210-3', '20240310', 80)"));
        C->Execute(QStringLiteral("INSERT INTO GVA14 (ID_GVA14, COD_CLIENT, RAZON_SOCI, CUIT) VALUES "
                                  "(1, 'C00001', 'Cliente Uno', '11111111-1')"));
    }

    // A connection whose server day is 14 March 2024: the run covers 10 to 13 March.
    db::Connection& Abrir()
    {
        db::Connection& c = Connect();
        c.Execute(QStringLiteral("SELECT set_config('ovln.fecha_servidor', '2024-03-14 10:30:00', false)"));
        return c;
    }

    std::unique_ptr<TdmReporteConsumoFoliosBoletas> Modulo(db::Connection& c)
    {
        auto m = std::make_unique<TdmReporteConsumoFoliosBoletas>(c);
        m->CertificadoActivo = &Certificado;
        m->DatosEmisor.CUIT = QStringLiteral("76543210-3");
        m->DatosEmisor.FechaInclusionBoleta = EncodeDate(2024, 3, 10);
        m->DatosEmisor.NroResolucionBoleta = 80;
        return m;
    }

    TFiltroReporteBoletas Filtro(bool EsConsulta)
    {
        TFiltroReporteBoletas f;
        f.SetTipoLibro(QStringLiteral("Reporte_Consumo_Folios"));
        f.PathToSave = Carpeta.path() + QStringLiteral("/reportes");
        f.EsConsulta = EsConsulta;
        return f;
    }

    void Agregar(const Doc& d)
    {
        const QString dia = QStringLiteral("'202403%1'").arg(d.Dia, 2, 10, QChar(u'0'));
        const double total = d.Neto + d.Iva + d.Exento;
        C->Execute(QStringLiteral("INSERT INTO GVA12 (ID_GVA12, T_COMP, N_COMP, COD_CLIENT, FECHA_EMIS, T_DOC_DTE, "
                                  "IMPORTE, IMPORTE_EX, IMPORTE_GR, IMPORTE_IV, ESTADO, COD_VENDED, MON_CTE, COTIZ, "
                                  "DOC_ELECTR) VALUES (%1, '%2', '%3', 'C00001', %4, '%5', %6, %7, %8, %9, '%10', "
                                  "'%11', %12, %13, 1)")
                       .arg(d.Id)
                       .arg(d.Tipo == u"61" ? QStringLiteral("NCB") : QStringLiteral("BOL"), d.NComp, dia, d.Tipo)
                       .arg(total)
                       .arg(d.Exento)
                       .arg(d.Neto)
                       .arg(d.Iva)
                       .arg(d.Anulado, d.Vendedor)
                       .arg(d.MonCte)
                       .arg(d.Cotiz));
        C->Execute(QStringLiteral("INSERT INTO GVA12DE (ID_GVA12DE, T_COMP, N_COMP, ESTADO_DE) VALUES (%1, '%2', "
                                  "'%3', '%4')")
                       .arg(d.Id)
                       .arg(d.Tipo == u"61" ? QStringLiteral("NCB") : QStringLiteral("BOL"), d.NComp, d.EstadoDE));
        if (d.Tipo == u"39")
            C->Execute(QStringLiteral("INSERT INTO GVA42 (ID_GVA42, T_COMP, N_COMP, COD_ALICUO, PORCENTAJE, IMPORTE, "
                                      "NETO_GRAV) VALUES (%1, 'BOL', '%2', 1, 19, %3, %4)")
                           .arg(d.Id)
                           .arg(d.NComp)
                           .arg(d.Iva)
                           .arg(d.Neto));
    }

    // A report already written for the day, holding these documents.
    void Reportado(int Id, int Dia, int Secuencia, const QStringList& Documentos)
    {
        C->Execute(QStringLiteral("INSERT INTO REPORTES_CONSUMO_FOLIOS (ID_REPORTES_CONSUMO_FOLIOS, FECHA, "
                                  "N_SECUENCIA) VALUES (%1, '202403%2', %3)")
                       .arg(Id)
                       .arg(Dia, 2, 10, QChar(u'0'))
                       .arg(Secuencia));
        for (const QString& d : Documentos)
            C->Execute(QStringLiteral("INSERT INTO RELACION_DTES_CONSUMO_FOLIOS (T_COMP, N_COMP, "
                                      "ID_REPORTES_CONSUMO_FOLIOS) VALUES ('BOL', '%1', %2)")
                           .arg(d)
                           .arg(Id));
    }

    // The rows of the documents dataset: day, type, number, sequence, no-data flag.
    static QStringList Filas(TDataSet& d)
    {
        QStringList filas;
        for (d.First(); !d.Eof(); d.Next())
            filas << QStringLiteral("%1 %2 %3 %4%5")
                         .arg(FormatDateTime(QStringLiteral("dd"),
                                             d.FieldByName(QStringLiteral("FECHA_EMIS"))->AsDateTime()))
                         .arg(d.FieldByName(QStringLiteral("T_DOC_DTE"))->AsString().trimmed())
                         .arg(d.FieldByName(QStringLiteral("N_COMP"))->AsString().trimmed())
                         .arg(d.FieldByName(QStringLiteral("SECUENCIA"))->AsInteger())
                         .arg(d.FieldByName(QStringLiteral("GENERAR_SIN_DATOS"))->AsBoolean() ? " sin datos" : "");
        return filas;
    }

    int Cantidad(db::Connection& c, const QString& Sql) { return Scalar(c, Sql).ToInt(); }
};

}  // namespace

// The days of the run: 10 all reported, 11 without documents or report, 12 reported with a new receipt since,
// 13 without documents but reported.
class DiasDelReporte : public ReporteConsumoFoliosBd {
protected:
    void SetUp() override
    {
        ReporteConsumoFoliosBd::SetUp();
        if (HasFatalFailure())
            return;
        Agregar({1, QStringLiteral("39"), QStringLiteral("B0390100000501"), 10});
        Agregar({2, QStringLiteral("39"), QStringLiteral("B0390100000502"), 12});
        Agregar({3, QStringLiteral("41"), QStringLiteral("B0410100000031"), 12, QStringLiteral("A"),
                 QStringLiteral("V01"), 0, 0, 500});
        // Today's receipt waits for tomorrow.
        Agregar({4, QStringLiteral("39"), QStringLiteral("B0390100000504"), 14});
        Reportado(1, 10, 1, {QStringLiteral("B0390100000501")});
        Reportado(2, 12, 1, {QStringLiteral("B0390100000502")});
        Reportado(3, 13, 1, {});
    }
};

TEST_F(DiasDelReporte, ConsultaYGeneracionDeLosDiasPendientes)
{
    auto m = Modulo(*C);
    TFiltroReporteBoletas mirar = Filtro(true);
    m->ConsultarComprobantes(mirar);
    // A look lists only the days with documents to report, the whole day again.
    EXPECT_EQ(Filas(*m->Comprobantes()),
              (QStringList{QStringLiteral("12 39 B0390100000502 2"), QStringLiteral("12 41 B0410100000031 2")}));

    TFiltroReporteBoletas filtro = Filtro(false);
    m->ConsultarComprobantes(filtro);
    EXPECT_EQ(Filas(*m->Comprobantes()),
              (QStringList{QStringLiteral("11   1 sin datos"), QStringLiteral("12 39 B0390100000502 2"),
                           QStringLiteral("12 41 B0410100000031 2")}));

    EXPECT_EQ(m->GenerarReportes(filtro), 2);
    EXPECT_EQ(ListaResultados(),
              (QStringList{QStringLiteral("76543210-3_Reporte_Consumo_Folios_11-03-2024_1.xml       Secuencia: 1"),
                           QStringLiteral("76543210-3_Reporte_Consumo_Folios_12-03-2024_2.xml       Secuencia: 2")}));
    EXPECT_EQ(Cantidad(*C, QStringLiteral("SELECT COUNT(*) FROM REPORTES_CONSUMO_FOLIOS")), 5);
    // Each day's file validates, verifies and is the stored text.
    std::map<QString, int> documentosPorArchivo{{QStringLiteral("11-03-2024_1"), 0},
                                                {QStringLiteral("12-03-2024_2"), 2}};
    for (const auto& [nombre, documentos] : documentosPorArchivo) {
        const QByteArray xml =
            LeerArchivo(filtro.PathToSave + QStringLiteral("/76543210-3_Reporte_Consumo_Folios_") + nombre + ".xml");
        ASSERT_FALSE(xml.isEmpty()) << nombre.toStdString();
        EXPECT_EQ(pruebas::ErroresEsquema(xml, QStringLiteral("ConsumoFolio_v10.xsd")), QString())
            << nombre.toStdString();
        QString salida;
        EXPECT_TRUE(pruebas::VerificaConXmlsec(xml, QStringLiteral("DocumentoConsumoFolios"), salida))
            << salida.toStdString();
        const QString dia = nombre.left(2);
        const QString sec = nombre.right(1);
        EXPECT_EQ(Scalar(*C, QStringLiteral("SELECT XML_REPORTE FROM REPORTES_CONSUMO_FOLIOS WHERE FECHA = "
                                            "'202403%1' AND N_SECUENCIA = %2")
                                 .arg(dia, sec))
                      .ToString()
                      .toLatin1(),
                  xml);
        EXPECT_EQ(Cantidad(*C, QStringLiteral("SELECT COUNT(*) FROM RELACION_DTES_CONSUMO_FOLIOS R JOIN "
                                              "REPORTES_CONSUMO_FOLIOS P ON P.ID_REPORTES_CONSUMO_FOLIOS = "
                                              "R.ID_REPORTES_CONSUMO_FOLIOS WHERE P.FECHA = '202403%1' AND "
                                              "P.N_SECUENCIA = %2")
                                   .arg(dia, sec)),
                  documentos);
    }
    EXPECT_TRUE(LeerArchivo(filtro.PathToSave + QStringLiteral("/76543210-3_Reporte_Consumo_Folios_12-03-2024_2.xml"))
                    .contains("<SecEnvio>2</SecEnvio>"));
    EXPECT_EQ(Cantidad(*C, QStringLiteral("SELECT COUNT(*) FROM REPORTES_CONSUMO_FOLIOS WHERE TIPO_GENERACION = 'M' "
                                          "AND ESTADO = 'P' AND XML_REPORTE IS NOT NULL")),
              2);

    // A stored report's XML written back byte for byte, named after its day and sequence.
    {
        const QByteArray tmpAnterior = qgetenv("TMPDIR");
        qputenv("TMPDIR", QFile::encodeName(Carpeta.path()));
        const double id = Scalar(*C, QStringLiteral("SELECT ID_REPORTES_CONSUMO_FOLIOS FROM REPORTES_CONSUMO_FOLIOS "
                                                    "WHERE FECHA = '20240312' AND N_SECUENCIA = 2"))
                              .ToDouble();
        const QString escrito = m->ConsultarXMLLibro(id);
        qputenv("TMPDIR", tmpAnterior);
        EXPECT_TRUE(escrito.endsWith(QStringLiteral("/Reporte_Consumo_Folios_20240312_2.xml")))
            << escrito.toStdString();
        EXPECT_EQ(
            LeerArchivo(escrito),
            LeerArchivo(filtro.PathToSave + QStringLiteral("/76543210-3_Reporte_Consumo_Folios_12-03-2024_2.xml")));
    }

    // Nothing is left for a second run, and the stored reports are listed with their XML.
    TFiltroReporteBoletas otra = Filtro(false);
    EXPECT_EQ(m->GenerarReportes(otra), 0);
    TDataSet* lista = m->ConsultarLibros(EncodeDate(2024, 3, 11), EncodeDate(2024, 3, 12));
    int filas = 0;
    for (lista->First(); !lista->Eof(); lista->Next())
        ++filas;
    EXPECT_EQ(filas, 3);
    EXPECT_THROW(m->ConsultarLibros(EncodeDate(2024, 4, 1), EncodeDate(2024, 4, 30)), Exception);
    TDataSet* docs = m->ConsultarComprobantes(2.0);
    int delPrimero = 0;
    for (docs->First(); !docs->Eof(); docs->Next())
        ++delPrimero;
    EXPECT_EQ(delPrimero, 1);
}

// A caller holding the module as a TdmLibro& reaches the reports: the run writes the day reports, the list is the
// stored reports, and a report's XML is written back under its day and sequence.
TEST_F(DiasDelReporte, PorUnaReferenciaAlLibroBase)
{
    auto m = Modulo(*C);
    TdmLibro& libro = *m;
    TFiltroReporteBoletas filtro = Filtro(false);
    libro.GenerarLibro(filtro);
    EXPECT_EQ(ListaResultados(),
              (QStringList{QStringLiteral("76543210-3_Reporte_Consumo_Folios_11-03-2024_1.xml       Secuencia: 1"),
                           QStringLiteral("76543210-3_Reporte_Consumo_Folios_12-03-2024_2.xml       Secuencia: 2")}));
    EXPECT_EQ(Cantidad(*C, QStringLiteral("SELECT COUNT(*) FROM REPORTES_CONSUMO_FOLIOS WHERE XML_REPORTE IS NOT "
                                          "NULL")),
              2);
    EXPECT_EQ(Cantidad(*C, QStringLiteral("SELECT COUNT(*) FROM RELACION_DTES_CONSUMO_FOLIOS")), 4);

    libro.ConsultarLibros(EncodeDate(2024, 3, 12), EncodeDate(2024, 3, 12));
    const TLibroListado primero = libro.LibroActual(false);
    EXPECT_EQ(primero.IdLibro, 2);
    EXPECT_EQ(primero.Estado, TEstadoDE::Vacio);  // a manual report shows no state

    const QByteArray tmpAnterior = qgetenv("TMPDIR");
    qputenv("TMPDIR", QFile::encodeName(Carpeta.path()));
    const double id = Scalar(*C, QStringLiteral("SELECT ID_REPORTES_CONSUMO_FOLIOS FROM REPORTES_CONSUMO_FOLIOS "
                                                "WHERE FECHA = '20240312' AND N_SECUENCIA = 2"))
                          .ToDouble();
    const QString escrito = libro.ConsultarXMLLibro(id);
    qputenv("TMPDIR", tmpAnterior);
    EXPECT_TRUE(escrito.endsWith(QStringLiteral("/Reporte_Consumo_Folios_20240312_2.xml"))) << escrito.toStdString();
}

TEST_F(DiasDelReporte, LaConsultaNoTocaLaTablaDeDias)
{
    auto m = Modulo(*C);
    TFiltroReporteBoletas filtro = Filtro(false);
    m->ConsultarComprobantes(filtro);
    EXPECT_EQ(Cantidad(*C, QStringLiteral("SELECT COUNT(*) FROM #TABLADIAS")), 1);
    C->Execute(QStringLiteral("INSERT INTO #TABLADIAS (DIA, SECUENCIA) VALUES ('20240301', 9)"));
    TFiltroReporteBoletas mirar = Filtro(true);
    m->ConsultarComprobantes(mirar);
    EXPECT_EQ(Cantidad(*C, QStringLiteral("SELECT COUNT(*) FROM #TABLADIAS")), 2);
    // Each query has a day table of its own.
    const QString primera = m->TablaFechas();
    m->ConsultarComprobantes(mirar);
    EXPECT_NE(m->TablaFechas(), primera);
    EXPECT_TRUE(primera.startsWith(QStringLiteral("#TEMP_FECHA_REPORTE_")));
    EXPECT_FALSE(primera.contains(u'-'));
}

TEST_F(DiasDelReporte, UnErrorDeshaceTodaLaCorrida)
{
    // The second day's receipt has a number part that is no number: the first day's report was already written.
    C->Execute(QStringLiteral("UPDATE GVA12 SET N_COMP = 'B03901000005X2' WHERE ID_GVA12 = 2"));
    C->Execute(QStringLiteral("DELETE FROM RELACION_DTES_CONSUMO_FOLIOS WHERE N_COMP = 'B0390100000502'"));
    auto m = Modulo(*C);
    TFiltroReporteBoletas filtro = Filtro(false);
    EXPECT_ANY_THROW(m->GenerarReportes(filtro));
    EXPECT_EQ(Cantidad(*C, QStringLiteral("SELECT COUNT(*) FROM REPORTES_CONSUMO_FOLIOS")), 3);
    EXPECT_EQ(Cantidad(*C, QStringLiteral("SELECT COUNT(*) FROM RELACION_DTES_CONSUMO_FOLIOS")), 1);
    // The first day's file went with its row: the folder holds no report the database does not.
    EXPECT_EQ(QDir(filtro.PathToSave).entryList(QDir::Files), QStringList());
}

// A run killed in the middle of its reports (its first day's file written, its rows never committed), then a run:
// the folder holds one file per stored report, each day's sequence once, the stored bytes under each name.
TEST_F(DiasDelReporte, UnaCorridaInterrumpidaNoDejaArchivosSinFila)
{
    const QString odbc = Odbc();
    const QString carpeta = Filtro(false).PathToSave;
    // The relations' table held by this test: the child writes the 11th (a day without documents) and then waits at
    // the 12th's relations, where it is killed.
    db::Connection& bloqueo = Connect();
    bloqueo.BeginTrans();
    bloqueo.Execute(QStringLiteral("LOCK TABLE RELACION_DTES_CONSUMO_FOLIOS IN EXCLUSIVE MODE"));
    const pid_t hijo = ::fork();
    ASSERT_GE(hijo, 0);
    if (hijo == 0) {
        try {
            db::Connection con;
            con.Open(odbc);
            con.Execute(QStringLiteral("SELECT set_config('ovln.fecha_servidor', '2024-03-14 10:30:00', false)"));
            auto m = Modulo(con);
            TFiltroReporteBoletas f = Filtro(false);
            m->GenerarReportes(f);
        } catch (...) {
            // Killed while it waits: never here.
        }
        ::_exit(3);
    }
    bool esperando = false;
    for (int i = 0; i < 12000 && !esperando; ++i) {
        esperando = Cantidad(*C, QStringLiteral("SELECT COUNT(*) FROM pg_locks L JOIN pg_class R ON R.oid = "
                                                "L.relation WHERE NOT L.granted AND R.relname = "
                                                "'relacion_dtes_consumo_folios' AND L.database = (SELECT oid FROM "
                                                "pg_database WHERE datname = current_database())")) > 0;
        if (!esperando)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_TRUE(esperando);
    const QString dia11 = carpeta + QStringLiteral("/76543210-3_Reporte_Consumo_Folios_11-03-2024_1.xml");
    EXPECT_TRUE(QFile::exists(dia11));
    ::kill(hijo, SIGKILL);
    int estado = 0;
    ::waitpid(hijo, &estado, 0);
    bloqueo.RollbackTrans();

    auto m = Modulo(*C);
    TFiltroReporteBoletas filtro = Filtro(false);
    EXPECT_EQ(m->GenerarReportes(filtro), 2);
    const QStringList archivos = QDir(carpeta).entryList(QDir::Files, QDir::Name);
    EXPECT_EQ(archivos, (QStringList{QStringLiteral("76543210-3_Reporte_Consumo_Folios_11-03-2024_1.xml"),
                                     QStringLiteral("76543210-3_Reporte_Consumo_Folios_12-03-2024_2.xml")}));
    for (const QString& a : archivos)
        EXPECT_EQ(Cantidad(*C, QStringLiteral("SELECT COUNT(*) FROM REPORTES_CONSUMO_FOLIOS WHERE XML_REPORTE = '%1'")
                                   .arg(QString::fromLatin1(LeerArchivo(carpeta + u'/' + a)).replace(u'\'', "''"))),
                  1)
            << a.toStdString();
}

// A run that meets another run of the company at the reports' lock waits for it however long it holds it (longer
// than the connection's command time-out, the holder idle in its transaction), says so in one Spanish line, and then
// reports only what the other left; no failure.
TEST_F(DiasDelReporte, UnaCorridaEsperaElBloqueoDeOtraMasAllaDelTiempoDeLaConexion)
{
    db::Connection& otra = Connect();
    otra.BeginTrans();
    otra.Execute(QStringLiteral("SELECT pg_advisory_xact_lock(hashtext('%1'))")
                     .arg(RecursoBloqueoReportes(QStringLiteral("REPORTES_CONSUMO_FOLIOS"), QString())));
    db::Connection& espera = Abrir();
    espera.SetCommandTimeout(1);
    auto m = Modulo(espera);
    QStringList avisos;
    m->AlEsperarBloqueo = [&avisos](const QString& l) { avisos << l; };
    TFiltroReporteBoletas filtro = Filtro(false);
    int generados = -1;
    QString falla;
    std::thread corrida([&] {
        try {
            generados = m->GenerarReportes(filtro);
        } catch (const Exception& e) {
            falla = e.Message();
        }
    });
    bool esperando = false;
    for (int i = 0; i < 12000 && !esperando; ++i) {
        esperando = Cantidad(*C, QStringLiteral("SELECT COUNT(*) FROM pg_locks WHERE locktype = 'advisory' AND NOT "
                                                "granted AND database = (SELECT oid FROM pg_database WHERE "
                                                "datname = current_database())")) > 0;
        if (!esperando)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_TRUE(esperando);
    // Held past the waiting connection's command time-out (1 s).
    std::this_thread::sleep_for(std::chrono::milliseconds(2500));
    otra.CommitTrans();
    corrida.join();
    EXPECT_EQ(falla, QString());
    EXPECT_EQ(generados, 2);
    EXPECT_EQ(avisos, QStringList{QStringLiteral("Otra corrida de la empresa está generando sus reportes diarios: "
                                                 "esta espera a que termine y sigue con lo que esa deje hecho.")});
    EXPECT_EQ(espera.CommandTimeout(), 1);
}

TEST_F(DiasDelReporte, DosTerminalesALaVez)
{
    db::Connection& otra = Abrir();
    auto a = Modulo(*C);
    auto b = Modulo(otra);
    TFiltroReporteBoletas fa = Filtro(false);
    TFiltroReporteBoletas fb = Filtro(false);
    fb.PathToSave = Carpeta.path() + QStringLiteral("/otra");
    // A queries; B then runs a whole generation of its own.
    a->ConsultarComprobantes(fa);
    EXPECT_EQ(b->GenerarReportes(fb), 2);
    // A's day table was not B's: still there, with its row.
    EXPECT_EQ(Cantidad(*C, QStringLiteral("SELECT COUNT(*) FROM #TABLADIAS")), 1);
    // A generates: its days are chosen again under the reports' lock, and B reported them all.
    EXPECT_EQ(a->GenerarReportes(fa), 0);
    auto rs = C->OpenRecordset(QStringLiteral("SELECT FECHA, N_SECUENCIA FROM REPORTES_CONSUMO_FOLIOS WHERE "
                                              "FECHA IN ('20240311', '20240312') ORDER BY FECHA, N_SECUENCIA"));
    QStringList vistos;
    for (; !rs->Eof(); rs->MoveNext())
        vistos << FormatDateTime(QStringLiteral("dd"), rs->Fields(0).Value().ToDateTime()) + u'/' +
                      rs->Fields(1).Value().ToString();
    EXPECT_EQ(vistos, (QStringList{QStringLiteral("11/1"), QStringLiteral("12/1"), QStringLiteral("12/2")}));
}

// Two runs of one company started at once (two processes on one database), up to the 30th: each day is reported
// once between them, whichever run reports it.
TEST_F(DiasDelReporte, DosCorridasDeUnaEmpresaALaVezReportanCadaDiaUnaVez)
{
    const QString odbc = Odbc();
    std::vector<pid_t> hijos;
    for (int i = 0; i < 2; ++i) {
        const pid_t hijo = ::fork();
        ASSERT_GE(hijo, 0);
        if (hijo == 0) {
            // The child answers the reports it wrote as its exit code (100 + n), 1 on an error.
            int salida = 1;
            try {
                db::Connection con;
                con.Open(odbc);
                con.Execute(QStringLiteral("SELECT set_config('ovln.fecha_servidor', '2024-03-31 10:30:00', false)"));
                auto m = Modulo(con);
                TFiltroReporteBoletas f = Filtro(false);
                f.PathToSave = Carpeta.path() + QStringLiteral("/corrida%1").arg(i);
                salida = 100 + m->GenerarReportes(f);
            } catch (const Exception& ex) {
                std::fprintf(stderr, "%s\n", ex.Message().toUtf8().constData());
            }
            ::_exit(salida);
        }
        hijos.push_back(hijo);
    }
    int escritos = 0;
    for (const pid_t hijo : hijos) {
        int estado = 0;
        ::waitpid(hijo, &estado, 0);
        ASSERT_TRUE(WIFEXITED(estado) && WEXITSTATUS(estado) >= 100) << estado;
        escritos += WEXITSTATUS(estado) - 100;
    }
    // The 11th, the 12th again (its new receipt) and the 14th to the 30th.
    EXPECT_EQ(escritos, 19);
    EXPECT_EQ(Cantidad(*C, QStringLiteral("SELECT COUNT(*) FROM REPORTES_CONSUMO_FOLIOS")), 3 + 19);
    EXPECT_EQ(Cantidad(*C, QStringLiteral("SELECT COUNT(*) FROM (SELECT FECHA FROM REPORTES_CONSUMO_FOLIOS GROUP BY "
                                          "FECHA HAVING COUNT(*) > 1) AS S")),
              1);  // the 12th: its first report and the one of its new receipt
    EXPECT_EQ(Cantidad(*C, QStringLiteral("SELECT COUNT(*) FROM RELACION_DTES_CONSUMO_FOLIOS")), 2 + 3);
}

// Never sent, such a credit note keeps its day waiting too (the report would declare the day without it), unless it
// is annulled: an annulled document is never sent.
TEST_F(DiasDelReporte, UnaNotaDeCreditoSinEnviarEsperaConSuDiaSalvoAnulada)
{
    Doc anulada{6, QStringLiteral("61"), QStringLiteral("N0610100000002"), 11, QStringLiteral("P")};
    anulada.Anulado = QStringLiteral("ANU");
    Agregar({5, QStringLiteral("61"), QStringLiteral("N0610100000001"), 11, QStringLiteral("P")});
    Agregar(anulada);
    C->Execute(QStringLiteral("INSERT INTO GVA07 (ID_GVA07, T_COMP, N_COMP, T_COMP_CAN, N_COMP_CAN) VALUES "
                              "(1, 'BOL', 'B0390100000501', 'NCB', 'N0610100000001'), (2, 'BOL', 'B0390100000502', "
                              "'NCB', 'N0610100000002')"));
    auto m = Modulo(*C);
    TFiltroReporteBoletas filtro = Filtro(false);
    EXPECT_EQ(m->GenerarReportes(filtro), 1);
    EXPECT_TRUE(ListaResultados().contains(QStringLiteral(
        "Reporte del 11/03/2024: no se generó, porque 1 documento(s) del día aún no tienen un estado final del SII: "
        "NCB N0610100000001 (61): no enviado al SII (no tiene asociada una autorización de folios (CAF): cárguela "
        "en su talonario). Resuelva lo indicado, envíelos y consulte su estado (Enviar y recibir información del "
        "SII) y genere de nuevo.")))
        << ListaResultados().join(u'\n').toStdString();
    ASSERT_EQ(m->ComprobantesPorConocer().size(), 1u);
    EXPECT_EQ(Cantidad(*C, QStringLiteral("SELECT COUNT(*) FROM REPORTES_CONSUMO_FOLIOS WHERE FECHA = '20240311'")), 0);
}

// A credit note that cancels a receipt counts once the authority accepted it: sent and not yet answered, it keeps
// its day from being reported (not even as a day without data) and the run names it; the run that learns its state
// reports the day once, with it.
TEST_F(DiasDelReporte, UnaNotaDeCreditoSinEstadoEsperaConSuDia)
{
    Agregar({5, QStringLiteral("61"), QStringLiteral("N0610100000001"), 11, QStringLiteral("S")});
    C->Execute(QStringLiteral("INSERT INTO GVA07 (ID_GVA07, T_COMP, N_COMP, T_COMP_CAN, N_COMP_CAN) VALUES "
                              "(1, 'BOL', 'B0390100000501', 'NCB', 'N0610100000001')"));
    auto m = Modulo(*C);
    TFiltroReporteBoletas filtro = Filtro(false);
    EXPECT_EQ(m->GenerarReportes(filtro), 1);
    EXPECT_EQ(ListaResultados(),
              (QStringList{QStringLiteral("76543210-3_Reporte_Consumo_Folios_12-03-2024_2.xml       Secuencia: 2"),
                           QStringLiteral("Reporte del 11/03/2024: no se generó, porque 1 documento(s) del día fueron "
                                          "enviados al SII y aún no se conoce su estado: NCB N0610100000001 (61). "
                                          "Consulte su estado (Enviar y recibir información del SII) y genere de "
                                          "nuevo.")}));
    ASSERT_EQ(m->ComprobantesPorConocer().size(), 1u);
    EXPECT_EQ(m->ComprobantesPorConocer().front().NComp, QStringLiteral("N0610100000001"));
    EXPECT_EQ(Cantidad(*C, QStringLiteral("SELECT COUNT(*) FROM REPORTES_CONSUMO_FOLIOS WHERE FECHA = '20240311'")), 0);

    // A rejected note is final too: here it is accepted.
    C->Execute(QStringLiteral("UPDATE GVA12DE SET ESTADO_DE = 'A' WHERE N_COMP = 'N0610100000001'"));
    TFiltroReporteBoletas otra = Filtro(false);
    EXPECT_EQ(m->GenerarReportes(otra), 1);
    EXPECT_TRUE(m->ComprobantesPorConocer().empty());
    EXPECT_EQ(ListaResultados(),
              QStringList{QStringLiteral("76543210-3_Reporte_Consumo_Folios_11-03-2024_1.xml       Secuencia: 1")});
    EXPECT_EQ(Cantidad(*C, QStringLiteral("SELECT COUNT(*) FROM REPORTES_CONSUMO_FOLIOS R JOIN "
                                          "RELACION_DTES_CONSUMO_FOLIOS D ON D.ID_REPORTES_CONSUMO_FOLIOS = "
                                          "R.ID_REPORTES_CONSUMO_FOLIOS WHERE R.FECHA = '20240311' AND D.N_COMP = "
                                          "'N0610100000001'")),
              1);
    EXPECT_EQ(Cantidad(*C, QStringLiteral("SELECT COUNT(*) FROM REPORTES_CONSUMO_FOLIOS WHERE FECHA = '20240311'")), 1);
}

// A receipt the send run sends and never sent keeps its day from being reported: the report would declare a folio the
// authority never received. It is named with what held it back; the run that sends it reports the day once, with it.
// A receipt the run does not send (annulled, on paper, entered before the receipts' stage) never waits, nor one sent.
TEST_F(DiasDelReporte, UnaBoletaSinEnviarEsperaConSuDia)
{
    C->Execute(QStringLiteral("UPDATE GVA16 SET ETAPA_BOLETA = 'C'"));
    // An installation whose state column admits no state.
    C->Execute(QStringLiteral("ALTER TABLE GVA12DE ALTER COLUMN ESTADO_DE DROP NOT NULL"));
    struct Caso {
        const char* Nombre;
        const char* Estado;  // nullptr: no state
        const char* Ingreso;
        bool Electronica;
        bool Anulada;
        bool Espera;
    };
    const Caso casos[] = {
        {"pendiente", "P", "20240311", true, false, true},
        {"sin estado", nullptr, "20240311", true, false, true},
        {"estado en blanco", " ", "20240311", true, false, true},
        {"enviada sin respuesta", "S", "20240311", true, false, false},
        {"anulada", "P", "20240311", true, true, false},
        {"en papel", "P", "20240311", false, false, false},
        {"antes de la etapa de boletas", "P", "20200801", true, false, false},
    };
    int id = 10;
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.Nombre);
        ++id;
        const QString ncomp = QStringLiteral("B03901000006%1").arg(id);
        Doc d{id, QStringLiteral("39"), ncomp, 11, QStringLiteral("P")};
        if (c.Anulada)
            d.Anulado = QStringLiteral("ANU");
        Agregar(d);
        C->Execute(QStringLiteral("UPDATE GVA12 SET FECHA_INGRESO = '%1', DOC_ELECTR = %2 WHERE N_COMP = '%3'")
                       .arg(QString::fromLatin1(c.Ingreso))
                       .arg(c.Electronica ? 1 : 0)
                       .arg(ncomp));
        C->Execute(QStringLiteral("UPDATE GVA12DE SET ESTADO_DE = %1 WHERE N_COMP = '%2'")
                       .arg(c.Estado ? db::SqlQuoted(QString::fromLatin1(c.Estado)) : QStringLiteral("NULL"), ncomp));
        auto m = Modulo(*C);
        TFiltroReporteBoletas filtro = Filtro(false);
        m->GenerarReportes(filtro);
        const int reportes =
            Cantidad(*C, QStringLiteral("SELECT COUNT(*) FROM REPORTES_CONSUMO_FOLIOS WHERE FECHA = '20240311'"));
        if (c.Espera) {
            EXPECT_EQ(reportes, 0);
            ASSERT_EQ(m->ComprobantesPorConocer().size(), 1u);
            EXPECT_TRUE(ListaResultados().contains(
                QStringLiteral("Reporte del 11/03/2024: no se generó, porque 1 documento(s) del día aún no tienen un "
                               "estado final del SII: BOL %1 (39): no enviado al SII (no tiene asociada una "
                               "autorización de folios (CAF): cárguela en su talonario). Resuelva lo indicado, "
                               "envíelos y consulte su estado (Enviar y recibir información del SII) y genere de "
                               "nuevo.")
                    .arg(ncomp)))
                << ListaResultados().join(u'\n').toStdString();
            // Sent: the day is reported once, holding it.
            C->Execute(QStringLiteral("UPDATE GVA12DE SET ESTADO_DE = 'S' WHERE N_COMP = '%1'").arg(ncomp));
            TFiltroReporteBoletas otra = Filtro(false);
            EXPECT_EQ(m->GenerarReportes(otra), 1);
            EXPECT_TRUE(m->ComprobantesPorConocer().empty());
        } else {
            EXPECT_EQ(reportes, 1);
            EXPECT_TRUE(m->ComprobantesPorConocer().empty());
        }
        EXPECT_EQ(Cantidad(*C, QStringLiteral("SELECT COUNT(*) FROM RELACION_DTES_CONSUMO_FOLIOS WHERE N_COMP = "
                                              "'%1'")
                                   .arg(ncomp)),
                  1);
        EXPECT_EQ(Cantidad(*C, QStringLiteral("SELECT COUNT(*) FROM REPORTES_CONSUMO_FOLIOS WHERE FECHA = '20240311'")),
                  1);
        // The next case starts with day 11 unreported.
        C->Execute(QStringLiteral("DELETE FROM RELACION_DTES_CONSUMO_FOLIOS WHERE ID_REPORTES_CONSUMO_FOLIOS IN "
                                  "(SELECT ID_REPORTES_CONSUMO_FOLIOS FROM REPORTES_CONSUMO_FOLIOS WHERE FECHA = "
                                  "'20240311')"));
        C->Execute(QStringLiteral("DELETE FROM REPORTES_CONSUMO_FOLIOS WHERE FECHA = '20240311'"));
        C->Execute(QStringLiteral("DELETE FROM GVA42 WHERE N_COMP = '%1'").arg(ncomp));
        C->Execute(QStringLiteral("DELETE FROM GVA12DE WHERE N_COMP = '%1'").arg(ncomp));
        C->Execute(QStringLiteral("DELETE FROM GVA12 WHERE N_COMP = '%1'").arg(ncomp));
    }
}

// Two companies' runs at once (two processes, two databases) writing the reports of the same days into one working
// folder: each database stores its own reports, byte for byte as the file its run wrote and left in the folder, and
// no report of one company is read as the other's.
TEST_F(ReporteConsumoFoliosBd, DosEmpresasALaVezEnUnaCarpeta)
{
    const pgtest::OtraBase dos(FDatabase + QStringLiteral("_dos"));
    const QString odbcDos = dos.Odbc();
    db::Connection c2;
    c2.Open(odbcDos);
    c2.Execute(QStringLiteral("INSERT INTO GVA16 (CUIT, FECHA_INC_BOLETA, RESOLUCION_SII_BOLETA) VALUES "
                              "('97975000-5', '20240310', 80)"));

    const QString trabajo = Carpeta.path() + QStringLiteral("/trabajo/consumo-folios");
    const struct {
        QString Odbc;
        QString Rut;
        db::Connection* Con;
    } empresas[] = {{Odbc(), QStringLiteral("76543210-3"), C}, {odbcDos, QStringLiteral("97975000-5"), &c2}};
    std::vector<pid_t> hijos;
    for (const auto& e : empresas) {
        const pid_t hijo = ::fork();
        ASSERT_GE(hijo, 0);
        if (hijo == 0) {
            // The child: a run of its own on its company's database, up to the 30th (21 reports without data).
            int salida = 0;
            try {
                db::Connection con;
                con.Open(e.Odbc);
                con.Execute(QStringLiteral("SELECT set_config('ovln.fecha_servidor', '2024-03-31 10:30:00', false)"));
                auto m = Modulo(con);
                m->DatosEmisor.CUIT = e.Rut;
                TFiltroReporteBoletas f = Filtro(false);
                f.PathToSave = trabajo;
                salida = m->GenerarReportes(f) == 21 ? 0 : 2;
            } catch (const Exception& ex) {
                std::fprintf(stderr, "%s\n", ex.Message().toUtf8().constData());
                salida = 1;
            }
            ::_exit(salida);
        }
        hijos.push_back(hijo);
    }
    for (const pid_t hijo : hijos) {
        int estado = 0;
        ::waitpid(hijo, &estado, 0);
        EXPECT_TRUE(WIFEXITED(estado) && WEXITSTATUS(estado) == 0) << estado;
    }

    // Every file of the folder, by its bytes.
    std::map<QByteArray, QString> archivos;
    const QStringList nombres = QDir(trabajo).entryList(QDir::Files);
    for (const QString& n : nombres)
        archivos[LeerArchivo(trabajo + u'/' + n)] = n;
    EXPECT_EQ(nombres.size(), 42) << nombres.join(u' ').toStdString();
    for (const auto& e : empresas) {
        auto rs = e.Con->OpenRecordset(QStringLiteral("SELECT FECHA, XML_REPORTE FROM REPORTES_CONSUMO_FOLIOS ORDER BY "
                                                      "FECHA"));
        int reportes = 0;
        for (; !rs->Eof(); rs->MoveNext(), ++reportes) {
            const QString dia = FormatDateTime(QStringLiteral("dd-mm-yyyy"), rs->Fields(0).Value().ToDateTime());
            const QByteArray xml = rs->Fields(1).Value().ToString().toLatin1();
            EXPECT_TRUE(xml.contains("<RutEmisor>" + e.Rut.toLatin1() + "</RutEmisor>"))
                << e.Rut.toStdString() << dia.toStdString();
            const auto archivo = archivos.find(xml);
            ASSERT_NE(archivo, archivos.end()) << e.Rut.toStdString() << ' ' << dia.toStdString();
            EXPECT_EQ(archivo->second,
                      e.Rut + QStringLiteral("_Reporte_Consumo_Folios_") + dia + QStringLiteral("_1.xml"));
        }
        EXPECT_EQ(reportes, 21) << e.Rut.toStdString();
    }
}

TEST_F(ReporteConsumoFoliosBd, NotasDeCreditoVendedorYMoneda)
{
    struct Caso {
        Doc D;
        bool Cuenta;
        const char* Que;
    };
    const QString nc = QStringLiteral("61");
    const std::vector<Caso> casos = {
        {{1, QStringLiteral("39"), QStringLiteral("B0390100000501"), 13}, true, "receipt"},
        {{2, nc, QStringLiteral("N0610100000001"), 13, QStringLiteral("A")}, true, "accepted, cancels a receipt"},
        {{3, nc, QStringLiteral("N0610100000002"), 13, QStringLiteral("O")}, true, "accepted with objections (ref)"},
        {{4, nc, QStringLiteral("N0610100000003"), 13, QStringLiteral("R")}, false, "rejected"},
        {{5, nc, QStringLiteral("N0610100000004"), 13, QStringLiteral("A")}, false, "cancels an invoice"},
        {{6, QStringLiteral("39"), QStringLiteral("B0390100000506"), 13, QStringLiteral("A"), QStringLiteral("**")},
         true,
         "seller **, electronic: the authority has its folio"},
        {{7, QStringLiteral("39"), QStringLiteral("B0390100000507"), 13, QStringLiteral("A"), QStringLiteral("V01"), 10,
          1.9, 2, 0, 900},
         true,
         "second currency"},
    };
    for (const Caso& c : casos)
        Agregar(c.D);
    // Cancelled documents: by the cancellation rows, or by the reference.
    C->Execute(QStringLiteral("INSERT INTO GVA07 (ID_GVA07, T_COMP, N_COMP, T_COMP_CAN, N_COMP_CAN) VALUES "
                              "(1, 'BOL', 'B0390100000501', 'NCB', 'N0610100000001'), "
                              "(2, 'BOL', 'B0390100000501', 'NCB', 'N0610100000003'), "
                              "(3, 'FAC', 'A0330100000009', 'NCB', 'N0610100000004')"));
    C->Execute(QStringLiteral("INSERT INTO GVA69 (ID_GVA69, T_COMP, N_COMP, TCOMP_CANC, NCOMP_CANC) VALUES "
                              "(1, 'NCB', 'N0610100000002', 'BOL', 'B0410100000031')"));

    auto m = Modulo(*C);
    TFiltroReporteBoletas mirar = Filtro(true);
    m->ConsultarComprobantes(mirar);
    TDataSet& d = *m->Comprobantes();
    std::map<QString, std::map<QString, double>> vistos;
    for (d.First(); !d.Eof(); d.Next()) {
        auto& v = vistos[d.FieldByName(QStringLiteral("N_COMP"))->AsString().trimmed()];
        for (const char* campo : {"IMPORTE", "IMPORTE_GR", "IMPORTE_EX", "IMPORTE_IV"})
            v[QString::fromLatin1(campo)] = d.FieldByName(QString::fromLatin1(campo))->AsFloat();
    }
    for (const Caso& c : casos)
        EXPECT_EQ(vistos.count(c.D.NComp), c.Cuenta ? 1u : 0u) << c.Que;
    // The second currency times the rate; a credit note negative.
    EXPECT_DOUBLE_EQ(vistos[QStringLiteral("B0390100000507")][QStringLiteral("IMPORTE_GR")], 9000);
    EXPECT_DOUBLE_EQ(vistos[QStringLiteral("B0390100000507")][QStringLiteral("IMPORTE_IV")], 1710);
    EXPECT_DOUBLE_EQ(vistos[QStringLiteral("B0390100000507")][QStringLiteral("IMPORTE_EX")], 1800);
    // A note without a VAT line declares no VAT, as the report sums it: its net is its total.
    EXPECT_DOUBLE_EQ(vistos[QStringLiteral("N0610100000001")][QStringLiteral("IMPORTE")], -1000);
    EXPECT_DOUBLE_EQ(vistos[QStringLiteral("N0610100000001")][QStringLiteral("IMPORTE_GR")], -1000);
    EXPECT_DOUBLE_EQ(vistos[QStringLiteral("N0610100000001")][QStringLiteral("IMPORTE_IV")], 0);

    // In the report the credit notes add positive amounts.
    TFiltroReporteBoletas filtro = Filtro(false);
    m->GenerarReportes(filtro);
    const QByteArray xml =
        LeerArchivo(filtro.PathToSave + QStringLiteral("/76543210-3_Reporte_Consumo_Folios_13-03-2024_1.xml"));
    ASSERT_FALSE(xml.isEmpty());
    EXPECT_EQ(pruebas::ErroresEsquema(xml, QStringLiteral("ConsumoFolio_v10.xsd")), QString());
    const qsizetype nota = xml.indexOf("<TipoDocumento>61</TipoDocumento>");
    ASSERT_GE(nota, 0);
    const QByteArray resumen = xml.mid(nota, xml.indexOf("</Resumen>", nota) - nota);
    EXPECT_TRUE(resumen.contains("<MntNeto>2000</MntNeto>")) << resumen.toStdString();
    EXPECT_FALSE(xml.contains(">-")) << "a negative amount in the report";
}

// --- The day query against the statement it replaced ------------------------------------------------------------------

namespace {

// The day query as it was written before its figures came from grouped tables: one correlated subquery per figure
// and per receipt, every cancellation and reference joined, the rows made unique by a DISTINCT over every column.
QString ConsultaAnterior(const QString& TablaFechas, bool EsConsulta)
{
    const QString seleccion = QStringLiteral(
        " SELECT CAST(0 AS BIT) AS GENERAR_SIN_DATOS, GVA12.T_COMP AS T_COMP, GVA12.N_COMP AS N_COMP, "
        "GVA12.T_DOC_DTE AS T_DOC_DTE, GVA12.FECHA_EMIS AS FECHA_EMIS, CASE GVA12.COD_CLIENT WHEN '000000' THEN "
        "GVA38.RAZON_SOCI ELSE GVA14.RAZON_SOCI END AS RAZON_SOCI, CASE GVA12.COD_CLIENT WHEN '000000' THEN "
        "GVA38.N_CUIT ELSE GVA14.CUIT END AS CUIT, GVA12.DOC_ELECTR AS DOC_ELECTR, CASE GVA12.ESTADO WHEN 'ANU' THEN "
        "CAST(1 AS BIT) ELSE CAST(0 AS BIT) END AS ANULADO, CASE GVA12.T_DOC_DTE WHEN '61' THEN -1 ELSE 1 END * "
        "GVA12.IMPORTE * CASE GVA12.MON_CTE WHEN 0 THEN GVA12.COTIZ ELSE 1 END AS IMPORTE, CASE GVA12.T_DOC_DTE "
        "WHEN '39' THEN (SELECT Sum(NETO_GRAV) FROM GVA42 WHERE "
        "T_COMP = GVA12.T_COMP AND N_COMP = GVA12.N_COMP AND COD_ALICUO < 11 AND COD_IMPUES = '') ELSE "
        "GVA12.IMPORTE_GR END * CASE GVA12.MON_CTE WHEN 0 THEN GVA12.COTIZ ELSE 1 END * CASE GVA12.T_DOC_DTE WHEN "
        "'61' THEN -1 ELSE 1 END AS IMPORTE_GR, CASE GVA12.MON_CTE WHEN 0 THEN GVA12.IMPORTE_EX * GVA12.COTIZ ELSE "
        "GVA12.IMPORTE_EX END * CASE GVA12.T_DOC_DTE WHEN '61' THEN -1 ELSE 1 END AS IMPORTE_EX, CASE "
        "GVA12.T_DOC_DTE WHEN '39' THEN (SELECT Sum(IMPORTE) FROM GVA42 WHERE T_COMP = GVA12.T_COMP AND N_COMP = "
        "GVA12.N_COMP AND COD_ALICUO < 11 AND COD_IMPUES = '') ELSE GVA12.IMPORTE_IV END * CASE GVA12.MON_CTE WHEN 0 "
        "THEN GVA12.COTIZ ELSE 1 END * CASE GVA12.T_DOC_DTE WHEN '61' THEN -1 ELSE 1 END AS IMPORTE_IV, '' AS "
        "ESTADOLIBRO, GVA12DE.IND_SERVIC AS IND_SERVIC, GVA12DE.T_PAGO AS T_PAGO, GVA12.SERV_DESDE AS SERV_DESDE, "
        "GVA12.SERV_HASTA AS SERV_HASTA, GVA12.SUCURS_SII AS SUCURS_SII, GVA12.DTE_ANU AS DTE_ANU, GVA12.FOLIO_ANU "
        "AS FOLIO_ANU, GVA12.EXENTA AS EXENTA, GVA12.TCOMP_IN_V AS TCOMP_IN_V, GVA12.REBAJA_DEB AS REBAJA_DEB, "
        "GVA42.PORCENTAJE AS TASAIMP, GVA12.T_DTO_COMP AS T_DTO_COMP, (SELECT ISNULL(ROUND(SUM(CANTIDAD * "
        "PRECIO_NET), 0), 0) FROM GVA53 WHERE GVA53.PORC_IVA > 0 AND GVA53.T_COMP = GVA12.T_COMP AND GVA53.N_COMP = "
        "GVA12.N_COMP) AS IMPORTE_NETO, (SELECT ISNULL(MAX(N_SECUENCIA), 0) + 1 FROM REPORTES_CONSUMO_FOLIOS WHERE "
        "CAST(FECHA AS DATE) = CAST(GVA12.FECHA_EMIS AS DATE) ) AS SECUENCIA ");
    const QString desde =
        QStringLiteral(" FROM GVA12 JOIN ") + TablaFechas +
        QStringLiteral(" AS TEMP ON GVA12.FECHA_EMIS = TEMP.FECHA_EMIS LEFT JOIN GVA12DE ON ( GVA12.T_COMP = "
                       "GVA12DE.T_COMP AND GVA12.N_COMP = GVA12DE.N_COMP ) LEFT JOIN GVA14 ON ( GVA12.COD_CLIENT = "
                       "GVA14.COD_CLIENT ) LEFT JOIN GVA38 ON ( GVA12.T_COMP = GVA38.T_COMP AND GVA12.N_COMP = "
                       "GVA38.N_COMP ) LEFT JOIN (SELECT * FROM GVA42 WHERE COD_ALICUO = 1) AS GVA42 ON ( "
                       "GVA12.T_COMP = GVA42.T_COMP AND GVA12.N_COMP = GVA42.N_COMP ) LEFT JOIN GVA07 ON "
                       "GVA12.T_COMP = GVA07.T_COMP_CAN AND GVA12.N_COMP = GVA07.N_COMP_CAN LEFT JOIN GVA69 ON "
                       "GVA12.T_COMP = GVA69.T_COMP AND GVA12.N_COMP = GVA69.N_COMP JOIN GVA16 ON 5 = 5");
    const QString filtro = QStringLiteral(
        " WHERE CAST(GVA12.FECHA_EMIS AS DATE) BETWEEN CAST(GVA16.FECHA_INC_BOLETA AS DATE) AND "
        "CAST(DATEADD(DAY, -1, GETDATE()) AS DATE) AND ( (GVA12.T_DOC_DTE IN ('39', '41')) OR ( (GVA12.T_DOC_DTE = "
        "'61') AND (GVA12DE.ESTADO_DE IN ('A', 'O')) AND ( (SUBSTRING(GVA07.N_COMP, 3, 2) IN ('39', '41')) OR "
        "(SUBSTRING(GVA69.NCOMP_CANC, 3, 2) IN ('39', '41')) ) ) ) AND (GVA12.COD_VENDED <> '**' OR GVA12.DOC_ELECTR = "
        "1)");
    QString consulta = seleccion + desde + filtro;
    if (!EsConsulta)
        consulta += QStringLiteral(
            " UNION ALL SELECT CAST(1 AS BIT), '', '', '', DIA, '', '', CAST(0 AS BIT), CAST(0 AS BIT), 0, 0, 0, 0, "
            "'', 0, 0, GETDATE(), GETDATE(), 0, '', '', CAST(0 AS BIT), '', CAST(0 AS BIT), 0, '', 0, SECUENCIA FROM "
            "#TABLADIAS");
    return QStringLiteral("SELECT DISTINCT * FROM (") + consulta +
           QStringLiteral(") AS TEMP ORDER BY FECHA_EMIS, T_DOC_DTE, N_COMP");
}

// The documents of a stored report as they were read before.
QString ConsultaAnteriorDeReporte(double IdReporte)
{
    const QString consulta = ConsultaAnterior(QStringLiteral("#SIN_USO"), true);
    const QString seleccion = consulta.mid(consulta.indexOf(QStringLiteral(" SELECT CAST(0")),
                                           consulta.indexOf(QStringLiteral(" FROM GVA12 JOIN")) -
                                               consulta.indexOf(QStringLiteral(" SELECT CAST(0")));
    return seleccion +
           QStringLiteral(" FROM GVA12 LEFT JOIN GVA12DE ON ( GVA12.T_COMP = GVA12DE.T_COMP AND GVA12.N_COMP = "
                          "GVA12DE.N_COMP ) LEFT JOIN GVA14 ON ( GVA12.COD_CLIENT = GVA14.COD_CLIENT ) LEFT JOIN "
                          "GVA38 ON ( GVA12.T_COMP = GVA38.T_COMP AND GVA12.N_COMP = GVA38.N_COMP ) INNER JOIN "
                          "RELACION_DTES_CONSUMO_FOLIOS ON RELACION_DTES_CONSUMO_FOLIOS.T_COMP = GVA12.T_COMP AND "
                          "RELACION_DTES_CONSUMO_FOLIOS.N_COMP = GVA12.N_COMP LEFT JOIN (SELECT * FROM GVA42 WHERE "
                          "COD_ALICUO = 1) AS GVA42 ON ( GVA12.T_COMP = GVA42.T_COMP AND GVA12.N_COMP = "
                          "GVA42.N_COMP ) LEFT JOIN GVA07 ON GVA12.T_COMP = GVA07.T_COMP_CAN AND GVA12.N_COMP = "
                          "GVA07.N_COMP_CAN JOIN GVA16 ON 5 = 5 WHERE ID_REPORTES_CONSUMO_FOLIOS = ") +
           TextoIdLibro(IdReporte);
}

}  // namespace

// Every case that multiplied or summed rows before: a receipt with its VAT row twice, one with two rates, taxed and
// untaxed lines, a day already reported twice, the occasional customer, the second currency, credit notes with two
// cancellations and a reference, one cancelling an invoice, an annulled receipt, a day without documents, the first
// and last seconds of the days.
TEST_F(ReporteConsumoFoliosBd, LaConsultaDelDiaDaLasFilasDeLaAnterior)
{
    Agregar({1, QStringLiteral("39"), QStringLiteral("B0390100000501"), 10});
    Agregar({2, QStringLiteral("39"), QStringLiteral("B0390100000502"), 10, QStringLiteral("A"), QStringLiteral("V01"),
             2000, 380});
    Agregar({3, QStringLiteral("41"), QStringLiteral("B0410100000031"), 12, QStringLiteral("A"), QStringLiteral("V01"),
             0, 0, 70, 0, 950});
    Agregar({4, QStringLiteral("39"), QStringLiteral("B0390100000504"), 12});
    Agregar({5, QStringLiteral("61"), QStringLiteral("N0610100000001"), 12});
    Agregar({6, QStringLiteral("61"), QStringLiteral("N0610100000002"), 12, QStringLiteral("O")});
    Agregar({7, QStringLiteral("61"), QStringLiteral("N0610100000003"), 12});
    Doc anulada{8, QStringLiteral("39"), QStringLiteral("B0390100000508"), 13};
    anulada.Anulado = QStringLiteral("ANU");
    Agregar(anulada);
    // The edges of the days: the last second of yesterday counts, the first of today and the last second before the
    // first receipt day do not.
    Agregar({9, QStringLiteral("39"), QStringLiteral("B0390100000509"), 13});
    Agregar({10, QStringLiteral("39"), QStringLiteral("B0390100000510"), 14});
    Agregar({11, QStringLiteral("39"), QStringLiteral("B0390100000511"), 9});
    C->Execute(QStringLiteral("UPDATE GVA12 SET FECHA_EMIS = '20240313 23:59:59' WHERE ID_GVA12 = 9"));
    C->Execute(QStringLiteral("UPDATE GVA12 SET FECHA_EMIS = '20240309 23:59:59' WHERE ID_GVA12 = 11"));
    Reportado(20, 10, 1, {QStringLiteral("B0390100000501")});
    Reportado(21, 12, 1, {});
    Reportado(22, 12, 2, {});
    C->Execute(
        QStringLiteral("INSERT INTO GVA42 (ID_GVA42, T_COMP, N_COMP, COD_ALICUO, PORCENTAJE, IMPORTE, NETO_GRAV) "
                       "VALUES (101, 'BOL', 'B0390100000501', 1, 19, 190, 1000), "
                       "(102, 'BOL', 'B0390100000502', 1, 10, 100, 1000), "
                       "(103, 'BOL', 'B0390100000502', 25, 10, 55, 0), "
                       "(104, 'BOL', 'B0390100000504', 5, 19, 19, 100)"));
    C->Execute(QStringLiteral("INSERT INTO GVA53 (ID_GVA53, T_COMP, N_COMP, N_RENGL_V, COD_ARTICU, CANTIDAD, "
                              "PRECIO_NET, PORC_IVA) VALUES (1, 'BOL', 'B0390100000501', 1, 'A1', 2, 250.4, 19), "
                              "(2, 'BOL', 'B0390100000501', 2, 'A2', 1, 499.3, 19), "
                              "(3, 'BOL', 'B0390100000501', 3, 'A3', 5, 10, 0), "
                              "(4, 'BOL', 'B0390100000504', 1, 'A1', 3, 333.33, 19)"));
    C->Execute(QStringLiteral("UPDATE GVA12 SET COD_CLIENT = '000000' WHERE ID_GVA12 = 4"));
    C->Execute(QStringLiteral("INSERT INTO GVA38 (ID_GVA38, T_COMP, N_COMP, RAZON_SOCI, N_CUIT) VALUES "
                              "(1, 'BOL', 'B0390100000504', 'Cliente Ocasional', '66666666-6')"));
    C->Execute(QStringLiteral("INSERT INTO GVA07 (ID_GVA07, T_COMP, N_COMP, T_COMP_CAN, N_COMP_CAN) VALUES "
                              "(1, 'BOL', 'B0390100000504', 'NCB', 'N0610100000001'), "
                              "(2, 'BOL', 'B0410100000031', 'NCB', 'N0610100000001'), "
                              "(3, 'FAC', 'A0330100000009', 'NCB', 'N0610100000003')"));
    C->Execute(QStringLiteral("INSERT INTO GVA69 (ID_GVA69, T_COMP, N_COMP, TCOMP_CANC, NCOMP_CANC) VALUES "
                              "(1, 'NCB', 'N0610100000001', 'BOL', 'B0390100000504'), "
                              "(2, 'NCB', 'N0610100000002', 'BOL', 'B0410100000031')"));

    auto m = Modulo(*C);
    for (const bool esConsulta : {true, false}) {
        SCOPED_TRACE(esConsulta ? "a look" : "a generation's query");
        TFiltroReporteBoletas filtro = Filtro(esConsulta);
        m->ConsultarComprobantes(filtro);
        EXPECT_FALSE(m->SQLConsulta().contains(QStringLiteral("DISTINCT *")));
        auto anterior = std::make_unique<TADODataSetJW>();
        anterior->SetConnection(C);
        anterior->SetCommandText(ConsultaAnterior(m->TablaFechas(), esConsulta));
        anterior->Open();
        const QStringList nuevas = TodasLasFilas(*m->Comprobantes());
        // A look shows what each document declares (the demo's figures test reads them back); its rows are the
        // former statement's.
        if (esConsulta)
            EXPECT_EQ(SinImportes(nuevas), SinImportes(TodasLasFilas(*anterior)));
        else
            EXPECT_EQ(nuevas, TodasLasFilas(*anterior));
        // Both rates of receipt 502, each once; the day reported twice gets sequence 3.
        EXPECT_EQ(nuevas.filter(QStringLiteral("B0390100000502")).size(), 2);
        EXPECT_EQ(nuevas.filter(QStringLiteral("B0390100000501")).size(), 1);
        EXPECT_EQ(nuevas.filter(QStringLiteral("N_COMP=N0610100000001")).filter(QStringLiteral("SECUENCIA=3")).size(),
                  1);
        EXPECT_EQ(nuevas.size(), esConsulta ? 9 : 10);
        EXPECT_EQ(nuevas.filter(QStringLiteral("B0390100000509")).size(), 1);
        EXPECT_TRUE(nuevas.filter(QStringLiteral("B0390100000510")).isEmpty());
        EXPECT_TRUE(nuevas.filter(QStringLiteral("B0390100000511")).isEmpty());
    }

    // The documents of each stored report, read again.
    TFiltroReporteBoletas filtro = Filtro(false);
    ASSERT_EQ(m->GenerarReportes(filtro), 4);
    auto ids = C->OpenRecordset(QStringLiteral("SELECT ID_REPORTES_CONSUMO_FOLIOS FROM REPORTES_CONSUMO_FOLIOS"));
    int reportes = 0;
    for (; !ids->Eof(); ids->MoveNext(), ++reportes) {
        const double id = ids->Fields(0).Value().ToDouble();
        auto anterior = std::make_unique<TADODataSetJW>();
        anterior->SetConnection(C);
        anterior->SetCommandText(ConsultaAnteriorDeReporte(id));
        anterior->Open();
        EXPECT_EQ(TodasLasFilas(*m->ConsultarComprobantes(id)), TodasLasFilas(*anterior)) << id;
    }
    EXPECT_EQ(reportes, 7);
}

TEST(ArchivoReporte, ElDiaDeSuNombre)
{
    const struct {
        const char* Nombre;
        int Anio, Mes, Dia;  // 0: no day
    } casos[] = {
        {"76543210-3_Reporte_Consumo_Folios_11-03-2024_1.xml", 2024, 3, 11},
        {"76543210-3_Reporte_Consumo_Folios_11-03-2024_12-2.xml", 2024, 3, 11},
        {"76354771-K_Resumen_Ventas_Diarias_20240229_3.xml", 2024, 2, 29},
        {"Reporte_Consumo_Folios_31-02-2024_1.xml", 0, 0, 0},
        {"76543210-3_Reporte_Consumo_Folios_11-03-2024.xml", 0, 0, 0},
        {"otro.xml", 0, 0, 0},
    };
    for (const auto& c : casos) {
        const std::optional<TDateTime> dia = DiaDeArchivoReporte(QString::fromLatin1(c.Nombre));
        if (c.Anio == 0)
            EXPECT_FALSE(dia.has_value()) << c.Nombre;
        else
            EXPECT_EQ(dia, std::optional<TDateTime>(EncodeDate(c.Anio, c.Mes, c.Dia))) << c.Nombre;
    }
}

// A run killed after its commit, before it kept its files, leaves a mark per report (here 2,172, one per day since
// 2018, as a run of six years of days): the next run keeps the files whose rows are stored and removes the others,
// asking the database once for all of them, over the rows of their days: the statements the check runs are counted
// (one per mark would be 2,173 of them, a scan of the whole table's texts one without the days).
TEST_F(ReporteConsumoFoliosBd, LasMarcasDeUnaCorridaMuertaSeRevisanDeUnaVez)
{
    constexpr int Dias = 2172;
    const QString carpeta = Filtro(false).PathToSave;
    ASSERT_TRUE(QDir().mkpath(carpeta));
    const TDateTime primero = EncodeDate(2018, 1, 1);
    // A report's text as long as a signed one, and as unlike the others (its signature).
    const auto texto = [](int i) {
        QByteArray firma;
        quint32 x = 2166136261u ^ quint32(i);
        for (int k = 0; k < 2400; ++k) {
            x = x * 1103515245u + 12345u;
            firma += "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/"[(x >> 16) & 63];
        }
        return "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n<ConsumoFolios><Dia>" + QByteArray::number(i) +
               "</Dia><Firma>" + firma + "</Firma></ConsumoFolios>\n";
    };
    const auto nombre = [&](int i) {
        return QStringLiteral("76543210-3_Reporte_Consumo_Folios_") +
               FormatDateTime(QStringLiteral("dd-mm-yyyy"), primero + i) + QStringLiteral("_1.xml");
    };
    // The killed run: every file written and pending (its process ends without keeping them). Day 5's file is
    // written twice (the second under "-2").
    const pid_t hijo = ::fork();
    ASSERT_GE(hijo, 0);
    if (hijo == 0) {
        auto* pendientes = new std::vector<TArchivoPendiente>(Dias + 1);
        for (int i = 0; i < Dias; ++i)
            (*pendientes)[i].Grabar(carpeta, QStringLiteral("REPORTES_CONSUMO_FOLIOS:76543210-3"), nombre(i), texto(i),
                                    QStringLiteral("archivo del reporte"));
        (*pendientes)[Dias].Grabar(carpeta, QStringLiteral("REPORTES_CONSUMO_FOLIOS:76543210-3"), nombre(5),
                                   texto(Dias), QStringLiteral("archivo del reporte"));
        ::_exit(0);
    }
    int estado = 0;
    ::waitpid(hijo, &estado, 0);
    ASSERT_TRUE(WIFEXITED(estado) && WEXITSTATUS(estado) == 0);
    // Its commit: every row but days 7, 8 and 9 (their run stopped before it; here, they were never stored), with
    // the second file of day 5.
    const std::set<int> sinFila{7, 8, 9};
    QStringList valores;
    for (int i = 0; i <= Dias; ++i) {
        if (sinFila.count(i))
            continue;
        const int dia = i == Dias ? 5 : i;
        valores << QStringLiteral("(%1, '%2', %3, '%4')")
                       .arg(i + 1)
                       .arg(FormatDateTime(QStringLiteral("yyyymmdd"), primero + dia))
                       .arg(i == Dias ? 2 : 1)
                       .arg(QString::fromLatin1(texto(i)));
        if (valores.size() == 200 || i == Dias) {
            C->Execute(QStringLiteral("INSERT INTO REPORTES_CONSUMO_FOLIOS (ID_REPORTES_CONSUMO_FOLIOS, FECHA, "
                                      "N_SECUENCIA, XML_REPORTE) VALUES ") +
                       valores.join(QStringLiteral(", ")));
            valores.clear();
        }
    }
    ASSERT_EQ(QDir(carpeta).entryList(QDir::Files).size(), Dias + 1);

    auto m = Modulo(*C);
    QStringList sentencias;
    C->SetStatementObserver([&sentencias](const QString& s) { sentencias << s; });
    EXPECT_EQ(m->RetirarArchivosPendientes(Filtro(false)), 3);
    C->SetStatementObserver({});
    ASSERT_EQ(sentencias.size(), 1) << sentencias.mid(0, 3).join(u'\n').toStdString();
    EXPECT_TRUE(sentencias[0].contains(QStringLiteral("REPORTES_CONSUMO_FOLIOS"))) << sentencias[0].toStdString();
    EXPECT_TRUE(sentencias[0].contains(QStringLiteral("FECHA >= ")) &&
                sentencias[0].contains(QStringLiteral("FECHA < ")))
        << sentencias[0].toStdString();
    const QStringList quedan = QDir(carpeta).entryList(QDir::Files);
    EXPECT_EQ(quedan.size(), Dias + 1 - 3);
    for (const int i : sinFila)
        EXPECT_FALSE(quedan.contains(nombre(i))) << i;
    EXPECT_TRUE(quedan.contains(nombre(5).replace(QStringLiteral("_1.xml"), QStringLiteral("_1-2.xml"))));
    EXPECT_EQ(QDir(carpeta + QStringLiteral("/.ovln-en-curso")).entryList(QDir::Files | QDir::Hidden), QStringList());
}
