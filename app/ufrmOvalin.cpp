#include "app/ufrmOvalin.h"
#include "forms/uFabricaVentanas.h"

#include "environment/uInicializacion.h"
#include "foundation/uLogueoJW.h"
#include "gui/UInitApplication.h"
#include "gui/UInternacionalizacion.h"
#include "gui/uAdministraVentanas.h"
#include "gui/uAplicacion.h"
#include "gui/uKolvyMessageBox.h"

#include <QCloseEvent>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <memory>

QString ProcesoSecundarioDeMenu(const QString& IdMenu)
{
    if (IdMenu == QLatin1String("2558") || IdMenu == QLatin1String("2559") || IdMenu == QLatin1String("2560"))
        return QStringLiteral("Libro de ventas, variante declaración jurada 3328");
    if (IdMenu == QLatin1String("3107"))
        return QStringLiteral("Libro consolidado de ventas");
    if (IdMenu == QLatin1String("3154"))
        return QStringLiteral("Conciliación consolidada de DTEs de ventas");
    if (IdMenu == QLatin1String("3161"))
        return QStringLiteral("Reporte consumo de folios centralizado");
    if (IdMenu == QLatin1String("3162"))
        return QStringLiteral("Registro de ventas centralizado");
    if (IdMenu == QLatin1String("9949"))
        return QStringLiteral("Resumen de ventas diarias centralizado");
    return QString();
}

bool ResumenDiarioEnVigencia(const QString& EtapaBoleta, const QString& HoyAAAAMMDD)
{
    return !(EtapaBoleta == QLatin1String("P") && HoyAAAAMMDD < QLatin1String("20210101"));
}

TfrmOvalin::TfrmOvalin(QWidget* parent) : TfrmAncestroProcesoERP(parent)
{
    setWindowTitle(Aplicacion().Title());
    resize(800, 520);
    auto central = new QWidget(this);
    auto layout = new QVBoxLayout(central);
    FlblTitulo = new QLabel(Aplicacion().Title(), central);
    FlblTitulo->setObjectName(QStringLiteral("lblTitulo"));
    FlblTitulo->setAlignment(Qt::AlignCenter);
    layout->addWidget(FlblTitulo);
    setCentralWidget(central);

    // The localisation and the stored position (the application's handlers are the main form's steps).
    Internacionalizar(this, HayInicializacion() ? Inicializacion().Legislacion() : LChile);
    FVentanas = new TAdministraVentanas;
    FVentanas->SetSender(this);
    FVentanas->SetInitialID(HayInicializacion() ? Inicializacion().NameModuleConfigKeys() : QStringLiteral("Ovln"));
    FVentanas->SetSectionId(QStringLiteral("Principal"));
}

TfrmOvalin::~TfrmOvalin() { delete FVentanas; }

void TfrmOvalin::FormCreate()
{
    TfrmAncestroProcesoERP::FormCreate();
    setObjectName(QStringLiteral("frmOvalin"));
    const QString carpeta = PathConfigForm();
    if (!carpeta.isEmpty()) {
        ArchivoGeneral = carpeta + QStringLiteral("General.ini");
        ArchivoBarras = carpeta + QStringLiteral("Toolbar.ini");
    }
}

void TfrmOvalin::showEvent(QShowEvent* e)
{
    if (!FUbicada) {
        FUbicada = true;
        FVentanas->SetWindowState();
    }
    TfrmAncestroProcesoERP::showEvent(e);
    // Nobody is there to close the window in an unattended run: it closes once shown, which ends the loop.
    if (ModoDesatendido())
        QTimer::singleShot(0, this, &QWidget::close);
}

void TfrmOvalin::closeEvent(QCloseEvent* e)
{
    FVentanas->SavePosition();
    TfrmAncestroProcesoERP::closeEvent(e);
}

void TfrmOvalin::EjecutarProcesoSecundario()
{
    const QString idMenu = HayInicializacion() ? Inicializacion().Logueo().IdMenu : QString();
    const QString proceso = ProcesoSecundarioDeMenu(idMenu);
    if (proceso.isEmpty())
        return;
    // The window of the menu when its library registered it; otherwise the stand-in naming the process.
    if (auto ventana = VentanaDeMenu(idMenu)) {
        ventana->Pedido.Padre = this;
        if (AbrirVentana(ventana->Ventana, ventana->Pedido))
            return;
    }
    const QString texto = QStringLiteral("Proceso: %1 (menú %2).").arg(proceso, idMenu);
    if (ModoDesatendido()) {
        MostrarMensaje({texto, Aplicacion().Title(), 0x40, 0, false, nullptr});
        return;
    }
    QDialog ventana(this);
    ventana.setObjectName(QStringLiteral("frmProcesoSecundario"));
    ventana.setWindowTitle(Aplicacion().Title());
    auto layout = new QVBoxLayout(&ventana);
    layout->addWidget(new QLabel(texto, &ventana));
    auto botones = new QDialogButtonBox(QDialogButtonBox::Close, &ventana);
    botones->button(QDialogButtonBox::Close)->setText(QStringLiteral("&Cerrar"));
    connect(botones, &QDialogButtonBox::rejected, &ventana, &QDialog::reject);
    layout->addWidget(botones);
    ventana.exec();
}

namespace {
std::unique_ptr<TfrmOvalin>& Principal()
{
    static std::unique_ptr<TfrmOvalin> principal;
    return principal;
}
}  // namespace

TfrmOvalin* frmOvalin() { return Principal().get(); }

TfrmOvalin& CrearFrmOvalin()
{
    Principal().reset(TfrmAncestroInicialERP::Crear<TfrmOvalin>(nullptr));
    Aplicacion().SetMainForm(Principal().get());
    return *Principal();
}

void LiberarFrmOvalin()
{
    if (Aplicacion().MainForm() == Principal().get())
        Aplicacion().SetMainForm(nullptr);
    Principal().reset();
}
