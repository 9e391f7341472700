#pragma once
// Version data of an executable. Our own executables carry the version the build gives them (the project
// version of CMake); any other file has no version data here and is "not valid".

#include <QString>
#include <QtGlobal>
#include <optional>

// Two 32-bit halves, most significant first; also readable as four 16-bit words (major, minor, release, build).
struct TLongVersion {
    quint32 MS = 0;
    quint32 LS = 0;
    quint16 Word(int i) const  // 0 = major ... 3 = build
    {
        const quint32 half = i < 2 ? MS : LS;
        return quint16((i % 2 == 0) ? (half >> 16) : (half & 0xFFFF));
    }
};

struct TFixedFileInfo {
    TLongVersion FileVersion;
    TLongVersion ProductVersion;
};

struct TVersionTranslation {
    quint16 Language = 0;
    quint16 CodePage = 0;
};

enum TVersionCharSet {
    vcsASCII,
    vcsJapan,
    vcsKorea,
    vcsTaiwan,
    vcsUnicode,
    vcsEasternEuropean,
    vcsCyrillic,
    vcsMultilingual,
    vcsGreek,
    vcsTurkish,
    vcsHebrew,
    vcsArabic,
    vcsUnknown,
};

// Name of a language identifier from the 52-row table (first match), "" when not listed.
QString VersionLanguageName(quint16 aLanguage);
// The character set of a code page, vcsUnknown when not listed.
TVersionCharSet VersionCharSetOf(quint16 aCodePage);
// "1.2.3.4" → the fixed version; false when the text is not up to four dot-separated numbers.
bool ParseLongVersion(const QString& aText, TLongVersion& aVersion);

class TVersionInfo {
public:
    explicit TVersionInfo(const QString& AFileName);

    const QString& FileName() const { return FFileName; }
    void SetFileName(const QString& aValue);
    bool Valid() const { return FValid; }

    // A string value of the version data; "" when not valid or absent.
    QString GetVerValue(const QString& VerName) const;

    QString Comments() const { return GetVerValue(QStringLiteral("Comments")); }
    QString CompanyName() const { return GetVerValue(QStringLiteral("CompanyName")); }
    QString FileDescription() const { return GetVerValue(QStringLiteral("FileDescription")); }
    // Empty string value → the fixed version "%d.%d.%d.%d" (when valid).
    QString FileVersion() const;
    QString InternalName() const { return GetVerValue(QStringLiteral("InternalName")); }
    QString LegalCopyright() const { return GetVerValue(QStringLiteral("LegalCopyright")); }
    QString LegalTrademarks() const { return GetVerValue(QStringLiteral("LegalTrademarks")); }
    QString OriginalFilename() const { return GetVerValue(QStringLiteral("OriginalFilename")); }
    QString ProductVersion() const;
    QString ProductName() const { return GetVerValue(QStringLiteral("ProductName")); }
    QString SpecialBuild() const { return GetVerValue(QStringLiteral("SpecialBuild")); }
    QString PrivateBuild() const { return GetVerValue(QStringLiteral("PrivateBuild")); }

    std::optional<TFixedFileInfo> FixedFileInfo() const { return FFixed; }
    TLongVersion FileLongVersion() const { return FFixed ? FFixed->FileVersion : TLongVersion{}; }
    TLongVersion ProductLongVersion() const { return FFixed ? FFixed->ProductVersion : TLongVersion{}; }
    quint32 VersionNum() const { return FFixed ? FFixed->FileVersion.MS : 0; }

    std::optional<TVersionTranslation> Translation() const { return FTranslation; }
    QString Language() const;
    TVersionCharSet VersionCharSet() const;

    // Last modification of the file as a TDateTime, 0 when the file does not exist.
    double VerFileDate() const;

private:
    void Load();

    QString FFileName;
    bool FValid = false;
    std::optional<TFixedFileInfo> FFixed;
    std::optional<TVersionTranslation> FTranslation;
};

// The version the build gives our executables ("1.0.0.0").
QString BuildVersionText();
