#pragma once
// The reconciliation of the tax authority's registry with the company's books. Sales mode tells which documents
// exist on one side only; purchase mode also compares the dates, amounts, purchase type and state of every pair.
//
// A result row stays a difference once one of its lines was: a document listed twice (in two purchase files, or
// twice in one file) whose later line agrees is still shown under "only differences" and counted.

#include "registry/Qx.DTE.Classes.ComprobanteChileList.h"
#include "registry/Qx.DTE.Classes.ComprobanteChileResultadoComparacionList.h"

#include <memory>

// Types whose reception, state and e-mail arrival are checked in purchase mode (33, 34, 46, 56, 61).
bool TipoConRecepcionSII(int ATipo);
// A difference line: opening text, the authority's value, " vs Vandrel: ", the books' value, ")".
QString LineaDiferencia(const QString& AApertura, const QString& ASII, const QString& AKolvy);
// An amount as the difference lines write it: 15 significant digits at most, "." as decimal separator.
QString TextoImporte(long double AImporte);

class TComparadorComprobantesChile {
public:
    TComparadorComprobantesChile();
    ~TComparadorComprobantesChile();
    TComparadorComprobantesChile(const TComparadorComprobantesChile&) = delete;
    TComparadorComprobantesChile& operator=(const TComparadorComprobantesChile&) = delete;

    TComprobanteChileList& ListaComprobantesSII() { return *FListaComprobantesSII; }
    TComprobanteChileList& ListaComprobantesKolvy() { return *FListaComprobantesKolvy; }
    bool EsCompras() const { return FEsCompras; }
    void SetEsCompras(bool v) { FEsCompras = v; }

    // Compares the two lists in the current mode. The list belongs to the comparer and stays valid until the next
    // call or the comparer's end.
    TComprobanteChileResultadoComparacionList& GetListaResultados();

private:
    TComprobanteChileItem* BuscarEnListaKolvy(const TComprobanteChileItem& ASII) const;
    bool ExisteEnListaSII(const TComprobanteChileItem& AKolvy) const;
    void AgregarResultado(const TComprobanteChileItem* pSII, const TComprobanteChileItem* pKolvy, bool pDif,
                          const QString& pTexto);
    void CompararComprobantes(const TComprobanteChileItem& pSII, const TComprobanteChileItem& pKolvy);

    std::unique_ptr<TComprobanteChileList> FListaComprobantesSII;
    std::unique_ptr<TComprobanteChileList> FListaComprobantesKolvy;
    std::unique_ptr<TComprobanteChileResultadoComparacionList> FComprobanteChileResultadoComparacionList;
    bool FEsCompras = false;
};
