#include "admin/ventanas/uTrayIconJw.h"

#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QMenu>
#include <QSystemTrayIcon>

namespace {

constexpr int LargoTip = 127;
constexpr int LargoTituloGlobo = 63;
constexpr int LargoTextoGlobo = 255;

class TBackendBandejaQt : public ITrayBackendJw {
public:
    TBackendBandejaQt()
    {
        QObject::connect(&FIcono, &QSystemTrayIcon::activated, [this](QSystemTrayIcon::ActivationReason r) {
            if (!OnActivado)
                return;
            switch (r) {
            case QSystemTrayIcon::Trigger:
                OnActivado(TActivacionBandeja::Clic);
                break;
            case QSystemTrayIcon::DoubleClick:
                OnActivado(TActivacionBandeja::DobleClic);
                break;
            case QSystemTrayIcon::Context:
                OnActivado(TActivacionBandeja::Contexto);
                break;
            case QSystemTrayIcon::MiddleClick:
                OnActivado(TActivacionBandeja::ClicMedio);
                break;
            case QSystemTrayIcon::Unknown:
                break;
            }
        });
    }
    bool Disponible() const override { return QSystemTrayIcon::isSystemTrayAvailable(); }
    bool Agregar(const QIcon& Icono, const QString& Tip) override
    {
        if (!Disponible())
            return false;
        FIcono.setIcon(Icono);
        FIcono.setToolTip(Tip);
        FIcono.show();
        return FIcono.isVisible();
    }
    void Modificar(const QIcon& Icono, const QString& Tip) override
    {
        FIcono.setIcon(Icono);
        FIcono.setToolTip(Tip);
    }
    void Quitar() override { FIcono.hide(); }
    bool Globo(const QString& Titulo, const QString& Texto, TIconoGlobo Icono, int TimeoutMs) override
    {
        if (!FIcono.isVisible() || !QSystemTrayIcon::supportsMessages())
            return false;
        const QSystemTrayIcon::MessageIcon icono = Icono == TIconoGlobo::Advertencia ? QSystemTrayIcon::Warning
                                                   : Icono == TIconoGlobo::Error     ? QSystemTrayIcon::Critical
                                                                                     : QSystemTrayIcon::Information;
        FIcono.showMessage(Titulo, Texto, icono, TimeoutMs);
        return true;
    }
    void MostrarMenu(QMenu* Menu, const QPoint& Punto) override { Menu->popup(Punto); }
    QPoint PosicionCursor() const override { return QCursor::pos(); }

private:
    QSystemTrayIcon FIcono;
};

}  // namespace

QString TipDeHint(const QString& Hint)
{
    const qsizetype barra = Hint.indexOf(u'|');
    return (barra < 0 ? Hint : Hint.left(barra)).left(LargoTip);
}

QString TituloGlobo(const QString& Titulo) { return Titulo.left(LargoTituloGlobo); }

QString TextoGlobo(const QString& Texto) { return Texto.left(LargoTextoGlobo); }

TIconoGlobo IconoGlobo(int Tipo)
{
    switch (Tipo) {
    case 1:
        return TIconoGlobo::Advertencia;
    case 2:
        return TIconoGlobo::Error;
    default:
        return TIconoGlobo::Informacion;
    }
}

QAction* AccionPorDefecto(const QMenu* Menu)
{
    if (!Menu)
        return nullptr;
    QAction* a = Menu->defaultAction();
    return a && a->isEnabled() && a->isVisible() ? a : nullptr;
}

std::unique_ptr<ITrayBackendJw> CrearBackendBandejaQt() { return std::make_unique<TBackendBandejaQt>(); }

TTrayIconJw::TTrayIconJw(QObject* aOwner, std::unique_ptr<ITrayBackendJw> aBackend)
    : QObject(aOwner), FBackend(aBackend ? std::move(aBackend) : CrearBackendBandejaQt())
{
    FBackend->OnActivado = [this](TActivacionBandeja a) { Activado(a); };
}

TTrayIconJw::~TTrayIconJw()
{
    FBackend->OnActivado = nullptr;
    Quitar();
}

bool TTrayIconJw::Disponible() const { return FBackend->Disponible(); }

void TTrayIconJw::SetActive(bool aActive)
{
    FActive = aActive;
    if (aActive)
        Agregar();
    else
        Quitar();
}

void TTrayIconJw::SetIcon(const QIcon& aIcon)
{
    FIcon = aIcon;
    Actualizar();
}

void TTrayIconJw::SetHint(const QString& aHint)
{
    if (aHint == FHint)
        return;
    FHint = aHint;
    Actualizar();
}

void TTrayIconJw::Agregar()
{
    Quitar();
    if (FIcon.isNull())
        return;
    FAdded = FBackend->Agregar(FIcon, TipDeHint(FHint));
}

void TTrayIconJw::Quitar()
{
    if (FAdded)
        FBackend->Quitar();
    FAdded = false;
}

void TTrayIconJw::Actualizar()
{
    if (FAdded) {
        if (FIcon.isNull())
            Quitar();
        else
            FBackend->Modificar(FIcon, TipDeHint(FHint));
    } else if (FActive) {
        Agregar();
    }
}

void TTrayIconJw::Refresh()
{
    if (FAdded)
        FBackend->Modificar(FIcon, TipDeHint(FHint));
}

bool TTrayIconJw::ShowTip(const QString& aTitle, const QString& aMsg, int aInfo, int aTimeout)
{
    if (!FAdded)
        return false;
    return FBackend->Globo(TituloGlobo(aTitle), TextoGlobo(aMsg), IconoGlobo(aInfo), aTimeout);
}

bool TTrayIconJw::HideTip()
{
    if (!FAdded)
        return false;
    return FBackend->Globo(QString(), QString(), TIconoGlobo::Informacion, 0);
}

void TTrayIconJw::Disparar(const std::function<void(TMouseButtonJw, Qt::KeyboardModifiers, int, int)>& aEvento,
                           TMouseButtonJw aBoton)
{
    if (!aEvento)
        return;
    const QPoint p = FBackend->PosicionCursor();
    aEvento(aBoton, QGuiApplication::queryKeyboardModifiers(), p.x(), p.y());
}

void TTrayIconJw::Activado(TActivacionBandeja aActivacion)
{
    // The desktop reports whole clicks, not the button's way down and up: each becomes down, click, up.
    switch (aActivacion) {
    case TActivacionBandeja::Clic:
        Disparar(OnMouseDown, mbLeftJw);
        Disparar(OnClick, mbLeftJw);
        Disparar(OnMouseUp, mbLeftJw);
        break;
    case TActivacionBandeja::DobleClic:
        if (QAction* a = AccionPorDefecto(FPopupMenu))
            a->trigger();
        else if (OnDblClick)
            OnDblClick();
        Disparar(OnMouseDown, mbLeftJw);
        break;
    case TActivacionBandeja::Contexto:
        Disparar(OnMouseDown, mbRightJw);
        if (FPopupMenu && AutoPopup && FActive)
            FBackend->MostrarMenu(FPopupMenu, FBackend->PosicionCursor());
        else
            Disparar(OnClick, mbRightJw);
        Disparar(OnMouseUp, mbRightJw);
        break;
    case TActivacionBandeja::ClicMedio:
        Disparar(OnMouseDown, mbMiddleJw);
        Disparar(OnMouseUp, mbMiddleJw);
        break;
    }
}
