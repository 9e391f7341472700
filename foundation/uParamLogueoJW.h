#pragma once
// Preset session values that can be copied into a session's caches.

#include <QString>

class TLogueoJw;

class TParamLogueoJW {
public:
    QString NumeroInstalacion;
    QString InstalledModules;
    QString SystemDir;
    QString ActiveUserName;
    QString ConnectionString;

    // Copies the values into the session's caches (an empty value leaves the cache as it is).
    void SetInternalLogueoProperties(TLogueoJw& Logueo) const;
};
