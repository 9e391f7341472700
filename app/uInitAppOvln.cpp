#include "app/uInitAppOvln.h"

#include "app/uOvalinReglas.h"
#include "app/ufrmOvalin.h"
#include "environment/uInicializacion.h"
#include "forms/uQxKeyboard.h"
#include "forms/uQxTecladoTactil.h"
#include "foundation/uLogueoJW.h"
#include "foundation/uQxWriteToLog.h"
#include "gui/uAplicacion.h"
#include "platform/rtl/Params.h"
#include "platform/rtl/RegistryStore.h"
#include "platform/rtl/SystemFolders.h"

void InstalarTecladoInicio(QWidget* aVentana, const QString& aValor)
{
    const TTecladoInicio teclado = TecladoSegunAjuste(aValor);
    QString programa;
    switch (teclado) {
    case TTecladoInicio::Programa:
        programa = IncludeTrailingPathDelimiter(Inicializacion().Logueo().DirComunes()) + ProgramaTeclado;
        InstalarTeclado(std::make_unique<TProcessKeyboard>(programa));
        break;
    case TTecladoInicio::Ninguno:
        InstalarTeclado(std::make_unique<TNullKeyboard>());
        break;
    case TTecladoInicio::Tactil:
        InstalarTeclado(std::make_unique<TQxTecladoTactil>(aVentana));
        break;
    }
    ManagedLog().Write(ltTech, LineaTecladoInstalado(teclado, programa));
}

QString AjusteTecladoInicio()
{
    TRegistry registro(HKEY_LOCAL_MACHINE);
    return registro.OpenKeyReadOnly(ClaveAjustesAyuda) ? registro.ReadString(AjusteTecladoEnPantalla) : QString();
}

void TInitAppOvln::CrearFormPrincipal()
{
    Aplicacion().MainFormOnTaskBar = ParamCount() > 6;
    TfrmOvalin& principal = CrearFrmOvalin();
    InstalarTecladoInicio(&principal, AjusteTecladoInicio());
    if (principal.PuedoEjecutarAutomatizacionOnLine())
        principal.ArrancarAutomatizacion();
}

void TInitAppOvln::EjecutarAplicacion()
{
    TfrmOvalin* principal = frmOvalin();
    // The unattended single send ran while the window was created: no window, no loop, its outcome is the exit code.
    if (principal && principal->EjecutarEnvioDTEOnLine()) {
        Aplicacion().Terminate(principal->CodigoSalidaEnvioUnico());
        return;
    }
    if (principal && Aplicacion().ShowMainForm && !principal->isVisible() && !principal->Mostrar()) {
        Aplicacion().Terminate(1);
        return;
    }
    TInitApp::EjecutarAplicacion();
}
