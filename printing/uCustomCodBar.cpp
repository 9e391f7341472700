/*
 * Turns text into the bars of Code 128, Interleaved 2 of 5 or PDF417 symbols and scales them to
 * the size a document needs. The free functions work out symbol values and bar positions;
 * TSimboloCodBar::Generar gathers them as rectangles measured in modules, leaving PDF417 to zint,
 * and Bitmap scales those rectangles. The TCustomCodBar classes set the symbol's options, generate
 * it and only then read its size, so FBarCode must be assigned before Set_Rules_Values.
 * TCodBar_2OF5IL takes a shorter way and paints straight on a QPainter.
 */
#include "printing/uCustomCodBar.h"

#include "printing/uJwImpre.h"
#include "printing/uPrinter.h"

#include "foundation/uQxWriteToLog.h"
#include "platform/rtl/Codecs.h"

#include <QFontMetrics>
#include <QPainter>

#include <zint.h>

#include <cmath>

namespace {

// Element widths of the 107 Code 128 symbol values.
const char* const Code128Patrones[] = {
    "212222", "222122", "222221", "121223", "121322", "131222", "122213", "122312",  "132212", "221213", "221312",
    "231212", "112232", "122132", "122231", "113222", "123122", "123221", "223211",  "221132", "221231", "213212",
    "223112", "312131", "311222", "321122", "321221", "312212", "322112", "322211",  "212123", "212321", "232121",
    "111323", "131123", "131321", "112313", "132113", "132311", "211313", "231113",  "231311", "112133", "112331",
    "132131", "113123", "113321", "133121", "313121", "211331", "231131", "213113",  "213311", "213131", "311123",
    "311321", "331121", "312113", "312311", "332111", "314111", "221411", "431111",  "111224", "111422", "121124",
    "121421", "141122", "141221", "112214", "112412", "122114", "122411", "142112",  "142211", "241211", "221114",
    "413111", "241112", "134111", "111242", "121142", "121241", "114212", "124112",  "124211", "411212", "421112",
    "421211", "212141", "214121", "412121", "111143", "111341", "131141", "114113",  "114311", "411113", "411311",
    "113141", "114131", "311141", "411131", "211412", "211214", "211232", "2331112",
};

// C128Stop is also the last index of the pattern table, which Code128Patron relies on for its
// range check.
constexpr int C128CodeC = 99, C128CodeB = 100, C128Fnc1 = 102, C128StartB = 104, C128StartC = 105, C128Stop = 106;

// Element widths of the digits in Interleaved 2 of 5 (1 narrow, 3 wide).
const char* const Patrones2OF5[] = {"11331", "31113", "13113", "33111", "11313",
                                    "31311", "13311", "11133", "31131", "13131"};

// ASCII digits only. QChar::isDigit would admit digits of other scripts, and subtracting '0' from
// those would index outside the pattern tables.
bool EsDigito(QChar c) { return c >= u'0' && c <= u'9'; }

// Length of the run of digits starting at i; 0 at the end of the text.
int DigitosDesde(const QString& s, int i)
{
    int n = 0;
    while (i + n < s.size() && EsDigito(s[i + n]))
        ++n;
    return n;
}

}  // namespace

// ---- Code 128 ---------------------------------------------------------------------------------------------------

QList<int> Code128Simbolos(const QString& aTexto)
{
    // Printable ASCII is accepted, plus character 198, which stands for FNC1. An empty list tells
    // the caller that the text cannot be encoded.
    for (QChar c : aTexto)
        if ((c.unicode() < 32 || c.unicode() > 126) && c.unicode() != 198)
            return {};
    if (aTexto.isEmpty())
        return {};
    QList<int> out;
    const int n = int(aTexto.size());
    // Set C packs two digits into a symbol, so it is worth starting in it from four leading digits
    // on.
    bool setC = DigitosDesde(aTexto, 0) >= 4;
    out << (setC ? C128StartC : C128StartB);
    int i = 0;
    while (i < n) {
        if (setC) {
            // Set C consumes digits in pairs. "12345" gives 12 and 34, then the switch to set B
            // for the 5.
            if (DigitosDesde(aTexto, i) >= 2) {
                out << aTexto.mid(i, 2).toInt();
                i += 2;
                continue;
            }
            // i does not advance: the same position is looked at again in set B. Fewer than two
            // digits start there, so the code cannot switch straight back and loop.
            out << C128CodeB;
            setC = false;
            continue;
        }
        const int run = DigitosDesde(aTexto, i);
        // A switch costs a symbol. Four digits at the end take 3 symbols instead of 4; in the
        // middle the switch back eats the gain, so six are required there (5 symbols instead of
        // 6).
        if ((run >= 4 && (i == 0 || (n - i == 4 && run == 4))) || run >= 6) {
            out << C128CodeC;
            setC = true;
            continue;
        }
        const ushort c = aTexto[i].unicode();
        // Set B values are the character code less 32: "A" (65) is 33.
        out << (c == 198 ? C128Fnc1 : c - 32);
        ++i;
    }
    // The start symbol counts once and each later one by its position. "AB1234" is 104, 33, 34,
    // 99, 12, 34: 104 + 33 + 68 + 297 + 48 + 170 = 720, and 720 % 103 = 102.
    int check = out.first();
    for (int k = 1; k < out.size(); ++k)
        check += out[k] * k;
    out << check % 103 << C128Stop;
    return out;
}

// A value outside 0 to 106 gives an empty pattern instead of reading past the table.
QString Code128Patron(int aValor)
{
    return aValor >= 0 && aValor <= C128Stop ? QString::fromLatin1(Code128Patrones[aValor]) : QString();
}

// ---- Interleaved 2 of 5 -----------------------------------------------------------------------------------------

QString Texto2OF5IL(const QString& aTexto, bool aDigitoVerificador)
{
    QString d = aTexto.trimmed();
    for (QChar c : d)
        if (!EsDigito(c))
            return QString();
    if (aDigitoVerificador) {
        int sum = 0;
        for (int i = 0; i < d.size(); ++i)  // the rightmost digit weighs 3
            sum += (d[d.size() - 1 - i].unicode() - u'0') * (i % 2 == 0 ? 3 : 1);
        // The outer % 10 turns the 10 of a sum ending in 0 into the digit 0.
        d += QChar(u'0' + (10 - sum % 10) % 10);
    }
    // Digits are encoded in pairs, so an odd count needs padding. A leading zero adds nothing to
    // the weighted sum, hence the check digit stays valid.
    if (d.size() % 2 == 1)
        d.prepend(u'0');
    return d;
}

// Returns the dark bars only; the spaces are the gaps between them. n is the width of a narrow
// element. "12" occupies 4n of start, 18n for the pair and 5n of stop, 27n in total.
QList<QRect> Barras2OF5IL(const QString& aDigitos, int X, int Y, int n, int alto)
{
    QList<QRect> bars;
    if (aDigitos.isEmpty() || aDigitos.size() % 2 == 1)
        return bars;
    for (QChar c : aDigitos)
        if (!EsDigito(c))
            return bars;
    bars << QRect(X, Y, n, alto) << QRect(X + 2 * n, Y, n, alto);
    X += 4 * n;
    // The first digit of a pair sets the widths of the five bars and the second those of the
    // spaces after them: "12" begins with a bar of 3n followed by a space of n.
    for (int p = 0; p + 1 < aDigitos.size(); p += 2) {
        const char* b = Patrones2OF5[aDigitos[p].unicode() - u'0'];
        const char* s = Patrones2OF5[aDigitos[p + 1].unicode() - u'0'];
        for (int k = 0; k < 5; ++k) {
            const int w1 = b[k] - '0', w2 = s[k] - '0';
            bars << QRect(X, Y, w1 * n, alto);
            X += (w1 + w2) * n;
        }
    }
    bars << QRect(X, Y, 3 * n, alto) << QRect(X + 4 * n, Y, n, alto);
    return bars;
}

// Has to run before Dibujar. The painter is only pointed to, so it must stay alive as long as
// drawing goes on.
void TCodBar_2OF5IL::Inicializar(int aAnchoBarra, int aAltoBarra, bool aDigitoVerificador, QPainter* aCanvas)
{
    AnchoBarra = aAnchoBarra;
    AltoBarra = aAltoBarra;
    DigitoVerificador = aDigitoVerificador;
    Canvas = aCanvas;
}

void TCodBar_2OF5IL::Dibujar(int X, int Y, const QString& Texto)
{
    if (!Canvas)
        return;
    const QString trimmed = Texto.trimmed();
    // Blanks on both sides are counted, and each moves the symbol right by the width of an "L" in
    // the current font: "  12 " moves it by three.
    const qsizetype blanks = Texto.size() - trimmed.size();
    X += int(blanks) * QFontMetrics(Canvas->font(), Canvas->device()).horizontalAdvance(u'L');
    // Only the brush's colour is used, so a patterned brush still paints solid bars; no brush
    // means black.
    const QBrush brush(Canvas->brush().style() == Qt::NoBrush ? QColor(Qt::black) : Canvas->brush().color());
    for (const QRect& r : Barras2OF5IL(Texto2OF5IL(trimmed, DigitoVerificador), X, Y, AnchoBarra, AltoBarra))
        Canvas->fillRect(r, brush);
}

// ---- Symbols ----------------------------------------------------------------------------------------------------

namespace {

// Ties zint's symbol to a scope, so early returns free it too. Each encoding attempt takes a new
// one and starts without leftovers from the one before. Do not copy it: both copies would delete
// the same symbol.
struct Zint {
    zint_symbol* S = ZBarcode_Create();
    ~Zint() { ZBarcode_Delete(S); }
};

// "3:1" gives 3.0 and "1:2" gives 0.5. On false aRelacion is left as it was; a zero or negative
// part is refused, which also prevents a division by zero.
bool LeerRelacion(const QString& aTexto, double& aRelacion)
{
    const QStringList parts = aTexto.split(u':');
    if (parts.size() != 2)
        return false;
    bool ok1 = false, ok2 = false;
    const double a = parts[0].trimmed().toDouble(&ok1), b = parts[1].trimmed().toDouble(&ok2);
    if (!ok1 || !ok2 || a <= 0 || b <= 0)
        return false;
    aRelacion = a / b;
    return true;
}

}  // namespace

// Earlier results are dropped first, so after a failure the symbol has no bars and size 0, and
// Bitmap gives an empty picture. Any type other than PDF417 and Code 128 is treated as 2 of 5.
bool TSimboloCodBar::Generar(QString& aError)
{
    FBars.clear();
    FWidth = FHeight = FRows = FColumns = 0;
    if (BarCode == CodBarPDF417)
        return GenerarPDF417(aError);
    QString patron;
    if (BarCode == CodBarCode128) {
        for (int v : Code128Simbolos(Text))
            patron += Code128Patron(v);
        if (patron.isEmpty()) {
            aError = QStringLiteral("El texto no se puede codificar en Code 128");
            return false;
        }
    } else {
        // No check digit is added here: Text must already include it if the symbol needs one.
        const QString digits = Texto2OF5IL(Text, false);
        if (digits.isEmpty()) {
            aError = QStringLiteral("El texto no se puede codificar en 2 de 5 intercalado");
            return false;
        }
        // Lineal expects bar and space widths in turn, beginning with a bar. x is where the last
        // bar ended, so a gap before the next one becomes a space: bars at 0 and 2, each 1 wide,
        // give "111".
        int x = 0;
        const QList<QRect> bars = Barras2OF5IL(digits, 0, 0, 1, 1);
        for (const QRect& r : bars) {  // bars to element widths, spaces included
            if (r.left() > x)
                patron += QChar(u'0' + (r.left() - x));
            patron += QChar(u'0' + r.width());
            x = r.left() + r.width();
        }
    }
    Lineal(patron);
    return true;
}

void TSimboloCodBar::Lineal(const QString& aPatron)
{
    // Even positions are bars, odd ones spaces. "212222" with a quiet zone of 10 puts bars at 10,
    // 13 and 17 and ends at 21, making the symbol 31 wide.
    int x = QuietZone;
    for (int i = 0; i < aPatron.size(); ++i) {
        const int w = aPatron[i].unicode() - u'0';
        if (i % 2 == 0)
            FBars << QRectF(x, 0, w, AltoBarras);
        x += w;
    }
    FWidth = x + QuietZone;
    FHeight = AltoBarras;
}

bool TSimboloCodBar::GenerarPDF417(QString& aError)
{
    const QByteArray data = EncodeLatin1(Text);
    if (data.isEmpty()) {
        aError = QStringLiteral("No hay datos para el código PDF417");
        return false;
    }
    // Codes below ZINT_ERROR are warnings, and the symbol is usable. A refused attempt writes
    // aError even when a later one succeeds, so callers should read it only on false.
    const auto encode = [&](Zint& z, int columns) {
        z.S->symbology = BARCODE_PDF417;
        z.S->input_mode = DATA_MODE;
        z.S->option_1 = NivelSeguridad;
        z.S->option_2 = columns;
        z.S->show_hrt = 0;
        const int rc = ZBarcode_Encode(z.S, reinterpret_cast<const unsigned char*>(data.constData()), int(data.size()));
        if (rc >= ZINT_ERROR)
            aError =
                QStringLiteral("El texto no se puede codificar en PDF417 (%1)").arg(QString::fromLatin1(z.S->errtxt));
        return rc < ZINT_ERROR;
    };
    double relacion = 3.0;
    if (!LeerRelacion(RelacionFilaColumna, relacion))
        relacion = 3.0;
    // The column count whose row count comes closest to the ratio of rows to columns.
    int best = 0;
    {
        // With 0 columns zint chooses for itself; this first attempt serves to measure how many
        // codewords the text needs and to reject text that cannot be encoded.
        Zint first;
        if (!encode(first, 0))
            return false;
        // A row takes 17 modules for each data column and 69 for the start, stop and row
        // indicators, so a width of 171 means 6 columns.
        const double codewords = double(first.S->rows) * ((first.S->width - 69) / 17);
        // From rows * columns = codewords and rows / columns = ratio follows columns =
        // sqrt(codewords / ratio). 120 codewords at 3:1 give sqrt(40) = 6.3, so 6. The format
        // allows 1 to 30.
        const int guess = std::clamp(int(std::lround(std::sqrt(codewords / relacion))), 1, 30);
        double bestDiff = 0;
        // Rows come in whole numbers, so the neighbours are tried too. With 24, 20 and 18 rows for
        // 5, 6 and 7 columns the ratios are 4.8, 3.3 and 2.6, and 6 is nearest to 3.
        for (int c = std::max(1, guess - 1); c <= std::min(30, guess + 1); ++c) {
            Zint z;
            // A count zint refuses is passed over; the others may still work.
            if (!encode(z, c))
                continue;
            const double diff = std::abs(double(z.S->rows) / c - relacion);
            if (best == 0 || diff < bestDiff) {
                best = c;
                bestDiff = diff;
            }
        }
        // None of the candidates worked: take the count of the first attempt, which is known to
        // encode.
        if (best == 0)
            best = (first.S->width - 69) / 17;
    }
    Zint z;
    if (!encode(z, best))
        return false;
    // The width is checked here because the next step divides by it.
    if (ZBarcode_Buffer_Vector(z.S, 0) >= ZINT_ERROR || !z.S->vector || z.S->vector->width <= 0) {
        aError = QStringLiteral("No se pudo dibujar el código PDF417 (%1)").arg(QString::fromLatin1(z.S->errtxt));
        return false;
    }
    // zint's drawing has its own scale. This factor brings it back to modules: 171 modules drawn
    // 342 wide give 0.5.
    const double k = z.S->width / double(z.S->vector->width);
    // The rectangles belong to z and are freed with it, so they are copied into FBars.
    for (const zint_vector_rect* r = z.S->vector->rectangles; r; r = r->next)
        FBars << QRectF(r->x * k, r->y * k, r->width * k, r->height * k);
    FWidth = z.S->width;
    FHeight = int(std::lround(z.S->vector->height * k));
    FRows = z.S->rows;
    FColumns = (z.S->width - 69) / 17;
    return true;
}

// Scales each axis on its own: 100 modules asked at 300 wide triple each bar's x and width,
// whatever the height does. A symbol that was not generated yields the requested size without
// bars.
TBitmap TSimboloCodBar::Bitmap(int aWidth, int aHeight) const
{
    TBitmap bmp;
    bmp.Width = aWidth;
    bmp.Height = aHeight;
    if (FWidth <= 0 || FHeight <= 0)
        return bmp;
    const double sx = double(aWidth) / FWidth, sy = double(aHeight) / FHeight;
    for (const QRectF& r : FBars)
        bmp.Bars << QRectF(r.x() * sx, r.y() * sy, r.width() * sx, r.height() * sy);
    return bmp;
}

// ---- Symbology rules --------------------------------------------------------------------------------------------

TCustomCodBar::TCustomCodBar(int aType, int aMax, int aMin) : FMaxHeight(aMax), FMinHeight(aMin), FBarCodeType(aType) {}

TCustomCodBar::~TCustomCodBar() = default;

// Turns the symbol's true/false result into an exception carrying its message, so the code after a
// call may rely on a valid symbol.
void TCustomCodBar::Generar()
{
    if (!FBarCode)
        throw Exception(QStringLiteral("No se asignó el código de barras"));
    QString error;
    if (!FBarCode->Generar(error))
        throw Exception(error);
}

// The larger limit goes first: 102 as maximum height and 76 as minimum.
TCustomCodBar_PDF417::TCustomCodBar_PDF417()
    : TCustomCodBar(CodBarPDF417, int(std::lround(2.54 * 4 * 10)), int(std::lround(2.54 * 3 * 10)))
{}

// The symbol's height is that of its last generation; the stored field answers only while no
// symbol is assigned.
int TCustomCodBar_PDF417::BarCodeHeight()
{
    if (!FBarCode)
        return FBarCodeHeight;
    return FBarCode->Height();
}

int TCustomCodBar_PDF417::BarCodeWidth()
{
    if (!FBarCode)
        return FBarCodeWidth;
    return FBarCode->Width();
}

// Not used for PDF417: Set_Rules_Values gives the symbol a fixed 300.
int TCustomCodBar_PDF417::Get_CurrentDPI()
{
    throw Exception(QStringLiteral("TCustomCodBar_PDF417.Get_CurrentDPI not implemented method"));
}

// Answers a correction, not a size: 0 while the height lies within the limits. A height of 60 is
// 16 short of 76 and gives 7; one of 120 is 18 over 102 and gives -8.
TRect TCustomCodBar_PDF417::ResizeBitMap()
{
    const int h = BarCodeHeight();
    const int m = std::clamp(h, FMinHeight, FMaxHeight);
    return TRect{0, 0, 0, RoundHalfEven((m - h) * 0.44)};
}

QString TCustomCodBar_PDF417::GetRatioRowCol()
{
    ManagedLog().Write(ltStart, QStringLiteral("TCustomCodBar_PDF417.GetRatioRowCol"));
    QString ratio = QStringLiteral("3:1");
    // The printer settings file is optional: without it the stamp takes the default ratio, and that is no failure.
    if (!JwImpreExiste()) {
        ManagedLog().Write(ltDown, QStringLiteral("TCustomCodBar_PDF417.GetRatioRowCol"));
        return ratio;
    }
    try {
        ManagedLog().Write(ltAudit,
                           QStringLiteral("TCustomCodBar_PDF417.GetRatioRowCol fileNameJWImpre: ") + JwImpreFileName());
        // The text is returned as read. A value that is not two positive numbers is caught later
        // by LeerRelacion, and the symbol then uses 3.0.
        ratio = LeerJwImpre(QStringLiteral("TIMBRE"), QStringLiteral("RelacionColumnaFila"), ratio);
    } catch (const Exception& e) {
        ManagedLog().Write(ltError, QStringLiteral("TCustomCodBar_PDF417.GetRatioRowCol Message: ") + e.Message());
        ratio = QStringLiteral("3:1");
    }
    ManagedLog().Write(ltDown, QStringLiteral("TCustomCodBar_PDF417.GetRatioRowCol"));
    return ratio;
}

void TCustomCodBar_PDF417::Set_Rules_Values(TBitmap& currBitMap, TRect& bmRectStretch)
{
    if (!FBarCode)
        throw Exception(QStringLiteral("No se asignó el código de barras"));
    // The options must be in place before Generar, which reads them, and the sizes are taken after
    // it. Since the bitmap gets the symbol's own width and height, one unit is one module here.
    FBarCode->Dpi = 300;
    FBarCode->RelacionFilaColumna = GetRatioRowCol();
    FBarCode->NivelSeguridad = 5;
    FBarCode->QuietZone = 0;
    Generar();
    FXSize = BarCodeWidth();
    FYSize = BarCodeHeight();
    currBitMap = FBarCode->Bitmap(FXSize, FYSize);
    bmRectStretch = ResizeBitMap();
}

TCustomCodBar_CodeLineal::TCustomCodBar_CodeLineal() : TCustomCodBar_CodeLineal(CodBar2OF5IL) {}

// Both limits are the same value, so with FCustomSize on the clamp in BarCodeHeight yields one
// fixed height. It starts switched off.
TCustomCodBar_CodeLineal::TCustomCodBar_CodeLineal(int aType)
    : TCustomCodBar(aType, int(std::lround(2.54 * 2.5 * 10)), int(std::lround(2.54 * 2.5 * 10)))
{
    FCustomSize = false;
}

int TCustomCodBar_CodeLineal::BarCodeHeight()
{
    if (!FBarCode)
        return FBarCodeHeight;
    const int h = FBarCode->Height();
    return FCustomSize ? std::clamp(h, FMinHeight, FMaxHeight) : h;
}

// With FCustomSize the width follows the module count and the optimal coefficient; otherwise it is
// the symbol's own, quiet zones included.
int TCustomCodBar_CodeLineal::BarCodeWidth()
{
    if (!FBarCode)
        return FBarCodeWidth;
    return FCustomSize ? RoundHalfEven(Get_Coef_OptimalWidth() * FBarCode->CountModules()) : FBarCode->Width();
}

int TCustomCodBar_CodeLineal::Get_CurrentDPI() { return Printer().Resolution(); }

// Negative corrections, in proportion to the module count across: 100 modules give -66 and -20.
// Without a symbol the first one is 0.
TRect TCustomCodBar_CodeLineal::ResizeBitMap()
{
    const int modules = FBarCode ? FBarCode->CountModules() : 0;
    return TRect{0, 0, -RoundHalfEven(0.66 * modules), -20};
}

void TCustomCodBar_CodeLineal::Set_Rules_Values(TBitmap& currBitMap, TRect& bmRectStretch)
{
    if (!FBarCode)
        throw Exception(QStringLiteral("No se asignó el código de barras"));
    FBarCode->Ratio = QStringLiteral("0.7:2.1:0.7:2.1");
    FBarCode->Dpi = Get_CurrentDPI();
    // Lineal adds this margin on both sides, so the generated width grows by 20 modules.
    FBarCode->QuietZone = 10;
    Generar();
    FXSize = BarCodeWidth();
    FYSize = BarCodeHeight();
    // The sizes may differ from the symbol's when FCustomSize is on; the bars are then stretched
    // to them.
    currBitMap = FBarCode->Bitmap(FXSize, FYSize);
    bmRectStretch = ResizeBitMap();
}

TCustomCodBar_Code128::TCustomCodBar_Code128() : TCustomCodBar_CodeLineal(CodBarCode128) {}

void TCustomCodBar_Code128::Set_Rules_Values(TBitmap& currBitMap, TRect& bmRectStretch)
{
    if (!FBarCode)
        throw Exception(QStringLiteral("No se asignó el código de barras"));
    FBarCode->QuietZone = 0;
    FBarCode->Dpi = Get_CurrentDPI();
    Generar();
    FXSize = BarCodeWidth();
    FYSize = BarCodeHeight();
    // Drawn at the symbol's own size even when FXSize and FYSize hold the custom one, and with an
    // empty rectangle, so no correction applies. The quiet zone is 0: the margin has to come from
    // the layout.
    currBitMap = FBarCode->Bitmap(FBarCode->Width(), FBarCode->Height());
    bmRectStretch = TRect{};
}

// Names are compared exactly, capitals included; any other one, the empty string too, gives the 2
// of 5 rules. A failed construction answers null instead of raising, so the caller must check the
// pointer. The object comes without a symbol, which has to be assigned before use.
std::unique_ptr<TCustomCodBar> TGenCodBar::Return_CodBar(const QString& typeCodBar)
{
    try {
        if (typeCodBar == QLatin1String("PDF417"))
            return std::make_unique<TCustomCodBar_PDF417>();
        if (typeCodBar == QLatin1String("CODE128"))
            return std::make_unique<TCustomCodBar_Code128>();
        return std::make_unique<TCustomCodBar_CodeLineal>();
    } catch (...) {
        return nullptr;
    }
}
