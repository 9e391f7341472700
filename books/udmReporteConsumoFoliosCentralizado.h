#pragma once
// The head office's folio-consumption reports: the taxpayers (RUTs) of the company's branches, each with its
// branches and the receipts resolution its reports carry on their cover.

#include "platform/rtl/DateTime.h"

#include <QString>

#include <vector>

namespace db {
class Connection;
}

// One taxpayer of the head office: its RUT, its branch numbers joined by ", ", and the date and number of the
// receipts resolution (the first branch's).
struct TRut_Item {
    QString Rut;
    QString Sucursales;
    TDateTime FechaIncBoleta = 0;
    qint32 NroResolucionBoleta = 0;
};

// The taxpayers of a head-office run, in the order they were added.
class TLista_Ruts {
public:
    // The first item of that RUT (compared as written, blanks around it aside), or nullptr.
    TRut_Item* BuscarPorRut(const QString& Rut);
    TRut_Item& AddItem(const TRut_Item& Item);
    // The item at Indice, or nullptr past the end.
    TRut_Item* GetItem(int Indice);
    int Count() const { return static_cast<int>(FItems.size()); }

    // Adds a branch: a new RUT becomes an item with the branch's receipts resolution; a known one gets the branch
    // number appended and keeps its first branch's resolution.
    void AgregarSucursal(const QString& Rut, int NroSucursal, TDateTime FechaIncBoleta, qint32 NroResolucionBoleta);

private:
    std::vector<TRut_Item> FItems;
};

// The head office's taxpayers from SUCURSAL: one item per RUT (blank and "-" are no RUT), in branch-number order,
// with its branches and the receipts resolution of its first branch; a date or number the branch lacks is the
// company's (GVA16).
TLista_Ruts ListaDeRutsYSucursales(db::Connection& Conexion);
