#pragma once
// The export of a dataset to an Excel workbook (libxlsxwriter): one column per visible, exportable field, the
// display names in a grey header row, the rows of the dataset under it with every other row filled, thin borders
// around every cell of the table, and each column's width, number format and alignment taken from its field. The
// workbook is written to a file; the caller opens it.
//
// Values are written with their type: dates as dates, numbers as numbers, Booleans as "Si"/"No" and every other
// text as text (never read as a formula).

#include "platform/dataset/Fields.h"

#include <QChar>
#include <QString>

class TDataSet;

// The fields that can be exported: every kind but the unknown, binary, blob, memo, graphic, OLE, cursor, array,
// reference, nested dataset, interface and dispatch kinds.
bool CampoExportable(TFieldType aTipo);

// The column width in characters: the field's size clamped to 10..100, times 1.75, truncated.
int AnchoColumnaExcel(int aTamano);

// The number format of a display format: nothing when blank; the first ";" section decides: "#,##0" when it holds
// ",", else "0"; with decimals (the characters after the first "."), "." and as many "0". With a "," decimal
// separator the first "." and the first "," of the result trade places.
QString FormatoNumeroExcel(const QString& aDisplayFormat, QChar aSeparadorDecimal = u'.');

// The number format of a date or time column: "" for "SINFORMATO", "dd/mm/yyyy" for a blank display format,
// otherwise the display format with every "n" (minutes) written "m".
QString FormatoFechaExcel(const QString& aDisplayFormat);

// How a field's column is written.
enum TColumnaExcel { ceFecha, ceDecimal, ceEntero, ceLogico, ceTexto };
TColumnaExcel ColumnaExcel(const TField& aCampo);

// The letters of column k (from 1): A .. Z, AA, AB ...
QString LetrasColumna(int k);

// Writes the dataset's rows to aArchivo (the dataset's position is kept). False with the reason in Error:
// "Error en la apertura de Excel (...)" when the workbook cannot be created or written, "Error en la obtención de
// la Hoja de Excel (...)" when the sheet cannot be added, "No hay columnas para exportar" without exportable
// fields. A failed write leaves no file behind.
bool ExportarDataSetAExcel(TDataSet& DataSet, const QString& aArchivo, QString& Error);
