#include "registry/ventanas/uVentanasRegistro.h"

#include "registry/udmRegistroDeComprasYVentas.h"
#include "registry/ventanas/ufrmSeleccionArchivosCSVConciliacion.h"

#include "data/uDataSetUtils.h"
#include "forms/uFabricaVentanas.h"

#include <memory>

void AbrirConciliacionConsolidada(QWidget* aPadre,
                                  const std::function<void(TfrmSeleccionArchivosCSVConciliacion&)>& aMostrar)
{
    auto modulo = std::make_unique<TdmRegistroDeComprasYVentas>();
    DeshabilitarBCD(modulo->DataSets());
    std::unique_ptr<TfrmSeleccionArchivosCSVConciliacion> ventana(
        TfrmAncestroInicialERP::Crear<TfrmSeleccionArchivosCSVConciliacion>(aPadre));
    ventana->SetEsCompras(false);
    ventana->SetDataModule(modulo.get());
    ventana->SetEsConsolidado(true);
    ventana->SetearFormSegunModulo();
    if (aMostrar)
        aMostrar(*ventana);
    else
        ventana->showModal();
    // The window first: its reconciliation borrows the module.
    ventana.reset();
}

void RegistrarVentanasRegistro()
{
    RegistrarVentana(TVentanaProceso::ConciliacionConsolidada,
                     [](const TPedidoVentana& aPedido) { AbrirConciliacionConsolidada(aPedido.Padre); });
}
