#pragma once
// The journal of book uploads under way (table OVLN_LIBRO_EN_CURSO, the module's own, beside the suite's tables).
//
// Before a book leaves, it is recorded here, committed at once on a connection of the journal's own, so the record
// survives a lost answer, the process killed or the database gone. The authority's track id is written into the
// record as soon as it comes, before the book's row is marked sent. A book that still has a record may have been
// received by the authority: it is never uploaded blindly again. The book's own state letters keep their meaning.

#include <QString>

#include <memory>
#include <optional>

namespace db {
class Connection;
}

struct TLibroEnCurso {
    QString TablaLibros;
    double IdLibro = 0;
    QString TrackId;  // empty until the authority gave one
    QString Digest;   // SHA-256 of the uploaded file, hexadecimal
    QString Corrida;  // the run that recorded it
};

class TLibrosEnCurso {
public:
    // The journal opens a connection of its own with the given connection string.
    explicit TLibrosEnCurso(const QString& ConnectionString);
    ~TLibrosEnCurso();
    TLibrosEnCurso(const TLibrosEnCurso&) = delete;
    TLibrosEnCurso& operator=(const TLibrosEnCurso&) = delete;

    // The identity of this run: records of other runs are the ones to settle.
    const QString& Corrida() const { return FCorrida; }

    // Each of these is committed before it returns.
    void Registrar(const QString& TablaLibros, double IdLibro, const QString& Digest);
    void FijarTrackId(const QString& TablaLibros, double IdLibro, const QString& TrackId);
    void Quitar(const QString& TablaLibros, double IdLibro);
    std::optional<TLibroEnCurso> Buscar(const QString& TablaLibros, double IdLibro);

    // The statement that removes a book's record, run by the caller inside its own transaction (the write-back).
    static void QuitarEn(db::Connection& Conexion, const QString& TablaLibros, double IdLibro);

private:
    db::Connection& Conexion();

    std::unique_ptr<db::Connection> FConexion;
    QString FCorrida;
};
