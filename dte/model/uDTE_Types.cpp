#include "dte/model/uDTE_Types.h"

TDTEIECV_TotOtrosImp::~TDTEIECV_TotOtrosImp() = default;

TDTEIEV_TotLiquidaciones::~TDTEIEV_TotLiquidaciones() = default;
