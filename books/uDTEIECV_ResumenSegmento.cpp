#include "books/uDTEIECV_ResumenSegmento.h"

TDTEIECV_ResumenSegmento::~TDTEIECV_ResumenSegmento() = default;

TDTEIECV_TotOtrosImp* TDTEIECV_ResumenSegmento::GetTotOtrosImpByCodImp(qint32 CodImp) const
{
    return FTotOtrosImp.Primero([CodImp](const TDTEIECV_TotOtrosImp& i) { return i.CodImp == CodImp; });
}

TDTEIEC_TotIVANoRec* TDTEIEC_ResumenSegmento::GetTotIVANoRecByCodIVANoRec(TCodIVANoRec CodIVANoRec) const
{
    return FTotIVANoRec.Primero([CodIVANoRec](const TDTEIEC_TotIVANoRec& i) { return i.CodIVANoRec == CodIVANoRec; });
}
