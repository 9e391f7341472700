#include "dte/model/uCalculadorFacturaElectronica.h"

#include "dte/model/uDocumentos.h"
#include "dte/model/uImpuestosDTE.h"
#include "dte/model/uTiposDTE.h"
#include "foundation/UEdicion.h"

namespace {

double R(int decimales, double x) { return TEdicion::Redondear(x, decimales); }

}  // namespace

std::optional<double> CambioDescuentoRecargo(const TDescuentoRecargo& G, double Base)
{
    double cambio = 0;
    if (G.tpoValor == u"%")
        cambio = Base * G.valorDr / 100;
    else if (G.tpoValor == u"$")
        cambio = G.valorDr;
    else
        return std::nullopt;
    return G.tipoMov == u"D" ? -cambio : cambio;
}

void TCalculadorFacturaElectronica::RecalcularImportes(TDocumento& ADocumento) const
{
    const int tipo = ADocumento.cabecera.idDoc.tipoDTE;
    const bool boleta = EsBoletaDTE(tipo);
    double E = 0;  // exempt
    double N = 0;  // net (taxed); on a receipt, the taxed lines' amounts with VAT

    for (TDetalle& l : ADocumento.detalles) {
        if (boleta) {
            // Receipts: the line shows the price including VAT, and the customer pays the sum of the lines. The net
            // and the VAT are the taxed lines' share of that sum (below): the sum of each line's net amount, rounded
            // line by line, plus the VAT on it may miss the lines' sum by a peso.
            const double v = l.PorcIVA;
            const double D = R(2, l.descuentoPct);
            const double Q = R(6, l.qtyItem);
            const double P = R(2, l.prcItem);
            const double PG = R(2, l.prcItem * v / 100 + l.prcItem);
            const bool exento = EsExentoDTE(tipo) || v == 0;
            const double precio = exento ? P : PG;
            const double Dm = R(0, precio * Q * D / 100);
            const double M = R(0, precio * Q - Dm);
            l.qtyItem = Q;
            l.descuentoPct = D;
            l.descuentoMonto = Dm;
            l.prcItem = precio;
            l.montoItem = M;
            if (exento)
                E += M;
            else
                N += M;
        } else {
            const double P = R(4, l.prcItem);
            const double Q = R(4, l.qtyItem);
            const double D = R(2, l.descuentoPct);
            const double Dm = P * Q * D / 100;
            const double M = R(0, P * Q - Dm);
            l.prcItem = P;
            l.qtyItem = Q;
            l.descuentoPct = D;
            l.descuentoMonto = R(0, Dm);
            l.montoItem = M;
            if (l.esExento || l.indExe == 1)
                E += M;
            else
                N += M;
        }
    }

    // Global discounts and surcharges, in order, each on the total as the lines before it left it.
    for (const TDescuentoRecargo& g : ADocumento.descuentosRecargos) {
        double& objetivo = g.IndExeDr == 1 ? E : N;
        objetivo += CambioDescuentoRecargo(g, objetivo).value_or(0);
    }

    TTotales& t = ADocumento.cabecera.totales;
    N = R(0, N);
    E = R(0, E);
    double IVA = 0;
    if (boleta) {
        // N holds what the customer pays for the taxed lines: its net part and the VAT in it.
        const double bruto = N;
        N = R(0, bruto / (1 + t.tasaIva / 100));
        IVA = bruto - N;
    } else {
        IVA = R(0, t.tasaIva / 100 * N);
    }
    // Additional taxes are paid on top of the total; VAT the buyer retains is not paid to the issuer and comes off
    // it. A code of unknown weight is added. Each code counts as the document declares it: the sum of its entries,
    // in whole pesos.
    double impuestos = 0;
    for (const TImpuestoAdicionalyRetencion& i : ImpuestosPorCodigo(t.impuestosAdicionalesYRetenciones)) {
        if (PesoImpuestoDTE(i.tipoImp) == TPesoImpuesto::Resta)
            impuestos -= R(0, i.montoImp);
        else
            impuestos += R(0, i.montoImp);
    }
    t.iva = IVA;
    t.mntNeto = N;
    t.mntExe = E;
    t.mntTotal = impuestos + E + N + IVA;
}
