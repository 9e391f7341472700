#pragma once
// The read-ahead's connections kept from one run to the next of the module that owns them, so that a later run
// starts reading at once instead of connecting again (a new connection's first statements cost the server most).
//
// A reader takes a kept connection made with its connection string; before it is handed out it must answer a
// round trip, and one that does not (the server closed it, or restarted) is closed and the next is tried; with
// none left it takes one from the process's pool (db::ConnectionPool::Shared), and with none there either the reader
// opens a new one as before. A connection given back is kept only when it is connected and outside any transaction
// (the readers only read, in autocommit: nothing kept holds a lock, a transaction or a temporary table); one given
// back with another connection string sends those kept before to the process's pool. Closing the owner hands every
// kept connection to the process's pool, with the settings the readers made on it undone (the date order and the
// plans, TdmDTEclConsultas::SQLDespuesDeLaLectura); the pool keeps the clean ones for the next owner (the next
// module, the next lot of a batch) and closes the rest.
//
// With each connection go the queries its reader kept for the next documents (closed, without filters, their
// datasets' fields made): the next run's reader on that connection takes them too, and fills its first documents
// without making their datasets again. They go before the connection they run on whenever it goes.
#include <QString>
#include <memory>
#include <mutex>
#include <vector>

class TdmDTEclConsultas;
namespace db {
class Connection;
}

class TConexionesLectura {
public:
    // The most connections kept (one per reader).
    static constexpr size_t MaxGuardadas = 8;

    TConexionesLectura();
    ~TConexionesLectura();
    TConexionesLectura(const TConexionesLectura&) = delete;
    TConexionesLectura& operator=(const TConexionesLectura&) = delete;

    using TConsultas = std::vector<std::unique_ptr<TdmDTEclConsultas>>;

    // A kept connection made with Cadena that answers; nullptr when there is none. With Consultas, the queries kept
    // with it are added there (the caller's from then on; they run on that connection and go before it).
    std::unique_ptr<db::Connection> Tomar(const QString& Cadena);
    std::unique_ptr<db::Connection> Tomar(const QString& Cadena, TConsultas& Consultas);
    // Gives back a connection made with Cadena, and the queries kept for it: kept while there is room, when
    // connected and outside any transaction; closed otherwise, its queries first.
    void Devolver(const QString& Cadena, std::unique_ptr<db::Connection> Conexion);
    void Devolver(const QString& Cadena, std::unique_ptr<db::Connection> Conexion, TConsultas&& Consultas);
    // Hands every kept connection to the process's pool (its queries go first).
    void Cerrar();
    size_t Guardadas() const;
    // The queries kept with the connections.
    size_t ConsultasGuardadas() const;

private:
    struct TGuardada;
    // Hands each of Guardadas to the process's pool, its queries gone first (outside the lock).
    static void Soltar(std::vector<TGuardada>& Guardadas);
    mutable std::mutex FCandado;
    QString FCadena;
    std::vector<TGuardada> FGuardadas;
};
