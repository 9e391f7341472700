#include "books/udmReporteConsumoFoliosCentralizado.h"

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
