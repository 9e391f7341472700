/*
 * Turns a control's enabled and read-only state into a background colour and holds the behaviour
 * the stylers inherit. The state setters change the control first and then repaint it from the
 * state they read back, through the virtual EsSoloLectura, ColorSegunEstado and AplicarColor, so a
 * subclass can replace one step alone. The null styler only logs. SoloLecturaDe and
 * PonerSoloLectura are the common way to a read-only switch that the controls expose differently.
 */
#include "forms/UQxControlStyler.h"

#include "controls/DBCombosJW.h"
#include "controls/UCWDBCombos.h"
#include "controls/UCWDBGridJw.h"
#include "controls/UCWDbedit.h"
#include "foundation/uQxWriteToLog.h"
#include "gui/UInternacionalizacion.h"

#include <QFrame>
#include <QVariant>
#include <QWidget>

TEstadoControl EstadoControl(bool aHabilitado, bool aSoloLectura)
{
    // Disabled wins over read-only: (false, true) gives Deshabilitado, hence the 225 grey and not
    // the 236 one.
    if (!aHabilitado)
        return TEstadoControl::Deshabilitado;
    return aSoloLectura ? TEstadoControl::SoloLectura : TEstadoControl::Normal;
}

QColor ColorDeEstado(TEstadoControl aEstado)
{
    switch (aEstado) {
    case TEstadoControl::Deshabilitado:
        return tema::GrisDeshabilitado;
    case TEstadoControl::SoloLectura:
        return tema::GrisSoloLectura;
    case TEstadoControl::Normal:
        break;
    }
    return tema::Blanco;
}

int AnchoBordeEdicion(int aAlto) { return aAlto < 20 ? 2 : 3; }

QString HojaBordePlano(const QString& aSelector, int aAnchoBorde)
{
    // With "QLineEdit" and 2 this gives "QLineEdit { border: 1px solid #808080; padding: 2px; }".
    return QStringLiteral("%1 { border: 1px solid #808080; padding: %2px; }").arg(aSelector).arg(aAnchoBorde);
}

QString ClaseDeEstilo(const QWidget* aControl)
{
    // Qt classes the platform table does not name yet.
    static const std::pair<const char*, const char*> complemento[] = {
        {"QFrame", "TPanel"},          {"QWidget", "TPanel"},     {"QRadioButton", "TRadioButton"},
        {"QScrollArea", "TScrollBox"}, {"QToolBar", "TToolBar"},  {"QSplitter", "TSplitter"},
        {"QScrollBar", "TScrollBar"},  {"QSpinBox", "TSpinEdit"}, {"QStatusBar", "TStatusBar"},
    };
    // Names are compared exactly, so a subclass of QFrame with its own meta-object is not taken
    // for a TPanel, while one declared without Q_OBJECT reports its base's name.
    const QString qt = QString::fromLatin1(aControl->metaObject()->className());
    for (const auto& [claseQt, plataforma] : complemento)
        if (qt == QLatin1String(claseQt))
            return QString::fromLatin1(plataforma);
    return ClaseDePlataforma(qt);
}

bool SoloLecturaDe(QWidget* aControl)
{
    if (auto g = qobject_cast<TDBGridJw*>(aControl))
        return g->ReadOnly();
    if (auto c = qobject_cast<TDBComboBoxJw*>(aControl))
        return c->ReadOnly();
    if (auto c = qobject_cast<TDBColorComboBoxJW*>(aControl))
        return c->ReadOnly();
    if (auto c = qobject_cast<TDBLookupComboBoxJw*>(aControl))
        return c->ReadOnly();
    // An undeclared property reads as an invalid QVariant, so a control without the switch counts
    // as writable.
    const QVariant v = aControl->property("readOnly");
    return v.isValid() && v.toBool();
}

void PonerSoloLectura(QWidget* aControl, bool aSoloLectura)
{
    // The last branch asks whether readOnly exists because setProperty on an undeclared name would
    // add a dynamic property, which SoloLecturaDe would afterwards read as a real switch.
    if (auto g = qobject_cast<TDBGridJw*>(aControl))
        g->SetReadOnly(aSoloLectura);
    else if (auto c = qobject_cast<TDBComboBoxJw*>(aControl))
        c->SetReadOnly(aSoloLectura);
    else if (auto c = qobject_cast<TDBColorComboBoxJW*>(aControl))
        c->SetReadOnly(aSoloLectura);
    else if (auto c = qobject_cast<TDBLookupComboBoxJw*>(aControl))
        c->SetReadOnly(aSoloLectura);
    else if (auto e = qobject_cast<TDBEditJw*>(aControl))
        e->SetReadOnly(aSoloLectura);
    else if (aControl->property("readOnly").isValid())
        aControl->setProperty("readOnly", aSoloLectura);
}

// --- The null styler ------------------------------------------------------------------------------------------------

TQxComponentStylerNull::TQxComponentStylerNull()
{
    // The logger compares these with the raw meta-object name, not with ClaseDeEstilo, so a Qt
    // control must be listed under its Qt name, as QStatusBar is.
    FIgnoredControlClassNames = QStringList{
        "TEditCantFrm", "TEditDayFrm", "TEditTimeFrm", "TEditTipoHoraFrm", "TFraAuditoria", "TfraAuxiliares",
        "TfraEstadoTipoAsiento", "TfraJerarquia", "TframeJerarquia", "TFrameProvinciaPais", "TframeUnidadAdicional",
        "TFraParamAsiento", "TfraParametroOrdenRpt", "TFraParamGeneral", "TfraTipoAuxiliarAuxiliares",
        "TfrClaseIndicador", "TFrmCargaHorario", "TfrmClasificador", "TfrmDireccion", "TfrmModulos",
        "TfrmSeleccionadorART", "TfrmSeleccionadorCLI", "TfrmSeleccionadorCN", "TfrmSeleccionadorPROV",
        "TfrmSeleccionadorS", "TWizardPageJw", "TGridToGridWithFilter", "TcxControlScrollBar",
        "TcxCustomComboBoxInnerEdit", "TcxCustomInnerMemo", "TcxCustomInnerTextEdit", "TcxCustomRadioGroupButton",
        "TcxDBRadioGroupButton", "TcxSizeGrip", "TPopupDataList", "TPopupDataListJW", "TTimerSpeedButton",
        "TcxCheckGroupButton", "TcxInnerListBox",
        // The inner parts Qt builds inside its own controls (headers, corner buttons, pop-up containers, the
        // ellipsis and spin buttons of the controls), styled with their owners.
        "QHeaderView", "QTableCornerButton", "QComboBoxPrivateContainer", "QComboBoxListView", "QSizeGrip", "QTabBar",
        "QStackedWidget", "QFocusFrame", "QToolBarExtension", "QToolBarSeparator", "QSplitterHandle", "QMenu",
        "QCalendarView", "QCalendarModel", "QScrollAreaViewport", "QAbstractScrollAreaScrollBarContainer",
        "TBotonElipsis", "TBotonesSpinFecha", "QLineEdit", "TPopupListbox", "TPopupDataListJw", "TDBGridInplaceEditJW",
        "TEncabezadoGrillaJw", "QLineEditIconButton", "QMenuBar", "QDockWidget", "QStatusBar", "TStatusBar",
        "QMainWindowLayout", "QRubberBand"};
}

void TQxComponentStylerNull::LoguearComponentClassNoContemplado(QWidget* AComponent)
{
    const QString clase = QString::fromLatin1(AComponent->metaObject()->className());
    if (FIgnoredControlClassNames.contains(clase))
        return;
    ManagedLog().Write(ltMsg, QStringLiteral("TQxComponentStylerNull.LoguearComponentClassNoContemplado: ") + clase);
}

void TQxComponentStylerNull::SetStyle(QWidget* AComponent) { LoguearComponentClassNoContemplado(AComponent); }
void TQxComponentStylerNull::SetControlEnabled(QWidget* AComponent, bool, bool)
{
    LoguearComponentClassNoContemplado(AComponent);
}
void TQxComponentStylerNull::SetControlReadOnly(QWidget* AComponent, bool, bool)
{
    LoguearComponentClassNoContemplado(AComponent);
}

// --- The control styler ---------------------------------------------------------------------------------------------

void TQxControlStyler::Registrar(const TAgregarStyler& AAddStylerProcedure)
{
    // The adder receives a bare pointer to this styler, so the styler must outlive whatever the
    // adder stores it in.
    FControlClasses = AddControlClasses();
    for (const QString& clase : FControlClasses)
        AAddStylerProcedure(clase, this);
}

QColor TQxControlStyler::ColorSegunEstado(QWidget* Control)
{
    // isEnabled is also false while a parent is disabled, so a control inside a disabled panel
    // gets the disabled grey even if its own switch is on.
    return ColorDeEstado(EstadoControl(Control->isEnabled(), EsSoloLectura(Control)));
}

void TQxControlStyler::AplicarColor(QWidget* Control, const QColor& Color)
{
    QPalette p = Control->palette();
    p.setColor(QPalette::Base, Color);
    p.setColor(QPalette::Window, Color);
    Control->setPalette(p);
}

void TQxControlStyler::SetControlEnabled(QWidget* AComponent, bool AEnabled, bool AChangeFormat)
{
    // The switch comes before the colour because ColorSegunEstado reads it back: enabling a
    // read-only control paints it 236, not white.
    AComponent->setEnabled(AEnabled);
    if (AChangeFormat && CambiaFormatoAlHabilitar())
        AplicarColor(AComponent, ColorSegunEstado(AComponent));
}

void TQxControlStyler::SetControlReadOnly(QWidget* AComponent, bool AReadOnly, bool AChangeFormat)
{
    // CambiaFormatoAlHabilitar is not asked here; it governs enabling only. A styler that keeps
    // the default setter writes nothing and is coloured by its enabled state.
    SetReadOnlyValueToComponent(AComponent, AReadOnly);
    if (AChangeFormat)
        AplicarColor(AComponent, ColorSegunEstado(AComponent));
}

void TQxWinControlStyler::SetStyle(QWidget* AComponent)
{
    AplicarColor(AComponent, tema::Blanco);
    const int ancho = AnchoBorde(AComponent);
    AComponent->setProperty("qxAnchoBorde", ancho);
    AComponent->setProperty("qxBiselExterior", int(BiselExterior()));
    if (auto f = qobject_cast<QFrame*>(AComponent)) {
        f->setFrameShadow(QFrame::Plain);
        f->setLineWidth(1);
    }
    // A type selector also matches subclasses and reaches the control's descendants, so a child of
    // the same class takes this border too. The call replaces any sheet the control had.
    AComponent->setStyleSheet(HojaBordePlano(QString::fromLatin1(AComponent->metaObject()->className()), ancho));
}
