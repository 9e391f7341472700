#pragma once
// The executer of one card of the query-report program: it names the query, its key captions and values, and
// starts the program.

#include "registry/uVorpExecuterObjects.h"

class IVorpExecuter {
public:
    virtual ~IVorpExecuter() = default;
    virtual void VorpQueryExecute(TVorpWinExe& VorpExecute, const TVorpFicha& Datos) = 0;
};
