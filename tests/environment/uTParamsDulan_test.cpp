// The restaurant parameters: every plain getter finds its column, and the computed ones read their columns as the
// module stores them.

#include "environment/EntornoPrueba.h"
#include "environment/uTParamsDulan.h"
#include "platform/rtl/DateTime.h"

using namespace entorno;

namespace {

class DulanTest : public EntornoTest {
protected:
    void SetUp() override
    {
        EntornoTest::SetUp();
        if (HasFatalFailure())
            return;
        Alias = ConexionConAlias(QStringLiteral("dbLector"), Odbc());
        Dulan = std::make_unique<TParamsDulan>(QStringLiteral("dbLector"));
    }
    void TearDown() override
    {
        Dulan.reset();
        Alias.reset();
        EntornoTest::TearDown();
    }
    // Sets columns of the row (an SQL assignment list) and reads the row again.
    void Fila(const QString& asignaciones)
    {
        Ejecutar(QStringLiteral("UPDATE TRA16 SET ") + asignaciones);
        Dulan->Refrescar();
    }

    std::unique_ptr<TCB4DataBaseJW> Alias;
    std::unique_ptr<TParamsDulan> Dulan;
};

}  // namespace

TEST_F(DulanTest, CadaLecturaSimpleEncuentraSuColumna)
{
    const TParamsDulan& d = *Dulan;
    std::vector<std::pair<QString, std::function<void()>>> lecturas;
#define OVLN_LEER(Nombre, Columna)                                                                                     \
    lecturas.emplace_back(QStringLiteral(#Nombre " (" Columna ")"), [&d] { (void)d.Nombre(); });
    OVLN_TRA16_TEXTO(OVLN_LEER)
    OVLN_TRA16_MAYUS(OVLN_LEER)
    OVLN_TRA16_ENTERO(OVLN_LEER)
    OVLN_TRA16_FLOTANTE(OVLN_LEER)
    OVLN_TRA16_BOOLEANO(OVLN_LEER)
    OVLN_TRA16_IGUAL_S(OVLN_LEER)
    OVLN_TRA16_PRIMER(OVLN_LEER)
#undef OVLN_LEER
    for (const auto& [nombre, leer] : lecturas)
        EXPECT_NO_THROW(leer()) << nombre.toStdString();
    EXPECT_EQ(lecturas.size(), 131u);

    // A few of the demo row's values, one per kind.
    EXPECT_EQ(d.GetMonedaCorriente(), QStringLiteral("1"));
    EXPECT_EQ(d.GetDestino(), QStringLiteral("C"));  // stored "c"
    EXPECT_EQ(d.GetAnchoImagen(), 160);
    EXPECT_TRUE(d.OrganizaSalon());
    EXPECT_FALSE(d.GetAsignaPosicion());
    EXPECT_EQ(d.GetModoPublicidad(), QChar(u'N'));
    EXPECT_EQ(d.GetCondVenta(), 1);
    EXPECT_EQ(d.GetColorFondo(), 16777215u);
    EXPECT_EQ(d.T_Delivery(), QString());
}

TEST_F(DulanTest, LecturasCalculadas)
{
    struct Caso {
        const char* fila;
        std::function<void(const TParamsDulan&)> comprobar;
    } casos[] = {
        {"MARGEN = '0930'", [](const TParamsDulan& d) { EXPECT_EQ(d.GetMargenReserva(), EncodeTime(9, 30, 0, 0)); }},
        {"MARGEN = '930'", [](const TParamsDulan& d) { EXPECT_EQ(d.GetMargenReserva(), 0.0); }},
        {"MARGEN = NULL", [](const TParamsDulan& d) { EXPECT_EQ(d.GetMargenReserva(), 0.0); }},
        {"MARGEN = '09x0'", [](const TParamsDulan& d) { EXPECT_THROW(d.GetMargenReserva(), EConvertError); }},
        {"AGR_FMENU = ' f '", [](const TParamsDulan& d) { EXPECT_EQ(d.GetAgr_Fmenu(), tpSoloFactura); }},
        {"AGR_FMENU = 'C'", [](const TParamsDulan& d) { EXPECT_EQ(d.GetAgr_Fmenu(), tpSoloComanda); }},
        {"AGR_FMENU = 's'", [](const TParamsDulan& d) { EXPECT_EQ(d.GetAgr_Fmenu(), tpComandaFactura); }},
        {"AGR_FMENU = 'X'", [](const TParamsDulan& d) { EXPECT_EQ(d.GetAgr_Fmenu(), tpNinguna); }},
        {"FILLER = 'S'",
         [](const TParamsDulan& d) {
             EXPECT_TRUE(d.GetUsaMapaGoogle());
             EXPECT_FALSE(d.GetBusquedaEstrictaCliente());
             EXPECT_FALSE(d.GetCtaCteComandasCerradas());
         }},
        {"FILLER = '  S'",
         [](const TParamsDulan& d) {
             EXPECT_FALSE(d.GetUsaMapaGoogle());
             EXPECT_FALSE(d.GetBusquedaEstrictaCliente());
             EXPECT_TRUE(d.GetCtaCteComandasCerradas());
         }},
        {"FILLER = '   '", [](const TParamsDulan& d) { EXPECT_FALSE(d.GetUsaMapaGoogle()); }},
        {"ENVIO_AUT = 'L'",
         [](const TParamsDulan& d) {
             EXPECT_TRUE(d.GetEnviarAntesModificarEstado(true, false));
             EXPECT_FALSE(d.GetEnviarAntesModificarEstado(false, true));
         }},
        {"ENVIO_AUT = 'E'",
         [](const TParamsDulan& d) {
             EXPECT_TRUE(d.GetEnviarAntesModificarEstado(false, true));
             EXPECT_FALSE(d.GetEnviarAntesModificarEstado(true, false));
         }},
        {"ENVIO_AUT = 'A'",
         [](const TParamsDulan& d) {
             EXPECT_TRUE(d.GetEnviarAntesModificarEstado(false, false));
             EXPECT_TRUE(d.GetEnviarAntesModificarEstado(true, true));
         }},
        {"ENVIO_AUT = NULL", [](const TParamsDulan& d) { EXPECT_FALSE(d.GetEnviarAntesModificarEstado(true, true)); }},
        {"INI_SEMANA = 'd'", [](const TParamsDulan& d) { EXPECT_EQ(d.GetIniSemana(), 1); }},
        {"INI_SEMANA = 'L'", [](const TParamsDulan& d) { EXPECT_EQ(d.GetIniSemana(), 2); }},
        {"CAJA_MODI = ' '", [](const TParamsDulan& d) { EXPECT_EQ(d.GetCajaModi(), 0); }},
        {"CAJA_MODI = ' 15'", [](const TParamsDulan& d) { EXPECT_EQ(d.GetCajaModi(), 15); }},
        {"CAJA_MODI = 'x'", [](const TParamsDulan& d) { EXPECT_THROW(d.GetCajaModi(), EConvertError); }},
        {"UTILIZA_PROMOCIONES = 'S', SCRIPT_PROMOCIONES = ''",
         [](const TParamsDulan& d) {
             EXPECT_TRUE(d.GetUtilizaPromociones());
             EXPECT_FALSE(d.GetUsaDescuentosMediosPago());
         }},
        {"UTILIZA_PROMOCIONES = 's', SCRIPT_PROMOCIONES = 'x'",
         [](const TParamsDulan& d) { EXPECT_FALSE(d.GetUtilizaPromociones()); }},
        {"UTILIZA_PROMOCIONES = 'S', SCRIPT_PROMOCIONES = 'descuento'",
         [](const TParamsDulan& d) { EXPECT_TRUE(d.GetUsaDescuentosMediosPago()); }},
        {"OBSERV_AUT = 'A', SECTOR_EXC = 'S', CONTR_CERO = 's'",
         [](const TParamsDulan& d) {
             EXPECT_TRUE(d.GetObservacionAutomatica());
             EXPECT_TRUE(d.GetSectorExclusivo());
             EXPECT_FALSE(d.GetControlaPrecioCero());
         }},
        {"COND_VENTA = NULL", [](const TParamsDulan& d) { EXPECT_EQ(d.GetCondVenta(), 0); }},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.fila);
        Fila(QString::fromLatin1(c.fila));
        c.comprobar(*Dulan);
    }
}

TEST_F(DulanTest, LaSiglaDeLaMonedaSeGuardaSoloCuandoHayRespuesta)
{
    int consultas = 0;
    Alias->SetStatementObserver([&consultas](const QString& s) {
        if (s.contains(QStringLiteral("sigla_mon")))
            ++consultas;
    });
    Ejecutar(QStringLiteral("UPDATE TRA16 SET MONEDA_CTE = '9'"));  // no such currency
    EXPECT_EQ(Dulan->GetSiglaMonedaCorriente(), QString());
    EXPECT_EQ(Dulan->GetSiglaMonedaCorriente(), QString());
    EXPECT_EQ(consultas, 2);

    Ejecutar(QStringLiteral("UPDATE TRA16 SET MONEDA_CTE = '1'"));
    EXPECT_EQ(Dulan->GetSiglaMonedaCorriente(), QStringLiteral("$"));
    Ejecutar(QStringLiteral("UPDATE TRA16 SET MONEDA_CTE = '2'"));
    EXPECT_EQ(Dulan->GetSiglaMonedaCorriente(), QStringLiteral("$"));
    EXPECT_EQ(consultas, 3);
}
