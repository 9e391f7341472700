/*
 * Builds image lists for forms from images that QxRepositoryImages() supplies, and puts single
 * images on windows and buttons. Tables of TImageEnum values decide which image belongs at each
 * position, with ieEmpty in the unused ones. ReadyMade joins a table from ReadyMadeLayout with a
 * size from ReadyMadeSize and adds the images one by one, while the smaller lists go through
 * Sequence or BitmapAndIcon. Each list is a new object with AOwner as its Qt parent, so asking
 * twice gives two lists. The other methods forward a request to the repository.
 */
#include "forms/uRadRepositoryImages.h"

#include "forms/ImageList.h"

#include <QAbstractButton>
#include <QWidget>

#include <initializer_list>
#include <utility>

namespace {

using Entry = std::pair<int, TImageEnum>;

// Starts with ACount copies of ieEmpty and overwrites the listed positions, so a position missing
// from AEntries keeps its place and the later ones do not shift. at() throws std::out_of_range
// when a position is ACount or more, so an entry past the end needs a larger ACount. If a position
// is listed twice, the later entry wins.
std::vector<TImageEnum> Layout(int ACount, std::initializer_list<Entry> AEntries)
{
    std::vector<TImageEnum> out(std::size_t(ACount), ieEmpty);
    for (const Entry& e : AEntries)
        out.at(std::size_t(e.first)) = e.second;
    return out;
}

// Positions AFirst.. hold the values AFrom..ATo in order.
void Run(std::vector<TImageEnum>& ALayout, int AFirst, TImageEnum AFrom, TImageEnum ATo)
{
    // Counts through the numeric values of the enum, so the result depends on how TImageEnum is
    // declared: whatever lies between AFrom and ATo lands in the layout too. With AFirst 4, AFrom
    // goes to position 4 and the next value to 5. When ATo is below AFrom nothing is written.
    for (int v = AFrom; v <= ATo; ++v)
        ALayout.at(std::size_t(AFirst + v - AFrom)) = TImageEnum(v);
}

// Positions 1, 2, 6 and 33 to 50 are among those left as ieEmpty. Some images stand at several
// positions, such as ieNavAccept at 8 and 113, so replacing one everywhere means changing each of
// its entries.
std::vector<TImageEnum> ImageList1Layout()
{
    return Layout(117, {{0, ieActSearch},
                        {3, ieActConfig},
                        {4, ieActHelp},
                        {5, ieGralContacto},
                        {7, ieActPreview},
                        {8, ieNavAccept},
                        {9, ieNavCancel},
                        {10, ieNavAdd},
                        {11, ieNavRefresh},
                        {12, ieNavSearch},
                        {13, ieNavDel},
                        {14, ieNavFirst},
                        {15, ieNavPrev},
                        {16, ieNavNext},
                        {17, ieNavLast},
                        {18, ieActPrint},
                        {19, ieActHelp},
                        {20, ieActPreview},
                        {21, ieActPreview},
                        {22, ieDulanAdicionista},
                        {23, ieGralContacto},
                        {24, ieActExit},
                        {25, ieNavSearch},
                        {26, ieNavPhoto},
                        {29, ieToolbarMenuShowFullKeyboard},
                        {30, ieactMoverRubro},
                        {31, ieactNuevoRubro},
                        {32, ieSemaphoreGreen},
                        {51, ieactMenu},
                        {52, ieactTecladoNumerico},
                        {57, ieactAsignarHorarios},
                        {59, ieControlCheckUnchecked},
                        {60, ieControlCheckChecked},
                        {72, ieActAsignarItems},
                        {73, ieactFavorito},
                        {74, ieNavMod},
                        {76, ieNavGridMode},
                        {79, ieNavFilter},
                        {80, ieControlCheckAllUnChecked},
                        {81, ieControlCheckAllChecked},
                        {82, ieActClean},
                        {84, ieMsSendToExcel},
                        {89, ieactPeriodoAnterior},
                        {90, ieactPeriodoSiguiente},
                        {106, ieNavDel},
                        {107, ieVertNavMoveFirst},
                        {108, ieVertNavMoveUp},
                        {109, ieVertNavMoveDown},
                        {110, ieVertNavMoveLast},
                        {111, ieNavAdd},
                        {113, ieNavAccept},
                        {116, ieAdmReporte}});
}

// Has the same length as ImageList1Layout but is a separate table, and an index does not always
// mean the same image in both. Position 13 is ieNavMod here and ieNavDel there, 32 is
// ieSemaphoreYellow here and ieSemaphoreGreen there, and 1, 2 and 6 are filled here but empty
// there. Positions 76, 79 to 82 and 116 are filled only in ImageList1Layout.
std::vector<TImageEnum> ImgLstTbLargeIconLayout()
{
    return Layout(117, {{0, ieActSearch},
                        {1, ieNavAccept},
                        {2, ieNavAccept},
                        {3, ieActConfig},
                        {4, ieActHelp},
                        {5, ieGralContacto},
                        {6, ieNavAccept},
                        {7, ieActPreview},
                        {8, ieNavAccept},
                        {9, ieNavCancel},
                        {10, ieNavAdd},
                        {11, ieNavRefresh},
                        {12, ieNavSearch},
                        {13, ieNavMod},
                        {14, ieNavFirst},
                        {15, ieNavPrev},
                        {16, ieNavNext},
                        {17, ieNavLast},
                        {18, ieActPrint},
                        {19, ieActHelp},
                        {20, ieActSearch},
                        {21, ieActSearch},
                        {22, ieDulanAdicionista},
                        {23, ieGralContacto},
                        {24, ieActExit},
                        {25, ieNavSearch},
                        {26, ieNavPhoto},
                        {29, ieToolbarMenuShowFullKeyboard},
                        {30, ieactMoverRubro},
                        {31, ieactNuevoRubro},
                        {32, ieSemaphoreYellow},
                        {51, ieactMenu},
                        {52, ieactTecladoNumerico},
                        {57, ieactAsignarHorarios},
                        {59, ieControlCheckUnchecked},
                        {60, ieControlCheckChecked},
                        {72, ieActAsignarItems},
                        {73, ieactFavorito},
                        {74, ieNavMod},
                        {84, ieMsSendToExcel},
                        {89, ieactPeriodoAnterior},
                        {90, ieactPeriodoSiguiente},
                        {106, ieNavDel},
                        {107, ieVertNavFirst},
                        {108, ieVertNavUp},
                        {109, ieVertNavDown},
                        {110, ieVertNavLast},
                        {111, ieNavAdd},
                        {113, ieNavAccept}});
}

std::vector<TImageEnum> Image16x16Layout()
{
    auto l = Layout(48, {{0, ieNavAccept},
                         {1, ieNavCancel},
                         {2, ieNavAdd},
                         {3, ieNavDel},
                         {10, ieActPrint},
                         {11, ieActHelp},
                         {12, ieActConfig},
                         {13, ieGralContacto},
                         {14, ieMathGrafico},
                         {15, ieActSearch},
                         {16, ieContableLockArbol},
                         {17, ieContableConsultarSaldos},
                         {18, ieVertNavExpand},
                         {19, ieVertNavContract},
                         {20, ieActSave},
                         {21, ieGralKeyboard},
                         {22, ieControlCheckAllUnChecked},
                         {23, ieActClean},
                         {24, ieActExit},
                         {25, ieMsSendToExcel},
                         {29, ieProductoVorp}});
    // Run writes after Layout, so it replaces any explicit entry in its way. Positions 4 to 9 are
    // free, which leaves room for six enum values; a seventh between ieNavRefresh and ieNavSearch
    // would overwrite ieActPrint at 10.
    Run(l, 4, ieNavRefresh, ieNavSearch);
    return l;
}

std::vector<TImageEnum> Image32x32Layout()
{
    auto l = Layout(50, {{0, ieNavAccept},
                         {1, ieNavCancel},
                         {2, ieNavAdd},
                         {3, ieNavDel},
                         {9, ieActSearch},
                         {10, ieActPrint},
                         {11, ieActHelp},
                         {12, ieActConfig},
                         {14, ieMathGrafico},
                         {15, ieActSearch},
                         {20, ieActSave},
                         {24, ieActClasificador}});
    // This run ends at ieNavLast, and ieActSearch at position 9 is an explicit entry. Only 4 to 8
    // are free, so a sixth value in the range would overwrite it.
    Run(l, 4, ieNavRefresh, ieNavLast);
    return l;
}

// ReadyMadeLayout returns this table for ImageList32x32 too, so an edit here changes both lists.
std::vector<TImageEnum> ImageList16x16Layout()
{
    auto l = Layout(38, {{0, ieNavAccept},      {1, ieNavCancel},        {2, ieProductoVandrel}, {3, ieMessageInfo},
                         {4, ieMessageError},   {5, ieProductoVandrel},  {6, ieNavAccept},       {7, ieNavCancel},
                         {8, ieNavAdd},         {9, ieNavDel},           {16, ieActPrint},       {17, ieActHelp},
                         {18, ieActConfig},     {19, ieGralContacto},    {20, ieMathGrafico},    {21, ieActSearch},
                         {24, ieVertNavExpand}, {25, ieVertNavContract}, {26, ieActSave},        {31, ieActPrint},
                         {32, ieActConfig},     {33, ieActPrinterSetup}});
    // The run starts at 10 in this table and the next explicit entry is ieActPrint at 16, so six
    // values fit.
    Run(l, 10, ieNavRefresh, ieNavSearch);
    return l;
}

// Positions 6, 9 and 24 stay ieEmpty. ImgLst32Layout copies the first 21 positions, so a change at
// 0 to 20 reaches that list as well, except at 2, which it replaces.
std::vector<TImageEnum> ImgLst16Layout()
{
    return Layout(28, {{0, ieActSearch},
                       {1, ieActHelp},
                       {2, ieStatusBarKey},
                       {3, ieActUndo},
                       {4, ieActRepeat},
                       {5, ieActOpenFolder},
                       {7, ieNavDel},
                       {8, ieNavAdd},
                       {10, ieActOpenFolder},
                       {11, ieActPreview},
                       {12, ieNavFilter},
                       {13, ieProductoVandrel},
                       {14, ieActSearch},
                       {15, ieActAsignarItems},
                       {16, ieActEstablecerRelaciones},
                       {17, ieMsOffice},
                       {18, ieMsExcel},
                       {19, ieMsWord},
                       {20, ieMsOutlook},
                       {21, ieContableConsultarSaldos},
                       {22, ieControlCheckChecked},
                       {23, ieControlCheckUnchecked},
                       {25, ieNavCancel},
                       {26, ieNavAccept},
                       {27, ieActPrint}});
}

std::vector<TImageEnum> ImgLst32Layout()
{
    const auto small = ImgLst16Layout();
    // Takes positions 0 to 20, so the source must keep at least 21. The three values appended
    // below land at 21, 22 and 23, which puts ieContableConsultarSaldos at 22 here but at 21 in
    // ImgLst16Layout.
    std::vector<TImageEnum> l(small.begin(), small.begin() + 21);
    l[2] = ieActExit;
    l.push_back(ieActPrint);
    l.push_back(ieContableConsultarSaldos);
    l.push_back(ieEmpty);
    return l;
}

// A new list owned by AOwner (its Qt parent).
ImageList* NewList(QObject* AOwner, int APixels) { return new ImageList(AOwner, APixels, APixels); }

// Adds AValues in the order given, and ABitmaps chooses bitmaps or icons for the whole list.
// APixels sets the width and height of the list, ASize the image size asked of the repository;
// neither is derived from the other.
ImageList* Sequence(QObject* AOwner, int APixels, TImageSize ASize, bool ABitmaps,
                    std::initializer_list<TImageEnum> AValues)
{
    ImageList* list = NewList(AOwner, APixels);
    for (TImageEnum v : AValues) {
        if (ABitmaps)
            QxRepositoryImages().AddBmpToImageList(v, ASize, *list);
        else
            QxRepositoryImages().AddIconToImageList(v, ASize, *list);
    }
    return list;
}

// The bitmap then the icon of one value.
ImageList* BitmapAndIcon(QObject* AOwner, int APixels, TImageSize ASize, TImageEnum AValue)
{
    ImageList* list = NewList(AOwner, APixels);
    QxRepositoryImages().AddBmpToImageList(AValue, ASize, *list);
    QxRepositoryImages().AddIconToImageList(AValue, ASize, *list);
    return list;
}

}  // namespace

// Gives only the table and loads no images, so it needs no owner. A new member of TReadyMadeList
// needs a case here, or ReadyMade returns a list to which nothing was added.
std::vector<TImageEnum> ReadyMadeLayout(TReadyMadeList AList)
{
    switch (AList) {
    case TReadyMadeList::imgStatusBar:
        return {ieStatusBarUser, ieStatusBarCompany, ieStatusBarVersion, ieStatusBarKey};
    case TReadyMadeList::ImageList1:
        return ImageList1Layout();
    case TReadyMadeList::ImgLstTbLargeIcon:
        return ImgLstTbLargeIconLayout();
    case TReadyMadeList::Image16x16:
        return Image16x16Layout();
    case TReadyMadeList::Image32x32:
        return Image32x32Layout();
    case TReadyMadeList::ImageList16x16:
    case TReadyMadeList::ImageList32x32:
        return ImageList16x16Layout();
    case TReadyMadeList::ImgLst16:
        return ImgLst16Layout();
    case TReadyMadeList::ImgLst32:
        return ImgLst32Layout();
    }
    return {};
}

TImageSize ReadyMadeSize(TReadyMadeList AList)
{
    // A value not named here falls to is16p, so a new list of is32p images must be added to these
    // cases. ImageList16x16 and ImageList32x32 share one layout, and this size is what tells them
    // apart.
    switch (AList) {
    case TReadyMadeList::ImgLstTbLargeIcon:
    case TReadyMadeList::Image32x32:
    case TReadyMadeList::ImageList32x32:
    case TReadyMadeList::ImgLst32:
        return is32p;
    default:
        return is16p;
    }
}

void TRadRepositoryImages::GetIcon(TImageEnum AImageEnum, QIcon& AIcon, TImageSize AIMageSize)
{
    QxRepositoryImages().GetIcon(AImageEnum, AIcon, AIMageSize);
}

void TRadRepositoryImages::GetBitmap(TImageEnum AImageEnum, QPixmap& ABitmap, TImageSize AIMageSize)
{
    QxRepositoryImages().GetBitmap(AImageEnum, ABitmap, AIMageSize);
}

void TRadRepositoryImages::ReplaceImageListIcon(TImageEnum AImageEnum, TImageSize AImageSize, ImageList& AImageList,
                                                int AIndex)
{
    QxRepositoryImages().ReplaceImageListIcon(AImageEnum, AImageSize, AImageList, AIndex);
}

void TRadRepositoryImages::ReplaceImageListBitmap(TImageEnum AImageEnum, TImageSize AImageSize, ImageList& AImageList,
                                                  int AIndex)
{
    QxRepositoryImages().ReplaceImageListBitmap(AImageEnum, AImageSize, AImageList, AIndex);
}

void TRadRepositoryImages::SetIcon(QWidget* AForm)
{
    // AForm must point to a live widget, since it is used without a null test.
    AForm->setWindowIcon(QxRepositoryImages().CreateIcon(ieProductoVandrel, is16p));
}

void TRadRepositoryImages::SetImageToCxButton(QAbstractButton* ACxButton, TImageEnum AImageEnum, TImageSize AImageSize)
{
    const QIcon icon = QxRepositoryImages().CreateIcon(AImageEnum, AImageSize);
    ACxButton->setIcon(icon);
    // A Qt button draws its icon no larger than iconSize, whose default comes from the style, so a
    // bigger image would be shrunk without this step. An icon with no images may report no sizes;
    // the button then keeps its old iconSize, though its icon has already been replaced.
    const QList<QSize> sizes = icon.availableSizes();
    if (!sizes.isEmpty())
        ACxButton->setIconSize(sizes.first());
}

// Returns a 16 by 16 list with nothing added, for the caller to fill. With a null AOwner there is
// no parent to delete the list, so the caller must do it.
ImageList* TRadRepositoryImages::ImgToolBar(QObject* AOwner) { return NewList(AOwner, 16); }

ImageList* TRadRepositoryImages::ReadyMade(TReadyMadeList AList, QObject* AOwner)
{
    const TImageSize size = ReadyMadeSize(AList);
    ImageList* list = NewList(AOwner, ImageSizePixels(size));
    // The ieEmpty entries are passed on as well, giving one call per layout position. Skipping
    // them would break the match between calls and positions: in ImgLst16 position 6 is empty, and
    // ieNavDel at 7 would become the seventh call instead of the eighth.
    for (TImageEnum v : ReadyMadeLayout(AList))
        QxRepositoryImages().AddIconToImageList(v, size, *list);
    return list;
}

ImageList* TRadRepositoryImages::ImgLstTree(QObject* AOwner)
{
    return Sequence(AOwner, 16, is16p, true, {ieActClosedFolder, ieActOpenFolder, ieActSearch, ieActSelectedFolder});
}

ImageList* TRadRepositoryImages::ImageListAcciones(QObject* AOwner)
{
    // The false argument makes Sequence add these five as icons, whereas ImgLstTree and
    // ImgAdvancedSearch pass true and add bitmaps.
    return Sequence(AOwner, 16, is16p, false,
                    {ieNavCancel, ieMessageWarning, ieDialogInfo, ieDialogQuestion, ieActUndo});
}

ImageList* TRadRepositoryImages::ImgAdvancedSearch(QObject* AOwner)
{
    return Sequence(AOwner, 16, is16p, true, {ieVertNavUp, ieVertNavDown});
}

ImageList* TRadRepositoryImages::ImgListBuscarToCarpeta(QObject* AOwner)
{
    // Sequence does not drop duplicates, so the repeated value is added twice.
    return Sequence(AOwner, 16, is16p, false, {ieActOpenFolder, ieActOpenFolder});
}

ImageList* TRadRepositoryImages::ImgListFrameListItems(QObject* AOwner)
{
    return Sequence(AOwner, 16, is16p, false, {ieNavAccept, ieNavAdd});
}

ImageList* TRadRepositoryImages::ImgLstArtic16(QObject* AOwner)
{
    return BitmapAndIcon(AOwner, 16, is16p, ieVentasArticulos);
}
ImageList* TRadRepositoryImages::ImgLstArtic32(QObject* AOwner)
{
    return BitmapAndIcon(AOwner, 32, is32p, ieVentasArticulos);
}
ImageList* TRadRepositoryImages::ImgLstArtic64(QObject* AOwner)
{
    return BitmapAndIcon(AOwner, 16, is32p, ieVentasArticulos);
}
ImageList* TRadRepositoryImages::ImgLstClientes16(QObject* AOwner)
{
    return BitmapAndIcon(AOwner, 16, is16p, ieGralDireccion);
}
ImageList* TRadRepositoryImages::ImgLstClientes32(QObject* AOwner)
{
    return BitmapAndIcon(AOwner, 32, is32p, ieGralDireccion);
}
ImageList* TRadRepositoryImages::ImgLstClientes64(QObject* AOwner)
{
    return BitmapAndIcon(AOwner, 16, is32p, ieGralDireccion);
}
ImageList* TRadRepositoryImages::ImgLstCtas16(QObject* AOwner)
{
    // Goes through Sequence with the value repeated, not through BitmapAndIcon as the Artic and
    // Clientes lists do, so both additions are bitmaps and no icon is requested.
    return Sequence(AOwner, 16, is16p, true, {ieContableMoneda, ieContableMoneda});
}
ImageList* TRadRepositoryImages::ImgLstCtas32(QObject* AOwner)
{
    return Sequence(AOwner, 32, is32p, true, {ieContableMoneda, ieContableMoneda});
}
ImageList* TRadRepositoryImages::ImgLstCtas64(QObject* AOwner)
{
    return Sequence(AOwner, 16, is32p, true, {ieContableMoneda, ieContableMoneda});
}
