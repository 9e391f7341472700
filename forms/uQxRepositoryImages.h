#pragma once
// The repository of the program's images: every icon and bitmap of the windows and controls is asked by name
// (TImageEnum) and size (TImageSize). The images live in 37 themed groups ("image data modules", TDmImages), each
// with one list per size it holds; a group is loaded the first time one of its images is asked for and kept until
// the repository is reset. The pictures are PNGs of the Qt resource ":/imagenes/<size>/<name>.png", <size> being
// 11, 16, 32, 48 or "big".
//
// Each size has two lists: the PNG list keeps the pictures' soft edges, the bitmap list keeps only full
// transparency (alpha cut at half). Icons come from the PNG lists on a true-colour screen and from the bitmap lists
// otherwise; bitmaps always come from the bitmap lists.

#include "foundation/uQxPaths.h"
#include "platform/rtl/Exceptions.h"

#include <QColor>
#include <QIcon>
#include <QPixmap>
#include <QSize>
#include <QString>

#include <functional>
#include <map>
#include <memory>
#include <utility>
#include <vector>

class ImageList;

// The image names, in their fixed order (0 to 337).
// clang-format off
#define OVLN_IMAGE_ENUM(X)  \
    X(ieNone) X(ieEmpty) X(ieStatusBarUser) X(ieStatusBarCompany) X(ieStatusBarKey) X(ieStatusBarVersion) \
    X(ieToolbarMenuFavoritos) X(ieToolbarMenuTablero) X(ieToolbarMenuShowKeyboard) \
    X(ieToolbarMenuShowFullKeyboard) X(ieToolbarMenuShowNumKeyboard) X(ieToolbarMenuColorear) \
    X(ieToolbarMenuGraficarLinea) X(ieToolbarMenuReprocesar) X(ieToolbarMenuSaveAs) X(ieNotificacionesSin) \
    X(ieNotificacionesCon) X(ieQuickFinderSearch) X(ieQuickFinderNotFound) X(ieQuickFinderCancel) \
    X(ieDulanAdicionista) X(ieDulanDelivery) X(ieDulanMostrador) X(ieDulanMozo) X(ieDulanExtraerAPK) \
    X(ieDulanConfigurarTeclas) X(ieDulanTecladoAlfanumerico) X(ieNavAccept) X(ieNavCancel) X(ieNavAdd) \
    X(ieNavAddDefault) X(ieNavAddCont) X(ieNavDel) X(ieNavMod) X(ieNavCopy) X(ieNavRefresh) X(ieNavFirst) \
    X(ieNavPrev) X(ieNavNext) X(ieNavLast) X(ieNavSearch) X(ieNavFilter) X(ieNavGridMode) X(ieNavOrder) \
    X(ieNavPhoto) X(ieNavActivarCargaSolic) X(ieNavAsignarCombinaciones) X(ieNavPerfiles) \
    X(ieNavProveedoresArticulos) X(ieNavReemplazo) X(ieGridNavFirst) X(ieGridNavPrev) X(ieGridNavNext) \
    X(ieGridNavLast) X(ieGridNavAdd) X(ieGridNavDel) X(ieGridNavInsertRow) X(ieGridNavInsertColumn) \
    X(ieGridAgregarColumna) X(ieVertNavUp) X(ieVertNavDown) X(ieVertNavFirst) X(ieVertNavLast) X(ieVertNavMoveUp) \
    X(ieVertNavMoveDown) X(ieVertNavMoveFirst) X(ieVertNavMoveLast) X(ieVertNavExpand) X(ieVertNavContract) \
    X(ieVertNavMoveLevelUp) X(ieVertNavMoveLevelDown) X(ieMsOffice) X(ieMsExcelInsertRow) \
    X(ieMsExcelInsertRowViaCopy) X(ieMsExcelDeleteRow) X(ieMsExcel) X(ieMsWord) X(ieMsOutlook) X(ieMsAccess) \
    X(ieMsSendToExcel) X(ieMsSendToWord) X(ieMsSendToOutlook) X(ieMsImportFromExcel) X(ieMsExcelTemplate) \
    X(ieActCut) X(ieActCopy) X(ieActPaste) X(ieActUndo) X(ieActUndoAll) X(ieActRepeat) X(ieActPrint) \
    X(ieActPrinterSetup) X(ieActPreview) X(ieActHelp) X(ieActConfig) X(ieActSearch) X(ieActCancel) X(ieActNextId) \
    X(ieActRefresh) X(ieActSave) X(ieActExit) X(ieActOpenFolder) X(ieActClosedFolder) X(ieActSelectedFolder) \
    X(ieActExport) X(ieActIgualar) X(ieActIgualarTodo) X(ieActComparar) X(ieActRechazar) X(ieActAprobar) \
    X(ieActDesaprobar) X(ieActMantenerDatos) X(ieActClean) X(ieActVencimientosCalendario) X(ieActArbol) \
    X(ieActSeleccionarComprobantes) X(ieActTraerComprobanteAutomatico) X(ieActInvertir) X(ieActNotaComprobante) \
    X(ieActPaint) X(ieactABMCertificados) X(ieactAdministradorFolios) X(ieactLibrosElectronicosVentas) \
    X(ieactLibrosDespacho) X(ieActBuscarRelaciones) X(ieActAsignarItems) X(ieActEstablecerRelaciones) \
    X(ieActClasificador) X(ieactPeriodoAnterior) X(ieactPeriodoSiguiente) X(ieactFavorito) X(ieactNuevoRubro) \
    X(ieactMoverRubro) X(ieactAsignarHorarios) X(ieactMenu) X(ieactTecladoNumerico) X(ieactImport) \
    X(ieActPrinterSelect) X(ieActFiltroArticulos) X(ieActUndoColumna) X(ieActUndoFila) X(ieActCambiarVista) \
    X(ieActVisualizarColumnas) X(ieActAgregarCodigoBarra) X(ieActAgregarLinea) X(ieActAgregarRectangulo) \
    X(ieActAgregarTexto) X(ieActAgregarImagen) X(ieActAgregarVariable) X(ieActGuardarVista) X(ieActBorrarVista) \
    X(ieActNuevaVista) X(ieActRestaurarVista) X(ieActSolicitarOrden) X(ieModVentas) X(ieModStock) X(ieModCompras) \
    X(ieModTesoreria) X(ieModCashFlow) X(ieModContabilidad) X(ieModSueldos) X(ieModControlPersonal) \
    X(ieModActivoFijo) X(ieModProcesosGenerales) X(ieModCentral) X(ieModIva) X(ieModEstadosContables) \
    X(ieModFacturadorPos) X(ieProductoVandrel) X(ieProductoVorp) X(ieProductoDulan) X(ieProductoTevra) \
    X(ieProductoFimo) X(ieDatoAdjuntoCon) X(ieDatoAdjuntoSin) X(ieDialogError) X(ieDialogInfo) X(ieDialogQuestion) \
    X(ieDialogWarning) X(ieMessageInfo) X(ieMessageWarning) X(ieMessageQuestion) X(ieMessageError) \
    X(ieMessageInfoError) X(ieGralDireccion) X(ieGralContacto) X(ieGralTelefono) X(ieGralCorreoE) \
    X(ieGralPaginaWeb) X(ieGralCalendario) X(ieGralReloj) X(ieGralCalendarReloj) X(ieGralCircle) \
    X(ieGralGoogleMapsMarker) X(ieGralGoogleMapsMarkerBlue) X(ieGralGoogleMapsMarkerRed) \
    X(ieGralGoogleMapsMarkerGreen) X(ieGralActEnviarComprobante) X(ieGralKeyboard) X(ieGralIniciar) \
    X(ieGralDetener) X(ieGralImpresoraFiscal) X(ieGralPdfCorreo) X(ieGralAuditoria) X(ieSemaphore) \
    X(ieSemaphoreRed) X(ieSemaphoreYellow) X(ieSemaphoreGreen) X(ieArrowRight) X(ieArrowLeft) X(ieArrowUp) \
    X(ieArrowDown) X(ieMathCalcular) X(ieMathFormula) X(ieMathGrafico) X(ieMathReferenciaGrafico) \
    X(ieMathCheckSintax) X(ieDatabase) X(ieDatabaseServer) X(ieDatabaseError) X(ieDatabaseReport) \
    X(ieDatabaseDiccionario) X(ieWizImport) X(ieWizExport) X(ieWizGeneric) X(ieWizAct) X(ieWizFileGen) \
    X(ieWizConfig) X(ieChartColumn) X(ieChartLine) X(ieChartBar) X(ieChartArea) X(ieChartBarCir) \
    X(ieChartLineMarker) X(ieChartCaracteristicas) X(ieControlTextBox) X(ieControlNumBox) X(ieControlCheckBox) \
    X(ieControlDateTime) X(ieControlOptionBox) X(ieControlComboBox) X(ieVentasArticulos) X(ieVentasSucursal) \
    X(ieVentasPromocion) X(ieVentasPromocionDescuentoGeneral) X(ieVentasPromocionDescuentoArticulo) \
    X(ieVentasPromocionEstado) X(ieVentasPromocionTipo) X(ieVentasPromocionSuperpuestos) X(ieActHabilitarPrecio) \
    X(ieActActualizarLista) X(ieActActualizarPrecios) X(ieActReferencias) X(ieActCorreccion) \
    X(ieVentasCambiarFormulario) X(ieVentasListaPrecios) X(ieVentasConsultaIntegralPreciosYStock) \
    X(ieVentasFormasHabitualesPagos) X(ieVentasClienteGrupo) X(ieVentasFormasHabitualesPagosBig) \
    X(ieActVincularArticulo) X(ieVentasInformacionPedidoWeb) X(ieActVincularCliente) X(ieActDesvincularCliente) \
    X(ieActDesvincularArticulo) X(ieActParametrizar) X(ieContableMoneda) X(ieContableAsiento) \
    X(ieContableInvertirImporte) X(ieContableAsignarDiferencia) X(ieContableClienteProveedor) \
    X(ieContableConsultarSaldos) X(ieContableLockArbol) X(ieControlCheckChecked) X(ieControlCheckUnchecked) \
    X(ieControlCheckCheckedGrayed) X(ieControlCheckUncheckedGrayed) X(ieControlCheckAllChecked) \
    X(ieControlCheckAllUnChecked) X(ieFondosActDepositarCheques) X(ieFondosGuardarPlantilla) X(ieFondosExtracto) \
    X(ieFondosConciliarRelacion) X(ieFondosAsignarDiferencia) X(ieFondosActChequesTerceros) \
    X(ieFondosActPOSTarjetas) X(ieFondosActIngresoManual) X(ieFondosPOSIntegrado) X(ieComprasIgualar) \
    X(ieComprasDetalleSolic) X(ieComprasMostrar) X(ieComprasConfirmar) X(ieComprasCancelar) X(ieComprasCerrar) \
    X(ieComprasConfirmado) X(ieLogoVandrel) X(ieLogoKolvy) X(ieLogoDulan) X(ieDestPdf) X(ieDestTxt) X(ieDestXml) \
    X(ieDestBdf) X(ieAdmCandadoLocked) X(ieAdmCandadoUnlocked) X(ieAdmUser) X(ieAdmRol) X(ieAdmReporte) \
    X(ieAdmNetwork) X(ieAdmTerminal) X(ieAdmEmpresa) X(ieAdmCamposAdicionales) X(ieAdmAutomatizacion) \
    X(ieAdmUtilidades) X(ieEstadoOK) X(ieEstadoError) X(ieEstadoDisabled) X(ieEstadoWarning) \
    X(ieMapaMesaAllChecked) X(ieEliminarMesa) X(ieEliminarFondo) X(ieFijarMesa) X(ieAjustarFondo) \
    X(ieAjustarProporcional) X(ieFijarFondo) X(ieMapaMesaPanel) X(ieSeleccionarColor) X(ieSeleccionarImagen) \
    X(ieAgregarMesaCircular) X(ieAgregarMesaRectangular) X(ieConjuntoMesas) X(ieMapaMesaDibujar) \
    X(ieMapaMesaInvertir) X(ieAlignTop) X(ieAlignCenterVertical) X(ieAlignBottom) X(ieAlignLeft) \
    X(ieAlignCenterHorizontal) X(ieAlignRight)
// clang-format on

#define OVLN_IMAGE_ENUM_VALUE(name) name,
enum TImageEnum : int { OVLN_IMAGE_ENUM(OVLN_IMAGE_ENUM_VALUE) };
#undef OVLN_IMAGE_ENUM_VALUE

inline constexpr int ImageEnumCount = 338;

// The name of a value ("ieNavAccept"); "" outside the enumeration.
QString ImageEnumName(TImageEnum AImageEnum);

enum TImageSize : int { is11p, is16p, is32p, is48p, isBig };

// 11, 16, 32 or 48; 0 for isBig, whose images keep the size of their list.
int ImageSizePixels(TImageSize AImageSize);
// The resource folder of a size: "11", "16", "32", "48", "big".
QString ImageSizeFolder(TImageSize AImageSize);

OVLN_DECLARE_EXCEPTION(E_QxRepositoryImages_Exception, Exception)
// A list a group does not hold was asked for (an icon of 48 pixels from the navigation group).
OVLN_DECLARE_EXCEPTION(EAbstractError, Exception)

// ---- The groups, as data ----------------------------------------------------------------------------------------

struct TImageGroup {
    QString ClassName;               // "TDmImagesNav"
    std::vector<TImageEnum> Values;  // in list order (IndexOf)
    std::vector<TImageSize> Sizes;   // the sizes whose lists the group holds
    bool BitmapsOnly = false;        // only bitmap lists, no PNG lists
    std::vector<QSize> BigSizes;     // isBig: one size for every value, or one per value
    bool OneListPerImage = false;    // the logos: one list per image, answered by GetBitmap only
};

// The 37 groups in their fixed order.
const std::vector<TImageGroup>& ImageGroups();
// Index in ImageGroups() of the group that holds the value, -1 for a value of no group.
int ImageGroupOf(TImageEnum AImageEnum);
// The pixel size of a value's pictures at a size the group holds.
QSize ImagePictureSize(const TImageGroup& AGroup, int AIndex, TImageSize AImageSize);
// Resource path of a picture: ":/imagenes/16/ieNavAccept.png".
QString ImageResourcePath(TImageEnum AImageEnum, TImageSize AImageSize);

// PNG lists on a true-colour screen (8 bits a channel: a depth of 24, as X11 reports it, or 32) of any system but
// the old Windows versions that GetWindowsVersion can name (never the case here).
bool UsePngLists(int AColorDepth, TWindowsVersion AWindowsVersion);

// ---- One group ----------------------------------------------------------------------------------------------

class TDmImages {
public:
    TDmImages(const TImageGroup& AGroup, int AColorDepth);
    virtual ~TDmImages();
    TDmImages(const TDmImages&) = delete;
    TDmImages& operator=(const TDmImages&) = delete;

    const QString& ClassName() const { return FGroup.ClassName; }
    int ColorDepth() const { return FColorDepth; }

    // Position of the value in the group's lists; E_QxRepositoryImages_Exception "<class>.IndexOf" for a value the
    // group does not hold.
    virtual int IndexOf(TImageEnum AImageEnum) const;

    // The lists; a list the group does not hold raises EAbstractError.
    const ImageList& ImgPng11() const { return List(true, is11p); }
    const ImageList& ImgBmp11() const { return List(false, is11p); }
    const ImageList& ImgPng16() const { return List(true, is16p); }
    const ImageList& ImgBmp16() const { return List(false, is16p); }
    const ImageList& ImgPng32() const { return List(true, is32p); }
    const ImageList& ImgBmp32() const { return List(false, is32p); }
    const ImageList& ImgPng48() const { return List(true, is48p); }
    const ImageList& ImgBmp48() const { return List(false, is48p); }
    const ImageList& ImgBmpBig() const { return List(false, isBig); }
    const ImageList& ImgPngBig() const { return List(true, isBig); }

    // The bitmap of the value at the size (bitmap list); a size outside the five does nothing.
    virtual void GetBitmap(TImageEnum AImageEnum, QPixmap& ABitMap, TImageSize AImageSize) const;
    // The icon of the value at the size: PNG list or bitmap list by the screen's colour depth.
    QPixmap GetIcon(TImageEnum AImageEnum, TImageSize AImageSize) const;

    // The PNG or bitmap list of a size; EAbstractError when the group does not hold it.
    const ImageList& List(bool APng, TImageSize AImageSize) const;
    const TImageGroup& Group() const { return FGroup; }

private:
    const TImageGroup& FGroup;
    int FColorDepth;
    std::map<std::pair<bool, int>, std::unique_ptr<ImageList>> FLists;
};

// The logos: one list per logo, one image each; only bitmaps, and a value that is not a logo is ignored.
class TDmImagesLogo : public TDmImages {
public:
    TDmImagesLogo(const TImageGroup& AGroup, int AColorDepth);
    ~TDmImagesLogo() override;
    void GetBitmap(TImageEnum AImageEnum, QPixmap& ABitMap, TImageSize AImageSize) const override;

private:
    std::vector<std::unique_ptr<ImageList>> FLogos;
};

// ---- The repository -------------------------------------------------------------------------------------------

class TQxRepositoryImages {
public:
    TQxRepositoryImages();
    ~TQxRepositoryImages();
    TQxRepositoryImages(const TQxRepositoryImages&) = delete;
    TQxRepositoryImages& operator=(const TQxRepositoryImages&) = delete;

    // The group of a value, created on first use; a value of no group raises E_QxRepositoryImages_Exception.
    TDmImages& DataModule(TImageEnum AImageEnum);
    // How many groups have been created so far.
    int DataModuleCount() const { return int(FDataModules.size()); }

    // The icon of a value at the size. A value of no group is written to the log as an error and answered with the
    // ieProductoDulan icon at the same size; a size the group does not hold raises to the caller.
    void GetIcon(TImageEnum AImageEnum, QIcon& AIcon, TImageSize AImageSize);
    // The bitmap of a value at the size; the fallback is the 16-pixel ieProductoDulan bitmap.
    void GetBitmap(TImageEnum AImageEnum, QPixmap& ABitMap, TImageSize AImageSize);
    QIcon CreateIcon(TImageEnum AImageEnum, TImageSize AImageSize);
    QPixmap CreateBitmap(TImageEnum AImageEnum, TImageSize AImageSize);

    // Appends the icon; answers its index.
    int AddIconToImageList(TImageEnum AImageEnum, TImageSize AImageSize, ImageList& AImageList);
    // Appends the bitmap with its mask (the fully transparent pixels); answers its index.
    int AddBmpToImageList(TImageEnum AImageEnum, TImageSize AImageSize, ImageList& AImageList);
    void ReplaceImageListIcon(TImageEnum AImageEnum, TImageSize AImageSize, ImageList& AImageList, int AIndex);
    void ReplaceImageListBitmap(TImageEnum AImageEnum, TImageSize AImageSize, ImageList& AImageList, int AIndex);

    // The accent colour of the program's flat theme: RGB(89, 122, 164), stored value 10779225 (blue-green-red).
    static QColor IconColor() { return QColor(89, 122, 164); }

private:
    QPixmap IconPixmap(TImageEnum AImageEnum, TImageSize AImageSize);

    std::map<int, std::unique_ptr<TDmImages>> FDataModules;  // by group index: one per group
};

// The program's one repository, created on first use and freed with the application object.
TQxRepositoryImages& QxRepositoryImages();
// Frees the repository and every group it loaded (tests; the next call starts afresh).
void ResetQxRepositoryImages();
// The screen's colour depth as the groups read it when they are created (tests replace it; empty: the real one).
void SetScreenColorDepth(std::function<int()> ADepth);
