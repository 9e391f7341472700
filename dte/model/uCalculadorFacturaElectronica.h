#pragma once
// Rounds every line of a document the way the tax authority validates it and recomputes the totals from the
// rounded lines, so that the written DTE adds up. Receipts (39, 41) carry prices that include VAT: their total is
// the sum of their lines, what the customer pays, and the net and VAT are the taxed lines' share of it; every other
// type uses net prices.

#include <optional>

class TDocumento;
struct TDescuentoRecargo;

// What a global discount or surcharge adds to the amount it applies to (negative for a discount): a percentage of
// that amount or a fixed value; nothing for a kind of value it does not know.
std::optional<double> CambioDescuentoRecargo(const TDescuentoRecargo& G, double Base);

class TCalculadorFacturaElectronica {
public:
    // Rewrites qtyItem, prcItem, descuentoPct, descuentoMonto and montoItem of every line, and mntNeto, mntExe, iva
    // and mntTotal of the totals. Reads tipoDTE, each line's PorcIVA, esExento and indExe, the global discounts and
    // surcharges, tasaIva and the montoImp of the additional taxes and retentions, never recomputed: the total adds
    // an additional tax's and takes off VAT retained by the buyer (by tipoImp, uImpuestosDTE.h), each code's entries
    // summed and rounded to the peso, as the writer declares it.
    void RecalcularImportes(TDocumento& ADocumento) const;
};
