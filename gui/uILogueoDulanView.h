#pragma once
// The touch login's view as its presenter reaches it, and the company a card stands for.

#include <QString>
#include <functional>

// One company of the active user: its name and its id.
class TCompany {
public:
    QString Descripcion;
    QString Id;
};

// The page the view opens on.
enum TipoDeVista { tvUser, tvCompany };

class ILogueoDulanView {
public:
    virtual ~ILogueoDulanView() = default;
    virtual QString User() const = 0;
    virtual void SetUser(const QString& v) = 0;
    virtual QString Password() const = 0;
    virtual void SetPassword(const QString& v) = 0;
    // The company of the chosen card (nullptr when the card has none); setting one appends its card.
    virtual const TCompany* Company() const = 0;
    virtual void SetCompany(const TCompany& v) = 0;
    // Enter in the password edit, a card chosen, "Salir" or Esc, "Atrás" or Backspace.
    virtual void SetOnLogUser(std::function<void()> v) = 0;
    virtual void SetOnLogCompany(std::function<void()> v) = 0;
    virtual void SetOnExitLog(std::function<void()> v) = 0;
    virtual void SetOnPreview(std::function<void()> v) = 0;
    // Arranges the view and shows it modally; True when it ended accepted.
    virtual bool ShowView() = 0;
    // The red error text, the focus in the user edit.
    virtual void InvalidUser(const QString& AError) = 0;
    virtual void ShowViewCompanyLog() = 0;
    virtual void ShowViewUserLog() = 0;
    virtual void ClearCompanyList() = 0;
    // Ends the modal view accepted (True) or cancelled (False).
    virtual void SuccessfulLog(bool Value) = 0;
    // Selects the card of that company id.
    virtual void SelectCompany(const QString& ACompany) = 0;
    // The welcome caption: "Bienvenido %s".
    virtual void SetNameUserLogued(const QString& v) = 0;
    virtual void EnableUserLog(bool Value) = 0;
    virtual TipoDeVista InicializeView() const = 0;
    virtual void SetInicializeView(TipoDeVista v) = 0;
    virtual void Inicializando(bool Value) = 0;
    // Hides the view.
    virtual void Ocultar() = 0;
};
