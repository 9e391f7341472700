/*
 * Answers version questions about a file, with numbers only for the running program's own
 * executable: they are parsed from the build's version text, not read from the file. Naming a
 * file, at construction or later, goes through Load, which clears the old state and then fills the
 * fixed version block and the valid flag together. The string getters find no text, so the two
 * version strings are formatted from that block. Load leaves the translation empty, so language
 * and character set answer "" and vcsUnknown. The file date is separate: it is read from disk at
 * each call, for any file that exists.
 */
#include "foundation/uVerInfo.h"

#include "foundation/uQxPaths.h"
#include "platform/rtl/DateTime.h"

#include <QFileInfo>
#include <QStringList>

#ifndef OVLN_PROJECT_VERSION
// Used when the build defines no version. It still parses, so our executable then counts as valid
// with version 0.0.0.0.
#define OVLN_PROJECT_VERSION "0.0.0"
#endif

namespace {

struct LanguageRow {
    quint16 id;
    const char16_t* name;
};

// Searched from the top, first match wins. The last row is an ordinary one and no end mark: id 0
// answers "Desconocido", while an id missing from the table answers "".
const LanguageRow Languages[] = {
    {0x0401, u"Árabe"},
    {0x0402, u"Bulgaro"},
    {0x0403, u"Catalán"},
    {0x0404, u"Chino tradicional"},
    {0x0405, u"Czech"},
    {0x0406, u"Danés"},
    {0x0407, u"Alemán"},
    {0x0408, u"Griego"},
    {0x0409, u"Inglés"},
    {0x040A, u"Español(España-Alfabetización tradicional)"},
    {0x040B, u"Finlandés"},
    {0x040C, u"Francés(Estandár)"},
    {0x040D, u"Hebreo"},
    {0x040E, u"Hungaro"},
    {0x040F, u"Islandés"},
    {0x0410, u"Italiano(Estandár)"},
    {0x0411, u"Japanes"},
    {0x0412, u"Korean"},
    {0x0413, u"Holandés"},
    {0x0414, u"Noruego(Bokmal)"},
    {0x0415, u"Polaco"},
    {0x0416, u"Portugués(Brasileño)"},
    {0x0417, u"RhaetoRomano"},
    {0x0418, u"Romano"},
    {0x0419, u"Ruso"},
    {0x041A, u"Serbo Croata"},
    {0x041B, u"Eslovaco"},
    {0x041C, u"Albano"},
    {0x041D, u"Sueco"},
    {0x041E, u"Thai"},
    {0x041F, u"Turco"},
    {0x0420, u"Urdu"},
    {0x0421, u"Indonesio"},
    {0x042D, u"Vasco"},
    {0x0436, u"Africaans"},
    {0x0804, u"Chino Simplificado"},
    {0x0807, u"Alemán(Suizo)"},
    {0x0809, u"Inglés(Británico)"},
    {0x080A, u"Español(Mexico)"},
    {0x080C, u"Francés (Belga)"},
    {0x0810, u"Italiano(Suiza)"},
    {0x0813, u"Holandés(Belga)"},
    {0x0814, u"Noruego(Nynorsk)"},
    {0x0816, u"Portugués(Estandár)"},
    {0x081A, u"Serbo Croata"},
    {0x0C07, u"Alemán (Austríaco"},
    {0x0C09, u"Inglés(Australiano"},
    {0x0C0A, u"Español(España-Alfabetización tradicional)"},
    {0x0C0C, u"Francés(Canadiense)"},
    {0x100C, u"Francés(Suiza)"},
    {0x2C0A, u"Español(Argentina)"},
    {0x0000, u"Desconocido"},
};

struct CharSetRow {
    quint16 codePage;
    TVersionCharSet charSet;
};

const CharSetRow CharSets[] = {
    {0, vcsASCII},       {932, vcsJapan},         {949, vcsKorea},
    {950, vcsTaiwan},    {1200, vcsUnicode},      {1250, vcsEasternEuropean},
    {1251, vcsCyrillic}, {1252, vcsMultilingual}, {1253, vcsGreek},
    {1254, vcsTurkish},  {1255, vcsHebrew},       {1256, vcsArabic},
};

QString FormatLongVersion(const TLongVersion& v)
{
    return QStringLiteral("%1.%2.%3.%4").arg(v.Word(0)).arg(v.Word(1)).arg(v.Word(2)).arg(v.Word(3));
}

bool IsOwnExecutable(const QString& fileName)
{
    const QString exe = ExeFileName();
    if (exe.isEmpty() || fileName.isEmpty())
        return false;
    // Canonical paths resolve links and relative parts, so two spellings of one file compare
    // equal. The path is empty for a file that does not exist, and the check below keeps two such
    // empty paths from matching.
    const QString canonical = QFileInfo(fileName).canonicalFilePath();
    return !canonical.isEmpty() && canonical == QFileInfo(exe).canonicalFilePath();
}

}  // namespace

QString VersionLanguageName(quint16 aLanguage)
{
    for (const LanguageRow& row : Languages)
        if (row.id == aLanguage)
            return QString::fromUtf16(row.name);
    return QString();
}

TVersionCharSet VersionCharSetOf(quint16 aCodePage)
{
    for (const CharSetRow& row : CharSets)
        if (row.codePage == aCodePage)
            return row.charSet;
    return vcsUnknown;
}

bool ParseLongVersion(const QString& aText, TLongVersion& aVersion)
{
    // An empty text splits into one empty part, which fails as a number below, so "" is refused
    // too.
    const QStringList parts = aText.split(u'.');
    if (parts.isEmpty() || parts.size() > 4)
        return false;
    // Words the text leaves out stay 0: "1.2" reads as 1.2.0.0.
    quint16 w[4] = {0, 0, 0, 0};
    for (qsizetype i = 0; i < parts.size(); ++i) {
        bool ok = false;
        const uint n = parts[i].toUInt(&ok);
        // Each part must fit 16 bits; without this check 65536 would be cut to 0 by the cast.
        if (!ok || n > 0xFFFF)
            return false;
        w[i] = quint16(n);
    }
    aVersion.MS = (quint32(w[0]) << 16) | w[1];
    aVersion.LS = (quint32(w[2]) << 16) | w[3];
    return true;
}

QString BuildVersionText()
{
    TLongVersion v;
    ParseLongVersion(QStringLiteral(OVLN_PROJECT_VERSION), v);
    return FormatLongVersion(v);
}

TVersionInfo::TVersionInfo(const QString& AFileName) : FFileName(AFileName) { Load(); }

void TVersionInfo::SetFileName(const QString& aValue)
{
    FFileName = aValue;
    Load();
}

void TVersionInfo::Load()
{
    // Cleared before any early return, so changing to another file cannot keep the previous one's
    // version.
    FValid = false;
    FFixed.reset();
    FTranslation.reset();
    if (!IsOwnExecutable(FFileName))
        return;
    TLongVersion v;
    if (!ParseLongVersion(QStringLiteral(OVLN_PROJECT_VERSION), v))
        return;
    // File and product version are the same here, both taken from the project version.
    FFixed = TFixedFileInfo{v, v};
    FValid = true;
}

QString TVersionInfo::GetVerValue(const QString&) const
{
    // Our executables carry no string table: every string value is empty and the versions come from the fixed
    // block.
    return QString();
}

QString TVersionInfo::FileVersion() const
{
    const QString s = GetVerValue(QStringLiteral("FileVersion"));
    if (s.isEmpty() && FValid && FFixed)
        return FormatLongVersion(FFixed->FileVersion);
    return s;
}

QString TVersionInfo::ProductVersion() const
{
    const QString s = GetVerValue(QStringLiteral("ProductVersion"));
    if (s.isEmpty() && FValid && FFixed)
        return FormatLongVersion(FFixed->ProductVersion);
    return s;
}

QString TVersionInfo::Language() const
{
    return FTranslation ? VersionLanguageName(FTranslation->Language) : QString();
}

TVersionCharSet TVersionInfo::VersionCharSet() const
{
    return FTranslation ? VersionCharSetOf(FTranslation->CodePage) : vcsUnknown;
}

double TVersionInfo::VerFileDate() const
{
    // Does not look at FValid: a file without version data still has a date.
    const QFileInfo info(FFileName);
    if (!info.exists())
        return 0;
    return FromQDateTime(info.lastModified());
}
