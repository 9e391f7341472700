// The spin edit's rules.

#include "controls/core/UCWStdJwReglas.h"
#include "controls/core/uCWSpinJWReglas.h"

#include <gtest/gtest.h>

TEST(ControlesSpin, ValoresYTexto)
{
    EXPECT_EQ(FormatoSpin(2), QStringLiteral("#0.00"));
    EXPECT_EQ(FormatoSpin(0), QStringLiteral("#0"));
    EXPECT_EQ(TextoSpin(0, 2, 0, 0), QStringLiteral("0.00"));
    EXPECT_EQ(TextoSpin(0.95 + 0.1, 2, 0, 1), QStringLiteral("1.00"));  // clamped at the maximum
    EXPECT_EQ(TextoSpin(-5, 2, 0, 0), QStringLiteral("-5.00"));         // equal bounds: no bounds
    EXPECT_EQ(TextoSpin(-5, 1, 1, 3), QStringLiteral("1.0"));
    EXPECT_EQ(ValorSpin(QStringLiteral("x"), 2, 9), 2);  // unreadable: the minimum
    EXPECT_EQ(ValorSpin(QStringLiteral("12.5"), 2, 9), 9);
    EXPECT_DOUBLE_EQ(ValorSpin(QStringLiteral("0.2"), 0, 0), 0.2);
}

TEST(ControlesSpin, Teclas)
{
    struct Caso {
        char16_t Tecla;
        bool Editor;
        bool Valida;
    };
    const Caso casos[] = {
        {u'5', true, true},   {u'-', true, true},   {u'+', true, true},  {u'.', true, true},   {u'x', true, false},
        {u',', true, false},  {0x0D, true, false},  {0x08, true, true},  {0x03, true, true},   {0x100, true, false},
        {u'5', false, false}, {0x08, false, false}, {0x03, false, true}, {u'-', false, false},
    };
    for (const Caso& c : casos)
        EXPECT_EQ(IsValidCharSpin(QChar(c.Tecla), c.Editor, u'.'), c.Valida) << int(c.Tecla) << " " << c.Editor;
    // A digit at the maximum's length, with nothing selected, is refused.
    EXPECT_TRUE(DigitoExcedeSpin(QStringLiteral("10.00"), false, 2, 0, 10));
    EXPECT_FALSE(DigitoExcedeSpin(QStringLiteral("10.00"), true, 2, 0, 10));
    EXPECT_FALSE(DigitoExcedeSpin(QStringLiteral("1.00"), false, 2, 0, 10));
    EXPECT_FALSE(DigitoExcedeSpin(QStringLiteral("10000.00"), false, 2, 0, 0));
}

TEST(ControlesEdit, AvisoDeLargo)
{
    // Each step: the text length after a change; whether OnReachLen fires. MaxLength 8.
    struct Paso {
        int Largo;
        bool Dispara;
    };
    auto recorrer = [](bool armado, std::initializer_list<Paso> pasos) {
        bool VerMaxLen = armado;
        int i = 0;
        for (const Paso& p : pasos)
            EXPECT_EQ(VerificarMaxLen(VerMaxLen, p.Largo, 8), p.Dispara) << "paso " << i++;
    };
    // Entered empty: the eighth character fires, and again after deleting one and typing it again.
    EXPECT_TRUE(VerMaxLenAlEntrar(0, 8));
    recorrer(true, {{1, false}, {7, false}, {8, true}, {7, false}, {8, true}});
    // Entered with text: nothing until the text has been emptied.
    EXPECT_FALSE(VerMaxLenAlEntrar(3, 8));
    recorrer(false, {{4, false}, {8, false}, {0, false}, {8, true}});
    // Without a limit nothing fires.
    EXPECT_FALSE(VerMaxLenAlEntrar(0, 0));
    bool v = false;
    EXPECT_FALSE(VerificarMaxLen(v, 0, 0));
}
