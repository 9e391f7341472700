#pragma once
// Why something of the system failed, said in the program's Spanish. The system's and the libraries' own words
// (English) never reach a message a user reads: they go to the detail log, which the program's log writer receives
// (FijarRegistroDetalles), so whoever looks for the cause finds them there.

#include <QString>

class QFileDevice;

#include <functional>

// The system's error number (errno) in Spanish: its own words for the causes a user can act on; any other number
// "error del sistema número N" (its system words to the detail log). 0: "causa desconocida".
QString MotivoErrorSistema(int Codigo);
// True when the number has words of its own (not the numbered fallback).
bool MotivoErrorSistemaConocido(int Codigo);

// Why a file (QFile, QSaveFile) could not be opened, read or written, in Spanish: from the system's error number seen
// right after the failing call when it has one, else from the kind of failure the file reports. A folder given as a
// file says so whatever the number. The file's own words (English) go to the detail log only.
QString MotivoFallaDeArchivo(const QFileDevice& Archivo, int Codigo);

// Where the library and system words of a failure go: the program's log (a failure line). Nothing until the log
// writer installs itself; a test may install its own.
using TRegistroDetalles = std::function<void(const QString& Detalle)>;
void FijarRegistroDetalles(TRegistroDetalles Registro);
// Writes Detalle to the detail log (nothing when it is blank or no log is installed).
void RegistrarDetalle(const QString& Detalle);
// The system's own text for the number (strerror), for the detail log only.
QString TextoSistema(int Codigo);
