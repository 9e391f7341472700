// The flat theme's registry and stylers, offscreen: walk order, exact-class lookup, the null styler's log line,
// exclusions, the edit borders, panels, bevels, state colours, the two-glyph buttons and the data grid's titles.

#include "FormsPrueba.h"

#include "controls/UCWDBGridJw.h"
#include "controls/UCWStdJw.h"
#include "forms/UQxControlStylerGrid.h"
#include "forms/URadPureThemeStyler.h"
#include "forms/uBitmapHelper.h"
#include "foundation/uQxWriteToLog.h"
#include "platform/dataset/MemData.h"

#include <QHeaderView>
#include <QMainWindow>
#include <QMenuBar>
#include <QPainter>
#include <QStyleOptionViewItem>
#include <QStatusBar>
#include <QTabWidget>
#include <QToolBar>
#include <QVBoxLayout>
#include <QGroupBox>
#include <QScrollArea>
#include <QListWidget>
#include <QTreeView>
#include <QPushButton>
#include <QRadioButton>
#include "controls/UCWNumEdit.h"
#include "controls/UCWCombo.h"
#include "controls/UCWPeriod.h"
#include "controls/UCWDbedit.h"
#include "controls/UCWDBCombos.h"
#include "controls/uQxButtonEdit.h"
#include "controls/uQxLookupComboBox.h"
#include "controls/uCWSpinJW.h"
#include "controls/UCWSpeedButtonJw.h"
#include <QLabel>
#include <QLineEdit>
#include <QStandardItemModel>
#include <QTableView>
#include <QToolButton>

// Stand-ins for platform classes that no window of the program has: a bevel, a subclass of the plain edit that
// has no styler of its own, and a class the null styler ignores.
class TBevel : public QFrame {
    Q_OBJECT
public:
    using QFrame::QFrame;
};
// Q_OBJECT gives the class its own run-time name. Without it metaObject() would report QLineEdit,
// and the test could not tell this edit from a plain one.
class TEditPropio : public QLineEdit {
    Q_OBJECT
public:
    using QLineEdit::QLineEdit;
};
class TTimerSpeedButton : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;
};

namespace {

// Shared by the spies, which the styler builds through factories, so a test has no pointer to ask.
// A test clears it before the walk it wants to check.
QStringList Recorridos;

// Claims the class names it is given and, instead of styling, notes the object name of the control
// it receives. The order of the notes is therefore the order of the walk.
class TStylerEspia : public TQxControlStyler {
public:
    explicit TStylerEspia(QStringList aClases) : FClases(std::move(aClases)) {}
    QStringList AddControlClasses() override { return FClases; }
    void SetStyle(QWidget* c) override { Recorridos << c->objectName(); }

private:
    QStringList FClases;
};

// Returns a factory, not a styler. The list is captured by value because the lambda is called
// after this function has returned, and a call builds a fresh spy.
TFabricaStyler Espia(QStringList aClases)
{
    return [aClases] { return std::unique_ptr<TQxControlStyler>(std::make_unique<TStylerEspia>(aClases)); };
}

// The parent owns the new widget, and the order of the calls fixes the order of its children,
// which the walk test depends on.
template <class T> T* Hijo(QWidget* aPadre, const char* aNombre)
{
    auto w = new T(aPadre);
    w->setObjectName(QString::fromLatin1(aNombre));
    return w;
}

// Message-level lines reach the log (Log.Ini of the test's folder tree).
void LogDeMensajes()
{
    const QString carpeta = qEnvironmentVariable("OVLN_ROOT") + QStringLiteral("/machine/Zelvo/");
    QDir().mkpath(carpeta);
    QFile f(carpeta + QStringLiteral("Log.Ini"));
    // ASSERT_TRUE leaves just this helper, but it records a fatal failure; as that happens during
    // SetUp, googletest does not run the test body.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write("[LogFileHelp]\r\n[GLOBAL]\r\nArchivo_Texto_Nivel=15\r\n");
    // Closing flushes the settings to disk before the log is reset.
    f.close();
    ResetManagedLog();
}

QStringList LineasNoContempladas()
{
    return LineasDelLog().filter(QStringLiteral("LoguearComponentClassNoContemplado"));
}

}  // namespace

class EstiloTest : public guiprueba::GuiTest {
protected:
    void SetUp() override
    {
        GuiTest::SetUp();
        LogDeMensajes();
    }
};

TEST_F(EstiloTest, RecorreEnProfundidadEnElOrdenDeLosHijosYSaltaLosExcluidos)
{
    QFrame raiz;
    raiz.setObjectName(QStringLiteral("raiz"));
    auto a = Hijo<QFrame>(&raiz, "a");
    Hijo<QLabel>(a, "a1");
    auto a2 = Hijo<QFrame>(a, "a2");
    Hijo<QLabel>(a2, "a21");
    Hijo<QLineEdit>(&raiz, "b");

    // The spies register platform names while the tree holds Qt widgets: QFrame answers to TPanel,
    // QLabel to TLabel and QLineEdit to TEdit. The tree is raiz(a(a1, a2(a21)), b), so a21 must
    // come before b.
    TQxStyler styler({Espia({"TPanel", "TLabel"}), Espia({"TEdit"})});
    Recorridos.clear();
    styler.SetStyleToControlAndItsDescendants(&raiz);
    EXPECT_EQ(Recorridos, QStringList({"raiz", "a", "a1", "a2", "a21", "b"}));

    Recorridos.clear();
    // The starting control is left out here, so "a" is missing from the result.
    styler.SetStyleToAllDescendants(a);
    EXPECT_EQ(Recorridos, QStringList({"a1", "a2", "a21"}));

    // An excluded control is skipped; its children are still styled.
    styler.ExcludeControl(a2);
    Recorridos.clear();
    styler.SetStyleToControlAndItsDescendants(&raiz);
    EXPECT_EQ(Recorridos, QStringList({"raiz", "a", "a1", "a21", "b"}));
}

TEST_F(EstiloTest, UnaClaseRegistradaDosVecesHaceFallarLaCreacion)
{
    // TEdit appears in both lists, and the clash must surface in the constructor, before any
    // control is styled.
    EXPECT_THROW(TQxStyler({Espia({"TEdit", "TMemo"}), Espia({"TLabel", "TEdit"})}), EQxStyler);
    // The theme's own table has no class twice.
    EXPECT_NO_THROW(TQxStyler{});
}

TEST_F(EstiloTest, LaClaseSinStylerQuedaEnElLogYSinCambios)
{
    QWidget raiz;
    auto propio = new TEditPropio(&raiz);
    // This class is also without a styler but belongs to those ignored silently, which is why one
    // log line is expected below and not two.
    new TTimerSpeedButton(&raiz);
    auto plano = new QLineEdit(&raiz);  // a TEdit of the platform: styled
    // Taken before styling, to compare with the colour afterwards.
    const QColor antes = propio->palette().color(QPalette::Base);
    TQxStyler styler;
    styler.SetStyleToAllDescendants(&raiz);

    const QStringList lineas = LineasNoContempladas();
    ASSERT_EQ(lineas.size(), 1);
    EXPECT_TRUE(lineas.front().endsWith(
        QStringLiteral("TQxComponentStylerNull.LoguearComponentClassNoContemplado: TEditPropio")));
    EXPECT_TRUE(propio->styleSheet().isEmpty());
    EXPECT_EQ(propio->palette().color(QPalette::Base), antes);
    EXPECT_FALSE(plano->styleSheet().isEmpty());
}

TEST_F(EstiloTest, LaEdicionTieneBordeSegunSuAltoBlancaYPlana)
{
    // The step lies between 19 and 20 pixels: heights 18 and 19 give a border of 2, heights 20 and
    // 21 a border of 3. SCOPED_TRACE adds the height to a failure message.
    for (auto [alto, borde] : {std::pair{18, 2}, {19, 2}, {20, 3}, {21, 3}}) {
        SCOPED_TRACE(alto);
        TEditJw e;
        e.resize(100, alto);
        TQxStyler styler;
        styler.SetStyle(&e);
        EXPECT_EQ(e.property("qxAnchoBorde").toInt(), borde);
        EXPECT_EQ(e.property("qxBiselExterior").toInt(), int(TBisel::Bajo));
        EXPECT_EQ(e.palette().color(QPalette::Base), QColor(Qt::white));
        EXPECT_TRUE(e.styleSheet().contains(QStringLiteral("1px solid #808080")));
        // The padding follows the same border width, so a height of 20 must yield "padding: 3px".
        EXPECT_TRUE(e.styleSheet().contains(QStringLiteral("padding: %1px").arg(borde)));
    }
}

TEST_F(EstiloTest, PanelesYBiseles)
{
    // Four cases: a panel with no frame keeps its colour and shape, a raised panel turns into a
    // flat white box, a line bevel stays a sunken line, and a framed bevel becomes a flat box.
    QWidget raiz;
    auto desnudo = new TPanelJw(&raiz);
    desnudo->setFrameShape(QFrame::NoFrame);
    QPalette p = desnudo->palette();
    // An unusual colour, so that repainting by the styler would show.
    p.setColor(QPalette::Window, QColor(10, 200, 30));
    desnudo->setPalette(p);
    auto conBisel = new TPanelJw(&raiz);
    conBisel->setFrameShape(QFrame::Panel);
    conBisel->setFrameShadow(QFrame::Raised);
    auto linea = new TBevel(&raiz);
    linea->setFrameShape(QFrame::HLine);
    linea->setFrameShadow(QFrame::Sunken);
    auto caja = new TBevel(&raiz);
    caja->setFrameShape(QFrame::StyledPanel);
    caja->setFrameShadow(QFrame::Sunken);

    TQxStyler styler;
    styler.SetStyleToAllDescendants(&raiz);
    EXPECT_EQ(desnudo->palette().color(QPalette::Window), QColor(10, 200, 30));
    EXPECT_EQ(desnudo->frameShape(), QFrame::NoFrame);
    EXPECT_EQ(conBisel->palette().color(QPalette::Window), QColor(Qt::white));
    EXPECT_EQ(conBisel->frameShape(), QFrame::Box);
    EXPECT_EQ(conBisel->frameShadow(), QFrame::Plain);
    EXPECT_EQ(linea->frameShape(), QFrame::HLine);
    EXPECT_EQ(linea->frameShadow(), QFrame::Sunken);
    EXPECT_EQ(caja->frameShape(), QFrame::Box);
    EXPECT_EQ(caja->frameShadow(), QFrame::Plain);
    // No control of the tree ended in the null styler, so TBevel is a registered class as well.
    EXPECT_TRUE(LineasNoContempladas().isEmpty());
}

TEST_F(EstiloTest, ColoresDeEstado)
{
    TEditJw e;
    TQxStyler styler;
    styler.SetStyle(&e);
    // The last argument asks for the colour to be updated along with the state. The steps below
    // build on one another, so their order matters.
    styler.SetControlReadOnly(&e, true, true);
    EXPECT_TRUE(e.isReadOnly());
    EXPECT_EQ(e.palette().color(QPalette::Base), QColor(236, 236, 236));
    // The edit is still read-only here, and the disabled grey (225) wins over the read-only one
    // (236).
    styler.SetControlEnabled(&e, false, true);
    EXPECT_FALSE(e.isEnabled());
    EXPECT_EQ(e.palette().color(QPalette::Base), QColor(225, 225, 225));
    styler.SetControlEnabled(&e, true, false);  // no format change asked: the colour stays
    EXPECT_EQ(e.palette().color(QPalette::Base), QColor(225, 225, 225));
    // By now the edit is enabled again, so clearing read-only with a format change brings back
    // white.
    styler.SetControlReadOnly(&e, false, true);
    EXPECT_EQ(e.palette().color(QPalette::Base), QColor(Qt::white));
}

TEST_F(EstiloTest, ElGlifoRecibeSuMitadGris)
{
    QImage glifo(16, 16, QImage::Format_ARGB32);
    glifo.fill(QColor(200, 40, 40));
    // The merge works in place, so it gets a copy and glifo stays a single glyph for the button
    // further down.
    QImage tira = glifo;
    TBitmapHelper::MergeDisabledImage(tira);
    ASSERT_EQ(tira.size(), QSize(32, 16));
    EXPECT_EQ(tira.depth(), 32);
    for (QPoint pt : {QPoint(0, 0), QPoint(15, 15), QPoint(7, 9)}) {
        EXPECT_EQ(tira.pixelColor(pt), QColor(200, 40, 40));
        // The grey twin of a pixel lies 16 columns to the right: (7, 9) is compared with (23, 9).
        // For (200, 40, 40) qGray gives (200*11 + 40*16 + 40*5) / 32 = 95, expected in all three
        // channels.
        const QColor gris = tira.pixelColor(pt + QPoint(16, 0));
        EXPECT_EQ(gris.red(), gris.green());
        EXPECT_EQ(gris.green(), gris.blue());
        EXPECT_EQ(gris.red(), qGray(QColor(200, 40, 40).rgb()));
    }

    // A speed button with one glyph gets the grey one for its disabled state, once.
    QToolButton b;
    b.setIconSize(QSize(16, 16));
    b.setIcon(QIcon(QPixmap::fromImage(glifo)));
    TQxStyler styler;
    styler.SetStyle(&b);
    EXPECT_EQ(b.property("qxNumGlyphs").toInt(), 2);
    const QImage deshabilitado = b.icon().pixmap(QSize(16, 16), QIcon::Disabled).toImage();
    EXPECT_EQ(deshabilitado.pixelColor(5, 5).red(), qGray(QColor(200, 40, 40).rgb()));
    // The cache key changes when an icon is replaced, so an equal key after the second pass shows
    // that the glyph was not merged again.
    const qint64 clave = b.icon().cacheKey();
    styler.SetStyle(&b);
    EXPECT_EQ(b.icon().cacheKey(), clave);
}

TEST_F(EstiloTest, LaGrillaTieneTitulosGrisClaroEIgnoraElEstiloDeDibujo)
{
    QWidget raiz;
    raiz.resize(300, 200);
    auto grid = new TDBGridJw(&raiz);
    grid->resize(300, 200);
    TRadPureThemeStyler tema;
    tema.SetStyleToForm(&raiz);
    EXPECT_EQ(grid->DrawingStyle(), gdsClassic);
    // Asking for the gradient after the theme has been applied has no effect; the grid still
    // reports the classic style.
    grid->SetDrawingStyle(gdsGradient);
    EXPECT_EQ(grid->DrawingStyle(), gdsClassic);
    // The theme has installed a cell painter of its own, the one that the window's painter
    // replaces next.
    EXPECT_TRUE(bool(grid->DibujoCelda()));
    EXPECT_EQ(grid->frameShape(), QFrame::Box);
    // A grid its window gave a painter of its own keeps it when the theme comes after.
    int pintadas = 0;
    grid->SetDibujoCelda([&pintadas](TDBGridJw*, QPainter&, const QStyleOptionViewItem&, const QModelIndex&) {
        ++pintadas;
        return true;
    });
    tema.SetStyleToForm(&raiz);
    QPainter pintor;
    // Called directly with a painter that has no device, which is enough because the lambda draws
    // nothing. A count of 1 proves that the stored painter is still the window's.
    grid->DibujoCelda()(grid, pintor, QStyleOptionViewItem(), QModelIndex());
    EXPECT_EQ(pintadas, 1);

    EXPECT_EQ(grid->horizontalHeader()->styleSheet(), HojaTitulosGrilla());

    // The title row and the indicator column as painted, on a data grid over a table and on a plain view.
    TMemData tabla;
    tabla.AddField<TStringField>(QStringLiteral("FOLIO"), 10);
    tabla.Open();
    tabla.Append();
    tabla.FieldByName(QStringLiteral("FOLIO"))->SetAsString(QStringLiteral("101"));
    tabla.Post();
    // Declared after the table it points to, so it is destroyed first.
    TDataSource fuente(&tabla);
    grid->SetDataSource(&fuente);
    QStandardItemModel modelo(2, 1);
    modelo.setHeaderData(0, Qt::Horizontal, QStringLiteral("Folio"));
    auto vista = new QTableView(&raiz);
    vista->setModel(&modelo);
    tema.SetStyleToControlAndDescendants(vista);
    raiz.show();
    vista->resize(200, 120);
    // The grid's vertical header is its indicator column; the plain view contributes its title
    // row.
    for (QHeaderView* h : {grid->horizontalHeader(), grid->verticalHeader(), vista->horizontalHeader()}) {
        const QImage imagen = h->grab().toImage();
        // Stops here if the header has collapsed, since the pixel at column 3 would lie outside
        // the image.
        ASSERT_GT(imagen.width(), 4);
        EXPECT_EQ(imagen.pixelColor(3, 3), QColor(0xF7, 0xF7, 0xF7));
    }
    // The grid belongs to raiz, which outlives fuente and tabla because it was declared before
    // them. Detaching here keeps the grid from holding a source that is already gone.
    grid->SetDataSource(nullptr);
}

#include "UQxStyler_test.moc"

// A window of the library's controls with its bars: every control has a styler or is one of Qt's inner parts.
TEST_F(EstiloTest, UnaVentanaDeControlesNoDejaClasesSinStyler)
{
    QMainWindow v;
    v.menuBar()->addMenu(QStringLiteral("&Archivo"));
    v.addToolBar(QStringLiteral("Utiles"))->addAction(QStringLiteral("x"));
    auto t = new QTabWidget;
    auto h = new QWidget;
    // The layout is installed on h, so the widgets added below become children of the page and are
    // deleted with it.
    auto l = new QVBoxLayout(h);
    l->addWidget(new TEditJw);
    l->addWidget(new TNumEditJw);
    l->addWidget(new TComboBoxJw);
    l->addWidget(new TDateJw);
    l->addWidget(new TPeriodJw);
    l->addWidget(new TMemoJw);
    l->addWidget(new TDBGridJw);
    l->addWidget(new TDBEditJw);
    l->addWidget(new TDBComboBoxJw);
    l->addWidget(new TDBLookupComboBoxJw);
    l->addWidget(new TQxButtonEdit);
    l->addWidget(new TQxLookupComboBox);
    l->addWidget(new TSpinEditJW);
    l->addWidget(new TSpeedButtonJw);
    l->addWidget(new QGroupBox);
    l->addWidget(new QScrollArea);
    l->addWidget(new QListWidget);
    l->addWidget(new QTreeView);
    l->addWidget(new QPushButton);
    l->addWidget(new QRadioButton);
    t->addTab(h, QStringLiteral("a"));
    // The window takes ownership of the tabs, and with them of the page and its controls, which
    // puts them within reach of the walk from v.
    v.setCentralWidget(t);
    v.statusBar()->addWidget(new QLabel(QStringLiteral("x")));
    TRadPureThemeStyler tema;
    tema.SetStyleToForm(&v);
    tema.SetStyleToStatusBar(v.statusBar());
    // Comparing with an empty list, rather than asking isEmpty, makes a failure print the log
    // lines with the names of the classes that lack a styler.
    EXPECT_EQ(LineasNoContempladas(), QStringList());
    EXPECT_EQ(v.statusBar()->palette().color(QPalette::Window), TQxRepositoryImages::IconColor());
    // The tab control shares the status bar's colour, while the page inside it is white.
    EXPECT_EQ(t->palette().color(QPalette::Window), TQxRepositoryImages::IconColor());
    EXPECT_EQ(h->palette().color(QPalette::Window), QColor(Qt::white));
}
