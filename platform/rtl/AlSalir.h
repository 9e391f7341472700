#pragma once
// A cleanup that runs when the scope ends, whatever the path (a normal end, a return or an exception).

#include <utility>

template <class F> class AlSalir {
public:
    explicit AlSalir(F f) : FAccion(std::move(f)) {}
    ~AlSalir() { FAccion(); }
    AlSalir(const AlSalir&) = delete;
    AlSalir& operator=(const AlSalir&) = delete;

private:
    F FAccion;
};
