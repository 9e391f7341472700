// The on-screen keyboard driver: which keyboard a form asks for, where, with which parameter text, and the positions a
// user gives it, kept in the form's General.ini. The keyboard program itself is outside the system and is reached
// through `IOnScreenKeyboard`: the null keyboard by default (it only logs), a child program started with the same
// parameter text through the child-process manager and driven by its posted messages, or a test double.
#pragma once

#include "controls/uQxKeyboardEnum.h"

#include <QHash>
#include <QList>
#include <QPoint>
#include <QRect>
#include <QString>
#include <QStringList>

#include <memory>

class TCustomIniFile;
class TAdministraProcesos;

// The suffix the program reads after the four numbers, by keyboard kind: " N", "", " F", " P".
QString SufijoTeclado(TKeyboardType aTipo);
// "top height left width" of a control's client area in screen coordinates, then the kind's suffix.
QString ParametrosTecladoControl(const QRect& aClienteEnPantalla, TKeyboardType aTipo);
// "y 0 x 0", then the kind's suffix.
QString ParametrosTecladoPunto(const QPoint& aPunto, TKeyboardType aTipo);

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

// The keyboard program as the driver reaches it.
class IOnScreenKeyboard {
public:
    virtual ~IOnScreenKeyboard() = default;
    virtual bool Ejecutando() = 0;  // the program runs
    virtual void Iniciar(const QString& aParametros) = 0;
    virtual void Cerrar() = 0;
    virtual void Posicion(const QPoint& aPunto) = 0;
    virtual void Tipo(TKeyboardType aTipo) = 0;
    virtual void Fijo(bool aFijo) = 0;
    virtual void PedirPosicion() = 0;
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

// The messages the keyboard program reads (posted with a zero wParam): the point packs x in the low 16 bits and y in
// the high 16 bits of lParam; the kind and the fixed flag go in lParam.
enum TMensajeTeclado {
    WM_QXKEYBOARDPOS = 0xC101,
    WM_QXKEYBOARDSETFIXED = 0xC102,
    WM_QXKEYBOARDGETPOS = 0xC103,
    WM_QXKEYBOARDSETTYPE = 0xC105,
};

// A child keyboard program, started and closed through the child-process manager (closed with it too) and driven
// by the messages above on the manager's link to it. A program this object did not start is neither driven nor
// closed.
class TProcessKeyboard : public IOnScreenKeyboard {
public:
    TProcessKeyboard(QString aPrograma, TAdministraProcesos& aAdministrador);
    bool Ejecutando() override;
    void Iniciar(const QString& aParametros) override;
    void Cerrar() override;
    void Posicion(const QPoint& aPunto) override;
    void Tipo(TKeyboardType aTipo) override;
    void Fijo(bool aFijo) override;
    void PedirPosicion() override;

private:
    void Enviar(int aMensaje, qint64 aLParam);
    QString FPrograma;
    TAdministraProcesos& FAdministrador;
};

// The driver: one per process. A running keyboard is never started a second time: it is moved and retyped instead.
class TQxKeyboard {
public:
    explicit TQxKeyboard(std::unique_ptr<IOnScreenKeyboard> aTeclado);
    void Show(const QRect& aClienteEnPantalla, TKeyboardType aTipo);
    void Show(const QPoint& aPosicion, TKeyboardType aTipo);
    void ShowParametros(const QString& aParametros, TKeyboardType aTipo);
    void SetPosition(const QPoint& aPunto) { FTeclado->Posicion(aPunto); }
    void SetType(TKeyboardType aTipo) { FTeclado->Tipo(aTipo); }
    void SetFixed(bool aFijo) { FTeclado->Fijo(aFijo); }
    bool ShowingKeyboard() { return FTeclado->Ejecutando(); }
    void CloseKeyboard() { FTeclado->Cerrar(); }
    IOnScreenKeyboard& Teclado() { return *FTeclado; }

private:
    std::unique_ptr<IOnScreenKeyboard> FTeclado;
};

// The process's driver (the null keyboard until the program installs another).
TQxKeyboard& QxKeyboard();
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
