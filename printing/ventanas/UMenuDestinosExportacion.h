#pragma once
// The chooser's list of destinations and its keys: Enter chooses the hovered entry, a click the clicked one; hovering
// an entry (mouse or arrows) selects it; leaving the list puts the hover back on the selected entry. F10 chooses the
// selected entry; the letter of a listed destination selects and chooses it at once; any other key, the letter of a
// destination that is not listed included, does nothing.

#include "printing/ventanas/UDestinoExportacion.h"
#include "printing/ventanas/UQxFlatListView.h"

#include <functional>

class TListViewDestinosExportacion : public TQxFlatListView {
    Q_OBJECT
public:
    using TQxFlatListView::TQxFlatListView;
};

using TDestinoDeExportacionProcedure = std::function<void(TDestinoExportacion)>;

class TMenuDestinosExportacion {
public:
    TMenuDestinosExportacion(QWidget* aContainer, TDestinoDeExportacionProcedure aProcedure);

    // Appends the destination with its 32-pixel icon and caption (an icon that cannot be loaded is left out).
    void AddDestino(TDestinoExportacion aDestino);
    // Selects and hovers the destination when it is listed.
    void SelectDestino(TDestinoExportacion aDestino);
    void SelectFirst();
    void SetFocus() { FListView->SetFocus(); }
    bool HasSelected() const { return FListView->HasSelected(); }
    TDestinoExportacion Selected() const { return TDestinoExportacion(FListView->SelectedValue()); }
    QList<TDestinoExportacion> Destinos() const;
    TListViewDestinosExportacion& ListView() const { return *FListView; }

    // The hot keys of the list: F10 and the destinations' letters.
    void HotKeyDown(int aKey, Qt::KeyboardModifiers aShift);

private:
    void DoDestinoDeExportacionSelectedItemProcedure(TDestinoExportacion aDestino);

    TListViewDestinosExportacion* FListView;
    TDestinoDeExportacionProcedure FDestinoDeExportacionProcedure;
};
