#include "foundation/uParamLogueoJW.h"

#include "foundation/uLogueoJW.h"

void TParamLogueoJW::SetInternalLogueoProperties(TLogueoJw& Logueo) const
{
    auto copy = [](QString& cache, const QString& value) {
        if (!value.isEmpty())
            cache = value;
    };
    copy(Logueo.FInstallationNumber, NumeroInstalacion);
    copy(Logueo.FInstalledModules, InstalledModules);
    copy(Logueo.FSystemDir, SystemDir);
    copy(Logueo.FActiveUserName, ActiveUserName);
    copy(Logueo.FConnectionString, ConnectionString);
}
