#pragma once
// Reader of the state answers of the authority (the SII:RESPUESTA document of the upload-state and document-state
// services, and its imitation built by the receipt client).

#include "dte/authority/uDTEConsultaEstado.h"

#include "platform/rtl/Exceptions.h"

#include <QString>

#include <memory>

// An answer that cannot be read as a state answer.
OVLN_DECLARE_EXCEPTION(EConsultaEstadoSII, Exception)

class TDTEConsultaEstado_XMLReader {
public:
    TDTEConsultaEstado_XMLReader() = delete;

    // The first element whose qualified name is exactly "SII:RESP_HDR" gives, from its children by exact name:
    // ESTADO, GLOSA_ESTADO or GLOSA, ERR_CODE, GLOSA_ERR, NUM_ATENCION (a later child overwrites an earlier one).
    // Raises (xml::EXmlError or EConsultaEstadoSII) when the text is not well-formed or has no such element.
    static std::unique_ptr<TDTEConsultaEstado> ReadXMLFromString(const QString& xmlConsultaEstado);
};
