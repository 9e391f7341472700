// The parameter readers that ask one statement per question: branch, transfers and the ledger's currencies.

#include "environment/EntornoPrueba.h"
#include "environment/UTParamsConsultas.h"

using namespace entorno;

namespace {

class ConsultasTest : public EntornoTest {
protected:
    void SetUp() override
    {
        EntornoTest::SetUp();
        if (HasFatalFailure())
            return;
        Alias = ConexionConAlias(QStringLiteral("dbLector"), Odbc());
    }
    void TearDown() override
    {
        Alias.reset();
        EntornoTest::TearDown();
    }
    std::unique_ptr<TCB4DataBaseJW> Alias;
};

}  // namespace

TEST_F(ConsultasTest, SucursalDeLaEmpresa)
{
    TParamsCentral central(Alias.get());
    EXPECT_EQ(central.GetNroSucursal(), 1);
    Ejecutar(QStringLiteral("UPDATE EMPRESA SET ID_SUCURSAL = 2"));
    EXPECT_EQ(central.GetNroSucursal(), 2);  // asked again each time
    Ejecutar(QStringLiteral("DELETE FROM EMPRESA"));
    EXPECT_EQ(central.GetNroSucursal(), 0);
}

TEST_F(ConsultasTest, TransferenciasEntreSucursales)
{
    EXPECT_EQ(TParamsTransferencia(Alias.get()).GetRelacionaNuevosRegistro(), QStringLiteral("S"));
    Ejecutar(QStringLiteral("DELETE FROM CTA_PARAMETRO_TRANSFERENCIA"));
    EXPECT_EQ(TParamsTransferencia(Alias.get()).GetRelacionaNuevosRegistro(), QString());

    TParamsTransferenciaMaestro maestro(Alias.get());
    EXPECT_TRUE(maestro.GetAdmSucursal(QStringLiteral("Artículos")));
    EXPECT_FALSE(maestro.GetAdmSucursal(QStringLiteral("Clientes")));
    EXPECT_FALSE(maestro.GetAdmSucursal(QStringLiteral("Proveedores")));
    // A quote in the name is part of the literal.
    Ejecutar(QStringLiteral("INSERT INTO CTA_PARAMETRO_TRANSFERENCIA_MAESTRO (MAESTRO, ADM_SUCURSAL) "
                            "VALUES ('Depósitos O''Higgins', 1)"));
    EXPECT_TRUE(maestro.GetAdmSucursal(QStringLiteral("Depósitos O'Higgins")));
    EXPECT_FALSE(maestro.GetAdmSucursal(QStringLiteral("x' OR '1'='1")));
}

TEST_F(ConsultasTest, MonedasDelMayor)
{
    TParamsGBL gbl(QStringLiteral("dbLector"));
    TMonedaGBL corriente(QStringLiteral("dbLector"));
    EXPECT_EQ(gbl.GetMonedaExtranjera().ToInt(), 2);
    EXPECT_EQ(corriente.GetMonedaCorriente().ToInt(), 1);
    Ejecutar(QStringLiteral("UPDATE MONEDA SET TIPO_MONEDA = 'Extranjera' WHERE TIPO_MONEDA <> 'Extranjera contable'"));
    Ejecutar(QStringLiteral("UPDATE PARAMETRO_GBL SET ID_MONEDA_ALTERNATIVA_HABITUAL = 3"));
    EXPECT_TRUE(corriente.GetMonedaCorriente().IsNull());
    EXPECT_TRUE(gbl.GetMonedaExtranjera().IsNull());
}
