/*
 * Turns exceptions of many kinds into message text and checks each step of the way. A number is
 * first picked from the class name, the error code and phrases in the message; that number is then
 * looked up in a tab-separated message table. The fixture writes a small table and points the
 * module at it, so the tests that go as far as the text have known rows. The number rules are also
 * tested alone, with no table, and the last test reads the table shipped with the program.
 */
#include "foundation/UDulanException.h"
#include "foundation/uQxPaths.h"
#include "foundation/uQxWriteToLog.h"

#include <QFile>
#include <QMap>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <new>

namespace {

// The text a failed lookup gives: the file cannot be opened, the number has two rows, or neither
// the number nor its general row is there.
const QString kFallo = QStringLiteral("Falló la creación de la Excepción");
// The SQL Server phrase rules apply only when the error source is this provider. The same phrase
// from another source keeps its own message.
const QString kSqlServer = QStringLiteral("Microsoft OLE DB Provider for SQL Server");

// The class name itself takes part in the choice of number, so these names matter and cannot be
// changed freely. The second argument is the parent class: EFOpenError sits under EInOutError to
// show that descendants count there, while EConvertErrorHija shows that they do not under
// EConvertError.
OVLN_DECLARE_EXCEPTION(EOutOfMemory, Exception)
OVLN_DECLARE_EXCEPTION(EMiError, Exception)
OVLN_DECLARE_EXCEPTION(EFOpenError, EInOutError)
OVLN_DECLARE_EXCEPTION(EConvertErrorHija, EConvertError)

// A message table with the rows the tests need, one number (77) given twice.
struct DulanFixture : ::testing::Test {
    // A new fixture object is built for each test, so each one gets its own folder, which is
    // deleted with the object.
    QTemporaryDir Dir;
    void SetUp() override
    {
        // The root is set before the path cache and the log are reset, so that nothing worked out
        // from an earlier root is used in the test.
        qputenv("OVLN_ROOT", Dir.path().toUtf8());
        TQxPaths::ResetCache();
        ResetManagedLog();
        const QString file = Dir.filePath(QStringLiteral("Dulan_msg.tsv"));
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // Besides plain rows, the table holds a header, a comment line, a number given twice and
        // one row (158) ending in CR LF, whose CR must not reach the message. Rows 0 and 1000 are
        // the general messages used when a number has no row of its own.
        f.write("ErrorCode\tMessage\n"
                "# comentario\n"
                "0\tmensaje general\n"
                "3\tentrada/salida\n"
                "17\tconversión\n"
                "65\tno existe el archivo\n"
                "77\tprimera\n"
                "77\tsegunda\n"
                "126\tservicio lento\n"
                "150\tclave duplicada\n"
                "158\tclave primaria\r\n"
                "1000\tmensaje general alto\n"
                "5001\tmensaje 5001\n");
        // Closing flushes the buffered text, so the whole table is on disk before the module reads
        // it.
        f.close();
        SetArchivoDeMensajes(file);
    }
    void TearDown() override
    {
        // The table path, the log, the environment variable and the path cache outlive the
        // fixture. They are undone here so that later tests do not point at a deleted folder.
        SetArchivoDeMensajes(QString());
        ResetManagedLog();
        qunsetenv("OVLN_ROOT");
        TQxPaths::ResetCache();
    }

    // The marker text shows whether TranslateExc wrote a result: a call that left the argument
    // alone would return "sin cambio" and fail the case.
    QString Translate(const Exception& e)
    {
        QString msg = QStringLiteral("sin cambio");
        TranslateExc(e, msg);
        return msg;
    }
};

}  // namespace

TEST_F(DulanFixture, TranslatesByClassCodeAndPhrase)
{
    struct Case {
        // Each case holds a call instead of an exception, so that exceptions of different classes
        // fit in one array.
        std::function<QString()> run;
        const char* expected;
    };
    // The exception is taken and captured as its own type. Passing it as the base class would
    // slice it and lose the class name and code the rules look at.
    auto t = [this](auto e) { return [this, e] { return Translate(e); }; };
    // The expected text depends on both steps. "Must have a value" gives number 175, which this
    // table lacks, so row 0 answers. EDulan carries its own number, used only when its text is
    // blank: 5001 has a row, 5002 falls to row 1000, and a text of its own wins over the number.
    const Case cases[] = {
        {t(EConvertError(QStringLiteral("x"))), "conversión"},
        // Whole class names only: a descendant with another name keeps its message.
        {t(EConvertErrorHija(QStringLiteral("propio"))), "propio"},
        {t(Exception(QStringLiteral("texto propio"))), "texto propio"},
        {t(EMiError(QStringLiteral("otra clase"))), "otra clase"},
        // Descendants of the I/O error class count as I/O errors (no number: 3).
        {t(EFOpenError(QStringLiteral("x"))), "entrada/salida"},
        {t(EOleException(QStringLiteral("Violation of PRIMARY KEY constraint 'PK_X'"), qint32(0x80040E14), kSqlServer)),
         "clave primaria"},
        {t(EOleException(QStringLiteral("violation of primary key constraint"), qint32(0x80040E2F), kSqlServer)),
         "clave primaria"},
        {t(EOleException(QStringLiteral("Violation of PRIMARY KEY constraint"), qint32(0x80040E14),
                         QStringLiteral("Otro proveedor"))),
         "Violation of PRIMARY KEY constraint"},
        {t(EOleException(QStringLiteral("sin frase"), qint32(0x80040E14), kSqlServer)), "sin frase"},
        // Table A: an unknown code gives 62, which the table lacks: the general message 0.
        {t(EOleException(QStringLiteral("x"), 12345, QString())), "mensaje general"},
        {t(EOleException(QStringLiteral("x"), 3021, QString())), "Falló la creación de la Excepción"},
        {t(EOleSysError(QStringLiteral("x"))), "mensaje general"},
        {t(EDatabaseError(QStringLiteral("CANNOT INSERT DUPLICATE KEY ROW IN OBJECT t"))), "clave duplicada"},
        {t(EDatabaseError(QStringLiteral("Field 'X' must have a value"))), "mensaje general"},
        {t(EDulan(QStringLiteral("  "), 5001)), "mensaje 5001"},
        {t(EDulan(QString(), 5002)), "mensaje general alto"},
        {t(EDulan(QStringLiteral("propio"), 5001)), "propio"},
        {t(EOutOfMemory(QStringLiteral("x"))), "mensaje general"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.run(), QString::fromUtf8(c.expected));

    QString msg;
    // Standard exceptions take the same entry point. bad_alloc gets the general message, and other
    // ones keep their what() text, which here must also replace the value left in msg by the first
    // call.
    TranslateExc(std::bad_alloc(), msg);
    EXPECT_EQ(msg, QStringLiteral("mensaje general"));
    TranslateExc(std::runtime_error("de la biblioteca"), msg);
    EXPECT_EQ(msg, QStringLiteral("de la biblioteca"));
}

TEST_F(DulanFixture, MessageTableFallbacksAndFailures)
{
    // Reads back the path given in SetUp, so the getter is exercised too.
    const QString file = ArchivoDeMensajes();
    // A number without a row falls back by size: 999 is below 1000 and takes row 0, while 4000
    // takes row 1000. Number 77 has two rows, and the lookup fails instead of choosing one.
    struct Case {
        int code;
        const char* expected;
    } cases[] = {
        {17, "conversión"},
        {158, "clave primaria"},
        {999, "mensaje general"},
        {1000, "mensaje general alto"},
        {4000, "mensaje general alto"},
        {77, "Falló la creación de la Excepción"},
    };
    for (const Case& c : cases) {
        QString msg;
        MensajeDeArchivo(file, c.code, msg);
        EXPECT_EQ(msg, QString::fromUtf8(c.expected)) << c.code;
    }
    // The old text shows that a missing file overwrites the argument and does not leave it as it
    // was.
    QString msg = QStringLiteral("x");
    MensajeDeArchivo(Dir.filePath(QStringLiteral("no_existe.tsv")), 17, msg);
    EXPECT_EQ(msg, kFallo);

    // A table without the general rows: the lookup fails.
    const QString small = Dir.filePath(QStringLiteral("chico.tsv"));
    QFile f(small);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // Only row 17 exists here. Number 18 has no row, and its fallback, row 0, is missing as well.
    f.write("ErrorCode\tMessage\n17\tconversión\n");
    f.close();
    MensajeDeArchivo(small, 18, msg);
    EXPECT_EQ(msg, kFallo);
}

TEST(UDulanException, NumberTables)
{
    // Each rule set has its own answer for input it does not know: 3 for I/O codes, 61 for OLE
    // system codes, 127 for database texts, and 0 for class names and for SQL Server errors whose
    // phrase is not listed.
    struct Case {
        // Case counts in some phrases and not in others. "is not a valid date" gives 132 but its
        // upper-case form falls to 127, whereas the duplicate key phrase in the first test matches
        // in capitals.
        int got;
        // Codes such as 0x80040E14 do not fit a positive 32-bit int, so the cases cast them to
        // qint32, where they are negative.
        int expected;
    } cases[] = {
        {NumeroPorErrorES(2), 65},
        {NumeroPorErrorES(101), 70},
        {NumeroPorErrorES(106), 71},
        {NumeroPorErrorES(7), 3},
        {NumeroPorErrorOleSys(qint32(0x800706BA)), 164},
        {NumeroPorErrorOleSys(8204), 126},
        {NumeroPorErrorOleSys(454412), 126},
        {NumeroPorErrorOleSys(1), 61},
        {NumeroPorErrorBaseDatos(QStringLiteral("'x' is not a valid date")), 132},
        {NumeroPorErrorBaseDatos(QStringLiteral("'x' IS NOT A VALID date")), 127},
        {NumeroPorErrorBaseDatos(QStringLiteral("Field must have a value")), 175},
        {NumeroPorErrorBaseDatos(QStringLiteral("algunos valores han cambiado")), 145},
        {NumeroPorErrorBaseDatos(QStringLiteral("Some values may have been changed")), 145},
        {NumeroPorErrorBaseDatos(QStringLiteral("otra")), 127},
        {NumeroPorErrorOle(3001, QString(), QString()), 76},
        {NumeroPorErrorOle(qint32(0x80040E4D), QString(), QString()), 144},
        {NumeroPorErrorOle(qint32(0xF3329D23), QString(), QString()), 125},
        {NumeroPorErrorOle(qint32(0x800A10FF), QString(), QString()), 123},
        {NumeroPorErrorOle(qint32(0x80040E07), kSqlServer,
                           QStringLiteral("The conversion of a varchar data type to a datetime data type resulted in "
                                          "an out-of-range value.")),
         256},
        {NumeroPorErrorOle(qint32(0x80040E07), kSqlServer, QStringLiteral("otra conversión")), 0},
        {NumeroPorErrorOle(qint32(0x80004005), kSqlServer, QStringLiteral("[DBNETLIB]Connection failure")), 94},
        {NumeroPorErrorOle(
             qint32(0x80004005), kSqlServer,
             QStringLiteral("Transaction (Process ID 52) was deadlocked on lock resources with another "
                            "process and has been chosen as the deadlock victim. Rerun the transaction.")),
         257},
        {NumeroPorErrorOle(qint32(0x80004005), kSqlServer, QStringLiteral("Cannot open database requested in login")),
         160},
        {NumeroPorErrorOle(qint32(0x80004005), QStringLiteral("x"), QStringLiteral("Connection failure")), 0},
        // The first matching phrase wins.
        {NumeroPorErrorOle(qint32(0x80040E14), kSqlServer,
                           QStringLiteral("Invalid column name 'x'. Violation of PRIMARY KEY constraint")),
         154},
        {NumeroPorErrorOle(qint32(0x80040E2F), kSqlServer, QStringLiteral("Violation of UNIQUE KEY constraint")), 161},
        {NumeroPorClase(QStringLiteral("ECONVERTERROR")), 17},
        {NumeroPorClase(QStringLiteral("ESAFECALLEXCEPTION")), 131},
        {NumeroPorClase(QStringLiteral("EINVALIDGRAPHICOPERATION")), 50},
        {NumeroPorClase(QStringLiteral("ENADA")), 0},
    };
    // The index goes into the failure text, since the two numbers alone would not tell which row
    // failed.
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(cases[i].got, cases[i].expected) << "case " << i;

    QString msg;
    // The fields used by the rules are, in order, the class name, the message, the code and the
    // error source. For this class the message decides: only the capitalised "Clipboard format"
    // gives 49, and the lower-case text gives 133.
    TDatosExcepcion grafico{QStringLiteral("EInvalidGraphic"), QStringLiteral("clipboard format"), 0, {}, false};
    EXPECT_EQ(NumeroDeMensaje(grafico, msg), 133);
    grafico.Message = QStringLiteral("Clipboard format");
    EXPECT_EQ(NumeroDeMensaje(grafico, msg), 49);
}

TEST(UDulanException, ConexionPerdidaTable)
{
    // Some codes mean a lost connection by themselves. The general code 0x80004005 also needs the
    // SQL Server source and a connection phrase, in English or Spanish and in either case. Another
    // class is refused even with code 3709, as the last row shows.
    struct Case {
        TDatosExcepcion e;
        bool lost;
    } cases[] = {
        {{QStringLiteral("EOleException"), QString(), 3709, {}, false}, true},
        {{QStringLiteral("EOleException"), QString(), 3706, {}, false}, true},
        {{QStringLiteral("EOleException"), QString(), 3713, {}, false}, true},
        {{QStringLiteral("EOleException"), QString(), qint32(0x80040E4D), {}, false}, true},
        {{QStringLiteral("EOleException"), QString(), qint32(0x800A0E7A), {}, false}, true},
        {{QStringLiteral("EOleException"), QString(), qint32(0x800A1003), {}, false}, true},
        {{QStringLiteral("EOleException"), QString(), 3021, {}, false}, false},
        {{QStringLiteral("EOleException"), QStringLiteral("[DBNETLIB]CONNECTION FAILURE"), qint32(0x80004005),
          kSqlServer, false},
         true},
        {{QStringLiteral("EOleException"), QStringLiteral("Error en la conexión"), qint32(0x80004005), kSqlServer,
          false},
         true},
        {{QStringLiteral("EOleException"), QStringLiteral("Connection failure"), qint32(0x80004005),
          QStringLiteral("Otro"), false},
         false},
        {{QStringLiteral("EOleException"), QStringLiteral("Otro problema"), qint32(0x80004005), kSqlServer, false},
         false},
        {{QStringLiteral("EDatabaseError"), QStringLiteral("Connection failure"), 3709, kSqlServer, false}, false},
    };
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(ConexionPerdida(cases[i].e), cases[i].lost) << "case " << i;

    // The overload for exception objects must agree with the one for plain data.
    EXPECT_TRUE(ConexionPerdida(EOleException(QStringLiteral("x"), 3709, QString())));
    EXPECT_FALSE(ConexionPerdida(EDatabaseError(QStringLiteral("Connection failure"))));
    // The text to find comes first and the text searched second; case is ignored.
    EXPECT_TRUE(ContieneTexto(QStringLiteral("abc"), QStringLiteral("xxABCxx")));
}

// The table shipped with the program has exactly one text for every number the rules can give: 0 to 96 (class
// names, I/O errors, table A), 107 to 133, 142 to 161, 164, 174, 175, 256, 257 and the general 1000.
TEST(UDulanException, ShippedTableCoversEveryNumber)
{
    QList<int> numbers;
    for (int n = 0; n <= 96; ++n)
        numbers.append(n);
    for (int n = 107; n <= 133; ++n)
        numbers.append(n);
    for (int n = 142; n <= 161; ++n)
        numbers.append(n);
    numbers << 164 << 174 << 175 << 256 << 257 << 1000;

    QFile f(QStringLiteral(OVLN_FIXTURES_DIR "/../../foundation/Dulan_msg.tsv"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // Counts rows per number, so a duplicate shows as 2 and a missing number as 0, because value()
    // gives 0 for an absent key.
    QMap<int, int> rows;
    // The number is the part before the first tab, so a CR at the end of a line does not disturb
    // it. Text that is not a number would be counted under 0, which is what toInt gives on
    // failure.
    for (const QByteArray& line : f.readAll().split('\n'))
        if (!line.isEmpty() && !line.startsWith('#') && !line.startsWith("ErrorCode"))
            rows[line.left(line.indexOf('\t')).toInt()]++;
    for (int n : numbers)
        EXPECT_EQ(rows.value(n), 1) << "number " << n;
}
