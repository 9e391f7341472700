// The writer of files in shared folders: a name is given to a whole file or to nothing, however many names are
// taken and wherever its process is killed; what a killed process left is cleaned by a later one.
#include "foundation/uArchivoNuevo.h"
#include "foundation/uCarpetaTemporal.h"

#include "TempRootFixture.h"

#include "platform/rtl/Exceptions.h"
#include "platform/rtl/MotivosFalla.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <functional>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

QByteArray Leer(const QString& Ruta)
{
    QFile f(Ruta);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(no se pudo leer)");
}

void Crear(const QString& Ruta, const QByteArray& Bytes = {})
{
    QFile f(Ruta);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << Ruta.toStdString();
    f.write(Bytes);
}

// The hidden files of the folder and what its private place holds (private files, marks of pending files).
QStringList Ocultos(const QString& Carpeta)
{
    return QDir(Carpeta).entryList({QStringLiteral(".*")}, QDir::Files | QDir::Hidden) +
           QDir(QDir(Carpeta).filePath(QString::fromLatin1(kCarpetaPrivada)))
               .entryList(QDir::Files | QDir::Hidden | QDir::System);
}

// The folder's visible files, by name.
QStringList Visibles(const QString& Carpeta) { return QDir(Carpeta).entryList(QDir::Files, QDir::Name); }

// Runs Escribir in a child process that ends without anything after it (as one killed right after), and waits for it.
void EnOtroProcesoQueMuere(const std::function<void()>& Escribir)
{
    const pid_t hijo = ::fork();
    ASSERT_GE(hijo, 0);
    if (hijo == 0) {
        try {
            Escribir();
        } catch (...) {
            ::_exit(1);  // the parent sees the failed write by the exit code
        }
        ::_exit(0);
    }
    int estado = 0;
    ::waitpid(hijo, &estado, 0);
    ASSERT_TRUE(WIFEXITED(estado) && WEXITSTATUS(estado) == 0);
}

// However many names of the family are taken (a folder that gathered them for months), the next file gets the first
// free one, and none of those there is touched.
TEST(ArchivoNuevo, NoNumberOfTakenNamesStopsTheNextFile)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString nombre = QStringLiteral("76543210-3_F8T52_F7T56.Xml");
    Crear(dir.filePath(nombre), "primero");
    for (int n = 2; n <= 1000; ++n)
        Crear(dir.filePath(NombreConOrdinal(nombre, n)));
    // Names of other families, and one that only looks like an ordinal, do not count.
    Crear(dir.filePath(QStringLiteral("76543210-3_F8T52_F7T56-1002.xml")));
    Crear(dir.filePath(QStringLiteral("76543210-3_F8T52_F7T56-01001.Xml")));
    const QString escrito = GrabarArchivoNuevo(dir.path(), nombre, "nuevo", QStringLiteral("archivo del envío"));
    EXPECT_EQ(escrito, dir.filePath(QStringLiteral("76543210-3_F8T52_F7T56-1001.Xml")));
    EXPECT_EQ(Leer(escrito), QByteArray("nuevo"));
    EXPECT_EQ(Leer(dir.filePath(nombre)), QByteArray("primero"));

    // A gap left by a file taken away is the first free name.
    ASSERT_TRUE(QFile::remove(dir.filePath(NombreConOrdinal(nombre, 500))));
    EXPECT_EQ(GrabarArchivoNuevo(dir.path(), nombre, "hueco", QStringLiteral("archivo del envío")),
              dir.filePath(NombreConOrdinal(nombre, 500)));
    EXPECT_EQ(GrabarArchivoNuevo(dir.path(), nombre, "otro", QStringLiteral("archivo del envío")),
              dir.filePath(NombreConOrdinal(nombre, 1002)));
    EXPECT_EQ(Ocultos(dir.path()), QStringList());
}

// A process killed at any moment of its writes leaves, under the shared names, only whole files: never an empty
// name nor a cut file. What it was writing stays hidden, and the next process that writes in the folder removes it.
TEST(ArchivoNuevo, AKilledWriteLeavesNoEmptyNameAndItsLeftoverIsCleaned)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString nombre = QStringLiteral("76543210-3_Reporte_Consumo_Folios_30-10-2021_1.xml");
    QByteArray bytes(1024 * 1024, '\0');
    for (qsizetype i = 0; i < bytes.size(); ++i)
        bytes[i] = char('a' + i % 26);
    for (int vuelta = 0; vuelta < 12; ++vuelta) {
        SCOPED_TRACE(vuelta);
        const pid_t hijo = ::fork();
        ASSERT_GE(hijo, 0);
        if (hijo == 0) {
            // The child writes the same family again and again (GrabarArchivoEntero too) until it is killed.
            try {
                for (;;) {
                    GrabarArchivoNuevo(dir.path(), nombre, bytes, QStringLiteral("reporte"));
                    GrabarArchivoEntero(dir.filePath(QStringLiteral("entero.xml")), bytes, QStringLiteral("reporte"));
                }
            } catch (...) {
                ::_exit(1);
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5 + (vuelta * 7) % 40));
        ::kill(hijo, SIGKILL);
        int estado = 0;
        ::waitpid(hijo, &estado, 0);
        ASSERT_TRUE(WIFSIGNALED(estado));
        for (const QString& n : QDir(dir.path()).entryList(QDir::Files)) {
            SCOPED_TRACE(n.toStdString());
            const QByteArray leido = Leer(dir.filePath(n));
            ASSERT_EQ(leido.size(), bytes.size());
            ASSERT_TRUE(leido == bytes);
        }
    }
    // This process's first write in the folder removes what the killed ones left (their processes no longer run).
    GrabarArchivoNuevo(dir.path(), QStringLiteral("otro.xml"), "x", QStringLiteral("reporte"));
    EXPECT_EQ(Ocultos(dir.path()), QStringList());
}

// Which private files are abandoned: those of this machine whose process no longer runs, and any not written for
// more than a quarter of an hour. Another machine's recent one (a shared folder) and files of other kinds stay.
TEST(ArchivoNuevo, AbandonedPrivateFilesAreThoseOfAGoneProcessOrLongUnwritten)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // This machine's form of the name, from a private file of this process.
    const QString privado = GrabarArchivoPrivado(dir.path(), QStringLiteral("a.csv"), "x", QStringLiteral("registro"));
    const QString propio = QFileInfo(privado).fileName();
    ASSERT_TRUE(propio.startsWith(QStringLiteral(".a.csv.tmp-"))) << propio.toStdString();
    const QString anfitrion = propio.section(u'-', 1, 1);
    const QString deOtroProceso = QStringLiteral(".a.csv.tmp-%1-4242-AbC123").arg(anfitrion);
    const QString deOtraMaquina = QStringLiteral(".a.csv.tmp-otramaquina%1-4242-AbC123").arg(anfitrion);
    const QDateTime ahora = QDateTime::currentDateTimeUtc();
    const struct {
        QString Nombre;
        qint64 SegundosAtras;
        bool Vivo;
        bool Abandonado;
    } casos[] = {
        {deOtroProceso, 5, false, true},
        {deOtroProceso, 5, true, false},
        {deOtroProceso, 16 * 60, true, true},
        {deOtraMaquina, 5, false, false},
        {deOtraMaquina, 16 * 60, true, true},
        {deOtraMaquina, -3600, true, false},  // its clock ahead
        {propio, 5, false, false},            // this process's own
        {QStringLiteral("a.csv.tmp-%1-4242-AbC123").arg(anfitrion), 16 * 60, false, false},
        {QStringLiteral(".a.csv.tmp-%1-4242-AbC12").arg(anfitrion), 16 * 60, false, false},
        {QStringLiteral(".config"), 16 * 60, false, false},
    };
    for (const auto& c : casos)
        EXPECT_EQ(TemporalAbandonado(c.Nombre, ahora.addSecs(-c.SegundosAtras), ahora, [&c](qint64) { return c.Vivo; }),
                  c.Abandonado)
            << c.Nombre.toStdString() << " " << c.SegundosAtras << " " << c.Vivo;

    // The private file takes its name whole, replacing the one there.
    Crear(dir.filePath(QStringLiteral("a.csv")), "viejo");
    PonerArchivoPrivado(privado, dir.filePath(QStringLiteral("a.csv")), QStringLiteral("registro"));
    EXPECT_EQ(Leer(dir.filePath(QStringLiteral("a.csv"))), QByteArray("x"));
    EXPECT_EQ(Ocultos(dir.path()), QStringList());
}

// A file written pending stays only once it is kept: discarded (a failed run) it goes at once, and what a killed run
// left goes with the next run of its kind, which then writes under the same name; a file whose holder was stored
// after all (Guardado), another kind's and another's file under a name the killed run only tried all stay.
TEST(ArchivoNuevo, APendingFileStaysOnlyOnceKeptAndAKilledRunsOneGoesWithTheNextRun)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString tipo = QStringLiteral("REPORTES:76543210-3");
    {
        TArchivoPendiente guardado;
        EXPECT_EQ(guardado.Grabar(dir.path(), tipo, QStringLiteral("a.xml"), "a", QStringLiteral("reporte")),
                  dir.filePath(QStringLiteral("a.xml")));
        guardado.Conservar();
        TArchivoPendiente fallido;
        fallido.Grabar(dir.path(), tipo, QStringLiteral("b.xml"), "b", QStringLiteral("reporte"));
        EXPECT_EQ(Ocultos(dir.path()).size(), 2);  // the private file and the mark of the one still pending
    }
    EXPECT_EQ(Visibles(dir.path()), QStringList{QStringLiteral("a.xml")});
    EXPECT_EQ(Ocultos(dir.path()), QStringList());

    // Killed runs: one wrote c.xml, one whose name was taken wrote a.xml's "-2", one of another kind d.xml, and one
    // e.xml whose holder was stored before it was killed.
    for (const char* nombre : {"c.xml", "a.xml", "e.xml"})
        EnOtroProcesoQueMuere([&] {
            TArchivoPendiente p;
            p.Grabar(dir.path(), tipo, QString::fromLatin1(nombre), "muerto", QStringLiteral("reporte"));
            ::_exit(0);  // nothing of this process's objects runs: as killed
        });
    EnOtroProcesoQueMuere([&] {
        TArchivoPendiente p;
        p.Grabar(dir.path(), QStringLiteral("ENVIO:76543210-3"), QStringLiteral("d.xml"), "muerto",
                 QStringLiteral("archivo del envío"));
        ::_exit(0);
    });
    EXPECT_EQ(Visibles(dir.path()),
              (QStringList{QStringLiteral("a-2.xml"), QStringLiteral("a.xml"), QStringLiteral("c.xml"),
                           QStringLiteral("d.xml"), QStringLiteral("e.xml")}));
    // The start of a run removes no pending file: only the run that knows what holds them does.
    LimpiarTemporalesAbandonados(dir.path());
    EXPECT_EQ(Visibles(dir.path()).size(), 5);

    // A question that fails (the database lost) leaves every file and mark as it was, for the next run to ask.
    const QStringList ocultos = Ocultos(dir.path());
    EXPECT_THROW(RetirarPendientesEnLote(dir.path(), tipo,
                                         [](const QStringList&) -> QSet<QString> {
                                             throw Exception(QStringLiteral("Se perdió la conexión"));
                                         }),
                 Exception);
    EXPECT_EQ(Visibles(dir.path()).size(), 5);
    EXPECT_EQ(Ocultos(dir.path()), ocultos);

    QStringList preguntados;
    EXPECT_EQ(RetirarPendientes(dir.path(), tipo,
                                [&](const QString& Ruta) {
                                    preguntados << QFileInfo(Ruta).fileName();
                                    return Ruta.endsWith(QStringLiteral("e.xml"));
                                }),
              2);
    preguntados.sort();
    EXPECT_EQ(preguntados, (QStringList{QStringLiteral("a-2.xml"), QStringLiteral("c.xml"), QStringLiteral("e.xml")}));
    EXPECT_EQ(Visibles(dir.path()),
              (QStringList{QStringLiteral("a.xml"), QStringLiteral("d.xml"), QStringLiteral("e.xml")}));
    EXPECT_EQ(Leer(dir.filePath(QStringLiteral("a.xml"))), QByteArray("a"));
    // The next run writes c.xml under its own name, never as a second copy.
    EXPECT_EQ(GrabarArchivoNuevo(dir.path(), QStringLiteral("c.xml"), "nuevo", QStringLiteral("reporte")),
              dir.filePath(QStringLiteral("c.xml")));
    EXPECT_EQ(RetirarPendientes(dir.path(), QStringLiteral("ENVIO:76543210-3")), 1);
    EXPECT_EQ(Visibles(dir.path()),
              (QStringList{QStringLiteral("a.xml"), QStringLiteral("c.xml"), QStringLiteral("e.xml")}));
    EXPECT_EQ(Ocultos(dir.path()), QStringList());
}

// A name a killed run only tried (another's file took it meanwhile) is never removed: only the file the run wrote.
TEST(ArchivoNuevo, AKilledRunsMarkNeverRemovesAnothersFile)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString tipo = QStringLiteral("ENVIO:76543210-3");
    EnOtroProcesoQueMuere([&] {
        TArchivoPendiente p;
        p.Grabar(dir.path(), tipo, QStringLiteral("f.xml"), "muerto", QStringLiteral("archivo del envío"));
        ::_exit(0);
    });
    // Its file went another way and another run's file has the name now: the mark still names it.
    ASSERT_TRUE(QFile::remove(dir.filePath(QStringLiteral("f.xml"))));
    Crear(dir.filePath(QStringLiteral("f.xml")), "de otro");
    EXPECT_EQ(RetirarPendientes(dir.path(), tipo), 0);
    EXPECT_EQ(Leer(dir.filePath(QStringLiteral("f.xml"))), QByteArray("de otro"));
    EXPECT_EQ(Ocultos(dir.path()), QStringList());
}

// What a killed write left is removed when the next run starts, though it writes nothing in that folder; this
// process's own private file stays.
TEST(ArchivoNuevo, ALeftoverGoesWhenTheNextRunStartsWithoutAWriteThere)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    EnOtroProcesoQueMuere([&] {
        GrabarArchivoPrivado(dir.path(), QStringLiteral("RCV_VENTA.csv"), "muerto", QStringLiteral("registro"));
        ::_exit(0);
    });
    ASSERT_EQ(Ocultos(dir.path()).size(), 1);
    LimpiarTemporalesAbandonados(dir.path());
    EXPECT_EQ(Ocultos(dir.path()), QStringList());
    const QString propio =
        GrabarArchivoPrivado(dir.path(), QStringLiteral("b.csv"), "vivo", QStringLiteral("registro"));
    LimpiarTemporalesAbandonados(dir.path());
    EXPECT_EQ(Ocultos(dir.path()), QStringList{QFileInfo(propio).fileName()});
    EXPECT_EQ(Visibles(dir.path()), QStringList());
    QFile::remove(propio);
}

}  // namespace

// A failure of the system is said in Spanish, whatever its number: the system's own words (in its language) never
// reach the line (they go to the log, here the test's own root). A temporary folder that cannot be made says so the
// same way.
class FallasDelSistema : public TempRootTest {};

TEST_F(FallasDelSistema, SeDicenEnCastellano)
{
    // Every cause the program words, with its own words: a cause that lost them (and fell back to its number) fails.
    const struct {
        int Codigo;
        const char* Motivo;
    } propios[] = {
        {ENOSPC, "no queda espacio en el disco"},
        {EDQUOT, "se agotó la cuota de disco del usuario"},
        {EFBIG, "el archivo supera el tamaño máximo permitido"},
        {EACCES, "permiso denegado"},
        {EPERM, "permiso denegado"},
        {EROFS, "el sistema de archivos es de solo lectura"},
        {EIO, "error de entrada/salida del disco"},
        {ENOENT, "el archivo o su carpeta no existen"},
        {ENOTDIR, "una parte de la ruta no es una carpeta"},
        {EISDIR, "es una carpeta, no un archivo"},
        {EEXIST, "ya existe un archivo con ese nombre"},
        {ENOTEMPTY, "la carpeta no está vacía"},
        {ENAMETOOLONG, "el nombre del archivo es demasiado largo"},
        {ELOOP, "la ruta tiene demasiados enlaces simbólicos"},
        {EMFILE, "el sistema tiene demasiados archivos abiertos"},
        {ENFILE, "el sistema tiene demasiados archivos abiertos"},
        {ENOMEM, "no queda memoria disponible"},
        {EBUSY, "el archivo está en uso"},
        {ETXTBSY, "el archivo está en uso"},
        {EXDEV, "el archivo no puede pasar a otro disco en un solo paso"},
        {EAGAIN, "el recurso no está disponible por ahora; intente de nuevo"},
        {EINTR, "la operación fue interrumpida"},
        {EINVAL, "la operación recibió un valor no válido"},
        {ENOEXEC, "el programa no es un ejecutable válido"},
        {E2BIG, "la lista de argumentos del programa es demasiado larga"},
        {ECHILD, "el proceso hijo ya no existe"},
        {ESRCH, "el proceso ya no existe"},
        {EPIPE, "el otro extremo cerró la comunicación"},
        {EBADF, "el archivo o la conexión ya estaba cerrado"},
        {ENOTSOCK, "el archivo o la conexión ya estaba cerrado"},
        {EADDRINUSE, "la dirección o el puerto ya está en uso"},
        {EADDRNOTAVAIL, "la dirección no está disponible en este equipo"},
        {ENETDOWN, "la red no está disponible"},
        {ENETUNREACH, "la red no está disponible"},
        {EHOSTUNREACH, "no se puede llegar al servidor"},
        {EHOSTDOWN, "no se puede llegar al servidor"},
        {ECONNREFUSED, "conexión rechazada: el servicio no está funcionando en ese servidor y puerto"},
        {ECONNRESET, "la conexión fue cortada por el otro extremo"},
        {ECONNABORTED, "la conexión fue cortada por el otro extremo"},
        {ETIMEDOUT, "tiempo de espera agotado"},
        {ENOTCONN, "no hay conexión"},
        {EOVERFLOW, "el valor es demasiado grande"},
        {ENOSYS, "la operación no está disponible en este sistema"},
        {EOPNOTSUPP, "la operación no está disponible en este sistema"},
        {ESTALE, "el archivo de red ya no es válido; vuelva a abrir la carpeta"},
    };
    QSet<int> worded;
    for (const auto& c : propios) {
        EXPECT_EQ(MotivoFallaEscritura(c.Codigo), QString::fromUtf8(c.Motivo)) << c.Codigo;
        EXPECT_EQ(MotivoErrorSistema(c.Codigo), QString::fromUtf8(c.Motivo)) << c.Codigo;
        worded.insert(c.Codigo);
    }
    // Any other number is said by number, never in the system's words; and no number has words the table above
    // does not check.
    for (int codigo = 1; codigo < 134; ++codigo) {
        const QString sistema = QString::fromLocal8Bit(std::strerror(codigo));
        const QString motivo = MotivoFallaEscritura(codigo);
        EXPECT_FALSE(motivo.contains(sistema, Qt::CaseInsensitive)) << codigo << ": " << motivo.toStdString();
        if (!worded.contains(codigo)) {
            EXPECT_FALSE(MotivoErrorSistemaConocido(codigo)) << codigo << ": " << motivo.toStdString();
            EXPECT_EQ(motivo, QStringLiteral("error del sistema número %1").arg(codigo));
        }
    }
    EXPECT_EQ(MotivoErrorSistema(0), QStringLiteral("causa desconocida"));
    EXPECT_EQ(MotivoFallaEscritura(ENOSPC), QStringLiteral("no queda espacio en el disco"));
    QTemporaryDir base;
    const QString falta = base.path() + QStringLiteral("/no-existe");
    try {
        CarpetaPrivadaEn(falta);
        ADD_FAILURE() << "a folder under a missing one was made";
    } catch (const EInOutError& e) {
        EXPECT_EQ(e.Message(),
                  QStringLiteral("No se puede usar la carpeta temporal %1/ovln-%2: el archivo o su carpeta "
                                 "no existen.")
                      .arg(falta)
                      .arg(::getuid()));
    }
}

// A file that cannot be opened says why in Spanish, from the number the system gave at once or, without one, from
// the kind of failure the file reports; the file's own (English) words never reach the line. A folder given as a
// file says so even when the number seen is another failure's.
TEST_F(FallasDelSistema, UnArchivoQueNoSeAbreDiceElMotivoEnCastellano)
{
    QTemporaryDir base;
    const QString falta = base.path() + QStringLiteral("/no-existe.xml");
    const QString sinLectura = base.path() + QStringLiteral("/sin-lectura.xml");
    Crear(sinLectura, "<a/>");
    QFile::setPermissions(sinLectura, QFileDevice::WriteOwner);
    const struct {
        const char* Caso;
        QString Ruta;
        QIODevice::OpenMode Modo;
        bool ConNumero;   // false: the number was lost before the reason was asked
        int NumeroAjeno;  // a number left by another call, passed instead of the failure's own (0: none)
        const char* Motivo;
        bool SoloSinRoot;
    } casos[] = {
        {"no existe", falta, QIODevice::ReadOnly, true, 0, "el archivo o su carpeta no existen", false},
        {"no existe, sin número", falta, QIODevice::ReadOnly, false, 0, "el archivo o su carpeta no existen", false},
        {"carpeta leída", base.path(), QIODevice::ReadOnly, true, 0, "es una carpeta, no un archivo", false},
        {"carpeta, número ajeno", base.path(), QIODevice::ReadOnly, false, ENOENT, "es una carpeta, no un archivo",
         false},
        {"carpeta escrita", base.path(), QIODevice::WriteOnly, true, 0, "es una carpeta, no un archivo", false},
        {"sin permiso de lectura", sinLectura, QIODevice::ReadOnly, true, 0, "permiso denegado", true},
        {"sin permiso, sin número", sinLectura, QIODevice::ReadOnly, false, 0, "no se pudo abrir el archivo", true},
    };
    for (const auto& c : casos) {
        if (c.SoloSinRoot && ::geteuid() == 0)
            continue;  // root reads any file
        QFile f(c.Ruta);
        errno = 0;
        ASSERT_FALSE(f.open(c.Modo)) << c.Caso;
        const int codigo = c.ConNumero ? errno : c.NumeroAjeno;
        const QString motivo = MotivoFallaArchivo(f, codigo);
        EXPECT_EQ(motivo, QString::fromUtf8(c.Motivo)) << c.Caso;
        EXPECT_FALSE(motivo.contains(f.errorString(), Qt::CaseInsensitive)) << c.Caso;
    }

    // A temporary folder that cannot be made, and a program that does not start.
    EXPECT_EQ(MotivoFallaSistema(ENOSPC, QStringLiteral("No space left on device")),
              QStringLiteral("no queda espacio en el disco"));
    EXPECT_EQ(MotivoFallaSistema(0, QStringLiteral("Unknown error")), QStringLiteral("causa desconocida"));
    QProcess programa;
    programa.start(base.path() + QStringLiteral("/no-hay-programa"), {});
    ASSERT_FALSE(programa.waitForStarted(60000));
    EXPECT_EQ(MotivoFallaPrograma(programa), QStringLiteral("no está instalado o no se puede ejecutar"));
}
