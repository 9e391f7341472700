#pragma once
// The program's environment object: the shortcut table and indexes, the module name and the company database
// alias of this program, and the help context of its settings window.

#include "environment/uInicializacion.h"

class TInicializacionOvln : public TInicializacion {
public:
    QString GetShortCutTableName() override { return QStringLiteral("TRA71"); }
    QString NameModuleConfigKeys() override { return QStringLiteral("Ovln"); }
    QString GetIdxAccionForm() override { return QStringLiteral("ACCION;FORM"); }
    QString GetDatabaseName() override { return QStringLiteral("dbOvln"); }
    // 1004111 for the settings window ("TfrmConfiguracion"); 0 for any other control and for none.
    int GetHelpContext(const QObject* aControl) override;
    static int HelpContextDeClase(const QString& aClassName);

    // When the process's environment object has no company connection yet: a new one with this connection
    // string, connected, under the alias "dbOvln". An existing connection is left as it is. A failing connect
    // raises; the connection is kept, unconnected, under its alias.
    static void InicializarDBConnection(const QString& AConnectionString);
};

// Installs the factory that creates the process's environment object as a TInicializacionOvln on first use.
void RegistrarInicializacionOvln();
