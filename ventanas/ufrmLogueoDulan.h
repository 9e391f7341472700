#pragma once
// TfrmLogueoDulan: the touch login's full-screen view. The user page (user and password typed on the on-screen
// keyboard) and the company page (one large card per company), the function bar at the bottom and the tiled
// background. Its presenter reaches it only through ILogueoDulanView.

#include "gui/uILogueoDulanView.h"

#include <QDialog>
#include <QList>
#include <memory>

class QAction;
class QGroupBox;
class QLabel;
class QLineEdit;
class TContextualActions;
class TContextualFunctionBar;
class TCustomGridScrollWrapper;
class TDataSource;
class TMemData;
class TQxTouchKeyboard;
class TSelectableCardListView;
class ICardGrid;

class TfrmLogueoDulan : public QDialog, public ILogueoDulanView {
    Q_OBJECT
public:
    // aMostrarTeclado: the client-user configuration's "MostrarTeclado" (the keyboard shows when the form is laid
    // out).
    explicit TfrmLogueoDulan(bool aMostrarTeclado = false, QWidget* parent = nullptr);
    ~TfrmLogueoDulan() override;

    // ILogueoDulanView
    QString User() const override;
    void SetUser(const QString& v) override;
    QString Password() const override;
    void SetPassword(const QString& v) override;
    const TCompany* Company() const override;
    void SetCompany(const TCompany& v) override;
    void SetOnLogUser(std::function<void()> v) override { FOnLogUser = std::move(v); }
    void SetOnLogCompany(std::function<void()> v) override { FOnLogCompany = std::move(v); }
    void SetOnExitLog(std::function<void()> v) override { FOnExitLog = std::move(v); }
    void SetOnPreview(std::function<void()> v) override { FOnPreview = std::move(v); }
    bool ShowView() override;
    void InvalidUser(const QString& AError) override;
    void ShowViewCompanyLog() override;
    void ShowViewUserLog() override;
    void ClearCompanyList() override;
    void SuccessfulLog(bool Value) override;
    void SelectCompany(const QString& ACompany) override;
    void SetNameUserLogued(const QString& v) override;
    void EnableUserLog(bool Value) override { FEnableUserLog = Value; }
    TipoDeVista InicializeView() const override { return FView; }
    void SetInicializeView(TipoDeVista v) override { FView = v; }
    void Inicializando(bool Value) override;
    void Ocultar() override { hide(); }

    // The controls, by their names.
    QLabel* lblUser = nullptr;
    QLabel* lblPass = nullptr;
    QLineEdit* edtUser = nullptr;
    QLineEdit* edtPass = nullptr;
    QLabel* lblErrorUser = nullptr;
    QLabel* lblUserLogued = nullptr;
    QLabel* lblInic = nullptr;
    QGroupBox* grpContainerUser = nullptr;
    QGroupBox* grpContainerCompanies = nullptr;
    QGroupBox* grpCompanyGrid = nullptr;
    QLabel* TexturedBackground = nullptr;
    QLabel* imgEnterpriseLogo = nullptr;
    QLabel* imgProductLogo = nullptr;
    QAction* actTeclado = nullptr;
    QAction* actPreview = nullptr;
    QAction* actExit = nullptr;
    QAction* actUpScroll = nullptr;
    QAction* actDownScroll = nullptr;

    TMemData& tblCompany() const { return *FTblCompany; }
    TContextualFunctionBar* FunctionBar() const { return FContextualFunctionBar.get(); }
    TQxTouchKeyboard* KeyBoard() const { return FKeyBoard.get(); }
    std::shared_ptr<ICardGrid> CompanyGrid() const;
    QList<TCompany> Companies() const { return FCompanyList; }
    // The "Teclado" action: the keyboard shown over the form less the bar, or hidden.
    void MostrarTeclado();
    // One step of the "Inicializando." cycle (no timer drives it).
    void tmrWaitTimer();

protected:
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void showEvent(QShowEvent* e) override;
    void reject() override;
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    void Construir();
    void Disponer();
    void AplicarPagina(TipoDeVista aVista);

    bool FEnableUserLog = true;
    bool FMostrarTeclado = false;
    TipoDeVista FView = tvUser;
    bool FEnterPorTabAnterior = false;
    bool FEnterPorTabGuardado = false;
    QString FClaveElegida;
    std::unique_ptr<TMemData> FTblCompany;
    std::unique_ptr<TDataSource> FdsCompany;
    std::shared_ptr<TSelectableCardListView> FCompanyGrid;
    std::unique_ptr<TCustomGridScrollWrapper> FScroll;
    std::unique_ptr<TContextualActions> FContextualActions;
    std::unique_ptr<TContextualFunctionBar> FContextualFunctionBar;
    std::unique_ptr<TQxTouchKeyboard> FKeyBoard;
    QList<TCompany> FCompanyList;
    std::function<void()> FOnLogUser, FOnLogCompany, FOnExitLog, FOnPreview;
};
