// The print image the demo's invoicing makes of a template: fixed text and variables on their columns, the detail
// and reference lines once per record, typography, the print-time fields, and the values as the reprint reads them.
#include "tools/demo-envio/ImagenImpresionDemo.h"

#include "dte/model/uDocumentos.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Exceptions.h"
#include "printing/uReimpresionComprobante.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

namespace {

using demo::TDatosImagen;
using demo::TValorPlantilla;

// The CAMPO lines of an image, as "NOMBRE|POS|NEGR|CBAR|value" with the value the reprint reads.
QStringList Campos(const QString& aImagen)
{
    QStringList out;
    for (const QString& l : aImagen.split(u'\n')) {
        if (!l.contains(QStringLiteral("<CAMPO")))
            continue;
        out << QStringList{LeerAtributoImagen(l, QStringLiteral("NOMBRE")),
                           LeerAtributoImagen(l, QStringLiteral("POS")), LeerAtributoImagen(l, QStringLiteral("NEGR")),
                           LeerAtributoImagen(l, QStringLiteral("CBAR")), ValorCampoImagen(l)}
                   .join(u'|');
    }
    return out;
}

TDatosImagen Datos()
{
    TDatosImagen d;
    d.Cabecera[QStringLiteral("RAZONRECEPTOR")] = {QStringLiteral("Constructora Peñalolén & Cía. <S.A.>"), pdftString,
                                                   QString()};
    d.Cabecera[QStringLiteral("TOTAL")] = {QStringLiteral("92397"), pdftImporte, QStringLiteral("#,##0")};
    d.Cabecera[QStringLiteral("TS")] = {QStringLiteral("Documento sin timbre"), pdftString, QString()};
    for (const auto& [desc, monto] : {std::pair{"Martillo", "35964"}, std::pair{"Tornillos", "1350000"}}) {
        demo::TValoresPlantilla f;
        f[QStringLiteral("DESCRIPCION")] = {QString::fromUtf8(desc), pdftString, QString()};
        f[QStringLiteral("MONTO")] = {QString::fromLatin1(monto), pdftImporte, QStringLiteral("#,##0")};
        d.Detalle << f;
    }
    return d;
}

}  // namespace

TEST(ImagenImpresionDemo, TemplatePrintedIntoTheImage)
{
    const QStringList plantilla = {
        QStringLiteral("@COMENTARIO no se imprime"),
        QStringLiteral("@NEGRITAON"),
        QStringLiteral("Señor(es): @RAZONRECEPTOR=40"),
        QStringLiteral("@NEGRITAOFF"),
        QStringLiteral("@DESCRIPCION=20    @MONTO.12"),
        QStringLiteral("   Fin de detalle"),
        QStringLiteral("@TIPOREF=10 @FOLIOREF"),
        QStringLiteral("@NEGRITAON     Total: @TOTAL.10@NEGRITAOFF"),
        QStringLiteral("  @TQ"),
        QStringLiteral("  @TS"),
        QStringLiteral("@TL  Timbre Electrónico SII"),
    };
    const QString imagen = demo::ImagenDesdePlantilla(plantilla, Datos());
    EXPECT_EQ(Campos(imagen),
              QStringList({
                  // "&" stays as written, "<" and ">" travel as the entities the reprint decodes.
                  QStringLiteral("|1|SI|NO|Señor(es):"),
                  QStringLiteral("RAZONRECEPTOR|12|SI|NO|Constructora Peñalolén & Cía. <S.A.>"),
                  // One detail line per record; amounts right-aligned in their width with "." between thousands.
                  QStringLiteral("DESCRIPCION|1|NO|NO|Martillo"),
                  QStringLiteral("MONTO|26|NO|NO|35.964"),
                  QStringLiteral("DESCRIPCION|1|NO|NO|Tornillos"),
                  QStringLiteral("MONTO|23|NO|NO|1.350.000"),
                  QStringLiteral("|4|NO|NO|Fin de detalle"),
                  // Switches take no columns.
                  QStringLiteral("|6|SI|NO|Total:"),
                  QStringLiteral("TOTAL|17|SI|NO|92.397"),
                  QStringLiteral("@TQ|3|NO|PDF417|"),
                  QStringLiteral("@TS|3|NO|NO|Documento sin timbre"),
                  QStringLiteral("@TL|3|NO|NO|Timbre Electrónico SII"),
              }));
    EXPECT_FALSE(imagen.contains(QStringLiteral("&amp;")));
    // The reference line has no record: it does not print; the comment and switch lines neither.
    EXPECT_EQ(imagen.count(QStringLiteral("<LINEA ")), 8);
}

TEST(ImagenImpresionDemo, UnknownVariableIsRefused)
{
    try {
        demo::ImagenDesdePlantilla({QStringLiteral("@DESCONOCIDA")}, Datos());
        FAIL() << "no error";
    } catch (const Exception& e) {
        EXPECT_EQ(
            e.Message(),
            QStringLiteral("La plantilla de impresión nombra la variable @DESCONOCIDA, que el documento no tiene."));
    }
}

// The document's own values: folio and amounts as the DTE declares them, the resolution, the references.
TEST(ImagenImpresionDemo, DocumentValues)
{
    TDocumento d;
    d.cabecera.idDoc.tipoDTE = 61;
    d.cabecera.idDoc.folio = 46;
    d.cabecera.idDoc.fchEmis = EncodeDate(2024, 3, 18);
    d.cabecera.emisor.rutEmisor = QStringLiteral("76354771-K");
    d.cabecera.totales.mntNeto = 8387;
    d.cabecera.totales.iva = 1593;
    d.cabecera.totales.mntTotal = 9980;
    TInformacionReferencia* r = d.informacionesReferencias.AddInformacionReferencia();
    r->tpoDocRef = QStringLiteral("39");
    r->folioRef = QStringLiteral("501");
    r->codRef = 1;
    r->razonRef = QStringLiteral("Anula boleta 501");
    const TDatosImagen v = demo::DatosImagenDe(d, {80, 2014});
    const auto valor = [&](const char* n) { return v.Cabecera.value(QString::fromLatin1(n)).Valor.trimmed(); };
    EXPECT_EQ(valor("FOLIORECUADRO"), QStringLiteral("N° 46"));
    EXPECT_EQ(valor("TITULO"), QStringLiteral("NOTA DE CRÉDITO"));
    EXPECT_EQ(valor("RUTRECUADRO"), QStringLiteral("R.U.T.: 76.354.771-K"));
    EXPECT_EQ(valor("FECHAEMIS"), QStringLiteral("18/03/2024"));
    EXPECT_EQ(valor("TOTAL"), QStringLiteral("9980"));
    EXPECT_EQ(v.Cabecera.value(QStringLiteral("TOTAL")).Tipo, pdftImporte);
    EXPECT_EQ(valor("RESOLUCION"), QStringLiteral("Res. N° 80 de 2014"));
    ASSERT_EQ(v.Referencias.size(), 1);
    EXPECT_EQ(v.Referencias[0].value(QStringLiteral("TIPOREF")).Valor, QStringLiteral("Boleta electrónica"));
    EXPECT_EQ(v.Referencias[0].value(QStringLiteral("RAZONREF")).Valor,
              QStringLiteral("Anula documento: Anula boleta 501"));
    for (const auto& [rut, esperado] : {std::pair{"76354771-K", "76.354.771-K"}, std::pair{"1234567-8", "1.234.567-8"},
                                        std::pair{"66666666-6", "66.666.666-6"}, std::pair{"sin guion", "SIN GUION"}})
        EXPECT_EQ(demo::RutConPuntos(QString::fromLatin1(rut)), QString::fromLatin1(esperado));
}

// A description longer than its columns goes on below it; a repeated line whose values are all empty (a reference
// without reason) and a line of nothing but empty values (a heading without references) do not print; the amount
// lines above the total repeat once per record; each copy is a page of its own, naming itself.
TEST(ImagenImpresionDemo, WrappedTextsEmptyLinesAmountLinesAndCopies)
{
    TDatosImagen d;
    d.Cabecera[QStringLiteral("TITULOREFS")] = {QString(), pdftString, QString()};
    d.Cabecera[QStringLiteral("TOTAL")] = {QStringLiteral("1190"), pdftImporte, QStringLiteral("#,##0")};
    demo::TValoresPlantilla linea;
    linea[QStringLiteral("DESCRIPCION")] = {QStringLiteral("Tornillo zincado 6 x 1\" (caja de 100 unidades)"),
                                            pdftString, QString()};
    linea[QStringLiteral("MONTO")] = {QStringLiteral("1000"), pdftImporte, QStringLiteral("#,##0")};
    linea[QStringLiteral("NOTALINEA")] = {QString(), pdftString, QString()};
    d.Detalle << linea;
    demo::TValoresPlantilla ref;
    ref[QStringLiteral("FOLIOREF")] = {QStringLiteral("7"), pdftString, QString()};
    ref[QStringLiteral("RAZONREF")] = {QString(), pdftString, QString()};
    d.Referencias << ref;
    for (const auto& [glosa, monto] : {std::pair{"Monto neto", "1000"}, std::pair{"IVA 19 %", "190"}}) {
        demo::TValoresPlantilla t;
        t[QStringLiteral("GLOSATOTAL")] = {QString::fromUtf8(glosa), pdftString, QString()};
        t[QStringLiteral("MONTOTOTAL")] = {QString::fromLatin1(monto), pdftImporte, QStringLiteral("#,##0")};
        d.Totales << t;
    }
    d.Copias = {QString(), QStringLiteral("CEDIBLE")};
    const QStringList plantilla = {
        QStringLiteral("@DESCRIPCION=20   @MONTO.8"),
        QStringLiteral("  @NOTALINEA=30"),
        QStringLiteral("@NEGRITAON@TITULOREFS=20@NEGRITAOFF"),
        QStringLiteral("N° @FOLIOREF=5"),
        QStringLiteral("  Razón: @RAZONREF=20"),
        QStringLiteral("@GLOSATOTAL=12 $ @MONTOTOTAL.8"),
        QStringLiteral("TOTAL        $ @TOTAL.8"),
        QStringLiteral("  @TQ    @COPIA=10"),
    };
    const QString imagen = demo::ImagenDesdePlantilla(plantilla, d);
    const QStringList copia = {
        QStringLiteral("DESCRIPCION|1|NO|NO|Tornillo zincado 6 x"),
        QStringLiteral("MONTO|22|NO|NO|1.000"),
        QStringLiteral("DESCRIPCION|1|NO|NO|1\" (caja de 100"),
        QStringLiteral("DESCRIPCION|1|NO|NO|unidades)"),
        QStringLiteral("|1|NO|NO|N°"),
        QStringLiteral("FOLIOREF|4|NO|NO|7"),
        QStringLiteral("GLOSATOTAL|1|NO|NO|Monto neto"),
        QStringLiteral("|16|NO|NO|$"),
        QStringLiteral("MONTOTOTAL|26|NO|NO|1.000"),
        QStringLiteral("GLOSATOTAL|1|NO|NO|IVA 19 %"),
        QStringLiteral("|16|NO|NO|$"),
        QStringLiteral("MONTOTOTAL|28|NO|NO|190"),
        QStringLiteral("|1|NO|NO|TOTAL        $"),
        QStringLiteral("TOTAL|19|NO|NO|1.190"),
        QStringLiteral("@TQ|3|NO|PDF417|"),
    };
    QStringList esperado = copia;
    esperado << copia;
    esperado.append(QStringLiteral("COPIA|10|NO|NO|CEDIBLE"));
    EXPECT_EQ(Campos(imagen), esperado);
    EXPECT_EQ(imagen.count(QStringLiteral("<COPIA ")), 2);
    // Two copies of 8 lines.
    EXPECT_EQ(imagen.count(QStringLiteral("<LINEA ")), 16);
}

// The acknowledgement of receipt prints on the transferable copy only, each of its lines within the page's 79
// columns.
TEST(ImagenImpresionDemo, AcknowledgementOfReceiptOnTheTransferableCopyOnly)
{
    const QStringList acuse = demo::LineasAcuseRecibo();
    ASSERT_EQ(acuse.size(), 7);
    for (const QString& l : acuse)
        EXPECT_LE(l.size(), 79) << l.toStdString();
    demo::TDatosImagen d;
    d.Cabecera[QStringLiteral("TOTAL")] = {QStringLiteral("1190"), pdftImporte, QStringLiteral("#,##0")};
    d.Copias = {QString(), QStringLiteral("CEDIBLE")};
    QStringList plantilla = {QStringLiteral("TOTAL $ @TOTAL.8"), QStringLiteral("@COPIA=10")};
    for (int i = 1; i <= 7; ++i)
        plantilla << QStringLiteral("@ACUSE%1=79").arg(i);
    const QString imagen = demo::ImagenDesdePlantilla(plantilla, d);
    const qsizetype corte = imagen.indexOf(QStringLiteral("<COPIA NUMERO=\"2\">"));
    ASSERT_GT(corte, 0);
    const QString receptor = imagen.left(corte);
    const QString cedible = imagen.mid(corte);
    EXPECT_EQ(receptor.count(QStringLiteral("<LINEA ")), 1);  // the empty block and copy name do not print
    EXPECT_EQ(cedible.count(QStringLiteral("<LINEA ")), 9);
    EXPECT_FALSE(receptor.contains(QStringLiteral("ACUSE DE RECIBO")));
    for (const QString& l : acuse)
        EXPECT_TRUE(cedible.contains(l.left(40))) << l.toStdString();
}

TEST(ImagenImpresionDemo, TextIsCutAtBlanksIntoItsColumns)
{
    using demo::PartirTexto;
    EXPECT_EQ(PartirTexto(QStringLiteral("corto"), 10), QStringList{QStringLiteral("corto")});
    EXPECT_EQ(PartirTexto(QStringLiteral("uno dos tres cuatro"), 8),
              QStringList({QStringLiteral("uno dos"), QStringLiteral("tres"), QStringLiteral("cuatro")}));
    // A word longer than the columns is cut.
    EXPECT_EQ(
        PartirTexto(QStringLiteral("abcdefghij kl"), 4),
        QStringList({QStringLiteral("abcd"), QStringLiteral("efgh"), QStringLiteral("ij"), QStringLiteral("kl")}));
}
