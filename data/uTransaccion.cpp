#include "data/uTransaccion.h"

#include "foundation/uQxWriteToLog.h"
#include "platform/db/Connection.h"
#include "platform/rtl/Exceptions.h"

TTransaccion::TTransaccion(db::Connection& Conexion, QString Nombre) : FConexion(Conexion), FNombre(std::move(Nombre))
{
    if (!FConexion.InTransaction()) {
        FConexion.BeginTrans();
        FPropia = true;
    }
}

TTransaccion::~TTransaccion()
{
    if (!FPropia || FTerminada)
        return;
    try {
        if (FConexion.InTransaction())
            FConexion.RollbackTrans();
    } catch (const Exception& e) {
        ManagedLog().Write(ltError, FNombre + QStringLiteral(": no se pudo deshacer la transacción"), e);
    } catch (const std::exception& e) {
        ManagedLog().Write(ltError, FNombre + QStringLiteral(": no se pudo deshacer la transacción: ") +
                                        QString::fromLocal8Bit(e.what()));
    }
}

void TTransaccion::Confirmar()
{
    if (!FPropia || FTerminada)
        return;
    FConexion.CommitTrans();
    FTerminada = true;
}
