#pragma once
// The program's start-up: the main form is TfrmOvalin.

#include "gui/UInitApplication.h"

class TInitAppOvln : public TInitApp {
public:
    // The main form on the task bar when there are more than six arguments; the window minimised when it runs the
    // unattended on-line automation.
    void CrearFormPrincipal() override;
    // The main window shows through the form's own showing steps (status bar, theme) before the message loop; a
    // window that closed while showing ends the run.
    void EjecutarAplicacion() override;
};
