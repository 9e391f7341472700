/*
 * Turns a dataset into an xlsx workbook by choosing the columns and their formats first and then
 * walking the records once. ExportarDataSetAExcel collects a TColumna per exportable field, gives
 * it a pair of cell formats, writes the header in row 0 and the records from row 1 down.
 * ColumnaExcel sets the class of a column, which in turn decides number format, alignment and the
 * call that writes the cell. The workbook owns its sheet and formats; closing it writes the target
 * file and frees them, so nothing may use them afterwards.
 */
#include "printing/ventanas/uDBExportToExcel.h"

#include "platform/dataset/DataSet.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/MotivosFalla.h"

#include <QFile>

#include <xlsxwriter.h>

#include <cerrno>
#include <cmath>
#include <new>
#include <vector>

bool CampoExportable(TFieldType aTipo)
{
    switch (aTipo) {
    case ftUnknown:
    case ftBytes:
    case ftVarBytes:
    case ftBlob:
    case ftMemo:
    case ftGraphic:
    case ftFmtMemo:
    case ftParadoxOle:
    case ftDBaseOle:
    case ftTypedBinary:
    case ftCursor:
    case ftArray:
    case ftReference:
    case ftDataSet:
    case ftOraBlob:
    case ftOraClob:
    case ftInterface:
    case ftIDispatch:
        return false;
    // A kind that is not listed is exported, so a new binary or nested kind has to be added above.
    default:
        return true;
    }
}

int AnchoColumnaExcel(int aTamano)
{
    const int tamano = aTamano < 10 ? 10 : aTamano > 100 ? 100 : aTamano;
    // A size of 25 gives 43.75, cut to 43; sizes under 10, 0 included, give 17, and those over 100
    // give 175.
    return int(std::trunc(tamano * 1.75));
}

QString FormatoNumeroExcel(const QString& aDisplayFormat, QChar aSeparadorDecimal)
{
    if (aDisplayFormat.trimmed().isEmpty())
        return QString();
    const QString seccion = aDisplayFormat.section(u';', 0, 0);
    // For "#,##0.00;(0)" the section is "#,##0.00": the point is at 5 of 8 characters, so there
    // are 8 - 5 - 1 = 2 decimals. What follows the point is only counted, whatever the characters
    // are.
    const qsizetype punto = seccion.indexOf(u'.');
    const int decimales = punto < 0 ? 0 : int(seccion.size() - punto - 1);
    QString formato = seccion.contains(u',') ? QStringLiteral("#,##0") : QStringLiteral("0");
    if (decimales > 0)
        formato += u'.' + QString(decimales, u'0');
    if (aSeparadorDecimal == u',') {
        // Both positions are found before either is written. Otherwise "0.00" would become "0,00",
        // the search for the comma would hit the new one, and the text would end as it began.
        const qsizetype p = formato.indexOf(u'.');
        const qsizetype c = formato.indexOf(u',');
        if (p >= 0)
            formato[p] = u',';
        if (c >= 0)
            formato[c] = u'.';
    }
    return formato;
}

QString FormatoFechaExcel(const QString& aDisplayFormat)
{
    if (aDisplayFormat == QLatin1String("SINFORMATO"))
        return QString();
    if (aDisplayFormat.isEmpty())
        return QStringLiteral("dd/mm/yyyy");
    QString formato = aDisplayFormat;
    // "hh:nn" becomes "hh:mm"; Excel reads an m next to the hours as minutes. Only the lower-case
    // n is replaced.
    return formato.replace(u'n', u'm');
}

TColumnaExcel ColumnaExcel(const TField& aCampo)
{
    const TFieldType t = aCampo.DataType();
    // Dates are told apart first, so the switch sorts the rest; a kind it does not name is written
    // as text.
    if (IsDateTimeType(t))
        return ceFecha;
    switch (t) {
    case ftFloat:
    case ftCurrency:
    case ftBCD:
    case ftFMTBcd:
        return ceDecimal;
    case ftSmallint:
    case ftInteger:
    case ftWord:
    case ftAutoInc:
    case ftLargeint:
        return ceEntero;
    case ftBoolean:
        return ceLogico;
    default:
        return ceTexto;
    }
}

QString LetrasColumna(int k)
{
    QString letras;
    // Letters have no zero digit, hence the k - 1 in both places: 28 gives 27 % 26 = 1 (B), then k
    // = 27 / 26 = 1 gives A, so "AB". Zero or a negative k gives an empty text.
    for (; k > 0; k = (k - 1) / 26)
        letras.prepend(QChar(u'A' + (k - 1) % 26));
    return letras;
}

namespace {

QString DisplayFormatDe(const TField& aCampo)
{
    // Fields that are neither numeric nor dates give an empty text, which the format functions
    // take as a blank format.
    if (auto n = dynamic_cast<const TNumericField*>(&aCampo))
        return n->DisplayFormat();
    if (auto d = dynamic_cast<const TDateTimeField*>(&aCampo))
        return d->DisplayFormat();
    return QString();
}

// Why the workbook could not be written, in Spanish (the library's own words to the log only); Codigo: the system's
// number seen right after the failure (0: none).
QString MensajeXlsx(lxw_error e, int Codigo)
{
    RegistrarDetalle(QStringLiteral("libxlsxwriter: %1").arg(QString::fromUtf8(lxw_strerror(e))));
    // The system's reason is added to file, temporary file and zip failures; the other messages
    // leave it out.
    const QString sistema = Codigo != 0 ? QStringLiteral(": ") + MotivoErrorSistema(Codigo) : QString();
    switch (e) {
    case LXW_ERROR_CREATING_XLSX_FILE:
        return QStringLiteral("no se pudo crear el archivo") + sistema;
    case LXW_ERROR_CREATING_TMPFILE:
    case LXW_ERROR_READING_TMPFILE:
        return QStringLiteral("no se pudo usar un archivo temporal") + sistema;
    case LXW_ERROR_ZIP_FILE_OPERATION:
    case LXW_ERROR_ZIP_FILE_ADD:
    case LXW_ERROR_ZIP_CLOSE:
    case LXW_ERROR_ZIP_BAD_ZIP_FILE:
    case LXW_ERROR_ZIP_INTERNAL_ERROR:
    case LXW_ERROR_ZIP_PARAMETER_ERROR:
        return QStringLiteral("no se pudo escribir el contenido del archivo") + sistema;
    case LXW_ERROR_MEMORY_MALLOC_FAILED:
        return QStringLiteral("no queda memoria disponible");
    case LXW_ERROR_MAX_STRING_LENGTH_EXCEEDED:
    case LXW_ERROR_255_STRING_LENGTH_EXCEEDED:
    case LXW_ERROR_128_STRING_LENGTH_EXCEEDED:
    case LXW_ERROR_32_STRING_LENGTH_EXCEEDED:
        return QStringLiteral("un texto es más largo de lo que admite una celda");
    default:
        return QStringLiteral("no se pudo escribir el libro (código %1)").arg(int(e));
    }
}

// One column: its field, how it is written, and its two cell formats (plain and on a filled row).
struct TColumna {
    TField* Campo;
    TColumnaExcel Clase;
    QString Formato;
    // Both formats belong to the workbook and stay null until it exists.
    lxw_format* Normal = nullptr;
    lxw_format* Relleno = nullptr;
};

constexpr lxw_color_t GrisEncabezado = 0xC0C0C0;
constexpr lxw_color_t AmarilloFila = 0xFFFF99;

lxw_format* FormatoCelda(lxw_workbook* aLibro, const TColumna& aColumna, bool aRelleno)
{
    lxw_format* f = workbook_add_format(aLibro);
    format_set_border(f, LXW_BORDER_THIN);
    // A column without a number format, such as an integer one, keeps Excel's General format.
    if (!aColumna.Formato.isEmpty())
        format_set_num_format(f, aColumna.Formato.toUtf8().constData());
    format_set_align(f, aColumna.Clase == ceDecimal || aColumna.Clase == ceEntero ? LXW_ALIGN_RIGHT : LXW_ALIGN_LEFT);
    if (aRelleno) {
        format_set_pattern(f, LXW_PATTERN_SOLID);
        format_set_bg_color(f, AmarilloFila);
    }
    return f;
}

// Puts the dataset back on its record and its controls on, whatever happened.
class TPosicionGuardada {
public:
    // The bookmark is taken before the walk moves the dataset, and the controls stay off so that
    // they do not follow it record by record.
    explicit TPosicionGuardada(TDataSet& aDataSet) : FDataSet(aDataSet), FMarca(aDataSet.GetBookmark())
    {
        FDataSet.DisableControls();
    }
    ~TPosicionGuardada()
    {
        // A destructor that throws while another exception unwinds ends the program, so a failed
        // return to the record is swallowed; the controls are switched on after it in either case.
        try {
            if (FMarca && FDataSet.BookmarkValid(FMarca))
                FDataSet.GotoBookmark(FMarca);
        } catch (...) {
        }
        FDataSet.EnableControls();
    }

private:
    TDataSet& FDataSet;
    TBookmark FMarca;
};

}  // namespace

bool ExportarDataSetAExcel(TDataSet& DataSet, const QString& aArchivo, QString& Error)
{
    Error.clear();
    std::vector<TColumna> columnas;
    for (int i = 0; i < DataSet.FieldCount(); ++i) {
        TField* campo = DataSet.Fields(i);
        if (!campo->Visible() || !CampoExportable(campo->DataType()))
            continue;
        // Integer columns get no format. Text and Boolean columns get "@", Excel's text format,
        // unless the field has an edit mask.
        TColumna c{campo, ColumnaExcel(*campo), QString()};
        // The file keeps the number formats in Excel's own notation, which Excel shows in the user's convention.
        if (c.Clase == ceFecha)
            c.Formato = FormatoFechaExcel(DisplayFormatDe(*campo));
        else if (c.Clase == ceDecimal)
            c.Formato = FormatoNumeroExcel(DisplayFormatDe(*campo));
        else if (c.Clase == ceTexto || c.Clase == ceLogico)
            c.Formato = campo->EditMask().isEmpty() ? QStringLiteral("@") : QString();
        columnas.push_back(c);
    }
    if (columnas.empty()) {
        Error = QStringLiteral("No hay columnas para exportar");
        return false;
    }

    lxw_workbook* libro = workbook_new(QFile::encodeName(aArchivo).constData());
    if (!libro) {
        Error = QStringLiteral("Error en la apertura de Excel (no se pudo crear el libro %1)").arg(aArchivo);
        return false;
    }
    // workbook_close frees the workbook even when it fails, so it may run only once; cerrado
    // records that it has run.
    bool cerrado = false;
    auto cerrar = [&]() -> lxw_error {
        cerrado = true;
        return workbook_close(libro);
    };
    lxw_worksheet* hoja = workbook_add_worksheet(libro, nullptr);
    if (!hoja) {
        cerrar();
        // Closing is what creates the file, so the removal has to come after it.
        QFile::remove(aArchivo);
        Error = QStringLiteral("Error en la obtención de la Hoja de Excel (no se pudo agregar la hoja)");
        return false;
    }

    lxw_format* encabezado = workbook_add_format(libro);
    format_set_border(encabezado, LXW_BORDER_THIN);
    format_set_pattern(encabezado, LXW_PATTERN_SOLID);
    format_set_bg_color(encabezado, GrisEncabezado);
    // A fill without borders, used only for the row that stands in when there are no records.
    lxw_format* vacioRelleno = workbook_add_format(libro);
    format_set_pattern(vacioRelleno, LXW_PATTERN_SOLID);
    format_set_bg_color(vacioRelleno, AmarilloFila);

    for (size_t k = 0; k < columnas.size(); ++k) {
        TColumna& c = columnas[k];
        c.Normal = FormatoCelda(libro, c, false);
        c.Relleno = FormatoCelda(libro, c, true);
        worksheet_set_column(hoja, lxw_col_t(k), lxw_col_t(k), AnchoColumnaExcel(c.Campo->Size()), nullptr);
        worksheet_write_string(hoja, 0, lxw_col_t(k), c.Campo->DisplayName().toUtf8().constData(), encabezado);
    }

    lxw_row_t fila = 1;
    try {
        // Lives inside the try, so its destructor runs before the catch body: the dataset is back
        // on its record before the workbook is closed.
        TPosicionGuardada posicion(DataSet);
        QByteArray texto;
        for (DataSet.First(); !DataSet.Eof(); DataSet.Next(), ++fila) {
            // Sheet rows 2, 4, 6 ... (the first data row and every other one after it) are filled.
            const bool relleno = fila % 2 == 1;
            for (size_t k = 0; k < columnas.size(); ++k) {
                const TColumna& c = columnas[k];
                lxw_format* f = relleno ? c.Relleno : c.Normal;
                const lxw_col_t col = lxw_col_t(k);
                TField& campo = *c.Campo;
                // Null dates and numbers become empty cells that keep their border and fill. Null
                // texts and Booleans go on to the switch and are written as AsString, DisplayText
                // or AsBoolean gives them.
                if (campo.IsNull() && c.Clase != ceLogico && c.Clase != ceTexto) {
                    worksheet_write_blank(hoja, fila, col, f);
                    continue;
                }
                switch (c.Clase) {
                case ceFecha: {
                    const TDateTime v = campo.AsDateTime();
                    // Without a format ("SINFORMATO") only 0 counts as no date; with one, 0 and
                    // negative values both leave the cell blank.
                    if (c.Formato.isEmpty() ? v != 0 : v > 0)
                        worksheet_write_number(hoja, fila, col, v, f);
                    else
                        worksheet_write_blank(hoja, fila, col, f);
                    break;
                }
                case ceLogico:
                    worksheet_write_string(hoja, fila, col, campo.AsBoolean() ? "Si" : "No", f);
                    break;
                case ceEntero:
                    worksheet_write_number(hoja, fila, col, double(campo.AsLargeInt()), f);
                    break;
                case ceDecimal:
                    worksheet_write_number(hoja, fila, col, campo.AsFloat(), f);
                    break;
                case ceTexto:
                    // A field with an edit mask is written as it is displayed, any other by its
                    // AsString value.
                    texto = (campo.EditMask().isEmpty() ? campo.AsString() : campo.DisplayText()).toUtf8();
                    worksheet_write_string(hoja, fila, col, texto.constData(), f);
                    break;
                }
            }
        }
    } catch (const std::exception& e) {
        cerrar();
        QFile::remove(aArchivo);
        // Our own failures speak Spanish; a library's words go to the log.
        const auto* propia = dynamic_cast<const Exception*>(&e);
        if (!propia)
            RegistrarDetalle(QStringLiteral("Exportación a Excel: %1").arg(QString::fromUtf8(e.what())));
        Error =
            QStringLiteral("Error en la apertura de Excel (%1)")
                .arg(propia                                    ? propia->Message()
                     : dynamic_cast<const std::bad_alloc*>(&e) ? QStringLiteral("no queda memoria disponible")
                                                               : QStringLiteral("falla interna al escribir el libro"));
        return false;
    }
    // Without records the first data row is still filled.
    if (fila == 1)
        for (size_t k = 0; k < columnas.size(); ++k)
            worksheet_write_blank(hoja, 1, lxw_col_t(k), vacioRelleno);

    worksheet_activate(hoja);
    // The file is written while the workbook closes, so a bad path or a full disk shows up here.
    // errno is cleared before and copied right after, because removing the file or logging could
    // change it.
    errno = 0;
    const lxw_error e = cerrado ? LXW_NO_ERROR : cerrar();
    const int codigo = errno;
    if (e != LXW_NO_ERROR) {
        QFile::remove(aArchivo);
        Error = QStringLiteral("Error en la apertura de Excel (%1)").arg(MensajeXlsx(e, codigo));
        return false;
    }
    return true;
}
