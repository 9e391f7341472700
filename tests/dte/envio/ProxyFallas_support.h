#pragma once
// A TCP proxy of the tests, on loopback, between the program and the simulated authority. It forwards bytes both
// ways and, when told, cuts the answer of a large request (an upload): the request reaches the server whole and
// the server answers, but the client gets a connection reset instead of the answer. That is the case of an answer
// lost after the authority registered the envelope. TLS passes through untouched (the proxy never reads it).

#include <QtGlobal>

#include <atomic>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace pruebas {

class ProxyFallas {
public:
    explicit ProxyFallas(int PuertoDestino);
    ~ProxyFallas();
    ProxyFallas(const ProxyFallas&) = delete;
    ProxyFallas& operator=(const ProxyFallas&) = delete;

    int Puerto() const { return FPuerto; }
    // The answers of the next `n` connections whose request exceeds `umbral` bytes are cut.
    void CortarRespuestas(int n, qint64 umbral = 8000);
    // How many answers were cut so far.
    int Cortadas() const { return FCortadas.load(); }
    // Waits until the server has answered `n` of the cut requests in all (it registered them); false on time-out.
    bool EsperarRespondidas(int n, int esperaMs = 10000) const;

private:
    void Aceptar();
    void Atender(int cliente);

    int FDestino;
    int FPuerto = 0;
    int FEscucha = -1;
    std::atomic<bool> FParar{false};
    std::atomic<int> FPorCortar{0};
    std::atomic<qint64> FUmbral{8000};
    std::atomic<int> FCortadas{0};
    std::atomic<int> FRespondidas{0};
    std::thread FAceptador;
    std::mutex FM;
    std::vector<std::thread> FConexiones;
};

}  // namespace pruebas
