// The document-type table and the stored state letters: every decision the send road takes by type or state.
#include "dte/model/uTiposDTE.h"

#include <gtest/gtest.h>

TEST(TiposDTE, CadaTipoDecideSuCaminoYSusCorrecciones)
{
    struct Caso {
        int codigo;
        bool boleta, exento, venta;
        TCorreccionImportes correccion;
        bool cuotas, totalesFactura, totalesNota, porLote;
    };
    using C = TCorreccionImportes;
    // The flags do not follow from one another, so each row spells them all out: 39 and 41 are
    // both boletas, yet 39 expects GravadoEIVA and 41 Completa, and 33 and 34 alone expect
    // EstadoPorLote false.
    const Caso casos[] = {
        {33, false, false, true, C::Completa, true, true, false, false},
        {34, false, true, true, C::Completa, false, true, false, false},
        {39, true, false, true, C::GravadoEIVA, false, true, false, true},
        {41, true, true, true, C::Completa, false, true, false, true},
        {46, false, false, false, C::Ninguna, false, false, false, true},
        {52, false, false, false, C::Completa, false, true, false, true},
        {56, false, false, true, C::Completa, false, false, true, true},
        {61, false, false, true, C::Completa, false, false, true, true},
    };
    // Equal sizes make a type added to the table fail here until it gets a row above; the loop
    // alone would not notice it.
    ASSERT_EQ(TiposDTE().size(), std::size(casos));
    for (const Caso& c : casos) {
        // All rows share the same checks, so the code is attached to a failure to tell which row
        // broke.
        SCOPED_TRACE(c.codigo);
        const TTipoDTEInfo* t = TipoDTEInfo(c.codigo);
        // Must stop the test on null, because the checks below dereference t.
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(EsBoletaDTE(c.codigo), c.boleta);
        EXPECT_EQ(EsExentoDTE(c.codigo), c.exento);
        EXPECT_EQ(EsVentaDTE(c.codigo), c.venta);
        EXPECT_EQ(t->Correccion, c.correccion);
        EXPECT_EQ(t->CorrigeCuotas, c.cuotas);
        EXPECT_EQ(t->TotalesFactura, c.totalesFactura);
        EXPECT_EQ(t->TotalesNota, c.totalesNota);
        EXPECT_EQ(t->EstadoPorLote, c.porLote);
    }
    EXPECT_EQ(TipoDTEInfo(30), nullptr);
    EXPECT_FALSE(EsBoletaDTE(0));
    // Blanks around the number are tolerated, and text that is no number gives 0, a code that
    // EsBoletaDTE answers with false.
    EXPECT_EQ(CodigoTipoDTE(QStringLiteral(" 39 ")), 39);
    EXPECT_EQ(CodigoTipoDTE(QStringLiteral("X")), 0);
    EXPECT_EQ(RaizEnvio(true), u"EnvioBOLETA");
    EXPECT_EQ(EsquemaEnvio(false), u"EnvioDTE_v10.xsd");
    // The trailing blank must not keep the key from matching.
    EXPECT_EQ(OrigenComprobanteSuite(QStringLiteral("REM ")), TOrigenDTE::Despachos);
    EXPECT_EQ(OrigenComprobanteSuite(QStringLiteral("FAC")), TOrigenDTE::Ventas);
}

TEST(TiposDTE, LasLetrasGuardadasVanYVuelvenSinCambio)
{
    for (const char* letra : {"P", "S", "A", "O", "R", "G", "D"}) {
        const QString l = QString::fromLatin1(letra);
        const TEstadoDE e = EstadoDEDesdeTexto(l);
        // Checked apart from the round trip, so that a known letter cannot land in the catch-all
        // state.
        EXPECT_NE(e, TEstadoDE::Otro) << letra;
        EXPECT_EQ(TextoEstadoDE(e), l);
    }
    EXPECT_EQ(EstadoDEDesdeTexto(QString()), TEstadoDE::Vacio);
    EXPECT_EQ(EstadoDEDesdeTexto(QStringLiteral("X")), TEstadoDE::Otro);
    // The whole text has to match: "SS" starts with the valid "S" and is still Otro.
    EXPECT_EQ(EstadoDEDesdeTexto(QStringLiteral("SS")), TEstadoDE::Otro);
    EXPECT_TRUE(EsAceptadoDE(TEstadoDE::AceptadoConReparos));
    EXPECT_FALSE(EsAceptadoDE(TEstadoDE::Enviado));
    for (const char* letra : {"E", "L", "A", "O", "R"})
        EXPECT_EQ(TextoEstadoCli(EstadoCliDesdeTexto(QString::fromLatin1(letra))), QString::fromLatin1(letra));
    // Empty text means Pendiente here, while EstadoDEDesdeTexto gives it a state of its own,
    // Vacio.
    EXPECT_EQ(EstadoCliDesdeTexto(QString()), TEstadoCli::Pendiente);
}
