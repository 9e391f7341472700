// The image repository: the groups as data, the pictures of every group and size, lazy loading, the fallback of
// values without a group, and the PNG and bitmap lists.

#include "FormsPrueba.h"

#include "forms/ImageList.h"

#include <QRegularExpression>

#include <set>

namespace {

int Opacos(const QImage& AImage)
{
    const QImage img = AImage.convertToFormat(QImage::Format_ARGB32);
    int n = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            n += qAlpha(img.pixel(x, y)) > 0;
    return n;
}

}  // namespace

TEST(RepositorioImagenes, GruposComoDatos)
{
    ASSERT_EQ(ImageGroups().size(), 37u);
    EXPECT_EQ(ImageEnumName(ieNone), QStringLiteral("ieNone"));
    EXPECT_EQ(ImageEnumName(ieControlCheckAllUnChecked), QStringLiteral("ieControlCheckAllUnChecked"));
    EXPECT_EQ(ImageEnumName(TImageEnum(337)), QStringLiteral("ieAlignRight"));
    EXPECT_EQ(ImageEnumName(TImageEnum(338)), QString());

    // Exactly these values belong to no group; every other value to exactly one.
    const std::set<int> sinGrupo{0, 215, 228, 229, 230, 231, 232, 233, 234, 249, 270};
    std::vector<int> veces(ImageEnumCount, 0);
    for (const TImageGroup& g : ImageGroups())
        for (TImageEnum v : g.Values)
            ++veces[std::size_t(v)];
    for (int v = 0; v < ImageEnumCount; ++v) {
        EXPECT_EQ(veces[std::size_t(v)], sinGrupo.count(v) ? 0 : 1) << ImageEnumName(TImageEnum(v)).toStdString();
        EXPECT_EQ(ImageGroupOf(TImageEnum(v)) < 0, sinGrupo.count(v) == 1);
    }

    const struct {
        TImageEnum valor;
        const char* clase;
        int indice;
        int imagenes;
    } casos[] = {
        {ieEmpty, "TDmImagesEmpty", 0, 1},
        {ieStatusBarVersion, "TDmImagesStatusBar", 3, 4},
        {ieToolbarMenuColorear, "TDmImagesAct", 0, 78},
        {ieMsExcelInsertRow, "TDmImagesAct", 4, 78},
        {ieActCut, "TDmImagesAct", 7, 78},
        {ieActCorreccion, "TDmImagesAct", 77, 78},
        {ieMsOffice, "TDmImagesMs", 0, 10},
        {ieMsExcel, "TDmImagesMs", 1, 10},
        {ieActSolicitarOrden, "TDmImagesVentas", 0, 22},
        {ieActParametrizar, "TDmImagesVentas", 21, 22},
        {ieMathCheckSintax, "TDmImagesMath", 3, 4},
        {ieVentasFormasHabitualesPagosBig, "TDmImagesOtros", 0, 1},
        {ieContableLockArbol, "TDmImagesContable", 5, 6},
        {ieFondosActIngresoManual, "TDmImagesFondos", 6, 7},
        {ieFondosPOSIntegrado, "TDmImagesFondosBig", 1, 2},
        {ieLogoDulan, "TDmImagesLogo", 2, 3},
        {ieAlignRight, "TDmImagesAlineacion", 5, 6},
    };
    for (const auto& c : casos) {
        const TImageGroup& g = ImageGroups()[std::size_t(ImageGroupOf(c.valor))];
        EXPECT_EQ(g.ClassName, QString::fromLatin1(c.clase)) << ImageEnumName(c.valor).toStdString();
        EXPECT_EQ(int(g.Values.size()), c.imagenes) << c.clase;
        EXPECT_EQ(g.Values.at(std::size_t(c.indice)), c.valor) << c.clase;
    }
}

TEST_F(ImagenesTest, CadaImagenDeCadaGrupoYTamano)
{
    // Every picture the groups expect is in the resource at its size and is not blank (ieEmpty aside).
    int pictures = 0;
    for (const TImageGroup& g : ImageGroups())
        for (TImageSize size : g.Sizes)
            for (std::size_t i = 0; i < g.Values.size(); ++i) {
                const QString path = ImageResourcePath(g.Values[i], size);
                const QImage image(path);
                ASSERT_FALSE(image.isNull()) << path.toStdString();
                EXPECT_EQ(image.size(), ImagePictureSize(g, int(i), size)) << path.toStdString();
                EXPECT_EQ(Opacos(image) == 0, g.Values[i] == ieEmpty) << path.toStdString();
                ++pictures;
            }
    EXPECT_EQ(pictures, 790);

    // Loading every group logs nothing missing.
    for (const TImageGroup& g : ImageGroups())
        QxRepositoryImages().DataModule(g.Values.front());
    EXPECT_EQ(QxRepositoryImages().DataModuleCount(), 37);
    EXPECT_TRUE(LineasDelLog().filter(QStringLiteral("Falta la imagen")).isEmpty());
}

TEST_F(ImagenesTest, ValorSinGrupoDaLaImagenDelProductoYQuedaEnElLog)
{
    TDmImages& producto = QxRepositoryImages().DataModule(ieProductoDulan);
    for (TImageEnum valor : {ieNone, ieChartLine}) {
        for (TImageSize size : {is16p, is32p}) {
            QIcon icon;
            QxRepositoryImages().GetIcon(valor, icon, size);
            const QImage got = Imagen(icon);
            EXPECT_EQ(got.width(), ImageSizePixels(size));
            EXPECT_EQ(got, Imagen(producto.GetIcon(ieProductoDulan, size)));
        }
        QPixmap bitmap;
        QxRepositoryImages().GetBitmap(valor, bitmap, is32p);
        EXPECT_EQ(bitmap.size(), QSize(16, 16));
        EXPECT_EQ(Imagen(bitmap), Imagen(producto.ImgBmp16().Pixmap(producto.IndexOf(ieProductoDulan))));
    }
    const QStringList errores = LineasDelLog().filter(QStringLiteral("#FALLA"));
    EXPECT_EQ(errores.filter(QRegularExpression(QStringLiteral("\\|\\s*ieNone$"))).size(), 3);
    EXPECT_EQ(errores.filter(QRegularExpression(QStringLiteral("\\|\\s*ieChartLine$"))).size(), 3);

    // The fallback at a size the product group lacks reaches the caller.
    QIcon icon;
    EXPECT_THROW(QxRepositoryImages().GetIcon(ieNone, icon, is48p), EAbstractError);
}

TEST_F(ImagenesTest, CadaGrupoSeCreaUnaVez)
{
    EXPECT_EQ(QxRepositoryImages().DataModuleCount(), 0);
    QIcon a, b, c;
    QxRepositoryImages().GetIcon(ieNavAccept, a, is16p);
    TDmImages* nav = &QxRepositoryImages().DataModule(ieNavAccept);
    QxRepositoryImages().GetIcon(ieNavAccept, b, is16p);
    QxRepositoryImages().GetIcon(ieNavCancel, c, is32p);
    EXPECT_EQ(QxRepositoryImages().DataModuleCount(), 1);
    EXPECT_EQ(&QxRepositoryImages().DataModule(ieNavReemplazo), nav);
    EXPECT_EQ(nav->ClassName(), QStringLiteral("TDmImagesNav"));
    EXPECT_EQ(nav->IndexOf(ieNavCancel), 1);
    EXPECT_EQ(Imagen(a), Imagen(b));

    QxRepositoryImages().CreateBitmap(ieActPrint, is11p);
    EXPECT_EQ(QxRepositoryImages().DataModuleCount(), 2);

    try {
        nav->IndexOf(ieActPrint);
        FAIL() << "sin excepción";
    } catch (const E_QxRepositoryImages_Exception& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("TDmImagesNav.IndexOf"));
    }
    try {
        QxRepositoryImages().DataModule(ieChartBar);
        FAIL() << "sin excepción";
    } catch (const E_QxRepositoryImages_Exception& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("ImageEnum no definido en TQxRepositoryImages.DataModuleClass"));
    }
}

TEST_F(ImagenesTest, TamanoQueElGrupoNoTieneLlegaAlQueLlama)
{
    QIcon icon;
    QPixmap bitmap;
    try {
        QxRepositoryImages().GetIcon(ieNavAccept, icon, is48p);
        FAIL() << "sin excepción";
    } catch (const EAbstractError& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("TDmImagesNav no tiene la lista de imágenes Png48"));
    }
    EXPECT_THROW(QxRepositoryImages().GetBitmap(ieNavAccept, bitmap, is11p), EAbstractError);
    // A bitmaps-only group has no PNG list: its icons exist only on a screen below 32 bits.
    EXPECT_THROW(QxRepositoryImages().GetIcon(ieControlTextBox, icon, isBig), EAbstractError);
    QxRepositoryImages().GetBitmap(ieControlTextBox, bitmap, isBig);
    EXPECT_EQ(bitmap.size(), QSize(123, 80));
    // Nothing of this is a value without a group: the log has no error line.
    EXPECT_TRUE(LineasDelLog().filter(QStringLiteral("#FALLA")).isEmpty());

    // A size outside the five: an icon raises (after the fallback tried the same size), a bitmap is left alone.
    EXPECT_THROW(QxRepositoryImages().GetIcon(ieNavAccept, icon, TImageSize(7)), E_QxRepositoryImages_Exception);
    QPixmap sinCambio(5, 5);
    QxRepositoryImages().GetBitmap(ieNavAccept, sinCambio, TImageSize(7));
    EXPECT_EQ(sinCambio.size(), QSize(5, 5));
}

TEST_F(ImagenesTest, LoQueLosControlesPiden)
{
    // The images the control library asks for, each from its own group at its size: nothing falls back.
    const struct {
        TImageEnum valor;
        TImageSize size;
        bool icono;
    } pedidos[] = {
        {ieActSeleccionarComprobantes, is16p, true},
        {ieGridNavDel, is11p, false},
        {ieGridNavFirst, is11p, false},
        {ieNavAccept, is16p, false},
        {ieNavCancel, is16p, false},
        {ieActHelp, is16p, false},
        {ieQuickFinderSearch, is16p, true},
        {ieQuickFinderNotFound, is16p, true},
        {ieQuickFinderCancel, is16p, true},
        {ieDialogInfo, is16p, true},
    };
    for (const auto& p : pedidos) {
        const QSize size = p.icono ? Imagen(QxRepositoryImages().CreateIcon(p.valor, p.size)).size()
                                   : QxRepositoryImages().CreateBitmap(p.valor, p.size).size();
        EXPECT_EQ(size, QSize(ImageSizePixels(p.size), ImageSizePixels(p.size)))
            << ImageEnumName(p.valor).toStdString();
    }
    EXPECT_TRUE(LineasDelLog().filter(QStringLiteral("#FALLA")).isEmpty());
}

TEST_F(ImagenesTest, ListasPngOBmpPorProfundidadDeColor)
{
    EXPECT_TRUE(UsePngLists(32, wvUnknown));
    EXPECT_TRUE(UsePngLists(32, wvWin10));
    EXPECT_TRUE(UsePngLists(24, wvUnknown));
    EXPECT_FALSE(UsePngLists(15, wvUnknown));
    EXPECT_FALSE(UsePngLists(16, wvUnknown));
    EXPECT_FALSE(UsePngLists(32, wvWinXP));
    EXPECT_FALSE(UsePngLists(32, wvWinServer2008R2));
    EXPECT_TRUE(UsePngLists(32, wvWinSeven));

    // The PNG list keeps soft edges, the bitmap list only full transparency.
    auto suaves = [](const QImage& img) {
        int n = 0;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x)
                n += qAlpha(img.pixel(x, y)) > 0 && qAlpha(img.pixel(x, y)) < 255;
        return n;
    };
    SetScreenColorDepth([] { return 32; });
    const QImage png = Imagen(QxRepositoryImages().CreateIcon(ieActPrint, is32p));
    EXPECT_GT(suaves(png), 0);
    EXPECT_EQ(suaves(Imagen(QxRepositoryImages().CreateBitmap(ieActPrint, is32p))), 0);

    ResetQxRepositoryImages();
    SetScreenColorDepth([] { return 16; });
    EXPECT_EQ(QxRepositoryImages().DataModule(ieActPrint).ColorDepth(), 16);
    const QImage bmp = Imagen(QxRepositoryImages().CreateIcon(ieActPrint, is32p));
    EXPECT_EQ(suaves(bmp), 0);
    EXPECT_EQ(bmp.size(), png.size());
    // On such a screen even a bitmaps-only group answers icons.
    EXPECT_EQ(Imagen(QxRepositoryImages().CreateIcon(ieControlTextBox, isBig)).size(), QSize(123, 80));
}

TEST_F(ImagenesTest, LogosYColorDeIconos)
{
    const struct {
        TImageEnum valor;
        QSize size;
    } logos[] = {{ieLogoVandrel, {179, 39}}, {ieLogoKolvy, {195, 39}}, {ieLogoDulan, {140, 48}}};
    for (const auto& l : logos)
        EXPECT_EQ(QxRepositoryImages().CreateBitmap(l.valor, is16p).size(), l.size);
    // The logo group answers its own values only and holds no icon lists.
    QPixmap sinCambio(5, 5);
    QxRepositoryImages().DataModule(ieLogoKolvy).GetBitmap(ieNavAccept, sinCambio, isBig);
    EXPECT_EQ(sinCambio.size(), QSize(5, 5));
    QIcon icon;
    EXPECT_THROW(QxRepositoryImages().GetIcon(ieLogoKolvy, icon, isBig), EAbstractError);

    const QColor c = TQxRepositoryImages::IconColor();
    EXPECT_EQ(c, QColor(89, 122, 164));
    EXPECT_EQ(c.red() | c.green() << 8 | c.blue() << 16, 10779225);
}

TEST_F(ImagenesTest, ImagenesEnListas)
{
    // The grid navigator's six bitmaps, with their masks, at 0 to 5 in the order they were added.
    ImageList grilla(nullptr, 11, 11);
    const TImageEnum botones[] = {ieGridNavDel,  ieGridNavAdd,  ieGridNavLast,
                                  ieGridNavNext, ieGridNavPrev, ieGridNavFirst};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(QxRepositoryImages().AddBmpToImageList(botones[i], is11p, grilla), i);
    ASSERT_EQ(grilla.Count(), 6);
    TDmImages& nav = QxRepositoryImages().DataModule(ieGridNavFirst);
    for (int i = 0; i < 6; ++i) {
        const QImage got = Imagen(grilla.Pixmap(i));
        EXPECT_EQ(got, Imagen(nav.ImgBmp11().Pixmap(nav.IndexOf(botones[i])))) << i;
        EXPECT_EQ(qAlpha(got.pixel(0, 0)), 0) << "las esquinas quedan transparentes";
    }

    ImageList iconos;
    EXPECT_EQ(QxRepositoryImages().AddIconToImageList(ieNavAccept, is16p, iconos), 0);
    EXPECT_EQ(QxRepositoryImages().AddIconToImageList(ieNavCancel, is16p, iconos), 1);
    QxRepositoryImages().ReplaceImageListIcon(ieNavRefresh, is16p, iconos, 0);
    EXPECT_EQ(Imagen(iconos.Pixmap(0)), Imagen(QxRepositoryImages().CreateIcon(ieNavRefresh, is16p)));
    QxRepositoryImages().ReplaceImageListBitmap(ieNavAdd, is16p, iconos, 1);
    EXPECT_EQ(Imagen(iconos.Pixmap(1)), Imagen(QxRepositoryImages().CreateBitmap(ieNavAdd, is16p)));
    EXPECT_THROW(QxRepositoryImages().ReplaceImageListIcon(ieNavAdd, is16p, iconos, 2), EInvalidOperation);
}
