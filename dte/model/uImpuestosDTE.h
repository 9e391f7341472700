#pragma once
// The authority's codes of additional taxes and retentions (ImptoReten/TipoImp of a DTE, type ImpAdicDTEType of its
// schema) by how they weigh on a document's total: an additional or specific tax, or VAT collected in advance, is
// paid by the buyer on top of the total; VAT the buyer retains (in full, in part, or one of the partial forms 301 to
// 481) is not paid to the issuer and comes off it. The writer's recalculation and the reception's amount check both
// read this one table.

#include <QString>

enum class TPesoImpuesto {
    Suma,      // added to the total
    Resta,     // retained: taken off the total
    Incierto,  // a code outside the table, or not a number
};

// The weight of a TipoImp text (blanks trimmed).
TPesoImpuesto PesoImpuestoDTE(const QString& TipoImp);
