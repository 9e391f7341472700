#pragma once
// The authority's codes of additional taxes and retentions (ImptoReten/TipoImp of a DTE, type ImpAdicDTEType of its
// schema) by how they weigh on a document's total: an additional or specific tax, or VAT collected in advance, is
// paid by the buyer on top of the total; VAT the buyer retains (in full, in part, or one of the partial forms 301 to
// 481) is not paid to the issuer and comes off it. The writer's recalculation and the reception's amount check both
// read this one table.

#include <QDate>
#include <QList>
#include <QString>

#include <optional>
#include <vector>

struct TImpuestoAdicionalyRetencion;
class TImpuestosAdicionalesYRetenciones;

enum class TPesoImpuesto {
    Suma,      // added to the total
    Resta,     // retained: taken off the total
    Incierto,  // a code outside the table, or not a number
};

// The weight of a TipoImp text (blanks trimmed).
TPesoImpuesto PesoImpuestoDTE(const QString& TipoImp);

// The document types the authority's table of codes ties a code to (its description names the document the code
// belongs on): VAT retained in full (15) or in part (16) is the purchase invoice's ("Factura Compra del
// Contribuyente": the paper one, 45, and the electronic one, 46), issued by the buyer who retains it. Empty for a
// code the table ties to no type, which any document may carry.
QList<int> TiposDTEDelImpuesto(const QString& TipoImp);

// The VAT rate the law sets for a document issued on `Fecha`, in percent: 19 from 2003-10-01, 18 before. A date
// that is not valid takes today's rate.
double TasaIvaLegal(const QDate& Fecha);

// The rate the law sets for a code on `Fecha`, in percent, where it is one fixed rate: the VAT on a trading margin
// (14) and the VAT retained in full (15) at the VAT rate; the VAT collected in advance on meat (17, 18: 5) and
// flour (19: 12); the additional taxes of article 37 (23, 44: 15; fireworks, 45: 50); and, from 2014-10-01, those
// of article 42 (spirits, 24: 31.5; wine, 25, and beer, 26: 20.5; soft drinks, 27: 10; sugared ones, 271: 18).
// Nothing for a code whose rate varies (a specific tax, a partial retention, the retentions by product) or that
// has none in the table.
std::optional<double> TasaLegalImpuestoDTE(const QString& TipoImp, const QDate& Fecha);

// True for the code of VAT on a trading margin (14): its base is the document's MntMargenCom.
bool EsIvaMargenDTE(const QString& TipoImp);

// True when two TipoImp texts name the same code: blanks trimmed, and as numbers when both are (027 is 27).
bool MismoCodigoImpuesto(const QString& A, const QString& B);

// Adds a tax row to a document's additional taxes and retentions the way the format declares them, one entry per
// code: a row of a code already there adds its amount to that entry (its rate kept when the row's is the same, none,
// 0, when it differs: one rate would misstate the other rows), any other takes a new entry. False, and nothing
// added, when the list is full.
bool SumarImpuestoPorCodigo(TImpuestosAdicionalesYRetenciones& Lista, const QString& TipoImp, double TasaImp,
                            double MontoImp);

// The entries of a list with one entry per code, in the order each code first comes, each the sum of the code's
// entries (their rate when they share it, else 0), as SumarImpuestoPorCodigo makes them.
std::vector<TImpuestoAdicionalyRetencion> ImpuestosPorCodigo(const TImpuestosAdicionalesYRetenciones& Lista);
