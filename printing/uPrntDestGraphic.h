#pragma once
// The page destination that draws on a canvas with a fixed character grid: every character takes one cell of the
// width of a blank in "Courier New" (the grid survives proportional fonts), and the DOS box-drawing characters of the
// templates are drawn as lines that join from cell to cell. The printer, PDF and preview destinations derive from it
// and supply the canvas.

#include "printing/uPrntDestConst.h"
#include "printing/uPrntDestPreview.h"

#include <QSize>

class QPaintDevice;

class TPrntDestGraphic : public TPrntDestPreview {
public:
    TPrntDestGraphic();
    ~TPrntDestGraphic() override;

    // Page-destination interface ----------------------------------------------------------------------------------
    QPoint PenPos() const override { return FPen; }
    // Moves the pen (the canvas's MoveTo): the next text starts there.
    void SetPenPos(QPoint aPos) { FPen = aPos; }
    int PrinterIndex() const override;
    void SetPrinterIndex(int aValue) override;
    int ActualTextHeight() override;
    int ActualTextWidth() override;
    int ComprsTextHeight() override;
    int ComprsTextWidth() override;
    int ExpandTextHeight() override;
    int ExpandTextWidth() override;
    int NormalTextHeight() override;
    int NormalTextWidth() override;
    int FontSize() const override { return FFont.pointSize(); }
    void SetFontSize(int aValue) override;
    TFontStyles FontStyle() const override;
    void SetFontStyle(TFontStyles aValue) override;
    QString FontName() const override { return FFont.family(); }
    void SetFontName(const QString& aValue) override;
    void SetPaperSize(int) override {}
    void Preview(bool) override {}
    void NextPage() override {}
    void PrevPage() override {}
    void LastPage() override {}
    void FirstPage() override {}
    // Graphic part of starting a document or a page: pen and ActualPos to the left and top margins.
    void BeginDoc() override;
    void NewPage() override;
    void EndDoc() override {}
    void Abort() override {}
    void SetFont(const QFont& aFont) override;
    QFont GetFont() const override { return FFont; }
    double GetPageHeight() override;
    int GetPageLines() override;
    void NewLine(bool LineFeed) override;
    void Print_In_Canvas(int Col, int YPos, const QString& Cadena) override;
    void Print_Image_In_Canvas(const QString& aPathFile, const TRect& Rect) override;
    void Print_Image_In_Canvas(const TBitmap& aBitmap, const TRect& Rect) override;
    void Print_Link_In_Canvas(const QString&, const QString&, const TRect&) override {}
    void Print_Scaled_Image_In_Canvas(const QString& aPathFile, const TRect& aRect) override;
    void Execute() override {}

    // Own operations, in their fixed order ------------------------------------------------------------------------
    // The painter of the current page (nullptr outside a document).
    virtual QPainter* Canvas() = 0;
    virtual int LeftMargin() const { return FLeftMargin; }
    virtual void SetLeftMargin(int aValue) { FLeftMargin = aValue; }
    virtual int TopMargin() = 0;
    // Medida := the extent of one blank at that size (the larger "Courier New" blank when the font is another one).
    virtual void CalcularMetricasTexto(int aFontSize, QSize& Medida);
    virtual void PrepararCanvas();
    virtual void DibujarLinea(int X1, int X2, int Y1, int Y2);
    virtual void ImprimirCaracter(QChar Caracter, int AnchoCelda, int Y, int X);
    // A run of characters of the grid font, each in its cell, from the cell at X (one ImprimirCaracter each).
    virtual void ImprimirCeldas(const QString& aCeldas, int AnchoCelda, int Y, int X);
    virtual int BCode_LnUnits();
    virtual int BCode_width();
    virtual void ImpCodBar_2OF5IL(const TBitmap& aBmp, const TRect& aRect);
    virtual void SetLeftMarginInCm(double value);
    virtual void SetBarCodeProperties(int altoBarra);
    virtual void SetPageDimension(unsigned Height, unsigned Width);

    // Properties ------------------------------------------------------------------------------------------------
    int CurrentLengthValorImp() const { return FBCode_CurrentLengthValorImp; }
    void SetCurrentLengthValorImp(int aValue) { FBCode_CurrentLengthValorImp = aValue; }
    int BCode_height() const { return FBCode_Height; }
    void SetBCode_height(int aValue) { FBCode_Height = aValue; }
    int BCode_AnchoBarra_Printer() const { return FBCode_AnchoBarra_Printer; }
    void SetBCode_AnchoBarra_Printer(int aValue) { FBCode_AnchoBarra_Printer = aValue; }
    int BCode_AltoBarra_Printer() const { return FBCode_AltoBarra_Printer; }
    void SetBCode_AltoBarra_Printer(int aValue) { FBCode_AltoBarra_Printer = aValue; }
    double BCode_AnchoBarra_Preview() const { return FBCode_AnchoBarra_Preview; }
    void SetBCode_AnchoBarra_Preview(double aValue) { FBCode_AnchoBarra_Preview = aValue; }
    int BCode_AltoBarra_Preview() const { return FBCode_AltoBarra_Preview; }
    void SetBCode_AltoBarra_Preview(int aValue) { FBCode_AltoBarra_Preview = aValue; }
    int BCode_EspacioBarra_Preview() const { return FBCode_EspacioBarra_Preview; }
    void SetBCode_EspacioBarra_Preview(int aValue) { FBCode_EspacioBarra_Preview = aValue; }
    int BCode_EspacioBarra_Printer() const { return FBCode_EspacioBarra_Printer; }
    void SetBCode_EspacioBarra_Printer(int aValue) { FBCode_EspacioBarra_Printer = aValue; }
    bool ForcedFontName() const { return FForcedFontName; }
    void SetForcedFontName(bool aValue) { FForcedFontName = aValue; }
    bool ForcedPaperSize() const { return FForcedPaperSize; }
    void SetForcedPaperSize(bool aValue) { FForcedPaperSize = aValue; }
    bool ForceTextHeightWithJWImpre() const { return FForceTextHeightWithJWImpre; }
    void SetForceTextHeightWithJWImpre(bool aValue) { FForceTextHeightWithJWImpre = aValue; }
    int Top() const { return FTop; }
    void SetTop(int aValue) { FTop = aValue; }
    int OffsetFontWidth() const { return FOffsetFontWidth; }
    void SetOffsetFontWidth(int aValue) { FOffsetFontWidth = aValue; }
    TPrintingMode PrintingMode() const { return FPrintingMode; }

protected:
    // The device whose resolution the metrics use (the page being drawn, or a stand-in before the document starts).
    virtual QPaintDevice* MetricsDevice() = 0;
    // Cell width of the character grid.
    virtual int AnchoCeldaGrilla() { return ActualTextWidth() + FOffsetFontWidth; }
    // Writes a run of text with its top-left corner at (X, Y), with a clear brush.
    virtual void EscribirTexto(int X, int Y, const QString& Texto);
    void MoverPluma(QPoint aPos) { FPen = aPos; }
    // Blank extent of a font on the metrics device.
    QSize ExtentBlanco(const QFont& aFont);
    bool EsCourierNew(const QFont& aFont) const;
    // ImprimirCeldas as one text run spaced to the cells (the PDF files use it: far fewer text objects).
    void EscribirCeldas(const QString& aCeldas, int AnchoCelda, int Y, int X);
    // Applies the current font to the canvas.
    void AplicarFuente();

    int FLeftMargin = -1;
    int FNormalTextHeight = 0;
    int FNormalTextWidth = 0;
    int FExpandTextHeight = 0;
    int FExpandTextWidth = 0;
    int FComprsTextHeight = 0;
    int FComprsTextWidth = 0;
    TPrintingMode FPrintingMode = pmScreen;
    int FLnUnits = 0;
    int FBCode_Height = 200;
    int FBCode_AltoBarra_Printer = 200;
    double FBCode_AnchoBarra_Preview = 0.6;
    int FBCode_AnchoBarra_Printer = 4;
    int FBCode_AltoBarra_Preview = 30;
    int FBCode_CurrentLengthValorImp = 0;
    int FBCode_EspacioBarra_Preview = 0;
    int FBCode_EspacioBarra_Printer = 0;
    bool FForcedFontName = false;
    bool FForcedPaperSize = false;
    bool FForceTextHeightWithJWImpre = false;
    int FTop = 0;
    int FOffsetFontWidth = 0;

    QFont FFont;
    QPoint FPen;

private:
    void Medir(int aSize, int& aHeight, int& aWidth);

    int FAscent = 0;
    QPaintDevice* FAscentDevice = nullptr;
    int FAscentDpi = 0;
    QFont FCeldasFuente, FCeldasEspaciada;
    int FCeldasAncho = 0;
    QPaintDevice* FCeldasDevice = nullptr;
};

// Draws a line of the grid from aDesde to aHasta in the canvas's pen colour: one device pixel wide, both ends
// included.
void TrazarLinea(QPainter& aCanvas, QPoint aDesde, QPoint aHasta);

// The family every grid is measured on.
inline const QString FuenteGrilla = QStringLiteral("Courier New");
