// The purchase book generators from memory tables: VAT classes, fixed assets, retained VAT, the proportionality
// credit, adjustments, the tax rows of each document, and the signed book and the unsigned sworn statement.

#include "books/uGeneradorLibrosCompras.h"

#include "GeneradoresPrueba.h"
#include "LibrosPrueba.h"
#include "../dte/ValidacionXml_support.h"

#include "foundation/uCarpetaTemporal.h"
#include "platform/dataset/DataSet.h"

#include <gtest/gtest.h>

using namespace generadores;

namespace {

// Checks the purchase book and its sworn-statement variant from documents and tax rows held in
// memory. Compra builds a plain document, each test alters the fields it is about, and Preparar
// joins generator, filter and datasets before the header is made and the rows are walked.
// Documents and tax rows meet through the inner type and internal number, so the same helper
// writes both sides. The adjustment test loads the totals already sent first, with their own tax
// rows, and then swaps in the taxes of the new documents.
const QString Fac = QStringLiteral("FAC");

QString NInterno(int n) { return QStringLiteral("%1").arg(n, 8, 10, QLatin1Char('0')); }
// Purchase numbers have ten digits after the prefix, where the internal number is eight digits
// alone. NCompra(1) is A0000000000001 and its line must read 1.
QString NCompra(int n) { return QStringLiteral("A000%1").arg(n, 10, 10, QLatin1Char('0')); }

class GeneradoresCompras : public ::testing::Test {
protected:
    TemporalPropio Temporal;
    CertificadoDePrueba Certificado;

    // The generator is handed the addresses of the filter and the datasets, so the caller must
    // keep them alive until the last call on it. A null tax dataset is accepted, as the sworn
    // statement uses one.
    void Preparar(TGeneradorLibrosCompras& g, TFiltroCompras& f, TDataSet* docs, TDataSet* imp)
    {
        // A book type or shipment type chosen by the test before this call is kept; only an empty
        // one falls back to Mensual or Total.
        f.SetTipoLibro(f.TipoLibro().isEmpty() ? QStringLiteral("Mensual") : f.TipoLibro());
        f.SetTipoEnvio(f.TipoEnvio().isEmpty() ? QStringLiteral("Total") : f.TipoEnvio());
        f.SetFechaDesde(EncodeDate(2021, 3, 9));
        f.SetFechaHasta(EncodeDate(2021, 3, 9));
        g.CertificadoActivo = &Certificado.Certificado();
        g.DatosEmisor = Emisor();
        g.Filtro = &f;
        g.SetCompAGenerar(docs);
        g.SetImpuestos(imp);
    }
};

DocCompra Compra(int n, const QString& Clase, double Neto, double Iva, double Total)
{
    DocCompra d;
    d.NCompInC = NInterno(n);
    d.NComp = NCompra(n);
    d.IvaChile = Clase;
    d.Neto = Neto;
    d.Iva = Iva;
    d.Total = Total;
    d.NIntMes = n;
    // The remainder keeps the day between 1 and 28, a valid March date for any non-negative n:
    // document 7 falls on the 8th.
    d.FechaCont = EncodeDate(2021, 3, 1 + n % 28);
    d.Cuit = QStringLiteral("0011111111-1");
    d.Razon = QStringLiteral("Proveedor %1").arg(n);
    return d;
}

}  // namespace

TEST(ReglasCompras, CodigosNoRecuperablesYDeOtrosImpuestos)
{
    // Codes 1, 3 and 4 map to their own constants, while 7 and 0 show that a value outside the
    // known ones falls to civnr9. The first entry names std::pair to fix the element type of the
    // list, so the others can be bare braces.
    for (const auto& [valor, codigo] : {std::pair{1, civnr1}, {3, civnr3}, {4, civnr4}, {7, civnr9}, {0, civnr9}})
        EXPECT_EQ(CodigoIVANoRecuperable(valor), codigo) << valor;
    // Blanks around the digits are dropped, but an empty text, letters or a decimal comma give -1.
    // The book test relies on this to pass over a tax row coded X1.
    for (const auto& [texto, codigo] : {std::pair{" 27 ", 27}, {"15", 15}, {"", -1}, {"IVA", -1}, {"2,5", -1}})
        EXPECT_EQ(CodigoOtroImpuesto(QString::fromUtf8(texto)), codigo) << texto;
}

TEST_F(GeneradoresCompras, LibroDeComprasPorClaseDeIva)
{
    // The class letter decides where the VAT goes: D is recoverable, G is non-recoverable under
    // civnr4, S takes its code from CodNoRecup, and C is common use. All the documents share type
    // 30, so one summary has to keep the classes apart.
    std::vector<DocCompra> docs = {
        Compra(1, QStringLiteral("D"), 1000.4, 190.1, 1190),
        Compra(2, QStringLiteral("G"), 2000, 380, 2380),
        Compra(3, QStringLiteral("S"), 3000, 570, 3570),
        Compra(4, QStringLiteral("S"), 1000, 190, 1190),
        Compra(5, QStringLiteral("C"), 5000, 1000, 6000),
        // A fixed asset: "FP" with a lower-case m among blanks.
        Compra(6, QStringLiteral("D"), 10000, 1900, 11900),
        // Another type marked "S" is not a fixed asset; it carries retained VAT (15) and a tax 27.
        Compra(7, QStringLiteral("D"), 20000, 3800, 26300),
    };
    docs[2].CodNoRecup = 7;
    docs[3].CodNoRecup = 3;
    docs[5].TCompInC = QStringLiteral("FP");
    docs[5].ActivoFijo = QStringLiteral(" m ");
    docs[5].AfectoAf = 8000.4;
    docs[5].IvaAf = 1520;
    docs[6].ActivoFijo = QStringLiteral("S");
    // A taxable asset amount on a document that is no fixed asset: if the S mark were taken for
    // one, this 1 would show up in MntActivoFijo, expected to be 0.
    docs[6].AfectoAf = 1;
    docs[6].Exento = 2500.5;
    auto tabla = TablaCompras(docs);
    auto imp = TablaImpCompras({
        {Fac, NInterno(7), 30, QStringLiteral("15"), 19, 3800},
        {Fac, NInterno(7), 30, QStringLiteral("27"), 10, 2000},
        {Fac, NInterno(7), 30, QStringLiteral("X1"), 10, 999},  // not a number: passed over
    });
    TFiltroCompras filtro;
    filtro.FactorProp = 0.6;
    TGeneradorLibrosCompras g;
    Preparar(g, filtro, tabla.get(), imp.get());
    g.GenerarCaratula();
    // The two column names tell the walk how to pair each document with its tax rows, here by
    // inner type and internal number. All three steps are on, so the lines, the segment and the
    // period are filled in one pass.
    Recorrer(g, *tabla, imp.get(), Pasos{true, true, true}, QStringLiteral("TCOMP_IN_C"), QStringLiteral("NCOMP_IN_C"));

    EXPECT_EQ(g.Libro()->Caratula()->TipoOperacion, QStringLiteral("COMPRA"));
    const auto& det = g.Libro()->Detalle();
    ASSERT_EQ(det.Count(), 7);
    EXPECT_EQ(det.Items(0)->NroDoc, 1);
    EXPECT_EQ(det.Items(0)->MntNeto, 1000);
    EXPECT_EQ(det.Items(0)->MntIVA, 190);
    EXPECT_EQ(det.Items(0)->RutDoc, QStringLiteral("11111111-1"));
    EXPECT_EQ(det.Items(0)->NumInt, 1);
    EXPECT_EQ(det.Items(1)->GetIVANoRecByCodIVA(civnr4)->MntIVANoRec, 380);
    EXPECT_EQ(det.Items(2)->GetIVANoRecByCodIVA(civnr9)->MntIVANoRec, 570);
    EXPECT_EQ(det.Items(3)->GetIVANoRecByCodIVA(civnr3)->MntIVANoRec, 190);
    EXPECT_EQ(det.Items(4)->IVAUsoComun, 1000);
    EXPECT_EQ(det.Items(5)->MntActivoFijo, 8000);
    EXPECT_EQ(det.Items(5)->MntIVAActivoFijo, 1520);
    EXPECT_EQ(det.Items(5)->MntNeto, 10000);
    EXPECT_EQ(det.Items(6)->MntActivoFijo, 0);
    EXPECT_EQ(det.Items(6)->MntExe, 2500.5);  // the exempt amount is not rounded
    ASSERT_EQ(det.Items(6)->OtrosImp().Count(), 2);
    EXPECT_EQ(det.Items(6)->OtrosImp().Items(0)->CodImp, 15);
    EXPECT_EQ(det.Items(6)->OtrosImp().Items(1)->CodImp, 27);
    // Tax code 15 is VAT retained by the buyer, so it comes off the total: 26300 - 3800 = 22500.
    // The tax of code 27 is not taken off.
    EXPECT_EQ(det.Items(6)->MntTotal, 26300 - 3800);

    const TDTEIEC_ResumenSegmento& s = *g.Libro()->GetResumenSegmentoByTpoDoc(30);
    EXPECT_EQ(s.TotDoc, 7);
    // The three operations are the D documents 1, 6 and 7, whose VAT gives 190 + 1900 + 3800 =
    // 5890. The VAT of classes G, S and C must stay out of this total.
    EXPECT_EQ(s.TotOpIVARec, 3);
    EXPECT_EQ(s.TotMntIVA, 190 + 1900 + 3800);
    EXPECT_EQ(s.TotOpExe, 1);
    EXPECT_EQ(s.GetTotIVANoRecByCodIVANoRec(civnr4)->TotMntIVANoRec, 380);
    EXPECT_EQ(s.GetTotIVANoRecByCodIVANoRec(civnr9), nullptr);  // "S" adds nothing to the segment
    EXPECT_EQ(s.TotIVAUsoComun, 1000);
    EXPECT_EQ(s.TotOpActivoFijo, 1);
    EXPECT_EQ(s.TotMntActivoFijo, 8000);
    EXPECT_EQ(s.GetTotOtrosImpByCodImp(15)->TotMntImp, 3800);
    EXPECT_EQ(s.GetTotOtrosImpByCodImp(27)->TotMntImp, 2000);
    // The sum is 48730. The last term removes the retained VAT of document 7 from the summary just
    // as it was removed from its line.
    const double total = 1190 + 2380 + 3570 + 1190 + 6000 + 11900 + 26300 - 3800;
    EXPECT_EQ(s.TotMntTotal, total);

    const TDTEIEC_ResumenPeriodo& p = *g.Libro()->GetResumenPeriodoByTpoDoc(30);
    // The period does gather class S, unlike the segment: 570 under civnr9 from document 3 and one
    // operation under civnr3 from document 4.
    EXPECT_EQ(p.GetTotIVANoRecByCodIVANoRec(civnr9)->TotMntIVANoRec, 570);
    EXPECT_EQ(p.GetTotIVANoRecByCodIVANoRec(civnr3)->TotOpIVANoRec, 1);
    EXPECT_EQ(p.GetTotIVANoRecByCodIVANoRec(civnr4)->TotMntIVANoRec, 380);
    EXPECT_EQ(p.FctProp, 0.6);
    EXPECT_EQ(p.TotCredIVAUsoComun, 600);  // 0.6 of 1000
    EXPECT_EQ(p.GetTotOtrosImpByCodImp(27)->TotMntImp, 2000);
    EXPECT_EQ(p.TotMntTotal, total);

    const QString archivo = g.ObtenerArchivoXML(QStringLiteral("12"));
    EXPECT_EQ(archivo, CarpetaTemporalUsuario() + QStringLiteral("/MensualTotal202103.xml"));
    const QByteArray xml = libros::LeerBytes(archivo);
    EXPECT_TRUE(xml.contains("ID=\"LC12\""));
    EXPECT_EQ(pruebas::ErroresEsquema(xml, QStringLiteral("LibroCV_v10.xsd")), QString());
    QString salida;
    EXPECT_TRUE(pruebas::VerificaConXmlsec(xml, QStringLiteral("EnvioLibro"), salida)) << salida.toStdString();
}

TEST_F(GeneradoresCompras, AjusteYTotalesEnviadosConImpuestosPorDocumento)
{
    std::vector<DocCompra> docs = {Compra(1, QStringLiteral("D"), 1000, 190, 1290),
                                   Compra(2, QStringLiteral("D"), 500, 95, 595),
                                   Compra(3, QStringLiteral("C"), 2000, 380, 2480)};
    docs[0].Correccion = QStringLiteral("Eliminar");
    docs[1].Correccion = QStringLiteral("Agregar");
    docs[2].Correccion = QStringLiteral("Agregar");
    auto tabla = TablaCompras(docs);
    // Document 2 has no taxes: the rows that follow are document 3's.
    auto imp = TablaImpCompras({
        {Fac, NInterno(1), 30, QStringLiteral("27"), 10, 100},
        {Fac, NInterno(3), 30, QStringLiteral("27"), 10, 100},
    });
    auto enviados = Tabla(
        {"T_DOC_DTE", "Cantidad", "Exento", "IMPORTE_EX", "IMPORTE_NE", "CantIvaRec", "IvaRec", "OpActivoFijo",
         "afecto_af", "iva_af", "CantIvaNoRec", "IvaNoRec", "CantIvaUsoCom", "IvaUsoCom", "IMPORTE_TO"},
        {{QStringLiteral("30"), 4.0, 1.0, 10.0, 4000.0, 3.0, 570.0, 1.0, 100.0, 19.0, 1.0, 190.0, 0.0, 500.0, 4770.0}});
    auto impEnviados = TablaImpCompras({{QString(), QString(), 30, QStringLiteral("15"), 19, 70}});
    TFiltroCompras filtro;
    filtro.SetTipoLibro(QStringLiteral("Especial"));
    filtro.SetTipoEnvio(QStringLiteral("Ajuste"));
    filtro.FactorProp = 0.5;
    TGeneradorLibrosCompras g;
    // The tax dataset must match the rows being accumulated. The taxes already sent are attached
    // for AcumularPeriodo, and those of the new documents replace them before the walk.
    Preparar(g, filtro, tabla.get(), impEnviados.get());
    g.GenerarCaratula();
    g.AcumularPeriodo(enviados.get());
    const TDTEIEC_ResumenPeriodo& p = *g.Libro()->GetResumenPeriodoByTpoDoc(30);
    EXPECT_EQ(p.TotDoc, 4);
    EXPECT_EQ(p.TotOpActivoFijo, 1);
    // The sent row gives non-recoverable VAT without a code, and it is booked under civnr4. The
    // common-use credit is 0.5 of 500, and the retained 70 lowers the total to 4700.
    EXPECT_EQ(p.GetTotIVANoRecByCodIVANoRec(civnr4)->TotMntIVANoRec, 190);
    EXPECT_EQ(p.TotIVAUsoComun, 500);
    EXPECT_EQ(p.TotCredIVAUsoComun, 250);
    EXPECT_EQ(p.GetTotOtrosImpByCodImp(15)->TotMntImp, 70);
    EXPECT_EQ(p.TotMntTotal, 4770 - 70);

    g.SetImpuestos(imp.get());
    Recorrer(g, *tabla, imp.get(), Pasos{true, true, true}, QStringLiteral("TCOMP_IN_C"), QStringLiteral("NCOMP_IN_C"));
    EXPECT_EQ(g.Libro()->Detalle().Items(0)->Operacion, 2);
    EXPECT_EQ(g.Libro()->Detalle().Items(1)->Operacion, 1);
    EXPECT_EQ(g.Libro()->Detalle().Items(1)->OtrosImp().Count(), 0);
    const TDTEIEC_ResumenSegmento& s = *g.Libro()->GetResumenSegmentoByTpoDoc(30);
    // Eliminar counts as -1 and Agregar as +1, so three documents leave 1. For recoverable VAT,
    // document 1 cancels document 2 in the count, while document 3 is of class C and does not
    // enter.
    EXPECT_EQ(s.TotDoc, 1);
    EXPECT_EQ(s.TotOpIVARec, 0);
    EXPECT_EQ(s.TotMntNeto, -1000 + 500 + 2000);
    EXPECT_EQ(s.TotMntIVA, -190 + 95);
    EXPECT_EQ(s.GetTotOtrosImpByCodImp(27)->TotMntImp, 0);  // -100 of document 1, +100 of document 3
    EXPECT_EQ(s.TotMntTotal, -1290 + 595 + 2480);
    // The reference p was taken before the walk and now shows the sent totals plus the adjustment:
    // 4 + 1 documents, 570 - 95 = 475 of VAT, and a credit of 250 + 0.5 of 380 = 440.
    EXPECT_EQ(p.TotDoc, 5);
    EXPECT_EQ(p.TotMntIVA, 570 - 95);
    EXPECT_EQ(p.TotCredIVAUsoComun, 250 + 190);
    EXPECT_EQ(p.GetTotOtrosImpByCodImp(27)->TotMntImp, 0);
}

TEST_F(GeneradoresCompras, DeclaracionJuradaDeCompras)
{
    auto tabla = TablaCompras({Compra(1, QStringLiteral("D"), 1000, 190, 1190)});
    TFiltroDJ3327 filtro;
    filtro.ValoresDefecto();
    filtro.SetTipoLibro(QStringLiteral("Especial"));
    // The test does not create this nested folder itself, so finding the file there also shows
    // that the path was made on the way.
    filtro.Directorio = Temporal.Ruta() + QStringLiteral("/dj/compras");
    TGeneradorLibrosComprasDJ3327 g;
    Preparar(g, filtro, tabla.get(), nullptr);
    g.GenerarCaratula();
    Recorrer(g, *tabla, nullptr, Pasos{});
    // The sworn statement names the issuer as the sender, and its resolution number is one this
    // test does not set. Its file goes out unsigned although Preparar attached a certificate, and
    // it is checked against a schema of its own.
    EXPECT_EQ(g.Libro()->Caratula()->RutEnvia, QStringLiteral("76543210-3"));
    EXPECT_EQ(g.Libro()->Caratula()->NroResol, 102006);
    const QString archivo = g.ObtenerArchivoXML(QStringLiteral("2"));
    EXPECT_EQ(archivo, filtro.Directorio + QStringLiteral("/76543210-3_EspecialTotal202103COMPRAS.xml"));
    const QByteArray xml = libros::LeerBytes(archivo);
    EXPECT_FALSE(xml.contains("Signature"));
    EXPECT_EQ(pruebas::ErroresEsquema(xml, QStringLiteral("LibroCVS_v10.xsd")), QString());
}

// The period's common-use VAT and the other sums of a type are kept whole past a 32-bit integer, up to the largest
// amount the database holds.
TEST_F(GeneradoresCompras, LosTotalesDelPeriodoSeSumanEnterosMasAllaDeUnEnteroDe32Bits)
{
    // The first two amounts sit on either side of the largest signed 32-bit integer. All of them,
    // and their doubles, are whole numbers below 2^53, which a double holds exactly, so equality
    // is a fair test.
    for (const double iva : {2147483647.0, 2147483648.0, 3000006980.0, 9999999999999.0}) {
        SCOPED_TRACE(iva);
        auto tabla = TablaCompras({Compra(1, QStringLiteral("D"), 1000, 190, 1290)});
        auto enviados = Tabla(
            {"T_DOC_DTE", "Cantidad", "Exento", "IMPORTE_EX", "IMPORTE_NE", "CantIvaRec", "IvaRec", "OpActivoFijo",
             "afecto_af", "iva_af", "CantIvaNoRec", "IvaNoRec", "CantIvaUsoCom", "IvaUsoCom", "IMPORTE_TO"},
            {{QStringLiteral("30"), 1.0, 0.0, 0.0, iva, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 1.0, iva, 2 * iva}});
        auto impEnviados = TablaImpCompras({});
        TFiltroCompras filtro;
        filtro.SetTipoLibro(QStringLiteral("Especial"));
        filtro.SetTipoEnvio(QStringLiteral("Ajuste"));
        filtro.FactorProp = 1;
        TGeneradorLibrosCompras g;
        Preparar(g, filtro, tabla.get(), impEnviados.get());
        g.GenerarCaratula();
        g.AcumularPeriodo(enviados.get());
        const TDTEIEC_ResumenPeriodo& p = *g.Libro()->GetResumenPeriodoByTpoDoc(30);
        EXPECT_EQ(p.TotIVAUsoComun, iva);
        EXPECT_EQ(p.TotCredIVAUsoComun, iva);
        EXPECT_EQ(p.TotMntTotal, 2 * iva);
    }
}
