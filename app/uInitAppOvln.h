#pragma once
// The program's start-up: the main form is TfrmOvalin.

#include "gui/UInitApplication.h"

#include <QString>

class QWidget;

// Installs the on-screen keyboard the setting asks for (TecladoSegunAjuste; the touch keyboard lies over aVentana)
// as the process's keyboard, and says which in the log, once.
void InstalarTecladoInicio(QWidget* aVentana, const QString& aValor);
// The machine setting "TecladoEnPantalla" (empty when not set).
QString AjusteTecladoInicio();

class TInitAppOvln : public TInitApp {
public:
    // The main form on the task bar when there are more than six arguments; the window minimised when it runs the
    // unattended on-line automation. The on-screen keyboard is installed over it as the machine setting says.
    void CrearFormPrincipal() override;
    // The main window shows through the form's own showing steps (status bar, theme) before the message loop; a
    // window that closed while showing ends the run.
    void EjecutarAplicacion() override;
};
