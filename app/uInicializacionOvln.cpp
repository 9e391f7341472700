#include "app/uInicializacionOvln.h"

#include <QMetaObject>
#include <QObject>

int TInicializacionOvln::GetHelpContext(const QObject* aControl)
{
    return aControl ? HelpContextDeClase(QString::fromLatin1(aControl->metaObject()->className())) : 0;
}

int TInicializacionOvln::HelpContextDeClase(const QString& aClassName)
{
    if (aClassName == u"TfrmConfiguracion")
        return 1004111;
    return aClassName == u"TfrmOvalin" ? 100403 : 0;
}

void TInicializacionOvln::InicializarDBConnection(const QString& AConnectionString)
{
    TInicializacion& entorno = Inicializacion();
    if (entorno.TieneDbConnection())
        return;
    auto conexion = std::make_unique<TCB4DataBaseJW>();
    TCB4DataBaseJW& nueva = *conexion;
    // The environment keeps the connection from here on, also when connecting fails, and the alias goes first so
    // that the datasets of the company find it either way.
    nueva.SetDatabaseName(entorno.GetDatabaseName());
    entorno.AsignarDbConnection(std::move(conexion));
    if (nueva.Connected())
        nueva.SetConnected(false);
    nueva.SetConnectionString(AConnectionString);
    nueva.SetConnected(true);
}

void RegistrarInicializacionOvln()
{
    SetFabricaInicializacion([] { return CrearInicializacion<TInicializacionOvln>(); });
}
