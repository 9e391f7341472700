#pragma once
// Rows for the document adapters' tests, in memory tables with the columns the send data module's queries give,
// and a readable dump of a filled document for comparisons and golden files.

#include "dte/model/uDocumentos.h"
#include "platform/dataset/MemData.h"
#include "platform/rtl/Variant.h"

#include <QString>

#include <memory>
#include <utility>
#include <vector>

namespace filas {

// Column values by name (any case); the other columns take the table's defaults.
using Valores = std::vector<std::pair<QString, Variant>>;

// A memory table whose columns and default values are given once; rows are appended with some values changed.
class Tabla {
public:
    // Columns in order with their default value; the field type follows the value (text, integer, float, date:
    // a Variant made with FromDateTime). A Null default makes a text column.
    explicit Tabla(const QString& Nombre, const Valores& Columnas);
    Tabla& Fila(const Valores& Cambios = {});
    TMemData& ds() { return *FTabla; }
    operator TDataSet&() { return *FTabla; }

private:
    std::unique_ptr<TMemData> FTabla;
    Valores FDefectos;
};

// The company's parameter row (GVA16) as ADOQParametros gives it, with a row already in.
Tabla Parametros(const Valores& Cambios = {});
// Empty tables with the columns of the sales queries; Cabeceras, Detalles, Pagos and Impuestos default to the
// document FAC A0330100000001 (invoice 33, folio 1).
Tabla Cabeceras();
Tabla Detalles();
Tabla ArticulosCliente();
Tabla Pagos();
Tabla Impuestos();
Tabla Referencias();
Tabla ReferenciasBoleta();
// The dispatch adapter's rows: header of guide REM R0520100000007, its lines and related documents.
Tabla CabecerasDespacho();
Tabla DetallesDespacho();
Tabla ReferenciasDespacho();

// Every value of a document that differs from a new document's, one "path = value" line each, in the model's
// order; texts quoted, carriage returns written \r, dates yyyy-mm-dd hh:nn:ss.
QString VolcarDocumento(const TDocumento& D);

}  // namespace filas
