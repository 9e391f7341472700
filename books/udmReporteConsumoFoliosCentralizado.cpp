#include "books/udmReporteConsumoFoliosCentralizado.h"

#include "platform/db/Connection.h"
#include "platform/db/Recordset.h"

TRut_Item* TLista_Ruts::BuscarPorRut(const QString& Rut)
{
    const QString buscado = Rut.trimmed();
    for (TRut_Item& i : FItems)
        if (i.Rut.trimmed() == buscado)
            return &i;
    return nullptr;
}

TRut_Item& TLista_Ruts::AddItem(const TRut_Item& Item)
{
    FItems.push_back(Item);
    return FItems.back();
}

TRut_Item* TLista_Ruts::GetItem(int Indice)
{
    return Indice >= 0 && Indice < Count() ? &FItems[static_cast<size_t>(Indice)] : nullptr;
}

void TLista_Ruts::AgregarSucursal(const QString& Rut, int NroSucursal, TDateTime FechaIncBoleta,
                                  qint32 NroResolucionBoleta)
{
    if (TRut_Item* i = BuscarPorRut(Rut)) {
        i->Sucursales += QStringLiteral(", ") + QString::number(NroSucursal);
        return;
    }
    AddItem({Rut.trimmed(), QString::number(NroSucursal), FechaIncBoleta, NroResolucionBoleta});
}

TLista_Ruts ListaDeRutsYSucursales(db::Connection& Conexion)
{
    TDateTime fechaEmpresa = 0;
    qint32 resolucionEmpresa = 0;
    {
        auto rs = Conexion.OpenRecordset(QStringLiteral("SELECT FECHA_INC_BOLETA, RESOLUCION_SII_BOLETA FROM GVA16"));
        if (!rs->Eof()) {
            fechaEmpresa = rs->Fields(0).Value().IsClear() ? 0 : rs->Fields(0).Value().ToDateTime();
            resolucionEmpresa = rs->Fields(1).Value().IsClear() ? 0 : rs->Fields(1).Value().ToInt();
        }
    }
    TLista_Ruts lista;
    auto rs = Conexion.OpenRecordset(
        QStringLiteral("SELECT NRO_SUCURSAL, CUIT AS RUT, FECHA_INC_BOLETA, RESOLUCION_SII_BOLETA FROM SUCURSAL "
                       "WHERE LTRIM(RTRIM(COALESCE(CUIT, ''))) NOT IN ('', '-') ORDER BY NRO_SUCURSAL"));
    for (; !rs->Eof(); rs->MoveNext()) {
        const Variant fecha = rs->Fields(2).Value();
        const Variant resolucion = rs->Fields(3).Value();
        const TDateTime f = fecha.IsClear() ? 0 : fecha.ToDateTime();
        const qint32 n = resolucion.IsClear() ? 0 : resolucion.ToInt();
        lista.AgregarSucursal(rs->Fields(1).Value().ToString(), rs->Fields(0).Value().ToInt(), f > 0 ? f : fechaEmpresa,
                              n > 0 ? n : resolucionEmpresa);
    }
    return lista;
}
