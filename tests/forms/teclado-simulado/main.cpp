// ovln-teclado-simulado: a stand-in on-screen keyboard program for the keyboard driver's tests. It speaks the child
// link as a keyboard program would: started with the driver's parameter text ("top height left width [suffix]"),
// it stands at (left, top); a move message puts it elsewhere; asked where it stands, it posts its position back;
// told the window it serves, it keeps itself above that window. The keys it types are posted to the parent
// (WM_CHAR with the character, WM_KEYDOWN with a key that has none).
// A point goes in a message's lParam as x in the low 16 bits and y in the high 16 bits, each a signed 16-bit number.
// Ends on CLOSE, when the parent goes away, or after 60 s.
//
// For the tests it also answers two messages of its own: PULSAR (wParam WM_CHAR or WM_KEYDOWN, lParam the code)
// types that key as if the user had pressed it, and DECIR_VENTANA posts back VENTANA_DICHA with the native id of the
// window it was told to stand over in lParam (0 when none).
//
// With OVLN_TECLADO_SIMULADO_VENTANA set it draws itself: a window of keys that never takes the focus, laid at its
// position inside the screen, above the window it serves.

#include "forms/uQxKeyboard.h"
#include "platform/services/ChildControl.h"

#include <QApplication>
#include <QGridLayout>
#include <QPushButton>
#include <QScreen>
#include <QStringList>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <chrono>
#include <memory>

namespace {

constexpr int PULSAR = 0xC1F0;
constexpr int DECIR_VENTANA = 0xC1F1;
constexpr int VENTANA_DICHA = 0xC1F2;

qint64 Empaquetar(int x, int y) { return qint64(x & 0xFFFF) | (qint64(y & 0xFFFF) << 16); }

void Desempaquetar(qint64 l, int& x, int& y)
{
    x = qint16(quint16(l & 0xFFFF));
    y = qint16(quint16((l >> 16) & 0xFFFF));
}

struct Teclado {
    services::child::ParentLink* Padre = nullptr;
    int X = 0;
    int Y = 0;
    qint64 Dueno = 0;
    QWidget* Ventana = nullptr;        // drawn only with OVLN_TECLADO_SIMULADO_VENTANA
    std::unique_ptr<QWindow> Foranea;  // the window it serves, as this program knows it

    void Ubicar()
    {
        if (!Ventana)
            return;
        QRect r(QPoint(X, Y), Ventana->size());
        if (const QScreen* pantalla = QGuiApplication::primaryScreen()) {
            const QRect area = pantalla->geometry();
            r.moveRight(qMin(r.right(), area.right()));
            r.moveBottom(qMin(r.bottom(), area.bottom()));
            r.moveLeft(qMax(r.left(), area.left()));
            r.moveTop(qMax(r.top(), area.top()));
        }
        Ventana->move(r.topLeft());
    }

    void Servir(qint64 aDueno)
    {
        Dueno = aDueno;
        if (!Ventana)
            return;
        // The platform writes a window's owner when the window is shown: shown again under its new owner.
        Ventana->hide();
        Foranea.reset(QWindow::fromWinId(WId(aDueno)));
        Ventana->winId();
        Ventana->windowHandle()->setTransientParent(Foranea.get());
        Ubicar();
        Ventana->show();
        Ventana->raise();
    }

    // False when the program ends.
    bool Atender(const QString& linea)
    {
        if (linea == QLatin1String("EOF") || linea == QLatin1String("CLOSE"))
            return false;
        const QStringList partes = linea.split(QLatin1Char(' '));
        if (partes.size() != 4 || partes[0] != QLatin1String("POST"))
            return true;
        const int mensaje = partes[1].toInt();
        const qint64 wparam = partes[2].toLongLong();
        const qint64 lparam = partes[3].toLongLong();
        switch (mensaje) {
        case WM_QXKEYBOARDPOS:
            Desempaquetar(lparam, X, Y);
            Ubicar();
            break;
        case WM_QXKEYBOARDGETPOS:
            Padre->Post(WM_QXKEYBOARDSENDPOS, 0, Empaquetar(X, Y));
            break;
        case WM_QXKEYBOARDOWNER:
            Servir(lparam);
            break;
        case PULSAR:
            Padre->Post(int(wparam), lparam, 0);
            break;
        case DECIR_VENTANA:
            Padre->Post(VENTANA_DICHA, 0, Dueno);
            break;
        default:
            break;
        }
        return true;
    }
};

QWidget* Dibujar(Teclado& t)
{
    auto* v = new QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus);
    v->setObjectName(QStringLiteral("TecladoSimulado"));
    v->setAttribute(Qt::WA_ShowWithoutActivating);
    v->setStyleSheet(QStringLiteral("QWidget#TecladoSimulado { background: #4B4B4B; } QPushButton { background: "
                                    "#313038; color: white; font: 16px; min-width: 40px; min-height: 40px; }"));
    auto* rejilla = new QGridLayout(v);
    const auto tecla = [&](const QString& texto, int fila, int columna, int ancho, int mensaje, int codigo) {
        auto* b = new QPushButton(texto, v);
        b->setFocusPolicy(Qt::NoFocus);
        rejilla->addWidget(b, fila, columna, 1, ancho);
        QObject::connect(b, &QPushButton::clicked, v, [&t, mensaje, codigo] { t.Padre->Post(mensaje, codigo, 0); });
    };
    const QStringList filas = {QStringLiteral("1234567890"), QStringLiteral("QWERTYUIOP"), QStringLiteral("ASDFGHJKLÑ"),
                               QStringLiteral("ZXCVBNM.-")};
    for (int f = 0; f < filas.size(); ++f)
        for (int c = 0; c < filas[f].size(); ++c)
            tecla(filas[f].mid(c, 1), f, c, 1, WM_CHAR, filas[f].at(c).toLower().unicode());
    tecla(QStringLiteral("Borrar"), 0, 10, 2, WM_CHAR, 8);
    tecla(QStringLiteral("Enter"), 1, 10, 2, WM_CHAR, 13);
    tecla(QStringLiteral("←"), 3, 9, 1, WM_KEYDOWN, 37);
    tecla(QStringLiteral("→"), 3, 10, 1, WM_KEYDOWN, 39);
    tecla(QStringLiteral("Espacio"), 4, 2, 6, WM_CHAR, 32);
    v->adjustSize();
    return v;
}

}  // namespace

int main(int argc, char** argv)
{
    Teclado t;
    if (argc > 3) {
        t.Y = QString::fromLocal8Bit(argv[1]).toInt();
        t.X = QString::fromLocal8Bit(argv[3]).toInt();
    }
    auto padre = services::child::ParentLink::Connect(QStringLiteral("Teclado en pantalla"));
    if (!padre)
        return 3;
    t.Padre = padre.get();
    const auto fin = std::chrono::steady_clock::now() + std::chrono::seconds(60);

    if (qEnvironmentVariableIsEmpty("OVLN_TECLADO_SIMULADO_VENTANA")) {
        while (std::chrono::steady_clock::now() < fin) {
            const QString linea = padre->Next(200);
            if (linea.isEmpty() || linea == QLatin1String("PING"))
                continue;
            if (!t.Atender(linea))
                return 0;
        }
        return 0;
    }

    QApplication app(argc, argv);
    std::unique_ptr<QWidget> ventana(Dibujar(t));
    t.Ventana = ventana.get();
    t.Ubicar();
    ventana->show();
    QTimer lectura;
    QObject::connect(&lectura, &QTimer::timeout, &app, [&] {
        for (QString linea = padre->Next(0); !linea.isEmpty(); linea = padre->Next(0))
            if (linea != QLatin1String("PING") && !t.Atender(linea)) {
                app.quit();
                return;
            }
        if (std::chrono::steady_clock::now() >= fin)
            app.quit();
    });
    lectura.start(20);
    return app.exec();
}
