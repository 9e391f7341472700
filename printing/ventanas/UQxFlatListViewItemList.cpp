/*
 * Keeps the selected and hovered marks on their items while the list under them changes. Both
 * marks are plain positions, so inserting, deleting or swapping items has to adjust them in the
 * same call. A position outside the list becomes -1 or changes nothing, except in Insert, which
 * clamps it. HoverTarget only computes a position; HoverIndex is what sets it.
 */
#include "printing/ventanas/UQxFlatListViewItemList.h"

#include <algorithm>

void TQxFlatListViewItemList::Insert(int aIndex, const TQxFlatListViewItem& aItem)
{
    aIndex = std::clamp(aIndex, 0, Count());
    FItems.insert(FItems.begin() + aIndex, aItem);
    // A mark at or after the insertion point moves along with its item: inserting at 2 turns a
    // mark on 2 into 3. The clamped position is at least 0, so an unset mark of -1 stays -1.
    if (FSelectedIndex >= aIndex)
        ++FSelectedIndex;
    if (FHoveredIndex >= aIndex)
        ++FHoveredIndex;
}

void TQxFlatListViewItemList::Clear()
{
    FItems.clear();
    FSelectedIndex = -1;
    FHoveredIndex = -1;
}

void TQxFlatListViewItemList::DeleteIndex(int aIndex)
{
    if (aIndex < 0 || aIndex >= Count())
        return;
    FItems.erase(FItems.begin() + aIndex);
    const auto ajustar = [aIndex](int& i) {
        if (i == aIndex)
            i = -1;
        else if (i > aIndex)
            --i;
    };
    ajustar(FSelectedIndex);
    ajustar(FHoveredIndex);
}

void TQxFlatListViewItemList::SetIndexEnabled(int aIndex, bool aEnabled)
{
    if (aIndex >= 0 && aIndex < Count())
        FItems[size_t(aIndex)].Enabled = aEnabled;
}

int TQxFlatListViewItemList::IndexOf(int aValue) const
{
    for (int i = 0; i < Count(); ++i)
        if (FItems[size_t(i)].Value == aValue)
            return i;
    return -1;
}

void TQxFlatListViewItemList::SelectIndex(int aIndex)
{
    FSelectedIndex = aIndex >= 0 && aIndex < Count() ? aIndex : -1;
}

void TQxFlatListViewItemList::HoverIndex(int aIndex) { FHoveredIndex = aIndex >= 0 && aIndex < Count() ? aIndex : -1; }

TQxFlatListViewItemState TQxFlatListViewItemList::State(int aIndex) const
{
    if (aIndex == FHoveredIndex)
        return istHovered;
    if (aIndex == FSelectedIndex)
        return istSelected;
    return istNormal;
}

bool TQxFlatListViewItemList::MoveHovered(int aDelta)
{
    const int destino = FHoveredIndex + aDelta;
    if (FHoveredIndex < 0 || destino < 0 || destino >= Count())
        return false;
    // Both positions were checked above. The selection follows its item, whichever of the two
    // swapped places it was on.
    std::swap(FItems[size_t(FHoveredIndex)], FItems[size_t(destino)]);
    if (FSelectedIndex == FHoveredIndex)
        FSelectedIndex = destino;
    else if (FSelectedIndex == destino)
        FSelectedIndex = FHoveredIndex;
    FHoveredIndex = destino;
    return true;
}

void TQxFlatListViewItemList::MoveHoveredToBegin()
{
    while (MoveHovered(-1)) {
    }
}

void TQxFlatListViewItemList::MoveHoveredToEnd()
{
    while (MoveHovered(1)) {
    }
}

int TQxFlatListViewItemList::HoverTarget(int aDelta) const
{
    if (IsEmpty())
        return -1;
    if (FHoveredIndex < 0)
        return 0;
    return std::clamp(FHoveredIndex + aDelta, 0, Count() - 1);
}
