#pragma once
// Opening a file with the desktop's program for its kind. The desktop's opener (xdg-open) runs detached, so closing
// this program leaves the viewer open; its answer is watched for a few seconds, and when it could not open the file
// the caller is told why, in the opener's own words (otherwise they would only reach standard error).

#include <QString>

#include <functional>

// Starts the opener on Archivo. AlFallar runs later, on this thread, with the reason when the opener fails within
// Espera milliseconds (or cannot be started at all, then at once); nothing runs when it opened the file or is still
// showing it.
void AbrirEnEscritorio(const QString& Archivo, std::function<void(const QString& Motivo)> AlFallar, int Espera = 5000);

// The reason told for an opener that ended with Codigo and wrote Errores: its last line, or what the code means.
QString MotivoAperturaFallida(int Codigo, const QString& Errores);
