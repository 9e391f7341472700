// ovln-child-stub: a stand-in for the suite's programs, for the child-process manager's tests.
//
//   ovln-child-stub --log FILE [--title TEXT] [--no-window] [--hang] [other arguments...]
//
// Writes to FILE its arguments ("ARGS a|b|c"), then every line its parent sends. Connects to its parent unless
// --no-window; with --hang it stops reading after connecting (a program that no longer answers). Ends on CLOSE,
// when the parent goes away, or after 60 s.

#include "platform/services/ChildControl.h"

#include <QFile>
#include <QString>
#include <QStringList>

#include <chrono>
#include <thread>

int main(int argc, char** argv)
{
    QString logFile, title = QStringLiteral("Programa de prueba");
    bool window = true, hang = false;
    QStringList all;
    for (int i = 1; i < argc; ++i) {
        const QString a = QString::fromLocal8Bit(argv[i]);
        all.append(a);
        if (a == QStringLiteral("--log") && i + 1 < argc)
            all.append(logFile = QString::fromLocal8Bit(argv[++i]));
        else if (a == QStringLiteral("--title") && i + 1 < argc)
            all.append(title = QString::fromLocal8Bit(argv[++i]));
        else if (a == QStringLiteral("--no-window"))
            window = false;
        else if (a == QStringLiteral("--hang"))
            hang = true;
    }
    QFile log(logFile);
    if (logFile.isEmpty() || !log.open(QIODevice::Append))
        return 2;
    auto note = [&log](const QString& line) {
        log.write(line.toUtf8() + '\n');
        log.flush();
    };
    note(QStringLiteral("ARGS ") + all.join(u'|'));
    if (!window) {
        std::this_thread::sleep_for(std::chrono::seconds(3));
        return 0;
    }
    auto parent = services::child::ParentLink::Connect(title);
    if (!parent)
        return 3;
    if (hang) {
        std::this_thread::sleep_for(std::chrono::seconds(60));
        return 0;
    }
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < end) {
        const QString line = parent->Next(200);
        if (line.isEmpty())
            continue;
        if (line == QStringLiteral("EOF"))
            return 0;
        if (line != QStringLiteral("PING"))
            note(line);
        if (line == QStringLiteral("CLOSE"))
            return 0;
    }
    return 0;
}
