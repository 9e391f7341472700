// The dispatch-guide book data module on a few guides in the test database: the guides of a run (sales guides and
// returns, or the restaurant's dispatches), the returned-guide and reference look-ups, the totals of the books
// already sent, and a special guide book generated, stored, valid and signed.

#include "books/udmLibroDespacho.h"

#include "books/uGeneradorLibroDespacho.h"
#include "dte/authority/uConfigConnectWS.h"
#include "tools/sii-simulado/SimuladorSII.h"
#include "dte/signature/uCertificadoActivo.h"
#include "foundation/uQxStrUtils.h"
#include "platform/dataset/DataSet.h"

#include "CertificadoLibros.h"
#include "PgTestDatabase.h"
#include "../../dte/ValidacionXml_support.h"

#include <QFile>
#include <QTemporaryDir>

#include <cstdlib>

#include <gtest/gtest.h>

namespace {

// Drives TdmLibroDespacho against a database that SetUp fills with six stock documents, each
// chosen to land in or out of a query for its own reason. Marzo builds the filter the tests start
// from; GenerarEspecialDeMarzo carries it through query, selection and generation; Columna turns a
// data set's column into a list that can be compared. The fixture's connection C is shared by the
// module and by the tests' direct SQL, so a row changed by hand is what the module reads next.
// Expected figures come from the inserted rows, so a change to those rows must be followed into
// the expectations.
class LibroGuias : public pgtest::PgTest {
protected:
    // Not owned: it points at the connection Connect() returns by reference, and it is null until
    // SetUp gets that far.
    db::Connection* C = nullptr;
    QTemporaryDir Tmp;
    // Read when the fixture object is built, which is before SetUp replaces the variable, so it
    // holds the value TearDown has to put back.
    QByteArray TmpAnterior = qgetenv("TMPDIR");

    // Brings up the base fixture first, then the temporary folder, then the rows. The INSERTs run
    // one by one, in order, on the connection the tests go on using.
    void SetUp() override
    {
        PgTest::SetUp();
        // A fatal assertion inside the base SetUp only returns from that function; without this
        // check the code below would go on to use a database that may not be there.
        if (HasFatalFailure())
            return;
        qputenv("TMPDIR", QFile::encodeName(Tmp.path()));
        C = &Connect();
        // SET DATEFORMAT comes first because the dates below are written day first: '05/03/2024'
        // has to be read as 5 March, not 3 May, or the guides would fall outside the period under
        // test.
        for (const char* s : {
                 "SET DATEFORMAT dmy",
                 "INSERT INTO GVA14 (ID_GVA14, COD_CLIENT, RAZON_SOCI, CUIT) VALUES (1, 'C00001', 'Cliente Uno', "
                 "'11111111-1')",
                 "INSERT INTO CPA01 (ID_CPA01, COD_PROVEE, NOM_PROVEE, N_CUIT) VALUES (1, 'P00001', 'Proveedor Uno', "
                 "'22222222-2')",
                 "INSERT INTO GVA41 (ID_GVA41, COD_ALICUO, DESCRIP, PORCENTAJE, COD_SII) VALUES (1, 1, 'IVA', 19, '')",
                 // 1 invoiced sale guide; 2 a sale guide returned; 3 an internal transfer; 4 a return to a supplier;
                 // 5 an electronic guide never accepted; 6 the return document of guide 2.
                 "INSERT INTO STA14 (ID_STA14, TCOMP_IN_S, NCOMP_IN_S, T_COMP, N_COMP, FECHA_MOV, COD_PRO_CL, "
                 "MOTIVO_REM, IMPORTE_TO, IMP_IVA, ESTADO_MOV, DOC_ELECTR, N_REMITO) VALUES "
                 "(1, 'RE', '00000001', 'REM', 'R0000100000001', '05/03/2024', 'C00001', 'V', 1000, 190, 'F', 1, "
                 "NULL), "
                 "(2, 'RE', '00000002', 'REM', 'R0000100000002', '06/03/2024', 'C00001', 'V', 500, 95, 'P', 1, NULL), "
                 "(3, 'RE', '00000003', 'REM', 'R0000100000003', '07/03/2024', 'C00001', 'T', 300, 0, 'P', 1, NULL), "
                 "(4, 'DS', '00000004', 'REM', 'R0000100000004', '08/03/2024', 'P00001', 'T', 200, 38, 'P', 1, NULL), "
                 "(5, 'RE', '00000005', 'REM', 'R0000100000005', '09/03/2024', 'C00001', 'V', 100, 19, 'P', 1, NULL), "
                 "(6, 'DV', '00000006', 'DEV', 'D0000100000001', '10/03/2024', 'C00001', 'V', 500, 95, 'P', 0, "
                 "'R0000100000002')",
                 "INSERT INTO STA14DE (ID_STA14DE, T_COMP, N_COMP, TCOMP_IN_S, NCOMP_IN_S, TRASLADO, ESTADO_DE, "
                 "LOTE_DE) VALUES (1, 'REM', 'R0000100000001', 'RE', '00000001', 1, 'A', 3), "
                 "(2, 'REM', 'R0000100000002', 'RE', '00000002', 1, 'A', 3), "
                 "(3, 'REM', 'R0000100000003', 'RE', '00000003', 5, 'A', 3), "
                 "(4, 'REM', 'R0000100000004', 'DS', '00000004', 7, 'A', 3), "
                 "(5, 'REM', 'R0000100000005', 'RE', '00000005', 1, 'P', 0)",
                 "INSERT INTO GVA12 (ID_GVA12, T_COMP, N_COMP, COD_CLIENT, FECHA_EMIS, T_DOC_DTE) VALUES (1, 'FAC', "
                 "'A0000100000001', 'C00001', '06/03/2024', '33')",
                 "INSERT INTO GVA54 (ID_GVA54, T_COMP_V, N_COMP, TCOMP_IN_S, NCOMP_IN_S) VALUES (1, 'FAC', "
                 "'A0000100000001', 'RE', '00000001')",
             })
            C->Execute(QString::fromUtf8(s));
    }

    // GoogleTest calls this even when SetUp stopped at a fatal failure, so it relies on nothing
    // but TmpAnterior, which is set by then in either case.
    void TearDown() override
    {
        qputenv("TMPDIR", TmpAnterior);
        PgTest::TearDown();
    }

    // Both dates are 10 March, yet the tests expect guides dated from the 5th to the 8th: the
    // module takes the whole month around the dates, and a filter narrowed to that one day would
    // find none of them.
    static TFiltroDespacho Marzo(const QString& TipoLibro)
    {
        TFiltroDespacho f;
        f.SetTipoLibro(TipoLibro);
        f.SetTipoEnvio(QStringLiteral("Total"));
        f.SetFechaDesde(EncodeDate(2024, 3, 10));
        f.SetFechaHasta(EncodeDate(2024, 3, 10));
        f.SetNroNotificacion(102006);
        return f;
    }

    // March's special book generated with every guide of the period selected; answers its filter.
    static TFiltroDespacho GenerarEspecialDeMarzo(TdmLibroDespacho& Modulo)
    {
        // Filled in before GenerarLibro, which builds the book from the module's issuer data. The
        // RUT's check digit is a valid one: 0·2+1·3+2·4+3·5+4·6+5·7+6·2+7·3 = 118, 118 mod 11 = 8,
        // and 11-8 = 3.
        Modulo.DatosEmisor.CUIT = QStringLiteral("76543210-3");
        Modulo.DatosEmisor.FecInsDE = EncodeDate(2014, 8, 22);
        Modulo.DatosEmisor.ResSII = 80;
        TFiltroDespacho filtro = Marzo(QStringLiteral("Especial"));
        Modulo.ConsultarComprobantes(filtro);
        // SeleccionarComprobante is given no guide: it acts on the row the cursor stands on, so
        // the loop has to walk the data set that ConsultarComprobantes has just loaded.
        for (Modulo.Comprobantes()->First(); !Modulo.Comprobantes()->Eof(); Modulo.Comprobantes()->Next())
            Modulo.SeleccionarComprobante(QStringLiteral("Agregar"));
        Modulo.GenerarLibro(filtro);
        return filtro;
    }

    // Values come back trimmed and sorted as text, so a comparison depends neither on column
    // padding nor on the order of the query. The walk leaves the cursor at the end, so callers use
    // Locate before reading a particular row.
    static QStringList Columna(TDataSet& Ds, const QString& Campo)
    {
        QStringList v;
        for (Ds.First(); !Ds.Eof(); Ds.Next())
            v << Ds.FieldByName(Campo)->AsString().trimmed();
        v.sort();
        return v;
    }
};

}  // namespace

TEST_F(LibroGuias, GuiasDeUnaCorridaYConsultas)
{
    TdmLibroDespacho modulo(*C, false);
    TFiltroDespacho filtro = Marzo(QStringLiteral("Especial"));
    modulo.ConsultarComprobantes(filtro);
    TDataSet& guias = *modulo.Comprobantes();
    // The never-accepted electronic guide stays out; the return to the supplier is in.
    EXPECT_EQ(Columna(guias, QStringLiteral("n_comp")),
              (QStringList{QStringLiteral("R0000100000001"), QStringLiteral("R0000100000002"),
                           QStringLiteral("R0000100000003"), QStringLiteral("R0000100000004")}));
    // Guide 2 holds 500 in IMPORTE_TO and 95 in IMP_IVA, which gives the 595 expected below.
    ASSERT_TRUE(guias.Locate(QStringLiteral("n_comp"), QStringLiteral("R0000100000002")));
    EXPECT_EQ(guias.FieldByName(QStringLiteral("importe"))->AsFloat(), 595);  // total plus VAT
    // Guide 4 also has a VAT figure, 38, and it must not be added: 200, not 238.
    ASSERT_TRUE(guias.Locate(QStringLiteral("n_comp"), QStringLiteral("R0000100000004")));
    EXPECT_EQ(guias.FieldByName(QStringLiteral("importe"))->AsFloat(), 200);  // a return: the total alone
    // COD_PRO_CL is a supplier code on this guide, so the name has to come from CPA01 and not from
    // the customers in GVA14.
    EXPECT_EQ(guias.FieldByName(QStringLiteral("origen"))->AsString(), QStringLiteral("CPA"));
    EXPECT_EQ(guias.FieldByName(QStringLiteral("razon_soci"))->AsString(), QStringLiteral("Proveedor Uno"));

    // Guide kinds and states narrow the run.
    TFiltroDespacho traslados = Marzo(QStringLiteral("Especial"));
    // Guides 3 and 4 are the ones with MOTIVO_REM 'T' and ESTADO_MOV 'P'. Guide 2 shares the state
    // but is a sale, and guide 1 differs in both.
    traslados.TipoGuiaTraslado = true;
    traslados.EstadoEntregadas = true;
    modulo.ConsultarComprobantes(traslados);
    EXPECT_EQ(Columna(*modulo.Comprobantes(), QStringLiteral("n_comp")),
              (QStringList{QStringLiteral("R0000100000003"), QStringLiteral("R0000100000004")}));
    // The count of a run counts both sides of the union.
    EXPECT_EQ(modulo.CantidadComprobantes(filtro), 4);
    // The count follows the filter it is given, not the rows loaded: the data set still holds the
    // narrowed run while the line above expects 4, three RE guides plus the return to the
    // supplier.
    EXPECT_EQ(modulo.CantidadComprobantes(traslados), 2);

    // Guide 2 counts as returned through document 6, whose N_REMITO names it; no such row names
    // guide 1.
    EXPECT_TRUE(modulo.EsDespachoDevuelto(QStringLiteral("R0000100000002")));
    EXPECT_FALSE(modulo.EsDespachoDevuelto(QStringLiteral("R0000100000001")));
    // Pasted unquoted into a condition, this text would add a term that is true for every row, and
    // document 6 would make the answer true.
    EXPECT_FALSE(modulo.EsDespachoDevuelto(QStringLiteral("R00001' OR '1'='1")));  // a number is always quoted

    // The link runs through GVA54, which ties the guide's internal key RE 00000001 to invoice
    // A0000100000001; type and date are those of that invoice's row in GVA12.
    const auto ref =
        modulo.ObtenerDocReferencia(TConsultaDocRef{QStringLiteral("REM"), QStringLiteral("R0000100000001"),
                                                    QStringLiteral("GVA"), QStringLiteral("F"), QStringLiteral("RE")});
    ASSERT_TRUE(ref);
    EXPECT_EQ(ref->TipoDoc, 33);
    EXPECT_EQ(ref->TipoDocDesc, QStringLiteral("FACTURA ELECTRÓNICA"));
    // Here the folio is still the invoice's full number; the generated XML carries it as plain 1.
    EXPECT_EQ(ref->Folio.trimmed(), QStringLiteral("A0000100000001"));
    EXPECT_EQ(ref->Fecha, EncodeDate(2024, 3, 6));
    // Guide 2 has no row in GVA54, so the answer is empty rather than a reference with blank
    // fields.
    EXPECT_FALSE(
        modulo.ObtenerDocReferencia(TConsultaDocRef{QStringLiteral("REM"), QStringLiteral("R0000100000002"),
                                                    QStringLiteral("GVA"), QStringLiteral("P"), QStringLiteral("RE")}));
}

TEST_F(LibroGuias, LibroEspecialGeneradoYTotalesEnviados)
{
    CertificadoLibros consulta;
    TCertificadoActivo certificado(consulta, QStringLiteral("ANA"), true, false);
    TdmLibroDespacho modulo(*C, false);
    // Needed before generating, because the book is signed as it is built. The module keeps a
    // plain pointer, so the certificate is declared first and outlives it.
    modulo.CertificadoActivo = &certificado;
    const TFiltroDespacho filtro = GenerarEspecialDeMarzo(modulo);

    // One row per selected guide: 1 to 4. Guide 5 was never offered by the query, so it could not
    // be selected.
    EXPECT_EQ(Scalar(*C, QStringLiteral("SELECT COUNT(*) FROM STA41")).ToInt(), 4);
    QFile f(modulo.ConsultarXMLLibro(modulo.IdLibro()));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray xml = f.readAll();
    // The invoiced guide carries its invoice; the returned one is state 3.
    EXPECT_TRUE(xml.contains("<TpoDocRef>33</TpoDocRef><FolioDocRef>1</FolioDocRef><FchDocRef>2024-03-06</FchDocRef>"));
    EXPECT_TRUE(xml.contains("<Folio>2</Folio><Anulado>3</Anulado>"));
    EXPECT_EQ(pruebas::ErroresEsquema(xml, QStringLiteral("LibroGuia_v10.xsd")), QString());
    QString salida;
    EXPECT_TRUE(pruebas::VerificaConXmlsec(xml, QStringLiteral("EnvioLibro"), salida)) << salida.toStdString();

    // As an accepted monthly book, its guides make the period's totals by transfer kind.
    C->Execute(QStringLiteral("UPDATE STA40 SET ESTADO = 'A', TIPO_LIBRO = 'Mensual'"));
    auto rs = C->OpenRecordset(QStringLiteral(" SET DATEFORMAT dmy; ") +
                               modulo.SQL().SQLResumenPeriodo(modulo.SQL().CondicionPeriodo(filtro)) +
                               QStringLiteral(" ORDER BY traslado"));
    ASSERT_FALSE(rs->Eof());
    EXPECT_EQ(rs->FieldByName(QStringLiteral("traslado")).Value().ToInt(), 1);
    // Guides 1 and 2 have TRASLADO 1, while 3 and 4 have 5 and 7. The returned guide 2 still
    // counts: (1000+190) + (500+95) = 1785.
    EXPECT_EQ(rs->FieldByName(QStringLiteral("CantidadGuia")).Value().ToInt(), 2);
    EXPECT_EQ(rs->FieldByName(QStringLiteral("TotalMontoVenta")).Value().ToDouble(), 1190 + 595);
    // The range reaches past guide 5, but the rows come from the books' guides, so it adds nothing
    // and the count stays at 4.
    auto libros = C->OpenRecordset(modulo.SQL().SQLLibrosComprobantes(
        QStringLiteral("52"), QStringLiteral("R0000100000001"), QStringLiteral("R0000100000009")));
    int n = 0;
    for (; !libros->Eof(); libros->MoveNext())
        ++n;
    EXPECT_EQ(n, 4);
    // The same through the module, and the book's guides shown by their folio.
    EXPECT_EQ(modulo
                  .ConsultarLibrosComprobantes(QStringLiteral("52"), QStringLiteral("R0000100000001"),
                                               QStringLiteral("R0000100000009"))
                  ->RecordCount(),
              4);
    TDataSet* guias = modulo.ConsultarComprobantesGenerados(modulo.IdLibro(), filtro);
    ASSERT_EQ(guias->RecordCount(), 4);
    ASSERT_TRUE(guias->Locate(QStringLiteral("n_comp"), QStringLiteral("R0000100000002")));
    // Only the display is shortened, to the last ten of the fourteen characters; the stored value
    // stays whole, which is why Locate above still finds the full number.
    EXPECT_EQ(guias->FieldByName(QStringLiteral("n_comp"))->DisplayText(), QStringLiteral("0100000002"));
}

// The simulated authority keeps one complete guide book per period and kind: the same special book of March sent
// again (as after an answer that was lost) is refused in its cover, as the sales book is.
TEST_F(LibroGuias, ElSIIRechazaUnSegundoLibroDeGuiasDelPeriodo)
{
    sim::OpcionesSimulador o;
    o.Certificado = QStringLiteral(OVLN_FIXTURES_DIR "/sii/servidor.cert.pem");
    o.Llave = QStringLiteral(OVLN_FIXTURES_DIR "/sii/servidor.key.pem");
    o.CarpetaEsquemas = QStringLiteral(OVLN_SCHEMAS_DIR);
    o.LlaveAutoridad = QStringLiteral(OVLN_FIXTURES_DIR "/caf/autoridad-publica.pem");
    sim::SimuladorSII sim(o);
    ASSERT_TRUE(sim.Iniciar());
    // The address is known only once the simulator has started, and ResetConfigOvln comes after
    // the variables so that the configuration is read again with them.
    setenv("OVLN_SII_SERVIDOR", sim.Url().toUtf8().constData(), 1);
    setenv("OVLN_SII_CA", OVLN_FIXTURES_DIR "/sii/ca.cert.pem", 1);
    // Keeps requests to the local simulator from going through a proxy set on the machine; both
    // spellings are given because programs differ in which one they read.
    setenv("NO_PROXY", "127.0.0.1,localhost", 1);
    setenv("no_proxy", "127.0.0.1,localhost", 1);
    ResetConfigOvln();

    CertificadoLibros consulta;
    TCertificadoActivo certificado(consulta, QStringLiteral("ANA"), true, false);
    TdmLibroDespacho modulo(*C, false);
    modulo.CertificadoActivo = &certificado;
    GenerarEspecialDeMarzo(modulo);
    const QString archivo = modulo.ConsultarXMLLibro(modulo.IdLibro());

    // Built after GenerarEspecialDeMarzo, which fills in the DatosEmisor passed here.
    TEnvioLibrosSII sii(modulo.DatosEmisor, certificado, false, {QString(), Tmp.path()}, C);
    QStringList codigos, estados;
    // The same file goes up twice and both uploads succeed with a track id; the refusal shows only
    // when the state is asked for. The simulator's code and the program's reading of it are kept
    // apart: LOK becomes A, LRH becomes R.
    for (int vez = 0; vez < 2; ++vez) {
        QString track, error, xml, estado;
        QStringList motivos;
        ASSERT_TRUE(sii.EnviarLibro(archivo, track, error)) << error.toStdString();
        ASSERT_TRUE(sii.ConsultarTrackId(track, xml, estado, motivos));
        codigos << sim.Envio(track)->Estado;
        estados << estado;
    }
    EXPECT_EQ(codigos, (QStringList{"LOK", "LRH"}));
    EXPECT_EQ(estados, (QStringList{"A", "R"}));
    sim.Detener();
    // Clears the address of the stopped simulator and resets the configuration, so later tests in
    // the same process do not inherit it.
    unsetenv("OVLN_SII_SERVIDOR");
    unsetenv("OVLN_SII_CA");
    ResetConfigOvln();
}

TEST_F(LibroGuias, IndicadoresDeTraslado)
{
    TdmLibroDespacho modulo(*C, false);
    TDataSet* ind = modulo.IndicadoresTraslado();
    ASSERT_EQ(ind->RecordCount(), 7);
    // Kind 7 is the one guide 4 carries in TRASLADO as a return to a supplier.
    ASSERT_TRUE(ind->Locate(QStringLiteral("IdTraslado"), 7));
    EXPECT_EQ(ind->FieldByName(QStringLiteral("Traslado"))->AsString(), QStringLiteral("Guía de devolución"));
    EXPECT_EQ(Columna(*ind, QStringLiteral("IdTraslado")).join(u','), QStringLiteral("1,2,3,4,5,6,7"));
}

TEST_F(LibroGuias, ModoRestauranteSoloDespachos)
{
    // IMPORTE_TO already includes the VAT here (1000+190 = 1190), unlike in STA14, so the amount
    // expected below is 1190 and not 1380.
    C->Execute(QStringLiteral("INSERT INTO TRA84 (ID_TRA84, T_COMP, NRO_DESP, FECHA, MOTIVO_REM, COD_CLIENT, "
                              "IMPORTE_NETO, IMPORTE_IVA, IMPORTE_TO, ESTADO_MOV) VALUES (1, 'DES', 'E0000100000001', "
                              "'05/03/2024', 'V', 'C00001', 1000, 190, 1190, 'P')"));
    C->Execute(QStringLiteral("INSERT INTO TRA84DE (ID_TRA84DE, T_COMP, N_COMP, TRASLADO, ESTADO_DE) VALUES (1, 'DES', "
                              "'E0000100000001', 1, 'A')"));
    // With true as its second argument the module reads the restaurant's dispatches only: the
    // STA14 guides from SetUp are still in the database and must not appear.
    TdmLibroDespacho modulo(*C, true);
    TFiltroDespacho filtro = Marzo(QStringLiteral("Especial"));
    modulo.ConsultarComprobantes(filtro);
    EXPECT_EQ(Columna(*modulo.Comprobantes(), QStringLiteral("n_comp")), QStringList{QStringLiteral("E0000100000001")});
    // No Locate is needed after Columna: with a single row, that row is still the current one at
    // the end of the walk.
    EXPECT_EQ(modulo.Comprobantes()->FieldByName(QStringLiteral("importe"))->AsFloat(), 1190);
    EXPECT_EQ(modulo.CantidadComprobantes(filtro), 1);
}

TEST_F(LibroGuias, AjusteConElEstadoDelLibroDelPeriodo)
{
    // No id is given, so the ID_STA40 of 1 in the next insert counts on this being the table's
    // first book. The dates rely on the day-first format SetUp set on this same connection.
    C->Execute(QStringLiteral("INSERT INTO STA40 (ESTADO, FECHA_DES, FECHA_HAS, TIPO_LIBRO, TIPO_ENVIO) VALUES ('A', "
                              "'01/03/2024', '31/03/2024', 'Mensual', 'Total')"));
    C->Execute(QStringLiteral("INSERT INTO STA41 (T_COMP, N_COMP, ID_STA40) VALUES ('REM', 'R0000100000001', 1)"));
    TdmLibroDespacho modulo(*C, false);
    TFiltroDespacho filtro = Marzo(QStringLiteral("Mensual"));
    // Replaces the "Total" that Marzo sets. An adjustment still lists the guides already in a
    // book, each with that book's state beside it.
    filtro.SetTipoEnvio(QStringLiteral("Ajuste"));
    modulo.ConsultarComprobantes(filtro);
    TDataSet& guias = *modulo.Comprobantes();
    ASSERT_TRUE(guias.Locate(QStringLiteral("n_comp"), QStringLiteral("R0000100000001")));
    EXPECT_EQ(guias.FieldByName(QStringLiteral("EstadoLibro"))->AsString().trimmed(), QStringLiteral("A"));
    // Guide 2 is in no book, so it is listed with a blank state instead of being dropped.
    ASSERT_TRUE(guias.Locate(QStringLiteral("n_comp"), QStringLiteral("R0000100000002")));
    EXPECT_EQ(guias.FieldByName(QStringLiteral("EstadoLibro"))->AsString().trimmed(), QString());
}
