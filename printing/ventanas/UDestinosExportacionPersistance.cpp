#include "printing/ventanas/UDestinosExportacionPersistance.h"

#include "platform/rtl/IniFile.h"

#include <QFileInfo>

namespace {
const QString SinCarpeta = QStringLiteral("\\");
const QString Clave = QStringLiteral("LastDestino");
}  // namespace

void TDestinosExportacionPersistance::SetWrkDir(const QString& aValue)
{
    if (aValue.isEmpty() || aValue == SinCarpeta)
        FWrkDir = SinCarpeta;
    else
        FWrkDir = aValue.endsWith(u'/') ? aValue : aValue + u'/';
}

QString TDestinosExportacionPersistance::FileName() const
{
    return QStringLiteral("%1EnviarA_%2.ini").arg(FWrkDir, FUserName);
}

TDestinoExportacion TDestinosExportacionPersistance::LastSavedDestino() const
{
    if (FWrkDir == SinCarpeta || !QFileInfo::exists(FileName()))
        return deNone;
    TIniFile ini(FileName());
    const int v = ini.ReadInteger(FProcessFormName, Clave, 0);
    return v > 0 && v < DestinoExportacionCount ? TDestinoExportacion(v) : deNone;
}

void TDestinosExportacionPersistance::SaveSelectedDestino(TDestinoExportacion aSelectedDestino) const
{
    if (FWrkDir == SinCarpeta)
        return;
    TIniFile ini(FileName());
    ini.WriteInteger(FProcessFormName, Clave, int(aSelectedDestino));
}
