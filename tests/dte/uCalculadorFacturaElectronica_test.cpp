/*
 * Checks how TCalculadorFacturaElectronica turns the raw prices, quantities and discounts of a
 * TDocumento into rounded line amounts and totals. One test runs a table of whole documents,
 * another sixty lines with awkward decimals, and the last one the sign that a tax code takes in
 * the total. Each fills a fresh document first and then calls RecalcularImportes, which rewrites
 * lines and totals in place, so the results are read back from the same object that held the
 * input.
 */
#include "dte/model/uCalculadorFacturaElectronica.h"

#include "dte/model/uDocumentos.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

// The price goes in without VAT and the discount as a percentage. The last two fields default to
// no exemption mark, so a case names them only for a line that is exempt by one of them.
struct Linea {
    double prc, qty, descPct, porcIva;
    bool esExento = false;
    qint16 indExe = 0;
};

// A discount ("D") or surcharge ("R") on the whole document, as a percentage ("%") or a fixed
// amount ("$"). With indExe 1 it falls on the exempt amount: 100 off an exempt 500 leaves 400,
// while the net stays at 1000.
struct Global {
    const char* tipoMov;
    const char* tpoValor;
    double valor;
    qint16 indExe = 0;
};

// Price and quantity appear here as well because the calculation rewrites them: in a type 39
// document 1000 becomes 1190, with VAT inside, and a quantity of 1.1234567 becomes 1.123457.
struct LineaEsperada {
    double prc, qty, descMonto, monto;
};

// The expected lines are matched with the input lines by position, so both lists need the same
// length and order.
struct Caso {
    const char* nombre;
    qint16 tipo;
    double tasaIva;
    std::vector<Linea> lineas;
    std::vector<Global> globales;
    std::vector<double> impuestos;
    std::vector<LineaEsperada> esperadas;
    double neto, exento, iva, total;
};

}  // namespace

// Types 39 and 41 start from what the lines add up to and work back: a total of 134 at 19 % gives
// 134 / 1.19 = 112.6, so net 113, and the VAT is the remaining 21. Type 33 goes the other way,
// with the VAT calculated on the net and added to it.
TEST(CalculadorFacturaElectronica, LinesAreRoundedAndTotalsRebuiltFromThem)
{
    // The global surcharge works on what the discount left: 1000 less 10 % is 900, plus 5 % is
    // 945, and its VAT of 179.55 rounds to 180. A line discount is rounded to whole pesos: 10 % of
    // 333.3333 x 3 is 100, which leaves 900. Prices keep four decimals in type 33 but two in type
    // 41, where 1000.126 becomes 1000.13. A VAT rate of 0 in the header wins over the 19 of the
    // line.
    const Caso casos[] = {
        {"boleta 1000 x 2 al 19 %", 39, 19, {{1000, 2, 0, 19}}, {}, {}, {{1190, 2, 0, 2380}}, 2000, 0, 380, 2380},
        {"boleta con 10 % de descuento",
         39,
         19,
         {{1000, 2, 10, 19}},
         {},
         {},
         {{1190, 2, 238, 2142}},
         1800,
         0,
         342,
         2142},
        {"boleta exenta 41", 41, 19, {{1000.126, 2, 0, 19}}, {}, {}, {{1000.13, 2, 0, 2000}}, 0, 2000, 0, 2000},
        {"boleta con línea sin IVA",
         39,
         19,
         {{500, 1, 0, 0}, {1000, 1, 0, 19}},
         {},
         {},
         {{500, 1, 0, 500}, {1190, 1, 0, 1190}},
         1000,
         500,
         190,
         1690},
        {"cantidad de boleta a 6 decimales",
         39,
         19,
         {{100, 1.1234567, 0, 19}},
         {},
         {},
         {{119, 1.123457, 0, 134}},
         113,
         0,
         21,
         134},
        // Each line's net amount rounded on its own (4185 + 4202) and the VAT on their sum (1594) would make a total
        // of 9981, a peso above what the customer pays.
        {"boleta cuyo neto por línea no suma el total",
         39,
         19,
         {{2092.437, 2, 0, 19}, {4201.6807, 1, 0, 19}},
         {},
         {},
         {{2490, 2, 0, 4980}, {5000, 1, 0, 5000}},
         8387,
         0,
         1593,
         9980},
        {"factura 1000.123456 x 2",
         33,
         19,
         {{1000.123456, 2, 0, 19}},
         {},
         {},
         {{1000.1235, 2, 0, 2000}},
         2000,
         0,
         380,
         2380},
        {"factura con descuento de línea",
         33,
         19,
         {{333.33333, 3, 10, 19}},
         {},
         {},
         {{333.3333, 3, 100, 900}},
         900,
         0,
         171,
         1071},
        {"descuento 10 % y recargo 5 % globales",
         33,
         19,
         {{600, 1, 0, 19}, {400, 1, 0, 19}},
         {{"D", "%", 10}, {"R", "%", 5}},
         {},
         {{600, 1, 0, 600}, {400, 1, 0, 400}},
         945,
         0,
         180,
         1125},
        {"descuento global exento",
         33,
         19,
         {{500, 1, 0, 0, true}, {1000, 1, 0, 19}},
         {{"D", "$", 100, 1}},
         {},
         {{500, 1, 0, 500}, {1000, 1, 0, 1000}},
         1000,
         400,
         190,
         1590},
        {"línea exenta por IndExe", 34, 19, {{250, 2, 0, 19, false, 1}}, {}, {}, {{250, 2, 0, 500}}, 0, 500, 0, 500},
        {"tasa de IVA 0", 33, 0, {{1000, 1, 0, 19}}, {}, {55}, {{1000, 1, 0, 1000}}, 1000, 0, 0, 1055},
        {"impuestos adicionales sumados, no recalculados",
         33,
         19,
         {{1000, 1, 0, 19}},
         {},
         {123.4, 10},
         {{1000, 1, 0, 1000}},
         1000,
         0,
         190,
         1323},
        {"tipo de valor desconocido no cambia nada",
         33,
         19,
         {{1000, 1, 0, 19}},
         {{"D", "X", 50}},
         {},
         {{1000, 1, 0, 1000}},
         1000,
         0,
         190,
         1190},
    };

    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        TDocumento doc;
        doc.cabecera.idDoc.tipoDTE = c.tipo;
        TTotales& t = doc.cabecera.totales;
        t.tasaIva = c.tasaIva;
        t.mntNeto = t.mntExe = t.iva = t.mntTotal = -1;  // stale values from the adapter
        for (const Linea& l : c.lineas) {
            TDetalle* d = doc.detalles.AddDetalle();
            d->prcItem = l.prc;
            d->qtyItem = l.qty;
            d->descuentoPct = l.descPct;
            d->PorcIVA = l.porcIva;
            d->esExento = l.esExento;
            d->indExe = l.indExe;
        }
        for (const Global& g : c.globales) {
            TDescuentoRecargo* r = doc.descuentosRecargos.AddDescuentoRecargo();
            r->tipoMov = QString::fromLatin1(g.tipoMov);
            r->tpoValor = QString::fromLatin1(g.tpoValor);
            r->valorDr = g.valor;
            r->IndExeDr = g.indExe;
        }
        // Only the amount is set, so these entries share the default code, and the total adds
        // them.
        for (double m : c.impuestos)
            t.impuestosAdicionalesYRetenciones.AddImpuestoAdicionalyRetencion()->montoImp = m;

        TCalculadorFacturaElectronica().RecalcularImportes(doc);

        // A different count must stop the test here, because the loop uses the document's count to
        // index esperadas.
        ASSERT_EQ(doc.detalles.Count(), int(c.esperadas.size()));
        for (int i = 0; i < doc.detalles.Count(); ++i) {
            const TDetalle& d = *doc.detalles.GetDetalle(i);
            const LineaEsperada& e = c.esperadas[i];
            EXPECT_DOUBLE_EQ(d.prcItem, e.prc) << "línea " << i;
            EXPECT_DOUBLE_EQ(d.qtyItem, e.qty) << "línea " << i;
            EXPECT_DOUBLE_EQ(d.descuentoMonto, e.descMonto) << "línea " << i;
            EXPECT_DOUBLE_EQ(d.montoItem, e.monto) << "línea " << i;
        }
        // t refers to the totals inside doc, so it shows the recalculated values; a field left
        // untouched would still hold -1.
        EXPECT_DOUBLE_EQ(t.mntNeto, c.neto);
        EXPECT_DOUBLE_EQ(t.mntExe, c.exento);
        EXPECT_DOUBLE_EQ(t.iva, c.iva);
        EXPECT_DOUBLE_EQ(t.mntTotal, c.total);

        // The total is always the sum of its parts (the taxes of this table are all of one code, none: one entry,
        // in whole pesos).
        double impuestos = 0;
        for (double m : c.impuestos)
            impuestos += m;
        // Rounding comes after the sum: 123.4 + 10 = 133.4 counts as 133, which gives that case
        // its 1323.
        impuestos = std::round(impuestos);
        EXPECT_DOUBLE_EQ(t.mntTotal, t.mntNeto + t.mntExe + t.iva + impuestos);
        // A receipt's total is what the customer pays: the sum of its lines.
        if ((c.tipo == 39 || c.tipo == 41) && c.globales.empty()) {
            // Cases with global movements stay out of this check, since those change the total and
            // leave the line amounts as they were.
            double lineas = 0;
            for (const TDetalle& d : doc.detalles)
                lineas += d.montoItem;
            EXPECT_DOUBLE_EQ(t.mntTotal, lineas + impuestos);
        }
    }
}

TEST(CalculadorFacturaElectronica, InvoiceLinesAddUpToTheNetTotal)
{
    // Many awkward prices: whatever the rounding, the net total is the sum of the rounded line amounts.
    TDocumento doc;
    doc.cabecera.idDoc.tipoDTE = 33;
    doc.cabecera.totales.tasaIva = 19;
    double suma = 0;
    for (int i = 0; i < 60; ++i) {
        TDetalle* d = doc.detalles.AddDetalle();
        // Over the sixty lines the price runs from 10.005 to about 206.67, the quantity from
        // 1.00005 to 30.50005 and the discount from 0 to 15.03 %.
        d->prcItem = 10.005 + i * 3.33335;
        d->qtyItem = 1.00005 + i * 0.5;
        d->descuentoPct = (i % 7) * 2.505;
    }
    TCalculadorFacturaElectronica().RecalcularImportes(doc);
    for (const TDetalle& d : doc.detalles) {
        // The cast drops any decimals, so the two sides are equal only when the amount is already
        // in whole pesos.
        EXPECT_EQ(d.montoItem, double(qint64(d.montoItem))) << "importe de línea con decimales";
        suma += d.montoItem;
    }
    EXPECT_DOUBLE_EQ(doc.cabecera.totales.mntNeto, suma);
    // No exempt amount enters here: PorcIVA keeps its default in these lines, and an invoice must
    // still count them all in the net.
    EXPECT_DOUBLE_EQ(doc.cabecera.totales.mntTotal, doc.cabecera.totales.mntNeto + doc.cabecera.totales.iva);
}

// The total adds an additional tax and takes off the VAT the buyer retains, by the tax's code; the net, exempt and
// VAT amounts never change with them.
TEST(CalculadorFacturaElectronica, RetainedVatComesOffTheTotal)
{
    // The amount is written as a positive number even for a retention; the code alone decides
    // whether it is added or taken off.
    struct Impuesto {
        const char* tipo;
        double monto;
    };
    // The total follows from 119000: with code 27 for 10000 and code 15 for 19000 it is 119000 +
    // 10000 - 19000 = 110000.
    struct CasoImpuestos {
        const char* nombre;
        qint16 tipoDte;
        std::vector<Impuesto> impuestos;
        double total;
    };
    // One taxed line of 100000 at 19 %: net 100000, VAT 19000.
    const CasoImpuestos casos[] = {
        {"sin impuestos", 33, {}, 119000},
        {"bebidas analcohólicas (27)", 33, {{"27", 10000}}, 129000},
        {"licores (24) y faenamiento de carne (17)", 33, {{"24", 31500}, {"17", 5000}}, 155500},
        {"IVA retenido total (15)", 46, {{"15", 19000}}, 100000},
        {"IVA retenido parcial (16)", 33, {{"16", 10000}}, 109000},
        {"IVA retenido ganado (32)", 33, {{"32", 8000}}, 111000},
        {"forma parcial de una retención (321)", 33, {{"321", 4000}}, 115000},
        {"código con blancos", 46, {{" 15 ", 19000}}, 100000},
        {"impuesto adicional y retención", 33, {{"27", 10000}, {"15", 19000}}, 110000},
        {"código de peso desconocido: se suma", 33, {{"54", 500}}, 119500},
        {"código que no es número: se suma", 33, {{"", 500}}, 119500},
    };
    for (const CasoImpuestos& c : casos) {
        SCOPED_TRACE(c.nombre);
        TDocumento doc;
        doc.cabecera.idDoc.tipoDTE = c.tipoDte;
        TTotales& t = doc.cabecera.totales;
        t.tasaIva = 19;
        TDetalle* d = doc.detalles.AddDetalle();
        d->prcItem = 100000;
        d->qtyItem = 1;
        d->PorcIVA = 19;
        for (const Impuesto& i : c.impuestos) {
            TImpuestoAdicionalyRetencion* imp = t.impuestosAdicionalesYRetenciones.AddImpuestoAdicionalyRetencion();
            // The code goes in exactly as the case has it, blanks included, so " 15 " shows that
            // the calculator ignores them when it looks up the sign.
            imp->tipoImp = QString::fromLatin1(i.tipo);
            imp->montoImp = i.monto;
        }

        TCalculadorFacturaElectronica().RecalcularImportes(doc);

        EXPECT_DOUBLE_EQ(t.mntNeto, 100000);
        EXPECT_DOUBLE_EQ(t.iva, 19000);
        EXPECT_DOUBLE_EQ(t.mntTotal, c.total);
        // Entries must not be merged, dropped or reordered, and the loop below relies on equal
        // counts to compare them by index. Their amounts also stay positive after being subtracted
        // from the total.
        ASSERT_EQ(t.impuestosAdicionalesYRetenciones.Count(), int(c.impuestos.size()));
        for (int i = 0; i < t.impuestosAdicionalesYRetenciones.Count(); ++i)
            EXPECT_DOUBLE_EQ(t.impuestosAdicionalesYRetenciones.GetImpuestoAdicionalyRetencion(i)->montoImp,
                             c.impuestos[i].monto);
    }
}
