/*
 * Appends an action and its look to the list as a separately allocated item, so a pointer from
 * GetItem stays valid while more are added, until the item is removed.
 */
#include "controls/uContextualActions.h"

void TContextualActions::Add(QAction* AnAction, TAlign AnAlign, unsigned AColor, int AnOrder, bool DoTabStop,
                             const QString& FontName, unsigned PressedColor, bool ACreateShortcutLabel)
{
    auto i = std::make_unique<TItemAction>();
    i->Action = AnAction;
    i->Align = AnAlign;
    i->Color = AColor;
    i->Order = AnOrder;
    i->DoTabStop = DoTabStop;
    i->FontName = FontName;
    i->PressedColor = PressedColor;
    i->CreateShortcutLabel = ACreateShortcutLabel;
    ItemActions.push_back(std::move(i));
}
