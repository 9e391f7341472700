#pragma once
// The owned lists of the books in memory: items in insertion order, each owned by the list. Add with an item hands
// it over and answers its index; Add without one creates an empty item, appends it and answers it; Remove takes an
// item out, frees it and answers the index it had (-1 when it is not in the list). Iteration gives the items.

#include <algorithm>
#include <memory>
#include <vector>

template <class T> class TListaLibro {
public:
    TListaLibro() = default;
    TListaLibro(const TListaLibro&) = delete;
    TListaLibro& operator=(const TListaLibro&) = delete;

    T* Add()
    {
        FItems.push_back(std::make_unique<T>());
        return FItems.back().get();
    }
    // -1 for no item.
    int Add(std::unique_ptr<T> Item)
    {
        if (!Item)
            return -1;
        FItems.push_back(std::move(Item));
        return Count() - 1;
    }
    int Remove(const T* Item)
    {
        const auto it =
            std::find_if(FItems.begin(), FItems.end(), [Item](const std::unique_ptr<T>& p) { return p.get() == Item; });
        if (it == FItems.end())
            return -1;
        const int index = static_cast<int>(it - FItems.begin());
        FItems.erase(it);
        return index;
    }
    void Clear() { FItems.clear(); }
    int Count() const { return static_cast<int>(FItems.size()); }
    // nullptr when Index is not below the count.
    T* Items(int Index) const
    {
        return (Index >= 0 && Index < Count()) ? FItems[static_cast<size_t>(Index)].get() : nullptr;
    }
    // The first item for which Pred answers true, or nullptr.
    template <class P> T* Primero(P Pred) const
    {
        for (const auto& p : FItems)
            if (Pred(*p))
                return p.get();
        return nullptr;
    }

    // Iteration yields T*.
    class Iterador {
    public:
        using Base = typename std::vector<std::unique_ptr<T>>::const_iterator;
        explicit Iterador(Base it) : FIt(it) {}
        T* operator*() const { return FIt->get(); }
        Iterador& operator++()
        {
            ++FIt;
            return *this;
        }
        bool operator!=(const Iterador& o) const { return FIt != o.FIt; }
        bool operator==(const Iterador& o) const { return FIt == o.FIt; }

    private:
        Base FIt;
    };
    Iterador begin() const { return Iterador(FItems.cbegin()); }
    Iterador end() const { return Iterador(FItems.cend()); }

private:
    std::vector<std::unique_ptr<T>> FItems;
};
