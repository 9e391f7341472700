#pragma once
// The printer settings file JWIMPRE.INI: maker's common folder for the installation + "Kolvy/JWIMPRE.INI". Section
// and key names are compared without regard to letter case; the program only reads it.

#include <QString>

// The installation whose file is read: by default the machine's installation number (the one the logon session
// reports); the session can set it.
QString InstalacionJwImpre();
void SetInstalacionJwImpre(const QString& aInstalacion);

QString JwImpreFileName();
// Whether the installation has the file (it is optional: its readers use their defaults without it).
bool JwImpreExiste();

// The value of Key in Section, or Default when the key is absent. Raises Exception (Spanish message) when the file
// does not exist or cannot be read; the callers log that and use their defaults.
QString LeerJwImpre(const QString& Section, const QString& Key, const QString& Default);
