#pragma once
// Dotted version texts of up to four groups (major, minor, release, build: 14.11.100.0005): their canonical form,
// cutting, padding, hotfix texts, and comparison at a chosen depth. Stateless: every operation is a class function.
//
// Equality is numeric at any width; ordering compares canonical texts (groups padded to 3 digits, the fourth to 4),
// so it is numeric only for groups that fit those widths: 1000 is not greater than 999.

#include <QString>
#include <vector>

// Depth of an operation: groups 0..n; tdCentenaTercerGrupo is groups 0 and 1 and the hundreds of group 2, and only
// equality accepts it.
enum TDeep : int { tdPrimerGrupo, tdSegundoGrupo, tdTercerGrupo, tdCuartoGrupo, tdCentenaTercerGrupo };

class TQxVersionCompare {
public:
    // Groups 0..Level equal as whole numbers; a version with fewer groups repeats its last one. Never raises: a group
    // that is not a number makes the answer false.
    static bool Equal(const QString& VersionA, const QString& VersionB, TDeep Level);
    // The canonical form of the first is greater than that of the second (ordinal text comparison).
    static bool Greater(const QString& SupposedlyHigherVersion, const QString& MinorVersion, TDeep Level);
    static bool GreaterOrEqual(const QString& SupposedlyHigherVersion, const QString& MinorVersion, TDeep Level);
};

class TQxVersionFormat {
public:
    // Groups 0..Level, each left-padded with "0" to 3 digits (the fourth to 4); a missing group is all zeros, a
    // longer one stays whole. 14.11.1 at tdCuartoGrupo is 014.011.001.0000.
    static QString VersionFormat(const QString& Version, TDeep Level);
    // The listed groups left-padded (group 0 to 1 digit, group 1 to 2, groups 2 and 3 to 3); with
    // CompleteNullPositions the version is first extended to four groups ("00" for group 1, "000" for the others).
    // (14.1, [tdSegundoGrupo], true) gives 14.01.000.000.
    static QString CompleteWithZerosAtLevel(const QString& Version, const std::vector<TDeep>& Levels,
                                            bool CompleteNullPositions);
    // The version at its third group, ".", and the last four digits of the number left-padded with "0":
    // (14.11.100, 5) gives 14.11.100.0005.
    static QString CompleteWithZerosHotfixNumberFromSequencialNumber(const QString& VersionNumber,
                                                                     int SequencialNumber);
    // Groups 0..Level joined with "."; a shorter version ends in "." (14.11 at tdTercerGrupo gives "14.11.").
    static QString GetVersionAtLevel(const QString& Version, TDeep Level);
    // The text of group Level, empty when the version has fewer groups.
    static QString GetLevelFromVersion(const QString& AVersion, TDeep Level);
    // 014.011.100.0005 gives 14.11.100.0005: group 0 without leading zeros, the last two characters of group 1,
    // group 2 and, when present, group 3.
    static QString FixVersionFromLongFormat(const QString& AVersion);
    // The text before (From) or after (To) the first "-", trimmed; the text unchanged when it has no "-".
    static QString VersionFromHotfix(const QString& HotFixNumberSecuence);
    static QString VersionToHotfix(const QString& HotFixNumberSecuence);
    // A table version as stored in the suite's tables: 1411100 gives 14.11.100. Empty stays empty; a text shorter
    // than five characters is not a table version and comes back trimmed and unchanged.
    static QString VersionFromTableVersionKolvy(const QString& ATableVersion);
};

// The message of every operation but equality when given tdCentenaTercerGrupo.
QString VersionLevelErrorText();
