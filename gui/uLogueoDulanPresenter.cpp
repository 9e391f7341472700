#include "gui/uLogueoDulanPresenter.h"

#include "foundation/uQxWriteToLog.h"
#include "platform/db/Recordset.h"

#include <cstdlib>

TLogueoDulanPresenter::TLogueoDulanPresenter(TFabricaModelo aFabricaModelo, TFabricaVista aFabricaVista,
                                             std::function<void()> aTerminar)
    : FFabricaModelo(std::move(aFabricaModelo)), FFabricaVista(std::move(aFabricaVista)),
      FTerminar(std::move(aTerminar))
{}

TLogueoDulanPresenter::~TLogueoDulanPresenter()
{
    FView.reset();
    if (FModel)
        FModel->Close();
}

void TLogueoDulanPresenter::Logueo(int, const QString&, QString& User, QString& Companie, QString& Err,
                                   const TFinishedEvent& aOnSuccessful)
{
    FCancelo = false;
    FModel = FFabricaModelo();
    FView = FFabricaVista();
    FView->SetOnLogUser([this] { LogUser(); });
    FView->SetOnLogCompany([this] { LogCompany(); });
    FView->SetOnExitLog([this] { ExitLog(); });
    FView->SetOnPreview([this] { Preview(); });
    FView->SetUser(FModel->LastUserLogued());

    if (Companie.trimmed().isEmpty())
        Companie = QStringLiteral("-1");
    FUser = User;
    FCompany = Companie;
    FOnSuccessfulLog = aOnSuccessful;

    if (FModel->LogWebUser(User, services::kSilentLogonPassword, Err)) {
        // The company's refusal is no answer of the login: the company page follows.
        QString errorEmpresa;
        if (FModel->LogWebCompany(Companie, errorEmpresa)) {
            FSuccessfulLog = true;
            if (aOnSuccessful) {
                QString error;
                aOnSuccessful(FUser, FCompany, error);
            }
            FView->Ocultar();
            return;
        }
        CargarEmpresas();
        FView->SetInicializeView(tvCompany);
        FView->EnableUserLog(false);
    } else if (Err.isEmpty()) {
        FView->SetInicializeView(tvUser);
    } else if (Err.contains(QStringLiteral("Incompatibilidad de Versiones"))) {
        Err = kCanceloLogueoDulan;
        return;
    } else {
        Err = FModel->LogState();
    }

    FView->ShowView();
    if (FCancelo)
        Err = kCanceloLogueoDulan;
    User = FUser;
    Companie = FCompany;
}

void TLogueoDulanPresenter::SetSuccessfulLog(bool Value)
{
    FSuccessfulLog = Value;
    if (!Value || !FOnSuccessfulLog)
        return;
    FView->SuccessfulLog(true);
    QString error;
    if (FOnSuccessfulLog(FUser, FCompany, error)) {
        FView->Ocultar();
        return;
    }
    ManagedLog().Write(ltError, error);
    if (FTerminar)
        FTerminar();
    else
        std::exit(1);
}

void TLogueoDulanPresenter::DesactivarVista()
{
    if (FView)
        FView->Ocultar();
}

QString TLogueoDulanPresenter::CompanyId() const
{
    const TCompany* c = FView ? FView->Company() : nullptr;
    return c ? c->Id : QString();
}

QString TLogueoDulanPresenter::Password() const { return FView ? FView->Password() : QString(); }

QString TLogueoDulanPresenter::UserLogued() const { return FView ? FView->User() : QString(); }

void TLogueoDulanPresenter::LogUser()
{
    QString error;
    const QString usuario = FView->User();
    if (FModel->LogUser(usuario, FView->Password(), error)) {
        CargarEmpresas();
        FView->ShowViewCompanyLog();
        FUser = usuario;
    } else {
        FView->InvalidUser(error);
    }
}

void TLogueoDulanPresenter::LogCompany()
{
    const TCompany* empresa = FView->Company();
    if (!empresa) {
        // A card that stands for no company of the list: nothing is logged on.
        ManagedLog().Write(ltError, QStringLiteral("La tarjeta elegida no corresponde a ninguna empresa."));
        return;
    }
    const QString id = empresa->Id;
    QString error;
    const bool ok = FModel->LogWebCompany(id, error);
    if (ok) {
        FSuccessfulLog = true;
        FCompany = id;
    } else {
        ManagedLog().Write(ltError, QStringLiteral("Ingreso táctil: la empresa %1 fue rechazada: %2").arg(id, error));
        ExitLog();
    }
    FView->Inicializando(ok);
    SetSuccessfulLog(ok);
}

void TLogueoDulanPresenter::ExitLog()
{
    FCancelo = true;
    FSuccessfulLog = false;
    FView->SetPassword(QString());
    FView->SuccessfulLog(false);
}

void TLogueoDulanPresenter::Preview()
{
    FModel->DropInterface();
    FView->SetPassword(QString());
    FView->ClearCompanyList();
    FView->ShowViewUserLog();
}

void TLogueoDulanPresenter::CargarEmpresas()
{
    FView->SetNameUserLogued(FView->User());
    const std::shared_ptr<db::Recordset> rs = FModel->Companies();
    if (rs && rs->IsOpen() && rs->RecordCount() > 0) {
        FView->ClearCompanyList();
        rs->MoveFirst();
        while (!rs->Eof()) {
            TCompany c;
            c.Id = rs->Fields(0).Value().ToString();
            c.Descripcion = rs->Fields(1).Value().ToString();
            FView->SetCompany(c);
            rs->MoveNext();
        }
    }
    FView->SelectCompany(FModel->LastCompanyLogued());
}
