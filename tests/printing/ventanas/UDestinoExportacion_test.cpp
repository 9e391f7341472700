// The destinations' table and the chooser's entries for what a caller allows and what the machine serves.

#include "VentanasPrueba.h"

#include "printing/ventanas/UCWPrntDestDlgJw.h"
#include "printing/ventanas/UDestinoExportacion.h"
#include "printing/ventanas/UDestinosExportacionPersistance.h"
#include "printing/ventanas/UQxFlatListViewItemList.h"

#include <QDir>
#include <QTemporaryDir>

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

TEST(DestinoExportacion, LaUltimaEleccionSeGuardaSoloConCarpetaDeTrabajo)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    TDestinosExportacionPersistance p;
    p.SetUserName(QStringLiteral("USR01"));
    p.SetProcessFormName(QStringLiteral("frmListado"));
    EXPECT_EQ(p.WrkDir(), QStringLiteral("\\"));
    p.SaveSelectedDestino(deFileTxt);
    EXPECT_EQ(p.LastSavedDestino(), deNone);
    p.SetWrkDir(dir.path());
    EXPECT_EQ(p.FileName(), dir.path() + QStringLiteral("/EnviarA_USR01.ini"));
    EXPECT_EQ(p.LastSavedDestino(), deNone);
    p.SaveSelectedDestino(deFileTxt);
    EXPECT_EQ(p.LastSavedDestino(), deFileTxt);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("EnviarA_USR01.ini")});
}

TEST(DestinoExportacion, SenalYSeleccionDeLaLista)
{
    ventanas::AppPrueba();
    TQxFlatListViewItemList l;
    for (int v : {10, 20, 30, 40})
        l.Add({v, {QString::number(v)}, QPixmap(), true});
    EXPECT_EQ(l.HoverTarget(1), 0);  // nothing hovered: the first one
    l.HoverIndex(3);
    EXPECT_EQ(l.HoverTarget(1), 3);
    EXPECT_EQ(l.HoverTarget(-10), 0);
    l.SelectIndex(1);
    EXPECT_EQ(l.State(1), istSelected);
    EXPECT_EQ(l.State(3), istHovered);
    l.HoverIndex(1);
    EXPECT_EQ(l.State(1), istHovered);
    // The hovered item moves with the selection mark; at the top it stays.
    EXPECT_TRUE(l.MoveHovered(-1));
    EXPECT_EQ(l.Item(0).Value, 20);
    EXPECT_EQ(l.SelectedIndex(), 0);
    EXPECT_FALSE(l.MoveHovered(-1));
    l.MoveHoveredToEnd();
    EXPECT_EQ(l.IndexOf(20), 3);
    l.DeleteIndex(3);
    EXPECT_EQ(l.HoveredIndex(), -1);
    EXPECT_EQ(l.SelectedIndex(), -1);
    l.Insert(0, {50, {}, QPixmap(), true});
    EXPECT_EQ(l.IndexOf(10), 1);
}
