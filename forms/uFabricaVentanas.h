#pragma once
// The factory of the process windows that live in other window libraries (the books', the reports' and the
// registry's). The main window and the single-process menus open them by kind through here, so that the main window
// does not name them; each window library registers its openers once at start-up (its own `Registrar...` function,
// called by the program's start-up), and a kind nobody registered is simply not available: its action stays disabled
// and its menu number shows the stand-in of the main window.

#include <QString>

#include <functional>
#include <optional>

class QWidget;

enum class TVentanaProceso {
    LibroVentas,              // "Inf. electrónica ventas"; menus 2558-2560 in the sworn-statement mode
    LibroDespacho,            // "Libro guías despacho"
    LibroBoletas,             // "Libro de boletas"
    ReporteConsumoFolios,     // "Reporte consumo de folios"; menu 3161 centralised
    ResumenVentasDiarias,     // "Resumen de Ventas Diarias"; menu 9949 centralised
    RegistroComprasVentas,    // "Registro de Ventas"; menu 3162 centralised
    LibroConsolidado,         // menu 3107
    ConciliacionConsolidada,  // menu 3154
};

// What the opener is asked for.
struct TPedidoVentana {
    QWidget* Padre = nullptr;
    QString IdMenu;             // the single-process menu number; empty when the main window asks
    bool EsDJ3328 = false;      // the sales book in its sworn-statement mode
    bool Centralizado = false;  // the head-office (consolidated) variant
};

using TAbridorVentana = std::function<void(const TPedidoVentana&)>;

// Registers (or replaces, or with an empty opener removes) the opener of a kind.
void RegistrarVentana(TVentanaProceso aVentana, TAbridorVentana aAbridor);
bool VentanaRegistrada(TVentanaProceso aVentana);
// Opens the window of a kind; false when no opener is registered for it.
bool AbrirVentana(TVentanaProceso aVentana, const TPedidoVentana& aPedido);
// Forgets every opener (the tests' clean slate).
void OlvidarVentanas();

// The window and the flags a single-process menu number opens (none for a number that is not one of them).
struct TVentanaDeMenu {
    TVentanaProceso Ventana;
    TPedidoVentana Pedido;
};
std::optional<TVentanaDeMenu> VentanaDeMenu(const QString& IdMenu);
