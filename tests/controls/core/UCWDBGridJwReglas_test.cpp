// The data grid's rules.

#include "controls/core/UCWDBGridJwReglas.h"
#include "controls/core/UEZelvoControl.h"

#include <gtest/gtest.h>

TEST(ControlesGrilla, TeclasNumericas)
{
    // "##,##.00": five places before "." (grouping signs included) and two after.
    struct Caso {
        const char* Texto;
        int Inicio, Largo, Cursor;
        char16_t Tecla;
        const char* Formato;
        int Esperado;  // 1 accepted, 0 refused, 2 new text
        const char* Nuevo;
        int CursorNuevo;
    };
    // Digits are counted on each side of the separator without the sign, so "-1234" still has room
    // for a fifth digit while "12345" has none. A sign key rewrites the whole text instead of
    // being inserted at the caret, unless the selection covers everything and typing would replace
    // it.
    const Caso casos[] = {
        {"1234", 4, 0, 4, u'5', "##,##.00", 1, nullptr, 0},
        {"12345", 5, 0, 5, u'6', "##,##.00", 0, nullptr, 0},  // a sixth integer digit
        {"1.25", 4, 0, 4, u'9', "##,##.00", 0, nullptr, 0},   // a third decimal
        {"-12345", 6, 0, 6, u'.', "##,##.00", 1, nullptr, 0},
        {"-1234", 5, 0, 5, u'5', "##,##.00", 1, nullptr, 0},  // the sign does not count
        {"12", 2, 0, 2, u'.', "", 0, nullptr, 0},             // no format: no separator
        {"150", 3, 0, 3, u'-', "##,##.00", 2, "-150", 3},
        {"-150", 4, 0, 4, u'-', "##,##.00", 2, "150", 4},
        {"150", 0, 0, 0, u'+', "##,##.00", 2, "+150", 1},
        {"1-50", 4, 0, 4, u'-', "##,##.00", 2, "-50", 4},   // a sign anywhere: the first character goes
        {"150", 0, 3, 0, u'-', "##,##.00", 1, nullptr, 0},  // whole text selected: typed normally
    };
    for (const Caso& c : casos) {
        TEstadoCeldaNumerica e;
        e.Texto = QString::fromLatin1(c.Texto);
        e.SelStart = c.Inicio;
        e.SelLength = c.Largo;
        e.Cursor = c.Cursor;
        e.Formato = QString::fromLatin1(c.Formato);
        const TTeclaCelda r = ReglaNumericaGrilla(QChar(c.Tecla), e);
        // A replacement text takes precedence over Aceptada, so the value of Aceptada is not
        // checked in the cases that expect 2.
        EXPECT_EQ(r.NuevoTexto ? 2 : r.Aceptada ? 1 : 0, c.Esperado) << c.Texto << " " << char(c.Tecla);
        // The cursor is compared only along with a new text; the zeros in the other rows are
        // fillers.
        if (c.Nuevo) {
            EXPECT_EQ(r.NuevoTexto.value_or(QString()), QString::fromLatin1(c.Nuevo));
            EXPECT_EQ(r.Cursor, c.CursorNuevo) << c.Texto;
        }
    }
    // 0x16 is Ctrl+V. The clipboard is checked character by character against Validos, and the "a"
    // makes the rule throw instead of returning a refused key.
    TEstadoCeldaNumerica p;
    p.Validos = QStringLiteral("0123456789.-+");
    p.Portapapeles = QStringLiteral("1a");
    try {
        ReglaNumericaGrilla(QChar(0x16), p);
        // Reached only if nothing was thrown; without it a rule that silently took the paste would
        // pass the test.
        FAIL();
    } catch (const EZelvoControl& e) {
        EXPECT_EQ(e.ErrorCode, 165);
        EXPECT_EQ(e.Message(), QStringLiteral("El valor ingresado 1a no es de tipo numérico"));
        EXPECT_EQ(e.MessageParameters, QStringLiteral("1a"));
    }
}

TEST(ControlesGrilla, PreguntasHintsYOrden)
{
    // No selected rows and one selected row share the singular question; the plural needs more.
    EXPECT_EQ(PreguntaBorrarFilas(0), QStringLiteral("El registro será borrado, ¿confirma?"));
    EXPECT_EQ(PreguntaBorrarFilas(1), QStringLiteral("El registro será borrado, ¿confirma?"));
    EXPECT_EQ(PreguntaBorrarFilas(3), QStringLiteral("¿Los registros seleccionados serán borrados ¿Confirma?"));
    // CR LF, a lone CR and a lone LF each end one line. The pair must count once, or an empty hint
    // would shift the later columns, and the final LF adds no fourth entry.
    const QStringList lineas = LlenaColHint(QStringLiteral("Código\r\nNombre\rRUT\n"));
    EXPECT_EQ(lineas, (QStringList{QStringLiteral("Código"), QStringLiteral("Nombre"), QStringLiteral("RUT")}));
    EXPECT_EQ(HintDeColumna(lineas, 2), QStringLiteral("RUT"));
    // Three hints have indexes 0 to 2; a column beyond them gets an empty hint, not an error.
    EXPECT_EQ(HintDeColumna(lineas, 3), QString());
    // Three clicks: descending, ascending, descending; a table dataset always ascending.
    bool desc = false;
    QList<bool> secuencia;
    // Each result is fed back as the current order of the next call, as repeated clicks on one
    // heading would do.
    for (int i = 0; i < 3; ++i)
        secuencia << (desc = SiguienteOrdenDescendente(desc, false));
    EXPECT_EQ(secuencia, (QList<bool>{true, false, true}));
    EXPECT_FALSE(SiguienteOrdenDescendente(false, true));
    EXPECT_FALSE(SiguienteOrdenDescendente(true, true));
}

TEST(ControlesGrilla, ReescrituraDelOrden)
{
    struct Caso {
        const char* Sql;
        const char* Campo;
        bool Desc;
        const char* Esperado;
    };
    // The old clause is found whatever its case, spacing or line breaks, and goes as a whole:
    // "order  by A DESC, B" leaves a single key, A. The direction is written out even when
    // ascending.
    const Caso casos[] = {
        {"SELECT A, B FROM T", "B", false, "SELECT A, B FROM T Order By B ASC"},
        {"SELECT A, B FROM T ORDER BY A", "B", true, "SELECT A, B FROM T Order By B DESC"},
        {"SELECT A, B FROM T\r\norder  by A DESC, B\r\n", "A", false, "SELECT A, B FROM T Order By A ASC"},
        // An ORDER BY inside a subquery or a literal stays.
        {"SELECT A FROM (SELECT TOP 5 A FROM T ORDER BY A) X", "A", false,
         "SELECT A FROM (SELECT TOP 5 A FROM T ORDER BY A) X Order By A ASC"},
        {"SELECT 'ORDER BY' AS Nota, A FROM T", "A", true, "SELECT 'ORDER BY' AS Nota, A FROM T Order By A DESC"},
        // A trailing comment goes (it would swallow the new clause).
        {"SELECT A FROM T -- ORDER BY A", "A", false, "SELECT A FROM T Order By A ASC"},
    };
    for (const Caso& c : casos)
        EXPECT_EQ(OrdenarSql(QString::fromLatin1(c.Sql), QString::fromLatin1(c.Campo), c.Desc),
                  QString::fromLatin1(c.Esperado))
            << c.Sql;
}

TEST(ControlesGrilla, EditorDeCelda)
{
    struct Caso {
        TColumnaEditor C;
        TEditStyle Estilo;
    };
    // The defaults describe a column with a field and no list or button, which gets the plain
    // editor; each case below changes only what it needs.
    TColumnaEditor base;
    // The base is captured by value and copied again on each call, so a change made for one case
    // does not reach the others.
    auto con = [base](auto cambio) {
        TColumnaEditor c = base;
        cambio(c);
        return c;
    };
    // A pick list needs a field, a writable column and the automatic button; losing one of them
    // falls back to the plain editor. A lookup field needs both a modifiable key and a writable
    // grid before it offers its data list.
    const Caso casos[] = {
        {base, esSimple},
        {con([](TColumnaEditor& c) { c.BotonElipsis = true; }), esEllipsis},
        {con([](TColumnaEditor& c) { c.ItemsPickList = 3; }), esPickList},
        {con([](TColumnaEditor& c) {
             c.ItemsPickList = 3;
             c.ColumnaSoloLectura = true;
         }),
         esSimple},
        {con([](TColumnaEditor& c) {
             c.ItemsPickList = 3;
             c.BotonAutomatico = false;
         }),
         esSimple},
        {con([](TColumnaEditor& c) {
             c.CampoLookup = true;
             c.ClaveModificable = true;
         }),
         esDataList},
        {con([](TColumnaEditor& c) { c.CampoLookup = true; }), esSimple},
        {con([](TColumnaEditor& c) {
             c.CampoLookup = true;
             c.ClaveModificable = true;
             c.GrillaEscribible = false;
         }),
         esSimple},
        {con([](TColumnaEditor& c) { c.CampoReferencia = true; }), esEllipsis},
        {con([](TColumnaEditor& c) {
             c.HayCampo = false;
             c.ItemsPickList = 2;
         }),
         esSimple},
    };
    // The cases have no text of their own to print, so a failure reports the row's index.
    for (size_t i = 0; i < std::size(casos); ++i)
        EXPECT_EQ(EstiloEditor(casos[i].C), casos[i].Estilo) << i;

    struct Borde {
        TTeclaBorde Tecla;
        bool Ctrl;
        int Inicio, Largo, Texto;
        bool Sale;
    };
    // Texto is the length of the text. An arrow leaves at its own end or when everything is
    // selected; a selection from 2 to 5 touches the right end and still stays. Ctrl+Left leaves
    // from the middle, and so do the keypad signs.
    const Borde bordes[] = {
        {TTeclaBorde::Izquierda, false, 0, 0, 5, true},  {TTeclaBorde::Izquierda, false, 0, 5, 5, true},
        {TTeclaBorde::Izquierda, false, 2, 0, 5, false}, {TTeclaBorde::Izquierda, true, 2, 0, 5, true},
        {TTeclaBorde::Derecha, false, 5, 0, 5, true},    {TTeclaBorde::Derecha, false, 0, 5, 5, true},
        {TTeclaBorde::Derecha, false, 2, 0, 5, false},   {TTeclaBorde::Derecha, false, 2, 3, 5, false},
        {TTeclaBorde::MasTeclado, false, 2, 0, 5, true}, {TTeclaBorde::MenosTeclado, false, 2, 0, 5, true},
    };
    for (const Borde& b : bordes)
        EXPECT_EQ(SaleDelEditor(b.Tecla, b.Ctrl, b.Inicio, b.Largo, b.Texto), b.Sale) << b.Inicio << " " << b.Largo;

    // Two letters within two seconds search by both; after a longer pause by the second alone.
    TBusquedaPickList busqueda;
    // The time is passed in milliseconds, so the test needs no real waiting. From 1000 to 2500 is
    // 1500 ms and the letters join; from 2500 to 5000 is 2500 ms and the search restarts.
    EXPECT_EQ(busqueda.Tecla(u'a', 1000), QStringLiteral("a"));
    EXPECT_EQ(busqueda.Tecla(u'b', 2500), QStringLiteral("ab"));
    EXPECT_EQ(busqueda.Tecla(u'c', 5000), QStringLiteral("c"));
    // Escape (27) empties the search even though it comes only 100 ms after the last letter.
    EXPECT_EQ(busqueda.Tecla(QChar(27), 5100), QString());
    // Forty keys 1 ms apart never trigger the restart, so the length is held by the 32 character
    // limit alone.
    for (int i = 0; i < 40; ++i)
        busqueda.Tecla(u'x', 6000 + i);
    EXPECT_EQ(busqueda.Texto().size(), 32);
}
