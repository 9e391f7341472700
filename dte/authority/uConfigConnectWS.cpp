#include "dte/authority/uConfigConnectWS.h"

#include "foundation/uQxRadUtils.h"
#include "foundation/uQxStrUtils.h"
#include "platform/rtl/SystemFolders.h"

#include <memory>
#include <mutex>

namespace {

const QString Seccion = QStringLiteral("MAIN");

QString Carpeta() { return QString::fromLatin1(ConfigOvlnCarpeta); }
QString Archivo() { return QString::fromLatin1(ConfigOvlnArchivo); }

std::unique_ptr<TConfigOvln>& Instancia()
{
    static std::unique_ptr<TConfigOvln> instancia;
    return instancia;
}

std::mutex& Cerrojo()
{
    static std::mutex m;
    return m;
}

}  // namespace

TConfigOvln::TConfigOvln(TRadUtils* rad) : FRad(rad)
{
    TRadUtils* r = Rad();
    if (!r)
        return;
    SetBasicAuthentication(
        r->ReadBoolDef(Carpeta(), Archivo(), Seccion, QStringLiteral("BasicAuthentication"), false, ptHKCU));
    ProxyPort = r->ReadIntDef(Carpeta(), Archivo(), Seccion, QStringLiteral("ProxyPort"), 0, ptHKCU);
    ProxyServer = r->ReadStringDef(Carpeta(), Archivo(), Seccion, QStringLiteral("ProxyServer"), QString(), ptHKCU);
    ProxyUsername = r->ReadStringDef(Carpeta(), Archivo(), Seccion, QStringLiteral("ProxyUsername"), QString(), ptHKCU);
    ProxyPassword = r->ReadStringDef(Carpeta(), Archivo(), Seccion, QStringLiteral("ProxyPassword"), QString(), ptHKCU);
    LibrosCantMaxComp = r->ReadIntDef(Carpeta(), Archivo(), Seccion, QStringLiteral("LibrosCantMaxComp"), 1000, ptHKCU);
    if (!IsBlank(ProxyPassword))
        ProxyPassword = HexToStr(ProxyPassword);
    RecepAutMails = r->ReadBoolDef(Carpeta(), Archivo(), Seccion, QStringLiteral("RecepAutMails"), true, ptHKCU);
    Automatiza = r->ReadBoolDef(Carpeta(), Archivo(), Seccion, QStringLiteral("AutomatizaDTE"), false, ptHKCU);
    AutIntervalo = r->ReadStringDef(Carpeta(), Archivo(), Seccion, QStringLiteral("IntervaloTiempo"),
                                    QStringLiteral("00:00:00"), ptHKCU);
    AutRecepSII = r->ReadBoolDef(Carpeta(), Archivo(), Seccion, QStringLiteral("AutRecepSII"), false, ptHKCU);
    AutEnvioMail = r->ReadBoolDef(Carpeta(), Archivo(), Seccion, QStringLiteral("AutEnvioMail"), false, ptHKCU);
    AutImpresion = r->ReadBoolDef(Carpeta(), Archivo(), Seccion, QStringLiteral("AutImpresion"), false, ptHKCU);
    ServidorSII = r->ReadStringDef(Carpeta(), Archivo(), Seccion, QStringLiteral("ServidorSII"), QString(), ptHKCU);
    ArchivoCASII = r->ReadStringDef(Carpeta(), Archivo(), Seccion, QStringLiteral("ArchivoCASII"), QString(), ptHKCU);
    CarpetaEsquemas =
        r->ReadStringDef(Carpeta(), Archivo(), Seccion, QStringLiteral("CarpetaEsquemas"), QString(), ptHKCU);
    PlazoCorridaSegundos =
        r->ReadStringDef(Carpeta(), Archivo(), Seccion, QStringLiteral("PlazoCorridaSegundos"), QString(), ptHKCU)
            .toInt();
    VentanaProcesoSIIMinutos =
        r->ReadStringDef(Carpeta(), Archivo(), Seccion, QStringLiteral("VentanaProcesoSIIMinutos"), QString(), ptHKCU)
            .toInt();
    CarpetaCertificadoras =
        r->ReadStringDef(Carpeta(), Archivo(), Seccion, QStringLiteral("CarpetaCertificadoras"), QString(), ptHKCU);
}

TRadUtils* TConfigOvln::Rad() const { return FRad ? FRad : RadUtils(); }

void TConfigOvln::SetBasicAuthentication(bool Value)
{
    FBasicAuthentication = Value;
    if (!Value) {
        ProxyPassword.clear();
        ProxyUsername.clear();
        ProxyServer.clear();
    }
}

void TConfigOvln::Save()
{
    TRadUtils* r = Rad();
    if (!r)
        return;
    r->WriteBool(Carpeta(), Archivo(), Seccion, QStringLiteral("BasicAuthentication"), FBasicAuthentication, ptHKCU);
    r->WriteInt(Carpeta(), Archivo(), Seccion, QStringLiteral("ProxyPort"), ProxyPort, ptHKCU);
    r->WriteString(Carpeta(), Archivo(), Seccion, QStringLiteral("ProxyServer"), ProxyServer, ptHKCU);
    r->WriteString(Carpeta(), Archivo(), Seccion, QStringLiteral("ProxyUsername"), ProxyUsername, ptHKCU);
    r->WriteString(Carpeta(), Archivo(), Seccion, QStringLiteral("ProxyPassword"), StrToHex(ProxyPassword), ptHKCU);
    r->WriteInt(Carpeta(), Archivo(), Seccion, QStringLiteral("LibrosCantMaxComp"), LibrosCantMaxComp, ptHKCU);
    r->WriteBool(Carpeta(), Archivo(), Seccion, QStringLiteral("RecepAutMails"), RecepAutMails, ptHKCU);
    r->WriteBool(Carpeta(), Archivo(), Seccion, QStringLiteral("AutomatizaDTE"), Automatiza, ptHKCU);
    r->WriteString(Carpeta(), Archivo(), Seccion, QStringLiteral("IntervaloTiempo"), AutIntervalo, ptHKCU);
    r->WriteBool(Carpeta(), Archivo(), Seccion, QStringLiteral("AutRecepSII"), AutRecepSII, ptHKCU);
    r->WriteBool(Carpeta(), Archivo(), Seccion, QStringLiteral("AutEnvioMail"), AutEnvioMail, ptHKCU);
    r->WriteBool(Carpeta(), Archivo(), Seccion, QStringLiteral("AutImpresion"), AutImpresion, ptHKCU);
    r->WriteString(Carpeta(), Archivo(), Seccion, QStringLiteral("ServidorSII"), ServidorSII, ptHKCU);
    r->WriteString(Carpeta(), Archivo(), Seccion, QStringLiteral("ArchivoCASII"), ArchivoCASII, ptHKCU);
    r->WriteString(Carpeta(), Archivo(), Seccion, QStringLiteral("CarpetaEsquemas"), CarpetaEsquemas, ptHKCU);
    r->WriteString(Carpeta(), Archivo(), Seccion, QStringLiteral("PlazoCorridaSegundos"),
                   QString::number(PlazoCorridaSegundos), ptHKCU);
    r->WriteString(Carpeta(), Archivo(), Seccion, QStringLiteral("VentanaProcesoSIIMinutos"),
                   QString::number(VentanaProcesoSIIMinutos), ptHKCU);
    r->WriteString(Carpeta(), Archivo(), Seccion, QStringLiteral("CarpetaCertificadoras"), CarpetaCertificadoras,
                   ptHKCU);
}

QString TConfigOvln::ServidorSIIEfectivo() const
{
    const QString entorno = EnvironmentVariable(QStringLiteral("OVLN_SII_SERVIDOR")).trimmed();
    return entorno.isEmpty() ? ServidorSII.trimmed() : entorno;
}

QString TConfigOvln::ArchivoCASIIEfectivo() const
{
    const QString entorno = EnvironmentVariable(QStringLiteral("OVLN_SII_CA")).trimmed();
    return entorno.isEmpty() ? ArchivoCASII.trimmed() : entorno;
}

int TConfigOvln::VentanaProcesoSIIEfectiva() const
{
    bool ok = false;
    const int variable = EnvironmentVariable(QStringLiteral("OVLN_VENTANA_PROCESO_SII")).trimmed().toInt(&ok);
    if (ok && variable >= 0)
        return variable;
    return VentanaProcesoSIIMinutos > 0 ? VentanaProcesoSIIMinutos : 15;
}

TConfigOvln& ConfigOvln()
{
    std::lock_guard<std::mutex> guard(Cerrojo());
    if (!Instancia())
        Instancia() = std::make_unique<TConfigOvln>();
    return *Instancia();
}

void ResetConfigOvln()
{
    std::lock_guard<std::mutex> guard(Cerrojo());
    Instancia().reset();
}
