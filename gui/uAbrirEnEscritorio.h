#pragma once
// Opening a file with the desktop's program for its kind. The desktop's opener (xdg-open) runs detached, so closing
// this program leaves the viewer open. The opener is followed to its end: when it could not open the file the caller
// is told why in Spanish, at once or later (an opener that shows the file with the viewer in its own run ends only
// when the viewer closes, and may fail then); the opener's own words go to the log (otherwise they would only reach
// standard error). An opener that after the wait is still looking for a program (none of what it runs is a viewer)
// has hung: it is stopped and the caller told so.

#include <QString>
#include <QStringList>

#include <functional>

class QWidget;

// Starts the opener on Archivo. AlFallar runs on this thread, once, with the reason when the opener fails (or cannot
// be started at all, then at once), or when after Espera milliseconds it is still at its own steps; nothing runs when
// it opened the file.
void AbrirEnEscritorio(const QString& Archivo, std::function<void(const QString& Motivo)> AlFallar, int Espera = 8000);

// The reason told, in Spanish, for an opener that ended with Codigo (its own words go to the log).
QString MotivoAperturaFallida(int Codigo);
// The reason told for an opener that did not get past its own steps in Espera milliseconds.
QString MotivoAperturaSinRespuesta(int Espera);

// Whether the programs an opener still runs (their names) are only its own steps: the opener's scripts, the shell and
// the small tools they call to find the program for the file. Anything else is the program showing the file.
bool SoloPasosDelAbridor(const QStringList& Programas);

// What the user is told of a file the desktop did not open: where it is, and why when known.
QString MensajeArchivoNoAbierto(const QString& Archivo, const QString& Motivo = QString());

// Opens Archivo on the desktop; a failure is logged and told in a box (over Dueno while it lives).
void AbrirEnEscritorioAvisando(const QString& Archivo, QWidget* Dueno = nullptr);
