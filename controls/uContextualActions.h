#pragma once
// The actions a touch function bar shows, each with its side, colour, tab order, font and shortcut-label wish.

#include "controls/uScrollableButtonPanel.h"

#include <QColor>
#include <QString>

#include <memory>
#include <vector>

class QAction;

struct TItemAction {
    QAction* Action = nullptr;
    TAlign Align = alLeft;  // alRight: the right group; any other: the left group
    unsigned Color = 0;     // $BBGGRR
    QString ShortCut;
    int Order = 0;  // tab order
    bool DoTabStop = false;
    QString FontName;
    unsigned PressedColor = 0;  // 0: none
    bool CreateShortcutLabel = false;
};

class TContextualActions {
public:
    int Count() const { return int(ItemActions.size()); }
    TItemAction* GetItem(int Index) const { return ItemActions.at(size_t(Index)).get(); }
    void Add(QAction* AnAction, TAlign AnAlign, unsigned AColor, int AnOrder, bool DoTabStop, const QString& FontName,
             unsigned PressedColor, bool ACreateShortcutLabel);
    void ClearActions() { ItemActions.clear(); }

    std::vector<std::unique_ptr<TItemAction>> ItemActions;
};
