#include "foundation/uQxWriteToLog.h"

#include "TempRootFixture.h"
#include "foundation/uVerInfo.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <optional>

#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <functional>
#include <thread>

namespace {

const QString Prefix = QStringLiteral("2021/02/26 14:30:15:123 | 604341 | ");

QStringList ExpectedHeader()
{
    const QString stars(50, u'*');
    return {Prefix + QStringLiteral("T_AUDI | ") + stars,
            Prefix + QStringLiteral("T_AUDI | File:           ") + ExeFileName(),
            Prefix + QStringLiteral("T_AUDI | File Version:   ") + BuildVersionText(),
            Prefix + QStringLiteral("T_AUDI | OS Version:     ") + OperatingSystemText(),
            Prefix + QStringLiteral("T_AUDI | ") + stars};
}

}  // namespace

// --- Pure rules ---------------------------------------------------------------------------------------------------

TEST(LogTypes, TagsAndMasks)
{
    struct Row {
        TLogType type;
        const char* tag;
        int mask;
    };
    const Row rows[] = {
        {ltForced, "FORZADO", 0},      {ltError, "#FALLA", 1},       {ltFail, "#EXCEP", 1},
        {ltStart, "INICIO", 2},        {ltDown, "SALIDA", 2},        {ltAudit, "T_AUDI", 4},
        {ltMsg, "T_MNSJ", 8},          {ltTCPIP, "TCP/IP", 16},      {ltTech, "T_TECH", 32},
        {ltTime, "T_TIME", 64},        {ltTermLogIn, "E_TERM", 128}, {ltAppIn, "E_APLC", 256},
        {ltUserLogin, "E_USUA", 512},  {ltCoLogin, "E_EMPR", 1024},  {ltCoLogOff, "S_EMPR", 1024},
        {ltUserLogOff, "S_USUA", 512}, {ltAppOff, "S_APLC", 256},    {ltTermLogOff, "S_TERM", 128},
        {ltEventViewer, "", 2048},
    };
    ASSERT_EQ(std::size(rows), size_t(LogTypeCount));
    for (const Row& r : rows) {
        EXPECT_EQ(LogTypeTag(r.type), QString::fromLatin1(r.tag)) << int(r.type);
        EXPECT_EQ(LogTypeMask(r.type), r.mask) << int(r.type);
    }
}

TEST(LogTypes, LevelFilter)
{
    struct Row {
        int level;
        std::vector<TLogType> written;
    };
    const Row rows[] = {
        {7, {ltForced, ltError, ltFail, ltStart, ltDown, ltAudit}},
        {12, {ltForced, ltAudit, ltMsg}},
        {0, {ltForced}},
        {2048, {ltForced, ltEventViewer}},
        {1 | 32, {ltForced, ltError, ltFail, ltTech}},
        {1024 | 512, {ltForced, ltUserLogin, ltCoLogin, ltCoLogOff, ltUserLogOff}},
    };
    for (const Row& r : rows)
        for (int t = 0; t < LogTypeCount; ++t) {
            const bool expected = std::find(r.written.begin(), r.written.end(), TLogType(t)) != r.written.end();
            EXPECT_EQ(LogTypePasses(r.level, TLogType(t)), expected) << "level " << r.level << " type " << t;
        }
}

TEST(LogRules, ExceptionAndResultTexts)
{
    EXPECT_EQ(LogExceptionText(QStringLiteral("Enviar"), QStringLiteral("EConvertError"), QStringLiteral("x")),
              QStringLiteral("Enviar(Excepción: EConvertError - x)"));
    EXPECT_EQ(LogResultText(QStringLiteral("Conectar"), true), QStringLiteral("Conectar     --> Result = True"));
    EXPECT_EQ(LogResultText(QStringLiteral("Conectar"), false), QStringLiteral("Conectar     --> Result = False"));
}

TEST(LogRules, LineLayout)
{
    const QString ts = QStringLiteral("2021/02/26 14:30:15:123");
    EXPECT_EQ(LogLineText(ts, {}, {}, QStringLiteral("604341"), ltAudit, {}, QStringLiteral("m")),
              QStringLiteral("2021/02/26 14:30:15:123 | 604341 | T_AUDI | m"));
    EXPECT_EQ(LogLineText(ts, QStringLiteral("ovalin"), QStringLiteral("ana"), QStringLiteral("7"), ltEventViewer,
                          QStringLiteral("  "), QStringLiteral("m")),
              QStringLiteral("2021/02/26 14:30:15:123 | ovalin | ana | 7 |  |   m"));
    // A statement or an answer over several lines is still one line of the log.
    EXPECT_EQ(LogLineText(ts, {}, {}, QStringLiteral("7"), ltAudit, {},
                          QStringLiteral("SELECT T_COMP\r\n  FROM GVA12\n\tWHERE N_COMP = 'A1'\r\n")),
              QStringLiteral("2021/02/26 14:30:15:123 | 7 | T_AUDI | SELECT T_COMP FROM GVA12 WHERE N_COMP = 'A1'"));
    EXPECT_EQ(LogLineText(ts, {}, {}, QStringLiteral("7"), ltError, {},
                          QStringLiteral("Ocurrió un error al imprimir.\r\n(sin impresora)")),
              QStringLiteral("2021/02/26 14:30:15:123 | 7 | #FALLA | Ocurrió un error al imprimir. (sin impresora)"));
}

TEST(LogRules, TimestampThreadIdAndRolledNames)
{
    const double t = EncodeDateTime(2021, 2, 26, 14, 30, 15, 123);
    EXPECT_EQ(LogTimestamp(t), QStringLiteral("2021/02/26 14:30:15:123"));
    EXPECT_EQ(LogThreadIdFor(t), QStringLiteral("604341"));
    EXPECT_EQ(LogThreadIdFor(EncodeDateTime(2021, 2, 26, 0, 0, 0, 0)), QStringLiteral("0"));
    EXPECT_EQ(LogThreadIdFor(EncodeDateTime(2021, 2, 26, 23, 59, 59, 999)), QStringLiteral("999999"));
    EXPECT_EQ(LogRolledFileName(QStringLiteral("/l/app.log"), true, t), QStringLiteral("/l/app.log_20210226143015123"));
    EXPECT_EQ(LogRolledFileName(QStringLiteral("/l/app.log"), false, t), QStringLiteral("/l/app.bak"));
    EXPECT_EQ(LogRolledFileName(QStringLiteral("/l.d/app"), false, t), QStringLiteral("/l.d/app.bak"));
}

TEST(LogRules, RollOverThreshold)
{
    struct Row {
        qint64 size;
        int maxKB;
        bool rolled;
    };
    const Row rows[] = {
        {1024 * 1024, 1024, false}, {1024 * 1024 + 1, 1024, true},
        {0, 1024, false},           {-1, 1024, false},
        {5000, 0, false},           {5000, -3, false},
        {1024, 1, false},           {1025, 1, true},
    };
    for (const Row& r : rows)
        EXPECT_EQ(LogNeedsRollOver(r.size, r.maxKB), r.rolled) << r.size << " / " << r.maxKB;
}

TEST(LogRules, PrivateKeysNeverReachTheLog)
{
    const QString key =
        QStringLiteral("-----BEGIN PRIVATE KEY-----\nMIIEvQIBADANBgkqhkiG9w0B\n-----END PRIVATE KEY-----");
    const QString rsa = QStringLiteral("-----BEGIN RSA PRIVATE KEY-----\nMIIEow\n-----END RSA PRIVATE KEY-----");
    EXPECT_EQ(LogRedactSecrets(QStringLiteral("clave: ") + key + QStringLiteral(" fin")),
              QStringLiteral("clave: [clave privada omitida] fin"));
    EXPECT_EQ(LogRedactSecrets(rsa), QStringLiteral("[clave privada omitida]"));
    // A block cut short is hidden to the end of the text.
    EXPECT_EQ(LogRedactSecrets(QStringLiteral("x -----BEGIN ENCRYPTED PRIVATE KEY-----\nMIIE")),
              QStringLiteral("x [clave privada omitida]"));
    EXPECT_EQ(LogRedactSecrets(QStringLiteral("-----BEGIN CERTIFICATE-----")),
              QStringLiteral("-----BEGIN CERTIFICATE-----"));
}

TEST(LogRules, TheAuthoritysSessionTokensNeverReachTheLog)
{
    const QList<QPair<QString, QString>> casos = {
        {QStringLiteral("RESPONSE = <SII:RESP_BODY><TOKEN>ABC123XYZ</TOKEN></SII:RESP_BODY>"),
         QStringLiteral("RESPONSE = <SII:RESP_BODY><TOKEN>[omitido]</TOKEN></SII:RESP_BODY>")},
        {QStringLiteral("<ns1:Token xsi:type=\"xsd:string\">ZZZ</ns1:Token>"),
         QStringLiteral("<ns1:Token xsi:type=\"xsd:string\">[omitido]</ns1:Token>")},
        {QStringLiteral("<Token>QWE</Token>"), QStringLiteral("<Token>[omitido]</Token>")},
        {QStringLiteral("Cookie: TOKEN=QWERTY; otra=1"), QStringLiteral("Cookie: TOKEN=[omitido]; otra=1")},
        {QStringLiteral("{\"token\": \"eyJhbGci\", \"x\": 1}"), QStringLiteral("{\"token\": \"[omitido]\", \"x\": 1}")},
        {QStringLiteral("Tdmwscl.obtenerToken"), QStringLiteral("Tdmwscl.obtenerToken")},
    };
    for (const auto& c : casos)
        EXPECT_EQ(LogRedactSecrets(c.first), c.second) << c.first.toStdString();
}

// Writers compute their default folder: these run under the temporary root too.
using LogWriterTest = TempRootTest;

TEST_F(LogWriterTest, SettingsTextRoundTrip)
{
    TPropertyTextWriter w;
    w.SetPath(QStringLiteral("/var/log/x"));
    w.SetFileName(QStringLiteral("app.log"));
    w.Level = 12;
    w.SaveHistory = true;
    const QString props = w.GetProps();
    EXPECT_EQ(props, QStringLiteral("Archivo_Texto_Nivel=12\nArchivo_Texto_Mostrar_Usuario=0\n"
                                    "Archivo_Texto_Tamaño_Maximo=1024\nGuarda_Historial=-1\n"
                                    "Archivo_Texto_Directorio=/var/log/x/\nArchivo_Texto_Nombre=app.log\n"
                                    "Archivo_Texto_Identacion=\" \""));

    TPropertyTextWriter r;
    r.SetProps(props + QStringLiteral("\nArchivo_Texto_Nivel=3\nThreadID=42"));  // the first occurrence counts
    EXPECT_EQ(r.Level, 12);
    EXPECT_TRUE(r.SaveHistory);
    EXPECT_EQ(r.Path(), QStringLiteral("/var/log/x/"));
    EXPECT_EQ(r.FileName(), QStringLiteral("app.log"));
    EXPECT_EQ(r.Tabs, QStringLiteral(" "));
    EXPECT_EQ(r.ThreadID, QStringLiteral("42"));

    // Invalid or absent values give the defaults; Boolean texts.
    struct Row {
        const char* text;
        int level;
        int maxSize;
        bool history;
    };
    const Row rows[] = {
        {"Archivo_Texto_Nivel=abc", 7, 1024, false},
        {"archivo_texto_nivel=5\nGuarda_Historial=True", 5, 1024, true},
        {"Guarda_Historial=false", 7, 1024, false},
        {"Guarda_Historial=7", 7, 1024, true},
        {"Guarda_Historial=quizás\nArchivo_Texto_Tamaño_Maximo=-2", 7, -2, false},
    };
    for (const Row& row : rows) {
        TPropertyTextWriter p;
        p.SetProps(QString::fromUtf8(row.text));
        EXPECT_EQ(p.Level, row.level) << row.text;
        EXPECT_EQ(p.MaxSize, row.maxSize) << row.text;
        EXPECT_EQ(p.SaveHistory, row.history) << row.text;
    }
}

TEST_F(LogWriterTest, InitializeAppliesGlobalOrPresentNames)
{
    TTextWriter w;
    w.PropText().Level = 99;
    w.PropText().MaxSize = 5;
    w.Initialize(QStringLiteral("Archivo_Texto_Mostrar_Usuario=-1\nArchivo_Texto_Identacion=\"--\""), false);
    EXPECT_EQ(w.PropText().Level, 99);  // absent and not global: kept
    EXPECT_EQ(w.PropText().MaxSize, 5);
    EXPECT_FALSE(w.PropText().OSCurrentUser);  // only the exact text "1" is true
    EXPECT_EQ(w.PropText().Tabs, QStringLiteral("--"));
    EXPECT_FALSE(w.PropText().ShowProcessName);

    w.Initialize(QStringLiteral("Archivo_Texto_Mostrar_Usuario=1\nArchivo_Texto_Nombre=comun.log\n"
                                "Archivo_Texto_Directorio=/srv/log"),
                 true);
    EXPECT_EQ(w.PropText().Level, 7);  // global: absent names take their defaults
    EXPECT_EQ(w.PropText().MaxSize, 1024);
    EXPECT_TRUE(w.PropText().OSCurrentUser);
    EXPECT_EQ(w.PropText().Path(), QStringLiteral("/srv/log/"));
    EXPECT_EQ(w.PropText().FileName(), QStringLiteral("comun.log"));
    EXPECT_TRUE(w.PropText().ShowProcessName);  // one shared file: each line names its program
}

// --- The facade on a real file ------------------------------------------------------------------------------------

using ManagedLogTest = TempRootTest;

TEST_F(ManagedLogTest, NewFileGetsHeaderThenTheLineInWindows1252WithCrLf)
{
    EXPECT_TRUE(ManagedLog().Write(QStringLiteral("Año fiscal")));
    const QByteArray bytes = ReadBytes(DefaultLog());
    EXPECT_TRUE(bytes.endsWith(QByteArray("| T_AUDI | A\xF1o fiscal\r\n")));

    QStringList expected = ExpectedHeader();
    expected << Prefix + QStringLiteral("T_AUDI | Año fiscal");
    EXPECT_EQ(ReadCrLfLines(DefaultLog()), expected);
    // Log.Ini was created on the way.
    EXPECT_TRUE(QFileInfo::exists(LogIni()));
}

TEST_F(ManagedLogTest, TheLogKeepsItsModesWhateverTheUmaskAndNeverFollowsALink)
{
    const mode_t antes = ::umask(0);
    EXPECT_TRUE(ManagedLog().Write(QStringLiteral("primera línea")));
    ::umask(antes);
    const QFileInfo archivo(DefaultLog());
    ASSERT_TRUE(archivo.exists());
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(archivo.filePath()).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    ASSERT_EQ(::stat(QFile::encodeName(archivo.absolutePath()).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0750u);

    // A link put in place of the log: the line is not written through it, the target stays untouched.
    const QString objetivo = archivo.absolutePath() + QStringLiteral("/objetivo.txt");
    {
        QFile f(objetivo);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("intacto");
    }
    ASSERT_TRUE(QFile::remove(archivo.filePath()));
    ASSERT_TRUE(QFile::link(objetivo, archivo.filePath()));
    ManagedLog().Write(QStringLiteral("segunda línea"));
    QFile f(objetivo);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("intacto"));
}

// The log replaced by a hard link to another file of the user: nothing of that file changes (content, mode), and
// standard error says why once, however many lines are refused.
TEST_F(ManagedLogTest, AHardLinkInPlaceOfTheLogIsRefusedAndSaidOnce)
{
    ASSERT_TRUE(ManagedLog().Write(QStringLiteral("primera línea")));
    const QFileInfo archivo(DefaultLog());
    const QString objetivo = archivo.absolutePath() + QStringLiteral("/objetivo.txt");
    WriteBytes(objetivo, "intacto");
    ASSERT_EQ(::chmod(QFile::encodeName(objetivo).constData(), 0600), 0);
    ASSERT_TRUE(QFile::remove(archivo.filePath()));
    ASSERT_EQ(::link(QFile::encodeName(objetivo).constData(), QFile::encodeName(archivo.filePath()).constData()), 0);

    testing::internal::CaptureStderr();
    EXPECT_FALSE(ManagedLog().Write(QStringLiteral("segunda línea")));
    EXPECT_FALSE(ManagedLog().Write(QStringLiteral("tercera línea")));
    const std::string errores = testing::internal::GetCapturedStderr();
    EXPECT_EQ(ReadBytes(objetivo), QByteArray("intacto"));
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(objetivo).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    const QString texto = QString::fromStdString(errores);
    EXPECT_EQ(texto.count(QStringLiteral("enlace duro")), 1) << errores;
    EXPECT_EQ(texto.count(u'\n'), 1) << errores;
    EXPECT_TRUE(texto.contains(archivo.filePath())) << errores;

    // Once the name is the log's own again, lines are written.
    ASSERT_TRUE(QFile::remove(archivo.filePath()));
    EXPECT_TRUE(ManagedLog().Write(QStringLiteral("cuarta línea")));
    EXPECT_EQ(ReadBytes(objetivo), QByteArray("intacto"));
}

// A log file that cannot be used costs a run nothing: every line is refused at its first attempt (no pause, no
// retry: a run with fifty lines takes as many attempts as one that writes them), and standard error says why once.
// Only a file another writer holds locked is tried again.
TEST_F(ManagedLogTest, AnUnusableLogIsRefusedAtOnceAndSaidOnce)
{
    struct Caso {
        const char* Nombre;
        std::function<void(const QString& log, const QString& otro)> Preparar;
        const char* Motivo;
    };
    const Caso casos[] = {
        {"enlace simbólico", [](const QString& log, const QString& otro) { QFile::link(otro, log); },
         "enlace simbólico"},
        {"enlace duro",
         [](const QString& log, const QString& otro) {
             ::link(QFile::encodeName(otro).constData(), QFile::encodeName(log).constData());
         },
         "enlace duro"},
        {"escritura rechazada",
         [](const QString& log, const QString&) {
             // The process may not make the file any larger: every write fails, as on a full disk (standard
             // error, captured in a smaller file, still takes its line).
             WriteBytes(log, QByteArray(4096, 'x'));
             ::signal(SIGXFSZ, SIG_IGN);
             const rlimit limite{4096, RLIM_INFINITY};
             ::setrlimit(RLIMIT_FSIZE, &limite);
         },
         "disco o cuota llenos"},
    };
    rlimit original{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &original), 0);
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.Nombre);
        ASSERT_TRUE(ManagedLog().Write(QStringLiteral("primera línea")));
        const QString log = DefaultLog();
        const QString otro = QFileInfo(log).absolutePath() + QStringLiteral("/otro.txt");
        WriteBytes(otro, "intacto");
        ASSERT_TRUE(QFile::remove(log));
        testing::internal::CaptureStderr();
        c.Preparar(log, otro);
        Waits.clear();
        int escritas = 0;
        for (int i = 0; i < 50; ++i)
            escritas += ManagedLog().Write(QStringLiteral("línea %1").arg(i)) ? 1 : 0;
        ::setrlimit(RLIMIT_FSIZE, &original);
        const QString errores = QString::fromStdString(testing::internal::GetCapturedStderr());
        EXPECT_EQ(escritas, 0);
        EXPECT_TRUE(Waits.empty()) << Waits.size();
        EXPECT_EQ(errores.count(u'\n'), 1) << errores.toStdString();
        EXPECT_TRUE(errores.contains(QString::fromUtf8(c.Motivo))) << errores.toStdString();
        EXPECT_EQ(ReadBytes(otro), QByteArray("intacto"));
        QFile::remove(log);
        QFile::remove(otro);
    }
}

TEST_F(ManagedLogTest, ExceptionResultForcedAndEventViewerLines)
{
    WriteLogIni({QStringLiteral("Archivo_Texto_Nivel=2055")});  // 7 + 2048
    EXPECT_TRUE(ManagedLog().Write(ltFail, QStringLiteral("Enviar"), EConvertError(QStringLiteral("x"))));
    EXPECT_TRUE(ManagedLog().WriteResult(ltAudit, QStringLiteral("Conectar"), true));
    EXPECT_TRUE(ManagedLog().WriteForced(QStringLiteral("siempre")));
    EXPECT_TRUE(ManagedLog().Write(ltEventViewer, QStringLiteral("visor")));

    const QStringList lines = ReadCrLfLines(DefaultLog()).mid(5);
    EXPECT_EQ(lines, (QStringList{Prefix + QStringLiteral("#EXCEP | Enviar(Excepción: EConvertError - x)"),
                                  Prefix + QStringLiteral("T_AUDI | Conectar     --> Result = True"),
                                  Prefix + QStringLiteral("FORZADO | siempre"), Prefix + QStringLiteral(" | visor")}));
    EXPECT_TRUE(ReadBytes(DefaultLog()).contains("Enviar(Excepci\xF3n: EConvertError - x)\r\n"));
}

// One failure, one failure line: each step the failure passes through on its way up may log it again (naming itself),
// and only the first is a failure line; the others are detail lines. Another failure is a failure line of its own.
TEST_F(ManagedLogTest, AFailureLoggedByEachStepIsOneFailureLine)
{
    std::optional<TUnaLineaPorFalla> corrida(std::in_place);
    const EInOutError disco(
        QStringLiteral("No se pudo escribir el archivo del envío /t/DTE/1_F1T33_F1T33.Xml (no queda "
                       "espacio en el disco)"));
    ManagedLog().Write(ltError, QStringLiteral("enviarDTEs"), disco);
    ManagedLog().Write(ltFail, QStringLiteral("obtenerXMLDocumentos ") + disco.Message());
    ManagedLog().Write(ltError, QStringLiteral("TAdministraCompElectCL.EnviarRecibir (DTE)"),
                       Exception(QStringLiteral("No se pudo completar el envío: ") + disco.Message()));
    ManagedLog().Write(ltError, QStringLiteral("consultarDTEsTrackIds"));  // a bare name: no cause of its own
    ManagedLog().Write(ltError, QStringLiteral("consultarDTEsTrackIds"), Exception(QStringLiteral("Token inactivo")));
    ManagedLog().Write(ltError, QStringLiteral("Otra falla: la base de datos de la empresa dejó de responder"));

    const QStringList lines = ReadCrLfLines(DefaultLog()).mid(5);
    ASSERT_EQ(lines.size(), 6) << lines.join(u'\n').toStdString();
    const char* tags[] = {"#FALLA", "T_AUDI", "T_AUDI", "#FALLA", "#FALLA", "#FALLA"};
    for (int i = 0; i < 6; ++i)
        EXPECT_TRUE(lines[i].startsWith(Prefix + QString::fromLatin1(tags[i]) + QStringLiteral(" |")))
            << i << ": " << lines[i].toStdString();
    // A new run is told again.
    OlvidarFallasRegistradas();
    EXPECT_FALSE(EsFallaYaRegistrada(disco.Message(), disco.Message()));
    EXPECT_TRUE(EsFallaYaRegistrada(QStringLiteral("x: ") + disco.Message(), QString()));
    // The same failure in other words (a step that names it for the user) is a detail line once the failure was
    // written; before that the new words are no detail of anything.
    OlvidarFallasRegistradas();
    const QString conexion = QStringLiteral("No se pudo conectar con el SII (Conexión rechazada)");
    const QString otra = QStringLiteral("Verifique los datos de la conexión (Conexión rechazada).");
    RegistrarOtraRedaccion(conexion, otra);
    EXPECT_FALSE(EsFallaYaRegistrada(otra, otra));
    OlvidarFallasRegistradas();
    EXPECT_FALSE(EsFallaYaRegistrada(QStringLiteral("obtenerSeed(") + conexion + u')', conexion));
    RegistrarOtraRedaccion(conexion, otra);
    EXPECT_TRUE(EsFallaYaRegistrada(QStringLiteral("enviarDTEs(") + otra + u')', otra));
    // Outside a run two failures that read alike are two failures: each keeps its line.
    corrida.reset();
    EXPECT_FALSE(EsFallaYaRegistrada(disco.Message(), disco.Message()));
    EXPECT_FALSE(EsFallaYaRegistrada(disco.Message(), disco.Message()));
}

// A run that passes twice over the same documents (a send pass, then a state-query pass that tries the pending ones
// again), each of many documents failing on its own: each document's failure is one failure line for the whole run,
// however many documents failed between its two lines.
TEST_F(ManagedLogTest, EachDocumentsFailureIsOneFailureLineAcrossTheRunsPasses)
{
    const TUnaLineaPorFalla corrida;
    constexpr int documentos = 100;
    for (int pasada = 0; pasada < 2; ++pasada)
        for (int i = 1; i <= documentos; ++i)
            ManagedLog().Write(ltError,
                               QStringLiteral("ArmarDTE Tipo DTE: 52 Folio: %1: El documento no tiene asignada "
                                              "una autorización de folios (CAF); no se puede timbrar.")
                                   .arg(i));
    const QStringList lines = ReadCrLfLines(DefaultLog()).mid(5);
    ASSERT_EQ(lines.size(), 2 * documentos);
    for (int i = 0; i < 2 * documentos; ++i)
        EXPECT_TRUE(
            lines[i].startsWith(Prefix + (i < documentos ? QStringLiteral("#FALLA |") : QStringLiteral("T_AUDI |"))))
            << i << ": " << lines[i].toStdString();
}

TEST_F(ManagedLogTest, LevelFromLogIniDecidesWhatIsWritten)
{
    WriteLogIni({QStringLiteral("Archivo_Texto_Nivel=12")});
    EXPECT_TRUE(ManagedLog().Write(ltMsg, QStringLiteral("mensaje")));
    EXPECT_FALSE(ManagedLog().Write(ltError, QStringLiteral("falla")));
    EXPECT_FALSE(ManagedLog().Write(ltTech, QStringLiteral("técnico")));
    EXPECT_TRUE(ManagedLog().Write(QStringLiteral("auditoría")));
    EXPECT_TRUE(ManagedLog().WriteForced(QStringLiteral("forzado")));
    EXPECT_EQ(ReadCrLfLines(DefaultLog()).mid(5),
              (QStringList{Prefix + QStringLiteral("T_MNSJ | mensaje"), Prefix + QStringLiteral("T_AUDI | auditoría"),
                           Prefix + QStringLiteral("FORZADO | forzado")}));
}

TEST_F(ManagedLogTest, BlankMessageIsNotWrittenButStartsTheFile)
{
    EXPECT_FALSE(ManagedLog().Write(QStringLiteral(" \t ")));
    EXPECT_EQ(ReadCrLfLines(DefaultLog()), ExpectedHeader());
}

TEST_F(ManagedLogTest, RollOverAtTheSizeLimitWithBakFile)
{
    WriteLogIni({QStringLiteral("Archivo_Texto_Tamaño_Maximo=1")});
    const QString bak = MakerFolder() + QStringLiteral("Logs/") + ExeBaseName() + QStringLiteral(".bak");

    WriteBytes(DefaultLog(), QByteArray(1024, 'a'));  // exactly the limit: kept
    EXPECT_TRUE(ManagedLog().Write(QStringLiteral("uno")));
    EXPECT_FALSE(QFileInfo::exists(bak));
    EXPECT_TRUE(ReadBytes(DefaultLog()).startsWith(QByteArray(1024, 'a')));

    WriteBytes(DefaultLog(), QByteArray(1025, 'b'));  // one byte past it: set aside
    EXPECT_TRUE(ManagedLog().Write(QStringLiteral("dos")));
    EXPECT_EQ(ReadBytes(bak), QByteArray(1025, 'b'));
    QStringList expected = ExpectedHeader();
    expected << Prefix + QStringLiteral("T_AUDI | dos");
    EXPECT_EQ(ReadCrLfLines(DefaultLog()), expected);

    WriteBytes(DefaultLog(), QByteArray(2000, 'c'));  // the next roll replaces the .bak
    EXPECT_TRUE(ManagedLog().Write(QStringLiteral("tres")));
    EXPECT_EQ(ReadBytes(bak), QByteArray(2000, 'c'));
}

TEST_F(ManagedLogTest, RollOverWithHistoryKeepsTimeStampedCopies)
{
    WriteLogIni({QStringLiteral("Archivo_Texto_Tamaño_Maximo=1"), QStringLiteral("Guarda_Historial=-1")});
    WriteBytes(DefaultLog(), QByteArray(1025, 'h'));
    EXPECT_TRUE(ManagedLog().Write(QStringLiteral("nuevo")));
    EXPECT_EQ(ReadBytes(DefaultLog() + QStringLiteral("_20210226143015123")), QByteArray(1025, 'h'));
    EXPECT_EQ(ReadCrLfLines(DefaultLog()).size(), 6);
}

TEST_F(ManagedLogTest, HistoryCopyIsNeverReplaced)
{
    WriteLogIni({QStringLiteral("Archivo_Texto_Tamaño_Maximo=1"), QStringLiteral("Guarda_Historial=-1")});
    const QString history = DefaultLog() + QStringLiteral("_20210226143015123");
    WriteBytes(history, "anterior");
    WriteBytes(DefaultLog(), QByteArray(1025, 'h'));
    EXPECT_TRUE(ManagedLog().Write(QStringLiteral("sigue")));  // same millisecond: the line goes to the old file
    EXPECT_EQ(ReadBytes(history), QByteArray("anterior"));
    EXPECT_TRUE(ReadBytes(DefaultLog()).startsWith(QByteArray(1025, 'h')));
    EXPECT_TRUE(ReadBytes(DefaultLog()).endsWith("| T_AUDI | sigue\r\n"));
}

TEST_F(ManagedLogTest, ConcurrentWritersRollEachFullFileOnce)
{
    WriteLogIni({QStringLiteral("Archivo_Texto_Tamaño_Maximo=1"), QStringLiteral("Guarda_Historial=-1")});
    std::atomic<int> tick{0};
    const double base = EncodeDateTime(2021, 2, 26, 14, 30, 15, 123);
    SetClock([&] { return base + double(tick++) / double(MSecsPerDay); });  // every reading a new millisecond

    SetLogWait([](int) { std::this_thread::yield(); });

    constexpr int threads = 6, perThread = 30;
    std::atomic<int> written{0};
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t)
        workers.emplace_back([t, &written] {
            for (int i = 0; i < perThread; ++i)
                if (ManagedLog().Write(QStringLiteral("hilo %1 línea %2").arg(t).arg(i)))
                    ++written;
        });
    for (std::thread& w : workers)
        w.join();
    SetClock([] { return 0.0; });

    const QDir logs(MakerFolder() + QStringLiteral("Logs"));
    const QStringList files = logs.entryList(QDir::Files);
    ASSERT_GT(files.size(), 2);
    int lines = 0;
    for (const QString& f : files) {
        const QStringList content = ReadCrLfLines(logs.filePath(f));
        ASSERT_GE(content.size(), 5) << f.toStdString();
        // One header, at the top.
        EXPECT_TRUE(content[1].contains(QStringLiteral("| File:"))) << f.toStdString();
        EXPECT_EQ(content.filter(QStringLiteral("| File:")).size(), 1) << f.toStdString();
        lines += int(content.filter(QStringLiteral("| T_AUDI | hilo ")).size());
        // A file was set aside only once it had grown past the limit.
        if (f != QFileInfo(DefaultLog()).fileName()) {
            EXPECT_GT(QFileInfo(logs.filePath(f)).size(), 1024) << f.toStdString();
        }
    }
    // Every line reported as written is in exactly one file (a line that met the lock four times is reported lost).
    EXPECT_GT(written.load(), 0);
    EXPECT_EQ(lines, written.load());
}

TEST_F(ManagedLogTest, MaxSizeZeroNeverRolls)
{
    WriteLogIni({QStringLiteral("Archivo_Texto_Tamaño_Maximo=0")});
    WriteBytes(DefaultLog(), QByteArray(5000, 'z'));
    EXPECT_TRUE(ManagedLog().Write(QStringLiteral("sigue")));
    EXPECT_TRUE(ReadBytes(DefaultLog()).startsWith(QByteArray(5000, 'z')));
}

TEST_F(ManagedLogTest, LockedFileIsRetriedFourTimesThenTheLineIsLost)
{
    EXPECT_TRUE(ManagedLog().Write(QStringLiteral("antes")));
    const QByteArray before = ReadBytes(DefaultLog());

    const int fd = ::open(QFile::encodeName(DefaultLog()).constData(), O_RDONLY);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::flock(fd, LOCK_EX), 0);
    Waits.clear();
    EXPECT_FALSE(ManagedLog().Write(QStringLiteral("bloqueado")));
    EXPECT_EQ(Waits, (std::vector<int>{100, 100, 100, 100}));
    EXPECT_EQ(ReadBytes(DefaultLog()), before);

    ::close(fd);
    Waits.clear();
    EXPECT_TRUE(ManagedLog().Write(QStringLiteral("después")));
    EXPECT_TRUE(Waits.empty());
}

TEST_F(ManagedLogTest, TheFileIsOpenedAnewWhenDeletedRenamedOrItsFolderGoes)
{
    // The lines of one thread go to the open file; when its name no longer leads to it, the next line starts a new
    // file with its header, and nothing more is written to the old one.
    EXPECT_TRUE(ManagedLog().Write(QStringLiteral("uno")));
    EXPECT_TRUE(ManagedLog().Write(QStringLiteral("dos")));
    QStringList expected = ExpectedHeader();
    expected << Prefix + QStringLiteral("T_AUDI | uno") << Prefix + QStringLiteral("T_AUDI | dos");
    EXPECT_EQ(ReadCrLfLines(DefaultLog()), expected);
    // Kept open between the lines.
    const QString target = QFileInfo(DefaultLog()).canonicalFilePath();
    bool open = false;
    for (const QFileInfo& fd : QDir(QStringLiteral("/proc/self/fd")).entryInfoList(QDir::System | QDir::Files))
        open = open || fd.symLinkTarget() == target;
    EXPECT_TRUE(open);

    ASSERT_TRUE(QFile::remove(DefaultLog()));
    EXPECT_TRUE(ManagedLog().Write(QStringLiteral("tres")));
    expected = ExpectedHeader();
    expected << Prefix + QStringLiteral("T_AUDI | tres");
    EXPECT_EQ(ReadCrLfLines(DefaultLog()), expected);

    const QString moved = DefaultLog() + QStringLiteral(".movido");
    ASSERT_TRUE(QFile::rename(DefaultLog(), moved));
    EXPECT_TRUE(ManagedLog().Write(QStringLiteral("cuatro")));
    expected = ExpectedHeader();
    expected << Prefix + QStringLiteral("T_AUDI | cuatro");
    EXPECT_EQ(ReadCrLfLines(DefaultLog()), expected);
    EXPECT_FALSE(ReadBytes(moved).contains("cuatro"));

    const QString folder = QFileInfo(DefaultLog()).absolutePath();
    ASSERT_TRUE(QDir(folder).removeRecursively());
    EXPECT_TRUE(ManagedLog().Write(QStringLiteral("cinco")));
    expected = ExpectedHeader();
    expected << Prefix + QStringLiteral("T_AUDI | cinco");
    EXPECT_EQ(ReadCrLfLines(DefaultLog()), expected);
}

// Kept open between its lines, the log still behaves for other programs as a file opened for each line: emptied by
// another program, the next line starts it again with its header at its start; made read-only by its owner, it
// takes no more lines (the user, not the superuser, runs this part in a child process).
TEST_F(ManagedLogTest, AnotherProgramEmptyingTheLogOrTakingAwayItsWriteRightIsHeeded)
{
    EXPECT_TRUE(ManagedLog().Write(QStringLiteral("uno")));
    {
        QFile f(DefaultLog());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    }
    EXPECT_TRUE(ManagedLog().Write(QStringLiteral("dos")));
    QStringList expected = ExpectedHeader();
    expected << Prefix + QStringLiteral("T_AUDI | dos");
    EXPECT_EQ(ReadCrLfLines(DefaultLog()), expected);

    // A folder of an ordinary user's, outside the test's root, which that user cannot reach.
    char plantilla[] = "/tmp/ovln-log-XXXXXX";
    ASSERT_NE(::mkdtemp(plantilla), nullptr);
    const QString carpeta = QString::fromLocal8Bit(plantilla);
    const uid_t usuario = ::geteuid() == 0 ? 65534 : ::geteuid();
    const gid_t grupo = ::geteuid() == 0 ? 65534 : ::getegid();
    ASSERT_EQ(::chown(plantilla, usuario, grupo), 0);
    const QString archivo = carpeta + QStringLiteral("/otro.log");
    const pid_t hijo = ::fork();
    ASSERT_GE(hijo, 0);
    if (hijo == 0) {
        if (::geteuid() == 0 && (::setgid(grupo) != 0 || ::setuid(usuario) != 0))
            ::_exit(10);
        if (!ManagedLog().WriteInOtherFile(archivo, QStringLiteral("antes")))
            ::_exit(11);
        if (::chmod(QFile::encodeName(archivo).constData(), 0444) != 0)
            ::_exit(12);
        ::_exit(ManagedLog().WriteInOtherFile(archivo, QStringLiteral("después")) ? 13 : 0);
    }
    int estado = 0;
    ASSERT_EQ(::waitpid(hijo, &estado, 0), hijo);
    ASSERT_TRUE(WIFEXITED(estado));
    EXPECT_EQ(WEXITSTATUS(estado), 0);
    const QByteArray escrito = ReadBytes(archivo);
    EXPECT_TRUE(escrito.contains("antes"));
    EXPECT_FALSE(escrito.contains("despu"));
    QDir(carpeta).removeRecursively();
}

TEST_F(ManagedLogTest, ThreadIdIsTakenOncePerThread)
{
    EXPECT_TRUE(ManagedLog().Write(QStringLiteral("a")));
    SetClock([] { return EncodeDateTime(2021, 2, 26, 18, 0, 0, 0); });  // 0.75 of the day
    EXPECT_TRUE(ManagedLog().Write(QStringLiteral("b")));
    EXPECT_EQ(ManagedLog().CurrentThreadID(), QStringLiteral("604341"));

    QString other;
    std::thread worker([&] {
        ManagedLog().Write(QStringLiteral("c"));
        other = ManagedLog().CurrentThreadID();
    });
    worker.join();
    EXPECT_EQ(other, QStringLiteral("750000"));

    ManagedLog().ClearThreadData();
    EXPECT_TRUE(ManagedLog().Write(QStringLiteral("d")));
    EXPECT_EQ(ManagedLog().CurrentThreadID(), QStringLiteral("750000"));

    const QStringList lines = ReadCrLfLines(DefaultLog()).mid(5);
    ASSERT_EQ(lines.size(), 4);
    EXPECT_TRUE(lines[0].contains(QStringLiteral("| 604341 | T_AUDI | a")));
    EXPECT_TRUE(lines[1].contains(QStringLiteral("| 604341 | T_AUDI | b")));
    EXPECT_TRUE(lines[2].contains(QStringLiteral("| 750000 | T_AUDI | c")));
    EXPECT_TRUE(lines[3].contains(QStringLiteral("| 750000 | T_AUDI | d")));
}

TEST_F(ManagedLogTest, FolderWithoutTrailingDelimiterAndOtherFile)
{
    const QString folder = Root() + QStringLiteral("otros");
    WriteLogIni({QStringLiteral("Archivo_Texto_Directorio=") + folder, QStringLiteral("Archivo_Texto_Nombre=app.log")});
    EXPECT_TRUE(ManagedLog().Write(QStringLiteral("aquí")));
    EXPECT_EQ(ReadCrLfLines(folder + QStringLiteral("/app.log")).size(), 6);

    const QString other = Root() + QStringLiteral("aparte/otro.txt");
    EXPECT_TRUE(ManagedLog().WriteInOtherFile(other, QStringLiteral("allá")));
    EXPECT_EQ(ReadCrLfLines(other).last(), Prefix + QStringLiteral("T_AUDI | allá"));
    EXPECT_TRUE(ManagedLog().Write(QStringLiteral("de vuelta")));
    EXPECT_EQ(ReadCrLfLines(folder + QStringLiteral("/app.log")).last(), Prefix + QStringLiteral("T_AUDI | de vuelta"));
}

TEST_F(ManagedLogTest, SettingsAreReadOncePerThread)
{
    WriteLogIni({QStringLiteral("Archivo_Texto_Nivel=7")});
    EXPECT_FALSE(ManagedLog().Write(ltMsg, QStringLiteral("uno")));
    WriteLogIni({QStringLiteral("Archivo_Texto_Nivel=15")});
    EXPECT_FALSE(ManagedLog().Write(ltMsg, QStringLiteral("dos")));  // still the settings read first
    ManagedLog().ClearThreadData();
    EXPECT_TRUE(ManagedLog().Write(ltMsg, QStringLiteral("tres")));
}

TEST_F(ManagedLogTest, UnreadableLogIniNeverThrowsAndIsReportedOnce)
{
    QDir().mkpath(LogIni());  // a folder where the file should be
    EXPECT_TRUE(ManagedLog().Write(QStringLiteral("uno")));
    EXPECT_TRUE(ManagedLog().Write(QStringLiteral("dos")));
    const QStringList lines = ReadCrLfLines(DefaultLog()).mid(5);
    ASSERT_EQ(lines.size(), 3);
    EXPECT_TRUE(lines[0].startsWith(Prefix + QStringLiteral("#FALLA | No se pudo leer la configuración del log (")));
    EXPECT_EQ(lines[1], Prefix + QStringLiteral("T_AUDI | uno"));
    EXPECT_EQ(lines[2], Prefix + QStringLiteral("T_AUDI | dos"));
}

TEST_F(ManagedLogTest, UnwritableFolderGivesFalse)
{
    WriteBytes(Root() + QStringLiteral("archivo"), "x");
    WriteLogIni({QStringLiteral("Archivo_Texto_Directorio=") + Root() + QStringLiteral("archivo/logs")});
    EXPECT_FALSE(ManagedLog().Write(QStringLiteral("perdida")));
    EXPECT_FALSE(ManagedLog().WriteForced(QStringLiteral("perdida")));
}

TEST_F(ManagedLogTest, PrivateKeyInAMessageIsNotWritten)
{
    EXPECT_TRUE(ManagedLog().Write(
        ltError, QStringLiteral("clave -----BEGIN PRIVATE KEY-----\nABC\n-----END PRIVATE KEY-----")));
    const QByteArray bytes = ReadBytes(DefaultLog());
    EXPECT_FALSE(bytes.contains("ABC"));
    EXPECT_TRUE(bytes.contains("#FALLA | clave [clave privada omitida]\r\n"));
}

TEST_F(ManagedLogTest, LogFileUsedDirectlyIndentsStartAndDownLines)
{
    TLogFile log;
    log.SetPath(Root() + QStringLiteral("directo"));
    log.SetFileName(QStringLiteral("x/directo.log"));  // only the name part counts
    EXPECT_TRUE(log.Write(ltStart, QStringLiteral("a")));
    EXPECT_TRUE(log.Write(ltStart, QStringLiteral("b")));
    EXPECT_TRUE(log.Write(ltDown, QStringLiteral("c")));
    EXPECT_TRUE(log.Write(ltDown, QStringLiteral("d")));
    EXPECT_TRUE(log.WriteFmt(ltAudit, QStringLiteral("%1 de %2"), {QStringLiteral("1"), QStringLiteral("2")}));
    const QStringList lines = ReadCrLfLines(Root() + QStringLiteral("directo/directo.log")).mid(5);
    EXPECT_EQ(lines, (QStringList{Prefix + QStringLiteral("INICIO | a"), Prefix + QStringLiteral("INICIO |  b"),
                                  Prefix + QStringLiteral("SALIDA |  c"), Prefix + QStringLiteral("SALIDA | d"),
                                  Prefix + QStringLiteral("T_AUDI | 1 de 2")}));
}

// The facade keeps its log object between lines, yet each line is written as by a new one: start and down lines of
// the facade are never indented, and a line for another file leaves the next one in the usual file.
TEST_F(ManagedLogTest, FacadeLinesDoNotCarryStateFromTheLineBefore)
{
    for (int i = 0; i < 2; ++i) {
        EXPECT_TRUE(ManagedLog().Write(ltStart, QStringLiteral("a")));
        EXPECT_TRUE(ManagedLog().Write(ltStart, QStringLiteral("b")));
        EXPECT_TRUE(ManagedLog().Write(ltDown, QStringLiteral("c")));
    }
    EXPECT_TRUE(ManagedLog().WriteInOtherFile(Root() + QStringLiteral("aparte/otro.txt"), QStringLiteral("allá")));
    EXPECT_TRUE(ManagedLog().Write(QStringLiteral("de vuelta")));
    const QStringList lines = ReadCrLfLines(DefaultLog()).mid(5);
    const QStringList ciclo{Prefix + QStringLiteral("INICIO | a"), Prefix + QStringLiteral("INICIO | b"),
                            Prefix + QStringLiteral("SALIDA | c")};
    EXPECT_EQ(lines, ciclo + ciclo + QStringList{Prefix + QStringLiteral("T_AUDI | de vuelta")});
}
