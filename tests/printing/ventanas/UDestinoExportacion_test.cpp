// The destinations' table and the chooser's entries for what a caller allows and what the machine serves.

#include "printing/ventanas/UCWPrntDestDlgJw.h"
#include "printing/ventanas/UDestinoExportacion.h"

#include <gtest/gtest.h>

TEST(DestinoExportacion, TablaDeTitulosTeclasYModos)
{
    EXPECT_EQ(TitleText(deScreen), QStringLiteral("&Pantalla"));
    EXPECT_EQ(TitleText(dePrint), QStringLiteral("&Impresión rápida"));
    EXPECT_EQ(TitleText(deMsOutlook), QStringLiteral("C&orreo electrónico"));
    EXPECT_EQ(ImageEnumDestino(deFileTxt), ieDestTxt);
    EXPECT_EQ(ModoDestino(deSelectPrinter), pmSelection);
    EXPECT_EQ(ModoDestino(deFileDbf), pmScreen);
    EXPECT_EQ(ModoDestino(deNone), pmScreen);
    EXPECT_EQ(DestinoDeTecla(Qt::Key_T), deFileTxt);
    EXPECT_EQ(DestinoDeTecla('r'), dePDFMail);
    EXPECT_EQ(DestinoDeTecla(Qt::Key_Z), deNone);
    EXPECT_EQ(DestinoDeTecla(Qt::Key_F10), deNone);
    try {
        TitleText(deNone);
        ADD_FAILURE();
    } catch (const EDestinoExportacion& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("TitleText indefinido para deNone"));
    }
    try {
        ImageEnumDestino(deNone);
        ADD_FAILURE();
    } catch (const EDestinoExportacion& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("ImageEnum indefinido para deNone"));
    }
}

TEST(DestinoExportacion, EntradasPorImpresoraCorreoYDestinosPedidos)
{
    const TSetPrntMode base{pmScreen, pmPrinter, pmTxtFile, pmOutLook, pmExcel, pmSelection, pmPDF};
    // Without a printer: no screen, printer or printer selection.
    EXPECT_EQ(
        EntradasDestino(TSetPrntMode{pmScreen, pmPrinter, pmTxtFile, pmSelection}, DestinosDisponibles(false, false)),
        (QList<TDestinoExportacion>{deFileTxt}));
    EXPECT_EQ(
        EntradasDestino(TSetPrntMode{pmScreen, pmPrinter, pmTxtFile, pmSelection}, DestinosDisponibles(true, false)),
        (QList<TDestinoExportacion>{deScreen, dePrint, deFileTxt, deSelectPrinter}));
    EXPECT_EQ(
        EntradasDestino(base, DestinosDisponibles(true, true)),
        (QList<TDestinoExportacion>{deScreen, dePrint, deFileTxt, deSelectPrinter, deMsExcel, deMsOutlook, deFilePdf}));
    // Mail only with the composer; Word and Access never.
    EXPECT_EQ(EntradasDestino(base + TSetPrntMode{pmWord, pmAccess}, DestinosDisponibles(false, false)),
              (QList<TDestinoExportacion>{deFileTxt, deMsExcel, deFilePdf}));
    EXPECT_EQ(
        EntradasDestino(TSetPrntMode{pmWeb, pmXML, pmImpFiscal, pmMail, pmXBase}, DestinosDisponibles(false, false)),
        (QList<TDestinoExportacion>{deFileHtml, deFileXml, deControladorFiscal, dePDFMail}));
}
