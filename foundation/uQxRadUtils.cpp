/*
 * Resolves a folder, file, section and path type to one ini file and performs a single read, write
 * or deletion on it. The constructor settles the two roots and creates the standard folders; after
 * that, reads, writes and ini deletions get their paths from ResolveFolder and ResolveFileName, so
 * they agree on which file is meant. Writes pass through SafeWrite, which turns failures into log
 * entries, while typed reads open the file directly. RadUtils builds one shared store on first use
 * under a mutex, and ResetRadUtils drops it.
 */
#include "foundation/uQxRadUtils.h"

#include "foundation/uQxPaths.h"
#include "foundation/uQxWriteToLog.h"
#include "platform/rtl/IniFile.h"
#include "platform/rtl/RegistryStore.h"
#include "platform/rtl/Strings.h"
#include "platform/rtl/SystemFolders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <mutex>

namespace {

QString FileNamePart(const QString& name) { return name.mid(name.lastIndexOf(u'/') + 1); }

// The dot is searched in the last path part alone, so "v1.2/caja" has no extension. The result
// includes the dot: "caja.ini" gives ".ini".
QString ExtensionOf(const QString& name)
{
    const QString file = FileNamePart(name);
    const qsizetype dot = file.lastIndexOf(u'.');
    return dot < 0 ? QString() : file.mid(dot);
}

// Stops at the first file that cannot be removed and passes false up through the recursion. A
// missing folder counts as success, and emptied folders stay in place.
bool DeleteFilesIn(const QString& folder, const QString& mask)
{
    QDir dir(folder);
    if (!dir.exists())
        return true;
    // Without QDir::CaseSensitive the mask matches names in any letter case.
    for (const QString& name : dir.entryList(QStringList{mask}, QDir::Files))
        if (!QFile::remove(dir.filePath(name)))
            return false;
    // Linked folders are not followed: a link may point anywhere.
    for (const QString& sub : dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks)) {
        // Qt already leaves dot names out on Unix unless QDir::Hidden is given; this test keeps
        // the same rule on platforms where such folders are listed.
        if (sub.startsWith(u'.'))
            continue;
        if (!DeleteFilesIn(dir.filePath(sub) + u'/', mask))
            return false;
    }
    return true;
}

}  // namespace

// With "/opt/Ventas.exe" as executable, a blank name gives "Ventas.ini", "caja" gives "caja.ini"
// and "caja.cfg" stays as it is. Trim serves the blank test alone, so spaces around a given name
// are kept.
QString RadUtilsIniFileName(const QString& aIniFile, const QString& aExeFileName)
{
    QString name = aIniFile;
    if (Trim(name).isEmpty()) {
        const QString exe = FileNamePart(aExeFileName);
        const QString ext = ExtensionOf(exe);
        // An executable without extension has ext.size() 0 and keeps its whole name before ".ini"
        // is added.
        name = exe.left(exe.size() - ext.size()) + QStringLiteral(".ini");
    }
    if (ExtensionOf(name).isEmpty())
        name += QStringLiteral(".ini");
    return name;
}

// A section that is not blank is returned untrimmed, so its surrounding spaces reach the ini file.
QString RadUtilsSection(const QString& aSection)
{
    return Trim(aSection).isEmpty() ? QStringLiteral("MAIN") : aSection;
}

// Compares the part after the last "/" in lower case, so neither the folder nor the letter case of
// the executable matters.
bool RadUtilsAllowed(const QString& aExeFileName)
{
    return LowerCase(FileNamePart(aExeFileName)) != QStringLiteral("dllhost.exe");
}

TRadUtils::TRadUtils() : TRadUtils(LocalInstallationNumber()) {}

TRadUtils::TRadUtils(const QString& aInstallation)
{
    // The roots must be set before the loop below, because ReportMenuPath, CFCfgPath and the other
    // getters build their folders from FHKLMPath at each call. A later SetHKLMPath therefore moves
    // those folders too, but not FKolvyCfgPath, which is fixed here.
    SetHKCUPath(TQxPaths::GetCurrentUserPath(aInstallation, QString()) + QStringLiteral("RadCfg"));
    SetHKLMPath(TQxPaths::GetAppDataPathZelvo(aInstallation) + QStringLiteral("RadCfg"));
    FKolvyCfgPath = TQxPaths::GetAppDataPathZelvo(aInstallation) + QStringLiteral("Kolvy/");

    // mkpath also creates missing parents and succeeds on an existing folder. Its result is not
    // examined; SafeWrite creates the folder it needs again before writing.
    for (const QString& folder : {FHKCUPath, FHKLMPath, ReportMenuPath(), CFCfgPath(), CFLogPath(), CFRepPath(),
                                  ColaImpresionPath(), DispositivoLecturaPath(), FKolvyCfgPath})
        QDir().mkpath(folder);
    // If the path lookup gives an empty text, the root is just "RadCfg/" and resolves against the
    // current directory, which is why the message names that directory.
    if (QDir::isRelativePath(FHKLMPath) || QDir::isRelativePath(FHKCUPath))
        ManagedLog().Write(ltError, QStringLiteral("No se pudo crear la carpeta de configuración de la instalación; "
                                                   "se usa la carpeta actual (%1)")
                                        .arg(QDir::currentPath()));
}

// Roots are kept with a trailing delimiter because folder names are appended to them by plain
// concatenation. Setting a root creates nothing on disk.
void TRadUtils::SetHKCUPath(const QString& aValue) { FHKCUPath = IncludeTrailingPathDelimiter(aValue); }
void TRadUtils::SetHKLMPath(const QString& aValue) { FHKLMPath = IncludeTrailingPathDelimiter(aValue); }

// Below a root the folder is trimmed: root "/data/RadCfg/" with " Caja " gives
// "/data/RadCfg/Caja/", and an empty folder gives the root itself. With ptNone the path is taken
// untrimmed.
QString TRadUtils::ResolveFolder(const QString& FolderPath, TPathType RelativePath) const
{
    switch (RelativePath) {
    case ptHKCU:
        return IncludeTrailingPathDelimiter(FHKCUPath + Trim(FolderPath));
    case ptHKLM:
        return IncludeTrailingPathDelimiter(FHKLMPath + Trim(FolderPath));
    case ptNone:
        break;
    }
    return IncludeTrailingPathDelimiter(FolderPath);
}

QString TRadUtils::ResolveFileName(const QString& FolderPath, const QString& IniFile, TPathType RelativePath) const
{
    return ResolveFolder(FolderPath, RelativePath) + RadUtilsIniFileName(IniFile, ExeFileName());
}

// The template can be defined here because its callers, the three typed writers, are in the same
// file. aWrite receives the opened ini and the section after the "MAIN" default.
template <class F> void TRadUtils::SafeWrite(const QString& FolderPath, const QString& IniFile, const QString& Section,
                                             const QString& Attribute, TPathType RelativePath, F aWrite)
{
    // Resolved outside the try block because both handlers name the file and section in their log
    // entry.
    const QString file = ResolveFileName(FolderPath, IniFile, RelativePath);
    const QString section = RadUtilsSection(Section);
    try {
        const QString folder = ResolveFolder(FolderPath, RelativePath);
        // mkpath is true for a folder that already exists, so this raises on real failures. The
        // exception goes to the handlers below, and the ini file is then not opened.
        if (!folder.isEmpty() && !QDir().mkpath(folder))
            throw EIniFileException(QStringLiteral("No se pudo crear la carpeta \"%1\"").arg(folder));
        TIniFile ini(file);
        aWrite(ini, section);
    } catch (const Exception& e) {
        // The value itself is not logged: settings may hold passwords.
        ManagedLog().Write(
            ltError,
            QStringLiteral("No se pudo guardar [%1] %2 en \"%3\": %4").arg(section, Attribute, file, e.Message()));
    } catch (...) {
        // Any failure, whatever its type, ends here: this step must not stop its caller.
        ManagedLog().Write(ltError,
                           QStringLiteral("No se pudo guardar [%1] %2 en \"%3\"").arg(section, Attribute, file));
    }
}

void TRadUtils::WriteBool(const QString& FolderPath, const QString& IniFile, const QString& Section,
                          const QString& Attribute, bool Value, TPathType RelativePath)
{
    // Capturing by reference is sound because SafeWrite runs the lambda before it returns; it must
    // not be stored for later.
    SafeWrite(FolderPath, IniFile, Section, Attribute, RelativePath,
              [&](TIniFile& ini, const QString& s) { ini.WriteBool(s, Attribute, Value); });
}

void TRadUtils::WriteString(const QString& FolderPath, const QString& IniFile, const QString& Section,
                            const QString& Attribute, const QString& Value, TPathType RelativePath)
{
    SafeWrite(FolderPath, IniFile, Section, Attribute, RelativePath,
              [&](TIniFile& ini, const QString& s) { ini.WriteString(s, Attribute, Value); });
}

void TRadUtils::WriteInt(const QString& FolderPath, const QString& IniFile, const QString& Section,
                         const QString& Attribute, int Value, TPathType RelativePath)
{
    SafeWrite(FolderPath, IniFile, Section, Attribute, RelativePath,
              [&](TIniFile& ini, const QString& s) { ini.WriteInteger(s, Attribute, Value); });
}

// A missing key and a stored false look the same to the caller; ReadBoolDef lets the caller choose
// the fallback.
bool TRadUtils::ReadBool(const QString& FolderPath, const QString& IniFile, const QString& Section,
                         const QString& Attribute, TPathType RelativePath)
{
    return ReadBoolDef(FolderPath, IniFile, Section, Attribute, false, RelativePath);
}

QString TRadUtils::ReadString(const QString& FolderPath, const QString& IniFile, const QString& Section,
                              const QString& Attribute, TPathType RelativePath)
{
    return ReadStringDef(FolderPath, IniFile, Section, Attribute, QString(), RelativePath);
}

int TRadUtils::ReadInt(const QString& FolderPath, const QString& IniFile, const QString& Section,
                       const QString& Attribute, TPathType RelativePath)
{
    return ReadIntDef(FolderPath, IniFile, Section, Attribute, 0, RelativePath);
}

// Unlike the writers, the readers catch nothing, so an exception raised while opening or
// converting reaches the caller. They create no folders either.
bool TRadUtils::ReadBoolDef(const QString& FolderPath, const QString& IniFile, const QString& Section,
                            const QString& Attribute, bool DefValue, TPathType RelativePath)
{
    TIniFile ini(ResolveFileName(FolderPath, IniFile, RelativePath));
    return ini.ReadBool(RadUtilsSection(Section), Attribute, DefValue);
}

QString TRadUtils::ReadStringDef(const QString& FolderPath, const QString& IniFile, const QString& Section,
                                 const QString& Attribute, const QString& DefValue, TPathType RelativePath)
{
    TIniFile ini(ResolveFileName(FolderPath, IniFile, RelativePath));
    return ini.ReadString(RadUtilsSection(Section), Attribute, DefValue);
}

int TRadUtils::ReadIntDef(const QString& FolderPath, const QString& IniFile, const QString& Section,
                          const QString& Attribute, int DefValue, TPathType RelativePath)
{
    TIniFile ini(ResolveFileName(FolderPath, IniFile, RelativePath));
    return ini.ReadInteger(RadUtilsSection(Section), Attribute, DefValue);
}

bool TRadUtils::SectionExist(const QString& FolderPath, const QString& IniFile, const QString& Section,
                             TPathType RelativePath)
{
    try {
        const QString file = ResolveFileName(FolderPath, IniFile, RelativePath);
        // Answers for a missing file without opening an ini object on it.
        if (!QFileInfo::exists(file))
            return false;
        // A blank section asks for "MAIN", the same section the writers would use.
        return TMemIniFile(file).SectionExists(RadUtilsSection(Section));
    } catch (...) {
        // Any failure, whatever its type, is the negative answer: this routine never raises.
        return false;
    }
}

bool TRadUtils::CreateFolder(const QString& FolderName, TPathType RelativePath)
{
    try {
        // Unlike ResolveFolder, the name is joined to the root untrimmed. An empty name with
        // ptHKCU or ptHKLM means the root itself, while with ptNone it leaves nothing to create
        // and gives false.
        const QString root = RelativePath == ptHKCU ? FHKCUPath : RelativePath == ptHKLM ? FHKLMPath : QString();
        const QString folder = root + FolderName;
        if (folder.isEmpty())
            return false;
        // The isDir test makes an existing folder a success. A plain file of that name fails the
        // test and goes on to mkpath, which cannot turn it into a folder.
        return QFileInfo(folder).isDir() || QDir().mkpath(folder);
    } catch (...) {
        // Any failure, whatever its type, is the negative answer: this routine never raises.
        return false;
    }
}

// An empty IniFile resolves to the executable's own ini file, so that is the file deleted. isFile
// keeps the removal away from folders.
void TRadUtils::DeleteIniFile(const QString& FolderPath, const QString& IniFile, TPathType RelativePath)
{
    const QString file = ResolveFileName(FolderPath, IniFile, RelativePath);
    if (QFileInfo(file).isFile())
        QFile::remove(file);
}

void TRadUtils::DeleteIniFiles(const QString& FolderPath, const QString& FileMask, TPathType RelativePath)
{
    // The mask itself must end in ".ini", in any letter case: "*.INI" and "caja*.ini" pass, while
    // "*", "*.*" and an empty mask delete nothing. Matching files in sub-folders go too, through
    // DeleteFiles.
    if (LowerCase(ExtensionOf(FileMask)) != QStringLiteral(".ini"))
        return;
    DeleteFiles(ResolveFolder(FolderPath, RelativePath), FileMask);
}

void TRadUtils::DeleteFiles(const QString& FolderPath, const QString& FileMask)
{
    DeleteFilesIn(IncludeTrailingPathDelimiter(FolderPath), FileMask);
}

namespace {

struct RadUtilsSlot {
    std::mutex lock;
    std::unique_ptr<TRadUtils> instance;
};

RadUtilsSlot& TheSlot()
{
    // A function-local static is built on the first call, and C++ guarantees that concurrent first
    // calls build it once.
    static RadUtilsSlot slot;
    return slot;
}

}  // namespace

// The host test comes before the lock, so a refused process never builds a store or creates its
// folders. The pointer stays owned by the slot; callers must not delete it.
TRadUtils* RadUtils()
{
    if (!RadUtilsAllowed(ExeFileName()))
        return nullptr;
    RadUtilsSlot& slot = TheSlot();
    // The lock covers building and fetching the pointer, not the later use of the store through
    // it.
    std::lock_guard<std::mutex> g(slot.lock);
    if (!slot.instance)
        slot.instance = std::make_unique<TRadUtils>();
    return slot.instance.get();
}

// Pointers obtained earlier from RadUtils dangle after this call, so they must be fetched again.
void ResetRadUtils()
{
    RadUtilsSlot& slot = TheSlot();
    std::lock_guard<std::mutex> g(slot.lock);
    slot.instance.reset();
}
