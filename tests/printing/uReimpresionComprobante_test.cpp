#include "printing/uReimpresionComprobante.h"

#include "ImpresionPrueba.h"

#include "printing/uCharConv.h"
#include "printing/uCustomCodBar.h"
#include "printing/uDrawGraphic.h"
#include "printing/uPrinter.h"
#include "printing/uPrntDestPDF.h"
#include "printing/uPrntDestPrnt.h"
#include "printing/uXmLineCounter.h"

#include "platform/print/Printers.h"
#include "platform/rtl/Codecs.h"
#include "platform/rtl/IniFile.h"
#include "platform/xml/Dom.h"

#include <QFile>
#include <QRegularExpression>
#include <QUuid>

using namespace impresion;

namespace {

QString Fixture(const QString& aName)
{
    QFile f(QStringLiteral(OVLN_FIXTURES_DIR "/impresion/") + aName);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

QString Campo(const QString& aAtributos, const QString& aValor = QStringLiteral("x"))
{
    return QStringLiteral("<CAMPO %1>%2</CAMPO>").arg(aAtributos, aValor);
}

QString Imagen(const QStringList& aCopias)
{
    return QStringLiteral("<XML>\n<PAGINA NUMERO=\"1\">\n") + aCopias.join(u'\n') +
           QStringLiteral("\n</PAGINA>\n</XML>");
}

QString Copia(const QStringList& aLineas)
{
    QString out = QStringLiteral("<COPIA NUMERO=\"1\">\n");
    for (const QString& l : aLineas)
        out += QStringLiteral("<LINEA NUMERO=\"1\">\n") + l + QStringLiteral("\n</LINEA>\n");
    return out + QStringLiteral("</COPIA>");
}

// The replacement list of the fixture: two instalments, a value cut by LENGTH and the stamp.
QString Reemplazos(const QString& aTimbre)
{
    return QStringLiteral("@TQ=") + aTimbre +
           QStringLiteral("\n@OK=Cuota 2: $ 690\n@CD=ABCDEF\n@OK=Cuota 1: $ 500\n@WP=\n");
}

// Decodes every symbol of that format on a whole page rendered at 300 dpi.
QByteArray DecodePagina(const QString& aPdf, int aPage, const QString& aFormat)
{
    const QString png = RenderPage(aPdf, 300, aPage);
    const QByteArray out =
        Ejecutar(QStringLiteral("ZXingReader"), {QStringLiteral("-format"), aFormat, QStringLiteral("-bytes"), png});
    QFile::remove(png);
    return out;
}

QString PdfTexto(const QString& aPdf, int aPage)
{
    return QString::fromUtf8(Ejecutar(QStringLiteral("pdftotext"),
                                      {QStringLiteral("-layout"), QStringLiteral("-f"), QString::number(aPage),
                                       QStringLiteral("-l"), QString::number(aPage), aPdf, QStringLiteral("-")}));
}

// The box (millimetres) of the first word of a page that is exactly aPalabra; empty when there is none.
QRectF Palabra(const QString& aPdf, int aPage, const QString& aPalabra)
{
    const QString html = QString::fromUtf8(Ejecutar(
        QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), QStringLiteral("-f"), QString::number(aPage),
                                      QStringLiteral("-l"), QString::number(aPage), aPdf, QStringLiteral("-")}));
    static const QRegularExpression palabra(QStringLiteral(
        "<word xMin=\"([0-9.]+)\" yMin=\"([0-9.]+)\" xMax=\"([0-9.]+)\" yMax=\"([0-9.]+)\">([^<]*)</word>"));
    const double mm = 25.4 / 72;
    for (auto it = palabra.globalMatch(html); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        if (m.captured(5) == aPalabra.toHtmlEscaped())
            return QRectF(QPointF(m.captured(1).toDouble() * mm, m.captured(2).toDouble() * mm),
                          QPointF(m.captured(3).toDouble() * mm, m.captured(4).toDouble() * mm));
    }
    return QRectF();
}

class ReimpresionTest : public ImpresionTest {
protected:
    void TearDown() override
    {
        SetAvisoImpresion(nullptr);
        ImpresionTest::TearDown();
    }
    // Renders an image to a PDF through the PDF destination of the print work; true when Imprimir answered True.
    bool ImprimirPdf(const QString& aPdf, const QString& aImagen, const QString& aReemplazos)
    {
        TPrntDestPDFAPI d;
        d.SetPDFFileName(aPdf);
        d.SetAutoLaunch(false);
        d.SetTitle(QStringLiteral("Factura 33-15"));
        TRC_Preview rc;
        rc.SetPrntDestPrvJw(&d);
        return rc.Imprimir(aImagen, aReemplazos);
    }
};

// The renderer with the field being printed open to the test.
class RCPrueba : public TRC_Preview {
public:
    TRC_Campo& CampoActual() { return FRC_Campo; }
};

}  // namespace

// ---- Reading the image ------------------------------------------------------------------------------------------

TEST(ImagenImpresion, AttributeReaderAndFieldValue)
{
    struct Caso {
        const char* Linea;
        const char* Nombre;
        const char* Esperado;
    };
    const Caso casos[] = {
        {R"(<CAMPO NOMBRE="@OK" POS="12">v</CAMPO>)", "POS", "12"},
        {R"(<CAMPO NOMBRE="@OK" POS="12">v</CAMPO>)", "NOMBRE", "@OK"},
        {R"(<CAMPO NOMBRE="" POS="3">v</CAMPO>)", "NOMBRE", ""},
        {R"(<PAGINA NUMERO="7")", "NUMERO", "7"},   // the value ends the line: no blank, no ">"
        {R"(<PAGINA NUMERO="7">)", "NUMERO", "7"},  // ">" right after the value
        {R"(<CAMPO POS="4" COMP="EXP">x</CAMPO>)", "COMP", "EXP"},
        {R"(<CAMPO POS="4">x</CAMPO>)", "CBAR", ""},           // missing
        {R"(<CAMPO XPOS="9" POS="4">x</CAMPO>)", "POS", "9"},  // the first "POS=" in the line wins
    };
    for (const Caso& c : casos)
        EXPECT_EQ(LeerAtributoImagen(QString::fromUtf8(c.Linea), QString::fromUtf8(c.Nombre)),
                  QString::fromUtf8(c.Esperado))
            << c.Linea << " " << c.Nombre;
    EXPECT_EQ(LeerAtributoImagen(QStringLiteral("<PAGINA NUMERO=7>"), QStringLiteral("NUMERO"), false),
              QStringLiteral("7"));

    EXPECT_EQ(ValorCampoImagen(QStringLiteral("<CAMPO POS=\"1\">A &lt;b&gt; &amp; C</CAMPO>")),
              QStringLiteral("A <b> &amp; C"));
    EXPECT_EQ(ValorCampoImagen(QStringLiteral("<CAMPO POS=\"1\"></CAMPO>")), QString());
}

TEST(ImagenImpresion, FieldRules)
{
    EXPECT_EQ(TipoCodBarraDe(QStringLiteral("PDF417")), cbPDF417);
    EXPECT_EQ(TipoCodBarraDe(QStringLiteral("pdf417")), cbNone);
    EXPECT_EQ(TipoCodBarraDe(QStringLiteral("2OF5IL")), cb2OF5IL);
    EXPECT_EQ(TipoCodBarraDe(QStringLiteral("CODE128")), cbCODE128);
    EXPECT_EQ(CompresionDe(QStringLiteral("exp")), tcExpandido);
    EXPECT_EQ(CompresionDe(QStringLiteral("COM")), tcComprimido);
    EXPECT_EQ(CompresionDe(QString()), tcNormal);
    EXPECT_EQ(CompresionDe(QStringLiteral("nor")), tcNormal);
    for (const char* n : {"@QR", "@X", "@X1", "@X9LOGO"})
        EXPECT_TRUE(EsNombreImagen(QString::fromLatin1(n))) << n;
    for (const char* n : {"@XA", "@QRX", "X1", ""})
        EXPECT_FALSE(EsNombreImagen(QString::fromLatin1(n))) << n;
    EXPECT_EQ(ModuloJwParaImpreDe(QStringLiteral("FAC")), QStringLiteral("50"));
    EXPECT_EQ(ModuloJwParaImpreDe(QStringLiteral("CRE")), QStringLiteral("52"));
    EXPECT_EQ(ModuloJwParaImpreDe(QStringLiteral("DEB")), QStringLiteral("53"));
    EXPECT_EQ(ModuloJwParaImpreDe(QStringLiteral(" 61 ")), QStringLiteral("61"));
    EXPECT_EQ(ModuloJwParaImpreDe(QStringLiteral("fac")), QString());
}

// ---- Line counter -----------------------------------------------------------------------------------------------

TEST(XmLineCounter, CountsTheFirstCopyByItsFirstField)
{
    struct Caso {
        const char* Nombre;
        QString Xml;
        int Normal, Compressed, Expanded;
    };
    const QString nor = Campo(QStringLiteral("COMP=\"NOR\""));
    const Caso casos[] = {
        {"no PAGINA", QStringLiteral("<XML/>"), 0, 0, 0},
        {"PAGINA without COPIA", QStringLiteral("<XML><PAGINA NUMERO=\"1\"/></XML>"), 0, 0, 0},
        {"LINEA without CAMPO", Imagen({Copia({QString(), nor})}), 1, 0, 0},
        {"classified by the first CAMPO",
         Imagen({Copia({nor + Campo(QStringLiteral("COMP=\"EXP\"")), Campo(QStringLiteral("COMP=\"COM\"")) + nor})}), 1,
         1, 0},
        {"nor, empty, missing, EXP, other",
         Imagen({Copia({Campo(QStringLiteral("COMP=\"nor\"")), Campo(QStringLiteral("COMP=\"\"")),
                        Campo(QStringLiteral("POS=\"1\"")), Campo(QStringLiteral("COMP=\"EXP\"")),
                        Campo(QStringLiteral("COMP=\"XYZ\""))})}),
         0, 0, 3},
        {"only the first copy", Imagen({Copia({nor}), Copia({nor, nor, nor})}), 1, 0, 0},
    };
    for (const Caso& c : casos) {
        const TLineCount n = TXmLineCounter::Count(c.Xml);
        EXPECT_EQ(n.Normal, c.Normal) << c.Nombre;
        EXPECT_EQ(n.Compressed, c.Compressed) << c.Nombre;
        EXPECT_EQ(n.Expanded, c.Expanded) << c.Nombre;
        EXPECT_EQ(n.TotalLines(), c.Normal + c.Compressed + c.Expanded) << c.Nombre;
    }
    EXPECT_THROW(TXmLineCounter::Count(QStringLiteral("<XML><PAGINA>a & b</PAGINA></XML>")), xml::EXmlError);
}

// ---- Code-page repair -------------------------------------------------------------------------------------------

TEST(CharConv, LegacyImagesAreRepairedAndCurrentOnesLeftAlone)
{
    struct Caso {
        const char16_t* Nombre;
        QString Imagen;
        QString Esperado;
    };
    const QString legacy = QStringLiteral(u"Direcci\u00A2n: Pe\u00A4alol\u201A N\u00A7 5 \u00A0rea");
    const QString moderna = QStringLiteral(u"¡Gracias por su compra! Dirección:\u00A0Av. Central");
    const Caso casos[] = {
        {u"legacy", legacy, QStringLiteral(u"Dirección: Peñalolé Nº 5 área")},
        {u"plain ASCII", QStringLiteral("Factura 15 TOTAL $ 1.190"), QStringLiteral("Factura 15 TOTAL $ 1.190")},
        {u"current, with ¡ and a no-break space", moderna, moderna},
        {u"current, only ñ", QStringLiteral(u"Compañía ¡Hola!"), QStringLiteral(u"Compañía ¡Hola!")},
    };
    for (const Caso& c : casos)
        EXPECT_EQ(SolucionCompatibilidad_930_950(c.Imagen), c.Esperado) << QString::fromUtf16(c.Nombre).toStdString();

    // The tables themselves are kept: "¾" and "ó" share a DOS form, so a round trip is not always the identity.
    EXPECT_EQ(TCharConv::TransformToDos(QStringLiteral(u"áéíóúñÑº")),
              QStringLiteral(u"\u00A0\u201A\u00A1\u00A2\u00A3\u00A4\u00A5\u00A7"));
    EXPECT_EQ(TCharConv::TransformToWin(QStringLiteral(u"\u00F3")), QStringLiteral(u"¾"));
    EXPECT_EQ(TCharConv::TransformToWinFormularios(QStringLiteral("Caf?")), QStringLiteral(u"Café"));
    EXPECT_EQ(TCharConv::ConvDosToWin(QStringLiteral(u"\u00A2\u00A4")), QStringLiteral(u"óñ"));
    EXPECT_EQ(TCharConv::ConvWinToDos(QStringLiteral(u"óñ€")), QStringLiteral(u"\u00A2\u00A4?"));
}

// ---- Code 128 ---------------------------------------------------------------------------------------------------

// A long value gets a picture as wide as its symbol: nothing is cut at 1000 pixels.
TEST(ReimpresionCode128, PictureAsWideAsTheSymbol)
{
    const QString largo = QStringLiteral("FACTURA-ELECTRONICA-33-000000015-EMPRESA-DE-EJEMPLO-SA");
    const TBitmap b = BitmapCode128(largo, 2, 500, 0.08);
    const int modulos = int(Code128Simbolos(largo).size()) * 11 + 2;
    EXPECT_EQ(b.Width, modulos * 2);
    EXPECT_GT(b.Width, 1000);
    EXPECT_EQ(b.Height, 2 * 40);
    EXPECT_EQ(b.Bars.last().right(), b.Width);
    EXPECT_TRUE(BitmapCode128(QStringLiteral("a\tb"), 2, 500, 0.08).IsEmpty());  // outside the accepted range
    EXPECT_TRUE(BitmapCode128(QStringLiteral("123"), 2, 0, 0.08).IsEmpty());
}

// ---- Rendering --------------------------------------------------------------------------------------------------

// The fixture image on the PDF destination: two pages (one per COPIA), the fields on their columns, the replacement
// list restarted on every copy, and the stamp, the Code 128 and the Interleaved 2 of 5 read back from the pages.
TEST_F(ReimpresionTest, FixtureImageToPdf)
{
    const QString pdf = Tmp(QStringLiteral("factura.pdf"));
    const QString timbre = TimbrePrueba();
    ASSERT_TRUE(ImprimirPdf(pdf, Fixture(QStringLiteral("factura.xml")), Reemplazos(timbre)));
    const QString info = QString::fromUtf8(Ejecutar(QStringLiteral("pdfinfo"), {pdf}));
    EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Pages:\\s+2\\n")))) << info.toStdString();
    for (int pagina : {1, 2}) {
        SCOPED_TRACE(pagina);
        const QString texto = PdfTexto(pdf, pagina);
        for (const char16_t* t :
             {u"EMPRESA DE EJEMPLO S.A.", u"Hoja 1", u"FACTURA ELECTRONICA", u"N<15>", u"Dirección: Av. Central 123",
              u"Cuota 1: $ 500", u"Cuota 2: $ 690", u"ABC", u"Servicio de impresión", u"TOTAL", u"OVLN-128", u"12345"})
            EXPECT_TRUE(texto.contains(QString::fromUtf16(t))) << QString::fromUtf16(t).toStdString() << "\n"
                                                               << texto.toStdString();
        EXPECT_FALSE(texto.contains(QStringLiteral("ABCD")));
        EXPECT_FALSE(texto.contains(QStringLiteral("cuota guardada")));
        EXPECT_FALSE(texto.contains(QStringLiteral("Pagar")));
        // The first @OK field of a copy takes the first entry of the sorted list, the second the next one.
        EXPECT_LT(texto.indexOf(QStringLiteral("Cuota 1")), texto.indexOf(QStringLiteral("Cuota 2")));
        // Fields of the same column line up; a later column is to the right.
        const auto x = [&](const char* w) { return Palabra(pdf, pagina, QString::fromUtf8(w)).left(); };
        EXPECT_GT(x("Servicio"), 0);
        EXPECT_NEAR(x("Servicio"), x("TOTAL"), 0.5);
        EXPECT_NEAR(x("1.000"), x("1.190"), 0.5);
        EXPECT_NEAR(x("2"), x("ABC"), 0.5);
        // Column 50 is 20 normal cells to the right of column 30.
        EXPECT_NEAR(x("1.000"), x("ABC") + 20 * (x("ABC") - x("Servicio")) / 29, 0.5);
        EXPECT_EQ(DecodePagina(pdf, pagina, QStringLiteral("PDF417")), EncodeLatin1(timbre));
        // The linear symbols stand right above their values (ZXing reads one linear symbol per picture).
        const QRectF c128 = Palabra(pdf, pagina, QStringLiteral("OVLN-128"));
        const QRectF itf = Palabra(pdf, pagina, QStringLiteral("12345"));
        EXPECT_EQ(Decode(pdf, pagina, QRectF(c128.left(), c128.top() - 20, 60, 18), QStringLiteral("Code128")),
                  QByteArray("OVLN-128"));
        EXPECT_EQ(Decode(pdf, pagina, QRectF(itf.left(), itf.top() - 13, 30, 12), QStringLiteral("ITF")),
                  QByteArray("012345"));
    }
    // OVLN_PRUEBA_PNG=<file> keeps a picture of the first page to look at.
    if (const QString png = qEnvironmentVariable("OVLN_PRUEBA_PNG"); !png.isEmpty()) {
        QFile::remove(png);
        QFile::copy(RenderPage(pdf, 100, 1), png);
    }
}

// A stamp that cannot be drawn is not a printed document: the message goes to the message service, Imprimir answers
// False and no PDF is left behind. An image over the size bound is refused before anything is drawn.
TEST_F(ReimpresionTest, StampFailureAndOversizedImage)
{
    QStringList avisos;
    SetAvisoImpresion([&](const QString& t, const QString& c) { avisos << c + u'|' + t; });
    const QString pdf = Tmp(QStringLiteral("sin-timbre.pdf"));
    const QString imagen = Fixture(QStringLiteral("factura.xml"));
    EXPECT_FALSE(ImprimirPdf(pdf, imagen, Reemplazos(QString(3000, u'Z'))));
    EXPECT_EQ(avisos, QStringList({QStringLiteral("Error|Error en la carga del Codigo de Barras")}));
    EXPECT_FALSE(QFile::exists(pdf));
    EXPECT_EQ(LogLines(QStringLiteral("#EXCEP"), QStringLiteral("TCustom_ReimpresionComprobante.Imprimir Error en la "
                                                                "carga del Codigo de Barras"))
                  .size(),
              1);

    QString enorme = imagen;
    enorme += QString(MaxCaracteresImagen, u' ');
    EXPECT_FALSE(ImprimirPdf(pdf, enorme, Reemplazos(TimbrePrueba())));
    EXPECT_FALSE(QFile::exists(pdf));
    EXPECT_EQ(LogLines(QStringLiteral("#EXCEP"), QStringLiteral("supera el máximo de")).size(), 1);
}

// No printer: Imprimir answers False with the printer's own message for the caller, which logs it once with the
// document's name; the engine adds no line of its own for it.
TEST_F(ReimpresionTest, AMissingPrinterIsHandedBackWithItsCauseNotLoggedTwice)
{
    print::SetServer(QStringLiteral("127.0.0.1:1"));
    TPrntDestPrnt d;
    d.SetTitle(QStringLiteral("FACA0330100000084"));
    TRC_Preview rc;
    rc.SetPrntDestPrvJw(&d);
    EXPECT_FALSE(rc.Imprimir(Fixture(QStringLiteral("factura.xml")), Reemplazos(TimbrePrueba())));
    print::SetServer(St.CupsServer);
    EXPECT_EQ(rc.UltimaFalla(), print::TextoSinImpresora());
    EXPECT_TRUE(d.Trabajos().isEmpty());
    for (const char* tipo : {"#EXCEP", "#FALLA"}) {
        EXPECT_TRUE(LogLines(QLatin1String(tipo), QStringLiteral("No hay ninguna impresora")).isEmpty()) << tipo;
    }
}

// The stamp's legends ("@TL") print only beside a stamp and the notice of a missing stamp ("@TS") only without one;
// other fields print either way.
TEST_F(ReimpresionTest, StampLegendsOnlyWithAStamp)
{
    const QString imagen = Imagen({Copia({
        Campo(QStringLiteral("NOMBRE=\"TOTAL\" POS=\"1\""), QStringLiteral("TOTAL 1.190")),
        Campo(QStringLiteral("NOMBRE=\"@TQ\" POS=\"1\" CBAR=\"PDF417\""), QString()),
        Campo(QStringLiteral("NOMBRE=\"@TS\" POS=\"1\""), QStringLiteral("Documento sin timbre")),
        QString(),
        QString(),
        QString(),
        QString(),
        QString(),
        QString(),
        QString(),
        QString(),
        Campo(QStringLiteral("NOMBRE=\"@TL\" POS=\"1\""), QStringLiteral("Timbre Electrónico SII")),
        Campo(QStringLiteral("NOMBRE=\"@TL\" POS=\"1\""), QStringLiteral("Verifique documento")),
    })});
    struct Caso {
        const char* nombre;
        QString reemplazos;
        bool timbre;
    };
    const Caso casos[] = {
        {"con timbre", QStringLiteral("@TQ=") + TimbrePrueba(), true},
        {"timbre en blanco", QStringLiteral("@TQ=  "), false},
        {"sin @TQ", QStringLiteral("@NF=A-1"), false},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        const QString pdf = Tmp(QStringLiteral("leyendas.pdf"));
        ASSERT_TRUE(ImprimirPdf(pdf, imagen, c.reemplazos));
        const QString texto = PdfTexto(pdf, 1);
        EXPECT_TRUE(texto.contains(QStringLiteral("TOTAL 1.190"))) << texto.toStdString();
        EXPECT_EQ(texto.contains(QStringLiteral("Timbre Electrónico SII")), c.timbre) << texto.toStdString();
        EXPECT_EQ(texto.contains(QStringLiteral("Verifique documento")), c.timbre) << texto.toStdString();
        EXPECT_EQ(texto.contains(QStringLiteral("Documento sin timbre")), !c.timbre) << texto.toStdString();
        QFile::remove(pdf);
    }
}

// Typography sizes: the paper's defaults, the forced 7/12/24 on A4 and the JWIMPRE.INI sections in their order.
TEST_F(ReimpresionTest, FontSizes)
{
    ASSERT_TRUE(SelectPrinter(St.PdfQueue));
    const auto tamanios = [](RCPrueba& rc) {
        QList<int> out;
        for (TTipoCompresion t : {tcComprimido, tcNormal, tcExpandido}) {
            rc.CampoActual().Compresion = t;
            out << rc.TamanioFuente();
        }
        return out;
    };
    TPrntDestPDFAPI d;
    d.SetPDFFileName(Tmp(QStringLiteral("t.pdf")));
    d.SetAutoLaunch(false);
    {
        RCPrueba rc;
        rc.SetPrntDestPrvJw(&d);
        rc.BeginDoc();
        EXPECT_EQ(tamanios(rc), QList<int>({6, 11, 23}));  // A4
        d.Abort();
    }
    {
        RCPrueba rc;
        rc.SetPrntDestPrvJw(&d);
        rc.SetForcedFontSize(true);
        rc.BeginDoc();
        EXPECT_EQ(tamanios(rc), QList<int>({7, 12, 24}));
        d.Abort();
    }
    WriteJwImpre({QStringLiteral("[Global]"), QStringLiteral("SizeComprimido=5"), QStringLiteral("SizeNormal=9"),
                  QStringLiteral("SizeExpandido=19"), QStringLiteral("[gv_global]"), QStringLiteral("sizenormal=10"),
                  QStringLiteral("[GV50]"), QStringLiteral("SizeExpandido=20")});
    {
        RCPrueba rc;
        rc.SetPrntDestPrvJw(&d);
        rc.UtilizaJwImpre = true;
        rc.SetModuloJwParaImpre(QStringLiteral("FAC"));
        rc.BeginDoc();
        EXPECT_EQ(tamanios(rc), QList<int>({5, 10, 20}));
        d.Abort();
    }
}

// The same image on the private print server: on the PDF printer the stamp reads back from what the printer made;
// on a raw queue named as a text printer the listener gets the driver's codes and the text, and no graphics.
TEST_F(ReimpresionTest, OnThePrintServer)
{
    const QString imagen = Fixture(QStringLiteral("factura.xml"));
    const QString timbre = TimbrePrueba();
    {
        ASSERT_TRUE(SelectPrinter(St.PdfQueue));
        TPrntDestPrnt d;
        const QString titulo = QStringLiteral("Reimpresion-") + QUuid::createUuid().toString(QUuid::Id128).left(12);
        d.SetTitle(titulo);
        TRC_Preview rc;
        rc.SetPrntDestPrvJw(&d);
        rc.TextPrinters() << QStringLiteral("OTRA=/no/existe.Prt");
        ASSERT_TRUE(rc.Imprimir(imagen, Reemplazos(timbre)));
        ASSERT_EQ(d.Trabajos().size(), 1);
        EXPECT_TRUE(WaitJobDone(St.PdfQueue, d.Trabajos().front()));
        const QStringList files = CupsPdfFiles(St, titulo);
        ASSERT_EQ(files.size(), 1);
        EXPECT_EQ(DecodePagina(files.front(), 1, QStringLiteral("PDF417")), EncodeLatin1(timbre));
        EXPECT_EQ(DecodePagina(files.front(), 2, QStringLiteral("PDF417")), EncodeLatin1(timbre));
        QFile::remove(files.front());
    }
    {
        RawListenerQueue queue(QStringLiteral("TXT"));
        ASSERT_TRUE(SelectPrinter(queue.Name()));
        const QString driver = Tmp(QStringLiteral("MATRIZ.Prt"));
        WriteTextFileLines(driver, {QStringLiteral("_Normal=#18"), QStringLiteral("_Expandido=#27#87#1"),
                                    QStringLiteral("_Comprimido=#15"), QStringLiteral("_SubRayOn=#27#45#1"),
                                    QStringLiteral("_SubRayOff=#27#45#0"), QStringLiteral("_NegritaOn=#27#69"),
                                    QStringLiteral("_NegritaOff=#27#70")});
        TPrntDestPrnt d;
        d.SetTitle(QStringLiteral("Factura 33-15"));
        TRC_Preview rc;
        rc.SetPrntDestPrvJw(&d);
        rc.TextPrinters() << queue.Name() + u'=' + driver;
        ASSERT_TRUE(rc.Imprimir(imagen, Reemplazos(timbre)));
        EXPECT_FALSE(rc.ModoGrafico());
        EXPECT_TRUE(d.Trabajos().isEmpty());
        const QByteArray bytes = queue.Receive();
        // Each field: width, underline and bold codes, then blanks to its column (codes take no column), then text.
        const QByteArray off = QByteArray("\x1b-", 2) + '\0';
        const QByteArray primera = QByteArray("\x1bW\x01") + off +
                                   "\x1b"
                                   "E" +
                                   "EMPRESA DE EJEMPLO S.A." + "\x12" + off +
                                   "\x1b"
                                   "F" +
                                   "      Hoja" + "\x12" + off +
                                   "\x1b"
                                   "F" +
                                   " 1\r\n";
        EXPECT_TRUE(bytes.startsWith(primera)) << bytes.left(120).toStdString();
        EXPECT_TRUE(bytes.contains("Direcci\xF3n: Av. Central 123"));
        EXPECT_TRUE(bytes.contains("Cuota 1: $ 500"));
        EXPECT_TRUE(bytes.contains("OVLN-128"));
        EXPECT_FALSE(bytes.contains("%PDF"));
        EXPECT_EQ(bytes.count("EMPRESA DE EJEMPLO S.A."), 2);  // both copies, one after the other
    }
}

// A payment link, an image field and the page sized to the image (a ticket roll: 8 cm wide, as high as the first
// copy's lines and three more).
TEST_F(ReimpresionTest, LinkImageAndPageSizedToTheImage)
{
    const QString jpeg = Tmp(QStringLiteral("logo.jpg"));
    ASSERT_TRUE(EscribirJpeg(jpeg));
    const auto campo = [](const char* nombre, const char* pos, const char* valor) {
        return QStringLiteral("<CAMPO NOMBRE=\"%1\" POS=\"%2\" COMP=\"NOR\">%3</CAMPO>")
            .arg(QString::fromLatin1(nombre), QString::fromLatin1(pos), QString::fromLatin1(valor));
    };
    const QString imagen = Imagen({Copia({campo("@QR", "1", ""), campo("TEXTO", "1", "Boleta 39-7"),
                                          campo("@WP", "1", ""), campo("TOTAL", "1", "Total 1.190")})});
    const QString pdf = Tmp(QStringLiteral("boleta.pdf"));
    TPrntDestPDFAPI d;
    d.SetPDFFileName(pdf);
    d.SetAutoLaunch(false);
    TRC_Preview rc;
    rc.SetPrntDestPrvJw(&d);
    rc.CalculatePageHeight = true;
    ASSERT_TRUE(rc.Imprimir(imagen, QStringLiteral("@QR=%1\n@WP=https://pagos.example.com/p?b=7").arg(jpeg)));
    QFile f(pdf);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    EXPECT_TRUE(bytes.contains("/URI")) << "no link";
    EXPECT_TRUE(bytes.contains("https://pagos.example.com/p?b=7"));
    EXPECT_TRUE(bytes.contains("/DCTDecode")) << "the image field did not print";
    const QString texto = PdfTexto(pdf, 1);
    EXPECT_TRUE(texto.contains(QStringLiteral("Pagar")));
    EXPECT_TRUE(texto.contains(QStringLiteral("Boleta 39-7")));
    // 8 cm wide; 4 lines + 3 high (about 11 points a line at the document's font).
    const QString info = QString::fromUtf8(Ejecutar(QStringLiteral("pdfinfo"), {pdf}));
    const QRegularExpressionMatch m =
        QRegularExpression(QStringLiteral("Page size:\\s+([0-9.]+) x ([0-9.]+) pts")).match(info);
    ASSERT_TRUE(m.hasMatch()) << info.toStdString();
    EXPECT_NEAR(m.captured(1).toDouble(), 8 / 2.54 * 72, 2.0);
    EXPECT_GT(m.captured(2).toDouble(), 7 * 9);
    EXPECT_LT(m.captured(2).toDouble(), 7 * 14);
}
