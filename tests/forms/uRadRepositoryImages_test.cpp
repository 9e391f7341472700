// The ready-made image lists of the forms, at their fixed positions.

#include "FormsPrueba.h"

#include "forms/ImageList.h"
#include "forms/uRadRepositoryImages.h"

#include <QPushButton>
#include <QWidget>

TEST(ListasPreparadas, Posiciones)
{
    const struct {
        TReadyMadeList lista;
        int total;
        std::vector<std::pair<int, TImageEnum>> posiciones;
    } casos[] = {
        {TReadyMadeList::imgStatusBar,
         4,
         {{0, ieStatusBarUser}, {1, ieStatusBarCompany}, {2, ieStatusBarVersion}, {3, ieStatusBarKey}}},
        {TReadyMadeList::ImageList1,
         117,
         {{0, ieActSearch},
          {1, ieEmpty},
          {8, ieNavAccept},
          {13, ieNavDel},
          {21, ieActPreview},
          {32, ieSemaphoreGreen},
          {80, ieControlCheckAllUnChecked},
          {81, ieControlCheckAllChecked},
          {107, ieVertNavMoveFirst},
          {115, ieEmpty},
          {116, ieAdmReporte}}},
        {TReadyMadeList::ImgLstTbLargeIcon,
         117,
         {{1, ieNavAccept},
          {13, ieNavMod},
          {21, ieActSearch},
          {32, ieSemaphoreYellow},
          {80, ieEmpty},
          {107, ieVertNavFirst},
          {116, ieEmpty}}},
        {TReadyMadeList::Image16x16,
         48,
         {{3, ieNavDel},
          {4, ieNavRefresh},
          {9, ieNavSearch},
          {10, ieActPrint},
          {22, ieControlCheckAllUnChecked},
          {29, ieProductoVorp},
          {47, ieEmpty}}},
        {TReadyMadeList::Image32x32,
         50,
         {{4, ieNavRefresh}, {8, ieNavLast}, {9, ieActSearch}, {13, ieEmpty}, {24, ieActClasificador}}},
        {TReadyMadeList::ImageList16x16,
         38,
         {{2, ieProductoVandrel}, {10, ieNavRefresh}, {15, ieNavSearch}, {33, ieActPrinterSetup}, {37, ieEmpty}}},
        {TReadyMadeList::ImageList32x32, 38, {{5, ieProductoVandrel}, {15, ieNavSearch}}},
        {TReadyMadeList::ImgLst16, 28, {{2, ieStatusBarKey}, {6, ieEmpty}, {24, ieEmpty}, {27, ieActPrint}}},
        {TReadyMadeList::ImgLst32,
         24,
         {{1, ieActHelp},
          {2, ieActExit},
          {20, ieMsOutlook},
          {21, ieActPrint},
          {22, ieContableConsultarSaldos},
          {23, ieEmpty}}},
    };
    for (const auto& c : casos) {
        const std::vector<TImageEnum> layout = ReadyMadeLayout(c.lista);
        ASSERT_EQ(int(layout.size()), c.total) << int(c.lista);
        for (const auto& [pos, valor] : c.posiciones)
            EXPECT_EQ(layout.at(std::size_t(pos)), valor) << int(c.lista) << " posición " << pos;
    }
    EXPECT_EQ(ReadyMadeSize(TReadyMadeList::ImageList1), is16p);
    EXPECT_EQ(ReadyMadeSize(TReadyMadeList::ImgLstTbLargeIcon), is32p);
    EXPECT_EQ(ReadyMadeSize(TReadyMadeList::ImgLst32), is32p);
}

TEST_F(ImagenesTest, ListasDelFormulario)
{
    QWidget form;
    ImageList* lista = TRadRepositoryImages::ImageList1(&form);
    EXPECT_EQ(lista->parent(), &form);
    ASSERT_EQ(lista->Count(), 117);
    EXPECT_EQ(lista->Size(), QSize(16, 16));
    const std::vector<TImageEnum> layout = ReadyMadeLayout(TReadyMadeList::ImageList1);
    for (int i = 0; i < lista->Count(); ++i)
        EXPECT_EQ(Imagen(lista->Pixmap(i)), Imagen(QxRepositoryImages().CreateIcon(layout[std::size_t(i)], is16p)))
            << i;

    ImageList* grandes = TRadRepositoryImages::ImgLstTbLargeIcon(&form);
    EXPECT_EQ(grandes->Count(), 117);
    EXPECT_EQ(grandes->Size(), QSize(32, 32));
    EXPECT_EQ(TRadRepositoryImages::imgStatusBar(&form)->Count(), 4);
    EXPECT_EQ(TRadRepositoryImages::ImgToolBar(&form)->Count(), 0);

    // Bitmap then icon; the 64 variants put the 32-pixel images into a 16 x 16 list.
    ImageList* artic32 = TRadRepositoryImages::ImgLstArtic32(&form);
    ImageList* artic64 = TRadRepositoryImages::ImgLstArtic64(&form);
    ASSERT_EQ(artic32->Count(), 2);
    EXPECT_EQ(artic32->Size(), QSize(32, 32));
    EXPECT_EQ(Imagen(artic32->Pixmap(0)), Imagen(QxRepositoryImages().CreateBitmap(ieVentasArticulos, is32p)));
    EXPECT_EQ(Imagen(artic32->Pixmap(1)), Imagen(QxRepositoryImages().CreateIcon(ieVentasArticulos, is32p)));
    ASSERT_EQ(artic64->Count(), 2);
    EXPECT_EQ(artic64->Pixmap(1).size(), QSize(16, 16));
    EXPECT_EQ(TRadRepositoryImages::ImgLstCtas16(&form)->Count(), 2);
    EXPECT_EQ(TRadRepositoryImages::ImgLstTree(&form)->Count(), 4);
    EXPECT_EQ(TRadRepositoryImages::ImageListAcciones(&form)->Count(), 5);

    TRadRepositoryImages::SetIcon(&form);
    EXPECT_EQ(Imagen(form.windowIcon()), Imagen(QxRepositoryImages().CreateIcon(ieProductoVandrel, is16p)));
    QPushButton boton;
    TRadRepositoryImages::SetImageToCxButton(&boton, ieNavAccept, is32p);
    EXPECT_EQ(boton.iconSize(), QSize(32, 32));
    EXPECT_EQ(TRadRepositoryImages::IconColor(), QColor(89, 122, 164));
}
