// The base form.

#include "forms/uFrmAncestroInicialERP.h"

#include "environment/uInicializacion.h"
#include "forms/UFrmLog.h"
#include "forms/URadPureThemeStyler.h"
#include "forms/uFrmAncestroReglas.h"
#include "foundation/uQxWriteToLog.h"
#include "gui/uKolvyMessageBox.h"

#include <QAbstractEventDispatcher>
#include <QAbstractItemView>
#include <QAction>
#include <QElapsedTimer>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QEventLoop>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>

namespace {

QElapsedTimer& RelojFormularios()
{
    static QElapsedTimer reloj = [] {
        QElapsedTimer r;
        r.start();
        return r;
    }();
    return reloj;
}

}  // namespace

TfrmAncestroInicialERP::TfrmAncestroInicialERP(QWidget* aOwner) : QMainWindow(aOwner)
{
    // The form sees the keys before its controls.
    qApp->installEventFilter(this);
    if (auto* d = QAbstractEventDispatcher::instance())
        connect(d, &QAbstractEventDispatcher::aboutToBlock, this, [this] {
            const qint64 ahora = RelojFormularios().elapsed();
            if (!isVisible() || (FUltimaActualizacion >= 0 && ahora - FUltimaActualizacion < 100))
                return;
            FUltimaActualizacion = ahora;
            try {
                ActualizarAcciones();
            } catch (const std::exception& e) {
                ManagedLog().Write(
                    ltError,
                    QStringLiteral("%1.ActualizarAcciones: %2").arg(objectName(), QString::fromUtf8(e.what())));
            }
        });
}

void TfrmAncestroInicialERP::RegistrarAccion(QAction* aAccion)
{
    connect(aAccion, &QAction::triggered, this, [this, aAccion] {
        FAccionMedida = aAccion;
        FInicioAccion = RelojFormularios().elapsed();
    });
}

void TfrmAncestroInicialERP::ActualizarAcciones()
{
    if (!FAccionMedida)
        return;
    const qint64 ms = RelojFormularios().elapsed() - FInicioAccion;
    RegistrarMensaje(QStringLiteral("Tiempos"),
                     FAccionMedida->text() + QStringLiteral(" (") + FAccionMedida->objectName() + QStringLiteral(") ") +
                         QString::number(ms),
                     QStringLiteral("TI"));
    FAccionMedida = nullptr;
}

TfrmAncestroInicialERP::~TfrmAncestroInicialERP() = default;

QString TfrmAncestroInicialERP::IDConfigKey() const
{
    return QStringLiteral("Ovln_") + QString::fromLatin1(metaObject()->className());
}

void TfrmAncestroInicialERP::FormCreate() { setObjectName(QString::fromLatin1(metaObject()->className())); }

void TfrmAncestroInicialERP::AplicarEstiloAlMostrar()
{
    if (FEstilado)
        return;
    FEstilado = true;
    TRadPureThemeStyler().SetStyleToForm(this);
}

void TfrmAncestroInicialERP::CerrarConexionBase()
{
    try {
        if (Inicializacion().TieneDbConnection())
            Inicializacion().dbConnection().SetConnected(false);
    } catch (...) {
        // The form closes whatever the connection does.
    }
}

bool TfrmAncestroInicialERP::Mostrar()
{
    show();
    try {
        if (!FConfigurado) {
            FConfigurado = true;
            ConfigurarUnaVez();
        }
        FormShow();
        AplicarEstiloAlMostrar();
    } catch (const std::exception& e) {
        if (!CierraAlMostrar(e))
            throw;
        const QString texto = MensajeErrorAlMostrar(e);
        ManagedLog().Write(ltError, QStringLiteral("%1.Mostrar: %2").arg(objectName(), texto));
        KolvyMessageBox(texto, QApplication::applicationName(), 0);
        CerrarConexionBase();
        close();
        return false;
    }
    return true;
}

int TfrmAncestroInicialERP::showModal()
{
    ManagedLog().Write(ltTech, QStringLiteral("TfrmAncestroInicialERP.ShowModal inicio"));
    FModalResult = 0;
    setWindowModality(Qt::ApplicationModal);
    setWindowFlag(Qt::WindowMinimizeButtonHint, false);
    if (Mostrar() && isVisible()) {
        QEventLoop bucle;
        FBucleModal = &bucle;
        bucle.exec(QEventLoop::DialogExec);
        FBucleModal = nullptr;
    }
    ManagedLog().Write(ltTech, QStringLiteral("TfrmAncestroInicialERP.ShowModal fin"));
    return FModalResult;
}

void TfrmAncestroInicialERP::SetModalResult(int aResultado)
{
    FModalResult = aResultado;
    if (aResultado != 0 && FBucleModal)
        close();
}

void TfrmAncestroInicialERP::closeEvent(QCloseEvent* aEvento)
{
    QMainWindow::closeEvent(aEvento);
    if (aEvento->isAccepted() && FBucleModal)
        FBucleModal->quit();
}

void TfrmAncestroInicialERP::MostrarResultados(const QStringList& aLista)
{
    switch (DestinoResultados(int(aLista.size()))) {
    case TDestinoResultados::Nada:
        return;
    case TDestinoResultados::Mensaje:
        KolvyMessageBoxActiveForm(aLista.join(QLatin1Char('\n')), QApplication::applicationName(), 0);
        return;
    case TDestinoResultados::Ventana: {
        TFrmLogRepos log(this);
        log.GridTitle = QStringLiteral("Resultados ");
        log.ShowLog(aLista);
        return;
    }
    }
}

bool TfrmAncestroInicialERP::eventFilter(QObject* aObjeto, QEvent* aEvento)
{
    if (aEvento->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(aEvento)->key() == Qt::Key_Escape &&
        static_cast<QKeyEvent*>(aEvento)->modifiers() == Qt::NoModifier) {
        auto* w = qobject_cast<QWidget*>(aObjeto);
        // Once per key: where the key is first delivered, the focused control of this form (or the form).
        if (w && w->window() == this && (w == QApplication::focusWidget() || (w == this && !focusWidget())))
            return Escape(w);
    }
    return QMainWindow::eventFilter(aObjeto, aEvento);
}

bool TfrmAncestroInicialERP::Escape(QWidget* aFoco)
{
    TControlEscape c;
    auto* linea = qobject_cast<QLineEdit*>(aFoco);
    auto* plano = qobject_cast<QPlainTextEdit*>(aFoco);
    auto* rico = qobject_cast<QTextEdit*>(aFoco);
    if (!plano && !rico && aFoco) {
        // The inner viewport of a memo has the focus for some events.
        plano = qobject_cast<QPlainTextEdit*>(aFoco->parentWidget());
        rico = qobject_cast<QTextEdit*>(aFoco->parentWidget());
    }
    if (linea) {
        c.Edit = true;
        c.Modificado = linea->isModified();
    } else if (plano) {
        c.Edit = c.Memo = true;
        c.Modificado = plano->document()->isModified();
    } else if (rico) {
        c.Edit = c.Memo = true;
        c.Modificado = rico->document()->isModified();
    }
    for (QWidget* p = aFoco; p && p != this; p = p->parentWidget()) {
        if (auto* combo = qobject_cast<QComboBox*>(p); combo && combo->view() && combo->view()->isVisible())
            c.EnEdicionPropia = true;
        // A control inside a grid or list is its cell editor.
        if (p != aFoco && qobject_cast<QAbstractItemView*>(p))
            c.EnEdicionPropia = true;
    }
    // A line edit inside a grid is the grid's cell editor.
    if (c.EnEdicionPropia && linea) {
        c.Edit = false;
        c.Modificado = false;
    }
    // The control's own use of Escape is judged first, so a form whose permission runs its exit (the process
    // form's Salir) is not asked while an edit or a list holds the key.
    const TDecisionEscape d = DecidirEscape(true, PermiteEscape(), c);
    if (d.Cerrar && PuedeCerrarConEscape())
        CerrarConEscape();
    if (d.LimpiarModificado) {
        if (linea) {
            if (d.Vaciar)
                linea->clear();
            linea->setModified(false);
        } else if (plano) {
            plano->document()->setModified(false);
        } else if (rico) {
            rico->document()->setModified(false);
        }
    }
    return d.Cerrar || d.LimpiarModificado;
}
