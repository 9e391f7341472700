#pragma once
// The last destination a user chose in a process window: the file "<work folder>EnviarA_<user>.ini", section the
// process window's name, key "LastDestino", the destination's ordinal. Nothing is written while the work folder is
// "\" (as it is at creation, and as the program leaves it).

#include "printing/ventanas/UDestinoExportacion.h"

class TDestinosExportacionPersistance {
public:
    const QString& WrkDir() const { return FWrkDir; }
    // Kept with a trailing "/" ("\" stays "\").
    void SetWrkDir(const QString& aValue);
    void SetUserName(const QString& aValue) { FUserName = aValue; }
    void SetProcessFormName(const QString& aValue) { FProcessFormName = aValue; }

    QString FileName() const;
    // deNone when the file, the section or the key is missing or holds no destination.
    TDestinoExportacion LastSavedDestino() const;
    void SaveSelectedDestino(TDestinoExportacion aSelectedDestino) const;

private:
    QString FWrkDir = QStringLiteral("\\");
    QString FUserName;
    QString FProcessFormName;
};
