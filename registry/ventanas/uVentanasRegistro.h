#pragma once
// The registry's openers in the window factory (forms/uFabricaVentanas.h): the program's start-up calls
// RegistrarVentanasRegistro once.

class QWidget;
class TfrmRegistroComprasVentas;
class TfrmSeleccionArchivosCSVConciliacion;

#include <functional>

void RegistrarVentanasRegistro();

// The consolidated sales reconciliation (menu 3154): the selection window with a base-class registry data module in
// head-office mode, BCD off on its datasets, shown modally; window and module are freed together when it closes.
// aMostrar runs the window (its modal run by default; tests look at it instead).
void AbrirConciliacionConsolidada(QWidget* aPadre,
                                  const std::function<void(TfrmSeleccionArchivosCSVConciliacion&)>& aMostrar = {});

// "Registro de Ventas": the registry window on the sales side with a registry data module (the consolidated one for
// the head office, menu 3162), BCD off on its datasets, shown modally; window and module are freed together.
void AbrirRegistroComprasVentas(QWidget* aPadre, bool aCentralizado,
                                const std::function<void(TfrmRegistroComprasVentas&)>& aMostrar = {});
