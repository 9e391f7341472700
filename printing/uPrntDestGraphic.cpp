/*
 * Draws text, box lines and images on the QPainter that a derived class returns from Canvas(),
 * keeping characters on a grid of equal cells. Print_In_Canvas splits a string into text runs,
 * blanks and box characters and passes them to the cell, text and line methods, which advance the
 * shared pen FPen. FActualPos holds the position of the current line: BeginDoc and NewPage set it
 * to the margins, and NewLine moves it and copies it to FPen. FFont is the reference for the font
 * and is copied to the canvas when there is one, so it can be set before a document starts.
 */
#include "printing/uPrntDestGraphic.h"

#include "printing/uDrawGraphic.h"
#include "printing/uPrinter.h"

#include <QFileInfo>
#include <QFontMetrics>
#include <QImageReader>
#include <QPainter>

TPrntDestGraphic::TPrntDestGraphic() : FFont(FuenteGrilla, 10) {}

TPrntDestGraphic::~TPrntDestGraphic() = default;

// The selection lives in the object Printer() returns, not in this destination.
int TPrntDestGraphic::PrinterIndex() const { return Printer().PrinterIndex(); }

void TPrntDestGraphic::SetPrinterIndex(int aValue) { Printer().SetPrinterIndex(aValue); }

// ---- Fonts and metrics ------------------------------------------------------------------------------------------

bool TPrntDestGraphic::EsCourierNew(const QFont& aFont) const
{
    return aFont.family().compare(FuenteGrilla, Qt::CaseInsensitive) == 0;
}

void TPrntDestGraphic::AplicarFuente()
{
    // Without a canvas the font just stays in FFont; PrepararCanvas applies it once a page exists.
    if (QPainter* c = Canvas())
        c->setFont(FFont);
}

void TPrntDestGraphic::SetFontSize(int aValue)
{
    // Zero and negative sizes keep the current size.
    if (aValue > 0)
        FFont.setPointSize(aValue);
    AplicarFuente();
}

TFontStyles TPrntDestGraphic::FontStyle() const
{
    TFontStyles s;
    if (FFont.bold())
        s |= fsBold;
    if (FFont.italic())
        s |= fsItalic;
    if (FFont.underline())
        s |= fsUnderline;
    if (FFont.strikeOut())
        s |= fsStrikeOut;
    return s;
}

void TPrntDestGraphic::SetFontStyle(TFontStyles aValue)
{
    FFont.setBold(aValue.testFlag(fsBold));
    FFont.setItalic(aValue.testFlag(fsItalic));
    FFont.setUnderline(aValue.testFlag(fsUnderline));
    FFont.setStrikeOut(aValue.testFlag(fsStrikeOut));
    AplicarFuente();
}

void TPrntDestGraphic::SetFontName(const QString& aValue)
{
    FFont.setFamily(aValue);
    AplicarFuente();
}

void TPrntDestGraphic::SetFont(const QFont& aFont)
{
    FFont = aFont;
    AplicarFuente();
}

QSize TPrntDestGraphic::ExtentBlanco(const QFont& aFont)
{
    // Measured on MetricsDevice() rather than on the canvas, so sizes can be asked for before a
    // page is open.
    const QFontMetrics fm(aFont, MetricsDevice());
    return QSize(fm.horizontalAdvance(u' '), fm.height());
}

// A size of 0 or less measures FFont at its current size. Unless the font name is forced, a taller
// "Courier New" blank replaces both dimensions together: 5x20 against 10x22 gives 10x22, but
// against 10x18 it stays 5x20.
void TPrntDestGraphic::CalcularMetricasTexto(int aFontSize, QSize& Medida)
{
    QFont f = FFont;
    if (aFontSize > 0)
        f.setPointSize(aFontSize);
    Medida = ExtentBlanco(f);
    if (!FForcedFontName && !EsCourierNew(f)) {
        QFont courier(FuenteGrilla);
        courier.setPointSize(f.pointSize());
        const QSize c = ExtentBlanco(courier);
        if (c.height() > Medida.height())
            Medida = c;
    }
}

// Measures once per typography. A non-zero height marks the pair as filled, so later font changes
// leave it alone until the height goes back to 0. Height and width are stored together, whichever
// of the two was asked for first.
void TPrntDestGraphic::Medir(int aSize, int& aHeight, int& aWidth)
{
    if (aHeight != 0)
        return;
    QSize m;
    CalcularMetricasTexto(aSize, m);
    aHeight = m.height();
    aWidth = m.width();
}

int TPrntDestGraphic::NormalTextHeight()
{
    Medir(SizeNormal(), FNormalTextHeight, FNormalTextWidth);
    return FNormalTextHeight;
}

int TPrntDestGraphic::NormalTextWidth()
{
    Medir(SizeNormal(), FNormalTextHeight, FNormalTextWidth);
    return FNormalTextWidth;
}

int TPrntDestGraphic::ExpandTextHeight()
{
    // With a fixed height, lines of every typography take the normal height; the width is still
    // measured for the expanded size.
    if (FixedHeight())
        return NormalTextHeight();
    Medir(SizeExpandido(), FExpandTextHeight, FExpandTextWidth);
    return FExpandTextHeight;
}

int TPrntDestGraphic::ExpandTextWidth()
{
    Medir(SizeExpandido(), FExpandTextHeight, FExpandTextWidth);
    return FExpandTextWidth;
}

int TPrntDestGraphic::ComprsTextHeight()
{
    if (FixedHeight())
        return NormalTextHeight();
    Medir(SizeComprimido(), FComprsTextHeight, FComprsTextWidth);
    return FComprsTextHeight;
}

int TPrntDestGraphic::ComprsTextWidth()
{
    Medir(SizeComprimido(), FComprsTextHeight, FComprsTextWidth);
    return FComprsTextWidth;
}

int TPrntDestGraphic::ActualTextHeight()
{
    if (FixedHeight())
        return NormalTextHeight();
    int h = ExtentBlanco(FFont).height();
    if (!FForcedFontName && !EsCourierNew(FFont)) {
        QFont courier(FuenteGrilla);
        courier.setPointSize(FFont.pointSize());
        // The taller of the two fonts wins, so changing to a lower font does not shrink the line
        // below the grid's own height.
        h = std::max(h, ExtentBlanco(courier).height());
    }
    return h;
}

// The blank of "Courier New" at the current point size sets the cell width even when another font
// draws the text, which keeps columns aligned. A forced font name uses its own blank instead.
int TPrntDestGraphic::ActualTextWidth()
{
    if (FForcedFontName)
        return ExtentBlanco(FFont).width();
    QFont courier(FuenteGrilla);
    courier.setPointSize(FFont.pointSize());
    return ExtentBlanco(courier).width();
}

// ---- Page -------------------------------------------------------------------------------------------------------

double TPrntDestGraphic::GetPageHeight()
{
    // FPageHeight caches millimetres, not pixels, and the orientation is read just while it is 0.
    // The conversion below runs on each call: 297 mm at 300 pixels per inch gives about 3507.9
    // pixels.
    if (FPageHeight == 0) {
        const bool portrait = Printer().Orientation() == poPortrait;
        const int code = PaperSize();
        double w = 0, l = 0;
        if (PaperTableMm(code, w, l))
            FPageHeight = portrait ? l : w;
        else
            FPageHeight = GetPaperDimension(portrait);
    }
    return PixelsPerInch() * FPageHeight / 25.4;
}

int TPrntDestGraphic::GetPageLines()
{
    const int h = NormalTextHeight();
    // A zero text height yields 0 lines instead of a division by zero.
    return h > 0 ? RoundHalfEven(GetPageHeight() / h) : 0;
}

void TPrntDestGraphic::SetLeftMarginInCm(double value)
{
    // -1 means "not set" and keeps the current margin; 2.54 cm gives exactly PixelsPerInch()
    // pixels.
    if (value != -1)
        SetLeftMargin(RoundHalfEven(PixelsPerInch() * value / 2.54));
}

void TPrntDestGraphic::SetBarCodeProperties(int altoBarra)
{
    // 0 keeps the current height. A value of 70 becomes 3 mm, which at 254 pixels per inch is 30
    // pixels.
    if (altoBarra != 0)
        FBCode_AltoBarra_Preview = RoundHalfEven(altoBarra / (70.0 / 3.0) * PixelsPerInch() / 25.4);
}

void TPrntDestGraphic::SetPageDimension(unsigned, unsigned) {}

int TPrntDestGraphic::BCode_LnUnits()
{
    // Ten characters give 10 * 9 + 10 = 100 units; BCode_width multiplies that by the printer bar
    // width, 400 with the default of 4.
    FLnUnits = FBCode_CurrentLengthValorImp * 9 + 10;
    return FLnUnits;
}

int TPrntDestGraphic::BCode_width() { return BCode_LnUnits() * FBCode_AnchoBarra_Printer; }

void TPrntDestGraphic::PrepararCanvas()
{
    // The callback goes first so that a font size it sets is already in FFont when the canvas
    // receives the font below.
    if (FOnConfigFontSize)
        FOnConfigFontSize();
    if (QPainter* c = Canvas()) {
        c->setPen(QPen(Qt::black, 1, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin));
        c->setBrush(QBrush(Qt::white, Qt::SolidPattern));
        c->setCompositionMode(QPainter::CompositionMode_SourceOver);
        c->setFont(FFont);
    }
    FPen = QPoint(LeftMargin(), TopMargin() + FTop);
}

void TPrntDestGraphic::BeginDoc()
{
    FPen = QPoint(LeftMargin(), TopMargin() + FTop);
    FActualPos = FPen;
}

void TPrntDestGraphic::NewPage()
{
    FPen = QPoint(LeftMargin(), TopMargin() + FTop);
    FActualPos = FPen;
}

void TPrntDestGraphic::NewLine(bool LineFeed)
{
    // Without a line feed this is a carriage return: the pen goes back to the left margin at the
    // same height, so the next text prints over the line.
    if (LineFeed)
        FActualPos.ry() += FMaxLineHeight;
    FActualPos.rx() = LeftMargin();
    FPen = FActualPos;
}

// ---- Text and lines ---------------------------------------------------------------------------------------------

void TrazarLinea(QPainter& aCanvas, QPoint aDesde, QPoint aHasta)
{
    // Horizontal and vertical lines are runs of device pixels, both ends included, so box corners and the
    // segments of neighbouring cells join exactly (a stroked line of width 1 ends half a pixel short and the PDF
    // writer draws it as a hairline).
    const QColor color = aCanvas.pen().style() == Qt::NoPen ? QColor(Qt::black) : aCanvas.pen().color();
    // The end points may come in either order: from (10, 5) to (4, 5) fills x = 4 to 10, seven
    // pixels. Oblique lines use the ordinary stroke.
    if (aDesde.y() == aHasta.y() || aDesde.x() == aHasta.x()) {
        const int x = std::min(aDesde.x(), aHasta.x()), y = std::min(aDesde.y(), aHasta.y());
        aCanvas.fillRect(QRect(x, y, std::abs(aHasta.x() - aDesde.x()) + 1, std::abs(aHasta.y() - aDesde.y()) + 1),
                         color);
    } else {
        aCanvas.drawLine(aDesde, aHasta);
    }
}

// The parameters are both X values, then both Y values. A vertical line starts one pixel higher,
// so it overlaps the end of the segment above it. The pen ends at the second point.
void TPrntDestGraphic::DibujarLinea(int X1, int X2, int Y1, int Y2)
{
    QPainter* c = Canvas();
    if (!c)
        return;
    TrazarLinea(*c, QPoint(X1, X1 == X2 ? Y1 - 1 : Y1), QPoint(X2, Y2));
    FPen = QPoint(X2, Y2);
}

void TPrntDestGraphic::EscribirTexto(int X, int Y, const QString& Texto)
{
    QPainter* c = Canvas();
    if (!c)
        return;
    // The grid writes character by character: the font and its ascent are set up once per font, not per character.
    if (c->font() != FFont || FAscentDevice != c->device() || FAscentDpi != c->device()->logicalDpiY()) {
        c->setFont(FFont);
        FAscent = QFontMetrics(FFont, c->device()).ascent();
        FAscentDevice = c->device();
        FAscentDpi = c->device()->logicalDpiY();
    }
    // drawText expects the baseline, while Y is the top of the text, hence the ascent.
    c->drawText(QPoint(X, Y + FAscent), Texto);
}

void TPrntDestGraphic::ImprimirCaracter(QChar Caracter, int AnchoCelda, int Y, int X)
{
    EscribirTexto(X, Y, QString(Caracter));
    // The pen advances by the cell, not by the width of the glyph.
    FPen = QPoint(X + AnchoCelda, Y);
}

// Column and height arguments are ignored: printing starts at FPen. Blanks and box characters
// close the pending run, so each piece starts on its own cell. With a cell of 10, "ab cd" puts
// "ab" at X and "cd" at X + 30, and the pen ends at X + 50.
void TPrntDestGraphic::Print_In_Canvas(int, int, const QString& Cadena)
{
    const int W = AnchoCeldaGrilla();
    const int w = (W + 1) / 2;
    const int h = FMaxLineHeight / 2;
    const bool courier = EsCourierNew(FFont);
    QString run, celdas;
    // The font does not change during the call, so at most one of the two buffers holds text. The
    // pen must still be at the start of the run when this is called.
    const auto flush = [&] {
        if (!celdas.isEmpty()) {
            ImprimirCeldas(celdas, W, FPen.y(), FPen.x());
            celdas.clear();
        }
        if (run.isEmpty())
            return;
        EscribirTexto(FPen.x(), FPen.y(), run);
        // A proportional run is drawn as one text, but the pen moves by whole cells, which
        // realigns whatever follows.
        FPen.rx() += int(run.size()) * W;
        run.clear();
    };
    for (int i = 0; i < Cadena.size(); ++i) {
        const QChar ch = Cadena[i];
        if (ch == u' ' || EsCaracterGrafico(ch)) {
            flush();
            if (ch == u' ') {
                FPen.rx() += W;
            } else if (TDrawGraphic::CanDrawGraphicChar(Cadena, i + 1)) {
                // DibujarLinea moves the pen, so the corner of the cell is kept to place the
                // segments and then to step to the next cell.
                const QPoint cell = FPen;
                for (const QLine& s : SegmentosCaracterGrafico(ch.unicode(), cell.x(), cell.y(), w, h, FMaxLineHeight))
                    DibujarLinea(s.x1(), s.x2(), s.y1(), s.y2());
                FPen = QPoint(cell.x() + W, cell.y());
            } else {
                ImprimirCaracter(ch, W, FPen.y(), FPen.x());
            }
        } else if (!courier) {
            run += ch;
        } else {
            celdas += ch;
        }
    }
    flush();
}

void TPrntDestGraphic::ImprimirCeldas(const QString& aCeldas, int AnchoCelda, int Y, int X)
{
    for (int k = 0; k < aCeldas.size(); ++k)
        ImprimirCaracter(aCeldas[k], AnchoCelda, Y, X + k * AnchoCelda);
}

void TPrntDestGraphic::EscribirCeldas(const QString& aCeldas, int AnchoCelda, int Y, int X)
{
    QPainter* c = Canvas();
    if (aCeldas.size() == 1 || !c) {
        ImprimirCaracter(aCeldas[0], AnchoCelda, Y, X);
        return;
    }
    // One text run with the spacing that puts every character on its cell, instead of one text per character.
    if (FCeldasFuente != FFont || FCeldasAncho != AnchoCelda || FCeldasDevice != c->device()) {
        FCeldasFuente = FFont;
        FCeldasAncho = AnchoCelda;
        FCeldasDevice = c->device();
        FCeldasEspaciada = FFont;
        // The spacing is the cell width less the advance of "M", which fits every character
        // because the grid font has a fixed pitch: a cell of 10 and an advance of 9.6 add 0.4
        // after each one.
        FCeldasEspaciada.setLetterSpacing(QFont::AbsoluteSpacing,
                                          AnchoCelda - QFontMetricsF(FFont, c->device()).horizontalAdvance(u'M'));
    }
    // EscribirTexto draws with FFont, so the spaced font takes its place for that call. It must be
    // restored, or later measurements and the cache test above would use the spaced font.
    const QFont normal = FFont;
    FFont = FCeldasEspaciada;
    EscribirTexto(X, Y, aCeldas);
    FFont = normal;
    FPen = QPoint(X + int(aCeldas.size()) * AnchoCelda, Y);
}

// ---- Images -----------------------------------------------------------------------------------------------------

namespace {
QImage LoadPicture(const QString& aPathFile)
{
    if (aPathFile.isEmpty() || !QFileInfo::exists(aPathFile))
        return QImage();
    QImageReader reader(aPathFile);
    // Applies the rotation or mirroring stored in the image's metadata.
    reader.setAutoTransform(true);
    const QImage img = reader.read();
    return img.isNull() ? QImage() : img.convertToFormat(QImage::Format_RGB888);
}
}  // namespace

void TPrntDestGraphic::Print_Image_In_Canvas(const QString& aPathFile, const TRect& Rect)
{
    const QImage img = LoadPicture(aPathFile);
    if (img.isNull())
        return;
    TBitmap bmp;
    bmp.Width = img.width();
    bmp.Height = img.height();
    bmp.Image = img;
    Print_Image_In_Canvas(bmp, Rect);
}

void TPrntDestGraphic::Print_Image_In_Canvas(const TBitmap& aBitmap, const TRect& Rect)
{
    // The bitmap keeps its own width and height; Rect supplies just the top-left corner.
    if (QPainter* c = Canvas())
        aBitmap.Draw(*c, QRectF(Rect.Left, Rect.Top, aBitmap.Width, aBitmap.Height));
}

void TPrntDestGraphic::Print_Scaled_Image_In_Canvas(const QString& aPathFile, const TRect& aRect)
{
    const QImage img = LoadPicture(aPathFile);
    QPainter* c = Canvas();
    if (img.isNull() || !c)
        return;
    c->drawImage(QPoint(aRect.Left, aRect.Top), img);
}

void TPrntDestGraphic::ImpCodBar_2OF5IL(const TBitmap& aBmp, const TRect& aRect)
{
    if (QPainter* c = Canvas())
        aBmp.Draw(*c, QRectF(aRect.Left, aRect.Top, aRect.Right - aRect.Left, aRect.Bottom - aRect.Top));
}
