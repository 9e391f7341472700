#include "gui/uAplicacion.h"

#include "foundation/UDulanException.h"
#include "foundation/uQxApplication.h"
#include "gui/uFuentes.h"
#include "gui/uHtmlHelp.h"
#include "gui/uKolvyMessageBox.h"
#include "gui/uModalesEncima.h"
#include "platform/rtl/FormaNumericaC.h"
#include "platform/rtl/MensajesQt.h"

#include <QEvent>
#include <QWidget>

TAplicacionQt::TAplicacionQt(int& argc, char** argv) : QApplication(argc, argv)
{
    // Qt has just taken the desktop's locale into the process: its separators are recorded for the fields and the C
    // library goes back to the C number form (the database driver and the libraries write "81500.00").
    FijarFormaNumericaDelProceso();
    InstalarSustitucionesDeFuentes();
    // A platform plugin's "This plugin does not support raise()" is not printed.
    FiltrarMensajesQt();
}

bool TAplicacionQt::notify(QObject* receiver, QEvent* event)
{
    try {
        TAplicacion& app = Aplicacion();
        if (app.GuardiaAcciones && app.GuardiaAcciones(receiver, event))
            return true;
        if (app.OnMessage && app.OnMessage(receiver, event))
            return true;
        return QApplication::notify(receiver, event);
    } catch (const std::exception& e) {
        Aplicacion().HandleException(receiver, e);
    } catch (...) {
        // Any failure, whatever its type, ends here: this step must not stop its caller.
        Aplicacion().HandleException(receiver, Exception(QStringLiteral("Excepción desconocida")));
    }
    return false;
}

TAplicacion& Aplicacion()
{
    static TAplicacion aplicacion;
    return aplicacion;
}

QString TAplicacion::Title() const { return FTitulo; }

void TAplicacion::SetTitle(const QString& aTitle)
{
    FTitulo = aTitle;
    if (qApp)
        QGuiApplication::setApplicationDisplayName(aTitle);
}

void TAplicacion::HelpContext(int aContexto)
{
    // The installed hook answers the request when it can; when it leaves it (no help installed) the standard help
    // runs, which says so.
    bool llamar = true;
    if (OnHelp)
        OnHelp(1 /* a help context */, aContexto, llamar);
    if (llamar)
        HtmlHelpContext(aContexto, HelpFile, MainForm());
}

void TAplicacion::HandleException(QObject* Sender, const std::exception& E)
{
    if (OnException) {
        OnException(Sender, E);
        return;
    }
    ShowException(E);
}

void TAplicacion::ShowException(const std::exception& E)
{
    QString mensaje;
    if (auto propia = dynamic_cast<const Exception*>(&E))
        mensaje = propia->Message();
    else
        mensaje = QString::fromLocal8Bit(E.what());
    MostrarMensaje({mensaje, Title(), 0x10, 0, false});
}

int TAplicacion::Run()
{
    if (FTerminada || !qApp)
        return FExitCode;
    FCorriendo = true;
    struct Fin {
        bool& corriendo;
        ~Fin() { corriendo = false; }
    } fin{FCorriendo};
    // As the platform's loop does: the main form shows when the loop starts.
    if (FMainForm && ShowMainForm && !FMainForm->isVisible())
        FMainForm->show();
    const int codigo = QApplication::exec();
    if (!FTerminada)
        FExitCode = codigo;
    return FExitCode;
}

void TAplicacion::Terminate(int aExitCode)
{
    FTerminada = true;
    FExitCode = aExitCode;
    if (FCorriendo && qApp)
        QCoreApplication::exit(aExitCode);
}

void TAplicacion::Reset()
{
    OnException = {};
    OnHelp = {};
    OnIdle = {};
    OnMessage = {};
    FInicializada = false;
    FCorriendo = false;
    FTerminada = false;
    FExitCode = 0;
    FMainForm = nullptr;
    FTitulo.clear();
    HelpFile.clear();
    MainFormOnTaskBar = false;
    ShowMainForm = true;
}

QWidget* FormularioActivo()
{
    QWidget* activo = QApplication::activeWindow();
    // While a modal window runs, a window it blocks is never the one to show a box over (nor to raise): without a
    // window manager no window may be active at all once a dialog closed, and the main form would come over it.
    if (QWidget* modal = QApplication::activeModalWidget(); modal && modal->isVisible())
        if (!activo || !PerteneceAModal(activo, modal))
            return modal;
    if (activo)
        return activo;
    return Aplicacion().MainForm();
}

namespace {

class TVentanasAplicacion : public IApplicationWindows {
public:
    void BringToFront(quintptr) override
    {
        if (QWidget* w = FormularioActivo()) {
            w->raise();
            w->activateWindow();
        }
    }
    void Minimize() override
    {
        if (QWidget* w = Aplicacion().MainForm())
            w->showMinimized();
    }
    void Restore() override
    {
        if (QWidget* w = Aplicacion().MainForm(); w && w->isMinimized())
            w->showNormal();
    }
    void BringToFrontForComWindows(QObject* aForm) override
    {
        if (auto w = qobject_cast<QWidget*>(aForm)) {
            w->raise();
            w->activateWindow();
        }
    }
};

}  // namespace

void InstalarVentanasAplicacion() { TQxApplication::SetWindows(std::make_shared<TVentanasAplicacion>()); }
