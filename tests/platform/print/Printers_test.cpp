/*
 * Checks the printing layer against a real CUPS server: what it lists, the paper and resolution it
 * reports, raw jobs, and the errors it raises. The fixture asks for the server before each test
 * and keeps its queue names, which the tests then look up through the print functions. The server
 * address is state shared by those functions, so the test that points them elsewhere has to put it
 * back. Tests that need a printer they can read from or close set up a listener queue of their
 * own.
 */
#include "platform/print/Printers.h"

#include "platform/print/PrintServer_support.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

namespace {

class PrintersTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        St = UsePrintServer();
        // A fatal failure in SetUp makes gtest skip the test body, so no test runs with empty
        // queue names.
        ASSERT_FALSE(St.CupsServer.isEmpty()) << "the print server fixture did not run";
    }
    PrintServerState St;
};

}  // namespace

TEST_F(PrintersTest, ListsThePrintersWithTheirPortDriverAndDefault)
{
    const QList<print::PrinterInfo> list = print::Printers();
    print::PrinterInfo a4, carta;
    ASSERT_TRUE(print::FindPrinter(St.PdfQueue.toLower(), a4));  // names compare without regard to case
    ASSERT_TRUE(print::FindPrinter(St.PdfLetterQueue, carta));
    EXPECT_EQ(a4.Name, St.PdfQueue);
    EXPECT_EQ(a4.DeviceUri, St.PdfDeviceUri);
    EXPECT_TRUE(a4.DeviceUri.startsWith(QStringLiteral("cups-pdf:/"))) << a4.DeviceUri.toStdString();
    EXPECT_TRUE(a4.MakeAndModel.contains(QStringLiteral("CUPS-PDF"))) << a4.MakeAndModel.toStdString();
    EXPECT_TRUE(a4.IsDefault);
    EXPECT_FALSE(carta.IsDefault);
    EXPECT_EQ(print::DefaultPrinter(), St.PdfQueue);
    print::PrinterInfo none;
    EXPECT_FALSE(print::FindPrinter(QStringLiteral("NO_EXISTE"), none));
}

TEST_F(PrintersTest, DefaultMediaAndResolution)
{
    // Sizes are in millimetres: A4 is 210 x 297 and Letter is 215.9 x 279.4. The half millimetre
    // of tolerance is far smaller than the 5.9 mm between the two widths, so a mix-up still fails.
    const struct {
        QString Printer;
        double Width, Length;
    } cases[] = {{St.PdfQueue, 210, 297}, {St.PdfLetterQueue, 215.9, 279.4}};
    for (const auto& c : cases) {
        print::MediaInfo m;
        ASSERT_TRUE(print::DefaultMedia(c.Printer, m)) << c.Printer.toStdString();
        EXPECT_NEAR(m.WidthMm, c.Width, 0.5) << c.Printer.toStdString();
        EXPECT_NEAR(m.LengthMm, c.Length, 0.5) << c.Printer.toStdString();
        EXPECT_GE(m.TopMm, 0);
        EXPECT_GT(print::Resolution(c.Printer), 0);
    }
    print::MediaInfo m;
    EXPECT_FALSE(print::DefaultMedia(QStringLiteral("NO_EXISTE"), m));
    EXPECT_EQ(print::Resolution(QStringLiteral("NO_EXISTE")), 0);
}

// Every byte value reaches the printer unchanged in a raw job.
TEST_F(PrintersTest, RawJobReachesThePrinterByteForByte)
{
    RawListenerQueue queue(QStringLiteral("RAW"));
    QByteArray bytes;
    // Appended one char at a time because the run starts with a zero byte, which would end a C
    // string.
    for (int i = 0; i < 256; ++i)
        bytes += char(i);
    bytes += "FACTURACI\xD3N \xB3\xC4\xBF\x0C";
    const int job = print::SubmitJob(queue.Name(), QStringLiteral("Prueba cruda"), bytes, print::JobFormat::Raw);
    EXPECT_GT(job, 0);
    EXPECT_EQ(queue.Receive(), bytes);
    EXPECT_TRUE(WaitJobDone(queue.Name(), job));
    EXPECT_EQ(JobTitles(queue.Name(), {job}), QStringList{QStringLiteral("Prueba cruda")});
}

TEST_F(PrintersTest, AJobThatCannotBePrintedIsAnError)
{
    // Turns the outcome into text. A job that is accepted gives "(sin error)", so a missing
    // exception shows up as a readable mismatch.
    const auto message = [](const QString& printer) {
        try {
            print::SubmitJob(printer, QStringLiteral("Factura 33-15"), QByteArray("x"), print::JobFormat::Raw);
        } catch (const EPrintError& e) {
            return e.Message();
        }
        return QStringLiteral("(sin error)");
    };
    // An empty name is an error of its own and is not replaced by the default printer, although
    // the fixture has one.
    EXPECT_EQ(message(QString()),
              QStringLiteral("No hay ninguna impresora disponible: instale una impresora en este equipo (o elija la "
                             "predeterminada) e imprima de nuevo"));
    EXPECT_EQ(message(QStringLiteral("NO_EXISTE")), QStringLiteral("La impresora NO_EXISTE no existe"));

    // A queue that refuses jobs.
    RawListenerQueue queue(QStringLiteral("RECHAZA"));
    // The queue still exists after this, so the job fails at submission and not at the lookup that
    // NO_EXISTE fails.
    ASSERT_TRUE(CupsTool(QStringLiteral("cupsreject"), {queue.Name()}));
    const QString refused = message(queue.Name());
    // Said in Spanish with what to do; the server's own words go to the log only.
    EXPECT_EQ(refused, QStringLiteral("La impresora %1 rechazó el trabajo (la impresora no acepta trabajos: habilítela "
                                      "en el servidor de impresión)")
                           .arg(queue.Name()));
}

TEST_F(PrintersTest, AnUnreachableServerIsAMachineWithoutPrinters)
{
    print::SetServer(QStringLiteral("127.0.0.1:1"));
    EXPECT_TRUE(print::Printers().isEmpty());
    EXPECT_EQ(print::DefaultPrinter(), QString());
    EXPECT_THROW(print::SubmitJob(QStringLiteral("OVLN_PDF"), QStringLiteral("t"), "x", print::JobFormat::Raw),
                 EPrintError);
    // Later tests in the process need the fixture's server again. The checks above are EXPECT,
    // which carry on after a failure, so a failed one does not skip this line.
    print::SetServer(St.CupsServer);
}
