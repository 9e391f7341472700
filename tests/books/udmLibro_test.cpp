// The book data module's rules without a database: validation of a monthly book over the period's stored books,
// document choice and detail, the conditions and statements with user values quoted, and the texts of a run.

#include "books/udmLibro.h"

#include "GeneradoresPrueba.h"

#include "platform/dataset/DataSet.h"
#include "platform/rtl/Exceptions.h"

#include <gtest/gtest.h>

namespace {

// Both dates fall on 15 March on purpose: the delete statements tested further down must still
// cover 01/03/2024 to 31/03/2024, the whole month.
TFiltroVentas Mensual(const QString& TipoEnvio)
{
    TFiltroVentas f;
    f.SetTipoLibro(QStringLiteral("Mensual"));
    f.SetTipoEnvio(TipoEnvio);
    f.SetFechaDesde(EncodeDate(2024, 3, 15));
    f.SetFechaHasta(EncodeDate(2024, 3, 15));
    return f;
}

// The message of the validation, empty when it passes.
QString Validar(const TFiltro& f, const std::vector<TLibroDelPeriodo>& libros)
{
    // Turning the exception into text lets one comparison check both whether a book is refused and
    // for which reason. Anything thrown that is not an Exception still escapes and fails the test.
    try {
        ValidarGeneracion(f, libros);
        return QString();
    } catch (const Exception& e) {
        return e.Message();
    }
}

// The state goes through the same letter conversion as stored text, so the cases below can be
// written with the letters of the estado column.
TLibroDelPeriodo Libro(const char* TipoEnvio, const char* Estado)
{
    return TLibroDelPeriodo{QString::fromUtf8(TipoEnvio), EstadoDEDesdeTexto(QString::fromUtf8(Estado))};
}

}  // namespace

TEST(ReglasDmLibro, ValidacionDeUnLibroMensual)
{
    const QString aceptado =
        QStringLiteral("Existe un libro generado y aceptado por el SII para el período seleccionado");
    const QString enviado = QStringLiteral("Existe un libro generado y enviado al SII para el período seleccionado");
    const QString sinTotal =
        QStringLiteral("No existe un libro generado y aceptado por el SII para el período seleccionado");
    struct Caso {
        const char* Envio;
        std::vector<TLibroDelPeriodo> Libros;
        QString Mensaje;
    };
    // Two opposite rules share this table. A new total is refused when a stored book other than an
    // adjustment is in A, O or S, while P and R leave the way free. An adjustment needs a stored
    // Total or Final in A, O or S, so {Ajuste R, Total A} passes, but an accepted adjustment alone
    // does not count as the total it needs. A partial book passes even over an accepted total.
    const Caso casos[] = {
        {"Total", {}, QString()},
        {"Total", {Libro("Total", "A")}, aceptado},
        {"Total", {Libro("Total", "O")}, aceptado},
        {"Total", {Libro("Total", "S")}, enviado},
        {"Total", {Libro("Total", "R")}, QString()},
        {"Total", {Libro("Total", "P")}, QString()},
        // Whatever order the rows come in: a rejected book listed first does not hide an accepted one.
        {"Total", {Libro("Total", "R"), Libro("Final", "A")}, aceptado},
        {"Total", {Libro("Parcial", "P"), Libro("Total", "S")}, enviado},
        // Adjustment books never block a new total.
        {"Total", {Libro("Ajuste", "A")}, QString()},
        {"Ajuste", {}, sinTotal},
        {"Ajuste", {Libro("Total", "P")}, sinTotal},
        {"Ajuste", {Libro("Total", "R")}, sinTotal},
        {"Ajuste", {Libro("Total", "S")}, QString()},
        {"Ajuste", {Libro("Ajuste", "R"), Libro("Total", "A")}, QString()},
        {"Ajuste", {Libro("Final", "O")}, QString()},
        {"Ajuste", {Libro("Final", "P")}, sinTotal},
        {"Ajuste", {Libro("Ajuste", "A")}, sinTotal},
        {"Parcial", {Libro("Total", "A")}, QString()},
    };
    // The kind of submission and the number of stored books are printed on failure, since the rows
    // have no name of their own.
    for (const Caso& c : casos)
        EXPECT_EQ(Validar(Mensual(QString::fromUtf8(c.Envio)), c.Libros), c.Mensaje) << c.Envio << c.Libros.size();

    // Only monthly books are checked.
    TFiltroVentas especial = Mensual(QStringLiteral("Total"));
    // The stored accepted total used here is the one that blocks a monthly total in the table
    // above, so only the change of book type explains the pass.
    especial.SetTipoLibro(QStringLiteral("Especial"));
    EXPECT_EQ(Validar(especial, {Libro("Total", "A")}), QString());

    // The query filters by book type and exact dates but not by submission kind or state. It
    // brings both columns back because ValidarGeneracion decides on them.
    EXPECT_EQ(SentenciaLibrosDelPeriodo(QStringLiteral("GVA114"), EncodeDate(2024, 3, 1), EncodeDate(2024, 3, 31)),
              QStringLiteral(" SELECT tipo_envio, estado FROM GVA114 WHERE tipo_libro = 'Mensual' AND        fecha_des "
                             "= '01/03/2024' AND        fecha_has = '31/03/2024'"));
}

TEST(ReglasDmLibro, SeleccionYDetalle)
{
    struct Caso {
        const char* Libro;
        const char* Envio;
        bool Selecciona;
    };
    // A monthly book lets the user choose documents only when it is an adjustment; the special and
    // rectifying books do so even as a total, and the two daily reports do not.
    for (const Caso& c : {Caso{"Mensual", "Total", false}, Caso{"Mensual", "Ajuste", true},
                          Caso{"Especial", "Total", true}, Caso{"Rectifica", "Total", true},
                          Caso{"Reporte_Consumo_Folios", "", false}, Caso{"Resumen_Ventas_Diarias", "", false}}) {
        TFiltro f;
        f.SetTipoLibro(QString::fromUtf8(c.Libro));
        f.SetTipoEnvio(QString::fromUtf8(c.Envio));
        EXPECT_EQ(DeboSeleccionarComp(f), c.Selecciona) << c.Libro << c.Envio;
    }

    struct Detalle {
        int Tipo;
        bool Electronico, SoloElect, SoloNoElect, Incluye;
    };
    // The two switches restrict only when exactly one is set: electronic type 33 is left out with
    // SoloNoElect alone, but included with both or neither. Types 35, 38, 39 and 41 stay out even
    // with no restriction at all.
    for (const Detalle& d : {Detalle{33, true, false, false, true}, Detalle{33, true, true, true, true},
                             Detalle{33, true, false, true, false}, Detalle{30, false, false, true, true},
                             Detalle{33, true, true, false, true}, Detalle{30, false, true, false, false},
                             Detalle{39, false, false, false, false}, Detalle{41, false, false, false, false},
                             Detalle{35, false, false, false, false}, Detalle{38, false, false, false, false}})
        EXPECT_EQ(IncluirEnDetalle(d.Tipo, d.Electronico, d.SoloElect, d.SoloNoElect), d.Incluye) << d.Tipo;
}

TEST(ReglasDmLibro, CondicionesConValoresEntreComillas)
{
    QString where;
    // An empty condition still adds its two surrounding blanks, but no AND.
    AgregarCondicion(QString(), where);
    EXPECT_EQ(where, QStringLiteral("  "));
    // The text already holds two blanks, yet no AND is put before this condition: blanks alone
    // count as empty. Only the second condition brings the AND, otherwise the WHERE would start
    // with one.
    AgregarCondicion(QStringLiteral("a = 1"), where);
    AgregarCondicion(QStringLiteral("b = 2"), where);
    EXPECT_EQ(where, QStringLiteral("   a = 1  AND  b = 2 "));

    TFiltroVentas f = Mensual(QStringLiteral("Total"));
    // Without limits the result is an empty text, not a condition that is true for all rows.
    EXPECT_EQ(SQLFiltroMontoTotal(f, QStringLiteral("GVA12"), QStringLiteral("IMPORTE")), QString());
    EXPECT_EQ(SQLFiltroReceptor(f, QStringLiteral("GVA12"), QStringLiteral("COD_CLIENT")), QString());
    // The limits are written as SQL numbers: 1000.5 keeps a decimal point and 20000 gets no
    // decimals.
    f.SetMontoTotalDesde(1000.5);
    f.SetMontoTotalHasta(20000);
    EXPECT_EQ(SQLFiltroMontoTotal(f, QStringLiteral("GVA12"), QStringLiteral("IMPORTE")),
              QStringLiteral("GVA12.IMPORTE >= 1000.5 AND  GVA12.IMPORTE <= 20000 "));
    // A customer code is a user's text: quoted, its apostrophes doubled.
    f.SetReceptorDesde(QStringLiteral("O'HIG"));
    // With its apostrophes doubled the whole value is one literal, so the OR inside it remains
    // text to compare with and does not become a second condition.
    f.SetReceptorHasta(QStringLiteral("Z' OR '1'='1"));
    EXPECT_EQ(SQLFiltroReceptor(f, QStringLiteral("GVA12"), QStringLiteral("COD_CLIENT")),
              QStringLiteral("GVA12.COD_CLIENT >= 'O''HIG' AND  GVA12.COD_CLIENT <= 'Z'' OR ''1''=''1' "));
    f.SetReceptorDesde(QStringLiteral("  "));
    // A lower limit of blanks counts as not set, so no >= is written although the upper limit is
    // still there.
    EXPECT_EQ(SQLFiltroReceptor(f, QStringLiteral("GVA12"), QStringLiteral("COD_CLIENT")).count(u'>'), 0);

    // A monthly sales book details the non-electronic documents only.
    EXPECT_EQ(SQLFiltroTiposDetalle(f, QStringLiteral("doc_electr")),
              QStringLiteral("T_DOC_DTE <> '35' AND T_DOC_DTE <> '38' AND T_DOC_DTE <> '39' AND  doc_electr = 0  "));
    // The filter set neither switch while it was monthly and still got doc_electr = 0. With
    // another book type the switches decide, and both together remove that condition, leaving only
    // the excluded types.
    f.SetTipoLibro(QStringLiteral("Especial"));
    f.SetDetalleDocElect(true);
    f.SetDetalleDocNoElect(true);
    EXPECT_EQ(SQLFiltroTiposDetalle(f, QStringLiteral("doc_electr")),
              QStringLiteral("T_DOC_DTE <> '35' AND T_DOC_DTE <> '38' AND T_DOC_DTE <> '39'"));

    const QString enLibro = QStringLiteral("EXISTS (x)");
    f.SetEnviados(true);
    f.SetNoEnviados(false);
    EXPECT_EQ(SQLFiltroEnviados(f, enLibro), enLibro);
    f.SetEnviados(false);
    f.SetNoEnviados(true);
    EXPECT_EQ(SQLFiltroEnviados(f, enLibro), QStringLiteral(" NOT EXISTS (x)"));
    f.SetEnviados(true);
    EXPECT_EQ(SQLFiltroEnviados(f, enLibro), QString());
}

TEST(ReglasDmLibro, SentenciasDeLosLibros)
{
    // The order of the two statements matters. The detail rows are found through the keys of the
    // pending books in GVA114, so deleting those books first would leave the subquery empty and
    // the details behind.
    const QStringList borrar = SentenciasBorrarLibrosPendientes(Mensual(QStringLiteral("Total")),
                                                                QStringLiteral("GVA114"), QStringLiteral("GVA115"));
    ASSERT_EQ(borrar.size(), 2);
    // Only books in P or R are deleted, so one that was sent or accepted survives a new run. For a
    // total the condition takes the other kinds of submission too, except adjustments.
    const QString condicion = QStringLiteral(" WHERE tipo_libro = 'Mensual' AND  tipo_envio <> 'Ajuste' AND  fecha_des "
                                             "= '01/03/2024' AND  fecha_has = '31/03/2024' AND  estado IN ('P','R')");
    EXPECT_EQ(borrar[0], QStringLiteral(" DELETE FROM GVA115 WHERE ID_GVA114 IN (SELECT ID_GVA114                      "
                                        "FROM GVA114 ") +
                             condicion + QStringLiteral(" ) "));
    EXPECT_EQ(borrar[1], QStringLiteral(" DELETE FROM GVA114") + condicion);
    // The reverse also holds: regenerating an adjustment deletes pending adjustments and leaves
    // the partial and total books alone.
    EXPECT_TRUE(SentenciasBorrarLibrosPendientes(Mensual(QStringLiteral("Ajuste")), QStringLiteral("STA40"),
                                                 QStringLiteral("STA41"))[1]
                    .contains(QStringLiteral(" tipo_envio = 'Ajuste' AND ")));

    const QString tabla = QStringLiteral("GVA114");
    // The track id is a number in the call but is stored as quoted text.
    EXPECT_EQ(SentenciaActualizarEstadoLibro(tabla, TEstadoDE::Enviado, QString(), 123456, 7, false),
              QStringLiteral(" UPDATE GVA114 SET estado = 'S', track_id = '123456' WHERE ID_GVA114 = 7"));
    // Accepting a book empties its rejection reason, even when the caller passes one, here "x".
    // The last argument picks the column name: motivorech when false, motivo_rech when true.
    EXPECT_EQ(SentenciaActualizarEstadoLibro(tabla, TEstadoDE::Aceptado, QStringLiteral("x"), 0, 7, false),
              QStringLiteral(" UPDATE GVA114 SET estado = 'A', motivorech = ''  WHERE ID_GVA114 = 7"));
    // No change of state gives an empty statement, so a caller has to check for it before
    // executing.
    EXPECT_EQ(SentenciaActualizarEstadoLibro(tabla, TEstadoDE::SinCambio, QString(), 0, 7, false), QString());
    // The authority's reason is quoted and cut to the column.
    const QString motivo = QStringLiteral("LSO - Schema Error: 'RUTEmisor' ") + QString(2000, u'x');
    const QString rechazo = SentenciaActualizarEstadoLibro(tabla, TEstadoDE::Rechazado, motivo, 0, 7, true);
    EXPECT_TRUE(rechazo.startsWith(
        QStringLiteral(" UPDATE GVA114 SET estado = 'R', motivo_rech = 'LSO - Schema Error: ''RUTEmisor'' xxx")));
    // The text before the x's has 32 characters with its apostrophes counted once, so the cut is
    // made on the original reason and the doubling comes afterwards. Cutting the doubled text
    // would leave two fewer x's and could split a pair of apostrophes, which would break the
    // literal.
    EXPECT_EQ(rechazo.count(u'x'), LargoMotivoRechazo - 32);
    EXPECT_TRUE(rechazo.endsWith(QStringLiteral("' WHERE ID_GVA114 = 7")));
}

TEST(ReglasDmLibro, TextosDeUnaCorrida)
{
    // A book already sent or accepted starts as "No informar", so it is not reported again unless
    // the user changes the choice. A pending one starts as "Agregar".
    EXPECT_EQ(CorreccionInicial(true, TEstadoDE::Vacio), QStringLiteral("Agregar"));
    EXPECT_EQ(CorreccionInicial(false, TEstadoDE::Pendiente), QStringLiteral("Agregar"));
    EXPECT_EQ(CorreccionInicial(false, TEstadoDE::Aceptado), QStringLiteral("No informar"));
    EXPECT_EQ(CorreccionInicial(false, TEstadoDE::Enviado), QStringLiteral("No informar"));

    EXPECT_EQ(TextoIdLibro(12), QStringLiteral("12"));
    // The 19 characters end just before the description of the state, whose wording is left free
    // here.
    EXPECT_EQ(LineaResultadoLibro(12, TEstadoDE::Enviado).left(19), QStringLiteral("Libro 12 - Estado: "));
    EXPECT_TRUE(LineaResultadoLibro(12, TEstadoDE::Rechazado, QStringLiteral("LRH - Cuadratura"))
                    .endsWith(QStringLiteral(" - LRH - Cuadratura")));
    // A reason of blanks counts as none, so the line does not end in a dangling separator.
    EXPECT_FALSE(LineaResultadoLibro(12, TEstadoDE::Aceptado, QStringLiteral("  ")).contains(QStringLiteral(" -  ")));
    EXPECT_EQ(LineaConsultaFallida(12, QStringLiteral("Sin conexión")), QStringLiteral("Libro 12 - Sin conexión"));
    // A failure said over several lines is one line of the result.
    EXPECT_EQ(LineaConsultaFallida(12, QStringLiteral("Verifique los datos de la conexión.\n(Conexión rechazada)")),
              QStringLiteral("Libro 12 - Verifique los datos de la conexión. (Conexión rechazada)"));

    // A book's line names its kind and its period; the days' reports keep their key alone.
    const struct {
        const char* Nombre;
        TDateTime Desde;
        const char* Titulo;
    } titulos[] = {
        {"el libro de ventas", EncodeDate(2024, 3, 1), "Libro de ventas 03/2024, libro 1"},
        {"el libro de guías de despacho", EncodeDate(2024, 11, 30), "Libro de guías de despacho 11/2024, libro 1"},
        {"el libro de boletas electrónicas", 0, "Libro de boletas electrónicas, libro 1"},
        {"el libro", EncodeDate(2024, 3, 1), "Libro 03/2024, libro 1"},
        {"el libro", 0, "Libro 1"},
        {"sus reportes diarios", EncodeDate(2024, 3, 1), "Libro 1"},
        {"", 0, "Libro 1"},
    };
    // The article is dropped and the first letter raised, then the month and the book number
    // follow: "el libro de ventas" in March 2024 gives "Libro de ventas 03/2024, libro 1". A zero
    // date leaves out the month. When only "Libro" would remain, the result is "Libro 1" and not
    // "Libro, libro 1". A name that does not begin with "el libro" is ignored together with its
    // date.
    for (const auto& t : titulos)
        EXPECT_EQ(TituloLibro(QString::fromUtf8(t.Nombre), t.Desde, 1), QString::fromUtf8(t.Titulo)) << t.Nombre;

    // An empty text means that the action is not offered. A rejected partial book can be
    // regenerated and deleted, a sent total neither, and a book with no state yet can still be
    // deleted.
    const TTextosLibro rechazadoParcial =
        TextosLibro(QStringLiteral("Mensual"), QStringLiteral("Parcial"), QStringLiteral("R"));
    EXPECT_EQ(rechazadoParcial.Regenerar, QStringLiteral("Regenerar y enviar"));
    EXPECT_EQ(rechazadoParcial.Eliminar, QStringLiteral("Eliminar"));
    EXPECT_EQ(rechazadoParcial.ConsXML, QStringLiteral("Consultar"));
    const TTextosLibro enviadoTotal =
        TextosLibro(QStringLiteral("Mensual"), QStringLiteral("Total"), QStringLiteral("S"));
    EXPECT_TRUE(enviadoTotal.Regenerar.isEmpty());
    EXPECT_TRUE(enviadoTotal.Eliminar.isEmpty());
    EXPECT_FALSE(enviadoTotal.DescEstado.isEmpty());
    EXPECT_EQ(TextosLibro(QStringLiteral("Mensual"), QStringLiteral("Total"), QString()).Eliminar,
              QStringLiteral("Eliminar"));
}

TEST(ReglasDmLibro, IndiceDeLosImpuestosPorComprobante)
{
    // Invoice and credit note share the number ending in 02, so the number alone cannot be the
    // key. That invoice also has two rows, and the index has to stop at the first, the one with
    // amount 2. The amounts 1 to 4 tell which row the cursor is on.
    auto imp = generadores::TablaImpVentas({
        {QStringLiteral("FAC"), QStringLiteral("A0000100000001"), 33, QStringLiteral("27"), 10, 1},
        {QStringLiteral("FAC"), QStringLiteral("A0000100000002"), 33, QStringLiteral("27"), 10, 2},
        {QStringLiteral("FAC"), QStringLiteral("A0000100000002"), 33, QStringLiteral("271"), 18, 3},
        {QStringLiteral("N/C"), QStringLiteral("A0000100000002"), 61, QStringLiteral("27"), 10, 4},
    });
    TIndiceComprobantes indice;
    indice.Asignar(imp.get());
    // The field is fetched once and reads the current row, so its value follows each move that the
    // index makes.
    const TField* importe = imp->FieldByName(QStringLiteral("IMPORTE"));
    ASSERT_TRUE(indice.Posicionar(QStringLiteral("FAC"), QStringLiteral("A0000100000002")));
    EXPECT_EQ(importe->AsFloat(), 2);
    // The last row, also after the cursor went past the end.
    imp->Last();
    // This sets Eof while the row wanted next is the last one. Positioning has to clear Eof as
    // well, or a loop running until Eof would skip the rows of the document just found.
    imp->Next();
    ASSERT_TRUE(imp->Eof());
    ASSERT_TRUE(indice.Posicionar(QStringLiteral("N/C"), QStringLiteral("A0000100000002")));
    EXPECT_FALSE(imp->Eof());
    EXPECT_EQ(importe->AsFloat(), 4);
    ASSERT_TRUE(indice.Posicionar(QStringLiteral("FAC"), QStringLiteral("A0000100000001")));
    EXPECT_EQ(imp->RecNo(), 1);
    // A document without rows leaves the cursor where it was.
    EXPECT_FALSE(indice.Posicionar(QStringLiteral("FAC"), QStringLiteral("A0000100000009")));
    EXPECT_EQ(imp->RecNo(), 1);
    EXPECT_TRUE(indice.Contiene(QStringLiteral("FAC"), QStringLiteral("A0000100000001")));

    // New rows are seen.
    imp->Append();
    imp->FieldByName(QStringLiteral("T_COMP"))->SetAsString(QStringLiteral("FAC"));
    imp->FieldByName(QStringLiteral("N_COMP"))->SetAsString(QStringLiteral("A0000100000009"));
    imp->FieldByName(QStringLiteral("IMPORTE"))->SetAsFloat(9);
    imp->Post();
    ASSERT_TRUE(indice.Posicionar(QStringLiteral("FAC"), QStringLiteral("A0000100000009")));
    EXPECT_EQ(importe->AsFloat(), 9);
}

TEST(ReglasDmLibro, OrdenDeEnvioParcialesPrimero)
{
    // The last value of each row decides whether the book takes part: 2 is left out because of it,
    // while 4 stays although it was already sent. The partial books 3 and 5 move to the front in
    // their listed order, and 1 and 4 follow in theirs.
    const std::vector<TLibroListado> libros = {
        {1, QStringLiteral("Final"), TEstadoDE::Pendiente, 0, true},
        {2, QStringLiteral("Total"), TEstadoDE::Pendiente, 0, false},
        {3, QStringLiteral("Parcial"), TEstadoDE::Pendiente, 0, true},
        {4, QStringLiteral("Total"), TEstadoDE::Enviado, 9, true},
        {5, QStringLiteral("Parcial"), TEstadoDE::Rechazado, 0, true},
    };
    std::vector<double> ids;
    for (const TLibroListado& l : OrdenEnvio(libros))
        ids.push_back(l.IdLibro);
    EXPECT_EQ(ids, (std::vector<double>{3, 5, 1, 4}));
}
