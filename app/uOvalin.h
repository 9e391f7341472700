#pragma once
// The program body: argument 5, the menu number, chooses the suite module, the application title and whether the
// main window runs; the start-up does the rest. Single-process modes run their process on the (hidden) main window
// and end.

#include <QString>

struct TModoMenu {
    bool Valido = false;
    int Numero = 0;
    int Modulo = 0;
    QString Titulo;
    bool VentanaPrincipal = false;
};

inline const QString TituloOvalin = QStringLiteral("Administración de documentos electrónicos");
inline const QString MensajeParametrosIncorrectos = QStringLiteral("Parámetros de ejecución incorrectos");

// "Parámetros de ejecución incorrectos: ..." naming the menu number given and the valid ones.
QString MensajeMenuIncorrecto(const QString& aArgumento5);

// The row of the menu table for argument 5 (a text that is not a number counts as 0, which is not in the table).
TModoMenu ModoDeMenu(const QString& aArgumento5);

// Exit codes of the process.
enum TCodigoSalida {
    csNormal = 0,      // the window closed, the process ran, or the user cancelled the logon
    csSinVentana = 1,  // the start-up ended without main window (failed logon, unreachable database, ...)
    csParametros = 2,  // the menu number is not one of the program's
};

// Runs the program body on the process's command line (the Qt application must exist). Answers the exit code.
int EjecutarOvalin();
