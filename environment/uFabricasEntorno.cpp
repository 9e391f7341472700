#include "environment/uFabricasEntorno.h"

namespace {

// The function-local static is built on first use, so a factory can be installed during static
// initialisation in any order.
TFabricaConfigureKeys& FabricaConfigureKeys()
{
    static TFabricaConfigureKeys fabrica;
    return fabrica;
}

TFabricaLogueoDulan& FabricaLogueoDulan()
{
    static TFabricaLogueoDulan fabrica;
    return fabrica;
}

}  // namespace

TConfigureKeysPendiente::TConfigureKeysPendiente(const QString& aShortCutTableName, const QString& aIdxAccionForm,
                                                 const QString& aIdxFormAccion)
    : FShortCutTableName(aShortCutTableName), FIdxAccionForm(aIdxAccionForm), FIdxFormAccion(aIdxFormAccion)
{}

// Reports failure through Err alone: User and Companie stay untouched and the success callback is
// not called.
void TLogueoDulanPendiente::Logueo(int, const QString&, QString&, QString&, QString& Err, const TFinishedEvent&)
{
    Err = QStringLiteral("El ingreso táctil no está disponible en esta instalación.");
}

void SetFabricaConfigureKeys(TFabricaConfigureKeys aFabrica) { FabricaConfigureKeys() = std::move(aFabrica); }

void SetFabricaLogueoDulan(TFabricaLogueoDulan aFabrica) { FabricaLogueoDulan() = std::move(aFabrica); }

std::unique_ptr<IConfigureKeys> CrearConfigureKeys(const QString& aShortCutTableName, const QString& aIdxAccionForm,
                                                   const QString& aIdxFormAccion)
{
    // An empty std::function tests as False; calling it would throw.
    if (FabricaConfigureKeys())
        return FabricaConfigureKeys()(aShortCutTableName, aIdxAccionForm, aIdxFormAccion);
    return std::make_unique<TConfigureKeysPendiente>(aShortCutTableName, aIdxAccionForm, aIdxFormAccion);
}

std::unique_ptr<ILogueoDulanPresenter> CrearLogueoDulanPresenter()
{
    if (FabricaLogueoDulan())
        return FabricaLogueoDulan()();
    return std::make_unique<TLogueoDulanPendiente>();
}
