#pragma once
// Per-user settings for reaching the tax authority (proxy, alternative server, extra trusted certificate) and for
// the unattended automation of the main window. One program-wide object, read from "TConfigOvln.ini" (section
// "MAIN", folder "Ovln/" of the per-user settings root) on first use and written back by Save.
//
// Two settings of ours join the specified ones, for tests and the local demo: "ServidorSII" replaces scheme, host
// and port of every address of the authority ("https://127.0.0.1:8443"), and "ArchivoCASII" names a certificate
// file trusted besides the system's store. The environment variables OVLN_SII_SERVIDOR and OVLN_SII_CA, when set
// and not empty, take precedence over them.

#include <QString>

class TRadUtils;

class TConfigOvln {
public:
    // Reads every value through `rad` (the process's store when null); the store must outlive the object.
    explicit TConfigOvln(TRadUtils* rad = nullptr);

    void Save();

    bool BasicAuthentication() const { return FBasicAuthentication; }
    // False also clears ProxyPassword, ProxyUsername and ProxyServer (ProxyPort is kept).
    void SetBasicAuthentication(bool Value);

    int ProxyPort = 0;
    QString ProxyServer;
    QString ProxyUsername;
    QString ProxyPassword;  // stored as the hexadecimal text of its Windows-1252 bytes
    int LibrosCantMaxComp = 1000;
    bool RecepAutMails = true;
    bool Automatiza = false;
    QString AutIntervalo = QStringLiteral("00:00:00");
    bool AutRecepSII = false;
    bool AutEnvioMail = false;
    bool AutImpresion = false;

    // Alternative server and extra trusted certificate as stored (the environment is not applied here).
    QString ServidorSII;
    QString ArchivoCASII;
    // The folder of the authority's XSD files each DTE is checked against before it is sent.
    QString CarpetaEsquemas;
    // The overall deadline of a run of exchanges with the authority, in seconds (0: the default, 1800).
    int PlazoCorridaSegundos = 0;
    // How long, in minutes, the authority may take to register an upload (0: the default, 15). An upload whose answer
    // was lost is not sent again before this has passed, whatever the authority says about it meanwhile.
    int VentanaProcesoSIIMinutos = 0;
    // The user's folder of recognised certification authorities (the settings dialog's); empty: the
    // installation's (see CarpetaCertificadorasInstalacion of dte/reception).
    QString CarpetaCertificadoras;

    // What the web clients use: the environment variable when set, else the stored value.
    QString ServidorSIIEfectivo() const;
    QString ArchivoCASIIEfectivo() const;
    // The processing window in minutes: the variable OVLN_VENTANA_PROCESO_SII when it holds a number of at least 0,
    // else the stored value when above 0, else 15.
    int VentanaProcesoSIIEfectiva() const;

private:
    TRadUtils* Rad() const;

    TRadUtils* FRad = nullptr;
    bool FBasicAuthentication = false;
};

// The program-wide settings, read on the first call.
TConfigOvln& ConfigOvln();
// Forgets them: the next call reads the file again (tests, and after the settings dialog changes the file).
void ResetConfigOvln();

// Names of the file, folder and section.
inline constexpr char ConfigOvlnCarpeta[] = "Ovln/";
inline constexpr char ConfigOvlnArchivo[] = "TConfigOvln.ini";
