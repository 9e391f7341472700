// The main window's application hooks.

#include "forms/uGanchosFormPrincipal.h"

#include "forms/uFormPrincipalReglas.h"
#include "foundation/uQxWriteToLog.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QMouseEvent>
#include <QWidget>

#include <malloc.h>

// The thread-caching allocator the program is linked with (cmake/Ovln.cmake ovln_allocator) keeps its free memory
// itself: glibc's malloc_trim does not reach it. Weak, so a build without it (the sanitizers') trims glibc's heap.
extern "C" void MallocExtension_ReleaseFreeMemory() __attribute__((weak));

namespace {

std::uint32_t Tics()
{
    static QElapsedTimer reloj = [] {
        QElapsedTimer r;
        r.start();
        return r;
    }();
    return static_cast<std::uint32_t>(reloj.elapsed());
}

}  // namespace

void RecortarMemoriaProceso()
{
    try {
        if (MallocExtension_ReleaseFreeMemory)
            MallocExtension_ReleaseFreeMemory();
        else
            malloc_trim(0);
    } catch (const std::exception& e) {
        ManagedLog().Write(ltError, QStringLiteral("TfrmAncestroInicialERP.TrimAppMemorySize: ") +
                                        QString::fromLocal8Bit(e.what()));
    }
}

TGanchosFormPrincipal::TGanchosFormPrincipal(QObject* aParent)
    : QObject(aParent), Reloj(Tics), Minimizada([] { return false; }), Recortar(RecortarMemoriaProceso)
{}

TGanchosFormPrincipal::~TGanchosFormPrincipal()
{
    if (FOyenteTeclado)
        QxKeyboard().DejarDeEscuchar(FOyenteTeclado);
}

void TGanchosFormPrincipal::Instalar()
{
    QCoreApplication::instance()->installEventFilter(this);
    if (auto* d = QAbstractEventDispatcher::instance())
        connect(d, &QAbstractEventDispatcher::aboutToBlock, this, &TGanchosFormPrincipal::AlBloquear);
    if (!FOyenteTeclado)
        FOyenteTeclado = QxKeyboard().Escuchar([this](const TAvisoTeclado& aAviso) {
            if (AlAvisoTeclado)
                AlAvisoTeclado(aAviso);
        });
}

void TGanchosFormPrincipal::AlBloquear()
{
    const std::uint32_t ahora = Reloj();
    if (FHuboOcio && std::uint32_t(ahora - FUltimoOcio) < std::uint32_t(IntervaloOcioMs))
        return;
    FHuboOcio = true;
    FUltimoOcio = ahora;
    Ocio();
}

void TGanchosFormPrincipal::Ocio()
{
    FModoInicio = false;
    const std::uint32_t ahora = Reloj();
    if (!DebeRecortarMemoria(ahora, FUltimaEntrada, FUltimoRecorte, Minimizada()))
        return;
    Recortar();
    ++FRecortes;
    FUltimoRecorte = Reloj();
}

bool TGanchosFormPrincipal::eventFilter(QObject* aObjeto, QEvent* aEvento)
{
    switch (aEvento->type()) {
    case QEvent::KeyPress:
        FUltimaEntrada = Reloj();
        break;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick: {
        // Left and right buttons count as input; the others do not.
        const Qt::MouseButton b = static_cast<QMouseEvent*>(aEvento)->button();
        if (b == Qt::LeftButton || b == Qt::RightButton)
            FUltimaEntrada = Reloj();
        break;
    }
    case QEvent::Close:
        if (auto* w = qobject_cast<QWidget*>(aObjeto); w && w->isWindow())
            ManagedLog().Write(ltAudit, QStringLiteral("TfrmAncestroInicialERP.OnMessage:Close"));
        break;
    default:
        break;
    }
    return QObject::eventFilter(aObjeto, aEvento);
}
