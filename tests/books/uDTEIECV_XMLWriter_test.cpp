// The sales and purchase books as LibroCompraVenta: value rules, element tables, golden files, the signed file
// against the authority's schema and xmlsec1, and the write path with a fake signer.

#include "books/uDTEIECV_XMLWriter.h"

#include "LibrosPrueba.h"
#include "../dte/ValidacionXml_support.h"

#include "platform/rtl/Exceptions.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cmath>

#include <gtest/gtest.h>

using namespace libros;

namespace {

QString Archivo(const QTemporaryDir& dir, const char* nombre) { return dir.filePath(QString::fromUtf8(nombre)); }

// The unsigned file the writer saves.
template <class W> QByteArray SinFirmar(W& writer)
{
    // The folder goes when the function returns, so the bytes are read before that. The writers
    // passed in have no signer set, which makes them save the plain text directly.
    QTemporaryDir dir;
    const QString archivo = Archivo(dir, "libro.xml");
    writer.WriteXMLToFile(archivo);
    return LeerBytes(archivo);
}

// A fake signer: copies the input, or writes what it is told, and records its arguments.
struct FirmaFalsa {
    bool Acepta = true;
    QByteArray Salida;  // empty: the input as it came
    QString Entrada, Destino, Nodo;
    int Llamadas = 0;

    TSignMethod Metodo()
    {
        // The function holds a pointer to this object, so the fake must live as long as the writer
        // uses it. In return, a test can change Acepta or Salida after handing it over and the
        // next call follows.
        return [this](const QString& in, const QString& out, const QString& nodo, QString& error) {
            ++Llamadas;
            Entrada = in;
            Destino = out;
            Nodo = nodo;
            // A refusal returns before the output is opened, so the fake itself never touches the
            // target.
            if (!Acepta) {
                error = QStringLiteral("Certificado vencido");
                return false;
            }
            QFile f(out);
            if (!f.open(QIODevice::WriteOnly))
                return false;
            f.write(Salida.isEmpty() ? LeerBytes(in) : Salida);
            // The file is closed when f goes out of scope on return, so the writer finds all the
            // bytes when it reads the output.
            return true;
        };
    }
};

}  // namespace

TEST(LibroCVValores, ReglasDeValores)
{
    struct Caso {
        QString Producido;
        const char* Esperado;
    };
    // Halves round away from zero, for negative amounts too. ElementoNum writes a zero, while
    // ElementoNum0 and ElementoDec2 drop the element when the rounded value is zero: 0.4 and 0.004
    // vanish, 0.5 becomes 1. ElementoDec2 writes no trailing zeros, and text is trimmed, with a
    // blank one giving no element.
    const Caso casos[] = {
        {ElementoNum(QStringLiteral("N"), 1234.5), "<N>1235</N>"},
        {ElementoNum(QStringLiteral("N"), -1234.5), "<N>-1235</N>"},
        {ElementoNum(QStringLiteral("N"), 0), "<N>0</N>"},
        {ElementoNum0(QStringLiteral("N"), 0.4), ""},
        {ElementoNum0(QStringLiteral("N"), 0.5), "<N>1</N>"},
        {ElementoDec2(QStringLiteral("T"), 19), "<T>19</T>"},
        {ElementoDec2(QStringLiteral("T"), 19.456), "<T>19.46</T>"},
        {ElementoDec2(QStringLiteral("T"), 12.1), "<T>12.1</T>"},
        {ElementoDec2(QStringLiteral("T"), 0.004), ""},
        {ElementoTexto(QStringLiteral("A"), QStringLiteral("  "), 1), ""},
        {ElementoTexto(QStringLiteral("A"), QStringLiteral(" a<b> "), 10), "<A>a&lt;b&gt;</A>"},
        {ElementoFecha(QStringLiteral("F"), EncodeDate(2021, 3, 5)), "<F>2021-03-05</F>"},
        {ElementoMes(QStringLiteral("M"), EncodeDate(2021, 3, 5)), "<M>2021-03</M>"},
        {ElementoTmst(QStringLiteral("S"), EncodeDateTime(2021, 3, 5, 7, 8, 9, 0)), "<S>2021-03-05T07:08:09</S>"},
    };
    for (const Caso& c : casos)
        EXPECT_EQ(c.Producido, QString::fromUtf8(c.Esperado));

    // A 60-character name is cut to 50 and then escaped, so it grows beyond 50.
    const QString nombre = QStringLiteral("A&B ") + QString(56, u'x');
    const QString elemento = ElementoTexto(QStringLiteral("RznSoc"), nombre, 50);
    // The 50 characters are the four of the prefix, with the ampersand counted as one, and 46 of
    // the 56 x. Cutting after escaping would shorten the name further and could split an entity.
    EXPECT_EQ(elemento, QStringLiteral("<RznSoc>A&amp;B ") + QString(46, u'x') + QStringLiteral("</RznSoc>"));
}

// The writers' direct paths give exactly what the general formatters give.
TEST(LibroCVValores, IgualQueLosFormateadoresGenerales)
{
    const QString t = QStringLiteral("V");
    // Zeros of both signs, halves, values without an exact double such as 2.675, amounts around
    // 1e15 and NaN. No result is spelled out: whatever the general formatter gives, the direct
    // path has to give too.
    const double numeros[] = {0,
                              -0.0,
                              0.4,
                              -0.4,
                              0.5,
                              -0.5,
                              1234.5,
                              -1234.5,
                              19.456,
                              2.675,
                              0.005,
                              -0.005,
                              1e15,
                              -1e15,
                              1e15 + 2,
                              123456789012345.6,
                              9.87654321e17,
                              std::nan("")};
    for (double v : numeros) {
        // The last argument is what separates ElementoNum from ElementoNum0: true leaves a zero
        // out, false writes it.
        EXPECT_EQ(ElementoNum(t, v), XMLElement(t, TNum::ToString(v, 0, false))) << v;
        EXPECT_EQ(ElementoNum0(t, v), XMLElement(t, TNum::ToString(v, 0, true))) << v;
        EXPECT_EQ(ElementoDec2(t, v), XMLElement(t, TDec::ToString(v, 0, 2, true))) << v;
    }
    // A plain text within the limit stands beside ones that need work: outer blanks, characters to
    // escape, letters outside ASCII, a tab, a null string and 12 characters against the limit of
    // 10.
    const QString textos[] = {
        QStringLiteral("ABC-9"), QStringLiteral(" ABC"),  QStringLiteral("ABC "), QStringLiteral("A&B"),
        QStringLiteral("a<b"),   QStringLiteral("Ñandú"), QStringLiteral("a\tb"), QString(),
        QString(12, u'x'),       QStringLiteral("“x”")};
    for (const QString& v : textos)
        EXPECT_EQ(ElementoTexto(t, v, 10), XMLElement(t, TAlfa::ToString(v, 10))) << v.toStdString();
    // A TDateTime counts days from 30 December 1899, so 0 is that day, -700000 falls before year 1
    // and 1e9 lies far beyond year 9999. The years 999 and 1000 stand on either side of four
    // digits, and 23:59:59.999 is the last moment of a leap day.
    const TDateTime fechas[] = {0,
                                -700000,
                                EncodeDate(999, 12, 31),
                                EncodeDate(1000, 1, 1),
                                EncodeDate(2021, 3, 5),
                                EncodeDateTime(2024, 2, 29, 23, 59, 59, 999),
                                EncodeDate(9999, 12, 31),
                                1e9};
    for (TDateTime v : fechas) {
        EXPECT_EQ(ElementoFecha(t, v), XMLElement(t, XMLDateToStr(v))) << v;
        EXPECT_EQ(ElementoMes(t, v), XMLElement(t, XMLPeriodToStr(v))) << v;
    }
}

TEST(LibroCVValores, DetalleYResumenesDeVentas)
{
    TDTEIELibroVentas libro;
    // The writer keeps a pointer to the book and reads it at each call, so the summary added
    // further down shows up without a new writer.
    TDTEIELibroVentas_XMLWriter w(&libro);
    TDTEIEV_Detalle d;
    d.TpoDoc = 33;
    d.NroDoc = 5;
    d.FchDoc = EncodeDate(2021, 3, 1);
    d.MntIVA = 0;
    d.MntTotal = 100;
    d.IndSinCosto = 1;
    const QString sinNada = w.GetDetalle(d);
    // The VAT amount is written although it is 0, while fields never set leave no element.
    // IndSinCosto is 1 here and is left out as well.
    EXPECT_EQ(sinNada, QStringLiteral("<Detalle><TpoDoc>33</TpoDoc><NroDoc>5</NroDoc><FchDoc>2021-03-01</FchDoc>"
                                      "<MntIVA>0</MntIVA><MntTotal>100</MntTotal></Detalle>"));
    // Kept as written: the element named IndSinCostos, only for the value 3.
    d.IndSinCosto = 3;
    d.IndServicio = 2;
    EXPECT_TRUE(
        w.GetDetalle(d).contains(QStringLiteral("<IndServicio>2</IndServicio><IndSinCostos>3</IndSinCostos><FchDoc>")));

    TDTEIEV_ResumenPeriodo vacio;
    vacio.TpoDoc = 33;
    // A summary with nothing but its type still writes the document count and the four totals as
    // 0.
    EXPECT_EQ(w.GetTotalesPeriodo(vacio),
              QStringLiteral("<TotalesPeriodo><TpoDoc>33</TpoDoc><TotDoc>0</TotDoc><TotMntExe>0</TotMntExe>"
                             "<TotMntNeto>0</TotMntNeto><TotMntIVA>0</TotMntIVA><TotMntTotal>0</TotMntTotal>"
                             "</TotalesPeriodo>"));

    // Without segment summaries there is no ResumenSegmento at all.
    libro.AddResumenPeriodo()->TpoDoc = 33;
    EXPECT_FALSE(w.LibroVenta().contains(QStringLiteral("ResumenSegmento")));
    EXPECT_TRUE(w.LibroVenta().contains(QStringLiteral("<ResumenPeriodo><TotalesPeriodo>")));
    // Without an identifier the writer answers FELV; a given one gets the prefix LV, here LV12.
    // The purchase writer uses LC, as the golden test shows.
    EXPECT_EQ(w.IDEnvioLibro(), QStringLiteral("FELV"));
    w.SetIDEnvioLibro(QStringLiteral("12"));
    EXPECT_EQ(w.IDEnvioLibro(), QStringLiteral("LV12"));
}

TEST(LibroCVGolden, LibrosDeVentasPorTipoDeLibroYEnvio)
{
    const RelojFirma reloj;
    struct Caso {
        const char* TipoLibro;
        const char* TipoEnvio;
        qint32 Segmento;
        const char* Golden;
    };
    // The partial book appears with segment 0 and segment 2, each with its own golden file; the
    // other kinds have no segment number.
    const Caso casos[] = {
        {"MENSUAL", "TOTAL", 0, "ventas-mensual-total.xml"},
        {"MENSUAL", "PARCIAL", 0, "ventas-parcial-segmento0.xml"},
        {"MENSUAL", "PARCIAL", 2, "ventas-parcial-segmento2.xml"},
        {"ESPECIAL", "TOTAL", 0, "ventas-especial.xml"},
        {"RECTIFICA", "TOTAL", 0, "ventas-rectifica.xml"},
    };
    for (const Caso& c : casos) {
        const auto libro = LibroVentas(QString::fromUtf8(c.TipoLibro), QString::fromUtf8(c.TipoEnvio), c.Segmento);
        // The writer gets a bare pointer, so the book stays owned by this scope and must outlive
        // it.
        TDTEIELibroVentas_XMLWriter w(libro.get());
        w.SetIDEnvioLibro(QStringLiteral("7"));
        const QByteArray xml = SinFirmar(w);
        CompararConGolden(xml, QString::fromUtf8(c.Golden));
        // ISO-8859-1 bytes under the one rule of every writer: "€" becomes "EUR", curly quotes straight ones, and
        // the name is cut after that.
        EXPECT_TRUE(xml.contains("<RznSoc>Comercial N&#xFA;&#xF1;ez &amp; Hijos EUR Limitada Sucursal "
                                 "&#xD1;u&#xF1;o</RznSoc>"))
            << c.Golden;
        EXPECT_TRUE(xml.contains("Distribuidora \"El Roble\" SpA")) << c.Golden;
        // A question mark would be a character lost on the way to ISO-8859-1. The whole file can
        // be searched because the unsigned text has no XML declaration, which would bring question
        // marks of its own.
        EXPECT_FALSE(xml.contains('?')) << c.Golden;
    }
}

TEST(LibroCVGolden, LibroDeComprasYDeclaracionesJuradas)
{
    const RelojFirma reloj;
    const auto compras = LibroCompras();
    TDTEIELibroCompras_XMLWriter wc(compras.get());
    wc.SetIDEnvioLibro(QStringLiteral("8"));
    EXPECT_EQ(wc.IDEnvioLibro(), QStringLiteral("LC8"));
    CompararConGolden(SinFirmar(wc), QStringLiteral("compras-mensual-total.xml"));

    // The sworn statements: unsigned files of the same shape under the LibroCVS schema.
    const auto ventas = LibroVentas(QStringLiteral("ESPECIAL"), QStringLiteral("TOTAL"));
    TDTEIELibroVentasDJ3328_XMLWriter dj3328(ventas.get());
    dj3328.SetIDEnvioLibro(QStringLiteral("3328"));
    const QByteArray xml3328 = SinFirmar(dj3328);
    CompararConGolden(xml3328, QStringLiteral("dj3328.xml"));
    EXPECT_EQ(pruebas::ErroresEsquema(xml3328, QStringLiteral("LibroCVS_v10.xsd")), QString());
    TDTEIELibroVentas_XMLWriter firmado(ventas.get());
    firmado.SetIDEnvioLibro(QStringLiteral("3328"));
    // The ordinary writer's text for the same book and identifier, with only the schema's file
    // name exchanged, must equal the statement's. A change to the shared layout therefore has to
    // reach both writers.
    QByteArray mismaForma = firmado.LibroVenta().toUtf8();
    mismaForma.replace("LibroCV_v10.xsd", "LibroCVS_v10.xsd");
    EXPECT_EQ(dj3328.LibroVenta().toUtf8(), mismaForma);

    TDTEIELibroComprasDJ3327_XMLWriter dj3327(compras.get());
    dj3327.SetIDEnvioLibro(QStringLiteral("3327"));
    const QByteArray xml3327 = SinFirmar(dj3327);
    CompararConGolden(xml3327, QStringLiteral("dj3327.xml"));
    EXPECT_EQ(pruebas::ErroresEsquema(xml3327, QStringLiteral("LibroCVS_v10.xsd")), QString());
}

TEST(LibroCVFirmado, ValidaContraElEsquemaYVerificaConXmlsec)
{
    QTemporaryDir dir;
    // A partial book with segment 2, so that the segment part also goes through the schema and the
    // signature check.
    const auto ventas = LibroVentas(QStringLiteral("MENSUAL"), QStringLiteral("PARCIAL"), 2);
    const auto compras = LibroCompras();
    TDTEIELibroVentas_XMLWriter wv(ventas.get());
    wv.SetIDEnvioLibro(QStringLiteral("1"));
    wv.OnSign = Firmador();
    TDTEIELibroCompras_XMLWriter wc(compras.get());
    wc.SetIDEnvioLibro(QStringLiteral("2"));
    wc.OnSign = Firmador();
    wv.WriteXMLToFile(Archivo(dir, "ventas.xml"));
    wc.WriteXMLToFile(Archivo(dir, "compras.xml"));

    for (const char* nombre : {"ventas.xml", "compras.xml"}) {
        const QByteArray xml = LeerBytes(Archivo(dir, nombre));
        // The file must open with the declaration and the root element directly behind it; the
        // count below then shows that signing brought in no second declaration.
        ASSERT_TRUE(xml.startsWith(DeclaracionLibro + "<LibroCompraVenta ")) << nombre;
        EXPECT_EQ(xml.count("<?xml"), 1) << nombre;
        EXPECT_EQ(pruebas::ErroresEsquema(xml, QStringLiteral("LibroCV_v10.xsd")), QString()) << nombre;
        QString salida;
        EXPECT_TRUE(pruebas::VerificaConXmlsec(xml, QStringLiteral("EnvioLibro"), salida))
            << nombre << salida.toStdString();
        // The temporary files are gone.
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 2);
    }
}

TEST(LibroCVEscritura, CaminoDeGrabacionConFirmaFalsa)
{
    QTemporaryDir dir;
    const QString destino = Archivo(dir, "MensualTotal202103.xml");
    const auto ventas = LibroVentas(QStringLiteral("MENSUAL"), QStringLiteral("TOTAL"));
    TDTEIELibroVentas_XMLWriter w(ventas.get());

    // The declaration goes in front of the signed bytes, which are kept as they are; an existing target gives the
    // next free temporary name and is replaced.
    FirmaFalsa firma;
    // Line ends of carriage return and line feed and a lone byte E1, which is not valid UTF-8: any
    // pass through text decoding or line-end conversion would change these bytes and fail the
    // comparison.
    firma.Salida = QByteArrayLiteral("<a>\r\n<b>\xE1</b></a>\r\n");
    w.OnSign = firma.Metodo();
    w.WriteXMLToFile(destino);
    // The signer reads from a temporary file named after the target with a number behind it, and
    // writes to the target itself.
    EXPECT_EQ(firma.Entrada, destino + QStringLiteral("1"));
    EXPECT_EQ(firma.Destino, destino);
    EXPECT_EQ(firma.Nodo, QStringLiteral("EnvioLibro"));
    EXPECT_EQ(LeerBytes(destino), DeclaracionLibro + firma.Salida);
    EXPECT_FALSE(QFile::exists(destino + QStringLiteral("1")));
    // An empty file takes the name ending in 1, so the writer has to move on to 2. It stays there,
    // as it is not the writer's to remove.
    QFile ocupado(destino + QStringLiteral("1"));
    ASSERT_TRUE(ocupado.open(QIODevice::WriteOnly));
    ocupado.close();
    w.WriteXMLToFile(destino);
    EXPECT_EQ(firma.Entrada, destino + QStringLiteral("2"));
    EXPECT_EQ(LeerBytes(destino), DeclaracionLibro + firma.Salida);

    // A signer that writes its own declaration still leaves exactly one.
    firma.Salida = QByteArrayLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<a/>\r\n");
    w.WriteXMLToFile(destino);
    // The signer's own declaration, here naming UTF-8, is dropped together with its line break and
    // replaced by the book's.
    EXPECT_EQ(LeerBytes(destino), DeclaracionLibro + QByteArrayLiteral("<a/>\r\n"));

    // A refusal raises the signer's text; the target keeps what it had.
    firma.Acepta = false;
    try {
        w.WriteXMLToFile(destino);
        ADD_FAILURE() << "no lanzó";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Certificado vencido"));
    }
    // Still the file of the previous run: the writer must not clear or delete the target before
    // the signer has accepted.
    EXPECT_EQ(LeerBytes(destino), DeclaracionLibro + QByteArrayLiteral("<a/>\r\n"));
}

TEST(LibroCVEscritura, DestinoBloqueadoVentas150IntentosCompras1)
{
    QTemporaryDir dir;
    const QString destino = Archivo(dir, "libro.xml");
    FirmaFalsa firma;
    firma.Salida = QByteArrayLiteral("<firmado/>");
    int intentos = 0;
    int esperas = 0;
    // Stands in for the final save and fails each time. The attempt's number is in the message,
    // which lets the test see which failure reached the caller.
    const TGrabarArchivo bloqueado = [&intentos](const QString&, const QByteArray&) {
        ++intentos;
        throw EInOutError(QStringLiteral("El archivo está siendo usado por otro proceso (%1)").arg(intentos));
    };

    const auto ventas = LibroVentas(QStringLiteral("MENSUAL"), QStringLiteral("TOTAL"));
    TDTEIELibroVentas_XMLWriter wv(ventas.get());
    wv.OnSign = firma.Metodo();
    wv.Grabar = bloqueado;
    // Replaces the real pause, so that 150 waits of 10 ms do not hold up the test, and checks the
    // length asked for.
    wv.Esperar = [&esperas](int ms) {
        EXPECT_EQ(ms, 10);
        ++esperas;
    };
    try {
        wv.WriteXMLToFile(destino);
        ADD_FAILURE() << "no lanzó";
    } catch (const Exception& e) {
        // The number 150 shows that the last failure is the one passed on, not the first.
        EXPECT_EQ(e.Message(), QStringLiteral("El archivo está siendo usado por otro proceso (150)"));
    }
    EXPECT_EQ(intentos, 150);
    // As many waits as attempts, so there is a pause even after the last failure.
    EXPECT_EQ(esperas, 150);
    // The temporary input is removed although the save failed.
    EXPECT_FALSE(QFile::exists(destino + QStringLiteral("1")));
    // What the signer wrote is not lost.
    EXPECT_EQ(LeerBytes(destino), QByteArrayLiteral("<firmado/>"));

    intentos = 0;
    const auto compras = LibroCompras();
    TDTEIELibroCompras_XMLWriter wc(compras.get());
    wc.OnSign = firma.Metodo();
    wc.Grabar = bloqueado;
    // The purchase book gives up at the first failure, so no pause is replaced for it; its
    // temporary file goes all the same.
    EXPECT_THROW(wc.WriteXMLToFile(destino), EInOutError);
    EXPECT_EQ(intentos, 1);
    EXPECT_FALSE(QFile::exists(destino + QStringLiteral("1")));

    // Without a signer the text is saved once, and a failure propagates.
    intentos = 0;
    wv.OnSign = nullptr;
    EXPECT_THROW(wv.WriteXMLToFile(destino), EInOutError);
    // The same sales writer that tried 150 times with a signer tries once without one: the
    // repeated saving belongs to the signed path alone.
    EXPECT_EQ(intentos, 1);
}
