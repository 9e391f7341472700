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
    if (principal && Aplicacion().ShowMainForm && !principal->isVisible() && !principal->Mostrar()) {
        Aplicacion().Terminate(1);
        return;
    }
    TInitApp::EjecutarAplicacion();
}
