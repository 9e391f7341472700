// The company's numeric formats read from JWANUM.

#include "environment/EntornoPrueba.h"
#include "environment/uFormatoEmpresa.h"

using namespace entorno;

TEST_F(EntornoTest, FormatosDeLaEmpresaDesdeJWANUM)
{
    auto alias = ConexionConAlias(QStringLiteral("dbLector"), Odbc());
    Ejecutar(QStringLiteral("UPDATE JWANUM SET CANTIDADES = 3, IMPORTES = 2, UNIDADES = 4, CONTABLES = 1, "
                            "PRECIOS = 0, COTIZACION = 4"));
    const TFormatosEmpresa f(QStringLiteral("dbLector"), lArg);
    EXPECT_EQ(f.Legislacion(), lArg);
    EXPECT_EQ(f.MaskCan(), QStringLiteral("#,###,###,##0.000"));
    EXPECT_EQ(f.MaskImp(), QStringLiteral("##,###,###,##0.00"));
    EXPECT_EQ(f.MaskUni(), QStringLiteral("###,###,##0.0000"));
    EXPECT_EQ(f.MaskCon(), QStringLiteral("###,###,###,##0.0"));
    EXPECT_EQ(f.MaskPre(), QStringLiteral("#,###,###,###,##0."));
    EXPECT_EQ(f.MaskCotCN(), f.MaskCot());
    EXPECT_EQ(f.MaxImp(), 99999999999.99);
    EXPECT_EQ(f.MaxPre(), 99999999999999.0);

    // The restaurant module's own price decimals replace the company's.
    const TFormatosEmpresa dulan(QStringLiteral("dbLector"), LChile, 2);
    EXPECT_EQ(dulan.DecPre(), 2);
    EXPECT_EQ(dulan.MaskPre(), QStringLiteral("##,###,###,##0.00"));
    EXPECT_EQ(dulan.DecUni(), 4);

    // Without a row every count is 0; without the table the creation fails.
    Ejecutar(QStringLiteral("DELETE FROM JWANUM"));
    EXPECT_EQ(TFormatosEmpresa(QStringLiteral("dbLector"), LChile).MaskImp(), QStringLiteral("#,###,###,###,##0."));
    Ejecutar(QStringLiteral("DROP TABLE JWANUM"));
    EXPECT_THROW(TFormatosEmpresa(QStringLiteral("dbLector"), LChile), EOleException);
}
