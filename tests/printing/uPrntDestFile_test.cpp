#include "printing/uPrntDestFile.h"

#include "ImpresionPrueba.h"

#include "printing/uImpFiscal.h"

#include "platform/rtl/Codecs.h"
#include "platform/rtl/IniFile.h"
#include "platform/rtl/RegistryStore.h"

using namespace impresion;

namespace {

class PrntDestFileTest : public ImpresionTest {};

QString Cp(const char* bytes) { return DecodeCp1252(QByteArray(bytes)); }

}  // namespace

TEST(PrntDestFile, DriverCodeValues)
{
    const struct {
        const char* Valor;
        int Capacidad;
        QString Esperado;
    } cases[] = {
        {"#27#69", 20, QString(QChar(27)) + u'E'},
        {"#18 x #abc", 10, QString(QChar(18))},  // text and "#" without a number are ignored
        {"#27#87#1#27#87#1#27#87#1#27#87#1", 10, Cp("\x1bW\x01\x1bW\x01\x1bW\x01\x1b")},  // cut to the capacity
        {"#300#65", 10, QStringLiteral("A")},                                             // beyond a byte: skipped
        {"#0#255", 10, QString(QChar(0)) + QChar(255)},
        {"", 10, QString()},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DecodificarCodigoDriver(QString::fromLatin1(c.Valor), c.Capacidad), c.Esperado) << c.Valor;

    TCodigosImpresora codes;
    codes.Vaciar();
    AplicarLineasDriver({QStringLiteral("_negritaon=#27#69"), QStringLiteral("  _LINEAS=66"),
                         QStringLiteral("xx_normal=#18"), QStringLiteral("_MargenSuperior=2"),
                         QStringLiteral("_MARGENINFERIOR=abc"), QStringLiteral("_NEGRITAOFF=#27#70"),
                         QStringLiteral("; comentario sin clave")},
                        codes);
    EXPECT_EQ(codes._NegritaON, QString(QChar(27)) + u'E');
    EXPECT_EQ(codes._NegritaOFF, QString(QChar(27)) + u'F');
    EXPECT_EQ(codes._Normal, QString(QChar(18)));  // the key may stand anywhere in the line
    EXPECT_EQ(codes.MaxLinImpre, 66);
    EXPECT_EQ(codes.MarSupImpre, 2);
    EXPECT_EQ(codes.MarInfImpre, 5);  // not a number: the default stays
    EXPECT_TRUE(codes._Expandido.isEmpty());
}

// Box characters become look-alikes only where they are drawn as lines; accented capitals stay letters.
TEST(PrntDestFile, FormatTable)
{
    const struct {
        const char* Entrada;
        const char* Salida;
    } cases[] = {
        {"\xDA\xC4\xC4\xBF", "\xB7--\xB7"},  // box top: middle dot, hyphens, middle dot
        {"A\xC4Z", "A-Z"},                   // 196 always a hyphen
        {"\xBF", "\xBF"},                    // a lone 191 stays
        {"\xB3 x \xB3", "| x |"},
        {"\xC3\xC4\xC5\xC4\xB4", "|-+-|"},
        {"FACTURACI\xD3N", "FACTURACI\xD3N"},  // Ó (211) between letters
        {"A\xD1O", "A\xD1O"},                  // Ñ (209)
        {"\xC0\xC4\xD9", "\xB7-\xB7"},
    };
    TPrntDestTxtFile d;
    for (const auto& c : cases)
        EXPECT_EQ(d.Format(Cp(c.Entrada)), Cp(c.Salida)) << c.Entrada;
}

TEST(PrntDestFile, LinesAndRecordNumbers)
{
    TPrntDestTxtFile d;
    EXPECT_EQ(d.RecCount(), 1);
    d.SetRecValue(QStringLiteral("uno"));
    d.Insert();
    d.SetRecValue(QStringLiteral("dos"));
    EXPECT_EQ(d.RecNumber(), 1);
    d.MoveNext();
    EXPECT_EQ(d.RecNumber(), 1);  // stops at the last line
    d.MoveFirst();
    d.MovePrevious();
    EXPECT_EQ(d.RecValue(), QStringLiteral("uno"));
    for (int bad : {2, -1}) {
        try {
            d.SetRecNumber(bad);
            ADD_FAILURE() << bad;
        } catch (const EPrntDestError& e) {
            EXPECT_EQ(e.Message(), QStringLiteral("Número de registro inválido (%1)").arg(bad));
        }
    }
    d.Abort();
    EXPECT_EQ(d.RecCount(), 0);
}

// A size token is written once until another one of its group comes, unless duplicates are allowed.
TEST_F(PrntDestFileTest, TypographyTokensOncePerGroup)
{
    const QString driver = Tmp(QStringLiteral("MATRIZ.Prt"));
    WriteTextFileLines(
        driver, {QStringLiteral("_EXPANDIDO=#14"), QStringLiteral("_NORMAL=#18"), QStringLiteral("_NEGRITAON=#27#69")});
    const QString E(QChar(14)), N(QChar(18)), B = QString(QChar(27)) + u'E';
    const struct {
        bool Duplicados;
        QString Esperado;
    } cases[] = {{false, E + B + N + E}, {true, E + E + B + B + N + E}};
    for (const auto& c : cases) {
        TPrntDestTxtPrnt d;
        d.SetPRTFile(driver);
        d.SetSoportaTokensTipograficosDuplicados(c.Duplicados);
        for (const char* t : {"_EXPANDIDO", "_expandido", "_NEGRITAON", "_NEGRITAON", "_NORMAL", "_EXPANDIDO", "_OTRO"})
            d.SetTypography(QString::fromLatin1(t));
        EXPECT_EQ(d.RecValue(), c.Esperado) << c.Duplicados;
    }
    // The plain text file ignores typography.
    TPrntDestTxtFile plano;
    plano.SetTypography(QStringLiteral("_EXPANDIDO"));
    EXPECT_EQ(plano.RecValue(), QString());
    // A driver that cannot be read: the message, and the codes emptied.
    TPrntDestTxtPrnt d;
    d.SetPRTFile(driver);
    try {
        d.SetPRTFile(Tmp(QStringLiteral("NOEXISTE.Prt")));
        ADD_FAILURE();
    } catch (const EPrntDestError& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("No existe el controlador de impresora |") +
                                   Tmp(QStringLiteral("NOEXISTE.Prt")) + u'|');
    }
    EXPECT_TRUE(d.Codigos()._Expandido.isEmpty());
    EXPECT_EQ(d.Codigos().MaxLinImpre, 72);
}

// Output is Windows-1252 with CR LF after each line; the fiscal controller's destination only hands the lines over.
TEST_F(PrntDestFileTest, ExecuteWritesWindows1252)
{
    TPrntDestTxtPrnt d;
    d.SetRecValue(QStringLiteral("FACTURACIÓN Nº 15"));
    d.Insert();
    d.SetRecValue(QStringLiteral("AÑO ") + QChar(12));
    d.SetFileName(Tmp(QStringLiteral("salida.prn")));
    d.Execute();
    QFile f(Tmp(QStringLiteral("salida.prn")));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("FACTURACI\xD3N N\xBA 15\r\nA\xD1O \x0c\r\n"));
    EXPECT_EQ(LogLines(QStringLiteral("T_AUDI"),
                       QStringLiteral("TPrntDestTxtPrnt.Execute - FileName: ") + Tmp(QStringLiteral("salida.prn")))
                  .size(),
              1);

    TPrntDestTxtCtrlFisc fiscal;
    QString model;
    QStringList lines;
    fiscal.SetModel(QStringLiteral("M1"));
    fiscal.SetOnSaveToFile([&](const QString& m, const QStringList& l) {
        model = m;
        lines = l;
    });
    fiscal.SetRecValue(QStringLiteral("TOTAL 1190"));
    fiscal.SetFileName(Tmp(QStringLiteral("fiscal.txt")));
    fiscal.Execute();
    EXPECT_EQ(model, QStringLiteral("M1"));
    EXPECT_EQ(lines, QStringList{QStringLiteral("TOTAL 1190")});
    EXPECT_FALSE(QFile::exists(Tmp(QStringLiteral("fiscal.txt"))));

    // A "file:" URI is a file too; no destination at all is an error.
    TPrntDestTxtFile uri;
    uri.SetRecValue(QStringLiteral("Ñ"));
    uri.SetFileName(QStringLiteral("file://") + Tmp(QStringLiteral("uri.txt")));
    uri.Execute();
    QFile u(Tmp(QStringLiteral("uri.txt")));
    ASSERT_TRUE(u.open(QIODevice::ReadOnly));
    EXPECT_EQ(u.readAll(), QByteArray("\xD1\r\n"));
    TPrntDestTxtFile sinNombre;
    EXPECT_THROW(sinNombre.Execute(), EPrntDestError);
}

TEST_F(PrntDestFileTest, FiscalControllerSettings)
{
    EXPECT_FALSE(TMngImpFiscal().Available());  // off by default
    TRegistry reg(HKEY_LOCAL_MACHINE);
    ASSERT_TRUE(reg.OpenKey(QStringLiteral("\\SOFTWARE\\Zelvo\\Kolvy2000\\CF"), true));
    reg.WriteInteger(QStringLiteral("Com"), 2);
    reg.WriteInteger(QStringLiteral("Modelo"), 7);
    TMngImpFiscal f;
    EXPECT_TRUE(f.Available());
    EXPECT_EQ(f.COM(), 2);
    EXPECT_EQ(f.MODELO(), 7);
    reg.WriteString(QStringLiteral("Com"), QStringLiteral("COM2"));
    try {
        TMngImpFiscal bad;
        ADD_FAILURE();
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Error en la Lectura de la Configuracion del Contolador fiscal"));
    }
}
