// The invoice the demo saves before each run, as the sales program would: refused with a message that says what to do
// when its book has no number left or no folio authorisation covers the next number, and then nothing is saved.
#include "DocumentosDemo.h"

#include "platform/rtl/Exceptions.h"
#include "tools/demo-envio/DemoClientes.h"

#include <gtest/gtest.h>

namespace {

class FacturaNuevaTest : public demo::BaseDemo {
protected:
    QString Escalar(const QString& Sql)
    {
        const auto rs = Conexion().OpenRecordset(Sql);
        return rs->Eof() ? QString() : rs->Fields(0).Value().ToString().trimmed();
    }
};

TEST_F(FacturaNuevaTest, NoNumberLeftOrNoCafCoveringItIsRefusedAndNothingIsSaved)
{
    const struct {
        const char* Caso;
        const char* Cafs;     // the invoice book's authorisations (GVA116 rows), or none
        const char* Proximo;  // the book's next number
        const char* Mensaje;
    } casos[] = {
        {"sin autorizaciones", "", "00000084",
         "Ninguna autorización de folios (CAF) del talonario 10 cubre el número 84: incorpore la que lo cubre, o "
         "`make clean-demo` empieza la demostración de nuevo."},
        {"autorización de otros números", "(90, 1, '33', 1, 80, NULL)", "00000084",
         "Ninguna autorización de folios (CAF) del talonario 10 cubre el número 84: incorpore la que lo cubre, o "
         "`make clean-demo` empieza la demostración de nuevo."},
        {"talonario agotado", "(90, 1, '33', 1, 100, NULL)", "00000101",
         "El talonario 10 no tiene más números (el último es 100); `make clean-demo` empieza la demostración de "
         "nuevo."},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.Caso);
        Ejecutar(QStringLiteral("DELETE FROM GVA116 WHERE ID_GVA43 = 1"));
        if (*c.Cafs)
            Ejecutar(QStringLiteral("INSERT INTO GVA116 (ID_GVA116, ID_GVA43, T_DOC_DTE, FOLIO_DES, FOLIO_HAS, "
                                    "XML_FOLIO) VALUES ") +
                     QString::fromLatin1(c.Cafs));
        Ejecutar(QStringLiteral("UPDATE GVA43 SET PROXIMO = '%1' WHERE ID_GVA43 = 1").arg(QLatin1String(c.Proximo)));
        const QString facturas = Escalar(QStringLiteral("SELECT COUNT(*) FROM GVA12 WHERE T_COMP = 'FAC'"));
        try {
            demo::GuardarFacturaNueva(Conexion(), QStringLiteral(OVLN_DEMO_PLANTILLAS));
            ADD_FAILURE() << "an invoice was saved";
        } catch (const Exception& e) {
            EXPECT_EQ(e.Message(), QString::fromUtf8(c.Mensaje));
        }
        EXPECT_EQ(Escalar(QStringLiteral("SELECT COUNT(*) FROM GVA12 WHERE T_COMP = 'FAC'")), facturas);
        EXPECT_EQ(Escalar(QStringLiteral("SELECT PROXIMO FROM GVA43 WHERE ID_GVA43 = 1")), QLatin1String(c.Proximo));
    }
}

}  // namespace
