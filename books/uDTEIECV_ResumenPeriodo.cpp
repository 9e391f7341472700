#include "books/uDTEIECV_ResumenPeriodo.h"

TDTEIECV_ResumenPeriodo::~TDTEIECV_ResumenPeriodo() = default;

TDTEIECV_TotOtrosImp* TDTEIEV_ResumenPeriodo::GetTotOtrosImpByCodImp(qint32 CodImp) const
{
    return FTotOtrosImp.Primero([CodImp](const TDTEIECV_TotOtrosImp& i) { return i.CodImp == CodImp; });
}

TDTEIECVRPC_TotOtrosImp* TDTEIEC_ResumenPeriodo::AddTotOtrosImp()
{
    auto item = std::make_unique<TDTEIECVRPC_TotOtrosImp>();
    TDTEIECVRPC_TotOtrosImp* result = item.get();
    FTotOtrosImp.Add(std::move(item));
    return result;
}

// Every item of a purchase summary went in through the operations above, so each is a TDTEIECVRPC_TotOtrosImp.
TDTEIECVRPC_TotOtrosImp* TDTEIEC_ResumenPeriodo::GetTotOtrosImpByCodImp(qint32 CodImp) const
{
    return static_cast<TDTEIECVRPC_TotOtrosImp*>(
        FTotOtrosImp.Primero([CodImp](const TDTEIECV_TotOtrosImp& i) { return i.CodImp == CodImp; }));
}

TDTEIEC_TotIVANoRec* TDTEIEC_ResumenPeriodo::GetTotIVANoRecByCodIVANoRec(TCodIVANoRec CodIVANoRec) const
{
    return FTotIVANoRec.Primero([CodIVANoRec](const TDTEIEC_TotIVANoRec& i) { return i.CodIVANoRec == CodIVANoRec; });
}
