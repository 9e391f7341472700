#pragma once
// The user's own temporary folder: files with fixed names (a book of March is always MensualTotal202403.xml) are
// written there rather than in the shared temporary folder, where another user could read them or put a file of
// his own under that name first.
//
// The folder is "ovln-<user id>" under the system's temporary folder, created with mode 0700. An existing one is
// taken only when it is a real folder (not a link) owned by this user; its mode is then brought back to 0700.
// Anything else raises EInOutError with the reason, and nothing is written.

#include <QString>

// The folder's path, without a trailing separator; created when missing.
QString CarpetaTemporalUsuario();
// The same check on any folder (for the tests): Base + "/ovln-<user id>".
QString CarpetaPrivadaEn(const QString& Base);

// CarpetaTemporalUsuario() + "/" + Nombre, with every "/" of Nombre replaced by "_".
QString ArchivoTemporalUsuario(const QString& Nombre);
