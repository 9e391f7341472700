#pragma once
// The forms' door to the image repository: single images forwarded to it, the form's own icon, and the
// ready-made image lists of toolbars, action lists and trees, each at fixed positions. Every list is created with
// the given owner as its Qt parent, 16 x 16 unless its name says otherwise.

#include "forms/uQxRepositoryImages.h"

#include <QColor>
#include <QIcon>
#include <QPixmap>

#include <vector>

class ImageList;
class QAbstractButton;
class QObject;
class QWidget;

// The ready-made lists made only of icons at fixed positions; a position that lists no image holds ieEmpty.
enum class TReadyMadeList {
    imgStatusBar,
    ImageList1,
    ImgLstTbLargeIcon,
    Image16x16,
    Image32x32,
    ImageList16x16,
    ImageList32x32,
    ImgLst16,
    ImgLst32,
};

// The value at each position of a ready-made list.
std::vector<TImageEnum> ReadyMadeLayout(TReadyMadeList AList);
// The size of the list's images: is16p or is32p.
TImageSize ReadyMadeSize(TReadyMadeList AList);

class TRadRepositoryImages {
public:
    static void GetIcon(TImageEnum AImageEnum, QIcon& AIcon, TImageSize AIMageSize);
    static void GetBitmap(TImageEnum AImageEnum, QPixmap& ABitmap, TImageSize AIMageSize);
    static void ReplaceImageListIcon(TImageEnum AImageEnum, TImageSize AImageSize, ImageList& AImageList, int AIndex);
    static void ReplaceImageListBitmap(TImageEnum AImageEnum, TImageSize AImageSize, ImageList& AImageList, int AIndex);

    // The form's icon becomes the 16-pixel ieProductoVandrel icon.
    static void SetIcon(QWidget* AForm);
    // The button shows the icon of the value at that size.
    static void SetImageToCxButton(QAbstractButton* ACxButton, TImageEnum AImageEnum, TImageSize AImageSize);

    // A new empty list.
    static ImageList* ImgToolBar(QObject* AOwner);
    // The lists of TReadyMadeList.
    static ImageList* ReadyMade(TReadyMadeList AList, QObject* AOwner);
    static ImageList* imgStatusBar(QObject* AOwner) { return ReadyMade(TReadyMadeList::imgStatusBar, AOwner); }
    static ImageList* ImageList1(QObject* AOwner) { return ReadyMade(TReadyMadeList::ImageList1, AOwner); }
    static ImageList* ImgLstTbLargeIcon(QObject* AOwner)
    {
        return ReadyMade(TReadyMadeList::ImgLstTbLargeIcon, AOwner);
    }
    static ImageList* Image16x16(QObject* AOwner) { return ReadyMade(TReadyMadeList::Image16x16, AOwner); }
    static ImageList* Image32x32(QObject* AOwner) { return ReadyMade(TReadyMadeList::Image32x32, AOwner); }
    static ImageList* ImageList16x16(QObject* AOwner) { return ReadyMade(TReadyMadeList::ImageList16x16, AOwner); }
    static ImageList* ImageList32x32(QObject* AOwner) { return ReadyMade(TReadyMadeList::ImageList32x32, AOwner); }
    static ImageList* ImgLst16(QObject* AOwner) { return ReadyMade(TReadyMadeList::ImgLst16, AOwner); }
    static ImageList* ImgLst32(QObject* AOwner) { return ReadyMade(TReadyMadeList::ImgLst32, AOwner); }

    // Bitmaps ieActClosedFolder, ieActOpenFolder, ieActSearch, ieActSelectedFolder.
    static ImageList* ImgLstTree(QObject* AOwner);
    // Icons ieNavCancel, ieMessageWarning, ieDialogInfo, ieDialogQuestion, ieActUndo.
    static ImageList* ImageListAcciones(QObject* AOwner);
    // Bitmaps ieVertNavUp, ieVertNavDown.
    static ImageList* ImgAdvancedSearch(QObject* AOwner);
    // Icons ieActOpenFolder twice.
    static ImageList* ImgListBuscarToCarpeta(QObject* AOwner);
    // Icons ieNavAccept, ieNavAdd.
    static ImageList* ImgListFrameListItems(QObject* AOwner);
    // The bitmap then the icon of ieVentasArticulos (Artic) or ieGralDireccion (Clientes): 16-pixel images in a
    // 16 x 16 list, 32-pixel images in a 32 x 32 list, and (64) the 32-pixel images in a 16 x 16 list.
    static ImageList* ImgLstArtic16(QObject* AOwner);
    static ImageList* ImgLstArtic32(QObject* AOwner);
    static ImageList* ImgLstArtic64(QObject* AOwner);
    static ImageList* ImgLstClientes16(QObject* AOwner);
    static ImageList* ImgLstClientes32(QObject* AOwner);
    static ImageList* ImgLstClientes64(QObject* AOwner);
    // The bitmap of ieContableMoneda twice, in the same sizes.
    static ImageList* ImgLstCtas16(QObject* AOwner);
    static ImageList* ImgLstCtas32(QObject* AOwner);
    static ImageList* ImgLstCtas64(QObject* AOwner);

    static QColor IconColor() { return TQxRepositoryImages::IconColor(); }
};
