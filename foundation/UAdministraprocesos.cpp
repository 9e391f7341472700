/*
 * Keeps a list of child programs, identified by executable and alias, and talks to them over
 * control links. A message finds or creates the entry, checks that its child answers, starts it if
 * needed, waits for it to connect and then posts. The list owns the entries and each entry owns
 * its link, so removing an entry also destroys the link. The pause function and the starter for
 * new processes are shared by the whole process, not held per instance.
 */
#include "foundation/UAdministraprocesos.h"

#include "foundation/uQxWriteToLog.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Strings.h"

#include <QDir>
#include <QFileInfo>

#include <chrono>
#include <thread>

namespace {

constexpr int kMensajeVive = 12345;  // the "are you there" message of the suite's programs
// A child answers a ping over its control socket; a busy machine can take a while to schedule it, so the wait is
// generous. A dead child closes the socket and is seen at once; only a hung one costs the whole wait.
constexpr int kEsperaRespuestaMs = 1000;

std::function<void(int)>& WaitFn()
{
    static std::function<void(int)> wait;
    return wait;
}

void Pause(int ms)
{
    // Zero or negative delays skip the installed wait function too.
    if (ms <= 0)
        return;
    if (WaitFn())
        WaitFn()(ms);
    else
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

}  // namespace

TProceso::TProceso() = default;
TProceso::~TProceso() = default;

quintptr TProceso::ApplicationHandle() const
{
    // Zero stands for "no connected child"; callers test for it before using the link.
    return FLink && FLink->Connected() ? static_cast<quintptr>(FLink->Handle()) : 0;
}

void TProceso::SetLink(std::unique_ptr<services::child::ChildLink> aLink) { FLink = std::move(aLink); }

bool TProceso::AunVive()
{
    // An entry whose child never connected has no link and counts as not alive, which makes
    // mensaje start it.
    if (!FLink)
        return false;
    QString texto;
    for (int intento = 0; intento < 10 && texto.isEmpty(); ++intento)
        texto = FLink->Title();
    (void)kMensajeVive;
    // Either a title or an answered ping counts as alive; the substitute text only makes the final
    // test succeed.
    const bool respondio = FLink->Ping(kEsperaRespuestaMs);
    if (respondio && texto.isEmpty())
        texto = QStringLiteral("Procesando...");
    return !texto.isEmpty();
}

TAdministraProcesos::TAdministraProcesos() = default;

TAdministraProcesos::~TAdministraProcesos()
{
    // Only entries created with CierraExeAlDestruir tell their child to close, and this has to
    // happen before clear destroys the links.
    for (const auto& proceso : FListaProceso)
        if (proceso->CierraExe && proceso->Link())
            proceso->Link()->Close();
    FListaProceso.clear();
}

void TAdministraProcesos::SetWait(std::function<void(int)> aWait) { WaitFn() = std::move(aWait); }

int TAdministraProcesos::IndexOf(const QString& exe, const QString& alias) const
{
    // Entries store both names in upper case, so the search ignores case. The same executable
    // under another alias is a separate entry.
    const QString e = UpperCase(exe);
    const QString a = UpperCase(alias);
    for (size_t i = 0; i < FListaProceso.size(); ++i)
        if (FListaProceso[i]->Exe == e && FListaProceso[i]->Alias == a)
            return static_cast<int>(i);
    return -1;
}

TProceso* TAdministraProcesos::GetProceso(const QString& exe, const QString& AliasExe) const
{
    const int i = IndexOf(exe, AliasExe);
    // The list keeps ownership; the pointer is valid until the entry is erased.
    return i < 0 ? nullptr : FListaProceso[static_cast<size_t>(i)].get();
}

// Returns the process id, or 0 on a failure with IgnorarError set. A nonzero id can come with an
// empty link, when the start was unmanaged or the child did not connect in time.
qint64 TAdministraProcesos::Iniciar(const QString& exe, const QString& parametros, bool managed,
                                    std::unique_ptr<services::child::ChildLink>& link)
{
    const QString archivo = ExePath.isEmpty() ? exe : QDir(ExePath).filePath(exe);
    std::unique_ptr<services::child::ControlListener> listener;
    QString error;
    qint64 pid = 0;
    try {
        // The listener has to exist before Spawn, which passes it on to the child.
        if (managed)
            listener = std::make_unique<services::child::ControlListener>();
        pid = services::child::Spawn(archivo, QFileInfo(archivo).fileName(),
                                     services::child::SplitParameters(parametros), listener.get(), error);
    } catch (const Exception& e) {
        // An exception joins the path of a failed Spawn, so both are logged and handled alike.
        error = e.Message();
    }
    if (pid == 0) {
        ManagedLog().Write(
            ltError, QStringLiteral("TAdministraProcesos: no se pudo crear el proceso %1 (%2)").arg(archivo, error));
        if (IgnorarError)
            return 0;
        throw Exception(QStringLiteral("No se pudo crear el proceso"));
    }
    if (!listener)
        return pid;
    // Wait for the child to connect, in slices of 100 ms, while it lives.
    for (int esperado = 0; esperado < EsperaVentanaMs; esperado += 100) {
        // The last slice is shortened to respect the limit: 250 ms is waited as 100, 100 and 50.
        const int fd = listener->Accept(qMin(100, EsperaVentanaMs - esperado));
        if (fd >= 0) {
            link = std::make_unique<services::child::ChildLink>(fd);
            break;
        }
        // A child that has already ended cannot connect, so the rest of the wait is skipped.
        if (!services::child::ProcessExists(pid))
            break;
    }
    return pid;
}

void TAdministraProcesos::mensaje(const QString& exe, const QString& parametoExe, int mensaje, int parametroMensaje,
                                  bool ShowScreen, const QString& AliasExe, bool CierraExeAlDestruir,
                                  int parametroMensaje2)
{
    TProceso* proceso = GetProceso(exe, AliasExe);
    if (!proceso) {
        auto nuevo = std::make_unique<TProceso>();
        // Only the stored key is in upper case; Iniciar gets exe as written, since file names may
        // be case-sensitive.
        nuevo->Exe = UpperCase(exe);
        nuevo->Alias = UpperCase(AliasExe);
        nuevo->ParametroExe = parametoExe;
        nuevo->CierraExe = CierraExeAlDestruir;
        proceso = nuevo.get();
        // The entry is listed before the start. If Iniciar throws, it stays without a link, and
        // the next message tries to start the child again.
        FListaProceso.push_back(std::move(nuevo));
    }
    if (!proceso->AunVive()) {
        std::unique_ptr<services::child::ChildLink> link;
        const qint64 pid = Iniciar(exe, parametoExe, true, link);
        if (pid != 0)
            proceso->SetHprocess(pid);
        if (link)
            proceso->SetLink(std::move(link));
    }
    // Without a connected link nothing is posted, for example after a failed start with
    // IgnorarError set.
    if (proceso->ApplicationHandle() != 0) {
        proceso->Link()->Post(mensaje, parametroMensaje, parametroMensaje2);
        if (ShowScreen)
            Traerpantalla(proceso->ApplicationHandle(), 1000);
    }
}

namespace {

TAdministraProcesos::TIniciadorProceso& IniciadorNuevoProceso()
{
    static TAdministraProcesos::TIniciadorProceso iniciador;
    return iniciador;
}

}  // namespace

void TAdministraProcesos::SetIniciadorNuevoProceso(TIniciadorProceso aIniciador)
{
    IniciadorNuevoProceso() = std::move(aIniciador);
}

void TAdministraProcesos::EjecutarNuevoProceso(const QString& Exe, const QString& Parametros)
{
    // An installed starter replaces the built-in start completely. Neither way adds an entry to
    // the list, so these processes receive no messages from here.
    if (IniciadorNuevoProceso()) {
        IniciadorNuevoProceso()(Exe, Parametros);
        return;
    }
    std::unique_ptr<services::child::ChildLink> link;
    Iniciar(Exe, Parametros, false, link);
}

void TAdministraProcesos::CerrarProceso(const QString& Exe, const QString& AliasExe)
{
    const int i = IndexOf(Exe, AliasExe);
    if (i < 0)
        return;
    // Close comes before the erase, which destroys the link.
    if (TProceso* proceso = FListaProceso[static_cast<size_t>(i)].get(); proceso->Link())
        proceso->Link()->Close();
    FListaProceso.erase(FListaProceso.begin() + i);
}

QString TAdministraProcesos::GetParametroExe(const QString& Exe, const QString& AliasExe)
{
    const int i = IndexOf(Exe, AliasExe);
    if (i < 0)
        return QString();
    // The parameters are copied out first because the erase frees the entry that holds them.
    const QString parametros = FListaProceso[static_cast<size_t>(i)]->ParametroExe;
    // The entry leaves the list and is freed; the child keeps running.
    FListaProceso.erase(FListaProceso.begin() + i);
    return parametros;
}

void TAdministraProcesos::Traerpantalla(quintptr ApplicationHandle, int Delay)
{
    // Tested before the pause, so a missing window costs no delay.
    if (ApplicationHandle == 0)
        return;
    Pause(Delay);
    // The handle is the link's own, from ApplicationHandle, narrowed back to int for sending.
    services::child::SendLine(static_cast<int>(ApplicationHandle), "SHOW");
}
