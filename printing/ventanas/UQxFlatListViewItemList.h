#pragma once
// The state of the flat list view: its items (value, text lines, icon, enabled) and which one is selected and which
// one is hovered (-1 when none), with the hover moves of the list's keys. No widget: the view draws from it.

#include <QPixmap>
#include <QStringList>
#include <vector>

enum TQxFlatListViewItemState { istNormal, istHovered, istSelected };

struct TQxFlatListViewItem {
    int Value = 0;
    QStringList TextLines;
    QPixmap Icon;
    bool Enabled = true;
};

class TQxFlatListViewItemList {
public:
    int Count() const { return int(FItems.size()); }
    bool IsEmpty() const { return FItems.empty(); }
    const TQxFlatListViewItem& Item(int aIndex) const { return FItems[size_t(aIndex)]; }
    void Add(const TQxFlatListViewItem& aItem) { FItems.push_back(aItem); }
    void Insert(int aIndex, const TQxFlatListViewItem& aItem);
    void Clear();
    void DeleteIndex(int aIndex);
    void SetIndexEnabled(int aIndex, bool aEnabled);

    // The first item holding the value; -1 when none does.
    int IndexOf(int aValue) const;
    bool Contains(int aValue) const { return IndexOf(aValue) >= 0; }

    int SelectedIndex() const { return FSelectedIndex; }
    int HoveredIndex() const { return FHoveredIndex; }
    // An index outside the list clears the mark.
    void SelectIndex(int aIndex);
    void HoverIndex(int aIndex);
    // The state an item is drawn in: hovered before selected.
    TQxFlatListViewItemState State(int aIndex) const;

    // Moves the hovered item one place up or down (Ctrl+Up, Ctrl+Down); false at the ends or without hover.
    bool MoveHovered(int aDelta);
    void MoveHoveredToBegin();
    void MoveHoveredToEnd();

    // The hover after a move of aDelta items from the hovered one (the first one when none is hovered), held inside
    // the list.
    int HoverTarget(int aDelta) const;

private:
    std::vector<TQxFlatListViewItem> FItems;
    int FSelectedIndex = -1;
    int FHoveredIndex = -1;
};
