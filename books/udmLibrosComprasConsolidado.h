#pragma once
// The head office's consolidated purchase book: the rules it applies before a book is generated.

#include <QString>

// Whether a purchase document's folio can go to the authority: the ten characters from the fifth of its full number
// (TNroComprobanteHelper::NroCompComprasCL), trimmed, are digits only; an empty folio passes.
bool FolioCompraValido(const QString& NroComprobante);
