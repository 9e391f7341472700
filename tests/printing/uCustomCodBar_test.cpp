#include "printing/uCustomCodBar.h"

#include "ImpresionPrueba.h"

#include "platform/rtl/Codecs.h"

#include <QImage>
#include <QPainter>

using namespace impresion;

namespace {

class CustomCodBarTest : public ImpresionTest {
protected:
    // Decodes a symbol drawn alone on a white picture (module aModulo pixels, a quiet zone around it).
    QByteArray Leer(const TSimboloCodBar& s, int aModulo, const QString& aFormat)
    {
        const int q = 10 * aModulo;
        QImage img(s.Width() * aModulo + 2 * q, s.Height() * aModulo + 2 * q, QImage::Format_RGB32);
        img.fill(Qt::white);
        QPainter p(&img);
        s.Bitmap(s.Width() * aModulo, s.Height() * aModulo)
            .Draw(p, QRectF(q, q, s.Width() * aModulo, s.Height() * aModulo));
        p.end();
        const QString file = Tmp(aFormat + QStringLiteral(".png"));
        img.save(file);
        return Ejecutar(QStringLiteral("ZXingReader"),
                        {QStringLiteral("-format"), aFormat, QStringLiteral("-bytes"), file});
    }
};

}  // namespace

// The stamp's Latin-1 bytes pass unchanged, in rows and columns near the configured ratio.
TEST_F(CustomCodBarTest, Pdf417KeepsTheStampBytes)
{
    WriteJwImpre({QStringLiteral("[Timbre]"), QStringLiteral("relacioncolumnafila=4:1")});
    TSimboloCodBar s;
    s.BarCode = CodBarPDF417;
    s.Text = TimbrePrueba();
    TCustomCodBar_PDF417 reglas;
    reglas.SetBarCode(&s);
    reglas.SetCustomSize(true);
    TBitmap bmp;
    TRect stretch{9, 9, 9, 9};
    reglas.Set_Rules_Values(bmp, stretch);
    EXPECT_EQ(s.RelacionFilaColumna, QStringLiteral("4:1"));
    EXPECT_EQ(s.NivelSeguridad, 5);
    EXPECT_EQ(std::pair(bmp.Width, bmp.Height), std::pair(s.Width(), s.Height()));
    EXPECT_EQ(s.Width(), 17 * s.Columns() + 69);
    EXPECT_NEAR(double(s.Rows()) / s.Columns(), 4.0, 1.5);
    EXPECT_EQ(stretch.Bottom, reglas.ResizeBitMap().Bottom);
    EXPECT_EQ(Leer(s, 3, QStringLiteral("PDF417")), EncodeLatin1(TimbrePrueba()));
    EXPECT_TRUE(EncodeLatin1(TimbrePrueba()).contains("\xF1"));
    EXPECT_TRUE(EncodeLatin1(TimbrePrueba()).contains("\xD1"));

    // Too much for any PDF417 symbol: a clear error, nothing drawn.
    s.Text = QString(3000, u'\xF1');
    try {
        reglas.Set_Rules_Values(bmp, stretch);
        ADD_FAILURE();
    } catch (const Exception& e) {
        EXPECT_TRUE(e.Message().startsWith(QStringLiteral("El texto no se puede codificar en PDF417 (")))
            << e.Message().toStdString();
    }
    EXPECT_TRUE(s.Bars().isEmpty());
}

TEST_F(CustomCodBarTest, RatioFromTheSettingsFile)
{
    TCustomCodBar_PDF417 reglas;
    // The file is optional: without it the default, and no failure in the log.
    EXPECT_EQ(reglas.GetRatioRowCol(), QStringLiteral("3:1"));
    EXPECT_TRUE(LogLines(QStringLiteral("#FALLA"), QStringLiteral("GetRatioRowCol")).isEmpty());
    WriteJwImpre({QStringLiteral("[SECCION]"), QStringLiteral("InicializarImpresoraModoTexto=S")});
    EXPECT_EQ(reglas.GetRatioRowCol(), QStringLiteral("3:1"));  // file without the key
    const QStringList audit =
        LogLines(QStringLiteral("T_AUDI"), QStringLiteral("TCustomCodBar_PDF417.GetRatioRowCol fileNameJWImpre: "));
    ASSERT_EQ(audit.size(), 1);
    EXPECT_TRUE(audit[0].endsWith(QStringLiteral("/Zelvo/0001/Kolvy/JWIMPRE.INI"))) << audit[0].toStdString();
    WriteJwImpre({QStringLiteral("[TIMBRE]"), QStringLiteral("RelacionColumnaFila=2:1")});
    EXPECT_EQ(reglas.GetRatioRowCol(), QStringLiteral("2:1"));
    EXPECT_TRUE(LogLines(QStringLiteral("#FALLA"), QStringLiteral("GetRatioRowCol")).isEmpty());
}

TEST(CustomCodBar, ResizeAndFactory)
{
    const struct {
        int Alto, Esperado;
    } cases[] = {{90, 0}, {60, 7}, {120, -8}, {76, 0}, {102, 0}};
    for (const auto& c : cases) {
        TCustomCodBar_PDF417 r;
        r.SetBarCodeHeight(c.Alto);
        const TRect rect = r.ResizeBitMap();
        EXPECT_EQ(std::tuple(rect.Left, rect.Top, rect.Right, rect.Bottom), std::tuple(0, 0, 0, c.Esperado)) << c.Alto;
    }
    const struct {
        const char* Tipo;
        int Simbologia;
        double Coef;
    } tipos[] = {{"PDF417", 55, 2.53}, {"pdf417", 3, 1.5}, {"CODE128", 20, 1.0}, {"2OF5IL", 3, 1.5}, {"", 3, 1.5}};
    TGenCodBar gen;
    for (const auto& t : tipos) {
        const std::unique_ptr<TCustomCodBar> b = gen.Return_CodBar(QString::fromLatin1(t.Tipo));
        ASSERT_TRUE(b) << t.Tipo;
        EXPECT_EQ(b->BarCodeType(), t.Simbologia) << t.Tipo;
        EXPECT_EQ(b->Get_Coef_OptimalWidth(), t.Coef) << t.Tipo;
    }
    TCustomCodBar_PDF417 pdf;
    EXPECT_EQ(std::pair(pdf.BarCodeMaxHeight(), pdf.BarCodeMinHeight()), std::pair(102, 76));
    try {
        pdf.Get_CurrentDPI();
        ADD_FAILURE();
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("TCustomCodBar_PDF417.Get_CurrentDPI not implemented method"));
    }
    EXPECT_EQ(TCustomCodBar_Code128().BarCodeMaxHeight(), 64);
}

// "12345" is drawn as 012345: start, three pairs, stop, 63 narrow units; the check digit, when asked, weighs from the
// right as the standard does.
TEST_F(CustomCodBarTest, InterleavedTwoOfFive)
{
    EXPECT_EQ(Texto2OF5IL(QStringLiteral(" 12345 "), false), QStringLiteral("012345"));
    EXPECT_EQ(Texto2OF5IL(QStringLiteral("1234"), true), QStringLiteral("012348"));
    EXPECT_EQ(Texto2OF5IL(QStringLiteral("123"), true), QStringLiteral("1236"));
    EXPECT_EQ(Texto2OF5IL(QStringLiteral("12A4"), false), QString());
    EXPECT_TRUE(Barras2OF5IL(QStringLiteral("12A4"), 0, 0, 1, 1).isEmpty());
    const int n = 2;
    const QList<QRect> bars = Barras2OF5IL(QStringLiteral("012345"), 100, 5, n, 40);
    ASSERT_EQ(bars.size(), 2 + 15 + 2);
    EXPECT_EQ(bars.first(), QRect(100, 5, n, 40));
    EXPECT_EQ(bars[1], QRect(100 + 2 * n, 5, n, 40));
    EXPECT_EQ(bars[2], QRect(100 + 4 * n, 5, n, 40));  // "0" starts narrow
    EXPECT_EQ(bars.last().left() + bars.last().width() - 100, 63 * n);
    EXPECT_EQ(bars[bars.size() - 2].width(), 3 * n);  // stop: wide bar, narrow space, narrow bar

    QImage img(300, 100, QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    p.setBrush(Qt::black);
    TCodBar_2OF5IL itf;
    itf.Inicializar(2, 60, false, &p);
    itf.Dibujar(30, 20, QStringLiteral("12345"));
    p.end();
    img.save(Tmp(QStringLiteral("itf.png")));
    EXPECT_EQ(Ejecutar(QStringLiteral("ZXingReader"), {QStringLiteral("-format"), QStringLiteral("ITF"),
                                                       QStringLiteral("-bytes"), Tmp(QStringLiteral("itf.png"))}),
              QByteArray("012345"));
}

TEST_F(CustomCodBarTest, Code128Encoding)
{
    const struct {
        const char* Texto;
        QList<int> Valores;  // without check and stop
    } cases[] = {
        {"123456", {105, 12, 34, 56}},                     // starts in C with 4 digits or more
        {"AB12", {104, 33, 34, 17, 18}},                   // a short run stays in B
        {"A1234", {104, 33, 99, 12, 34}},                  // exactly the last 4 characters: C
        {"A12345B", {104, 33, 17, 18, 19, 20, 21, 34}},    // 5 digits inside: B
        {"A123456B", {104, 33, 99, 12, 34, 56, 100, 34}},  // 6 digits inside: C, then back to B
        {"12345", {105, 12, 34, 100, 21}},                 // an odd digit left: back to B
        {"A\xC6"
         "B",
         {104, 33, 102, 34}},  // 198 is FNC1
    };
    for (const auto& c : cases) {
        const QList<int> v = Code128Simbolos(DecodeLatin1(c.Texto));
        ASSERT_EQ(v.size(), c.Valores.size() + 2) << c.Texto;
        EXPECT_EQ(v.mid(0, c.Valores.size()), c.Valores) << c.Texto;
        int check = v.first();
        for (int i = 1; i < c.Valores.size(); ++i)
            check += v[i] * i;
        EXPECT_EQ(v[v.size() - 2], check % 103) << c.Texto;
        EXPECT_EQ(v.last(), 106);
    }
    EXPECT_TRUE(Code128Simbolos(QStringLiteral("AÑO")).isEmpty());  // outside 32..126
    EXPECT_TRUE(Code128Simbolos(QString()).isEmpty());
    EXPECT_EQ(Code128Patron(106), QStringLiteral("2331112"));

    TSimboloCodBar s;
    s.BarCode = CodBarCode128;
    s.Text = QStringLiteral("A123456B");
    TCustomCodBar_Code128 reglas;
    reglas.SetBarCode(&s);
    TBitmap bmp;
    TRect stretch{1, 1, 1, 1};
    reglas.Set_Rules_Values(bmp, stretch);
    EXPECT_EQ(std::tuple(stretch.Left, stretch.Top, stretch.Right, stretch.Bottom), std::tuple(0, 0, 0, 0));
    EXPECT_EQ(s.Width(), 11 * 9 + 13);
    EXPECT_EQ(Leer(s, 2, QStringLiteral("Code128")), QByteArray("A123456B"));
}
