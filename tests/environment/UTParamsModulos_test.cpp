// The bar-code, stock, treasury and accounting parameter readers on the demo company.

#include "environment/EntornoPrueba.h"
#include "environment/UTParamsModulos.h"
#include "platform/rtl/DateTime.h"

using namespace entorno;

namespace {

class ModulosTest : public EntornoTest {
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
    const QString Nombre = QStringLiteral("dbLector");
};

}  // namespace

TEST_F(ModulosTest, CodigoDeBarras)
{
    TParamsCodigoBarras b(Nombre);
    EXPECT_EQ(b.GetBanderaImporte(), QStringLiteral("21"));
    EXPECT_EQ(b.GetMascaraBarras(), QStringLiteral("BBAAAAAIIIIID"));
    EXPECT_EQ(b.GetLongitudBarras(), 13);
    EXPECT_EQ(b.GetUnidadImporte(), 1.0);
    EXPECT_TRUE(b.GetEnterPorLectora());
    EXPECT_FALSE(b.GetAdmitePrecioCero());
    EXPECT_EQ(b.GetDesdeArt(), 3);
    EXPECT_EQ(b.GetHastaImportePeso(), 12);
    Ejecutar(QStringLiteral("UPDATE GVA40 SET MODALIDAD_SIN_PRECIO = 's'"));
    EXPECT_TRUE(TParamsCodigoBarras(Nombre).GetAdmitePrecioCero());  // upper-cased
}

TEST_F(ModulosTest, StockFondosYContabilidad)
{
    TParamsStock stock(Nombre);
    EXPECT_EQ(stock.GetTomaDeInventario(), QStringLiteral("P"));
    Ejecutar(QStringLiteral("UPDATE STA16 SET TIPO_INV = 'C'"));
    stock.Refrescar();
    EXPECT_EQ(stock.GetTomaDeInventario(), QStringLiteral("C"));

    TParamsFondos fondos(Nombre);
    EXPECT_EQ(fondos.GetFechaCierreComp(), EncodeDate(2023, 12, 31));
    EXPECT_EQ(fondos.GetIDGVA81ClasHPag(), 0);  // NULL
    EXPECT_FALSE(fondos.GetUsaClasificacion());
    Ejecutar(QStringLiteral("UPDATE SBA31 SET USA_CLASIF = 's'"));
    fondos.Refrescar();
    EXPECT_FALSE(fondos.GetUsaClasificacion());  // exact
    Ejecutar(QStringLiteral("UPDATE SBA31 SET USA_CLASIF = 'S'"));
    fondos.Refrescar();
    EXPECT_TRUE(fondos.GetUsaClasificacion());

    TParamsContabilidad contabilidad(Nombre);
    EXPECT_TRUE(contabilidad.HayRegistros());
    EXPECT_TRUE(contabilidad.UsaContabilidadKolvy());
    Ejecutar(QStringLiteral("DELETE FROM ACT_CNA38"));
    contabilidad.Refrescar();
    EXPECT_FALSE(contabilidad.HayRegistros());
    EXPECT_FALSE(contabilidad.UsaContabilidadKolvy());
}
