#include "books/uDTEIECV_Detalle.h"

TDTEIECV_Detalle::~TDTEIECV_Detalle() = default;

TDTEIEC_IVANoRec* TDTEIEC_Detalle::GetIVANoRecByCodIVA(TCodIVANoRec CodIVANoRec) const
{
    return FIVANoRec.Primero([CodIVANoRec](const TDTEIEC_IVANoRec& i) { return i.CodIVANoRec == CodIVANoRec; });
}
