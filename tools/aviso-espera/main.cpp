// ovln-aviso-espera: the busy window of the program, in a process of its own so that it keeps moving while the
// program's window thread is busy (forms/Qx.Share.ThreadedSplash.h).
//
//   ovln-aviso-espera [--texto T] [--mensaje2 T] [--mensajeppal T] [--ancho N] [--cancelar] [--propietario x,y,w,h]
//
// Reads commands on its standard input, one a line ("texto", "mensaje2", "mensajeppal" with their text, "salir");
// writes "Cancel" on its standard output when "Cancelar" is clicked. Ends on "salir" or when its input closes.

#include "forms/Qx.Share.ThreadedSplash.h"

#include <QApplication>
#include <QSocketNotifier>

#include <cstdio>
#include <unistd.h>

// Under the sanitizers: the window system's libraries keep their caches until the process ends.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig\nleak:libdbus-1\n"; }

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    TSplashWindow window(ParseSplashArguments(app.arguments().mid(1)));
    QObject::connect(&window, &TSplashWindow::QuitRequested, &app, &QApplication::quit);
    QObject::connect(&window, &TSplashWindow::Cancelled, [] {
        std::fputs("Cancel\n", stdout);
        std::fflush(stdout);
    });

    QByteArray pending;
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, [&] {
        char buffer[4096];
        const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (n <= 0) {
            // The program closed the pipe or went away: nobody is waiting any more.
            input.setEnabled(false);
            app.quit();
            return;
        }
        pending.append(buffer, n);
        qsizetype end;
        while ((end = pending.indexOf('\n')) >= 0) {
            QString command, text;
            if (ParseSplashCommand(pending.left(end), command, text))
                window.Command(command, text);
            pending.remove(0, end + 1);
        }
        // A line without its end that keeps growing is not ours.
        if (pending.size() > 65536)
            pending.clear();
    });

    window.show();
    return app.exec();
}
