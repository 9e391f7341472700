/*
 * Derives the DTE subfolder's path from the working folder: "C:/trabajo" gives "C:/trabajo/DTE/".
 */
#include "dte/model/uSistema.h"

#include <QDir>

QString TSistema::workingDirDTE() const
{
    QString base = workingDir;
    if (!base.isEmpty() && !base.endsWith(u'/'))
        base += u'/';
    const QString dir = base + QStringLiteral("DTE/");
    QDir().mkpath(dir);
    return dir;
}
