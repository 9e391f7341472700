// The sales-family generators from memory tables: what each book takes from the rows, the tax attribution per
// document, the files' names, schemas and signatures, and the base rules (numbers, RUTs, UpdateXml, the private
// temporary folder).

#include "books/uGeneradorLibros.h"

#include "GeneradoresPrueba.h"
#include "LibrosPrueba.h"
#include "../dte/ValidacionXml_support.h"

#include "foundation/uCarpetaTemporal.h"
#include "books/uDTEIECV_XMLWriter.h"
#include "foundation/uQxStrUtils.h"
#include "dte/signature/uDTESign.h"
#include "platform/dataset/DataSet.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace generadores;

namespace {

// Checks the sales-side generators, from the monthly book through receipts and sworn statement to
// the folio and daily reports, together with the plain rules they share. Tables in memory stand
// for the documents, their taxes and the totals already sent; the fixture wires them to a
// generator, and each test makes the header, walks the rows, compares the model in memory and in
// most cases reads back the exported file. The header comes first where the reports are concerned,
// because it creates the summaries that the rows are added to. Expected sums are written out by
// document so that a wrong one can be traced to its row.
const QString Ventas = QStringLiteral("FAC");

// Six prefix characters and eight padded digits, as NumeroComprobante expects: NComp(1501) is
// A0000100001501 and reads back as 1501.
QString NComp(int n) { return QStringLiteral("A00001%1").arg(n, 8, 10, QLatin1Char('0')); }

// Both checks are expectations rather than assertions, so one run reports a schema error and a
// signature error together. An empty error text means the file is valid. NodoId is the name of the
// signed element, not the value of its ID.
void EsperarValidoYFirmado(const QString& Archivo, const QString& Esquema, const QString& NodoId)
{
    const QByteArray xml = libros::LeerBytes(Archivo);
    EXPECT_EQ(pruebas::ErroresEsquema(xml, Esquema), QString()) << Archivo.toStdString();
    QString salida;
    EXPECT_TRUE(pruebas::VerificaConXmlsec(xml, NodoId, salida)) << salida.toStdString();
}

class GeneradoresVentas : public ::testing::Test {
protected:
    TemporalPropio Temporal;
    CertificadoDePrueba Certificado;

    // The generator keeps the addresses of the filter and datasets, so they must outlive its last
    // use.
    template <class G> void Preparar(G& g, TFiltro& f, TDataSet* docs, TDataSet* imp = nullptr)
    {
        g.CertificadoActivo = &Certificado.Certificado();
        g.DatosEmisor = Emisor();
        g.Filtro = &f;
        g.SetCompAGenerar(docs);
        // The tax dataset is attached just for generators that have SetImpuestos; for another type
        // the call is dropped at compile time and an imp passed in would be ignored. A generator
        // that has it also receives the default null, meaning no taxes.
        if constexpr (requires { g.SetImpuestos(imp); })
            g.SetImpuestos(imp);
    }

    static void Mes(TFiltro& f, const QString& TipoLibro, const QString& TipoEnvio)
    {
        f.SetTipoLibro(TipoLibro);
        f.SetTipoEnvio(TipoEnvio);
        // A day in mid-month on purpose: the header must still give 1 March as the tax period and
        // the file name just 202103.
        f.SetFechaDesde(EncodeDate(2021, 3, 17));
        f.SetFechaHasta(EncodeDate(2021, 3, 17));
    }
};

}  // namespace

TEST(ReglasLibros, NumerosRutsYSignos)
{
    EXPECT_EQ(NumeroComprobante(QStringLiteral("A0000100001501")), 1501);
    EXPECT_EQ(NumeroFolio(QStringLiteral("B0000100000123")), 123);
    EXPECT_EQ(NumeroComprobanteCompra(QStringLiteral("A0000012345678")), 12345678);
    // A number part left empty once its zeros are gone, or holding letters, is a conversion error.
    EXPECT_THROW(NumeroFolio(QStringLiteral("B0000100000000")), EConvertError);
    EXPECT_THROW(NumeroComprobante(QStringLiteral("A000010000X501")), EConvertError);
    EXPECT_THROW(NumeroComprobante(QString()), EConvertError);

    // Blanks and leading zeros go, and a text made of zeros alone becomes the full zero RUT
    // instead of an empty string.
    EXPECT_EQ(RutLibro(QStringLiteral(" 0076543210-3 ")), QStringLiteral("76543210-3"));
    EXPECT_EQ(RutLibro(QStringLiteral("000")), QStringLiteral("00000000-0"));

    struct Caso {
        const char* Envio;
        const char* Correccion;
        int Signo;
        qint32 Operacion;
    };
    // The sign turns negative just for the exact pair Ajuste and Eliminar; lower-case ajuste keeps
    // +1. The operation code looks at the correction alone, so Eliminar gives 2 in a Total
    // shipment as well, and an empty correction gives 0.
    for (const Caso& c :
         {Caso{"Ajuste", "Eliminar", -1, 2}, Caso{"Ajuste", "Agregar", 1, 1}, Caso{"Total", "Eliminar", 1, 2},
          Caso{"ajuste", "Eliminar", 1, 2}, Caso{"Ajuste", "", 1, 0}}) {
        EXPECT_EQ(SignoSegunCorreccion(QString::fromUtf8(c.Envio), QString::fromUtf8(c.Correccion)), c.Signo)
            << c.Envio << "/" << c.Correccion;
        EXPECT_EQ(OperacionAjuste(QString::fromUtf8(c.Correccion)), c.Operacion) << c.Correccion;
    }
}

TEST(ReglasLibros, UpdateXmlSoloQuitaUnaDeclaracionDelanteDeLaRaiz)
{
    QTemporaryDir dir;
    struct Caso {
        QByteArray Entrada;
        QByteArray Salida;  // empty: untouched
    };
    const Caso casos[] = {
        // Our files: one declaration on its own line, the root at the start of the second.
        {"<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\r\n<LibroCompraVenta a=\"1\"><x/></LibroCompraVenta>\r\n",
         {}},
        // A declaration the signer left in front of the root goes; every line ends in CR LF.
        {"<?xml version=\"1.0\"?>\n<?xml version=\"1.0\"?><LibroCompraVenta a=\"1\">\n<x/></LibroCompraVenta>",
         "<?xml version=\"1.0\"?>\r\n<LibroCompraVenta a=\"1\">\r\n<x/></LibroCompraVenta>\r\n"},
        {"<?xml version=\"1.0\"?>\r\n <librocompraventa/>\r\n", "<?xml version=\"1.0\"?>\r\n\r\n"},
        // Other documents are never touched.
        {"<?xml version=\"1.0\"?>\r\n<?xml version=\"1.0\"?><LibroGuia/>\r\n", {}},
        {"<LibroCompraVenta/>", {}},
    };
    int n = 0;
    for (const Caso& c : casos) {
        // Each case writes a file of its own, so no case can read what an earlier one left behind.
        const QString archivo = dir.filePath(QStringLiteral("f%1.xml").arg(++n));
        QFile f(archivo);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(c.Entrada);
        // Closing flushes the bytes to disk; otherwise UpdateXml could read an incomplete file.
        f.close();
        // An empty Salida stands for two expectations: the function returns false, and the file
        // stays identical byte for byte, line endings included.
        EXPECT_EQ(UpdateXml(archivo), !c.Salida.isEmpty()) << n;
        EXPECT_EQ(libros::LeerBytes(archivo), c.Salida.isEmpty() ? c.Entrada : c.Salida) << n;
    }
    // A missing file raises an error rather than returning false, which would look the same as
    // having nothing to change.
    EXPECT_THROW(UpdateXml(dir.filePath(QStringLiteral("no-existe.xml"))), EInOutError);
}

TEST_F(GeneradoresVentas, LibroMensualDesdeTablas)
{
    // The rows cover one rule each: rounding and other taxes, the discounted net, a reference to
    // another document, and annulment. Three share type 30 so that its summary mixes them, and the
    // credit note must get a summary of its own.
    auto docs = TablaVentas({
        {.TComp = Ventas,
         .NComp = NComp(1501),
         .Tipo = 30,
         .Exento = 1000.4,
         .Neto = 10000.6,
         .Emision = EncodeDate(2021, 3, 2),
         .SucursSII = 81234567,
         .Cuit = QStringLiteral("0011111111-1"),
         .Razon = QStringLiteral("Comercial Núñez & Hijos")},
        // The discount on the net: IMPORTE_NETO; a service of kind 1 dated by its end.
        {.TComp = Ventas,
         .NComp = NComp(1502),
         .Tipo = 30,
         .Neto = 99,
         .TDtoComp = QStringLiteral("A"),
         .NetoDto = 5000,
         .Servicio = 1,
         .ServHasta = EncodeDate(2021, 2, 28),
         .Emision = EncodeDate(2021, 3, 3),
         .Cuit = QStringLiteral("22222222-2"),
         .Razon = QStringLiteral("Distribuidora Sur")},
        // A credit note of another period's invoice, out of term.
        {.TComp = QStringLiteral("N/C"),
         .NComp = NComp(88),
         .Tipo = 60,
         .Neto = 1000,
         .Emision = EncodeDate(2021, 3, 20),
         .Cuit = QStringLiteral("22222222-2"),
         .Razon = QStringLiteral("Distribuidora Sur"),
         .DteAnu = QStringLiteral("30"),
         .FolioAnu = NComp(1400),
         .TCompInV = QStringLiteral("CC"),
         .RebajaDeb = true},
        {.TComp = Ventas,
         .NComp = NComp(1503),
         .Tipo = 30,
         .Anulado = true,
         .Emision = EncodeDate(2021, 3, 21),
         .DteAnu = QStringLiteral("30"),
         .FolioAnu = NComp(1)},
    });
    auto imp = TablaImpVentas({
        {Ventas, NComp(1501), 30, QStringLiteral("27"), 10, 250},
        {Ventas, NComp(1501), 30, QStringLiteral("271"), 18, 100.4},
    });
    TFiltroVentas filtro;
    Mes(filtro, QStringLiteral("Mensual"), QStringLiteral("Total"));
    TGeneradorLibrosVtas g;
    Preparar(g, filtro, docs.get(), imp.get());
    g.GenerarCaratula();
    // The default steps fill the lines and the period summary. No segment is made, which the count
    // of zero further down confirms.
    Recorrer(g, *docs, imp.get(), Pasos{});

    const TDTELibroVenta_Caratula& c = *g.Libro()->Caratula();
    EXPECT_EQ(c.RutEmisorLibro, QStringLiteral("76543210-3"));
    EXPECT_EQ(c.RutEnvia, QStringLiteral("12345678-5"));
    EXPECT_EQ(c.PeriodoTributario, EncodeDate(2021, 3, 1));
    EXPECT_EQ(c.NroResol, 80);
    EXPECT_EQ(c.FchResol, EncodeDate(2014, 8, 22));
    EXPECT_EQ(c.TipoOperacion, QStringLiteral("VENTA"));
    EXPECT_EQ(c.TipoLibro, QStringLiteral("MENSUAL"));
    EXPECT_EQ(c.TipoEnvio, QStringLiteral("TOTAL"));
    EXPECT_EQ(c.NroSegmento, 0);
    EXPECT_EQ(c.FolioNotificacion, 0);

    ASSERT_EQ(g.Libro()->Detalle().Count(), 4);
    const TDTEIEV_Detalle& d1 = *g.Libro()->Detalle().Items(0);
    EXPECT_EQ(d1.TpoDoc, 30);
    EXPECT_EQ(d1.NroDoc, 1501);
    EXPECT_EQ(d1.MntExe, 1000);
    EXPECT_EQ(d1.MntNeto, 10001);
    EXPECT_EQ(d1.MntIVA, 1900);                 // 19 % of 10001 = 1900.19
    // The pieces are rounded before they are added: 1000 + 10001 + 1900 = 12901, then 250 and 100
    // of other taxes, 13251 in all. The tax entry itself keeps its 100.4.
    EXPECT_EQ(d1.MntTotal, 12901 + 250 + 100);  // with its other taxes
    EXPECT_EQ(d1.RutDoc, QStringLiteral("11111111-1"));
    EXPECT_EQ(d1.CdgSIISucur, 81234567);
    EXPECT_EQ(d1.FchDoc, EncodeDate(2021, 3, 2));
    EXPECT_EQ(d1.IndServicio, 0);
    ASSERT_EQ(d1.OtrosImp().Count(), 2);
    EXPECT_EQ(d1.OtrosImp().Items(1)->CodImp, 271);
    EXPECT_EQ(d1.OtrosImp().Items(1)->MntImp, 100.4);
    const TDTEIEV_Detalle& d2 = *g.Libro()->Detalle().Items(1);
    // With TDtoComp set to A the net comes from NetoDto, and the 99 in Neto is ignored.
    EXPECT_EQ(d2.MntNeto, 5000);
    EXPECT_EQ(d2.IndServicio, 1);
    EXPECT_EQ(d2.FchDoc, EncodeDate(2021, 2, 28));
    const TDTEIEV_Detalle& d3 = *g.Libro()->Detalle().Items(2);
    // Type and folio of the annulled document become the reference, A0000100001400 reading as
    // 1400. The annulled invoice below fills the same two fields and must still show no reference.
    EXPECT_EQ(d3.TpoDocRef, 30);
    EXPECT_EQ(d3.FolioDocRef, 1400);
    EXPECT_EQ(d3.IVAFueraPlazo, 0);  // REBAJA_DEB true
    const TDTEIEV_Detalle& d4 = *g.Libro()->Detalle().Items(3);
    EXPECT_EQ(d4.Anulado, QStringLiteral("A"));
    EXPECT_EQ(d4.TpoDocRef, 0);  // an invoice never refers
    EXPECT_EQ(d4.MntTotal, 0);   // an annulled document declares no amount
    EXPECT_TRUE(d4.RutDoc.isEmpty());

    const TDTEIEV_ResumenPeriodo& p30 = *g.Libro()->GetResumenPeriodoByTpoDoc(30);
    // The annulled invoice counts as a document and as annulled but adds no amount: the net is
    // 10001 + 5000 = 15001 from the other two.
    EXPECT_EQ(p30.TotDoc, 3);
    EXPECT_EQ(p30.TotAnulado, 1);
    EXPECT_EQ(p30.TotMntExe, 1000);
    EXPECT_EQ(p30.TotMntNeto, 15001);
    EXPECT_EQ(p30.TotMntIVA, 1900 + 950);
    ASSERT_EQ(p30.TotOtrosImp().Count(), 2);
    EXPECT_EQ(p30.TotOtrosImp().Items(1)->TotMntImp, 100.4);
    // Exempt, net, VAT and the other taxes rounded: 1000 + 15001 + 2850 + 250 + 100.
    EXPECT_EQ(p30.TotMntTotal, 19201);
    // The credit note's VAT, 19 % of 1000, is kept as a positive amount under its own type.
    EXPECT_EQ(g.Libro()->GetResumenPeriodoByTpoDoc(60)->TotMntIVA, 190);
    EXPECT_EQ(g.Libro()->ResumenSegmento().Count(), 0);

    const QString archivo = g.ObtenerArchivoXML(QStringLiteral("17"));
    EXPECT_EQ(archivo, CarpetaTemporalUsuario() + QStringLiteral("/MensualTotal202103.xml"));
    EXPECT_TRUE(archivo.startsWith(Temporal.Ruta()));
    const QByteArray xml = libros::LeerBytes(archivo);
    ASSERT_TRUE(xml.startsWith(DeclaracionLibro + "<LibroCompraVenta "));
    EXPECT_TRUE(xml.contains("ID=\"LV17\""));
    EsperarValidoYFirmado(archivo, QStringLiteral("LibroCV_v10.xsd"), QStringLiteral("EnvioLibro"));
    // A second opinion on the signature: the program's own verifier must accept the file that
    // xmlsec has already checked.
    TDTESign verificador;
    QString error;
    EXPECT_TRUE(verificador.Verify(archivo, QStringLiteral("LibroCompraVenta"), QString(), error))
        << error.toStdString();
    // Only the book is left in the folder: the signer's temporary sibling is gone.
    EXPECT_EQ(QDir(CarpetaTemporalUsuario()).entryList(QDir::Files),
              QStringList{QStringLiteral("MensualTotal202103.xml")});
}

TEST_F(GeneradoresVentas, AjusteAgregaYEliminaConSuSigno)
{
    // Document 10 is added and 11 removed. Neither sets a type, and both are expected under type
    // 33, the one the tax rows and the sent totals use.
    auto docs = TablaVentas({
        {.NComp = NComp(10),
         .Neto = 1000,
         .Correccion = QStringLiteral("Agregar"),
         .Emision = EncodeDate(2021, 3, 5),
         .Cuit = QStringLiteral("11111111-1"),
         .Razon = QStringLiteral("Uno")},
        {.NComp = NComp(11),
         .Exento = 50,
         .Neto = 2000,
         .Correccion = QStringLiteral("Eliminar"),
         .Emision = EncodeDate(2021, 3, 6),
         .Cuit = QStringLiteral("11111111-1"),
         .Razon = QStringLiteral("Uno")},
    });
    auto imp = TablaImpVentas({
        {Ventas, NComp(10), 33, QStringLiteral("27"), 10, 100},
        {Ventas, NComp(11), 33, QStringLiteral("27"), 10, 300},
    });
    // The books already sent: 7 documents of type 33, 2 of them annulled, with 500 of tax 27.
    auto enviados = Tabla({"T_DOC_DTE", "Cantidad", "ANULADO", "IMPORTE_EX", "IMPORTE_GR", "IMPORTE_IV", "IMPORTE"},
                          {{QStringLiteral("33"), 7.0, 2.0, 100.0, 50000.0, 9500.0, 60100.0}});
    auto impEnviados = TablaImpVentas({{QString(), QString(), 33, QStringLiteral("27"), 10, 500}});
    TFiltroVentas filtro;
    Mes(filtro, QStringLiteral("Especial"), QStringLiteral("Ajuste"));
    filtro.SetNroNotificacion(102006);
    TGeneradorLibrosVtas g;
    // The taxes of the books already sent are attached first, since AcumularPeriodo reads them
    // along with the sent totals. The documents' own taxes replace them before the walk.
    Preparar(g, filtro, docs.get(), impEnviados.get());
    g.GenerarCaratula();
    g.AcumularPeriodo(enviados.get());
    const TDTEIEV_ResumenPeriodo& p = *g.Libro()->GetResumenPeriodoByTpoDoc(33);
    EXPECT_EQ(p.TotDoc, 7);
    EXPECT_EQ(p.TotAnulado, 2);
    EXPECT_EQ(p.TotOtrosImp().Items(0)->TotMntImp, 500);
    // The figures agree with each other: 100 exempt + 50000 net + 9500 VAT + 500 of tax 27 =
    // 60100.
    EXPECT_EQ(p.TotMntTotal, 60100);

    g.SetImpuestos(imp.get());
    Recorrer(g, *docs, imp.get(), Pasos{true, true, true});
    EXPECT_EQ(g.Libro()->Detalle().Items(0)->Operacion, 1);
    EXPECT_EQ(g.Libro()->Detalle().Items(1)->Operacion, 2);
    const TDTEIEV_ResumenSegmento& s = *g.Libro()->GetResumenSegmentoByTpoDoc(33);
    // One document added and one removed leave a count of 0, yet the amounts do not cancel: net
    // 1000 - 2000, VAT 190 - 380 and tax 100 - 300. The segment total is -1440.
    EXPECT_EQ(s.TotDoc, 0);
    EXPECT_EQ(s.TotEmitidos, 0);
    EXPECT_EQ(s.TotMntExe, -50);
    EXPECT_EQ(s.TotMntNeto, -1000);
    EXPECT_EQ(s.TotMntIVA, 190 - 380);
    EXPECT_EQ(s.TotOtrosImp().Items(0)->TotMntImp, -200);
    EXPECT_EQ(s.TotMntTotal, -50 - 1000 - 190 - 200);
    // p still refers to the period summary taken before the walk. The segment's differences are
    // added to the sent totals, so tax 27 goes from 500 to 300 and the total from 60100 to 58660.
    EXPECT_EQ(p.TotDoc, 7);
    EXPECT_EQ(p.TotMntNeto, 50000 - 1000);
    EXPECT_EQ(p.TotMntIVA, 9500 - 190);
    EXPECT_EQ(p.TotOtrosImp().Items(0)->TotMntImp, 300);
    EXPECT_EQ(p.TotMntTotal, 60100 - 1440);

    const QString archivo = g.ObtenerArchivoXML(QStringLiteral("3"));
    EXPECT_TRUE(archivo.endsWith(QStringLiteral("/EspecialAjuste202103.xml")));
    const QByteArray xml = libros::LeerBytes(archivo);
    EXPECT_TRUE(xml.contains("<Operacion>2</Operacion>"));
    EXPECT_TRUE(xml.contains("<FolioNotificacion>102006</FolioNotificacion>"));
    EsperarValidoYFirmado(archivo, QStringLiteral("LibroCV_v10.xsd"), QStringLiteral("EnvioLibro"));
}

// The tax dataset holds the rows of every document; each line and summary takes only its own, also when the
// document before has none and the dataset stands on the next document's rows.
TEST_F(GeneradoresVentas, CadaDocumentoTomaSoloSusImpuestos)
{
    // Document 2 has no tax rows, and the credit note repeats the number of document 1 under
    // another type. Matching by number alone would give one of them the other's taxes.
    auto docs = TablaVentas({
        {.NComp = NComp(1), .Neto = 1000},
        {.NComp = NComp(2), .Neto = 1000},
        {.NComp = NComp(3), .Neto = 1000},
        {.TComp = QStringLiteral("N/C"), .NComp = NComp(1), .Tipo = 61, .Neto = 100},
    });
    auto imp = TablaImpVentas({
        {Ventas, NComp(1), 33, QStringLiteral("27"), 10, 100},
        {Ventas, NComp(1), 33, QStringLiteral("271"), 18, 50},
        {Ventas, NComp(3), 33, QStringLiteral("27"), 10, 30},
        {QStringLiteral("N/C"), NComp(1), 61, QStringLiteral("27"), 10, 7},
    });
    TFiltroVentas filtro;
    Mes(filtro, QStringLiteral("Especial"), QStringLiteral("Parcial"));
    TGeneradorLibrosVtas g;
    g.NroSegmento = 2;
    Preparar(g, filtro, docs.get(), imp.get());
    g.GenerarCaratula();
    EXPECT_EQ(g.Libro()->Caratula()->NroSegmento, 2);
    Recorrer(g, *docs, imp.get(), Pasos{true, true, true});

    struct Caso {
        int Linea;
        int Items;
        double Primero;
    };
    for (const Caso& c : {Caso{0, 2, 100}, Caso{1, 0, 0}, Caso{2, 1, 30}, Caso{3, 1, 7}}) {
        const TDTEIEV_Detalle& d = *g.Libro()->Detalle().Items(c.Linea);
        ASSERT_EQ(d.OtrosImp().Count(), c.Items) << c.Linea;
        // The amount is read just when an entry is expected, since an empty list has no first
        // item.
        if (c.Items) {
            EXPECT_EQ(d.OtrosImp().Items(0)->MntImp, c.Primero) << c.Linea;
        }
    }
    const TDTEIEV_ResumenSegmento& s = *g.Libro()->GetResumenSegmentoByTpoDoc(33);
    const TDTEIEV_ResumenPeriodo& p = *g.Libro()->GetResumenPeriodoByTpoDoc(33);
    // Tax 27 sums document 1 and document 3, 100 + 30. The 7 of the credit note stays under type
    // 61.
    EXPECT_EQ(s.GetTotOtrosImpByCodImp(27)->TotMntImp, 130);
    EXPECT_EQ(p.GetTotOtrosImpByCodImp(27)->TotMntImp, 130);
    EXPECT_EQ(s.GetTotOtrosImpByCodImp(271)->TotMntImp, 50);
    // Three nets of 1000, three VAT amounts of 190 and taxes of 100 + 50 + 30 give 3750.
    EXPECT_EQ(s.TotMntTotal, 3000 + 570 + 180);
    EXPECT_EQ(p.TotMntTotal, 3000 + 570 + 180);
    EXPECT_EQ(g.Libro()->GetResumenSegmentoByTpoDoc(61)->GetTotOtrosImpByCodImp(27)->TotMntImp, 7);
    EXPECT_EQ(g.Libro()->GetResumenPeriodoByTpoDoc(61)->GetTotOtrosImpByCodImp(27)->TotMntImp, 7);
}

// Two tax rows of one SII code and rate are one entry of the line with their sum, as the document declares them, and
// count in its total rounded once; a row of the code at another rate keeps an entry of its own (the book's entry
// carries a rate) and still counts in the total with the code's other rows.
TEST_F(GeneradoresVentas, FilasDeUnCodigoSeDeclaranComoElDocumento)
{
    auto docs = TablaVentas({{.NComp = NComp(1), .Neto = 1000}, {.NComp = NComp(2), .Neto = 1000}});
    // The amounts are picked so that the order of rounding shows: 57.4 + 42.4 = 99.8 rounds to
    // 100, while rounding each row first would give 57 + 42 = 99.
    auto imp = TablaImpVentas({
        {Ventas, NComp(1), 33, QStringLiteral("27"), 10, 57.4},
        {Ventas, NComp(1), 33, QStringLiteral("27"), 10, 42.4},
        {Ventas, NComp(2), 33, QStringLiteral("27"), 10, 57.4},
        {Ventas, NComp(2), 33, QStringLiteral("27"), 18, 42.4},
    });
    TFiltroVentas filtro;
    Mes(filtro, QStringLiteral("Especial"), QStringLiteral("Parcial"));
    TGeneradorLibrosVtas g;
    Preparar(g, filtro, docs.get(), imp.get());
    g.GenerarCaratula();
    Recorrer(g, *docs, imp.get(), Pasos{true, true, true});

    const TDTEIEV_Detalle& d1 = *g.Libro()->Detalle().Items(0);
    ASSERT_EQ(d1.OtrosImp().Count(), 1);
    EXPECT_EQ(d1.OtrosImp().Items(0)->CodImp, 27);
    EXPECT_EQ(d1.OtrosImp().Items(0)->TasaImp, 10);
    // Neither fraction has an exact binary form, so the sum is compared with a tolerance of a few
    // units in the last place.
    EXPECT_DOUBLE_EQ(d1.OtrosImp().Items(0)->MntImp, 99.8);
    EXPECT_EQ(d1.MntTotal, 1000 + 190 + 100);

    const TDTEIEV_Detalle& d2 = *g.Libro()->Detalle().Items(1);
    ASSERT_EQ(d2.OtrosImp().Count(), 2);
    EXPECT_EQ(d2.OtrosImp().Items(1)->TasaImp, 18);
    // Two entries, because the rates 10 and 18 differ, but the same total as document 1: rounding
    // goes by tax code, not by entry.
    EXPECT_EQ(d2.MntTotal, 1000 + 190 + 100);

    const TDTEIEV_ResumenSegmento& s = *g.Libro()->GetResumenSegmentoByTpoDoc(33);
    const TDTEIEV_ResumenPeriodo& p = *g.Libro()->GetResumenPeriodoByTpoDoc(33);
    // Both summaries must agree with the lines, 1290 for each document. A difference of 1 or 2
    // here would point to rounding by row.
    EXPECT_EQ(s.TotMntTotal, 2 * (1000 + 190 + 100));
    EXPECT_EQ(p.TotMntTotal, 2 * (1000 + 190 + 100));
}

TEST_F(GeneradoresVentas, AlicuotaSinCodigoEsUnError)
{
    auto docs = TablaVentas({{.NComp = NComp(1), .Neto = 1000}});
    // The code is a blank rather than an empty text, so the check has to trim before it decides
    // that a code is missing.
    auto imp = TablaImpVentas({{Ventas, NComp(1), 33, QStringLiteral(" "), 10, 100}});
    TFiltroVentas filtro;
    Mes(filtro, QStringLiteral("Mensual"), QStringLiteral("Total"));
    TGeneradorLibrosVtas g;
    Preparar(g, filtro, docs.get(), imp.get());
    try {
        g.AcumularPeriodo();
        // Reached just when no exception came; without it a generator that accepts the row would
        // pass the test unnoticed.
        FAIL() << "sin error";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Existen alícuotas sin código SII asociado."));
    }
    auto enviados = Tabla({"T_DOC_DTE", "Cantidad", "ANULADO", "IMPORTE_EX", "IMPORTE_GR", "IMPORTE_IV", "IMPORTE"},
                          {{QStringLiteral("33"), 1.0, 0.0, 0.0, 1000.0, 190.0, 1290.0}});
    // The same tax row is still attached, so the path that loads totals already sent must refuse
    // it too.
    EXPECT_THROW(g.AcumularPeriodo(enviados.get()), Exception);
}

TEST_F(GeneradoresVentas, NotasDeCreditoYIvaFueraDePlazo)
{
    // The five amounts are the expected period VAT, out-of-term VAT, net and total, and the
    // out-of-term VAT of the line. Each row starts from a net of 1000, whose VAT at 19 % is 190.
    struct Caso {
        int Tipo;
        bool RebajaDeb;
        const char* TCompInV;
        double IVA, FueraPlazo, Neto, Total, IVADetalle;
    };
    // For an invoice out of term the 190 is counted in the net and again as VAT: 1190 + 190 =
    // 1380. For a credit note the period VAT is 0, so the total stays at 1190. A true RebajaDeb in
    // the last row switches the rule off.
    const Caso casos[] = {
        // A credit note declares its VAT as any document does, whether it lowers a debit or not.
        {61, false, "", 190, 0, 1000, 1190, 0},
        {60, false, "", 190, 0, 1000, 1190, 0},
        {61, true, "", 190, 0, 1000, 1190, 0},
        // Out of term: the VAT goes to its own total and into the net as well (a credit note's instead of the
        // period's VAT).
        {61, false, "CC", 0, 190, 1190, 1190, 190},
        {33, false, "CC", 190, 190, 1190, 1380, 190},
        {33, true, "CC", 190, 0, 1000, 1190, 0},
    };
    for (const Caso& c : casos) {
        auto docs = TablaVentas({{.NComp = NComp(5),
                                  .Tipo = c.Tipo,
                                  .Neto = 1000,
                                  .TCompInV = QString::fromUtf8(c.TCompInV),
                                  .RebajaDeb = c.RebajaDeb}});
        TFiltroVentas filtro;
        Mes(filtro, QStringLiteral("Mensual"), QStringLiteral("Total"));
        // A new generator for each case, so that the totals start at zero.
        TGeneradorLibrosVtas g;
        Preparar(g, filtro, docs.get());
        // With a single row there is no need to walk: both calls work on the row where the dataset
        // stands.
        g.GenerarDetalle();
        g.AcumularPeriodo();
        const TDTEIEV_ResumenPeriodo& p = *g.Libro()->GetResumenPeriodoByTpoDoc(c.Tipo);
        const auto msg = QStringLiteral("%1 %2 %3").arg(c.Tipo).arg(c.RebajaDeb).arg(c.TCompInV).toStdString();
        EXPECT_EQ(p.TotMntIVA, c.IVA) << msg;
        EXPECT_EQ(p.TotIVAFueraPlazo, c.FueraPlazo) << msg;
        EXPECT_EQ(p.TotMntNeto, c.Neto) << msg;
        EXPECT_EQ(p.TotMntTotal, c.Total) << msg;
        EXPECT_EQ(g.Libro()->Detalle().Items(0)->IVAFueraPlazo, c.IVADetalle) << msg;
    }
}

TEST_F(GeneradoresVentas, ConsolidadoTomaLaSucursal)
{
    auto docs = TablaVentas({{.NComp = NComp(5), .Neto = 1000, .SucursSII = 81234567, .NroSucurs = 3}});
    TFiltroVentas filtro;
    Mes(filtro, QStringLiteral("Mensual"), QStringLiteral("Total"));
    filtro.SetEsLibroConsolidado(true);
    // A tax dataset not opened reads as no tax rows.
    auto cerrada = TablaImpVentas({{Ventas, NComp(5), 33, QStringLiteral("27"), 10, 100}});
    cerrada->Close();
    TGeneradorLibrosVtas g;
    Preparar(g, filtro, docs.get(), cerrada.get());
    g.GenerarDetalle();
    g.AcumularPeriodo();
    // In a consolidated book the branch number 3 takes the place of the SII branch code 81234567,
    // which the monthly test expects to find in this field.
    EXPECT_EQ(g.Libro()->Detalle().Items(0)->CdgSIISucur, 3);
    EXPECT_EQ(g.Libro()->Detalle().Items(0)->OtrosImp().Count(), 0);
}

TEST_F(GeneradoresVentas, DeclaracionJuradaSinFirmaEnSuCarpeta)
{
    auto docs = TablaVentas({{.NComp = NComp(5),
                              .Neto = 1000,
                              .Emision = EncodeDate(2021, 3, 4),
                              .Cuit = QStringLiteral("11111111-1"),
                              .Razon = QStringLiteral("Uno")}});
    TFiltroDJ3328 filtro;
    filtro.ValoresDefecto();
    filtro.SetTipoLibro(QStringLiteral("Especial"));
    filtro.SetTipoEnvio(QStringLiteral("Total"));
    filtro.SetFechaDesde(EncodeDate(2021, 3, 1));
    // This folder ends in a slash, and the expected path has just one between folder and name. The
    // purchase counterpart gives its folder without a slash, so both forms have to work.
    filtro.Directorio = Temporal.Ruta() + QStringLiteral("/dj/2021/marzo/");
    TGeneradorLibrosVtasDJ3328 g;
    Preparar(g, filtro, docs.get());
    g.GenerarCaratula();
    Recorrer(g, *docs, nullptr, Pasos{});
    const TDTELibroVenta_Caratula& c = *g.Libro()->Caratula();
    // The sender is the issuer itself here, while the monthly book of the same fixture names
    // 12345678-5. The test sets neither the resolution nor the notification number.
    EXPECT_EQ(c.RutEnvia, QStringLiteral("76543210-3"));
    EXPECT_EQ(c.NroResol, 102006);
    EXPECT_EQ(c.FolioNotificacion, 102006);
    EXPECT_EQ(c.FchResol, EncodeDate(2006, 1, 20));

    const QString archivo = g.ObtenerArchivoXML(QStringLiteral("9"));
    EXPECT_EQ(archivo, Temporal.Ruta() + QStringLiteral("/dj/2021/marzo/76543210-3_EspecialTotal202103VENTAS.xml"));
    const QByteArray xml = libros::LeerBytes(archivo);
    EXPECT_FALSE(xml.contains("Signature"));
    EXPECT_EQ(pruebas::ErroresEsquema(xml, QStringLiteral("LibroCVS_v10.xsd")), QString());

    // A filter of another class is refused before anything is written.
    TFiltroVentas otro;
    // Filtro accepts a filter of any derived class, so the mismatch cannot be caught at compile
    // time and has to show when the header is made.
    g.Filtro = &otro;
    EXPECT_THROW(g.GenerarCaratula(), EInvalidOperation);
}

TEST_F(GeneradoresVentas, LibroDeBoletasFirmadoEnElEspacioDTE)
{
    // The two receipts differ in service kind, 1 and 4, and both carry a ticket count, so the rule
    // that depends on the kind shows in the lines.
    auto docs = TablaVentas({
        {.TComp = QStringLiteral("BOL"),
         .NComp = NComp(101),
         .Tipo = 39,
         .Neto = 1000,
         .Servicio = 1,
         .ServHasta = EncodeDate(2021, 2, 28),
         .Emision = EncodeDate(2021, 3, 3),
         .SucursSII = 81234567,
         .CodClient = QStringLiteral("C001"),
         .Tickets = 9},
        {.TComp = QStringLiteral("BOL"),
         .NComp = NComp(102),
         .Tipo = 39,
         .Neto = 5000,
         .Servicio = 4,
         .Emision = EncodeDate(2021, 3, 12),
         .Cuit = QStringLiteral("66666666-6"),
         .CodClient = QStringLiteral("C002"),
         .Tickets = 13},
    });
    auto imp = TablaImpVentas({{QStringLiteral("BOL"), NComp(102), 39, QStringLiteral("27"), 10, 500}});
    TFiltroLibroBoletas filtro;
    Mes(filtro, QStringLiteral("Especial"), QStringLiteral("Total"));
    // The receipt resolution comes from the filter in this book: the header must show 45 and 1
    // February 2019, where the monthly sales book shows 80.
    filtro.FechaResolucion = EncodeDate(2019, 2, 1);
    filtro.ResolucionSIIBoletas = 45;
    filtro.SetNroNotificacion(555);
    TGeneradorLibrosBoletasElectronicas g;
    Preparar(g, filtro, docs.get(), imp.get());
    g.GenerarCaratula();
    Recorrer(g, *docs, imp.get(), Pasos{});

    const TDTELibroVenta_Caratula& c = *g.Libro()->Caratula();
    EXPECT_EQ(c.TipoLibro, QStringLiteral("ESPECIAL"));
    EXPECT_EQ(c.NroResol, 45);
    EXPECT_EQ(c.FchResol, EncodeDate(2019, 2, 1));
    const TDTEIEV_Detalle& d1 = *g.Libro()->Detalle().Items(0);
    const TDTEIEV_Detalle& d2 = *g.Libro()->Detalle().Items(1);
    EXPECT_EQ(d1.FchDoc, EncodeDate(2021, 3, 3));  // the issue date, also for a service of kind 1
    EXPECT_EQ(d1.CodIntCli, QStringLiteral("C001"));
    EXPECT_EQ(d1.TotTicketBoleta, 0);  // tickets only for kind 4
    EXPECT_EQ(d2.TotTicketBoleta, 13);
    // A receipt line is checked for its other taxes as one amount, here the 500 of document 102.
    EXPECT_EQ(d2.ImporteOtrosImp, 500);

    const QString archivo = g.ObtenerArchivoXML(QStringLiteral("5"));
    EXPECT_TRUE(archivo.endsWith(QStringLiteral("/EspecialTotal202103.xml")));
    const QByteArray xml = libros::LeerBytes(archivo);
    ASSERT_TRUE(xml.startsWith(DeclaracionLibro + "<LibroBoleta "));
    EXPECT_TRUE(xml.contains("<Signature xmlns=\"http://www.sii.cl/SiiDte\">"));
    EXPECT_TRUE(xml.contains("<CodIntCli>C002</CodIntCli>"));
    EXPECT_EQ(pruebas::ErroresEsquema(xml, QStringLiteral("LibroBOLETA_v10.xsd")), QString());
    TDTESign verificador;
    QString error;
    EXPECT_TRUE(verificador.Verify(archivo, QStringLiteral("LibroBoleta"), QString(), error)) << error.toStdString();
    QProcess p;
    // Error output is joined to normal output, so the message printed when the check fails also
    // holds the script's own errors.
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral(OVLN_VERIFICAR_FIRMA), archivo,
                                                 QStringLiteral(OVLN_FIXTURES_DIR "/cert/firmante.cert.der")});
    // The script gets at most a minute. An assertion is used because the exit code means nothing
    // while the process has not finished.
    ASSERT_TRUE(p.waitForFinished(60000));
    EXPECT_EQ(p.exitCode(), 0) << p.readAll().toStdString();

    // Without the customer-code column the line has none; the other generators still sign in the XML Signature
    // namespace (the switch is this signer's only).
    auto sinCodigo =
        TablaVentas({{.TComp = QStringLiteral("BOL"), .NComp = NComp(103), .Tipo = 39, .Neto = 10}}, false);
    g.SetCompAGenerar(sinCodigo.get());
    g.GenerarDetalle();
    EXPECT_TRUE(g.Libro()->GetUltimoDetalle()->CodIntCli.isEmpty());
    TFiltroVentas mensual;
    Mes(mensual, QStringLiteral("Mensual"), QStringLiteral("Total"));
    // Run after the receipt book in the same process, so a namespace setting shared between
    // signers would show up here.
    TGeneradorLibrosVtas ventas;
    Preparar(ventas, mensual, docs.get());
    ventas.GenerarCaratula();
    ventas.AcumularPeriodo();
    EXPECT_TRUE(libros::LeerBytes(ventas.ObtenerArchivoXML(QStringLiteral("6")))
                    .contains("<Signature xmlns=\"http://www.w3.org/2000/09/xmldsig#\">"));
}

// What each kind of document declares: a receipt's total holds its VAT, the others' VAT is the rate on their net, an
// annulled one declares nothing.
TEST(ImportesDeclarados, CadaDocumentoComoLoDeclaraSuDTE)
{
    // Otros and Total feed different kinds: a receipt starts from Total, the others from Neto,
    // Tasa and Otros. An empty Esperado means all five amounts are zero.
    struct Caso {
        const char* Que;
        qint32 Tipo;
        bool Anulado;
        double Exento, Neto, Tasa, Otros, Total;
        TImportesDeclarados Esperado;
    };
    // First receipt: 9980 / 1.19 = 8386.55, so the net is 8387 and the VAT is the rest, 1593. With
    // an exempt part that is taken off first: 2190 - 1000 = 1190, which splits into 1000 and 190.
    // The credit note has the same figures as the first receipt but works from its net: 19 % of
    // 8387 rounds to 1594, so its total is 9981, not the 9980 passed in.
    const Caso casos[] = {
        // Its net recomputed at 19 % would give 1594 of VAT: the receipt's total says 1593.
        {"receipt", 39, false, 0, 8386.55, 19, 0, 9980, {0, 8387, 1593, 0, 9980}},
        {"receipt in another currency, in pesos", 39, false, 0, 7980, 19, 0, 9500, {0, 7983, 1517, 0, 9500}},
        {"receipt with an exempt line", 39, false, 1000, 0, 19, 0, 2190, {1000, 1000, 190, 0, 2190}},
        {"exempt receipt", 41, false, 12900, 0, 0, 0, 12900, {12900, 0, 0, 0, 12900}},
        {"annulled receipt", 39, true, 0, 5034, 19, 0, 5990, {}},
        {"invoice with an additional tax", 30, false, 0, 20000, 19, 2200, 0, {0, 20000, 3800, 2200, 26000}},
        {"credit note", 61, false, 0, 8386.55, 19, 0, 9980, {0, 8387, 1594, 0, 9981}},
        {"annulled invoice", 30, true, 0, 10000, 19, 0, 11900, {}},
    };
    for (const Caso& c : casos) {
        const TImportesDeclarados d = ImportesDeclarados(c.Tipo, c.Anulado, c.Exento, c.Neto, c.Tasa, c.Otros, c.Total);
        EXPECT_EQ(d.Exento, c.Esperado.Exento) << c.Que;
        EXPECT_EQ(d.Neto, c.Esperado.Neto) << c.Que;
        EXPECT_EQ(d.IVA, c.Esperado.IVA) << c.Que;
        EXPECT_EQ(d.Otros, c.Esperado.Otros) << c.Que;
        EXPECT_EQ(d.Total, c.Esperado.Total) << c.Que;
    }
}

TEST_F(GeneradoresVentas, ReporteDeConsumoDeFolios)
{
    auto docs = TablaVentas({
        {.TComp = QStringLiteral("BOL"),
         .NComp = QStringLiteral("B0000100000007"),
         .Tipo = 39,
         .Exento = 10.4,
         .Neto = 1000.4,
         .Total = 1201},
        {.TComp = QStringLiteral("BOL"),
         .NComp = QStringLiteral("B0000100000008"),
         .Tipo = 39,
         .Neto = 2000,
         .Anulado = true,
         .Total = 2380},
        // A credit note: its amounts count as positive.
        {.TComp = QStringLiteral("N/C"),
         .NComp = QStringLiteral("B0000100000003"),
         .Tipo = 61,
         .Exento = -100,
         .Neto = -1000,
         .Total = -1290},
    });
    TFiltroReporteBoletas filtro;
    filtro.SetTipoLibro(QStringLiteral("Reporte_Consumo_Folios"));
    filtro.SetFechaDesde(EncodeDate(2021, 1, 5));
    filtro.Secuencia = 2;
    filtro.PathToSave = Temporal.Ruta() + QStringLiteral("/reportes");
    TGeneradorReporteConsumoFolios g;
    Preparar(g, filtro, docs.get());
    g.GenerarCaratula();
    // The report needs the lines and the segment summaries; the period step is off.
    Recorrer(g, *docs, nullptr, Pasos{true, true, false});

    const TDTEReporteConsumoFolios_Caratula& c = *g.Reporte()->Caratula();
    EXPECT_EQ(c.RutEmisorLibro, QStringLiteral("76543210-3"));
    // The filter gives no resolution in this part of the test, so these two values come from the
    // issuer's data. The centralised report at the end replaces them.
    EXPECT_EQ(c.FchResol, EncodeDate(2019, 2, 1));
    EXPECT_EQ(c.NroResol, 45);
    EXPECT_EQ(c.FechaInicioResumen, EncodeDate(2021, 1, 5));
    EXPECT_EQ(c.SecuenciaEnvio, 2);
    // The rows bring just two types, yet three summaries exist: the header makes them beforehand,
    // so a type without movement is still reported.
    ASSERT_EQ(g.Reporte()->ResumenSegmento().Count(), 3);
    const TDTEIEV_ResumenSegmento& s39 = *g.Reporte()->GetResumenSegmentoByTpoDoc(39);
    EXPECT_EQ(s39.TotDoc, 2);
    EXPECT_EQ(s39.TotAnulado, 1);
    EXPECT_EQ(s39.TotEmitidos, 1);
    // The receipt's total holds its VAT: 1201 less 10 exempt is 1001 net and 190 VAT; the annulled one adds no amount.
    EXPECT_EQ(s39.TotMntExe, 10);
    // 1201 - 10 = 1191, and 1191 / 1.19 = 1000.84 rounds to 1001. The row's own net of 1000.4
    // would have given 1000, so the total is what counts for a receipt.
    EXPECT_EQ(s39.TotMntNeto, 1001);
    EXPECT_EQ(s39.TotMntIVA, 190);
    EXPECT_EQ(s39.TotMntTotal, 1201);
    const TDTEIEV_ResumenSegmento& s61 = *g.Reporte()->GetResumenSegmentoByTpoDoc(61);
    EXPECT_EQ(s61.TotMntExe, 100);
    EXPECT_EQ(s61.TotMntNeto, 1000);
    EXPECT_EQ(s61.TotMntIVA, 190);
    EXPECT_EQ(s61.TotMntTotal, 1290);
    EXPECT_EQ(g.Reporte()->Detalle().Items(0)->NroDoc, 7);
    EXPECT_TRUE(g.Reporte()->Detalle().Items(1)->EstaAnulado);
    EXPECT_EQ(g.Libro()->Detalle().Count(), 0);  // the inherited sales book stays empty

    const QString archivo = g.ObtenerArchivoXML(QStringLiteral("4"));
    // The name is made of issuer, report type, day and sequence number. The argument 4 does not
    // appear in it but in the ID inside the file.
    EXPECT_EQ(archivo, filtro.PathToSave + QStringLiteral("/76543210-3_Reporte_Consumo_Folios_05-01-2021_2.xml"));
    EsperarValidoYFirmado(archivo, QStringLiteral("ConsumoFolio_v10.xsd"), QStringLiteral("DocumentoConsumoFolios"));
    EXPECT_TRUE(libros::LeerBytes(archivo).contains("ID=\"RCOF4\""));
    // A file of that name already there (another run's) is neither replaced nor taken as this one's.
    const QByteArray primero = libros::LeerBytes(archivo);
    // The second export is of the same day and sequence, so its name would collide with the first;
    // it gets the suffix -2.
    EXPECT_EQ(g.ObtenerArchivoXML(QStringLiteral("5")),
              filtro.PathToSave + QStringLiteral("/76543210-3_Reporte_Consumo_Folios_05-01-2021_2-2.xml"));
    EXPECT_EQ(libros::LeerBytes(archivo), primero);

    // The next day starts from zero summaries and no lines; a type without summary is an error.
    g.LiberarDetalles();
    g.GenerarCaratula();
    EXPECT_EQ(g.Reporte()->Detalle().Count(), 0);
    EXPECT_EQ(g.Reporte()->GetResumenSegmentoByTpoDoc(39)->TotDoc, 0);
    // Type 33 is not among the summaries the header prepares. Accumulating it must fail rather
    // than create a summary on the fly.
    auto factura = TablaVentas({{.NComp = NComp(1), .Tipo = 33, .Neto = 1}});
    g.SetCompAGenerar(factura.get());
    try {
        g.AcumularSegmento();
        FAIL() << "sin error";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Error, falta crear el segmento"));
    }

    // The head office's report carries the branch company's values.
    filtro.EsReporteCentralizado = true;
    filtro.Rut = QStringLiteral("0077777777-7");
    filtro.SetFechaInclusionBoleta(EncodeDate(2020, 6, 1));
    filtro.SetNroResolucionBoleta(12);
    g.GenerarCaratula();
    // c was taken before the first export, so reading it here relies on GenerarCaratula refilling
    // the same header object instead of replacing it. The RUT also loses its leading zeros.
    EXPECT_EQ(c.RutEmisorLibro, QStringLiteral("77777777-7"));
    EXPECT_EQ(c.FchResol, EncodeDate(2020, 6, 1));
    EXPECT_EQ(c.NroResol, 12);
}

TEST_F(GeneradoresVentas, ResumenDeVentasDiarias)
{
    auto docs = TablaVentas({
        {.TComp = QStringLiteral("BOL"),
         .NComp = QStringLiteral("B0000100000007"),
         .Tipo = 39,
         .Neto = 1000,
         .Tasa = 19},
        {.TComp = QStringLiteral("BOL"),
         .NComp = QStringLiteral("B0000100000009"),
         .Tipo = 41,
         .Exento = 500,
         .Tasa = 0},
    });
    TFiltroReporteBoletas filtro;
    filtro.SetTipoLibro(QStringLiteral("Resumen_Ventas_Diarias"));
    filtro.SetFechaDesde(EncodeDate(2021, 1, 5));
    filtro.Secuencia = 2;
    filtro.PathToSave = Temporal.Ruta() + QStringLiteral("/resumenes");
    TGeneradorResumenVentasDiarias g;
    Preparar(g, filtro, docs.get());
    g.GenerarCaratula();
    Recorrer(g, *docs, nullptr, Pasos{true, true, false});
    // This report prepares summaries for types 39 and 41, and a credit note has none: looking up
    // 61 gives null instead of an error.
    ASSERT_EQ(g.Reporte()->ResumenSegmento().Count(), 2);
    // The rate in each summary comes from its row: 19 for the taxed receipt, 0 for the exempt one.
    EXPECT_EQ(g.Reporte()->GetResumenSegmentoByTpoDoc(39)->TasaIva, 19);
    EXPECT_EQ(g.Reporte()->GetResumenSegmentoByTpoDoc(41)->TasaIva, 0);
    EXPECT_EQ(g.Reporte()->GetResumenSegmentoByTpoDoc(61), nullptr);

    const QString archivo = g.ObtenerArchivoXML(QStringLiteral("8"));
    // The date is written as 20210105, unlike the 05-01-2021 of the folio report, although both
    // files follow the same schema.
    EXPECT_EQ(archivo, filtro.PathToSave + QStringLiteral("/76543210-3_Resumen_Ventas_Diarias_20210105_2.xml"));
    EXPECT_TRUE(libros::LeerBytes(archivo).contains("<TasaIVA>19</TasaIVA>"));
    EsperarValidoYFirmado(archivo, QStringLiteral("ConsumoFolio_v10.xsd"), QStringLiteral("DocumentoConsumoFolios"));
}

TEST_F(GeneradoresVentas, ElTextoDelFirmanteQueRehusaLlegaAlLlamador)
{
    // A certificate whose password does not open it.
    class ClaveErronea : public IConsultaCertificados {
    public:
        // The certificate bytes are those of the test certificate and the dates span 2020 to 2099,
        // so the password is what makes signing fail.
        std::optional<TFilaCertificado> PrimeraFila(const QString&) override
        {
            TFilaCertificado f;
            f.cuit_envio = QStringLiteral("12345678-5");
            f.clave = StrToHex(QStringLiteral("otra-clave"));
            f.certif = libros::LeerBytes(pruebas::CertificadoPrueba());
            f.fecha_des = EncodeDate(2020, 1, 1);
            f.fecha_has = EncodeDate(2099, 1, 1);
            return f;
        }
    } consulta;
    TCertificadoActivo certificado(consulta, QStringLiteral("ANA"), true, false);
    auto docs = TablaVentas({{.NComp = NComp(1), .Neto = 1000}});
    TFiltroVentas filtro;
    Mes(filtro, QStringLiteral("Mensual"), QStringLiteral("Total"));
    TGeneradorLibrosVtas g;
    Preparar(g, filtro, docs.get());
    // Set after Preparar, which would otherwise put the fixture's working certificate back.
    g.CertificadoActivo = &certificado;
    g.GenerarCaratula();
    g.AcumularPeriodo();

    // What the same signer answers on any document.
    const QString entrada = Temporal.Ruta() + QStringLiteral("/x.xml");
    QFile f(entrada);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("<LibroCompraVenta><EnvioLibro ID=\"x\"/></LibroCompraVenta>");
    f.close();
    QString esperado;
    ASSERT_FALSE(
        g.ObtenerDTESign()->Sign(entrada, entrada + QStringLiteral(".out"), QStringLiteral("EnvioLibro"), esperado));
    // An empty text on both sides would make the final comparison pass without proving that a
    // reason is passed on.
    ASSERT_FALSE(esperado.isEmpty());
    try {
        g.ObtenerArchivoXML(QStringLiteral("1"));
        FAIL() << "sin error";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), esperado);
    }
}

TEST(ColumnasLibro, PorNombreTambienSiLasColumnasCambian)
{
    auto t = Tabla({"A", "B"}, {{QStringLiteral("a1"), QStringLiteral("b1")}});
    TColumnasLibro c;
    // The dataset is attached once. Everything after the reopening goes through the same object
    // without attaching it again.
    c.SetDataSet(t.get());
    EXPECT_EQ(c.Texto(QStringLiteral("B")), QStringLiteral("b1"));
    EXPECT_EQ(c.Texto(QString::fromUtf8("b")), QStringLiteral("b1"));  // without regard to case, from any text
    EXPECT_TRUE(c.Existe(QStringLiteral("a")));
    EXPECT_FALSE(c.Existe(QStringLiteral("C")));
    try {
        c.Texto(QStringLiteral("C"));
        FAIL() << "sin error";
    } catch (const EDatabaseError& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Campo 'C' no encontrado."));
    }

    // The same dataset opened again with its columns in another order: each name still finds its own column.
    t->Close();
    // Removing the fields and adding B before A swaps their positions. A field or index remembered
    // from the first opening would now return the wrong column or point to a destroyed field.
    t->DestroyFields();
    t->AddField<TStringField>(QStringLiteral("B"), 10);
    t->AddField<TStringField>(QStringLiteral("A"), 10);
    t->Open();
    t->Append();
    t->FieldByName(QStringLiteral("A"))->SetAsString(QStringLiteral("a2"));
    t->FieldByName(QStringLiteral("B"))->SetAsString(QStringLiteral("b2"));
    t->Post();
    EXPECT_EQ(c.Texto(QStringLiteral("B")), QStringLiteral("b2"));
    EXPECT_EQ(c.Texto(QStringLiteral("A")), QStringLiteral("a2"));
}
