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

// A kept connection and the queries its reader kept for it. They run on it and go first: they are declared after
// it (destroyed before it), and an assignment gives up the old queries before the old connection.
struct TConexionesLectura::TGuardada {
    std::unique_ptr<db::Connection> Conexion;
    TConsultas Consultas;

    TGuardada(std::unique_ptr<db::Connection> c, TConsultas&& q) : Conexion(std::move(c)), Consultas(std::move(q)) {}
    TGuardada(TGuardada&&) = default;
    TGuardada& operator=(TGuardada&& o)
    {
        Consultas = std::move(o.Consultas);
        Conexion = std::move(o.Conexion);
        return *this;
    }
};

void TConexionesLectura::Soltar(std::vector<TGuardada>& Guardadas)
{
    for (TGuardada& g : Guardadas) {
        g.Consultas.clear();
        AlPool(std::move(g.Conexion));
    }
    Guardadas.clear();
}

TConexionesLectura::TConexionesLectura() = default;

TConexionesLectura::~TConexionesLectura() { Cerrar(); }

std::unique_ptr<db::Connection> TConexionesLectura::Tomar(const QString& Cadena)
{
    TConsultas soltar;
    std::unique_ptr<db::Connection> c = Tomar(Cadena, soltar);
    soltar.clear();  // not wanted: they go, the connection stays the caller's
    return c;
}

std::unique_ptr<db::Connection> TConexionesLectura::Tomar(const QString& Cadena, TConsultas& Consultas)
{
    for (;;) {
        std::unique_ptr<db::Connection> c;
        TConsultas q;
        {
            std::lock_guard<std::mutex> l(FCandado);
            if (FGuardadas.empty() || FCadena != Cadena)
                break;
            c = std::move(FGuardadas.back().Conexion);
            q = std::move(FGuardadas.back().Consultas);
            FGuardadas.pop_back();
        }
        // Kept since an earlier run: one that no longer answers is closed here (its destructor never raises), its
        // queries first, and the next one is tried.
        if (db::ConnectionPool::Answers(*c)) {
            for (std::unique_ptr<TdmDTEclConsultas>& x : q)
                Consultas.push_back(std::move(x));
            return c;
        }
        q.clear();
    }
    // One an earlier owner gave to the process's pool (it checks the same).
    return db::ConnectionPool::Shared().Take(Cadena);
}

void TConexionesLectura::Devolver(const QString& Cadena, std::unique_ptr<db::Connection> Conexion)
{
    Devolver(Cadena, std::move(Conexion), TConsultas());
}

void TConexionesLectura::Devolver(const QString& Cadena, std::unique_ptr<db::Connection> Conexion,
                                  TConsultas&& Consultas)
{
    TConsultas consultas = std::move(Consultas);
    if (!Conexion)
        return;
    std::vector<TGuardada> soltar;
    {
        std::lock_guard<std::mutex> l(FCandado);
        if (FCadena != Cadena) {
            soltar = std::move(FGuardadas);
            FGuardadas.clear();
            FCadena = Cadena;
        }
        if (Conexion->Connected() && !Conexion->InTransaction() && FGuardadas.size() < MaxGuardadas)
            FGuardadas.emplace_back(std::move(Conexion), std::move(consultas));
    }
    // Outside the lock (a disconnection waits for the server); the queries of one not kept go before it.
    consultas.clear();
    Conexion.reset();
    Soltar(soltar);
}

void TConexionesLectura::Cerrar()
{
    std::vector<TGuardada> soltar;
    {
        std::lock_guard<std::mutex> l(FCandado);
        soltar = std::move(FGuardadas);
        FGuardadas.clear();
    }
    Soltar(soltar);
}

size_t TConexionesLectura::Guardadas() const
{
    std::lock_guard<std::mutex> l(FCandado);
    return FGuardadas.size();
}

size_t TConexionesLectura::ConsultasGuardadas() const
{
    std::lock_guard<std::mutex> l(FCandado);
    size_t n = 0;
    for (const TGuardada& g : FGuardadas)
        n += g.Consultas.size();
    return n;
}
