#include "printing/uPrntDestPrnt.h"

#include "printing/uDrawGraphic.h"
#include "printing/uPrinter.h"

#include "platform/print/Printers.h"

#include <QBuffer>
#include <QPainter>
#include <QPdfWriter>

namespace {
// Resolution of the screen the stored bitmaps were made for.
constexpr int ScreenPixelsPerInch = 96;
}  // namespace

TPrntDestPrnt::TPrntDestPrnt()
{
    FPrintingMode = pmPrinter;
    FLeftMargin = 0;
}

TPrntDestPrnt::~TPrntDestPrnt() { Descartar(); }

void TPrntDestPrnt::LeerImpresora()
{
    if (FLeida)
        return;
    FLeida = true;
    FImpresora = Printer().PrinterName();
    FResolucion = Printer().Resolution();
    print::MediaInfo media;
    if (!FImpresora.isEmpty() && print::DefaultMedia(FImpresora, media)) {
        FPagina =
            QPageSize(QSizeF(media.WidthMm, media.LengthMm), QPageSize::Millimeter, QString(), QPageSize::FuzzyMatch);
        FTopMm = media.TopMm;
    } else {
        FPagina = QPageSize(QPageSize::A4);
        FTopMm = 0;
    }
}

void TPrntDestPrnt::SetPrinterIndex(int aValue)
{
    TPrntDestGraphic::SetPrinterIndex(aValue);
    if (!FPainter)
        FLeida = false;
}

int TPrntDestPrnt::PixelsPerInch()
{
    LeerImpresora();
    return FResolucion;
}

int TPrntDestPrnt::TopMargin()
{
    LeerImpresora();
    return RoundHalfEven(FTopMm * FResolucion / 25.4);
}

QPaintDevice* TPrntDestPrnt::MetricsDevice()
{
    if (FWriter)
        return FWriter.get();
    if (!FMetricsWriter) {
        LeerImpresora();
        FMetricsBuffer = std::make_unique<QBuffer>();
        FMetricsBuffer->open(QIODevice::WriteOnly);
        FMetricsWriter = std::make_unique<QPdfWriter>(FMetricsBuffer.get());
        FMetricsWriter->setResolution(FResolucion);
        FMetricsWriter->setPageSize(FPagina);
    }
    return FMetricsWriter.get();
}

void TPrntDestPrnt::SetBarCodeProperties(int altoBarra)
{
    if (altoBarra == 0)
        return;
    FBCode_AltoBarra_Printer = altoBarra;
    FBCode_Height = RoundHalfEven(altoBarra / (70.0 / 3.0) * PixelsPerInch() / 25.4);
}

void TPrntDestPrnt::AbrirTrabajo()
{
    LeerImpresora();
    if (FImpresora.isEmpty())
        throw EPrintError(print::TextoSinImpresora());
    FBuffer = std::make_unique<QBuffer>();
    FBuffer->open(QIODevice::WriteOnly);
    FWriter = std::make_unique<QPdfWriter>(FBuffer.get());
    FWriter->setTitle(FTitle);
    FWriter->setCreator(QStringLiteral("ovln"));
    FWriter->setResolution(FResolucion);
    FWriter->setPageLayout(
        QPageLayout(FPagina, Printer().Orientation() == poLandscape ? QPageLayout::Landscape : QPageLayout::Portrait,
                    QMarginsF(0, 0, 0, 0)));
    FPainter = std::make_unique<QPainter>(FWriter.get());
    FPainter->setFont(FFont);
}

void TPrntDestPrnt::CerrarTrabajo()
{
    if (!FPainter)
        return;
    const bool ok = FPainter->end();
    FPainter.reset();
    FWriter.reset();
    const QByteArray pdf = FBuffer->data();
    FBuffer.reset();
    if (!ok || pdf.isEmpty())
        throw EPrintError(
            QStringLiteral("No se pudo preparar el trabajo \"%1\" para la impresora %2").arg(FTitle, FImpresora));
    FTrabajos << print::SubmitJob(FImpresora, FTitle, pdf, print::JobFormat::Pdf);
}

void TPrntDestPrnt::Descartar()
{
    if (FPainter)
        FPainter->end();
    FPainter.reset();
    FWriter.reset();
    FBuffer.reset();
}

void TPrntDestPrnt::BeginDoc()
{
    Descartar();
    AbrirTrabajo();
    PrepararCanvas();
    TPrntDestGraphic::BeginDoc();
}

void TPrntDestPrnt::NewPage()
{
    if (FReplaceNewPageByEndDoc) {
        CerrarTrabajo();
        AbrirTrabajo();
    } else if (FWriter) {
        FWriter->newPage();
    }
    PrepararCanvas();
    TPrntDestGraphic::NewPage();
}

void TPrntDestPrnt::EndDoc() { CerrarTrabajo(); }

void TPrntDestPrnt::Abort() { Descartar(); }

void TPrntDestPrnt::Print_Image_In_Canvas(const TBitmap& aBitmap, const TRect& Rect)
{
    if (!FPainter)
        return;
    const double ratio = double(PixelsPerInch()) / ScreenPixelsPerInch;
    aBitmap.Draw(*FPainter, QRectF(Rect.Left, Rect.Top, RoundHalfEven(aBitmap.Width * ratio),
                                   RoundHalfEven(aBitmap.Height * ratio)));
}
