// The components' set-up at a form's first showing: which rule each component takes, where a grid's popup gets its
// separators, and the rules applied on a form offscreen (also to the components of a frame).

#include "FormsPrueba.h"

#include "controls/UCWCalenPopJw.h"
#include "controls/UCWDBCombos.h"
#include "controls/UCWDBGridJw.h"
#include "controls/UdxDBGRidJW.h"
#include "forms/uConfigurarComponentes.h"
#include "forms/uDxDbGridContainerQx.h"
#include "forms/uFrmAncestroInicialERP.h"

#include <QAction>
#include <QComboBox>
#include <QMenu>
#include <QVBoxLayout>
#include <QtTest/QTest>

namespace {

using ConfigurarComponentesForm = guiprueba::GuiTest;

TEST_F(ConfigurarComponentesForm, ReglaDeCadaComponente)
{
    QWidget padre;
    const struct {
        QObject* Componente;
        TTratamientoComponente Regla;
    } casos[] = {
        {new QComboBox(&padre), TTratamientoComponente::ComboBox},
        {new TDBGridJw(&padre), TTratamientoComponente::Grilla},
        {new TCalendarPopupJw(&padre), TTratamientoComponente::Calendario},
        // The lookup combo is ordered by the form itself; anything else is left alone.
        {new TDBLookupComboBoxJw(&padre), TTratamientoComponente::Ninguno},
        {new QWidget(&padre), TTratamientoComponente::Ninguno},
        {nullptr, TTratamientoComponente::Ninguno},
    };
    for (const auto& k : casos)
        EXPECT_EQ(TratamientoComponente(k.Componente), k.Regla)
            << (k.Componente ? k.Componente->metaObject()->className() : "nullptr");
}

TEST(ConfigurarComponentes, SeparadoresEntreItemsVecinos)
{
    const struct {
        QList<bool> Items;  // true: a separator
        QList<int> Posiciones;
    } casos[] = {
        {{}, {}},
        {{false}, {}},
        {{false, false, false}, {1, 3}},
        {{false, true, false}, {}},
        {{false, false, true, false, false}, {1, 5}},
        {{true, false, false}, {2}},
    };
    for (const auto& k : casos)
        EXPECT_EQ(PosicionesSeparadores(k.Items), k.Posiciones) << k.Items.size();
}

class TfrmComponentes : public TfrmAncestroInicialERP {
public:
    explicit TfrmComponentes(QWidget* aOwner) : TfrmAncestroInicialERP(aOwner)
    {
        auto* central = new QWidget(this);
        auto* capa = new QVBoxLayout(central);
        combo = new QComboBox(central);
        combo->setEditable(true);
        combo->addItems({QStringLiteral("Uno"), QStringLiteral("Dos")});
        propio = new QComboBox(central);
        propio->setEditable(true);
        propio->addItems({QStringLiteral("Uno")});
        propio->setProperty("LimpiarConDobleClick", false);
        propio->setToolTip(QStringLiteral("Propio"));
        // A frame with a grid and its popup of three items.
        auto* frame = new QWidget(central);
        frame->setProperty("EsFrame", true);
        auto* capaFrame = new QVBoxLayout(frame);
        grilla = new TDBGridJw(frame);
        menu = new QMenu(grilla);
        for (const char* t : {"Copiar", "Exportar", "Imprimir"})
            menu->addAction(QString::fromLatin1(t));
        grilla->SetPopupMenu(menu);
        capaFrame->addWidget(grilla);
        // A grid in the grid container: the rows' menu is the container's, which the window fills.
        contenedor = new TDxDbGridContainerQx(frame);
        contenedor->InsertarGrilla(new TDxDbgridJW(contenedor));
        for (const char* t : {"Expandir", "Contraer"})
            contenedor->PMnuGrilla()->addAction(QString::fromLatin1(t));
        capaFrame->addWidget(contenedor);
        editable = new TDBGridJw(frame);
        editable->setProperty("PermiteEliminar", true);
        capaFrame->addWidget(editable);
        calendario = new TCalendarPopupJw(this);
        for (QWidget* w : {static_cast<QWidget*>(combo), static_cast<QWidget*>(propio), frame})
            capa->addWidget(w);
        setCentralWidget(central);
    }
    QComboBox *combo, *propio;
    TDBGridJw *grilla, *editable;
    QMenu* menu;
    TDxDbGridContainerQx* contenedor;
    TCalendarPopupJw* calendario;
};

TEST_F(ConfigurarComponentesForm, ReglasAplicadasAlMostrarTambienDentroDeUnFrame)
{
    std::unique_ptr<TfrmComponentes> f(TfrmAncestroInicialERP::Crear<TfrmComponentes>(nullptr));
    ASSERT_TRUE(f->grilla->CanDelete);
    ASSERT_TRUE(f->Mostrar());

    // The combo: hint and double-click clear; one that clears itself keeps its own behaviour and hint.
    EXPECT_EQ(f->combo->toolTip(), QStringLiteral("Doble click para limpiar"));
    f->combo->setCurrentIndex(1);
    QTest::mouseDClick(f->combo->lineEdit(), Qt::LeftButton);
    EXPECT_EQ(f->combo->currentIndex(), -1);
    EXPECT_EQ(f->combo->currentText(), QString());
    EXPECT_EQ(f->propio->toolTip(), QStringLiteral("Propio"));
    f->propio->setCurrentIndex(0);
    QTest::mouseDClick(f->propio->lineEdit(), Qt::LeftButton);
    EXPECT_EQ(f->propio->currentText(), QStringLiteral("Uno"));

    // The frame's grid: separators between its items, no deleting and no question about it.
    QStringList items;
    for (QAction* a : f->menu->actions())
        items << (a->isSeparator() ? QStringLiteral("-") : a->text());
    EXPECT_EQ(items, QStringList({"Copiar", "-", "Exportar", "-", "Imprimir"}));
    ASSERT_EQ(f->contenedor->Grid()->PopupMenu(), f->contenedor->PMnuGrilla());
    QStringList itemsContenedor;
    for (QAction* a : f->contenedor->PMnuGrilla()->actions())
        itemsContenedor << (a->isSeparator() ? QStringLiteral("-") : a->text());
    EXPECT_EQ(itemsContenedor, QStringList({"Expandir", "-", "Contraer"}));
    EXPECT_FALSE(f->grilla->CanDelete);
    EXPECT_FALSE(f->grilla->ConfirmDelete);
    // A grid the window made for deleting keeps it, without the question.
    EXPECT_TRUE(f->editable->CanDelete);
    EXPECT_FALSE(f->editable->ConfirmDelete);
    EXPECT_TRUE(f->calendario->DoubleSize());

    // Configured once: showing again adds nothing.
    f->hide();
    ASSERT_TRUE(f->Mostrar());
    EXPECT_EQ(f->menu->actions().size(), 5);
}

}  // namespace
