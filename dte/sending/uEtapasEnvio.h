#pragma once
// The time a send run spends in each of its stages, summed over the run's threads: the reading of the documents,
// writing + stamping + signing the envelopes, the journal record, the upload with the wait for the authority's
// answer, the write-back of each envelope (on a thread of its own), and the time the run's own thread stood waiting
// for an upload's answer or for a write-back (the parts of the upload and the write-back that nothing overlapped).
// The stages overlap, so their sum may exceed the run's wall time; the waits are what the overlap did not hide.

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>

enum class TEtapaEnvio {
    Lectura,       // reading the stored documents into the writer's collection
    Firma,         // writing, stamping and signing an envelope, and saving its file
    Subida,        // the upload and the wait for its answer (its own thread)
    EscrituraBD,   // the write-back of an uploaded envelope's documents (its own thread)
    EsperaSubida,  // the run's thread waiting for an upload's answer
    // The run's thread waiting for an envelope's write-back: before the next envelope leaves, at the end of the run,
    // and while a reading that runs statements on the batch's connection waits for it.
    EsperaEscritura,
    // The run's thread outside reading and signing, by what it does (with the waits above, the whole of its time
    // but for what none of them names):
    Limpieza,  // letting the previous envelope's documents and readings go before the next is read
    // An envelope's journal records (handed to the journal as its documents are signed) and what each item is handed
    // back, once it is signed.
    Entregas,
    Cierre,    // settling an envelope: its items' stamps, DTEs, amounts and track ids, its result lines
    Despacho,  // starting an envelope's upload and write-back threads
    Corrida,   // the whole run (enviarDTEs), on its own thread
    // The rest of an envelope's journal record once it is signed (its last records and the commit), awaited on a
    // thread of its own.
    Registro,
};
inline constexpr int CantidadEtapasEnvio = 12;

class TTiemposEnvio {
public:
    // Adds a stretch of time to a stage (thread-safe).
    void Sumar(TEtapaEnvio Etapa, std::chrono::nanoseconds Tiempo)
    {
        FNanos[static_cast<size_t>(Etapa)].fetch_add(Tiempo.count(), std::memory_order_relaxed);
    }
    // The time of a stage so far, in seconds.
    double Segundos(TEtapaEnvio Etapa) const
    {
        return double(FNanos[static_cast<size_t>(Etapa)].load(std::memory_order_relaxed)) / 1e9;
    }
    void Reiniciar()
    {
        for (auto& n : FNanos)
            n.store(0, std::memory_order_relaxed);
    }

private:
    std::array<std::atomic<std::int64_t>, CantidadEtapasEnvio> FNanos{};
};

// Adds the time from its creation to its end to one stage of a run's times (none: measures nothing).
class TCronometroEtapa {
public:
    TCronometroEtapa(TTiemposEnvio* Tiempos, TEtapaEnvio Etapa)
        : FTiempos(Tiempos), FEtapa(Etapa), FDesde(std::chrono::steady_clock::now())
    {}
    ~TCronometroEtapa()
    {
        if (FTiempos)
            FTiempos->Sumar(FEtapa, std::chrono::steady_clock::now() - FDesde);
    }
    TCronometroEtapa(const TCronometroEtapa&) = delete;
    TCronometroEtapa& operator=(const TCronometroEtapa&) = delete;

private:
    TTiemposEnvio* FTiempos;
    TEtapaEnvio FEtapa;
    std::chrono::steady_clock::time_point FDesde;
};
