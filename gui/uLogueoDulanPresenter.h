#pragma once
// The touch login's flow: the silent attempt, the user page, the company cards and the caller's callback. The model
// and the view come from factories, so that tests drive the flow with fakes.

#include "environment/uFabricasEntorno.h"
#include "gui/uILogueoDulanView.h"
#include "gui/uLogueoDulanModel.h"

#include <functional>
#include <memory>

class TLogueoDulanPresenter : public ILogueoDulanPresenter {
public:
    using TFabricaModelo = std::function<std::unique_ptr<ILogueoDulanModel>()>;
    using TFabricaVista = std::function<std::unique_ptr<ILogueoDulanView>()>;

    // aTerminar ends the application when the callback refuses the login (std::exit(1) when empty).
    TLogueoDulanPresenter(TFabricaModelo aFabricaModelo, TFabricaVista aFabricaVista,
                          std::function<void()> aTerminar = {});
    ~TLogueoDulanPresenter() override;

    void Logueo(int Module, const QString& InfoStr, QString& User, QString& Companie, QString& Err,
                const TFinishedEvent& aOnSuccessful) override;
    bool SuccessfulLog() const override { return FSuccessfulLog; }
    // True with a callback assigned calls it: True hides the view, False logs its message and ends the
    // application.
    void SetSuccessfulLog(bool Value);
    void DesactivarVista() override;

    QString CompanyId() const;
    QString Password() const;
    QString UserLogued() const;

private:
    void LogUser();
    void LogCompany();
    void ExitLog();
    void Preview();
    void CargarEmpresas();

    TFabricaModelo FFabricaModelo;
    TFabricaVista FFabricaVista;
    std::function<void()> FTerminar;
    QString FUser;
    QString FCompany;
    bool FSuccessfulLog = false;
    bool FCancelo = false;
    TFinishedEvent FOnSuccessfulLog;
    std::unique_ptr<ILogueoDulanModel> FModel;
    std::unique_ptr<ILogueoDulanView> FView;
};

// The answer that the login was cancelled.
inline const QString kCanceloLogueoDulan = QStringLiteral("Cancelo");
