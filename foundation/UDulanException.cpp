/*
 * Translates an exception into the user's text in three steps: its facts are copied into a plain
 * record, rule functions turn the record into a message number, and the number is looked up in a
 * message table. TranslateExc drives this chain and logs the exception before translating it. When
 * the rules end with number 0, Msg already holds the exception's own text and the table is not
 * read. ConexionPerdida works on the same record but neither logs nor reads the table. The table's
 * path is shared by the whole process and has no lock.
 */
#include "foundation/UDulanException.h"

#include "foundation/uQxWriteToLog.h"
#include "platform/rtl/Strings.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QStringList>

#include <new>

namespace {

// Compared exactly, case included, by NumeroPorErrorOle and ConexionPerdida; a provider reporting
// any other source text gets none of the phrase rules.
const QString kSqlServerSource = QStringLiteral("Microsoft OLE DB Provider for SQL Server");
// The text given when the table cannot be opened or does not hold exactly one row for the number
// looked up.
const QString kFallo = QStringLiteral("Falló la creación de la Excepción");

// Widens without sign extension, so the constants stay positive and match what AsCode answers. It
// must remain constexpr because the case labels use it.
constexpr qint64 U32(quint32 v) { return static_cast<qint64>(v); }

// The error code as the rules compare it: a 32-bit value.
qint64 AsCode(qint64 code) { return static_cast<qint64>(static_cast<quint32>(code)); }

// A function-local static is built on first use, so it does not depend on the initialization order
// of other files. Empty means that no replacement is set.
QString& ArchivoOverride()
{
    static QString file;
    return file;
}

// The choice is made at compile time: a type without ErrorCode() still compiles here and yields 0,
// which the rules then treat like any unlisted code.
template <typename T> qint64 CodeOf(const T& e)
{
    if constexpr (requires { e.ErrorCode(); })
        return static_cast<qint64>(e.ErrorCode());
    else
        return 0;
}

}  // namespace

// Reduces the exception to the fields the rules read, so that they need no live exception object.
// Fields with no source in the matching branch keep their defaults: code 0, empty source,
// EsErrorES false.
TDatosExcepcion DatosDeExcepcion(const Exception& E)
{
    TDatosExcepcion d;
    d.ClassName = E.ClassName();
    d.Message = E.Message();
    // The first cast that succeeds wins, so a type must be tested before any base class of it.
    // This branch is the only one that fills Source, which the SQL Server rules depend on.
    if (const auto* ole = dynamic_cast<const EOleException*>(&E)) {
        d.ErrorCode = ole->ErrorCode();
        d.Source = ole->Source();
    } else if (const auto* sys = dynamic_cast<const EOleSysError*>(&E)) {
        d.ErrorCode = CodeOf(*sys);
    } else if (const auto* io = dynamic_cast<const EInOutError*>(&E)) {
        // Set by the cast and not by the class name, so descendants with another name still follow
        // the I/O rule in NumeroDeMensaje.
        d.EsErrorES = true;
        d.ErrorCode = CodeOf(*io);
    } else if (const auto* dulan = dynamic_cast<const EDulan*>(&E)) {
        d.ErrorCode = dulan->ErrorCode();
    }
    return d;
}

// Any code without a case answers 3, the number NumeroPorClase holds for EINOUTERROR, so an I/O
// error never yields 0.
int NumeroPorErrorES(qint64 ioCode)
{
    switch (ioCode) {
    case 2:
        return 65;
    case 3:
        return 66;
    case 4:
        return 67;
    case 5:
        return 68;
    case 100:
        return 69;
    case 101:
        return 70;
    case 106:
        return 71;
    default:
        return 3;
    }
}

// The error code selects a group of phrases, and the first phrase found in the message gives the
// number. For example, 0x80040E2F with "Violation of UNIQUE KEY constraint 'K'" gives 161. An
// unlisted code, or a message without a known phrase, gives 0.
int NumeroPorErrorSQLServer(qint64 errorCode, const QString& message)
{
    struct Frase {
        const char* texto;
        int numero;
    };
    static const Frase comandos[] = {
        {"Cannot insert the value NULL into column", 149},
        {"Cannot insert duplicate key row in object", 150},
        {"Incorrect syntax near ", 151},
        {"Distributed transaction completed", 152},
        {"A column insert or update conflicts with a rule imposed by a previous CREATE RULE statement", 153},
        {"Invalid column name", 154},
        {"UPDATE statement conflicted", 155},
        {"INSERT statement conflicted", 156},
        {"DELETE statement conflicted", 157},
        {"Violation of PRIMARY KEY constraint", 158},
        {"Violation of UNIQUE KEY constraint", 161},
    };
    static const Frase fechas[] = {
        {"The conversion of a char data type to a datetime data type resulted in an out-of-range datetime value", 256},
        {"The conversion of a varchar data type to a datetime data type resulted in an out-of-range value", 256},
    };
    static const Frase fallas[] = {
        {"Connection failure", 94},
        {"was deadlocked on lock resources with another process and has been chosen as the deadlock victim. Rerun "
         "the transaction",
         257},
        {"Cannot open database requested in login", 160},
        {"[DBNMPNTW]Specified SQL server not found", 159},
    };
    // Table order decides when a message holds several phrases, so a new phrase that overlaps
    // another must be placed with care. The comparison ignores case through ContieneTexto.
    auto primera = [&message](const auto& tabla) {
        for (const Frase& f : tabla)
            if (ContieneTexto(QString::fromUtf8(f.texto), message))
                return f.numero;
        return 0;
    };
    // Callers may pass the code signed or unsigned: -2147217900 and 0x80040E14 both become
    // 2147749396 here.
    switch (AsCode(errorCode)) {
    case U32(0x80040E14):
    case U32(0x80040E2F):
        return primera(comandos);
    case U32(0x80040E07):
        return primera(fechas);
    case U32(0x80004005):
        return primera(fallas);
    default:
        return 0;
    }
}

int NumeroPorErrorOle(qint64 errorCode, const QString& source, const QString& message)
{
    // Built once, on the first call. Keys above 0x7FFFFFFF must go through U32 to equal the
    // normalized code; the plain numbers from 3001 to 3716 need no conversion.
    static const QHash<qint64, int> tabla = {
        {3001, 76},
        {3021, 77},
        {3219, 78},
        {3246, 79},
        {3251, 80},
        {3265, 81},
        {3367, 82},
        {3420, 83},
        {3421, 84},
        {3704, 85},
        {3705, 86},
        {3706, 87},
        {3707, 88},
        {3708, 89},
        {3709, 90},
        {3710, 91},
        {3711, 92},
        {3712, 93},
        {3713, 94},
        {3715, 95},
        {3716, 96},
        {U32(0x80040E23), 148},
        {U32(0x80040E31), 147},
        {U32(0x80040E37), 146},
        {U32(0x80040E38), 145},
        {U32(0x80040E4D), 144},
        {U32(0x80071500), 115},
        {U32(0x80071501), 117},
        {U32(0x800A0BCD), 143},
        {U32(0x800A0CC1), 142},
        {U32(0x800A0E7A), 174},
        {U32(0x800A1002), 124},
        {U32(0x800A1003), 109},
        {U32(0x800A1004), 110},
        {U32(0x800A1005), 112},
        {U32(0x800A1006), 111},
        {U32(0x800A1007), 119},
        {U32(0x800A1008), 122},
        {U32(0x800A1009), 108},
        {U32(0x800A1010), 114},
        {U32(0x800A1011), 107},
        {U32(0x800A1012), 121},
        {U32(0x800A1013), 120},
        {U32(0x800A1014), 116},
        {U32(0x800A1015), 118},
        {U32(0x800A1016), 113},
        {U32(0x800A10FF), 123},
        {U32(0xF3329D23), 125},
    };
    const qint64 code = AsCode(errorCode);
    // These four codes are too general to name one message, so they depend on the source and the
    // phrase. A 0 from here makes NumeroDeMensaje fall through to the class table, which has no
    // EOLEEXCEPTION row, and the provider's own text is shown.
    switch (code) {
    case U32(0x80004005):
    case U32(0x80040E07):
    case U32(0x80040E14):
    case U32(0x80040E2F):
        return source == kSqlServerSource ? NumeroPorErrorSQLServer(code, message) : 0;
    default:
        // Unlisted codes share number 62, while listed ones get their own: 3709 gives 90.
        return tabla.value(code, 62);
    }
}

// Never answers 0: a code without a rule gets the general number 61, so the exception's own text
// is not used for this class.
int NumeroPorErrorOleSys(qint64 errorCode)
{
    const qint64 code = AsCode(errorCode);
    if (code == U32(0x800706BA))
        return 164;
    if (code == 8204 || code == 454412)
        return 126;
    return 61;
}

// Works on the text alone, since DatosDeExcepcion has no branch that reads a code for this class.
// The tests run in order and the first match wins; 127 is the general answer, so the result is
// never 0.
int NumeroPorErrorBaseDatos(const QString& message)
{
    // Only this test ignores case; the ones below must match the text exactly as written.
    if (ContieneTexto(QStringLiteral("Cannot insert duplicate key row in object"), message))
        return 150;
    if (message.contains(QStringLiteral("is not a valid")))
        return 132;
    if (message.contains(QStringLiteral("must have a value")))
        return 175;
    if (message.contains(QStringLiteral("algunos valores han cambiado")) ||
        message.contains(QStringLiteral("values may have been changed")))
        return 145;
    return 127;
}

// Matches the full name only, so a derived class under its own name gets 0 even if its base is
// listed. Classes that need more than their name, such as EINVALIDGRAPHIC, are numbered in
// NumeroDeMensaje.
int NumeroPorClase(const QString& upperClassName)
{
    static const QHash<QString, int> tabla = {
        {QStringLiteral("EOUTOFMEMORY"), 1},
        {QStringLiteral("EOUTOFRESOURCES"), 2},
        {QStringLiteral("EINOUTERROR"), 3},
        {QStringLiteral("ECOMPONENTERROR"), 4},
        {QStringLiteral("EINTERROR"), 5},
        {QStringLiteral("EDIVBYZERO"), 6},
        {QStringLiteral("ERANGEERROR"), 7},
        {QStringLiteral("EDYNARRAYRANGEERROR"), 8},
        {QStringLiteral("EINTOVERFLOW"), 9},
        {QStringLiteral("EMATHERROR"), 10},
        {QStringLiteral("EINVALIDOP"), 11},
        {QStringLiteral("EZERODIVIDE"), 12},
        {QStringLiteral("EOVERFLOW"), 13},
        {QStringLiteral("EUNDERFLOW"), 14},
        {QStringLiteral("EINVALIDPOINTER"), 15},
        {QStringLiteral("EINVALIDCAST"), 16},
        {QStringLiteral("ECONVERTERROR"), 17},
        {QStringLiteral("EACCESSVIOLATION"), 18},
        {QStringLiteral("EPRIVILEGE"), 19},
        {QStringLiteral("ESTACKOVERFLOW"), 20},
        {QStringLiteral("ECONTROLC"), 21},
        {QStringLiteral("EVARIANTERROR"), 22},
        {QStringLiteral("EPROPREADONLY"), 23},
        {QStringLiteral("EPROPWRITEONLY"), 24},
        {QStringLiteral("EEXTERNALEXCEPTION"), 25},
        {QStringLiteral("EASSERTIONFAILED"), 26},
        {QStringLiteral("EABSTRACTERROR"), 27},
        {QStringLiteral("EINTFCASTERROR"), 28},
        {QStringLiteral("EINVALIDCONTAINER"), 29},
        {QStringLiteral("EINVALIDINSERT"), 30},
        {QStringLiteral("EPACKAGEERROR"), 31},
        {QStringLiteral("EWIN32ERROR"), 32},
        {QStringLiteral("ESTREAMERROR"), 33},
        {QStringLiteral("EFCREATEERROR"), 34},
        {QStringLiteral("EFOPENERROR"), 35},
        {QStringLiteral("EFILERERROR"), 36},
        {QStringLiteral("EREADERROR"), 37},
        {QStringLiteral("EWRITEERROR"), 38},
        {QStringLiteral("ECLASSNOTFOUND"), 39},
        {QStringLiteral("EMETHODNOTFOUND"), 40},
        {QStringLiteral("EINVALIDIMAGE"), 41},
        {QStringLiteral("ERESNOTFOUND"), 42},
        {QStringLiteral("ELISTERROR"), 43},
        {QStringLiteral("EBITSERROR"), 44},
        {QStringLiteral("ESTRINGLISTERROR"), 45},
        {QStringLiteral("EPARSERERROR"), 46},
        {QStringLiteral("EINVALIDOPERATION"), 47},
        {QStringLiteral("ETHREAD"), 48},
        {QStringLiteral("EINVALIDGRAPHICOPERATION"), 50},
        {QStringLiteral("EPRINTER"), 51},
        {QStringLiteral("EMENUERROR"), 52},
        {QStringLiteral("EDBEDITERROR"), 53},
        {QStringLiteral("ENORESULTSET"), 54},
        {QStringLiteral("ETREEVIEWERROR"), 55},
        {QStringLiteral("EDATETIMEERROR"), 56},
        {QStringLiteral("EREGISTRYEXCEPTION"), 57},
        {QStringLiteral("EPROPERTYERROR"), 58},
        {QStringLiteral("EINVALIDGRIDOPERATION"), 59},
        {QStringLiteral("EOLEERROR"), 60},
        {QStringLiteral("EOLECTRLERROR"), 63},
        {QStringLiteral("EINVALIDARGUMENT"), 64},
        {QStringLiteral("EDSWRITER"), 72},
        {QStringLiteral("ESOCKETERROR"), 73},
        {QStringLiteral("ESOCKETCONNECTIONERROR"), 74},
        {QStringLiteral("EINTERPRETERERROR"), 75},
        {QStringLiteral("EUPDATEERROR"), 128},
        {QStringLiteral("EOLEREGISTRATIONERROR"), 129},
        {QStringLiteral("EPROPERTYCONVERTERROR"), 130},
        {QStringLiteral("ESAFECALLEXCEPTION"), 131},
    };
    return tabla.value(upperClassName, 0);
}

// Runs the specific rules first, then the two classes that carry their own text, and the class
// table last. For example, "EDivByZero" meets no specific rule, is found in the table and answers
// 6, leaving Msg untouched for the caller to fill.
int NumeroDeMensaje(const TDatosExcepcion& E, QString& Msg)
{
    const QString n = UpperCase(E.ClassName);
    int numero = 0;
    // Tested before the names, because a descendant of EInOutError may answer a different class
    // name.
    if (E.EsErrorES)
        numero = NumeroPorErrorES(E.ErrorCode);
    else if (n == QStringLiteral("EOLEEXCEPTION"))
        numero = NumeroPorErrorOle(E.ErrorCode, E.Source, E.Message);
    else if (n == QStringLiteral("EOLESYSERROR"))
        numero = NumeroPorErrorOleSys(E.ErrorCode);
    else if (n == QStringLiteral("EDATABASEERROR"))
        numero = NumeroPorErrorBaseDatos(E.Message);
    else if (n == QStringLiteral("EINVALIDGRAPHIC"))
        numero = E.Message.contains(QStringLiteral("clipboard")) ? 133 : 49;

    if (numero != 0)
        return numero;
    // Non-blank text is the message itself and the code is ignored. With blank text the code
    // becomes the row number: a blank message with code 1200 answers 1200. Blank text with code 0
    // answers 0 and leaves Msg blank.
    if (n == QStringLiteral("EDULAN")) {
        Msg = E.Message;
        return Trim(E.Message).isEmpty() ? static_cast<int>(E.ErrorCode) : 0;
    }
    if (n == QStringLiteral("EXCEPTION")) {
        Msg = E.Message;
        return 0;
    }
    numero = NumeroPorClase(n);
    // An unknown class still gives the user something to read: its own text.
    if (numero == 0)
        Msg = E.Message;
    return numero;
}

namespace {

// With number 0 the table must not be read, since that would replace the text NumeroDeMensaje has
// just put in Msg.
void Traducir(const TDatosExcepcion& datos, QString& Msg)
{
    const int numero = NumeroDeMensaje(datos, Msg);
    if (numero != 0)
        MensajeDeArchivo(ArchivoDeMensajes(), numero, Msg);
}

}  // namespace

void TranslateExc(const Exception& E, QString& Msg)
{
    ManagedLog().Write(ltError, QStringLiteral("TranslateExc"), E);
    Traducir(DatosDeExcepcion(E), Msg);
}

void TranslateExc(const std::exception& E, QString& Msg)
{
    // Our own exceptions go to the other overload, which logs them with their full type; returning
    // at once keeps them from being logged twice.
    if (const auto* own = dynamic_cast<const Exception*>(&E)) {
        TranslateExc(*own, Msg);
        return;
    }
    TDatosExcepcion datos;
    // The names are chosen to steer NumeroDeMensaje: "EOutOfMemory" finds row 1 through the class
    // table, while "Exception" makes it use the text of what().
    datos.ClassName =
        dynamic_cast<const std::bad_alloc*>(&E) ? QStringLiteral("EOutOfMemory") : QStringLiteral("Exception");
    datos.Message = QString::fromUtf8(E.what());
    // Both values go into one arg call, which substitutes them in a single pass; chained calls
    // would treat a "%1" inside the message as a placeholder.
    ManagedLog().Write(ltError, QStringLiteral("TranslateExc(Excepción: %1 - %2)").arg(datos.ClassName, datos.Message));
    Traducir(datos, Msg);
}

// Answers true for codes that mean a lost connection by themselves, and for the general code
// 0x80004005 only when the SQL Server source and a known phrase confirm it. Other classes answer
// false whatever their code.
bool ConexionPerdida(const TDatosExcepcion& E)
{
    if (UpperCase(E.ClassName) != QStringLiteral("EOLEEXCEPTION"))
        return false;
    switch (AsCode(E.ErrorCode)) {
    case 3706:
    case 3709:
    case 3713:
    case U32(0x80040E4D):
    case U32(0x800A0E7A):
    case U32(0x800A1003):
        return true;
    default:
        break;
    }
    if (E.Source != kSqlServerSource || AsCode(E.ErrorCode) != U32(0x80004005))
        return false;
    // The deadlock phrase, which NumeroPorErrorSQLServer knows under this same code, is left out:
    // a deadlock victim does not count as a lost connection.
    for (const char* frase : {"[DBNMPNTW]Specified SQL server not found", "Cannot open database requested in login",
                              "Connection failure", "Error en la conexión"})
        if (ContieneTexto(QString::fromUtf8(frase), E.Message))
            return true;
    return false;
}

bool ConexionPerdida(const Exception& E) { return ConexionPerdida(DatosDeExcepcion(E)); }

// Reads the whole file on each call, so changes to the table or to its path take effect with the
// next message.
void MensajeDeArchivo(const QString& FileName, int Codigo, QString& Msg)
{
    QFile file(FileName);
    if (!file.open(QIODevice::ReadOnly)) {
        Msg = kFallo;
        return;
    }
    // Rows by code text, in file order.
    QMultiHash<QString, QString> filas;
    // Splitting on the line feed leaves a carriage return at the end of each row of a CRLF file;
    // it is removed below so that it does not end up in the message.
    const QStringList lineas = QString::fromUtf8(file.readAll()).split(u'\n');
    for (int i = 0; i < lineas.size(); ++i) {
        QString linea = lineas[i];
        if (linea.endsWith(u'\r'))
            linea.chop(1);
        if ((i == 0 && linea.startsWith(QStringLiteral("ErrorCode"))) || linea.trimmed().isEmpty() ||
            linea.startsWith(u'#'))
            continue;
        const int tab = linea.indexOf(u'\t');
        if (tab < 0)
            continue;
        // Only the first tab separates, so later tabs stay in the message. The code is trimmed but
        // the message is not. Repeated codes are all kept, which lets the count below detect them.
        filas.insert(linea.left(tab).trimmed(), linea.mid(tab + 1));
    }
    QString clave = QString::number(Codigo);
    // Falls back only when the number has no row at all: 1200 then looks for 1000, and 500 looks
    // for 0. A number with two rows does not fall back and ends in kFallo.
    if (!filas.contains(clave))
        clave = QString::number(Codigo > 999 ? 1000 : 0);
    const QList<QString> encontradas = filas.values(clave);
    Msg = encontradas.size() == 1 ? encontradas.first() : kFallo;
}

bool ContieneTexto(const QString& Texto, const QString& Mensaje)
{
    return UpperCase(Mensaje).contains(UpperCase(Texto));
}

QString ArchivoDeMensajes()
{
    if (!ArchivoOverride().isEmpty())
        return ArchivoOverride();
    // On Linux this link leads to the running binary, so the table is found beside the real file,
    // whatever the working directory or the symbolic link used to start it.
    const QString exe = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
    return QFileInfo(exe).absolutePath() + QStringLiteral("/Dulan_msg.tsv");
}

void SetArchivoDeMensajes(const QString& FileName) { ArchivoOverride() = FileName; }
