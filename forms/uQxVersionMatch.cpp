/*
 * Translates integer depths (1 to 4) and hotfix levels into TDeep and hands the work to
 * TQxVersionCompare and TQxVersionFormat, which hold the version rules. NtoDeep and
 * NivelNumHFToDeep throw on a value outside their range, before the version text is processed.
 * CompareVersions and ConvertirNroVersion compute their result here. No state is kept between
 * calls.
 */
#include "forms/uQxVersionMatch.h"

#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Strings.h"

TDeep NtoDeep(int N)
{
    // The range check also keeps tdCentenaTercerGrupo, which is 4, out of reach: N = 4 gives 3,
    // tdCuartoGrupo.
    if (N < 1 || N > 4)
        throw Exception(QStringLiteral("Error en NtoDeep, valor recibido incorrecto (%1)").arg(N));
    return TDeep(N - 1);
}

TDeep NivelNumHFToDeep(TNivelNumeroHF N)
{
    switch (N) {
    case tnnCero:
        return tdPrimerGrupo;
    case tnnUno:
        return tdSegundoGrupo;
    case tnnDos:
        return tdTercerGrupo;
    case tnnTres:
        return tdCuartoGrupo;
    }
    throw Exception(QStringLiteral("Error en NivelNumHFToDeep, N desconocido"));
}

QString TQxVersionUtils::VersionFormat(const QString& sVersion, int nDeep)
{
    return TQxVersionFormat::VersionFormat(sVersion, NtoDeep(nDeep));
}

bool TQxVersionUtils::Equal(const QString& VersionA, const QString& VersionB, int nDeep)
{
    return TQxVersionCompare::Equal(VersionA, VersionB, NtoDeep(nDeep));
}

bool TQxVersionUtils::IsGreater(const QString& sSupposedlyHigherVersion, const QString& sMinorVersion)
{
    return TQxVersionCompare::Greater(sSupposedlyHigherVersion, sMinorVersion, tdCuartoGrupo);
}

bool TQxVersionUtils::IsGreaterOrEqual(const QString& sSupposedlyHigherVersion, const QString& sMinorVersion)
{
    return TQxVersionCompare::GreaterOrEqual(sSupposedlyHigherVersion, sMinorVersion, tdCuartoGrupo);
}

int TQxVersionUtils::CompareVersions(const QString& Version1, const QString& Version2)
{
    // Padding makes text order follow number order: 14.9 becomes 014.009.000.0000, below
    // 014.011.000.0000 for 14.11.
    const QString a = VersionFormat(Version1, 4);
    const QString b = VersionFormat(Version2, 4);
    return a > b ? 1 : (a < b ? -1 : 0);
}

bool TQxVersionUtils::SonVersionesDeBaseDeDatosCompatibles(const QString& versionA, const QString& versionB)
{
    // 14.11.100 and 14.11.199 are compatible, 14.11.200 is not.
    return TQxVersionCompare::Equal(versionA, versionB, tdCentenaTercerGrupo);
}

QString TQxVersionUtils::ObtenerNumeroVersionANivelX(const QString& version, TNivelNumeroHF aCualNivel)
{
    return TQxVersionFormat::GetVersionAtLevel(version, NivelNumHFToDeep(aCualNivel));
}

QString TQxVersionUtils::ObtenerNumeroVersionANivelXSinSeparadores(const QString& version, TNivelNumeroHF aCualNivel)
{
    return ObtenerNumeroVersionANivelX(version, aCualNivel).remove(u'.');
}

QString TQxVersionUtils::VersionFromHotfix(const QString& HotFixNumber)
{
    return TQxVersionFormat::VersionFromHotfix(HotFixNumber);
}

QString TQxVersionUtils::VersionToHotfix(const QString& HotFixNumber)
{
    return TQxVersionFormat::VersionToHotfix(HotFixNumber);
}

quint32 TQxVersionUtils::ConvertirNroVersion(const QString& sNroVersion)
{
    quint32 sum = 0;
    QString text = sNroVersion;
    for (;;) {
        const qsizetype dots = text.count(u'.');
        if (dots == 0) {
            sum += quint32(StrToInt(text));
            return sum;
        }
        // The weight comes from the dots still left, so 1.2.3 adds 1 * 1000000, then 2 * 1000,
        // then 3. Results can be ordered only between versions with the same number of groups, and
        // while the sum fits 32 bits: 1.2 gives 1002, but 1.2.0 gives 1002000.
        quint32 weight = 1;
        for (qsizetype i = 0; i < dots; ++i)
            weight *= 1000u;
        const qsizetype p = text.indexOf(u'.');
        sum += quint32(StrToInt(text.left(p))) * weight;
        text = text.mid(p + 1);
    }
}
