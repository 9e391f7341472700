/*
 * Formats, cuts and compares dotted version texts. Ordering and the hundreds comparison go through
 * TQxVersionFormat::VersionFormat, whose padded groups can be compared as text, while Equal
 * otherwise walks the groups as numbers. Two ways of splitting are in use: VersionFormat and
 * FixVersionFromLongFormat keep empty pieces, so 14..5 has an empty group 1, and the functions
 * built on Groups drop them, so there group 1 is 5. Operations that take a depth but not
 * tdCentenaTercerGrupo call RejectCentena before reading the version.
 */
#include "forms/uQxVersionUtils.h"

#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Strings.h"

#include <QStringList>

namespace {

void RejectCentena(TDeep Level)
{
    // tdCentenaTercerGrupo has the value 4, so a loop running to int(Level) would take it for a
    // fifth group.
    if (Level == tdCentenaTercerGrupo)
        throw Exception(VersionLevelErrorText());
}

// Groups of a version with the empty pieces left out.
QStringList Groups(const QString& Version) { return Version.split(u'.', Qt::SkipEmptyParts); }

// The next group of an equality walk: the text before the first "." (the rest stays for the next level), or the
// whole remaining text, which then stays as it is.
QString NextGroup(QString& Rest)
{
    // Leaving Rest alone when no dot remains makes a short version repeat its last group: 14.11 at
    // tdTercerGrupo is read as 14, 11, 11.
    const qsizetype p = Rest.indexOf(u'.');
    if (p < 0)
        return Rest;
    const QString group = Rest.left(p);
    Rest = Rest.mid(p + 1);
    return group;
}

QString LeftPad(const QString& Text, int Width) { return Text.rightJustified(Width, u'0'); }

}  // namespace

QString VersionLevelErrorText() { return QStringLiteral("Función incompatible con Level = tdCentenaTercerGrupo"); }

bool TQxVersionCompare::Equal(const QString& VersionA, const QString& VersionB, TDeep Level)
{
    if (Level == tdCentenaTercerGrupo) {
        QString a = TQxVersionFormat::VersionFormat(VersionA, tdTercerGrupo);
        QString b = TQxVersionFormat::VersionFormat(VersionB, tdTercerGrupo);
        // The third group has at least three digits here, so dropping two characters leaves its
        // hundreds: 14.11.100 becomes 014.011.100 and then 014.011.1, while 14.11.5 ends as
        // 014.011.0. The recursive call passes tdTercerGrupo, so it skips this branch and does the
        // numeric walk.
        a.chop(2);
        b.chop(2);
        return Equal(a, b, tdTercerGrupo);
    }
    QString restA = VersionA;
    QString restB = VersionB;
    for (int i = 0; i <= int(Level); ++i) {
        qint64 a = 0;
        qint64 b = 0;
        if (!TryStrToInt64(NextGroup(restA).trimmed(), a) || !TryStrToInt64(NextGroup(restB).trimmed(), b))
            return false;
        if (a != b)
            return false;
    }
    return true;
}

bool TQxVersionCompare::Greater(const QString& SupposedlyHigherVersion, const QString& MinorVersion, TDeep Level)
{
    RejectCentena(Level);
    return TQxVersionFormat::VersionFormat(SupposedlyHigherVersion, Level) >
           TQxVersionFormat::VersionFormat(MinorVersion, Level);
}

bool TQxVersionCompare::GreaterOrEqual(const QString& SupposedlyHigherVersion, const QString& MinorVersion, TDeep Level)
{
    // Equal accepts tdCentenaTercerGrupo and could answer true before Greater rejected it, so the
    // check must come first.
    RejectCentena(Level);
    return Equal(SupposedlyHigherVersion, MinorVersion, Level) || Greater(SupposedlyHigherVersion, MinorVersion, Level);
}

QString TQxVersionFormat::VersionFormat(const QString& Version, TDeep Level)
{
    RejectCentena(Level);
    const QStringList groups = Version.split(u'.');
    QStringList out;
    for (int i = 0; i <= int(Level); ++i) {
        const int width = i == 3 ? 4 : 3;
        out << (i < groups.size() ? LeftPad(groups[i], width) : QString(width, u'0'));
    }
    return out.join(u'.');
}

QString TQxVersionFormat::CompleteWithZerosAtLevel(const QString& Version, const std::vector<TDeep>& Levels,
                                                   bool CompleteNullPositions)
{
    for (TDeep level : Levels)
        RejectCentena(level);
    // count limits how many entries of Levels are processed, not the depths they name: for 14.11
    // and three entries, without CompleteNullPositions, only the first two are handled. With no
    // entries the version comes back untouched.
    std::size_t count = Levels.size();
    const auto groupCount = std::size_t(Groups(Version).size());
    if (!CompleteNullPositions && groupCount < count)
        count = groupCount;

    QString current = Version;
    for (std::size_t e = 0; e < count; ++e) {
        QStringList groups = Groups(current);
        // Only the first round extends the version: it brings one to three groups up to four, and
        // later rounds find four and add nothing.
        if (CompleteNullPositions) {
            if (groups.size() == 1)
                groups << QStringLiteral("00") << QStringLiteral("000") << QStringLiteral("000");
            else if (groups.size() == 2)
                groups << QStringLiteral("000") << QStringLiteral("000");
            else if (groups.size() == 3)
                groups << QStringLiteral("000");
        }
        const int level = int(Levels[e]);
        static constexpr int Widths[] = {1, 2, 3, 3};
        // A group the version does not have has nothing to pad.
        if (level < groups.size())
            groups[level] = LeftPad(groups[level], Widths[level]);
        current = groups.join(u'.');
    }
    return current;
}

QString TQxVersionFormat::CompleteWithZerosHotfixNumberFromSequencialNumber(const QString& VersionNumber,
                                                                            int SequencialNumber)
{
    // right(4) drops the higher digits of a longer number: 12345 gives 2345.
    return GetVersionAtLevel(VersionNumber, tdTercerGrupo) + u'.' +
           LeftPad(QString::number(SequencialNumber), 4).right(4);
}

QString TQxVersionFormat::GetVersionAtLevel(const QString& Version, TDeep Level)
{
    RejectCentena(Level);
    const QStringList groups = Groups(Version);
    QString out;
    for (int i = 0; i < groups.size(); ++i) {
        if (i <= int(Level))
            out += groups[i];
        if (i < int(Level))
            out += u'.';
    }
    return out;
}

QString TQxVersionFormat::GetLevelFromVersion(const QString& AVersion, TDeep Level)
{
    RejectCentena(Level);
    const QStringList groups = Groups(AVersion);
    return int(Level) < groups.size() ? groups[int(Level)] : QString();
}

QString TQxVersionFormat::FixVersionFromLongFormat(const QString& AVersion)
{
    const QStringList groups = AVersion.split(u'.');
    auto group = [&](int i) { return i < groups.size() ? groups[i] : QString(); };
    QString major = group(0);
    qsizetype zeros = 0;
    while (zeros < major.size() && major[zeros] == u'0')
        ++zeros;
    major = major.mid(zeros);
    QString out = major + u'.' + group(1).right(2) + u'.' + group(2);
    if (!group(3).isEmpty())
        out += u'.' + group(3);
    return out;
}

QString TQxVersionFormat::VersionFromHotfix(const QString& HotFixNumberSecuence)
{
    // 14.11.100-5 gives 14.11.100 here and 5 in VersionToHotfix.
    const qsizetype p = HotFixNumberSecuence.indexOf(u'-');
    return p < 0 ? HotFixNumberSecuence : HotFixNumberSecuence.left(p).trimmed();
}

QString TQxVersionFormat::VersionToHotfix(const QString& HotFixNumberSecuence)
{
    const qsizetype p = HotFixNumberSecuence.indexOf(u'-');
    return p < 0 ? HotFixNumberSecuence : HotFixNumberSecuence.mid(p + 1).trimmed();
}

QString TQxVersionFormat::VersionFromTableVersionKolvy(const QString& ATableVersion)
{
    const QString s = ATableVersion.trimmed();
    const qsizetype n = s.size();
    if (n < 5)
        return s;
    // Widths are counted from the right, three characters and then two, so the first group takes
    // whatever is left: 911100 gives 9.11.100.
    return s.left(n - 5) + u'.' + s.mid(n - 5, 2) + u'.' + s.right(3);
}
