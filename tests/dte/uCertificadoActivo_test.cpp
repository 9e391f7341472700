/*
 * Checks the life of a signing certificate, from the database row to the temporary file and its
 * removal. TCertificadoActivo asks an IConsultaCertificados for the row valid today, decodes its
 * password and writes the certificate to a private file that lasts until the next load or the end
 * of the object. With no valid row it either throws ECertificadoActivo or empties itself,
 * depending on a constructor flag. The last tests cover what outlives an object: folders left by
 * ended processes, and a process stopped by a signal.
 */
#include "dte/signature/uCertificadoActivo.h"
#include "foundation/uCarpetaTemporal.h"

#include "DocumentosPrueba.h"
#include "foundation/uQxStrUtils.h"
#include "platform/crypto/VerificacionExterna.h"
#include "platform/rtl/Codecs.h"

#include <gtest/gtest.h>

#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <csignal>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// The certificate table as the database reading would answer it: the row it is given, whatever the statement.
class ConsultaFija : public IConsultaCertificados {
public:
    // An empty value stands for a query that finds no row.
    std::optional<TFilaCertificado> Fila;
    // Keeps the statements in the order they were asked, so a test can check both their text and
    // how many there were.
    QStringList Sentencias;

    std::optional<TFilaCertificado> PrimeraFila(const QString& Sentencia) override
    {
        Sentencias << Sentencia;
        return Fila;
    }
};

// The row as it is stored: the identifier has leading zeros and the password is in hexadecimal, so
// the tests can see that RUT and Clave undo both.
TFilaCertificado FilaDePrueba()
{
    TFilaCertificado f;
    f.cuit_envio = QStringLiteral("0076123456-7");
    f.clave = StrToHex(QStringLiteral("contraseña-secreta"));
    // The length is given because the content has a zero byte, where a plain C string would end.
    f.certif = QByteArray("\x30\x82\x01\x02 contenido PFX \x00\xFF", 20);
    // Both dates are the same day, so the row is valid for that single day and both limits are
    // inclusive.
    f.fecha_des = EncodeDate(2021, 2, 26);
    f.fecha_has = EncodeDate(2021, 2, 26);
    return f;
}

// Returns the nine permission bits, or -1 when the path cannot be read, so a missing file can
// never pass for one with the right mode.
int Permisos(const QString& ruta)
{
    struct stat st {};
    return ::stat(QFile::encodeName(ruta).constData(), &st) == 0 ? int(st.st_mode & 0777) : -1;
}

class CertificadoActivo : public prueba::PruebaDte {
protected:
    // Joins the text of each readable file under FRaiz, subfolders included, so a check that
    // something is absent is not tied to one log file name.
    QString Log() const
    {
        QString texto;
        for (QDirIterator it(FRaiz.path(), QDir::Files, QDirIterator::Subdirectories); it.hasNext();) {
            QFile f(it.next());
            if (f.open(QIODevice::ReadOnly))
                texto += DecodeCp1252(f.readAll());
        }
        return texto;
    }
};

}  // namespace

// The statements are compared character by character, spaces included. The quote in o'brien must
// come out doubled, or it would close the SQL text early.
TEST(SentenciasCertificado, TextosDeLaConsulta)
{
    EXPECT_EQ(SentenciaCertificadoUsuario(QStringLiteral("o'brien"), QStringLiteral("20210226")),
              QStringLiteral(" SELECT cuit_envio, clave, certif, fecha_des, fecha_has  FROM gva112  WHERE "
                             "UPPER(usuario) = UPPER('o''brien') AND        fecha_des <= '20210226' AND        "
                             "fecha_has >= '20210226'"));
    EXPECT_EQ(SentenciaCertificadoSinUsuario(QStringLiteral("20210226")),
              QStringLiteral(" SELECT top 1 cuit_envio, clave, certif, fecha_des, fecha_has  FROM gva112  WHERE "
                             "fecha_des <= '20210226' AND        fecha_has >= '20210226'"));
}

TEST_F(CertificadoActivo, ArchivoPrivadoQueSeBorraConElObjeto)
{
    ConsultaFija consulta;
    consulta.Fila = FilaDePrueba();
    QString archivo;
    QString carpeta;
    {
        // The third argument asks for an exception when there is no valid certificate, and the
        // fourth for a search without the user.
        TCertificadoActivo c(consulta, QStringLiteral("Supervisor"), true, false);
        archivo = c.FileName();
        carpeta = QFileInfo(archivo).absolutePath();
        ASSERT_TRUE(QFile::exists(archivo));
        EXPECT_EQ(prueba::LeerArchivo(archivo), consulta.Fila->certif);
        // Only the owner may read the file or enter its folder, as the file holds the certificate
        // as stored.
        EXPECT_EQ(Permisos(archivo), 0600);
        EXPECT_EQ(Permisos(carpeta), 0700);
        EXPECT_TRUE(
            QRegularExpression(QStringLiteral("^[0-9A-F]{32}$")).match(QFileInfo(archivo).fileName()).hasMatch());
        // The leading zeros of the stored 0076123456-7 are gone.
        EXPECT_EQ(c.RUT(), QStringLiteral("76123456-7"));
        EXPECT_EQ(c.Clave(), QStringLiteral("contraseña-secreta"));
        EXPECT_EQ(c.FechaDesde(), EncodeDate(2021, 2, 26));
        // Today comes from the clock; the user is compared without regard to case.
        EXPECT_EQ(consulta.Sentencias,
                  QStringList{SentenciaCertificadoUsuario(QStringLiteral("Supervisor"), QStringLiteral("20210226"))});

        // A new load replaces the file; the old one is gone.
        c.Refresh(true);
        EXPECT_FALSE(QFile::exists(archivo));
        EXPECT_TRUE(QFile::exists(c.FileName()));
        // Both paths are taken again, so the checks after the block look at the second file, which
        // only the end of the object removes.
        archivo = c.FileName();
        carpeta = QFileInfo(archivo).absolutePath();
    }
    EXPECT_FALSE(QFile::exists(archivo));
    EXPECT_FALSE(QFileInfo::exists(carpeta));
    const QString log = Log();
    // This line must be found first: with an empty log, the check that the password is absent
    // would prove nothing.
    EXPECT_TRUE(log.contains(QStringLiteral("TCertificadoActivo.Refresh  FFileName:")));
    EXPECT_FALSE(log.contains(QStringLiteral("contraseña-secreta")));
}

// The user's stored certificate that expired (or is not valid yet) is said with its date and where to load a new one;
// a user with no certificate at all keeps the fixed text.
TEST_F(CertificadoActivo, UnCertificadoVencidoDiceQueVencioCuandoYDondeCargarOtro)
{
    // The day is passed in, so these texts do not depend on the clock. The dates in the cases lie
    // one day to each side of it, the closest that are still not valid.
    const QDate hoy(2026, 3, 10);
    // Changes only the dates of the test row, since they decide which text comes out.
    const auto fila = [](QDate desde, QDate hasta) {
        TFilaCertificado f = FilaDePrueba();
        f.fecha_des = FromQDate(desde);
        f.fecha_has = FromQDate(hasta);
        return std::optional<TFilaCertificado>(f);
    };
    const QString donde =
        QStringLiteral(" Cargue un certificado vigente en \"Admin. certificados\" (o corrija allí sus "
                       "fechas de vigencia) y ejecute de nuevo.");
    const struct {
        const char* Caso;
        std::optional<TFilaCertificado> Ultimo;
        QString Texto;
    } casos[] = {
        {"vencido", fila(QDate(2025, 1, 1), QDate(2026, 3, 9)),
         QStringLiteral("El certificado de firma del usuario ana venció el 09/03/2026: no hay un certificado vigente "
                        "para la fecha actual.") +
             donde},
        {"futuro", fila(QDate(2026, 3, 11), QDate(2027, 1, 1)),
         QStringLiteral("El certificado de firma del usuario ana rige recién desde el 11/03/2026: no hay un "
                        "certificado vigente para la fecha actual.") +
             donde},
        {"ninguno", std::nullopt,
         QStringLiteral("No existe un certificado definido, para la fecha actual y el usuario logueado al sistema.")},
    };
    for (const auto& c : casos)
        EXPECT_EQ(TextoSinCertificadoVigente(QStringLiteral(" ana "), c.Ultimo, hoy), c.Texto) << c.Caso;
    // The road: the query of today finds nothing, the user's last certificate is asked for its dates.
    ConsultaFija consulta;
    consulta.Fila = fila(QDate(2020, 1, 1), QDate(2020, 12, 31));
    // Answers only the statement that has an ORDER BY, the one for the user's last certificate.
    // The query for today finds nothing, which sends the constructor down the second road.
    struct SoloUltimo : ConsultaFija {
        std::optional<TFilaCertificado> PrimeraFila(const QString& Sentencia) override
        {
            Sentencias << Sentencia;
            return Sentencia.contains(QStringLiteral("ORDER BY")) ? Fila : std::nullopt;
        }
    } ultimo;
    ultimo.Fila = consulta.Fila;
    // The exception is caught by hand because its message has to be read.
    try {
        TCertificadoActivo c(ultimo, QStringLiteral("ana"), true, false);
        ADD_FAILURE() << "an expired certificate was taken";
    } catch (const ECertificadoActivo& e) {
        EXPECT_TRUE(
            e.Message().startsWith(QStringLiteral("El certificado de firma del usuario ana venció el 31/12/2020")))
            << e.Message().toStdString();
    }
    // value(1) gives an empty string when there was no second query, so the test fails there
    // without reading past the end of the list.
    EXPECT_EQ(ultimo.Sentencias.value(1), SentenciaUltimoCertificadoUsuario(QStringLiteral("ana")));
}

TEST_F(CertificadoActivo, SinCertificadoVigente)
{
    ConsultaFija consulta;
    // The query has no row for either statement, so there are no dates to tell and the fixed text
    // is expected.
    try {
        TCertificadoActivo c(consulta, QStringLiteral("ana"), true, false);
        FAIL();
    } catch (const ECertificadoActivo& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("No existe un certificado definido, para la fecha actual y el usuario "
                                              "logueado al sistema."));
    }

    // Without validation the file, RUT and password are emptied; the dates keep their values.
    consulta.Fila = FilaDePrueba();
    TCertificadoActivo c(consulta, QStringLiteral("ana"), false, false);
    // The path is kept because FileName is empty after the refresh, and the test still has to see
    // that the file is gone.
    const QString archivo = c.FileName();
    // From here on the query finds nothing, as if the certificate had stopped being valid between
    // two loads.
    consulta.Fila.reset();
    c.Refresh(false);
    EXPECT_TRUE(c.FileName().isEmpty());
    EXPECT_TRUE(c.RUT().isEmpty());
    EXPECT_TRUE(c.Clave().isEmpty());
    EXPECT_EQ(c.FechaHasta(), EncodeDate(2021, 2, 26));
    EXPECT_FALSE(QFile::exists(archivo));
}

// The user is given but must not count: the statement is the one that takes the first valid row of
// the table.
TEST_F(CertificadoActivo, SinUsuarioTomaElPrimeroVigente)
{
    ConsultaFija consulta;
    consulta.Fila = FilaDePrueba();
    TCertificadoActivo c(consulta, QStringLiteral("ana"), true, true);
    EXPECT_FALSE(c.FileName().isEmpty());
    // The count must hold before the first statement is read by index.
    ASSERT_EQ(consulta.Sentencias.size(), 1);
    EXPECT_TRUE(consulta.Sentencias[0].startsWith(QStringLiteral(" SELECT top 1 ")));
    EXPECT_TRUE(Log().contains(QStringLiteral("CONSULTA_CERTIFICADO = ") + consulta.Sentencias[0]));
}

TEST_F(CertificadoActivo, FallaAlEscribirNoDejaNada)
{
    // An unset variable comes back as a null array and an empty one does not; the end of the test
    // uses this to put back the state it found.
    const QByteArray anterior = qgetenv("TMPDIR");
    // Temporary files are created under TMPDIR, so a folder that does not exist makes the write
    // fail.
    qputenv("TMPDIR", QFile::encodeName(FTrabajo.path() + QStringLiteral("/no-existe")));
    ConsultaFija consulta;
    consulta.Fila = FilaDePrueba();
    // The reason in Spanish (the system's words stay out of the line).
    try {
        TCertificadoActivo certificado(consulta, QStringLiteral("ana"), true, false);
        ADD_FAILURE() << "the certificate was written";
    } catch (const ECertificadoActivo& e) {
        EXPECT_EQ(e.Message(),
                  QStringLiteral("No fue posible guardar el certificado en un archivo temporal (el archivo "
                                 "o su carpeta no existen)."));
    }
    if (anterior.isNull())
        qunsetenv("TMPDIR");
    else
        qputenv("TMPDIR", anterior);
    // The failed write must not have created the missing folder or left anything else behind.
    EXPECT_TRUE(QDir(FTrabajo.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).isEmpty());
}

namespace {

TEST(ArchivoPrivado, FoldersOfEndedProcessesGoAndThoseOfRunningOnesStay)
{
    QTemporaryDir base;
    ASSERT_TRUE(base.isValid());
    // Makes a folder with a certificate in it and no lock file, so cleaning has only the name to
    // go by.
    const auto crear = [&](const QString& nombre) {
        ASSERT_TRUE(QDir(base.path()).mkdir(nombre));
        QFile f(base.path() + u'/' + nombre + QStringLiteral("/cert.pfx"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("secreto");
    };
    // This process's folder (it holds its lock); folders without a lock file, as an earlier version made them, of a
    // process that ended and of this one; and folders that are not ours by name.
    const QString propia = CrearCarpetaPrivadaProceso(QStringLiteral("ovln-cert"), base.path());
    // The number is far above the highest process number Linux gives out, so no running process
    // can have it. This is the one folder that must go.
    crear(QStringLiteral("ovln-cert-2000000000-aB3dE9"));
    // The number is this process's own, so its owner is running and the folder stays even without
    // a lock.
    crear(QStringLiteral("ovln-cert-%1-xYz123").arg(static_cast<qint64>(::getpid())));
    crear(QStringLiteral("ovln-cert-XXXXXX"));
    crear(QStringLiteral("otra-carpeta-2000000000"));
    EXPECT_EQ(LimpiarCertificadosAbandonados(base.path()), 1);
    const QStringList quedan = QDir(base.path()).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    QStringList esperadas{QStringLiteral("otra-carpeta-2000000000"), QFileInfo(propia).fileName(),
                          QStringLiteral("ovln-cert-%1-xYz123").arg(static_cast<qint64>(::getpid())),
                          QStringLiteral("ovln-cert-XXXXXX")};
    // The process number and the random ending of the names change from run to run, so the
    // expected list is sorted to match the listing by name.
    esperadas.sort();
    EXPECT_EQ(quedan, esperadas);
    QuitarCarpetaPrivada(propia);
}

// A child process writes the file, sends its path through a pipe and waits; the parent then sends
// the signal and looks at what is left on disk.
TEST(ArchivoPrivado, ATerminationSignalRemovesTheCertificateBeforeTheProcessEnds)
{
    for (const int senal : {SIGTERM, SIGINT}) {
        int tubo[2];
        ASSERT_EQ(::pipe(tubo), 0);
        const pid_t hijo = ::fork();
        ASSERT_GE(hijo, 0);
        if (hijo == 0) {
            ::close(tubo[0]);
            // The destructor never runs in the child, because the loop below does not end. The
            // file can only go if the signal itself leads to its removal.
            TArchivoPrivado archivo;
            const QByteArray ruta = QFile::encodeName(archivo.Escribir(QStringLiteral("cert.pfx"), "secreto"));
            (void)!::write(tubo[1], ruta.constData(), size_t(ruta.size()));
            ::close(tubo[1]);
            // pause returns after a handled signal, so the loop keeps the child from running on
            // into the parent's part of the test.
            for (;;)
                ::pause();
        }
        ::close(tubo[1]);
        char buf[4096] = {};
        // Waits until the child has written the path, so the file exists before the signal is
        // sent. If the child ended early, the read would return 0 and the check below would stop
        // the test.
        const ssize_t n = ::read(tubo[0], buf, sizeof buf - 1);
        ::close(tubo[0]);
        ASSERT_GT(n, 0);
        const QString ruta = QFile::decodeName(QByteArray(buf, int(n)));
        EXPECT_TRUE(QFileInfo::exists(ruta));
        ::kill(hijo, senal);
        // The child must have ended before the disk is checked, or its removal of the file might
        // still be under way.
        int estado = 0;
        ::waitpid(hijo, &estado, 0);
        // The process must still die from the signal and not exit with a code, so whoever started
        // it sees the real cause.
        EXPECT_TRUE(WIFSIGNALED(estado) && WTERMSIG(estado) == senal);
        EXPECT_FALSE(QFileInfo::exists(ruta));
        EXPECT_FALSE(QFileInfo::exists(QFileInfo(ruta).absolutePath()));
    }
}

}  // namespace
