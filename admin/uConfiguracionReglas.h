#pragma once
// The rules of the settings dialog, free of windows: the values its pages show, their checks on accept (in the
// dialog's order, with its texts), how they go into the module's settings file, the proposal of the automation
// switch, and the storing of the mail passwords of GVA16.

#include <QString>

class TConfigOvln;

// What the dialog's pages hold for the settings file.
struct TValoresConfiguracion {
    bool UsaProxy = false;  // "Usar configuración específica (Proxy)"
    int ProxyPort = 0;
    QString ProxyServer;
    QString ProxyUsername;
    QString ProxyPassword;      // as typed
    QString CantMaxComp;        // the edit's text
    bool RecepAutMails = true;  // "Se procesan automáticamente desde el mail"
    bool Automatiza = false;
    QString Intervalo = QStringLiteral("00:00:00");  // "hh:mm:ss"
    bool AutImpresion = false;
    bool AutEnvioMail = false;
    bool AutRecepSII = false;
    // The folder of recognised certification authorities; empty: the installation's.
    QString CarpetaCertificadoras;
};

// The control a refused accept sends the focus to.
enum class TCampoConfiguracion { Ninguno, CantMaxComp, Eventos, Intervalo, CarpetaCertificadoras };

struct TErrorConfiguracion {
    TCampoConfiguracion Campo = TCampoConfiguracion::Ninguno;
    QString Texto;
    bool Hay() const { return Campo != TCampoConfiguracion::Ninguno; }
};

// The maximum per send's label.
inline QString EtiquetaCantMaxComp() { return QStringLiteral("Cantidad máxima de documentos por envío:"); }

// The maximum documents per send as a number from 1 to 30000; -1 when the text is not one.
int CantMaxCompValida(const QString& Texto);

// The checks of accept, in order: the maximum per send (Etiqueta + " debe contener un valor entre 1 y 30000."),
// then, only with automation on, at least one step and an interval above 00:00:00, then a folder of recognised
// certification authorities, when one is given, that can be read and holds certificates.
TErrorConfiguracion ValidarConfiguracion(const TValoresConfiguracion& Valores,
                                         const QString& Etiqueta = EtiquetaCantMaxComp());

// The values of the settings file as the pages show them.
TValoresConfiguracion LeerConfiguracion(const TConfigOvln& Config);
// Accept's steps 3 to 5 on checked values: the proxy option (off clears the stored server, user and password and
// keeps the port; on takes the four edits), the maximum per send, the answer mode and the automation page. The
// file is not written here.
void AplicarConfiguracion(const TValoresConfiguracion& Valores, TConfigOvln& Config);

// What switching automation on or off proposes: on, "00:00:30" with the state query and the customer mail checked,
// printing unchecked, all enabled; off, "00:00:00" with every step unchecked, all disabled.
struct TPropuestaAutomatizacion {
    QString Intervalo;
    bool AutRecepSII = false;
    bool AutEnvioMail = false;
    bool AutImpresion = false;
    bool Habilitados = false;
};
TPropuestaAutomatizacion PropuestaAutomatizacion(bool Automatiza);

// The line under the folder of recognised certification authorities: how many certificates `Carpeta` holds (and
// its files that hold none), or why it cannot be used. For an empty folder, the same of the installation's folder
// `Instalacion`, or, without one either, that the issuers' certificates are not checked.
QString LineaCertificadoras(const QString& Carpeta, const QString& Instalacion);

// The value a GVA16 password column is stored with: the stored text when the edit still holds it, else the
// hexadecimal text of the edit's Windows-1252 bytes.
QString ClaveParaGrabar(const QString& Almacenada, const QString& Editada);
