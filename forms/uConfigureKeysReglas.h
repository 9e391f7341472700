// Loading a form's shortcuts from the rows of the shared shortcut table, without the table: which actions keep the
// shortcut they were built with, which rows count, what each action ends with.
#pragma once

#include <QKeyCombination>
#include <QList>
#include <QString>

#include <optional>

struct TFilaAtajo {
    QString Accion;
    QString Teclas;
    QString TeclasDef;
};

struct TAccionAtajo {
    QString Nombre;
    int Tag = 0;
    std::optional<QKeyCombination> Atajo;
    // The key the window built the action with: its key while the table has no row of its own for it.
    std::optional<QKeyCombination> Propio;
};

// A row counts only when teclas or teclas_def is not empty.
bool FilaCuenta(const TFilaAtajo& aFila);

// Every action but those `ConservaAtajoAlCargar` keeps takes the key it was built with (an empty table leaves each
// window the keys it lists); then each row of the form gives the actions of its exact name (tag not 1) the shortcut
// of its teclas: an empty teclas gives none, even with a default, and a row with both texts empty (a key the user
// removed when new rows kept no default) gives none as well.
void AplicarAtajos(QList<TAccionAtajo>& aAcciones, const QList<TFilaAtajo>& aFilas);
