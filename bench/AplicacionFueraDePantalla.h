#pragma once
// The one Qt application of a benchmark process, made on first use on the offscreen platform. `antes` runs once,
// just before it is made (the benchmarks that print point the print service where nothing listens).

#include <QByteArray>

template <class TAplicacion> TAplicacion& AplicacionFueraDePantalla(const char* nombre, void (*antes)() = nullptr)
{
    static int argc = 1;
    static QByteArray programa(nombre);
    static char* argv[] = {programa.data(), nullptr};
    static TAplicacion* app = [antes] {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        if (antes)
            antes();
        return new TAplicacion(argc, argv);
    }();
    return *app;
}
