// The on-screen keyboard driver and its settings.

#include "forms/uQxKeyboard.h"
#include "environment/uInicializacion.h"

#include "foundation/uQxWriteToLog.h"
#include "platform/rtl/IniFile.h"

#include "foundation/UAdministraprocesos.h"
#include "platform/rtl/Exceptions.h"
#include "platform/services/ChildControl.h"

#include <QApplication>
#include <QKeyEvent>
#include <QTimer>
#include <QWidget>

namespace {

const QString kMain = QStringLiteral("MAIN");

void Registrar(const QString& aTexto)
{
    ManagedLog().Write(ltTech, QStringLiteral("Teclado en pantalla no disponible: ") + aTexto);
}

}  // namespace

QString SufijoTeclado(TKeyboardType aTipo)
{
    switch (aTipo) {
    case kt_Num:
        return QStringLiteral(" N");
    case kt_AlfaNum:
        return {};
    case kt_Full:
        return QStringLiteral(" F");
    case kt_AlfaNumSE:
        return QStringLiteral(" P");
    }
    return {};
}

QString ParametrosTecladoControl(const QRect& aClienteEnPantalla, TKeyboardType aTipo)
{
    return QStringLiteral("%1 %2 %3 %4")
               .arg(aClienteEnPantalla.top())
               .arg(aClienteEnPantalla.height())
               .arg(aClienteEnPantalla.left())
               .arg(aClienteEnPantalla.width()) +
           SufijoTeclado(aTipo);
}

QString ParametrosTecladoPunto(const QPoint& aPunto, TKeyboardType aTipo)
{
    return QStringLiteral("%1 0 %2 0").arg(aPunto.y()).arg(aPunto.x()) + SufijoTeclado(aTipo);
}

QString ParametrosTecladoReferencia(const QPoint& aOrigenCliente, int aAltoTitulo, int aAncho)
{
    return ParametrosTecladoPunto(QPoint(aOrigenCliente.x() + aAncho, aOrigenCliente.y() - aAltoTitulo), kt_Num);
}

bool EsClaseDeEntrada(const QString& aClase)
{
    static const QStringList clases{QStringLiteral("TNumEditJw"),  QStringLiteral("TDBLookupComboBoxJw"),
                                    QStringLiteral("TcxRichEdit"), QStringLiteral("TcxMaskEdit"),
                                    QStringLiteral("TcxTextEdit"), QStringLiteral("TcxDBTextEdit")};
    return clases.contains(aClase);
}

bool EsEditorInterno(const QString& aClase)
{
    return aClase == QLatin1String("TcxCustomInnerTextEdit") || aClase == QLatin1String("TcxCustomInnerMemo");
}

TKeyboardType TipoTecladoPara(bool aNumerico) { return aNumerico ? kt_Num : kt_AlfaNumSE; }

QString TextoPunto(const QPoint& aPunto) { return QStringLiteral("%1;%2").arg(aPunto.x()).arg(aPunto.y()); }

bool LeerPunto(const QString& aTexto, QPoint& aPunto)
{
    const QStringList partes = aTexto.split(QLatin1Char(';'));
    if (partes.size() != 2)
        return false;
    bool okX = false;
    bool okY = false;
    const int x = partes[0].trimmed().toInt(&okX);
    const int y = partes[1].trimmed().toInt(&okY);
    if (!okX || !okY)
        return false;
    aPunto = QPoint(x, y);
    return true;
}

void TConfigTeclado::PonerPosicionControl(const QString& aNombre, const QPoint& aPunto)
{
    if (aNombre.isEmpty())
        return;
    if (!PorControl.contains(aNombre))
        Orden.append(aNombre);
    PorControl.insert(aNombre, aPunto);
}

QPoint TConfigTeclado::PosicionPara(const QString& aNombre, const QString& aNombrePadre,
                                    const QPoint& aEsquinaInferiorDerecha, bool aEsEntrada) const
{
    if (Fijo || !aEsEntrada)
        return Posicion;
    const QString nombre = aNombre.isEmpty() ? aNombrePadre : aNombre;
    const auto it = PorControl.constFind(nombre);
    if (!nombre.isEmpty() && it != PorControl.constEnd())
        return *it;
    return aEsquinaInferiorDerecha;
}

void CargarConfigTeclado(TCustomIniFile& aIni, TConfigTeclado& aConfig)
{
    aConfig.Fijo = aIni.ReadBool(kMain, QStringLiteral("QxKeyboardFixed"), false);
    aConfig.Posicion = QPoint(aIni.ReadInteger(kMain, QStringLiteral("QxKeyboardPosX"), 0),
                              aIni.ReadInteger(kMain, QStringLiteral("QxKeyboardPosY"), 0));
    const QStringList nombres = aIni.ReadString(kMain, QStringLiteral("OverridenKeyboardPositions"), QString())
                                    .split(QLatin1Char(';'), Qt::SkipEmptyParts);
    for (const QString& nombre : nombres) {
        const QString valor = aIni.ReadString(kMain, nombre + QStringLiteral("KeyboardPosition"), QString());
        QPoint punto;
        // A point that is not two whole numbers is left out rather than read as a wrong place.
        if (!valor.isEmpty() && LeerPunto(valor, punto))
            aConfig.PonerPosicionControl(nombre, punto);
    }
}

void GrabarConfigTeclado(TCustomIniFile& aIni, const TConfigTeclado& aConfig)
{
    aIni.WriteBool(kMain, QStringLiteral("QxKeyboardFixed"), aConfig.Fijo);
    aIni.WriteInteger(kMain, QStringLiteral("QxKeyboardPosX"), aConfig.Posicion.x());
    aIni.WriteInteger(kMain, QStringLiteral("QxKeyboardPosY"), aConfig.Posicion.y());
    for (const QString& nombre : aConfig.Orden)
        aIni.WriteString(kMain, nombre + QStringLiteral("KeyboardPosition"), TextoPunto(aConfig.PorControl[nombre]));
    aIni.WriteString(kMain, QStringLiteral("OverridenKeyboardPositions"), aConfig.Orden.join(QLatin1Char(';')));
}

qint64 PuntoEnParametro(const QPoint& aPunto)
{
    return qint64(aPunto.x() & 0xFFFF) | (qint64(aPunto.y() & 0xFFFF) << 16);
}

QPoint PuntoDeParametro(qint64 aLParam)
{
    return QPoint(qint16(quint16(aLParam & 0xFFFF)), qint16(quint16((aLParam >> 16) & 0xFFFF)));
}

std::optional<TAvisoTeclado> LeerMensajeTeclado(int aMensaje, qint64 aLParam)
{
    TAvisoTeclado aviso;
    switch (aMensaje) {
    case WM_QXKEYBOARDSENDPOS:
        aviso.Clase = TAvisoTeclado::acPosicion;
        aviso.Punto = PuntoDeParametro(aLParam);
        return aviso;
    case WM_QXKEYBOARDFIXEDSTATE:
        aviso.Clase = TAvisoTeclado::acFijo;
        aviso.Fijo = aLParam != 0;
        return aviso;
    default:
        return std::nullopt;
    }
}

namespace {
// Backspace, Tab and Enter: the same code as a character and as a key.
std::optional<TTeclaTeclado> TeclaDeEdicion(qint64 aCodigo)
{
    switch (aCodigo) {
    case 8:
        return TTeclaTeclado{Qt::Key_Backspace, QStringLiteral("\b")};
    case 9:
        return TTeclaTeclado{Qt::Key_Tab, QStringLiteral("\t")};
    case 13:
        return TTeclaTeclado{Qt::Key_Return, QStringLiteral("\r")};
    default:
        return std::nullopt;
    }
}
}  // namespace

std::optional<TTeclaTeclado> LeerTeclaTeclado(int aMensaje, qint64 aWParam)
{
    if (aMensaje == WM_CHAR) {
        if (const auto edicion = TeclaDeEdicion(aWParam))
            return edicion;
        if (aWParam == 27)
            return TTeclaTeclado{Qt::Key_Escape, QStringLiteral("\x1b")};
        // A control character other than those, or what is no UTF-16 code, types nothing.
        if (aWParam < 32 || aWParam > 0xFFFF || (aWParam >= 0x7F && aWParam < 0xA0))
            return std::nullopt;
        const QChar c{char16_t(aWParam)};
        if (c.isSurrogate())
            return std::nullopt;
        // The key of a letter is its capital's, as a physical keyboard gives it; the text is the character typed.
        const QChar mayuscula = c.toUpper();
        const int tecla = mayuscula.unicode() <= 0xFF || mayuscula.isLetter() ? int(mayuscula.unicode()) : 0;
        return TTeclaTeclado{tecla, QString(c)};
    }
    if (aMensaje == WM_KEYDOWN) {
        if (const auto edicion = TeclaDeEdicion(aWParam))
            return edicion;
        switch (aWParam) {
        case 35:
            return TTeclaTeclado{Qt::Key_End, QString()};
        case 36:
            return TTeclaTeclado{Qt::Key_Home, QString()};
        case 37:
            return TTeclaTeclado{Qt::Key_Left, QString()};
        case 38:
            return TTeclaTeclado{Qt::Key_Up, QString()};
        case 39:
            return TTeclaTeclado{Qt::Key_Right, QString()};
        case 40:
            return TTeclaTeclado{Qt::Key_Down, QString()};
        case 46:
            return TTeclaTeclado{Qt::Key_Delete, QString()};
        default:
            return std::nullopt;
        }
    }
    return std::nullopt;
}

QWidget* VentanaDelTeclado(QWidget* aModal, QWidget* aPedida, QWidget* aActiva)
{
    if (aModal && aModal->isVisible())
        return aModal->window();
    if (aPedida && aPedida->isVisible())
        return aPedida->window();
    return aActiva ? aActiva->window() : nullptr;
}

bool TeclearEn(QWidget* aVentana, const TTeclaTeclado& aTecla)
{
    if (!aVentana)
        return false;
    QPointer<QWidget> destino = aVentana->focusWidget();
    if (!destino || destino->window() != aVentana->window())
        destino = aVentana;
    QKeyEvent baja(QEvent::KeyPress, aTecla.Tecla, Qt::NoModifier, aTecla.Texto);
    QCoreApplication::sendEvent(destino, &baja);
    // The press may have closed and freed the window (Escape, Enter on a default button): no release then.
    if (!destino)
        return true;
    QKeyEvent sube(QEvent::KeyRelease, aTecla.Tecla, Qt::NoModifier, aTecla.Texto);
    QCoreApplication::sendEvent(destino, &sube);
    return true;
}

bool TomarPosicionPedida(const TAvisoTeclado& aAviso, bool& aEsperando, QPoint& aPosicion)
{
    if (aAviso.Clase != TAvisoTeclado::acPosicion || !aEsperando)
        return false;
    aPosicion = aAviso.Punto;
    aEsperando = false;
    return true;
}

bool TomarAvisoTecladoPrincipal(const TAvisoTeclado& aAviso, bool aPrincipalActiva, const QString& aNombreControl,
                                const QString& aNombrePadre, TConfigTeclado& aConfig)
{
    if (!aPrincipalActiva)
        return false;
    if (aAviso.Clase == TAvisoTeclado::acFijo) {
        const bool cambio = aConfig.Fijo != aAviso.Fijo;
        aConfig.Fijo = aAviso.Fijo;
        return cambio;
    }
    const QString nombre = aNombreControl.isEmpty() ? aNombrePadre : aNombreControl;
    if (nombre.isEmpty())
        return false;
    aConfig.PonerPosicionControl(nombre, aAviso.Punto);
    return true;
}

void TNullKeyboard::Iniciar(const QString& aParametros) { Registrar(QStringLiteral("iniciar ") + aParametros); }
void TNullKeyboard::Cerrar() { Registrar(QStringLiteral("cerrar")); }
void TNullKeyboard::Posicion(const QPoint& aPunto) { Registrar(QStringLiteral("posición ") + TextoPunto(aPunto)); }
void TNullKeyboard::Tipo(TKeyboardType aTipo) { Registrar(QStringLiteral("tipo %1").arg(int(aTipo))); }
void TNullKeyboard::Fijo(bool aFijo) { Registrar(QStringLiteral("fijo %1").arg(aFijo ? 1 : 0)); }
void TNullKeyboard::PedirPosicion() { Registrar(QStringLiteral("pedir posición")); }

TProcessKeyboard::TProcessKeyboard(QString aPrograma)
    : FPrograma(std::move(aPrograma)), FAdministrador(std::make_unique<TAdministraProcesos>())
{}

TProcessKeyboard::~TProcessKeyboard() = default;

bool TProcessKeyboard::Ejecutando()
{
    TProceso* proceso = FAdministrador->GetProceso(FPrograma, QString());
    const bool vive = proceso && proceso->AunVive();
    if (vive)
        Escuchar();
    return vive;
}

void TProcessKeyboard::Iniciar(const QString& aParametros)
{
    if (Ejecutando())
        return;
    try {
        FAdministrador->mensaje(FPrograma, aParametros, 0, 0, false, QString(), true, 0);
    } catch (const Exception& e) {
        ManagedLog().Write(ltError, QStringLiteral("No se pudo iniciar el teclado en pantalla ") + FPrograma + ": " +
                                        e.Message());
        return;
    }
    // A new program knows no window yet.
    FVentanaDicha = 0;
    DecirVentana();
    Escuchar();
}

void TProcessKeyboard::Ventana(QWidget* aVentana)
{
    FVentana = aVentana;
    DecirVentana();
}

void TProcessKeyboard::DecirVentana()
{
    if (!FVentana)
        return;
    TProceso* proceso = FAdministrador->GetProceso(FPrograma, QString());
    if (!proceso || !proceso->AunVive() || !proceso->Link())
        return;
    const quint64 id = quint64(FVentana->window()->winId());
    if (id == 0 || id == FVentanaDicha)
        return;
    if (proceso->Link()->Post(WM_QXKEYBOARDOWNER, 0, qint64(id)))
        FVentanaDicha = id;
}

void TProcessKeyboard::Cerrar()
{
    // What the program posted before it closes still counts (a position it sent on its way out).
    LeerMensajes();
    FAdministrador->CerrarProceso(FPrograma, QString());
}

void TProcessKeyboard::Escuchar()
{
    if (!FLectura) {
        FLectura = std::make_unique<QTimer>();
        FLectura->setInterval(IntervaloLecturaMs);
        QObject::connect(FLectura.get(), &QTimer::timeout, FLectura.get(), [this] { LeerMensajes(); });
    }
    if (!FLectura->isActive())
        FLectura->start();
}

void TProcessKeyboard::LeerMensajes()
{
    TProceso* proceso = FAdministrador->GetProceso(FPrograma, QString());
    services::child::ChildLink* enlace = proceso ? proceso->Link() : nullptr;
    if (!enlace || !enlace->Connected()) {
        // The program ended or was let go: nothing more comes until it is started again.
        if (FLectura)
            FLectura->stop();
        return;
    }
    for (const services::child::ChildLink::Posted& m : enlace->TakePosted())
        Avisar(m.Message, m.LParam, m.WParam);
}

void TProcessKeyboard::Posicion(const QPoint& aPunto) { Enviar(WM_QXKEYBOARDPOS, PuntoEnParametro(aPunto)); }
void TProcessKeyboard::Tipo(TKeyboardType aTipo) { Enviar(WM_QXKEYBOARDSETTYPE, int(aTipo) & 0xFFFF); }
void TProcessKeyboard::Fijo(bool aFijo) { Enviar(WM_QXKEYBOARDSETFIXED, aFijo ? 1 : 0); }
void TProcessKeyboard::PedirPosicion() { Enviar(WM_QXKEYBOARDGETPOS, 0); }

void TProcessKeyboard::Enviar(int aMensaje, qint64 aLParam)
{
    // Messages to a keyboard that does not run go nowhere.
    TProceso* proceso = FAdministrador->GetProceso(FPrograma, QString());
    if (proceso && proceso->AunVive() && proceso->Link())
        proceso->Link()->Post(aMensaje, 0, aLParam);
}

QRect ClienteEnPantalla(const QWidget* aControl)
{
    return aControl ? QRect(aControl->mapToGlobal(QPoint(0, 0)), aControl->size()) : QRect();
}

TQxKeyboard::TQxKeyboard(std::unique_ptr<IOnScreenKeyboard> aTeclado) { CambiarTeclado(std::move(aTeclado)); }

TQxKeyboard::~TQxKeyboard()
{
    if (FTeclado)
        FTeclado->SetReceptor({});
}

void TQxKeyboard::CambiarTeclado(std::unique_ptr<IOnScreenKeyboard> aTeclado)
{
    if (FTeclado)
        FTeclado->SetReceptor({});
    FTeclado = aTeclado ? std::move(aTeclado) : std::make_unique<TNullKeyboard>();
    FTeclado->SetReceptor(
        [this](int aMensaje, qint64 aLParam, qint64 aWParam) { Recibir(aMensaje, aLParam, aWParam); });
}

QWidget* TQxKeyboard::VentanaPedida() const { return FVentanaPedida; }

void TQxKeyboard::AnotarVentana(QWidget* aPreferida)
{
    if (QWidget* w = VentanaDelTeclado(QApplication::activeModalWidget(), aPreferida, QApplication::activeWindow()))
        FVentanaPedida = w;
    FTeclado->Ventana(FVentanaPedida);
}

void TQxKeyboard::Recibir(int aMensaje, qint64 aLParam, qint64 aWParam)
{
    if (const std::optional<TTeclaTeclado> tecla = LeerTeclaTeclado(aMensaje, aWParam)) {
        // Typed where the keyboard serves: the open modal window first, every other window being blocked by it.
        QWidget* ventana =
            VentanaDelTeclado(QApplication::activeModalWidget(), FVentanaPedida, QApplication::activeWindow());
        if (!TeclearEn(ventana, *tecla))
            ManagedLog().Write(ltTech, QStringLiteral("Teclado en pantalla: una tecla sin ventana donde escribir."));
        return;
    }
    const std::optional<TAvisoTeclado> aviso = LeerMensajeTeclado(aMensaje, aLParam);
    if (!aviso)
        return;
    // A listener may stop listening (its window closes) while the others are told.
    QList<int> numeros;
    for (const auto& [numero, oyente] : FOyentes)
        numeros << numero;
    for (int numero : numeros) {
        const auto it = FOyentes.find(numero);
        if (it == FOyentes.end())
            continue;
        const TOyente oyente = it->second;
        oyente(*aviso);
    }
}

int TQxKeyboard::Escuchar(TOyente aOyente)
{
    const int numero = FSiguienteOyente++;
    FOyentes.emplace(numero, std::move(aOyente));
    return numero;
}

void TQxKeyboard::DejarDeEscuchar(int aNumero) { FOyentes.erase(aNumero); }

void TQxKeyboard::Show(const QRect& aClienteEnPantalla, TKeyboardType aTipo)
{
    if (ShowingKeyboard())
        return;
    AnotarVentana();
    FTeclado->Iniciar(ParametrosTecladoControl(aClienteEnPantalla, aTipo));
}

void TQxKeyboard::Show(QWidget* aControl, TKeyboardType aTipo)
{
    if (!aControl || ShowingKeyboard())
        return;
    aControl->setFocus();
    AnotarVentana(aControl->window());
    FTeclado->Iniciar(ParametrosTecladoControl(ClienteEnPantalla(aControl), aTipo));
}

void TQxKeyboard::Show(const QPoint& aPosicion, TKeyboardType aTipo)
{
    if (ShowingKeyboard())
        return;
    AnotarVentana();
    FTeclado->Iniciar(ParametrosTecladoPunto(aPosicion, aTipo));
}

void TQxKeyboard::ShowParametros(const QString& aParametros, TKeyboardType aTipo)
{
    if (ShowingKeyboard())
        return;
    AnotarVentana();
    FTeclado->Iniciar(aParametros + SufijoTeclado(aTipo));
}

namespace {
std::unique_ptr<TQxKeyboard>& Driver()
{
    static std::unique_ptr<TQxKeyboard> driver;
    return driver;
}
}  // namespace

TQxKeyboard& QxKeyboard()
{
    if (!Driver())
        Driver() = std::make_unique<TQxKeyboard>(nullptr);
    return *Driver();
}

void InstalarTeclado(std::unique_ptr<IOnScreenKeyboard> aTeclado) { QxKeyboard().CambiarTeclado(std::move(aTeclado)); }

void AccionTeclado(TQxKeyboard& aDriver, const TConfigTeclado& aConfig, const TControlTeclado& aControl)
{
    if (aDriver.ShowingKeyboard()) {
        aDriver.CloseKeyboard();
        return;
    }
    aDriver.Show(
        aConfig.PosicionPara(aControl.Nombre, aControl.NombrePadre, aControl.EsquinaInferiorDerecha, aControl.Entrada),
        TipoTecladoPara(aControl.Numerico));
    aDriver.SetFixed(aConfig.Fijo);
}

void MostrarTecladoEnFoco(TQxKeyboard& aDriver, const TConfigTeclado& aConfig, const TControlTeclado& aControl)
{
    const QPoint punto =
        aConfig.PosicionPara(aControl.Nombre, aControl.NombrePadre, aControl.EsquinaInferiorDerecha, true);
    const TKeyboardType tipo = TipoTecladoPara(aControl.Numerico);
    if (aDriver.ShowingKeyboard()) {
        aDriver.SetType(tipo);
        aDriver.SetPosition(punto);
    } else {
        aDriver.Show(punto, tipo);
        aDriver.SetFixed(aConfig.Fijo);
    }
}

namespace {

class TProgramasTecladoEntorno : public IProgramasTeclado {
public:
    bool Corriendo(const QString& aAlias) override
    {
        return HayInicializacion() && Inicializacion().ExeCorriendo(ProgramaTeclado, aAlias, rdsCommonClient);
    }
    QString Parametros(const QString& aAlias) override
    {
        return HayInicializacion() ? Inicializacion().GetparametroExe(ProgramaTeclado, aAlias, rdsCommonClient)
                                   : QString();
    }
    void Cerrar(const QString& aAlias) override
    {
        if (HayInicializacion())
            Inicializacion().CerrarExe(ProgramaTeclado, aAlias, rdsCommonClient);
    }
    void Iniciar(const QString& aAlias, const QString& aParametros) override
    {
        if (HayInicializacion())
            Inicializacion().EjecutarExe(ProgramaTeclado, 0, 0, aParametros, true, aAlias, rdsCommonClient);
    }
};

std::unique_ptr<IProgramasTeclado>& Programas()
{
    static std::unique_ptr<IProgramasTeclado> programas;
    return programas;
}

}  // namespace

IProgramasTeclado& ProgramasTeclado()
{
    if (!Programas())
        Programas() = std::make_unique<TProgramasTecladoEntorno>();
    return *Programas();
}

void InstalarProgramasTeclado(std::unique_ptr<IProgramasTeclado> aProgramas) { Programas() = std::move(aProgramas); }

QList<TTecladoCerrado> CerrarTecladosDelDueno(IProgramasTeclado& aProgramas, const QString& aClaseDueno)
{
    QList<TTecladoCerrado> cerrados;
    if (aClaseDueno.isEmpty())
        return cerrados;
    for (const char* modo : {"ALFANUMERICO", "NUMERICO", "FULL"}) {
        const QString alias = aClaseDueno + QLatin1String(modo);
        if (!aProgramas.Corriendo(alias))
            continue;
        cerrados << TTecladoCerrado{alias, aProgramas.Parametros(alias)};
        aProgramas.Cerrar(alias);
    }
    return cerrados;
}

void ReabrirTeclados(IProgramasTeclado& aProgramas, const QList<TTecladoCerrado>& aCerrados)
{
    for (const TTecladoCerrado& t : aCerrados)
        if (!aProgramas.Corriendo(t.Alias))
            aProgramas.Iniciar(t.Alias, t.Parametros);
}
