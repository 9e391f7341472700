/*
 * Packs calls into length-prefixed frames, unpacks them with bounds checks, and moves them over
 * non-blocking or blocking sockets by polling before each transfer. Call is the client's path:
 * ConnectTo, SendAll of EncodeFrame, then ReadFrame, which hands the body to DecodeMessage. The
 * receiving side uses ReadFrame and SendAll on its own descriptor. Socket and format failures end
 * in ESysInfoProtocolError, except that ConnectTo reports through errno, which its callers must
 * read before anything else can change it.
 */
#include "platform/services/SysInfoProtocol.h"

#include "platform/rtl/MotivosFalla.h"

#include "platform/rtl/Codecs.h"

#include <QtEndian>

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace services::sysinfo {

namespace {

const QByteArray kMagic = QByteArrayLiteral("QXSI");

[[noreturn]] void Fail(const QString& text) { throw ESysInfoProtocolError(text); }

[[noreturn]] void Malformed()
{
    Fail(QStringLiteral("El mensaje del Servicio de Información del Sistema no es válido."));
}

void PutU32(QByteArray& out, quint32 v)
{
    char b[4];
    qToBigEndian(v, b);
    out.append(b, 4);
}

// Writes the length before the bytes: "ab" becomes 00 00 00 02 61 62. Empty input is just four
// zero bytes.
void PutBytes(QByteArray& out, const QByteArray& bytes)
{
    PutU32(out, static_cast<quint32>(bytes.size()));
    out.append(bytes);
}

// A cursor over a message. It holds a reference, so the bytes must outlive it; every read checks
// the remaining length before At moves.
struct Reader {
    const QByteArray& Data;
    qsizetype At = 0;

    void Need(qsizetype n) const
    {
        if (n < 0 || At + n > Data.size())
            Malformed();
    }
    quint8 U8()
    {
        Need(1);
        return static_cast<quint8>(Data[At++]);
    }
    quint32 U32()
    {
        Need(4);
        const quint32 v = qFromBigEndian<quint32>(Data.constData() + At);
        At += 4;
        return v;
    }
    QByteArray Bytes()
    {
        const quint32 n = U32();
        // Checked before mid, which would quietly return a shorter array when the announced length
        // runs past the end.
        Need(static_cast<qsizetype>(n));
        const QByteArray b = Data.mid(At, n);
        At += n;
        return b;
    }
};

using Clock = std::chrono::steady_clock;

// Clamped at 0 because poll takes a negative time-out as "wait for ever". With 0, poll still
// reports data that is already there.
int Remaining(Clock::time_point deadline)
{
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
}

[[noreturn]] void TimedOut() { Fail(QStringLiteral("El Servicio de Información del Sistema no respondió a tiempo.")); }

// Loops because recv may deliver fewer bytes than asked. The deadline is a fixed point in time, so
// a peer sending byte by byte cannot stretch the wait. inBody only selects the text for a closed
// connection.
void ReadExactly(int fd, char* into, qsizetype size, Clock::time_point deadline, bool inBody)
{
    qsizetype got = 0;
    while (got < size) {
        pollfd p{fd, POLLIN, 0};
        const int ready = ::poll(&p, 1, Remaining(deadline));
        if (ready == 0)
            TimedOut();
        if (ready < 0) {
            if (errno == EINTR)
                continue;
            Fail(QStringLiteral("Error de comunicación con el Servicio de Información del Sistema: %1")
                     .arg(MotivoErrorSistema(errno)));
        }
        const ssize_t n = ::recv(fd, into + got, static_cast<size_t>(size - got), 0);
        if (n == 0) {
            // A close before the first header byte means no answer at all; any later close means a
            // truncated message.
            if (got == 0 && !inBody)
                Fail(QStringLiteral("El Servicio de Información del Sistema cerró la conexión sin responder."));
            Fail(QStringLiteral("El mensaje del Servicio de Información del Sistema está incompleto."));
        }
        if (n < 0) {
            // Readiness can prove false on a non-blocking socket, so EAGAIN goes back to poll
            // instead of failing.
            if (errno == EINTR || errno == EAGAIN)
                continue;
            Fail(QStringLiteral("Error de comunicación con el Servicio de Información del Sistema: %1")
                     .arg(MotivoErrorSistema(errno)));
        }
        got += n;
    }
}

// A connected socket, or -1 with errno set (ETIMEDOUT when the deadline passed).
int ConnectTo(const QString& host, quint16 port, int timeoutMs)
{
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(port);
    // Takes a dotted IPv4 address only; a host name is not resolved and ends as EINVAL.
    if (::inet_pton(AF_INET, host.toLatin1().constData(), &addr.sin_addr) != 1) {
        errno = EINVAL;
        return -1;
    }
    // Non-blocking, so connect returns at once and the poll below sets the limit on the wait.
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
        return -1;
    if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        if (errno != EINPROGRESS) {
            // Kept aside because close may overwrite errno, which is this function's error result.
            const int e = errno;
            ::close(fd);
            errno = e;
            return -1;
        }
        pollfd p{fd, POLLOUT, 0};
        const int ready = ::poll(&p, 1, timeoutMs);
        // A failed connection also makes the socket writable, so SO_ERROR tells the outcome: 0
        // when connected, ECONNREFUSED when nobody listens.
        int err = 0;
        socklen_t len = sizeof err;
        if (ready <= 0) {
            err = ETIMEDOUT;
        } else {
            ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len);
        }
        if (err != 0) {
            ::close(fd);
            errno = err;
            return -1;
        }
    }
    return fd;
}

// Closes the socket on every way out of Call, exceptions included; -1 from a failed connection is
// left alone.
struct FdGuard {
    int Fd;
    ~FdGuard()
    {
        if (Fd >= 0)
            ::close(Fd);
    }
};

}  // namespace

// Names match exactly, case included, and the first of several equal names wins. The pointer
// refers into Params and lasts only until that list changes.
const Param* Message::Find(const QString& name) const
{
    for (const Param& p : Params)
        if (p.Name == name)
            return &p;
    return nullptr;
}

QString Message::TextOf(const QString& name) const
{
    const Param* p = Find(name);
    if (!p || (p->ParamType != Type::Ansi && p->ParamType != Type::Wide))
        Malformed();
    return p->Text;
}

qint32 Message::IntOf(const QString& name) const
{
    const Param* p = Find(name);
    if (!p || p->ParamType != Type::Integer)
        Malformed();
    return p->Int;
}

bool Message::BoolOf(const QString& name) const
{
    const Param* p = Find(name);
    if (!p || p->ParamType != Type::Boolean)
        Malformed();
    return p->Bool;
}

// Layout example: a Boolean parameter "Result" set to true takes 12 bytes, 4 for the name's
// length, 6 for the name, 04 for the type and 01 for the value.
QByteArray EncodeMessage(const Message& message)
{
    QByteArray out;
    out.append(static_cast<char>(message.MessageKind));
    PutBytes(out, message.Interface.toUtf8());
    PutBytes(out, message.Operation.toUtf8());
    char count[2];
    qToBigEndian(static_cast<quint16>(message.Params.size()), count);
    out.append(count, 2);
    for (const Param& p : message.Params) {
        PutBytes(out, p.Name.toUtf8());
        out.append(static_cast<char>(p.ParamType));
        switch (p.ParamType) {
        case Type::Ansi:
            PutBytes(out, EncodeCp1252(p.Text));
            break;
        case Type::Wide:
            PutBytes(out, p.Text.toUtf8());
            break;
        case Type::Integer:
            // Negative values travel as two's complement: -1 goes out as FF FF FF FF, and the cast
            // in DecodeMessage restores it.
            PutU32(out, static_cast<quint32>(p.Int));
            break;
        case Type::Boolean:
            out.append(p.Bool ? '\1' : '\0');
            break;
        }
    }
    return out;
}

Message DecodeMessage(const QByteArray& bytes)
{
    Reader r{bytes};
    Message m;
    const quint8 kind = r.U8();
    // Checked before the cast, so MessageKind never holds a value outside the enumeration.
    if (kind < 1 || kind > 3)
        Malformed();
    m.MessageKind = static_cast<Kind>(kind);
    m.Interface = QString::fromUtf8(r.Bytes());
    m.Operation = QString::fromUtf8(r.Bytes());
    r.Need(2);
    const quint16 count = qFromBigEndian<quint16>(bytes.constData() + r.At);
    r.At += 2;
    for (int i = 0; i < count; ++i) {
        Param p;
        p.Name = QString::fromUtf8(r.Bytes());
        const quint8 type = r.U8();
        switch (type) {
        case 1:
            p.ParamType = Type::Ansi;
            p.Text = DecodeCp1252(r.Bytes());
            break;
        case 2:
            p.ParamType = Type::Wide;
            p.Text = QString::fromUtf8(r.Bytes());
            break;
        case 3:
            p.ParamType = Type::Integer;
            p.Int = static_cast<qint32>(r.U32());
            break;
        case 4:
            p.ParamType = Type::Boolean;
            p.Bool = r.U8() != 0;
            break;
        default:
            Malformed();
        }
        m.Params.append(p);
    }
    // Bytes left over after the last announced parameter make the whole message invalid.
    if (r.At != bytes.size())
        Malformed();
    return m;
}

QByteArray EncodeFrame(const Message& message)
{
    const QByteArray body = EncodeMessage(message);
    QByteArray frame = kMagic;
    // Counts the body only, without the 8 header bytes, which is what ReadFrame expects.
    PutU32(frame, static_cast<quint32>(body.size()));
    return frame + body;
}

void SendAll(int fd, const QByteArray& data, int timeoutMs)
{
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    qsizetype sent = 0;
    while (sent < data.size()) {
        pollfd p{fd, POLLOUT, 0};
        const int ready = ::poll(&p, 1, Remaining(deadline));
        if (ready == 0)
            TimedOut();
        if (ready < 0 && errno == EINTR)
            continue;
        // MSG_NOSIGNAL turns a peer that has closed into an EPIPE error; otherwise SIGPIPE would
        // by default end the process. send may take only part of the data, hence the loop.
        const ssize_t n = ::send(fd, data.constData() + sent, static_cast<size_t>(data.size() - sent), MSG_NOSIGNAL);
        if (n < 0) {
            if (errno == EINTR || errno == EAGAIN)
                continue;
            Fail(QStringLiteral("Error de comunicación con el Servicio de Información del Sistema: %1")
                     .arg(MotivoErrorSistema(errno)));
        }
        sent += n;
    }
}

Message ReadFrame(int fd, int timeoutMs, qint64 maxBytes)
{
    // One deadline covers header and body together.
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    char header[8];
    ReadExactly(fd, header, 8, deadline, false);
    if (QByteArray(header, 4) != kMagic)
        Malformed();
    const quint32 size = qFromBigEndian<quint32>(header + 4);
    // Refused before the buffer is allocated, so an announced length cannot claim more memory than
    // maxBytes. A length of 0 passes here and fails in DecodeMessage, which needs at least the
    // kind byte.
    if (static_cast<qint64>(size) > maxBytes)
        Fail(QStringLiteral("El mensaje del Servicio de Información del Sistema supera el tamaño máximo de %1 bytes.")
                 .arg(maxBytes));
    QByteArray body(static_cast<qsizetype>(size), '\0');
    ReadExactly(fd, body.data(), body.size(), deadline, true);
    return DecodeMessage(body);
}

Reachability Probe(const QString& host, quint16 port, int timeoutMs, int* errorCode)
{
    const int fd = ConnectTo(host, port, timeoutMs);
    if (fd >= 0) {
        ::close(fd);
        if (errorCode)
            *errorCode = 0;
        return Reachability::Running;
    }
    const int error = errno;
    if (errorCode)
        *errorCode = error;
    // A refusal means the host replied but nothing listens on the port. A time-out or any other
    // error does not tell whether the service runs.
    return error == ECONNREFUSED ? Reachability::Stopped : Reachability::Unknown;
}

Message Call(const QString& host, quint16 port, const Message& request, int timeoutMs)
{
    // The time-out applies to connecting, sending and reading separately, so the default 15000 ms
    // can add up to about 45 seconds.
    FdGuard socket{ConnectTo(host, port, timeoutMs)};
    if (socket.Fd < 0) {
        const int error = errno;  // before any allocation of the message
        Fail(QStringLiteral("No fue posible conectarse con el Servicio de Información del Sistema (%1:%2): %3")
                 .arg(host)
                 .arg(port)
                 .arg(MotivoErrorSistema(error)));
    }
    SendAll(socket.Fd, EncodeFrame(request), timeoutMs);
    Message answer = ReadFrame(socket.Fd, timeoutMs);
    // Tested before the operation name, so the service's own message reaches the caller as a plain
    // Exception and not as a protocol error.
    if (answer.MessageKind == Kind::Error)
        throw Exception(answer.Find(QStringLiteral("Message"))
                            ? answer.TextOf(QStringLiteral("Message"))
                            : QStringLiteral("Error del Servicio de Información del Sistema"));
    if (answer.MessageKind != Kind::Answer || answer.Operation != request.Operation)
        Malformed();
    return answer;
}

}  // namespace services::sysinfo
