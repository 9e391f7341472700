#include "app/uInitAppOvln.h"

#include "app/ufrmOvalin.h"
#include "gui/uAplicacion.h"
#include "platform/rtl/Params.h"

void TInitAppOvln::CrearFormPrincipal()
{
    Aplicacion().MainFormOnTaskBar = ParamCount() > 6;
    TfrmOvalin& principal = CrearFrmOvalin();
    if (principal.PuedoEjecutarAutomatizacionOnLine())
        principal.showMinimized();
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
