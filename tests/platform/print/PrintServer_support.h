#pragma once
// The private print server of the tests (fixture "cups", see CMakeLists.txt): its address and queues from the state
// file, raw queues to a listener of the test, job waits and the cups-pdf output files.

#include "platform/print/Printers.h"

#include <QByteArray>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>

#include <cups/cups.h>
#include <gtest/gtest.h>

#include <memory>

struct PrintServerState {
    QString CupsServer;
    QString PdfQueue;
    QString PdfLetterQueue;
    QString PdfOut;
};

// Reads the state file and points libcups (and the command-line tools this process starts) at the server.
inline PrintServerState UsePrintServer()
{
    PrintServerState st;
    QFile f(QStringLiteral(OVLN_CUPS_STATE_FILE));
    if (!f.open(QIODevice::ReadOnly))
        return st;
    for (const QByteArray& raw : f.readAll().split('\n')) {
        const qsizetype eq = raw.indexOf('=');
        if (eq < 0)
            continue;
        const QByteArray key = raw.left(eq);
        const QString value = QString::fromUtf8(raw.mid(eq + 1));
        if (key == "CUPS_SERVER")
            st.CupsServer = value;
        else if (key == "PDF_QUEUE")
            st.PdfQueue = value;
        else if (key == "PDF_LETTER_QUEUE")
            st.PdfLetterQueue = value;
        else if (key == "CUPS_PDF_OUT")
            st.PdfOut = value;
    }
    qputenv("CUPS_SERVER", st.CupsServer.toUtf8());
    print::SetServer(st.CupsServer);
    return st;
}

// Runs lpadmin or another CUPS tool; true on success.
inline bool CupsTool(const QString& aProgram, const QStringList& aArgs)
{
    QProcess p;
    p.start(aProgram, aArgs);
    return p.waitForFinished(30000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// A raw queue whose device is a socket listener of the test; it keeps every byte the server sends.
class RawListenerQueue {
public:
    explicit RawListenerQueue(const QString& aName) : FName(aName)
    {
        EXPECT_TRUE(FServer.listen(QHostAddress::LocalHost, 0));
        EXPECT_TRUE(CupsTool(QStringLiteral("lpadmin"),
                             {QStringLiteral("-p"), aName, QStringLiteral("-E"), QStringLiteral("-v"),
                              QStringLiteral("socket://127.0.0.1:%1").arg(FServer.serverPort())}));
    }
    ~RawListenerQueue() { CupsTool(QStringLiteral("lpadmin"), {QStringLiteral("-x"), FName}); }
    const QString& Name() const { return FName; }

    // The bytes of the next connection, read until the server closes it (empty after the time-out).
    QByteArray Receive(int aTimeoutMs = 60000)
    {
        QElapsedTimer t;
        t.start();
        if (!FServer.waitForNewConnection(aTimeoutMs))
            return QByteArray();
        std::unique_ptr<QTcpSocket> s(FServer.nextPendingConnection());
        QByteArray out;
        while (t.elapsed() < aTimeoutMs) {
            if (s->bytesAvailable() || s->waitForReadyRead(200))
                out += s->readAll();
            else if (s->state() != QAbstractSocket::ConnectedState)
                break;
        }
        return out + s->readAll();
    }

private:
    QString FName;
    QTcpServer FServer;
};

// Waits until the job is completed (true), or stopped, cancelled or aborted (false).
inline bool WaitJobDone(const QString& aPrinter, int aJob, int aTimeoutMs = 90000)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < aTimeoutMs) {
        cups_job_t* jobs = nullptr;
        const int n = cupsGetJobs2(CUPS_HTTP_DEFAULT, &jobs, aPrinter.toUtf8().constData(), 0, CUPS_WHICHJOBS_ALL);
        ipp_jstate_t state = IPP_JSTATE_PENDING;
        for (int i = 0; i < n; ++i)
            if (jobs[i].id == aJob)
                state = jobs[i].state;
        cupsFreeJobs(n, jobs);
        if (state == IPP_JSTATE_COMPLETED)
            return true;
        if (state >= IPP_JSTATE_STOPPED)
            return false;
        QThread::msleep(100);
    }
    return false;
}

// Titles of the printer's jobs with these numbers, in order.
inline QStringList JobTitles(const QString& aPrinter, const QList<int>& aJobs)
{
    QStringList out;
    cups_job_t* jobs = nullptr;
    const int n = cupsGetJobs2(CUPS_HTTP_DEFAULT, &jobs, aPrinter.toUtf8().constData(), 0, CUPS_WHICHJOBS_ALL);
    for (int id : aJobs)
        for (int i = 0; i < n; ++i)
            if (jobs[i].id == id)
                out << QString::fromUtf8(jobs[i].title);
    cupsFreeJobs(n, jobs);
    return out;
}

// The PDF files cups-pdf wrote for a job title (taken by the title; the caller deletes them).
inline QStringList CupsPdfFiles(const PrintServerState& aState, const QString& aTitle)
{
    QStringList out;
    const QDir dir(aState.PdfOut);
    for (const QFileInfo& fi : dir.entryInfoList({aTitle + QStringLiteral("*.pdf")}, QDir::Files, QDir::Name))
        out << fi.absoluteFilePath();
    return out;
}
