/*
 * Shortens the repeat interval in steps until it is 80 or less.
 */
#include "controls/core/uGridScrollWrapperReglas.h"

int SiguienteIntervaloRepeticion(int aIntervalo) { return aIntervalo > 80 ? aIntervalo - 60 : aIntervalo; }
