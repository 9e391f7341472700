// Version texts: canonical forms, cutting, padding, hotfix texts and comparisons at each depth.

#include "forms/uQxVersionMatch.h"
#include "forms/uQxVersionUtils.h"
#include "platform/rtl/Exceptions.h"

#include <gtest/gtest.h>

namespace {

QString Q(const char* s) { return QString::fromUtf8(s); }

}  // namespace

TEST(QxVersionCompare, IgualdadYOrdenPorNivel)
{
    const struct {
        const char* a;
        const char* b;
        TDeep level;
        bool equal;
        bool greater;  // a > b (not asked at tdCentenaTercerGrupo)
    } casos[] = {
        // A shorter version repeats its last group.
        {"14", "14.14", tdSegundoGrupo, true, false},
        {"14", "14.15", tdSegundoGrupo, false, false},
        // Hundreds of the third group.
        {"14.11.100", "14.11.199", tdCentenaTercerGrupo, true, false},
        {"14.11.100", "14.11.200", tdCentenaTercerGrupo, false, false},
        // A group that is not a number: false, no exception.
        // (ordering compares the texts 014.00x and 014.001)
        {"14.x", "14.1", tdSegundoGrupo, false, true},
        {"", "", tdPrimerGrupo, false, false},
        // Numeric equality at any width, blanks trimmed.
        {" 014 .011", "14.11", tdSegundoGrupo, true, false},
        {"9.40.0", "9.30.0", tdTercerGrupo, false, true},
        // Equality repeats the shorter last group (3 against 0); both canonical forms are 009.003.000.
        {"9.3", "9.3.0", tdTercerGrupo, false, false},
        {"14.11.100.0005", "14.11.100.5", tdCuartoGrupo, true, false},
        {"14.11.100.10", "14.11.100.9", tdCuartoGrupo, false, true},
        // Ordering compares padded texts: a group wider than its width is not greater (by design).
        {"1000", "999", tdPrimerGrupo, false, false},
        {"999", "1000", tdPrimerGrupo, false, true},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(QStringLiteral("%1 / %2 / %3").arg(Q(c.a), Q(c.b)).arg(int(c.level)).toStdString());
        EXPECT_EQ(TQxVersionCompare::Equal(Q(c.a), Q(c.b), c.level), c.equal);
        if (c.level == tdCentenaTercerGrupo)
            continue;
        EXPECT_EQ(TQxVersionCompare::Greater(Q(c.a), Q(c.b), c.level), c.greater);
        EXPECT_EQ(TQxVersionCompare::GreaterOrEqual(Q(c.a), Q(c.b), c.level), c.equal || c.greater);
    }
}

TEST(QxVersionFormat, FormasYCortes)
{
    EXPECT_EQ(TQxVersionFormat::VersionFormat(Q("14.11.1"), tdCuartoGrupo), Q("014.011.001.0000"));
    EXPECT_EQ(TQxVersionFormat::VersionFormat(Q("14.11.1000.12345"), tdCuartoGrupo), Q("014.011.1000.12345"));
    EXPECT_EQ(TQxVersionFormat::VersionFormat(Q("9.3"), tdTercerGrupo), Q("009.003.000"));

    EXPECT_EQ(TQxVersionFormat::GetVersionAtLevel(Q("14.11"), tdTercerGrupo), Q("14.11."));
    EXPECT_EQ(TQxVersionFormat::GetVersionAtLevel(Q("14.11.100.5"), tdSegundoGrupo), Q("14.11"));
    EXPECT_EQ(TQxVersionFormat::GetLevelFromVersion(Q("14.11.100"), tdTercerGrupo), Q("100"));
    EXPECT_EQ(TQxVersionFormat::GetLevelFromVersion(Q("14.11"), tdCuartoGrupo), QString());

    EXPECT_EQ(TQxVersionFormat::CompleteWithZerosAtLevel(Q("14.1"), {tdSegundoGrupo}, true), Q("14.01.000.000"));
    EXPECT_EQ(TQxVersionFormat::CompleteWithZerosAtLevel(Q("4.1.7"), {tdPrimerGrupo, tdTercerGrupo}, false),
              Q("4.1.007"));
    // Without completion only as many entries as the version has groups are used.
    EXPECT_EQ(TQxVersionFormat::CompleteWithZerosAtLevel(Q("14"), {tdPrimerGrupo, tdSegundoGrupo}, false), Q("14"));
    // A group the version does not have has nothing to pad.
    EXPECT_EQ(TQxVersionFormat::CompleteWithZerosAtLevel(Q("4.1"), {tdCuartoGrupo, tdSegundoGrupo}, false), Q("4.01"));

    EXPECT_EQ(TQxVersionFormat::CompleteWithZerosHotfixNumberFromSequencialNumber(Q("14.11.100"), 5),
              Q("14.11.100.0005"));
    EXPECT_EQ(TQxVersionFormat::CompleteWithZerosHotfixNumberFromSequencialNumber(Q("14.11.100.7"), 123456),
              Q("14.11.100.3456"));

    EXPECT_EQ(TQxVersionFormat::FixVersionFromLongFormat(Q("014.011.100.0005")), Q("14.11.100.0005"));
    EXPECT_EQ(TQxVersionFormat::FixVersionFromLongFormat(Q("014.011.100")), Q("14.11.100"));

    EXPECT_EQ(TQxVersionFormat::VersionFromHotfix(Q("14.11.100 - 0005")), Q("14.11.100"));
    EXPECT_EQ(TQxVersionFormat::VersionToHotfix(Q("14.11.100 - 0005")), Q("0005"));
    EXPECT_EQ(TQxVersionFormat::VersionFromHotfix(Q("14.11.100")), Q("14.11.100"));
    EXPECT_EQ(TQxVersionFormat::VersionToHotfix(Q("14.11.100")), Q("14.11.100"));

    EXPECT_EQ(TQxVersionFormat::VersionFromTableVersionKolvy(Q(" 1411100 ")), Q("14.11.100"));
    EXPECT_EQ(TQxVersionFormat::VersionFromTableVersionKolvy(Q("11100")), Q(".11.100"));
    EXPECT_EQ(TQxVersionFormat::VersionFromTableVersionKolvy(Q("")), QString());
    EXPECT_EQ(TQxVersionFormat::VersionFromTableVersionKolvy(Q("123")), Q("123"));
}

TEST(QxVersionUtils, InterfazPorEnteros)
{
    EXPECT_EQ(TQxVersionUtils::CompareVersions(Q("1.2"), Q("1.2.0.0")), 0);
    EXPECT_EQ(TQxVersionUtils::CompareVersions(Q("1.10"), Q("1.9")), 1);
    EXPECT_EQ(TQxVersionUtils::CompareVersions(Q("1.2.0.1"), Q("1.2.1")), -1);
    EXPECT_TRUE(TQxVersionUtils::IsGreater(Q("14.11.100.6"), Q("14.11.100.5")));
    EXPECT_TRUE(TQxVersionUtils::IsGreaterOrEqual(Q("14.11.100.5"), Q("14.11.100.0005")));
    EXPECT_TRUE(TQxVersionUtils::Equal(Q("14.11.5"), Q("14.11.7"), 2));
    EXPECT_EQ(TQxVersionUtils::VersionFormat(Q("14.1"), 1), Q("014"));
    EXPECT_TRUE(TQxVersionUtils::SonVersionesDeBaseDeDatosCompatibles(Q("14.11.100"), Q("14.11.199")));
    EXPECT_FALSE(TQxVersionUtils::SonVersionesDeBaseDeDatosCompatibles(Q("14.11.100"), Q("14.11.200")));
    EXPECT_EQ(TQxVersionUtils::ObtenerNumeroVersionANivelX(Q("14.11.100.5"), tnnDos), Q("14.11.100"));
    EXPECT_EQ(TQxVersionUtils::ObtenerNumeroVersionANivelXSinSeparadores(Q("14.11.100.5"), tnnTres), Q("14111005"));
    EXPECT_EQ(TQxVersionUtils::VersionToHotfix(Q("14.11.100-0007")), Q("0007"));

    EXPECT_EQ(TQxVersionUtils::ConvertirNroVersion(Q("1.2.3")), 1002003u);
    EXPECT_EQ(TQxVersionUtils::ConvertirNroVersion(Q("14.11.100.5")), 14011100005u % 4294967296u);
    EXPECT_EQ(TQxVersionUtils::ConvertirNroVersion(Q("7")), 7u);
}

TEST(QxVersionUtils, TextosDeError)
{
    const QString centena = QStringLiteral("Función incompatible con Level = tdCentenaTercerGrupo");
    auto mensaje = [](const auto& f) {
        try {
            f();
        } catch (const Exception& e) {
            return e.Message();
        }
        return QStringLiteral("(sin excepción)");
    };
    const QString v = Q("14.11.100");
    EXPECT_EQ(mensaje([&] { TQxVersionCompare::Greater(v, v, tdCentenaTercerGrupo); }), centena);
    EXPECT_EQ(mensaje([&] { TQxVersionCompare::GreaterOrEqual(v, v, tdCentenaTercerGrupo); }), centena);
    EXPECT_EQ(mensaje([&] { TQxVersionFormat::VersionFormat(v, tdCentenaTercerGrupo); }), centena);
    EXPECT_EQ(mensaje([&] { TQxVersionFormat::CompleteWithZerosAtLevel(v, {tdCentenaTercerGrupo}, true); }), centena);
    EXPECT_EQ(mensaje([&] { TQxVersionFormat::GetVersionAtLevel(v, tdCentenaTercerGrupo); }), centena);
    EXPECT_EQ(mensaje([&] { TQxVersionFormat::GetLevelFromVersion(v, tdCentenaTercerGrupo); }), centena);
    EXPECT_EQ(mensaje([&] { TQxVersionUtils::CompareVersions(v, v); }), QStringLiteral("(sin excepción)"));

    for (int n : {0, 5, -1})
        EXPECT_EQ(mensaje([&] { NtoDeep(n); }),
                  QStringLiteral("Error en NtoDeep, valor recibido incorrecto (%1)").arg(n));
    EXPECT_EQ(mensaje([&] { TQxVersionUtils::Equal(v, v, 5); }),
              QStringLiteral("Error en NtoDeep, valor recibido incorrecto (5)"));
    EXPECT_EQ(mensaje([&] { NivelNumHFToDeep(TNivelNumeroHF(4)); }),
              QStringLiteral("Error en NivelNumHFToDeep, N desconocido"));

    // A piece that is not a whole number: the conversion error of the text-to-number routine.
    try {
        TQxVersionUtils::ConvertirNroVersion(Q("1.x.3"));
        FAIL() << "sin excepción";
    } catch (const EConvertError& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("'x' no es un valor entero válido"));
    }
}
