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
