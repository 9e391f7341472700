/*
 * Keeps one opener per window kind in a process-wide map and calls it on request. RegistrarVentana
 * fills the map, and AbrirVentana looks a kind up and passes the request on. VentanaDeMenu does
 * not touch the map: it turns a menu number into a kind plus flags, which a caller can hand to
 * AbrirVentana.
 */
#include "forms/uFabricaVentanas.h"

#include <QMap>

namespace {
QMap<TVentanaProceso, TAbridorVentana>& Abridores()
{
    // Built on first use, so a registration made while other statics start up still finds a map.
    static QMap<TVentanaProceso, TAbridorVentana> abridores;
    return abridores;
}
}  // namespace

void RegistrarVentana(TVentanaProceso aVentana, TAbridorVentana aAbridor)
{
    if (aAbridor)
        Abridores().insert(aVentana, std::move(aAbridor));
    else
        Abridores().remove(aVentana);
}

bool VentanaRegistrada(TVentanaProceso aVentana) { return Abridores().contains(aVentana); }

bool AbrirVentana(TVentanaProceso aVentana, const TPedidoVentana& aPedido)
{
    const auto it = Abridores().constFind(aVentana);
    if (it == Abridores().constEnd())
        return false;
    // A copy: the opener may register or forget openers while its window is open.
    const TAbridorVentana abridor = it.value();
    abridor(aPedido);
    return true;
}

void OlvidarVentanas() { Abridores().clear(); }

std::optional<TVentanaDeMenu> VentanaDeMenu(const QString& IdMenu)
{
    TPedidoVentana pedido;
    pedido.IdMenu = IdMenu;
    if (IdMenu == QLatin1String("2558") || IdMenu == QLatin1String("2559") || IdMenu == QLatin1String("2560")) {
        pedido.EsDJ3328 = true;
        return TVentanaDeMenu{TVentanaProceso::LibroVentas, pedido};
    }
    if (IdMenu == QLatin1String("3107"))
        return TVentanaDeMenu{TVentanaProceso::LibroConsolidado, pedido};
    // Set after the 2558-2560 and 3107 tests, so those keep it false; 3161 gives
    // ReporteConsumoFolios with Centralizado true.
    pedido.Centralizado = true;
    if (IdMenu == QLatin1String("3154"))
        return TVentanaDeMenu{TVentanaProceso::ConciliacionConsolidada, pedido};
    if (IdMenu == QLatin1String("3161"))
        return TVentanaDeMenu{TVentanaProceso::ReporteConsumoFolios, pedido};
    if (IdMenu == QLatin1String("3162"))
        return TVentanaDeMenu{TVentanaProceso::RegistroComprasVentas, pedido};
    if (IdMenu == QLatin1String("9949"))
        return TVentanaDeMenu{TVentanaProceso::ResumenVentasDiarias, pedido};
    return std::nullopt;
}
