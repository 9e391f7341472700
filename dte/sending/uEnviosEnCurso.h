#pragma once
// The journal of uploads under way (table OVLN_ENVIO_EN_CURSO, the module's own, beside the suite's tables).
//
// Before an envelope leaves, its documents are recorded here, committed on connections of the journal's own, so the
// record survives whatever happens next: a lost answer, the process killed, the database gone. The write-back of
// "sent" removes the record in the same transaction that stores the track id.
// The road records an envelope while it is signed (EmpezarSobre): its documents go in tandas as they are signed, into
// transactions of the journal's own connections left open until the envelope is done; the envelope's file name,
// digest and time of record are set by the last statement before the commit. Until then nobody sees them: a process
// stopped before the commit leaves no record of that envelope (it never left), one stopped after it the records of
// an envelope that may have left, complete, as a record made in one step leaves them.
// A document that still has a record was perhaps received by the authority: it is never uploaded again until the
// authority, asked about the document itself, answers that it does not know it. The stored state letters keep their
// meaning: a reader that does not know this table sees such a document as not yet answered.

#include "platform/rtl/DateTime.h"

#include <QString>

#include <atomic>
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
    class TRegistroSobre;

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
    // The run about to be recorded has so many documents: the connections its envelopes will likely be recorded on
    // are opened now, in the background, while its first envelope is read and signed (not when its tandas come
    // faster than one connection writes them, nor right before an upload). Any thread, before EmpezarSobre.
    void Anticipar(size_t Documentos);
    // Starts the record of an envelope that is being signed (see TRegistroSobre). One envelope's record is confirmed
    // or given up before the next one is started.
    std::unique_ptr<TRegistroSobre> EmpezarSobre();
    // Removes the records of these documents, committed before this returns (an upload that surely never left).
    void Quitar(const std::vector<TEnvioEnCurso>& Envios);
    // The record of one document, if any.
    std::optional<TEnvioEnCurso> Buscar(const QString& TComp, const QString& NComp);

    // The statement that removes a document's record, run by the caller inside its own transaction (the write-back).
    static void QuitarEn(db::Connection& Conexion, const QString& TComp, const QString& NComp);
    // The same for several documents of one kind.
    static void QuitarVariosEn(db::Connection& Conexion, const QString& TComp, const QStringList& NComps);

private:
    friend class TRegistroSobre;
    struct TConexionSobre;
    struct TEstadoSobre;
    db::Connection& Conexion();
    // Waits until the journal's connections were opened in the background.
    void EsperarApertura() const;
    // Connection K of an envelope recorded while it is signed, open (on its own thread).
    db::Connection& ConexionSobre(size_t K);
    // Opens (or takes from the process's pool) a connection an envelope is recorded on, and prepares it.
    void AbrirConexionSobre(TConexionSobre& S);
    // The connection the next tanda of an envelope goes to (the caller's thread).
    size_t ConexionEnTurno();
    void QuitarSinCerrojo(const std::vector<TEnvioEnCurso>& Envios);

    std::mutex FCerrojo;
    std::unique_ptr<db::Connection> FPropia;
    db::Connection* FConexion = nullptr;
    // More connections of the journal's own, for the parts of a large envelope given whole (Registrar).
    std::vector<std::unique_ptr<db::Connection>> FParalelas;
    // The connections an envelope is recorded on while it is signed, each with a thread of its own.
    std::vector<std::unique_ptr<TConexionSobre>> FSobre;
    // Envelopes recorded so far (each one's records carry its number until it is confirmed).
    size_t FSobres = 0;
    // The connections of FSobre brought in so far (the first ones): more are only when the tandas come faster than
    // these write them.
    size_t FEnUso = 1;
    QString FCadena;
    // Known once the first of FSobre is open: an envelope may go on all of FSobre (PostgreSQL, where writers of other
    // rows never wait for each other), not only on the first.
    std::atomic<bool> FSobreEnVarias{false};
    QString FCorrida;
    // The opening of the first of FSobre, under way when the journal was made (waited for before any use).
    std::shared_future<void> FApertura;
};

// The record of one envelope made while it is signed. Agregar hands it documents as they are signed: they are written
// on the journal's threads, in transactions left open, and nobody else sees them. Confirmar, once the envelope is
// written, makes the record the envelope's exactly: what was added and is not in it goes, what changed since is
// written again, the missing ones are written, the file name, digest and time of record are set on every record, and
// all is committed. Destroyed unconfirmed (or Descartar) nothing of it stays. Used from one thread.
class TEnviosEnCurso::TRegistroSobre {
public:
    ~TRegistroSobre();
    TRegistroSobre(const TRegistroSobre&) = delete;
    TRegistroSobre& operator=(const TRegistroSobre&) = delete;

    // Documents signed for the envelope (file name and digest are not looked at: not known yet).
    void Agregar(std::vector<TEnvioEnCurso> Envios);
    // The envelope's documents as it went out (each with its file name and digest; a document given twice counts as
    // given last). The answer is ready once they are committed; it raises the failure, and then none of them stays
    // recorded (as far as the database lets them be taken back). Nothing may be added afterwards.
    std::future<void> Confirmar(const std::vector<TEnvioEnCurso>& Envios);
    // Nothing of it stays (the open transactions are rolled back on the journal's threads).
    void Descartar();

    // Records handed to the journal's threads so far (tests).
    size_t Agregados() const { return FAgregados; }

private:
    friend class TEnviosEnCurso;
    explicit TRegistroSobre(TEnviosEnCurso& Diario);

    TEnviosEnCurso& FDiario;
    std::shared_ptr<TEstadoSobre> FEstado;
    size_t FSiguiente = 0;  // the next connection in turn
    size_t FAgregados = 0;
    bool FTerminado = false;
};

// Records per tanda of an envelope recorded while it is signed (the statement of so many is kept prepared).
size_t RegistrosPorTanda();

// Whether an upload recorded at Registro has, at Ahora, been out longer than the authority's processing window
// (Minutos). Until then the authority's "not received" is no proof: it may still be taking the upload in, and the
// document is asked about again later rather than uploaded a second time. A record dated after Ahora (another
// machine's clock ahead) is not past the window.
bool VentanaProcesoCumplida(TDateTime Registro, TDateTime Ahora, int Minutos);

// On how many connections a run of so many documents is recorded as it is signed, of at most Maximo: one for a
// couple of tandas, more for more.
size_t ConexionesAnticipadas(size_t Documentos, size_t Maximo);

// Into how many parts an envelope of so many records is recorded, on at most MaximoPartes connections.
size_t PartesRegistro(size_t Registros, size_t MaximoPartes);

// SHA-256 of a file's bytes in hexadecimal; empty when it cannot be read.
QString DigestArchivo(const QString& Ruta);
// The same for bytes in memory (an envelope as it was written to its file).
QString DigestBytes(const QByteArray& Bytes);
