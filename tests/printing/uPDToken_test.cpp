#include "printing/uPDToken.h"

#include "platform/rtl/Exceptions.h"

#include <gtest/gtest.h>

namespace {

TPDKeywords Keywords()
{
    TPDKeywords k;
    k.Cargar();
    return k;
}

}  // namespace

// "@@" prints one "@" and keeps the columns after the word; tokens keep their columns, kinds and names.
TEST(PDToken, SyntaxTable)
{
    const TPDKeywords k = Keywords();
    struct Caso {
        const char* Linea;
        const char* Texto;                                     // the line after "@@" reduction
        QList<std::tuple<int, TPDTokenType, QString>> Tokens;  // column, kind, name
    };
    const QList<Caso> casos = {
        {"Mail: @@CLIENTE  x @FECHA", "Mail: @CLIENTE   x @FECHA", {{20, ttSpecial, QStringLiteral("FECHA")}}},
        {"@@", "@ ", {}},
        {"@NOMBRE  @IMPORTE.2   ",
         "@NOMBRE  @IMPORTE.2",
         {{1, ttKeyword, QStringLiteral("NOMBRE")}, {10, ttKeyword, QStringLiteral("IMPORTE")}}},
        {"@copias=3", "@copias=3", {{1, ttCtrl, QStringLiteral("COPIAS")}}},
        {"@NEGRITAON@NOMBRE@comentario",
         "@NEGRITAON@NOMBRE@comentario",
         {{1, ttTypoGph, QStringLiteral("NEGRITAON")},
          {11, ttKeyword, QStringLiteral("NOMBRE")},
          {18, ttComment, QStringLiteral("COMENTARIO")}}},
        {"@PUT2 @PRECIOT2 @put2 @X",
         "@PUT2 @PRECIOT2 @put2 @X",
         {{1, ttKeyword, QStringLiteral("PU")},
          {7, ttKeyword, QStringLiteral("PRECIOT2")},
          {17, ttKeyword, QStringLiteral("PUT2")},
          {23, ttKeyword, QStringLiteral("X")}}},
        {"a @ b", "a @ b", {{3, ttKeyword, QString()}}},
    };
    for (const Caso& c : casos) {
        const TLineaTokenizada t = TokenizarLinea(QString::fromUtf8(c.Linea), k, 4);
        EXPECT_EQ(t.Texto, QString::fromUtf8(c.Texto)) << c.Linea;
        ASSERT_EQ(int(t.Tokens.size()), int(c.Tokens.size())) << c.Linea;
        for (int i = 0; i < c.Tokens.size(); ++i) {
            EXPECT_EQ(t.Tokens[i]->Column(), std::get<0>(c.Tokens[i])) << c.Linea << " " << i;
            EXPECT_EQ(t.Tokens[i]->TknType(), std::get<1>(c.Tokens[i])) << c.Linea << " " << i;
            EXPECT_EQ(t.Tokens[i]->Text(), std::get<2>(c.Tokens[i])) << c.Linea << " " << i;
            EXPECT_EQ(t.Tokens[i]->Row(), 4);
            EXPECT_EQ(t.Tokens[i]->Order(), i);
        }
    }
    // The columns after a reduced "@@" stay where the template had them.
    const TLineaTokenizada t = TokenizarLinea(QStringLiteral("@@ABC DEF"), k);
    EXPECT_EQ(t.Texto.indexOf(QStringLiteral("DEF")), 6);
}

// A control keyword's value is read from the token's own column, in any case, and keeps every letter and digit to
// the end of the line (templates rely on it).
TEST(PDToken, ControlValues)
{
    const TPDKeywords k = Keywords();
    struct Caso {
        const char* Linea;
        const char* Valor;
    };
    const Caso casos[] = {
        {"@LINEAS 66", "66"},
        {"@COPIAS=2", "2"},
        {"@copias = 3", "3"},
        {"Ver COPIAS antes @COPIAS=4", "4"},  // plain text before the token is not the keyword
        {"@LINEAS 66 @COMENTARIO x", "66COMENTARIOx"},
        {"@TICKET:S", "S"},
    };
    for (const Caso& c : casos) {
        const TLineaTokenizada t = TokenizarLinea(QString::fromUtf8(c.Linea), k);
        ASSERT_FALSE(t.Tokens.empty()) << c.Linea;
        EXPECT_EQ(t.Tokens.front()->RawValue(), QString::fromUtf8(c.Valor)) << c.Linea;
    }
}

// Suffixes: separators, widths, multi-line, truncation and rounding, and the fitting of each kind of value.
TEST(PDToken, FormatAndFitTable)
{
    struct Caso {
        const char* Token;
        TPDFieldType Tipo;
        const char* Valor;
        const char* Esperado;
        std::function<void(TPDToken&)> Opciones = {};
    };
    const QList<Caso> casos = {
        // "IMPORTE.2": thousands ".", decimals ","; width 2 is below the token's own length (10).
        {"IMPORTE.2", pdftImporte, "1234.5", "  1.234,50"},
        {"IMPORTE,2", pdftImporte, "1234.5", "  1,234.50"},
        {"IMPORTE", pdftImporte, "1234.5", "   1,234.50"},  // default width 11
        {"IMPORTE", pdftImporte, "1234.5", "      1,234.50", [](TPDToken& t) { t.ExtenderImporte = true; }},
        {"CANT", pdftCantidad, "3", "     3.00"},                      // quantity: 9 columns
        {"CANTIDADCANTIDAD", pdftCantidad, "3", "             3.00"},  // or the token's length when larger
        {"CANT.", pdftCantidad, "3", "        3,00", [](TPDToken& t) { t.ImprimirALoKolvy = true; }},
        {"PUT2", pdftPrecio, "10.129", "      10.12"},
        {"PUR1", pdftPrecio, "10.16", "       10.2"},
        {"PUT0", pdftPrecio, "10.9", "         10"},
        {"TOT", pdftCurrency, "1500", " $ 1,500.00"},
        {"NOMBRE=5", pdftString, "Compañía", "Compa    "},  // cut to 5, padded to the token's length + 1
        {"NOMBRE", pdftString, "Ana", "Ana    "},
        {"FECHA", pdftDate, "11/03/2024", "11/03/2024"},
        {"N", pdftInteger, "42", "         42"},
        {"N", pdftInteger, "42", "42         ", [](TPDToken& t) { t.TruncateRight = true; }},
        {"IMG", pdftGraphic, "/x/logo.jpg", "/x/logo.jpg"},
        // A number wider than its column prints whole, past the column, never without its first digits.
        {"IMPORTE.2", pdftImporte, "3000006980", "3.000.006.980,00"},
        {"PUT0", pdftPrecio, "3000006980", "3,000,006,980"},
        {"IMPORTE", pdftImporte, "999999999999999", "999,999,999,999,999.00",
         [](TPDToken& t) { t.ExtenderImporte = true; }},
        {"N", pdftInteger, "2147483648000", "2147483648000", [](TPDToken& t) { t.TruncateRight = true; }},
        {"N", pdftInteger, "2147483648", " 2147483648"},
    };
    for (const Caso& c : casos) {
        TPDToken t(QString::fromUtf8(c.Token), 1);
        t.SetFieldType(c.Tipo);
        if (c.Opciones)
            c.Opciones(t);
        t.SetValue(QString::fromUtf8(c.Valor));
        EXPECT_EQ(t.Value(), QString::fromUtf8(c.Esperado)) << c.Token << " " << c.Valor;
    }
    TPDToken mal(QStringLiteral("IMPORTE"), 1);
    mal.SetFieldType(pdftImporte);
    mal.SetValue(QStringLiteral("abc"));
    EXPECT_THROW(mal.Value(), EConvertError);

    // An untyped token that receives a number becomes a float.
    TPDToken sinTipo(QStringLiteral("X"), 1);
    sinTipo.SetValue(QStringLiteral("$ 1,500.5"));
    EXPECT_EQ(sinTipo.FieldType(), pdftFloat);
    TPDToken texto(QStringLiteral("X"), 1);
    texto.SetValue(QStringLiteral("A1"));
    EXPECT_EQ(texto.FieldType(), pdftNone);
}

// A currency token, and any amount of more digits than a double holds, prints every amount the format allows whole
// (18 digits), rounded as written; text that is not an amount is refused.
TEST(PDToken, EveryAmountOfTheFormatPrintsWhole)
{
    struct Caso {
        const char* Token;
        TPDFieldType Tipo;
        const char* Valor;
        const char* Esperado;
    };
    const Caso casos[] = {
        {"TOT", pdftCurrency, "2147483647", "$ 2,147,483,647.00"},
        {"TOT", pdftCurrency, "2147483648", "$ 2,147,483,648.00"},
        {"TOT", pdftCurrency, "1000000000000000", "$ 1,000,000,000,000,000.00"},
        {"TOT", pdftCurrency, "999999999999999999", "$ 999,999,999,999,999,999.00"},
        {"TOT", pdftCurrency, "-999999999999999999", "-$ 999,999,999,999,999,999.00"},
        {"TOT.2", pdftCurrency, "3000006980,5", "$ 3.000.006.980,50"},
        {"TOT", pdftCurrency, "0.005", "     $ 0.01"},
        {"IMPORTE.2", pdftImporte, "999999999999999999", "999.999.999.999.999.999,00"},
        {"PUT0", pdftPrecio, "999999999999999999.5", "999,999,999,999,999,999"},
        {"PUR0", pdftPrecio, "999999999999999998.5", "999,999,999,999,999,999"},
        {"PUR1", pdftPrecio, "123456789012345678.25", "123,456,789,012,345,678.3"},
        {"N", pdftInteger, "999999999999999999", "999999999999999999"},
    };
    for (const Caso& c : casos) {
        TPDToken t(QString::fromUtf8(c.Token), 1);
        t.SetFieldType(c.Tipo);
        t.SetValue(QString::fromUtf8(c.Valor));
        EXPECT_EQ(t.Value(), QString::fromUtf8(c.Esperado)) << c.Token << " " << c.Valor;
    }
    TPDToken mal(QStringLiteral("TOT"), 1);
    mal.SetFieldType(pdftCurrency);
    mal.SetValue(QStringLiteral("abc"));
    EXPECT_THROW(mal.Value(), EConvertError);
}

// "=40M": the value prints in pieces of 40 characters on successive lines.
TEST(PDToken, MultiLine)
{
    TPDToken t(QStringLiteral("OBS=40M"), 1);
    EXPECT_TRUE(t.MultiLine());
    EXPECT_EQ(t.LineWidth(), 40);
    EXPECT_EQ(t.ValueLength(), -1);
    EXPECT_EQ(t.FieldType(), pdftString);
    t.SetValue(QString(40, u'a') + QString(40, u'b') + QStringLiteral("ccc"));
    EXPECT_EQ(t.MultiLinesCount(), 3);
    EXPECT_EQ(t.MultiLineValue(1), QString(40, u'a'));
    EXPECT_EQ(t.MultiLineValue(3), QStringLiteral("ccc").leftJustified(40));
    EXPECT_EQ(t.MultiLineValue(4), QString(40, u' '));
    EXPECT_EQ(t.MultiLineValue(256), QString());
    TPDToken uno(QStringLiteral("OBS"), 1);
    EXPECT_EQ(uno.MultiLinesCount(), 1);
}

TEST(PDToken, KeywordLists)
{
    const TPDKeywords k = Keywords();
    EXPECT_EQ(k.GetKeywordsList().size(), 16 + 1 + 3 + 2 + 14);
    EXPECT_EQ(k.TipoDe(QStringLiteral("lineas:66")), ttCtrl);
    EXPECT_EQ(k.TipoDe(QStringLiteral("NPAGINA")), ttSpecial);
    EXPECT_EQ(k.TipoDe(QStringLiteral("NPAGINAS")), ttKeyword);
    EXPECT_EQ(k.TipoDe(QStringLiteral("exp")), ttTypoGph);
}

TEST(ParserTyp, TicketAndCopies)
{
    struct Caso {
        const char* Typ;
        bool Ticket, Reemplaza;
    };
    const Caso casos[] = {
        {"@TICKET=S\n@COPIAS=2", true, true},
        {"@COPIAS=2\n@TICKET=S", true, true},
        {"@TICKET N\n@COPIAS=2", false, false},
        {"@TICKET=S", true, false},
        {"@ticket: s\nlinea\n@copias 3", true, true},
        {"@TICKET=S\n@COPIAS=1", true, false},
        {"@COPIAS=X\n@TICKET=S", true, false},
        {"sin claves", false, false},
        {"", false, true},
    };
    for (const Caso& c : casos) {
        EXPECT_EQ(TParserTyp::IsTicketMode(QString::fromUtf8(c.Typ)), c.Ticket) << c.Typ;
        EXPECT_EQ(TParserTyp::ReplaceNewPageByEndDoc(QString::fromUtf8(c.Typ)), c.Reemplaza) << c.Typ;
    }
}
