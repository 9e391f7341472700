#pragma once
// ConnectionPool: open connections kept, by their connection string, from one user to the next, so that a later user
// starts at once instead of connecting again (a new server session reads its catalogue afresh and plans every
// statement anew; a kept one keeps its prepared statements).
//
// A connection is kept only when it comes back clean, on PostgreSQL: connected, outside any transaction, with no
// temporary table, no session setting of its users (the driver's own, made as it connects, and the statement
// time-out it sets before each statement, excepted) and the properties of a new connection (no isolation level set).
// Anything else is closed, as is every connection to another server. Before a kept connection is handed out it must
// answer a round trip: one that does not (the server closed it, or restarted) is closed and the next is tried.
// Connections kept longer than the idle limit are closed when the pool is next used.

#include <QString>

#include <chrono>
#include <memory>
#include <mutex>
#include <vector>

namespace db {

class Connection;

class ConnectionPool {
public:
    // The most connections kept per connection string.
    static constexpr size_t MaxPerString = 12;
    // How long a connection is kept unused.
    static constexpr std::chrono::seconds IdleLimit{120};

    ConnectionPool();
    // Closes every kept connection.
    ~ConnectionPool();
    ConnectionPool(const ConnectionPool&) = delete;
    ConnectionPool& operator=(const ConnectionPool&) = delete;

    // The process's pool.
    static ConnectionPool& Shared();

    // A kept connection made with that connection string that answers; nullptr when there is none.
    std::unique_ptr<Connection> Take(const QString& connectionString);
    // A kept connection as Take gives it, or else a new one opened with that connection string (its failure raised).
    std::unique_ptr<Connection> TakeOrOpen(const QString& connectionString);
    // Gives a connection back: kept when it is clean and there is room, closed otherwise (never raises).
    void Return(std::unique_ptr<Connection> connection);
    // Closes every kept connection.
    void Clear();
    // Connections kept now (all strings).
    size_t Kept() const;

    // Whether a kept connection can be handed out: connected, outside any transaction, and answering a round trip
    // (the server may have closed it meanwhile). Never raises.
    static bool Answers(Connection& connection);
    // Whether a connection given back now would be kept (its state as above; asks the server).
    static bool IsClean(Connection& connection);

private:
    struct Entry {
        QString ConnectionString;
        std::unique_ptr<Connection> Conn;
        std::chrono::steady_clock::time_point Since;
    };
    // Takes out the entries kept past the idle limit (closed by the caller, outside the lock).
    void TakeExpired(std::vector<Entry>& out, std::chrono::steady_clock::time_point now);

    mutable std::mutex FLock;
    std::vector<Entry> FKept;  // the most recently given back last
};

}  // namespace db
