#pragma once
// The process-wide diagnostic log.
//
// Every component writes typed lines through the facade:
//
//     ManagedLog().Write(ltError, QStringLiteral("No se pudo abrir la tabla"));
//     ManagedLog().Write(ltFail, QStringLiteral("Enviar"), e);          // e: const Exception&
//     ManagedLog().WriteResult(ltAudit, QStringLiteral("Conectar"), ok);
//
// Whether a line is written depends on its type and on the level mask of Log.Ini (see uLogIni.h). Each call builds
// a fresh writer from the calling thread's settings, appends one line (locked, written and unlocked every time;
// nothing is buffered; the file itself stays open between the lines of a thread, and is opened anew when its name
// no longer leads to it: set aside, renamed, deleted or in another folder) and returns true when the line reached
// the file. No write function ever
// throws: a line that cannot be written is lost and the call answers false.
//
// Line layout (Windows-1252, CR LF):
//     2021/02/26 14:30:15:123 | 604341 | T_AUDI | message
//
// Process-wide state (the facade object, the per-thread settings) is created on first use; ResetManagedLog() puts
// it back to its initial state (tests).

#include "platform/rtl/Exceptions.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

// Line types, in this order. The tag fills the tag field of a line; the mask decides filtering.
enum TLogType : int {
    ltForced,       // "FORZADO", mask 0 (always written)
    ltError,        // "#FALLA", 1
    ltFail,         // "#EXCEP", 1
    ltStart,        // "INICIO", 2
    ltDown,         // "SALIDA", 2
    ltAudit,        // "T_AUDI", 4
    ltMsg,          // "T_MNSJ", 8
    ltTCPIP,        // "TCP/IP", 16
    ltTech,         // "T_TECH", 32
    ltTime,         // "T_TIME", 64
    ltTermLogIn,    // "E_TERM", 128
    ltAppIn,        // "E_APLC", 256
    ltUserLogin,    // "E_USUA", 512
    ltCoLogin,      // "E_EMPR", 1024
    ltCoLogOff,     // "S_EMPR", 1024
    ltUserLogOff,   // "S_USUA", 512
    ltAppOff,       // "S_APLC", 256
    ltTermLogOff,   // "S_TERM", 128
    ltEventViewer,  // empty tag, 2048
};

inline constexpr int LogTypeCount = 19;

// One failure, one failure line: inside a run's span (TUnaLineaPorFalla), a failure line ("#FALLA", "#EXCEP") is
// written as a detail line ("T_AUDI") when the failure it tells was written before in the span, however long ago:
// its text (aTexto) holds the cause of one written then, or its own cause (aCausa: the exception's message, or the
// text) is part of one. Answers whether it was; otherwise remembers aCausa (when it says something: a sentence of 12
// characters or more, not a bare name). The log's writer asks this for every failure line.
bool EsFallaYaRegistrada(const QString& aTexto, const QString& aCausa);
// The same failure said in other words (a step that names it for the user): when aCausa is, or is part of, a failure
// written in the run, aOtraRedaccion is remembered with it, so that a later step's line with the new words is a detail
// line too. Outside a run's span it does nothing.
void RegistrarOtraRedaccion(const QString& aCausa, const QString& aOtraRedaccion);
// Forgets the failures written (a new run, a test).
void OlvidarFallasRegistradas();

// The span of one run (the single send, a send run): only inside it is a failure that the steps it passes through log
// again written once as a failure line. Outside it every failure line stands, so two failures that read alike (two
// damaged values, two clicks) are two lines. Spans nest; the failures remembered go when the outermost one ends.
class TUnaLineaPorFalla {
public:
    TUnaLineaPorFalla();
    ~TUnaLineaPorFalla();
    TUnaLineaPorFalla(const TUnaLineaPorFalla&) = delete;
    TUnaLineaPorFalla& operator=(const TUnaLineaPorFalla&) = delete;
};

// Tag and mask of a type; a line passes when (level & mask) == mask.
QString LogTypeTag(TLogType aLogType);
int LogTypeMask(TLogType aLogType);
bool LogTypePasses(int aLevel, TLogType aLogType);

// --- Pure formatting rules (used by the writer, exposed for tests) ---------------------------------------------

// The text written for a message with an exception: message + "(Excepción: " + class + " - " + text + ")".
QString LogExceptionText(const QString& aMessage, const QString& aClassName, const QString& aExceptionMessage);
// "%s     --> Result = %s" with "True"/"False".
QString LogResultText(const QString& aMessage, bool aResult);
// One line without its CR LF: timestamp | [program |] [user |] thread | tag | indent+message.
QString LogLineText(const QString& aTimestamp, const QString& aProgram, const QString& aUser, const QString& aThreadID,
                    TLogType aLogType, const QString& aIndent, const QString& aMessage);
// "yyyy/mm/dd hh:mm:ss:zzz" with the process's date and time separators.
QString LogTimestamp(double aNow);
// Thread identifier: trunc(fraction of the day * 1,000,000) as decimal text.
QString LogThreadIdFor(double aNow);
// Name a rolled file takes: with history, full name + "_" + yyyymmddhhmmsszzz; otherwise the extension becomes ".bak".
QString LogRolledFileName(const QString& aFullName, bool aSaveHistory, double aNow);
// True when a file of aSize bytes must be set aside: aMaxSizeKB > 0, the file exists (aSize >= 0) and
// aSize / 1024 > aMaxSizeKB.
bool LogNeedsRollOver(qint64 aSize, int aMaxSizeKB);
// Private-key blocks in a message are replaced before the line is written: a key never reaches the log file.
QString LogRedactSecrets(const QString& aMessage);

// --- Settings record and writer classes ------------------------------------------------------------------------

struct RParamLogFile {
    QString Path;
    QString FileName;
    QString IDProceso;
    QString CurrentUserName;
    QString TextWriter;  // settings text, lines name=value
    QString ThreadID;
    bool Inicializado = false;
};

class TPropertyWriter {
public:
    virtual ~TPropertyWriter() = default;

    bool OSCurrentUser = false;
    bool ShowProcessName = false;
    int Level = 7;
    QString ThreadID;

    virtual QString GetProps() const;
    virtual void SetProps(const QString& aValue);
};

class TPropertyTextWriter : public TPropertyWriter {
public:
    TPropertyTextWriter();

    // Blank → the default log folder (maker's common folder + "Logs"); otherwise the value with a trailing "/".
    const QString& Path() const { return FPath; }
    void SetPath(const QString& aValue);
    // Blank → the executable's name with the extension ".log".
    const QString& FileName() const { return FFileName; }
    void SetFileName(const QString& aValue);

    int MaxSize = 1024;  // kilobytes
    bool SaveHistory = false;
    QString Tabs = QStringLiteral(" ");
    int TabCount = -1;

    QString GetProps() const override;
    void SetProps(const QString& aValue) override;

private:
    QString FPath;
    QString FFileName;
};

class TWriterLog {
public:
    virtual ~TWriterLog() = default;
    QString CurrentUserName;

    bool Write(const QString& aMessage);  // as ltAudit
    virtual bool Write(TLogType aLogType, const QString& aMessage) = 0;
};

class TTextWriter : public TWriterLog {
public:
    TTextWriter();
    ~TTextWriter() override;

    TPropertyTextWriter& PropText() { return *FPropText; }
    const TPropertyTextWriter& PropText() const { return *FPropText; }

    using TWriterLog::Write;
    bool Write(TLogType aLogType, const QString& aMessage) override;
    void Initialize(const QString& aText, bool Global);

private:
    std::unique_ptr<TPropertyTextWriter> FPropText;
};

// A log object used directly: it reads Log.Ini once, at its first write (process section = its file name without
// extension, process-and-ID section = that name + "_" + IDProceso).
class TLogFile {
public:
    TLogFile();
    virtual ~TLogFile();

    bool Active = true;
    QString IDProceso;

    QString Path() const;
    void SetPath(const QString& aValue);
    QString FileName() const;
    void SetFileName(const QString& aValue);
    QString CurrentUserName() const;
    void SetCurrentUserName(const QString& aValue);
    const QString& ThreadID() const { return FThreadID; }

    bool Write(const QString& aMessage);
    bool Write(TLogType aLogType, const QString& aMessage);
    bool Write(TLogType aLogType, const QString& aMessage, const Exception& aExcep);
    // The message is a template with %1, %2, ... filled with the arguments in order.
    bool WriteFmt(TLogType aLogType, const QString& aMessage, const QStringList& Args);
    bool WriteForced(const QString& aMessage);
    bool WriteResult(TLogType aLogType, const QString& aMessage, bool aResult);
    bool WriteInOtherFile(const QString& aFileName, const QString& aMessage);

    // The default settings handed to Log.Ini for a new [GLOBAL] section (file name set to one blank).
    QString DefaultConfiguration() const;

    TTextWriter& TextWriter() { return *FTextWriter; }

protected:
    bool FFirstWrite = true;
    QString FThreadID;
    std::unique_ptr<TTextWriter> FTextWriter;

private:
    void FirstWriteConfiguration();
};

class TParametrizedLogFile : public TLogFile {
public:
    explicit TParametrizedLogFile(const RParamLogFile& aParam);
};

// --- The facade ----------------------------------------------------------------------------------------------------

class TManagedLogFile {
public:
    TManagedLogFile();
    ~TManagedLogFile();
    TManagedLogFile(const TManagedLogFile&) = delete;
    TManagedLogFile& operator=(const TManagedLogFile&) = delete;

    bool Write(TLogType aLogType, const QString& aMessage, const Exception& aExcep);
    bool Write(TLogType aLogType, const QString& aMessage);
    bool Write(const QString& aMessage);  // as ltAudit
    bool WriteForced(const QString& aMessage);
    bool WriteResult(TLogType aLogType, const QString& aMessage, bool aResult);
    // One ltAudit line into the file named by the full path aFileName instead of the configured one.
    bool WriteInOtherFile(const QString& aFileName, const QString& aMessage);
    // Forget the calling thread's settings: its next line re-reads Log.Ini and takes a new thread identifier.
    void ClearThreadData();

    // The calling thread's identifier as its lines show it ("" before its first line).
    QString CurrentThreadID() const;
};

// The one facade of the process, created on first call.
TManagedLogFile& ManagedLog();

// Forgets every thread's settings (each thread re-reads Log.Ini at its next line) and the cached common folder
// (so the log follows a changed OVLN_ROOT), and puts the injected services back to the real ones (tests).
void ResetManagedLog();

// --- Services the writer uses, replaceable for tests -----------------------------------------------------------

// Pause between attempts to append to a locked file (100 ms each). The default sleeps for real.
void SetLogWait(std::function<void(int aMilliseconds)> aWait);
