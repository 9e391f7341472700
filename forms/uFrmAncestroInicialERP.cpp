// The base form.

#include "forms/uFrmAncestroInicialERP.h"

#include "controls/UCWDBCombos.h"
#include "data/UControlesKolvy_SQL.h"
#include "data/uCustomMemDataJw.h"
#include "environment/uInicializacion.h"
#include "forms/UFrmLog.h"
#include "forms/UfrmConfigureKeysERP.h"
#include "forms/udmConfigureKeys.h"
#include "forms/uGanchosFormPrincipal.h"
#include "forms/uQxKeyboard.h"
#include "forms/uShortcutToTextJW.h"
#include "controls/uControlesEntorno.h"
#include "foundation/uLogueoJW.h"
#include "foundation/uQxRadUtils.h"
#include "gui/UInitApplication.h"
#include "platform/services/LogOnService.h"
#include "forms/URadPureThemeStyler.h"
#include "forms/uFrmAncestroReglas.h"
#include "foundation/UDulanException.h"
#include "foundation/uQxWriteToLog.h"
#include "gui/uAplicacion.h"
#include "gui/uKolvyMessageBox.h"
#include "platform/dataset/ADODataSet.h"
#include "platform/dataset/MemData.h"
#include "platform/rtl/IniFile.h"
#include "platform/rtl/Params.h"

#include <QAbstractEventDispatcher>
#include <QAbstractItemView>
#include <QAction>
#include <QElapsedTimer>
#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QComboBox>
#include <QEventLoop>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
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

// The environment's order table ("SELECT * FROM orden WHERE descripcio <> ''").
QList<TFilaOrden> FilasOrdenEntorno()
{
    QList<TFilaOrden> filas;
    if (!HayInicializacion() || !Inicializacion().TieneDbConnection())
        return filas;
    TCustomADODataSet& t = Inicializacion().tblOrden();
    if (!t.Active())
        t.Open();
    for (t.First(); !t.Eof(); t.Next())
        filas << TFilaOrden{t.FieldByName(QStringLiteral("ARCHIVO"))->AsString().trimmed(),
                            t.FieldByName(QStringLiteral("CAMPO"))->AsString().trimmed(),
                            t.FieldByName(QStringLiteral("DESCRIPCIO"))->AsString().trimmed()};
    return filas;
}

// The frame a control sits in: the nearest container below the form with the property "EsFrame".
QWidget* FrameDe(QWidget* aControl, QWidget* aForm)
{
    for (QWidget* p = aControl->parentWidget(); p && p != aForm; p = p->parentWidget())
        if (p->property("EsFrame").toBool())
            return p;
    return nullptr;
}

QString SinAmpersand(QString aTexto) { return aTexto.remove(QLatin1Char('&')); }

}  // namespace

TfrmAncestroInicialERP::TfrmAncestroInicialERP(QWidget* aOwner) : QMainWindow(aOwner)
{
    actConfigurarTeclas = new QAction(QStringLiteral("Configurar teclas"), this);
    actConfigurarTeclas->setObjectName(QStringLiteral("actConfigurarTeclas"));
    actConfigurarTeclas->setStatusTip(QStringLiteral("Configurar teclas de acceso rápido."));
    actConfigurarTeclas->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F1));
    actConfigurarTeclas->setProperty("Tag", 1);
    addAction(actConfigurarTeclas);
    connect(actConfigurarTeclas, &QAction::triggered, this, [this] {
        try {
            AbrirConfiguracionTeclas(!EsFormularioSecundario());
        } catch (const std::exception& e) {
            QString texto;
            TranslateExc(e, texto);
            KolvyMessageBoxActiveForm(texto, QApplication::applicationName(), 0x10);
        }
    });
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
    FAcciones << aAccion;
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

TfrmAncestroInicialERP::~TfrmAncestroInicialERP()
{
    try {
        GrabandoConfigUsuarioAlSalir();
    } catch (const std::exception& e) {
        ManagedLog().Write(ltError, QStringLiteral("TfrmAncestroInicialERP.GrabandoConfigUsuarioAlSalir: ") +
                                        QString::fromUtf8(e.what()));
    }
}

QString TfrmAncestroInicialERP::IDConfigKey() const
{
    return QStringLiteral("Ovln_") + QString::fromLatin1(metaObject()->className());
}

void TfrmAncestroInicialERP::FormCreate()
{
    setObjectName(QString::fromLatin1(metaObject()->className()));
    if (EsFormularioPrincipal())
        PasosFormularioPrincipal();
}

bool TfrmAncestroInicialERP::EsFormularioPrincipal() const
{
    QWidget* principal = Aplicacion().MainForm();
    if (!principal)
        return parentWidget() == nullptr;
    // (Another instance of the main window's class is a secondary form, never a second main form.)
    return principal == this;
}

QString TfrmAncestroInicialERP::PathConfigFormClase(const QString& aClase)
{
    if (!HayInicializacion())
        return QString();
    TInicializacion& e = Inicializacion();
    const QString empresa = e.Logueo().LogOnSvr() ? e.Logueo().ActiveCompanyId() : QString();
    return TRadUtils().HKCUPath() + e.NameModuleConfigKeys() + QLatin1Char('/') + empresa + QLatin1Char('/') + aClase +
           QLatin1Char('/');
}

void TfrmAncestroInicialERP::AjustarAAreaDeTrabajo()
{
    TDatosAjusteArea d;
    const QRect area = RectanguloPantalla(this);
    d.Area = {area.left(), area.top(), area.right() + 1, area.bottom() + 1};
    d.Tamano = size();
    d.Normal = !(windowState() & (Qt::WindowMaximized | Qt::WindowMinimized | Qt::WindowFullScreen));
    d.TecladoConfigurado = MostrarTecladoAlIniciar && MostrarTecladoConfigurado();
    d.MostrarTecladoAlIniciar = MostrarTecladoAlIniciar;
    d.TipoTeclado = TipoTeclado;
    d.PosicionTeclado = PosicionTeclado;
    if (const auto punto = ::AjustarAAreaDeTrabajo(d))
        move(*punto);
}

void TfrmAncestroInicialERP::PasosFormularioPrincipal()
{
    AjustarAAreaDeTrabajo();
    TAplicacion& app = Aplicacion();
    app.OnMessage = &TInitApp::OnMsgTabTranslate;
    app.OnException = &TInitApp::AppException;
    app.OnHelp = &TInitApp::HtmlHelpHook;
    FGanchos = new TGanchosFormPrincipal(this);
    FGanchos->Minimizada = [this] { return isMinimized(); };
    FGanchos->Instalar();
    ManagedLog().Write(ltAudit, QStringLiteral("CierreCorrecto;1;") + QString::number(quint64(winId())));
    if (!HayInicializacion())
        return;
    TInicializacion& e = Inicializacion();
    if (auto servicio = e.Logueo().LogOnSvr()) {
        try {
            TMemIniFile config(TRadUtils().HKCUPath() + QStringLiteral("Config.ini"));
            const QStringList borrados =
                ReiniciarBarrasPorVersion(config, e.Logueo().ActiveCompanyId(), servicio->SuiteVersion().trimmed(),
                                          [](const QString& aClase) { return PathConfigFormClase(aClase); });
            for (const QString& b : borrados)
                ManagedLog().Write(ltTech, QStringLiteral("ReiniciarBarrasPorVersion: ") + b);
        } catch (const std::exception& ex) {
            ManagedLog().Write(ltError, QStringLiteral("TfrmAncestroInicialERP.ReiniciarBarrasPorVersion: ") +
                                            QString::fromUtf8(ex.what()));
        }
    }
    QStringList argumentos;
    for (int i = 0; i <= ParamCount(); ++i)
        argumentos << ParamStr(i);
    e.SetProcesoLlamador(LeerProcesoLlamador(argumentos));
}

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
            SetControlsProperties();
            SetearShortcuts();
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
    // The owner's touch keyboards would stand over the modal window: closed, and started again after it.
    QWidget* dueno = parentWidget() ? parentWidget()->window() : nullptr;
    const QList<TTecladoCerrado> cerrados =
        dueno ? CerrarTecladosDelDueno(ProgramasTeclado(), QString::fromLatin1(dueno->metaObject()->className()))
              : QList<TTecladoCerrado>();
    struct TReabrir {
        const QList<TTecladoCerrado>& Cerrados;
        QWidget* Dueno;
        ~TReabrir()
        {
            try {
                ReabrirTeclados(ProgramasTeclado(), Cerrados);
            } catch (const std::exception& e) {
                ManagedLog().Write(ltError,
                                   QStringLiteral("TfrmAncestroInicialERP.ShowModal: ") + QString::fromUtf8(e.what()));
            }
            if (Dueno)
                Dueno->update();
        }
    } reabrir{cerrados, dueno};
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
    if (aEvento->type() == QEvent::MouseButtonDblClick)
        if (auto* combo = qobject_cast<TDBLookupComboBoxJw*>(aObjeto);
            combo && combo->window() == this && combo->property("LimpiarConDobleClick").toBool())
            combo->SetKeyValue(Variant::Null());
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

// --- Shortcuts --------------------------------------------------------------------------------------------------

void TfrmAncestroInicialERP::SetearShortcuts()
{
    if (FShortCutsInicializados)
        return;
    FShortCutsInicializados = true;
    ManagedLog().Write(ltTech, QStringLiteral("TfrmAncestroInicialERP.SetearShortcuts inicio"));
    if (TConfigureKeys* keys = TConfigureKeys::DelEntorno())
        keys->GetShortCuts(ListasDeAcciones(), IDConfigKey());
    ManagedLog().Write(ltTech, QStringLiteral("TfrmAncestroInicialERP.SetearShortcuts fin"));
}

QString TfrmAncestroInicialERP::TextoShortcutAccion(const QAction& aAccion)
{
    if (aAccion.shortcut().isEmpty())
        return QString();
    return ::TextoShortcutAccion(aAccion.text(), TextoAtajo(aAccion.shortcut()[0]));
}

QString TfrmAncestroInicialERP::TextoShortcuts(TConfigureKeys* aKeys)
{
    QList<TShortcutOrden> partes;
    if (TConfigureKeys* keys = aKeys ? aKeys : TConfigureKeys::DelEntorno())
        for (const auto& lista : ListasDeAcciones())
            for (QAction* a : lista)
                if (const int orden = keys->GetOrden(a->objectName(), IDConfigKey()); orden != 0)
                    partes << TShortcutOrden{orden, TextoShortcutAccion(*a)};
    return ::TextoShortcuts(partes, TextoAccionesBase());
}

bool TfrmAncestroInicialERP::EsFormularioSecundario() const
{
    auto* principal = qobject_cast<TfrmAncestroInicialERP*>(Aplicacion().MainForm());
    return principal && principal->IDConfigKey() == IDConfigKey();
}

void TfrmAncestroInicialERP::AbrirConfiguracionTeclas(bool aMostrarRestaurarSistema)
{
    std::unique_ptr<TfrmConfigureKeysERP> dialogo(Crear<TfrmConfigureKeysERP>(this, IDConfigKey(), ListasDeAcciones()));
    dialogo->setAttribute(Qt::WA_DeleteOnClose, false);
    dialogo->actValoresAnteriorSistema->setVisible(aMostrarRestaurarSistema);
    dialogo->showModal();
}

// --- Lookup ordering ------------------------------------------------------------------------------------------

void TfrmAncestroInicialERP::SetControlsProperties()
{
    for (TDBLookupComboBoxJw* combo : findChildren<TDBLookupComboBoxJw*>())
        ConfigurarLookupComboBox(combo);
}

QMenu* TfrmAncestroInicialERP::PopupOrden(TDBLookupComboBoxJw* aCombo) const
{
    for (const TOrdenCombo& o : FOrdenes)
        if (o.Combo == aCombo)
            return o.Menu;
    return nullptr;
}

void TfrmAncestroInicialERP::ConfigurarLookupComboBox(TDBLookupComboBoxJw* aCombo)
{
    ManagedLog().Write(ltTech,
                       QStringLiteral("TfrmAncestroInicialERP.ConfigurarLookupComboBox ") + aCombo->objectName());
    // A double click empties the choice, unless the combo handles it itself (the property set to false).
    if (!aCombo->property("LimpiarConDobleClick").isValid())
        aCombo->setProperty("LimpiarConDobleClick", true);
    if (aCombo->toolTip().trimmed().isEmpty())
        aCombo->setToolTip(QStringLiteral("Doble click para limpiar"));
    TDataSet* lista = aCombo->ListSource() ? aCombo->ListSource()->DataSet() : nullptr;
    auto* tabla = dynamic_cast<TCustomCB4TableJW*>(lista);
    auto* memoria = dynamic_cast<TMemData*>(lista);
    if (!tabla && !memoria)
        return;
    const QStringList campos = SepararCampos(aCombo->ListField());
    if (campos.size() <= 1 || PopupOrden(aCombo))
        return;

    TOrdenCombo orden;
    orden.Combo = aCombo;
    orden.Campos = campos;
    QWidget* frame = FrameDe(aCombo, this);
    orden.DeFrame = frame != nullptr;
    orden.Clave = ClaveOrdenLookup(aCombo->objectName(), frame ? frame->objectName() : QString());
    orden.Menu = new QMenu(aCombo);
    orden.Menu->setObjectName(QStringLiteral("PopupOrden"));
    const int tamano = aCombo->font().pointSize();
    if (tabla) {
        orden.Tabla = tabla->TableName();
        QList<TFilaOrden> filas;
        try {
            filas = FilasOrden ? FilasOrden() : FilasOrdenEntorno();
        } catch (const std::exception& e) {
            ManagedLog().Write(ltError, QStringLiteral("TfrmAncestroInicialERP.CreateItemsOrder: ") +
                                            QString::fromUtf8(e.what()));
        }
        for (const QString& c : ItemsOrdenLookup(orden.Tabla, campos, filas, tamano))
            if (c == QLatin1String("-"))
                orden.Menu->addSeparator();
            else
                orden.Menu->addAction(c)->setCheckable(true);
    } else {
        for (qsizetype i = 0; i < campos.size(); ++i) {
            TField* f = memoria->FindField(campos[i]);
            QAction* a = orden.Menu->addAction(f ? f->DisplayLabel() : campos[i]);
            a->setObjectName(campos[i]);
            a->setCheckable(true);
            if (tamano > 11 && i + 1 < campos.size())
                orden.Menu->addSeparator();
        }
    }
    aCombo->setContextMenuPolicy(Qt::CustomContextMenu);
    QMenu* menu = orden.Menu;
    connect(aCombo, &QWidget::customContextMenuRequested, menu,
            [menu, aCombo](const QPoint& p) { menu->popup(aCombo->mapToGlobal(p)); });
    FOrdenes << orden;
    const qsizetype indice = FOrdenes.size() - 1;
    connect(menu, &QMenu::triggered, this, [this, indice](QAction* a) {
        try {
            OrdenElegido(FOrdenes[indice], a);
        } catch (const std::exception& e) {
            ManagedLog().Write(ltError, QStringLiteral("TfrmAncestroInicialERP.OnDBLookupOrderClick: ") +
                                            QString::fromUtf8(e.what()));
        }
    });

    // The saved choice (default: the first item), matched without regard to letter case.
    QStringList captions;
    for (QAction* a : menu->actions())
        captions << (a->isSeparator() ? QStringLiteral("-") : a->text());
    QString guardado;
    for (QAction* a : menu->actions())
        if (!a->isSeparator()) {
            guardado = SinAmpersand(a->text());
            break;
        }
    if (!ArchivoGeneral.isEmpty()) {
        TMemIniFile ini(ArchivoGeneral);
        guardado = ini.ReadString(QStringLiteral("MAIN"), orden.Clave, guardado);
    }
    const int item = ItemDelOrdenGuardado(captions, guardado);
    if (item >= 0)
        OrdenElegido(FOrdenes[indice], menu->actions().at(item));
}

void TfrmAncestroInicialERP::OrdenElegido(TOrdenCombo& aOrden, QAction* aItem)
{
    if (!aOrden.Combo || aItem->isSeparator())
        return;
    for (QAction* a : aOrden.Menu->actions())
        a->setChecked(a == aItem);
    TDataSet* lista = aOrden.Combo->ListSource() ? aOrden.Combo->ListSource()->DataSet() : nullptr;
    if (!aOrden.Tabla.isEmpty()) {
        const QString caption = SinAmpersand(aItem->text());
        QElapsedTimer reloj;
        reloj.start();
        QString campo;
        for (const TFilaOrden& f : FilasOrden ? FilasOrden() : FilasOrdenEntorno())
            if (f.Archivo.trimmed().toUpper() == aOrden.Tabla.toUpper() && f.Descripcio.trimmed() == caption) {
                campo = f.Campo.trimmed();
                break;
            }
        RegistrarMensaje(QStringLiteral("TfrmAncestroInicialERP.OnDBLookupOrderClick"),
                         QStringLiteral("LocateOrden: ") + QString::number(reloj.elapsed()), QStringLiteral("OR"));
        if (campo.isEmpty())
            return;
        const qsizetype pos = aOrden.Campos.indexOf(campo, 0);
        if (pos >= 0)
            aOrden.Combo->SetListFieldIndex(int(pos));
        if (auto* tabla = dynamic_cast<TCustomADODataSetJW_SQL*>(lista))
            tabla->SetIndexName(campo);
    } else {
        const qsizetype pos = aOrden.Campos.indexOf(aItem->objectName());
        aOrden.Combo->SetListFieldIndex(int(pos >= 0 ? pos : aOrden.Campos.size()));
        if (auto* memoria = dynamic_cast<TMemData*>(lista))
            memoria->SetSortedField(aItem->objectName());
    }
}

void TfrmAncestroInicialERP::GrabandoConfigUsuarioAlSalir()
{
    if (ArchivoGeneral.isEmpty() || FOrdenes.isEmpty())
        return;
    ManagedLog().Write(ltTech, QStringLiteral("GrabandoConfigUsuarioAlSalir ") + objectName());
    QDir().mkpath(QFileInfo(ArchivoGeneral).absolutePath());
    TMemIniFile ini(ArchivoGeneral);
    bool escrito = false;
    for (const TOrdenCombo& o : FOrdenes) {
        // A frame's combos are read with its prefix but never written from the form.
        if (o.DeFrame || !o.Combo)
            continue;
        QStringList captions;
        int marcado = -1;
        for (QAction* a : o.Menu->actions()) {
            if (a->isChecked() && marcado < 0)
                marcado = int(captions.size());
            captions << (a->isSeparator() ? QStringLiteral("-") : a->text());
        }
        ini.WriteString(QStringLiteral("MAIN"), o.Clave, TextoOrdenAGuardar(captions, marcado));
        escrito = true;
    }
    if (escrito)
        ini.UpdateFile();
}
