#include "platform/db/ConnectionPool.h"

#include "platform/db/Connection.h"
#include "platform/db/Recordset.h"
#include "platform/rtl/Exceptions.h"

#include <algorithm>

namespace db {

namespace {

// What a user of the session left behind: settings made in it other than the driver's (it sets the date style's
// output and the float digits as it connects, and the statement time-out before each statement), a date order
// other than the session's default, and temporary tables. Zero for a clean session.
// The settings are listed once (the server makes the whole list on each reading of it), and the catalogue is read
// only for a session that ever had a temporary schema.
const QString kLeftovers = QStringLiteral(
    "SELECT (SELECT SUM(CASE WHEN source = 'session' AND name NOT IN ('statement_timeout', 'DateStyle', "
    "'extra_float_digits') THEN 1 WHEN name = 'DateStyle' AND RIGHT(setting, 3) <> RIGHT(reset_val, 3) THEN 1 "
    "ELSE 0 END) FROM pg_settings) + CASE WHEN pg_my_temp_schema() = 0 THEN 0 ELSE (SELECT COUNT(*) FROM pg_class "
    "WHERE relnamespace = pg_my_temp_schema()) END");

// Closes a connection whatever happens (a connection given up must not stop its caller).
void Discard(std::unique_ptr<Connection> c)
{
    try {
        c.reset();
    } catch (...) {
    }
}

}  // namespace

ConnectionPool::ConnectionPool() = default;

ConnectionPool::~ConnectionPool() { Clear(); }

ConnectionPool& ConnectionPool::Shared()
{
    static ConnectionPool pool;
    return pool;
}

bool ConnectionPool::IsClean(Connection& c)
{
    if (!c.Connected() || c.InTransaction() || c.GetBackend() != Backend::PostgreSQL ||
        c.GetIsolationLevel() != IsolationLevel::Unspecified)
        return false;
    try {
        const std::unique_ptr<Recordset> rs = c.OpenRecordset(kLeftovers, CursorType::ForwardOnly);
        return !rs->Eof() && rs->Fields(0).Value().ToInt() == 0;
    } catch (...) {
        return false;
    }
}

bool ConnectionPool::Answers(Connection& c)
{
    try {
        if (!c.Connected() || c.InTransaction())
            return false;
        c.Execute(QStringLiteral("SELECT 1"));
        return true;
    } catch (...) {
        // Broken, whatever the failure.
        return false;
    }
}

void ConnectionPool::TakeExpired(std::vector<Entry>& out, std::chrono::steady_clock::time_point now)
{
    const auto expired = [now](const Entry& e) { return now - e.Since > IdleLimit; };
    for (Entry& e : FKept)
        if (expired(e))
            out.push_back(std::move(e));
    FKept.erase(std::remove_if(FKept.begin(), FKept.end(), [](const Entry& e) { return !e.Conn; }), FKept.end());
}

std::unique_ptr<Connection> ConnectionPool::Take(const QString& connectionString)
{
    for (;;) {
        std::vector<Entry> closing;
        std::unique_ptr<Connection> c;
        {
            const std::lock_guard<std::mutex> l(FLock);
            TakeExpired(closing, std::chrono::steady_clock::now());
            // The most recently given back first: the one most likely to be alive, with the warmest caches.
            for (auto it = FKept.rbegin(); it != FKept.rend(); ++it)
                if (it->ConnectionString == connectionString) {
                    c = std::move(it->Conn);
                    FKept.erase(std::next(it).base());
                    break;
                }
        }
        for (Entry& e : closing)
            Discard(std::move(e.Conn));
        if (!c)
            return nullptr;
        if (Answers(*c))
            return c;
        // Broken: closed here; the next one is tried.
        Discard(std::move(c));
    }
}

std::unique_ptr<Connection> ConnectionPool::TakeOrOpen(const QString& connectionString)
{
    if (std::unique_ptr<Connection> c = Take(connectionString))
        return c;
    auto c = std::make_unique<Connection>();
    c->Open(connectionString);
    return c;
}

void ConnectionPool::Return(std::unique_ptr<Connection> c)
{
    if (!c)
        return;
    // What its user set on the object goes back to a new connection's.
    c->SetStatementObserver({});
    c->SetDescribeBaseColumns(true);
    c->SetCommandTimeout(Connection().CommandTimeout());
    if (!IsClean(*c)) {
        Discard(std::move(c));
        return;
    }
    std::vector<Entry> closing;
    {
        const std::lock_guard<std::mutex> l(FLock);
        const auto now = std::chrono::steady_clock::now();
        TakeExpired(closing, now);
        const QString& cs = c->ConnectionString();
        const size_t same = size_t(
            std::count_if(FKept.begin(), FKept.end(), [&cs](const Entry& e) { return e.ConnectionString == cs; }));
        if (same >= MaxPerString) {
            // The one kept longest goes.
            const auto oldest =
                std::find_if(FKept.begin(), FKept.end(), [&cs](const Entry& e) { return e.ConnectionString == cs; });
            closing.push_back(std::move(*oldest));
            FKept.erase(oldest);
        }
        FKept.push_back(Entry{cs, std::move(c), now});
    }
    // Closed outside the lock (a disconnection waits for the server).
    for (Entry& e : closing)
        Discard(std::move(e.Conn));
}

void ConnectionPool::Clear()
{
    std::vector<Entry> closing;
    {
        const std::lock_guard<std::mutex> l(FLock);
        closing.swap(FKept);
    }
    for (Entry& e : closing)
        Discard(std::move(e.Conn));
}

size_t ConnectionPool::Kept() const
{
    const std::lock_guard<std::mutex> l(FLock);
    return FKept.size();
}

}  // namespace db
