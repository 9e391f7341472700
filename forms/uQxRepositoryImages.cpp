/*
 * Serves the program's pictures by enum value and size, as icons, bitmaps or entries of a caller's
 * image list. A fixed table sorts the enum values into groups; the first request for a group loads
 * all its pictures from the compiled resource and keeps them in lists for later requests. An
 * ordinary group holds a smooth-alpha list and a hard-edged list per size, with a picture at the
 * same index in both. Icons take one or the other by colour depth and Windows version, bitmaps the
 * hard-edged one. One shared repository is built on first use, and again after a reset.
 */
#include "forms/uQxRepositoryImages.h"

#include "forms/ImageList.h"
#include "foundation/uQxWriteToLog.h"

#include <QGuiApplication>
#include <QImage>
#include <QScreen>

#include <initializer_list>

// The pictures are compiled into this static library; their resource must be registered by name.
static void InitImageResources()
{
    static const bool once = [] {
        // Q_INIT_RESOURCE cannot be used inside a namespace, so this function has to stay outside
        // the unnamed one below.
        Q_INIT_RESOURCE(imagenes);
        return true;
    }();
    Q_UNUSED(once);
}

namespace {

#define OVLN_IMAGE_ENUM_NAME(name) #name,
// The enum value is the index into this table, so the order of OVLN_IMAGE_ENUM must follow the
// values of TImageEnum, counted from 0. The assertion below checks the count, not the order.
const char* const ImageEnumNames[] = {OVLN_IMAGE_ENUM(OVLN_IMAGE_ENUM_NAME)};
#undef OVLN_IMAGE_ENUM_NAME
static_assert(std::size(ImageEnumNames) == ImageEnumCount);

using Range = std::pair<int, int>;

// Flattens the ranges, both ends included, in the order given: {273, 278} yields six values and
// {259, 259} one. That order becomes the index of each picture in the group's lists.
std::vector<TImageEnum> Values(std::initializer_list<Range> ARanges)
{
    std::vector<TImageEnum> out;
    for (const Range& r : ARanges)
        for (int v = r.first; v <= r.second; ++v)
            out.push_back(TImageEnum(v));
    return out;
}

// Without ABig the group gets no big size, because a default QSize is invalid; a group that lists
// isBig must then fill BigSizes itself, as the logo group does.
TImageGroup Group(const char* AClass, std::initializer_list<Range> ARanges, std::vector<TImageSize> ASizes,
                  QSize ABig = QSize())
{
    TImageGroup g;
    g.ClassName = QString::fromLatin1(AClass);
    g.Values = Values(ARanges);
    g.Sizes = std::move(ASizes);
    if (ABig.isValid())
        g.BigSizes = {ABig};
    return g;
}

// Marks a group that gets no PNG lists. Asking it for an icon where PNG lists are in use ends in
// the exception thrown by TDmImages::List.
TImageGroup BitmapsOnly(TImageGroup AGroup)
{
    AGroup.BitmapsOnly = true;
    return AGroup;
}

// Each value should stand in one group and be below ImageEnumCount, since ImageGroupOf uses it as
// an index. Values in no range, such as 215, 249 or 270, have no group, and asking for them leads
// to the substitute picture.
std::vector<TImageGroup> MakeGroups()
{
    const std::vector<TImageSize> s16_32{is16p, is32p};
    const std::vector<TImageSize> s11_16_32{is11p, is16p, is32p};
    std::vector<TImageGroup> g;
    g.push_back(Group("TDmImagesEmpty", {{1, 1}}, {is16p, is32p, is48p}));
    g.push_back(Group("TDmImagesStatusBar", {{2, 5}}, s16_32));
    g.push_back(Group("TDmImagesToolbarMenu", {{6, 10}}, s16_32));
    // Positions run on across the ranges: 11 to 14 take indexes 0 to 3, 72 to 74 take 4 to 6, and
    // 84 takes 7.
    g.push_back(Group("TDmImagesAct", {{11, 14}, {72, 74}, {84, 152}, {252, 253}}, s11_16_32));
    g.push_back(Group("TDmImagesNotificaciones", {{15, 16}}, s16_32));
    g.push_back(Group("TDmImagesQuickFinder", {{17, 19}}, {is16p}));
    g.push_back(Group("TDmImagesDulan", {{20, 26}}, s16_32));
    g.push_back(Group("TDmImagesNav", {{27, 49}}, s16_32));
    g.push_back(Group("TDmImagesGridNav", {{50, 58}}, s11_16_32));
    g.push_back(Group("TDmImagesVertNav", {{59, 70}}, s11_16_32));
    g.push_back(Group("TDmImagesMs", {{71, 71}, {75, 83}}, s16_32));
    g.push_back(Group("TDmImagesVentas", {{153, 153}, {241, 248}, {250, 251}, {254, 258}, {260, 265}},
                      {is16p, is32p, isBig}, QSize(108, 45)));
    g.push_back(Group("TDmImagesModules", {{154, 167}}, s16_32));
    g.push_back(Group("TDmImagesProduct", {{168, 172}}, s16_32));
    g.push_back(Group("TDmImagesDatoAdjunto", {{173, 174}}, s16_32));
    g.push_back(Group("TDmImagesDialog", {{175, 178}}, s16_32));
    g.push_back(Group("TDmImagesMessage", {{179, 183}}, s16_32));
    g.push_back(Group("TDmImagesGral", {{184, 203}}, s16_32));
    g.push_back(Group("TDmImagesSemaphore", {{204, 207}}, s16_32));
    g.push_back(Group("TDmImagesArrow", {{208, 211}}, s16_32));
    g.push_back(Group("TDmImagesMath", {{212, 214}, {216, 216}}, s16_32));
    g.push_back(Group("TDmImagesDataBase", {{217, 221}}, s16_32));
    g.push_back(Group("TDmImagesWizard", {{222, 227}}, {is16p, is32p, is48p}));
    g.push_back(BitmapsOnly(Group("TDmImagesControl", {{235, 240}}, {isBig}, QSize(123, 80))));
    g.push_back(BitmapsOnly(Group("TDmImagesOtros", {{259, 259}}, {isBig}, QSize(130, 130))));
    g.push_back(Group("TDmImagesContable", {{266, 269}, {271, 272}}, s11_16_32));
    g.push_back(Group("TDmImagesControlCheck", {{273, 278}}, s16_32));
    g.push_back(Group("TDmImagesFondos", {{279, 284}, {286, 286}}, s16_32));
    g.push_back(Group("TDmImagesFondosBig", {{285, 285}, {287, 287}}, s16_32));
    g.push_back(Group("TDmImagesCompras", {{288, 294}}, s16_32));
    TImageGroup logo = BitmapsOnly(Group("TDmImagesLogo", {{295, 297}}, {isBig}));
    // One size per logo, in the order of the values: 295 is 179 x 39, 296 is 195 x 39 and 297 is
    // 140 x 48. An image list has a single picture size, hence one list for each logo.
    logo.BigSizes = {QSize(179, 39), QSize(195, 39), QSize(140, 48)};
    logo.OneListPerImage = true;
    g.push_back(std::move(logo));
    g.push_back(Group("TDmImagesDestImp", {{298, 301}}, s16_32));
    g.push_back(Group("TDmImagesAdministrador", {{302, 308}}, s16_32));
    g.push_back(Group("TDmImagesAdmEmpresas", {{309, 312}}, s16_32));
    g.push_back(Group("TDmImagesEstados", {{313, 316}}, s16_32));
    g.push_back(Group("TDmImagesMapaMesa", {{317, 331}}, {is16p, is32p, isBig}, QSize(108, 32)));
    g.push_back(Group("TDmImagesAlineacion", {{332, 337}}, s16_32));
    return g;
}

// Holds the replacement for the screen's depth; while it is empty, ScreenColorDepth asks the
// screen.
std::function<int()>& ColorDepthSource()
{
    static std::function<int()> source;
    return source;
}

int ScreenColorDepth()
{
    if (ColorDepthSource())
        return ColorDepthSource()();
    // The primary screen is asked for only under a GUI application; with a plain core application,
    // none at all, or no screen, the depth counts as 32.
    const QScreen* screen =
        qobject_cast<QGuiApplication*>(QCoreApplication::instance()) ? QGuiApplication::primaryScreen() : nullptr;
    return screen ? screen->depth() : 32;
}

// A picture of the resource at the size it should have; a missing picture is logged and stands as a transparent
// tile, so that a window still opens.
QImage LoadPicture(TImageEnum AImageEnum, TImageSize AImageSize, QSize ASize)
{
    const QString path = ImageResourcePath(AImageEnum, AImageSize);
    QImage image(path);
    if (image.isNull()) {
        ManagedLog().Write(ltError, QStringLiteral("Falta la imagen %1").arg(path));
        image = QImage(ASize, QImage::Format_ARGB32);
        image.fill(Qt::transparent);
    }
    // HardEdges walks the pixels as 32-bit values, which an indexed or 24-bit picture does not
    // have.
    image = image.convertToFormat(QImage::Format_ARGB32);
    // Every picture in a list must have exactly the list's size, so another size is stretched to
    // fit, without keeping its proportions.
    if (image.size() != ASize)
        image = image.scaled(ASize, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return image;
}

// The bitmap form of a picture: each pixel fully opaque or fully transparent.
QImage HardEdges(QImage AImage)
{
    for (int y = 0; y < AImage.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(AImage.scanLine(y));
        for (int x = 0; x < AImage.width(); ++x)
            line[x] = qAlpha(line[x]) >= 128 ? (line[x] | 0xFF000000u) : 0u;
    }
    return AImage;
}

}  // namespace

// An out-of-range value gives an empty string instead of reading past the table.
QString ImageEnumName(TImageEnum AImageEnum)
{
    const int i = int(AImageEnum);
    return i >= 0 && i < ImageEnumCount ? QString::fromLatin1(ImageEnumNames[i]) : QString();
}

int ImageSizePixels(TImageSize AImageSize)
{
    switch (AImageSize) {
    case is11p:
        return 11;
    case is16p:
        return 16;
    case is32p:
        return 32;
    case is48p:
        return 48;
    // A big picture has no pixel size of its own here; it depends on the group, and
    // ImagePictureSize supplies it.
    case isBig:
        break;
    }
    return 0;
}

QString ImageSizeFolder(TImageSize AImageSize)
{
    return AImageSize == isBig ? QStringLiteral("big") : QString::number(ImageSizePixels(AImageSize));
}

const std::vector<TImageGroup>& ImageGroups()
{
    static const std::vector<TImageGroup> groups = MakeGroups();
    return groups;
}

// The table from value to group is built once, on the first call. A value listed in two groups
// would go to the later one; a value in none, or out of range, answers -1.
int ImageGroupOf(TImageEnum AImageEnum)
{
    static const std::vector<int> owner = [] {
        std::vector<int> o(ImageEnumCount, -1);
        const auto& groups = ImageGroups();
        for (std::size_t g = 0; g < groups.size(); ++g)
            for (TImageEnum v : groups[g].Values)
                o[std::size_t(v)] = int(g);
        return o;
    }();
    const int i = int(AImageEnum);
    return i >= 0 && i < ImageEnumCount ? owner[std::size_t(i)] : -1;
}

// AIndex matters only for a group with several big sizes, where an index past the last one throws
// std::out_of_range. The pixel sizes are square for every group, and a group without big sizes
// answers an invalid QSize.
QSize ImagePictureSize(const TImageGroup& AGroup, int AIndex, TImageSize AImageSize)
{
    if (AImageSize != isBig) {
        const int px = ImageSizePixels(AImageSize);
        return QSize(px, px);
    }
    if (AGroup.BigSizes.empty())
        return QSize();
    return AGroup.BigSizes.size() == 1 ? AGroup.BigSizes.front() : AGroup.BigSizes.at(std::size_t(AIndex));
}

QString ImageResourcePath(TImageEnum AImageEnum, TImageSize AImageSize)
{
    // For is16p the path is ":/imagenes/16/" plus the enum name and ".png"; for isBig the folder
    // is "big". Resource files must therefore be named exactly as the enum values.
    return QStringLiteral(":/imagenes/%1/%2.png").arg(ImageSizeFolder(AImageSize), ImageEnumName(AImageEnum));
}

// Smooth alpha needs at least 24 bits of colour and a system not counted as old, so a depth of 16
// gives false on every version. The range test relies on the order of TWindowsVersion.
bool UsePngLists(int AColorDepth, TWindowsVersion AWindowsVersion)
{
    const bool oldSystem = (AWindowsVersion >= wvWin95 && AWindowsVersion <= wvWin2003) ||
                           AWindowsVersion == wvWinServer2008 || AWindowsVersion == wvWinServer2008R2;
    return AColorDepth >= 24 && !oldSystem;
}

// ---- TDmImages --------------------------------------------------------------------------------------------------

TDmImages::TDmImages(const TImageGroup& AGroup, int AColorDepth) : FGroup(AGroup), FColorDepth(AColorDepth)
{
    // Pictures of differing sizes cannot share a list, so nothing is loaded here and FLists stays
    // empty; TDmImagesLogo builds its own lists.
    if (AGroup.OneListPerImage)
        return;
    for (TImageSize size : AGroup.Sizes) {
        // Index 0 stands for the whole group: all its pictures share one size at each TImageSize.
        const QSize px = ImagePictureSize(AGroup, 0, size);
        auto png = std::make_unique<ImageList>(nullptr, px.width(), px.height());
        auto bmp = std::make_unique<ImageList>(nullptr, px.width(), px.height());
        for (TImageEnum v : AGroup.Values) {
            // A missing picture still comes back as a tile and is added, so the indexes of the
            // pictures after it do not shift and IndexOf stays valid for both lists.
            const QImage picture = LoadPicture(v, size, px);
            png->Add(QPixmap::fromImage(picture));
            bmp->Add(QPixmap::fromImage(HardEdges(picture)));
        }
        if (!AGroup.BitmapsOnly)
            FLists[{true, int(size)}] = std::move(png);
        FLists[{false, int(size)}] = std::move(bmp);
    }
}

TDmImages::~TDmImages() = default;

// The position in FGroup.Values is the index in every list of the group, because the constructor
// adds the pictures in that order. A value from another group throws.
int TDmImages::IndexOf(TImageEnum AImageEnum) const
{
    for (std::size_t i = 0; i < FGroup.Values.size(); ++i)
        if (FGroup.Values[i] == AImageEnum)
            return int(i);
    throw E_QxRepositoryImages_Exception(FGroup.ClassName + QStringLiteral(".IndexOf"));
}

// A valid size the group was not given ends here: is32p asked of TDmImagesQuickFinder, which has
// only is16p, throws with "Bmp32" or "Png32" in the text.
const ImageList& TDmImages::List(bool APng, TImageSize AImageSize) const
{
    const auto it = FLists.find({APng, int(AImageSize)});
    if (it == FLists.end())
        throw EAbstractError(
            QStringLiteral("%1 no tiene la lista de imágenes %2%3")
                .arg(FGroup.ClassName, APng ? QStringLiteral("Png") : QStringLiteral("Bmp"),
                     AImageSize == isBig ? QStringLiteral("Big") : QString::number(ImageSizePixels(AImageSize))));
    return *it->second;
}

void TDmImages::GetBitmap(TImageEnum AImageEnum, QPixmap& ABitMap, TImageSize AImageSize) const
{
    // A size outside the enum leaves ABitMap untouched, whereas GetIcon throws for it.
    if (int(AImageSize) < int(is11p) || int(AImageSize) > int(isBig))
        return;
    ABitMap = List(false, AImageSize).Pixmap(IndexOf(AImageEnum));
}

QPixmap TDmImages::GetIcon(TImageEnum AImageEnum, TImageSize AImageSize) const
{
    if (int(AImageSize) < int(is11p) || int(AImageSize) > int(isBig))
        throw E_QxRepositoryImages_Exception(QStringLiteral("TDmImages.GetIcon"));
    // The depth is the one noted when this object was built; the Windows version is asked for at
    // each call.
    const bool png = UsePngLists(FColorDepth, GetWindowsVersion());
    return List(png, AImageSize).Pixmap(IndexOf(AImageEnum));
}

// The base constructor has loaded nothing for this group. FLogos runs parallel to the group's
// values, one single-picture list each, so GetBitmap finds the list by the value's position and
// takes picture 0.
TDmImagesLogo::TDmImagesLogo(const TImageGroup& AGroup, int AColorDepth) : TDmImages(AGroup, AColorDepth)
{
    for (std::size_t i = 0; i < AGroup.Values.size(); ++i) {
        const QSize px = ImagePictureSize(AGroup, int(i), isBig);
        auto list = std::make_unique<ImageList>(nullptr, px.width(), px.height());
        list->Add(QPixmap::fromImage(HardEdges(LoadPicture(AGroup.Values[i], isBig, px))));
        FLogos.push_back(std::move(list));
    }
}

TDmImagesLogo::~TDmImagesLogo() = default;

// The size is ignored, as a logo exists only in its big form. A value outside the group leaves
// ABitMap as it was.
void TDmImagesLogo::GetBitmap(TImageEnum AImageEnum, QPixmap& ABitMap, TImageSize) const
{
    for (std::size_t i = 0; i < Group().Values.size(); ++i)
        if (Group().Values[i] == AImageEnum)
            ABitMap = FLogos[i]->Pixmap(0);
}

// ---- TQxRepositoryImages ----------------------------------------------------------------------------------------

TQxRepositoryImages::TQxRepositoryImages() { InitImageResources(); }

TQxRepositoryImages::~TQxRepositoryImages() = default;

TDmImages& TQxRepositoryImages::DataModule(TImageEnum AImageEnum)
{
    const int g = ImageGroupOf(AImageEnum);
    if (g < 0)
        throw E_QxRepositoryImages_Exception(
            QStringLiteral("ImageEnum no definido en TQxRepositoryImages.DataModuleClass"));
    // The slot is filled only once the constructor has finished, so if loading throws it stays
    // empty and the next request tries again. The returned reference is good until the repository
    // is reset.
    auto& slot = FDataModules[g];
    if (!slot) {
        const TImageGroup& group = ImageGroups()[std::size_t(g)];
        const int depth = ScreenColorDepth();
        if (group.OneListPerImage)
            slot = std::make_unique<TDmImagesLogo>(group, depth);
        else
            slot = std::make_unique<TDmImages>(group, depth);
    }
    return *slot;
}

// When the value has no group, its name is logged and the ieProductoDulan picture is given at the
// same size. Only E_QxRepositoryImages_Exception and types derived from it are caught; others pass
// to the caller.
QPixmap TQxRepositoryImages::IconPixmap(TImageEnum AImageEnum, TImageSize AImageSize)
{
    try {
        return DataModule(AImageEnum).GetIcon(AImageEnum, AImageSize);
    } catch (const E_QxRepositoryImages_Exception&) {
        ManagedLog().Write(ltError, ImageEnumName(AImageEnum));
        return DataModule(ieProductoDulan).GetIcon(ieProductoDulan, AImageSize);
    }
}

void TQxRepositoryImages::GetIcon(TImageEnum AImageEnum, QIcon& AIcon, TImageSize AImageSize)
{
    AIcon = QIcon(IconPixmap(AImageEnum, AImageSize));
}

void TQxRepositoryImages::GetBitmap(TImageEnum AImageEnum, QPixmap& ABitMap, TImageSize AImageSize)
{
    try {
        DataModule(AImageEnum).GetBitmap(AImageEnum, ABitMap, AImageSize);
    } catch (const E_QxRepositoryImages_Exception&) {
        ManagedLog().Write(ltError, ImageEnumName(AImageEnum));
        // The substitute bitmap is always the 16-pixel one, whatever size was asked for, unlike
        // the substitute icon.
        DataModule(ieProductoDulan).GetBitmap(ieProductoDulan, ABitMap, is16p);
    }
}

QIcon TQxRepositoryImages::CreateIcon(TImageEnum AImageEnum, TImageSize AImageSize)
{
    QIcon icon;
    GetIcon(AImageEnum, icon, AImageSize);
    return icon;
}

QPixmap TQxRepositoryImages::CreateBitmap(TImageEnum AImageEnum, TImageSize AImageSize)
{
    QPixmap bitmap;
    GetBitmap(AImageEnum, bitmap, AImageSize);
    return bitmap;
}

int TQxRepositoryImages::AddIconToImageList(TImageEnum AImageEnum, TImageSize AImageSize, ImageList& AImageList)
{
    return AImageList.Add(IconPixmap(AImageEnum, AImageSize));
}

int TQxRepositoryImages::AddBmpToImageList(TImageEnum AImageEnum, TImageSize AImageSize, ImageList& AImageList)
{
    const QPixmap bitmap = CreateBitmap(AImageEnum, AImageSize);
    // The bitmap's pixels are fully opaque or fully transparent, so a one-bit mask keeps their
    // transparency without loss. Icons are added without a mask because they may carry partial
    // alpha.
    return AImageList.Add(bitmap, bitmap.mask());
}

void TQxRepositoryImages::ReplaceImageListIcon(TImageEnum AImageEnum, TImageSize AImageSize, ImageList& AImageList,
                                               int AIndex)
{
    AImageList.Replace(AIndex, IconPixmap(AImageEnum, AImageSize));
}

void TQxRepositoryImages::ReplaceImageListBitmap(TImageEnum AImageEnum, TImageSize AImageSize, ImageList& AImageList,
                                                 int AIndex)
{
    const QPixmap bitmap = CreateBitmap(AImageEnum, AImageSize);
    AImageList.Replace(AIndex, bitmap, bitmap.mask());
}

// ---- The one instance -------------------------------------------------------------------------------------------

namespace {
// Kept apart from QxRepositoryImages so that ResetQxRepositoryImages can empty the holder without
// building a repository first.
std::unique_ptr<TQxRepositoryImages>& Instance()
{
    static std::unique_ptr<TQxRepositoryImages> instance;
    return instance;
}
}  // namespace

TQxRepositoryImages& QxRepositoryImages()
{
    if (!Instance()) {
        Instance() = std::make_unique<TQxRepositoryImages>();
        // The pictures must go before the application object does.
        static bool registered = false;
        // The flag outlives the instance, so a repository rebuilt after a reset does not register
        // the routine a second time.
        if (!registered && QCoreApplication::instance()) {
            qAddPostRoutine(ResetQxRepositoryImages);
            registered = true;
        }
    }
    return *Instance();
}

// Frees every loaded group, so references obtained from DataModule or QxRepositoryImages must not
// be used afterwards. With no instance it does nothing.
void ResetQxRepositoryImages() { Instance().reset(); }

// Reaches only groups loaded from now on, since each keeps the depth it was built with; a reset
// makes all of them read it again. An empty function goes back to the screen's own depth.
void SetScreenColorDepth(std::function<int()> ADepth) { ColorDepthSource() = std::move(ADepth); }
