#include "dte/sending/uEnviosEnCurso.h"
#include "dte/sending/uHiloDeTareas.h"

#include "data/uTransaccion.h"
#include "foundation/uQxWriteToLog.h"
#include "platform/crypto/Rsa.h"
#include "platform/db/Connection.h"
#include "platform/db/ConnectionPool.h"
#include "platform/db/Recordset.h"
#include "platform/db/SqlText.h"

#include <QFile>
#include <QHash>
#include <QMap>
#include <QPair>
#include <QUuid>

#include <algorithm>
#include <exception>
#include <future>
#include <map>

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
// An envelope recorded while it is signed: on up to this many connections, in tandas of RegistrosPorSentencia.
constexpr size_t ConexionesSobre = 3;
// Another of them is brought in when every one in use has this many tandas handed to it and not yet written.
constexpr int TandasEnEsperaParaOtraConexion = 2;
// The envelope's records carry its mark (ARCHIVO) until the last statement before the commit gives them the
// envelope's file, digest and time of record.
const QString kCerrarSobre = QStringLiteral("UPDATE OVLN_ENVIO_EN_CURSO SET ARCHIVO = ?, DIGEST = ?, FECHA_REG = ? "
                                            "WHERE CORRIDA = ? AND ARCHIVO = ?");
// The same on PostgreSQL, each record found through its key (the keys as two arrays): the table holds no index on the
// run and the mark, and after a large run, until the server vacuums it, a scan of it reads every record that run
// left behind.
const QString kCerrarSobrePg = QStringLiteral(
    "UPDATE OVLN_ENVIO_EN_CURSO SET ARCHIVO = ?, DIGEST = ?, FECHA_REG = ? FROM unnest(CAST(? AS bpchar[]), CAST(? AS "
    "bpchar[])) AS v (t_comp, n_comp) WHERE OVLN_ENVIO_EN_CURSO.T_COMP = v.t_comp AND OVLN_ENVIO_EN_CURSO.N_COMP = "
    "v.n_comp AND OVLN_ENVIO_EN_CURSO.CORRIDA = ? AND OVLN_ENVIO_EN_CURSO.ARCHIVO = ?");

// Names an envelope's file, digest and time of record on the records of these documents that carry its mark (those
// written on this connection); returns how many it named.
qint64 CerrarSobreEn(db::Connection& c, const QString& Archivo, const QString& Digest, const Variant& Registro,
                     const QString& Corrida, const QString& Marca, const QStringList& TComps, const QStringList& NComps)
{
    if (c.GetBackend() == db::Backend::PostgreSQL)
        return c.Execute(db::ProceduralBatch{QStringLiteral("TEnviosEnCurso.CerrarSobre"), QString(), kCerrarSobrePg},
                         {P(Archivo), P(Digest), P(Registro), P(db::PgArrayLiteral(TComps)),
                          P(db::PgArrayLiteral(NComps)), P(Corrida), P(Marca)});
    return c.ExecutePrepared(kCerrarSobre, {P(Archivo), P(Digest), P(Registro), P(Corrida), P(Marca)});
}

}  // namespace

// One connection an envelope is recorded on while it is signed, and the thread that runs its statements in order.
struct TEnviosEnCurso::TConexionSobre {
    // A session kept from an earlier journal of the process, or a new one (always there).
    std::unique_ptr<db::Connection> Con = std::make_unique<db::Connection>();
    // Whether the server compresses long texts with LZ4 in this session's transactions (asked once it is open; on
    // its thread only).
    bool Lz4 = false;
    // Tandas handed to its thread and not yet written.
    std::atomic<int> Pendientes{0};
    // Opened and prepared (set on its thread, read on the caller's).
    std::atomic<bool> Abierta{false};
    THiloDeTareas Hilo;
};

// What the record of one envelope under way holds, shared with the tasks on the journal's threads.
struct TEnviosEnCurso::TEstadoSobre {
    QString Marca;
    // Per connection, touched only on its thread: its transaction was begun; the first failure there (nothing
    // more is written on it, and the envelope cannot be confirmed); its records written for the envelope.
    // Elsewhere than on PostgreSQL the records are held until the envelope is confirmed (Pendientes) and written in
    // one short transaction, as a record made in one step.
    struct TPorConexion {
        bool Abierta = false;
        std::exception_ptr Falla;
        std::vector<TEnvioEnCurso> Pendientes;
    };
    std::vector<TPorConexion> Conexiones;
    // On the caller's thread: each document handed over, with the connection its record went to, and the
    // connections given anything.
    QHash<QPair<QString, QString>, std::pair<size_t, TEnvioEnCurso>> Dados;
    std::vector<char> Usadas;
};

TEnviosEnCurso::TEnviosEnCurso(const QString& ConnectionString)
    : FPropia(std::make_unique<db::Connection>()), FConexion(FPropia.get()), FCadena(ConnectionString),
      FCorrida(QUuid::createUuid().toString(QUuid::WithoutBraces))
{
    FPropia->SetConnectionString(ConnectionString);
    for (size_t k = 1; k < MaximoPartesRegistro; ++k) {
        FParalelas.push_back(std::make_unique<db::Connection>());
        FParalelas.back()->SetConnectionString(ConnectionString);
    }
    for (size_t k = 0; k < ConexionesSobre; ++k) {
        FSobre.push_back(std::make_unique<TConexionSobre>());
        FSobre.back()->Con->SetConnectionString(ConnectionString);
    }
    // The first connection an envelope is recorded on is opened in the background, while the first envelope is read
    // and signed, and its last statement is prepared and planned there (with the table's description, which a new
    // session reads on its first statement over it): none of that stands before the first upload. The others are
    // brought in only when the tandas come faster than those in use write them (each new session costs the server
    // its start and a catalogue read afresh: a small run stays on one), opened on their own thread ahead of their
    // first tanda. One that does not open is opened again where it is used, and its failure raised there. The
    // journal's own connection (Registrar, Quitar, Buscar) and those for an envelope given whole are opened where
    // they are first used. Sessions the process's earlier journals gave back are taken first: they are open, their
    // statements already prepared and planned.
    FApertura = std::async(std::launch::async, [this] {
                    try {
                        TConexionSobre& s = *FSobre.front();
                        AbrirConexionSobre(s);
                        // An envelope goes on more connections only on PostgreSQL.
                        FSobreEnVarias = s.Con->GetBackend() == db::Backend::PostgreSQL && FSobre.size() > 1;
                    } catch (...) {
                    }
                }).share();
}

void TEnviosEnCurso::AbrirConexionSobre(TConexionSobre& S)
{
    std::unique_ptr<db::Connection>& con = S.Con;
    if (std::unique_ptr<db::Connection> g = db::ConnectionPool::Shared().Take(FCadena))
        con = std::move(g);
    else if (!con->Connected())
        con->Open();
    db::Connection& c = *con;
    // LZ4 where the server has it: the texts of a record (kilobytes each) are compressed as they are stored, several
    // times faster than with the server's default method, and read back the same. A server without it refuses the
    // setting, and keeps its own.
    S.Lz4 = false;
    if (c.GetBackend() == db::Backend::PostgreSQL) {
        try {
            c.Execute(
                db::ProceduralBatch{QStringLiteral("TEnviosEnCurso.Compresion"), QString(),
                                    QStringLiteral("SELECT set_config('default_toast_compression', 'lz4', true)")});
            S.Lz4 = true;
        } catch (const Exception&) {
        }
    }
    CerrarSobreEn(c, QString(), QString(), Variant::FromDateTime(Now()), FCorrida, QStringLiteral("~"), {}, {});
    S.Abierta = true;
}

TEnviosEnCurso::TEnviosEnCurso(db::Connection& Conexion)
    : FConexion(&Conexion), FCorrida(QUuid::createUuid().toString(QUuid::WithoutBraces))
{}

TEnviosEnCurso::~TEnviosEnCurso()
{
    if (FApertura.valid())
        FApertura.wait();
    // Each envelope thread finishes what it was given (an envelope left open is rolled back) before it goes; then
    // the journal's sessions go back to the process's pool, which keeps those left clean (outside any transaction)
    // for the next journal.
    db::ConnectionPool& pool = db::ConnectionPool::Shared();
    for (const std::unique_ptr<TConexionSobre>& s : FSobre) {
        try {
            s->Hilo.Encolar([] {}).wait();
        } catch (...) {
            // A thread that cannot take the empty task has finished already: its session is given back as it is.
        }
        pool.Return(std::move(s->Con));
    }
    FSobre.clear();
    if (FPropia)
        pool.Return(std::move(FPropia));
    for (std::unique_ptr<db::Connection>& c : FParalelas)
        pool.Return(std::move(c));
}

void TEnviosEnCurso::EsperarApertura() const
{
    if (FApertura.valid())
        FApertura.wait();
}

db::Connection& TEnviosEnCurso::Conexion()
{
    EsperarApertura();
    if (!FConexion->Connected()) {
        // The journal's own session: one an earlier journal gave back, or a new one.
        std::unique_ptr<db::Connection> k =
            FPropia && FConexion == FPropia.get() ? db::ConnectionPool::Shared().Take(FCadena) : nullptr;
        if (k) {
            FPropia = std::move(k);
            FConexion = FPropia.get();
        } else {
            FConexion->Open();
        }
    }
    return *FConexion;
}

namespace {

// The records of some documents, in the caller's transaction: each document's earlier record goes and its new one is
// written, in statements of RegistrosPorSentencia, dated Registro. With Archivo, every record carries that file name
// and Digest instead of its own.
void EscribirRegistros(db::Connection& c, const QString& Corrida, const Variant& Registro,
                       const TEnvioEnCurso* const* Registros, size_t Cantidad, const QString* Archivo = nullptr,
                       const QString* Digest = nullptr)
{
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
                    << P(e.XmlTimbre) << P(e.XmlComp) << P(Archivo ? *Archivo : e.Archivo)
                    << P(Digest ? *Digest : e.Digest) << P(Corrida) << P(Registro);
        }
        for (auto it = quitarPorTipo.cbegin(); it != quitarPorTipo.cend(); ++it) {
            QStringList marcas;
            for (qsizetype m = 0; m < it.value().size(); ++m)
                marcas << QStringLiteral("?");
            c.Execute(QStringLiteral("DELETE FROM OVLN_ENVIO_EN_CURSO WHERE T_COMP = ? AND N_COMP IN (%1)")
                          .arg(marcas.join(QStringLiteral(", "))),
                      QList<db::Parameter>{P(it.key())} + it.value());
        }
        // A statement of RegistrosPorSentencia records is kept prepared: it is the same on every run, and the server's
        // planning of it costs about half of writing its rows. One of fewer (the last of an envelope) is planned
        // with its values, as the DELETE above is: its planning costs little, and kept prepared it would take the
        // place of the one that matters. (A plan made once would also serve a table that fills and empties.)
        const QString sql = kInsertarVarios + filas.join(QStringLiteral(", "));
        if (hasta - k == RegistrosPorSentencia)
            c.ExecutePrepared(sql, valores);
        else
            c.Execute(sql, valores);
    }
}

// Begins the transaction an envelope is recorded in. On PostgreSQL its statements run on plans made once per session
// (their text is the same on every run; a plan made for each run's values, as the server makes them for a statement's
// first runs, costs about as much as writing the rows): set for the transaction only, the session is left as it was.
// Lz4: the server compresses the records' texts with LZ4 (it has it).
void EmpezarTransaccionSobre(db::Connection& c, bool Lz4)
{
    c.BeginTrans();
    if (c.GetBackend() == db::Backend::PostgreSQL)
        c.Execute(db::ProceduralBatch{QStringLiteral("TEnviosEnCurso.PlanesGenericos"), QString(),
                                      Lz4 ? QStringLiteral("SET LOCAL plan_cache_mode = force_generic_plan; "
                                                           "SET LOCAL default_toast_compression = lz4")
                                          : QStringLiteral("SET LOCAL plan_cache_mode = force_generic_plan")});
}

// The records of some documents in one transaction of their own (EscribirRegistros), dated now.
void RegistrarEn(db::Connection& c, const QString& Corrida, const TEnvioEnCurso* const* Registros, size_t Cantidad)
{
    // Dated by the program's clock, the one the next run compares it with.
    const Variant registro = Variant::FromDateTime(Now());
    TTransaccion t(c, QStringLiteral("TEnviosEnCurso.Registrar"));
    EscribirRegistros(c, Corrida, registro, Registros, Cantidad);
    t.Confirmar();
}

// The records of these documents go, in the caller's transaction.
void QuitarRegistros(db::Connection& c, const std::vector<QPair<QString, QString>>& Claves)
{
    QMap<QString, QList<db::Parameter>> porTipo;
    for (const auto& [tcomp, ncomp] : Claves)
        porTipo[tcomp] << P(ncomp);
    for (auto it = porTipo.cbegin(); it != porTipo.cend(); ++it) {
        for (qsizetype k = 0; k < it.value().size(); k += qsizetype(RegistrosPorSentencia)) {
            const QList<db::Parameter> parte = it.value().mid(k, qsizetype(RegistrosPorSentencia));
            QStringList marcas;
            for (qsizetype m = 0; m < parte.size(); ++m)
                marcas << QStringLiteral("?");
            c.Execute(QStringLiteral("DELETE FROM OVLN_ENVIO_EN_CURSO WHERE T_COMP = ? AND N_COMP IN (%1)")
                          .arg(marcas.join(QStringLiteral(", "))),
                      QList<db::Parameter>{P(it.key())} + parte);
        }
    }
}

// The same record: what Confirmar leaves as it was added.
bool MismoTexto(const QString& a, const QString& b)
{
    return a.size() == b.size() && (a.constData() == b.constData() || a == b);
}

bool MismoRegistro(const TEnvioEnCurso& a, const TEnvioEnCurso& b)
{
    return a.TComp == b.TComp && a.NComp == b.NComp && a.TDocDte == b.TDocDte && a.Folio == b.Folio &&
           a.FechaEmis == b.FechaEmis && a.RutReceptor == b.RutReceptor && a.MontoExento == b.MontoExento &&
           a.MontoGravado == b.MontoGravado && a.MontoIVA == b.MontoIVA && a.MontoTotal == b.MontoTotal &&
           MismoTexto(a.XmlTimbre, b.XmlTimbre) && MismoTexto(a.XmlComp, b.XmlComp);
}

}  // namespace

size_t RegistrosPorTanda() { return RegistrosPorSentencia; }

bool VentanaProcesoCumplida(TDateTime Registro, TDateTime Ahora, int Minutos)
{
    const qint64 transcurridoMs = qRound64((Ahora - Registro) * 86400000.0);
    return transcurridoMs >= qint64(std::max(Minutos, 0)) * 60000;
}

size_t ConexionesAnticipadas(size_t Documentos, size_t Maximo)
{
    if (Maximo <= 1)
        return std::max<size_t>(Maximo, 1);
    return std::clamp<size_t>(Documentos / (RegistrosPorSentencia * TandasEnEsperaParaOtraConexion), 1, Maximo);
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

void TEnviosEnCurso::QuitarVariosEn(db::Connection& Conexion, const QString& TComp, const QStringList& NComps)
{
    if (NComps.isEmpty())
        return;
    // On PostgreSQL the keys go as one array: the statement's text is the same for any number of them.
    if (Conexion.GetBackend() == db::Backend::PostgreSQL) {
        Conexion.Execute(db::ProceduralBatch{QStringLiteral("TEnviosEnCurso.QuitarVarios"), QString(),
                                             QStringLiteral("DELETE FROM OVLN_ENVIO_EN_CURSO WHERE T_COMP = CAST(? AS "
                                                            "bpchar) AND N_COMP = ANY (CAST(? AS bpchar[]))")},
                         {P(TComp), P(db::PgArrayLiteral(NComps))});
        return;
    }
    QStringList citados;
    citados.reserve(NComps.size());
    for (const QString& n : NComps)
        citados << db::SqlQuoted(n);
    Conexion.Execute(QStringLiteral("DELETE FROM OVLN_ENVIO_EN_CURSO WHERE T_COMP = ? AND N_COMP IN (%1)")
                         .arg(citados.join(QStringLiteral(", "))),
                     {P(TComp)});
}

// ---- An envelope recorded while it is signed ---------------------------------------------------------------------

db::Connection& TEnviosEnCurso::ConexionSobre(size_t K)
{
    EsperarApertura();
    TConexionSobre& s = *FSobre[K];
    if (!s.Con->Connected())
        AbrirConexionSobre(s);
    return *s.Con;
}

size_t TEnviosEnCurso::ConexionEnTurno()
{
    if (!FSobreEnVarias)
        return 0;
    // The least busy of those in use while it has no more than the tanda it writes; when every one of them has
    // another waiting as well, one more is brought in (its thread opens it before writing); with all in use, the
    // least busy.
    size_t menos = 0;
    for (size_t k = 1; k < FEnUso; ++k)
        if (FSobre[k]->Pendientes.load() < FSobre[menos]->Pendientes.load())
            menos = k;
    if (FSobre[menos]->Pendientes.load() >= TandasEnEsperaParaOtraConexion && FEnUso < FSobre.size())
        return FEnUso++;
    return menos;
}

void TEnviosEnCurso::Anticipar(size_t Documentos)
{
    const size_t conexiones = ConexionesAnticipadas(Documentos, FSobre.size());
    // The first is opened when the journal is made; each other on its own thread once the first is open (the server
    // is known then: several only on PostgreSQL). One that does not open is opened again where it is used.
    for (size_t k = 1; k < conexiones; ++k)
        FSobre[k]->Hilo.Encolar([this, k] {
            EsperarApertura();
            TConexionSobre& s = *FSobre[k];
            if (!FSobreEnVarias || s.Con->Connected())
                return;
            try {
                AbrirConexionSobre(s);
            } catch (const Exception& e) {
                ManagedLog().Write(ltError, QStringLiteral("TEnviosEnCurso.Anticipar"), e);
            }
        });
}

std::unique_ptr<TEnviosEnCurso::TRegistroSobre> TEnviosEnCurso::EmpezarSobre()
{
    return std::unique_ptr<TRegistroSobre>(new TRegistroSobre(*this));
}

TEnviosEnCurso::TRegistroSobre::TRegistroSobre(TEnviosEnCurso& Diario)
    : FDiario(Diario), FEstado(std::make_shared<TEstadoSobre>())
{
    FEstado->Marca = QStringLiteral("~%1").arg(++Diario.FSobres);
    FEstado->Conexiones.resize(Diario.FSobre.size());
    FEstado->Usadas.assign(Diario.FSobre.size(), 0);
}

TEnviosEnCurso::TRegistroSobre::~TRegistroSobre() { Descartar(); }

void TEnviosEnCurso::TRegistroSobre::Agregar(std::vector<TEnvioEnCurso> Envios)
{
    if (FTerminado || Envios.empty() || FDiario.FSobre.empty())
        return;
    TEstadoSobre& estado = *FEstado;
    // The tanda goes to the connection in turn (to the first until the journal knows it may use several); a document
    // handed over before goes again where its record is, and replaces it there.
    const size_t enTurno = FDiario.ConexionEnTurno();
    std::map<size_t, std::vector<TEnvioEnCurso>> porConexion;
    std::map<size_t, QHash<QPair<QString, QString>, size_t>> posicion;
    for (TEnvioEnCurso& e : Envios) {
        const auto clave = qMakePair(e.TComp, e.NComp);
        const auto dado = estado.Dados.find(clave);
        const size_t c = dado != estado.Dados.end() ? dado->first : enTurno;
        estado.Dados[clave] = {c, e};
        std::vector<TEnvioEnCurso>& v = porConexion[c];
        const auto en = posicion[c].constFind(clave);
        if (en != posicion[c].cend()) {
            v[*en] = std::move(e);
        } else {
            posicion[c].insert(clave, v.size());
            v.push_back(std::move(e));
        }
    }
    for (auto& [c, registros] : porConexion) {
        estado.Usadas[c] = 1;
        FAgregados += registros.size();
        TConexionSobre& cs = *FDiario.FSobre[c];
        ++cs.Pendientes;
        cs.Hilo.Encolar([d = &FDiario, estado = FEstado, c = c, registros = std::move(registros)] {
            struct THecho {
                std::atomic<int>& Pendientes;
                ~THecho() { --Pendientes; }
            } hecho{d->FSobre[c]->Pendientes};
            TEstadoSobre::TPorConexion& pc = estado->Conexiones[c];
            if (pc.Falla)
                return;
            try {
                db::Connection& con = d->ConexionSobre(c);
                if (con.GetBackend() != db::Backend::PostgreSQL) {
                    pc.Pendientes.insert(pc.Pendientes.end(), registros.begin(), registros.end());
                    return;
                }
                if (!pc.Abierta) {
                    EmpezarTransaccionSobre(con, d->FSobre[c]->Lz4);
                    pc.Abierta = true;
                }
                std::vector<const TEnvioEnCurso*> p;
                p.reserve(registros.size());
                for (const TEnvioEnCurso& e : registros)
                    p.push_back(&e);
                // Marked as the envelope's until it is confirmed; dated when it is.
                const QString sinDigest;
                EscribirRegistros(con, d->FCorrida, Variant::FromDateTime(Now()), p.data(), p.size(), &estado->Marca,
                                  &sinDigest);
            } catch (...) {
                pc.Falla = std::current_exception();
            }
        });
    }
}

namespace {

// Gives up what a connection holds of an envelope (on its thread).
void DeshacerEn(db::Connection& Con, bool& Abierta)
{
    if (!Abierta)
        return;
    Abierta = false;
    try {
        if (Con.InTransaction())
            Con.RollbackTrans();
    } catch (const Exception& e) {
        // A lost connection cannot roll back: the server drops the transaction.
        ManagedLog().Write(ltError, QStringLiteral("TEnviosEnCurso.Descartar"), e);
    }
}

}  // namespace

void TEnviosEnCurso::TRegistroSobre::Descartar()
{
    if (FTerminado)
        return;
    FTerminado = true;
    for (size_t c = 0; c < FEstado->Usadas.size(); ++c) {
        if (!FEstado->Usadas[c])
            continue;
        FDiario.FSobre[c]->Hilo.Encolar([d = &FDiario, estado = FEstado, c] {
            TEstadoSobre::TPorConexion& pc = estado->Conexiones[c];
            pc.Pendientes.clear();
            DeshacerEn(*d->FSobre[c]->Con, pc.Abierta);
        });
    }
}

std::future<void> TEnviosEnCurso::TRegistroSobre::Confirmar(const std::vector<TEnvioEnCurso>& Envios)
{
    if (FTerminado)
        throw Exception(QStringLiteral("El registro del envío en curso ya estaba terminado."));
    // On the caller's connection (no connections of its own): recorded whole now.
    if (FDiario.FSobre.empty()) {
        FTerminado = true;
        return std::async(std::launch::async, [d = &FDiario, envios = Envios] { d->Registrar(envios); });
    }
    TEstadoSobre& estado = *FEstado;
    const size_t n = FDiario.FSobre.size();
    // The envelope's documents, each as given last.
    std::vector<const TEnvioEnCurso*> finales;
    finales.reserve(Envios.size());
    QHash<QPair<QString, QString>, size_t> posicion;
    for (const TEnvioEnCurso& e : Envios) {
        const auto clave = qMakePair(e.TComp, e.NComp);
        const auto it = posicion.constFind(clave);
        if (it != posicion.cend()) {
            finales[*it] = &e;
        } else {
            posicion.insert(clave, finales.size());
            finales.push_back(&e);
        }
    }
    if (finales.empty()) {
        Descartar();
        std::promise<void> nada;
        nada.set_value();
        return nada.get_future();
    }
    FTerminado = true;
    const QString archivo = finales.front()->Archivo;
    const QString digest = finales.front()->Digest;
    // What each connection still writes (a document not handed over, or changed since), the records that go, and
    // how many of the envelope's records it holds in the end.
    std::vector<std::vector<TEnvioEnCurso>> escribir(n);
    std::vector<std::vector<QPair<QString, QString>>> quitar(n);
    std::vector<std::vector<TEnvioEnCurso>> suyos(n);  // their keys, to take them back
    std::vector<qint64> esperados(n, 0);
    const bool nadaDado = estado.Dados.empty();
    // The first connection, and the others already open.
    std::vector<size_t> abiertas{0};
    for (size_t k = 1; k < n; ++k)
        if (FDiario.FSobre[k]->Abierta)
            abiertas.push_back(k);
    for (const TEnvioEnCurso* f : finales) {
        const auto dado = estado.Dados.find(qMakePair(f->TComp, f->NComp));
        size_t c;
        if (dado != estado.Dados.end()) {
            c = dado->first;
            if (!MismoRegistro(dado->second, *f))
                escribir[c].push_back(*f);
        } else {
            // Among the connections in use, when tandas went before; an envelope given whole here goes on all of
            // those open already. None is opened now, right before the upload.
            c = !FDiario.FSobreEnVarias ? 0
                : nadaDado              ? abiertas[FSiguiente++ % abiertas.size()]
                                        : FSiguiente++ % FDiario.FEnUso;
            FDiario.FEnUso = std::max(FDiario.FEnUso, c + 1);
            escribir[c].push_back(*f);
        }
        estado.Usadas[c] = 1;
        ++esperados[c];
        TEnvioEnCurso clave;
        clave.TComp = f->TComp;
        clave.NComp = f->NComp;
        suyos[c].push_back(std::move(clave));
    }
    for (auto it = estado.Dados.cbegin(); it != estado.Dados.cend(); ++it)
        if (!posicion.contains(it.key()))
            quitar[it->first].push_back(it.key());
    estado.Dados.clear();

    // Every connection writes what it still has to and names the envelope's file on its records; only when all of
    // them did is each one committed (a failure before: all rolled back, nothing stays).
    auto decision = std::make_shared<std::promise<bool>>();
    const std::shared_future<bool> decidido = decision->get_future().share();
    std::vector<std::future<void>> preparados, cerrados;
    std::vector<std::vector<TEnvioEnCurso>> registrados;
    for (size_t c = 0; c < n; ++c) {
        if (!estado.Usadas[c])
            continue;
        TConexionSobre& cs = *FDiario.FSobre[c];
        QStringList tcomps, ncomps;
        tcomps.reserve(qsizetype(suyos[c].size()));
        ncomps.reserve(qsizetype(suyos[c].size()));
        for (const TEnvioEnCurso& e : suyos[c]) {
            tcomps << e.TComp;
            ncomps << e.NComp;
        }
        preparados.push_back(cs.Hilo.Encolar([d = &FDiario, estado = FEstado, c, escribir = std::move(escribir[c]),
                                              quitar = std::move(quitar[c]), esperado = esperados[c], archivo, digest,
                                              tcomps = std::move(tcomps), ncomps = std::move(ncomps)] {
            TEstadoSobre::TPorConexion& pc = estado->Conexiones[c];
            if (pc.Falla)
                std::rethrow_exception(pc.Falla);
            try {
                db::Connection& con = d->ConexionSobre(c);
                // Dated by the program's clock, the one the next run compares it with: the upload leaves right after.
                const Variant registro = Variant::FromDateTime(Now());
                if (!pc.Abierta) {
                    EmpezarTransaccionSobre(con, d->FSobre[c]->Lz4);
                    pc.Abierta = true;
                }
                std::vector<const TEnvioEnCurso*> p;
                p.reserve(pc.Pendientes.size() + escribir.size());
                for (const TEnvioEnCurso& e : pc.Pendientes)
                    p.push_back(&e);
                for (const TEnvioEnCurso& e : escribir)
                    p.push_back(&e);
                const QString sinDigest;
                EscribirRegistros(con, d->FCorrida, registro, p.data(), p.size(), &estado->Marca, &sinDigest);
                pc.Pendientes.clear();
                QuitarRegistros(con, quitar);
                const qint64 nombrados =
                    CerrarSobreEn(con, archivo, digest, registro, d->FCorrida, estado->Marca, tcomps, ncomps);
                if (nombrados != esperado)
                    throw Exception(QStringLiteral("El registro del envío en curso %1 no quedó completo: %2 de %3 "
                                                   "documentos. No se envía; vuelva a intentarlo.")
                                        .arg(archivo)
                                        .arg(nombrados)
                                        .arg(esperado));
            } catch (...) {
                pc.Falla = std::current_exception();
                throw;
            }
        }));
        cerrados.push_back(cs.Hilo.Encolar([d = &FDiario, estado = FEstado, c, decidido] {
            TEstadoSobre::TPorConexion& pc = estado->Conexiones[c];
            db::Connection& con = *d->FSobre[c]->Con;
            if (!decidido.get()) {
                DeshacerEn(con, pc.Abierta);
                return;
            }
            pc.Abierta = false;
            try {
                con.CommitTrans();
            } catch (...) {
                bool abierta = con.InTransaction();
                DeshacerEn(con, abierta);
                throw;
            }
        }));
        registrados.push_back(std::move(suyos[c]));
    }
    const size_t documentos = finales.size();
    return std::async(std::launch::async, [d = &FDiario, decision, preparados = std::move(preparados),
                                           cerrados = std::move(cerrados), registrados = std::move(registrados),
                                           documentos]() mutable {
        std::exception_ptr falla;
        for (auto& p : preparados) {
            try {
                p.get();
            } catch (...) {
                if (!falla)
                    falla = std::current_exception();
            }
        }
        const bool confirmar = !falla;
        decision->set_value(confirmar);
        std::vector<TEnvioEnCurso> confirmados;
        for (size_t k = 0; k < cerrados.size(); ++k) {
            try {
                cerrados[k].get();
                if (confirmar)
                    confirmados.insert(confirmados.end(), registrados[k].begin(), registrados[k].end());
            } catch (...) {
                if (!falla)
                    falla = std::current_exception();
            }
        }
        if (falla) {
            // Committed on some connections and not on another: those committed are taken back. (Up to then
            // nothing has left: should this fail too, the next run asks the authority about them first.)
            try {
                d->Quitar(confirmados);
            } catch (const Exception& e) {
                ManagedLog().Write(ltError, QStringLiteral("TEnviosEnCurso.Registrar"), e);
            }
            std::rethrow_exception(falla);
        }
        ManagedLog().Write(ltAudit, QStringLiteral("Envío en curso registrado: %1 documentos").arg(documentos));
    });
}

QString DigestArchivo(const QString& Ruta)
{
    QFile f(Ruta);
    if (!f.open(QIODevice::ReadOnly))
        return QString();
    crypto::ResumenIncremental h(crypto::Resumen::Sha256);
    QByteArray parte(1 << 20, Qt::Uninitialized);
    for (;;) {
        const qint64 leidos = f.read(parte.data(), parte.size());
        if (leidos < 0)
            return QString();
        if (leidos == 0)
            break;
        h.Add(parte.constData(), leidos);
    }
    return QString::fromLatin1(h.Final().toHex());
}

QString DigestBytes(const QByteArray& Bytes) { return QString::fromLatin1(crypto::Sha256(Bytes).toHex()); }
