#pragma once
// How large an amount a DTE may carry. The authority's format gives every amount 18 digits (MontoType, MntImpType,
// ValorType); the model keeps amounts as doubles, which the writer writes whole up to 15 digits (past them, with 15
// significant digits). A document with an amount it cannot write as it is, is refused by name before it is stamped.

#include <QString>

struct TDocumento;

// The largest amount the format takes: 999.999.999.999.999.999.
inline constexpr qint64 MontoMaximoFormato = 999'999'999'999'999'999LL;

// Why amount `Valor` (rounded to pesos) of element `Elemento` ("MntTotal", "MontoItem de la línea 2") cannot go into
// a DTE; empty when it can.
QString MotivoMontoFueraDelFormato(double Valor, const QString& Elemento);

// The first amount of the document that cannot go into its DTE (its lines, then global discounts and surcharges in
// pesos, tax entries and totals), with its reason; empty when every amount can. It does not name the document: whoever reports
// it names the document once, before it.
QString MontoFueraDelFormato(const TDocumento& Doc);
