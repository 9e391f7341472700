#pragma once
// The lists of the document model: each holds at most a fixed number of items, as the DTE format admits.
// Adding to a full list answers nullptr and changes nothing; reading an index that is not below the count answers
// nullptr. Items keep their address for the life of the list (a caller may hold an item while adding others).
//
// Most lists of a document stay empty (a detail line has six sub-lists, a document nine lists), and a batch holds
// thousands of documents at once: an empty list takes no memory beyond its own few bytes, and each item is one
// block of its own size.

#include <cstddef>
#include <iterator>
#include <memory>
#include <type_traits>
#include <vector>

template <class T, int Max> class TBoundedList {
    using Bloques = std::vector<std::unique_ptr<T>>;

    // Walks the items themselves (not the blocks that hold them), in order.
    template <class Item, class Base> class Iterador {
    public:
        using iterator_category = std::random_access_iterator_tag;
        using value_type = std::remove_const_t<Item>;
        using difference_type = std::ptrdiff_t;
        using pointer = Item*;
        using reference = Item&;

        Iterador() = default;
        explicit Iterador(Base b) : FBase(b) {}

        reference operator*() const { return **FBase; }
        pointer operator->() const { return FBase->get(); }
        reference operator[](difference_type n) const { return *FBase[n]; }
        Iterador& operator++()
        {
            ++FBase;
            return *this;
        }
        Iterador operator++(int) { return Iterador(FBase++); }
        Iterador& operator--()
        {
            --FBase;
            return *this;
        }
        Iterador operator--(int) { return Iterador(FBase--); }
        Iterador& operator+=(difference_type n)
        {
            FBase += n;
            return *this;
        }
        Iterador& operator-=(difference_type n)
        {
            FBase -= n;
            return *this;
        }
        friend Iterador operator+(Iterador i, difference_type n) { return i += n; }
        friend Iterador operator+(difference_type n, Iterador i) { return i += n; }
        friend Iterador operator-(Iterador i, difference_type n) { return i -= n; }
        friend difference_type operator-(const Iterador& a, const Iterador& b) { return a.FBase - b.FBase; }
        friend bool operator==(const Iterador& a, const Iterador& b) { return a.FBase == b.FBase; }
        friend bool operator!=(const Iterador& a, const Iterador& b) { return a.FBase != b.FBase; }
        friend bool operator<(const Iterador& a, const Iterador& b) { return a.FBase < b.FBase; }
        friend bool operator>(const Iterador& a, const Iterador& b) { return a.FBase > b.FBase; }
        friend bool operator<=(const Iterador& a, const Iterador& b) { return a.FBase <= b.FBase; }
        friend bool operator>=(const Iterador& a, const Iterador& b) { return a.FBase >= b.FBase; }

    private:
        Base FBase{};
    };

public:
    static constexpr int Maximo = Max;
    using iterator = Iterador<T, typename Bloques::iterator>;
    using const_iterator = Iterador<const T, typename Bloques::const_iterator>;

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
        auto item = std::make_unique<T>();
        T* r = item.get();
        FItems.push_back(std::move(item));
        return r;
    }

    T* Get(int Index) { return (Index >= 0 && Index < Count()) ? FItems[size_t(Index)].get() : nullptr; }
    const T* Get(int Index) const { return (Index >= 0 && Index < Count()) ? FItems[size_t(Index)].get() : nullptr; }

    void Clear() { Bloques().swap(FItems); }

    iterator begin() { return iterator(FItems.begin()); }
    iterator end() { return iterator(FItems.end()); }
    const_iterator begin() const { return const_iterator(FItems.cbegin()); }
    const_iterator end() const { return const_iterator(FItems.cend()); }

private:
    Bloques FItems;  // each item in a block of its own: adding never moves the existing items
};

// A named list of the model: `AddName` appends, `GetName` reads by index.
#define DTE_LISTA_ACOTADA(Lista, Item, Max, AddName, GetName)                                                          \
    class Lista : public TBoundedList<Item, Max> {                                                                     \
    public:                                                                                                            \
        Item* AddName() { return Add(); }                                                                              \
        Item* GetName(int Index) { return Get(Index); }                                                                \
        const Item* GetName(int Index) const { return Get(Index); }                                                    \
    };
