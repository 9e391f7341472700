#pragma once
// The items of the tax books' lists: other taxes of a line and their totals, non-recoverable VAT of the purchase
// book, settlement totals of the sales book and the dispatch-guide book's totals by transfer kind. Plain value
// holders with public fields; the list that holds an item owns it. Amounts are pesos.

#include "dte/model/uDTE_EnumTypes.h"

#include <QString>
#include <QtGlobal>

// One other tax of a detail line.
class TDTEIECV_OtrosImp {
public:
    qint32 CodImp = 0;   // the authority's code of the tax
    double TasaImp = 0;  // rate in percent
    double MntImp = 0;
};

// The total of one other tax in a summary.
class TDTEIECV_TotOtrosImp {
public:
    virtual ~TDTEIECV_TotOtrosImp();
    qint32 CodImp = 0;
    double TotMntImp = 0;
};

// The total of one other tax in a purchase period summary, with its credit.
class TDTEIECVRPC_TotOtrosImp : public TDTEIECV_TotOtrosImp {
public:
    double FctImpAdic = 0;
    double TotCredImp = 0;
};

// The non-recoverable VAT of a purchase line under one code.
class TDTEIEC_IVANoRec {
public:
    TCodIVANoRec CodIVANoRec = civnr9;  // a new item has the catch-all code
    double MntIVANoRec = 0;
};

// The non-recoverable VAT of a purchase summary under one code.
class TDTEIEC_TotIVANoRec {
public:
    TCodIVANoRec CodIVANoRec = civnr9;
    double TotOpIVANoRec = 0;  // documents
    double TotMntIVANoRec = 0;
};

// Settlement totals of a sales summary.
class TDTEIEV_TotLiquidaciones {
public:
    virtual ~TDTEIEV_TotLiquidaciones();
    double TotValComNeto = 0;
    double TotValComExe = 0;
    double TotValComIVA = 0;
};

// Settlement totals of a sales line, with the issuer of the settlement.
class TDTEIEVD_TotLiquidaciones : public TDTEIEV_TotLiquidaciones {
public:
    QString RUTEmisor;
};

// The dispatch guides of one transfer kind.
class TDTEIEGD_TotTraslado {
public:
    qint32 TpoTraslado = 0;
    double CantGuia = 0;
    double MntGuia = 0;
};
