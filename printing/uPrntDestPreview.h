#pragma once
// The page-destination interface: a pen position, a current font, text metrics for three print widths (normal,
// expanded, compressed) and page, line, text, image, link and barcode operations. The template engine and the
// print-image renderer draw documents line by line through it; the canvas destinations (printer, PDF, preview) and
// the text printer implement it. Coordinates are device pixels of the destination.

#include <QColor>
#include <QFlags>
#include <QFont>
#include <QImage>
#include <QList>
#include <QPoint>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <functional>

class QPainter;

// Print width of a field.
enum TTipoCompresion { tcNormal, tcExpandido, tcComprimido };

enum TFontStyle { fsBold = 0x1, fsItalic = 0x2, fsUnderline = 0x4, fsStrikeOut = 0x8 };
Q_DECLARE_FLAGS(TFontStyles, TFontStyle)
Q_DECLARE_OPERATORS_FOR_FLAGS(TFontStyles)

// A rectangle as the destinations receive it: Left, Top, Right, Bottom. Some operations read Right and Bottom as
// size adjustments rather than corners; each says so.
struct TRect {
    int Left = 0;
    int Top = 0;
    int Right = 0;
    int Bottom = 0;
};

// A picture handed to a destination: Width x Height pixels holding a raster image, or filled rectangles (barcode
// bars) in its own coordinates. Bars stay vector shapes wherever the picture is drawn, so a barcode stays sharp in a
// PDF and on paper at any scale.
struct TBitmap {
    int Width = 0;
    int Height = 0;
    QImage Image;
    QList<QRectF> Bars;
    QColor BarColor = Qt::black;

    bool IsEmpty() const { return Width <= 0 || Height <= 0; }
    // Draws the picture stretched into aTarget.
    void Draw(QPainter& aPainter, const QRectF& aTarget) const;
};

using TPDConfigFontSizeEvent = std::function<void()>;

class TPrntDestPreview {
public:
    TPrntDestPreview();
    virtual ~TPrntDestPreview();
    TPrntDestPreview(const TPrntDestPreview&) = delete;
    TPrntDestPreview& operator=(const TPrntDestPreview&) = delete;

    // Properties ------------------------------------------------------------------------------------------------
    const QString& Title() const { return FTitle; }
    void SetTitle(const QString& aValue) { FTitle = aValue; }
    void SetFixedHeight(bool aValue) { FFixedHeight = aValue; }
    const TPDConfigFontSizeEvent& OnConfigFontSize() const { return FOnConfigFontSize; }
    void SetOnConfigFontSize(TPDConfigFontSizeEvent aValue) { FOnConfigFontSize = std::move(aValue); }
    int MaxLineHeight() const { return FMaxLineHeight; }
    void SetMaxLineHeight(int aValue) { FMaxLineHeight = aValue; }
    QPoint ActualPos() const { return FActualPos; }
    void SetActualPos(QPoint aValue) { FActualPos = aValue; }
    // Names of the printers driven in text mode, lines "name=driver file" (not owned).
    QStringList* TextPrinters() const { return FTextPrinters; }
    void SetTextPrinters(QStringList* aValue) { FTextPrinters = aValue; }
    bool UtilizaJwImpre() const { return FUtilizaJwImpre; }
    void SetUtilizaJwImpre(bool aValue) { FUtilizaJwImpre = aValue; }

    // Virtual operations, in their fixed order ------------------------------------------------------------------
    virtual QPoint PenPos() const = 0;
    virtual int PrinterIndex() const = 0;
    virtual void SetPrinterIndex(int aValue) = 0;
    virtual int ActualTextHeight() = 0;
    virtual int ActualTextWidth() = 0;
    virtual int ComprsTextHeight() = 0;
    virtual int ComprsTextWidth() = 0;
    virtual int ExpandTextHeight() = 0;
    virtual int ExpandTextWidth() = 0;
    virtual int NormalTextHeight() = 0;
    virtual int NormalTextWidth() = 0;
    virtual int FontSize() const = 0;
    virtual void SetFontSize(int aValue) = 0;
    virtual TFontStyles FontStyle() const = 0;
    virtual void SetFontStyle(TFontStyles aValue) = 0;
    virtual QString FontName() const = 0;
    virtual void SetFontName(const QString& aValue) = 0;
    // The paper code of the current printer; 1 when the default printer cannot be reached.
    virtual int PaperSize();
    // The printer's paper length (aLargo) or width in millimetres; 0 when it cannot be read.
    virtual double GetPaperDimension(bool aLargo);
    virtual void SetPaperSize(int aValue) = 0;
    virtual int PixelsPerInch() = 0;
    virtual bool FixedHeight() const { return FFixedHeight; }
    virtual void Preview(bool EsTyp) = 0;
    virtual void NextPage() = 0;
    virtual void PrevPage() = 0;
    virtual void LastPage() = 0;
    virtual void FirstPage() = 0;
    virtual void BeginDoc() = 0;
    virtual void NewPage() = 0;
    virtual void EndDoc() = 0;
    virtual void Abort() = 0;
    virtual void SetFont(const QFont& aFont) = 0;
    virtual QFont GetFont() const = 0;
    virtual double GetPageHeight() = 0;
    virtual int GetPageLines() = 0;
    virtual void NewLine(bool LineFeed) = 0;
    virtual void Print_In_Canvas(int Col, int YPos, const QString& Cadena) = 0;
    virtual void Print_Image_In_Canvas(const QString& aPathFile, const TRect& Rect) = 0;
    virtual void Print_Image_In_Canvas(const TBitmap& aBitmap, const TRect& Rect) = 0;
    virtual void Print_Link_In_Canvas(const QString& Caption, const QString& Link, const TRect& Rect) = 0;
    virtual void Print_Scaled_Image_In_Canvas(const QString& aPathFile, const TRect& aRect) = 0;
    virtual void Execute() = 0;

protected:
    QStringList* FTextPrinters = nullptr;
    bool FUtilizaJwImpre = false;
    bool FFixedHeight = false;
    QString FTitle;
    TPDConfigFontSizeEvent FOnConfigFontSize;
    int FMaxLineHeight = 0;
    QPoint FActualPos;
    double FPageHeight = 0;  // millimetres, found on first use
};

// Rounds halves to the even neighbour, as the page-line count does.
int RoundHalfEven(double aValue);
