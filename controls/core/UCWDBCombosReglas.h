#pragma once
// The lookup combo's rules (TDBLookupComboBoxJw), free of widgets: the search text a key makes, the prefix search
// over a numeric list column and the place of the drop-down list.

#include <QList>
#include <QRect>
#include <QString>
#include <optional>

enum TDropdownPosition { dpDown, dpUp };
enum TDropDownAlign { daLeft, daRight, daCenter };

// The search text after a key (the text before the key is inserted, and its selection). Backspace: the text less
// its last character; Ctrl+V (character 22, a paste or a drop): the whole text; Enter: the text; Escape: empty, and
// the control's text is emptied (aVaciar); a character 32..255: the selection removed, then the character added
// while the text has fewer than 32 characters (at 32 or more, empty: no search); other keys: empty.
QString TextoBusquedaLookup(const QString& aTexto, int SelStart, int SelLength, QChar aTecla, bool& aVaciar);

// The prefix search over a numeric column (values in the list's order): the first row whose integer text begins
// with the search text; without one the text loses its last character and the search runs again, down to one
// character. Nothing when no row matches (the key stays as it was).
std::optional<int> BusquedaNumericaLookup(const QList<qint64>& aValores, const QString& aBusqueda);

// The top-left corner of the list: under the control (aControl, in screen coordinates) or above it (dpUp, or when
// it would pass the bottom of the usable area aUsable), moved left for daRight (the whole difference of widths)
// and daCenter (half of it), then kept inside the work area.
QPoint UbicacionListaLookup(const QRect& aControl, const QSize& aLista, TDropdownPosition aPosicion,
                            TDropDownAlign aAlineacion, const QRect& aUsable, const QRect& aAreaTrabajo);
