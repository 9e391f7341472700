// The process form.

#include "forms/uFrmAncestroProcesoERP.h"

#include "environment/uInicializacion.h"
#include "forms/UFrmLog.h"
#include "forms/uFrmAncestroReglas.h"
#include "forms/uCommercialName.h"
#include "foundation/uLogueoJW.h"
#include "forms/URadPureThemeStyler.h"
#include "foundation/UDulanException.h"
#include "foundation/uQxWriteToLog.h"
#include "gui/uKolvyMessageBox.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/IniFile.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QStatusBar>
#include <QToolBar>

namespace {

QAction* Accion(QObject* aDueno, const char* aNombre, const QString& aTexto, const QKeySequence& aAtajo = {})
{
    auto* a = new QAction(aTexto, aDueno);
    a->setObjectName(QString::fromLatin1(aNombre));
    a->setShortcut(aAtajo);
    return a;
}

class TEspera {
public:
    explicit TEspera(int& aProfundidad) : FProfundidad(aProfundidad)
    {
        if (FProfundidad++ == 0)
            QApplication::setOverrideCursor(Qt::WaitCursor);
    }
    ~TEspera()
    {
        if (--FProfundidad == 0)
            QApplication::restoreOverrideCursor();
    }

private:
    int& FProfundidad;
};

}  // namespace

TfrmAncestroProcesoERP::TfrmAncestroProcesoERP(QWidget* aOwner)
    : TfrmAncestroInicialERP(aOwner), TecladoConfigurado(MostrarTecladoConfigurado)
{
    actAceptar = Accion(this, "ActAceptar", QStringLiteral("&Aceptar"), QKeySequence(Qt::CTRL | Qt::Key_A));
    actCancelar = Accion(this, "actCancelar", QStringLiteral("Cance&lar"), QKeySequence(Qt::CTRL | Qt::Key_L));
    actNuevo = Accion(this, "actNuevo", QStringLiteral("&Nuevo"), QKeySequence(Qt::CTRL | Qt::Key_N));
    actEditar = Accion(this, "actEditar", QStringLiteral("&Editar"), QKeySequence(Qt::CTRL | Qt::Key_E));
    actEliminar = Accion(this, "actEliminar", QStringLiteral("Eliminar"));
    actBuscar = Accion(this, "actBuscar", QStringLiteral("&Buscar"), QKeySequence(Qt::CTRL | Qt::Key_B));
    actFirst = Accion(this, "actFirst", QStringLiteral("Primero"), QKeySequence(Qt::CTRL | Qt::Key_F9));
    actPrior = Accion(this, "actPrior", QStringLiteral("Anterior"), QKeySequence(Qt::CTRL | Qt::Key_F10));
    actNext = Accion(this, "actNext", QStringLiteral("Siguiente"), QKeySequence(Qt::CTRL | Qt::Key_F11));
    actLast = Accion(this, "actLast", QStringLiteral("Último"), QKeySequence(Qt::CTRL | Qt::Key_F12));
    actImprimir = Accion(this, "actImprimir", QStringLiteral("&Imprimir"), QKeySequence(Qt::CTRL | Qt::Key_I));
    actActualizar = Accion(this, "actActualizar", QStringLiteral("Actualizar"), QKeySequence(Qt::Key_F5));
    actSalir = Accion(this, "actSalir", QStringLiteral("&Salir"), QKeySequence(Qt::ALT | Qt::Key_F4));

    auto* menu = menuBar()->addMenu(QStringLiteral("&Archivo"));
    menu->addActions(
        {actAceptar, actCancelar, actNuevo, actEditar, actEliminar, actBuscar, actImprimir, actActualizar, actSalir});
    menuBar()->addMenu(QStringLiteral("Ver"));
    menuBar()->addMenu(QStringLiteral("Configuración"));
    menuBar()->addMenu(QStringLiteral("Ayuda"));
    FUtiles = addToolBar(QStringLiteral("Utiles"));
    FUtiles->setObjectName(QStringLiteral("Utiles"));
    FUtiles->addActions({actAceptar, actCancelar, actActualizar, actNuevo, actEliminar, actBuscar, actFirst, actPrior,
                         actNext, actLast, actImprimir, actSalir});
    for (auto*& panel : FPaneles) {
        panel = new QLabel(this);
        statusBar()->addWidget(panel);
    }

    for (QAction* a : {actAceptar, actCancelar, actNuevo, actEditar, actEliminar, actBuscar, actFirst, actPrior,
                       actNext, actLast, actImprimir, actActualizar, actSalir})
        RegistrarAccion(a);
    connect(actAceptar, &QAction::triggered, this, [this] { EjecutarAccion([this] { Aceptar(); }); });
    connect(actCancelar, &QAction::triggered, this, [this] { EjecutarAccion([this] { Cancelar(); }); });
    connect(actNuevo, &QAction::triggered, this, [this] { Ejecutar([this] { FModoEdit = true; }); });
    connect(actEditar, &QAction::triggered, this, [this] { Ejecutar([this] { FModoEdit = true; }); });
    connect(actFirst, &QAction::triggered, this, [this] {
        Ejecutar([this] {
            IrAlPrimero();
            // Until the next update pass re-evaluates them.
            actFirst->setEnabled(false);
            actPrior->setEnabled(false);
        });
    });
    connect(actLast, &QAction::triggered, this, [this] {
        Ejecutar([this] {
            IrAlUltimo();
            actLast->setEnabled(false);
            actNext->setEnabled(false);
        });
    });
    connect(actSalir, &QAction::triggered, this, [this] { Salir(); });
}

template <class F> void TfrmAncestroProcesoERP::Ejecutar(F aPaso)
{
    if (!FocoPuedeSalir())
        return;
    TEspera espera(FEspera);
    aPaso();
}

bool TfrmAncestroProcesoERP::FocoPuedeSalir()
{
    auto* linea = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    return !linea || linea->window() != this || linea->hasAcceptableInput();
}

void TfrmAncestroProcesoERP::Aceptar()
{
    Ejecutar([this] {
        AntesDeAceptar();
        AceptarDatos();
        FModoEdit = false;
        FDatosAplicados = true;
        DespuesDeAceptar();
    });
}

void TfrmAncestroProcesoERP::Cancelar()
{
    Ejecutar([this] {
        CancelarDatos();
        FModoEdit = false;
    });
}

void TfrmAncestroProcesoERP::EjecutarAccion(const std::function<void()>& aPaso)
{
    try {
        aPaso();
    } catch (const std::exception& e) {
        QString texto;
        TranslateExc(e, texto);
        KolvyMessageBoxActiveForm(texto, QApplication::applicationName(), 0x10);
    }
}

bool TfrmAncestroProcesoERP::UsaConfigTeclado()
{
    if (ArchivoGeneral.isEmpty() || MostrarTecladoAlIniciar || !TecladoConfigurado)
        return false;
    // The user's setting is asked once per form: a stopped or unreachable service means no keyboard (logged), not
    // a window that fails to open or close.
    if (!FTecladoLeido) {
        FTecladoLeido = true;
        try {
            FTecladoActivo = TecladoConfigurado();
        } catch (const std::exception& e) {
            FTecladoActivo = false;
            ManagedLog().Write(
                ltError,
                QStringLiteral("%1.MostrarTecladoConfigurado: %2").arg(objectName(), QString::fromUtf8(e.what())));
        }
    }
    return FTecladoActivo;
}

void TfrmAncestroProcesoERP::FormShow()
{
    FModoEdit = false;
    FDatosAplicados = false;
    if (UsaConfigTeclado()) {
        TMemIniFile ini(ArchivoGeneral);
        CargarConfigTeclado(ini, ConfigTeclado);
    }
    RestaurarEstadoBarras();
    MostrarDatosBarraEstado();
    ActualizarAcciones();
}

void TfrmAncestroProcesoERP::MostrarDatosBarraEstado()
{
    QString usuario, empresa, instalacion;
    if (HayInicializacion() && Inicializacion().Logueo().LogOnSvr()) {
        TInicializacion& e = Inicializacion();
        usuario = e.Logueo().ActiveUserName();
        empresa = e.Logueo().ActiveCompanyName();
        instalacion = e.NumeroInstalacion();
    }
    const QString version =
        TCommercialName::GetFromFileVersion(TCommercialName::GetFileVersion(QCoreApplication::applicationFilePath()));
    const QString textos[4] = {usuario, empresa, instalacion, version};
    for (int i = 0; i < 4; ++i) {
        FPaneles[i]->setObjectName(QStringLiteral("PanelEstado%1").arg(i));
        FPaneles[i]->setText(textos[i]);
        FPaneles[i]->setMinimumWidth(width() / 6);
    }
}

void TfrmAncestroProcesoERP::AplicarEstiloAlMostrar()
{
    TfrmAncestroInicialERP::AplicarEstiloAlMostrar();
    TRadPureThemeStyler tema;
    tema.SetStyleToMenuMain(menuBar());
    tema.SetStyleToToolBar(FUtiles);
    tema.SetStyleToStatusBar(statusBar());
}

void TfrmAncestroProcesoERP::ActualizarAcciones()
{
    TfrmAncestroInicialERP::ActualizarAcciones();
    const THabilitacionAcciones h = HabilitacionAcciones(FModoEdit, Maestro());
    actAceptar->setEnabled(h.Aceptar);
    actCancelar->setEnabled(h.Cancelar);
    actNuevo->setEnabled(h.Nuevo);
    actEditar->setEnabled(h.Editar);
    actBuscar->setEnabled(h.Buscar);
    actEliminar->setEnabled(h.Eliminar);
    actFirst->setEnabled(h.Primero);
    actPrior->setEnabled(h.Anterior);
    actNext->setEnabled(h.Siguiente);
    actLast->setEnabled(h.Ultimo);
    actImprimir->setEnabled(h.Imprimir);
    actActualizar->setEnabled(h.Actualizar);
}

void TfrmAncestroProcesoERP::AbrirConfiguracionTeclas(bool aMostrarRestaurarSistema)
{
    TfrmAncestroInicialERP::AbrirConfiguracionTeclas(aMostrarRestaurarSistema);
    MostrarDatosBarraEstado();
}

QString TfrmAncestroProcesoERP::TextoAccionesBase()
{
    QStringList partes;
    for (QAction* a :
         {actSalir, actAceptar, actCancelar, actActualizar, actNuevo, actEliminar, actImprimir, actConfigurarTeclas})
        if (a->isVisible())
            partes << TextoShortcutAccion(*a);
    return UnirTextosAtajos(partes);
}

bool TfrmAncestroProcesoERP::Salir()
{
    if (Maestro().Existe && Maestro().Editando &&
        KolvyMessageBoxActiveForm(PreguntaSalirEnEdicion(), QStringLiteral("Salir"), 4 /* Yes/No */) != 6)
        return false;
    close();
    return true;
}

void TfrmAncestroProcesoERP::GrabarConfiguracionBarras()
{
    if (ArchivoBarras.isEmpty())
        return;
    try {
        // The form's settings folder is made on its first save.
        QDir().mkpath(QFileInfo(ArchivoBarras).absolutePath());
        TMemIniFile ini(ArchivoBarras);
        ini.WriteString(QStringLiteral("MAIN"), QStringLiteral("Barras"), QString::fromLatin1(saveState().toBase64()));
        ini.UpdateFile();
    } catch (const std::exception&) {
        throw Exception(MensajeFalloBarras());
    }
}

bool TfrmAncestroProcesoERP::RestaurarEstadoBarras()
{
    if (ArchivoBarras.isEmpty())
        return false;
    try {
        TMemIniFile ini(ArchivoBarras);
        const QString texto = ini.ReadString(QStringLiteral("MAIN"), QStringLiteral("Barras"), QString());
        return !texto.isEmpty() && restoreState(QByteArray::fromBase64(texto.toLatin1()));
    } catch (const std::exception&) {
        return false;
    }
}

void TfrmAncestroProcesoERP::closeEvent(QCloseEvent* aEvento)
{
    try {
        if (UsaConfigTeclado()) {
            QDir().mkpath(QFileInfo(ArchivoGeneral).absolutePath());
            TMemIniFile ini(ArchivoGeneral);
            GrabarConfigTeclado(ini, ConfigTeclado);
            ini.UpdateFile();
        }
    } catch (const std::exception& e) {
        ManagedLog().Write(ltError,
                           QStringLiteral("%1.GrabarConfigTeclado: %2").arg(objectName(), QString::fromUtf8(e.what())));
    }
    try {
        GrabarConfiguracionBarras();
    } catch (const std::exception& e) {
        // The layout is lost, not the close: shown, logged, and the window goes.
        ManagedLog().Write(
            ltError, QStringLiteral("%1.GrabarConfiguracionBarras: %2").arg(objectName(), QString::fromUtf8(e.what())));
        KolvyMessageBox(MensajeFalloBarras(), QApplication::applicationName(), 0x10);
    }
    TfrmAncestroInicialERP::closeEvent(aEvento);
}
