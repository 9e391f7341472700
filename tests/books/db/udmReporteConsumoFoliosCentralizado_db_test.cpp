// The head office's taxpayers read from the branches: one per RUT with its branches, its first branch's receipts
// resolution, or the company's when the branch has none.

#include "books/udmReporteConsumoFoliosCentralizado.h"

#include "PgTestDatabase.h"

#include <gtest/gtest.h>

namespace {

class RutsDeLaCasaCentral : public pgtest::PgTest {};

}  // namespace

TEST_F(RutsDeLaCasaCentral, UnItemPorRutConLaResolucionDeSuPrimeraSucursal)
{
    db::Connection& c = Connect();
    c.Execute(QStringLiteral("SET DATEFORMAT dmy; INSERT INTO GVA16 (CUIT, FECHA_INC_BOLETA, RESOLUCION_SII_BOLETA) "
                             "VALUES ('76543210-3', '02/11/2020', 7)"));
    c.Execute(QStringLiteral("SET DATEFORMAT dmy; INSERT INTO SUCURSAL (NRO_SUCURSAL, DESC_SUCURSAL, CUIT, "
                             "FECHA_INC_BOLETA, RESOLUCION_SII_BOLETA) VALUES "
                             "(3, 'Puerto', '77777777-7', NULL, NULL), (2, 'Norte', '76543210-3', '01/06/2022', 99), "
                             "(1, 'Centro', '76543210-3', '04/01/2021', 80), (4, 'Sur', '-', '04/01/2021', 5), "
                             "(5, 'Costa', NULL, '04/01/2021', 5)"));
    TLista_Ruts l = ListaDeRutsYSucursales(c);
    ASSERT_EQ(l.Count(), 2);
    EXPECT_EQ(l.GetItem(0)->Rut, QStringLiteral("76543210-3"));
    EXPECT_EQ(l.GetItem(0)->Sucursales, QStringLiteral("1, 2"));
    EXPECT_EQ(l.GetItem(0)->FechaIncBoleta, EncodeDate(2021, 1, 4));
    EXPECT_EQ(l.GetItem(0)->NroResolucionBoleta, 80);
    // A branch without its resolution: the company's.
    EXPECT_EQ(l.GetItem(1)->Rut, QStringLiteral("77777777-7"));
    EXPECT_EQ(l.GetItem(1)->FechaIncBoleta, EncodeDate(2020, 11, 2));
    EXPECT_EQ(l.GetItem(1)->NroResolucionBoleta, 7);
}
