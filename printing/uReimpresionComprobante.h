#pragma once
// The print-image renderer: prints a document again from the print image the suite stored for it. The image is read
// line by line (its layout rules are fixed, see LeerAtributoImagen); print-time variables take their values from a
// replacement list; every field is drawn at its column and typography on a page destination (printer or PDF), or,
// when the chosen printer is one of the installation's text printers, written with the printer's control codes
// through a text-printer destination. Barcode fields become PDF417 (the document's electronic stamp), Interleaved 2
// of 5 or Code 128 symbols.
//
// TCustom_ReimpresionComprobante walks the image; TCustom_GraphicRC adds typography, columns and sizes; TRC_Preview
// draws on the destinations.

#include "printing/uPrntDestPreview.h"

#include "platform/rtl/Exceptions.h"

#include <QPoint>
#include <QStringList>
#include <functional>
#include <memory>

class TPrntDestGraphic;
class TPrntDestTextPrinter;

OVLN_DECLARE_EXCEPTION(EImagenImpresion, Exception)

enum TTipoCodBarra { cbPDF417, cb2OF5IL, cbCODE128, cbNone };

// The largest print image accepted, in characters; a document image is a few dozen kilobytes.
inline constexpr qsizetype MaxCaracteresImagen = 8 * 1024 * 1024;

// ---- Reading the image ------------------------------------------------------------------------------------------

// The value of attribute aNombre of an image line: after the first "NAME=", up to the first blank or ">" (the rest
// of the line when there is neither), without its first and last character (the quotes) when aConComillas is set.
// Empty when the line does not hold the attribute.
QString LeerAtributoImagen(const QString& aLinea, const QString& aNombre, bool aConComillas = true);
// The value of a CAMPO line: the text between the first ">" and "</CAMPO", with "&lt;" and "&gt;" decoded.
QString ValorCampoImagen(const QString& aLinea);
// "PDF417", "2OF5IL" and "CODE128" exactly; anything else is plain text.
TTipoCodBarra TipoCodBarraDe(const QString& aCBar);
// COMP upper-cased: "EXP" expanded, "COM" compressed, anything else normal.
TTipoCompresion CompresionDe(const QString& aComp);
// Whether a field named so prints an image file: "@QR", "@X" alone or "@X" followed by a digit.
bool EsNombreImagen(const QString& aNombre);
// The module key of a document kind: "FAC" 50, "CRE" 52, "DEB" 53; other text trimmed when all digits, else "".
QString ModuloJwParaImpreDe(const QString& aValor);

// ---- Code 128 ---------------------------------------------------------------------------------------------------

// The Code 128 symbol of a value as a picture: every module aModulo pixels wide, the bars aModulo x trunc(AltoBarra x
// aFactor) high, the picture exactly as wide as the symbol (no fixed canvas cuts long values). Empty when the value
// cannot be encoded or the height is 0.
TBitmap BitmapCode128(const QString& aValor, int aModulo, int aAltoBarra, double aFactor);

// ---- Messages ---------------------------------------------------------------------------------------------------

// Where the renderer's messages to the user go: the program sets it to its message service (which logs them and
// shows a box only in interactive runs). Without it the message is only logged.
using TAvisoImpresion = std::function<void(const QString& aTexto, const QString& aTitulo)>;
void SetAvisoImpresion(TAvisoImpresion aAviso);
void AvisoImpresion(const QString& aTexto, const QString& aTitulo);

// ---- Renderer ---------------------------------------------------------------------------------------------------

struct TRC_Campo {
    QString Nombre;
    int Posicion = 1;
    TTipoCompresion Compresion = tcNormal;
    bool Negrita = false;
    bool Subrayado = false;
    QString CodBarras;
    int AltoBarra = 0;
    bool EsImagen = false;
    bool EsLink = false;
    QString Valor;
    QString URL;
    TTipoCodBarra TipoCodBarra = cbNone;
    int LargoVariable = 0;
};

class TCustom_ReimpresionComprobante {
public:
    TCustom_ReimpresionComprobante();
    virtual ~TCustom_ReimpresionComprobante();
    TCustom_ReimpresionComprobante(const TCustom_ReimpresionComprobante&) = delete;
    TCustom_ReimpresionComprobante& operator=(const TCustom_ReimpresionComprobante&) = delete;

    // Prints the image aXML with the replacements aReemplazos (lines "name=value"). True when the whole image was
    // printed; False after a logged failure: an exception on the way, an image over MaxCaracteresImagen, or a stamp
    // (PDF417) that could not be drawn (then the document is abandoned on the destination: a document without its
    // readable stamp is not printed). A failure of the printer itself (EPrintError: no printer, the job
    // refused) is not logged here: the caller reports it once, naming the document, from UltimaFalla.
    bool Imprimir(const QString& aXML, const QString& aReemplazos);
    // Why the last Imprimir answered False (its failure's message); empty after one that printed.
    const QString& UltimaFalla() const { return FUltimaFalla; }

    // Properties ------------------------------------------------------------------------------------------------
    const QString& ImageFileName() const { return FImageFileName; }
    void SetImageFileName(const QString& aValue) { FImageFileName = aValue; }
    bool EsimpresoraModoTexto() const { return FEsimpresoraModoTexto; }
    void SetEsimpresoraModoTexto(bool aValue) { FEsimpresoraModoTexto = aValue; }
    bool UtilizaVariableImagen() const { return FUtilizaVariableImagen; }
    void SetUtilizaVariableImagen(bool aValue) { FUtilizaVariableImagen = aValue; }
    bool FontSizeConst() const { return FFontSizeConst; }
    void SetFontSizeConst(bool aValue) { FFontSizeConst = aValue; }
    bool ForcedFontSize() const { return FForcedFontSize; }
    void SetForcedFontSize(bool aValue) { FForcedFontSize = aValue; }
    // The symbology of the field being printed.
    QString BarCodeType() const { return FRC_Campo.CodBarras; }
    const TRC_Campo& Campo() const { return FRC_Campo; }
    int CantidadPaginas() const { return FCantidadPaginas; }

    // Operations, in their fixed order --------------------------------------------------------------------------
    virtual QPoint ActualPos() const = 0;
    virtual void SetActualPos(QPoint aValue) = 0;
    virtual void BeginDoc() = 0;
    virtual void EndDoc() = 0;
    virtual void NuevaPagina() = 0;
    virtual void MoverA(int X, int Y) = 0;
    virtual void InicioLinea() = 0;
    virtual void AltoLinea() = 0;
    virtual void ImprimirCampo() = 0;
    virtual void ImprimirCampoImagen() = 0;
    virtual void ImprimirCampoEnlace() = 0;
    virtual void ImprimirImagenFondo() = 0;
    virtual void NuevaLinea() = 0;
    virtual void AplicarFormatoCampo() = 0;

protected:
    // Clears the replacement list and loads it again from the replacement text, sorted (every copy sees it whole).
    void SetearReemplazos();
    void ProcesarLinea(const QString& aLinea);
    // Loads the field of a CAMPO line. Besides the image format's reserved names, "@TL" marks a legend of the stamp
    // (printed only when the replacement list gives "@TQ" a stamp) and "@TS" the notice of a missing stamp (printed
    // only when it does not), so that a document without a stamp never shows a stamp's texts.
    void CargarCampo(const QString& aLinea);
    // Whether the replacement list holds a non-blank "@TQ".
    bool TieneTimbre() const;
    // Called when a document fails half-way, before the failure is logged.
    virtual void Abandonar() {}
    // The image text as Imprimir received it (for sizing the page).
    const QString& ImagenOriginal() const { return FImagenOriginal; }

    bool FConComillas = true;
    bool FEsimpresoraModoTexto = false;
    bool FUtilizaVariableImagen = true;
    int FCantidadPaginas = 0;
    QString FImageFileName;
    TRC_Campo FRC_Campo;
    bool FFontSizeConst = false;
    bool FForcedFontSize = false;
    QStringList FXML;
    int FXML_Pos = 0;
    QStringList FReemp;
    QString FReemplazos;
    int FNumeroHoja = 1;

private:
    QString FImagenOriginal;
    QString FUltimaFalla;
};

class TCustom_GraphicRC : public TCustom_ReimpresionComprobante {
public:
    QPoint ActualPos() const override { return FActualPos; }
    void SetActualPos(QPoint aValue) override { FActualPos = aValue; }
    void MoverA(int X, int Y) override { SetActualPos(QPoint(X, Y)); }
    void AltoLinea() override;
    void NuevaLinea() override;

    // The font size of the current field: the JWIMPRE.INI size when used and not 0, else 24/7/12 with
    // FontSizeConst, else the document's default size of its width.
    virtual int TamanioFuente();
    // The x of the current field: its column relative to the column after the previous field, in the width of the
    // current field's characters.
    virtual int PosicionX();
    // The three sizes of JWIMPRE.INI: sections ModuloJW + ModuloJwParaImpre, ModuloJW + "_Global", "Global", the
    // first that holds the key; 0 when none does or the file cannot be read (logged).
    virtual void Cargar_FontSize_JWIMPRE();
    virtual int AltoTexto() = 0;
    virtual int ComprsTextHeight() = 0;
    virtual int NormalTextHeight() = 0;
    virtual int ExpandTextHeight() = 0;
    virtual int ComprsTextWidth() = 0;
    virtual int NormalTextWidth() = 0;
    virtual int ExpandTextWidth() = 0;
    virtual int ActualTextHeight() = 0;
    virtual int ActualTextWidth() = 0;

    int INI_SizeNormal = 0;
    int INI_SizeExpandido = 0;
    int INI_SizeComprimido = 0;
    int OffsetInterline = 0;
    int OffsetFontWidth = 0;
    bool UtilizaJwImpre = false;
    QString ModuloJW;

    const QString& ModuloJwParaImpre() const { return FModuloJwParaImpre; }
    void SetModuloJwParaImpre(const QString& aValue) { FModuloJwParaImpre = ModuloJwParaImpreDe(aValue); }
    int ActualMaxLineSize() const { return FActualMaxLineSize; }

protected:
    QPoint FActualPos;
    int FActualMaxLineSize = 0;
    int FOldPosX_InChars = 0;
    int FOldCharWidth = 0;
    QString FModuloJwParaImpre;
    // Default sizes of the document (compressed, normal, expanded), set when it starts.
    int FDefComprimido = 7;
    int FDefNormal = 12;
    int FDefExpandido = 24;
};

class TRC_Preview : public TCustom_GraphicRC {
public:
    TRC_Preview();
    ~TRC_Preview() override;

    // The page destination (not owned): a TPrntDestPrnt for paper, a TPrntDestPDFAPI for a PDF.
    TPrntDestGraphic* PrntDestPrvJw() const { return FPrntDestPrvJw; }
    void SetPrntDestPrvJw(TPrntDestGraphic* aValue);
    // Lines "printer name=driver file" of the installation's text printers.
    QStringList& TextPrinters() { return FTextPrinters; }
    bool CalculatePageHeight = false;
    int OffsetTopMargin = 0;
    int OffsetLeftMargin = 0;
    // "Courier New" while empty; a name forces it on the destination.
    QString FontName() const { return FFontName.isEmpty() ? QStringLiteral("Courier New") : FFontName; }
    void SetFontName(const QString& aValue);
    int PrinterIndex() const;
    void SetPrinterIndex(int aValue);
    bool ModoGrafico() const { return FModoGrafico; }
    // The text-printer destination of a document printed in text mode (nullptr otherwise).
    TPrntDestTextPrinter* PrntDestFile() const { return FPrntDestFile.get(); }

    QPoint ActualPos() const override;
    void SetActualPos(QPoint aValue) override;
    void BeginDoc() override;
    void EndDoc() override;
    void NuevaPagina() override;
    void InicioLinea() override {}
    void ImprimirCampo() override;
    void ImprimirCampoImagen() override;
    void ImprimirCampoEnlace() override;
    void ImprimirImagenFondo() override;
    void NuevaLinea() override;
    void AplicarFormatoCampo() override;
    int AltoTexto() override;
    int ComprsTextHeight() override;
    int NormalTextHeight() override;
    int ExpandTextHeight() override;
    int ComprsTextWidth() override;
    int NormalTextWidth() override;
    int ExpandTextWidth() override;
    int ActualTextHeight() override;
    int ActualTextWidth() override;

protected:
    void Abandonar() override;

private:
    TPrntDestGraphic& Destino() const;
    bool EsImpresora() const;
    void DimensionarPagina();
    void ImprimirPDF417(int X, int Y);
    int ImprimirITF(int X, int Y);
    int ImprimirCode128(int X, int Y);

    int FPrinterIndex_Backup = -1;
    int FOriginalOffsetTopMargin = 0;
    TPrntDestGraphic* FPrntDestPrvJw = nullptr;
    QStringList FTextPrinters;
    std::unique_ptr<TPrntDestTextPrinter> FPrntDestFile;
    bool FModoGrafico = true;
    QString FFontName;
    unsigned FPageHeight = 0;
    unsigned FPageWidth = 0;
    int FColumnaTexto = 0;  // text mode: characters on paper in the current line (control codes take none)
};
