// The version label of the status bar.

#include "forms/uCommercialName.h"
#include "foundation/uQxPaths.h"

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

// Checks two steps separately: reading a version from a file, where a missing file and a file with
// no version give different answers, then turning a version into label text.
TEST(CommercialName, VersionDeArchivoYEtiqueta)
{
    // Our own executable carries the version the build gives it, as four groups.
    const QString propia = TCommercialName::GetFileVersion(ExeFileName());
    EXPECT_TRUE(propia.contains(QRegularExpression(QStringLiteral("^\\d+\\.\\d+\\.\\d+\\.\\d+$"))))
        << propia.toStdString();

    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    EXPECT_EQ(TCommercialName::GetFileVersion(dir.filePath(QStringLiteral("no-existe.exe"))),
              QStringLiteral("File not found"));
    // An existing but empty file has no version to read, so the answer is an empty string, not
    // "File not found".
    QFile otro(dir.filePath(QStringLiteral("otro.exe")));
    ASSERT_TRUE(otro.open(QIODevice::WriteOnly));
    otro.close();
    EXPECT_EQ(TCommercialName::GetFileVersion(otro.fileName()), QString());

    EXPECT_EQ(TCommercialName::GetFromFileVersion(QStringLiteral("14.11.100.5")),
              CommercialReleaseLabel() + QStringLiteral(" (14.11.100.5)"));
    EXPECT_EQ(TCommercialName::GetFromFileVersion(QStringLiteral("14.12.1.0")), QStringLiteral("14.12.1.0"));
    EXPECT_EQ(TCommercialName::GetFromFileVersion(QString()), QString());
}
