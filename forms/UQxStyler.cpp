/*
 * Holds the stylers for the individual control classes, the table that lists them and the
 * dispatcher that picks one for a control. The constructor builds a styler from each factory and
 * lets it register its class names in a map; a name claimed twice stops construction with an
 * exception. Afterwards each request turns the control into a class name, looks that name up and
 * forwards the call, falling back to the null styler. Most variation sits in small overrides: the
 * class list, the read-only hooks, the colouring on enable and SetStyle.
 */
#include "forms/UQxStyler.h"

#include "controls/UCWDBGridJw.h"
#include "controls/UCWDbedit.h"
#include "controls/uGradientPanel.h"
#include "forms/UQxControlStylerGrid.h"
#include "forms/uBitmapHelper.h"
#include "forms/uQxRepositoryImages.h"
#include "forms/URadPureThemeStyler.h"
#include "foundation/uQxWriteToLog.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QFrame>
#include <QScrollArea>
#include <QSplitter>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>

namespace {

// The table stores recipes, not objects: each call makes a new styler, so two TQxStyler built from
// the same table share none.
template <class T> TFabricaStyler Fabrica()
{
    return [] { return std::unique_ptr<TQxControlStyler>(std::make_unique<T>()); };
}

QStringList Lista(std::initializer_list<const char*> aClases)
{
    QStringList l;
    for (const char* c : aClases)
        l << QString::fromLatin1(c);
    return l;
}

// Controls whose look the theme leaves alone; enabling never recolours them.
class TQxControlStylerDummy : public TQxControlStyler {
public:
    QStringList AddControlClasses() override
    {
        // Being listed here also keeps these classes away from the null styler, so they leave no
        // log lines.
        return Lista({"TImage", "TcxDBTreeList", "TcxGridSite", "TcxSplitter", "TDBColorComboBoxJW",
                      "TdxBarDockControl", "TdxDBTreeList", "TQuickFinder", "TScrollBar", "TSpinButton", "TToolButton",
                      "TWebBrowser", "TCoolBar", "TPageScroller", "THeaderControl", "TUpDown", "TdxLookupTreeView"});
    }
    // This stops the recolouring on enabling only; SetControlReadOnly with AChangeFormat still
    // paints the state colour.
    bool CambiaFormatoAlHabilitar() override { return false; }
    bool EsSoloLectura(QWidget* c) override
    {
        // TDBColorComboBoxJW is the one class of this group whose read-only switch is used; the
        // others report false and ignore a change.
        return ClaseDeEstilo(c) == QLatin1String("TDBColorComboBoxJW") && SoloLecturaDe(c);
    }
    void SetReadOnlyValueToComponent(QWidget* c, bool v) override
    {
        if (ClaseDeEstilo(c) == QLatin1String("TDBColorComboBoxJW"))
            PonerSoloLectura(c, v);
    }
};

// Edits with the one-pixel line, a padding that depends on their height, and a read-only switch
// that shows in the state colour. The data-bound edits and both memo stylers inherit all of it and
// change mainly the class list.
class TQxControlStylerCustomEdit : public TQxWinControlStyler {
public:
    QStringList AddControlClasses() override
    {
        return Lista({"TEdit", "TEditJw", "TSpinEditJW", "TDateJw", "TDateFromJw", "TDateToJw", "TMaskEditJw",
                      "TSpinEdit", "TNumEditJw"});
    }
    // The height is read when the style is applied, so a later resize keeps the old padding until
    // the control is styled again. A 19-pixel edit gets 2, a 24-pixel one 3.
    int AnchoBorde(QWidget* c) override { return AnchoBordeEdicion(c->height()); }
    TBisel BiselExterior() override { return TBisel::Bajo; }
    bool EsSoloLectura(QWidget* c) override { return SoloLecturaDe(c); }
    void SetReadOnlyValueToComponent(QWidget* c, bool v) override { PonerSoloLectura(c, v); }
    void SetStyle(QWidget* c) override
    {
        TQxWinControlStyler::SetStyle(c);
        // The flat line replaces the control's own frame.
        if (auto f = qobject_cast<QFrame*>(c))
            f->setFrameShape(QFrame::NoFrame);
    }
};

class TQxControlStylerCustomDbEdit : public TQxControlStylerCustomEdit {
public:
    QStringList AddControlClasses() override { return Lista({"TDBEdit", "TDBEditJw"}); }
    void SetStyle(QWidget* c) override
    {
        // The inherited style goes first, so Change runs on an edit that already has its border
        // and colour. Edits without a spin button skip the call.
        TQxControlStylerCustomEdit::SetStyle(c);
        if (auto e = qobject_cast<TDBEditJw*>(c); e && e->SpinButton())
            e->Change();
    }
};

// The pack's own edits: a single grey line, white, no native look.
class TQxControlStylerCxCustomEdit : public TQxWinControlStyler {
public:
    QStringList AddControlClasses() override
    {
        return Lista({"TcxRadioGroup", "TcxDBRadioGroup", "TcxDBTextEdit", "TcxDBMemo", "TcxMemo", "TcxTextEdit",
                      "TcxImage", "TcxDBImage", "TcxMaskEdit", "TcxDateEdit", "TcxSpinEdit", "TcxCurrencyEdit"});
    }
    TBisel BiselExterior() override { return TBisel::Ninguno; }
    bool CambiaFormatoAlHabilitar() override { return false; }
    void SetStyle(QWidget* c) override
    {
        // The base sheet has padding 0, because AnchoBorde is not overridden in this class.
        // AplicarEstiloEdicion must come second, since its sheet replaces that one.
        TQxWinControlStyler::SetStyle(c);
        AplicarEstiloEdicion(c);
    }
    // The step a subclass replaces to keep the rest of SetStyle. The group box puts a palette
    // change here instead of a border.
    virtual void AplicarEstiloEdicion(QWidget* c)
    {
        c->setStyleSheet(HojaBordePlano(QString::fromLatin1(c->metaObject()->className()), 1));
    }
};

class TQxControlStylerCxGroupBox : public TQxControlStylerCxCustomEdit {
public:
    QStringList AddControlClasses() override { return Lista({"TcxGroupBox", "TGroupBox"}); }
    void AplicarEstiloEdicion(QWidget* c) override
    {
        QPalette p = c->palette();
        // Only the Disabled group is changed, so the title turns grey with the box and an enabled
        // title keeps its colour.
        p.setColor(QPalette::Disabled, QPalette::WindowText, tema::GrisLinea);
        c->setPalette(p);
    }
    void SetStyle(QWidget* c) override
    {
        // The inherited SetStyle is skipped on purpose of this override: a group box gets the
        // white palette but no border sheet, so its own frame and title stay as the style draws
        // them.
        AplicarColor(c, tema::Blanco);
        AplicarEstiloEdicion(c);
    }
};

// Buttons keep their native look because SetStyle is empty, but they are still registered.
// Enabling or disabling them with AChangeFormat does set the state colour, as
// CambiaFormatoAlHabilitar stays true.
class TQxControlStylerButton : public TQxWinControlStyler {
public:
    QStringList AddControlClasses() override
    {
        return Lista({"TButton", "TcxButton", "TRadioButton", "TcxRadioButton"});
    }
    TBisel BiselExterior() override { return TBisel::Ninguno; }
    void SetStyle(QWidget*) override {}
};

// Labels inherit the empty SetStyle. Registering the class still matters: without it each label
// met would reach the null styler.
class TQxControlStylerLabel : public TQxControlStyler {
public:
    QStringList AddControlClasses() override { return Lista({"TLabel"}); }
};

class TQxControlStylerCxLabel : public TQxControlStylerCxCustomEdit {
public:
    QStringList AddControlClasses() override { return Lista({"TcxLabel", "TcxDBLabel"}); }
    // The empty body cancels the border inherited from the edits; the refusal to recolour on
    // enabling is inherited and stays.
    void SetStyle(QWidget*) override {}
};

// This styler meets more than named panels: ClaseDeEstilo turns a plain QFrame or QWidget into
// TPanel. A plain QWidget is no QFrame, so it keeps its colour and only receives the bevel
// property.
class TQxControlStylerPanel : public TQxWinControlStyler {
public:
    QStringList AddControlClasses() override { return Lista({"TPanel", "TPanelJw", "TGridPanel", "TFlowPanel"}); }
    TBisel BiselExterior() override { return TBisel::Ninguno; }
    bool CambiaFormatoAlHabilitar() override { return false; }
    void SetStyle(QWidget* c) override
    {
        // A panel with bevels or a border becomes white with one flat line; a bare one keeps its colour.
        auto f = qobject_cast<QFrame*>(c);
        if (f && f->frameShape() != QFrame::NoFrame) {
            // The base call supplies the white palette, the plain shadow and the line width of 1
            // that the box below is drawn with.
            TQxWinControlStyler::SetStyle(c);
            f->setFrameShape(QFrame::Box);
            // The sheet the base has just set is dropped, so the frame itself draws the line. Left
            // in place, its type selector would also put a border on child frames of the same
            // class.
            f->setStyleSheet(QString());
            QPalette p = f->palette();
            p.setColor(QPalette::WindowText, tema::GrisLinea);
            f->setPalette(p);
        }
        c->setProperty("qxBiselExterior", int(TBisel::Ninguno));
    }
};

class TQxControlStylerMemo : public TQxControlStylerCustomEdit {
public:
    QStringList AddControlClasses() override { return Lista({"TMemo", "TMemoJw", "TRichEdit"}); }
};

class TQxControlStylerDbMemo : public TQxControlStylerMemo {
public:
    QStringList AddControlClasses() override { return Lista({"TDBMemo", "TDBMemoJw"}); }
};

// Check boxes take nothing from the theme when styled or enabled; the class is here so that they
// are found in the map.
class TQxControlStylerCheckBox : public TQxControlStyler {
public:
    QStringList AddControlClasses() override { return Lista({"TCheckBox"}); }
    bool CambiaFormatoAlHabilitar() override { return false; }
};

class TQxControlStylerCxCheckBox : public TQxControlStyler {
public:
    QStringList AddControlClasses() override { return Lista({"TcxCheckBox", "TcxDBCheckBox"}); }
    bool CambiaFormatoAlHabilitar() override { return false; }
};

class TQxControlStylerCxTabSheet : public TQxControlStyler {
public:
    QStringList AddControlClasses() override { return Lista({"TcxTabSheet", "TTabSheet"}); }
    void SetStyle(QWidget* c) override { AplicarColor(c, tema::Blanco); }
};

class TQxControlStylerCxCustomTabControl : public TQxControlStyler {
public:
    QStringList AddControlClasses() override { return Lista({"TcxPageControl", "TcxTabControl", "TPageControl"}); }
    // Styles the tab control and its pages together. In a walk over the window the control comes
    // before its pages, so a page's own styler can still change what is set here.
    void SetStyle(QWidget* c) override
    {
        // The strip behind the tabs takes the icon colour; the pages are white.
        AplicarColor(c, TQxRepositoryImages::IconColor());
        // Without the fill, a plain widget shows its parent's background and the Window colour
        // just set would not be painted.
        c->setAutoFillBackground(true);
        c->setStyleSheet(HojaQxPureFlat());
        if (auto t = qobject_cast<QTabWidget*>(c))
            for (int i = 0; i < t->count(); ++i) {
                // A page that is a bare QWidget counts as a TPanel, and the panel styler leaves
                // its colour alone, so the white has to come from here.
                AplicarColor(t->widget(i), tema::Blanco);
                t->widget(i)->setAutoFillBackground(true);
            }
    }
};

class TQxControlStylerGradientPanel : public TQxControlStylerPanel {
public:
    QStringList AddControlClasses() override { return Lista({"TGradientPanel"}); }
    // AplicarColor is virtual, so the white of the inherited SetStyle and the state greys both
    // arrive here. Giving both ends of the gradient one colour makes the panel flat. A panel
    // without a frame is not coloured by SetStyle and keeps its gradient.
    void AplicarColor(QWidget* c, const QColor& color) override
    {
        TQxControlStylerPanel::AplicarColor(c, color);
        if (auto g = qobject_cast<TGradientPanel*>(c)) {
            g->SetColor1(color);
            g->SetColor2(color);
        }
    }
};

class TQxControlStylerCustomCombo : public TQxControlStyler {
public:
    QStringList AddControlClasses() override { return Lista({"TComboBox", "TComboBoxJw", "TPeriodJw"}); }
    void SetStyle(QWidget* c) override
    {
        c->setProperty("qxBiselExterior", int(TBisel::Bajo));
        // The colour comes from the current state, not plain white, so a combo that is already
        // disabled is grey as soon as it is styled. No border sheet is set.
        AplicarColor(c, ColorSegunEstado(c));
    }
};

// Adds the read-only hooks to the combo styler. With them ColorSegunEstado can answer the 236
// grey, both when the combo is styled and when its switch changes.
class TQxControlStylerDBComboBoxJw : public TQxControlStylerCustomCombo {
public:
    QStringList AddControlClasses() override { return Lista({"TDBComboBoxJw"}); }
    bool EsSoloLectura(QWidget* c) override { return SoloLecturaDe(c); }
    void SetReadOnlyValueToComponent(QWidget* c, bool v) override { PonerSoloLectura(c, v); }
};

class TQxControlStylerDBComboBox : public TQxControlStylerDBComboBoxJw {
public:
    QStringList AddControlClasses() override { return Lista({"TDBComboBox"}); }
};

class TQxControlStylerWizardPageJw : public TQxControlStyler {
public:
    QStringList AddControlClasses() override { return Lista({"TWizardPageJw"}); }
    bool CambiaFormatoAlHabilitar() override { return false; }
    void SetStyle(QWidget* c) override { AplicarColor(c, tema::Blanco); }
};

// SetStyle stays the inherited empty one, so a lookup combo is first coloured when its enabled or
// read-only state is changed with AChangeFormat.
class TQxControlStylerDBLookupControlJW : public TQxControlStyler {
public:
    QStringList AddControlClasses() override { return Lista({"TDBLookupComboBoxJw"}); }
    bool EsSoloLectura(QWidget* c) override { return SoloLecturaDe(c); }
    void SetReadOnlyValueToComponent(QWidget* c, bool v) override { PonerSoloLectura(c, v); }
};

class TQxControlStylerCxButtonEdit : public TQxControlStylerCxCustomEdit {
public:
    QStringList AddControlClasses() override
    {
        return Lista({"TcxButtonEdit", "TQxButtonEdit", "TQxLookupComboBox", "TQxDBLookupComboBox", "TcxCheckComboBox",
                      "TcxCheckGroup", "TcxComboBox", "TcxDBDateEdit", "TcxDBLookupComboBox", "TcxLookupComboBox"});
    }
    void SetStyle(QWidget* c) override
    {
        TQxControlStylerCxCustomEdit::SetStyle(c);
        // Simple buttons: the edit's own buttons lose their raised look.
        for (auto b : c->findChildren<QToolButton*>(QString(), Qt::FindDirectChildrenOnly))
            b->setAutoRaise(true);
    }
};

class TQxControlStylerBevel : public TQxWinControlStyler {
public:
    QStringList AddControlClasses() override { return Lista({"TBevel"}); }
    TBisel BiselExterior() override { return TBisel::Ninguno; }
    void SetStyle(QWidget* c) override
    {
        // A bevel that is not a top line becomes a plain grey frame.
        auto f = qobject_cast<QFrame*>(c);
        // An HLine frame is a separator; boxing it would turn the single line into a rectangle. A
        // control that is not a QFrame has no shape to change and is left alone too.
        if (!f || f->frameShape() == QFrame::HLine)
            return;
        f->setFrameShape(QFrame::Box);
        f->setFrameShadow(QFrame::Plain);
        f->setLineWidth(1);
        QPalette p = f->palette();
        p.setColor(QPalette::WindowText, tema::GrisLinea);
        f->setPalette(p);
    }
};

class TQxControlStylerCxListBox : public TQxControlStylerCxCustomEdit {
public:
    QStringList AddControlClasses() override { return Lista({"TcxListBox"}); }
    // Turns back on the recolouring that the pack's edits switch off, so a disabled list box does
    // go grey.
    bool CambiaFormatoAlHabilitar() override { return true; }
};

class TQxControlStylerListBox : public TQxControlStylerCustomCombo {
public:
    QStringList AddControlClasses() override { return Lista({"TCheckListBox", "TListBox"}); }
    void SetStyle(QWidget* c) override
    {
        // The combo's style runs first for the state colour and the bevel property; the frame is
        // then added on top. TListView reuses this whole method.
        TQxControlStylerCustomCombo::SetStyle(c);
        if (auto f = qobject_cast<QFrame*>(c)) {
            f->setFrameShape(QFrame::Box);
            f->setFrameShadow(QFrame::Plain);
            QPalette p = f->palette();
            p.setColor(QPalette::WindowText, tema::GrisLinea);
            f->setPalette(p);
        }
    }
};

class TQxControlStylerListView : public TQxControlStylerListBox {
public:
    QStringList AddControlClasses() override { return Lista({"TListView"}); }
};

class TQxControlStylerSplitter : public TQxWinControlStyler {
public:
    QStringList AddControlClasses() override { return Lista({"TSplitter"}); }
    TBisel BiselExterior() override { return TBisel::Ninguno; }
    void SetStyle(QWidget* c) override { AplicarColor(c, tema::Blanco); }
};

class TQxControlStylerToolbar : public TQxWinControlStyler {
public:
    QStringList AddControlClasses() override { return Lista({"TToolBar"}); }
    TBisel BiselExterior() override { return TBisel::Ninguno; }
    void SetStyle(QWidget* c) override
    {
        AplicarColor(c, tema::Blanco);
        c->setAutoFillBackground(true);
    }
};

class TQxControlStylerScrollBox : public TQxWinControlStyler {
public:
    QStringList AddControlClasses() override { return Lista({"TScrollBox"}); }
    TBisel BiselExterior() override { return TBisel::Ninguno; }
    void SetStyle(QWidget* c) override
    {
        AplicarColor(c, tema::Blanco);
        // The inner widget lies over the scroll area and has a palette of its own, so it is
        // whitened as well. A scroll area with no widget set returns null here.
        if (auto s = qobject_cast<QScrollArea*>(c); s && s->widget())
            AplicarColor(s->widget(), tema::Blanco);
    }
};

class TQxControlStylerTreeView : public TQxWinControlStyler {
public:
    QStringList AddControlClasses() override { return Lista({"TdxTreeView", "TdxDBTreeView"}); }
    TBisel BiselExterior() override { return TBisel::Ninguno; }
    void SetStyle(QWidget* c) override
    {
        // Only the shape is set. Colour, shadow and style sheet stay as they were, because the
        // inherited SetStyle is not called.
        if (auto f = qobject_cast<QFrame*>(c))
            f->setFrameShape(QFrame::Box);
    }
};

class TQxControlStylerTreeList : public TQxWinControlStyler {
public:
    QStringList AddControlClasses() override { return Lista({"TcxTreeList", "TdxTreeList"}); }
    TBisel BiselExterior() override { return TBisel::Ninguno; }
    void SetStyle(QWidget* c) override
    {
        if (auto f = qobject_cast<QFrame*>(c))
            f->setFrameShadow(QFrame::Plain);
    }
};

// Buttons with one glyph get its grey image for the disabled state beside it.
class TQxControlStylerGDIButton : public TQxWinControlStyler {
public:
    QStringList AddControlClasses() override { return Lista({"TBitBtn", "TSpeedButton", "TSpeedButtonJw"}); }
    TBisel BiselExterior() override { return TBisel::Ninguno; }
    void SetStyle(QWidget* c) override
    {
        auto b = qobject_cast<QAbstractButton*>(c);
        // An unset qxNumGlyphs reads as 0 and lets the button through. The 2 stored at the end
        // makes a second styling stop here, so the merged image is not merged again.
        if (!b || b->icon().isNull() || b->property("qxNumGlyphs").toInt() >= 2)
            return;
        const QSize tam = b->iconSize();
        QImage glifo = b->icon().pixmap(tam).toImage();
        // The image is changed in place, so the icon must be built after this call and from this
        // same object.
        TBitmapHelper::MergeDisabledImage(glifo);
        b->setIcon(IconoDeDosGlifos(glifo));
        b->setProperty("qxNumGlyphs", 2);
    }
};

class TQxControlStylerShape : public TQxWinControlStyler {
public:
    QStringList AddControlClasses() override { return Lista({"TShape"}); }
    TBisel BiselExterior() override { return TBisel::Ninguno; }
    // The platform's shape has no Qt counterpart here (the library's own shape keeps its pen).
    void SetStyle(QWidget*) override {}
};

}  // namespace

// A styler takes part only if it is listed here. Its class names must appear in no other listed
// styler, because a repeat makes the TQxStyler constructor throw; for the same reason the order of
// the entries does not decide which styler a class gets. The table is built once, on first use.
const std::vector<TFabricaStyler>& TablaStylers()
{
    static const std::vector<TFabricaStyler> tabla = {
        Fabrica<TQxControlStylerDummy>(),
        Fabrica<TQxControlStylerCustomEdit>(),
        Fabrica<TQxControlStylerCustomDbEdit>(),
        Fabrica<TQxControlStylerCxCustomEdit>(),
        Fabrica<TQxControlStylerCxGroupBox>(),
        Fabrica<TQxControlStylerButton>(),
        Fabrica<TQxControlStylerLabel>(),
        Fabrica<TQxControlStylerCxLabel>(),
        Fabrica<TQxControlStylerPanel>(),
        Fabrica<TQxControlStylerMemo>(),
        Fabrica<TQxControlStylerDbMemo>(),
        Fabrica<TQxControlStylerCheckBox>(),
        Fabrica<TQxControlStylerCxCheckBox>(),
        Fabrica<TQxControlStylerCxTabSheet>(),
        Fabrica<TQxControlStylerCxCustomTabControl>(),
        Fabrica<TQxControlStylerGradientPanel>(),
        Fabrica<TQxControlStylerCustomCombo>(),
        Fabrica<TQxControlStylerDBComboBoxJw>(),
        Fabrica<TQxControlStylerDBComboBox>(),
        Fabrica<TQxControlStylerWizardPageJw>(),
        Fabrica<TQxControlStylerDBLookupControlJW>(),
        Fabrica<TQxControlStylerCxButtonEdit>(),
        Fabrica<TQxControlStylerBevel>(),
        Fabrica<TQxControlStylerCxListBox>(),
        Fabrica<TQxControlStylerListBox>(),
        Fabrica<TQxControlStylerListView>(),
        Fabrica<TQxControlStylerSplitter>(),
        Fabrica<TQxControlStylerToolbar>(),
        Fabrica<TQxControlStylerScrollBox>(),
        Fabrica<TQxControlStylerTreeView>(),
        Fabrica<TQxControlStylerGrid>(),
        Fabrica<TQxControlStylerGridContainer>(),
        Fabrica<TQxControlStylerTreeList>(),
        Fabrica<TQxControlStylerGDIButton>(),
        Fabrica<TQxControlStylerShape>(),
    };
    return tabla;
}

TQxStyler::TQxStyler(const std::vector<TFabricaStyler>& aTabla)
{
    ManagedLog().Write(ltMsg, QStringLiteral("TQxStyler.Create"));
    const TAgregarStyler agregar = [this](const QString& aClase, TQxComponentStyler* aStyler) {
        // The check is needed because insert would silently replace the earlier styler, and the
        // winner would then depend on the order of the table.
        if (FStylerPorObjectClass.contains(aClase))
            throw EQxStyler(QStringLiteral("La clase %1 ya tiene un estilo registrado").arg(aClase).toStdString());
        FStylerPorObjectClass.insert(aClase, aStyler);
    };
    for (const auto& fabrica : aTabla) {
        // The styler is stored before it registers, since the map receives only a bare pointer to
        // it. Registrar runs on a finished object, so its virtual AddControlClasses answers with
        // the list of the most derived class.
        FStylers.push_back(fabrica());
        FStylers.back()->Registrar(agregar);
    }
    ManagedLog().Write(ltMsg, QStringLiteral("TQxStyler.Create"));
}

TQxStyler::~TQxStyler() = default;

// Finds the styler by exact style class and never comes back empty-handed: an unknown class gets
// the null styler. Base classes are not tried, so a new control class needs a name in some list.
// AControl must not be null, because its meta-object is read.
TQxComponentStyler& TQxStyler::StylerDe(const QWidget* AControl)
{
    auto it = FStylerPorObjectClass.constFind(ClaseDeEstilo(AControl));
    return it != FStylerPorObjectClass.constEnd() ? **it : static_cast<TQxComponentStyler&>(FQxComponentStylerNull);
}

void TQxStyler::SetStyle(QWidget* AControl)
{
    // The exclusion covers this one control. Its descendants are still styled in a walk unless
    // they are excluded too, and SetControlEnabled and SetControlReadOnly do not look at the list.
    if (FExcludedControls.contains(AControl))
        return;
    StylerDe(AControl).SetStyle(AControl);
}

void TQxStyler::SetStyleToControlAndItsDescendants(QWidget* AControl)
{
    // A parent is styled before its children, so what a container's styler sets on them comes
    // first and their own stylers have the last word.
    FQxControlIterator.ForControlAndItsDescendantsDo(AControl, [this](QWidget* w) { SetStyle(w); });
}

void TQxStyler::SetStyleToAllDescendants(QWidget* AControl)
{
    // The control itself is left out, so its own colours and frame stay as they are.
    FQxControlIterator.ForEachDescendantsDo(AControl, [this](QWidget* w) { SetStyle(w); });
}

void TQxStyler::SetControlEnabled(QWidget* AControl, bool AEnabled, bool AChangeFormat)
{
    // The styler does the switching as well as the colouring, so a control of an unregistered
    // class is only logged and keeps its enabled state.
    StylerDe(AControl).SetControlEnabled(AControl, AEnabled, AChangeFormat);
}

void TQxStyler::SetControlReadOnly(QWidget* AControl, bool AReadOnly, bool AChangeFormat)
{
    StylerDe(AControl).SetControlReadOnly(AControl, AReadOnly, AChangeFormat);
}
