/*
 * Opens the two registry windows and registers their openers with the window factory. Each opener
 * creates a data module that lives only for the call, lends the window a bare pointer to it, sets
 * the mode flags and then runs the window.
 */
#include "registry/ventanas/uVentanasRegistro.h"

#include "registry/udmRegistroDeComprasYVentas.h"
#include "registry/udmRegistroDeComprasYVentasCentralizado.h"
#include "registry/ventanas/ufrmRegistroDeComprasYVentas.h"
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
    // An empty std::function tests false, so the factory's calls, which pass no aMostrar, take the
    // modal branch.
    if (aMostrar)
        aMostrar(*ventana);
    else
        ventana->showModal();
    // The window first: its reconciliation borrows the module.
    ventana.reset();
}

void AbrirRegistroComprasVentas(QWidget* aPadre, bool aCentralizado,
                                const std::function<void(TfrmRegistroComprasVentas&)>& aMostrar)
{
    // Both arms end up as a pointer to the base class, so the module is deleted through that type,
    // which therefore needs a virtual destructor.
    std::unique_ptr<TdmRegistroDeComprasYVentas> modulo =
        aCentralizado ? std::make_unique<TdmRegistroDeComprasYVentasCentralizado>()
                      : std::make_unique<TdmRegistroDeComprasYVentas>();
    DeshabilitarBCD(modulo->DataSets());
    std::unique_ptr<TfrmRegistroComprasVentas> ventana(
        TfrmAncestroInicialERP::Crear<TfrmRegistroComprasVentas>(aPadre));
    ventana->SetDataModule(modulo.get());
    ventana->SetEsCompras(false);
    ventana->SetEsCentral(aCentralizado);
    if (aMostrar)
        aMostrar(*ventana);
    else
        ventana->showModal();
    // The window goes before the module it points to. On an exception the locals' reverse
    // destruction gives the same order, so modulo must stay declared first.
    ventana.reset();
}

void RegistrarVentanasRegistro()
{
    RegistrarVentana(TVentanaProceso::RegistroComprasVentas, [](const TPedidoVentana& aPedido) {
        AbrirRegistroComprasVentas(aPedido.Padre, aPedido.Centralizado);
    });
    RegistrarVentana(TVentanaProceso::ConciliacionConsolidada,
                     [](const TPedidoVentana& aPedido) { AbrirConciliacionConsolidada(aPedido.Padre); });
}
