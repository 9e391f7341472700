// The numeric edit's rules: the built edit format, the key filters, the sign toggle and the range check.

#include "controls/core/UCWNumEditReglas.h"
#include "controls/core/UEZelvoControl.h"
#include "controls/core/UGeneral.h"

#include <gtest/gtest.h>

#include <optional>

TEST(ControlesNumEdit, BuildEditFormat)
{
    struct Caso {
        int MaxLength;
        int Decimales;
        bool Separador;
        const char* Formato;
        int MaxLengthFinal;
    };
    const Caso casos[] = {
        {12, 2, true, "###,###,##0.00", 12},
        {12, 0, true, "####,###,###", 12},
        {0, 2, true, "###,###,##0.00", 12},
        {12, 2, false, "########0.00", 12},
        {12, 0, false, "##########", 12},
        {3, 2, false, "0.00", 3},
        {6, 0, true, "####", 6},
        {7, 0, true, "##,###", 7},
        {20, 4, true, "###,###,###,###,##0.0000", 20},
    };
    for (const Caso& c : casos) {
        int largo = c.MaxLength;
        EXPECT_EQ(BuildEditFormat(largo, c.Decimales, c.Separador), QString::fromUtf8(c.Formato))
            << c.MaxLength << " " << c.Decimales << " " << c.Separador;
        EXPECT_EQ(largo, c.MaxLengthFinal);
    }
    EXPECT_EQ(FormatoSinNueves(QStringLiteral("999,990.99")), QStringLiteral("###,##0.##"));
}

TEST(ControlesNumEdit, LosFormatosConstruidosMuestranElCero)
{
    // The built format of 0 decimals shows 0 as an empty text; without a format 0 reads "0".
    EXPECT_EQ(FormatearNumero(0, QStringLiteral("####,###,###")), QString());
    EXPECT_EQ(FormatearNumero(0, QString()), QStringLiteral("0"));
    EXPECT_EQ(FormatearNumero(0, QStringLiteral("###,###,##0.00")), QStringLiteral("0.00"));
    EXPECT_EQ(FormatearNumero(1234.5, QStringLiteral("###,###,##0.00")), QStringLiteral("1,234.50"));
}

TEST(ControlesNumEdit, FiltroDeTeclas)
{
    struct Caso {
        const char16_t* Texto;
        const char16_t* Seleccion;
        char16_t Tecla;
        bool Valida;
    };
    const Caso casos[] = {
        {u"12", u"", u'5', true},       {u"12", u"", u'a', false},
        {u"12", u"", u'.', true},       {u"1.2", u"", u'.', false},   // a second decimal separator
        {u"1.2", u"1.2", u'.', true},   {u"1.2", u".2", u'.', true},  // the existing one is selected
        {u"12", u"", u'-', true},       {u"12", u"", u'+', true},
        {u"12", u"", u',', false},      {u"12", u"", 0x03, true},        // Ctrl+C
        {u"12", u"", 0x16, true},       {u"12", u"", 0x18, true},        // Ctrl+V, Ctrl+X
        {u"12", u"", 0x1B, true},       {u"12", u"", 0x08, true},        // Escape, Backspace
        {u"12", u"", 0x01, false},      {u"12", u"", 0x0D, false},       // Ctrl+A, Enter
        {u"12", u"", u'\u0661', false}, {u"12", u"", u'\u00f1', false},  // above 255, a letter
    };
    for (const Caso& c : casos)
        EXPECT_EQ(IsValidNumChar(QChar(c.Tecla), QString::fromUtf16(c.Texto), QString::fromUtf16(c.Seleccion), u'.'),
                  c.Valida)
            << QString::fromUtf16(c.Texto).toStdString() << " " << int(c.Tecla);
}

TEST(ControlesNumEdit, DigitosQueCabenEnElFormato)
{
    struct Caso {
        const char* Candidato;
        const char* Formato;
        bool Cabe;
    };
    const Caso casos[] = {
        {"1234.56", "###0.00", true},
        {"1234.567", "###0.00", false},  // three decimals
        {"12345", "###0.00", false},
        {"-123.4", "###0.00", true},
        {"-1234", "###0.00", false},  // signs count
        {"1,234,567.8", "###,###,##0.00", true},
        {"12345678901", "###,###,##0.00", true},
        {"123456789012", "###,###,##0.00", false},
        {"12345", "#####", true},
        {"123456", "#####", false},
        {"1.5", "#####", false},
        {"", "###0.00", true},
    };
    for (const Caso& c : casos)
        EXPECT_EQ(DigitsFit(QString::fromUtf8(c.Candidato), QString::fromUtf8(c.Formato), u'.'), c.Cabe)
            << c.Candidato << " " << c.Formato;
    EXPECT_EQ(TextoCandidato(QStringLiteral("1234"), 1, 2, QStringLiteral("9")), QStringLiteral("194"));
    EXPECT_EQ(TextoCandidato(QStringLiteral("12"), 2, 0, QStringLiteral("3")), QStringLiteral("123"));
}

TEST(ControlesNumEdit, ElSignoSeAlternaSinPerderDigitos)
{
    struct Caso {
        const char* Texto;
        char16_t Signo;
        const char* Resultado;
    };
    const Caso casos[] = {
        {"12", u'-', "-12"},
        {"-12", u'-', "12"},
        {"-12", u'+', "12"},
        {"12", u'+', "+12"},
        {"", u'-', "-"},
        // A pasted "1-2" holds its sign inside: the sign goes, the digits stay.
        {"1-2", u'-', "12"},
        {"12-", u'+', "12"},
    };
    for (const Caso& c : casos)
        EXPECT_EQ(AlternarSigno(QString::fromUtf8(c.Texto), QChar(c.Signo)), QString::fromUtf8(c.Resultado)) << c.Texto;
}

TEST(ControlesNumEdit, Rango)
{
    struct Caso {
        bool CheckMin;
        bool CheckMax;
        double Min;
        double Max;
        double x;
        int Decimales;
        std::optional<int> Codigo;
        const char* Mensaje;
        const char* Parametros;
    };
    const Caso casos[] = {
        {true, true, 1, 100, 150, 2, 1247, "150.00 es un número inválido. El rango permitido es 1.00 a 100.00.",
         "150.00~1.00~100.00"},
        {true, true, 1, 100, 0.25, 0, 1247, "0 es un número inválido. El rango permitido es 1 a 100.", "0~1~100"},
        {false, true, 1, 100, 150, 1, 1246, "150.0 es un número invalido. El valor máximo permitido es 100.0.",
         "150.0~100.0"},
        {true, false, 1, 100, -3, 2, 1245, "-3.00 es un número invalido. El valor mínimo permitido es 1.00.",
         "-3.00~1.00"},
        {false, true, 1, 100, 0, 2, std::nullopt, "", ""},     // below the minimum, only the maximum checked
        {true, false, 1, 100, 500, 2, std::nullopt, "", ""},   // above the maximum, only the minimum checked
        {false, false, 1, 60000, 0, 0, std::nullopt, "", ""},  // bounds alone never fail
        {true, true, 1, 100, 100, 2, std::nullopt, "", ""},    // the bounds themselves pass
    };
    for (const Caso& c : casos) {
        try {
            CheckRange(c.x, c.Decimales, c.Min, c.Max, c.CheckMin, c.CheckMax);
            EXPECT_FALSE(c.Codigo) << c.x;
        } catch (const EZelvoControl& e) {
            ASSERT_TRUE(c.Codigo) << c.x;
            EXPECT_EQ(e.ErrorCode, *c.Codigo);
            EXPECT_EQ(e.Message(), QString::fromUtf8(c.Mensaje));
            EXPECT_EQ(e.MessageParameters, QString::fromUtf8(c.Parametros));
            EXPECT_EQ(e.ClassName(), QStringLiteral("EZelvoControl"));
        }
    }
}

TEST(ControlesNumEdit, LecturaDelTexto)
{
    EXPECT_EQ(LeerNumero(QString()), 0);
    EXPECT_EQ(LeerNumero(QStringLiteral("abc")), 0);
    EXPECT_EQ(LeerNumero(QStringLiteral("-1.5")), -1.5);
    EXPECT_EQ(LeerNumero(QStringLiteral("1,234.5")), 0);  // thousands separators are not read
    EXPECT_EQ(TextoSinMiles(QStringLiteral("1,234.50")), QStringLiteral("1234.50"));
    EXPECT_EQ(TextoSinMiles(QString()), QStringLiteral("0"));
    EXPECT_EQ(Maximo(3, 7), 7);
    EXPECT_EQ(Minimo(3, 7), 3);
}

// An amount past a 32-bit integer, up to the database's largest and beyond, written in the installation's masks
// (pesos and two decimals) and read back from the shown text: the same number, with the program's separators and
// with a decimal comma. Typing keeps to the format's digits, never to a length the formatted text exceeds.
TEST(ControlesNumEdit, ImportesGrandesSeEscribenYSeLeenEnteros)
{
    TFormatSettings coma;
    coma.DecimalSeparator = u',';
    coma.ThousandSeparator = u'.';
    struct Caso {
        double Valor;
        const char* Mascara;
        const char* Texto;  // with "." for decimals and "," for thousands
    };
    const Caso casos[] = {
        {2147483647., "#,###,###,###,##0.", "2,147,483,647"},
        {2147483648., "#,###,###,###,##0.", "2,147,483,648"},
        {3000006980., "#,###,###,###,##0.", "3,000,006,980"},
        {9999999999999., "#,###,###,###,##0.", "9,999,999,999,999"},
        {1e15, "#,###,###,###,##0.", "1,000,000,000,000,000"},
        {3570008306.2, "##,###,###,##0.00", "3,570,008,306.20"},
        {9999999999999.99, "##,###,###,##0.00", "9,999,999,999,999.99"},
        {-2147483649., "##,###,###,##0.00", "-2,147,483,649.00"},
    };
    for (const Caso& c : casos) {
        const QString mascara = QString::fromLatin1(c.Mascara);
        const QString esperado = QString::fromLatin1(c.Texto);
        const TFormatSettings usual = TFormatSettings::Defaults();
        const QString texto = FormatearNumero(c.Valor, mascara, usual);
        EXPECT_EQ(texto, esperado);
        EXPECT_EQ(LeerNumero(TextoSinMiles(texto, usual), usual), c.Valor) << c.Texto;
        QString conComa = esperado;
        conComa.replace(u',', u'_').replace(u'.', u',').replace(u'_', u'.');
        EXPECT_EQ(FormatearNumero(c.Valor, mascara, coma), conComa);
        EXPECT_EQ(LeerNumero(TextoSinMiles(conComa, coma), coma), c.Valor) << c.Texto;
    }

    struct Largo {
        const char* Candidato;
        const char* Formato;
        int MaxLength;
        bool Cabe;
    };
    const Largo largos[] = {
        {"3000006980.00", "##########0.00", 12, true},  // the format rules, not the length
        {"9999999999999", "############0", 12, true},  {"123456", "", 5, false}, {"12345", "", 5, true},
        {"12345678901234567890", "", 0, true},
    };
    for (const Largo& l : largos)
        EXPECT_EQ(CabeEnElLargo(QString::fromLatin1(l.Candidato), QString::fromLatin1(l.Formato), l.MaxLength), l.Cabe)
            << l.Candidato << " " << l.Formato;
}
