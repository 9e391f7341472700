#pragma once
// Enumerations of the system-information service whose ordinals travel as integer parameters.

#include <QString>

// Which product line's installations to list.
enum TEnumTypeSystem { etsVandrel = 0, etsKolvy = 1, etsBoth = 2 };

// Which part of a client record to return.
enum TClientDataOption {
    cdoBasic = 0,
    cdoServicesLocation = 1,
    cdoDictionaryConnection = 2,
    cdoCUConfig = 3,
    cdoExportOptions = 4
};

// Which part of a server record to return.
enum TServerDataOption { sdoBasic = 0, sdoServicesLocation = 1, sdoDictionaryConnection = 2 };

// The service's name, as the machine's service list knows it.
inline const QString SysInfoServiceName = QStringLiteral("QxSysInfoService");

// Names of the enumeration values, for log lines.
QString ClientDataOptionName(TClientDataOption aOption);
