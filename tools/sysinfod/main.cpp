// ovln-sysinfod: the system-information service of this machine. Serves the records of a file on 127.0.0.1.
//
//   ovln-sysinfod [--port N] [--records FILE] [--installation NUMBER] [--grupo GROUP]
//
// Defaults: port 9097, records "sysinfo.ini" in the machine settings folder, the machine's installation number,
// and the daemon's own group: only root, the daemon's user and that group's members are served (the peer of each
// loopback connection is looked up in the kernel's socket table); each client is served on a thread of its own.
// Ends on SIGTERM or SIGINT.

#include "platform/rtl/RegistryStore.h"
#include "platform/rtl/SystemFolders.h"
#include "platform/services/SysInfoServer.h"

#include <QString>

#include <csignal>
#include <grp.h>
#include <cstdio>
#include <cstring>

namespace {

services::sysinfo::Server* gServer = nullptr;

void OnSignal(int)
{
    if (gServer)
        gServer->Stop();
}

int Usage()
{
    std::fprintf(stderr, "Uso: ovln-sysinfod [--port N] [--records ARCHIVO] [--installation NUMERO] [--grupo GRUPO]\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv)
{
    int port = services::sysinfo::DefaultPort;
    QString records = SystemFolderPath(TSystemFolder::MachineSettings) + QStringLiteral("sysinfo.ini");
    QString installation;
    gid_t grupo = ::getegid();
    for (int i = 1; i < argc; ++i) {
        const bool hasValue = i + 1 < argc;
        if (std::strcmp(argv[i], "--port") == 0 && hasValue) {
            bool ok = false;
            port = QString::fromLocal8Bit(argv[++i]).toInt(&ok);
            if (!ok || port < 0 || port > 65535)
                return Usage();
        } else if (std::strcmp(argv[i], "--records") == 0 && hasValue) {
            records = QString::fromLocal8Bit(argv[++i]);
        } else if (std::strcmp(argv[i], "--installation") == 0 && hasValue) {
            installation = QString::fromLocal8Bit(argv[++i]);
        } else if (std::strcmp(argv[i], "--grupo") == 0 && hasValue) {
            const group* g = ::getgrnam(argv[++i]);
            if (!g) {
                std::fprintf(stderr, "ovln-sysinfod: no existe el grupo %s\n", argv[i]);
                return 2;
            }
            grupo = g->gr_gid;
        } else {
            return Usage();
        }
    }
    if (installation.isEmpty())
        installation = LocalInstallationNumber();
    if (installation.isEmpty()) {
        std::fprintf(stderr, "ovln-sysinfod: este equipo no tiene número de instalación (%s)\n",
                     RegistryFileName(HKEY_LOCAL_MACHINE).toLocal8Bit().constData());
        return 1;
    }
    try {
        services::sysinfo::RecordStore store(records, installation);
        services::sysinfo::Server server(store, static_cast<quint16>(port));
        server.SetAllowedGroup(grupo);
        server.Listen();
        gServer = &server;
        struct sigaction action {};
        action.sa_handler = &OnSignal;
        sigaction(SIGTERM, &action, nullptr);
        sigaction(SIGINT, &action, nullptr);
        std::printf("ovln-sysinfod: escuchando en 127.0.0.1:%d (registros %s)\n", server.Port(),
                    records.toLocal8Bit().constData());
        std::fflush(stdout);
        server.Run();
        gServer = nullptr;
    } catch (const Exception& e) {
        std::fprintf(stderr, "ovln-sysinfod: %s\n", e.what());
        return 1;
    }
    return 0;
}
