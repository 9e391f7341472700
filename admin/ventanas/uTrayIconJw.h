#pragma once
// The notification-area icon: one icon with a tip in the desktop's notification area, its activations turned into
// the component's mouse events, the pop-up menu on a right click, the menu's default item on a double click, and
// balloon messages. A thin wrapper over QSystemTrayIcon behind a seam (ITrayBackendJw) that tests replace.
//
// Where the desktop has no notification area (offscreen, some desktops) nothing is added: Disponible() and Added()
// answer False, and the caller keeps its window minimised instead of hiding it.
//
// It can also cycle through a list of icons (Icons, Animated, Interval): a timer of the user-interface thread moves
// to the next icon every Interval milliseconds while the icon is in the notification area.

#include <QIcon>
#include <QMenu>
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <functional>
#include <memory>
#include <vector>

class QAction;

enum TMouseButtonJw { mbLeftJw, mbRightJw, mbMiddleJw };

// What the desktop reports about the icon.
enum class TActivacionBandeja { Clic, DobleClic, Contexto, ClicMedio, Movimiento };

// The balloon's icon as the desktop knows it: 1 information, 2 warning, 3 error.
enum class TIconoGlobo { Informacion = 1, Advertencia = 2, Error = 3 };

// The tip of a hint: the part before the first "|", at most 127 characters.
QString TipDeHint(const QString& Hint);
// A balloon's title (at most 63 characters) and text (at most 255).
QString TituloGlobo(const QString& Titulo);
QString TextoGlobo(const QString& Texto);
// The balloon icon of an info kind: 1 warning, 2 error, 0 and any other kind information.
TIconoGlobo IconoGlobo(int Tipo);
// The menu's default item when it is enabled, else none.
QAction* AccionPorDefecto(const QMenu* Menu);

// A list of icons (the frames of an animation). Every change but those inside BeginUpdate/EndUpdate fires OnChange;
// the last EndUpdate fires it once. Indices out of the list are ignored by the changes and read as an empty icon.
class TIconListJw {
public:
    int Count() const { return static_cast<int>(FIconos.size()); }
    QIcon Get(int Index) const;
    // Replaces the slot; at Count it appends.
    void Put(int Index, const QIcon& Icono);
    int Add(const QIcon& Icono);
    // An icon read from a file or a resource path (":/..."); an unreadable one adds an empty slot. Answers its index.
    int AddResource(const QString& Ruta);
    // The list becomes the icons of the given resources, in order.
    void LoadResource(const QStringList& Rutas);
    void Insert(int Index, const QIcon& Icono);
    void InsertResource(int Index, const QString& Ruta);
    void Delete(int Index);
    void Clear();
    void Exchange(int Index1, int Index2);
    void Move(int CurIndex, int NewIndex);
    // The first slot holding the same icon (the same image data), or -1.
    int IndexOf(const QIcon& Icono) const;
    void Assign(const TIconListJw& Otra);
    void BeginUpdate() { ++FActualizando; }
    void EndUpdate();
    std::function<void()> OnChange;

private:
    void Cambio();
    std::vector<QIcon> FIconos;
    int FActualizando = 0;
    bool FPendiente = false;
};

// The desktop's side of the icon.
class ITrayBackendJw {
public:
    virtual ~ITrayBackendJw() = default;
    // Whether the desktop has a notification area.
    virtual bool Disponible() const = 0;
    // Adds the icon with its tip; False when the desktop did not take it.
    virtual bool Agregar(const QIcon& Icono, const QString& Tip) = 0;
    // Changes the shown icon and tip.
    virtual void Modificar(const QIcon& Icono, const QString& Tip) = 0;
    virtual void Quitar() = 0;
    // Shows a balloon (an empty title and text hide it); False when the desktop refused it.
    virtual bool Globo(const QString& Titulo, const QString& Texto, TIconoGlobo Icono, int TimeoutMs) = 0;
    // Pops the menu up at a point of the screen.
    virtual void MostrarMenu(QMenu* Menu, const QPoint& Punto) = 0;
    // Where the pointer is (the events' x and y).
    virtual QPoint PosicionCursor() const = 0;
    // Called by the backend when the desktop reports an activation (a backend that knows the pointer passed over
    // the icon reports Movimiento).
    std::function<void(TActivacionBandeja)> OnActivado;
};

// The backend over QSystemTrayIcon.
std::unique_ptr<ITrayBackendJw> CrearBackendBandejaQt();

class TTrayIconJw : public QObject {
    Q_OBJECT
public:
    // A null backend means QSystemTrayIcon's.
    explicit TTrayIconJw(QObject* aOwner = nullptr, std::unique_ptr<ITrayBackendJw> aBackend = {});
    ~TTrayIconJw() override;

    // Moves the icon to another desktop side (tests give a stand-in): out of the old one, into the new one when
    // wanted there.
    void SetBackend(std::unique_ptr<ITrayBackendJw> aBackend);

    bool Disponible() const;
    // Active: the icon is wanted in the notification area (True on creation). Show/Hide set it.
    bool Active() const { return FActive; }
    void SetActive(bool aActive);
    void Show() { SetActive(true); }
    void Hide() { SetActive(false); }
    // The icon is in the notification area now.
    bool Added() const { return FAdded; }

    const QIcon& Icon() const { return FIcon; }
    void SetIcon(const QIcon& aIcon);
    const QString& Hint() const { return FHint; }
    void SetHint(const QString& aHint);
    // The frames of the animation; a change shows the current frame anew, and an empty list stops the animation.
    TIconListJw& Icons() { return FIcons; }
    void SetIcons(const TIconListJw& aIcons) { FIcons.Assign(aIcons); }
    // Cycling through Icons every Interval milliseconds (150 by default) while the icon is in the notification
    // area; switching it off goes back to the first frame. Without icons it cannot be switched on.
    bool Animated() const { return FAnimated; }
    void SetAnimated(bool aAnimated);
    int Interval() const { return FInterval; }
    void SetInterval(int aInterval);
    // The frame shown: the icon list's entry at this index (kept within the list) when animated.
    int IconIndex() const { return FIconIndex; }
    // The animation's timer runs (animated, and the icon in the notification area).
    bool Animando() const { return FTimer.isActive(); }
    // At design time (a form being designed) the icon is in the notification area only when ShowDesign says so;
    // Active does not add it.
    bool ShowDesign() const { return FShowDesign; }
    void SetShowDesign(bool aShowDesign);
    bool EnDiseno() const { return FEnDiseno; }
    void SetEnDiseno(bool aEnDiseno);
    QMenu* PopupMenu() const { return FPopupMenu; }
    void SetPopupMenu(QMenu* aMenu) { FPopupMenu = aMenu; }
    // Whether the pop-up menu drops down by itself on a right click (else OnClick fires).
    bool AutoPopup = true;

    // Shows the icon and tip anew.
    void Refresh();
    // A balloon with a title, a message, an info kind (0 information, 1 warning, 2 error) and a time-out in
    // milliseconds; False when it was not shown.
    bool ShowTip(const QString& aTitle, const QString& aMsg, int aInfo, int aTimeout);
    bool HideTip();

    // The mouse events: button, modifiers, x and y of the pointer.
    std::function<void(TMouseButtonJw, Qt::KeyboardModifiers, int, int)> OnClick, OnMouseDown, OnMouseUp;
    std::function<void()> OnDblClick;
    std::function<void(Qt::KeyboardModifiers, int, int)> OnMouseMove;

    // An activation reported by the desktop, as the backend hands it over.
    void Activado(TActivacionBandeja aActivacion);

protected:
    // What the desktop is given: the icon (the current frame when animated, else Icon) and the tip.
    struct TDatosIcono {
        QIcon Icono;
        QString Tip;
    };
    virtual TDatosIcono ActualizarDatosIcono() const;

private:
    void Agregar();
    void Quitar();
    void Actualizar();
    bool Querido() const { return FEnDiseno ? FShowDesign : FActive; }
    void Animar();
    void SiguienteCuadro();
    void Disparar(const std::function<void(TMouseButtonJw, Qt::KeyboardModifiers, int, int)>& aEvento,
                  TMouseButtonJw aBoton);

    std::unique_ptr<ITrayBackendJw> FBackend;
    bool FActive = true;
    bool FAdded = false;
    QIcon FIcon;
    QString FHint;
    QPointer<QMenu> FPopupMenu;
    TIconListJw FIcons;
    bool FAnimated = false;
    int FInterval = 150;
    int FIconIndex = -1;
    bool FShowDesign = false;
    bool FEnDiseno = false;
    QTimer FTimer;
};
