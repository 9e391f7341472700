/*
 * Builds and reads the log settings file. ReadIni drives everything: it creates the file if it is
 * absent, puts back a help or [GLOBAL] section that is missing, then joins the lines of up to
 * three sections into one text. The free functions only compose lines or the path; disk writes
 * happen in ReadIni and RepairFile, and both swallow their errors so that a program can go on
 * without a writable settings folder. OnGetDefaultConfiguration has to be set before ReadIni, or a
 * newly written [GLOBAL] holds only its first fixed setting.
 */
#include "foundation/uLogIni.h"

#include "foundation/uQxPaths.h"
#include "foundation/uQxWriteToLog.h"
#include "platform/rtl/IniFile.h"
#include "platform/rtl/Strings.h"

#include <QFileInfo>

#include <memory>

namespace {

QString HelpSectionName() { return QStringLiteral("LogFileHelp"); }
QString GlobalSectionName() { return QStringLiteral("GLOBAL"); }
constexpr int HelpWidth = 77;

QString HelpBorder() { return QString(HelpWidth, u'*'); }

// The frame takes 3 characters on each side, so the text is padded to 77 - 6 = 71. leftJustified
// does not cut, so a longer text would push the right border out. The leading "** " also keeps a
// help text from starting with a bracket like a section header.
QString HelpLine(const QString& text)
{
    return QStringLiteral("** ") + text.leftJustified(HelpWidth - 6) + QStringLiteral(" **");
}

// For example, mask 12 gives "000000001100"; a mask above 4095 would come out wider than 12
// digits.
QString Binary12(int mask) { return QString::number(mask, 2).rightJustified(12, u'0'); }

// Indexed by the numeric value of TLogType, so the order must follow the enumeration; a type added
// in the middle has to be added at the same place here.
const char* const LogTypeNames[LogTypeCount] = {
    "ltForced",   "ltError",      "ltFail",   "ltStart",      "ltDown",       "ltAudit",     "ltMsg",
    "ltTCPIP",    "ltTech",       "ltTime",   "ltTermLogIn",  "ltAppIn",      "ltUserLogin", "ltCoLogin",
    "ltCoLogOff", "ltUserLogOff", "ltAppOff", "ltTermLogOff", "ltEventViewer"};

// Drops empty lines, so "a\r\n\r\nb" gives "a" and "b"; a line made only of spaces stays.
QStringList SplitLines(const QString& text)
{
    QString t = text;
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    QStringList out;
    for (const QString& line : t.split(u'\n'))
        if (!line.isEmpty())
            out.append(line);
    return out;
}

// Loads the file as plain lines, lets aEdit change them and saves; any error leaves the file as it was.
template <class F> void RepairFile(const QString& fileName, F aEdit)
{
    // The flag filled in by the read goes back to the write, which ties the saved encoding to the
    // one found. The edit runs before the write, so an Exception raised inside it means that
    // nothing is written.
    try {
        bool utf8 = false;
        QStringList lines = ReadTextFileLines(fileName, &utf8);
        aEdit(lines);
        WriteTextFileLines(fileName, lines, utf8);
    } catch (const Exception&) {
    }
}

}  // namespace

QStringList LogIniHelpSection()
{
    const QStringList text = {
        QStringLiteral("CONFIGURACIÓN DEL ARCHIVO DE LOG"),
        QString(),
        QStringLiteral("Este archivo se crea automáticamente cuando no existe."),
        QStringLiteral("La sección [GLOBAL], con todos los valores por defecto, se crea la"),
        QStringLiteral("primera vez que una aplicación escribe en el log."),
        QString(),
        QStringLiteral("La configuración se puede especializar con una sección que lleve el"),
        QStringLiteral("nombre del proceso que escribe y, más aún, con una sección que lleve el"),
        QStringLiteral("nombre del proceso, \"_\" y su identificador (ID de menú o de proceso)."),
        QStringLiteral("Ejemplos: [Ovalin]  [Ovalin_3054]"),
        QStringLiteral("Se lee primero [GLOBAL], luego la del proceso y luego la del proceso e"),
        QStringLiteral("ID; de cada clave vale la primera aparición, de modo que una sección"),
        QStringLiteral("particular sólo rige para las claves que faltan en [GLOBAL]."),
        QString(),
        QStringLiteral("Claves:"),
        QStringLiteral("Archivo_Texto_Nivel           : máscara de niveles que se escriben."),
        QStringLiteral("Archivo_Texto_Mostrar_Usuario : 0 no, -1 muestra el usuario en cada"),
        QStringLiteral("                                línea."),
        QStringLiteral("Archivo_Texto_Tamaño_Maximo   : tamaño máximo del archivo en KB antes"),
        QStringLiteral("                                de apartarlo (0 = sin límite)."),
        QStringLiteral("Guarda_Historial              : 0 guarda un único archivo .bak; -1"),
        QStringLiteral("                                guarda cada archivo con fecha y hora."),
        QStringLiteral("Archivo_Texto_Directorio      : carpeta del archivo de log."),
        QStringLiteral("Archivo_Texto_Nombre          : nombre del archivo; en blanco, cada"),
        QStringLiteral("                                programa usa su nombre con \".log\"."),
        QStringLiteral("Archivo_Texto_Identacion      : texto de sangría, entre comillas."),
        QStringLiteral("Debug_Activo                  : sin efecto."),
        QString(),
        QStringLiteral("Tipos de línea y sus valores:"),
    };
    QStringList lines = {QLatin1Char('[') + HelpSectionName() + QLatin1Char(']'), HelpBorder()};
    for (const QString& t : text)
        lines.append(HelpLine(t));
    // One row for each log type, taken from LogTypeTag and LogTypeMask so that the help follows
    // the real values.
    for (int i = 0; i < LogTypeCount; ++i) {
        const TLogType t = TLogType(i);
        const int mask = LogTypeMask(t);
        QString row = QString::fromLatin1(LogTypeNames[i]).leftJustified(15) + QStringLiteral("(\"") + LogTypeTag(t) +
                      QStringLiteral("\")");
        // Columns: name and tag fill 28, the binary mask 12 and the decimal mask 7, which is 47 of
        // the 71 available and leaves room for the "siempre" note.
        row = row.leftJustified(28) + Binary12(mask) + QString::number(mask).rightJustified(7);
        if (t == ltForced)
            row += QStringLiteral("  siempre");
        lines.append(HelpLine(row));
    }
    const QStringList tail = {
        QString(),
        QStringLiteral("Ejemplo: Archivo_Texto_Nivel=12 escribe ltAudit (4) + ltMsg (8)"),
        QStringLiteral("(además de ltForced, que se escribe siempre)."),
    };
    for (const QString& t : tail)
        lines.append(HelpLine(t));
    lines.append(HelpBorder());
    return lines;
}

// Debug_Activo comes before the handler's lines, and the first occurrence of a name wins, so a
// handler cannot override it.
QStringList LogIniDefaultGlobalSection(const QString& aDefaultConfiguration)
{
    QStringList lines = {QLatin1Char('[') + GlobalSectionName() + QLatin1Char(']'), QStringLiteral("Debug_Activo=1")};
    lines.append(SplitLines(aDefaultConfiguration));
    return lines;
}

QString LogIniFileName()
{
    // The name is appended without a separator, so the folder must come back either empty or
    // already ending in one.
    const QString folder = TQxPaths::ApplicationData_Zelvo(QString());
    return folder + QStringLiteral("Log.Ini");
}

// The path is worked out once, here; ReadIni does not look for the folder again.
TLogIni::TLogIni(const QString& aProcessName, const QString& aProcessID)
    : FProcessName(aProcessName), FProcessID(aProcessID), FConfigFile(LogIniFileName())
{}

QString TLogIni::ReadIni()
{
    // Runs the handler only when a [GLOBAL] section has to be written. Both uses lie inside a try,
    // so an Exception from the handler counts as a failed creation or repair.
    auto defaultGlobal = [this]() {
        return LogIniDefaultGlobalSection(OnGetDefaultConfiguration ? OnGetDefaultConfiguration() : QString());
    };

    if (!QFileInfo::exists(FConfigFile)) {
        try {
            QStringList lines = LogIniHelpSection();
            lines.append(QString());
            lines.append(defaultGlobal());
            WriteTextFileLines(FConfigFile, lines);
        } catch (const Exception&) {
        }
    }
    // Asks the disk again instead of trusting the attempt above, which may have failed silently.
    if (!QFileInfo::exists(FConfigFile))
        return QString();

    auto ini = std::make_unique<TMemIniFile>(FConfigFile);
    bool repaired = false;
    if (!ini->SectionExists(HelpSectionName())) {
        RepairFile(FConfigFile, [](QStringList& lines) {
            QStringList help = LogIniHelpSection();
            help.append(QString());
            lines = help + lines;
        });
        repaired = true;
    }
    // This still looks at the copy loaded before the help was inserted, which is enough because
    // the help adds no [GLOBAL]. RepairFile reads the file from disk again, so the second repair
    // keeps the first.
    if (!ini->SectionExists(GlobalSectionName())) {
        RepairFile(FConfigFile, [&](QStringList& lines) {
            if (!lines.isEmpty() && !Trim(lines.last()).isEmpty())
                lines.append(QString());
            lines.append(defaultGlobal());
        });
        repaired = true;
    }
    // The loaded copy does not know the sections just added; without a reload a new [GLOBAL] would
    // be missing from the result.
    if (repaired)
        ini = std::make_unique<TMemIniFile>(FConfigFile);

    // Goes from general to particular and keeps duplicates. For process "Ovalin" with ID "3054"
    // the order is [GLOBAL], [Ovalin], [Ovalin_3054]; a name set in all three appears three times
    // and the [GLOBAL] line comes first. Without a process name the ID is ignored.
    QStringList result = ini->ReadSectionValues(GlobalSectionName());
    if (!FProcessName.isEmpty()) {
        result.append(ini->ReadSectionValues(FProcessName));
        if (!FProcessID.isEmpty())
            result.append(ini->ReadSectionValues(FProcessName + u'_' + FProcessID));
    }
    return result.join(u'\n');
}
