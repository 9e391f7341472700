#pragma once
// What the printing tests share: a Qt Gui application (offscreen), a private folder tree (OVLN_ROOT) with its log
// and JWIMPRE.INI, the private print server, and the outside checks of produced files (poppler-utils, ZXing).

#include "platform/print/PrintServer_support.h"
#include "printing/uPrntDestGraphic.h"

#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace impresion {

void AppPrueba();

class ImpresionTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    QString Tmp(const QString& aName) const { return FDir.path() + u'/' + aName; }
    // Log lines holding both texts.
    QStringList LogLines(const QString& aTag, const QString& aText) const;
    // Writes JWIMPRE.INI of the installation (Windows-1252 lines).
    void WriteJwImpre(const QStringList& aLines) const;
    // Selects the printer of that name in the printer object (false when it is not listed).
    static bool SelectPrinter(const QString& aName);

    PrintServerState St;

private:
    QTemporaryDir FDir;
};

// Runs a program; its standard output (empty on failure, with the reason in aError).
QByteArray Ejecutar(const QString& aProgram, const QStringList& aArgs, QString* aError = nullptr);
// Renders the first page of a PDF at aDpi to a PNG and answers its file name.
QString RenderPage(const QString& aPdf, int aDpi, int aPage = 1);
// The bytes of the symbol of that format ZXing finds in a region (millimetres, with a margin added) of a page
// rendered at aDpi. (ZXing 1.4 aborts on a whole page with several linear symbols, so each is read on its own.)
QByteArray Decode(const QString& aPdf, int aPage, const QRectF& aZonaMm, const QString& aFormat, int aDpi = 300);

// The test page: grid text and a box, a JPEG, a link, a PDF417 stamp, an Interleaved 2 of 5 and a Code 128, drawn
// through the page-destination operations the engine and the renderer use.
struct PaginaPrueba {
    QString Jpeg;    // a JPEG file
    QString Timbre;  // PDF417 text (Latin-1)
    QString Itf = QStringLiteral("12345");
    QString Code128 = QStringLiteral("OVLN-128");
    QString Link = QStringLiteral("https://pagos.example.com/pagar?folio=15");
};
// Where the barcodes went, in millimetres from the page's top-left corner.
struct ZonasPrueba {
    QRectF Pdf417, Itf, Code128;
};
ZonasPrueba DibujarPaginaPrueba(TPrntDestGraphic& aDest, const PaginaPrueba& aPagina);
// The stamp text used on the test page: Latin-1 letters (ñ, Ñ) included.
QString TimbrePrueba();
// A small JPEG picture written to aFile.
bool EscribirJpeg(const QString& aFile);

}  // namespace impresion
