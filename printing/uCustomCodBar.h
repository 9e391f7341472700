#pragma once
// Barcodes of printed documents: the PDF417 stamp of an electronic document (libzint), Code 128 (our own encoder,
// shared by the template engine and the print-image renderer) and Interleaved 2 of 5 (drawn bar by bar).
//
// TSimboloCodBar is the symbol the callers configure (symbology, data) and place: it answers its size in modules
// and its bars as rectangles, so a symbol is drawn as vector shapes at any size. The TCustomCodBar classes apply each
// symbology's rules to it and size the picture the caller draws it into.

#include "printing/uPrntDestPreview.h"

#include <QList>
#include <QRect>
#include <QString>
#include <memory>

class QPainter;

// Symbology numbers.
enum : int { CodBarPDF417 = 55, CodBarCode128 = 20, CodBar2OF5IL = 3 };

// ---- Code 128 ---------------------------------------------------------------------------------------------------

// The symbol values of a text in code sets B and C (start, data, check and stop); empty when a character lies outside
// 32 to 126 and is not 198 (which encodes FNC1). Starts in set C when the text begins with at least 4 digits; in set
// B switches to C before a digit run of at least 4 that starts the text or is exactly the last 4 characters, of at
// least 6 otherwise; in set C goes back to B when fewer than 2 digits follow.
QList<int> Code128Simbolos(const QString& aTexto);
// Element widths (bar, space, bar, ...) of a symbol value: 6 elements of 11 modules, 7 of 13 for the stop (106).
QString Code128Patron(int aValor);

// ---- Interleaved 2 of 5 -----------------------------------------------------------------------------------------

// The digits drawn for a text: trimmed, with the check digit appended when asked (standard rule: digits weigh 3 and
// 1 alternately from the right), and a leading "0" when the count is odd. Empty when the text holds a non-digit.
QString Texto2OF5IL(const QString& aTexto, bool aDigitoVerificador);
// The bars of a digit text, from X with narrow width n and height alto: start, pairs of digits (bars from the first,
// spaces from the second, wide = 3 narrow), stop.
QList<QRect> Barras2OF5IL(const QString& aDigitos, int X, int Y, int n, int alto);

struct TCodBar_2OF5IL {
    int AnchoBarra = 1;              // narrow element, pixels
    int AltoBarra = 0;               // pixels
    bool DigitoVerificador = false;  // callers always pass False
    QPainter* Canvas = nullptr;      // its brush colour is the bar colour

    void Inicializar(int aAnchoBarra, int aAltoBarra, bool aDigitoVerificador, QPainter* aCanvas);
    // Draws the symbol with its top-left corner at (X, Y); blanks trimmed from the text move X right by the width of
    // an "L" each.
    void Dibujar(int X, int Y, const QString& Texto);
};

// ---- Symbols ----------------------------------------------------------------------------------------------------

class TSimboloCodBar {
public:
    int BarCode = 0;                                      // symbology number
    QString Text;                                         // the data (PDF417: its Latin-1 bytes, unchanged)
    QString RelacionFilaColumna = QStringLiteral("3:1");  // PDF417 rows to columns
    int NivelSeguridad = 5;                               // PDF417 error correction level
    int QuietZone = 0;                                    // blank modules on each side of a linear symbol
    int AltoBarras = 50;                                  // height of a linear symbol, in modules
    int Dpi = 300;
    QString Ratio;  // element ratio text of a linear symbol (kept as set)

    // Encodes Text; false with the reason in aError when it cannot be encoded.
    bool Generar(QString& aError);

    int Width() const { return FWidth; }      // modules, quiet zones included
    int Height() const { return FHeight; }    // modules
    int Rows() const { return FRows; }        // PDF417 rows
    int Columns() const { return FColumns; }  // PDF417 data columns
    int CountModules() const { return FWidth; }
    // Bars in modules, from the symbol's top-left corner.
    const QList<QRectF>& Bars() const { return FBars; }

    // The symbol stretched into a picture of aWidth x aHeight.
    TBitmap Bitmap(int aWidth, int aHeight) const;

private:
    bool GenerarPDF417(QString& aError);
    void Lineal(const QString& aPatron);

    int FWidth = 0;
    int FHeight = 0;
    int FRows = 0;
    int FColumns = 0;
    QList<QRectF> FBars;
};

// ---- Symbology rules --------------------------------------------------------------------------------------------

class TCustomCodBar {
public:
    virtual ~TCustomCodBar();

    TSimboloCodBar* BarCode() const { return FBarCode; }
    void SetBarCode(TSimboloCodBar* aValue) { FBarCode = aValue; }
    int BarCodeMaxHeight() const { return FMaxHeight; }
    int BarCodeMinHeight() const { return FMinHeight; }
    bool CustomSize() const { return FCustomSize; }
    void SetCustomSize(bool aValue) { FCustomSize = aValue; }
    int BarCodeType() const { return FBarCodeType; }

    // Virtual operations, in their fixed order.
    virtual int BarCodeHeight() = 0;
    virtual void SetBarCodeHeight(int aValue) { FBarCodeHeight = aValue; }
    virtual int BarCodeWidth() = 0;
    virtual void SetBarCodeWidth(int aValue) { FBarCodeWidth = aValue; }
    virtual int Get_CurrentDPI() = 0;
    // How much the caller enlarges (positive) or shrinks the placement: Left, Top, Right, Bottom.
    virtual TRect ResizeBitMap() = 0;
    virtual double Get_Coef_OptimalWidth() = 0;
    // Configures the symbol, sizes currBitMap to it and answers the placement adjustment. Raises Exception when the
    // symbol cannot be encoded.
    virtual void Set_Rules_Values(TBitmap& currBitMap, TRect& bmRectStretch) = 0;

protected:
    TCustomCodBar(int aType, int aMax, int aMin);
    void Generar();

    int FBarCodeHeight = 0;
    int FBarCodeWidth = 0;
    TSimboloCodBar* FBarCode = nullptr;
    int FXSize = 0;
    int FYSize = 0;
    int FMaxHeight;
    int FMinHeight;
    bool FCustomSize = false;
    int FBarCodeType;
};

class TCustomCodBar_PDF417 : public TCustomCodBar {
public:
    TCustomCodBar_PDF417();
    // Without CustomSize the symbol's own height and width (modules); with it, its module rows and columns.
    int BarCodeHeight() override;
    int BarCodeWidth() override;
    // Never needed (300 dpi is fixed): raises "TCustomCodBar_PDF417.Get_CurrentDPI not implemented method".
    int Get_CurrentDPI() override;
    // (0, 0, 0, round((m - h) x 0.44)) with h the height and m the height clamped to 76..102.
    TRect ResizeBitMap() override;
    double Get_Coef_OptimalWidth() override { return 2.53; }
    void Set_Rules_Values(TBitmap& currBitMap, TRect& bmRectStretch) override;
    // Row-to-column ratio: JWIMPRE.INI [TIMBRE] RelacionColumnaFila, "3:1" when absent or on any failure (logged).
    QString GetRatioRowCol();
};

class TCustomCodBar_CodeLineal : public TCustomCodBar {
public:
    TCustomCodBar_CodeLineal();
    int BarCodeHeight() override;
    int BarCodeWidth() override;
    // Horizontal resolution of the current printer.
    int Get_CurrentDPI() override;
    // (0, 0, -round(0.66 x modules), -20).
    TRect ResizeBitMap() override;
    double Get_Coef_OptimalWidth() override { return 1.5; }
    void Set_Rules_Values(TBitmap& currBitMap, TRect& bmRectStretch) override;

protected:
    TCustomCodBar_CodeLineal(int aType);
};

class TCustomCodBar_Code128 : public TCustomCodBar_CodeLineal {
public:
    TCustomCodBar_Code128();
    double Get_Coef_OptimalWidth() override { return 1.0; }
    void Set_Rules_Values(TBitmap& currBitMap, TRect& bmRectStretch) override;
};

class TGenCodBar {
public:
    // "PDF417" → PDF417, "CODE128" → Code 128 (exact case), anything else the linear class; nullptr on failure.
    std::unique_ptr<TCustomCodBar> Return_CodBar(const QString& typeCodBar);
};
