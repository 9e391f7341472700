#pragma once
// A second interface over the version operations that takes depths as integers (1 to 4) or hotfix-number levels,
// plus a three-way comparison, the numeric form of a version and the database compatibility test.

#include "forms/uQxVersionUtils.h"

#include <QString>

enum TNivelNumeroHF : int { tnnCero, tnnUno, tnnDos, tnnTres };

// 1..4 → tdPrimerGrupo..tdCuartoGrupo; anything else raises "Error en NtoDeep, valor recibido incorrecto (%d)".
TDeep NtoDeep(int N);
// tnnCero..tnnTres → tdPrimerGrupo..tdCuartoGrupo; anything else raises "Error en NivelNumHFToDeep, N desconocido".
TDeep NivelNumHFToDeep(TNivelNumeroHF N);

class TQxVersionUtils {
public:
    static QString VersionFormat(const QString& sVersion, int nDeep);
    static bool Equal(const QString& VersionA, const QString& VersionB, int nDeep);
    static bool IsGreater(const QString& sSupposedlyHigherVersion, const QString& sMinorVersion);
    static bool IsGreaterOrEqual(const QString& sSupposedlyHigherVersion, const QString& sMinorVersion);
    // 1, -1 or 0 comparing the canonical four-group forms.
    static int CompareVersions(const QString& Version1, const QString& Version2);
    // Two database versions are compatible when major, minor and the hundreds of the third group agree.
    static bool SonVersionesDeBaseDeDatosCompatibles(const QString& versionA, const QString& versionB);
    static QString ObtenerNumeroVersionANivelX(const QString& version, TNivelNumeroHF aCualNivel);
    static QString ObtenerNumeroVersionANivelXSinSeparadores(const QString& version, TNivelNumeroHF aCualNivel);
    static QString VersionFromHotfix(const QString& HotFixNumber);
    static QString VersionToHotfix(const QString& HotFixNumber);
    // Each group weighs 1000 times the next: 1.2.3 gives 1002003 (unsigned 32-bit, wrapping). A group that is not a
    // whole number raises the text-to-number conversion error.
    static quint32 ConvertirNroVersion(const QString& sNroVersion);
};
