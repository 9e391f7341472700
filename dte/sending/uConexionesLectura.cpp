#include "dte/sending/uConexionesLectura.h"

#include "dte/adapters/udmDTEclConsultas.h"
#include "platform/db/Connection.h"
#include "platform/db/ConnectionPool.h"

namespace {

// Hands a reader's connection to the process's pool with what the readers set on it undone (the pool keeps only a
// connection as clean as a new one: one whose undoing fails is closed there).
void AlPool(std::unique_ptr<db::Connection> c)
{
    if (c && c->Connected() && !c->InTransaction() && c->GetBackend() == db::Backend::PostgreSQL) {
        try {
            c->Execute(TdmDTEclConsultas::SQLDespuesDeLaLectura());
        } catch (...) {
            // Left as it is: the pool finds it unclean and closes it.
        }
    }
    db::ConnectionPool::Shared().Return(std::move(c));
}

}  // namespace

TConexionesLectura::TConexionesLectura() = default;

TConexionesLectura::~TConexionesLectura() { Cerrar(); }

std::unique_ptr<db::Connection> TConexionesLectura::Tomar(const QString& Cadena)
{
    for (;;) {
        std::unique_ptr<db::Connection> c;
        {
            std::lock_guard<std::mutex> l(FCandado);
            if (FGuardadas.empty() || FCadena != Cadena)
                break;
            c = std::move(FGuardadas.back());
            FGuardadas.pop_back();
        }
        // Kept since an earlier run: one that no longer answers is closed here (its destructor never raises) and the
        // next one is tried.
        if (db::ConnectionPool::Answers(*c))
            return c;
    }
    // One an earlier owner gave to the process's pool (it checks the same).
    return db::ConnectionPool::Shared().Take(Cadena);
}

void TConexionesLectura::Devolver(const QString& Cadena, std::unique_ptr<db::Connection> Conexion)
{
    if (!Conexion)
        return;
    std::vector<std::unique_ptr<db::Connection>> soltar;
    {
        std::lock_guard<std::mutex> l(FCandado);
        if (FCadena != Cadena) {
            soltar = std::move(FGuardadas);
            FGuardadas.clear();
            FCadena = Cadena;
        }
        if (Conexion->Connected() && !Conexion->InTransaction() && FGuardadas.size() < MaxGuardadas)
            FGuardadas.push_back(std::move(Conexion));
    }
    // Outside the lock (a disconnection waits for the server).
    for (std::unique_ptr<db::Connection>& c : soltar)
        AlPool(std::move(c));
    Conexion.reset();
}

void TConexionesLectura::Cerrar()
{
    std::vector<std::unique_ptr<db::Connection>> soltar;
    {
        std::lock_guard<std::mutex> l(FCandado);
        soltar = std::move(FGuardadas);
        FGuardadas.clear();
    }
    for (std::unique_ptr<db::Connection>& c : soltar)
        AlPool(std::move(c));
}

size_t TConexionesLectura::Guardadas() const
{
    std::lock_guard<std::mutex> l(FCandado);
    return FGuardadas.size();
}
