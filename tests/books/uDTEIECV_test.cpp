// The books in memory: creation defaults, owned lists in insertion order, first-match look-ups.

#include "books/uDTEIECV.h"
#include "books/uDTELibroGuiaDespacho.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

template <class L> std::vector<const void*> Elementos(const L& Lista)
{
    std::vector<const void*> result;
    for (const auto* p : Lista)
        result.push_back(p);
    return result;
}

}  // namespace

TEST(TDTEIECV, ValoresAlCrear)
{
    const TDTEIEV_Detalle venta;
    EXPECT_EQ(venta.IVANoRetenido, -1);
    EXPECT_EQ(venta.NroDoc, 0);
    EXPECT_EQ(venta.MntTotal, 0);
    EXPECT_EQ(venta.IndServicio, 0);
    EXPECT_EQ(venta.TotTicketBoleta, 0);
    EXPECT_FALSE(venta.EstaAnulado);
    const TDTEIEC_Detalle compra;
    EXPECT_EQ(compra.IVANoRetenido, -1);
    EXPECT_EQ(compra.TpoImp, 1);
    EXPECT_EQ(compra.MntActivoFijo, 0);
    EXPECT_EQ(TDTEIEC_ResumenSegmento().TpoImp, 1);
    EXPECT_EQ(TDTEIEC_ResumenPeriodo().TpoImp, 1);
    EXPECT_EQ(TDTEIEV_ResumenSegmento().TotEmitidos, 0);

    const TDTEIELibroVentas ventas;
    ASSERT_NE(ventas.Caratula(), nullptr);
    EXPECT_EQ(ventas.GetUltimoDetalle(), nullptr);
    EXPECT_EQ(ventas.TmstFirma(), 0);
    EXPECT_NE(TDTEIELibroCompras().Caratula(), nullptr);

    // The report's only cover is a report cover.
    const TDTEIEReporteConsumoFolios reporte;
    const TDTEIELibroVentas& comoVentas = reporte;
    EXPECT_NE(dynamic_cast<TDTEReporteConsumoFolios_Caratula*>(comoVentas.Caratula()), nullptr);
    EXPECT_EQ(static_cast<TDTELibroVenta_Caratula*>(reporte.Caratula()), comoVentas.Caratula());

    const TDTELibroGuiaDespacho guias;
    EXPECT_NE(guias.Caratula(), nullptr);
    EXPECT_NE(guias.ResumenSegmento(), nullptr);
    EXPECT_NE(guias.ResumenPeriodo(), guias.ResumenSegmento());
}

TEST(TDTEIECV, ListasEnOrdenYBusquedasDelPrimero)
{
    TDTEIELibroVentas libro;
    TDTEIEV_ResumenSegmento* s33 = libro.AddResumenSegmento();
    s33->TpoDoc = 33;
    auto propio = std::make_unique<TDTEIEV_ResumenSegmento>();
    propio->TpoDoc = 39;
    TDTEIEV_ResumenSegmento* primero39 = propio.get();
    EXPECT_EQ(libro.AddResumenSegmento(std::move(propio)), 1);
    libro.AddResumenSegmento()->TpoDoc = 39;
    EXPECT_EQ(libro.GetResumenSegmentoByTpoDoc(39), primero39);
    EXPECT_EQ(libro.GetResumenSegmentoByTpoDoc(33), s33);
    EXPECT_EQ(libro.GetResumenSegmentoByTpoDoc(61), nullptr);
    EXPECT_EQ(libro.GetResumenPeriodoByTpoDoc(33), nullptr);

    EXPECT_EQ(libro.RemoveResumenSegmento(primero39), 1);
    EXPECT_EQ(libro.RemoveResumenSegmento(s33), 0);
    EXPECT_EQ(libro.ResumenSegmento().Count(), 1);
    TDTEIEV_ResumenSegmento ajeno;
    EXPECT_EQ(libro.RemoveResumenSegmento(&ajeno), -1);

    // Detail lines: insertion order, the last one, and a fresh start after discarding them all.
    TDTEIEV_Detalle* a = libro.AddDetalle();
    TDTEIEV_Detalle* b = libro.AddDetalle();
    EXPECT_EQ(Elementos(libro.Detalle()), (std::vector<const void*>{a, b}));
    EXPECT_EQ(libro.GetUltimoDetalle(), b);
    a->AddTotOtrosImp()->CodImp = 27;
    a->AddTotLiquidaciones()->RUTEmisor = QStringLiteral("1-9");
    libro.RemoveAllDetalle();
    EXPECT_EQ(libro.Detalle().Count(), 0);
    EXPECT_EQ(libro.GetUltimoDetalle(), nullptr);
    TDTEIEV_Detalle* c = libro.AddDetalle();
    EXPECT_EQ(libro.GetUltimoDetalle(), c);
}

TEST(TDTEIECV, BusquedasDeLosTotales)
{
    TDTEIEC_ResumenPeriodo p;
    TDTEIECVRPC_TotOtrosImp* i1 = p.AddTotOtrosImp();
    i1->CodImp = 28;
    TDTEIECVRPC_TotOtrosImp* i2 = p.AddTotOtrosImp();
    i2->CodImp = 28;
    EXPECT_EQ(p.GetTotOtrosImpByCodImp(28), i1);
    EXPECT_EQ(p.GetTotOtrosImpByCodImp(27), nullptr);
    // The base class iterates the same items.
    const TDTEIECV_ResumenPeriodo& base = p;
    EXPECT_EQ(base.TotOtrosImp().Count(), 2);
    TDTEIEC_TotIVANoRec* n = p.AddTotIVANoRec();
    n->CodIVANoRec = civnr3;
    EXPECT_EQ(p.GetTotIVANoRecByCodIVANoRec(civnr3), n);
    EXPECT_EQ(p.GetTotIVANoRecByCodIVANoRec(civnr1), nullptr);

    TDTEIEC_ResumenSegmento s;
    s.AddTotIVANoRec()->CodIVANoRec = civnr1;
    TDTEIEC_TotIVANoRec* s4 = s.AddTotIVANoRec();
    s4->CodIVANoRec = civnr4;
    EXPECT_EQ(s.GetTotIVANoRecByCodIVANoRec(civnr4), s4);
    s.AddTotOtrosImp()->CodImp = 271;
    EXPECT_EQ(s.GetTotOtrosImpByCodImp(271)->CodImp, 271);

    TDTEIEC_Detalle d;
    TDTEIEC_IVANoRec* d9 = d.AddTotIVANoRec();
    EXPECT_EQ(d9->CodIVANoRec, civnr9);
    EXPECT_EQ(d.GetIVANoRecByCodIVA(civnr9), d9);
    EXPECT_EQ(d.RemoveTotIVANoRec(d9), 0);
    EXPECT_EQ(d.GetIVANoRecByCodIVA(civnr9), nullptr);

    TDTEIEGD_Resumen g;
    g.AddTotTraslado()->TpoTraslado = 1;
    TDTEIEGD_TotTraslado* t5 = g.AddTotTraslado();
    t5->TpoTraslado = 5;
    g.AddTotTraslado()->TpoTraslado = 5;
    EXPECT_EQ(g.GetTotTrasladoByTpoTraslado(5), t5);
    EXPECT_EQ(g.GetTotTrasladoByTpoTraslado(2), nullptr);
}
