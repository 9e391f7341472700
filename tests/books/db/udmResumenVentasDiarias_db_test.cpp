// The daily sales summary on the test database with the server's day pinned: the receipt stage's first day, the
// user's day range capped at yesterday, accepted receipts only (a day with a receipt not yet accepted waits without
// any summary), a second run over the same range writing nothing, the signed files with the VAT rate, and the head
// office's summaries per RUT.

#include "books/udmResumenVentasDiarias.h"
#include "books/udmResumenVentasDiariasCentralizado.h"

#include "dte/sending/uDTEComprobantes.h"
#include "dte/signature/uCertificadoActivo.h"
#include "platform/dataset/DataSet.h"

#include "CertificadoLibros.h"
#include "PgTestDatabase.h"
#include "../../dte/ValidacionXml_support.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace {

// A file that cannot be opened reads as empty. The tests therefore assert that the bytes are not
// empty before they check the schema, and a summary that was never written fails there, with its
// name.
QByteArray Leer(const QString& Ruta)
{
    QFile f(Ruta);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Each test calls Preparar before anything else, because the other helpers work through C. The
// test then runs the module through Generar and reads back what the database holds with Resumenes.
class ResumenVentasDiariasBd : public pgtest::PgTest {
protected:
    // Removed with everything in it when the fixture goes, so the files have to be read inside the
    // test body.
    QTemporaryDir Carpeta;
    CertificadoLibros Consulta;
    // Declared after Consulta because members are initialised in the order of their declaration
    // and this initialiser already uses Consulta.
    TCertificadoActivo Certificado{Consulta, QStringLiteral("ANA"), true, false};
    // Null until Preparar has connected; Boleta, Modulo and Resumenes dereference it unchecked.
    db::Connection* C = nullptr;

    // The company's receipts start on 2020-08-01; the server's day is given per test.
    void Preparar(const QString& Etapa, const QString& DiaServidor)
    {
        C = &Connect();
        // The last argument, false, makes the setting last for the whole session and not just for
        // one transaction, so the later statements on this connection still see the pinned day.
        C->Execute(QStringLiteral("SELECT set_config('ovln.fecha_servidor', '%1 09:00:00', false)").arg(DiaServidor));
        // Modulo repeats this RUT, first day and resolution in DatosEmisor. Only the stage varies
        // between the tests, so a change here has to be made there too.
        C->Execute(QStringLiteral("INSERT INTO GVA16 (CUIT, FECHA_INC_BOLETA, RESOLUCION_SII_BOLETA, ETAPA_BOLETA) "
                                  "VALUES ('76543210-3', '20200801', 80, '%1')")
                       .arg(Etapa));
        C->Execute(QStringLiteral("INSERT INTO GVA14 (ID_GVA14, COD_CLIENT, RAZON_SOCI, CUIT) VALUES "
                                  "(1, 'C00001', 'Cliente Uno', '11111111-1')"));
    }

    // A receipt of the day ("yyyymmdd") in the authority's state EstadoDE.
    void Boleta(int Id, const QString& Dia, const QString& Tipo, const QString& EstadoDE = QStringLiteral("A"))
    {
        // Qt reads up to two digits after the percent sign, so the markers here are %10 and %2,
        // and the lower one is filled first. The type thus ends the number and 100 + Id follows
        // the B: Id 2 of type 41 gives B10210000041, the number a later test expects in the run's
        // message.
        const QString ncomp = QStringLiteral("B%10100000%2").arg(Tipo).arg(100 + Id);
        const bool afecta = Tipo == u"39";
        // Type 39 is a taxed receipt, 1000 net plus 190 VAT making 1190. Any other type gets 500,
        // wholly exempt, with net and VAT at 0.
        C->Execute(
            QStringLiteral("INSERT INTO GVA12 (ID_GVA12, T_COMP, N_COMP, COD_CLIENT, FECHA_EMIS, T_DOC_DTE, "
                           "IMPORTE, IMPORTE_EX, IMPORTE_GR, IMPORTE_IV, COD_VENDED, MON_CTE, COTIZ, DOC_ELECTR) "
                           "VALUES (%1, 'BOL', '%2', 'C00001', '%3', '%4', %5, %6, %7, %8, 'V01', 1, 1, 1)")
                .arg(Id)
                .arg(ncomp, Dia, Tipo)
                .arg(afecta ? 1190 : 500)
                .arg(afecta ? 0 : 500)
                .arg(afecta ? 1000 : 0)
                .arg(afecta ? 190 : 0));
        // The state lives in its own row, tied to the receipt by T_COMP and N_COMP. Its key is the
        // receipt's Id, which lets a test change the state later with ID_GVA12DE = Id.
        C->Execute(QStringLiteral("INSERT INTO GVA12DE (ID_GVA12DE, T_COMP, N_COMP, ESTADO_DE) VALUES (%1, 'BOL', "
                                  "'%2', '%3')")
                       .arg(Id)
                       .arg(ncomp, EstadoDE));
        // Only a taxed receipt has a VAT row. Its 19 percent is the rate the first test looks for
        // in the signed file.
        if (afecta)
            C->Execute(QStringLiteral("INSERT INTO GVA42 (ID_GVA42, T_COMP, N_COMP, COD_ALICUO, PORCENTAJE, IMPORTE, "
                                      "NETO_GRAV) VALUES (%1, 'BOL', '%2', 1, 19, 190, 1000)")
                           .arg(Id)
                           .arg(ncomp));
    }

    // The module keeps a pointer to the fixture's certificate, so it must not outlive the fixture.
    // As a local of the test body it is destroyed first.
    std::unique_ptr<TdmResumenVentasDiarias> Modulo()
    {
        auto m = std::make_unique<TdmResumenVentasDiarias>(*C);
        m->CertificadoActivo = &Certificado;
        m->DatosEmisor.CUIT = QStringLiteral("76543210-3");
        m->DatosEmisor.FechaInclusionBoleta = EncodeDate(2020, 8, 1);
        m->DatosEmisor.NroResolucionBoleta = 80;
        return m;
    }

    // The subfolder is not created here. That the tests find files in it shows that the run makes
    // the folder itself.
    TFiltroReporteBoletas Filtro()
    {
        TFiltroReporteBoletas f;
        f.SetTipoLibro(QStringLiteral("Resumen_Ventas_Diarias"));
        f.PathToSave = Carpeta.path() + QStringLiteral("/resumenes");
        return f;
    }

    // One run over the day range; answers the summaries written.
    int Generar(TdmResumenVentasDiarias& m, QDate Desde, QDate Hasta)
    {
        // The day range goes on the module's own fields; the filter built below carries only the
        // kind of book and the folder.
        m.FechaDesde = EncodeDate(Desde.year(), Desde.month(), Desde.day());
        m.FechaHasta = EncodeDate(Hasta.year(), Hasta.month(), Hasta.day());
        TFiltroReporteBoletas f = Filtro();
        return m.GenerarReportes(f);
    }

    // The stored summaries: "yyyy-mm-dd/sequence/documents".
    QStringList Resumenes()
    {
        QStringList r;
        // Counting in a subquery keeps a summary without documents in the list with a 0, where an
        // inner join would drop it. The order by day and sequence lets the tests compare whole
        // lists.
        auto rs = C->OpenRecordset(QStringLiteral(
            "SELECT R.FECHA, R.N_SECUENCIA, (SELECT COUNT(*) FROM RELACION_DTES_RESUMEN_VENTAS_DIARIAS AS D WHERE "
            "D.ID_RESUMEN_VENTAS_DIARIAS = R.ID_RESUMEN_VENTAS_DIARIAS) FROM RESUMEN_VENTAS_DIARIAS AS R ORDER BY "
            "R.FECHA, R.N_SECUENCIA"));
        for (; !rs->Eof(); rs->MoveNext())
            r << QStringLiteral("%1/%2/%3")
                     .arg(FormatDateTime(QStringLiteral("yyyy-mm-dd"), rs->Fields(0).Value().ToDateTime()))
                     .arg(rs->Fields(1).Value().ToInt())
                     .arg(rs->Fields(2).Value().ToInt());
        return r;
    }
};

// The range asked for is 20 to 31 August, but stage C starts on the 25th and the server's day is
// the 28th, which leaves 25, 26 and 27. The 26th waits for its receipt, so the first run writes
// two summaries.
TEST_F(ResumenVentasDiariasBd, EtapaCDesdeEl25DeAgostoSoloAceptadasYUnaSegundaPasadaNoEscribeNada)
{
    Preparar(QStringLiteral("C"), QStringLiteral("2020-08-28"));
    Boleta(1, QStringLiteral("20200824"), QStringLiteral("39"));  // before the stage's first day
    Boleta(2, QStringLiteral("20200825"), QStringLiteral("39"));
    Boleta(3, QStringLiteral("20200825"), QStringLiteral("41"));
    Boleta(4, QStringLiteral("20200826"), QStringLiteral("39"), QStringLiteral("P"));  // not accepted yet
    Boleta(5, QStringLiteral("20200828"), QStringLiteral("39"));                       // today
    auto m = Modulo();

    // 27 has no receipts: a summary without data; 26 waits for its receipt; nothing from today on.
    EXPECT_EQ(Generar(*m, QDate(2020, 8, 20), QDate(2020, 8, 31)), 2);
    // Day 25 holds both receipts, the taxed and the exempt one, under sequence 1. The receipts of
    // the 24th and the 28th appear nowhere.
    EXPECT_EQ(Resumenes(), (QStringList{QStringLiteral("2020-08-25/1/2"), QStringLiteral("2020-08-27/1/0")}));

    // The same range again: the summarised days stay as they are.
    EXPECT_EQ(Generar(*m, QDate(2020, 8, 20), QDate(2020, 8, 31)), 0);
    // Day 26 is still waiting and the other two already have their summary, so the row count stays
    // at 2 and no second sequence appears.
    EXPECT_EQ(Resumenes().size(), 2);

    // Once accepted, day 26 is summarised; from = to covers that one day.
    C->Execute(QStringLiteral("UPDATE GVA12DE SET ESTADO_DE = 'A' WHERE ID_GVA12DE = 4"));
    EXPECT_EQ(Generar(*m, QDate(2020, 8, 26), QDate(2020, 8, 26)), 1);
    // Day 26 gets sequence 1 although two summaries were stored before it: the number does not run
    // on from one day to the next.
    EXPECT_EQ(Resumenes(), (QStringList{QStringLiteral("2020-08-25/1/2"), QStringLiteral("2020-08-26/1/1"),
                                        QStringLiteral("2020-08-27/1/0")}));
    // Only the line of the last run is left, although the first run wrote two files, so this
    // module's runs do not pile up their results in the shared list.
    EXPECT_EQ(ListaResultados(),
              QStringList{QStringLiteral("76543210-3_Resumen_Ventas_Diarias_20200826_1.xml       Secuencia: 1")});

    // The files validate, verify and carry the VAT rate of the receipts.
    const QString carpeta = Carpeta.path() + QStringLiteral("/resumenes/");
    // One file with receipts and one for a day without any, since the empty summary has to satisfy
    // the schema and the signature check as well.
    for (const QString& nombre : {QStringLiteral("76543210-3_Resumen_Ventas_Diarias_20200825_1.xml"),
                                  QStringLiteral("76543210-3_Resumen_Ventas_Diarias_20200827_1.xml")}) {
        const QByteArray xml = Leer(carpeta + nombre);
        ASSERT_FALSE(xml.isEmpty()) << nombre.toStdString();
        // The helper answers the schema errors as text, so an empty string means the file is
        // valid.
        EXPECT_EQ(pruebas::ErroresEsquema(xml, QStringLiteral("ConsumoFolio_v10.xsd")), QString())
            << nombre.toStdString();
        QString salida;
        EXPECT_TRUE(pruebas::VerificaConXmlsec(xml, QStringLiteral("DocumentoConsumoFolios"), salida))
            << salida.toStdString();
    }
    // Asked only of day 25, the one of the two files that has a taxed receipt behind it.
    EXPECT_TRUE(Leer(carpeta + QStringLiteral("76543210-3_Resumen_Ventas_Diarias_20200825_1.xml"))
                    .contains("<TasaIVA>19</TasaIVA>"));
}

// A receipt sent and not yet answered keeps its whole day out, even beside an accepted one, and the run names it; the
// run that learns its state summarises the day once, with both.
TEST_F(ResumenVentasDiariasBd, UnaBoletaSinEstadoEsperaConSuDia)
{
    Preparar(QStringLiteral("C"), QStringLiteral("2020-08-28"));
    Boleta(1, QStringLiteral("20200825"), QStringLiteral("39"));
    // S stands for sent without an answer, while the default A of receipt 1 is accepted. Both fall
    // on the same day, which is the case under test.
    Boleta(2, QStringLiteral("20200825"), QStringLiteral("41"), QStringLiteral("S"));
    Boleta(3, QStringLiteral("20200826"), QStringLiteral("39"));
    auto m = Modulo();
    EXPECT_EQ(Generar(*m, QDate(2020, 8, 25), QDate(2020, 8, 26)), 1);
    // Nothing is stored for the 25th, not even a summary with receipt 1 alone; the day after it is
    // not held up.
    EXPECT_EQ(Resumenes(), QStringList{QStringLiteral("2020-08-26/1/1")});
    // value(1) gives an empty string when the list is too short, so a missing message shows up as
    // a failed comparison and not as a bad index.
    EXPECT_EQ(ListaResultados().value(1),
              QStringLiteral("Reporte del 25/08/2020: no se generó, porque 1 documento(s) del día fueron enviados al "
                             "SII y aún no se conoce su estado: BOL B10210000041 (41). Consulte su estado (Enviar y "
                             "recibir información del SII) y genere de nuevo."));
    // Only the receipt without an answer is kept here, not the accepted one of the same day.
    ASSERT_EQ(m->ComprobantesPorConocer().size(), 1u);

    C->Execute(QStringLiteral("UPDATE GVA12DE SET ESTADO_DE = 'A' WHERE ID_GVA12DE = 2"));
    // One and not two: the 26th was summarised by the first run and is left alone.
    EXPECT_EQ(Generar(*m, QDate(2020, 8, 25), QDate(2020, 8, 26)), 1);
    // The list describes the last run only, so it is empty once the state is known.
    EXPECT_TRUE(m->ComprobantesPorConocer().empty());
    EXPECT_EQ(Resumenes(), (QStringList{QStringLiteral("2020-08-25/1/2"), QStringLiteral("2020-08-26/1/1")}));
}

// For stage P the first day is 1 January 2021. The receipt of 31 December is too early and that of
// 2 January lies past the end asked for, so one summary remains. The server's day, the 3rd, cuts
// nothing off here.
TEST_F(ResumenVentasDiariasBd, OtraEtapaDesdeEl1DeEnero2021)
{
    Preparar(QStringLiteral("P"), QStringLiteral("2021-01-03"));
    Boleta(1, QStringLiteral("20201231"), QStringLiteral("39"));
    Boleta(2, QStringLiteral("20210101"), QStringLiteral("39"));
    Boleta(3, QStringLiteral("20210102"), QStringLiteral("39"));
    auto m = Modulo();
    EXPECT_EQ(Generar(*m, QDate(2020, 12, 30), QDate(2021, 1, 1)), 1);
    EXPECT_EQ(Resumenes(), QStringList{QStringLiteral("2021-01-01/1/1")});
}

// Head office: two RUTs, each with its own days and its branches only.
TEST_F(ResumenVentasDiariasBd, CasaCentralUnResumenPorRut)
{
    Preparar(QStringLiteral("C"), QStringLiteral("2021-01-04"));
    // Branches 1 and 2 share one RUT, while branch 3 has its own RUT, first day and resolution. No
    // day range is set on the module below, and the stored days start no earlier than these dates.
    C->Execute(QStringLiteral("INSERT INTO SUCURSAL (NRO_SUCURSAL, DESC_SUCURSAL, CUIT, FECHA_INC_BOLETA, "
                              "RESOLUCION_SII_BOLETA) VALUES (1, 'Centro', '76111111-6', '20210102', 80), "
                              "(2, 'Norte', '76111111-6', '20210102', 80), (3, 'Sur', '77222222-K', '20210103', 55)"));
    C->Execute(QStringLiteral("INSERT INTO CTA_CLIENTE (ID_CTA_CLIENTE, COD_CLIENTE, NOMBRE, CUIT) VALUES "
                              "(1, 'C00001', 'Cliente Uno', '11111111-1')"));
    // The head office's counterpart of Boleta: the document, its state and its VAT row go to three
    // tables, each with the branch number beside the receipt's number. It writes taxed receipts of
    // 1190 only.
    const auto documento = [&](int Id, int Sucursal, const QString& Dia, const QString& Estado) {
        // The markers are again %10 and %2, so the branch comes last and 500 + Id before it: Id 4
        // of branch 1 gives B0390504001.
        const QString ncomp = QStringLiteral("B0390%1000%2").arg(Sucursal).arg(500 + Id);
        C->Execute(QStringLiteral("INSERT INTO CTA02 (ID_CTA02, NRO_SUCURS, T_COMP, N_COMP, COD_CLIENT, FECHA_EMIS, "
                                  "T_DOC_DTE, IMPORTE, IMPORTE_GR, IMPORTE_IV, COD_VENDED, DOC_ELECTR) VALUES (%1, %2, "
                                  "'BOL', '%3', 'C00001', '%4', '39', 1190, 1000, 190, 'V01', 1)")
                       .arg(Id)
                       .arg(Sucursal)
                       .arg(ncomp, Dia));
        C->Execute(QStringLiteral("INSERT INTO CTA_COMP_ELEC_CONSOLIDADOS (ID_CTA_COMP_ELEC_CONSOLIDADOS, NRO_SUCURS, "
                                  "T_COMP, N_COMP, ESTADO_DE) VALUES (%1, %2, 'BOL', '%3', '%4')")
                       .arg(Id)
                       .arg(Sucursal)
                       .arg(ncomp, Estado));
        C->Execute(QStringLiteral("INSERT INTO CTA04 (ID_CTA04, NRO_SUCURS, T_COMP, N_COMP, COD_ALICUO, PORCENTAJE, "
                                  "IMPORTE, NETO_GRAV) VALUES (%1, %2, 'BOL', '%3', 1, 19, 190, 1000)")
                       .arg(Id)
                       .arg(Sucursal)
                       .arg(ncomp));
    };
    documento(1, 1, QStringLiteral("20210102"), QStringLiteral("A"));
    // State O counts like A: the first RUT's summary of 2 January is expected to hold two
    // documents, this one and that of branch 1.
    documento(2, 2, QStringLiteral("20210102"), QStringLiteral("O"));
    documento(3, 3, QStringLiteral("20210103"), QStringLiteral("A"));
    // Never sent: keeps day 3 of the first RUT out, and is named.
    documento(4, 1, QStringLiteral("20210103"), QStringLiteral("P"));
    // Sent and not yet answered: keeps day 3 of the second RUT out, and is named.
    documento(5, 3, QStringLiteral("20210103"), QStringLiteral("S"));

    TdmResumenVentasDiariasCentralizado m(*C);
    m.CertificadoActivo = &Certificado;
    // The head office's own RUT differs from both RUTs summarised; the filter's Rut says whose
    // summary a run makes.
    m.DatosEmisor.CUIT = QStringLiteral("70000000-0");
    // Cleared once for both runs. The centralised runs add to the shared list, which is why three
    // lines are expected after two calls.
    ListaResultados().clear();
    for (const auto& [rut, sucursales] : {std::pair{QStringLiteral("76111111-6"), QStringLiteral("1, 2")},
                                          std::pair{QStringLiteral("77222222-K"), QStringLiteral("3")}}) {
        // The branch list is a comma-separated text and has to match the Rut set on the filter
        // below, since the one module serves both RUTs in turn.
        m.Sucursales = sucursales;
        TFiltroReporteBoletas f = Filtro();
        f.EsReporteCentralizado = true;
        f.Rut = rut;
        f.PathToSave = Carpeta.path() + u'/' + rut;
        m.GenerarReportes(f);
    }
    QStringList r;
    auto rs = C->OpenRecordset(QStringLiteral(
        "SELECT R.RUT, R.FECHA, (SELECT COUNT(*) FROM CTA_RELACION_DTES_RESUMEN_VENTAS_DIARIAS AS D WHERE "
        "D.ID_CTA_RESUMEN_VENTAS_DIARIAS = R.ID_CTA_RESUMEN_VENTAS_DIARIAS) FROM CTA_RESUMEN_VENTAS_DIARIAS AS R "
        "ORDER BY R.RUT, R.FECHA"));
    for (; !rs->Eof(); rs->MoveNext())
        r << QStringLiteral("%1 %2 %3")
                 .arg(rs->Fields(0).Value().ToString().trimmed())
                 .arg(FormatDateTime(QStringLiteral("dd"), rs->Fields(1).Value().ToDateTime()))
                 .arg(rs->Fields(2).Value().ToInt());
    // A single row: 2 January of the first RUT with a receipt from each of its branches. Day 3 is
    // missing for both RUTs.
    EXPECT_EQ(r, QStringList{QStringLiteral("76111111-6 02 2")});
    // Each waiting day is named: the first RUT's by its receipt never sent, the second RUT's by the one sent.
    ASSERT_EQ(ListaResultados().size(), 3);
    // A receipt never sent gets another text than one sent and unanswered: the user is told to
    // send it before asking for its state.
    EXPECT_EQ(ListaResultados()[1],
              QStringLiteral("Reporte del 03/01/2021: no se generó, porque 1 documento(s) del día aún no tienen un "
                             "estado final del SII: BOL B0390504001 (39): no enviado al SII. Resuelva lo indicado, "
                             "envíelos y consulte su estado (Enviar y recibir información del SII) y genere de "
                             "nuevo."));
    EXPECT_TRUE(ListaResultados()[2].startsWith(QStringLiteral("Reporte del 03/01/2021: no se generó, porque 1 "
                                                               "documento(s) del día fueron enviados al SII y aún no "
                                                               "se conoce su estado: BOL B0390505003 (39).")))
        << ListaResultados()[2].toStdString();

    // Once the branch passes on its state, the second RUT's day is summarised with both receipts.
    C->Execute(
        QStringLiteral("UPDATE CTA_COMP_ELEC_CONSOLIDADOS SET ESTADO_DE = 'A' WHERE ID_CTA_COMP_ELEC_CONSOLIDADOS "
                       "= 5"));
    m.Sucursales = QStringLiteral("3");
    TFiltroReporteBoletas f = Filtro();
    f.EsReporteCentralizado = true;
    f.Rut = QStringLiteral("77222222-K");
    f.PathToSave = Carpeta.path() + QStringLiteral("/77222222-K");
    EXPECT_EQ(m.GenerarReportes(f), 1);
    const QByteArray xml =
        Leer(Carpeta.path() + QStringLiteral("/77222222-K/77222222-K_Resumen_Ventas_Diarias_20210103_1.xml"));
    ASSERT_FALSE(xml.isEmpty());
    // Receipts 3 and 5 are the only ones of branch 3, so a count by branch, without the day, is
    // enough to show that both were linked.
    EXPECT_EQ(Scalar(*C, QStringLiteral("SELECT COUNT(*) FROM CTA_RELACION_DTES_RESUMEN_VENTAS_DIARIAS WHERE "
                                        "NRO_SUCURS = 3"))
                  .ToInt(),
              2);
    EXPECT_EQ(pruebas::ErroresEsquema(xml, QStringLiteral("ConsumoFolio_v10.xsd")), QString());
}

}  // namespace
