// The user's own temporary folder: created private, taken back private, never through a link or a planted file.
#include "foundation/uCarpetaTemporal.h"

#include "platform/rtl/Exceptions.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <sys/stat.h>

namespace {

int Permisos(const QString& Ruta)
{
    struct stat st {};
    return ::stat(QFile::encodeName(Ruta).constData(), &st) == 0 ? int(st.st_mode & 07777) : -1;
}

TEST(CarpetaTemporal, PrivadaDelUsuario)
{
    QTemporaryDir base;
    const QString carpeta = CarpetaPrivadaEn(base.path() + u'/');
    EXPECT_EQ(QFileInfo(carpeta).absolutePath(), QFileInfo(base.path()).absoluteFilePath());
    EXPECT_EQ(Permisos(carpeta), 0700);
    // An existing folder of ours is taken and closed again.
    ASSERT_EQ(::chmod(QFile::encodeName(carpeta).constData(), 0755), 0);
    EXPECT_EQ(CarpetaPrivadaEn(base.path()), carpeta);
    EXPECT_EQ(Permisos(carpeta), 0700);

    // A link or a file planted under the name is refused.
    QTemporaryDir otra, ajena;
    const QString nombre = QFileInfo(carpeta).fileName();
    ASSERT_TRUE(QFile::link(ajena.path(), otra.filePath(nombre)));
    EXPECT_THROW(CarpetaPrivadaEn(otra.path()), EInOutError);
    QTemporaryDir conArchivo;
    QFile f(conArchivo.filePath(nombre));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    EXPECT_THROW(CarpetaPrivadaEn(conArchivo.path()), EInOutError);
}

}  // namespace
