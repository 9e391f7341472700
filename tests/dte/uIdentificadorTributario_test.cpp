#include "dte/model/uIdentificadorTributario.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <array>

namespace {

// Remainder of the weighted sum of a RUT number, computed here independently of the unit.
int RestoRUT(qint64 numero)
{
    static constexpr std::array<int, 8> pesos = {3, 2, 7, 6, 5, 4, 3, 2};
    const QString d = QString::number(numero).rightJustified(8, u'0');
    int s = 0;
    for (int i = 0; i < 8; ++i)
        s += d[i].digitValue() * pesos[i];
    return s % 11;
}

// First RUT number from `desde` whose remainder is `resto`.
qint64 NumeroConResto(qint64 desde, int resto)
{
    for (qint64 n = desde;; ++n) {
        if (RestoRUT(n) == resto)
            return n;
    }
}

const QStringList TodosLosVerificadores = {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9", "K", "k"};

}  // namespace

TEST(ValidarRUT, Table)
{
    struct Caso {
        const char* rut;
        bool valido;
    };
    const Caso casos[] = {
        {"12345678-5", true},
        {"  12345678-5  ", true},  // trimmed
        {"12345678-4", false},
        {"12.345.678-5", false},  // thousands dots
        {"123456785", false},     // no hyphen
        {"12345678-55", false},   // two characters after the hyphen
        {"12345678-", false},
        {"-5", false},
        {"", false},
        {"   ", false},
        {"100008-K", true},   // remainder 1, padded to 00100008
        {"100008-k", false},  // lower-case k refused
        {"100008-0", false},
        {"100002-0", true},  // remainder 0, padded to 00100002
        {"100002-K", false},
        {"0100008-K", true},   // a leading zero is the same number
        {"0x186A8-K", false},  // hexadecimal is not a number here
        {"abc-1", false},
        {"12345678 -5", false},
    };
    for (const Caso& c : casos)
        EXPECT_EQ(ValidarRUT(QString::fromUtf8(c.rut)), c.valido) << c.rut;
}

TEST(ValidarRUT, NumbersOutsideTheRangeFailWhateverTheCheckCharacter)
{
    for (const QString& dv : TodosLosVerificadores) {
        EXPECT_FALSE(ValidarRUT("99999-" + dv)) << dv.toStdString();
        EXPECT_FALSE(ValidarRUT("100000000-" + dv)) << dv.toStdString();
    }
    EXPECT_EQ(DigitoVerificadorRUT(100000000), "");
}

TEST(ValidarRUT, RemainderZeroAndOneGeneratedAcrossTheRange)
{
    for (const qint64 desde : {qint64(100000), qint64(7654321), qint64(99990000)}) {
        const qint64 cero = NumeroConResto(desde, 0);
        const qint64 uno = NumeroConResto(desde, 1);
        for (const QString& dv : TodosLosVerificadores) {
            EXPECT_EQ(ValidarRUT(QString::number(cero) + "-" + dv), dv == "0") << cero << "-" << dv.toStdString();
            EXPECT_EQ(ValidarRUT(QString::number(uno) + "-" + dv), dv == "K") << uno << "-" << dv.toStdString();
        }
    }
}

TEST(ValidarCUIT, Table)
{
    struct Caso {
        const char* cuit;
        bool valido;
    };
    const Caso casos[] = {
        {"20-12345678-6", true},  {"20123456786", true},
        {" 20123456786 ", true},  {"20123456785", false},
        {"20-123456786", false},  // hyphen in the wrong place
        {"201-2345678-6", false}, {"20-12345678-", false},
        {"2O123456786", false},  // letter O
        {"20.12345678.6", false}, {"", false},
        {"2012345678", false},
    };
    for (const Caso& c : casos)
        EXPECT_EQ(ValidarCUIT(QString::fromUtf8(c.cuit)), c.valido) << c.cuit;

    // Weighted sums by hand: 2000000000 -> 10, check 1; 3000000000 -> 15, check 7; 2300000000 -> 22, remainder 0,
    // check 11 taken as 0; 2000000001 -> 12, remainder 1, check 10, which no single digit can match.
    EXPECT_TRUE(ValidarCUIT("20000000001"));
    EXPECT_TRUE(ValidarCUIT("30000000007"));
    EXPECT_TRUE(ValidarCUIT("23000000000"));
    for (int d = 0; d <= 9; ++d)
        EXPECT_FALSE(ValidarCUIT(QStringLiteral("2000000001%1").arg(d))) << d;
}

TEST(ValidarIdentificadorTributario, DispatchesByLegislation)
{
    struct Caso {
        const char* id;
        int legislacion;
        bool valido;
    };
    const Caso casos[] = {
        {"", 0, true},
        {"   ", 1, true},
        {"12345678-5", 1, true},
        {"12345678-4", 1, false},
        {"12345678-5", 0, false},
        {"20-12345678-6", 0, true},
        {"20-12345678-6", 1, false},
        {"cualquier cosa", 2, true},
    };
    for (const Caso& c : casos)
        EXPECT_EQ(ValidarIdentificadorTributario(QString::fromUtf8(c.id), c.legislacion), c.valido)
            << c.id << " / " << c.legislacion;
}
