// The lookup combo over memory tables, offscreen.

#include "ControlesPrueba.h"
#include "SoltarPrueba.h"

#include "controls/UCWDBCombos.h"
#include "controls/UCWStdJw.h"
#include "controls/core/DatasetTableModel.h"
#include "platform/dataset/MemData.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMouseEvent>
#include <QTableView>
#include <QTest>
#include <QToolButton>

using namespace controlesprueba;

namespace {

struct Lista {
    TMemData t;
    TDataSource ds{&t};
    explicit Lista(const std::vector<std::pair<const char*, const char*>>& filas)
    {
        t.AddField<TStringField>(QStringLiteral("CODIGO"), 6);
        t.AddField<TStringField>(QStringLiteral("NOMBRE"), 40);
        t.Open();
        for (const auto& [c, n] : filas) {
            t.Append();
            t.FieldByName(QStringLiteral("CODIGO"))->SetAsString(QString::fromLatin1(c));
            t.FieldByName(QStringLiteral("NOMBRE"))->SetAsString(QString::fromLatin1(n));
            t.Post();
        }
    }
};

TDBLookupComboBoxJw* Combo(QWidget& v, Lista& l, const char* aListField = "CODIGO;NOMBRE")
{
    auto c = new TDBLookupComboBoxJw(&v);
    c->SetListSource(&l.ds);
    c->SetKeyField(QStringLiteral("CODIGO"));
    c->SetListField(QString::fromLatin1(aListField));
    c->setGeometry(10, 10, 150, 24);
    c->show();
    c->setFocus();
    return c;
}

}  // namespace

TEST_F(ControlesTest, LookupBusquedaYLista)
{
    QWidget& v = Ventana();
    Lista l({{"CD01", "Cliente uno"}, {"AB02", "Cliente dos"}, {"ab03", "Cliente tres"}});
    TDBLookupComboBoxJw* c = Combo(v, l);
    EXPECT_EQ(c->metaObject()->className(), QByteArray("TDBLookupComboBoxJw"));
    EXPECT_TRUE(c->ListActive());
    EXPECT_TRUE(c->KeyValue().IsNull());

    // "ab" in any case: the first match, the list open, the typed text shown.
    QTest::keyClicks(c, QStringLiteral("ab"));
    EXPECT_TRUE(c->ListVisible());
    EXPECT_TRUE(c->property("ListVisible").toBool());
    EXPECT_EQ(c->KeyValue(), Variant(QStringLiteral("AB02")));
    EXPECT_EQ(c->text(), QStringLiteral("ab"));
    // Enter in the open list accepts the highlighted row.
    QTest::keyClick(c->DataList()->Vista(), Qt::Key_Return);
    EXPECT_FALSE(c->ListVisible());
    EXPECT_EQ(c->text(), QStringLiteral("AB02"));

    // Escape after moving in the open list gives the previous key back.
    c->DropDown();
    ASSERT_TRUE(c->ListVisible());
    QTest::keyClick(c->DataList()->Vista(), Qt::Key_Down);
    EXPECT_EQ(c->DataList()->FilaActual(), 2);
    QTest::keyClick(c->DataList()->Vista(), Qt::Key_Escape);
    EXPECT_EQ(c->KeyValue(), Variant(QStringLiteral("AB02")));
    // Closing by accepting takes the highlighted row.
    c->DropDown();
    c->DataList()->SetFilaActual(0);
    c->CloseUp(true);
    EXPECT_EQ(c->KeyValue(), Variant(QStringLiteral("CD01")));
    // Down with the list closed steps to the next row.
    QTest::keyClick(c, Qt::Key_Down);
    EXPECT_EQ(c->KeyValue(), Variant(QStringLiteral("AB02")));

    // A searched column index out of range searches the first list field.
    c->SetListFieldIndex(5);
    c->selectAll();
    QTest::keyClicks(c, QStringLiteral("cd"));
    EXPECT_EQ(c->KeyValue(), Variant(QStringLiteral("CD01")));
    QTest::keyClick(c->DataList()->Vista(), Qt::Key_Return);

    // A 33rd character searches nothing.
    c->SetKeyValue(Variant(QStringLiteral("CD01")));
    c->selectAll();
    QTest::keyClicks(c, QString(32, u'x'));
    EXPECT_EQ(c->EditText().size(), 32);
    QTest::keyClick(c->DataList()->Vista(), Qt::Key_X);
    EXPECT_TRUE(c->EditText().isEmpty());
    QTest::keyClick(c->DataList()->Vista(), Qt::Key_Escape);
    EXPECT_EQ(c->KeyValue(), Variant(QStringLiteral("CD01")));
}

TEST_F(ControlesTest, LookupNumericoYEventos)
{
    QWidget& v = Ventana();
    TMemData t;
    t.AddField<TIntegerField>(QStringLiteral("NUM"));
    t.Open();
    for (int n : {1, 12, 130}) {
        t.Append();
        t.FieldByName(QStringLiteral("NUM"))->SetAsInteger(n);
        t.Post();
    }
    TDataSource ds(&t);
    auto c = new TDBLookupComboBoxJw(&v);
    c->SetListSource(&ds);
    c->SetKeyField(QStringLiteral("NUM"));
    c->SetListField(QStringLiteral("NUM"));
    c->show();
    c->setFocus();
    QTest::keyClicks(c, QStringLiteral("125"));
    EXPECT_EQ(c->KeyValue().ToInt(), 12);
    QTest::keyClick(c->DataList()->Vista(), Qt::Key_Return);
    // "9" matches nothing: the key stays.
    c->selectAll();
    QTest::keyClicks(c, QStringLiteral("9"));
    EXPECT_EQ(c->KeyValue().ToInt(), 12);
    QTest::keyClick(c->DataList()->Vista(), Qt::Key_Escape);

    // The events of a new key: OnNewKeyValue only with an empty list and typed text; a cleared accept silences
    // only the extended event.
    QStringList avisos;
    c->OnKeyValueAccepted = [&](QObject*) { avisos << QStringLiteral("aceptada"); };
    c->OnKeyValueAcceptedEx = [&](QObject*, const QString& anterior, const QString& nuevo) {
        avisos << QStringLiteral("ex:%1>%2").arg(anterior, nuevo);
    };
    c->OnNewKeyValue = [&](QObject*, const QString& texto, bool& aceptar) {
        avisos << QStringLiteral("nueva:") + texto;
        aceptar = false;
    };
    // A key set by the program: the text already shows the new row when the events run.
    c->SetKeyValue(Variant(130));
    EXPECT_EQ(avisos, (QStringList{QStringLiteral("ex:130>130"), QStringLiteral("aceptada")}));
    EXPECT_TRUE(c->text() == QStringLiteral("130"));
    // The list is empty and the user has typed: OnNewKeyValue is asked and refuses.
    avisos.clear();
    t.SetFilter(QStringLiteral("NUM > 500"));
    t.SetFiltered(true);
    c->SetLinkStyle(lsEllipsis);
    c->selectAll();
    QTest::keyClick(c, Qt::Key_7);
    EXPECT_EQ(c->text(), QStringLiteral("7"));
    c->SetKeyValue(Variant(1));
    EXPECT_EQ(avisos, (QStringList{QStringLiteral("nueva:7"), QStringLiteral("aceptada")}));
}

TEST_F(ControlesTest, LookupEnlazadoACampo)
{
    QWidget& v = Ventana();
    Lista l({{"CD01", "Cliente uno"}, {"AB02", "Cliente dos"}});
    TMemData doc;
    doc.AddField<TStringField>(QStringLiteral("COD_CLIENT"), 6);
    doc.Open();
    doc.Append();
    doc.FieldByName(QStringLiteral("COD_CLIENT"))->SetAsString(QStringLiteral("CD01"));
    doc.Post();
    TDataSource dsDoc(&doc);
    TDBLookupComboBoxJw* c = Combo(v, l);
    c->SetDataSource(&dsDoc);
    c->SetDataField(QStringLiteral("COD_CLIENT"));
    EXPECT_EQ(c->KeyValue(), Variant(QStringLiteral("CD01")));
    EXPECT_EQ(c->text(), QStringLiteral("CD01"));
    // The chosen key goes into the field, the record in edit state.
    QTest::keyClick(c, Qt::Key_Down);
    EXPECT_EQ(doc.State(), dsEdit);
    EXPECT_EQ(doc.FieldByName(QStringLiteral("COD_CLIENT"))->AsString(), QStringLiteral("AB02"));
    doc.Post();
    // Cancelling the list while the record is being inserted leaves no key.
    doc.Append();
    c->DropDown();
    c->CloseUp(false);
    EXPECT_TRUE(doc.FieldByName(QStringLiteral("COD_CLIENT"))->IsNull());
    doc.Cancel();
}

TEST_F(ControlesTest, LookupPegadoSoltadoYBoton)
{
    QWidget& v = Ventana();
    // A wide-string list column is searched like any other text.
    TMemData t;
    t.AddField<TWideStringField>(QStringLiteral("CODIGO"), 6);
    t.Open();
    for (const char* c : {"AB1", "ABC", "ABD"}) {
        t.Append();
        t.FieldByName(QStringLiteral("CODIGO"))->SetAsString(QString::fromLatin1(c));
        t.Post();
    }
    TDataSource ds(&t);
    TMemData doc;
    doc.AddField<TStringField>(QStringLiteral("COD"), 6);
    doc.Open();
    doc.Append();
    doc.Post();
    TDataSource dsDoc(&doc);
    auto c = new TDBLookupComboBoxJw(&v);
    c->SetListSource(&ds);
    c->SetKeyField(QStringLiteral("CODIGO"));
    c->SetDataSource(&dsDoc);
    c->SetDataField(QStringLiteral("COD"));
    c->setGeometry(10, 10, 150, 24);
    c->show();
    c->setFocus();

    // A pasted "ABC" searches "ABC" (not "AB", which would find "AB1").
    QGuiApplication::clipboard()->setText(QStringLiteral("ABC"));
    QTest::keyClick(c, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(c->EditText(), QStringLiteral("ABC"));
    EXPECT_EQ(c->KeyValue(), Variant(QStringLiteral("ABC")));
    EXPECT_EQ(c->text(), QStringLiteral("ABC"));
    QTest::keyClick(c->DataList()->Vista(), Qt::Key_Return);
    doc.Post();

    // A dropped "ABD" is searched whole as well; the list drops down and the caret goes to the end.
    QLineEdit origen(&v);
    EXPECT_TRUE(Soltar(c, &origen, QStringLiteral("ABD")));
    EXPECT_TRUE(c->ListVisible());
    EXPECT_EQ(c->EditText(), QStringLiteral("ABD"));
    EXPECT_EQ(doc.FieldByName(QStringLiteral("COD"))->AsString(), QStringLiteral("ABD"));
    EXPECT_EQ(c->cursorPosition(), 3);
    QTest::keyClick(c->DataList()->Vista(), Qt::Key_Escape);
    doc.Cancel();
    // Without auto-edit the drop is refused.
    dsDoc.SetAutoEdit(false);
    EXPECT_FALSE(AceptaArrastre(c, &origen, QStringLiteral("AB1")));
    dsDoc.SetAutoEdit(true);
    EXPECT_TRUE(AceptaArrastre(c, &origen, QStringLiteral("AB1")));

    // Press on the button, drag into the list and release there: the row under the mouse is taken.
    QToolButton* boton = c->findChild<QToolButton*>();
    ASSERT_NE(boton, nullptr);
    QTest::mousePress(boton, Qt::LeftButton, {}, QPoint(3, 3));
    ASSERT_TRUE(c->ListVisible());
    // Released on the button: the list stays open.
    QTest::mouseRelease(boton, Qt::LeftButton, {}, QPoint(3, 3));
    EXPECT_TRUE(c->ListVisible());
    c->CloseUp(false);
    QTest::mousePress(boton, Qt::LeftButton, {}, QPoint(3, 3));
    QWidget* vista = c->DataList()->Vista()->viewport();
    const QRect fila = c->DataList()->Vista()->visualRect(c->DataList()->Modelo()->index(0, 0));
    QMouseEvent mover(QEvent::MouseMove, fila.center(), vista->mapToGlobal(fila.center()), Qt::NoButton, Qt::LeftButton,
                      Qt::NoModifier);
    QCoreApplication::sendEvent(vista, &mover);
    EXPECT_EQ(c->DataList()->FilaActual(), 0);
    QTest::mouseRelease(vista, Qt::LeftButton, {}, fila.center());
    EXPECT_FALSE(c->ListVisible());
    EXPECT_EQ(doc.FieldByName(QStringLiteral("COD"))->AsString(), QStringLiteral("AB1"));
    doc.Cancel();
}

TEST_F(ControlesTest, LookupModoCampoLookupYCircular)
{
    QWidget& v = Ventana();
    Lista l({{"CD01", "Cliente uno"}, {"AB02", "Cliente dos"}});
    TMemData doc;
    doc.AddField<TStringField>(QStringLiteral("COD_CLIENT"), 6);
    auto razon = doc.AddField<TStringField>(QStringLiteral("RAZON"), 40, fkLookup);
    razon->SetKeyFields(QStringLiteral("COD_CLIENT"));
    razon->SetLookupDataSet(&l.t);
    razon->SetLookupKeyFields(QStringLiteral("CODIGO"));
    razon->SetLookupResultField(QStringLiteral("NOMBRE"));
    doc.Open();
    doc.Append();
    doc.FieldByName(QStringLiteral("COD_CLIENT"))->SetAsString(QStringLiteral("AB02"));
    doc.Post();
    TDataSource dsDoc(&doc);

    // Bound to the lookup field: the list is the lookup dataset, the key goes into COD_CLIENT.
    auto c = new TDBLookupComboBoxJw(&v);
    c->SetDataSource(&dsDoc);
    c->SetDataField(QStringLiteral("RAZON"));
    c->show();
    c->setFocus();
    EXPECT_TRUE(c->LookupMode());
    EXPECT_TRUE(c->ListActive());
    EXPECT_EQ(c->KeyField(), QString());
    EXPECT_EQ(c->ListSource(), nullptr);
    EXPECT_EQ(c->MasterField(), doc.FieldByName(QStringLiteral("COD_CLIENT")));
    EXPECT_EQ(c->KeyValue(), Variant(QStringLiteral("AB02")));
    EXPECT_EQ(c->text(), QStringLiteral("Cliente dos"));
    // The result field is searched.
    QTest::keyClicks(c, QStringLiteral("cliente u"));
    QTest::keyClick(c->DataList()->Vista(), Qt::Key_Return);
    EXPECT_EQ(doc.FieldByName(QStringLiteral("COD_CLIENT"))->AsString(), QStringLiteral("CD01"));
    doc.Post();
    // The list properties belong to the lookup field.
    for (const std::function<void()>& poner : std::initializer_list<std::function<void()>>{
             [&] { c->SetKeyField(QStringLiteral("CODIGO")); }, [&] { c->SetListSource(&l.ds); }}) {
        try {
            poner();
            ADD_FAILURE();
        } catch (const EDatabaseError& e) {
            EXPECT_EQ(e.Message(), QStringLiteral("Property already defined by lookup field"));
        }
    }
    // Bound to a plain field again: lookup mode ends.
    c->SetDataField(QStringLiteral("COD_CLIENT"));
    EXPECT_FALSE(c->LookupMode());
    EXPECT_FALSE(c->ListActive());

    // A list whose dataset is the bound one (or its master) is refused.
    auto circular = new TDBLookupComboBoxJw(&v);
    circular->SetListSource(&dsDoc);
    circular->SetKeyField(QStringLiteral("COD_CLIENT"));
    try {
        circular->SetDataSource(&dsDoc);
        circular->SetDataField(QStringLiteral("COD_CLIENT"));
        ADD_FAILURE();
    } catch (const EDatabaseError& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Circular datalinks are not allowed"));
    }
}
