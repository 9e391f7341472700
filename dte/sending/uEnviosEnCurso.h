#pragma once
// The journal of uploads under way (table OVLN_ENVIO_EN_CURSO, the module's own, beside the suite's tables).
//
// Before an envelope leaves, its documents are recorded here, committed on connections of the journal's own (a large
// envelope in parts, each in a transaction of its own, all committed before it leaves), so the record survives
// whatever happens next: a lost answer, the process killed, the database gone. The write-back of "sent" removes the
// record in the same transaction that stores the track id.
// A document that still has a record was perhaps received by the authority: it is never uploaded again until the
// authority, asked about the document itself, answers that it does not know it. The stored state letters keep their
// meaning: a reader that does not know this table sees such a document as not yet answered.

#include "platform/rtl/DateTime.h"

#include <QString>

#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace db {
class Connection;
}

struct TEnvioEnCurso {
    QString TComp;
    QString NComp;
    QString TDocDte;
    int Folio = 0;
    TDateTime FechaEmis = 0;
    QString RutReceptor;
    double MontoExento = 0;
    double MontoGravado = 0;
    double MontoIVA = 0;
    double MontoTotal = 0;
    QString XmlTimbre;
    QString XmlComp;
    QString Archivo;  // the envelope file
    QString Digest;   // SHA-256 of the envelope file, hexadecimal
    QString Corrida;  // the run that recorded it
    // When it was recorded, by the program's clock (the upload left right after).
    TDateTime FechaReg = 0;
};

class TEnviosEnCurso {
public:
    // The journal opens a connection of its own with the given connection string.
    explicit TEnviosEnCurso(const QString& ConnectionString);
    // The journal on a connection the caller owns (tests); it must not be inside the caller's transaction.
    explicit TEnviosEnCurso(db::Connection& Conexion);
    ~TEnviosEnCurso();

    // The identity of this run: records of other runs are the ones to recover.
    const QString& Corrida() const { return FCorrida; }

    // Records the documents of one envelope, committed before this returns; on a failure none stays recorded (as far
    // as the database lets them be taken back). The journal may be used from several threads, one call at a time.
    void Registrar(const std::vector<TEnvioEnCurso>& Envios);
    // Removes the records of these documents, committed before this returns (an upload that surely never left).
    void Quitar(const std::vector<TEnvioEnCurso>& Envios);
    // The record of one document, if any.
    std::optional<TEnvioEnCurso> Buscar(const QString& TComp, const QString& NComp);

    // The statement that removes a document's record, run by the caller inside its own transaction (the write-back).
    static void QuitarEn(db::Connection& Conexion, const QString& TComp, const QString& NComp);
    // The same for several documents of one kind (NComps already quoted as SQL literals).
    static void QuitarVariosEn(db::Connection& Conexion, const QString& TComp, const QStringList& NCompsCitados);

private:
    db::Connection& Conexion();
    void QuitarSinCerrojo(const std::vector<TEnvioEnCurso>& Envios);

    std::mutex FCerrojo;
    std::unique_ptr<db::Connection> FPropia;
    db::Connection* FConexion = nullptr;
    // More connections of the journal's own, for the parts of a large envelope.
    std::vector<std::unique_ptr<db::Connection>> FParalelas;
    QString FCorrida;
    // The opening of the journal's own connections, under way when it was made (waited for before any use).
    std::future<void> FApertura;
};

// Whether an upload recorded at Registro has, at Ahora, been out longer than the authority's processing window
// (Minutos). Until then the authority's "not received" is no proof: it may still be taking the upload in, and the
// document is asked about again later rather than uploaded a second time. A record dated after Ahora (another
// machine's clock ahead) is not past the window.
bool VentanaProcesoCumplida(TDateTime Registro, TDateTime Ahora, int Minutos);

// Into how many parts an envelope of so many records is recorded, on at most MaximoPartes connections.
size_t PartesRegistro(size_t Registros, size_t MaximoPartes);

// SHA-256 of a file's bytes in hexadecimal; empty when it cannot be read.
QString DigestArchivo(const QString& Ruta);
// The same for bytes in memory (an envelope as it was written to its file).
QString DigestBytes(const QByteArray& Bytes);
