/*
 * Holds the fixed table of grid actions and decides from a snapshot of the grid's state whether
 * deleting or inserting is allowed. Nothing here touches a widget or a dataset.
 */
#include "controls/core/uGridContainerQxReglas.h"

const std::array<TAccionGrilla, 6>& AccionesGrilla()
{
    // The order must match TIndiceAccion, whose values index this table.
    static const std::array<TAccionGrilla, 6> acciones = {{
        {"ieGridNavDel", "&Eliminar", "Eliminar fila actual (Ctrl+Del)"},
        {"ieGridNavAdd", "&Insertar", "Insertar nueva fila (Ctrl+Ins)"},
        {"ieGridNavLast", "&Último", "Ir a la última fila"},
        {"ieGridNavNext", "&Siguiente", "Ir a la siguiente fila"},
        {"ieGridNavPrev", "&Anterior", "Ir a la fila anterior"},
        {"ieGridNavFirst", "&Primero", "Ir a la primera fila"},
    }};
    return acciones;
}

bool PuedeEliminarFila(const TEstadoGrilla& e)
{
    // Deleting needs a current row, hence RecNo > 0; inserting also works on an empty grid.
    return e.HayGrilla && e.Abierto && e.CanDelete && !e.ReadOnly && e.RecNo > 0 && e.CanModify;
}

bool PuedeInsertarFila(const TEstadoGrilla& e)
{
    return e.HayGrilla && e.Abierto && e.CanInsert && !e.ReadOnly && e.CanModify;
}

QString TextoSegundaGrilla(const QString& aClaseContenedor)
{
    return QStringLiteral("No puede haber más de una grilla en un ") + aClaseContenedor;
}
