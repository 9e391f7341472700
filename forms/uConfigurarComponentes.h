#pragma once
// The set-up every form gives its components at its first showing, beside the lookup combos' ordering (which the
// form does itself): a combo box empties itself on a double click and says so in its hint; a grid of the library
// gets a separator between every two adjacent items of its popup menu and refuses deleting rows unless the
// window allows it (property "PermiteEliminar"), never with the grid's own question; a calendar pop-up opens at
// double size. Components inside frames are reached as well: the rules go over every descendant of the container,
// the first matching rule only.

#include <QList>

class QObject;
class QWidget;

enum class TTratamientoComponente { Ninguno, ComboBox, Grilla, Calendario };

// Which rule a component takes (lookup combos, action lists and the rest: none here).
TTratamientoComponente TratamientoComponente(const QObject* aComponente);

// Where separators go in a menu whose items are separators or not (true: separator): before every item that follows
// an item that is not a separator and is not one itself. Positions in the menu as it grows, in order.
QList<int> PosicionesSeparadores(const QList<bool>& aEsSeparador);

// Applies the rules to every descendant of the container.
void ConfigurarComponentes(QWidget* aContenedor);
