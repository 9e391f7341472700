// The main window's rules, kept free of windows: the version number and the toolbar layouts a version change clears,
// the calling-process letter of the command line, the fit into the desktop work area and when the idle pass trims
// the process's memory.
#pragma once

#include <QPoint>
#include <QSize>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <optional>

// a.b.c as a × 100000 + b × 1000 + c: "9.30.0" gives 930000, "9.30" 900030. A text whose parts are not whole
// numbers gives 0.
int NumeroVersion(const QString& aVersion);

// The classes whose Toolbar.ini a version change deletes; none (nothing to delete and nothing to write) when the
// stored version equals the current one. A stored version up to 9.30.0, missing or unreadable, clears the three
// layouts "TfrmAdicionista", "TfrmDelivery" and "TfrmComandaTs".
std::optional<QStringList> FormulariosAReiniciarPorVersion(const QString& aGuardada, const QString& aActual);

// The calling-process letter: among the arguments from the sixth on (aArgumentos[0] is the program), the last whose
// upper-case form holds "/PROCESOLLAMADOR=" gives the first character from its 18th on; a blank otherwise.
QChar LeerProcesoLlamador(const QStringList& aArgumentos);

// The kind of keyboard a form opens with and where it stands beside it.
enum TTipoTeclado { NINGUNO, NUMERICO, ALFANUMERICO, FULL, ALFANUMERICOPLUS };
enum TPosicionTeclado { TS_RIGHT, TS_BOTTOM };

// The desktop work area by its edges (right and bottom are one past the last pixel).
struct TAreaTrabajo {
    int L = 0;
    int T = 0;
    int R = 0;
    int B = 0;
};

struct TDatosAjusteArea {
    TAreaTrabajo Area;
    QSize Tamano;                   // the form's width and height
    bool Normal = true;             // neither maximised nor minimised
    bool PosicionDisenada = false;  // the form's own place counts already
    bool TecladoConfigurado = false;
    bool MostrarTecladoAlIniciar = false;
    TTipoTeclado TipoTeclado = NINGUNO;
    TPosicionTeclado PosicionTeclado = TS_RIGHT;
};

// The place the form is moved to, or none when it stays where the window system puts it. The keyboard's room
// counts for the centring but is not added to the form.
std::optional<QPoint> AjustarAAreaDeTrabajo(const TDatosAjusteArea& aDatos);

// The idle pass's trim: after more than 120 s without input and more than 1800 s since the last trim; while the
// window is minimised, at most once a second (not on every pass). Ticks are milliseconds modulo 2^32.
bool DebeRecortarMemoria(std::uint32_t aAhora, std::uint32_t aUltimaEntrada, std::uint32_t aUltimoRecorte,
                         bool aMinimizada);

class TCustomIniFile;

// The toolbar reset after a version change: reads Config.ini [MAIN_<company>] "Version", deletes the Toolbar.ini of
// the classes `FormulariosAReiniciarPorVersion` names (aCarpetaClase gives a class's settings folder) and writes the
// current version; nothing is written when the versions are equal. Answers the files deleted.
QStringList ReiniciarBarrasPorVersion(TCustomIniFile& aConfig, const QString& aEmpresa, const QString& aActual,
                                      const std::function<QString(const QString&)>& aCarpetaClase);
