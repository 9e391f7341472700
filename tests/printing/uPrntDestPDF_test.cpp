#include "printing/uPrntDestPDF.h"

#include "ImpresionPrueba.h"

#include "printing/uDrawGraphic.h"
#include "printing/uPrinter.h"

#include "platform/rtl/Codecs.h"

#include <QRegularExpression>

using namespace impresion;

namespace {

class PrntDestPDFTest : public ImpresionTest {};

QByteArray ReadAll(const QString& file)
{
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

}  // namespace

// One test page through both PDF destinations: the grid text on its columns, box lines, a link annotation, the JPEG
// kept as JPEG, and three barcodes that read back from the rendered page.
TEST_F(PrntDestPDFTest, TestPageWithGridLinkPictureAndBarcodes)
{
    SetearHoja(0, 0, 0);
    PaginaPrueba pg;
    pg.Jpeg = Tmp(QStringLiteral("logo.jpg"));
    ASSERT_TRUE(EscribirJpeg(pg.Jpeg));
    pg.Timbre = TimbrePrueba();
    for (bool api : {false, true}) {
        SCOPED_TRACE(api ? "TPrntDestPDFAPI" : "TPrntDestPDF");
        const QString pdf = Tmp(api ? QStringLiteral("api.pdf") : QStringLiteral("pdf.pdf"));
        std::unique_ptr<TPrntDestPDF> d = api ? std::make_unique<TPrntDestPDFAPI>() : std::make_unique<TPrntDestPDF>();
        d->SetPDFFileName(pdf);
        d->SetAutoLaunch(false);
        if (api)  // its text is written 10 pixels higher; the engine lifts the lines with it
            static_cast<TPrntDestPDFAPI&>(*d).SetLineVerticalCorrection(10);
        d->SetTitle(QStringLiteral("Factura 33-15"));
        d->BeginDoc();
        const ZonasPrueba zonas = DibujarPaginaPrueba(*d, pg);
        d->EndDoc();

        const QByteArray bytes = ReadAll(pdf);
        ASSERT_FALSE(bytes.isEmpty());
        EXPECT_TRUE(bytes.contains("/URI")) << "no link annotation";
        EXPECT_TRUE(bytes.contains("https://pagos.example.com/pagar?folio=15"));
        EXPECT_TRUE(bytes.contains("/DCTDecode")) << "the JPEG is not embedded as JPEG";

        // The grid: every line of the box starts in the same column and the texts keep their cells.
        const QString text = QString::fromUtf8(
            Ejecutar(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")}));
        const QStringList lines = text.split(u'\n');
        qsizetype factura = -1, anio = -1;
        for (const QString& l : lines) {
            if (l.contains(QStringLiteral("FACTURACIÓN 33-15")))
                factura = l.indexOf(QStringLiteral("FACTURACIÓN"));
            if (l.contains(QStringLiteral("AÑO 2026")))
                anio = l.indexOf(QStringLiteral("AÑO"));
        }
        EXPECT_GE(factura, 0) << text.toStdString();
        EXPECT_EQ(factura, anio) << text.toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("$ 1.190"))) << text.toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("Pagar")));

        EXPECT_EQ(Decode(pdf, 1, zonas.Pdf417, QStringLiteral("PDF417")), EncodeLatin1(pg.Timbre));
        EXPECT_EQ(Decode(pdf, 1, zonas.Itf, QStringLiteral("ITF")), QByteArray("012345"));
        EXPECT_EQ(Decode(pdf, 1, zonas.Code128, QStringLiteral("Code128")), QByteArray("OVLN-128"));
    }
}
