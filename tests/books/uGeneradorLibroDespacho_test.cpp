// The dispatch-guide book generator from a memory table: annulment states, sale and transfer totals, the
// reference look-up bound by name, and the signed book.

#include "books/uGeneradorLibroDespacho.h"

#include "GeneradoresPrueba.h"
#include "LibrosPrueba.h"
#include "../dte/ValidacionXml_support.h"

#include "foundation/uCarpetaTemporal.h"
#include "platform/dataset/DataSet.h"

#include <gtest/gtest.h>

using namespace generadores;

namespace {

// Checks the annulment and reference rules of dispatch guides on their own, then a whole book
// built from rows in memory. The book test gives the generator a certificate, an issuer, a filter,
// the rows and two callbacks, makes the header, walks the rows, and compares the lines, the period
// summary and the written XML. Guide numbers are a fixed prefix plus eight padded digits, so
// Guia(1) is R0000100000001 and its line must carry folio 1. The last test fills the period
// summary from totals already sent, beginning at the row where the dataset stands.
QString Guia(int n) { return QStringLiteral("R00001%1").arg(n, 8, 10, QLatin1Char('0')); }

}  // namespace

// The first two rows differ only in the batch number: with states A and P, batch 0 gives 1 and
// batch 7 gives 0. The last row repeats the first with the returned flag set and expects 3, so the
// flag must be tested before the states.
TEST(ReglasGuias, EstadoDeAnulacion)
{
    struct Caso {
        const char* Estado;
        const char* EstadoDE;
        double Lote;
        bool Devuelta;
        qint32 Esperado;
    };
    const Caso casos[] = {
        {"A", "P", 0, false, 1},                           // annulled before its folio reached the authority
        {"A", "P", 7, false, 0},                           // already in a batch
        {"A", "A", 7, false, 2},                           // annulled after being accepted
        {"A", "S", 7, false, 0},                           // annulled while sent
        {"A", "R", 7, false, 0}, {"E", "P", 0, false, 0},  // not annulled
        {"F", "A", 3, true, 3},                            // returned, whatever came before
        {"A", "P", 0, true, 3},
    };
    for (const Caso& c : casos)
        EXPECT_EQ(EstadoAnulacionGuia(QString::fromUtf8(c.Estado), QString::fromUtf8(c.EstadoDE), c.Lote, c.Devuelta),
                  c.Esperado)
            << c.Estado << c.EstadoDE << c.Lote << c.Devuelta;
}

TEST(ReglasGuias, ConsultaDeReferencia)
{
    // The origin, state and type go in as lower case and must come back as GVA, F and RE, because
    // the query is bound with upper-case values whatever the caller passes.
    const auto facturada = ConsultaReferenciaGuia(QStringLiteral("REM"), QStringLiteral("R0000100000004"),
                                                  QStringLiteral("gva"), QStringLiteral("f"), QStringLiteral("re"));
    ASSERT_TRUE(facturada);
    EXPECT_EQ(facturada->TComp, QStringLiteral("REM"));
    EXPECT_EQ(facturada->NComp, QStringLiteral("R0000100000004"));
    EXPECT_EQ(facturada->Origen, QStringLiteral("GVA"));
    EXPECT_EQ(facturada->Estado, QStringLiteral("F"));
    EXPECT_EQ(facturada->TCompInS, QStringLiteral("RE"));
    // For a purchase guide the look-up is due even in state E, and the query leaves the state and
    // the inner type empty although both were passed in.
    const auto compra = ConsultaReferenciaGuia(QStringLiteral("REC"), QStringLiteral("X"), QStringLiteral("CPA"),
                                               QStringLiteral("E"), QStringLiteral("RC"));
    ASSERT_TRUE(compra);
    EXPECT_EQ(compra->Origen, QStringLiteral("CPA"));
    EXPECT_TRUE(compra->Estado.isEmpty());
    EXPECT_TRUE(compra->TCompInS.isEmpty());
    // A sale guide in state E needs no look-up, and neither does one of origin STA in state F.
    // Both the origin and the state decide for sales.
    EXPECT_FALSE(ConsultaReferenciaGuia(QStringLiteral("REM"), QStringLiteral("X"), QStringLiteral("GVA"),
                                        QStringLiteral("E"), QStringLiteral("RE")));
    EXPECT_FALSE(ConsultaReferenciaGuia(QStringLiteral("REM"), QStringLiteral("X"), QStringLiteral("STA"),
                                        QStringLiteral("F"), QStringLiteral("RE")));
}

TEST(GeneradorLibroDespacho, LibroDeGuiasDesdeTabla)
{
    TemporalPropio temporal;
    CertificadoDePrueba certificado;
    // Each row is aimed at a different place in the summary: 1, 2 and 5 at the sales, 3 at the
    // annulled folios, 4 at the transfers. Changing a state, origin or kind here moves a guide
    // between the totals checked below.
    auto guias = TablaGuias({
        // An invoiced sale guide.
        {.NComp = Guia(1),
         .NCompOri = Guia(1),
         .Estado = QStringLiteral("F"),
         .Emision = EncodeDate(2021, 3, 2),
         .Cuit = QStringLiteral("0011111111-1"),
         .Razon = QStringLiteral("Cliente Uno"),
         .MontoNeto = 1000,
         .ImpIva = 190,
         .Importe = 1190},
        // A sale guide handed over, not invoiced.
        {.NComp = Guia(2),
         .NCompOri = Guia(2),
         .Emision = EncodeDate(2021, 3, 3),
         .Cuit = QStringLiteral("11111111-1"),
         .Razon = QStringLiteral("Cliente Uno"),
         .MontoNeto = 500,
         .ImpIva = 95,
         .Importe = 595},
        // An annulled sale guide, never sent: an annulled folio, not a sale.
        {.NComp = Guia(3),
         .NCompOri = Guia(3),
         .Estado = QStringLiteral("A"),
         .EstadoDE = QStringLiteral("P"),
         .LoteDE = 0,
         .Emision = EncodeDate(2021, 3, 4),
         .Importe = 700},
        // A transfer between own premises (kind 5), without VAT.
        {.NComp = Guia(4),
         .NCompOri = Guia(4),
         .Traslado = 5,
         .Emision = EncodeDate(2021, 3, 5),
         .Cuit = QStringLiteral("76543210-3"),
         .Razon = QStringLiteral("Propia"),
         .MontoNeto = 300,
         .Importe = 300},
        // A purchase guide, returned.
        {.NComp = Guia(5),
         .NCompOri = QStringLiteral("C0000100000077"),
         .Origen = QStringLiteral("CPA"),
         .Emision = EncodeDate(2021, 3, 6),
         .Cuit = QStringLiteral("22222222-2"),
         .Razon = QStringLiteral("Proveedor"),
         .MontoNeto = 100,
         .ImpIva = 19,
         .Importe = 119},
    });
    TFiltroDespacho filtro;
    filtro.SetTipoLibro(QStringLiteral("Mensual"));
    filtro.SetTipoEnvio(QStringLiteral("Total"));
    filtro.SetFechaDesde(EncodeDate(2021, 3, 20));
    TGeneradorLibroDespacho g;
    g.CertificadoActivo = &certificado.Certificado();
    g.DatosEmisor = Emisor();
    g.Filtro = &filtro;
    g.SetCompAGenerar(guias.get());
    std::vector<TConsultaDocRef> consultas;
    // The callback records each query before answering, so the test can count which guides asked.
    // It captures the vector by reference, which must therefore outlive the walk. The folio goes
    // back as a full number, A0000100004711, and the line must hold 4711.
    g.OnGetDocRef = [&](const TConsultaDocRef& c) -> std::unique_ptr<TInfoCompReferencia> {
        consultas.push_back(c);
        if (c.Origen != QStringLiteral("GVA"))
            return nullptr;
        auto r = std::make_unique<TInfoCompReferencia>();
        r->TipoDoc = 33;
        r->Folio = QStringLiteral("A0000100004711");
        r->Fecha = EncodeDate(2021, 3, 10);
        return r;
    };
    g.OnEsDespachoDevuelto = [](const QString& n) { return n == Guia(5); };
    g.GenerarCaratula();
    // The middle step is switched off, which is why the segment summary is expected to stay at
    // zero further down while the lines and the period summary are filled.
    Recorrer(g, *guias, nullptr, Pasos{true, false, true});

    // Guide 1 asks because it is an invoiced sale and guide 5 because it is a purchase. Guides 2
    // and 4 are sales not marked F, and guide 3 is annulled.
    ASSERT_EQ(consultas.size(), 2u);
    EXPECT_EQ(consultas[0].NComp, Guia(1));
    EXPECT_EQ(consultas[0].TCompInS, QStringLiteral("RE"));
    EXPECT_EQ(consultas[1].Origen, QStringLiteral("CPA"));
    const auto& det = g.Libro()->Detalle();
    ASSERT_EQ(det.Count(), 5);
    EXPECT_EQ(det.Items(0)->Folio, 1);
    EXPECT_EQ(det.Items(0)->TpoDocRef, 33);
    EXPECT_EQ(det.Items(0)->FolioDocRef, 4711);
    EXPECT_EQ(det.Items(0)->FchDocRef, EncodeDate(2021, 3, 10));
    EXPECT_EQ(det.Items(0)->TasaImp, 19);
    EXPECT_EQ(det.Items(0)->RUTDoc, QStringLiteral("11111111-1"));
    EXPECT_EQ(det.Items(1)->TpoDocRef, 0);
    EXPECT_EQ(det.Items(2)->Anulado, 1);
    EXPECT_EQ(det.Items(3)->TasaImp, 0);  // no VAT, no rate
    EXPECT_EQ(det.Items(4)->Anulado, 3);
    EXPECT_EQ(det.Items(4)->TpoDocRef, 0);  // the look-up answered none

    const TDTEIEGD_Resumen& p = *g.Libro()->ResumenPeriodo();
    // Guide 3 was annulled before being sent, so it counts as a folio and its 700 enters no
    // amount. The sales come to 1190 + 595 + 119 = 1904.
    EXPECT_EQ(p.TotFolAnulado, 1);
    EXPECT_EQ(p.TotGuiaAnulada, 0);
    EXPECT_EQ(p.TotGuiaVenta, 3);  // 1, 2 and the returned purchase guide of kind 1
    EXPECT_EQ(p.TotMntGuiaVta, 1190 + 595 + 119);
    // Guide 4 is counted under kind 5 and left out of the sales. The entry counts guides without
    // an amount: MntGuia stays 0 although the row carries 300.
    ASSERT_EQ(p.TotTraslado().Count(), 1);
    EXPECT_EQ(p.GetTotTrasladoByTpoTraslado(5)->CantGuia, 1);
    EXPECT_EQ(p.GetTotTrasladoByTpoTraslado(5)->MntGuia, 0);
    EXPECT_EQ(g.Libro()->ResumenSegmento()->TotGuiaVenta, 0);

    EXPECT_EQ(g.ObtenerArchivoXML(QStringLiteral("20")),
              CarpetaTemporalUsuario() + QStringLiteral("/LibroGuiaDespachoMensualTotal202103.xml"));
    // The authority takes only special guide books.
    filtro.SetTipoLibro(QStringLiteral("Especial"));
    filtro.SetNroNotificacion(102006);
    // The header copies values from the filter, so it has to be made again after the book type and
    // notification number change. The rows are not walked a second time.
    g.GenerarCaratula();
    const QString archivo = g.ObtenerArchivoXML(QStringLiteral("21"));
    EXPECT_EQ(archivo, CarpetaTemporalUsuario() + QStringLiteral("/LibroGuiaDespachoEspecialTotal202103.xml"));
    const QByteArray xml = libros::LeerBytes(archivo);
    EXPECT_TRUE(xml.contains("ID=\"LGD21\""));
    EXPECT_EQ(pruebas::ErroresEsquema(xml, QStringLiteral("LibroGuia_v10.xsd")), QString());
    QString salida;
    EXPECT_TRUE(pruebas::VerificaConXmlsec(xml, QStringLiteral("EnvioLibro"), salida)) << salida.toStdString();

    // Without the look-up a guide that needs it is a programming error.
    g.OnGetDocRef = nullptr;
    // GenerarDetalle works on the current row, so the dataset goes back to guide 1, whose state F
    // calls for a reference.
    guias->First();
    EXPECT_THROW(g.GenerarDetalle(), EInvalidOperation);
}

TEST(GeneradorLibroDespacho, TotalesEnviadosDesdeLaFilaActual)
{
    auto enviados = Tabla(
        {"TotalFolioAnulado", "TotalGuiaAnulada", "TotalGuiaVenta", "TotalMontoVenta", "Traslado", "CantidadGuia"},
        {{9.0, 9.0, 9.0, 9.0, 5.0, 9.0},
         {1.0, 2.0, 3.0, 4000.0, 1.0, 3.0},
         {0.0, 0.0, 0.0, 0.0, 5.0, 4.0},
         {0.0, 0.0, 0.0, 0.0, 5.0, 2.0}});
    TGeneradorLibroDespacho g;
    enviados->First();
    // Standing on the second row skips the row of nines. The sale totals come from this row, whose
    // kind 1 makes no transfer entry, and the two rows of kind 5 after it add up to 4 + 2 = 6
    // guides. Had the first row been read, the count would be 15.
    enviados->Next();
    g.AcumularPeriodo(enviados.get());
    const TDTEIEGD_Resumen& p = *g.Libro()->ResumenPeriodo();
    EXPECT_EQ(p.TotFolAnulado, 1);
    EXPECT_EQ(p.TotGuiaAnulada, 2);
    EXPECT_EQ(p.TotGuiaVenta, 3);
    EXPECT_EQ(p.TotMntGuiaVta, 4000);
    ASSERT_EQ(p.TotTraslado().Count(), 1);
    EXPECT_EQ(p.GetTotTrasladoByTpoTraslado(5)->CantGuia, 6);
}
