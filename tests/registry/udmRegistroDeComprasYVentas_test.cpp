#include "registry/udmRegistroDeComprasYVentas.h"

#include <gtest/gtest.h>

TEST(PeriodoRegistro, Vacio) {}
