// The touch list's selection, colours, sizes and filter.

#include "controls/core/uSelectableItemListViewReglas.h"

#include <gtest/gtest.h>

namespace {

// A selection over four records with the keys EMP01 .. EMP04 that writes down its events.
struct Seleccion {
    TSeleccionLista s;
    QStringList eventos;
    explicit Seleccion(bool aMultiple, int aRegistros = 4)
    {
        s.SetMultiSelect(aMultiple);
        s.OnItemSelected = [this] { eventos << QStringLiteral("selected"); };
        s.OnItemSelectedEx = [this](const QString& k, bool sel) { eventos << k + (sel ? "+" : "-"); };
        QStringList claves;
        for (int i = 1; i <= aRegistros; ++i)
            claves << QStringLiteral("EMP0%1").arg(i);
        s.Reconstruir(claves, true);
    }
    QString Marcas() const
    {
        QString r;
        for (int i = 0; i < s.Registros(); ++i)
            r += s.Marca(i) == TMarca::Nula ? QLatin1Char('n')
                 : s.Marca(i) == TMarca::Si ? QLatin1Char('x')
                                            : QLatin1Char('o');
        return r;
    }
};

}  // namespace

TEST(ControlesListaTactil, SeleccionSimpleYMultiple)
{
    struct Caso {
        bool Multiple;
        std::vector<int> Toques;
        const char* Marcas;
        const char* KeyValue;
        QStringList Recordadas;
        QStringList Eventos;
    };
    const Caso casos[] = {
        // Single: the second tap moves the selection; a tap on the selected record unchecks it, still with events.
        {false, {1}, "nxnn", "EMP02", {}, {"selected", "EMP02+"}},
        {false, {1, 3}, "nonx", "EMP04", {}, {"selected", "EMP02+", "selected", "EMP04+"}},
        {false, {2, 2}, "nnon", "", {}, {"selected", "EMP03+", "selected", "EMP03-"}},
        // Multiple: taps add up; a second tap unchecks and forgets the key.
        {true, {0, 2}, "xnxn", "EMP03", {"EMP01", "EMP03"}, {"selected", "EMP01+", "selected", "EMP03+"}},
        {true,
         {0, 2, 0},
         "onxn",
         "EMP01",
         {"EMP03"},
         {"selected", "EMP01+", "selected", "EMP03+", "selected", "EMP01-"}},
        // Out of range: nothing.
        {false, {-1, 4}, "nnnn", "", {}, {}},
    };
    for (const Caso& c : casos) {
        Seleccion s(c.Multiple);
        for (int t : c.Toques)
            s.s.Seleccionar(t);
        SCOPED_TRACE(c.Marcas);
        EXPECT_EQ(s.Marcas(), QString::fromLatin1(c.Marcas));
        EXPECT_EQ(s.s.KeyValue(), QString::fromLatin1(c.KeyValue));
        EXPECT_EQ(s.s.SelectedItems(), c.Recordadas);
        EXPECT_EQ(s.eventos, c.Eventos);
    }
}

TEST(ControlesListaTactil, VetoAnidadoUnoYNinguno)
{
    // A veto leaves everything as it was and raises nothing more.
    Seleccion veto(false);
    QStringList preguntas;
    veto.s.OnSelectingItem = [&](const QString& k, bool sel, bool& accept) {
        preguntas << k + (sel ? "+" : "-");
        accept = false;
    };
    veto.s.Seleccionar(1);
    EXPECT_EQ(preguntas, QStringList{"EMP02+"});
    EXPECT_EQ(veto.Marcas(), "nnnn");
    EXPECT_TRUE(veto.s.KeyValue().isEmpty());
    EXPECT_TRUE(veto.eventos.isEmpty());

    // A selection made inside OnItemSelected raises no nested OnItemSelected, but its OnItemSelectedEx.
    Seleccion anidada(true);
    anidada.s.OnItemSelected = [&] {
        anidada.eventos << QStringLiteral("selected");
        if (anidada.s.Registros() && !anidada.s.Marcado(3))
            anidada.s.Seleccionar(3);
    };
    anidada.s.Seleccionar(0);
    EXPECT_EQ(anidada.eventos, (QStringList{"selected", "EMP04+", "EMP01+"}));
    EXPECT_EQ(anidada.Marcas(), "xnnx");
    // The guard is back: the next selection raises OnItemSelected again.
    anidada.eventos.clear();
    anidada.s.Seleccionar(1);
    EXPECT_EQ(anidada.eventos.first(), "selected");

    // One record: every selection acts on it. No record: nothing happens.
    Seleccion uno(false, 1);
    uno.s.Seleccionar(0);
    EXPECT_EQ(uno.s.KeyValue(), "EMP01");
    Seleccion ninguno(false, 0);
    ninguno.s.Seleccionar(0);
    ninguno.s.SeleccionarPorClave(QStringLiteral("EMP01"));
    EXPECT_TRUE(ninguno.eventos.isEmpty());
    EXPECT_EQ(ninguno.s.Registros(), 0);

    // Without a key field nothing is selected.
    TSeleccionLista sinClave;
    sinClave.Reconstruir({"", ""}, false);
    sinClave.Seleccionar(0);
    EXPECT_FALSE(sinClave.Marcado(0));
}

TEST(ControlesListaTactil, ClavesRecordadasSinDuplicados)
{
    // A key checked twice and unchecked once is forgotten: a rebuild does not check it again.
    Seleccion s(true);
    s.s.AddSelectedItem(QStringLiteral("EMP02"));
    s.s.AddSelectedItem(QStringLiteral("EMP02"));
    EXPECT_EQ(s.s.SelectedItems(), QStringList{"EMP02"});
    s.s.Seleccionar(1);  // unchecks EMP02
    EXPECT_TRUE(s.s.SelectedItems().isEmpty());
    s.s.Reconstruir({"EMP01", "EMP02", "EMP03"}, true);
    EXPECT_EQ(s.Marcas(), "nnn");

    // Rebinding in multiple mode checks again the listed keys still present; the vanished ones stay listed.
    Seleccion r(true);
    r.s.AddSelectedItems({"EMP01", "EMP04"});
    r.s.Reconstruir({"EMP04", "EMP05"}, true);
    EXPECT_EQ(r.Marcas(), "xn");
    EXPECT_EQ(r.s.SelectedItems(), (QStringList{"EMP01", "EMP04"}));

    // Single mode checks KeyValue again; an unknown key changes nothing.
    Seleccion simple(false);
    simple.s.Seleccionar(2);
    simple.s.Reconstruir({"EMP03", "EMP01"}, true);
    EXPECT_EQ(simple.Marcas(), "xn");
    EXPECT_EQ(simple.s.SelectedItemRecordIndex(), 0);
    simple.s.SeleccionarPorClave(QStringLiteral("EMP99"));
    EXPECT_EQ(simple.Marcas(), "xn");
    EXPECT_EQ(simple.s.KeyValue(), "EMP03");
    EXPECT_TRUE(simple.eventos.size() == 2);  // only the tap's

    // Bulk: all checked and remembered once; all unchecked and forgotten.
    Seleccion bulk(true);
    bulk.s.SelectAll();
    EXPECT_EQ(bulk.Marcas(), "xxxx");
    EXPECT_EQ(bulk.s.SelectedItems().size(), 4);
    bulk.s.DeselectAll();
    EXPECT_EQ(bulk.Marcas(), "oooo");
    EXPECT_TRUE(bulk.s.SelectedItems().isEmpty());
}

TEST(ControlesListaTactil, NuloCuentaComoNoMarcado)
{
    // Null, False and True: only True is checked, for every question.
    Seleccion s(true, 3);
    s.s.PonerMarca(1, TMarca::No);
    s.s.PonerMarca(2, TMarca::Si);
    EXPECT_FALSE(s.s.Marcado(0));
    EXPECT_FALSE(s.s.Marcado(1));
    EXPECT_TRUE(s.s.Marcado(2));
    const auto todos = [](int) { return true; };
    EXPECT_EQ(s.s.Collect(todos, rtChecked), QStringList{"EMP03"});
    EXPECT_EQ(s.s.Collect(todos, rtUnChecked), (QStringList{"EMP01", "EMP02"}));
    EXPECT_EQ(s.s.Collect(todos, rtAll).size(), 3);
    EXPECT_EQ(s.s.Collect([](int r) { return r != 0; }, rtUnChecked), QStringList{"EMP02"});
    EXPECT_EQ(s.s.GetSelectedItems(), QStringList{"EMP03"});
    EXPECT_TRUE(s.s.IsSelectedItem(QStringLiteral("EMP03")));
    EXPECT_FALSE(s.s.IsSelectedItem(QStringLiteral("EMP01")));
    EXPECT_FALSE(s.s.IsSelectedItem(QStringLiteral("EMP09")));
}

TEST(ControlesListaTactil, ColoresAltosYFiltro)
{
    // Text colour by the lightness of the brush: $5296FE (168) black, $333333 (51) white, the edge at 100.
    EXPECT_TRUE(TextoNegroSobre(0xFE, 0x96, 0x52));
    EXPECT_FALSE(TextoNegroSobre(0x33, 0x33, 0x33));
    EXPECT_TRUE(TextoNegroSobre(200, 0, 0));
    EXPECT_FALSE(TextoNegroSobre(199, 0, 0));

    // Cards: 3 x 2 + 60 + 1 x 2 + 32 = 100 with one visible item, and with two of 30.
    EXPECT_EQ(AltoTarjeta(3, 1, 30, 1), 100);
    EXPECT_EQ(AltoTarjeta(3, 2, 30, 1), 100);
    EXPECT_EQ(AltoTarjeta(3, 3, 30, 1), 130);
    EXPECT_EQ(AnchoTarjeta(0), 230);
    EXPECT_EQ(AnchoTarjeta(400), 400);
    EXPECT_EQ(AltoAjustado(100, 0, 500, 230, 1, 3), 100);  // no records: one card
    EXPECT_EQ(AltoAjustado(100, 5, 500, 230, 1, 9), 300);  // two across: three rows
    EXPECT_EQ(AltoAjustado(100, 5, 500, 230, 1, 2), 200);  // at most two rows
    EXPECT_EQ(AltoAjustado(100, 5, 200, 230, 1, 2), 0);    // not one card across

    // Cells: 60 with fewer than two items; the item's own height; the default.
    EXPECT_EQ(AltoCelda(false, 1, 45, 30, 17), 60);
    EXPECT_EQ(AltoCelda(false, 2, 45, 30, 17), 45);
    EXPECT_EQ(AltoCelda(false, 2, std::nullopt, 30, 17), 30);
    EXPECT_EQ(AltoCelda(true, 0, 45, 30, 17), 17);
    EXPECT_EQ(AltoCelda(true, 1, std::nullopt, 30, 17), 30);

    // The filter: anywhere, case ignored; an empty text keeps the records not all Null; "%" and "_" are literal.
    struct Caso {
        std::vector<std::optional<QString>> Valores;
        const char* Texto;
        bool Queda;
    };
    const Caso casos[] = {
        {{QStringLiteral("Empresa Norte"), std::nullopt}, "NORTE", true},
        {{QStringLiteral("Empresa Norte"), QStringLiteral("EMP01")}, "emp0", true},
        {{QStringLiteral("Empresa Norte")}, "Sur", false},
        {{std::nullopt, QStringLiteral("")}, "", true},
        {{std::nullopt, std::nullopt}, "", false},
        {{QStringLiteral("10% dcto")}, "0%", true},
        {{QStringLiteral("100 dcto")}, "1%0", false},
        {{QStringLiteral("A_B")}, "_", true},
        {{QStringLiteral("AXB")}, "A_B", false},
        {{QStringLiteral("Ñuñoa")}, "ÑU", true},
    };
    for (const Caso& c : casos)
        EXPECT_EQ(CoincideFiltro(c.Valores, QString::fromUtf8(c.Texto), true), c.Queda) << c.Texto;
    EXPECT_TRUE(CoincideFiltro({std::nullopt}, QStringLiteral("x"), false));  // no filter fields: all stay
}
