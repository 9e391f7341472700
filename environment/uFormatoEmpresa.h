#pragma once
// The company's numeric formats: TFormatos with the decimal counts read from the company's table JWANUM.

#include "foundation/uFormato.h"

#include <QString>

class TFormatosEmpresa : public TFormatos {
public:
    // Reads the first row of JWANUM under the connection alias NombreConexion (CANTIDADES, IMPORTES, UNIDADES,
    // CONTABLES, PRECIOS, COTIZACION, each kept in one byte) and builds every mask and maximum from the counts.
    // An open failure propagates.
    TFormatosEmpresa(const QString& NombreConexion, TLegislacion Legislacion);
    // The same, then the restaurant module's own price decimals replace the company's.
    TFormatosEmpresa(const QString& NombreConexion, TLegislacion Legislacion, quint8 DecimalesPrecioDulan);
};
