#pragma once
// The header of a state answer of the authority (SII:RESPUESTA / SII:RESP_HDR).

#include <QString>

class TDTEConsultaEstado {
public:
    QString Estado;
    QString Glosa;
    QString Err_Code;
    QString Glosa_Err;
    QString Num_Atencion;
};
