#pragma once
// A TCP proxy of the tests, on loopback, between the program and the simulated authority. It forwards bytes both
// ways and, when told, spoils the answer of a large request (an upload): the request reaches the server whole and
// the server answers, but the client gets something else instead of that answer. That is the case of an answer
// lost after the authority registered the envelope.
//
// Made with a port alone it never reads TLS and can only cut (a connection reset). Made with a certificate and its
// key it ends TLS on each side, as a gateway in front of the authority does, reads each request and its answer and
// can put in their place a gateway's error status, a page of its own or a reply that is not HTTP.

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <atomic>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace pruebas {

// What the client gets instead of the server's answer.
enum class FallaRespuesta {
    Corte,       // a connection reset
    Estado504,   // "504 Gateway Time-out" with a gateway's page
    Estado502,   // "502 Bad Gateway" with a gateway's page
    NoHttp,      // a line that is not HTTP, then the connection closed
    PaginaHtml,  // "200 OK" with a firewall's HTML page
};

class ProxyFallas {
public:
    explicit ProxyFallas(int PuertoDestino);
    // Ends TLS with this certificate and key (PEM) and speaks TLS to the server.
    ProxyFallas(int PuertoDestino, const QString& Certificado, const QString& Llave);
    ~ProxyFallas();
    ProxyFallas(const ProxyFallas&) = delete;
    ProxyFallas& operator=(const ProxyFallas&) = delete;

    int Puerto() const { return FPuerto; }
    // The answers of the next `n` connections whose request exceeds `umbral` bytes are cut.
    void CortarRespuestas(int n, qint64 umbral = 8000);
    // The same with another kind of failure (all but Corte need the TLS-ending proxy); with `ruta`, only requests
    // to that path count (the TLS-ending proxy reads the request line).
    void FallarRespuestas(int n, FallaRespuesta falla, qint64 umbral = 8000, const QByteArray& ruta = QByteArray());
    // How many answers were cut so far.
    int Cortadas() const { return FCortadas.load(); }
    // Waits until the server has answered `n` of the cut requests in all (it registered them); false on time-out.
    bool EsperarRespondidas(int n, int esperaMs = 10000) const;

private:
    void Aceptar();
    void Atender(int cliente);
    void AtenderTls(int cliente);

    int FDestino;
    int FPuerto = 0;
    int FEscucha = -1;
    std::atomic<bool> FParar{false};
    std::atomic<int> FPorCortar{0};
    std::atomic<qint64> FUmbral{8000};
    std::atomic<FallaRespuesta> FFalla{FallaRespuesta::Corte};
    std::mutex FMRuta;
    QByteArray FRuta;
    void* FServidorTls = nullptr;  // SSL_CTX of the side facing the client
    void* FClienteTls = nullptr;   // SSL_CTX of the side facing the server
    std::atomic<int> FCortadas{0};
    std::atomic<int> FRespondidas{0};
    std::thread FAceptador;
    std::mutex FM;
    std::vector<std::thread> FConexiones;
};

}  // namespace pruebas
