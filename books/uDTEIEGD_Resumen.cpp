/*
 * Finds a transfer total by its kind; the summary keeps ownership of the result.
 */
#include "books/uDTEIEGD_Resumen.h"

TDTEIEGD_TotTraslado* TDTEIEGD_Resumen::GetTotTrasladoByTpoTraslado(qint32 TpoTraslado) const
{
    return FTotTraslado.Primero([TpoTraslado](const TDTEIEGD_TotTraslado& t) { return t.TpoTraslado == TpoTraslado; });
}
