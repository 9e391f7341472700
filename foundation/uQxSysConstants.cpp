/*
 * Turns a client-data option into its identifier as text; a value outside the enumeration, such as
 * 7 cast from an integer parameter, gives its number, "7".
 */
#include "foundation/uQxSysConstants.h"

QString ClientDataOptionName(TClientDataOption aOption)
{
    switch (aOption) {
    case cdoBasic:
        return QStringLiteral("cdoBasic");
    case cdoServicesLocation:
        return QStringLiteral("cdoServicesLocation");
    case cdoDictionaryConnection:
        return QStringLiteral("cdoDictionaryConnection");
    case cdoCUConfig:
        return QStringLiteral("cdoCUConfig");
    case cdoExportOptions:
        return QStringLiteral("cdoExportOptions");
    }
    return QString::number(static_cast<int>(aOption));
}
