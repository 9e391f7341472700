// The grid containers of the form framework: the grids they take, the summary menu, the footer, the toolbar's
// deletion.

#include "FormsPrueba.h"

#include "controls/UdxDBGRidJW.h"
#include "forms/uDxDbGridContainerQx.h"
#include "platform/dataset/MemData.h"
#include "platform/rtl/Exceptions.h"

#include <QAction>
#include <QMenu>

namespace {

// A table whose deletions the database refuses when asked to.
class TTablaPrueba : public TMemData {
public:
    // False by default, so the table deletes like a plain TMemData until a test turns this on.
    bool Rechazar = false;
    void Delete() override
    {
        // Throws before the inherited Delete runs, so a refused row is still in the table and
        // RecordCount does not change.
        if (Rechazar)
            throw Exception(QStringLiteral("No se puede eliminar: el documento tiene referencias"));
        TMemData::Delete();
    }
};

// Three rows with a text, a number and a date column, in that order; the tests refer to them as
// columns 0, 1 and 2. The source is declared after the table because it is built with the table's
// address.
struct Tabla {
    TTablaPrueba t;
    TDataSource ds{&t};
    Tabla()
    {
        t.AddField<TStringField>(QStringLiteral("CODIGO"), 6);
        t.AddField<TFloatField>(QStringLiteral("MONTO"));
        t.AddField<TDateField>(QStringLiteral("FECHA"));
        t.Open();
        // The tests rely on these values: the amounts add up to 1500.25 + 20 - 3.5 = 1516.75, and
        // the earliest date is in the second row, EMP02.
        const std::tuple<const char*, double, const char*> filas[] = {
            {"EMP01", 1500.25, "2026-03-01"}, {"EMP02", 20, "2026-01-15"}, {"EMP03", -3.5, "2026-02-10"}};
        for (const auto& [c, m, f] : filas) {
            t.Append();
            t.FieldByName(QStringLiteral("CODIGO"))->SetAsString(QString::fromLatin1(c));
            t.FieldByName(QStringLiteral("MONTO"))->SetAsFloat(m);
            t.FieldByName(QStringLiteral("FECHA"))
                ->SetAsDateTime(
                    FromQDateTime(QDateTime(QDate::fromString(QString::fromLatin1(f), Qt::ISODate), QTime(0, 0))));
            t.Post();
        }
        // The loop leaves the cursor on the last row added; each test starts from EMP01.
        t.First();
    }
};

// Returns the texts of the enabled items in menu order, so a comparison checks both which
// summaries are offered and their order.
QStringList Habilitados(QMenu* sub)
{
    QStringList r;
    for (QAction* a : sub->actions())
        if (!a->isSeparator() && a->isEnabled())
            r << a->text();
    return r;
}

}  // namespace

class ContenedorResumenTest : public guiprueba::GuiTest {};

TEST_F(ContenedorResumenTest, AceptaUnaGrillaDeSuClase)
{
    for (bool conBarra : {false, true}) {
        SCOPED_TRACE(conBarra);
        std::unique_ptr<TDxDbGridContainerQx> c(conBarra ? new TDxDbGridContainerToolbarQx : new TDxDbGridContainerQx);
        TDBGridJw ajena;
        try {
            c->InsertarGrilla(&ajena);
            // Reached only if InsertarGrilla did not throw, which would otherwise pass unnoticed.
            ADD_FAILURE();
        } catch (const Exception& e) {
            // The toolbar container names TGridContainerQx in this text, not its own class, so the
            // expected message is chosen by the flag. The message for a second grid, below, does
            // use the real class name.
            EXPECT_EQ(e.Message(), conBarra ? QStringLiteral("Lo siento, el componente TGridContainerQx sólo funciona "
                                                             "con grillas TDxDBGrid")
                                            : QStringLiteral("Lo siento, el componente TDxDbGridContainerQx sólo "
                                                             "funciona con grillas TDxDBGrid"));
        }
        c->InsertarGrilla(new TDxDbgridJW);
        TDxDbgridJW segunda;
        try {
            c->InsertarGrilla(&segunda);
            ADD_FAILURE();
        } catch (const Exception& e) {
            EXPECT_EQ(e.Message(), QStringLiteral("No puede haber más de una grilla en un ") +
                                       QString::fromLatin1(c->metaObject()->className()));
        }
        // The refused grid must not have been adopted: it lives on the stack, so a parent must
        // never be left to delete it.
        EXPECT_EQ(segunda.parent(), nullptr);
    }
}

TEST_F(ContenedorResumenTest, MenuDeResumenSegunElTipoDeCampo)
{
    // The two lrPieGrupo rows differ only in the required flag: a date in a group footer offers
    // minimum and maximum only when that flag is true.
    const struct {
        TLugarResumen lugar;
        TFieldType tipo;
        bool requerido;
        QStringList ofrecidos;  // with data
    } casos[] = {
        {lrPieGrilla, ftFloat, false, {"Suma", "Mínimo", "Máximo", "Promedio", "Conteo", "Ninguno"}},
        {lrPieGrilla, ftInteger, false, {"Suma", "Mínimo", "Máximo", "Promedio", "Conteo", "Ninguno"}},
        {lrPieGrilla, ftDate, false, {"Mínimo", "Máximo", "Conteo", "Ninguno"}},
        {lrPieGrupo, ftDate, false, {"Conteo", "Ninguno"}},
        {lrPieGrupo, ftDate, true, {"Mínimo", "Máximo", "Conteo", "Ninguno"}},
        {lrPieGrilla, ftString, false, {"Conteo", "Ninguno"}},
    };
    // Indexed by the value of TClaseResumen. Position 5 has no name, and the loop below skips it.
    const char* const nombres[] = {"Suma", "Mínimo", "Máximo", "Promedio", "Conteo", "", "Ninguno"};
    for (const auto& c : casos) {
        SCOPED_TRACE(int(c.tipo));
        QStringList ofrecidos;
        for (int k : {0, 1, 2, 3, 4, 6})
            if (ResumenHabilitado(c.lugar, TClaseResumen(k), c.tipo, c.requerido, true))
                ofrecidos << QString::fromUtf8(nombres[k]);
        EXPECT_EQ(ofrecidos, c.ofrecidos);
        // With no data even the count is disabled, although every case above offers it.
        EXPECT_FALSE(ResumenHabilitado(c.lugar, crConteo, c.tipo, c.requerido, false));
    }
    EXPECT_TRUE(SubmenuResumenHabilitado(lrPieGrilla, false, false));
    EXPECT_FALSE(SubmenuResumenHabilitado(lrPieGrupo, false, false));
    EXPECT_FALSE(SubmenuResumenHabilitado(lrCabeceraGrupo, false, false));
    EXPECT_FALSE(SubmenuResumenHabilitado(lrPieGrilla, true, true));

    // On the container: a text column offers only the count; the group sub-menus are disabled.
    Tabla d;
    TDxDbGridContainerQx c;
    auto grid = new TDxDbgridJW;
    c.InsertarGrilla(grid);
    grid->SetDataSource(&d.ds);
    // The menu is prepared for one column at a time, so this call comes before its items are read
    // or triggered. Column 0 is CODIGO, a text field.
    c.PrepararMenuResumen(0);
    EXPECT_EQ(Habilitados(c.Submenu(lrPieGrilla)), (QStringList{"Conteo", "Ninguno"}));
    EXPECT_FALSE(c.Submenu(lrPieGrupo)->isEnabled());
    EXPECT_FALSE(c.Submenu(lrCabeceraGrupo)->isEnabled());
    EXPECT_TRUE(c.Submenu(lrPieGrilla)->isEnabled());
    EXPECT_TRUE(c.Submenu(lrPieGrilla)->actions().last()->isChecked());  // "Ninguno"
}

TEST_F(ContenedorResumenTest, PieDeGrillaTextosYFormatos)
{
    // With an empty format the number is written as it is; "0.000" pads 1500.25 to 1500.250. When
    // a ready-made text is passed, as for the date, it is shown in place of the number.
    EXPECT_EQ(TextoPieResumen(crSuma, 1516.75, QString()), QStringLiteral("Sum 1516.75"));
    EXPECT_EQ(TextoPieResumen(crPromedio, -3.5, QString()), QStringLiteral("Prom -3.5"));
    EXPECT_EQ(TextoPieResumen(crMaximo, 1500.25, QStringLiteral("0.000")), QStringLiteral("Máx 1500.250"));
    EXPECT_EQ(TextoPieResumen(crConteo, 3, QString()), QStringLiteral("Cant  3"));
    EXPECT_EQ(TextoPieResumen(crMinimo, 0, QString(), QStringLiteral("15-01-2026")), QStringLiteral("Mín 15-01-2026"));

    Tabla d;
    TDxDbGridContainerQx c;
    auto grid = new TDxDbgridJW;
    c.InsertarGrilla(grid);
    grid->SetDataSource(&d.ds);
    c.show();
    // The footer takes no room until some column has a summary.
    EXPECT_FALSE(c.Pie()->isVisible());
    c.PrepararMenuResumen(1);
    // The enum value is used as the item's position, so the menu must keep the order of
    // TClaseResumen. "Ninguno" is reached with last() instead.
    c.Submenu(lrPieGrilla)->actions().at(crSuma)->trigger();
    EXPECT_EQ(c.TextoPie(1), QStringLiteral("Sum 1516.75"));
    EXPECT_TRUE(c.Pie()->isVisible());
    EXPECT_FALSE(c.Pie()->grab().isNull());  // the footer paints under the grid's columns
    c.PrepararMenuResumen(2);
    c.Submenu(lrPieGrilla)->actions().at(crMinimo)->trigger();
    // Row 1 is EMP02, which holds the earliest date. The expected text comes from the table's own
    // display text, so the footer must format dates as the field does.
    EXPECT_EQ(c.TextoPie(2), QStringLiteral("Mín ") + d.t.DisplayTextAt(1, d.t.FieldByName(QStringLiteral("FECHA"))));
    // The ticked item again removes it; "Ninguno" removes the other.
    c.PrepararMenuResumen(1);
    EXPECT_TRUE(c.Submenu(lrPieGrilla)->actions().at(crSuma)->isChecked());
    c.Submenu(lrPieGrilla)->actions().at(crSuma)->trigger();
    EXPECT_EQ(c.ResumenPie(1), crNinguno);
    c.PrepararMenuResumen(2);
    c.Submenu(lrPieGrilla)->actions().last()->trigger();
    EXPECT_EQ(c.ResumenPie(2), crNinguno);
    // Column 1 was cleared by its ticked item and column 2 by "Ninguno"; with no summary left the
    // footer hides again.
    EXPECT_FALSE(c.Pie()->isVisible());
}

TEST_F(ContenedorResumenTest, GrillaAgrupadaHabilitaLosResumenesDeGrupo)
{
    // Adds a second EMP01 at the end of the table, away from the first, so grouping has to bring
    // the two together. Their amounts give 1500.25 + 10 = 1510.25.
    Tabla d;
    d.t.Append();
    d.t.FieldByName(QStringLiteral("CODIGO"))->SetAsString(QStringLiteral("EMP01"));
    d.t.FieldByName(QStringLiteral("MONTO"))->SetAsFloat(10);
    d.t.Post();
    TDxDbGridContainerQx c;
    auto grid = new TDxDbgridJW;
    c.InsertarGrilla(grid);
    grid->SetDataSource(&d.ds);
    grid->AgruparPor({QStringLiteral("CODIGO")});
    c.show();
    // The grouping column: only its group rows may summarise; another column: all three places.
    c.PrepararMenuResumen(0);
    EXPECT_TRUE(c.Submenu(lrCabeceraGrupo)->isEnabled());
    EXPECT_FALSE(c.Submenu(lrPieGrupo)->isEnabled());
    EXPECT_FALSE(c.Submenu(lrPieGrilla)->isEnabled());
    c.PrepararMenuResumen(1);
    for (TLugarResumen l : {lrCabeceraGrupo, lrPieGrupo, lrPieGrilla})
        EXPECT_TRUE(c.Submenu(l)->isEnabled()) << l;
    c.Submenu(lrPieGrupo)->actions().at(crSuma)->trigger();
    c.Submenu(lrCabeceraGrupo)->actions().at(crConteo)->trigger();
    // EMP01's group: its row names the count, its footer sums its two amounts; the grid footer stays hidden.
    GroupedTableModel* m = grid->Agrupacion();
    // Row 0 is the group row, rows 1 and 2 are its two records and row 3 is the group's footer.
    // The checks below depend on this layout, so the test stops here if it differs.
    ASSERT_EQ(m->ClaseFila(3), GroupedTableModel::cfPieGrupo);
    EXPECT_EQ(m->data(m->index(0, 0)).toString(), QStringLiteral("CODIGO: EMP01  Cantidad de MONTO:  2"));
    EXPECT_EQ(m->data(m->index(3, 1)).toString(), QStringLiteral("Sum 1510.25"));
    EXPECT_FALSE(c.Pie()->isVisible());
    c.PrepararMenuResumen(1);
    // The sub-menu's own entry is ticked too when one of its summaries is in use for the prepared
    // column.
    EXPECT_TRUE(c.Submenu(lrPieGrupo)->menuAction()->isChecked());
    EXPECT_EQ(c.Resumen(lrCabeceraGrupo, 1), crConteo);
    // "Ninguno" in the group footer leaves the group row's count alone.
    c.Submenu(lrPieGrupo)->actions().last()->trigger();
    // Without a footer, row 3 is whatever follows EMP01's two records.
    EXPECT_NE(m->ClaseFila(3), GroupedTableModel::cfPieGrupo);
    EXPECT_EQ(m->data(m->index(0, 0)).toString(), QStringLiteral("CODIGO: EMP01  Cantidad de MONTO:  2"));
}

TEST_F(ContenedorResumenTest, BarraEliminaDesdeLaUltimaYInformaLaFalla)
{
    Tabla d;
    TDxDbGridContainerToolbarQx c;
    auto grid = new TDxDbgridJW;
    c.InsertarGrilla(grid);
    grid->SetDataSource(&d.ds);
    // Needed before selecting, as the test deletes two rows in one go.
    grid->SetMultiSelect(true);
    // Rows 0 and 2 are chosen with one between them. If row 0 were deleted first, EMP03 would move
    // from index 2 to 1 and the remembered index 2 would be past the end; going from the last row
    // up keeps the pending indexes valid.
    grid->selectionModel()->select(grid->model()->index(0, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    grid->selectionModel()->select(grid->model()->index(2, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    ASSERT_TRUE(c.Acciones().Accion(iaEliminar)->isEnabled());
    c.Acciones().Accion(iaEliminar)->trigger();
    // Checking that one row is left is not enough; the next line makes sure it is the unselected
    // one, EMP02.
    ASSERT_EQ(d.t.RecordCount(), 1);
    EXPECT_EQ(d.t.FieldByName(QStringLiteral("CODIGO"))->AsString(), QStringLiteral("EMP02"));

    // A row the database refuses stays, and the user is told.
    d.t.Rechazar = true;
    // Emptied so that the count below covers only the refused deletion.
    Mensajes->Cajas.clear();
    // The exception from Delete has to be caught inside the action and shown as a message box with
    // the same text; the test itself catches nothing.
    c.Acciones().Accion(iaEliminar)->trigger();
    EXPECT_EQ(d.t.RecordCount(), 1);
    ASSERT_EQ(Mensajes->Cajas.size(), 1);
    EXPECT_EQ(Mensajes->Cajas.front().Texto, QStringLiteral("No se puede eliminar: el documento tiene referencias"));
}
