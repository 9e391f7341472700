#pragma once
// Starting the suite's other programs and talking to them.
//
// A managed child gets, in the environment variable OVLN_CONTROL_SOCKET, the path of a Unix-domain socket on which
// its parent listens. A child that speaks the protocol connects once it is ready for input (the counterpart of its
// application window appearing) and keeps the connection open while it runs. Lines, each ended by "\n":
//
//   parent → child:  "POST <message> <wParam> <lParam>", "PING", "SHOW", "CLOSE"
//   child → parent:  "TITLE <text>" (at once, and whenever its title changes), "PONG" (the answer to PING),
//                    "POST <message> <wParam> <lParam>" (a message for the parent, kept until the parent takes it)
//
// Children inherit no descriptor of ours. The ones that end are reaped at the next Spawn, ProcessExists or
// ReapChildren.

#include "platform/rtl/Exceptions.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

namespace services::child {

inline const char* const ControlSocketVariable = "OVLN_CONTROL_SOCKET";

// Splits a parameter text into arguments: blanks separate, double quotes group ("a b" is one argument, the quotes
// removed).
QStringList SplitParameters(const QString& parameters);

// A socket on which one child is expected to connect, in a private folder (mode 0700) that goes with it.
class ControlListener {
public:
    ControlListener();  // raises Exception when the socket cannot be made
    ~ControlListener();
    ControlListener(const ControlListener&) = delete;
    ControlListener& operator=(const ControlListener&) = delete;

    const QString& Path() const { return FPath; }
    // A connected descriptor, or -1 when nothing connected within timeoutMs.
    int Accept(int timeoutMs);

private:
    QString FDir;
    QString FPath;
    int FFd = -1;
};

// Starts `program` (a path, or a bare name searched in PATH) with argv[0] = argv0 and the arguments; with a
// listener, its path goes to the child in OVLN_CONTROL_SOCKET. Answers the process id, or 0 with `error` set
// when the program could not be started.
qint64 Spawn(const QString& program, const QString& argv0, const QStringList& arguments,
             const ControlListener* listener, QString& error);

// Whether the process still exists (an ended one counts as gone).
bool ProcessExists(qint64 pid);

// Collects the exit status of the children started here that have ended.
void ReapChildren();

// The parent's end of a connected child.
class ChildLink {
public:
    explicit ChildLink(int fd);
    ~ChildLink();
    ChildLink(const ChildLink&) = delete;
    ChildLink& operator=(const ChildLink&) = delete;

    int Handle() const { return FFd; }
    bool Connected() const { return FFd >= 0 && !FClosed; }
    // The last title the child reported ("" once the child is gone). Reads what the child sent meanwhile.
    QString Title();
    // Sends PING and waits up to timeoutMs for PONG.
    bool Ping(int timeoutMs);
    bool Post(int message, qint64 wParam, qint64 lParam);
    bool Show();
    bool Close();

    // The messages the child posted, in the order they came, read up to now; each is handed out once. A POST line
    // that is not three whole numbers is dropped.
    struct Posted {
        int Message = 0;
        qint64 WParam = 0;
        qint64 LParam = 0;
    };
    QList<Posted> TakePosted();

private:
    bool Send(const QByteArray& line);
    // Reads the lines available within timeoutMs; true when a PONG arrived.
    bool Drain(int timeoutMs);
    int FFd;
    bool FClosed = false;
    QString FTitle;
    QByteArray FBuffer;
    QList<Posted> FPosted;
};

// Sends one line on a child's connection (for callers that only know the handle).
bool SendLine(int handle, const QByteArray& line);

// --- The child's side -------------------------------------------------------------------------------------------

// Connects to the parent named in OVLN_CONTROL_SOCKET; nullptr when the variable is unset or the parent is gone.
class ParentLink {
public:
    static std::unique_ptr<ParentLink> Connect(const QString& title);
    ~ParentLink();
    int Handle() const { return FFd; }
    void SetTitle(const QString& title);
    // A message for the parent ("POST <message> <wParam> <lParam>").
    bool Post(int message, qint64 wParam, qint64 lParam);
    // Waits up to timeoutMs for one line from the parent (PING is answered here and also returned); "" when none
    // came, "EOF" when the parent closed the connection.
    QString Next(int timeoutMs);

private:
    explicit ParentLink(int fd) : FFd(fd) {}
    int FFd;
    QByteArray FBuffer;
};

}  // namespace services::child
