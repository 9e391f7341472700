/*
 * Holds one process-wide argument list behind a mutex; SetCommandLine replaces it whole and the
 * readers take copies under the lock.
 */
#include "platform/rtl/Params.h"

#include <QMutex>
#include <QMutexLocker>

namespace {

struct CommandLine {
    QMutex lock;
    QStringList args;
};

CommandLine& TheCommandLine()
{
    static CommandLine instance;
    return instance;
}

}  // namespace

void SetCommandLine(const QStringList& args)
{
    CommandLine& cl = TheCommandLine();
    QMutexLocker guard(&cl.lock);
    cl.args = args;
}

QString ParamStr(int i)
{
    CommandLine& cl = TheCommandLine();
    QMutexLocker guard(&cl.lock);
    return (i >= 0 && i < cl.args.size()) ? cl.args.at(i) : QString();
}

int ParamCount()
{
    CommandLine& cl = TheCommandLine();
    QMutexLocker guard(&cl.lock);
    // The program itself is not counted: three entries give 2, and an empty list gives 0, not -1.
    return cl.args.isEmpty() ? 0 : int(cl.args.size() - 1);
}
