/*
 * Keeps one row per book in a table of uploads under way, written through a connection separate
 * from the caller's, so a rollback of the caller's work does not undo it. A send records the book
 * with its digest, adds the track id when it comes and removes the row once the outcome is known;
 * the run identity made in the constructor tells rows of this run from those of others. QuitarEn
 * is the exception: it uses the caller's connection, so the removal is committed or undone
 * together with the caller's own writes.
 */
#include "books/uLibrosEnCurso.h"

#include "data/uTransaccion.h"
#include "foundation/uQxWriteToLog.h"
#include "platform/db/Connection.h"
#include "platform/db/Recordset.h"
#include "platform/rtl/FloatFormat.h"

#include <QUuid>

#include <cmath>

namespace {

db::Parameter P(const Variant& v)
{
    db::Parameter p;
    p.Value = v;
    return p;
}

// Book keys are whole numbers kept as doubles.
qint64 Clave(double IdLibro) { return static_cast<qint64>(std::llround(IdLibro)); }

const QString kQuitar = QStringLiteral("DELETE FROM OVLN_LIBRO_EN_CURSO WHERE TABLA_LIBROS = ? AND ID_LIBRO = ?");

}  // namespace

TLibrosEnCurso::TLibrosEnCurso(const QString& ConnectionString)
    : FConexion(std::make_unique<db::Connection>()), FCorrida(QUuid::createUuid().toString(QUuid::WithoutBraces))
{
    FConexion->SetConnectionString(ConnectionString);
}

TLibrosEnCurso::~TLibrosEnCurso() = default;

db::Connection& TLibrosEnCurso::Conexion()
{
    // Opened on first use, and opened again if it is found closed, so building the journal costs
    // no connection.
    if (!FConexion->Connected())
        FConexion->Open();
    return *FConexion;
}

void TLibrosEnCurso::Registrar(const QString& TablaLibros, double IdLibro, const QString& Digest)
{
    db::Connection& c = Conexion();
    TTransaccion t(c, QStringLiteral("TLibrosEnCurso.Registrar"));
    // Deleting first keeps one row per book: a repeated upload replaces the digest and the run and
    // starts with an empty track id.
    c.Execute(kQuitar, {P(TablaLibros), P(Clave(IdLibro))});
    c.Execute(QStringLiteral("INSERT INTO OVLN_LIBRO_EN_CURSO (TABLA_LIBROS, ID_LIBRO, TRACK_ID, DIGEST, CORRIDA, "
                             "FECHA_REG) VALUES (?, ?, '', ?, ?, getdate())"),
              {P(TablaLibros), P(Clave(IdLibro)), P(Digest), P(FCorrida)});
    t.Confirmar();
    ManagedLog().Write(
        ltAudit, QStringLiteral("Envío de libro en curso registrado: %1 %2").arg(TablaLibros).arg(Clave(IdLibro)));
}

void TLibrosEnCurso::FijarTrackId(const QString& TablaLibros, double IdLibro, const QString& TrackId)
{
    db::Connection& c = Conexion();
    TTransaccion t(c, QStringLiteral("TLibrosEnCurso.FijarTrackId"));
    c.Execute(QStringLiteral("UPDATE OVLN_LIBRO_EN_CURSO SET TRACK_ID = ? WHERE TABLA_LIBROS = ? AND ID_LIBRO = ?"),
              {P(TrackId), P(TablaLibros), P(Clave(IdLibro))});
    t.Confirmar();
}

void TLibrosEnCurso::Quitar(const QString& TablaLibros, double IdLibro)
{
    db::Connection& c = Conexion();
    TTransaccion t(c, QStringLiteral("TLibrosEnCurso.Quitar"));
    c.Execute(kQuitar, {P(TablaLibros), P(Clave(IdLibro))});
    t.Confirmar();
}

std::optional<TLibroEnCurso> TLibrosEnCurso::Buscar(const QString& TablaLibros, double IdLibro)
{
    const auto rs = Conexion().OpenRecordset(
        QStringLiteral("SELECT TRACK_ID, DIGEST, CORRIDA FROM OVLN_LIBRO_EN_CURSO WHERE TABLA_LIBROS = ? AND "
                       "ID_LIBRO = ?"),
        db::CursorType::ForwardOnly, {P(TablaLibros), P(Clave(IdLibro))});
    if (rs->Eof())
        return std::nullopt;
    const auto texto = [&](int i) {
        const Variant v = rs->Fields(i).Value();
        // NULL and blank text both read as empty, which the send takes as "no track id yet".
        return v.IsClear() ? QString() : v.ToString().trimmed();
    };
    TLibroEnCurso r;
    r.TablaLibros = TablaLibros;
    r.IdLibro = IdLibro;
    r.TrackId = texto(0);
    r.Digest = texto(1);
    r.Corrida = texto(2);
    return r;
}

void TLibrosEnCurso::QuitarEn(db::Connection& Conexion, const QString& TablaLibros, double IdLibro)
{
    Conexion.Execute(kQuitar, {P(TablaLibros), P(Clave(IdLibro))});
}
