// The on-screen keyboard driver: which keyboard a form asks for, where, with which parameter text, and the positions a
// user gives it, kept in the form's General.ini. The keyboard program itself is outside the system and is reached
// through `IOnScreenKeyboard`: the null keyboard by default (it only logs), a child program started with the same
// parameter text through the child-process manager and driven by its posted messages, the touch keyboard, or a test
// double. What the keyboard tells the program (its position, the user fixing it) comes back through one entry point
// of the driver, `TQxKeyboard::Recibir`, which hands it to the windows listening.
#pragma once

#include "controls/uQxKeyboardEnum.h"

#include <QHash>
#include <QList>
#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QStringList>

#include <functional>
#include <map>
#include <memory>
#include <optional>

class QTimer;
class QWidget;
class TCustomIniFile;
class TAdministraProcesos;

// The suffix the program reads after the four numbers, by keyboard kind: " N", "", " F", " P".
QString SufijoTeclado(TKeyboardType aTipo);
// "top height left width" of a control's client area in screen coordinates, then the kind's suffix.
QString ParametrosTecladoControl(const QRect& aClienteEnPantalla, TKeyboardType aTipo);
// "y 0 x 0", then the kind's suffix.
QString ParametrosTecladoPunto(const QPoint& aPunto, TKeyboardType aTipo);
// "top 0 right 0 N" beside a reference control: top = its client origin's y less aAltoTitulo (a form's caption),
// right = its client origin's x plus aAncho.
QString ParametrosTecladoReferencia(const QPoint& aOrigenCliente, int aAltoTitulo, int aAncho);

// Input controls by class: the library's numeric edit and lookup combo and the plain text editors. An inner editor
// ("TcxCustomInnerTextEdit", "TcxCustomInnerMemo") answers for its parent.
bool EsClaseDeEntrada(const QString& aClase);
bool EsEditorInterno(const QString& aClase);
// kt_Num for numeric controls, kt_AlfaNumSE for every other.
TKeyboardType TipoTecladoPara(bool aNumerico);

// The "%d;%d" points of General.ini; none for a text that is not two whole numbers.
QString TextoPunto(const QPoint& aPunto);
bool LeerPunto(const QString& aTexto, QPoint& aPunto);

// The keyboard settings of one form.
struct TConfigTeclado {
    bool Fijo = false;
    QPoint Posicion;                    // the fixed position
    QHash<QString, QPoint> PorControl;  // positions of their own, by control name
    QStringList Orden;                  // the names in the order they were first given a position

    void PonerPosicionControl(const QString& aNombre, const QPoint& aPunto);
    // The point for a control: the fixed position when fixed or not an input control, else the control's own point
    // (its parent's when it has no name), else the bottom-right corner of its client area.
    QPoint PosicionPara(const QString& aNombre, const QString& aNombrePadre, const QPoint& aEsquinaInferiorDerecha,
                        bool aEsEntrada) const;
};

// [MAIN] of General.ini: "QxKeyboardFixed", "QxKeyboardPosX", "QxKeyboardPosY", "OverridenKeyboardPositions" and
// "<name>KeyboardPosition" per control. Reading adds to or replaces the points of aConfig.
void CargarConfigTeclado(TCustomIniFile& aIni, TConfigTeclado& aConfig);
void GrabarConfigTeclado(TCustomIniFile& aIni, const TConfigTeclado& aConfig);

// The messages between the program and the keyboard. The program posts the first four (with a zero wParam); the
// keyboard answers a position request with WM_QXKEYBOARDSENDPOS and announces that the user fixed or released it
// with WM_QXKEYBOARDFIXEDSTATE. A point packs x in the low 16 bits and y in the high 16 bits of lParam; the kind
// and the fixed flag go in lParam.
enum TMensajeTeclado {
    WM_QXKEYBOARDPOS = 0xC101,
    WM_QXKEYBOARDSETFIXED = 0xC102,
    WM_QXKEYBOARDGETPOS = 0xC103,
    WM_QXKEYBOARDSENDPOS = 0xC104,
    WM_QXKEYBOARDSETTYPE = 0xC105,
    WM_QXKEYBOARDFIXEDSTATE = 0xC106,
    // The window the keyboard program stands over (lParam: its native window id): the program keeps itself above
    // that window (a transient window of it) and comes to the front. Posted when the keyboard starts and whenever
    // the window it serves changes (a modal window opened over the one that asked before).
    WM_QXKEYBOARDOWNER = 0xC107,
};

// The keys a keyboard program types. It cannot type into another program's window here, so it posts them to this
// program, which types them into the focused control of the window the keyboard serves: a character (wParam its
// UTF-16 code; 8, 9, 13 and 27 are Backspace, Tab, Enter and Escape) or a key without a character (wParam its
// virtual key: the arrows 37 to 40, Home 36, End 35, Delete 46, and Backspace 8, Tab 9, Enter 13).
enum TMensajeTeclaTeclado {
    WM_KEYDOWN = 0x0100,
    WM_CHAR = 0x0102,
};

// A key to type: the key code and the text it carries; none for a message that is no key or a code it does not
// know.
struct TTeclaTeclado {
    int Tecla = 0;  // Qt::Key
    QString Texto;
};
std::optional<TTeclaTeclado> LeerTeclaTeclado(int aMensaje, qint64 aWParam);

// The window whose focused control the keyboard types into and over which it stands: the open modal window (every
// other window is blocked while it runs), else the window that last asked for the keyboard while it still shows,
// else the active window.
QWidget* VentanaDelTeclado(QWidget* aModal, QWidget* aPedida, QWidget* aActiva);
// Types the key into the focused control of aVentana (the window itself when nothing in it has the focus): a press
// and a release, as a key of the physical keyboard arrives. False when there is nowhere to type.
bool TeclearEn(QWidget* aVentana, const TTeclaTeclado& aTecla);

// A point in a message's lParam and back (each coordinate a signed 16-bit number, so a point left or above the
// first screen comes back as it went).
qint64 PuntoEnParametro(const QPoint& aPunto);
QPoint PuntoDeParametro(qint64 aLParam);

// What the keyboard told the program.
struct TAvisoTeclado {
    enum TClase { acPosicion, acFijo };
    TClase Clase = acPosicion;
    QPoint Punto;       // Posicion: where the keyboard stands
    bool Fijo = false;  // Fijo: the user fixed (true) or released it
};
// The two messages the keyboard sends, read; none for any other message.
std::optional<TAvisoTeclado> LeerMensajeTeclado(int aMensaje, qint64 aLParam);

// A form that asked where the keyboard stands takes the answer as its fixed position and stops waiting; an answer
// nobody waits for changes nothing. True when taken.
bool TomarPosicionPedida(const TAvisoTeclado& aAviso, bool& aEsperando, QPoint& aPosicion);
// The main window, while it is the active window: the fixed flag from the keyboard, and a position sent stored for
// the last focused input control under its name, its parent's when it has none, nowhere when both are empty. True
// when the settings changed.
bool TomarAvisoTecladoPrincipal(const TAvisoTeclado& aAviso, bool aPrincipalActiva, const QString& aNombreControl,
                                const QString& aNombrePadre, TConfigTeclado& aConfig);

// The keyboard program as the driver reaches it. What the keyboard sends goes to the receiver the driver sets.
class IOnScreenKeyboard {
public:
    using TReceptor = std::function<void(int aMensaje, qint64 aLParam, qint64 aWParam)>;
    virtual ~IOnScreenKeyboard() = default;
    virtual bool Ejecutando() = 0;  // the program runs
    virtual void Iniciar(const QString& aParametros) = 0;
    virtual void Cerrar() = 0;
    virtual void Posicion(const QPoint& aPunto) = 0;
    virtual void Tipo(TKeyboardType aTipo) = 0;
    virtual void Fijo(bool aFijo) = 0;
    virtual void PedirPosicion() = 0;
    // The window the keyboard serves now (the driver tells it before each show, move or retype); a keyboard that
    // stands where its window is may keep itself above it. Nothing by default.
    virtual void Ventana(QWidget* aVentana) { (void)aVentana; }
    void SetReceptor(TReceptor aReceptor) { FReceptor = std::move(aReceptor); }

protected:
    // A message from the keyboard, handed to the driver.
    void Avisar(int aMensaje, qint64 aLParam, qint64 aWParam = 0)
    {
        if (FReceptor)
            FReceptor(aMensaje, aLParam, aWParam);
    }

private:
    TReceptor FReceptor;
};

// The default: no keyboard program on this platform; every call is logged and nothing else happens.
class TNullKeyboard : public IOnScreenKeyboard {
public:
    bool Ejecutando() override { return false; }
    void Iniciar(const QString& aParametros) override;
    void Cerrar() override;
    void Posicion(const QPoint& aPunto) override;
    void Tipo(TKeyboardType aTipo) override;
    void Fijo(bool aFijo) override;
    void PedirPosicion() override;
};

// A child keyboard program, started and closed through a child-process manager of the keyboard's own (so it closes
// with the keyboard, whatever the environment's manager runs) and driven by the messages above on the manager's link
// to it. A program this object did not start is neither driven nor closed. What the program posts back on that link
// (its position, the fixed state, the keys it types) is read while it runs (every `IntervaloLecturaMs`) and handed
// to the driver. The program is told which window it stands over (`WM_QXKEYBOARDOWNER`) when it starts and when it
// is moved or retyped for another window, so that asked from a modal window it stands over that window.
class TProcessKeyboard : public IOnScreenKeyboard {
public:
    explicit TProcessKeyboard(QString aPrograma);
    ~TProcessKeyboard() override;
    TAdministraProcesos& Administrador() { return *FAdministrador; }
    bool Ejecutando() override;
    void Iniciar(const QString& aParametros) override;
    void Cerrar() override;
    void Posicion(const QPoint& aPunto) override;
    void Tipo(TKeyboardType aTipo) override;
    void Fijo(bool aFijo) override;
    void PedirPosicion() override;
    void Ventana(QWidget* aVentana) override;

    static constexpr int IntervaloLecturaMs = 50;

    // Reads what the program posted since the last reading and hands it to the driver.
    void LeerMensajes();

private:
    void Enviar(int aMensaje, qint64 aLParam);
    void Escuchar();
    // Tells the running program the window it serves, when that changed since it was last told.
    void DecirVentana();
    QString FPrograma;
    QPointer<QWidget> FVentana;
    quint64 FVentanaDicha = 0;
    std::unique_ptr<TAdministraProcesos> FAdministrador;
    std::unique_ptr<QTimer> FLectura;
};

// The client area of a control on the screen (its corner and its size).
QRect ClienteEnPantalla(const QWidget* aControl);

// The driver: one per process. A running keyboard is never started a second time: it is moved and retyped instead.
class TQxKeyboard {
public:
    explicit TQxKeyboard(std::unique_ptr<IOnScreenKeyboard> aTeclado);
    ~TQxKeyboard();
    // Starts the keyboard with "top height left width" of the area (or of the control's client area, the control
    // taking the focus first), "y 0 x 0" of a point, or a parameter text used unchanged, then the kind's suffix.
    void Show(const QRect& aClienteEnPantalla, TKeyboardType aTipo);
    void Show(QWidget* aControl, TKeyboardType aTipo);
    void Show(const QPoint& aPosicion, TKeyboardType aTipo);
    void ShowParametros(const QString& aParametros, TKeyboardType aTipo);
    // The four kinds by name, for a parameter text or a control.
    void ShowNumKeyboard(const QString& aParametros) { ShowParametros(aParametros, kt_Num); }
    void ShowNumKeyboard(QWidget* aControl) { Show(aControl, kt_Num); }
    void ShowAlfaNumKeyboard(const QString& aParametros) { ShowParametros(aParametros, kt_AlfaNum); }
    void ShowAlfaNumKeyboard(QWidget* aControl) { Show(aControl, kt_AlfaNum); }
    void ShowAlfaNumKeyboardSE(const QString& aParametros) { ShowParametros(aParametros, kt_AlfaNumSE); }
    void ShowAlfaNumKeyboardSE(QWidget* aControl) { Show(aControl, kt_AlfaNumSE); }
    void ShowFullKeyboard(const QString& aParametros) { ShowParametros(aParametros, kt_Full); }
    void ShowFullKeyboard(QWidget* aControl) { Show(aControl, kt_Full); }
    void SetPosition(const QPoint& aPunto)
    {
        AnotarVentana();
        FTeclado->Posicion(aPunto);
    }
    void SetType(TKeyboardType aTipo)
    {
        AnotarVentana();
        FTeclado->Tipo(aTipo);
    }
    void SetFixed(bool aFijo) { FTeclado->Fijo(aFijo); }
    bool ShowingKeyboard() { return FTeclado->Ejecutando(); }
    void CloseKeyboard() { FTeclado->Cerrar(); }
    IOnScreenKeyboard& Teclado() { return *FTeclado; }
    // Puts another keyboard in place of the current one (nullptr: the null keyboard); the listeners stay.
    void CambiarTeclado(std::unique_ptr<IOnScreenKeyboard> aTeclado);

    // The one entry point of what the keyboard sends, whichever keyboard it is: the position and the fixed state
    // are handed to every listener, in the order they began listening; a key is typed into the focused control of
    // the window the keyboard serves (`VentanaDelTeclado`); other messages are ignored.
    void Recibir(int aMensaje, qint64 aLParam, qint64 aWParam = 0);
    // The window that asked for the keyboard last (the modal or active window when it was shown, moved or
    // retyped); none once it is gone.
    QWidget* VentanaPedida() const;
    using TOyente = std::function<void(const TAvisoTeclado&)>;
    // Answers the listener's number, for `DejarDeEscuchar`.
    int Escuchar(TOyente aOyente);
    void DejarDeEscuchar(int aNumero);

private:
    // Notes the window asking now (the open modal window, else aPreferida, else the active window; the last one
    // noted when there is none) and tells the keyboard.
    void AnotarVentana(QWidget* aPreferida = nullptr);
    std::unique_ptr<IOnScreenKeyboard> FTeclado;
    QPointer<QWidget> FVentanaPedida;
    std::map<int, TOyente> FOyentes;
    int FSiguienteOyente = 1;
};

// The process's driver (the null keyboard until the program installs another).
TQxKeyboard& QxKeyboard();
// Installs a keyboard in the process's driver; the windows listening to it keep listening.
void InstalarTeclado(std::unique_ptr<IOnScreenKeyboard> aTeclado);

// What a form knows of its focused control for the keyboard.
struct TControlTeclado {
    QString Nombre;
    QString NombrePadre;
    QPoint EsquinaInferiorDerecha;  // of its client area, in screen coordinates
    bool Entrada = false;
    bool Numerico = false;
};

// The keyboard action: closes a showing keyboard, else shows it for the focused control and sends the fixed flag.
void AccionTeclado(TQxKeyboard& aDriver, const TConfigTeclado& aConfig, const TControlTeclado& aControl);
// Following the focus: a showing keyboard is retyped and moved, another is shown.
void MostrarTecladoEnFoco(TQxKeyboard& aDriver, const TConfigTeclado& aConfig, const TControlTeclado& aControl);

// The keyboard programs a form started for its own touch modes, run by the child-program manager under the alias
// made of the form's class name and the mode ("ALFANUMERICO", "NUMERICO", "FULL").
class IProgramasTeclado {
public:
    virtual ~IProgramasTeclado() = default;
    virtual bool Corriendo(const QString& aAlias) = 0;
    // The start parameters of the running program; the manager lets go of it.
    virtual QString Parametros(const QString& aAlias) = 0;
    virtual void Cerrar(const QString& aAlias) = 0;
    virtual void Iniciar(const QString& aAlias, const QString& aParametros) = 0;
};

// The keyboard program's name in the common client folder.
inline const QString ProgramaTeclado = QStringLiteral("prTeclado");

// The programs of the process (through the environment's child-program manager, nothing without an environment),
// replaceable in tests.
IProgramasTeclado& ProgramasTeclado();
void InstalarProgramasTeclado(std::unique_ptr<IProgramasTeclado> aProgramas);

// A keyboard closed while a modal window runs: its alias and start parameters.
struct TTecladoCerrado {
    QString Alias;
    QString Parametros;
};
// Before a modal window: the owner's keyboards of the three modes that run are closed, their parameters kept.
QList<TTecladoCerrado> CerrarTecladosDelDueno(IProgramasTeclado& aProgramas, const QString& aClaseDueno);
// After it: each one is started again with its parameters, unless it runs already.
void ReabrirTeclados(IProgramasTeclado& aProgramas, const QList<TTecladoCerrado>& aCerrados);
