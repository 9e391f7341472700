#include "platform/db/ConnectionPool.h"
#include "platform/db/Connection.h"
#include "platform/db/Recordset.h"

#include "PgTestDatabase.h"

#include <gtest/gtest.h>

#include <functional>

using namespace db;

namespace {

class ConnectionPoolTest : public pgtest::PgTest {
protected:
    void TearDown() override
    {
        // Nothing of this test's database stays kept once it is dropped.
        FPool.Clear();
        PgTest::TearDown();
    }

    static int Pid(Connection& c) { return Scalar(c, QStringLiteral("SELECT pg_backend_pid()")).ToInt(); }

    // A new connection to this test's database, not kept by the fixture.
    std::unique_ptr<Connection> Open()
    {
        auto c = std::make_unique<Connection>();
        c->Open(Odbc());
        return c;
    }

    ConnectionPool FPool;
};

TEST_F(ConnectionPoolTest, ASessionGivenBackCleanIsHandedOutAgainWithItsPreparedStatements)
{
    std::unique_ptr<Connection> c = Open();
    Connect().Execute(QStringLiteral("CREATE TABLE KEPT (ID INT NOT NULL PRIMARY KEY)"));
    const QString insert = QStringLiteral("INSERT INTO KEPT (ID) VALUES (?)");
    Parameter p;
    p.Value = 1;
    c->ExecutePrepared(insert, {p});
    const int pid = Pid(*c);
    FPool.Return(std::move(c));
    EXPECT_EQ(FPool.Kept(), 1u);

    // Another connection string never gets it.
    EXPECT_EQ(FPool.Take(Odbc() + QStringLiteral("ApplicationName=otro;")), nullptr);
    std::unique_ptr<Connection> again = FPool.TakeOrOpen(Odbc());
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(Pid(*again), pid);
    EXPECT_EQ(FPool.Kept(), 0u);
    p.Value = 2;
    EXPECT_EQ(again->ExecutePrepared(insert, {p}), 1);
    EXPECT_EQ(Scalar(*again, QStringLiteral("SELECT COUNT(*) FROM KEPT")).ToInt(), 2);
    // None kept: a new session.
    std::unique_ptr<Connection> other = FPool.TakeOrOpen(Odbc());
    EXPECT_NE(Pid(*other), pid);
}

TEST_F(ConnectionPoolTest, ASessionLeftWithATransactionASettingOrATemporaryTableIsClosedNotKept)
{
    const std::vector<std::pair<const char*, std::function<void(Connection&)>>> cases = {
        {"a transaction open", [](Connection& c) { c.BeginTrans(); }},
        {"a transaction that failed",
         [](Connection& c) {
             c.BeginTrans();
             EXPECT_THROW(c.Execute(QStringLiteral("SELECT * FROM NO_EXISTE")), Exception);
         }},
        {"the date order", [](Connection& c) { c.Execute(QStringLiteral("SET DATEFORMAT dmy")); }},
        {"a session setting",
         [](Connection& c) {
             c.Execute(ProceduralBatch{QStringLiteral("memoria"), QString(), QStringLiteral("SET work_mem = '8MB'")});
         }},
        {"a temporary table", [](Connection& c) { c.Execute(QStringLiteral("CREATE TABLE #TRABAJO (ID INT)")); }},
        {"an isolation level", [](Connection& c) { c.SetIsolationLevel(IsolationLevel::Serializable); }},
        {"closed", [](Connection& c) { c.Close(); }},
    };
    for (const auto& [name, leave] : cases) {
        SCOPED_TRACE(name);
        std::unique_ptr<Connection> c = Open();
        leave(*c);
        EXPECT_FALSE(ConnectionPool::IsClean(*c));
        FPool.Return(std::move(c));
        EXPECT_EQ(FPool.Kept(), 0u);
    }
    // What the driver sets as it connects, and the statement time-out it sets per statement, are not a user's.
    std::unique_ptr<Connection> c = Open();
    c->SetCommandTimeout(5);
    c->Execute(QStringLiteral("SELECT 1"));
    EXPECT_TRUE(ConnectionPool::IsClean(*c));
}

TEST_F(ConnectionPoolTest, ASessionTheServerEndedIsNeverHandedOut)
{
    std::unique_ptr<Connection> gone = Open();
    std::unique_ptr<Connection> alive = Open();
    const int pid = Pid(*gone);
    const int alivePid = Pid(*alive);
    FPool.Return(std::move(alive));
    FPool.Return(std::move(gone));
    ASSERT_EQ(FPool.Kept(), 2u);
    // Waits until the session is gone.
    Connect().Execute(QStringLiteral("SELECT pg_terminate_backend(%1, 10000)").arg(pid));
    // The last given back is tried first: it does not answer, and the next one is handed out.
    std::unique_ptr<Connection> c = FPool.Take(Odbc());
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(Pid(*c), alivePid);
    EXPECT_EQ(FPool.Kept(), 0u);
}

}  // namespace
