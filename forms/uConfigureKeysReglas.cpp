// Loading a form's shortcuts.

#include "forms/uConfigureKeysReglas.h"

#include "forms/uShortcutToTextJW.h"

bool FilaCuenta(const TFilaAtajo& aFila) { return !aFila.Teclas.isEmpty() || !aFila.TeclasDef.isEmpty(); }

void AplicarAtajos(QList<TAccionAtajo>& aAcciones, const QList<TFilaAtajo>& aFilas)
{
    for (auto& a : aAcciones)
        if (!ConservaAtajoAlCargar(a.Nombre, a.Tag))
            a.Atajo = a.Propio;
    // A row of the action, counting or not, says its key: one the user emptied before rows kept a default (both
    // texts empty) still means no key, as it meant when it was written.
    for (const auto& fila : aFilas)
        for (auto& a : aAcciones)
            if (a.Tag != 1 && a.Nombre == fila.Accion)
                a.Atajo = TextToShortCut(fila.Teclas);
}
