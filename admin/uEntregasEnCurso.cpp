#include "admin/uEntregasEnCurso.h"

#include "data/uTransaccion.h"
#include "foundation/uQxWriteToLog.h"
#include "platform/db/Connection.h"
#include "platform/db/Recordset.h"

#include <QUuid>

#include <mutex>

namespace {

db::Parameter P(const Variant& v)
{
    db::Parameter p;
    p.Value = v;
    return p;
}

const QString kQuitar =
    QStringLiteral("DELETE FROM OVLN_ENTREGA_EN_CURSO WHERE T_COMP = ? AND N_COMP = ? AND PASO = ?");

}  // namespace

QString LineaEsperaEntrega(const QString& Documento, const QString& Paso)
{
    const QString que = Paso == PasoEntregaImpresion ? QStringLiteral("imprimiendo el documento %1")
                                                     : QStringLiteral("enviando el documento %1 a su cliente");
    return QStringLiteral("Otra corrida de la empresa está %1: esta espera a que termine y sigue con lo que esa deje "
                          "hecho.")
        .arg(que.arg(Documento.simplified()));
}

namespace {

std::mutex gMutexAviso;
std::function<void(const QString&)> gAvisoEspera;

}  // namespace

void SetAvisoEsperaEntrega(std::function<void(const QString&)> Aviso)
{
    const std::lock_guard<std::mutex> g(gMutexAviso);
    gAvisoEspera = std::move(Aviso);
}

void AvisarEsperaEntrega(const QString& Linea)
{
    std::function<void(const QString&)> aviso;
    {
        const std::lock_guard<std::mutex> g(gMutexAviso);
        aviso = gAvisoEspera;
    }
    ManagedLog().Write(ltMsg, Linea);
    if (aviso)
        aviso(Linea);
}

TEntregasEnCurso::TEntregasEnCurso(const QString& ConnectionString)
    : FConexion(std::make_unique<db::Connection>()), FCorrida(QUuid::createUuid().toString(QUuid::WithoutBraces))
{
    FConexion->SetConnectionString(ConnectionString);
}

TEntregasEnCurso::~TEntregasEnCurso() = default;

db::Connection& TEntregasEnCurso::Conexion()
{
    if (!FConexion->Connected())
        FConexion->Open();
    return *FConexion;
}

void TEntregasEnCurso::Registrar(const TEntregaEnCurso& E)
{
    db::Connection& c = Conexion();
    TTransaccion t(c, QStringLiteral("TEntregasEnCurso.Registrar"));
    c.Execute(kQuitar, {P(E.TComp), P(E.NComp), P(E.Paso)});
    c.Execute(QStringLiteral("INSERT INTO OVLN_ENTREGA_EN_CURSO (T_COMP, N_COMP, PASO, MEDIOS, DESTINO, ARCHIVO, "
                             "CORRIDA, FECHA_REG) VALUES (?, ?, ?, ?, ?, ?, ?, ?)"),
              {P(E.TComp), P(E.NComp), P(E.Paso), P(E.Medios), P(E.Destino.left(400)), P(E.Archivo.left(260)),
               P(FCorrida), P(Variant::FromDateTime(Now()))});
    t.Confirmar();
    ManagedLog().Write(ltAudit,
                       QStringLiteral("Entrega en curso registrada: %1 %2 (%3)").arg(E.TComp, E.NComp, E.Medios));
}

void TEntregasEnCurso::Quitar(const QString& TComp, const QString& NComp, const QString& Paso)
{
    db::Connection& c = Conexion();
    TTransaccion t(c, QStringLiteral("TEntregasEnCurso.Quitar"));
    c.Execute(kQuitar, {P(TComp), P(NComp), P(Paso)});
    t.Confirmar();
}

std::optional<TEntregaEnCurso> TEntregasEnCurso::BuscarEn(db::Connection& Conexion, const QString& TComp,
                                                          const QString& NComp, const QString& Paso)
{
    const auto rs = Conexion.OpenRecordset(
        QStringLiteral("SELECT MEDIOS, DESTINO, ARCHIVO, CORRIDA, FECHA_REG FROM OVLN_ENTREGA_EN_CURSO WHERE T_COMP "
                       "= ? AND N_COMP = ? AND PASO = ?"),
        db::CursorType::ForwardOnly, {P(TComp), P(NComp), P(Paso)});
    if (rs->Eof())
        return std::nullopt;
    const auto texto = [&](int i) {
        const Variant v = rs->Fields(i).Value();
        return v.IsClear() ? QString() : v.ToString().trimmed();
    };
    TEntregaEnCurso e;
    e.TComp = TComp;
    e.NComp = NComp;
    e.Paso = Paso;
    e.Medios = texto(0);
    e.Destino = texto(1);
    e.Archivo = texto(2);
    e.Corrida = texto(3);
    const Variant registro = rs->Fields(4).Value();
    e.FechaReg = registro.IsClear() ? 0 : registro.ToDateTime();
    return e;
}

void TEntregasEnCurso::QuitarEn(db::Connection& Conexion, const QString& TComp, const QString& NComp,
                                const QString& Paso)
{
    Conexion.Execute(kQuitar, {P(TComp), P(NComp), P(Paso)});
}
