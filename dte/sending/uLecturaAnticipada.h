#pragma once
// The stored documents of a batch read ahead of the writer, on connections of the reader's own: each reader thread
// opens its own connection (the module's connection string) and takes the items in batch order, a block at a time,
// and opens each document's queries (the module's statements, TdmDTEclConsultas: the sales document's header,
// detail, instalments, taxes, referenced documents and receipt references, or the dispatch guide's header, lines
// and referenced documents). The sales documents of a block are answered from one statement per table
// (LeerVentasEnBloque), each document's datasets holding the rows its own statements give; dispatch guides, and
// what the block leaves, are read each from its own statements.
//
// Given what filling takes (TLlenado: the issuer, the environment, and the module's parameters and customers'
// article codes, copied once for each reader), a reader also fills each sales document it read, with an adapter of
// its own over its own copies, exactly as the send road fills it from the same rows: the road then only moves the
// filled document into the writer's collection. Dispatch guides, and every document when nothing is given to fill
// with, are handed over as opened queries, which the road fills on its own thread.
//
// Documents are read at most Adelanto items past the furthest one asked for, and each reading is freed as soon as
// its document is taken: a document that did not fit in an envelope goes in the next as the writer handed it back,
// and is not asked for again.
//
// A reading that fails keeps the failure as the document's: a database error or a failure of the queries or of the
// filling (an Exception) becomes its Error, as the module's own reading reports it; anything else is raised again
// where the document is taken.

#include <QString>

#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

class TComprobante;
class TConexionesLectura;
class TConsultaDocumento;
class TDocumento;
class TSistema;
class TdmDTEclConsultas;
namespace db {
class Connection;
}

class TLecturaAnticipada {
public:
    // One document's reading.
    struct TLeido {
        bool Ok = false;
        QString Error;             // when not Ok
        std::exception_ptr Falla;  // a failure that is not the document's own: raised again when taken
        std::unique_ptr<TdmDTEclConsultas> Consultas;  // its opened queries, when Ok and not filled
        // When Ok and filled: the documents the adapter made of its rows (one per header row), to be moved into the
        // writer's collection in this order.
        bool Lleno = false;
        std::vector<std::unique_ptr<TDocumento>> Documentos;
        // The adapter ran on it (filled or not): the writer's collection takes the adapter's environment, as when
        // the adapter runs on the collection itself.
        bool Adaptado = false;
        ~TLeido();
    };

    // What the readers fill the sales documents with (all borrowed, only for the constructor, except Sistema, which
    // is read while the readers run and must not change meanwhile).
    struct TLlenado {
        TSistema* Sistema = nullptr;  // the issuer, as the writer's collection has it
        bool Certificacion = false;   // the adapter's certification environment
        // The module's parameters and customers' article codes, open; each reader fills from copies of its own.
        const TConsultaDocumento* Parametros = nullptr;
        const TConsultaDocumento* Articulos = nullptr;
        // Not empty when these could not be opened: the error of every sales document that was read.
        QString Error;
    };

    // Sales documents read together, one statement per table (LeerVentasEnBloque): the first block of a batch
    // takes PrimerBloque items, the second reaches the block size given, and every later block takes that size.
    static constexpr size_t BloquePorDefecto = 64;
    static constexpr size_t PrimerBloque = 8;
    // The items of the block that starts at Desde, with blocks of Bloque items.
    static size_t TamanoBloque(size_t Desde, size_t Bloque);
    // The items a reader reads in the block that starts at Desde, in a batch of Total items read at most Adelanto
    // items beyond the furthest asked for: TamanoBloque's, never more than Adelanto nor past the batch's end.
    static size_t TamanoBloqueLeido(size_t Desde, size_t Bloque, size_t Adelanto, size_t Total);
    // Whether the block that starts at Siguiente may be read now, the furthest item asked for being Tomado: only
    // whole, so that a reader ahead of its taker waits for room for a block instead of reading each place the taker
    // frees on its own.
    static bool CabeBloque(size_t Siguiente, size_t Tomado, size_t Adelanto, size_t Bloque, size_t Total);

    // Items: the batch, in order (borrowed, alive while this reader is). Lectores: reader threads (at least one,
    // at most one per Bloque items). Bloque: the items a reader takes at a time once past the batch's first blocks (1:
    // each document from its own statements).
    // Llenado: what the sales documents are filled with (none: every reading is handed over as opened queries).
    // Conexiones: connections kept from an earlier run, which the readers take before opening new ones and give
    // back when they end (borrowed, alive while this reader is; none: each reader's connection is closed).
    TLecturaAnticipada(const QString& CadenaConexion, bool EsDulan, std::vector<TComprobante*> Items, int Lectores,
                       size_t Adelanto, size_t Bloque = BloquePorDefecto, const TLlenado* Llenado = nullptr,
                       TConexionesLectura* Conexiones = nullptr);
    // Stops the readers (a document being read is finished first) and closes their connections (or gives them back
    // to be kept).
    ~TLecturaAnticipada();
    TLecturaAnticipada(const TLecturaAnticipada&) = delete;
    TLecturaAnticipada& operator=(const TLecturaAnticipada&) = delete;

    // The reading of the item at Indice, waiting for it; it stays until released or let go. nullptr when it was
    // let go or released already: the caller reads the document itself.
    TLeido* Tomar(size_t Indice);
    // The reading of the item at Indice is done with (its document was filled): freed at once.
    void Soltar(size_t Indice);
    // The documents before Indice are done with (sent or left out): freed, and the readers may go further.
    void LiberarHasta(size_t Indice);

    // Whether a document is read as a sales document (else as a dispatch guide), and as a receipt.
    static bool EsVentas(const TComprobante& Item);

private:
    // One reader's own filling: its adapter and its copies of the parameters and article codes.
    struct TLlenador;

    // Primero: the reader that connects first, alone.
    void Leer(TLlenador* Llenador, bool Primero);
    // Reads the items from Desde on, one per reading of Leidos.
    // Llenador: the reader's filling, when it fills (its kept queries serve before new ones are made).
    void LeerBloque(db::Connection& Conexion, size_t Desde, std::vector<std::unique_ptr<TLeido>>& Leidos,
                    TLlenador* Llenador);
    std::unique_ptr<TdmDTEclConsultas> NuevasConsultas(db::Connection& Conexion, TLlenador* Llenador) const;
    // Keeps a document's queries, closed and without filters, for the reader's next documents.
    static void Guardar(TLlenador& Llenador, std::unique_ptr<TdmDTEclConsultas> Consultas);
    static void LeerDocumento(TdmDTEclConsultas& Consultas, const TComprobante& Item, TLeido& Leido);
    // Fills a sales document that was read (Ok) from its queries, which are kept for the reader's next documents.
    void Llenar(TLlenador& Llenador, const TComprobante& Item, TLeido& Leido) const;

    const QString FCadena;
    const bool FEsDulan;
    const std::vector<TComprobante*> FItems;
    const size_t FAdelanto;
    const size_t FBloque;
    TConexionesLectura* const FConexiones;
    TSistema* FSistema = nullptr;
    bool FCertificacion = false;
    QString FErrorLlenado;
    std::vector<std::unique_ptr<TLlenador>> FLlenadores;  // one per reader, when filling
    std::mutex FCandado;
    std::condition_variable FAviso;  // readers: room ahead, the first connection, stop
    std::condition_variable FListo;  // a reading was handed over
    std::vector<std::unique_ptr<TLeido>> FLeidos;
    std::vector<bool> FSoltados;
    size_t FSiguiente = 0;  // the next item a reader takes
    size_t FLiberado = 0;   // items before this one are released
    size_t FTomado = 0;     // one past the furthest item asked for (or released)
    bool FParar = false;
    bool FPrimeraConexion = false;  // the first reader's connection was tried
    std::vector<std::thread> FLectores;
};
