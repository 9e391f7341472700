#pragma once
// The lists of the document model: each holds at most a fixed number of items, as the DTE format admits.
// Adding to a full list answers nullptr and changes nothing; reading an index that is not below the count answers
// nullptr. Items keep their address for the life of the list (a caller may hold an item while adding others).

#include <deque>

template <class T, int Max> class TBoundedList {
public:
    static constexpr int Maximo = Max;

    TBoundedList() = default;
    TBoundedList(const TBoundedList&) = delete;
    TBoundedList& operator=(const TBoundedList&) = delete;
    TBoundedList(TBoundedList&&) = default;
    TBoundedList& operator=(TBoundedList&&) = default;

    int Count() const { return static_cast<int>(FItems.size()); }
    bool Lleno() const { return Count() >= Max; }

    // A new empty item at the end, or nullptr when the list already holds Max items.
    T* Add()
    {
        if (Lleno())
            return nullptr;
        return &FItems.emplace_back();
    }

    T* Get(int Index) { return (Index >= 0 && Index < Count()) ? &FItems[Index] : nullptr; }
    const T* Get(int Index) const { return (Index >= 0 && Index < Count()) ? &FItems[Index] : nullptr; }

    void Clear() { FItems.clear(); }

    auto begin() { return FItems.begin(); }
    auto end() { return FItems.end(); }
    auto begin() const { return FItems.begin(); }
    auto end() const { return FItems.end(); }

private:
    std::deque<T> FItems;  // push_back never moves the existing items
};

// A named list of the model: `AddName` appends, `GetName` reads by index.
#define DTE_LISTA_ACOTADA(Lista, Item, Max, AddName, GetName)                                                          \
    class Lista : public TBoundedList<Item, Max> {                                                                     \
    public:                                                                                                            \
        Item* AddName() { return Add(); }                                                                              \
        Item* GetName(int Index) { return Get(Index); }                                                                \
        const Item* GetName(int Index) const { return Get(Index); }                                                    \
    };
