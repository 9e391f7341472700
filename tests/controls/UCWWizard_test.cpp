// The wizard offscreen: navigation over included pages with and without a separate finish button, vetoes, the done
// query, removing pages, the bar's texts and order, and the list of steps.

#include "ControlesPrueba.h"

#include "controls/UCWWizard.h"
#include "controls/core/uWizardReglas.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

using namespace controlesprueba;

namespace {

// Drives a wizard through mouse clicks on its buttons and through direct calls, then reads back
// the active page, the button states, the texts and the geometry. The helper struct builds the
// wizard in the fixture's window, inserts titled pages and names the first one before it calls
// loaded() and show(). It holds raw pointers and has no destructor, so deleting a wizard or a
// removed page is left to the test. Handlers capture locals by reference, which lets a test change
// its answer between clicks without installing the handler again.
struct Asistente {
    TWizardJw* w;
    std::vector<TWizardPageJw*> p;
    Asistente(QWidget& ventana, int paginas, bool allow)
    {
        w = new TWizardJw(&ventana);
        w->setGeometry(0, 0, 500, 320);
        w->SetAllowProcessDefault(allow);
        for (int i = 0; i < paginas; ++i) {
            p.push_back(new TWizardPageJw);
            p.back()->TopTitle = QStringLiteral("Página %1").arg(i + 1);
            w->InsertPage(p.back());
        }
        w->SetFirstPage(p.front());
        w->loaded();
        w->show();
    }
};

}  // namespace

TEST_F(ControlesTest, WizardSkipsExcludedPages)
{
    for (const bool allow : {true, false}) {
        SCOPED_TRACE(allow ? "con Terminar aparte" : "sin Terminar aparte");
        Asistente a(Ventana(), 3, allow);
        int terminado = 0;
        a.w->OnFinishClick = [&](QObject*) { ++terminado; };
        // With the middle page out, the walk goes from page 0 to page 2 and back, and page 2
        // counts as the last one in both modes.
        a.p[1]->SetInclude(false);
        EXPECT_EQ(a.w->ActivePage(), a.p[0]);
        EXPECT_TRUE(a.w->ItsOnFirstPage());
        EXPECT_FALSE(a.w->BackButton->isEnabled());
        EXPECT_EQ(a.w->NextButton->text(), u" &Siguiente >");
        EXPECT_EQ(a.w->TopTitle->text(), u"Página 1");
        QTest::mouseClick(a.w->NextButton, Qt::LeftButton);
        EXPECT_EQ(a.w->ActivePage(), a.p[2]);
        EXPECT_TRUE(a.w->BackButton->isEnabled());
        if (allow) {
            EXPECT_FALSE(a.w->NextButton->isEnabled());
            EXPECT_TRUE(a.w->FinishButton->isEnabled());
            QTest::mouseClick(a.w->FinishButton, Qt::LeftButton);
        } else {
            EXPECT_EQ(a.w->NextButton->text(), u"&Terminar");
            EXPECT_TRUE(a.w->NextButton->isEnabled());
            int preguntas = 0;
            // On the last page Next calls the page's OnNextClick as well as finishing. The handler
            // leaves its bool untouched and the finish still goes through, so a handler that gives
            // no answer does not veto.
            a.p[2]->OnNextClick = [&](QObject*, bool&) { ++preguntas; };
            QTest::mouseClick(a.w->NextButton, Qt::LeftButton);
            EXPECT_EQ(preguntas, 1);
        }
        EXPECT_EQ(terminado, 1);
        QTest::mouseClick(a.w->BackButton, Qt::LeftButton);
        EXPECT_EQ(a.w->ActivePage(), a.p[0]);
        // The struct does not delete its wizard, whose finish handler refers to a counter that
        // ends with this pass.
        delete a.w;
    }
}

TEST_F(ControlesTest, WizardVetoesAndTheDoneQuery)
{
    Asistente a(Ventana(), 3, true);
    bool seguir = false;
    a.p[0]->OnNextClick = [&](QObject*, bool& done) { done = seguir; };
    QTest::mouseClick(a.w->NextButton, Qt::LeftButton);
    EXPECT_EQ(a.w->ActivePage(), a.p[0]);
    seguir = true;
    bool completa = false;
    // Installed before the page is entered, because the answer already counts on arrival: with
    // completa false, Next is disabled as soon as page 1 shows.
    a.p[1]->OnDoneQuery = [&](QObject*, bool& done) { done = completa; };
    QTest::mouseClick(a.w->NextButton, Qt::LeftButton);
    EXPECT_EQ(a.w->ActivePage(), a.p[1]);
    EXPECT_FALSE(a.w->NextButton->isEnabled());
    completa = true;
    // The wizard cannot notice that a captured variable changed; CheckDone makes it ask again, and
    // Next follows the new answer.
    a.w->CheckDone();
    EXPECT_TRUE(a.w->NextButton->isEnabled());
    // Back can be vetoed too.
    a.p[1]->OnBackClick = [](QObject*, bool& done) { done = false; };
    QTest::mouseClick(a.w->BackButton, Qt::LeftButton);
    EXPECT_EQ(a.w->ActivePage(), a.p[1]);
}

TEST_F(ControlesTest, WizardRemovingAndExcludingTheActivePage)
{
    Asistente a(Ventana(), 3, true);
    a.w->SetActivePage(a.p[1]);
    // Removing the active page prefers the page after it, here page 2. When that one is removed in
    // turn nothing follows it, so the wizard falls back to page 0.
    a.w->RemovePage(a.p[1]);
    EXPECT_EQ(a.w->ActivePage(), a.p[2]);
    EXPECT_EQ(a.p[1]->WizardControl(), nullptr);
    EXPECT_EQ(a.w->PageCount(), 2);
    a.w->RemovePage(a.p[2]);
    EXPECT_EQ(a.w->ActivePage(), a.p[0]);
    delete a.p[1];
    delete a.p[2];

    // Excluding the active page hands over to the next included one, else the previous one.
    Asistente b(Ventana(), 3, true);
    b.p[0]->SetInclude(false);
    EXPECT_EQ(b.w->ActivePage(), b.p[1]);
    b.w->SetActivePage(b.p[2]);
    b.p[2]->SetInclude(false);
    EXPECT_EQ(b.w->ActivePage(), b.p[1]);
    // Page 1 is now the only included page, so there is nowhere to go back to.
    EXPECT_FALSE(b.w->BackButton->isEnabled());
    // A page that leaves its wizard when it is destroyed.
    delete b.p[0];
    // PageCount includes excluded pages: page 2 is still counted although it cannot be visited.
    EXPECT_EQ(b.w->PageCount(), 2);
}

TEST_F(ControlesTest, WizardBarTextsAndOrder)
{
    // Reads the bar as a user would, from left to right: it drops hidden controls, sorts the rest
    // by x and lists their texts. The "?" is this function's own mark for a control that is
    // neither a push button nor a check box, here the help button.
    auto orden = [](TWizardJw* w) {
        QList<QWidget*> visibles;
        for (QWidget* c : QList<QWidget*>{w->FinishButton, w->NextButton, w->BackButton, w->CancelButton, w->HelpButton,
                                          w->ChkListaPasos})
            if (!c->isHidden())
                visibles << c;
        std::sort(visibles.begin(), visibles.end(), [](QWidget* x, QWidget* y) { return x->x() < y->x(); });
        QStringList textos;
        for (QWidget* c : visibles) {
            if (auto* b = qobject_cast<QPushButton*>(c))
                textos << b->text();
            else if (auto* k = qobject_cast<QCheckBox*>(c))
                textos << k->text();
            else
                textos << QStringLiteral("?");
        }
        return textos;
    };
    Asistente a(Ventana(), 2, true);
    a.w->SetButtons(wbHelp | wbCancel);
    a.w->SetViewSteps(true);
    EXPECT_EQ(orden(a.w),
              (QStringList{QStringLiteral("?"), QStringLiteral("Pasos"), QStringLiteral("&Cancelar"),
                           QStringLiteral("< &Atrás"), QStringLiteral(" &Siguiente >"), QStringLiteral("&Terminar")}));
    EXPECT_EQ(a.w->HelpButton->x(), 8);
    a.w->SetAllowProcessDefault(false);
    // Turning the separate finish button off also moves Cancel, from the left of Back to the right
    // end of the bar.
    EXPECT_EQ(orden(a.w), (QStringList{QStringLiteral("?"), QStringLiteral("Pasos"), QStringLiteral("< &Atrás"),
                                       QStringLiteral(" &Siguiente >"), QStringLiteral("&Cancelar")}));
    // The bar's arithmetic: 13 from the top, 8 from the right, 12 from the bottom, Tag gaps.
    const QList<QRect> r = DisposicionBarra({{0, 8, 75, true}, {1, 0, 75, true}, {2, 4, 23, true}, {3, 8, 75, false}},
                                            QRect(0, 0, 400, 48));
    // The first button ends 8 short of the right edge: 400 - 8 - 75 = 317. The next one leaves 8
    // more: 317 - 8 - 75 = 234. The height is what the margins leave: 48 - 13 - 12 = 23.
    EXPECT_EQ(r[0], QRect(317, 13, 75, 23));
    EXPECT_EQ(r[1], QRect(234, 13, 75, 23));
    // The third item does not continue the row from the right; it is placed 8 from the left edge.
    EXPECT_EQ(r[2], QRect(8, 13, 23, 23));
    // A hidden item still gets an entry, a null rectangle, so results keep the indices of the
    // items passed in.
    EXPECT_TRUE(r[3].isNull());
}

TEST_F(ControlesTest, WizardStepsList)
{
    EXPECT_EQ(TextoPaso(1, 4), u"Comienzo");
    EXPECT_EQ(TextoPaso(2, 4), u"Paso 2");
    EXPECT_EQ(TextoPaso(3, 4), u"Paso 3");
    EXPECT_EQ(TextoPaso(4, 4), u"Finalizar");
    EXPECT_EQ(AlturaPaso(1, 13), 20);
    // A negative second argument still gives a positive height.
    EXPECT_EQ(AlturaPaso(2, -13), 48);
    // Checking "Pasos" widens the holding window to the left by the list's width.
    QWidget forma;
    forma.setGeometry(300, 100, 500, 320);
    auto* w = new TWizardJw(&forma);
    w->setGeometry(0, 0, 500, 320);
    w->InsertPage(new TWizardPageJw);
    w->loaded();
    w->SetViewStepsChecked(true);
    EXPECT_FALSE(w->ChkListaPasos->isChecked());  // only while ViewSteps is on
    w->SetViewSteps(true);
    w->ChkListaPasos->setChecked(true);
    // The list takes 130: the left edge goes from 300 to 170 and the width from 500 to 630, so the
    // right edge stays at 800.
    EXPECT_EQ(forma.geometry(), QRect(170, 100, 630, 320));
    // The window is never shown, so isVisible() would be false here; isVisibleTo(w) asks only
    // about the panel's state within the wizard.
    EXPECT_TRUE(w->PanelList->isVisibleTo(w));
    w->ChkListaPasos->setChecked(false);
    EXPECT_EQ(forma.geometry(), QRect(300, 100, 500, 320));
}
