#include "printing/uReimpresionComprobante.h"

#include "ImpresionPrueba.h"

#include "printing/uPrntDestPDF.h"
#include "printing/uXmLineCounter.h"

#include "data/uCompress.h"
#include "dte/model/uDTEFolio.h"
#include "dte/signature/UDTETimbre.h"
#include "platform/rtl/Codecs.h"

#include <QFile>

// Print images as the data layer and the electronic-document library give them: a compressed image decoded, and
// documents stamped by the send road's own stamp code. A test program of its own: the printing tests link neither.

using namespace impresion;

namespace {

QString Fixture(const QString& aName)
{
    QFile f(QStringLiteral(OVLN_FIXTURES_DIR "/impresion/") + aName);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

QByteArray DecodePagina(const QString& aPdf, int aPage, const QString& aFormat)
{
    const QString png = RenderPage(aPdf, 300, aPage);
    const QByteArray out =
        Ejecutar(QStringLiteral("ZXingReader"), {QStringLiteral("-format"), aFormat, QStringLiteral("-bytes"), png});
    QFile::remove(png);
    return out;
}

QString PdfTexto(const QString& aPdf, int aPage)
{
    return QString::fromUtf8(Ejecutar(QStringLiteral("pdftotext"),
                                      {QStringLiteral("-layout"), QStringLiteral("-f"), QString::number(aPage),
                                       QStringLiteral("-l"), QString::number(aPage), aPdf, QStringLiteral("-")}));
}

class ReimpresionTest : public ImpresionTest {
protected:
    bool ImprimirPdf(const QString& aPdf, const QString& aImagen, const QString& aReemplazos)
    {
        TPrntDestPDFAPI d;
        d.SetPDFFileName(aPdf);
        d.SetAutoLaunch(false);
        d.SetTitle(QStringLiteral("Documento"));
        TRC_Preview rc;
        rc.SetPrntDestPrvJw(&d);
        return rc.Imprimir(aImagen, aReemplazos);
    }
};

}  // namespace

namespace {

// A document image in the suite's layout: header, items, totals and the stamp field, as the sales program writes it.
QString ImagenDocumento(int aTipo, int aFolio, const QStringList& aItems, const QString& aTotal)
{
    const auto campo = [](const QString& n, int pos, const QString& v, const char* extra = "") {
        return QStringLiteral("<CAMPO NOMBRE=\"%1\" POS=\"%2\" LENGTH=\"0\" NEGR=\"NO\" SUBR=\"NO\" COMP=\"NOR\" %4"
                              "ALTOBAR=\"0\">%3</CAMPO>")
            .arg(n)
            .arg(pos)
            .arg(v.toHtmlEscaped(), QString::fromLatin1(extra));
    };
    QStringList lineas = {campo(QStringLiteral("RAZON"), 1, QStringLiteral("EMPRESA DE EJEMPLO S.A.")),
                          campo(QStringLiteral("TIPO"), 1, QStringLiteral("DOCUMENTO TIPO %1").arg(aTipo)) +
                              QStringLiteral("\r\n") +
                              campo(QStringLiteral("FOLIO"), 40, QStringLiteral("Folio %1").arg(aFolio)),
                          QString()};
    for (const QString& i : aItems)
        lineas << campo(QStringLiteral("DESCRIP"), 1, i);
    lineas << campo(QStringLiteral("TOTAL"), 1, QStringLiteral("TOTAL")) + QStringLiteral("\r\n") +
                  campo(QStringLiteral("IMPORTE"), 40, aTotal)
           << QString() << campo(QStringLiteral("@TQ"), 1, QString(), "CBAR=\"PDF417\" ");
    QString out = QStringLiteral("<XML>\r\n<PAGINA NUMERO=\"1\">\r\n<COPIA NUMERO=\"1\">\r\n");
    for (const QString& l : lineas)
        out += QStringLiteral("<LINEA NUMERO=\"1\">\r\n") + l + QStringLiteral("\r\n</LINEA>\r\n");
    return out + QStringLiteral("</COPIA>\r\n</PAGINA>\r\n</XML>\r\n");
}

// The electronic stamp of a document, made as the send road makes it: the DD with the authorisation's data signed
// with its private key.
QString Timbre(const TDTEFolio& aCaf, int aTipo, int aFolio, const QString& aReceptor, const QString& aItem)
{
    QString dd = QStringLiteral("<DD><RE>%1</RE><TD>%2</TD><F>%3</F><FE>2024-03-11</FE><RR>11111111-1</RR>"
                                "<RSR>%4</RSR><MNT>1190</MNT><IT1>%5</IT1><CAF version=\"1.0\">")
                     .arg(aCaf.dato_RUT)
                     .arg(aTipo)
                     .arg(aFolio)
                     .arg(aReceptor, aItem);
    dd +=
        aCaf.bloqueDA + QStringLiteral("<FRMA algoritmo=\"%1\">%2</FRMA></CAF><TSTED>2024-03-11T09:30:00</TSTED></DD>")
                            .arg(aCaf.algoritmoFirma, aCaf.firma);
    TDTETimbre timbre;
    timbre.SettextoAFirmar(dd);
    timbre.SetprivateKey(aCaf.llavePrivada);
    QString error;
    EXPECT_TRUE(timbre.timbrar(error)) << error.toStdString();
    return QStringLiteral("<TED version=\"1.0\">") + timbre.textoAFirmar() +
           QStringLiteral("<FRMT algoritmo=\"SHA1withRSA\">") + timbre.encode() + QStringLiteral("</FRMT></TED>");
}

}  // namespace

// Documents of every authorisation of the fixtures, stamped with the stamp code of the send road, one kept
// compressed: each prints to a PDF whose PDF417 is that stamp, byte for byte.
TEST_F(ReimpresionTest, StampsOfTheSendRoadReadBack)
{
    int n = 0;
    for (const char* tipo : {"33", "39", "52", "61"}) {
        SCOPED_TRACE(tipo);
        QFile f(QStringLiteral(OVLN_FIXTURES_DIR "/caf/caf-%1.xml").arg(QString::fromLatin1(tipo)));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        TDTEFolio caf;
        ASSERT_TRUE(caf.loadSIIXml(DecodeLatin1(f.readAll())));
        const int folio = caf.dato_rangoDeFoliosDesde.toInt() + 4;
        const QString ted = Timbre(caf, QString::fromLatin1(tipo).toInt(), folio,
                                   QStringLiteral("Compañía Ñuble Ltda."), QStringLiteral("Servicio de impresión"));
        QString imagen = ImagenDocumento(
            QString::fromLatin1(tipo).toInt(), folio,
            {QStringLiteral("Servicio de impresión"), QStringLiteral("Año 2024: 1 x 1.000")}, QStringLiteral("1.190"));
        if (n++ == 0) {  // stored compressed, read through the decompression of the work item
            QString hex;
            TCompress::CompressStringToHex(imagen, hex);
            TCompress::DecompressHexToString(hex, imagen);
        }
        const QString pdf = Tmp(QStringLiteral("doc-%1.pdf").arg(QString::fromLatin1(tipo)));
        ASSERT_TRUE(ImprimirPdf(pdf, imagen, QStringLiteral("@TQ=") + ted));
        EXPECT_EQ(DecodePagina(pdf, 1, QStringLiteral("PDF417")), EncodeLatin1(ted));
        EXPECT_TRUE(PdfTexto(pdf, 1).contains(QStringLiteral("Folio %1").arg(folio)));
    }
}

// A compressed image, as a GVA12DE row keeps it, decodes to the stored text and counts its first copy.
TEST(XmLineCounter, CompressedFixtureDecodes)
{
    QString xml;
    TCompress::DecompressHexToString(Fixture(QStringLiteral("factura.hex")).trimmed(), xml);
    EXPECT_EQ(xml, Fixture(QStringLiteral("factura.xml")));
    xml.replace(u'&', QStringLiteral("&amp;"));
    const TLineCount n = TXmLineCounter::Count(xml);
    EXPECT_EQ(n.Normal, 8);
    EXPECT_EQ(n.Expanded, 1);
    EXPECT_EQ(n.Compressed, 0);
}
