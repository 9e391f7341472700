#pragma once
// What the environment object creates of the window layers, reached through factories so that this library stays
// headless: the form framework's keyboard-shortcut configuration and the touch-login presenter. The window layers
// install their factories at start-up; until they do, minimal stand-ins serve.

#include <QString>
#include <functional>
#include <memory>

// The keyboard-shortcut configuration as the environment object holds it (the form framework's TConfigureKeys
// implements it): the shortcut table and its two index names.
class IConfigureKeys {
public:
    virtual ~IConfigureKeys() = default;
    virtual QString ShortCutTableName() const = 0;
    virtual QString IdxAccionForm() const = 0;
    virtual QString IdxFormAccion() const = 0;
};

// The stand-in: it only keeps the three names.
class TConfigureKeysPendiente : public IConfigureKeys {
public:
    TConfigureKeysPendiente(const QString& aShortCutTableName, const QString& aIdxAccionForm,
                            const QString& aIdxFormAccion);
    QString ShortCutTableName() const override { return FShortCutTableName; }
    QString IdxAccionForm() const override { return FIdxAccionForm; }
    QString IdxFormAccion() const override { return FIdxFormAccion; }

private:
    QString FShortCutTableName;
    QString FIdxAccionForm;
    QString FIdxFormAccion;
};

// The caller's success callback of the touch login: True lets the application go on, False carries a message in
// Error.
using TFinishedEvent = std::function<bool(const QString& User, const QString& Companie, QString& Error)>;

// The touch-login presenter as the environment object drives it.
class ILogueoDulanPresenter {
public:
    virtual ~ILogueoDulanPresenter() = default;
    // Runs the whole login; SuccessfulLog tells the outcome afterwards.
    virtual void Logueo(int Module, const QString& InfoStr, QString& User, QString& Companie, QString& Err,
                        const TFinishedEvent& aOnSuccessful) = 0;
    virtual bool SuccessfulLog() const = 0;
    // Hides the view.
    virtual void DesactivarVista() = 0;
};

// The stand-in: no touch login on this installation; the login fails with a message.
class TLogueoDulanPendiente : public ILogueoDulanPresenter {
public:
    void Logueo(int Module, const QString& InfoStr, QString& User, QString& Companie, QString& Err,
                const TFinishedEvent& aOnSuccessful) override;
    bool SuccessfulLog() const override { return false; }
    void DesactivarVista() override {}
};

using TFabricaConfigureKeys = std::function<std::unique_ptr<IConfigureKeys>(
    const QString& aShortCutTableName, const QString& aIdxAccionForm, const QString& aIdxFormAccion)>;
using TFabricaLogueoDulan = std::function<std::unique_ptr<ILogueoDulanPresenter>()>;

// The factories in use (an empty function restores the stand-in).
void SetFabricaConfigureKeys(TFabricaConfigureKeys aFabrica);
void SetFabricaLogueoDulan(TFabricaLogueoDulan aFabrica);

std::unique_ptr<IConfigureKeys> CrearConfigureKeys(const QString& aShortCutTableName, const QString& aIdxAccionForm,
                                                   const QString& aIdxFormAccion);
std::unique_ptr<ILogueoDulanPresenter> CrearLogueoDulanPresenter();
