#pragma once
// Starts the suite's other programs, remembers them by executable and alias, sends them messages, brings them to
// the front, tells whether they still answer and closes them (platform/services/ChildControl.h says how a child
// talks to its parent).

#include "platform/services/ChildControl.h"

#include <QString>
#include <functional>
#include <memory>
#include <vector>

class TProceso {
public:
    TProceso();
    ~TProceso();
    TProceso(const TProceso&) = delete;
    TProceso& operator=(const TProceso&) = delete;

    QString Exe;           // upper-cased file name
    QString Alias;         // upper-cased alias
    QString ParametroExe;  // the parameters it was started with
    bool CierraExe = false;
    quintptr WindowHandle = 0;  // never set

    // The child's connection (its "application window"); 0 until it connected.
    quintptr ApplicationHandle() const;
    void SetLink(std::unique_ptr<services::child::ChildLink> aLink);
    services::child::ChildLink* Link() const { return FLink.get(); }
    // The process id (0 when none); setting it forgets the previous one.
    qint64 Hprocess() const { return FHprocess; }
    void SetHprocess(qint64 aPid) { FHprocess = aPid; }

    // The child counts as running while it shows a title: the last one it reported, or "Procesando..." when it
    // answers without one.
    bool AunVive();

private:
    std::unique_ptr<services::child::ChildLink> FLink;
    qint64 FHprocess = 0;
};

class TAdministraProcesos {
public:
    TAdministraProcesos();
    // Closes the children started with close-on-destroy, then frees every entry.
    ~TAdministraProcesos();
    TAdministraProcesos(const TAdministraProcesos&) = delete;
    TAdministraProcesos& operator=(const TAdministraProcesos&) = delete;

    // Finds or creates the entry (exe, AliasExe), starts the child when it does not answer, then posts it the
    // message and, with ShowScreen, brings it to the front.
    void mensaje(const QString& exe, const QString& parametoExe, int mensaje, int parametroMensaje, bool ShowScreen,
                 const QString& AliasExe, bool CierraExeAlDestruir, int parametroMensaje2);
    // Starts a program without managing it (nor waiting for it). The start itself is replaceable: tests install
    // one that records the program and its parameters instead (nullptr goes back to the real start).
    void EjecutarNuevoProceso(const QString& Exe, const QString& Parametros);
    using TIniciadorProceso = std::function<void(const QString& Exe, const QString& Parametros)>;
    static void SetIniciadorNuevoProceso(TIniciadorProceso aIniciador);
    TProceso* GetProceso(const QString& exe, const QString& AliasExe) const;
    void CerrarProceso(const QString& Exe, const QString& AliasExe);
    // The entry's parameters; the entry leaves the list (the child runs on, no longer managed).
    QString GetParametroExe(const QString& Exe, const QString& AliasExe);
    // Waits Delay ms, then asks the child to come to the front.
    static void Traerpantalla(quintptr ApplicationHandle, int Delay);

    const std::vector<std::unique_ptr<TProceso>>& ListaProceso() const { return FListaProceso; }
    QString ExePath;
    bool IgnorarError = false;
    // How long a new child has to connect (20,000 ms).
    int EsperaVentanaMs = 20000;

    // The pause of Traerpantalla (a real sleep by default; tests replace it).
    static void SetWait(std::function<void(int aMilliseconds)> aWait);

private:
    // Starts a child; answers its pid and its link (nullptr when it never connected).
    qint64 Iniciar(const QString& exe, const QString& parametros, bool managed,
                   std::unique_ptr<services::child::ChildLink>& link);
    int IndexOf(const QString& exe, const QString& alias) const;

    std::vector<std::unique_ptr<TProceso>> FListaProceso;
};
