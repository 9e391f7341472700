#pragma once
// The program's local settings in ini files under two roots of the installation's folders:
//   ptHKCU → HKCUPath = TQxPaths::GetCurrentUserPath(installation, "") + "RadCfg/"
//   ptHKLM → HKLMPath = TQxPaths::GetAppDataPathZelvo(installation) + "RadCfg/"
//   ptNone → the folder is a full path
// Every operation names a folder below the root, a file and a section, and opens the ini file for that one
// operation. Writers create the folder chain and never raise (a failed write is logged as ltError, without the
// value); readers give the default for a missing file, section or key.

#include <QString>

enum TPathType { ptHKCU, ptHKLM, ptNone };

class TRadUtils {
public:
    // Roots of the local installation (LocalInstallationNumber of the registry store).
    TRadUtils();
    explicit TRadUtils(const QString& aInstallation);

    const QString& HKCUPath() const { return FHKCUPath; }
    void SetHKCUPath(const QString& aValue);
    const QString& HKLMPath() const { return FHKLMPath; }
    void SetHKLMPath(const QString& aValue);
    QString ReportMenuPath() const { return FHKLMPath + QStringLiteral("ReportesMenu/"); }
    QString CFCfgPath() const { return FHKLMPath + QStringLiteral("ControladorFiscal/"); }
    QString CFLogPath() const { return FHKLMPath + QStringLiteral("ControladorFiscal/LogFiscal/"); }
    QString CFRepPath() const { return FHKLMPath + QStringLiteral("ControladorFiscal/Informes/"); }
    QString ColaImpresionPath() const { return FHKLMPath + QStringLiteral("ColaImpresion/"); }
    const QString& KolvyCfgPath() const { return FKolvyCfgPath; }
    QString DispositivoLecturaPath() const { return FHKLMPath + QStringLiteral("DispositivoLectura/"); }

    void WriteBool(const QString& FolderPath, const QString& IniFile, const QString& Section, const QString& Attribute,
                   bool Value, TPathType RelativePath);
    void WriteString(const QString& FolderPath, const QString& IniFile, const QString& Section,
                     const QString& Attribute, const QString& Value, TPathType RelativePath);
    void WriteInt(const QString& FolderPath, const QString& IniFile, const QString& Section, const QString& Attribute,
                  int Value, TPathType RelativePath);

    bool ReadBool(const QString& FolderPath, const QString& IniFile, const QString& Section, const QString& Attribute,
                  TPathType RelativePath);
    QString ReadString(const QString& FolderPath, const QString& IniFile, const QString& Section,
                       const QString& Attribute, TPathType RelativePath);
    int ReadInt(const QString& FolderPath, const QString& IniFile, const QString& Section, const QString& Attribute,
                TPathType RelativePath);
    bool ReadBoolDef(const QString& FolderPath, const QString& IniFile, const QString& Section,
                     const QString& Attribute, bool DefValue, TPathType RelativePath);
    QString ReadStringDef(const QString& FolderPath, const QString& IniFile, const QString& Section,
                          const QString& Attribute, const QString& DefValue, TPathType RelativePath);
    int ReadIntDef(const QString& FolderPath, const QString& IniFile, const QString& Section, const QString& Attribute,
                   int DefValue, TPathType RelativePath);

    bool SectionExist(const QString& FolderPath, const QString& IniFile, const QString& Section,
                      TPathType RelativePath);
    bool CreateFolder(const QString& FolderName, TPathType RelativePath);
    void DeleteIniFile(const QString& FolderPath, const QString& IniFile, TPathType RelativePath);
    void DeleteIniFiles(const QString& FolderPath, const QString& FileMask, TPathType RelativePath);
    // Deletes the files matching the mask in the folder and, depth first, in its sub-folders (names that begin
    // with "." are skipped); an error stops the operation silently.
    void DeleteFiles(const QString& FolderPath, const QString& FileMask);

    // The full file name an operation uses.
    QString ResolveFileName(const QString& FolderPath, const QString& IniFile, TPathType RelativePath) const;

private:
    QString ResolveFolder(const QString& FolderPath, TPathType RelativePath) const;
    template <class F> void SafeWrite(const QString& FolderPath, const QString& IniFile, const QString& Section,
                                      const QString& Attribute, TPathType RelativePath, F aWrite);

    QString FHKCUPath;
    QString FHKLMPath;
    QString FKolvyCfgPath;
};

// The one store of the process, created on first call; nullptr inside a COM+ host ("dllhost.exe"), which never
// happens here.
TRadUtils* RadUtils();
// Drops the store; the next call builds it again (tests).
void ResetRadUtils();

// --- Rules ----------------------------------------------------------------------------------------------------
// File: empty → executable name + ".ini"; a name without extension gets ".ini".
QString RadUtilsIniFileName(const QString& aIniFile, const QString& aExeFileName);
// Section: empty → "MAIN".
QString RadUtilsSection(const QString& aSection);
// False for a COM+ host process.
bool RadUtilsAllowed(const QString& aExeFileName);
