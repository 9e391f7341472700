#pragma once
// A dot-matrix printer in text mode behind the page-destination interface, so the template engine drives it like a
// graphic printer: text goes into lines with the control codes of the printer's driver file, a new page is a form
// feed, and the lines go to the printer's port when the document ends. It keeps no pen position.

#include "printing/uPrntDestFile.h"
#include "printing/uPrntDestPreview.h"

#include <memory>

class QBuffer;
class QPdfWriter;

// The ESC/P initialisation lines sent when JWIMPRE.INI asks for it, and the line that follows them: reset, character
// table 1, upper control codes printable, international set USA, 10 characters per inch, letter quality off, 1/6-inch
// line spacing.
QStringList LineasInicioModoTexto();
QString LineaSiguienteInicioModoTexto();

class TPrntDestTextPrinter : public TPrntDestPreview {
public:
    TPrntDestTextPrinter();
    ~TPrntDestTextPrinter() override;

    // Page-destination interface ----------------------------------------------------------------------------------
    QPoint PenPos() const override { return QPoint(); }
    int PrinterIndex() const override;
    void SetPrinterIndex(int aValue) override;
    int ActualTextHeight() override { return NormalTextHeight(); }
    int ActualTextWidth() override { return NormalTextWidth(); }
    int ComprsTextHeight() override { return NormalTextHeight(); }
    int ComprsTextWidth() override { return NormalTextWidth(); }
    int ExpandTextHeight() override { return NormalTextHeight(); }
    int ExpandTextWidth() override { return NormalTextWidth(); }
    int NormalTextHeight() override;
    int NormalTextWidth() override;
    int FontSize() const override { return FFont.pointSize(); }
    // The normal, compressed and expanded sizes select their typography token; other sizes nothing.
    void SetFontSize(int aValue) override;
    TFontStyles FontStyle() const override { return {}; }
    // Underline gives "_SUBRAYON", anything else "_SUBRAYOFF".
    void SetFontStyle(TFontStyles aValue) override;
    QString FontName() const override { return QString(); }
    void SetFontName(const QString&) override {}
    void SetPaperSize(int) override {}
    int PixelsPerInch() override;
    void Preview(bool) override {}
    void NextPage() override {}
    void PrevPage() override {}
    void LastPage() override {}
    void FirstPage() override {}
    void BeginDoc() override;
    void NewPage() override;
    void EndDoc() override;
    void Abort() override;
    void SetFont(const QFont&) override {}
    QFont GetFont() const override { return FFont; }
    double GetPageHeight() override;
    int GetPageLines() override;
    void NewLine(bool LineFeed) override;
    void Print_In_Canvas(int Col, int YPos, const QString& Cadena) override;
    void Print_Image_In_Canvas(const QString&, const TRect&) override {}
    void Print_Image_In_Canvas(const TBitmap&, const TRect&) override {}
    void Print_Link_In_Canvas(const QString&, const QString&, const TRect&) override {}
    void Print_Scaled_Image_In_Canvas(const QString&, const TRect&) override {}
    void Execute() override;

    // Own operations ----------------------------------------------------------------------------------------------
    const QString& PRTFile() const { return FPRTFile; }
    // A non-empty name loads that driver file ("No existe el controlador de impresora |<file>|" when it cannot).
    virtual void SetPRTFile(const QString& aValue);
    virtual void CalcularMetricasTexto(int FontSize, QSize& Medida);

    QString RecValue() const { return FTxtFile.value(FRecPos); }
    void SetRecValue(const QString& aValue);
    QStringList& TxtFile() { return FTxtFile; }
    const QString& FileName() const { return FFileName; }
    void SetFileName(const QString& aValue) { FFileName = aValue; }
    const TCodigosImpresora& Codigos() const { return FCodigos; }

    void MoveFirst() { FRecPos = 0; }
    void MovePrevious();
    void MoveNext();
    void MoveLast() { FRecPos = std::max(0, int(FTxtFile.size()) - 1); }
    void LoadFromFile(const QString& aFileName);
    // Saves only when a name is given.
    void SaveToFile(const QString& aFileName);
    // Appends the token's code to the current line, every time.
    void SetTypography(const QString& aFormat);
    QString Format(const QString& aTxt) const { return FormatoTexto(aTxt); }
    // The selected printer's driver file (from TextPrinters) and port.
    void Initialize();

private:
    QPaintDevice* MetricsDevice();

    TCodigosImpresora FCodigos;
    QString FFileName;
    QStringList FTxtFile;
    int FRecPos = 0;
    QString FPRTFile;
    QString FImpresora;  // the printer Initialize found, and its port
    QString FPuerto;
    QFont FFont;
    std::unique_ptr<QBuffer> FMetricsBuffer;
    std::unique_ptr<QPdfWriter> FMetricsWriter;
};
