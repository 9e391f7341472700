/*
 * Loads a company's decimal places from JWANUM into the TFormatos base, closing the table once
 * they are copied.
 */
#include "environment/uFormatoEmpresa.h"

#include "environment/uParamsLectura.h"

TFormatosEmpresa::TFormatosEmpresa(const QString& NombreConexion, TLegislacion Legislacion) : TFormatos(Legislacion)
{
    std::unique_ptr<TCB4TableJW> tabla = params::AbrirTabla(QStringLiteral("JWANUM"), NombreConexion);
    const auto decimales = [&tabla](const char* columna) {
        return quint8(params::Entero(*tabla, QString::fromLatin1(columna)));
    };
    // The arguments are matched by position, so their order must follow AsignarDecimales.
    AsignarDecimales(decimales("CANTIDADES"), decimales("IMPORTES"), decimales("UNIDADES"), decimales("CONTABLES"),
                     decimales("PRECIOS"), decimales("COTIZACION"));
    tabla->Close();
}

TFormatosEmpresa::TFormatosEmpresa(const QString& NombreConexion, TLegislacion Legislacion, quint8 DecimalesPrecioDulan)
    : TFormatosEmpresa(NombreConexion, Legislacion)
{
    // Runs after the delegated constructor, so this value wins: PRECIOS = 2 with an argument of 4
    // ends as 4.
    AsignarDecimalesPrecio(DecimalesPrecioDulan);
}
