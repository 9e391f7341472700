/*
 * Keeps one notification-area icon in step with the wanted state and turns desktop activations
 * into mouse events. TTrayIconJw owns the backend and reaches the desktop through it; activations
 * return through OnActivado to Activado. Setters record their value and then go through
 * Actualizar, Agregar or Quitar, which keep FAdded in line with what the backend accepted. Changes
 * in the icon list arrive through its OnChange, and Animar runs the frame timer only while the
 * icon is both animated and added.
 */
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

// Holds the QSystemTrayIcon by value, so the connection that captures this ends together with the
// icon.
class TBackendBandejaQt : public ITrayBackendJw {
public:
    TBackendBandejaQt()
    {
        QObject::connect(&FIcono, &QSystemTrayIcon::activated, [this](QSystemTrayIcon::ActivationReason r) {
            if (!OnActivado)
                return;
            // The desktop tells no movement over the icon: the pointer was there when it was clicked.
            if (r != QSystemTrayIcon::Unknown)
                OnActivado(TActivacionBandeja::Movimiento);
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
        // show() reports no result, so visibility is read back as the answer.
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
    // popup() returns at once instead of waiting for a choice, so Activado goes on to OnMouseUp
    // while the menu is still open.
    void MostrarMenu(QMenu* Menu, const QPoint& Punto) override { Menu->popup(Punto); }
    QPoint PosicionCursor() const override { return QCursor::pos(); }

private:
    QSystemTrayIcon FIcono;
};

}  // namespace

QString TipDeHint(const QString& Hint)
{
    // "Abrir|Abre la ventana" gives "Abrir", and a hint that starts with the bar gives an empty
    // tip.
    const qsizetype barra = Hint.indexOf(u'|');
    return (barra < 0 ? Hint : Hint.left(barra)).left(LargoTip);
}

QString TituloGlobo(const QString& Titulo) { return Titulo.left(LargoTituloGlobo); }

QString TextoGlobo(const QString& Texto) { return Texto.left(LargoTextoGlobo); }

// The kinds are not the enum's own numbers: kind 1 maps to Advertencia, whose value is 2, so a
// cast would pick the wrong icon.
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
    // A disabled or hidden default item counts as none, which lets a double click fall through to
    // OnDblClick.
    return a && a->isEnabled() && a->isVisible() ? a : nullptr;
}

std::unique_ptr<ITrayBackendJw> CrearBackendBandejaQt() { return std::make_unique<TBackendBandejaQt>(); }

// --- TIconListJw ------------------------------------------------------------------------------------------------

QIcon TIconListJw::Get(int Index) const { return Index >= 0 && Index < Count() ? FIconos[Index] : QIcon(); }

void TIconListJw::Put(int Index, const QIcon& Icono)
{
    if (Index == Count()) {
        Add(Icono);
        return;
    }
    if (Index < 0 || Index > Count())
        return;
    FIconos[Index] = Icono;
    Cambio();
}

int TIconListJw::Add(const QIcon& Icono)
{
    FIconos.push_back(Icono);
    Cambio();
    return Count() - 1;
}

namespace {

// An icon of a file or resource; one that cannot be read is empty.
QIcon IconoDe(const QString& Ruta)
{
    // A QIcon made from a path may be non-null even when nothing can be loaded, so the available
    // sizes decide.
    const QIcon i(Ruta);
    return i.availableSizes().isEmpty() ? QIcon() : i;
}

}  // namespace

int TIconListJw::AddResource(const QString& Ruta) { return Add(IconoDe(Ruta)); }

void TIconListJw::LoadResource(const QStringList& Rutas)
{
    // The update block merges the changes into one notification. Without it Clear would report an
    // empty list, and TTrayIconJw would answer by switching the animation off.
    BeginUpdate();
    Clear();
    for (const QString& r : Rutas)
        AddResource(r);
    EndUpdate();
}

void TIconListJw::Insert(int Index, const QIcon& Icono)
{
    // Index equal to Count is accepted and appends.
    if (Index < 0 || Index > Count())
        return;
    FIconos.insert(FIconos.begin() + Index, Icono);
    Cambio();
}

void TIconListJw::InsertResource(int Index, const QString& Ruta) { Insert(Index, IconoDe(Ruta)); }

void TIconListJw::Delete(int Index)
{
    if (Index < 0 || Index >= Count())
        return;
    FIconos.erase(FIconos.begin() + Index);
    Cambio();
}

void TIconListJw::Clear()
{
    if (FIconos.empty())
        return;
    FIconos.clear();
    Cambio();
}

void TIconListJw::Exchange(int Index1, int Index2)
{
    if (Index1 < 0 || Index2 < 0 || Index1 >= Count() || Index2 >= Count() || Index1 == Index2)
        return;
    std::swap(FIconos[Index1], FIconos[Index2]);
    Cambio();
}

void TIconListJw::Move(int CurIndex, int NewIndex)
{
    if (CurIndex < 0 || NewIndex < 0 || CurIndex >= Count() || NewIndex >= Count() || CurIndex == NewIndex)
        return;
    // The icon is copied before its slot is erased, and NewIndex is its final position: moving 0
    // to 2 in A B C D gives B C A D.
    const QIcon icono = FIconos[CurIndex];
    FIconos.erase(FIconos.begin() + CurIndex);
    FIconos.insert(FIconos.begin() + NewIndex, icono);
    Cambio();
}

int TIconListJw::IndexOf(const QIcon& Icono) const
{
    // Keys match for copies of one QIcon; the same file loaded twice gives two different keys.
    for (int i = 0; i < Count(); ++i)
        if (FIconos[i].cacheKey() == Icono.cacheKey())
            return i;
    return -1;
}

void TIconListJw::Assign(const TIconListJw& Otra)
{
    if (&Otra == this)
        return;
    // Only the icons are copied; this list keeps its own OnChange.
    FIconos = Otra.FIconos;
    Cambio();
}

void TIconListJw::EndUpdate()
{
    // Blocks nest, and only the outermost end notifies, and only if something changed. The pending
    // flag is cleared before the callback so that a change made inside it is reported afresh. A
    // surplus EndUpdate is ignored.
    if (FActualizando > 0 && --FActualizando == 0 && FPendiente) {
        FPendiente = false;
        if (OnChange)
            OnChange();
    }
}

void TIconListJw::Cambio()
{
    if (FActualizando > 0) {
        FPendiente = true;
        return;
    }
    if (OnChange)
        OnChange();
}

// --- TTrayIconJw ------------------------------------------------------------------------------------------------

TTrayIconJw::TTrayIconJw(QObject* aOwner, std::unique_ptr<ITrayBackendJw> aBackend)
    : QObject(aOwner), FBackend(aBackend ? std::move(aBackend) : CrearBackendBandejaQt())
{
    // Nothing is added to the desktop here although FActive starts true; the icon enters once a
    // setter such as SetIcon reaches Actualizar with an image to show.
    FBackend->OnActivado = [this](TActivacionBandeja a) { Activado(a); };
    FTimer.setInterval(FInterval);
    connect(&FTimer, &QTimer::timeout, this, &TTrayIconJw::SiguienteCuadro);
    // An emptied list ends the animation; SetAnimated(false) calls Actualizar itself, so the icon
    // falls back to FIcon in either branch.
    FIcons.OnChange = [this] {
        if (FIcons.Count() == 0 && FAnimated)
            SetAnimated(false);
        else
            Actualizar();
    };
}

TTrayIconJw::~TTrayIconJw()
{
    // The callbacks are cut before the icon is removed, so neither the list nor the backend can
    // call into an object being destroyed.
    FTimer.stop();
    FIcons.OnChange = nullptr;
    FBackend->OnActivado = nullptr;
    Quitar();
}

void TTrayIconJw::SetBackend(std::unique_ptr<ITrayBackendJw> aBackend)
{
    // Null is ignored here, whereas the constructor answers it with the Qt backend.
    if (!aBackend)
        return;
    // Removal must come before the swap, while FBackend is still the one that holds the icon.
    Quitar();
    FBackend->OnActivado = nullptr;
    FBackend = std::move(aBackend);
    FBackend->OnActivado = [this](TActivacionBandeja a) { Activado(a); };
    if (Querido())
        Agregar();
}

bool TTrayIconJw::Disponible() const { return FBackend->Disponible(); }

void TTrayIconJw::SetActive(bool aActive)
{
    FActive = aActive;
    // In design mode the value is only recorded; Querido then follows FShowDesign until
    // SetEnDiseno(false) applies FActive.
    if (FEnDiseno)
        return;
    if (aActive)
        Agregar();
    else
        Quitar();
}

void TTrayIconJw::SetShowDesign(bool aShowDesign)
{
    FShowDesign = aShowDesign;
    if (!FEnDiseno)
        return;
    if (aShowDesign)
        Agregar();
    else
        Quitar();
}

void TTrayIconJw::SetEnDiseno(bool aEnDiseno)
{
    FEnDiseno = aEnDiseno;
    if (Querido())
        Agregar();
    else
        Quitar();
}

void TTrayIconJw::SetAnimated(bool aAnimated)
{
    aAnimated = aAnimated && FIcons.Count() > 0;
    if (aAnimated == FAnimated)
        return;
    FAnimated = aAnimated;
    FIconIndex = 0;
    // If the icon is not in the area yet, this leaves the timer stopped; Actualizar may then add
    // the icon, and Agregar calls Animar again to start it.
    Animar();
    Actualizar();
}

void TTrayIconJw::SetInterval(int aInterval)
{
    FInterval = qBound(1, aInterval, 65535);
    FTimer.setInterval(FInterval);
}

// Called after each change of FAnimated or FAdded, so the timer follows both. A running timer is
// left alone because start() would begin its interval again and delay the next frame.
void TTrayIconJw::Animar()
{
    if (FAnimated && FAdded) {
        if (!FTimer.isActive())
            FTimer.start();
    } else {
        FTimer.stop();
    }
}

void TTrayIconJw::SiguienteCuadro()
{
    if (!FAnimated || FIcons.Count() == 0)
        return;
    // Three icons run 0, 1, 2, 0. An index left beyond the end by a shortened list also returns to
    // 0.
    FIconIndex = FIconIndex + 1 >= FIcons.Count() ? 0 : FIconIndex + 1;
    Actualizar();
}

TTrayIconJw::TDatosIcono TTrayIconJw::ActualizarDatosIcono() const
{
    TDatosIcono d;
    // The index is clamped because the list can shrink between ticks: index 4 with two icons left
    // shows entry 1.
    d.Icono = FAnimated && FIcons.Count() > 0 ? FIcons.Get(qBound(0, FIconIndex, FIcons.Count() - 1)) : FIcon;
    d.Tip = TipDeHint(FHint);
    return d;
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

// Removes first, so a repeated call adds the icon anew instead of twice. With no image, or when
// the backend refuses, FAdded stays false and a later Actualizar tries again.
void TTrayIconJw::Agregar()
{
    Quitar();
    const TDatosIcono d = ActualizarDatosIcono();
    if (d.Icono.isNull())
        return;
    FAdded = FBackend->Agregar(d.Icono, d.Tip);
    Animar();
}

void TTrayIconJw::Quitar()
{
    if (FAdded)
        FBackend->Quitar();
    FAdded = false;
    Animar();
}

// Losing the image takes the icon out of the area; while it is wanted but absent, each call is
// another attempt to add it.
void TTrayIconJw::Actualizar()
{
    if (FAdded) {
        const TDatosIcono d = ActualizarDatosIcono();
        if (d.Icono.isNull())
            Quitar();
        else
            FBackend->Modificar(d.Icono, d.Tip);
    } else if (Querido()) {
        Agregar();
    }
}

// Pushes the current data again only when the icon is present; unlike Actualizar it never adds or
// removes it.
void TTrayIconJw::Refresh()
{
    if (FAdded) {
        const TDatosIcono d = ActualizarDatosIcono();
        FBackend->Modificar(d.Icono, d.Tip);
    }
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
    // Relies on the backend contract that an empty title and text hide the balloon.
    return FBackend->Globo(QString(), QString(), TIconoGlobo::Informacion, 0);
}

void TTrayIconJw::Disparar(const std::function<void(TMouseButtonJw, Qt::KeyboardModifiers, int, int)>& aEvento,
                           TMouseButtonJw aBoton)
{
    if (!aEvento)
        return;
    // Position and modifiers are read when the event is fired, so they may differ slightly from
    // those at the click.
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
        // The menu's default item takes the place of OnDblClick, not of the OnMouseDown that
        // follows.
        if (QAction* a = AccionPorDefecto(FPopupMenu))
            a->trigger();
        else if (OnDblClick)
            OnDblClick();
        Disparar(OnMouseDown, mbLeftJw);
        break;
    case TActivacionBandeja::Contexto:
        Disparar(OnMouseDown, mbRightJw);
        // FPopupMenu is a QPointer and turns null if the menu is destroyed elsewhere; the right
        // click then reaches OnClick instead.
        if (FPopupMenu && AutoPopup && FActive)
            FBackend->MostrarMenu(FPopupMenu, FBackend->PosicionCursor());
        else
            Disparar(OnClick, mbRightJw);
        Disparar(OnMouseUp, mbRightJw);
        break;
    // The middle button gives down and up but no OnClick.
    case TActivacionBandeja::ClicMedio:
        Disparar(OnMouseDown, mbMiddleJw);
        Disparar(OnMouseUp, mbMiddleJw);
        break;
    case TActivacionBandeja::Movimiento:
        if (OnMouseMove) {
            const QPoint p = FBackend->PosicionCursor();
            OnMouseMove(QGuiApplication::queryKeyboardModifiers(), p.x(), p.y());
        }
        break;
    }
}
