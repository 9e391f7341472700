#pragma once
// The user's own temporary folder: files with fixed names (a book of March is always MensualTotal202403.xml) are
// written there rather than in the shared temporary folder, where another user could read them or put a file of
// his own under that name first.
//
// The folder is "ovln-<user id>" under the system's temporary folder, created with mode 0700. An existing one is
// taken only when it is a real folder (not a link) owned by this user; its mode is then brought back to 0700.
// Anything else raises EInOutError with the reason, and nothing is written.

//
// Inside it each run (each process) works in a folder of its own, "corrida-<process id>", mode 0700: two runs of the
// same user at once (two companies, two windows) never write or read back each other's files under those fixed
// names. The run's folder goes when the process ends normally; the folders a killed run left behind are removed by
// the next run that makes its own (a folder whose process no longer exists).

#include <QString>

// The run's folder's path, without a trailing separator; created when missing.
QString CarpetaTemporalUsuario();
// The user's folder check on any folder (for the tests): Base + "/ovln-<user id>".
QString CarpetaPrivadaEn(const QString& Base);
// The run's folder in the user's folder of Base (for the tests): Base + "/ovln-<user id>/corrida-<process id>",
// the leftovers of runs no longer alive removed first.
QString CarpetaCorridaEn(const QString& Base);

// CarpetaTemporalUsuario() + "/" + Nombre, with every "/" of Nombre replaced by "_".
QString ArchivoTemporalUsuario(const QString& Nombre);

// A private folder of this process in Base (the system's temporary folder when empty), for files no other process
// may read: "<Prefijo>-<process id>-XXXXXX", mode 0700. The folders of that prefix left by processes that no longer
// run (a killed run's) are removed first, once per process and prefix. Raises EInOutError when it cannot be made.
QString CrearCarpetaPrivadaProceso(const QString& Prefijo, const QString& Base = QString());
// Removes, with what they hold, this user's folders "<Prefijo>-<process id>-XXXXXX" of Base (the system's temporary
// folder when empty) whose process no longer runs; answers how many went. Another process's living folder, another
// user's, a link and any other name are never touched.
int LimpiarCarpetasPrivadasAbandonadas(const QString& Prefijo, const QString& Base = QString());
