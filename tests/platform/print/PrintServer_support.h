#pragma once
// The private print server of the tests (fixture "cups", see CMakeLists.txt): its address and queues from the state
// file, raw queues to a listener of the test, job waits and the cups-pdf output files.
//
// One server serves every test of a CTest run, and tests run side by side: two of them may print the same title on
// the same queue at the same time. The rule: a test takes from the server only what is its own.
//   - UsePrintServer() makes this test a user of its own on the server (PrintUserOfThisTest(): this process and
//     this test's name; libcups and every child process send their jobs as that user, through CUPS_USER), and gives
//     it cups-pdf queues no other running test prints on (a slot of the server's, PrintSlotOfThisProcess(): a
//     queue prints one job at a time), its A4 queue its default printer (LPDEST and PRINTER).
//   - Its jobs are the jobs of that user (OwnPrintJobs(), or the job numbers a submission answers); job lists and
//     counts look at those only (never at a whole queue, nor "lpstat -o").
//   - Its PDF files are the files cups-pdf wrote for those jobs: cups-pdf names each "job_<job id>-<title>...pdf"
//     in the server's own output folder (cups-server), and CupsPdfFiles() takes only this test's job ids.
//   - A queue a test adds (RawListenerQueue) has a name of its own that sorts after every queue made before it, and
//     stays until the server stops: the program picks a printer by its place in the server's list, so no
//     queue of another test may come or go before it while a test prints.

#include "platform/print/Printers.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QRandomGenerator>
#include <QThread>

#include <cups/cups.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

struct PrintServerState {
    QString CupsServer;
    QString PdfQueue;        // this test's A4 cups-pdf queue, its default printer
    QString PdfLetterQueue;  // its letter one
    QString PdfDeviceUri;    // their device, "cups-pdf:/<the slot's cups-pdf instance>"
    QString PdfOut;
    QString User;  // this test's own user on the server (PrintUserOfThisTest())
};

// The user this test prints as: the same for every call within one test, another for every other test and every
// other process ("ovln-<pid>-<process tag>-<hash of the test's name>").
inline QString PrintUserOfThisTest()
{
    static const quint32 tag = QRandomGenerator::system()->generate();
    QString test;
    if (const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info())
        test = QString::fromUtf8(info->test_suite_name()) + u'.' + QString::fromUtf8(info->name());
    return QStringLiteral("ovln-%1-%2-%3")
        .arg(QCoreApplication::applicationPid())
        .arg(tag, 8, 16, QChar(u'0'))
        .arg(qHash(test, 0x0bad5eed) & 0xffffffffu, 8, 16, QChar(u'0'));
}

// The slot of the server's cups-pdf queues this test process prints on: the first one no other running test holds
// (a lock beside the state file, kept until the process ends); when every slot is held, one shared by the process
// number.
inline int PrintSlotOfThisProcess(int aSlots)
{
    static int slot = -1;
    if (slot >= 0 || aSlots <= 0)
        return aSlots <= 0 ? 0 : slot;
    for (int i = 0; i < aSlots && slot < 0; ++i) {
        const QByteArray lock = QByteArrayLiteral(OVLN_CUPS_STATE_FILE) + ".slot" + QByteArray::number(i) + ".lock";
        const int fd = ::open(lock.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
        if (fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) == 0)
            slot = i;  // fd stays open: the lock is this process's until it ends
        else if (fd >= 0)
            ::close(fd);
    }
    if (slot < 0)
        slot = int(QCoreApplication::applicationPid() % aSlots);
    return slot;
}

// Reads the state file and points libcups (and the command-line tools this process starts) at the server, as this
// test's own user.
inline PrintServerState UsePrintServer()
{
    PrintServerState st;
    QFile f(QStringLiteral(OVLN_CUPS_STATE_FILE));
    if (!f.open(QIODevice::ReadOnly))
        return st;
    QMap<QByteArray, QString> slotFields;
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
        else if (key == "PDF_DEVICE_URI")
            st.PdfDeviceUri = value;
        else if (key == "CUPS_PDF_OUT")
            st.PdfOut = value;
        else if (key.startsWith("PDF_SLOT"))
            slotFields.insert(key, value);
    }
    // This test's slot: "<A4 queue> <letter queue> <their device>".
    const int count = slotFields.value(QByteArrayLiteral("PDF_SLOTS")).toInt();
    const QStringList slot =
        slotFields.value("PDF_SLOT_" + QByteArray::number(PrintSlotOfThisProcess(count)).rightJustified(2, '0'))
            .split(u' ');
    if (slot.size() == 3) {
        st.PdfQueue = slot[0];
        st.PdfLetterQueue = slot[1];
        st.PdfDeviceUri = slot[2];
    }
    st.User = PrintUserOfThisTest();
    qputenv("CUPS_SERVER", st.CupsServer.toUtf8());
    qputenv("CUPS_USER", st.User.toUtf8());   // child processes, and threads that have not asked libcups yet
    qputenv("LPDEST", st.PdfQueue.toUtf8());  // this process's and its children's default printer
    qputenv("PRINTER", st.PdfQueue.toUtf8());
    cupsSetUser(st.User.toUtf8().constData());  // this thread
    print::SetServer(st.CupsServer);
    return st;
}

// This test's jobs on the server, on every printer, in the order they were sent; with aPendingOnly, only those the
// server has not finished yet.
inline QList<int> OwnPrintJobs(bool aPendingOnly = false)
{
    cupsSetUser(PrintUserOfThisTest().toUtf8().constData());
    cups_job_t* jobs = nullptr;
    const int n =
        cupsGetJobs2(CUPS_HTTP_DEFAULT, &jobs, nullptr, 1, aPendingOnly ? CUPS_WHICHJOBS_ACTIVE : CUPS_WHICHJOBS_ALL);
    QList<int> out;
    for (int i = 0; i < n; ++i)
        out << jobs[i].id;
    cupsFreeJobs(n, jobs);
    std::sort(out.begin(), out.end());
    return out;
}

// Runs lpadmin or another CUPS tool; true on success.
inline bool CupsTool(const QString& aProgram, const QStringList& aArgs)
{
    QProcess p;
    p.start(aProgram, aArgs);
    return p.waitForFinished(30000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// A raw queue whose device is a socket listener of the test; it keeps every byte the server sends. Its name,
// "OVLN_T<time of its making in ns>_<kind>", is its own and sorts after every queue made before it: queues are made
// one at a time (a lock beside the server's state file), and never removed while the server runs, so no queue's
// place in the server's list ever moves.
class RawListenerQueue {
public:
    explicit RawListenerQueue(const QString& aKind)
    {
        EXPECT_TRUE(FServer.listen(QHostAddress::LocalHost, 0));
        const int lock = ::open(OVLN_CUPS_STATE_FILE ".queues.lock", O_RDWR | O_CREAT | O_CLOEXEC, 0666);
        EXPECT_GE(lock, 0);
        if (lock >= 0)
            ::flock(lock, LOCK_EX);
        const qint64 ns =
            std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::system_clock::now().time_since_epoch())
                .count();
        FName = QStringLiteral("OVLN_T%1_").arg(ns, 19, 10, QChar(u'0')) + aKind;
        EXPECT_TRUE(CupsTool(QStringLiteral("lpadmin"),
                             {QStringLiteral("-p"), FName, QStringLiteral("-E"), QStringLiteral("-v"),
                              QStringLiteral("socket://127.0.0.1:%1").arg(FServer.serverPort())}));
        if (lock >= 0)
            ::close(lock);
    }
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

// This test's jobs of that printer with that title, in any state.
inline int OwnJobsTitled(const QString& aPrinter, const QString& aTitle)
{
    cupsSetUser(PrintUserOfThisTest().toUtf8().constData());
    cups_job_t* jobs = nullptr;
    const int n = cupsGetJobs2(CUPS_HTTP_DEFAULT, &jobs, aPrinter.toUtf8().constData(), 1, CUPS_WHICHJOBS_ALL);
    int count = 0;
    for (int i = 0; i < n; ++i)
        count += QString::fromUtf8(jobs[i].title) == aTitle;
    cupsFreeJobs(n, jobs);
    return count;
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

// The PDF files cups-pdf wrote for this test's jobs of that title, in the order of the jobs (the caller deletes
// them). cups-pdf may add characters after the title, never before: the file of job N is "job_N-<title>*.pdf".
inline QStringList CupsPdfFiles(const PrintServerState& aState, const QString& aTitle)
{
    QStringList out;
    const QDir dir(aState.PdfOut);
    if (aState.PdfOut.isEmpty() || !dir.exists())
        return out;
    for (int job : OwnPrintJobs()) {
        const QString pattern = QStringLiteral("job_%1-").arg(job) + aTitle + QStringLiteral("*.pdf");
        for (const QFileInfo& fi : dir.entryInfoList({pattern}, QDir::Files, QDir::Name))
            out << fi.absoluteFilePath();
    }
    return out;
}
