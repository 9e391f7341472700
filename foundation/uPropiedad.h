#pragma once
// Plain read/write property of a class: Nombre() and SetNombre(v) over the private member FNombre.

#define OVLN_PROPIEDAD(Tipo, Nombre)                                                                                   \
public:                                                                                                                \
    const Tipo& Nombre() const { return F##Nombre; }                                                                   \
    void Set##Nombre(const Tipo& v) { F##Nombre = v; }                                                                 \
                                                                                                                       \
private:                                                                                                               \
    Tipo F##Nombre{};
