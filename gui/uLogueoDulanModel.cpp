#include "gui/uLogueoDulanModel.h"

#include "foundation/uLogueoJW.h"
#include "platform/db/Recordset.h"
#include "platform/rtl/Exceptions.h"

namespace {

void Borrar(QString& s)
{
    s.fill(QChar(u'\0'));
    s.clear();
}

}  // namespace

TLogueoDulanModel::TLogueoDulanModel(std::shared_ptr<services::ILogonAutomation> aLogon, TSesionLogueoDulan aSesion)
    : FVandrelCli(aSesion.Instalacion.isEmpty() ? nullptr : std::move(aLogon)), FSesion(std::move(aSesion))
{}

TLogueoDulanModel::~TLogueoDulanModel() { Borrar(FPass); }

services::ILogonAutomation& TLogueoDulanModel::Logon()
{
    if (!FVandrelCli)
        throw EOleSysError(QStringLiteral("No hay un servicio de sesión para el ingreso táctil."));
    return *FVandrelCli;
}

std::shared_ptr<db::Recordset> TLogueoDulanModel::Companies() { return Logon().Companies(); }

bool TLogueoDulanModel::LogWebUser(const QString& User, const QString& Password, QString& Error)
{
    return Logon().LogWebUser(FSesion.Instalacion.toLatin1(), User, 0, Password, Error);
}

bool TLogueoDulanModel::LogWebCompany(const QString& Company, QString& Error)
{
    if (Logon().LogWebCompany(Company, Error))
        return true;
    QString resultado;
    const quintptr ventana = FSesion.VentanaPrincipal ? FSesion.VentanaPrincipal() : 0;
    Logon().LogServerUserEx(FSesion.Instalacion.toLatin1(), 2, kDominioLogueo + FUser, FPass, Company, 0, ventana, 20,
                            FSesion.IdMenu, resultado);
    return false;
}

QString TLogueoDulanModel::LastUserLogued() { return FSesion.UltimoUsuario ? FSesion.UltimoUsuario() : QString(); }

QString TLogueoDulanModel::LastCompanyLogued() { return FSesion.UltimaEmpresa ? FSesion.UltimaEmpresa() : QString(); }

void TLogueoDulanModel::DropInterface()
{
    Borrar(FPass);
    Logon().DropInterface();
}

void TLogueoDulanModel::Close()
{
    Borrar(FPass);
    if (!FVandrelCli)
        return;
    try {
        FVandrelCli->DropInterface();
    } catch (const Exception&) {
    }
    FVandrelCli.reset();
}

QString TLogueoDulanModel::LogState() { return TLogueoJw::LogStateText(Logon().LogState()); }

bool TLogueoDulanModel::LogUser(const QString& User, const QString& Password, QString& Error)
{
    FUser = User;
    FPass = Password;
    return LogWebUser(kDominioLogueo + User, Password, Error);
}
