// The client dataset over the recordset of a query on the test database: rows and decimals as the server gave
// them, and a post that sends only the written field into the recordset's pending row.

#include "controls/core/UControlesCliente.h"
#include "data/UadoUtils.h"
#include "platform/db/PgTestDatabase.h"

namespace {

class ClienteSobreConsulta : public pgtest::PgTest {};

}  // namespace

TEST_F(ClienteSobreConsulta, ShowsTheRowsAndSendsOnlyTheWrittenField)
{
    db::Connection& c = Connect();
    c.Execute(QStringLiteral("INSERT INTO GVA12 (ID_GVA12, T_COMP, N_COMP, IMPORTE) VALUES "
                             "(1, 'FAC', 'EMP01', 1234.56), (2, 'FAC', 'EMP02', -0.01)"));
    std::shared_ptr<db::Recordset> rs = c.OpenRecordset(
        QStringLiteral("SELECT ID_GVA12 AS ID, IMPORTE AS MONTO, N_COMP AS NOMBRE FROM GVA12 ORDER BY ID_GVA12"),
        db::CursorType::Static, {});
    TClientDatasetJW ds;
    ds.SetRecordset(rs);
    ASSERT_TRUE(ds.Active());
    ASSERT_EQ(ds.RecordCount(), 2);
    EXPECT_EQ(ds.FieldByName(QStringLiteral("MONTO"))->DataType(), ftFMTBcd);
    EXPECT_EQ(ds.FieldByName(QStringLiteral("MONTO"))->AsVariant().DecimalText(), u"1234.56");
    ds.Next();
    EXPECT_EQ(ds.FieldByName(QStringLiteral("MONTO"))->AsVariant().DecimalText(), u"-0.01");
    EXPECT_EQ(ds.FieldByName(QStringLiteral("NOMBRE"))->AsString().trimmed(), u"EMP02");

    // A change made in the recordset's row stays when the dataset posts another field of it.
    rs->MoveLast();
    rs->Fields(1).SetValue(Variant::FromDecimal(QStringLiteral("9.5")));
    rs->Update();
    ds.Edit();
    ds.FieldByName(QStringLiteral("NOMBRE"))->SetAsString(QStringLiteral("EMP02-B"));
    ds.Post();
    rs->MoveLast();
    EXPECT_EQ(rs->Fields(2).Value().ToString(), u"EMP02-B");
    EXPECT_EQ(rs->Fields(1).Value().DecimalText(), u"9.5");
    EXPECT_EQ(rs->Fields(0).Value().ToInt(), 2);
    EXPECT_EQ(rs->Status(), db::RecordStatus::Modified);
    EXPECT_EQ(TQxDB::getRecordsetStates(rs.get()), TRecordStatusSet(rsModified));
}
