// ovln-teclado-simulado: a stand-in on-screen keyboard program for the keyboard driver's tests. It speaks the child
// link as a keyboard program would: started with the driver's parameter text ("top height left width [suffix]"),
// it stands at (left, top); a move message puts it elsewhere; asked where it stands, it posts its position back.
// A point goes in a message's lParam as x in the low 16 bits and y in the high 16 bits, each a signed 16-bit number.
// Ends on CLOSE, when the parent goes away, or after 60 s.

#include "forms/uQxKeyboard.h"
#include "platform/services/ChildControl.h"

#include <QStringList>

#include <chrono>

namespace {

qint64 Empaquetar(int x, int y) { return qint64(x & 0xFFFF) | (qint64(y & 0xFFFF) << 16); }

void Desempaquetar(qint64 l, int& x, int& y)
{
    x = qint16(quint16(l & 0xFFFF));
    y = qint16(quint16((l >> 16) & 0xFFFF));
}

}  // namespace

int main(int argc, char** argv)
{
    int x = 0, y = 0;
    if (argc > 3) {
        y = QString::fromLocal8Bit(argv[1]).toInt();
        x = QString::fromLocal8Bit(argv[3]).toInt();
    }
    auto padre = services::child::ParentLink::Connect(QStringLiteral("Teclado en pantalla"));
    if (!padre)
        return 3;
    const auto fin = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < fin) {
        const QString linea = padre->Next(200);
        if (linea.isEmpty() || linea == QLatin1String("PING"))
            continue;
        if (linea == QLatin1String("EOF") || linea == QLatin1String("CLOSE"))
            return 0;
        const QStringList partes = linea.split(QLatin1Char(' '));
        if (partes.size() != 4 || partes[0] != QLatin1String("POST"))
            continue;
        const int mensaje = partes[1].toInt();
        const qint64 lparam = partes[3].toLongLong();
        if (mensaje == WM_QXKEYBOARDPOS)
            Desempaquetar(lparam, x, y);
        else if (mensaje == WM_QXKEYBOARDGETPOS)
            padre->Post(WM_QXKEYBOARDSENDPOS, 0, Empaquetar(x, y));
    }
    return 0;
}
