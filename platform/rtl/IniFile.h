#pragma once
// Ini files with the semantics the program expects of them:
//   - section and key names compared without regard to letter case (accented letters included);
//   - the first section of a name and, inside it, the first key of a name win;
//   - names and values are trimmed; lines that start with ";" are comments and are kept;
//   - Booleans are written as 1 / 0 and read as integers (any non-zero number is true);
//   - files are Windows-1252 text with CR LF line ends (a file that starts with a UTF-8 byte-order mark is read
//     as UTF-8 and written back the same way);
//   - a missing file, section or key gives the caller's default.
//
// TMemIniFile holds the whole file in memory: writes change the memory copy and UpdateFile saves it.
// TIniFile reads the file at every read and saves it at every write; a read of a file that cannot be read gives the
// default, a write that cannot be saved raises EIniFileException.
//
// Files are replaced atomically (written beside and renamed), so a failed save never leaves a half-written file.

#include "platform/rtl/Exceptions.h"

#include <QString>
#include <QStringList>
#include <memory>

OVLN_DECLARE_EXCEPTION(EIniFileException, Exception)

// The parsed text of an ini file. Lines are kept as written, so saving keeps comments, blank lines and the order.
class TIniDocument {
public:
    void Parse(const QStringList& aLines);
    QStringList Lines() const;
    void Clear();

    // Reads ---------------------------------------------------------------------------------------------------
    bool SectionExists(const QString& aSection) const;
    bool ValueExists(const QString& aSection, const QString& aIdent) const;
    // The value of the first key aIdent of the first section aSection; false when absent.
    bool FindValue(const QString& aSection, const QString& aIdent, QString& aValue) const;
    // Section names in file order (each name once, as first written).
    QStringList SectionNames() const;
    // Key names of a section, in order (each name once).
    QStringList KeyNames(const QString& aSection) const;
    // The section's lines name=value (trimmed), in order; lines without "=" are given as they stand.
    QStringList SectionValues(const QString& aSection) const;

    // Writes --------------------------------------------------------------------------------------------------
    void SetValue(const QString& aSection, const QString& aIdent, const QString& aValue);
    void AddSection(const QString& aSection);  // nothing when it exists
    void EraseSection(const QString& aSection);
    void DeleteKey(const QString& aSection, const QString& aIdent);

private:
    struct Section {
        QString Name;       // "" for the lines before the first header
        QStringList Lines;  // header excluded
    };
    int SectionIndex(const QString& aSection) const;
    QList<Section> FSections;
};

// File text helpers shared by the ini classes and by callers that edit ini files as plain lines.
// Reads a text file: a UTF-8 byte-order mark selects UTF-8, anything else is Windows-1252; "\r\n", "\n" and "\r"
// all end a line. Raises EIniFileException when the file exists but cannot be read.
QStringList ReadTextFileLines(const QString& aFileName, bool* aUtf8 = nullptr);
// Writes the lines with CR LF ends (Windows-1252 unless aUtf8), replacing the file atomically. Raises
// EIniFileException on failure; the former file is then left as it was. In a folder where no file can be made beside
// it the file is written in place, unless aSoloEntero: then that is a failure too, so that a reader in another thread
// or process only ever finds the old file or the new one.
void WriteTextFileLines(const QString& aFileName, const QStringList& aLines, bool aUtf8 = false,
                        bool aSoloEntero = false);

class TCustomIniFile {
public:
    explicit TCustomIniFile(const QString& aFileName);
    virtual ~TCustomIniFile();

    const QString& FileName() const { return FFileName; }

    virtual QString ReadString(const QString& Section, const QString& Ident, const QString& Default) = 0;
    virtual void WriteString(const QString& Section, const QString& Ident, const QString& Value) = 0;
    virtual QStringList ReadSection(const QString& Section) = 0;  // key names
    virtual QStringList ReadSections() = 0;
    virtual QStringList ReadSectionValues(const QString& Section) = 0;
    virtual void EraseSection(const QString& Section) = 0;
    virtual void DeleteKey(const QString& Section, const QString& Ident) = 0;
    virtual void UpdateFile() = 0;

    virtual bool SectionExists(const QString& Section);
    virtual bool ValueExists(const QString& Section, const QString& Ident);

    // Integers: decimal, or hexadecimal with "$" / "0x"; anything else gives the default.
    int ReadInteger(const QString& Section, const QString& Ident, int Default);
    void WriteInteger(const QString& Section, const QString& Ident, int Value);
    bool ReadBool(const QString& Section, const QString& Ident, bool Default);
    void WriteBool(const QString& Section, const QString& Ident, bool Value);

protected:
    QString FFileName;
};

class TMemIniFile : public TCustomIniFile {
public:
    // Loads the file; a missing file gives an empty ini. Raises EIniFileException when it exists but cannot be read.
    explicit TMemIniFile(const QString& aFileName);
    ~TMemIniFile() override;

    QString ReadString(const QString& Section, const QString& Ident, const QString& Default) override;
    void WriteString(const QString& Section, const QString& Ident, const QString& Value) override;
    QStringList ReadSection(const QString& Section) override;
    QStringList ReadSections() override;
    QStringList ReadSectionValues(const QString& Section) override;
    void EraseSection(const QString& Section) override;
    void DeleteKey(const QString& Section, const QString& Ident) override;
    bool SectionExists(const QString& Section) override;
    bool ValueExists(const QString& Section, const QString& Ident) override;
    // Saves the memory copy (EIniFileException on failure).
    void UpdateFile() override;

    void Clear();
    QStringList GetStrings() const;
    void SetStrings(const QStringList& aLines);
    // Points the object at another file, loading it when aReload.
    void Rename(const QString& aFileName, bool aReload);

private:
    void Load();
    TIniDocument FDoc;
    bool FUtf8 = false;
};

class TIniFile : public TCustomIniFile {
public:
    explicit TIniFile(const QString& aFileName);
    ~TIniFile() override;

    // A value written between a pair of single or double quotes is read without them.
    QString ReadString(const QString& Section, const QString& Ident, const QString& Default) override;
    void WriteString(const QString& Section, const QString& Ident, const QString& Value) override;
    QStringList ReadSection(const QString& Section) override;
    QStringList ReadSections() override;
    QStringList ReadSectionValues(const QString& Section) override;
    void EraseSection(const QString& Section) override;
    void DeleteKey(const QString& Section, const QString& Ident) override;
    bool SectionExists(const QString& Section) override;
    bool ValueExists(const QString& Section, const QString& Ident) override;
    void UpdateFile() override {}

    // Makes sure the section exists in the file (EIniFileException when it cannot be saved).
    void AddSection(const QString& Section);

private:
    // The file as it is now; an unreadable or missing file reads as empty.
    TIniDocument Snapshot(bool* aUtf8 = nullptr) const;
    // Reads the file (raising when it exists but cannot be read), applies aEdit and saves.
    template <class F> void Modify(F aEdit);
};
