#include "dte/sending/uConexionesLectura.h"

#include "platform/db/Connection.h"
#include "platform/db/ConnectionPool.h"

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
        db::ConnectionPool::Shared().Return(std::move(c));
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
        db::ConnectionPool::Shared().Return(std::move(c));
}

size_t TConexionesLectura::Guardadas() const
{
    std::lock_guard<std::mutex> l(FCandado);
    return FGuardadas.size();
}
