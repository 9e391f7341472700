// AbrirConsulta and EjecutarSQL on the test database.

#include "data/uControlesKolvy.h"
#include "data/uDataSetUtils.h"
#include "platform/db/PgTestDatabase.h"

#include <gtest/gtest.h>

namespace {

class ReadAndUpdateHelpers : public pgtest::PgTest {
protected:
    void SetUp() override
    {
        PgTest::SetUp();
        if (HasFatalFailure())
            return;
        Conn = &Connect();
        Conn->Execute(QStringLiteral(
            "INSERT INTO GVA12DE (ID_GVA12DE, T_COMP, N_COMP, ESTADO_DE) VALUES (1, 'FAC', 'A0000100000001', 'P'), "
            "(2, 'FAC', 'A0000100000002', 'P')"));
    }
    db::Connection* Conn = nullptr;
};

QString MessageOf(const std::function<void()>& f)
{
    try {
        f();
    } catch (const Exception& e) {
        return e.Message();
    }
    return QString();
}

}  // namespace

TEST_F(ReadAndUpdateHelpers, AbrirConsultaAnswersWhetherRowsCameBack)
{
    TADODataSetJW q;
    q.SetConnection(Conn);
    EXPECT_TRUE(AbrirConsulta(&q, QStringLiteral("SELECT ESTADO_DE FROM GVA12DE WHERE T_COMP = 'FAC'"), true));
    EXPECT_EQ(q.CommandTimeout(), 0);
    EXPECT_FALSE(AbrirConsulta(&q, QStringLiteral("SELECT ESTADO_DE FROM GVA12DE WHERE T_COMP = 'N/C'"), false));
    EXPECT_EQ(MessageOf([&] { AbrirConsulta(&q, QStringLiteral("SELECT ESTADO_DE FROM GVA12DE WHERE 1 = 2"), true); }),
              u"No existe información para consultar.");
    EXPECT_THROW(AbrirConsulta(&q, QStringLiteral("SELECT NO_EXISTE FROM GVA12DE"), false), EOleException);
}

TEST_F(ReadAndUpdateHelpers, EjecutarSQLTurnsAnUpdateOfNoRowIntoTheConcurrencyError)
{
    EjecutarSQL(*Conn,
                QStringLiteral("SET DATEFORMAT dmy; UPDATE GVA12DE SET estado_de = 'S', fe_env_sii = '31/12/2021' "
                               "WHERE t_comp = 'FAC'"));
    EXPECT_EQ(Scalar(*Conn, QStringLiteral("SELECT COUNT(*) FROM GVA12DE WHERE FE_ENV_SII = '20211231'")).ToInt(), 2);
    EXPECT_EQ(MessageOf([&] {
                  EjecutarSQL(*Conn, QStringLiteral("SET DATEFORMAT dmy; UPDATE GVA12DE SET estado_de = 'A' "
                                                    "WHERE t_comp = 'FAC' AND n_comp = 'A0000100000009'"));
              }),
              u"Los datos fueron modificados por otro usuario.");
    EXPECT_EQ(Scalar(*Conn, QStringLiteral("SELECT COUNT(*) FROM GVA12DE WHERE ESTADO_DE = 'A'")).ToInt(), 0);
    EXPECT_THROW(EjecutarSQL(*Conn, QStringLiteral("UPDATE GVA12DE SET NO_EXISTE = 1")), EOleException);
}
