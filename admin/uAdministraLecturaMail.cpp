#include "admin/uAdministraLecturaMail.h"

#include "admin/uMgrPop3.h"
#include "admin/uPop3MsgFilter.h"
#include "dte/sending/uDTEComprobantes.h"
#include "environment/UTParamsGestion.h"
#include "environment/uInicializacion.h"
#include "foundation/uCarpetaTemporal.h"
#include "foundation/uQxStrUtils.h"
#include "foundation/uQxWriteToLog.h"

#include <QDir>

namespace {

QString TextoFecha(TDateTime Fecha) { return FormatDateTime(FormatSettings().ShortDateFormat, Fecha); }

}  // namespace

namespace {

// The run's own folder inside "RtaCLI": named after its process, so that the folder of a killed run (the customers'
// answers) goes when a later run makes its own.
QString CarpetaRespuestasDeLaCorrida()
{
    const QString base = ObtenerDirectorioRtaCLI(QString());
    QDir().mkpath(base);
    return CrearCarpetaPrivadaProceso(QString::fromLatin1(CarpetasPrivadas::Respuestas), base);
}

}  // namespace

TAdministraLecturaMail::TAdministraLecturaMail() : TAdministraLecturaMail(CarpetaRespuestasDeLaCorrida())
{
    const TParamsGestion& p = Inicializacion().ParamsGestion();
    FMgrPop3->SetHost(p.GetPop3Serv());
    FMgrPop3->SetUsername(p.GetPop3Usu());
    FMgrPop3->SetPassword(HexToStr(p.GetPop3Clave()));
    FMgrPop3->SetPort(static_cast<quint16>(p.GetPop3Puert()));
    FMgrPop3->SetUsaSSL(p.GetPop3SSL());
}

TAdministraLecturaMail::TAdministraLecturaMail(const QString& Carpeta)
    : FMgrPop3(std::make_unique<TMgrPop3>()), FCarpeta(QDir::cleanPath(Carpeta))
{
    QDir().mkpath(FCarpeta);
    FMgrPop3->SetDirAttachments(FCarpeta);
}

TAdministraLecturaMail::~TAdministraLecturaMail()
{
    // Only this run's folder goes: another run's answers stay where they are.
    if (!FCarpeta.isEmpty() && !QuitarCarpetaPrivada(FCarpeta))
        ManagedLog().Write(ltError,
                           QStringLiteral("TAdministraLecturaMail: no se pudo eliminar la carpeta ") + FCarpeta);
}

void TAdministraLecturaMail::AgregarFiltro(const QString& MailFrom, TDateTime FechaDesde)
{
    for (const QString& d : DireccionesMail(MailFrom))
        AgregarDireccion(d, FechaDesde);
}

void TAdministraLecturaMail::AgregarDireccion(const QString& Direccion, TDateTime FechaDesde)
{
    if (!FFiltros) {
        auto filtro = std::make_unique<TPop3MsgFilterFromAndDate>();
        FFiltros = filtro.get();
        FMgrPop3->Filters().AddFilter(std::move(filtro));
    }
    const int i = FFiltros->FromList().indexOf(Direccion);
    if (i >= 0) {
        TDateTime guardada = 0;
        if (!TryStrToDate(FFiltros->FromDate()[i], guardada) || FechaDesde < guardada)
            FFiltros->FromDate()[i] = TextoFecha(FechaDesde);
        return;
    }
    FFiltros->FromList() << Direccion;
    FFiltros->FromDate() << TextoFecha(FechaDesde);
    FFiltros->ToDate() << TextoFecha(Date());
}

void TAdministraLecturaMail::GrabarAdjuntos()
{
    if (!FFiltros)
        return;
    FMgrPop3->GetMessages();
    FMgrPop3->SaveAttachments();
    // An answer that could not be read, or was left out for want of a date, is told in the run's results and logged
    // once; the next run reads it again.
    for (const QString& linea : FMgrPop3->RespuestasSinFecha() + FMgrPop3->AdjuntosIlegibles()) {
        ListaResultados() << linea;
        ManagedLog().Write(ltError, QStringLiteral("TAdministraLecturaMail: ") + linea);
    }
}
