// The data grid grouped, with summaries and its kinds of cells, over a memory table, offscreen.

#include "ControlesPrueba.h"

#include "controls/UCWDBGridJw.h"
#include "controls/uPieGrillaJw.h"
#include "platform/dataset/MemData.h"

#include <QApplication>
#include <QHeaderView>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTest>
#include <QVBoxLayout>

using namespace controlesprueba;

namespace {

// Five documents in two states; DETALLE holds CR LF lines.
struct Documentos {
    TMemData t;
    TDataSource ds{&t};
    Documentos()
    {
        t.AddField<TBooleanField>(QStringLiteral("SEL"));
        t.AddField<TStringField>(QStringLiteral("ESTADO"), 12)->SetDisplayLabel(QStringLiteral("Estado"));
        t.AddField<TIntegerField>(QStringLiteral("FOLIO"));
        t.AddField<TFloatField>(QStringLiteral("MONTO"));
        t.AddField<TStringField>(QStringLiteral("DETALLE"), 200);
        t.AddField<TStringField>(QStringLiteral("PDF"), 6);
        t.Open();
        const struct {
            const char* estado;
            int folio;
            double monto;
            const char* detalle;
        } filas[] = {{"Pendiente", 10, 1000, ""},
                     {"Enviado", 11, 2000.5, "Monto distinto.\r\nFecha distinta.\r\nRUT distinto.\r\n"},
                     {"Pendiente", 12, 300, "Documento inexistente."},
                     {"Enviado", 13, 40, ""},
                     {"Pendiente", 14, 5, ""}};
        for (const auto& f : filas) {
            t.Append();
            t.FieldByName(QStringLiteral("SEL"))->SetAsBoolean(false);
            t.FieldByName(QStringLiteral("ESTADO"))->SetAsString(QString::fromLatin1(f.estado));
            t.FieldByName(QStringLiteral("FOLIO"))->SetAsInteger(f.folio);
            t.FieldByName(QStringLiteral("MONTO"))->SetAsFloat(f.monto);
            t.FieldByName(QStringLiteral("DETALLE"))->SetAsString(QString::fromLatin1(f.detalle));
            t.FieldByName(QStringLiteral("PDF"))->SetAsString(QStringLiteral("PDF"));
            t.Post();
        }
        t.First();
    }
    int Folio() const { return t.FieldByName(QStringLiteral("FOLIO"))->AsInteger(); }
};

enum { cSel, cEstado, cFolio, cMonto, cDetalle, cPdf };

TDBGridJw* Grilla(QWidget& v, Documentos& d)
{
    auto caja = new QVBoxLayout(&v);
    auto g = new TDBGridJw(&v);
    caja->addWidget(g);
    g->SetDataSource(&d.ds);
    v.resize(600, 400);
    g->show();
    g->setFocus();
    return g;
}

void Clic(TDBGridJw* g, const QPoint& p)
{
    QTest::mouseClick(g->viewport(), Qt::LeftButton, Qt::NoModifier, p);
    QCoreApplication::processEvents();
}

QPoint Centro(TDBGridJw* g, int fila, int columna) { return g->visualRect(g->model()->index(fila, columna)).center(); }

}  // namespace

TEST_F(ControlesTest, GrillaAgrupadaSigueAlCursorSoloEnFilasDeDatos)
{
    QWidget& v = Ventana();
    Documentos d;
    TDBGridJw* g = Grilla(v, d);
    g->SetReadOnly(true);
    g->setColumnWidth(cDetalle, 250);
    g->AgruparPor({QStringLiteral("ESTADO")}, true);
    g->OrdenarPor({{QStringLiteral("FOLIO"), true}});
    g->AgregarResumen({QStringLiteral("FOLIO"), trConteo, QStringLiteral("Documentos: ,0")});
    QApplication::processEvents();
    // Enviado (13, 11), Pendiente (14, 12, 10), each group with its footer; the grouping column hidden, the widths
    // kept, the group rows spanning the grid.
    GroupedTableModel* m = g->Agrupacion();
    ASSERT_EQ(m->rowCount(), 9);
    EXPECT_TRUE(g->isColumnHidden(cEstado));
    EXPECT_EQ(g->columnWidth(cDetalle), 250);
    EXPECT_EQ(m->data(m->index(0, 0)).toString(), QStringLiteral("Estado: Enviado (2)"));
    EXPECT_GT(g->columnSpan(0, 0), 1);
    EXPECT_EQ(m->data(m->index(3, cFolio)).toString(), QStringLiteral("Documentos: 2"));
    // The grid's footer sits under the grid and counts every record.
    ASSERT_NE(g->Pie(), nullptr);
    EXPECT_TRUE(g->Pie()->isVisible());
    EXPECT_EQ(g->Pie()->parentWidget(), &v);
    EXPECT_EQ(g->TextoPie(cFolio), QStringLiteral("Documentos: 5"));

    // The cursor's record is shown where it sits in its group.
    EXPECT_EQ(d.Folio(), 10);
    EXPECT_EQ(g->currentIndex().row(), 7);
    // A data row moves the cursor; a group or footer row does not.
    const struct {
        int fila;
        int folio;
    } casos[] = {{1, 13}, {0, 13}, {5, 14}, {3, 14}, {2, 11}, {4, 11}};
    for (const auto& c : casos) {
        Clic(g, Centro(g, c.fila, cFolio));
        EXPECT_EQ(g->currentIndex().row(), c.fila);
        EXPECT_EQ(d.Folio(), c.folio) << c.fila;
    }
    // The record of a view row, without moving the cursor.
    EXPECT_EQ(g->RegistroDeFila(6).Texto(QStringLiteral("FOLIO")), QStringLiteral("12"));
    EXPECT_FALSE(g->RegistroDeFila(4).Valido());
    EXPECT_EQ(d.Folio(), 11);

    // Keys on a group row: "-" collapses, "+" expands; the sign collapses with a click.
    g->setCurrentIndex(m->index(4, cFolio));
    QTest::keyClick(g, Qt::Key_Minus);
    EXPECT_EQ(m->rowCount(), 5);
    EXPECT_EQ(g->FilaDeRegistro(0), -1);  // folio 10 hidden
    QTest::keyClick(g, Qt::Key_Plus);
    EXPECT_EQ(m->rowCount(), 9);
    const QRect grupo = g->visualRect(m->index(0, 0));
    Clic(g, QPoint(grupo.left() + 8, grupo.center().y()));
    EXPECT_EQ(m->rowCount(), 6);
    g->ExpandirGrupos();
    EXPECT_EQ(m->rowCount(), 9);

    // A change of the data refreshes the footers.
    d.t.Append();
    d.t.FieldByName(QStringLiteral("ESTADO"))->SetAsString(QStringLiteral("Enviado"));
    d.t.FieldByName(QStringLiteral("FOLIO"))->SetAsInteger(15);
    d.t.Post();
    EXPECT_EQ(g->TextoPie(cFolio), QStringLiteral("Documentos: 6"));
    EXPECT_EQ(m->data(m->index(4, cFolio)).toString(), QStringLiteral("Documentos: 3"));
    EXPECT_EQ(d.Folio(), 15);
    EXPECT_EQ(m->FilaFuente(g->currentIndex().row()), 5);
    g->Desagrupar();
    EXPECT_FALSE(g->isColumnHidden(cEstado));
    EXPECT_EQ(g->columnSpan(0, 0), 1);
}

TEST_F(ControlesTest, GrillaAgrupadaColumnaDeMarca)
{
    QWidget& v = Ventana();
    Documentos d;
    TDBGridJw* g = Grilla(v, d);
    g->SetColumnaMarca(QStringLiteral("SEL"));
    g->AgruparPor({QStringLiteral("ESTADO")});
    QApplication::processEvents();
    // Row 2 is folio 13 (the fourth record); a click on its box writes the field and posts.
    const QModelIndex i = g->model()->index(2, cSel);
    ASSERT_EQ(g->model()->index(2, cFolio).data().toString(), QStringLiteral("13"));
    QStyleOptionViewItem o;
    o.initFrom(g->viewport());
    o.rect = g->visualRect(i);
    o.features |= QStyleOptionViewItem::HasCheckIndicator;
    const QRect caja = g->style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &o, g->viewport());
    Clic(g, caja.center());
    EXPECT_EQ(d.Folio(), 13);
    EXPECT_EQ(d.t.State(), dsBrowse);
    EXPECT_TRUE(d.t.FieldByName(QStringLiteral("SEL"))->AsBoolean());
    EXPECT_EQ(g->model()->index(2, cSel).data(Qt::CheckStateRole).toInt(), int(Qt::Checked));
    Clic(g, caja.center());
    EXPECT_FALSE(d.t.FieldByName(QStringLiteral("SEL"))->AsBoolean());
    EXPECT_TRUE(Errores.isEmpty()) << Errores.join(u'\n').toStdString();
}

TEST_F(ControlesTest, GrillaEnlacesBotonesYEstilos)
{
    QWidget& v = Ventana();
    Documentos d;
    TDBGridJw* g = Grilla(v, d);
    g->SetReadOnly(true);
    g->SetColumnaEnlace(QStringLiteral("FOLIO"));
    g->SetColumnaBoton(QStringLiteral("PDF"), QString());
    // Folio 12 is black and no link; amounts over 1,000 bold on yellow.
    g->OnEstiloCelda = [](const TRegistroGrilla& r, TField* campo, TEstiloCelda& e) {
        if (campo->FieldName() == QStringLiteral("FOLIO") && r.Texto(QStringLiteral("FOLIO")) == QStringLiteral("12")) {
            e.Color = Qt::black;
            e.Enlace = false;
        }
        if (campo->FieldName() == QStringLiteral("MONTO") && r.Valor(QStringLiteral("MONTO")).ToDouble() > 1000) {
            e.Negrita = true;
            e.Fondo = Qt::yellow;
        }
    };
    QStringList llamadas;
    g->OnClickEnlace = [&](const TRegistroGrilla& r, const QString& campo) {
        llamadas
            << QStringLiteral("enlace %1 %2 cursor %3").arg(campo, r.Texto(QStringLiteral("FOLIO"))).arg(d.Folio());
    };
    g->OnClickBoton = [&](const TRegistroGrilla& r, const QString& campo) {
        llamadas << QStringLiteral("boton %1 %2 cursor %3").arg(campo, r.Texto(QStringLiteral("FOLIO"))).arg(d.Folio());
    };
    QApplication::processEvents();

    Clic(g, Centro(g, 1, cFolio));
    Clic(g, Centro(g, 2, cFolio));  // not a link
    Clic(g, Centro(g, 3, cMonto));  // not a link column
    Clic(g, Centro(g, 4, cPdf));
    EXPECT_EQ(llamadas, QStringList({"enlace FOLIO 11 cursor 11", "boton PDF 14 cursor 14"}));

    // The hand over a live link only.
    QTest::mouseMove(g->viewport(), Centro(g, 0, cFolio));
    EXPECT_EQ(g->viewport()->cursor().shape(), Qt::PointingHandCursor);
    QTest::mouseMove(g->viewport(), Centro(g, 2, cFolio));
    EXPECT_EQ(g->viewport()->cursor().shape(), Qt::ArrowCursor);

    // What is painted: the yellow background under a bold amount, none under the others.
    g->clearSelection();
    g->setCurrentIndex(QModelIndex());
    const QImage imagen = g->viewport()->grab().toImage();
    const QRect grande = g->visualRect(g->model()->index(1, cMonto));
    const QRect chica = g->visualRect(g->model()->index(2, cMonto));
    EXPECT_EQ(imagen.pixelColor(grande.left() + 3, grande.top() + 3), QColor(Qt::yellow));
    EXPECT_NE(imagen.pixelColor(chica.left() + 3, chica.top() + 3), QColor(Qt::yellow));
    EXPECT_TRUE(g->EstiloDeCelda(g->model()->index(0, cFolio)).Subrayado);
    EXPECT_EQ(g->EstiloDeCelda(g->model()->index(0, cFolio)).Color, QColor(Qt::blue));
}

TEST_F(ControlesTest, GrillaCeldasDeVariasLineas)
{
    QWidget& v = Ventana();
    Documentos d;
    TDBGridJw* g = Grilla(v, d);
    const int normal = g->rowHeight(0);
    g->SetColumnaMultilinea(QStringLiteral("DETALLE"));
    // Three lines (the last CR LF closes the third), one line, and a row that gets two lines later.
    const int linea = g->fontMetrics().lineSpacing();
    const int tres = g->rowHeight(1);
    EXPECT_GE(tres, 3 * linea);
    EXPECT_LT(tres, 4 * linea);
    EXPECT_EQ(g->rowHeight(2), normal);
    d.t.First();
    d.t.Edit();
    d.t.FieldByName(QStringLiteral("DETALLE"))->SetAsString(QStringLiteral("Uno.\r\nDos."));
    d.t.Post();
    EXPECT_EQ(g->rowHeight(0), tres - linea);
    // Grouped, the heights follow the rows.
    g->AgruparPor({QStringLiteral("ESTADO")});
    EXPECT_EQ(g->rowHeight(0), normal);  // Enviado's group row
    EXPECT_EQ(g->rowHeight(1), tres);
    // Each line is drawn whole: the bottom of the three-line cell holds the third line's ink.
    g->clearSelection();
    g->setCurrentIndex(QModelIndex());
    const QImage imagen = g->viewport()->grab().toImage();
    const QRect celda = g->visualRect(g->model()->index(1, cDetalle));
    int tinta = 0;
    for (int y = celda.top() + 2 * linea; y < celda.bottom(); ++y)
        for (int x = celda.left(); x < celda.right(); ++x)
            tinta += imagen.pixelColor(x, y).lightness() < 128;
    EXPECT_GT(tinta, 10);

    // A line closed by CR LF is drawn as the same line without it (no empty line after it, nothing elided).
    for (const auto& [folio, texto] : {std::pair{12, "Documento inexistente."}, {13, "Documento inexistente.\r\n"}}) {
        d.t.Locate(QStringLiteral("FOLIO"), folio, {});
        d.t.Edit();
        d.t.FieldByName(QStringLiteral("DETALLE"))->SetAsString(QString::fromLatin1(texto));
        d.t.Post();
    }
    g->Desagrupar();
    g->clearSelection();
    g->setCurrentIndex(QModelIndex());
    const QImage despues = g->viewport()->grab().toImage();
    const QRect sin = g->visualRect(g->model()->index(2, cDetalle)),
                con = g->visualRect(g->model()->index(3, cDetalle));
    ASSERT_EQ(g->rowHeight(3), normal);
    EXPECT_EQ(despues.copy(sin), despues.copy(con));
}

// Amounts past a 32-bit integer, up to the database's largest: each cell shows its record's amount whole in the
// column's format, the footer's total is the exact sum and shows whole under its column (sized to its contents, as
// the windows do, and widened when the total grows), and a sort by the amount orders them by value.
TEST_F(ControlesTest, GrillaImportesGrandesEnterosEnCeldasYTotal)
{
    QWidget& v = Ventana();
    TMemData t;
    TDataSource ds{&t};
    t.AddField<TStringField>(QStringLiteral("FOLIO"), 10);
    auto* importe = t.AddField<TBCDField>(QStringLiteral("IMPORTE"));
    importe->SetDisplayFormat(QStringLiteral("#,###,###,###,##0."));
    t.Open();
    const double importes[] = {9999999999999., 2147483648., 5., 3000006980., 2147483647.};
    for (const double x : importes) {
        t.Append();
        t.FieldByName(QStringLiteral("FOLIO"))->SetAsString(QStringLiteral("F%1").arg(t.RecordCount()));
        importe->SetAsFloat(x);
        t.Post();
    }
    auto caja = new QVBoxLayout(&v);
    auto g = new TDBGridJw(&v);
    caja->addWidget(g);
    g->SetDataSource(&ds);
    v.resize(600, 300);
    g->show();
    g->AgregarResumen({QStringLiteral("IMPORTE"), trSuma, QString(), QStringLiteral("$ ")});
    g->resizeColumnsToContents();
    QApplication::processEvents();
    const int c = g->Agrupacion()->ColumnaDeCampo(QStringLiteral("IMPORTE"));
    ASSERT_GE(c, 0);
    const QStringList esperados = {"9,999,999,999,999", "2,147,483,648", "5", "3,000,006,980", "2,147,483,647"};
    for (int r = 0; r < g->model()->rowCount(); ++r)
        EXPECT_EQ(g->model()->index(r, c).data().toString(), esperados.value(r));
    EXPECT_EQ(g->TextoPie(c), QStringLiteral("$ 10,007,294,974,279"));
    ASSERT_NE(g->Pie(), nullptr);
    EXPECT_LE(g->Pie()->AnchoNecesario(c), g->columnWidth(c));
    EXPECT_GT(g->Pie()->AnchoNecesario(c), g->fontMetrics().horizontalAdvance(esperados[0]));

    // A larger total after the columns were sized still shows whole.
    t.First();
    t.Edit();
    importe->SetAsFloat(99999999999999.);
    t.Post();
    QApplication::processEvents();
    EXPECT_EQ(g->TextoPie(c), QStringLiteral("$ 100,007,294,974,279"));
    EXPECT_LE(g->Pie()->AnchoNecesario(c), g->columnWidth(c));

    g->OrdenarPor({{QStringLiteral("IMPORTE"), false}});
    QStringList ordenados;
    for (int r = 0; r < g->model()->rowCount(); ++r)
        ordenados << g->model()->index(r, c).data().toString();
    EXPECT_EQ(ordenados, (QStringList{"5", "2,147,483,647", "2,147,483,648", "3,000,006,980", "99,999,999,999,999"}));
}
