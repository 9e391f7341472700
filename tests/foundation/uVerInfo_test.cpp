#include "foundation/uVerInfo.h"

#include "foundation/uQxPaths.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

TEST(VerInfo, OwnExecutableCarriesTheBuildVersion)
{
    TVersionInfo info(ExeFileName());
    ASSERT_TRUE(info.Valid());
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d+\\.\\d+\\.\\d+\\.\\d+$")).match(info.FileVersion()).hasMatch());
    EXPECT_EQ(info.FileVersion(), BuildVersionText());
    EXPECT_EQ(info.ProductVersion(), BuildVersionText());
    EXPECT_EQ(info.CompanyName(), QString());
    EXPECT_EQ(info.VersionNum(), info.FileLongVersion().MS);
    EXPECT_GT(info.VerFileDate(), 0);
}

TEST(VerInfo, AnyOtherFileIsNotValid)
{
    TVersionInfo info(QStringLiteral("/bin/sh"));
    EXPECT_FALSE(info.Valid());
    EXPECT_EQ(info.FileVersion(), QString());
    EXPECT_EQ(info.VersionNum(), 0u);
    EXPECT_EQ(info.Language(), QString());
    EXPECT_EQ(info.VersionCharSet(), vcsUnknown);
    info.SetFileName(QStringLiteral("/no/existe"));
    EXPECT_EQ(info.VerFileDate(), 0);
}

TEST(VerInfo, TablesAndVersionText)
{
    EXPECT_EQ(VersionLanguageName(0x2C0A), QStringLiteral("Español(Argentina)"));
    EXPECT_EQ(VersionLanguageName(0x0C07), QStringLiteral("Alemán (Austríaco"));
    EXPECT_EQ(VersionLanguageName(0x0000), QStringLiteral("Desconocido"));
    EXPECT_EQ(VersionLanguageName(0x340A), QString());
    EXPECT_EQ(VersionCharSetOf(1252), vcsMultilingual);
    EXPECT_EQ(VersionCharSetOf(0), vcsASCII);
    EXPECT_EQ(VersionCharSetOf(65001), vcsUnknown);

    TLongVersion v;
    ASSERT_TRUE(ParseLongVersion(QStringLiteral("1.2.3.4"), v));
    EXPECT_EQ(v.MS, 0x00010002u);
    EXPECT_EQ(v.LS, 0x00030004u);
    EXPECT_EQ(v.Word(3), 4);
    EXPECT_FALSE(ParseLongVersion(QStringLiteral("1.2.x"), v));
    EXPECT_FALSE(ParseLongVersion(QStringLiteral("1.2.3.4.5"), v));
}
