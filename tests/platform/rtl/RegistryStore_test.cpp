#include "platform/rtl/RegistryStore.h"

#include "platform/rtl/IniFile.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

class RegistryTest : public ::testing::Test {
protected:
    void SetUp() override { qputenv("OVLN_ROOT", QFile::encodeName(FDir.path())); }
    void TearDown() override { qunsetenv("OVLN_ROOT"); }
    QString Root() const { return FDir.path() + u'/'; }

private:
    QTemporaryDir FDir;
};

}  // namespace

TEST(RegistryKeys, Normalized)
{
    EXPECT_EQ(NormalizeRegistryKey(QStringLiteral("\\Software\\\\Zelvo\\")), QStringLiteral("Software\\Zelvo"));
    EXPECT_EQ(NormalizeRegistryKey(QStringLiteral("a")), QStringLiteral("a"));
    EXPECT_EQ(NormalizeRegistryKey(QStringLiteral("\\")), QString());
}

TEST_F(RegistryTest, EachRootHasItsFile)
{
    EXPECT_EQ(RegistryFileName(HKEY_LOCAL_MACHINE), Root() + QStringLiteral("etc/registry.ini"));
    EXPECT_EQ(RegistryFileName(HKEY_CURRENT_USER), Root() + QStringLiteral("config/ovln/registry.ini"));
}

TEST_F(RegistryTest, WriteAndReadIgnoringCase)
{
    TRegistry reg(HKEY_LOCAL_MACHINE);
    ASSERT_TRUE(reg.OpenKey(QStringLiteral("\\Software\\Zelvo\\Kolvy2000\\llaves"), true));
    reg.WriteString(QStringLiteral("DebugDulan"), QStringLiteral("S"));
    reg.WriteInteger(QStringLiteral("Numero"), 42);
    reg.WriteBool(QStringLiteral("Activo"), true);
    reg.CloseKey();

    TRegistry other(HKEY_LOCAL_MACHINE);
    ASSERT_TRUE(other.OpenKeyReadOnly(QStringLiteral("software\\zelvo\\KOLVY2000\\Llaves\\")));
    EXPECT_EQ(other.ReadString(QStringLiteral("debugdulan")), QStringLiteral("S"));
    EXPECT_EQ(other.ReadInteger(QStringLiteral("NUMERO")), 42);
    EXPECT_TRUE(other.ReadBool(QStringLiteral("activo")));
    EXPECT_EQ(other.ReadString(QStringLiteral("Falta")), QString());
    EXPECT_TRUE(other.KeyExists(QStringLiteral("\\Software\\Zelvo")));  // a parent of an existing key

    // Relative keys open below the open one.
    TRegistry rel(HKEY_LOCAL_MACHINE);
    ASSERT_TRUE(rel.OpenKey(QStringLiteral("\\Software\\Zelvo"), false));
    ASSERT_TRUE(rel.OpenKey(QStringLiteral("Kolvy2000\\llaves"), false));
    EXPECT_EQ(rel.ReadString(QStringLiteral("DebugDulan")), QStringLiteral("S"));

    // The user root is another file.
    TRegistry user(HKEY_CURRENT_USER);
    EXPECT_FALSE(user.OpenKey(QStringLiteral("\\Software\\Zelvo\\Kolvy2000\\llaves"), false));
    EXPECT_FALSE(QFileInfo::exists(RegistryFileName(HKEY_CURRENT_USER)));
}

TEST_F(RegistryTest, ErrorsInSpanish)
{
    TRegistry reg(HKEY_CURRENT_USER);
    ASSERT_TRUE(reg.OpenKey(QStringLiteral("\\Software\\X"), true));
    reg.WriteString(QStringLiteral("Texto"), QStringLiteral("abc"));
    try {
        reg.ReadInteger(QStringLiteral("Texto"));
        FAIL();
    } catch (const ERegistryException& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Tipo de dato inválido para 'Texto'"));
    }
    EXPECT_THROW(reg.ReadInteger(QStringLiteral("Falta")), ERegistryException);

    ASSERT_TRUE(reg.OpenKeyReadOnly(QStringLiteral("\\Software\\X")));
    try {
        reg.WriteString(QStringLiteral("Texto"), QStringLiteral("nuevo"));
        FAIL();
    } catch (const ERegistryException& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("No se pudo guardar el valor 'Texto'"));
    }
    EXPECT_EQ(reg.ReadString(QStringLiteral("Texto")), QStringLiteral("abc"));
    EXPECT_TRUE(reg.ValueExists(QStringLiteral("texto")));
    ASSERT_TRUE(reg.OpenKey(QStringLiteral("\\Software\\X"), false));
    EXPECT_TRUE(reg.DeleteValue(QStringLiteral("TEXTO")));
    EXPECT_FALSE(reg.ValueExists(QStringLiteral("Texto")));
}

TEST_F(RegistryTest, LocalInstallationNumber)
{
    EXPECT_EQ(LocalInstallationNumber(), QString());
    TRegistry reg(HKEY_LOCAL_MACHINE);
    ASSERT_TRUE(reg.OpenKey(RegKeyLlaves, true));
    reg.WriteString(RegValueInstallationNumber, QStringLiteral(" 12345 "));
    EXPECT_EQ(LocalInstallationNumber(), QStringLiteral("12345"));
}
