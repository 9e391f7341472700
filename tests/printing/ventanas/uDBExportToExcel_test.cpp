// The Excel export: the width, format and column rules as tables, and workbooks read back with openpyxl.

#include "ComponentesPrueba.h"

#include "printing/ventanas/uDBExportToExcel.h"

#include "controls/core/uFieldsJW.h"

#include <QJsonArray>

using namespace componentesprueba;

TEST(DBExportToExcel, AnchosFormatosYColumnas)
{
    // The expected widths fit 1.75 times the size, cut to a whole number, with the size held
    // between 10 and 100: 11 gives 19.25 and so 19, 99 gives 173.25 and so 173, and 300 counts as
    // 100.
    const std::pair<int, int> anchos[] = {{0, 17},  {5, 17},   {10, 17},   {11, 19},
                                          {40, 70}, {99, 173}, {100, 175}, {300, 175}};
    for (const auto& [tamano, ancho] : anchos)
        EXPECT_EQ(AnchoColumnaExcel(tamano), ancho) << tamano;

    // Only the part before the semicolon survives, and a currency sign or blanks go, so "$
    // #,##0.0" leaves "#,##0.0". With a comma as Separador the two separators trade places, which
    // turns "#,##0.00" into "#.##0,00".
    const struct {
        const char* Display;
        QChar Separador;
        const char* Formato;
    } formatos[] = {
        {"#,##0.00;-#,##0.00", u'.', "#,##0.00"},
        {"0.000", u'.', "0.000"},
        {"#,##0", u'.', "#,##0"},
        {"0", u'.', "0"},
        {"  ", u'.', ""},
        {"$ #,##0.0", u'.', "#,##0.0"},
        {"#,##0.00;-#,##0.00", u',', "#.##0,00"},
        {"0.000", u',', "0,000"},
        {"#,##0", u',', "#.##0"},
    };
    for (const auto& f : formatos)
        EXPECT_EQ(FormatoNumeroExcel(QString::fromLatin1(f.Display), f.Separador), QString::fromLatin1(f.Formato))
            << f.Display;

    // A text that holds no date pattern gives no format, while an empty one falls back to the
    // day-first date. Minutes are "nn" in the field's format and "mm" in Excel's, hence the
    // changed last pair.
    EXPECT_EQ(FormatoFechaExcel(QStringLiteral("SINFORMATO")), QString());
    EXPECT_EQ(FormatoFechaExcel(QString()), QStringLiteral("dd/mm/yyyy"));
    EXPECT_EQ(FormatoFechaExcel(QStringLiteral("dd/mm/yyyy hh:nn")), QStringLiteral("dd/mm/yyyy hh:mm"));

    // Column letters count from 1 and have no zero digit: 26 is still Z, 27 starts the pairs, 702
    // is 26 × 26 + 26 and so the last pair, and 703 opens the triples.
    const std::pair<int, const char*> letras[] = {{1, "A"},   {26, "Z"},   {27, "AA"},
                                                  {28, "AB"}, {702, "ZZ"}, {703, "AAA"}};
    for (const auto& [k, l] : letras)
        EXPECT_EQ(LetrasColumna(k), QString::fromLatin1(l));

    // ftMemo is refused but ftWideMemo is accepted, so the two memo types can't be treated as one.
    for (TFieldType t : {ftBlob, ftMemo, ftGraphic, ftBytes, ftVarBytes, ftUnknown, ftDataSet, ftOraClob})
        EXPECT_FALSE(CampoExportable(t)) << t;
    for (TFieldType t : {ftString, ftInteger, ftFloat, ftBoolean, ftDate, ftDateTime, ftGuid, ftLargeint, ftWideMemo})
        EXPECT_TRUE(CampoExportable(t)) << t;
}

namespace {

// The sheet as openpyxl reads it: widths, cells (value, type, number format, fill, border).
const char* const LeerLibro = R"PY(
import json, sys, openpyxl
ws = openpyxl.load_workbook(sys.argv[1]).active
out = {"widths": {}, "cells": {}, "max_row": ws.max_row, "max_col": ws.max_column}
for k, d in ws.column_dimensions.items():
    out["widths"][k] = d.width
for row in ws.iter_rows(min_row=1, max_row=ws.max_row):
    for c in row:
        b = c.border
        out["cells"][c.coordinate] = {
            "v": None if c.value is None else str(c.value),
            "t": c.data_type,
            "fmt": c.number_format,
            "fill": (c.fill.fgColor.rgb if c.fill.fill_type == "solid" else ""),
            "border": [s.style or "" for s in (b.left, b.right, b.top, b.bottom)],
            "align": c.alignment.horizontal or "",
        }
print(json.dumps(out))
)PY";

// A table whose first eight fields become columns A to H, in this order; the cell names in the
// test below depend on it. NOTAS and OCULTO come last so that leaving them out moves no other
// column.
struct TablaExcel {
    TMemData t;
    explicit TablaExcel(bool aConFilas)
    {
        // Only this field is given a label, so A1 shows "Código" while a field without one is
        // headed by its name, as H1 is.
        t.AddField<TStringField>(QStringLiteral("CORTO"), 5)->SetDisplayLabel(QStringLiteral("Código"));
        t.AddField<TStringField>(QStringLiteral("MEDIO"), 40);
        t.AddField<TStringField>(QStringLiteral("LARGO"), 300);
        t.AddField<TFloatField>(QStringLiteral("MONTO"))->SetDisplayFormat(QStringLiteral("#,##0.00;-#,##0.00"));
        t.AddField<TDecimalFieldJW>(QStringLiteral("CANTIDAD"))->SetDisplayFormat(QStringLiteral("0.000"));
        t.AddField<TIntegerField>(QStringLiteral("ITEMS"));
        t.AddField<TBooleanField>(QStringLiteral("ACTIVO"));
        t.AddField<TDateField>(QStringLiteral("FECHA"));
        t.AddField<TMemoField>(QStringLiteral("NOTAS"));  // not exported
        t.AddField<TStringField>(QStringLiteral("OCULTO"), 10)->SetVisible(false);
        t.Open();
        if (!aConFilas)
            return;
        for (int i = 1; i <= 3; ++i) {
            t.Append();
            t.FieldByName(QStringLiteral("CORTO"))->SetAsString(QStringLiteral("EMP0%1").arg(i));
            // The second record carries a text that Excel would take for a formula; the others
            // carry leading zeros that a conversion to number would drop.
            t.FieldByName(QStringLiteral("MEDIO"))
                ->SetAsString(i == 2 ? QStringLiteral("=1+1") : QStringLiteral("0012"));
            // Multiples of 1234.5 and 0.25 have an exact binary form, so the values read back can
            // be compared as text.
            t.FieldByName(QStringLiteral("MONTO"))->SetAsFloat(1234.5 * i);
            t.FieldByName(QStringLiteral("CANTIDAD"))->SetAsFloat(0.25 * i);
            t.FieldByName(QStringLiteral("ITEMS"))->SetAsInteger(i);
            t.FieldByName(QStringLiteral("ACTIVO"))->SetAsBoolean(i != 2);
            t.FieldByName(QStringLiteral("FECHA"))->SetAsDateTime(EncodeDate(2026, 3, i));
            t.Post();
        }
        // The cursor rests on the second record, neither the first nor the last, so an export that
        // doesn't put it back is noticed.
        t.First();
        t.Next();
    }
};

}  // namespace

TEST_F(ComponentesTest, ExcelConFilasYVacio)
{
    {
        TablaExcel tabla(true);
        const QString xlsx = Tmp(QStringLiteral("listado.xlsx"));
        QString error;
        ASSERT_TRUE(ExportarDataSetAExcel(tabla.t, xlsx, error)) << error.toStdString();
        EXPECT_EQ(tabla.t.FieldByName(QStringLiteral("CORTO"))->AsString(), QStringLiteral("EMP02"));  // position kept
        const QJsonObject libro = Python(QString::fromLatin1(LeerLibro), {xlsx});
        const QJsonObject anchos = libro[QStringLiteral("widths")].toObject();
        const QJsonObject celdas = libro[QStringLiteral("cells")].toObject();
        auto celda = [&](const char* c) { return celdas[QString::fromLatin1(c)].toObject(); };
        auto texto = [&](const char* c, const char* k) { return celda(c)[QString::fromLatin1(k)].toString(); };
        // Widths 5 → 17, 40 → 70, 300 → 175 (the file keeps Excel's padding on top of the characters).
        EXPECT_EQ(int(anchos[QStringLiteral("A")].toDouble()), 17);
        EXPECT_EQ(int(anchos[QStringLiteral("B")].toDouble()), 70);
        EXPECT_EQ(int(anchos[QStringLiteral("C")].toDouble()), 175);
        EXPECT_EQ(libro[QStringLiteral("max_col")].toInt(), 8);  // memo and hidden fields left out
        EXPECT_EQ(libro[QStringLiteral("max_row")].toInt(), 4);
        EXPECT_EQ(texto("A1", "v"), QStringLiteral("Código"));
        // openpyxl gives colours with the alpha byte first, hence the leading FF.
        EXPECT_EQ(texto("A1", "fill"), QStringLiteral("FFC0C0C0"));
        EXPECT_EQ(texto("H1", "v"), QStringLiteral("FECHA"));
        // Rows 2 and 4 filled, row 3 not.
        for (const char* c : {"A2", "D2", "H2", "A4", "H4"})
            EXPECT_EQ(texto(c, "fill"), QStringLiteral("FFFFFF99")) << c;
        for (const char* c : {"A3", "H3"})
            EXPECT_EQ(texto(c, "fill"), QString()) << c;
        for (const char* c : {"A1", "C2", "H4", "E3"})
            EXPECT_EQ(celda(c)[QStringLiteral("border")].toArray(),
                      QJsonArray({QStringLiteral("thin"), QStringLiteral("thin"), QStringLiteral("thin"),
                                  QStringLiteral("thin")}))
                << c;
        // The negative section of the display format is gone, and the amount is stored as a number
        // (type n), not as formatted text.
        EXPECT_EQ(texto("D2", "fmt"), QStringLiteral("#,##0.00"));
        EXPECT_EQ(texto("D2", "t"), QStringLiteral("n"));
        EXPECT_EQ(texto("D2", "v"), QStringLiteral("1234.5"));
        EXPECT_EQ(texto("D2", "align"), QStringLiteral("right"));
        // Row 3 is the second record, 0.25 × 2 = 0.5; the format adds the zeros only on display.
        EXPECT_EQ(texto("E3", "fmt"), QStringLiteral("0.000"));
        EXPECT_EQ(texto("E3", "v"), QStringLiteral("0.5"));
        EXPECT_EQ(texto("F4", "v"), QStringLiteral("3"));
        EXPECT_EQ(texto("F4", "fmt"), QStringLiteral("General"));
        EXPECT_EQ(texto("G2", "v"), QStringLiteral("Si"));
        EXPECT_EQ(texto("G3", "v"), QStringLiteral("No"));
        EXPECT_EQ(texto("H2", "fmt"), QStringLiteral("dd/mm/yyyy"));
        // Only the start is compared, because openpyxl reads a date cell as a date with time and
        // str adds midnight to it.
        EXPECT_TRUE(texto("H2", "v").startsWith(QLatin1String("2026-03-01")));
        EXPECT_EQ(texto("H2", "align"), QStringLiteral("left"));
        // Text stays text: leading zeros kept, a formula-like text not evaluated.
        EXPECT_EQ(texto("B2", "v"), QStringLiteral("0012"));
        // The format @ marks the cell as text for Excel, which keeps it text when a user edits it;
        // type s below, not f, shows that no formula was stored.
        EXPECT_EQ(texto("B2", "fmt"), QStringLiteral("@"));
        EXPECT_EQ(texto("B3", "v"), QStringLiteral("=1+1"));
        EXPECT_EQ(texto("B3", "t"), QStringLiteral("s"));
    }
    {
        TablaExcel vacia(false);
        const QString xlsx = Tmp(QStringLiteral("vacio.xlsx"));
        QString error;
        ASSERT_TRUE(ExportarDataSetAExcel(vacia.t, xlsx, error)) << error.toStdString();
        const QJsonObject libro = Python(QString::fromLatin1(LeerLibro), {xlsx});
        const QJsonObject celdas = libro[QStringLiteral("cells")].toObject();
        // Without records the sheet still gets one row under the header, filled like the first
        // data row of a full listing.
        EXPECT_EQ(libro[QStringLiteral("max_row")].toInt(), 2);
        for (const char* c : {"A1", "H1"})
            EXPECT_EQ(celdas[QString::fromLatin1(c)].toObject()[QStringLiteral("fill")].toString(),
                      QStringLiteral("FFC0C0C0"));
        for (const char* c : {"A2", "H2"})
            EXPECT_EQ(celdas[QString::fromLatin1(c)].toObject()[QStringLiteral("fill")].toString(),
                      QStringLiteral("FFFFFF99"));
    }
    {
        // Nothing to export, or a folder that cannot be written: an error and no file.
        TMemData soloMemo;
        // A memo is not exportable, so a table with this field alone leaves no columns.
        soloMemo.AddField<TMemoField>(QStringLiteral("NOTAS"));
        soloMemo.Open();
        QString error;
        EXPECT_FALSE(ExportarDataSetAExcel(soloMemo, Tmp(QStringLiteral("memo.xlsx")), error));
        EXPECT_EQ(error, QStringLiteral("No hay columnas para exportar"));
        TablaExcel tabla(true);
        // The temporary folder exists but this subfolder doesn't, and the export must fail instead
        // of creating it. error still holds the earlier text, which this call replaces.
        const QString malo = Tmp(QStringLiteral("no-existe/listado.xlsx"));
        EXPECT_FALSE(ExportarDataSetAExcel(tabla.t, malo, error));
        // Said in Spanish, with the system's cause; the library's words go to the log.
        EXPECT_EQ(error, QStringLiteral("Error en la apertura de Excel (no se pudo crear el archivo: el archivo o su "
                                        "carpeta no existen)"));
        EXPECT_FALSE(QFile::exists(malo));
    }
}
