#pragma once
// Transaction guard: begins a transaction on the connection unless the caller already holds one, commits when told
// and, when it owns the transaction and was not told to commit, rolls it back in its destructor (any exception on
// the way out included). A failed rollback is logged, never thrown from the destructor: a connection that was lost
// cannot roll back, and the server drops its transaction anyway.

#include <QString>

namespace db {
class Connection;
}

class TTransaccion {
public:
    // Nombre goes into the log line of a failed rollback.
    TTransaccion(db::Connection& Conexion, QString Nombre);
    ~TTransaccion();
    TTransaccion(const TTransaccion&) = delete;
    TTransaccion& operator=(const TTransaccion&) = delete;

    // Commits the transaction when this guard began it; does nothing inside the caller's transaction.
    void Confirmar();
    // True when this guard began the transaction.
    bool Propia() const { return FPropia; }

private:
    db::Connection& FConexion;
    QString FNombre;
    bool FPropia = false;
    bool FTerminada = false;
};
