/*
 * Gives the printing tests their common ground. SetUp points the program at a private folder and
 * drops what it had cached, and TearDown undoes both. DibujarPaginaPrueba draws text, a picture, a
 * link and three barcodes on a destination and answers where the barcodes went in millimetres;
 * Decode takes such a zone, has pdftoppm render that part of the PDF and ZXingReader read it. The
 * outside programs run through Ejecutar, which answers a failure with an empty array.
 */
#include "ImpresionPrueba.h"

#include "printing/uCustomCodBar.h"
#include "printing/uDrawGraphic.h"
#include "printing/uJwImpre.h"
#include "printing/uPrinter.h"

#include "foundation/uQxPaths.h"
#include "foundation/uQxWriteToLog.h"
#include "platform/rtl/Codecs.h"
#include "platform/rtl/IniFile.h"

#include <QDirIterator>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QUuid>

// The font library keeps its caches until the process ends.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig\n"; }

namespace impresion {

// Qt allows one application object per process, so it is made on the first call, unless one exists
// already, and is never deleted. QGuiApplication keeps references to argc and argv, which is why
// they are static too.
void AppPrueba()
{
    static int argc = 1;
    static char nombre[] = "ovln_printing_tests";
    static char* argv[] = {nombre, nullptr};
    static QGuiApplication* app = qApp ? nullptr : new QGuiApplication(argc, argv);
    Q_UNUSED(app);
}

void ImpresionTest::SetUp()
{
    AppPrueba();
    ASSERT_TRUE(FDir.isValid());
    // The root is set before the paths' cache is dropped, so that the next path asked for is
    // worked out from the private folder.
    qputenv("OVLN_ROOT", QFile::encodeName(FDir.path()));
    TQxPaths::ResetCache();
    ResetManagedLog();
    ResetPrinter();
    ResetTamaniosHoja();
    SetInstalacionJwImpre(QStringLiteral("0001"));
    St = UsePrintServer();
    ASSERT_FALSE(St.CupsServer.isEmpty()) << "the print server fixture did not run";
}

// The folder itself is deleted later, with the fixture object, so the log and the printer are
// reset while it still exists. The cached paths go last, after the variable, or they could be
// worked out from the old root again.
void ImpresionTest::TearDown()
{
    ResetManagedLog();
    ResetPrinter();
    ResetTamaniosHoja();
    qunsetenv("OVLN_ROOT");
    TQxPaths::ResetCache();
}

QStringList ImpresionTest::LogLines(const QString& aTag, const QString& aText) const
{
    QStringList out;
    QDirIterator it(FDir.path(), {QStringLiteral("*.log")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile f(it.next());
        if (!f.open(QIODevice::ReadOnly))
            continue;
        // The tag has to fill a whole field between bars: "AB" does not match "| ABC |". Lines
        // keep their order within a file, but files come in the order the folder lists them.
        for (const QString& line : DecodeCp1252(f.readAll()).split(QStringLiteral("\r\n")))
            if (line.contains(QStringLiteral("| ") + aTag + QStringLiteral(" |")) && line.contains(aText))
                out << line;
    }
    return out;
}

void ImpresionTest::WriteJwImpre(const QStringList& aLines) const
{
    const QString file = JwImpreFileName();
    // The private folder starts empty, so the path to the file has to be made before writing.
    QDir().mkpath(QFileInfo(file).absolutePath());
    WriteTextFileLines(file, aLines);
}

bool ImpresionTest::SelectPrinter(const QString& aName)
{
    const int i = int(Printer().Printers().indexOf(aName));
    if (i < 0)
        return false;
    Printer().SetPrinterIndex(i);
    return true;
}

QByteArray Ejecutar(const QString& aProgram, const QStringList& aArgs, QString* aError)
{
    QProcess p;
    p.start(aProgram, aArgs);
    // Not starting, taking over two minutes, crashing and a non-zero exit code all count as
    // failure. A program that succeeds and prints nothing also gives an empty array; only aError
    // tells the two apart, and it is left untouched on success.
    if (!p.waitForFinished(120000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        if (aError)
            *aError = aProgram + QStringLiteral(": ") + QString::fromLocal8Bit(p.readAllStandardError());
        return QByteArray();
    }
    return p.readAllStandardOutput();
}

QString RenderPage(const QString& aPdf, int aDpi, int aPage)
{
    // Page and resolution are part of the name, so renderings of one PDF do not overwrite each
    // other: a.pdf at 300 dpi gives a.pdf-p1-300.png. With -singlefile pdftoppm adds no page
    // number of its own, so the name is known beforehand. It is returned even if the rendering
    // failed.
    const QString base = aPdf + QStringLiteral("-p%1-%2").arg(aPage).arg(aDpi);
    Ejecutar(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QString::number(aDpi), QStringLiteral("-f"),
                                          QString::number(aPage), QStringLiteral("-l"), QString::number(aPage),
                                          QStringLiteral("-singlefile"), QStringLiteral("-png"), aPdf, base});
    return base + QStringLiteral(".png");
}

QByteArray Decode(const QString& aPdf, int aPage, const QRectF& aZonaMm, const QString& aFormat, int aDpi)
{
    // Eight millimetres on each side, about 94 pixels at 300 dpi, leave the blank margin that
    // barcode readers need.
    const QRectF zona = aZonaMm.adjusted(-8, -8, 8, 8);
    // A symbol near the edge would start at a negative position once the margin is added: 5 mm
    // becomes -3 mm, which is held at 0.
    const auto px = [aDpi](double mm) { return QString::number(std::max(0L, std::lround(mm * aDpi / 25.4))); };
    // A name of its own for each call, so that tests running side by side do not share the
    // picture.
    const QString base =
        QDir::temp().filePath(QStringLiteral("ovln-zxing-") + QUuid::createUuid().toString(QUuid::Id128));
    Ejecutar(QStringLiteral("pdftoppm"),
             {QStringLiteral("-r"), QString::number(aDpi), QStringLiteral("-f"), QString::number(aPage),
              QStringLiteral("-l"), QString::number(aPage), QStringLiteral("-x"), px(zona.left()), QStringLiteral("-y"),
              px(zona.top()), QStringLiteral("-W"), px(zona.width()), QStringLiteral("-H"), px(zona.height()),
              QStringLiteral("-singlefile"), QStringLiteral("-png"), aPdf, base});
    const QByteArray bytes =
        Ejecutar(QStringLiteral("ZXingReader"),
                 {QStringLiteral("-format"), aFormat, QStringLiteral("-bytes"), base + QStringLiteral(".png")});
    QFile::remove(base + QStringLiteral(".png"));
    return bytes;
}

QString TimbrePrueba()
{
    // The literal is split after \xED because the letter a that follows is a hexadecimal digit and
    // would be read as part of the escape.
    return DecodeLatin1("<TED version=\"1.0\"><DD><RE>76000000-0</RE><TD>33</TD><F>15</F><FE>2026-12-12</FE>"
                        "<RR>11111111-1</RR><RSR>Compa\xF1\xED"
                        "a de Ejemplo y A\xD1O Ltda.</RSR><MNT>1190</MNT>"
                        "<IT1>Servicio de impresi\xF3n</IT1><CAF version=\"1.0\"><DA><RE>76000000-0</RE>"
                        "<RS>EMPRESA DE EJEMPLO</RS><TD>33</TD><RNG><D>1</D><H>100</H></RNG><FA>2026-01-01</FA>"
                        "</DA></CAF><TSTED>2026-12-12T10:00:00</TSTED></DD><FRMT algoritmo=\"SHA1withRSA\">"
                        "bm8gZXMgdW5hIGZpcm1hIHJlYWw=</FRMT></TED>");
}

bool EscribirJpeg(const QString& aFile)
{
    QImage img(120, 60, QImage::Format_RGB888);
    img.fill(QColor(230, 230, 255));
    QPainter p(&img);
    p.fillRect(10, 10, 40, 40, QColor(200, 30, 30));
    p.fillRect(60, 10, 50, 40, QColor(30, 120, 30));
    // The painter must let go of the image before it is saved.
    p.end();
    return img.save(aFile, "JPG", 90);
}

ZonasPrueba DibujarPaginaPrueba(TPrntDestGraphic& d, const PaginaPrueba& pg)
{
    const double ppi = d.PixelsPerInch();
    // Positions are rounded to whole pixels of the destination: at 300 per inch 15 mm is 177.17,
    // so 177. enMm turns pixels back into millimetres, so the zones describe what was really
    // drawn.
    const auto mm = [ppi](double v) { return int(std::lround(v * ppi / 25.4)); };
    const auto enMm = [ppi](double x, double y, double w, double h) {
        const double k = 25.4 / ppi;
        return QRectF(x * k, y * k, w * k, h * k);
    };
    ZonasPrueba zonas;
    d.SetMaxLineHeight(d.NormalTextHeight());
    // Twenty dashes match the twenty characters between the side bars below. The codes are those
    // of the DOS line-drawing characters; in Unicode 196 is Ä.
    const QString horizontal(20, QChar(196));
    // A box with text on the grid, then a line with accented capitals that are letters, not box corners.
    d.Print_In_Canvas(0, 0, QChar(218) + horizontal + QChar(191));
    d.NewLine(true);
    d.Print_In_Canvas(0, 0, QChar(179) + QStringLiteral(" FACTURACIÓN 33-15  ") + QChar(179));
    d.NewLine(true);
    d.Print_In_Canvas(0, 0, QChar(195) + horizontal + QChar(180));
    d.NewLine(true);
    d.Print_In_Canvas(0, 0, QChar(179) + QStringLiteral(" AÑO 2026  $ 1.190  ") + QChar(179));
    d.NewLine(true);
    d.Print_In_Canvas(0, 0, QChar(192) + horizontal + QChar(217));
    d.NewLine(true);

    const int top = d.ActualPos().y() + mm(5);
    d.Print_Image_In_Canvas(pg.Jpeg, TRect{mm(15), top, 0, 0});
    d.Print_Link_In_Canvas(QStringLiteral("Pagar"), pg.Link, TRect{mm(60), top + mm(5), 0, 0});

    // PDF417 stamp, as the renderer places it: the symbol sized by its rules, the placement adjusted.
    TSimboloCodBar timbre;
    timbre.BarCode = CodBarPDF417;
    timbre.Text = pg.Timbre;
    TGenCodBar gen;
    std::unique_ptr<TCustomCodBar> reglas = gen.Return_CodBar(QStringLiteral("PDF417"));
    reglas->SetBarCode(&timbre);
    reglas->SetCustomSize(true);
    TBitmap bmp;
    TRect stretch;
    // Fills both the symbol's own size and the adjustment: Right and Bottom are added to the size,
    // Left and Top shift the position.
    reglas->Set_Rules_Values(bmp, stretch);
    const TBitmap grande = timbre.Bitmap(bmp.Width + stretch.Right, bmp.Height + stretch.Bottom);
    const int y417 = top + mm(25);
    d.Print_Image_In_Canvas(grande, TRect{mm(15) + stretch.Left, y417 + stretch.Top, 0, 0});
    // At 300 pixels per inch this is 3.125, so a picture 200 pixels wide covers 625 on the page.
    const double r = ppi / 96.0;  // a printer stretches pictures from screen pixels
    zonas.Pdf417 = enMm(mm(15), y417, grande.Width * r, grande.Height * r);

    // Interleaved 2 of 5: a picture as wide as the destination's barcode width, placed in its rectangle.
    const int n = std::max(1, mm(0.8));
    const QString digitos = Texto2OF5IL(pg.Itf, false);
    TBitmap itf;
    // Computed from the prepared digits, not from pg.Itf, since it is these that are drawn. Six
    // digits with n = 9 give (6 * 9 + 9) * 9 = 567 pixels.
    itf.Width = (int(digitos.size()) * 9 + 9) * n;
    itf.Height = mm(12);
    for (const QRect& r : Barras2OF5IL(digitos, 0, 0, n, itf.Height))
        itf.Bars << QRectF(r);
    const int yItf = y417 + mm(35);
    d.ImpCodBar_2OF5IL(itf, TRect{mm(15), yItf, mm(15) + itf.Width, yItf + itf.Height});
    zonas.Itf = enMm(mm(15), yItf - 10, itf.Width, itf.Height);

    // Code 128, module width 2 at screen resolution.
    TSimboloCodBar c128;
    c128.BarCode = CodBarCode128;
    c128.Text = pg.Code128;
    c128.AltoBarras = 40;
    QString error;
    // If the symbol cannot be made, nothing is drawn and its zone stays an empty rectangle.
    if (c128.Generar(error)) {
        const TBitmap b = c128.Bitmap(c128.Width() * 2, 50);
        d.Print_Image_In_Canvas(b, TRect{mm(100), yItf, 0, 0});
        zonas.Code128 = enMm(mm(100), yItf, b.Width * r, b.Height * r);
    }
    return zonas;
}

}  // namespace impresion
