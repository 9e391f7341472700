#include "ProxyFallas_support.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <chrono>
#include <stdexcept>

namespace pruebas {

namespace {

int Conectar(int puerto)
{
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(puerto));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        ::close(s);
        return -1;
    }
    return s;
}

// Closes with a reset instead of an orderly end.
void Reiniciar(int s)
{
    linger l{1, 0};
    ::setsockopt(s, SOL_SOCKET, SO_LINGER, &l, sizeof l);
    ::close(s);
}

bool EnviarTodo(int s, const char* datos, ssize_t n)
{
    while (n > 0) {
        const ssize_t w = ::send(s, datos, static_cast<size_t>(n), MSG_NOSIGNAL);
        if (w <= 0)
            return false;
        datos += w;
        n -= w;
    }
    return true;
}

}  // namespace

ProxyFallas::ProxyFallas(int PuertoDestino) : FDestino(PuertoDestino)
{
    FEscucha = ::socket(AF_INET, SOCK_STREAM, 0);
    int uno = 1;
    ::setsockopt(FEscucha, SOL_SOCKET, SO_REUSEADDR, &uno, sizeof uno);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = 0;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(FEscucha, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(FEscucha, 64) != 0)
        throw std::runtime_error("proxy: no se pudo escuchar");
    socklen_t largo = sizeof a;
    ::getsockname(FEscucha, reinterpret_cast<sockaddr*>(&a), &largo);
    FPuerto = ntohs(a.sin_port);
    FAceptador = std::thread([this] { Aceptar(); });
}

ProxyFallas::~ProxyFallas()
{
    FParar = true;
    if (FAceptador.joinable())
        FAceptador.join();
    ::close(FEscucha);
    std::lock_guard<std::mutex> g(FM);
    for (std::thread& t : FConexiones)
        if (t.joinable())
            t.join();
}

void ProxyFallas::CortarRespuestas(int n, qint64 umbral)
{
    FUmbral = umbral;
    FPorCortar = n;
}

void ProxyFallas::Aceptar()
{
    while (!FParar) {
        pollfd p{FEscucha, POLLIN, 0};
        if (::poll(&p, 1, 50) <= 0)
            continue;
        const int cliente = ::accept(FEscucha, nullptr, nullptr);
        if (cliente < 0)
            continue;
        std::lock_guard<std::mutex> g(FM);
        FConexiones.emplace_back([this, cliente] { Atender(cliente); });
    }
}

void ProxyFallas::Atender(int cliente)
{
    const int servidor = Conectar(FDestino);
    if (servidor < 0) {
        ::close(cliente);
        return;
    }
    using Reloj = std::chrono::steady_clock;
    qint64 pedidos = 0;
    bool cortar = false;
    auto ultimoCliente = Reloj::now();
    char buf[16384];
    while (!FParar) {
        // Armed: once the client has sent its whole request and waits (silent for a while), it gets a reset; the
        // server keeps the request and its answer is read here and dropped. Server bytes before that (TLS
        // session tickets while the client still writes) are dropped too: the client does not need them.
        if (cortar && cliente >= 0 && Reloj::now() - ultimoCliente > std::chrono::milliseconds(300)) {
            Reiniciar(cliente);
            cliente = -1;
            ++FCortadas;
        }
        pollfd p[2] = {{servidor, POLLIN, 0}, {cliente, POLLIN, 0}};
        const nfds_t n = cliente >= 0 ? 2 : 1;
        if (::poll(p, n, 50) <= 0)
            continue;
        if (n == 2 && (p[1].revents & (POLLIN | POLLHUP | POLLERR))) {
            const ssize_t r = ::recv(cliente, buf, sizeof buf, 0);
            if (r <= 0 || !EnviarTodo(servidor, buf, r))
                break;
            ultimoCliente = Reloj::now();
            pedidos += r;
            if (!cortar && pedidos > FUmbral.load()) {
                int quedan = FPorCortar.load();
                while (quedan > 0 && !FPorCortar.compare_exchange_weak(quedan, quedan - 1)) {
                }
                cortar = quedan > 0;
            }
        }
        if (p[0].revents & (POLLIN | POLLHUP | POLLERR)) {
            const ssize_t r = ::recv(servidor, buf, sizeof buf, 0);
            if (cortar) {
                const bool respuesta =
                    r <= 0 || cliente < 0 || Reloj::now() - ultimoCliente > std::chrono::milliseconds(100);
                if (!respuesta)
                    continue;  // a TLS record while the client still writes: dropped
                // The server answered (or closed) after the whole request: the client gets a reset instead.
                if (cliente >= 0) {
                    Reiniciar(cliente);
                    cliente = -1;
                    ++FCortadas;
                }
                ++FRespondidas;
                break;
            }
            if (r <= 0 || !EnviarTodo(cliente, buf, r))
                break;
        }
    }
    if (qEnvironmentVariableIsSet("OVLN_PROXY_TRAZA"))
        fprintf(stderr, "proxy: conexión de %lld bytes\n", static_cast<long long>(pedidos));
    if (cliente >= 0)
        ::close(cliente);
    ::close(servidor);
}

bool ProxyFallas::EsperarRespondidas(int n, int esperaMs) const
{
    const auto fin = std::chrono::steady_clock::now() + std::chrono::milliseconds(esperaMs);
    while (FRespondidas.load() < n) {
        if (std::chrono::steady_clock::now() > fin)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

}  // namespace pruebas
