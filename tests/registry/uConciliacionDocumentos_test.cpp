/*
 * Exercises the reconciliation of the tax authority's registry files with the books, from the
 * conversion of single texts up to whole runs of Conciliar. Registry rows come either from Tabla,
 * as a recordset in memory, or from a CSV file written to a temporary folder and read back by
 * TStringTokenizer or by Conciliar itself. The steps tested apart are the ones a run needs:
 * ValidarArchivo checks the columns, CargarComprobantes fills the comparer's lists, ArmarFiltros
 * gathers documents and RUTs, and CompletarCodigos uses those RUTs to give codes to the loaded
 * documents. The fixture tests work on the data module, the books' tables and the log that
 * RegistroTest provides, so a limit set on the module holds until it is set again.
 */
#include "registry/uConciliacionDocumentos.h"

#include "RegistroPrueba.h"
#include "registry/Qx.Share.StringTokenizer.h"

#include "data/UadoUtils.h"
#include "platform/rtl/Codecs.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/FormatSettings.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <tuple>
#include <vector>

using namespace registroprueba;

namespace {

// A disconnected recordset of text columns with the given rows.
std::unique_ptr<db::Recordset> Tabla(const QStringList& AColumnas, const std::vector<QStringList>& AFilas = {})
{
    // Every column is declared as text, so numbers and dates reach the code under test unconverted
    // and have to be parsed there, as with the values of a CSV file.
    auto rs = std::make_unique<db::Recordset>();
    for (const QString& c : AColumnas) {
        db::FieldDef d;
        d.Name = c;
        d.Type = db::DataType::VarChar;
        d.DefinedSize = 255;
        rs->AppendField(d);
    }
    rs->Open();
    for (const QStringList& f : AFilas) {
        rs->AddNew();
        // The loop follows the row's values, not the columns: a row shorter than AColumnas leaves
        // its last fields unset, and a longer one would ask for a field that was not appended.
        for (int i = 0; i < f.size(); ++i)
            rs->Fields(i).SetValue(Variant(f[i]));
        rs->Update();
    }
    return rs;
}

// A sales registry row with the columns the loading reads; every other column empty.
QStringList FilaVenta(const QString& ANro, const QString& ATipo, const QString& ARut, const QString& AFolio,
                      const QString& AFecha = QStringLiteral("18/03/2024"), const QString& ATotal = "11900")
{
    // Walking ColumnasVentas() puts each value at the index of its column, so the row still fits
    // if the order of the columns changes. An empty ANro turns the row into one that
    // CargarComprobantes does not take as a document.
    QStringList f;
    for (const QString& c : ColumnasVentas()) {
        if (c == "Nro")
            f << ANro;
        else if (c == "Tipo Doc")
            f << ATipo;
        else if (c == "Rut cliente")
            f << ARut;
        else if (c == "Folio")
            f << AFolio;
        else if (c == "Fecha Docto")
            f << AFecha;
        else if (c == "Monto total")
            f << ATotal;
        else if (c == "Tipo Venta")
            f << QStringLiteral("Del Giro");
        else
            f << QString();
    }
    return f;
}

}  // namespace

// Checks the free conversion functions with tables of input and expected value, without the data
// module. SCOPED_TRACE adds the input to a failure message, since every row of a table fails at
// the same line.
TEST(ConciliacionDocumentos, ConversionTables)
{
    // Sets the shared format settings to a known state before parsing, so that the expected dates
    // do not hang on what an earlier test left in them.
    ResetFormatSettings();
    struct Fecha {
        const char* texto;
        TDateTime esperado;
    };
    // The day comes before the month, and the time may lack its seconds or be missing altogether.
    // P.M. adds 12 to the hour except at 12 itself: 01:05 P.M. gives 13:05 and 03:56:27 P.M. gives
    // 15:56:27, while 12:10 P.M. stays 12:10. Blank text gives 0 instead of an error.
    const std::vector<Fecha> fechas = {
        {"15/03/2018", EncodeDate(2018, 3, 15)},
        {"15-03-2018 09:30", EncodeDateTime(2018, 3, 15, 9, 30, 0, 0)},
        {"15/03/2018 01:05 P.M.", EncodeDateTime(2018, 3, 15, 13, 5, 0, 0)},
        {"15/03/2018 12:10 P.M.", EncodeDateTime(2018, 3, 15, 12, 10, 0, 0)},
        {"15/03/2018 12:10 A.M.", EncodeDateTime(2018, 3, 15, 12, 10, 0, 0)},  // A.M. is not handled
        {"15/03/2018 10:30:45", EncodeDateTime(2018, 3, 15, 10, 30, 45, 0)},
        {"15/03/2018 03:56:27 P.M.", EncodeDateTime(2018, 3, 15, 15, 56, 27, 0)},
        {"  ", 0},
    };
    for (const Fecha& f : fechas) {
        SCOPED_TRACE(f.texto);
        // The time of day is a fraction of a day, which binary floating point mostly cannot hold
        // exactly; EXPECT_DOUBLE_EQ allows the few last-place units by which two ways of computing
        // it may differ.
        EXPECT_DOUBLE_EQ(TextoAFecha(QString::fromUtf8(f.texto)), f.esperado);
    }
    // A day the month lacks, a date without year, a word, and rubbish in the time or in the
    // seconds must raise an Exception. None of them may come back as 0, which is the result kept
    // for blank text.
    for (const char* malo : {"31/02/2018", "15/03", "ayer", "15/03/2018 xx", "15/03/2018 10:30:xx"}) {
        SCOPED_TRACE(malo);
        EXPECT_THROW(TextoAFecha(QString::fromUtf8(malo)), Exception);
    }

    // Upper and lower case give the same type, and "IVA USO COMUN" is found without its accent
    // too. A text that is not in the table falls back to 1, even the digit "7": this function
    // reads descriptions, so numeric types from the books must not be passed through it.
    const std::vector<std::pair<const char*, int>> tipos = {
        {"Del Giro", 1},
        {"DEL GIRO", 1},
        {"del giro", 1},
        {"Supermercados y similares", 2},
        {"Adquisición", 9},
        {"Activo Fijo", 4},
        {"iva uso común", 5},
        {"Sin derecho a Crédito", 6},
        {"No Corresponde", 7},
        // The texts of the authority's current files.
        {"No Corresp. Incluir", 7},
        {"IVA no Recuperable", 6},
        {"Bienes Raíces", 9},
        {"Supermercados", 2},
        {"IVA Uso Común", 5},
        {"IVA USO COMUN", 5},
        {"7", 1},
        {"", 1},
        {"Otro", 1},
    };
    for (const auto& [texto, tipo] : tipos) {
        SCOPED_TRACE(texto);
        EXPECT_EQ(TipoTransaccionDesdeTexto(QString::fromUtf8(texto)), tipo);
    }

    struct Compra {
        const char* estado;
        const char* registrado;
        int tipo;
        TEnumEstados esperado;
    };
    // Type 7 wins over the state: "OK" with type 7 gives eNoIncluir, while "OK" with type 1 gives
    // eRegistro. A mark in the second value turns that same "OK" into eSinAsignar. The state is
    // compared with its case, so "ok" is not recognised, unlike the sales letters tested further
    // down.
    const std::vector<Compra> compras = {
        {"OK", "", 7, eNoIncluir}, {"OK", "X", 1, eSinAsignar}, {"OK", "", 1, eRegistro}, {"PE", "", 1, ePendiente},
        {"RE", "", 1, eReclamado}, {"ok", "", 1, eSinAsignar},  {"", "", 1, eSinAsignar},
    };
    for (const Compra& c : compras) {
        SCOPED_TRACE(c.estado);
        EXPECT_EQ(EstadoCompra(QString::fromUtf8(c.estado), QString::fromUtf8(c.registrado), c.tipo), c.esperado);
    }
    // The column is created as "Monto" and asked for as "MONTO", so this also shows that the field
    // is found whatever its case. An empty field counts as 0, and the sign and decimals are kept.
    auto montos = Tabla({"Monto"}, {{""}, {"12.5"}, {"-11900"}});
    std::vector<long double> importes;
    for (montos->MoveFirst(); !montos->Eof(); montos->MoveNext())
        importes.push_back(TConciliacionDocumentos::ImporteDeCampo(montos.get(), QStringLiteral("MONTO")));
    EXPECT_EQ(importes, (std::vector<long double>{0, 12.5L, -11900}));

    // Here a letter counts in either case: "o" gives eResumenVenta just as "A" does, and "r" gives
    // eRechazado. An unknown letter or an empty state gives eSinAsignar rather than an error.
    const std::vector<std::pair<const char*, TEnumEstados>> ventas = {
        {"A", eResumenVenta}, {"o", eResumenVenta}, {"P", ePendiente},
        {"r", eRechazado},    {"S", eSinAsignar},   {"", eSinAsignar},
    };
    for (const auto& [estado, esperado] : ventas) {
        SCOPED_TRACE(estado);
        EXPECT_EQ(EstadoVenta(QString::fromUtf8(estado)), esperado);
    }
}

// ValidarArchivo returns true for a valid set of columns and raises an Exception for an invalid
// one, so the rejected cases are checked through the message and not through the returned value.
TEST_F(RegistroTest, ValidarArchivoAppliesTheColumnsOfEachKind)
{
    TConciliacionDocumentos c(Modulo());
    const QStringList compras = ColumnasCompras();
    const QStringList tabacos = {"Tabacos Puros", "Tabacos Cigarrillos", "Tabacos Elaborados"};
    QStringList ventasMayusculas;
    // Upper-case copies of the sales columns, to show that the headings are matched without regard
    // to case.
    for (const QString& n : ColumnasVentas())
        ventasMayusculas << n.toUpper();
    // The reason names the columns missing or of another kind.
    struct Caso {
        const char* que;
        TEnumEstados tipo;
        QStringList columnas;
        const char* motivo;  // nullptr: valid
    };
    // The kinds of purchase file differ in a few columns. The registry needs "Fecha Acuse" and the
    // three Tabacos columns, "no incluir" needs "Fecha Acuse" but refuses Tabacos, and pending and
    // claimed files refuse what belongs to another kind. The message changes to the plural from
    // two columns on. The last case keeps the first 13 sales columns, and its reason stops at the
    // first quote because only the start of the message is compared.
    const std::vector<Caso> casos = {
        {"registro complete", eRegistro, compras + QStringList{"Fecha Acuse"} + tabacos, nullptr},
        {"registro without Tabacos Elaborados", eRegistro, compras + QStringList{"Fecha Acuse"} + tabacos.mid(0, 2),
         ": le falta la columna \"Tabacos Elaborados\"."},
        {"pendientes", ePendiente, compras, nullptr},
        {"pendientes with Fecha Acuse", ePendiente, compras + QStringList{"Fecha Acuse"},
         ": tiene la columna \"Fecha Acuse\", propia de otro tipo de archivo."},
        {"reclamados with a Tabacos column", eReclamado, compras + tabacos.mid(0, 1),
         ": tiene la columna \"Tabacos Puros\", propia de otro tipo de archivo."},
        {"no incluir", eNoIncluir, compras + QStringList{"Fecha Acuse"}, nullptr},
        {"no incluir without Fecha Acuse", eNoIncluir, compras, ": le falta la columna \"Fecha Acuse\"."},
        {"no incluir with two Tabacos columns", eNoIncluir, compras + QStringList{"Fecha Acuse"} + tabacos.mid(0, 2),
         ": tiene las columnas \"Tabacos Puros\", \"Tabacos Cigarrillos\", propias de otro tipo de archivo."},
        {"sales in upper case", eResumenVenta, ventasMayusculas, nullptr},
        {"sales without its last columns", eResumenVenta, QStringList(ColumnasVentas()).mid(0, 13),
         ": le faltan las columnas \""},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.que);
        auto rs = Tabla(caso.columnas);
        if (!caso.motivo) {
            EXPECT_TRUE(c.ValidarArchivo(caso.tipo, rs.get(), QStringLiteral("x.csv")));
        } else {
            try {
                c.ValidarArchivo(caso.tipo, rs.get(), QStringLiteral("C:/datos/x.csv"));
                ADD_FAILURE() << "accepted";
            } catch (const Exception& e) {
                EXPECT_TRUE(e.Message().startsWith(QStringLiteral("El archivo C:/datos/x.csv es inválido") +
                                                   QString::fromUtf8(caso.motivo)))
                    << e.Message().toStdString();
            }
        }
    }
    // A purchase file given as the sales summary names the sales columns it lacks.
    try {
        // The temporary recordset lives until the end of this full expression, so the raw pointer
        // stays valid during the call and while the exception is being thrown.
        c.ValidarArchivo(eResumenVenta, Tabla(compras).get(), QStringLiteral("x.csv"));
        ADD_FAILURE() << "accepted";
    } catch (const Exception& e) {
        for (const QString& columna : ColumnasVentas()) {
            // Sales columns that purchases also have, though written in another case, are not
            // missing and are skipped. "Monto total" and "Monto Total" are one column in this
            // sense, so an exact comparison would expect a name the message rightly leaves out.
            if (!compras.contains(columna, Qt::CaseInsensitive)) {
                EXPECT_TRUE(e.Message().contains(u'"' + columna + u'"')) << columna.toStdString();
            }
        }
    }
}

// Compares the SQL text character by character, including the carriage returns around OR and the
// nesting of the parentheses. Any change to the layout of the conditions has to be made here as
// well.
TEST_F(RegistroTest, ArmarFiltrosWritesOneConditionPerRowAndEachRutOnce)
{
    TConciliacionDocumentos c(Modulo());
    auto rs = Tabla(ColumnasVentas(), {FilaVenta("1", "33", "11111111-1", "123"), FilaVenta("", "33", "O'Hara-K", "5"),
                                       FilaVenta("2", "61", "11111111-1", "123456789012")});
    // A sales condition pairs the document type with the folio, padded to 8 digits and compared
    // with positions 7 to 14 of N_COMP: 123 becomes 00000123. The second row has no "Nro" and
    // still gives its condition, whereas CargarComprobantes would not make a document of it.
    c.ArmarFiltros(rs.get());
    // A folio of more than 10 digits names no document: neither its condition nor its RUT goes in.
    EXPECT_EQ(c.FiltroComprobantes(),
              QStringLiteral("(( (GVA12.T_DOC_DTE = '33') AND (SUBSTRING(GVA12.N_COMP, 7, 8) = '00000123') )\r OR \r"
                             "( (GVA12.T_DOC_DTE = '33') AND (SUBSTRING(GVA12.N_COMP, 7, 8) = '00000005') ))"));
    // The filter is SQL text, so the apostrophe of O'Hara-K is doubled in it. ListaRuts holds the
    // same RUTs as plain values, without quotes or doubling; putting the doubled form there would
    // look for another RUT.
    EXPECT_EQ(c.FiltroRuts(), QStringLiteral("'11111111-1', 'O''Hara-K'"));
    EXPECT_EQ(c.ListaRuts(), (QStringList{"11111111-1", "O'Hara-K"}));
    EXPECT_EQ(c.DocumentosRegistro().size(), 2);

    // Purchases: folio width 10, the supplier's RUT rule; a second file adds to the same filters.
    TConciliacionDocumentos p(Modulo());
    // The side has to be chosen before ArmarFiltros, since it decides the tables, the width of the
    // folio and whether the RUT is part of the condition.
    p.SetEsCompras(true);
    QStringList columnas = ColumnasCompras();
    // One empty row, filled below by appending a value for each column in order. Columns the
    // filters do not use get "1".
    std::vector<QStringList> filas(1, QStringList());
    for (const QString& n : columnas)
        filas[0] << (n == "Tipo Doc" ? "33" : n == "Folio" ? "123" : n == "RUT Proveedor" ? "33333333-3" : "1");
    auto compra = Tabla(columnas, filas);
    p.ArmarFiltros(compra.get());
    // Passing the same recordset again stands for a second file. The condition is added a second
    // time, but the RUT is not, as the two expectations below show.
    p.ArmarFiltros(compra.get());
    // Purchase folios take 10 digits from position 5 of N_COMP, so 123 becomes 0000000123. The
    // supplier's RUT is compared too, because two suppliers may use the same type and folio. Code
    // 000000, the occasional supplier, has its RUT in the document's own CPA20 row; the others
    // have it in CPA01.
    const QString uno = QStringLiteral("( (CPA04.T_DOC_DTE = '33') AND (SUBSTRING(CPA04.N_COMP, 5, 10) = '0000000123') "
                                       "AND (CASE CPA04.COD_PROVEE WHEN "
                                       "'000000' THEN CPA20.N_CUIT ELSE CPA01.N_CUIT END = '33333333-3') )");
    // The filter built so far keeps its own parentheses and becomes the first term of a new pair:
    // (A) turns into ((A) OR A). A third file would add one more level.
    EXPECT_EQ(p.FiltroComprobantes(), u'(' + (u'(' + uno + u')') + QStringLiteral("\r OR \r") + uno + u')');
    EXPECT_EQ(p.FiltroRuts(), QStringLiteral("'33333333-3'"));
}

// Follows one loading with a bad folio, a row without "Nro", a bad date and a good row, then a
// loading from the books' side. A row that cannot be read is counted and logged, but it keeps its
// place in the list and does not stop the rows after it.
TEST_F(RegistroTest, CargarComprobantesLogsUnreadableRowsAndKeepsThem)
{
    TConciliacionDocumentos c(Modulo());
    auto rs = Tabla(ColumnasVentas(), {FilaVenta("1", "33", "11111111-1", "12A"), FilaVenta("", "33", "x", "7"),
                                       FilaVenta("2", "34", "22222222-2", "8", "31/02/2024", "500"),
                                       FilaVenta("3", "33", "22222222-2", "9", "05/03/2024", "1500.25")});
    // The last argument chooses the list to fill: true loads the registry's side, read through
    // ListaComprobantesSII, and false, used further down, the books' side, read through
    // ListaComprobantesKolvy.
    c.CargarComprobantes(rs.get(), eResumenVenta, true);
    TComprobanteChileList& sii = c.Comparador().ListaComprobantesSII();
    ASSERT_EQ(sii.Count(), 3);  // the row without "Nro" is a summary line
    EXPECT_EQ(c.ComprobantesInvalidos(), 2);
    const QString log = TextoLog();
    EXPECT_TRUE(log.contains(QStringLiteral("El comprobante T: 33 Folio: 12A Tiene un número de folio inválido.")));
    EXPECT_TRUE(log.contains(QStringLiteral("El comprobante T: 34 Folio: 8 Tiene un número de folio inválido.")));
    // Values read before the failure stay; the others keep their defaults.
    TComprobanteChileItem& a = *sii.GetComprobanteChileItem(0);
    // The type and the RUT were already set when the folio "12A" failed, so they are kept and the
    // folio stays 0.
    EXPECT_EQ(a.TDocDTE(), 33);
    EXPECT_EQ(a.Rut(), QStringLiteral("11111111-1"));
    EXPECT_EQ(a.Folio(), 0);
    TComprobanteChileItem& b = *sii.GetComprobanteChileItem(1);
    // This row fails at its date, 31/02/2024. The folio is read before the date and is kept; the
    // total is read after it, so the 500 of the row never arrives and the amount stays 0. Changing
    // the order in which the fields are read would change these expectations.
    EXPECT_EQ(b.Folio(), 8);
    EXPECT_EQ(b.MontoTotal(), 0);
    TComprobanteChileItem& d = *sii.GetComprobanteChileItem(2);
    EXPECT_EQ(d.Folio(), 9);
    EXPECT_EQ(d.FechaDocto(), EncodeDate(2024, 3, 5));
    EXPECT_EQ(d.MontoTotal(), 1500.25L);  // read from "Monto total" as "Monto Total"
    EXPECT_EQ(d.TipoTransaccion(), 1);
    // A sales row takes as its state the kind of file given to CargarComprobantes.
    EXPECT_EQ(d.Estado(), eResumenVenta);

    // A purchase of the books keeps its numeric type: type 7 is not to be included, type 4 stays 4.
    TConciliacionDocumentos p(Modulo());
    p.SetEsCompras(true);
    QStringList columnas = ColumnasCompras();
    // The books' recordset has the registry's columns plus those needed for the code, the name and
    // the state of the purchase.
    columnas << "CODIGO"
             << "RAZON_SOCIAL"
             << "ESTADO"
             << "REGISTRADO"
             << "TCOMP"
             << "NCOMP";
    std::vector<QStringList> filas;
    for (const char* tipoCompra : {"7", "4"}) {
        QStringList f;
        // Date columns are left empty because the filler "0" of the other columns is not a date
        // and would make the row invalid. REGISTRADO also gets "0", and the type 4 row still ends
        // as eRegistro.
        for (const QString& n : columnas)
            f << (n == "Tipo Compra"      ? QString::fromUtf8(tipoCompra)
                  : n == "Tipo Doc"       ? "33"
                  : n == "Folio"          ? "0000000010"
                  : n == "ESTADO"         ? "OK"
                  : n.startsWith("Fecha") ? ""
                                          : "0");
        filas.push_back(f);
    }
    auto libros = Tabla(columnas, filas);
    // The state given here is eSinAsignar, yet the documents end with other states: on the books'
    // side the state follows from ESTADO and the purchase type, not from this argument.
    p.CargarComprobantes(libros.get(), eSinAsignar, false);
    TComprobanteChileList& k = p.Comparador().ListaComprobantesKolvy();
    ASSERT_EQ(k.Count(), 2);
    // Had the "7" gone through TipoTransaccionDesdeTexto it would have become 1, and the document
    // would have counted as one of the registry. Keeping the number is what leads to eNoIncluir on
    // the next line.
    EXPECT_EQ(k.GetComprobanteChileItem(0)->TipoTransaccion(), 7);
    EXPECT_EQ(k.GetComprobanteChileItem(0)->Estado(), eNoIncluir);
    EXPECT_EQ(k.GetComprobanteChileItem(1)->TipoTransaccion(), 4);
    EXPECT_EQ(k.GetComprobanteChileItem(1)->Estado(), eRegistro);
    EXPECT_EQ(p.ComprobantesInvalidos(), 0);
}

// A purchase registry file in the shapes of the authority's current files, written by the test: quoted values ("" is
// empty, a quoted ";" stays inside its value), today's purchase-type texts, a document with three other taxes (the
// second and third on continuation rows without "Nro" and folio), a folio of 12 digits and its unknown RUT.
TEST_F(RegistroTest, TheAuthorityCurrentPurchaseFilesLoadWithTheirTypesAndTaxes)
{
    // The common columns plus the distinctive ones make the set that ValidarArchivo asks of an
    // eRegistro file.
    const QStringList columnas = ColumnasCompras() + ColumnasDistintivasCompras();
    // Builds one line of the file from pairs of column and value. Values go in exactly as written,
    // so a caller that wants quotes or an inner ";" supplies the quoting itself; columns not named
    // are written as a quoted empty value. A misspelt column name is ignored without a warning.
    const auto fila = [&](std::initializer_list<std::pair<const char*, const char*>> valores) {
        QStringList f;
        for (const QString& c : columnas) {
            QString v = QStringLiteral("\"\"");
            for (const auto& [nombre, valor] : valores)
                if (c == QLatin1String(nombre))
                    v = QString::fromUtf8(valor);
            f << v;
        }
        return f.join(u';');
    };
    QStringList lineas;
    QStringList cabecera;
    for (const QString& c : columnas)
        cabecera << u'"' + c + u'"';
    lineas << cabecera.join(u';');
    // Inside a quoted value, a doubled quote stands for one quote and a ";" does not separate, so
    // the name must come back as one field. The amounts add up over this row and the next two:
    // 10000 net, 1900 VAT and 300 + 150 + 50 of other taxes make 12400.
    lineas << fila({{"Nro", "1"},
                    {"Tipo Doc", "33"},
                    {"Tipo Compra", "\"Del Giro\""},
                    {"RUT Proveedor", "11111111-1"},
                    {"Razon Social", "\"Ferretería \"\"El Perno\"\"; Ltda.\""},
                    {"Folio", "\"101\""},
                    {"Fecha Docto", "05/03/2024"},
                    {"Monto Neto", "10000"},
                    {"Monto IVA Recuperable", "1900"},
                    {"Monto Total", "12400"},
                    {"Codigo Otro Impuesto", "271"},
                    {"Valor Otro Impuesto", "300"}});
    // A row without "Nro" gives its tax to the document above it, so the continuation rows must
    // directly follow their document. One value is quoted here and the other is not, since both
    // forms have to be read alike.
    lineas << fila({{"Codigo Otro Impuesto", "\"24\""}, {"Valor Otro Impuesto", "150"}});
    lineas << fila({{"Codigo Otro Impuesto", "25"}, {"Valor Otro Impuesto", "\"50\""}});
    lineas << fila({{"Nro", "2"},
                    {"Tipo Doc", "33"},
                    {"Tipo Compra", "No Corresp. Incluir"},
                    {"RUT Proveedor", "22222222-2"},
                    {"Folio", "102"},
                    {"Monto Total", "500"}});
    lineas << fila({{"Nro", "3"},
                    {"Tipo Doc", "46"},
                    {"Tipo Compra", "IVA no Recuperable"},
                    {"RUT Proveedor", "33333333-3"},
                    {"Folio", "103"},
                    {"Monto Iva No Recuperable", "95"}});
    lineas << fila({{"Nro", "4"},
                    {"Tipo Doc", "33"},
                    {"Tipo Compra", "Bienes Raíces"},
                    {"RUT Proveedor", "44444444-4"},
                    {"Folio", "104"}});
    lineas << fila({{"Nro", "5"},
                    {"Tipo Doc", "33"},
                    {"Tipo Compra", "IVA Uso Común"},
                    {"RUT Proveedor", "55555555-5"},
                    {"Folio", "105"}});
    // Its 12 digits exceed the 10 a folio may have, which makes this the one invalid row of the
    // file.
    lineas << fila({{"Nro", "6"},
                    {"Tipo Doc", "33"},
                    {"Tipo Compra", "Del Giro"},
                    {"RUT Proveedor", "99999999-9"},
                    {"Folio", "123456789012"}});
    QTemporaryDir dir;
    const QString ruta = dir.filePath(QStringLiteral("RCV_COMPRA_REGISTRO.csv"));
    {
        // The inner block closes the file before GetRecordsetFromCSV opens it; otherwise part of
        // the text could still be in the buffer of QFile.
        QFile f(ruta);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // The text goes out as UTF-8, while EscribirRegistro writes Windows-1252. The accented
        // company name checked below would come back garbled if the reader took these bytes for
        // the other encoding.
        f.write(lineas.join(QStringLiteral("\r\n")).toUtf8() + "\r\n");
    }

    const std::unique_ptr<db::Recordset> rs = TStringTokenizer::GetRecordsetFromCSV(ruta);
    TConciliacionDocumentos c(Modulo());
    c.SetEsCompras(true);
    EXPECT_TRUE(c.ValidarArchivo(eRegistro, rs.get(), ruta));
    // The same recordset serves for the loading and then for the filters, with no MoveFirst in
    // between by the caller.
    c.CargarComprobantes(rs.get(), eRegistro, true);
    c.ArmarFiltros(rs.get());

    TComprobanteChileList& sii = c.Comparador().ListaComprobantesSII();
    // Six documents out of eight rows: the two continuation rows add to the first document and do
    // not become items of their own.
    ASSERT_EQ(sii.Count(), 6);
    const TComprobanteChileItem& giro = *sii.GetComprobanteChileItem(0);
    EXPECT_EQ(giro.Folio(), 101);
    EXPECT_EQ(giro.TipoTransaccion(), 1);
    EXPECT_EQ(giro.ValorOtrosImpuestos(), 500.0L);  // 300 + 150 + 50
    EXPECT_EQ(giro.MontoExento(), 0.0L);            // "" is an empty value
    EXPECT_EQ(giro.IVARecuperable(), 1900.0L);
    EXPECT_EQ(giro.Estado(), eRegistro);
    EXPECT_EQ(rs->RecordCount(), 8);
    // Earlier calls have walked the recordset, so the position is set again before the first row
    // is read.
    rs->MoveFirst();
    EXPECT_EQ(rs->FieldByName(QStringLiteral("Razon Social")).Value().ToString(),
              QStringLiteral("Ferretería \"El Perno\"; Ltda."));

    // Expected type and state of folios 102 to 105, which are items 1 to 4; item 0 was checked
    // above, hence the i + 1 in the loop. The file was loaded as eRegistro, but type 7 overrides
    // that with eNoIncluir, while types 6, 9 and 5 keep the state of the file.
    const struct {
        int tipo;
        TEnumEstados estado;
    } esperados[] = {{7, eNoIncluir}, {6, eRegistro}, {9, eRegistro}, {5, eRegistro}};
    for (int i = 0; i < 4; ++i) {
        const TComprobanteChileItem& d = *sii.GetComprobanteChileItem(i + 1);
        EXPECT_EQ(d.TipoTransaccion(), esperados[i].tipo) << d.Folio();
        EXPECT_EQ(d.Estado(), esperados[i].estado) << d.Folio();
    }
    EXPECT_EQ(sii.GetComprobanteChileItem(2)->IVANoRecuperable(), 95.0L);

    // The 12-digit folio is an invalid row: logged, and its RUT never reaches the filters.
    EXPECT_EQ(c.ComprobantesInvalidos(), 1);
    EXPECT_TRUE(TextoLog().contains(QStringLiteral("Folio: 123456789012 Tiene un número de folio inválido.")));
    // The list of loaded documents has six items and this one five: the row with the long folio
    // stays visible as a document but is not looked up in the books.
    EXPECT_EQ(c.DocumentosRegistro().size(), 5);
    EXPECT_EQ(c.ListaRuts(), (QStringList{"11111111-1", "22222222-2", "33333333-3", "44444444-4", "55555555-5"}));
    EXPECT_FALSE(c.FiltroComprobantes().contains(QStringLiteral("123456789012")));
}

TEST_F(RegistroTest, CompletarCodigosNeedsExactlyOneRowPerRut)
{
    // A document gets a code from its RUT when exactly one row of codes has that RUT. With two
    // candidates the code stays empty instead of being the first one found, since that could name
    // the wrong customer.
    TConciliacionDocumentos c(Modulo());
    auto rs = Tabla(ColumnasVentas(), {FilaVenta("1", "33", "11111111-1", "1"), FilaVenta("2", "33", "12121212-k", "2"),
                                       FilaVenta("3", "33", "13131313-3", "3"), FilaVenta("4", "33", "9-9", "4")});
    c.CargarComprobantes(rs.get(), eResumenVenta, true);
    // One row for 11111111-1, one that differs from the file in the case of the "K", two for
    // 13131313-3 and none for 9-9.
    auto codigos =
        Tabla({"CODIGO", "RUT"},
              {{"C00001", "11111111-1"}, {"C00002", "12121212-K"}, {"C00003", "13131313-3"}, {"000000", "13131313-3"}});
    c.CompletarCodigosDesde(codigos.get());
    TComprobanteChileList& sii = c.Comparador().ListaComprobantesSII();
    EXPECT_EQ(sii.GetComprobanteChileItem(0)->Codigo(), QStringLiteral("C00001"));
    EXPECT_EQ(sii.GetComprobanteChileItem(1)->Codigo(), QStringLiteral("C00002"));  // "k" finds "K"
    EXPECT_EQ(sii.GetComprobanteChileItem(2)->Codigo(), QString());                 // two customers
    EXPECT_EQ(sii.GetComprobanteChileItem(3)->Codigo(), QString());                 // none

    // Through the data module: a RUT that is a customer and an occasional customer stays without code; a
    // customer's RUT alone gives its code.
    TConciliacionDocumentos m(Modulo());
    auto archivo =
        Tabla(ColumnasVentas(), {FilaVenta("1", "33", "11111111-1", "1"), FilaVenta("2", "33", "12121212-1", "2")});
    // The order matters: CargarComprobantes creates the documents that will receive the codes, and
    // ArmarFiltros collects the RUTs that CompletarCodigos looks up through the module. The
    // fixture has 11111111-1 both as C00001 and as 000000, so that document stays without code.
    m.CargarComprobantes(archivo.get(), eResumenVenta, true);
    m.ArmarFiltros(archivo.get());
    m.CompletarCodigos();
    EXPECT_EQ(m.Comparador().ListaComprobantesSII().GetComprobanteChileItem(0)->Codigo(), QString());
    EXPECT_EQ(m.Comparador().ListaComprobantesSII().GetComprobanteChileItem(1)->Codigo(), QStringLiteral("C00002"));
}

namespace {

// A sales registry file as the authority writes it (";", Windows-1252, CR LF) with the given rows.
QString EscribirRegistro(const QTemporaryDir& ADir, const QString& ANombre, const std::vector<QStringList>& AFilas)
{
    // Values are joined without quoting, so a ";" inside one would shift the columns after it.
    // With no rows the file holds just its heading, which is how the empty registry of a later
    // test is made.
    QStringList lineas{ColumnasVentas().join(u';')};
    for (const QStringList& f : AFilas)
        lineas << f.join(u';');
    const QString ruta = ADir.filePath(ANombre);
    QFile f(ruta);
    // EXPECT_TRUE and not ASSERT_TRUE, because the ASSERT macros of GoogleTest return without a
    // value and do not compile in a function that returns a QString. The file is closed when f
    // goes out of scope, before the caller can use the path.
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(EncodeCp1252(lineas.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")));
    return ruta;
}

// Turns each result into one line such as "33/11 C00001: Documento Ok.", with several differences
// separated by " | ". The lines keep the order of the results, on which some callers rely.
QStringList Resultados(TComprobanteChileResultadoComparacionList& AR)
{
    QStringList filas;
    for (int i = 0; i < AR.Count(); ++i) {
        auto* f = AR.GetComprobanteChileResultadoComparacionItem(i);
        // Code and differences go into the same arg call, which replaces both at once, so a
        // percent sign with a digit inside the code is not taken for the next placeholder.
        filas << QStringLiteral("%1/%2 %3: %4")
                     .arg(f->TDocDTE())
                     .arg(f->Folio())
                     .arg(f->Codigo(), f->Diferencias().join(QStringLiteral(" | ")));
    }
    return filas;
}

}  // namespace

// A sales registry file whose document carries other taxes on its own row and on two continuation rows, and whose
// reception time has seconds.
TEST_F(RegistroTest, ASalesFileGivesEachDocumentsOtherTaxesSummedAndItsReceptionSeconds)
{
    // Takes the row by value and returns the changed copy, so one base row can serve several
    // times. The names must match ColumnasVentas() exactly: indexOf is case-sensitive and gives -1
    // for an unknown name, which is no valid index.
    const auto con = [](QStringList f, std::initializer_list<std::pair<const char*, const char*>> valores) {
        for (const auto& [columna, valor] : valores)
            f[ColumnasVentas().indexOf(QLatin1String(columna))] = QString::fromUtf8(valor);
        return f;
    };
    // FilaVenta would otherwise fill in its default date and total and "Del Giro", so these are
    // blanked by hand. What remains is a continuation row that carries nothing but the tax added
    // to it.
    const QStringList vacia = con(FilaVenta("", "", "", "", "", ""), {{"Tipo Venta", ""}});
    QTemporaryDir dir;
    const QString ruta = EscribirRegistro(
        dir, QStringLiteral("RCV_VENTA.csv"),
        {con(FilaVenta("1", "33", "11111111-1", "501", "04/03/2024", "977299"),
             {{"Fecha Recepcion", "04/03/2024 15:56:27"}, {"Codigo Otro Imp.", "27"}, {"Valor Otro Imp.", "275904"}}),
         con(vacia, {{"Codigo Otro Imp.", "271"}, {"Valor Otro Imp.", "400000"}}),
         con(vacia, {{"Codigo Otro Imp.", "24"}, {"Valor Otro Imp.", "301395"}}),
         con(FilaVenta("2", "33", "22222222-2", "502", "05/03/2024", "11900"),
             {{"Fecha Recepcion", "05/03/2024 09:05:00"}})});

    const std::unique_ptr<db::Recordset> rs = TStringTokenizer::GetRecordsetFromCSV(ruta);
    TConciliacionDocumentos c(Modulo());
    c.SetEsCompras(false);
    EXPECT_TRUE(c.ValidarArchivo(eResumenVenta, rs.get(), ruta));
    c.CargarComprobantes(rs.get(), eResumenVenta, true);
    TComprobanteChileList& sii = c.Comparador().ListaComprobantesSII();
    ASSERT_EQ(sii.Count(), 2);
    EXPECT_EQ(sii.GetComprobanteChileItem(0)->ValorOtrosImpuestos(), 977299.0L);  // 275,904 + 400,000 + 301,395
    EXPECT_EQ(sii.GetComprobanteChileItem(0)->FechaRecepcionSII(), EncodeDateTime(2024, 3, 4, 15, 56, 27, 0));
    // The taxes of the first document must not carry over: the sum starts again with the next row
    // that has a "Nro".
    EXPECT_EQ(sii.GetComprobanteChileItem(1)->ValorOtrosImpuestos(), 0.0L);
    EXPECT_EQ(sii.GetComprobanteChileItem(1)->FechaRecepcionSII(), EncodeDateTime(2024, 3, 5, 9, 5, 0, 0));
    EXPECT_EQ(c.ComprobantesInvalidos(), 0);
}

// Every amount the format allows is read whole, from a registry file's text and from the books' columns, past the
// currency type's 922,337,203,685,477 too.
TEST(ConciliacionDocumentos, ImportesDelRegistroSeLeenEnterosHastaDieciochoDigitos)
{
    // The expected values are long double because a double has 53 bits of mantissa and cannot hold
    // 999999999999999999 exactly. Text may use a point or a comma for the decimals and may have
    // spaces around it; empty text is 0.
    const struct {
        const char* Texto;
        long double Valor;
    } casos[] = {
        {"2147483647", 2147483647.0L},
        {"2147483648", 2147483648.0L},
        {"-2147483649", -2147483649.0L},
        {"3570021206", 3570021206.0L},
        {"922337203685477", 922337203685477.0L},
        {"1000000000000000", 1000000000000000.0L},
        {"1000000000000001", 1000000000000001.0L},
        {"999999999999999999", 999999999999999999.0L},
        {"-999999999999999999", -999999999999999999.0L},
        {" 1000000000000000.50 ", 1000000000000000.5L},
        {"1000000000000000,25", 1000000000000000.25L},
        {"1234.5", 1234.5L},
        {"", 0.0L},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.Texto);
        EXPECT_EQ(ImporteDeValor(Variant(QString::fromLatin1(c.Texto))), c.Valor);
        // The books' decimal columns come in the C form.
        if (*c.Texto && !QString::fromLatin1(c.Texto).contains(u',')) {
            // The same amounts as decimal variants. Empty text and the value with a comma are left
            // out, as neither is a decimal in C form, and the spaces are trimmed beforehand for
            // the same reason.
            EXPECT_EQ(ImporteDeValor(Variant::FromDecimal(QString::fromLatin1(c.Texto).trimmed())), c.Valor);
        }
    }
    for (const qint64 v : {2147483647LL, 2147483648LL, 1000000000000000LL, 999999999999999999LL})
        EXPECT_EQ(ImporteDeValor(Variant(v)), static_cast<long double>(v)) << v;
    // Both floating-point inputs are exactly representable in a double, so plain equality is right
    // here. A null value counts as 0, like empty text.
    EXPECT_EQ(ImporteDeValor(Variant(1e15)), 1e15L);
    EXPECT_EQ(ImporteDeValor(Variant(2147483648.5)), 2147483648.5L);
    EXPECT_EQ(ImporteDeValor(Variant()), 0.0L);
    // Trailing letters raise an error; the 12 in front of them is not taken as the amount.
    EXPECT_THROW(ImporteDeValor(Variant(QStringLiteral("12x"))), Exception);
}

// A sales registry of amounts past a 32-bit integer and past the currency type reconciles without failing.
TEST_F(RegistroTest, UnRegistroDeMontosGrandesSeConcilia)
{
    // Gives documents 11 and 12 of the books the totals their registry rows declare, so both can
    // agree. 3570021206 is above 2147483647, the largest 32-bit integer. Document 13 is not
    // changed, so its row serves to check that 18 digits survive the loading, not that the two
    // sides match.
    Conexion->Execute(QStringLiteral("UPDATE GVA12 SET IMPORTE = 3570021206, IMPORTE_GR = 3000006980, IMPORTE_IV = "
                                     "570001326 WHERE ID_GVA12 = 11"));
    Conexion->Execute(QStringLiteral("UPDATE GVA12 SET IMPORTE = 9999999999999, IMPORTE_GR = 8403361344537, "
                                     "IMPORTE_IV = 1596638655462 WHERE ID_GVA12 = 12"));
    QTemporaryDir dir;
    const QString ruta =
        EscribirRegistro(dir, QStringLiteral("RCV_VENTA_76000000-0_202403.csv"),
                         {FilaVenta("1", "33", "11111111-1", "11", "18/03/2024", "3570021206"),
                          FilaVenta("2", "33", "11111111-1", "12", "19/03/2024", "9999999999999"),
                          FilaVenta("3", "33", "11111111-1", "13", "18/03/2024", "999999999999999999")});
    TConciliacionDocumentos c(Modulo());
    TComprobanteChileResultadoComparacionList& r = c.Conciliar({{ruta, eResumenVenta}}, Marzo2024());
    const QStringList filas = Resultados(r);
    // The lines are searched for and not compared as a list, because the results also include
    // document 13 and the books' documents that the file does not name.
    EXPECT_TRUE(filas.contains(QStringLiteral("33/11 C00001: Documento Ok."))) << filas.join(u'\n').toStdString();
    EXPECT_TRUE(filas.contains(QStringLiteral("33/12 C00001: Documento Ok."))) << filas.join(u'\n').toStdString();
    EXPECT_EQ(c.ComprobantesInvalidos(), 0);
    TComprobanteChileList& sii = c.Comparador().ListaComprobantesSII();
    ASSERT_EQ(sii.Count(), 3);
    EXPECT_EQ(sii.GetComprobanteChileItem(0)->MontoTotal(), 3570021206.0L);
    EXPECT_EQ(sii.GetComprobanteChileItem(2)->MontoTotal(), 999999999999999999.0L);
}

// Runs validation, loading, filters, the books' query, codes and comparison through the single
// call of Conciliar, first with a good file and then with files that must stop it.
TEST_F(RegistroTest, ConciliarRunsTheWholeRoadOnTheBooks)
{
    QTemporaryDir dir;
    // Documents 11 to 14 are in the books and 99 is not. The last row has no "Nro", so it must
    // give neither a result nor an invalid document.
    const QString ruta =
        EscribirRegistro(dir, QStringLiteral("RCV_VENTA_76000000-0_202403.csv"),
                         {FilaVenta("1", "33", "11111111-1", "11"), FilaVenta("2", "33", "11111111-1", "12"),
                          FilaVenta("3", "33", "11111111-1", "13"), FilaVenta("4", "61", "11111111-1", "14"),
                          FilaVenta("5", "33", "12121212-1", "99"), FilaVenta("", "", "", "")});
    TConciliacionDocumentos c(Modulo());
    TComprobanteChileResultadoComparacionList& r = c.Conciliar({{ruta, eResumenVenta}}, Marzo2024());
    const QString ok = QStringLiteral("Documento Ok.");
    const QString sinSII = QStringLiteral("Documento inexistente en el SII, para el período seleccionado.");
    // The books' query has no order: the rows missing at the authority come in the order of the server.
    QStringList filas = Resultados(r);
    // The first five results follow the registry file and keep their order; sorting starts after
    // them. The range needs at least five results to exist.
    std::sort(filas.begin() + 5, filas.end());
    // Document 99 is not in the books, so its code C00002 can only come from its RUT. The lines
    // below it are documents of the month that the file does not name, among them one of the
    // occasional customer 000000.
    EXPECT_EQ(filas, (QStringList{
                         "33/11 C00001: " + ok,
                         "33/12 C00001: " + ok,
                         "33/13 C00001: " + ok,
                         "61/14 C00001: " + ok,
                         "33/99 C00002: Documento inexistente en Vandrel.",
                         "30/1 C00001: " + sinSII,
                         "30/9 C00001: " + sinSII,
                         "32/3 C00002: " + sinSII,
                         "55/4 000000: " + sinSII,
                         "60/6 C00001: " + sinSII,
                     }));
    // Nine is the number of the books' documents, four matched and five missing at the authority;
    // with 99, which the books lack, the results are ten.
    EXPECT_EQ(c.CantidadDocumentosProcesados(), 9);
    EXPECT_EQ(c.ComprobantesInvalidos(), 0);

    // A registry file without documents stops the run; so does a file of another kind.
    const QString corto = QStringLiteral(OVLN_FIXTURES_DIR "/registro/csv/ventas-cp1252.csv");
    // A heading without rows passes the check of the columns, so the run has to stop later, for
    // want of documents.
    const QString vacio = EscribirRegistro(dir, QStringLiteral("vacio.csv"), {});
    const QString pagina = dir.filePath(QStringLiteral("pagina.csv"));
    {
        // Closed by the end of the block, so that the whole page is on disk when Conciliar reads
        // it.
        QFile f(pagina);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("<!DOCTYPE html>\r\n<html><head><title>502 Bad Gateway</title></head><body><h1>Bad Gateway</h1>"
                "<p>The proxy server received an invalid response.</p></body></html>\r\n");
    }
    struct Caso {
        QList<TArchivoRegistro> archivos;
        QString mensaje;
    };
    // Each message is the start of the expected text, which lets a case stop where the rest
    // depends on the columns: "le falta" also begins the plural "le faltan". The same empty file
    // given twice is enough to ask for the plural wording.
    const std::vector<Caso> casos = {
        {{{vacio, eResumenVenta}}, QStringLiteral("El archivo seleccionado no tiene documentos.")},
        {{{vacio, eResumenVenta}, {vacio, eResumenVenta}},
         QStringLiteral("Los archivos seleccionados no tienen documentos.")},
        {{{corto, eResumenVenta}}, QStringLiteral("El archivo ") + corto + QStringLiteral(" es inválido: le falta")},
        // A download that brought a gateway's page instead of the registry: named by its title, not by columns.
        {{{pagina, eResumenVenta}},
         QStringLiteral("El archivo ") + pagina +
             QStringLiteral(" no es un registro del SII: guarda la página HTML \"502 Bad Gateway\" que se recibió en "
                            "su lugar. Descargue el registro de nuevo.")},
        {{{QString(), eResumenVenta}}, QStringLiteral("No se eligió ningún archivo del registro del SII")},
    };
    for (const Caso& caso : casos) {
        try {
            // The object is the one that has just finished a run with documents. An empty file
            // must still be reported as empty, so documents left from an earlier run must not
            // count for this one.
            c.Conciliar(caso.archivos, Marzo2024());
            ADD_FAILURE() << "no error";
        } catch (const Exception& e) {
            EXPECT_TRUE(e.Message().startsWith(caso.mensaje)) << e.Message().toStdString();
        }
    }
}

TEST_F(RegistroTest, LargeMonthsAreSelectedByAJoinWithTheSameRows)
{
    // 1,500 more sales documents of March, 33 and 34 alternating, half of them named by the registry file; the file
    // also names 300 documents the books do not have and one of February.
    QStringList valores;
    // For i = 1 the row has type 34, date 20240302, customer C00002 and N_COMP A0034000100001,
    // whose positions 7 to 14 are 00100001: the folio 100001 as the sales condition pads it. The
    // remainder by 28 keeps the days from 1 to 28, inside March.
    for (int i = 0; i < 1500; ++i) {
        const QString tipo = i % 2 ? QStringLiteral("34") : QStringLiteral("33");
        valores << QStringLiteral(
                       "(%1, 'FAC', 'A00%2%3', '%2', '202403%4', 'C0000%5', 1190, 0, 1000, 190, '', 'V1', 1, "
                       "0, 2, 1)")
                       .arg(1000 + i)
                       .arg(tipo)
                       .arg(100000 + i, 9, 10, QChar(u'0'))
                       .arg(1 + i % 28, 2, 10, QChar(u'0'))
                       .arg(1 + i % 2);
    }
    Conexion->Execute(QStringLiteral("INSERT INTO GVA12 (ID_GVA12, T_COMP, N_COMP, T_DOC_DTE, FECHA_EMIS, COD_CLIENT, "
                                     "IMPORTE, IMPORTE_EX, IMPORTE_GR, IMPORTE_IV, ESTADO, COD_VENDED, DOC_ELECTR, "
                                     "REBAJA_DEB, TALONARIO, TIPO_TRANSACCION_VENTA) VALUES ") +
                      valores.join(QStringLiteral(",\n")));
    // Even values of i name the documents of type 33, 750 in all. The RUT need not be that of the
    // document's customer, because the sales conditions compare just type and folio.
    std::vector<QStringList> filas;
    for (int i = 0; i < 1500; i += 2)
        filas.push_back(FilaVenta(QString::number(i), i % 2 ? "34" : "33", i % 4 ? "11111111-1" : "12121212-1",
                                  QString::number(100000 + i)));
    // These folios are not in the books, and each row has a RUT of its own, which is what makes
    // the list of RUTs long.
    for (int i = 0; i < 300; ++i)
        filas.push_back(FilaVenta("x", "33", QStringLiteral("9%1-9").arg(i), QString::number(900000 + i)));
    filas.push_back(FilaVenta("y", "33", "11111111-1", "19"));
    auto rs = Tabla(ColumnasVentas(), filas);
    TConciliacionDocumentos c(Modulo());
    c.ArmarFiltros(rs.get());
    // 750 documents of the books, 300 unknown ones and the one of February.
    ASSERT_EQ(c.DocumentosRegistro().size(), 1051);

    TParamConciliadorDocumentos p;
    p.SetEsVentas(true);
    p.SetPeriodo(Marzo2024());
    // Both forms of the filter are handed over: the conditions as text and the documents as a
    // list, from which the temporary table can be filled. The module picks one of them by its
    // limit of terms.
    p.SetFiltroComprobantes(c.FiltroComprobantes());
    p.SetDocumentosRegistro(c.DocumentosRegistro());
    // The query promises no order, so the rows are reduced to text and sorted before two results
    // are compared.
    auto filasDe = [](db::Recordset& ARs) {
        QStringList t;
        for (ARs.MoveFirst(); !ARs.Eof(); ARs.MoveNext())
            t << TQxDB::FieldAsString(&ARs, QStringLiteral("NCOMP")) + u'/' +
                     TQxDB::FieldAsString(&ARs, QStringLiteral("Rut cliente"));
        t.sort();
        return t;
    };
    // The limit lies far above the 1051 documents, so the conditions are used. The log has to be
    // checked before the second query, which writes the words that must be absent here.
    Modulo().SetMaximoTerminosFiltro(100000);
    const QStringList conCondiciones = filasDe(*Modulo().ObtenerDocumentosAConciliar(p));
    EXPECT_FALSE(TextoLog().contains(QStringLiteral("TABLA TEMPORAL")));
    // Now 1051 documents exceed the limit of 1000 and the query joins with the temporary table.
    Modulo().SetMaximoTerminosFiltro(1000);
    const QStringList conTabla = filasDe(*Modulo().ObtenerDocumentosAConciliar(p));
    EXPECT_EQ(conTabla.size(), 1500 + 9 + 1);  // the new ones, the fixture's month and February's 19
    EXPECT_EQ(conTabla, conCondiciones);
    // The log keeps the text with the conditions, then the text that ran.
    const QString log = TextoLog();
    EXPECT_TRUE(log.contains(QStringLiteral("CONSULTA PARA OBTENER COMPROBANTES PARA CONCILIAR SELECT")));
    EXPECT_TRUE(log.contains(QStringLiteral(
        "CONSULTA PARA OBTENER COMPROBANTES PARA CONCILIAR (CON LA TABLA TEMPORAL #REGISTRO_CONCILIACION) SELECT")));

    // The codes: the same rows either way (the RUT list is 302 long).
    auto codigos = [&](int AMaximo) {
        // The limit belongs to the shared module and stays set after the call. With 0 any list is
        // too long and goes through the table; with 100000 the 302 RUTs stay in the text.
        Modulo().SetMaximoTerminosFiltro(AMaximo);
        auto r = Modulo().ObtenerCodigosClientes(c.FiltroRuts(), c.ListaRuts());
        QStringList t;
        for (r->MoveFirst(); !r->Eof(); r->MoveNext())
            t << TQxDB::FieldAsString(r.get(), QStringLiteral("CODIGO")) + u'/' +
                     TQxDB::FieldAsString(r.get(), QStringLiteral("RUT"));
        t.sort();
        return t;
    };
    EXPECT_EQ(codigos(0), codigos(100000));
    // RUTs unknown to the books give no row. 11111111-1 gives two, which is why CompletarCodigos
    // leaves its documents without code.
    EXPECT_EQ(codigos(0), (QStringList{"000000/11111111-1", "C00001/11111111-1", "C00002/12121212-1"}));
}

TEST_F(RegistroTest, PurchaseJoinSelectsTheSameDocumentsAndSuppliers)
{
    // Registry rows: a supplier's invoice, an occasional supplier's (RUT of CPA20), one with another RUT, one more.
    const QStringList columnas = ColumnasCompras();
    std::vector<QStringList> filas;
    for (const auto& [tipo, folio, rut] :
         std::vector<std::tuple<QString, QString, QString>>{{"33", "101", "33333333-3"},
                                                            {"30", "103", "44444444-4"},
                                                            {"33", "102", "9-9"},
                                                            {"30", "105", "33333333-3"}}) {
        // The columns the filters do not read get "1" as filler.
        QStringList f;
        for (const QString& n : columnas)
            f << (n == "Tipo Doc" ? tipo : n == "Folio" ? folio : n == "RUT Proveedor" ? rut : QStringLiteral("1"));
        filas.push_back(f);
    }
    auto rs = Tabla(columnas, filas);
    TConciliacionDocumentos c(Modulo());
    c.SetEsCompras(true);
    c.ArmarFiltros(rs.get());
    TParamConciliadorDocumentos p;
    p.SetEsVentas(false);
    p.SetPeriodo(Marzo2024());
    p.SetFiltroComprobantes(c.FiltroComprobantes());
    p.SetDocumentosRegistro(c.DocumentosRegistro());
    auto folios = [&](int AMaximo) {
        // Four documents fit within a limit of 100 and exceed one of 0, so the same lambda runs
        // the query with conditions or with the temporary table.
        Modulo().SetMaximoTerminosFiltro(AMaximo);
        auto r = Modulo().ObtenerDocumentosAConciliar(p);
        QStringList t;
        for (r->MoveFirst(); !r->Eof(); r->MoveNext())
            t << TQxDB::FieldAsString(r.get(), QStringLiteral("Folio"));
        t.sort();
        return t;
    };
    // Folio 102 stays out because its row carries the RUT 9-9: for purchases the supplier must
    // match besides type and folio. The join has to apply that same rule to give equal lists.
    EXPECT_EQ(folios(100), (QStringList{"0000000101", "0000000103", "0000000105"}));
    EXPECT_EQ(folios(0), folios(100));
    auto proveedores = [&](int AMaximo) {
        Modulo().SetMaximoTerminosFiltro(AMaximo);
        auto r = Modulo().ObtenerCodigoYRazonSocial(c.FiltroRuts(), c.ListaRuts());
        QStringList t;
        for (r->MoveFirst(); !r->Eof(); r->MoveNext())
            t << TQxDB::FieldAsString(r.get(), QStringLiteral("CODIGO")) + u'/' +
                     TQxDB::FieldAsString(r.get(), QStringLiteral("RUT"));
        t.sort();
        return t;
    };
    // The occasional supplier comes back with code 000000 and the RUT of its document; 9-9 belongs
    // to nobody and gives no row.
    EXPECT_EQ(proveedores(100), (QStringList{"000000/44444444-4", "P00001/33333333-3"}));
    EXPECT_EQ(proveedores(0), proveedores(100));
}

// Checks that a run over several branches still tells which one each document belongs to.
TEST_F(RegistroTest, ConsolidatedRunKeepsEachDocumentsBranch)
{
    QTemporaryDir dir;
    const QString ruta =
        EscribirRegistro(dir, QStringLiteral("consolidado.csv"),
                         {FilaVenta("1", "30", "11111111-1", "1"), FilaVenta("2", "30", "11111111-1", "5")});
    TdmRegistroDeComprasYVentasCentralizado& central = Central();
    // Set before the run, since it is the module that decides whether the books of the branches
    // are read together.
    central.SetEsConsolidado(true);
    TConciliacionDocumentos c(central);
    TComprobanteChileResultadoComparacionList& r = c.Conciliar({{ruta, eResumenVenta}}, Marzo2024());
    QStringList filas;
    for (int i = 0; i < r.Count(); ++i) {
        auto* f = r.GetComprobanteChileResultadoComparacionItem(i);
        // The registry rows give no branch, so the number after the code comes from the books. "
        // dif" marks a result with a difference, without repeating its text.
        filas << QStringLiteral("%1/%2 %3 %4%5")
                     .arg(f->TDocDTE())
                     .arg(f->Folio())
                     .arg(f->Codigo())
                     .arg(f->Sucursal())
                     .arg(f->Dif() ? QStringLiteral(" dif") : QString());
    }
    // As in the run on a single company, the results of the file come first and in its order, here
    // two of them; the rest have no fixed order and are sorted.
    std::sort(filas.begin() + 2, filas.end());
    // Documents 30/1 and 30/5 agree although they lie in branches 1 and 2. The other four are in
    // the books and not in the file, so they carry the mark, each with its own branch.
    EXPECT_EQ(filas, (QStringList{"30/1 C00001 1", "30/5 C00001 2", "30/8 C00001 3 dif", "55/9 C00001 1 dif",
                                  "60/2 C00001 1 dif", "60/3 C00001 1 dif"}));
}
