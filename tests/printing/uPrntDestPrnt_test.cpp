#include "printing/uPrntDestPrnt.h"

#include "ImpresionPrueba.h"

#include "printing/uDrawGraphic.h"
#include "printing/uPrinter.h"

#include "platform/print/Printers.h"
#include "platform/rtl/Codecs.h"

#include <QUuid>

using namespace impresion;

namespace {

class PrntDestPrntTest : public ImpresionTest {};

QString TituloUnico() { return QStringLiteral("Factura-") + QUuid::createUuid().toString(QUuid::Id128).left(12); }

}  // namespace

// The test page on the cups-pdf queue, one job per page: each job carries the title, and the stamp reads back from
// the files the printer made for them (one per job).
TEST_F(PrntDestPrntTest, OneJobPerPageOnThePrinter)
{
    ASSERT_TRUE(SelectPrinter(St.PdfQueue));
    SetearHoja(0, 0, 0);
    PaginaPrueba pg;
    pg.Jpeg = Tmp(QStringLiteral("logo.jpg"));
    ASSERT_TRUE(EscribirJpeg(pg.Jpeg));
    pg.Timbre = TimbrePrueba();

    TPrntDestPrnt d;
    const QString titulo = TituloUnico();
    d.SetTitle(titulo);
    d.SetReplaceNewPageByEndDoc(true);
    d.BeginDoc();
    const ZonasPrueba zonas = DibujarPaginaPrueba(d, pg);
    d.NewPage();
    DibujarPaginaPrueba(d, pg);
    d.EndDoc();

    ASSERT_EQ(d.Trabajos().size(), 2);
    for (int job : d.Trabajos())
        EXPECT_TRUE(WaitJobDone(St.PdfQueue, job)) << job;
    EXPECT_EQ(JobTitles(St.PdfQueue, d.Trabajos()), QStringList({titulo, titulo}));

    const QStringList files = CupsPdfFiles(St, titulo);
    ASSERT_FALSE(files.isEmpty()) << "cups-pdf wrote nothing for " << titulo.toStdString();
    bool stamp = false;
    for (const QString& f : files) {
        stamp = stamp || Decode(f, 1, zonas.Pdf417, QStringLiteral("PDF417")) == EncodeLatin1(pg.Timbre);
        QFile::remove(f);
    }
    EXPECT_TRUE(stamp) << "the stamp does not read back from the printed page";
}

// Nothing is counted as printed when there is no printer or the printer refuses the job.
TEST_F(PrntDestPrntTest, NoPrinterOrARefusedJobIsAnError)
{
    SetearHoja(0, 0, 0);
    {
        print::SetServer(QStringLiteral("127.0.0.1:1"));
        TPrntDestPrnt d;
        d.SetTitle(QStringLiteral("Factura 33-16"));
        try {
            d.BeginDoc();
            FAIL() << "a document began without a printer";
        } catch (const EPrintError& e) {
            EXPECT_EQ(e.Message(), print::TextoSinImpresora());
        }
        EXPECT_TRUE(d.Trabajos().isEmpty());
        print::SetServer(St.CupsServer);
    }
    RawListenerQueue queue(QStringLiteral("RECHAZA"));
    ASSERT_TRUE(CupsTool(QStringLiteral("cupsreject"), {queue.Name()}));
    ASSERT_TRUE(SelectPrinter(queue.Name()));
    TPrntDestPrnt d;
    d.SetTitle(QStringLiteral("Factura 33-17"));
    d.BeginDoc();
    d.Print_In_Canvas(0, 0, QStringLiteral("No se imprime"));
    EXPECT_THROW(d.EndDoc(), EPrintError);
    EXPECT_TRUE(d.Trabajos().isEmpty());
}

// The printer's resolution and paper reach the grid: page height and lines from the paper table.
TEST_F(PrntDestPrntTest, MetricsFollowThePrinter)
{
    ASSERT_TRUE(SelectPrinter(St.PdfLetterQueue));
    SetearHoja(0, 0, 0);
    TPrntDestPrnt d;
    const int ppi = d.PixelsPerInch();
    EXPECT_EQ(ppi, print::Resolution(St.PdfLetterQueue));
    EXPECT_EQ(d.PaperSize(), 1);
    EXPECT_DOUBLE_EQ(d.GetPageHeight(), ppi * 279.4 / 25.4);
    EXPECT_EQ(SizeNormal(), 12);  // letter paper
    EXPECT_GT(d.NormalTextHeight(), 0);
    EXPECT_EQ(d.GetPageLines(), RoundHalfEven(d.GetPageHeight() / d.NormalTextHeight()));
}
