// The user's own temporary folder: created private, taken back private, never through a link or a planted file.
#include "foundation/uCarpetaTemporal.h"

#include "platform/rtl/Exceptions.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <csignal>
#include <sched.h>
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
    EXPECT_TRUE(
        propia.startsWith(CarpetaPrivadaEn(base.path()) + QStringLiteral("/corrida-%1-").arg(qint64(::getpid()))));
    EXPECT_NE(propia, dejada);
    EXPECT_EQ(Permisos(propia), 0700);
    EXPECT_FALSE(QFileInfo::exists(dejada));
    // Taken again within the run, it is the same folder and keeps its files.
    QFile f(propia + QStringLiteral("/LibroGVA1141.xml"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    EXPECT_EQ(CarpetaCorridaEn(base.path()), propia);
    EXPECT_TRUE(QFile::exists(propia + QStringLiteral("/LibroGVA1141.xml")));
    QuitarCarpetaPrivada(propia);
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

// Runs Sweep in a process of a process-number space of its own, where no process of this test can be seen (as a run
// in another container sharing /tmp); answers the sweep's count, or -1 when such a space cannot be made here.
int BarrerDesdeOtroEspacio(const QString& Base)
{
    const pid_t hijo = ::fork();
    if (hijo < 0)
        return -2;
    if (hijo == 0) {
        if (::unshare(CLONE_NEWPID) != 0 && ::unshare(CLONE_NEWUSER | CLONE_NEWPID) != 0)
            ::_exit(255);
        const pid_t barredor = ::fork();
        if (barredor < 0)
            ::_exit(254);
        if (barredor == 0) {
            // The first process of the new space: its number is 1, this test's processes are not there.
            int n = 250;
            try {
                n = ::getpid() == 1 ? LimpiarCarpetasPrivadasDeCorridasTerminadas(Base) : 253;
            } catch (...) {
            }
            ::_exit(n);
        }
        int estado = 0;
        ::waitpid(barredor, &estado, 0);
        ::_exit(WIFEXITED(estado) ? WEXITSTATUS(estado) : 252);
    }
    int estado = 0;
    if (::waitpid(hijo, &estado, 0) != hijo || !WIFEXITED(estado))
        return -2;
    return WEXITSTATUS(estado) == 255 ? -1 : WEXITSTATUS(estado);
}

// A run's private folders of every kind are its own while it runs, whatever process a sweep runs in: a run that
// cannot see the owner's process (another container sharing /tmp) leaves them all; once the owner is killed, the
// next run's start removes them all, though a program it started still runs.
TEST(CarpetaTemporal, LasCarpetasDeUnaCorridaVivaQuedanYLasDeUnaMuertaSeVan)
{
    QTemporaryDir espacio;
    ASSERT_TRUE(espacio.isValid());
    // Spaces and accents in the shared folder's path, as a user's TMPDIR may have.
    const QString base = espacio.filePath(QStringLiteral("temporal compartido ñandú"));
    ASSERT_TRUE(QDir().mkpath(base + QStringLiteral("/RtaCLI")));
    int listo[2], fin[2];
    ASSERT_EQ(::pipe(listo), 0);
    ASSERT_EQ(::pipe(fin), 0);
    const pid_t duenio = ::fork();
    ASSERT_GE(duenio, 0);
    if (duenio == 0) {
        ::close(listo[0]);
        ::close(fin[1]);
        QByteArray rutas;
        try {
            QStringList carpetas{CarpetaCorridaEn(base), CrearCarpetaPrivadaProceso(QStringLiteral("respuestas"),
                                                                                    base + QStringLiteral("/RtaCLI"))};
            for (const char* prefijo : {"ovln-impresion", "ovln-cert", "ovln-abrir", "ovln-recibo"})
                carpetas << CrearCarpetaPrivadaProceso(QString::fromLatin1(prefijo), base);
            for (const QString& c : carpetas) {
                QFile f(c + QStringLiteral("/cliente.pdf"));
                if (!f.open(QIODevice::WriteOnly) || f.write("%PDF-1.4") != 8)
                    ::_exit(1);
                rutas += QFile::encodeName(c) + '\n';
            }
        } catch (...) {
            ::_exit(1);
        }
        // A program started by the run, that outlives it.
        const pid_t programa = ::fork();
        if (programa == 0) {
            ::close(listo[1]);
            ::close(fin[0]);
            ::execlp("sleep", "sleep", "60", static_cast<char*>(nullptr));
            ::_exit(127);
        }
        rutas = QByteArray::number(programa) + '\n' + rutas;
        if (::write(listo[1], rutas.constData(), size_t(rutas.size())) != rutas.size())
            ::_exit(1);
        ::close(listo[1]);
        char c;
        while (::read(fin[0], &c, 1) > 0) {
        }
        ::_exit(0);
    }
    ::close(listo[1]);
    ::close(fin[0]);
    QByteArray leido;
    char bloque[4096];
    ssize_t n;
    while ((n = ::read(listo[0], bloque, sizeof bloque)) > 0)
        leido.append(bloque, int(n));
    ::close(listo[0]);
    QList<QByteArray> lineas = leido.split('\n');
    lineas.removeAll(QByteArray());
    ASSERT_EQ(lineas.size(), 7) << leido.constData();
    const pid_t programa = pid_t(lineas.takeFirst().toLongLong());
    QStringList carpetas;
    for (const QByteArray& l : lineas)
        carpetas << QFile::decodeName(l);

    const int barridas = BarrerDesdeOtroEspacio(base);
    if (barridas == -1) {
        ::kill(duenio, SIGKILL);
        ::kill(programa, SIGKILL);
        ::waitpid(duenio, nullptr, 0);
        GTEST_SKIP() << "no process-number space of its own can be made here";
    }
    EXPECT_EQ(barridas, 0);
    for (const QString& c : carpetas)
        EXPECT_TRUE(QFile::exists(c + QStringLiteral("/cliente.pdf"))) << qPrintable(c);

    // Killed: nothing of it removes its folders; the next run (here, the same sweeper) does, every kind.
    ASSERT_EQ(::kill(duenio, SIGKILL), 0);
    ASSERT_EQ(::waitpid(duenio, nullptr, 0), duenio);
    ::close(fin[1]);
    EXPECT_EQ(::kill(programa, 0), 0);  // the run's program still runs
    EXPECT_EQ(BarrerDesdeOtroEspacio(base), 6);
    for (const QString& c : carpetas)
        EXPECT_FALSE(QFileInfo::exists(c)) << qPrintable(c);
    ::kill(programa, SIGKILL);  // not this test's child: the system collects it
}

}  // namespace
