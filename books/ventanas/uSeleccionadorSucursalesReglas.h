#pragma once
// The rules of the branch picker without a display: the branch rows read from a dataset, the preselection applied
// to them, the chosen numbers taken from them, and the taxpayers the chosen branches of a head office make (one
// generation per RUT, its branch numbers in the picker's order).

#include "books/udmReporteConsumoFoliosCentralizado.h"

#include <QString>
#include <QStringList>

#include <vector>

class TDataSet;

// One row of the picker: the branch's number, name, RUT and whether it is ticked.
struct TFilaSucursal {
    QString Numero;
    QString Descripcion;
    QString Rut;
    bool Seleccionado = false;
};

// The statement the picker lists a caller's query dataset with (the highest number first).
QString SentenciaSucursalesSeleccionador();

// The branch numbers of a comma-separated text, trimmed, empty pieces left out.
QStringList SepararSucursales(const QString& Texto);

// The rows of a dataset with NRO_SUCURSAL, DESC_SUCURSAL and CUIT, in its order, all unticked; the dataset's
// cursor ends on its first row.
std::vector<TFilaSucursal> FilasSucursales(TDataSet& Datos);

// With an empty preselection every row is ticked; otherwise exactly the rows whose number is preselected (a number
// that is not listed is ignored).
void AplicarSeleccionSucursales(std::vector<TFilaSucursal>& Filas, const QStringList& Preseleccion);

// The trimmed numbers of the ticked rows, in row order.
QStringList SucursalesMarcadas(const std::vector<TFilaSucursal>& Filas);

// OK with no branch ticked.
inline QString MensajeSinSucursalSeleccionada() { return QStringLiteral("Debe seleccionar al menos 1 sucursal"); }

// The ticked rows grouped by RUT (the head office's taxpayer list): a new RUT gets an item with the row's number,
// a known one gets ", " and the number appended.
TLista_Ruts AgruparPorRut(const std::vector<TFilaSucursal>& Filas);
