#pragma once
// The program's client of the system-information service (platform/services/SysInfoProtocol.h; the daemon is
// tools/ovln-sysinfod). Every call opens its own connection to 127.0.0.1 on the service's port, after making sure
// the service runs; every failure comes back inside the answer as "SysInfoException=<message>" (text operations)
// or as False (Set operations). The basic client record and the two platform records are kept for one minute.
//
// The service's port is 9097 unless "Services.Ini" in the maker's common folder sets another one in section
// SysInfoService, key Port.

#include "foundation/uQxSysConstants.h"

#include <QString>
#include <functional>

// The service's state as the machine reports it. Unreadable: the state cannot be learnt at all.
enum class TServiceState {
    Unknown,
    Stopped,
    StartPending,
    StopPending,
    Running,
    ContinuePending,
    PausePending,
    Paused,
    Unreadable
};

// What the service check does after one query.
enum class TServiceCheckStep { GoAhead, PauseAndAskAgain, AskAgain, Fail };

class TQxSysInfoStub {
public:
    static QString GetClient(const QString& InstallationNumber, TClientDataOption DataOption);
    static QString GetServer(const QString& InstallationNumber, TServerDataOption DataOption);
    static QString GetClients(TEnumTypeSystem TypeSystem);
    static QString GetServers(TEnumTypeSystem TypeSystem);
    static bool SetClient(const QString& InstallationNumber, const QString& SysInfo);
    static bool SetClientCurrentUser(const QString& InstallationNumber, const QString& SysInfo);
    static bool SetServer(const QString& InstallationNumber, const QString& SysInfo);
    static QString Execute(const QString& ProcessLogicalName, const QString& InputParams, QString& OutPutParams);
    static QString GetPlatformServer();
    static bool SetPlatformServer(const QString& SysInfo);
    static QString GetPlatformClient();
    static bool SetPlatformClient(const QString& SysInfo);
    static void InterruptServices();
    static void ReleaseServices();
    static bool ServicesInterruped();

    // --- Rules ----------------------------------------------------------------------------------------------------
    // The state's word ("detenido", ...); "" for running.
    static QString ServiceStateText(TServiceState State);
    // "SysInfoException=" + the message without its CR LF pairs.
    static QString InBandError(const QString& Message);
    // Pause between state queries, in milliseconds (Services.Ini, SysInfoService, ReattemptsSleep seconds, 2 by
    // default; a missing key is written with 2 when the file exists, the whole file renamed over the old one).
    static int ReattemptsSleep();
    // The check's step after its query number Query (from 0) answered State: running goes ahead; stopped pauses and
    // asks again; unreadable (a connection that timed out on a busy machine) asks again at once; the fourth query
    // decides; any other state fails at once.
    static TServiceCheckStep ServiceCheckStep(TServiceState State, int Query);
    // Raises the service-state error unless the service runs (up to four queries, pausing while it is stopped).
    // Every answer but "running" is a detail line of the log: the port asked and the system's reason.
    static void CheckService();

    // --- Replaceable services (tests) ------------------------------------------------------------------------------
    // State query (default: a connection attempt on the service's port: running, stopped or unreadable).
    static void SetServiceStateQuery(std::function<TServiceState()> Query);
    // The pause (default: a real sleep).
    static void SetWait(std::function<void(int aMilliseconds)> Wait);
    // Milliseconds of a monotonic clock, for the cache (default: the steady clock).
    static void SetClock(std::function<qint64()> Clock);
    // The port (0: the configured one) and the time-out of a call.
    static void SetPort(int Port);
    static void SetTimeout(int Milliseconds);
    static int Port();
    // Empties both caches.
    static void ClearCache();
    // Every replacement back to its default, caches emptied.
    static void Reset();
};
