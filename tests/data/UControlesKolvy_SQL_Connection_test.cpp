// The company connection: aliases, connect, transactions and rollback of attached tables, identifiers, the
// companion connection and Clone.

#include "data/UControlesKolvy_SQL.h"
#include "data/uControlesKolvy.h"
#include "platform/db/PgTestDatabase.h"

#include <gtest/gtest.h>

namespace {

QString MessageOf(const std::function<void()>& f)
{
    try {
        f();
    } catch (const Exception& e) {
        return e.ClassName() + QStringLiteral(": ") + e.Message();
    }
    return QString();
}

// A table dataset as the connection sees it.
class FakeTable : public IDatabaseDataSet {
public:
    void SetDatabaseNameFromConnection(const QString& AName) override { Alias = AName; }
    bool IsTableDataSet() const override { return Table; }
    void RefreshRollback() override { ++Refreshed; }
    bool RecordModified() const override { return Modified; }
    void CancelEdit() override
    {
        ++Cancelled;
        Modified = false;
    }
    QString Alias;
    bool Table = true;
    bool Modified = false;
    int Refreshed = 0;
    int Cancelled = 0;
};

}  // namespace

TEST(TCB4DatabaseJW_SQL, AliasRegistry)
{
    TCB4DatabaseJW_SQL a, b;
    FakeTable attached;
    a.AttachDataSet(&attached);
    a.SetDatabaseName(QStringLiteral("  Empresa "));
    EXPECT_EQ(a.DatabaseName(), u"Empresa");
    EXPECT_EQ(FindDatabaseByName(QStringLiteral("EMPRESA")), &a);
    EXPECT_EQ(attached.Alias, u"Empresa");
    // A change of letter case only changes the stored spelling.
    a.SetDatabaseName(QStringLiteral("EMPRESA"));
    EXPECT_EQ(a.DatabaseName(), u"EMPRESA");
    EXPECT_EQ(FindDatabaseByName(QStringLiteral("empresa")), &a);
    EXPECT_EQ(attached.Alias, u"EMPRESA");

    struct Case {
        const char* value;
        const char* message;
    };
    const Case refused[] = {
        {"empresa", "EDatabaseError: Nombre la base 'empresa' duplicado"},
        {" Empresa ", "EDatabaseError: Nombre la base 'Empresa' duplicado"},
        {"   ", "EDatabaseError: El nombre de base de datos '   ' es inválido"},
        {"", "EDatabaseError: El nombre de base de datos '' es inválido"},
    };
    b.SetDatabaseName(QStringLiteral("Sistema"));
    for (const Case& c : refused) {
        EXPECT_EQ(MessageOf([&] { b.SetDatabaseName(QString::fromUtf8(c.value)); }), QString::fromUtf8(c.message))
            << c.value;
        // A failed rename keeps the old alias, registered.
        EXPECT_EQ(b.DatabaseName(), u"Sistema");
        EXPECT_EQ(FindDatabaseByName(QStringLiteral("SISTEMA")), &b);
        EXPECT_EQ(FindDatabaseByName(QStringLiteral("Empresa")), &a);
    }
    // Renaming frees the old alias.
    b.SetDatabaseName(QStringLiteral("Otra"));
    EXPECT_EQ(FindDatabaseByName(QStringLiteral("Sistema")), nullptr);
    EXPECT_EQ(&DatabaseForDataSet(QStringLiteral("otra")), &b);
    EXPECT_EQ(MessageOf([] { DatabaseForDataSet(QStringLiteral("Nadie")); }),
              u"EDatabaseError: Unknown database name Nadie");
    EXPECT_EQ(&DatabaseForDataSet(QString()), &DefaultDatabase());
    EXPECT_TRUE(DefaultDatabase().DatabaseName().isEmpty());
    EXPECT_FALSE(DefaultDatabase().Connected());
    ResetDefaultDatabase();
    a.DetachDataSet(&attached);
}

TEST(TCB4DatabaseJW_SQL, DestroyingUnregisters)
{
    {
        TCB4DatabaseJW_SQL a;
        a.SetDatabaseName(QStringLiteral("Temporal"));
        EXPECT_NE(FindDatabaseByName(QStringLiteral("Temporal")), nullptr);
    }
    EXPECT_EQ(FindDatabaseByName(QStringLiteral("Temporal")), nullptr);
    TCB4DatabaseJW_SQL again;
    again.SetDatabaseName(QStringLiteral("Temporal"));  // free again
}

TEST(TCB4DataBaseJW, CloneIsNotConnectedAndTakesANameOnlyWhenGiven)
{
    TCB4DataBaseJW original;
    original.SetDatabaseName(QStringLiteral("Original"));
    original.SetConnectionString(QStringLiteral("Driver=x;Server=y;"));
    std::unique_ptr<TCB4DataBaseJW> blank = original.Clone(QStringLiteral("  "));
    EXPECT_TRUE(blank->DatabaseName().isEmpty());
    EXPECT_EQ(blank->ConnectionString(), original.ConnectionString());
    EXPECT_FALSE(blank->Connected());
    std::unique_ptr<TCB4DataBaseJW> named = original.Clone(QStringLiteral("Copia"));
    EXPECT_EQ(named->DatabaseName(), u"Copia");
    EXPECT_EQ(FindDatabaseByName(QStringLiteral("copia")), named.get());
    EXPECT_EQ(MessageOf([&] { original.Clone(QStringLiteral("original")); }),
              u"EDatabaseError: Nombre la base 'original' duplicado");
}

TEST(TUseTables, RefusesWithoutAConnectionString)
{
    TUseTables t;
    EXPECT_EQ(MessageOf([&] { t.StartAllNotifiers(); }), u"Exception: No hay ConnectionString definido.");
    EXPECT_EQ(MessageOf([&] { t.AddTable(QStringLiteral("1"), QStringLiteral("GVA12"), umShare); }),
              u"Exception: No hay notificación existente");
    EXPECT_TRUE(MessageOf([&] { t.CloseTable(QStringLiteral("1"), QStringLiteral("GVA12")); }).isEmpty());
    EXPECT_TRUE(t.Active());
    EXPECT_TRUE(t.GUID().startsWith(u'{'));
}

namespace {

class CompanyConnection : public pgtest::PgTest {
protected:
    void SetUp() override
    {
        PgTest::SetUp();
        if (HasFatalFailure())
            return;
        Db = std::make_unique<TCB4DataBaseJW>();
        Db->SetStatementObserver([this](const QString& s) { Statements << s; });
        Db->SetConnectionString(Odbc());
        Db->SetConnected(true);
    }
    void TearDown() override
    {
        Db.reset();
        PgTest::TearDown();
    }
    int Reads(const QString& table) const
    {
        int n = 0;
        for (const QString& s : Statements)
            if (s.startsWith(QStringLiteral("SELECT MAX(")) && s.endsWith(u' ' + table))
                ++n;
        return n;
    }
    std::unique_ptr<TCB4DataBaseJW> Db;
    QStringList Statements;
};

}  // namespace

TEST_F(CompanyConnection, ConnectSetsTheDateOrderAndStartsTheCompanion)
{
    EXPECT_TRUE(Db->Connected());
    EXPECT_TRUE(Statements.contains(QStringLiteral("Set DateFormat dmy")));
    EXPECT_EQ(Scalar(*Db, QStringLiteral("SELECT CAST('02/01/2021' AS DATETIME)")).ToDateTime(),
              EncodeDate(2021, 1, 2));
    db::Connection* companion = Db->FUseTables->Connection();
    ASSERT_NE(companion, nullptr);
    EXPECT_TRUE(companion->Connected());
    EXPECT_TRUE(companion->InTransaction());
    EXPECT_EQ(companion->GetIsolationLevel(), db::IsolationLevel::ReadUncommitted);
    EXPECT_EQ(Db->FUseTables->ConnectionString(), Odbc());
    // Inside its transaction the companion ignores a new string.
    Db->FUseTables->SetConnectionString(QStringLiteral("Driver=otro;"));
    EXPECT_EQ(Db->FUseTables->ConnectionString(), Odbc());
    // Registering table use goes through the server's procedures.
    Db->FUseTables->AddTable(QStringLiteral("7"), QStringLiteral(" gva12 "), umExclusive);
    EXPECT_EQ(MessageOf([&] { Db->FUseTables->AddTable(QStringLiteral("7"), QStringLiteral("  "), umShare); }),
              u"Exception: No hay tabla asignada");
    Db->FUseTables->CloseTable(QStringLiteral("7"), QStringLiteral("GVA12"));
    EXPECT_TRUE(companion->InTransaction());
    // Stopping rolls the companion's transaction back; a new start begins another one.
    Db->FUseTables->StopAllNotifiers();
    EXPECT_FALSE(companion->InTransaction());
    Db->FUseTables->StartAllNotifiers();
    EXPECT_TRUE(companion->InTransaction());
}

TEST_F(CompanyConnection, CompanionDropsLineEndsAndFailsTheConnectWhenItCannotStart)
{
    TUseTables t;
    t.SetConnectionString(Odbc().replace(QStringLiteral("Database="), QStringLiteral("\r\nDatabase=")));
    EXPECT_EQ(t.ConnectionString(), Odbc());
    // A connection whose companion cannot connect does not connect either.
    TCB4DatabaseJW_SQL broken;
    broken.SetConnectionString(pgtest::OdbcFor(QStringLiteral("no_existe")));
    EXPECT_THROW(broken.SetConnected(true), EOleException);
    EXPECT_FALSE(broken.Connected());
}

TEST_F(CompanyConnection, GetNewIdCountsUpWithinATransactionWithOneRead)
{
    EXPECT_EQ(MessageOf([&] { Db->GetNewId(QStringLiteral("GVA12"), QStringLiteral("ID_GVA12")); }),
              u"Exception: Genid Fuera de transaccion");
    Db->StartTransaction();
    EXPECT_EQ(Db->GetNewId(QStringLiteral("GVA12"), QStringLiteral("ID_GVA12")), 1);  // empty table
    Db->Commit();

    Db->Execute(QStringLiteral("INSERT INTO GVA14 (ID_GVA14, COD_CLIENT) VALUES (41, 'C41'), (7, 'C7')"));
    Db->StartTransaction();
    const int before = Reads(QStringLiteral("GVA14"));
    EXPECT_EQ(Db->GetNewId(QStringLiteral("gva14 "), QStringLiteral("id_gva14")), 42);
    EXPECT_EQ(Db->GetNewId(QStringLiteral("GVA14"), QStringLiteral("ID_GVA14")), 43);
    EXPECT_EQ(Db->GetNewId(QStringLiteral(" Gva14"), QStringLiteral(" ID_GVA14 ")), 44);
    EXPECT_EQ(Reads(QStringLiteral("GVA14")) - before, 1);
    EXPECT_EQ(Db->Genid->Count(), 1);
    Db->Rollback(false);
    // A new transaction reads again.
    Db->StartTransaction();
    EXPECT_EQ(Db->Genid->Count(), 0);
    EXPECT_EQ(Db->GetNewId(QStringLiteral("GVA14"), QStringLiteral("ID_GVA14")), 42);
    EXPECT_EQ(Reads(QStringLiteral("GVA14")) - before, 2);
    // A failed read caches nothing; names that are not plain identifiers never reach the server.
    EXPECT_EQ(MessageOf([&] { Db->GetNewId(QStringLiteral("NO_EXISTE"), QStringLiteral("ID")); }),
              u"Exception: Error al Generar ID");
    Db->Rollback(false);
    Db->StartTransaction();
    EXPECT_EQ(MessageOf([&] { Db->GetNewId(QStringLiteral("GVA14; DROP TABLE GVA14"), QStringLiteral("ID")); }),
              u"Exception: Error al Generar ID");
    EXPECT_EQ(Db->Genid->Count(), 0);
    Db->Rollback(false);
    EXPECT_EQ(Scalar(*Db, QStringLiteral("SELECT COUNT(*) FROM GVA14")).ToInt(), 2);
}

TEST_F(CompanyConnection, RollbackRefreshesAndCancelsTheAttachedTables)
{
    FakeTable changed, untouched, query;
    changed.Modified = true;
    query.Table = false;
    query.Modified = true;
    for (FakeTable* t : {&changed, &untouched, &query})
        Db->AttachDataSet(t);

    Db->StartTransaction();
    Db->Execute(QStringLiteral("INSERT INTO GVA14 (ID_GVA14, COD_CLIENT) VALUES (1, 'C1')"));
    Db->Rollback(false);
    EXPECT_EQ(changed.Refreshed, 1);
    EXPECT_EQ(untouched.Refreshed, 1);
    EXPECT_EQ(query.Refreshed, 0);
    EXPECT_EQ(changed.Cancelled, 0);
    EXPECT_EQ(Scalar(*Db, QStringLiteral("SELECT COUNT(*) FROM GVA14")).ToInt(), 0);

    Db->StartTransaction();
    Db->Rollback(true);
    EXPECT_EQ(changed.Refreshed, 2);
    EXPECT_EQ(changed.Cancelled, 1);
    EXPECT_EQ(untouched.Cancelled, 0);
    EXPECT_EQ(query.Cancelled, 0);
    for (FakeTable* t : {&changed, &untouched, &query})
        Db->DetachDataSet(t);
}
