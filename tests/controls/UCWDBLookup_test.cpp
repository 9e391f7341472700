// The lookup combo over memory tables, offscreen.

#include "ControlesPrueba.h"

#include "controls/UCWDBCombos.h"
#include "controls/UCWStdJw.h"
#include "platform/dataset/MemData.h"

#include <QTableView>
#include <QTest>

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
