#include "books/ventanas/uSeleccionadorSucursalesReglas.h"

#include "platform/dataset/DataSet.h"
#include "platform/dataset/Fields.h"

QString SentenciaSucursalesSeleccionador()
{
    return QStringLiteral(" SELECT CAST(NRO_SUCURSAL AS VARCHAR(4)) AS NRO_SUCURSAL, DESC_SUCURSAL, CUIT, "
                          "FECHA_INC_BOLETA FROM   SUCURSAL ORDER BY 1 DESC");
}

QStringList SepararSucursales(const QString& Texto)
{
    QStringList numeros;
    for (const QString& pieza : Texto.split(u',')) {
        const QString n = pieza.trimmed();
        if (!n.isEmpty())
            numeros << n;
    }
    return numeros;
}

std::vector<TFilaSucursal> FilasSucursales(TDataSet& Datos)
{
    std::vector<TFilaSucursal> filas;
    if (!Datos.Active())
        return filas;
    TField* numero = Datos.FieldByName(QStringLiteral("NRO_SUCURSAL"));
    TField* descripcion = Datos.FieldByName(QStringLiteral("DESC_SUCURSAL"));
    TField* rut = Datos.FieldByName(QStringLiteral("CUIT"));
    for (Datos.First(); !Datos.Eof(); Datos.Next())
        filas.push_back({numero->AsString(), descripcion->AsString(), rut->AsString(), false});
    Datos.First();
    return filas;
}

void AplicarSeleccionSucursales(std::vector<TFilaSucursal>& Filas, const QStringList& Preseleccion)
{
    for (TFilaSucursal& f : Filas)
        f.Seleccionado = Preseleccion.isEmpty();
    for (const QString& n : Preseleccion)
        for (TFilaSucursal& f : Filas)
            if (f.Numero.trimmed() == n.trimmed()) {
                f.Seleccionado = true;
                break;
            }
}

QStringList SucursalesMarcadas(const std::vector<TFilaSucursal>& Filas)
{
    QStringList numeros;
    for (const TFilaSucursal& f : Filas)
        if (f.Seleccionado)
            numeros << f.Numero.trimmed();
    return numeros;
}

TLista_Ruts AgruparPorRut(const std::vector<TFilaSucursal>& Filas)
{
    TLista_Ruts lista;
    for (const TFilaSucursal& f : Filas) {
        if (!f.Seleccionado)
            continue;
        if (TRut_Item* i = lista.BuscarPorRut(f.Rut))
            i->Sucursales += QStringLiteral(", ") + f.Numero.trimmed();
        else {
            TRut_Item nuevo;
            nuevo.Rut = f.Rut.trimmed();
            nuevo.Sucursales = f.Numero.trimmed();
            lista.AddItem(nuevo);
        }
    }
    return lista;
}
