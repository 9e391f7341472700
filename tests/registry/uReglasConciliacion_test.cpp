// The reconciliation windows' rules without widgets: the selection window's enabling and checks, the display
// recordset, the column tables of each mode, the help topics and the purchases-module program's command line.
#include "registry/uReglasConciliacion.h"

#include "platform/rtl/Variant.h"
#include "platform/services/ChildControl.h"

#include <gtest/gtest.h>

namespace {

// Each case passes four names, with an empty string for an unused slot. The action needs at least
// one name, and each name present must end in .csv, whatever its letter case.
TEST(ReglasConciliacion, ActionEnablingNeedsAFileAndOnlyCsvNames)
{
    struct Caso {
        QStringList archivos;
        bool habilitado;
    };
    // A single non-CSV name disables the action even beside a valid one. Only the final extension
    // counts, so registro.csv.bak is refused.
    const std::vector<Caso> casos = {
        {{"", "", "", ""}, false},
        {{"", "/datos/registro.txt", "", ""}, false},
        {{"/datos/REGISTRO.CSV", "", "", ""}, true},
        {{"/datos/registro.csv", "", "", ""}, true},
        {{"/datos/registro.csv", "", "/datos/otro.txt", ""}, false},
        {{"/datos/registro", "", "", ""}, false},
        {{"/datos/registro.csv.bak", "", "", ""}, false},
    };
    // EXPECT_EQ does not stop the loop on a failure, so the joined names are printed to show which
    // case went wrong.
    for (const Caso& c : casos)
        EXPECT_EQ(ConciliarDocumentosHabilitado(c.archivos), c.habilitado) << c.archivos.join(u'|').toStdString();
}

TEST(ReglasConciliacion, ChecksBeforeARunAndTheirMessages)
{
    const QString antes =
        QStringLiteral("El Registro de Compras y Ventas está disponible a partir del mes de Agosto 2017.");
    // A date of 0 also falls before August 2017, so this pins the order: the missing-period check
    // has to win over the start-date check.
    EXPECT_EQ(ErrorPeriodoConciliacion(true, 0), QStringLiteral("El período es un dato obligatorio."));
    EXPECT_EQ(ErrorPeriodoConciliacion(false, EncodeDate(2017, 7, 1)), antes);
    // The first day of August 2017 is already accepted, so the limit is inclusive. An empty string
    // means there is no error.
    EXPECT_EQ(ErrorPeriodoConciliacion(false, EncodeDate(2017, 8, 1)), QString());

    const QString repetidos = QStringLiteral("Existen nombres de archivos repetidos.");
    // Unused slots must be left out of the comparison, or the two empty names here would count as
    // repeated. Names are compared with case, so a.csv and A.csv are different files.
    EXPECT_EQ(ErrorNombresRepetidos({"/d/a.csv", "", "/d/a.csv", ""}), repetidos);
    EXPECT_EQ(ErrorNombresRepetidos({"/d/a.csv", "/d/A.csv", "", ""}), QString());
    EXPECT_EQ(ErrorNombresRepetidos({"", "", "/d/b.csv", ""}), QString());

    // Only the first missing name in the order given is reported.
    const auto existe = [](const QString& a) { return a.startsWith(u"/hay/"); };
    // The lambda stands in for the disk: only paths under /hay/ exist. The message separates its
    // two sentences with a lone \r, which the comparison includes.
    EXPECT_EQ(ErrorArchivoInexistente({"/hay/r.csv", "/falta/p.csv", "", "/falta/x.csv"}, existe),
              QStringLiteral("No se encontró el archivo /falta/p.csv\rCompruebe que el directorio y el nombre de "
                             "archivo sean correctos."));
    // The lambda returns false for an empty name, so this passes only if empty slots are skipped
    // before asking whether the file exists.
    EXPECT_EQ(ErrorArchivoInexistente({"/hay/r.csv", "", "", ""}, existe), QString());
}

TEST(ReglasConciliacion, SalesRowIsCentredInItsGroup)
{
    // Label and edit share the top 62, while the button sits two units higher, at 60.
    const TFilaCentrada f = FilaVentasCentrada(141, 17);
    EXPECT_EQ(f.TopEtiqueta, 62);  // 70.5 - 8.5
    EXPECT_EQ(f.TopEdit, 62);
    EXPECT_EQ(f.TopBoton, 60);
}

TEST(ReglasConciliacion, HelpTopicsOfEachModeAndTheLinksOwn)
{
    using A = TArchivoAyudaRegistro;
    // When the second flag is true the file is CasaCentral, with topic 14501 for purchases and
    // 14500 for sales. When it is false, purchases use the third flag to choose between
    // ModuloCompras and ComprasSecundario, keeping topic 12907.
    EXPECT_EQ(AyudaSeleccionConciliacion(true, true, true), (TTemaAyudaRegistro{A::CasaCentral, 14501}));
    EXPECT_EQ(AyudaSeleccionConciliacion(true, false, true), (TTemaAyudaRegistro{A::ModuloCompras, 12907}));
    EXPECT_EQ(AyudaSeleccionConciliacion(true, false, false), (TTemaAyudaRegistro{A::ComprasSecundario, 12907}));
    EXPECT_EQ(AyudaSeleccionConciliacion(false, true, false), (TTemaAyudaRegistro{A::CasaCentral, 14500}));
    EXPECT_EQ(AyudaSeleccionConciliacion(false, false, false), (TTemaAyudaRegistro{A::ModuloVentas, 1004301}));
    // This function takes two flags, and the second is not the one that selects CasaCentral above:
    // false, true still gives ModuloVentas.
    EXPECT_EQ(AyudaResultadoConciliacion(false, true), (TTemaAyudaRegistro{A::ModuloVentas, 1004301}));
    EXPECT_EQ(AyudaResultadoConciliacion(true, false), (TTemaAyudaRegistro{A::ComprasSecundario, 12907}));
    EXPECT_EQ(AyudaSolucionDiferencias(true, true, true), (TTemaAyudaRegistro{A::CasaCentral, 14501}));
    // Outside CasaCentral this window has its own topics, 12911 and 100431, where the selection
    // window has 12907 and 1004301.
    EXPECT_EQ(AyudaSolucionDiferencias(true, false, true), (TTemaAyudaRegistro{A::ModuloCompras, 12911}));
    EXPECT_EQ(AyudaSolucionDiferencias(false, true, true), (TTemaAyudaRegistro{A::CasaCentral, 14500}));
    EXPECT_EQ(AyudaSolucionDiferencias(false, false, true), (TTemaAyudaRegistro{A::ModuloVentas, 100431}));
}

// The visible columns of a mode as "FIELD:Title" (with "@width" when fixed and "*" on a link).
QStringList Visibles(bool EsCompras, bool EsConsolidado)
{
    QStringList r;
    // The result keeps the table's order, so comparing lists also checks column positions. Hidden
    // columns are skipped, and a width of 0 adds no suffix: MONTO_NETO with width 100 becomes
    // "MONTO_NETO:Monto neto@100".
    for (const TColumnaResultado& c : ColumnasResultado(EsCompras, EsConsolidado))
        if (c.Visible)
            r << c.Campo + u':' + c.Titulo + (c.Ancho ? u'@' + QString::number(c.Ancho) : QString()) +
                     (c.Enlace ? QStringLiteral("*") : QString());
    return r;
}

TEST(ReglasConciliacion, ColumnTablesOfSalesConsolidatedAndPurchases)
{
    // Sales reuse the field names of purchases under other titles: COD_PROVEEDOR shows the
    // customer code and IVA_USO_COMUN the VAT amount.
    EXPECT_EQ(Visibles(false, false),
              (QStringList{"DIF:Dif.", "FOLIO:Folio", "T_DOC_DTE:Tipo doc.", "COD_PROVEEDOR:Cód. cliente",
                           "RUT:R. U. T.", "RAZON_SOCIAL:Razón social", "FECHA_DOCTO:Fecha docto.",
                           "MONTO_EXENTO:Monto exento@100", "MONTO_NETO:Monto neto@100", "IVA_USO_COMUN:Monto IVA@100",
                           "MONTO_TOTAL:Monto total@100", "TIPO_COMPRA:Tipo Venta", "DETALLE:Detalle@400"}));
    // Consolidated sales differ from plain sales only by SUCURSAL, placed right after DIF.
    EXPECT_EQ(Visibles(false, true),
              (QStringList{"DIF:Dif.", "SUCURSAL:Sucursal", "FOLIO:Folio", "T_DOC_DTE:Tipo doc.",
                           "COD_PROVEEDOR:Cód. cliente", "RUT:R. U. T.", "RAZON_SOCIAL:Razón social",
                           "FECHA_DOCTO:Fecha docto.", "MONTO_EXENTO:Monto exento@100", "MONTO_NETO:Monto neto@100",
                           "IVA_USO_COMUN:Monto IVA@100", "MONTO_TOTAL:Monto total@100", "TIPO_COMPRA:Tipo Venta",
                           "DETALLE:Detalle@400"}));
    EXPECT_EQ(Visibles(true, false),
              (QStringList{
                  "DIF:Dif.", "FOLIO:Folio*", "T_DOC_DTE:Tipo doc.", "COD_PROVEEDOR:Cód. proveedor", "RUT:R. U. T.",
                  "RAZON_SOCIAL:Razón social", "FECHA_DOCTO:Fecha docto.", "MONTO_EXENTO:Monto exento@100",
                  "MONTO_NETO:Monto neto@100", "IVA_RECUPERABLE:IVA recuperable@100", "IVA_USO_COMUN:IVA uso común@100",
                  "IVA_NO_RECUPERABLE:IVA no recuperable@100", "VALOR_OTROS_IMPUESTOS:Valor otros impuestos@100",
                  "MONTO_TOTAL:Monto total@100", "TIPO_COMPRA:Tipo de compra", "DETALLE:Detalle@400"}));
    // Purchases consolidated: the folio is plain text.
    EXPECT_FALSE(Visibles(true, true).join(u' ').contains(u'*'));
}

TEST(ReglasConciliacion, DisplayRecordsetHoldsEveryValueWhole)
{
    TComprobanteChileResultadoComparacionList lista;
    TComprobanteChileResultadoComparacionItem& a = *lista.AddComprobanteChileResultadoComparacion();
    // Only this item gets the flag. The second one also carries a text in Diferencias, yet it must
    // not count as different, so the flag decides and not the presence of text.
    a.SetDif(true);
    a.SetTDocDTE(33);
    a.SetFolio(Q_INT64_C(12345678901234));  // longer than the Part's 10 characters
    a.SetRut(QStringLiteral("123456789012-K"));
    a.SetRazonSocial(QString(80, u'N'));
    a.SetFechaDocto(EncodeDate(2024, 3, 18));
    a.SetMontoTotal(1234567.6L);
    a.SetSucursal(4);
    a.SetTComp(QStringLiteral("FC"));
    a.Diferencias() << QStringLiteral("Monto total difiere.") << QStringLiteral("Fecha difiere.")
                    << QStringLiteral("RUT difiere.");
    TComprobanteChileResultadoComparacionItem& b = *lista.AddComprobanteChileResultadoComparacion();
    b.SetTDocDTE(61);
    b.SetFolio(7);
    b.Diferencias() << QStringLiteral("Documento Ok.");

    auto rs = CrearRecordsetResultados();
    // The third argument true keeps rows without differences, and the fourth false leaves SUCURSAL
    // null although the first item has branch 4.
    LlenarRecordsetResultados(*rs, lista, true, false);
    // ASSERT ends the test here on a wrong count, before any field is read from a row that may not
    // exist.
    ASSERT_EQ(rs->RecordCount(), 2);
    rs->MoveFirst();
    EXPECT_EQ(rs->FieldByName("FOLIO").Value().ToString(), QStringLiteral("12345678901234"));
    EXPECT_EQ(rs->FieldByName("RUT").Value().ToString(), QStringLiteral("123456789012-K"));
    EXPECT_EQ(rs->FieldByName("RAZON_SOCIAL").Value().ToString().size(), 80);
    // Every difference ends with \r\n, the last one included.
    EXPECT_EQ(rs->FieldByName("DETALLE").Value().ToString(),
              QStringLiteral("Monto total difiere.\r\nFecha difiere.\r\nRUT difiere.\r\n"));
    EXPECT_TRUE(rs->FieldByName("SUCURSAL").Value().IsNull());  // outside consolidated mode
    EXPECT_EQ(rs->FieldByName("MONTO_TOTAL").Value().ToDouble(), 1234567.6);

    // Only the rows with differences; the branch in consolidated mode.
    auto soloDif = CrearRecordsetResultados();
    // With the third argument false the second item is dropped, leaving one row, which agrees with
    // the count taken straight from the list below.
    LlenarRecordsetResultados(*soloDif, lista, false, true);
    ASSERT_EQ(soloDif->RecordCount(), 1);
    soloDif->MoveFirst();
    EXPECT_EQ(soloDif->FieldByName("SUCURSAL").Value().ToInt(), 4);
    EXPECT_EQ(CantidadConDiferencias(lista), 1);
}

TEST(ReglasConciliacion, FolioIsBlackOnlyForADocumentOnlyInTheFile)
{
    const QString solo = QStringLiteral("Documento inexistente en Vandrel.");
    EXPECT_TRUE(SoloEnRegistro({solo}));
    // The detail text built by DetalleResultado must be recognised as well as the list, so the two
    // functions have to agree on the line ending.
    EXPECT_TRUE(SoloEnRegistroDetalle(DetalleResultado({solo})));
    // One more difference beside the text is enough to make the answer false, and so is having
    // none.
    EXPECT_FALSE(SoloEnRegistro({solo, QStringLiteral("Monto total difiere.")}));
    EXPECT_FALSE(SoloEnRegistro({}));
    EXPECT_FALSE(SoloEnRegistroDetalle(QString()));
}

TEST(ReglasConciliacion, PurchasesProgramCommandLine)
{
    // The folder and the last value carry spaces on purpose, to show that they are neither trimmed
    // nor split.
    const QString linea =
        LineaComandoModuloCompras(QStringLiteral(" /datos/EMP01 "), QStringLiteral("USUARIO1"), QStringLiteral("7"),
                                  QStringLiteral("FC"), QStringLiteral(" 0000100000123"));
    // The empty argument is written as a quoted pair to hold its place; without it, the values
    // after 326 would move up one position.
    EXPECT_EQ(linea, QStringLiteral("\" /datos/EMP01 \" 40 USUARIO1 7 326 \"\" \"/T_COMP_INT_C=FC\" "
                                    "\"N_COMP_INT_C= 0000100000123\""));
    // Splitting the line gives back the eight arguments with quotes removed and inner spaces kept,
    // so writer and parser must follow the same quoting rules.
    EXPECT_EQ(services::child::SplitParameters(linea),
              (QStringList{" /datos/EMP01 ", "40", "USUARIO1", "7", "326", "", "/T_COMP_INT_C=FC",
                           "N_COMP_INT_C= 0000100000123"}));
}

}  // namespace
