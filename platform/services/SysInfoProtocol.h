#pragma once
// The system-information service's wire protocol, shared by the client and the daemon.
//
// One TCP connection on the loopback carries one call: the client sends a request frame and the service answers
// with one frame, then both close. A frame is the four bytes "QXSI", the length of the message as a 32-bit
// big-endian number, and the message:
//
//   kind (1 byte: 1 request, 2 answer, 3 error), interface name, operation name, parameter count (16 bits),
//   then each parameter: name, type (1 byte), value.
//
// Names and text values are a 32-bit big-endian length and the bytes; an 8-bit (ANSI) text travels in
// Windows-1252, a wide text in UTF-8; integers are 32-bit big-endian; Booleans one byte (0 / 1). An answer holds
// the result as the parameter "Result" (and out parameters by name); an error holds the service's message as
// "Message". Frames longer than MaxFrameBytes are refused. Every wait has a deadline.

#include "platform/rtl/Exceptions.h"

#include <QByteArray>
#include <QList>
#include <QString>

namespace services::sysinfo {

OVLN_DECLARE_EXCEPTION(ESysInfoProtocolError, Exception)

inline constexpr quint16 DefaultPort = 9097;
inline constexpr qint64 MaxFrameBytes = 4 * 1024 * 1024;
inline constexpr int DefaultTimeoutMs = 15000;

enum class Kind : quint8 { Request = 1, Answer = 2, Error = 3 };
enum class Type : quint8 { Ansi = 1, Wide = 2, Integer = 3, Boolean = 4 };

struct Param {
    QString Name;
    Type ParamType = Type::Ansi;
    QString Text;
    qint32 Int = 0;
    bool Bool = false;

    static Param Ansi(const QString& name, const QString& value) { return {name, Type::Ansi, value, 0, false}; }
    static Param Wide(const QString& name, const QString& value) { return {name, Type::Wide, value, 0, false}; }
    static Param Integer(const QString& name, qint32 value) { return {name, Type::Integer, {}, value, false}; }
    static Param Boolean(const QString& name, bool value) { return {name, Type::Boolean, {}, 0, value}; }
};

struct Message {
    Kind MessageKind = Kind::Request;
    QString Interface;
    QString Operation;
    QList<Param> Params;

    // The parameter of that name, or nullptr.
    const Param* Find(const QString& name) const;
    // The text / integer / Boolean of a parameter; ESysInfoProtocolError when it is missing or of another type.
    QString TextOf(const QString& name) const;
    qint32 IntOf(const QString& name) const;
    bool BoolOf(const QString& name) const;
};

// The message without its frame header, and back. Decoding refuses any malformed or truncated message.
QByteArray EncodeMessage(const Message& message);
Message DecodeMessage(const QByteArray& bytes);

// A whole frame: header and message.
QByteArray EncodeFrame(const Message& message);

// Blocking socket helpers with a deadline (milliseconds from now). They raise ESysInfoProtocolError with the
// texts of the system-information service.
void SendAll(int fd, const QByteArray& data, int timeoutMs);
// Reads one frame and decodes it.
Message ReadFrame(int fd, int timeoutMs, qint64 maxBytes = MaxFrameBytes);

// What a connection attempt says of the service.
enum class Reachability { Running, Stopped, Unknown };
// Connects to host:port and closes again. When it does not connect, errorCode (if given) receives the system's
// error number of the attempt (ETIMEDOUT when the time-out passed).
Reachability Probe(const QString& host, quint16 port, int timeoutMs, int* errorCode = nullptr);

// One call: connect, send the request, read the answer. An error answer raises Exception with the service's
// message; a connection or protocol failure raises ESysInfoProtocolError.
Message Call(const QString& host, quint16 port, const Message& request, int timeoutMs = DefaultTimeoutMs);

}  // namespace services::sysinfo
