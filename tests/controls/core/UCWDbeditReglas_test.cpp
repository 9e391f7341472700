// The data-aware edit's rules.

#include "controls/core/UCWDbeditReglas.h"
#include "controls/core/UEZelvoControl.h"

#include <gtest/gtest.h>

TEST(ControlesEditDatos, TeclasNumericas)
{
    struct Caso {
        const char* Formato;
        const char* Texto;
        int Inicio, Largo;
        char16_t Tecla;
        bool MinNoNegativo;
        int Esperado;  // 1 accepted, 0 refused, 2 new text
        const char* NuevoTexto;
    };
    // "##0.00" leaves three integer places and two decimals. The selection is taken out before
    // counting, so a digit typed over a selected "123" fits. With MinNoNegativo the minus key is
    // refused but plus still rewrites the text, since it cannot make the value negative.
    const Caso casos[] = {
        {"##0.00", "12", 2, 0, u'3', false, 1, nullptr},
        {"##0.00", "123", 3, 0, u'4', false, 0, nullptr},  // four integer digits do not fit
        {"##0.00", "123", 0, 3, u'4', false, 1, nullptr},  // the selection is replaced
        {"##0.00", "-12", 3, 0, u'3', false, 1, nullptr},  // the sign is not a digit
        {"##0.00", "1.25", 4, 0, u'9', false, 0, nullptr},
        {"##0.00", "1.2", 3, 0, u'.', false, 0, nullptr},  // a second separator
        {"##0.00", "12", 2, 0, u'.', false, 1, nullptr},
        {"##0", "12", 2, 0, u'.', false, 0, nullptr},     // no decimals in the format
        {"", "12345678", 8, 0, u'9', false, 1, nullptr},  // no format: anything
        {"##0", "12", 1, 0, u'-', false, 2, "-12"},       // the sign toggles
        {"##0", "-12", 1, 0, u'-', false, 2, "12"},
        {"##0", "12", 0, 2, u'-', false, 1, nullptr},  // whole text selected: typed normally
        {"##0", "12", 1, 0, u'-', true, 0, nullptr},   // MinValue 0 enforced
        {"##0", "12", 1, 0, u'+', true, 2, "+12"},
    };
    for (const Caso& c : casos) {
        TEstadoTeclaDB e;
        e.Formato = QString::fromLatin1(c.Formato);
        e.Texto = QString::fromLatin1(c.Texto);
        e.SelStart = c.Inicio;
        e.SelLength = c.Largo;
        e.MinNoNegativo = c.MinNoNegativo;
        const TTeclaDB r = ReglaNumericaDB(QChar(c.Tecla), e);
        // Same coding as Esperado: a replacement text counts as 2 whatever Aceptada says.
        const int obtenido = r.NuevoTexto ? 2 : r.Aceptada ? 1 : 0;
        EXPECT_EQ(obtenido, c.Esperado) << c.Formato << " " << c.Texto << " " << char(c.Tecla);
        if (c.NuevoTexto) {
            EXPECT_EQ(r.NuevoTexto.value_or(QString()), QString::fromLatin1(c.NuevoTexto));
        }
    }
    // A paste: each character must be one the field accepts.
    TEstadoTeclaDB p;
    // No format is set, so the outcome of the paste depends on the accepted characters alone.
    p.Validos = ValidosNumericos(false);
    p.Portapapeles = QStringLiteral("1a");
    try {
        ReglaNumericaDB(QChar(0x16), p);
        FAIL();
    } catch (const EZelvoControl& e) {
        EXPECT_EQ(e.ErrorCode, 165);
        EXPECT_EQ(e.Message(), QStringLiteral("El valor ingresado 1a no es de tipo númerico"));
    }
    // The same state is reused with only the clipboard changed, which ties the earlier exception
    // to the "a".
    p.Portapapeles = QStringLiteral("15");
    EXPECT_TRUE(ReglaNumericaDB(QChar(0x16), p).Aceptada);
}

TEST(ControlesEditDatos, LimitesYPasos)
{
    // Both ends belong to the range, so 10 passes. Text that is not a number and empty text also
    // pass: this check judges only the range, not whether the text is numeric.
    EXPECT_NO_THROW(ValidarLimitesDB(QStringLiteral("10"), 0, 10, true, true));
    EXPECT_NO_THROW(ValidarLimitesDB(QStringLiteral("abc"), 0, 10, true, true));
    EXPECT_NO_THROW(ValidarLimitesDB(QString(), 0, 10, true, true));
    // With both flags off the limits are ignored, so 99 passes against 5 and 5.
    EXPECT_NO_THROW(ValidarLimitesDB(QStringLiteral("99"), 5, 5, false, false));
    // 10.5 shows that the value is compared with its decimals; cut to an integer it would pass as
    // 10.
    for (const char* fuera : {"11", "-1", "10.5"}) {
        try {
            ValidarLimitesDB(QString::fromLatin1(fuera), 0, 10, true, true);
            // Unlike FAIL, this does not leave the test, so the remaining values are still tried.
            ADD_FAILURE() << fuera;
        } catch (const EZelvoControl& e) {
            EXPECT_EQ(e.ErrorCode, 1479);
            EXPECT_EQ(e.Message(), QStringLiteral("El valor ingresado debe estar entre 0 y 10."));
            // The parameters carry the two limits joined by "~", apart from the finished message.
            EXPECT_EQ(e.MessageParameters, QStringLiteral("0~10"));
        }
    }
    // A step may land on the limit, but one that would cross it gives no value instead of the
    // limit itself.
    EXPECT_EQ(PasoNumericoDB(QStringLiteral("9"), true, 0, 10, true, true), QStringLiteral("10"));
    EXPECT_FALSE(PasoNumericoDB(QStringLiteral("10"), true, 0, 10, true, true).has_value());
    EXPECT_FALSE(PasoNumericoDB(QStringLiteral("0"), false, 0, 10, true, true).has_value());
    // Text that is not a number counts as 0, so a step down gives -1; no limit is active here to
    // stop it.
    EXPECT_EQ(PasoNumericoDB(QStringLiteral("x"), false, 0, 0, false, false), QStringLiteral("-1"));
    // The step is one minute and carries into the hour.
    EXPECT_EQ(PasoHoraDB(QStringLiteral("10:59"), true, QStringLiteral("hh:nn")), QStringLiteral("11:00"));
    // Up from the last minute wraps to midnight, but down from midnight gives no value, so the two
    // directions are not symmetric.
    EXPECT_EQ(PasoHoraDB(QStringLiteral("23:59"), true, QStringLiteral("hh:nn")), QStringLiteral("00:00"));
    EXPECT_FALSE(PasoHoraDB(QStringLiteral("00:00"), false, QStringLiteral("hh:nn")).has_value());
    // An unreadable time gives no value, whereas the numeric step starts from 0.
    EXPECT_FALSE(PasoHoraDB(QStringLiteral("x"), true, QString()).has_value());
}
