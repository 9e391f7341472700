#pragma once
// A test that runs with its own folder tree: OVLN_ROOT points at a fresh temporary folder, the log, the folder
// cache and the settings store start from scratch, the clock is fixed at 26/02/2021 14:30:15.123 and the log's
// retry pause does not sleep.

#include "foundation/uQxPaths.h"
#include "foundation/uQxRadUtils.h"
#include "foundation/uQxWinUser.h"
#include "foundation/uQxWriteToLog.h"
#include "platform/rtl/Codecs.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/IniFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <vector>

class TempRootTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(FDir.isValid());
        qputenv("OVLN_ROOT", QFile::encodeName(FDir.path()));
        TQxPaths::ResetCache();
        ResetManagedLog();
        ResetRadUtils();
        SetLogWait([this](int ms) { Waits.push_back(ms); });
        SetClock([] { return EncodeDateTime(2021, 2, 26, 14, 30, 15, 123); });
    }

    void TearDown() override
    {
        ResetManagedLog();
        ResetClock();
        ResetRadUtils();
        TQxWinUser::Reset();
        qunsetenv("OVLN_ROOT");
        TQxPaths::ResetCache();
    }

    QString Root() const { return FDir.path() + u'/'; }
    QString MakerFolder() const { return Root() + QStringLiteral("machine/Zelvo/"); }
    QString LogIni() const { return MakerFolder() + QStringLiteral("Log.Ini"); }
    static QString ExeBaseName() { return QFileInfo(ExeFileName()).completeBaseName(); }
    QString DefaultLog() const
    {
        return MakerFolder() + QStringLiteral("Logs/") + ExeBaseName() + QStringLiteral(".log");
    }

    static QByteArray ReadBytes(const QString& file)
    {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    static void WriteBytes(const QString& file, const QByteArray& bytes)
    {
        QDir().mkpath(QFileInfo(file).absolutePath());
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    }
    // Lines of a CP1252 file with CR LF ends (the ends checked, then removed).
    static QStringList ReadCrLfLines(const QString& file)
    {
        const QByteArray bytes = ReadBytes(file);
        EXPECT_TRUE(bytes.isEmpty() || bytes.endsWith("\r\n")) << file.toStdString();
        QStringList lines = DecodeCp1252(bytes).split(QStringLiteral("\r\n"));
        if (!lines.isEmpty() && lines.last().isEmpty())
            lines.removeLast();
        return lines;
    }
    // A Log.Ini with both sections, [GLOBAL] holding the given lines.
    void WriteLogIni(const QStringList& globalLines, const QStringList& more = {})
    {
        QDir().mkpath(MakerFolder());
        QStringList lines = {QStringLiteral("[LogFileHelp]"), QStringLiteral("[GLOBAL]")};
        lines += globalLines;
        lines += more;
        WriteTextFileLines(LogIni(), lines);
    }

    std::vector<int> Waits;

private:
    QTemporaryDir FDir;
};
