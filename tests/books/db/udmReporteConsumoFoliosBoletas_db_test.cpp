// The company's receipt folio-consumption reports on the test database with the server's day pinned: which days
// and documents a run takes, the credit-note and currency rules, the signed file of each day stored with its row,
// one transaction per run, and two terminals generating at once.

#include "books/udmReporteConsumoFoliosBoletas.h"

#include "dte/sending/uDTEComprobantes.h"
#include "dte/signature/uCertificadoActivo.h"
#include "foundation/uQxStrUtils.h"
#include "platform/dataset/DataSet.h"

#include "PgTestDatabase.h"
#include "../../dte/ValidacionXml_support.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <map>
#include <set>

namespace {

class Certificados : public IConsultaCertificados {
public:
    std::optional<TFilaCertificado> PrimeraFila(const QString&) override
    {
        QFile f(QStringLiteral(OVLN_FIXTURES_DIR "/cert/firmante.pfx"));
        if (!f.open(QIODevice::ReadOnly))
            return std::nullopt;
        TFilaCertificado fila;
        fila.cuit_envio = QStringLiteral("12345678-5");
        fila.clave = StrToHex(QStringLiteral("prueba-1234"));
        fila.certif = f.readAll();
        fila.fecha_des = EncodeDate(2000, 1, 1);
        fila.fecha_has = EncodeDate(2099, 1, 1);
        return fila;
    }
};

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
    Certificados Consulta;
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
              (QStringList{QStringLiteral("Reporte_Consumo_Folios_11-03-2024_1.xml       Secuencia: 1"),
                           QStringLiteral("Reporte_Consumo_Folios_12-03-2024_2.xml       Secuencia: 2")}));
    EXPECT_EQ(Cantidad(*C, QStringLiteral("SELECT COUNT(*) FROM REPORTES_CONSUMO_FOLIOS")), 5);
    // Each day's file validates, verifies and is the stored text.
    std::map<QString, int> documentosPorArchivo{{QStringLiteral("11-03-2024_1"), 0},
                                                {QStringLiteral("12-03-2024_2"), 2}};
    for (const auto& [nombre, documentos] : documentosPorArchivo) {
        const QByteArray xml =
            LeerArchivo(filtro.PathToSave + QStringLiteral("/Reporte_Consumo_Folios_") + nombre + ".xml");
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
    EXPECT_TRUE(LeerArchivo(filtro.PathToSave + QStringLiteral("/Reporte_Consumo_Folios_12-03-2024_2.xml"))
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
        EXPECT_EQ(LeerArchivo(escrito),
                  LeerArchivo(filtro.PathToSave + QStringLiteral("/Reporte_Consumo_Folios_12-03-2024_2.xml")));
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
              (QStringList{QStringLiteral("Reporte_Consumo_Folios_11-03-2024_1.xml       Secuencia: 1"),
                           QStringLiteral("Reporte_Consumo_Folios_12-03-2024_2.xml       Secuencia: 2")}));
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
    EXPECT_TRUE(QFile::exists(filtro.PathToSave + QStringLiteral("/Reporte_Consumo_Folios_11-03-2024_1.xml")));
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
    // A generates from its query: the sequences are read again in its transaction, none is repeated.
    EXPECT_EQ(a->GenerarReportes(fa), 2);
    std::set<QString> dias;
    auto rs = C->OpenRecordset(QStringLiteral("SELECT FECHA, N_SECUENCIA FROM REPORTES_CONSUMO_FOLIOS WHERE "
                                              "FECHA IN ('20240311', '20240312') ORDER BY FECHA, N_SECUENCIA"));
    QStringList vistos;
    for (; !rs->Eof(); rs->MoveNext())
        vistos << FormatDateTime(QStringLiteral("dd"), rs->Fields(0).Value().ToDateTime()) + u'/' +
                      rs->Fields(1).Value().ToString();
    EXPECT_EQ(vistos, (QStringList{QStringLiteral("11/1"), QStringLiteral("11/2"), QStringLiteral("12/1"),
                                   QStringLiteral("12/2"), QStringLiteral("12/3")}));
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
        {{4, nc, QStringLiteral("N0610100000003"), 13, QStringLiteral("P")}, false, "not accepted"},
        {{5, nc, QStringLiteral("N0610100000004"), 13, QStringLiteral("A")}, false, "cancels an invoice"},
        {{6, QStringLiteral("39"), QStringLiteral("B0390100000506"), 13, QStringLiteral("A"), QStringLiteral("**")},
         false,
         "seller **"},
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
    EXPECT_DOUBLE_EQ(vistos[QStringLiteral("N0610100000001")][QStringLiteral("IMPORTE")], -1190);
    EXPECT_DOUBLE_EQ(vistos[QStringLiteral("N0610100000001")][QStringLiteral("IMPORTE_GR")], -1000);
    EXPECT_DOUBLE_EQ(vistos[QStringLiteral("N0610100000001")][QStringLiteral("IMPORTE_IV")], -190);

    // In the report the credit notes add positive amounts.
    TFiltroReporteBoletas filtro = Filtro(false);
    m->GenerarReportes(filtro);
    const QByteArray xml = LeerArchivo(filtro.PathToSave + QStringLiteral("/Reporte_Consumo_Folios_13-03-2024_1.xml"));
    ASSERT_FALSE(xml.isEmpty());
    EXPECT_EQ(pruebas::ErroresEsquema(xml, QStringLiteral("ConsumoFolio_v10.xsd")), QString());
    const qsizetype nota = xml.indexOf("<TipoDocumento>61</TipoDocumento>");
    ASSERT_GE(nota, 0);
    const QByteArray resumen = xml.mid(nota, xml.indexOf("</Resumen>", nota) - nota);
    EXPECT_TRUE(resumen.contains("<MntNeto>2000</MntNeto>")) << resumen.toStdString();
    EXPECT_FALSE(xml.contains(">-")) << "a negative amount in the report";
}
