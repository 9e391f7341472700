// The user's own temporary folder: created private, taken back private, never through a link or a planted file.
#include "foundation/uCarpetaTemporal.h"

#include "platform/rtl/Exceptions.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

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

// Each run works in a folder of its own: a run killed half-way leaves its files behind, the next run removes them,
// and two runs at once never share one.
TEST(CarpetaTemporal, UnaCarpetaPorCorrida)
{
    QTemporaryDir base;
    int canal[2];
    ASSERT_EQ(::pipe(canal), 0);
    const pid_t muerta = ::fork();
    ASSERT_GE(muerta, 0);
    if (muerta == 0) {
        // A run that dies without ending: its folder and its book file stay.
        const QByteArray carpeta = QFile::encodeName(CarpetaCorridaEn(base.path()));
        QFile f(QFile::decodeName(carpeta) + QStringLiteral("/MensualTotal202403.xml"));
        const bool ok = f.open(QIODevice::WriteOnly) && f.write("<LibroCompraVenta/>") > 0;
        f.close();
        const bool escrito = ::write(canal[1], carpeta.constData(), size_t(carpeta.size())) == carpeta.size();
        ::_exit(ok && escrito ? 0 : 1);
    }
    ::close(canal[1]);
    int estado = 0;
    ASSERT_EQ(::waitpid(muerta, &estado, 0), muerta);
    ASSERT_TRUE(WIFEXITED(estado) && WEXITSTATUS(estado) == 0);
    char ruta[4096] = {};
    const ssize_t leidos = ::read(canal[0], ruta, sizeof ruta - 1);
    ::close(canal[0]);
    ASSERT_GT(leidos, 0);
    const QString dejada = QFile::decodeName(QByteArray(ruta, int(leidos)));
    ASSERT_TRUE(QFile::exists(dejada + QStringLiteral("/MensualTotal202403.xml")));

    const QString propia = CarpetaCorridaEn(base.path());
    EXPECT_EQ(propia, CarpetaPrivadaEn(base.path()) + QStringLiteral("/corrida-") + QString::number(::getpid()));
    EXPECT_NE(propia, dejada);
    EXPECT_EQ(Permisos(propia), 0700);
    EXPECT_FALSE(QFileInfo::exists(dejada));
    // Taken again within the run, it is the same folder and keeps its files.
    QFile f(propia + QStringLiteral("/LibroGVA1141.xml"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    EXPECT_EQ(CarpetaCorridaEn(base.path()), propia);
    EXPECT_TRUE(QFile::exists(propia + QStringLiteral("/LibroGVA1141.xml")));
    QDir(propia).removeRecursively();
}
// A process's private folder in a shared place: made private under its process's number; a later process removes the
// folders of processes that no longer run (with what they hold), never a living one's, another prefix's or a link.
TEST(CarpetaTemporal, LasCarpetasPrivadasDeProcesosMuertosSeRetiran)
{
    QTemporaryDir base;
    ASSERT_TRUE(base.isValid());
    const pid_t hijo = ::fork();
    ASSERT_GE(hijo, 0);
    if (hijo == 0) {
        int codigo = 1;
        try {
            QFile f(CrearCarpetaPrivadaProceso(QStringLiteral("prueba"), base.path()) + QStringLiteral("/cliente.xml"));
            codigo = f.open(QIODevice::WriteOnly) && f.write("<DTE/>") == 6 ? 0 : 1;
        } catch (...) {
        }
        ::_exit(codigo);  // killed: its folder stays
    }
    int estado = 0;
    ASSERT_EQ(::waitpid(hijo, &estado, 0), hijo);
    ASSERT_TRUE(WIFEXITED(estado) && WEXITSTATUS(estado) == 0);
    const QString muerta = base.filePath(QStringLiteral("prueba-%1-").arg(hijo));
    const auto carpetas = [&base] {
        return QDir(base.path()).entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::System, QDir::Name);
    };
    ASSERT_EQ(carpetas().size(), 1);
    ASSERT_TRUE(base.filePath(carpetas().first()).startsWith(muerta));

    // Another prefix, a link to a dead process's name and a name of another form stay.
    ASSERT_TRUE(QDir(base.path()).mkdir(QStringLiteral("otra-%1-abcdef").arg(hijo)));
    ASSERT_TRUE(QDir(base.path()).mkdir(QStringLiteral("prueba-%1").arg(hijo)));
    QTemporaryDir ajena;
    ASSERT_TRUE(QFile::link(ajena.path(), base.filePath(QStringLiteral("prueba-%1-enlace").arg(hijo))));

    const QString propia = CrearCarpetaPrivadaProceso(QStringLiteral("prueba"), base.path());
    EXPECT_EQ(Permisos(propia), 0700);
    EXPECT_TRUE(QFileInfo(propia).fileName().startsWith(QStringLiteral("prueba-%1-").arg(::getpid())));
    QStringList quedan{QStringLiteral("otra-%1-abcdef").arg(hijo), QFileInfo(propia).fileName(),
                       QStringLiteral("prueba-%1").arg(hijo), QStringLiteral("prueba-%1-enlace").arg(hijo)};
    quedan.sort();
    EXPECT_EQ(carpetas(), quedan);
    EXPECT_TRUE(QFileInfo(ajena.path()).isDir());
    // The living process's own folder is never taken for abandoned.
    EXPECT_EQ(LimpiarCarpetasPrivadasAbandonadas(QStringLiteral("prueba"), base.path()), 0);
    EXPECT_TRUE(QFileInfo(propia).isDir());
}

}  // namespace
