#include "ventanas/uLogueoDulanInstalacion.h"

#include "environment/uInicializacion.h"
#include "foundation/uLogueoJW.h"
#include "foundation/uQxSysInfoGW.h"
#include "gui/uLogueoDulanPresenter.h"
#include "ventanas/ufrmLogueoDulan.h"
#include "platform/rtl/RegistryStore.h"
#include "platform/services/LogonAutomation.h"

#include <QApplication>
#include <QWidget>

namespace {

TCUConfig* ConfiguracionUsuario(const QString& aInstalacion)
{
    TSysClient* cliente = aInstalacion.isEmpty() ? nullptr : TQxSysInfoGateWay::GetClient(aInstalacion);
    return cliente ? cliente->CUConfig() : nullptr;
}

}  // namespace

void InstalarLogueoDulan()
{
    SetFabricaLogueoDulan([] {
        auto modelo = [] {
            TLogueoJw& logueo = Inicializacion().Logueo();
            // The machine's number: the session's logon has not run yet (its service reports the same number).
            const QString instalacion = LocalInstallationNumber();
            TSesionLogueoDulan sesion;
            sesion.Instalacion = instalacion;
            sesion.IdMenu = logueo.IdMenu;
            sesion.VentanaPrincipal = [] {
                QWidget* w = QApplication::activeWindow();
                return w ? quintptr(w->winId()) : quintptr(0);
            };
            sesion.UltimoUsuario = [instalacion] {
                TCUConfig* c = ConfiguracionUsuario(instalacion);
                return c ? c->User() : QString();
            };
            sesion.UltimaEmpresa = [instalacion] {
                TCUConfig* c = ConfiguracionUsuario(instalacion);
                return c ? c->Company() : QString();
            };
            std::shared_ptr<services::ILogonAutomation> logon;
            if (!instalacion.isEmpty())
                logon = services::CreateMachineLogonAutomation();
            return std::make_unique<TLogueoDulanModel>(logon, sesion);
        };
        auto vista = [] {
            TCUConfig* c = ConfiguracionUsuario(LocalInstallationNumber());
            const bool teclado = c && c->ReadBool(QStringLiteral("MostrarTeclado"), false);
            return std::make_unique<TfrmLogueoDulan>(teclado);
        };
        return std::make_unique<TLogueoDulanPresenter>(modelo, vista);
    });
}
