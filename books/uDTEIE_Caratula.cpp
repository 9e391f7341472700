/*
 * Gives the covers' base class its virtual destructor, so a derived cover can be deleted through
 * it.
 */
#include "books/uDTEIE_Caratula.h"

TDTEIE_Caratula::~TDTEIE_Caratula() = default;
