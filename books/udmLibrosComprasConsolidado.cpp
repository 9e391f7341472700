#include "books/udmLibrosComprasConsolidado.h"

#include "foundation/Qx.Classes.NumeroComprobanteHelper.h"

bool FolioCompraValido(const QString& NroComprobante)
{
    const QString folio = TNroComprobanteHelper::NroCompComprasCL(NroComprobante).trimmed();
    for (const QChar c : folio)
        if (c < u'0' || c > u'9')
            return false;
    return true;
}
