#pragma once
// The user's own temporary folder: files with fixed names (a book of March is always MensualTotal202403.xml) are
// written there rather than in the shared temporary folder, where another user could read them or put a file of
// his own under that name first.
//
// The folder is "ovln-<user id>" under the system's temporary folder, created with mode 0700. An existing one is
// taken only when it is a real folder (not a link) owned by this user; its mode is then brought back to 0700.
// Anything else raises EInOutError with the reason, and nothing is written.

//
// Inside it each run (each process) works in a folder of its own, "corrida-<process id>-XXXXXX", mode 0700: two runs
// of the same user at once (two companies, two windows) never write or read back each other's files under those
// fixed names. The run's folder goes when the process ends normally; the folders a killed run left behind are removed
// by the next run.
//
// A process's private folder (the run's, the printing folder, the answers', the certificate's copy, the opener's, the
// goods receipt's) is that process's while it holds the lock of the file ".ovln-en-uso" inside it (flock; the
// descriptor is open for the folder's life and not passed to the programs it starts). The system drops the lock when
// the process ends, however it ends and whatever process-number space it runs in: a later run removes a folder only
// when it can take that lock itself, never by a process number (two containers sharing /tmp see each other's numbers
// as free, and a number is reused). Only a folder without the lock file (made by an earlier version of the program)
// is judged by the process number its name bears, as that version did.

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

// The file of a private folder whose lock tells that its process still runs.
inline constexpr const char* ArchivoEnUsoCarpetaPrivada = ".ovln-en-uso";

// A private folder of this process in Base (the system's temporary folder when empty), for files no other process
// may read: "<Prefijo>-<process id>-XXXXXX", mode 0700, held by this process (above) until QuitarCarpetaPrivada or
// the process's end. The folders of that prefix whose process no longer runs (a killed run's) are removed first, once
// per process and prefix. Raises EInOutError when it cannot be made.
QString CrearCarpetaPrivadaProceso(const QString& Prefijo, const QString& Base = QString());
// The same, answering an empty path and the system's error code in *Error instead of raising.
QString CrearCarpetaPrivadaProceso(const QString& Prefijo, const QString& Base, int* Error);
// Removes a folder with what it holds; when it is a private folder of this process, its lock is let go after.
// Answers whether it went.
bool QuitarCarpetaPrivada(const QString& Ruta);
// A private folder of this process (as above) for the life of the object: removed with what it holds when the object
// goes. A folder that could not be made leaves the object without a path, and the system's error code in Error().
class TCarpetaPrivada {
public:
    explicit TCarpetaPrivada(const QString& Prefijo, const QString& Base = QString());
    ~TCarpetaPrivada();
    TCarpetaPrivada(const TCarpetaPrivada&) = delete;
    TCarpetaPrivada& operator=(const TCarpetaPrivada&) = delete;

    bool Valida() const { return !FRuta.isEmpty(); }
    int Error() const { return FError; }
    const QString& Ruta() const { return FRuta; }
    QString Archivo(const QString& Nombre) const { return FRuta + u'/' + Nombre; }
    // Removes the folder now; answers whether it went.
    bool Quitar();

private:
    int FError = 0;
    QString FRuta;
};

// Removes, with what they hold, this user's folders "<Prefijo>-<n>-XXXXXX" of Base (the system's temporary folder
// when empty) whose process no longer runs (their lock can be taken); answers how many went. A living process's
// folder (this one's included), another user's, a link and any other name are never touched.
int LimpiarCarpetasPrivadasAbandonadas(const QString& Prefijo, const QString& Base = QString());

// The kinds of private folders, swept together when a run starts.
namespace CarpetasPrivadas {
inline constexpr const char* Impresion = "ovln-impresion";  // the customers' PDFs and XMLs
inline constexpr const char* Certificado = "ovln-cert";     // the certificate's private copy
inline constexpr const char* Apertura = "ovln-abrir";       // the desktop opener's messages
inline constexpr const char* Recibo = "ovln-recibo";        // the goods receipt's signing
inline constexpr const char* Corrida = "corrida";           // the run's books, in the user's folder
inline constexpr const char* Respuestas = "respuestas";     // the customers' answers, in RtaCLI
inline constexpr const char* CarpetaRespuestas = "RtaCLI";
}  // namespace CarpetasPrivadas

// Every kind of private folder that a run no longer running left in Base (the system's temporary folder when empty):
// the printing, certificate, opener and goods receipt folders, the user's run folders and the answers' folders in
// RtaCLI. Called when a run starts; answers how many went.
int LimpiarCarpetasPrivadasDeCorridasTerminadas(const QString& Base = QString());
