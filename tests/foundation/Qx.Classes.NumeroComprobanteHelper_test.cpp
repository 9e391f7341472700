#include "foundation/Qx.Classes.NumeroComprobanteHelper.h"

#include "platform/rtl/Exceptions.h"

#include <gtest/gtest.h>

namespace {

using H = TNroComprobanteHelper;

struct Case {
    const char* name;
    QString result;
    QString expected;
};

void Check(const std::vector<Case>& cases)
{
    for (const Case& c : cases)
        EXPECT_EQ(c.result, c.expected) << c.name;
}

TEST(NroComprobanteHelper, LengthsAndMasks)
{
    static_assert(H::LongLetra() + H::LongPtoVta() + H::LongNroComp() == H::LongNroComp_Completo());
    static_assert(H::LongPtoVtaNroComp() == 13 && H::LongPtoVta_Elect() == 4);
    static_assert(H::LongNroComp_Compras_CL() == 10 && H::LongPuestoCaja_CL() == 2);
    Check({
        {"MascaraLetra_Mayus", H::MascaraLetra_Mayus(), "U"},
        {"MascaraPtoVta_Num_Sin_Cero", H::MascaraPtoVta_Num_Sin_Cero(), "5Z"},
        {"MascaraNroComp_AR_Mayus_Num_Con_Cero_Sin_Guion", H::MascaraNroComp_AR_Mayus_Num_Con_Cero_Sin_Guion(),
         "U5N8N"},
        {"MascaraNroComp_AR_Num_Sin_Guion", H::MascaraNroComp_AR_Num_Sin_Guion(), "X13#"},
        {"MascaraNroComp_CL_Num_Sin_Letra", H::MascaraNroComp_CL_Num_Sin_Letra(), "13#"},
    });
}

TEST(NroComprobanteHelper, Parts)
{
    const QString n = QStringLiteral("A0000100000123");
    Check({
        {"Letra", H::Letra(n), "A"},
        {"LetraPtoVta", H::LetraPtoVta(n), "A00001"},
        {"PtoVta", H::PtoVta(n), "00001"},
        {"NroComp", H::NroComp(n), "00000123"},
        {"PtoVtaNroComp", H::PtoVtaNroComp(n), "0000100000123"},
        {"NroCompComprasCL", H::NroCompComprasCL(n), "0100000123"},
        {"PtoVta_SinLetra", H::PtoVta_SinLetra(QStringLiteral("0000100000123")), "00001"},
        {"NroComp_SinLetra", H::NroComp_SinLetra(QStringLiteral("0000100000123")), "00000123"},
        {"NroComp short", H::NroComp(QStringLiteral("A000010001")), "0001"},
        {"NroComp too short", H::NroComp(QStringLiteral("A0000")), ""},
        {"PtoVta empty", H::PtoVta(QString()), ""},
        {"strPuestoCajaCL", H::strPuestoCajaCL(QStringLiteral("03301")), "01"},
        {"strPuestoCajaCL 4", H::strPuestoCajaCL(QStringLiteral("3301")), ""},
        {"TDocDteCL", H::TDocDteCL(QStringLiteral("03301")), "33"},
        {"TDocDteCL 6", H::TDocDteCL(QStringLiteral("033010")), ""},
        {"TipoDoc_CL", H::TipoDoc_CL(QStringLiteral("A0330100000001")), "33"},
        {"TipoDoc_CL 3 digits", H::TipoDoc_CL(QStringLiteral("E1100100000001")), "110"},
        {"TipoDoc_CL empty", H::TipoDoc_CL(QString()), ""},
    });
    EXPECT_EQ(H::PuestoCajaCL(QStringLiteral("03301")), 1);
    EXPECT_EQ(H::PuestoCajaCL(QStringLiteral("0330")), -1);
    EXPECT_EQ(H::PuestoCajaCL(QString()), -1);

    EXPECT_THROW(H::TipoDoc_CL(QStringLiteral("AX330100000001")), EConvertError);
    EXPECT_THROW(H::TipoDoc_CL(QStringLiteral("A")), EConvertError);
    try {
        H::PuestoCajaCL(QStringLiteral("033AB"));
        ADD_FAILURE() << "no exception";
    } catch (const EConvertError& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("'AB' no es un valor entero válido"));
    }
}

TEST(NroComprobanteHelper, PtoVtaComienzaCon1A9)
{
    struct B {
        const char* text;
        bool full, sinLetra;
    };
    const B cases[] = {
        {"", false, false},
        {"A", false, false},              // no point-of-sale part
        {"A1000100000001", true, false},  // without the letter, "A" is the first character
        {"A0100100000001", false, false},
        {"1000100000001", false, true},
        {"A9", true, false},
        {"9", false, true},
    };
    for (const B& c : cases) {
        EXPECT_EQ(H::PtoVta_ComienzaCon1A9(QString::fromUtf8(c.text)), c.full) << c.text;
        EXPECT_EQ(H::PtoVta_ComienzaCon1A9_NroCompSinLetra(QString::fromUtf8(c.text)), c.sinLetra) << c.text;
    }
}

TEST(NroComprobanteHelper, SqlExpressions)
{
    const QString f = QStringLiteral("TRA84.NRO_DESP");
    Check({
        {"Letra", H::Letra_Substring_SQL(f), "SUBSTRING(TRA84.NRO_DESP, 1, 1)"},
        {"LetraPtoVta", H::LetraPtoVta_Substring_SQL(f), "SUBSTRING(TRA84.NRO_DESP, 1, 6)"},
        {"PtoVta", H::PtoVta_Substring_SQL(f), "SUBSTRING(TRA84.NRO_DESP, 2, 5)"},
        {"PtoVtaNroComp", H::PtoVtaNroComp_Substring_SQL(f), "SUBSTRING(TRA84.NRO_DESP, 2, 13)"},
        {"PtoVta_Elect", H::PtoVta_Elect_Substring_SQL(f), "SUBSTRING(TRA84.NRO_DESP, 3, 4)"},
        {"TDocDTE", H::TDocDTE_Substring_SQL(f), "SUBSTRING(TRA84.NRO_DESP, 3, 2)"},
        {"NroComp", H::NroComp_Substring_SQL(f), "SUBSTRING(TRA84.NRO_DESP, 7, 8)"},
        {"NroComp_Compras_CL", H::NroComp_Compras_CL_Substring_SQL(f), "SUBSTRING(TRA84.NRO_DESP, 5, 10)"},
        {"placeholder-like field", H::NroComp_Substring_SQL(QStringLiteral("%1")), "SUBSTRING(%1, 7, 8)"},
    });
}

TEST(NroComprobanteHelper, Formatting)
{
    Check({
        {"ConGuion", H::NroCompCompleto_ConGuion(QStringLiteral("A0000100000123")), "A00001-00000123"},
        {"ConGuion empty", H::NroCompCompleto_ConGuion(QString()), ""},
        {"SinGuion", H::NroCompCompleto_SinGuion(QStringLiteral("A00001-00000123")), "A0000100000123"},
        {"ConCeros_SinGuion", H::NroCompCompleto_FormateadoConCeros_SinGuion(QStringLiteral(" 0 001-  000123")),
         " 0000100000123"},
        {"ConCeros_SinGuion letter", H::NroCompCompleto_FormateadoConCeros_SinGuion(QStringLiteral("A    1-     123")),
         "A0000100000123"},
        {"NroComp_FormateadoConCeros", H::NroComp_FormateadoConCeros(QStringLiteral(" 45 ")), "00000045"},
        {"NroComp_FormateadoConCeros long", H::NroComp_FormateadoConCeros(QStringLiteral("123456789")), "123456789"},
        {"PtoVta_FormateadoConCeros", H::PtoVta_FormateadoConCeros(QStringLiteral("3")), "00003"},
    });
}

TEST(NroComprobanteHelper, PointOfSaleConversions)
{
    Check({
        {"PtoVta_4 five digits", H::PtoVta_4_Digitos(QStringLiteral("00012")), "0012"},
        {"PtoVta_4 not digits", H::PtoVta_4_Digitos(QStringLiteral("0001A")), "0001A"},
        {"PtoVta_4 four", H::PtoVta_4_Digitos(QStringLiteral("0012")), "0012"},

        {"PV4 14 letter", H::NroComp_Completo_PtoVta_4_Digitos(QStringLiteral("A0000100000001")), "A000100000001"},
        {"PV4 14 blank", H::NroComp_Completo_PtoVta_4_Digitos(QStringLiteral(" 1234500000001")), " 234500000001"},
        {"PV4 14 letter non-digit", H::NroComp_Completo_PtoVta_4_Digitos(QStringLiteral("A00001000X0001")),
         "A00001000X0001"},
        {"PV4 14 hyphen", H::NroComp_Completo_PtoVta_4_Digitos(QStringLiteral("00001-00000001")), "0001-00000001"},
        {"PV4 14 digits only", H::NroComp_Completo_PtoVta_4_Digitos(QStringLiteral("00000100000001")),
         "00000100000001"},
        {"PV4 14 letter hyphen", H::NroComp_Completo_PtoVta_4_Digitos(QStringLiteral("A0001-00000001")),
         "A0001-00000001"},
        {"PV4 13 digits", H::NroComp_Completo_PtoVta_4_Digitos(QStringLiteral("0000100000001")), "000100000001"},
        {"PV4 13 letter", H::NroComp_Completo_PtoVta_4_Digitos(QStringLiteral("A000100000001")), "A000100000001"},
        {"PV4 15", H::NroComp_Completo_PtoVta_4_Digitos(QStringLiteral("A00001-00000001")), "A0001-00000001"},
        {"PV4 15 blank", H::NroComp_Completo_PtoVta_4_Digitos(QStringLiteral(" 00001-00000001")), " 0001-00000001"},
        {"PV4 15 hyphen moved", H::NroComp_Completo_PtoVta_4_Digitos(QStringLiteral("A0000-100000001")),
         "A0001-00000001"},
        {"PV4 15 two hyphens", H::NroComp_Completo_PtoVta_4_Digitos(QStringLiteral("A0000-1-0000001")),
         "A0000-1-0000001"},
        {"PV4 15 no hyphen", H::NroComp_Completo_PtoVta_4_Digitos(QStringLiteral("A00001000000012")),
         "A00001000000012"},
        {"PV4 15 digit first", H::NroComp_Completo_PtoVta_4_Digitos(QStringLiteral("000001-00000001")),
         "000001-00000001"},
        {"PV4 empty", H::NroComp_Completo_PtoVta_4_Digitos(QString()), ""},
        {"PV4 other length", H::NroComp_Completo_PtoVta_4_Digitos(QStringLiteral("A0001")), "A0001"},

        {"PV5", H::ConvertirNroCompCompleto_PV4_a_PV5(QStringLiteral("A000100000001")), "A0000100000001"},
        {"PV5 blank inside", H::ConvertirNroCompCompleto_PV4_a_PV5(QStringLiteral("A0001 0000001")), "A0001 0000001"},
        {"PV5 14", H::ConvertirNroCompCompleto_PV4_a_PV5(QStringLiteral("A0000100000001")), "A0000100000001"},
    });
}

TEST(NroComprobanteHelper, CompletingBlanks)
{
    const QString gaps = QStringLiteral("A    1     123");
    Check({
        {"step 4", H::NroCompCompleto_FormateadoCompletandoEspacios(gaps), "A0000100000123"},
        {"step 4 complete", H::NroCompCompleto_FormateadoCompletandoEspacios(QStringLiteral("A0000100000123")),
         "A0000100000123"},
        {"step 4 hyphen", H::NroCompCompleto_FormateadoCompletandoEspacios(QStringLiteral("A    1-     123")),
         "A0000100000123"},
        {"step 4 short", H::NroCompCompleto_FormateadoCompletandoEspacios(QStringLiteral("B12")), "B0001200000000"},
        {"step 4 empty", H::NroCompCompleto_FormateadoCompletandoEspacios(QString()), ""},
        {"Argentina", H::NroCompCompleto_FormatoNroFacturaCompra(vpArgentina, gaps), "A0000100000123"},
        {"Argentina empty", H::NroCompCompleto_FormatoNroFacturaCompra(vpArgentina, QString()), ""},
        {"Chile", H::NroCompCompleto_FormatoNroFacturaCompra(vpChile, gaps), "A0000000001123"},
        {"Chile complete", H::NroCompCompleto_FormatoNroFacturaCompra(vpChile, QStringLiteral("A0330100000001")),
         "A0330100000001"},
        {"Chile empty", H::NroCompCompleto_FormatoNroFacturaCompra(vpChile, QString()), ""},
    });
}

TEST(NroComprobanteHelper, NroComprobanteCompletoFrom)
{
    Check({
        {"206", H::NroComprobanteCompletoFrom(206, 3, 45), "B0000300000045"},
        {"201", H::NroComprobanteCompletoFrom(201, 12345, 12345678), "A1234512345678"},
        {"203", H::NroComprobanteCompletoFrom(203, 1, 1), "A0000100000001"},
        {"208", H::NroComprobanteCompletoFrom(208, 1, 1), "B0000100000001"},
        {"211", H::NroComprobanteCompletoFrom(211, 1, 1), "C0000100000001"},
        {"213", H::NroComprobanteCompletoFrom(213, 1, 1), "C0000100000001"},
    });
    for (int code : {0, 200, 204, 205, 209, 210, 214, -201}) {
        try {
            H::NroComprobanteCompletoFrom(code, 1, 1);
            ADD_FAILURE() << "no exception for " << code;
        } catch (const Exception& e) {
            EXPECT_EQ(e.ClassName(), QStringLiteral("Exception"));
            EXPECT_EQ(e.Message(),
                      QStringLiteral("No se encuentra especificado el tipo de comprobante afip%1").arg(code));
        }
    }
}

}  // namespace
