/*
 * Stands between a client and a server on the loopback interface, lets the request reach the
 * server and then withholds or replaces the answer. One thread accepts and each connection gets
 * its own: without certificates it relays raw bytes, with them it ends TLS on both sides and
 * handles one HTTP exchange. FallarRespuestas arms a number of failures, and connections whose
 * request exceeds the threshold claim them from the shared counter FPorCortar. FRespondidas and
 * FCortadas count server answers and client failures on those connections, so a test can wait for
 * the server's side with EsperarRespondidas.
 */
#include "ProxyFallas_support.h"

#include <openssl/err.h>
#include <openssl/ssl.h>

#include <QByteArray>
#include <QFile>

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
    // Linger on with zero seconds makes close discard unsent data and send a TCP reset.
    linger l{1, 0};
    ::setsockopt(s, SOL_SOCKET, SO_LINGER, &l, sizeof l);
    ::close(s);
}

bool EnviarTodo(int s, const char* datos, ssize_t n)
{
    while (n > 0) {
        // MSG_NOSIGNAL turns a write to a closed peer into an error return; otherwise SIGPIPE
        // could end the whole test process. send may also take only part of the data, hence the
        // loop.
        const ssize_t w = ::send(s, datos, static_cast<size_t>(n), MSG_NOSIGNAL);
        if (w <= 0)
            return false;
        datos += w;
        n -= w;
    }
    return true;
}

// Blocking reads and writes of a proxied connection give up after this long.
void LimitarEspera(int s)
{
    timeval t{10, 0};
    ::setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, &t, sizeof t);
    ::setsockopt(s, SOL_SOCKET, SO_SNDTIMEO, &t, sizeof t);
}

bool EscribirTls(SSL* ssl, const QByteArray& datos)
{
    qsizetype hecho = 0;
    // Empty data returns true without calling SSL_write, whose behaviour for zero bytes is
    // undefined.
    while (hecho < datos.size()) {
        const int w = SSL_write(ssl, datos.constData() + hecho, static_cast<int>(datos.size() - hecho));
        if (w <= 0)
            return false;
        hecho += w;
    }
    return true;
}

// The value of a header in a block of headers (any case), -1 when absent.
qint64 LargoContenido(const QByteArray& cabeceras)
{
    for (const QByteArray& linea : cabeceras.split('\n')) {
        const qsizetype dos = linea.indexOf(':');
        if (dos > 0 && linea.left(dos).trimmed().toLower() == "content-length")
            return linea.mid(dos + 1).trimmed().toLongLong();
    }
    return -1;
}

// Reads one HTTP message (headers, then a body of Content-Length bytes; without it, up to the end of the
// connection). Empty when nothing came.
QByteArray LeerMensaje(SSL* ssl, bool hastaElFinSinLargo)
{
    QByteArray m;
    char buf[16384];
    qsizetype finCabeceras = -1;
    qint64 largo = -1;
    for (;;) {
        // The whole buffer is searched after each read, because the blank line may arrive split
        // between two reads.
        if (finCabeceras < 0) {
            finCabeceras = m.indexOf("\r\n\r\n");
            if (finCabeceras >= 0) {
                finCabeceras += 4;
                largo = LargoContenido(m.left(finCabeceras));
                // A request without a length is taken to have no body, since its client keeps the
                // connection open waiting for the answer. For an answer, -1 stays and reading goes
                // on until the server closes.
                if (largo < 0 && !hastaElFinSinLargo)
                    largo = 0;
            }
        }
        // With 120 bytes of headers, blank line included, and Content-Length 30, this returns once
        // 150 bytes are in.
        if (finCabeceras >= 0 && largo >= 0 && m.size() - finCabeceras >= largo)
            return m;
        const int r = SSL_read(ssl, buf, sizeof buf);
        // An end, an error or a timeout returns what has arrived so far, possibly a partial
        // message.
        if (r <= 0)
            return m;
        m.append(buf, r);
    }
}

// The request as it goes to the server: one request per connection.
QByteArray ConCierre(const QByteArray& peticion)
{
    const qsizetype fin = peticion.indexOf("\r\n\r\n");
    if (fin < 0)
        return peticion;
    // The client's own Connection header is dropped and replaced by "close". The server then ends
    // the connection after answering, which is how LeerMensaje finds the end of an answer without
    // Content-Length.
    QByteArray cabeceras;
    for (const QByteArray& linea : peticion.left(fin).split('\n')) {
        if (linea.trimmed().toLower().startsWith("connection:"))
            continue;
        // Splitting at the line feed leaves the carriage return on each line but the last, whose
        // line end was cut off with the blank line.
        cabeceras += linea.endsWith('\r') ? linea + '\n' : linea + "\r\n";
    }
    return cabeceras + "Connection: close\r\n\r\n" + peticion.mid(fin + 4);
}

QByteArray PaginaPasarela(int estado, const QByteArray& texto)
{
    const QByteArray cuerpo = "<html><head><title>" + QByteArray::number(estado) + " " + texto +
                              "</title></head><body><h1>" + texto + "</h1><p>pasarela.example.com</p></body></html>";
    return "HTTP/1.1 " + QByteArray::number(estado) + " " + texto +
           "\r\nContent-Type: text/html\r\nContent-Length: " + QByteArray::number(cuerpo.size()) +
           "\r\nConnection: close\r\n\r\n" + cuerpo;
}

QByteArray RespuestaFalla(FallaRespuesta falla)
{
    switch (falla) {
    case FallaRespuesta::Estado504:
        return PaginaPasarela(504, "Gateway Time-out");
    case FallaRespuesta::Estado502:
        return PaginaPasarela(502, "Bad Gateway");
    // There is no status line, so this cannot be read as an HTTP response.
    case FallaRespuesta::NoHttp:
        return "ERR pasarela.example.com: servicio no disponible\r\n";
    // The status is 200, so only the content tells the client that this is not the expected
    // answer.
    case FallaRespuesta::PaginaHtml: {
        const QByteArray cuerpo = "<html><body><h2>Acceso bloqueado por el cortafuegos</h2>"
                                  "<p>Solicitud 0000 retenida para revisión.</p></body></html>";
        return "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nContent-Length: " + QByteArray::number(cuerpo.size()) +
               "\r\nConnection: close\r\n\r\n" + cuerpo;
    }
    // A cut has no bytes to send; AtenderTls resets the connection without calling this function.
    case FallaRespuesta::Corte:
        break;
    }
    return QByteArray();
}

}  // namespace

ProxyFallas::ProxyFallas(int PuertoDestino, const QString& Certificado, const QString& Llave)
    : ProxyFallas(PuertoDestino)
{
    SSL_CTX* servidor = SSL_CTX_new(TLS_server_method());
    // The delegated constructor has already completed, so a throw here runs the destructor, which
    // stops and joins the accepting thread.
    if (!servidor || SSL_CTX_use_certificate_chain_file(servidor, QFile::encodeName(Certificado).constData()) != 1 ||
        SSL_CTX_use_PrivateKey_file(servidor, QFile::encodeName(Llave).constData(), SSL_FILETYPE_PEM) != 1)
        throw std::runtime_error("proxy: no se pudo cargar el certificado");
    SSL_CTX* cliente = SSL_CTX_new(TLS_client_method());
    // The handshake with the destination goes ahead whatever certificate it presents.
    SSL_CTX_set_verify(cliente, SSL_VERIFY_NONE, nullptr);
    FServidorTls = servidor;
    FClienteTls = cliente;
}

ProxyFallas::ProxyFallas(int PuertoDestino) : FDestino(PuertoDestino)
{
    FEscucha = ::socket(AF_INET, SOCK_STREAM, 0);
    int uno = 1;
    ::setsockopt(FEscucha, SOL_SOCKET, SO_REUSEADDR, &uno, sizeof uno);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    // Port 0 lets the system pick a free one; getsockname below reads back which.
    a.sin_port = 0;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(FEscucha, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(FEscucha, 64) != 0)
        throw std::runtime_error("proxy: no se pudo escuchar");
    socklen_t largo = sizeof a;
    ::getsockname(FEscucha, reinterpret_cast<sockaddr*>(&a), &largo);
    FPuerto = ntohs(a.sin_port);
    // Started last, when the socket is already listening and the port is known.
    FAceptador = std::thread([this] { Aceptar(); });
}

ProxyFallas::~ProxyFallas()
{
    // The order matters. The accepting thread is joined first so that no connection is added
    // afterwards and nobody polls the socket when it is closed. The connection threads come next,
    // and the TLS contexts they use are freed last. Plain connections notice FParar between polls;
    // TLS ones do not look at it and end with their exchange or its timeouts.
    FParar = true;
    if (FAceptador.joinable())
        FAceptador.join();
    ::close(FEscucha);
    {
        std::lock_guard<std::mutex> g(FM);
        for (std::thread& t : FConexiones)
            if (t.joinable())
                t.join();
    }
    SSL_CTX_free(static_cast<SSL_CTX*>(FServidorTls));
    SSL_CTX_free(static_cast<SSL_CTX*>(FClienteTls));
}

void ProxyFallas::CortarRespuestas(int n, qint64 umbral) { FallarRespuestas(n, FallaRespuesta::Corte, umbral); }

void ProxyFallas::FallarRespuestas(int n, FallaRespuesta falla, qint64 umbral, const QByteArray& ruta)
{
    // The plain proxy sees only the raw stream, so it can cut a connection but neither match a
    // path nor write an answer of its own.
    if ((falla != FallaRespuesta::Corte || !ruta.isEmpty()) && !FServidorTls)
        throw std::logic_error("proxy: solo el proxy que termina TLS cambia respuestas");
    {
        std::lock_guard<std::mutex> g(FMRuta);
        FRuta = ruta;
    }
    FUmbral = umbral;
    FFalla = falla;
    // The count goes last because it arms the failures: a TLS connection that claims one reads
    // FFalla afterwards and finds the kind already set.
    FPorCortar = n;
}

void ProxyFallas::Aceptar()
{
    while (!FParar) {
        // The 50 ms limit lets the loop notice FParar even when no client connects.
        pollfd p{FEscucha, POLLIN, 0};
        if (::poll(&p, 1, 50) <= 0)
            continue;
        const int cliente = ::accept(FEscucha, nullptr, nullptr);
        if (cliente < 0)
            continue;
        // FConexiones is shared with the destructor. Finished threads stay in it until they are
        // joined there.
        std::lock_guard<std::mutex> g(FM);
        if (FServidorTls)
            FConexiones.emplace_back([this, cliente] { AtenderTls(cliente); });
        else
            FConexiones.emplace_back([this, cliente] { Atender(cliente); });
    }
}

// Relays both directions in one thread until either side closes or a send fails. `pedidos` adds up
// the client's raw bytes; once it passes the threshold and a failure is claimed, `cortar` stays
// true and nothing more from the server reaches the client.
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
        // After the reset only the server is polled, so that its answer can still be counted.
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
                // Takes one failure without letting two connections share it. With the count at 1,
                // one thread swaps it to 0 and keeps `quedan` at 1, so it cuts; the other's
                // exchange fails, reloads 0 and leaves the loop with nothing claimed.
                int quedan = FPorCortar.load();
                while (quedan > 0 && !FPorCortar.compare_exchange_weak(quedan, quedan - 1)) {
                }
                cortar = quedan > 0;
            }
        }
        if (p[0].revents & (POLLIN | POLLHUP | POLLERR)) {
            const ssize_t r = ::recv(servidor, buf, sizeof buf, 0);
            if (cortar) {
                // Data counts as the answer only if the client has been silent for over 100 ms or
                // was already reset. A close by the server counts at once.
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

// Handles a single request and answer, reading each one whole before passing it on. The request is
// complete before the server is contacted, and the answer is complete before the client gets
// anything.
void ProxyFallas::AtenderTls(int cliente)
{
    LimitarEspera(cliente);
    SSL* lado = SSL_new(static_cast<SSL_CTX*>(FServidorTls));
    SSL_set_fd(lado, cliente);
    SSL* haciaServidor = nullptr;
    int servidor = -1;
    // Shared by the exits of this method. A null pointer or -1 marks what is not open or was
    // already released. SSL_free does not close a descriptor set with SSL_set_fd, so the sockets
    // are closed separately.
    const auto terminar = [&] {
        if (haciaServidor) {
            SSL_shutdown(haciaServidor);
            SSL_free(haciaServidor);
        }
        if (servidor >= 0)
            ::close(servidor);
        if (lado)
            SSL_free(lado);
        if (cliente >= 0)
            ::close(cliente);
        ERR_clear_error();
    };
    if (SSL_accept(lado) != 1) {
        terminar();
        return;
    }
    const QByteArray peticion = LeerMensaje(lado, false);
    servidor = Conectar(FDestino);
    if (peticion.isEmpty() || servidor < 0) {
        terminar();
        return;
    }
    LimitarEspera(servidor);
    haciaServidor = SSL_new(static_cast<SSL_CTX*>(FClienteTls));
    SSL_set_fd(haciaServidor, servidor);
    if (SSL_connect(haciaServidor) != 1 || !EscribirTls(haciaServidor, ConCierre(peticion))) {
        terminar();
        return;
    }
    bool fallar = false;
    QByteArray ruta;
    {
        std::lock_guard<std::mutex> g(FMRuta);
        ruta = FRuta;
    }
    // The size covers headers and body. The path is looked for only in the request line, so
    // "/envio" matches "POST /envio HTTP/1.1" but not a mention of it in the body.
    if (peticion.size() > FUmbral.load() && (ruta.isEmpty() || peticion.left(peticion.indexOf('\n')).contains(ruta))) {
        int quedan = FPorCortar.load();
        while (quedan > 0 && !FPorCortar.compare_exchange_weak(quedan, quedan - 1)) {
        }
        fallar = quedan > 0;
    }
    const QByteArray respuesta = LeerMensaje(haciaServidor, true);
    if (!fallar) {
        EscribirTls(lado, respuesta);
        SSL_shutdown(lado);
        terminar();
        return;
    }
    // The server has answered (it registered the request); the client gets the failure instead.
    ++FRespondidas;
    const FallaRespuesta falla = FFalla.load();
    if (falla == FallaRespuesta::Corte) {
        // Freed without SSL_shutdown, so the client gets no TLS closing notice before the reset.
        // Clearing both variables keeps `terminar` from releasing them again.
        SSL_free(lado);
        lado = nullptr;
        Reiniciar(cliente);
        cliente = -1;
    } else {
        EscribirTls(lado, RespuestaFalla(falla));
        SSL_shutdown(lado);
    }
    // Counted after the failure is sent, while FRespondidas rises before it; a test released by
    // EsperarRespondidas may therefore run before the client has seen the failure.
    ++FCortadas;
    terminar();
}

// Checks the counter every 10 ms and returns false once the time runs out. FallarRespuestas does
// not reset the counter, so `n` includes answers from earlier failures on the same proxy.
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
