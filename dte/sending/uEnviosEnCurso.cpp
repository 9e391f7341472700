#include "dte/sending/uEnviosEnCurso.h"

#include "data/uTransaccion.h"
#include "foundation/uQxWriteToLog.h"
#include "platform/db/Connection.h"
#include "platform/db/Recordset.h"

#include <QCryptographicHash>
#include <QFile>
#include <QHash>
#include <QMap>
#include <QPair>
#include <QUuid>

#include <algorithm>
#include <exception>
#include <future>

namespace {

db::Parameter P(const Variant& v)
{
    db::Parameter p;
    p.Value = v;
    return p;
}

const QString kInsertarVarios = QStringLiteral(
    "INSERT INTO OVLN_ENVIO_EN_CURSO (T_COMP, N_COMP, T_DOC_DTE, FOLIO, FECHA_EMIS, RUT_RECEPTOR, MONTO_EXENTO, "
    "MONTO_GRAVADO, MONTO_IVA, MONTO_TOTAL, XML_TIMBRE, XML_COMP, ARCHIVO, DIGEST, CORRIDA, FECHA_REG) VALUES ");
// Records per statement: 16 values each. SQL Server takes at most 2,100 parameters in a statement; the PostgreSQL
// driver fails with some more than 1,000 (a statement of 70 records here: "type \"timestam\" does not exist").
constexpr size_t RegistrosPorSentencia = 50;
// An envelope is recorded in parts of at least this many records, on up to MaximoPartesRegistro connections.
constexpr size_t RegistrosPorParte = 100;
constexpr size_t MaximoPartesRegistro = 3;
const QString kQuitar = QStringLiteral("DELETE FROM OVLN_ENVIO_EN_CURSO WHERE T_COMP = ? AND N_COMP = ?");

}  // namespace

TEnviosEnCurso::TEnviosEnCurso(const QString& ConnectionString)
    : FPropia(std::make_unique<db::Connection>()), FConexion(FPropia.get()),
      FCorrida(QUuid::createUuid().toString(QUuid::WithoutBraces))
{
    FPropia->SetConnectionString(ConnectionString);
    for (size_t k = 1; k < MaximoPartesRegistro; ++k) {
        FParalelas.push_back(std::make_unique<db::Connection>());
        FParalelas.back()->SetConnectionString(ConnectionString);
    }
    // The connections are opened in the background, while the first envelope is read and signed; one that does
    // not open is opened again where it is used, and its failure raised there.
    FApertura = std::async(std::launch::async, [this] {
        try {
            FPropia->Open();
            // The parts of an envelope go on more connections only on PostgreSQL (Registrar).
            if (FPropia->GetBackend() == db::Backend::PostgreSQL)
                for (const auto& c : FParalelas)
                    c->Open();
        } catch (...) {
        }
    });
}

TEnviosEnCurso::TEnviosEnCurso(db::Connection& Conexion)
    : FConexion(&Conexion), FCorrida(QUuid::createUuid().toString(QUuid::WithoutBraces))
{}

TEnviosEnCurso::~TEnviosEnCurso()
{
    if (FApertura.valid())
        FApertura.wait();
}

db::Connection& TEnviosEnCurso::Conexion()
{
    if (FApertura.valid())
        FApertura.get();
    if (!FConexion->Connected())
        FConexion->Open();
    return *FConexion;
}

namespace {

// The records of some documents in one transaction of their own: each document's earlier record goes and its new
// one is written, in statements of RegistrosPorSentencia.
void RegistrarEn(db::Connection& c, const QString& Corrida, const TEnvioEnCurso* const* Registros, size_t Cantidad)
{
    // Dated by the program's clock, the one the next run compares it with.
    const Variant registro = Variant::FromDateTime(Now());
    TTransaccion t(c, QStringLiteral("TEnviosEnCurso.Registrar"));
    for (size_t k = 0; k < Cantidad; k += RegistrosPorSentencia) {
        const size_t hasta = qMin(Cantidad, k + RegistrosPorSentencia);
        QMap<QString, QList<db::Parameter>> quitarPorTipo;
        QStringList filas;
        QList<db::Parameter> valores;
        valores.reserve(qsizetype(hasta - k) * 16);
        for (size_t j = k; j < hasta; ++j) {
            const TEnvioEnCurso& e = *Registros[j];
            quitarPorTipo[e.TComp] << P(e.NComp);
            filas << QStringLiteral("(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
            valores << P(e.TComp) << P(e.NComp) << P(e.TDocDte) << P(e.Folio) << P(Variant::FromDateTime(e.FechaEmis))
                    << P(e.RutReceptor) << P(e.MontoExento) << P(e.MontoGravado) << P(e.MontoIVA) << P(e.MontoTotal)
                    << P(e.XmlTimbre) << P(e.XmlComp) << P(e.Archivo) << P(e.Digest) << P(Corrida) << P(registro);
        }
        for (auto it = quitarPorTipo.cbegin(); it != quitarPorTipo.cend(); ++it) {
            QStringList marcas;
            for (qsizetype m = 0; m < it.value().size(); ++m)
                marcas << QStringLiteral("?");
            c.Execute(QStringLiteral("DELETE FROM OVLN_ENVIO_EN_CURSO WHERE T_COMP = ? AND N_COMP IN (%1)")
                          .arg(marcas.join(QStringLiteral(", "))),
                      QList<db::Parameter>{P(it.key())} + it.value());
        }
        // Kept prepared: the statement of so many records is the same on every run, and the server's planning of
        // it costs about half of writing its rows. (The DELETE above is planned with its keys each time: its
        // planning costs little, and a plan made once would serve a table that fills and empties.)
        c.ExecutePrepared(kInsertarVarios + filas.join(QStringLiteral(", ")), valores);
    }
    t.Confirmar();
}

}  // namespace

bool VentanaProcesoCumplida(TDateTime Registro, TDateTime Ahora, int Minutos)
{
    const qint64 transcurridoMs = qRound64((Ahora - Registro) * 86400000.0);
    return transcurridoMs >= qint64(std::max(Minutos, 0)) * 60000;
}

size_t PartesRegistro(size_t Registros, size_t MaximoPartes)
{
    if (MaximoPartes <= 1)
        return 1;
    return std::clamp<size_t>(Registros / RegistrosPorParte, 1, MaximoPartes);
}

void TEnviosEnCurso::Registrar(const std::vector<TEnvioEnCurso>& Envios)
{
    if (Envios.empty())
        return;
    const std::lock_guard<std::mutex> g(FCerrojo);
    // A document given twice is recorded once, as given last.
    std::vector<const TEnvioEnCurso*> registros;
    registros.reserve(Envios.size());
    {
        QHash<QPair<QString, QString>, size_t> posicion;
        for (const TEnvioEnCurso& e : Envios) {
            const auto clave = qMakePair(e.TComp, e.NComp);
            const auto it = posicion.constFind(clave);
            if (it != posicion.cend()) {
                registros[*it] = &e;
            } else {
                posicion.insert(clave, registros.size());
                registros.push_back(&e);
            }
        }
    }
    db::Connection& c = Conexion();
    // A large envelope is recorded in parts, each in a transaction of its own on a connection of its own, at the
    // same time: all of them are committed before this returns, and if one fails those committed are taken back.
    // (Up to then nothing has left: a record without its upload is what a process stopped between the two leaves,
    // and the next run asks the authority about it first.) On PostgreSQL only, where writers of other rows never
    // wait for each other; elsewhere in one transaction, as always.
    const bool enPartes = FPropia && c.GetBackend() == db::Backend::PostgreSQL;
    const size_t partes = PartesRegistro(registros.size(), enPartes ? MaximoPartesRegistro : 1);
    if (partes == 1) {
        RegistrarEn(c, FCorrida, registros.data(), registros.size());
    } else {
        std::vector<size_t> desde(partes + 1);
        for (size_t k = 0; k <= partes; ++k)
            desde[k] = registros.size() * k / partes;
        std::vector<std::future<void>> otras;
        for (size_t k = 1; k < partes; ++k)
            otras.push_back(std::async(std::launch::async, [&, k] {
                db::Connection& o = *FParalelas[k - 1];
                if (!o.Connected())
                    o.Open();
                RegistrarEn(o, FCorrida, registros.data() + desde[k], desde[k + 1] - desde[k]);
            }));
        std::vector<std::exception_ptr> fallas(partes);
        try {
            RegistrarEn(c, FCorrida, registros.data(), desde[1]);
        } catch (...) {
            fallas[0] = std::current_exception();
        }
        for (size_t k = 1; k < partes; ++k) {
            try {
                otras[k - 1].get();
            } catch (...) {
                fallas[k] = std::current_exception();
            }
        }
        const auto primera = std::find_if(fallas.begin(), fallas.end(), [](const auto& f) { return bool(f); });
        if (primera != fallas.end()) {
            std::vector<TEnvioEnCurso> registrados;
            for (size_t k = 0; k < partes; ++k)
                if (!fallas[k])
                    for (size_t j = desde[k]; j < desde[k + 1]; ++j)
                        registrados.push_back(*registros[j]);
            try {
                QuitarSinCerrojo(registrados);
            } catch (const Exception& e) {
                ManagedLog().Write(ltError, QStringLiteral("TEnviosEnCurso.Registrar"), e);
            }
            std::rethrow_exception(*primera);
        }
    }
    ManagedLog().Write(ltAudit, QStringLiteral("Envío en curso registrado: %1 documentos").arg(Envios.size()));
}

void TEnviosEnCurso::Quitar(const std::vector<TEnvioEnCurso>& Envios)
{
    const std::lock_guard<std::mutex> g(FCerrojo);
    QuitarSinCerrojo(Envios);
}

void TEnviosEnCurso::QuitarSinCerrojo(const std::vector<TEnvioEnCurso>& Envios)
{
    if (Envios.empty())
        return;
    db::Connection& c = Conexion();
    TTransaccion t(c, QStringLiteral("TEnviosEnCurso.Quitar"));
    for (const TEnvioEnCurso& e : Envios)
        c.Execute(kQuitar, {P(e.TComp), P(e.NComp)});
    t.Confirmar();
}

std::optional<TEnvioEnCurso> TEnviosEnCurso::Buscar(const QString& TComp, const QString& NComp)
{
    const std::lock_guard<std::mutex> g(FCerrojo);
    const auto rs = Conexion().OpenRecordset(
        QStringLiteral(
            "SELECT T_COMP, N_COMP, T_DOC_DTE, FOLIO, FECHA_EMIS, RUT_RECEPTOR, MONTO_EXENTO, MONTO_GRAVADO, "
            "MONTO_IVA, MONTO_TOTAL, XML_TIMBRE, XML_COMP, ARCHIVO, DIGEST, CORRIDA, FECHA_REG "
            "FROM OVLN_ENVIO_EN_CURSO WHERE T_COMP = ? AND N_COMP = ?"),
        db::CursorType::ForwardOnly, {P(TComp), P(NComp)});
    if (rs->Eof())
        return std::nullopt;
    const auto texto = [&](int i) {
        const Variant v = rs->Fields(i).Value();
        return v.IsClear() ? QString() : v.ToString().trimmed();
    };
    const auto numero = [&](int i) {
        const Variant v = rs->Fields(i).Value();
        return v.IsClear() ? 0.0 : v.ToDouble();
    };
    TEnvioEnCurso e;
    e.TComp = texto(0);
    e.NComp = texto(1);
    e.TDocDte = texto(2);
    e.Folio = static_cast<int>(numero(3));
    const Variant fecha = rs->Fields(4).Value();
    e.FechaEmis = fecha.IsClear() ? 0 : fecha.ToDateTime();
    e.RutReceptor = texto(5);
    e.MontoExento = numero(6);
    e.MontoGravado = numero(7);
    e.MontoIVA = numero(8);
    e.MontoTotal = numero(9);
    e.XmlTimbre = rs->Fields(10).Value().IsClear() ? QString() : rs->Fields(10).Value().ToString();
    e.XmlComp = rs->Fields(11).Value().IsClear() ? QString() : rs->Fields(11).Value().ToString();
    e.Archivo = texto(12);
    e.Digest = texto(13);
    e.Corrida = texto(14);
    const Variant registro = rs->Fields(15).Value();
    e.FechaReg = registro.IsClear() ? 0 : registro.ToDateTime();
    return e;
}

void TEnviosEnCurso::QuitarEn(db::Connection& Conexion, const QString& TComp, const QString& NComp)
{
    Conexion.Execute(kQuitar, {P(TComp), P(NComp)});
}

void TEnviosEnCurso::QuitarVariosEn(db::Connection& Conexion, const QString& TComp, const QStringList& NCompsCitados)
{
    if (NCompsCitados.isEmpty())
        return;
    Conexion.Execute(QStringLiteral("DELETE FROM OVLN_ENVIO_EN_CURSO WHERE T_COMP = ? AND N_COMP IN (%1)")
                         .arg(NCompsCitados.join(QStringLiteral(", "))),
                     {P(TComp)});
}

QString DigestArchivo(const QString& Ruta)
{
    QFile f(Ruta);
    if (!f.open(QIODevice::ReadOnly))
        return QString();
    QCryptographicHash h(QCryptographicHash::Sha256);
    if (!h.addData(&f))
        return QString();
    return QString::fromLatin1(h.result().toHex());
}

QString DigestBytes(const QByteArray& Bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(Bytes, QCryptographicHash::Sha256).toHex());
}
