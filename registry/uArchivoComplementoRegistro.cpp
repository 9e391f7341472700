/*
 * Builds and writes the registry complement files: lines of ";"-separated values in Windows-1252,
 * with one layout per kind of file. ColumnasComplemento is the single table of titles, fields and
 * conversions, and both header and rows are built from it, so they stay aligned.
 * ValidarSeleccionComplemento checks that something is marked, ContenidoComplemento pairs the
 * marked documents with the dataset's rows, BytesComplemento encodes the lines and
 * GrabarArchivoComplemento puts them at the destination. The only state kept between calls here is
 * the replaceable write step.
 */
#include "registry/uArchivoComplementoRegistro.h"

#include "foundation/uArchivoNuevo.h"
#include "platform/rtl/Codecs.h"
#include "platform/rtl/Exceptions.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSaveFile>

#include <cerrno>
#include <cmath>
#include <tuple>

namespace {

// A mark or an id as the row holds it (a null counts as unmarked, or as no id).
bool Marcado(const Variant& v) { return !v.IsClear() && v.ToBool(); }
int Entero(const Variant& v) { return v.IsClear() ? 0 : v.ToInt(); }

using C = TConversionComplemento;

QList<TColumnaComplemento> Tabla(std::initializer_list<std::tuple<const char*, const char*, C>> aFilas)
{
    QList<TColumnaComplemento> columnas;
    for (const auto& [titulo, campo, conversion] : aFilas)
        columnas.append({QString::fromUtf8(titulo), QString::fromLatin1(campo), conversion});
    return columnas;
}

// The replacement for the write step, shared by the whole process; while it is empty,
// GrabarArchivoComplemento writes to the file itself.
std::function<qint64(QIODevice&, const QByteArray&)>& Escritura()
{
    static std::function<qint64(QIODevice&, const QByteArray&)> escribir;
    return escribir;
}

QString Valor(const QString& aTexto, C aConversion)
{
    switch (aConversion) {
    case C::Importe:
        return FormatearImporte(aTexto);
    case C::Codigo:
        return CodigoComplemento(aTexto);
    case C::Vacio:
        return QString();
    case C::Texto:
        break;
    }
    return aTexto;
}

// A field the dataset lacks gives an empty cell and no error, so a name in the table that matches
// nothing shows up only as a blank column.
QString TextoCampo(TDataSet& aDataSet, const QString& aCampo)
{
    TField* f = aDataSet.FindField(aCampo);
    return f ? f->AsString() : QString();
}

}  // namespace

// The prefix is picked by the kind's numeric value, so the array has to follow the enum's order
// and grow with it. The day is ignored: any day of March 2024 gives 202403.csv after the prefix.
// An empty RUT drops its underscore too.
QString NombreArchivoComplemento(TipoArchivoAGenerar aTipo, TDateTime aPeriodo, const QString& aRut)
{
    static const char* const prefijos[] = {"COMPRA_MANUALES_", "VENTA_MANUALES_", "CARACTERIZACION_", "RESUMEN_VENTA_"};
    int y = 0, m = 0, d = 0;
    DecodeDate(aPeriodo, y, m, d);
    const QString rut = RutEnNombreArchivo(aRut);
    return (rut.isEmpty() ? QString() : rut + u'_') + QString::fromLatin1(prefijos[int(aTipo)]) +
           QStringLiteral("%1%2.csv").arg(y, 4, 10, QLatin1Char('0')).arg(m, 2, 10, QLatin1Char('0'));
}

bool EsArchivoDeCompras(TipoArchivoAGenerar aTipo)
{
    return aTipo == taNoElectCompras || aTipo == taCaracterizacionCompra;
}

// Blank and zero both give an empty cell. A whole number is parsed as an integer; anything else
// goes through a double and is rounded: 1500.5 gives 1500, 1501.5 gives 1502 and 0.4 an empty
// cell. Only a point is a decimal mark here, so 12,5 raises the exception.
QString FormatearImporte(const QString& aTexto)
{
    const QString texto = aTexto.trimmed();
    if (texto.isEmpty())
        return QString();
    bool ok = false;
    // A whole amount goes with all its digits (the format allows 18; a double keeps 15).
    const qint64 entero = texto.toLongLong(&ok);
    if (ok)
        return entero == 0 ? QString() : QString::number(entero);
    const double valor = texto.toDouble(&ok);
    if (!ok || !std::isfinite(valor))
        throw Exception(QStringLiteral("El importe '") + texto + QStringLiteral("' no es un número válido."));
    // nearbyint rounds in the current mode, to nearest with halves to even by default.
    const double redondeado = std::nearbyint(valor);
    // Zero is tested after the cast, which turns the -0.0 that -0.3 rounds to into a plain 0.
    const QString resultado = QString::number(static_cast<qint64>(redondeado));
    return resultado == QLatin1String("0") ? QString() : resultado;
}

// Only the exact text 0 is blanked; 00 or a 0 with spaces stays as it is.
QString CodigoComplemento(const QString& aTexto) { return aTexto == QLatin1String("0") ? QString() : aTexto; }

// The order of the entries is the order of the columns in the file. C::Importe rounds and blanks
// zeros, C::Codigo only blanks a 0, and C::Texto passes the dataset's text unchanged, so a zero
// there is written as 0. Field names have to match the dataset's, odd spellings included.
QList<TColumnaComplemento> ColumnasComplemento(TipoArchivoAGenerar aTipo)
{
    switch (aTipo) {
    case taNoElectCompras:
        return Tabla({
            {"Tipo Doc", "T_DOC_DTE", C::Texto},
            {"Folio", "N_COMP", C::Texto},
            {"Rut Contraparte", "N_CUIT", C::Texto},
            {"Tasa Impuesto", "TASA", C::Importe},
            {"Razón Social Contraparte", "RAZON_SOCI", C::Texto},
            {"Tipo Impuesto[1=IVA:2=LEY 18211]", "TIPO_IMPUESTO", C::Texto},
            {"Fecha Emisión", "FECHA_EMIS", C::Texto},
            {"Monto Exento", "IMPORTE_EX", C::Importe},
            {"Monto Neto", "IMPORTE_NE", C::Importe},
            {"Monto IVA (Recuperable)", "IMP_IVA", C::Importe},
            {"Cod IVA no Rec", "COD_NO_RECUP", C::Texto},
            {"Monto IVA no Rec", "MONTO_IVA_NO_RECUP", C::Importe},
            {"IVA Uso Común", "IVA_USO_COMUN", C::Importe},
            {"Cod Otro Imp (Con Crédito)", "COD_OTRO_IMPUESTO", C::Texto},
            {"Tasa Otro Imp (Con Crédito)", "TASA_OTRO_IMP", C::Importe},
            {"Monto Otro Imp (Con Crédito)", "MONTO_OTRO_IMP_CC", C::Importe},
            {"Monto Otro Imp Sin Crédito", "MONTO_OTRO_IMP_SC", C::Importe},
            {"Monto Activo Fijo", "MONTO_NETO_AF", C::Importe},
            {"Monto IVA Activo Fijo", "IVA_AF", C::Importe},
            {"IVA No Retenido", "IVA_NO_RETENIDO", C::Importe},
            {"Tabacos - Puros", "MONTO_IMP_CIGARROS_PUROS", C::Importe},
            {"Tabacos - Cigarrillos", "MONTO_IMP_CIGARROS", C::Importe},
            {"Tabacos - Elaborados", "MONTO_IMP_TABACO_ELABORADO", C::Importe},
            {"Codigo sucursal SII", "SUCURS_SII", C::Codigo},
            {"Numero Interno", "NCOMP_IN_C", C::Texto},
            {"Emisor/Receptor", "NOTA_DE_DEB_O_CRED_POR_FC", C::Texto},
            {"Monto Total", "IMPORTE_TO", C::Importe},
            {"Tipo Transaccion", "TTC", C::Codigo},
        });
    case taNoElectVentas:
        // The same title may be converted differently in purchases and sales: TASA is rounded
        // there and copied as text here.
        return Tabla({
            {"Tipo Doc", "T_DOC_DTE", C::Texto},
            {"Folio", "N_COMP", C::Texto},
            {"Rut Contraparte", "N_CUIT", C::Texto},
            {"Tasa Impuesto", "TASA", C::Texto},
            {"Razón Social Contraparte", "RAZON_SOCI", C::Texto},
            {"Fecha Emisión", "FECHA_EMIS", C::Texto},
            {"Monto Exento", "IMPORTE_EX", C::Importe},
            {"Monto Neto", "IMPORTE_NE", C::Importe},
            {"Monto IVA (Recuperable)", "IMP_IVA", C::Importe},
            {"IVA Fuera Plazo (Nota Credito)", "IMP_IVA_FUERA_PLAZO", C::Importe},
            {"Cod Otro Imp (Con Crédito)", "COD_OTRO_IMPUESTO", C::Codigo},
            {"Tasa Otro Imp (Con Crédito)", "TASA_OTRO_IMPUESTO", C::Importe},
            {"Monto Otro Imp (Con Crédito)", "MONTO_OTRO_IMPUESTO", C::Importe},
            {"Monto IVA Propio", "MONTO_IVA_PROPIO", C::Importe},
            {"Monto IVA Terceros", "MONTO_IVA_TERCEROS", C::Texto},
            {"IVA Retenido Total", "MONTO_IVA_RETENIDO_TOTAL", C::Texto},
            {"IVA Retenido Parcial", "MONTO_IVA_RETENIDO_PARCIAL", C::Texto},
            {"IVA No Retenido", "MONTO_IVA_NO_RETENIDO", C::Texto},
            {"Ley 18211", "MONTO_IMPUESTO_ZONA_FRANCA", C::Texto},
            {"Credito Constructoras", "MONTO_CREDITO_ESPECIAL", C::Texto},
            {"Tipo Doc Referencia", "TIPO_DOCUMENTO_REFERENCIA", C::Texto},
            {"Folio Documento Referencia", "FOLIO_DOCUMENTO_REFERENCA", C::Texto},
            {"Depósito por Envase", "MONTO_DEPPOSITO_ENVASES", C::Texto},
            {"Monto No Facturable", "MONTO_NO_FACTURABLE", C::Texto},
            {"Monto Periodo", "MONTO_PERIODO", C::Importe},
            {"Venta Pasaje Nacional", "MONTO_VENTA_PASAJE_NACIONAL", C::Texto},
            {"Venta Pasaje Internacional", "MONTO_VENTA_PASAJE_INTERNACIONAL", C::Texto},
            {"Numero Id Receptor Extranjero", "NUMERO_IDENTIFICADOR_RECEPTOR_EXT", C::Texto},
            {"Nacionalidad", "NACIONALIDAD", C::Texto},
            {"Indicador de Servicio", "IND_FACTURACION_DE_SERVICIO_ESP", C::Texto},
            {"Indicador sin Costo", "IND_VENTA_SIN_COSTO", C::Texto},
            {"Rut Liquidador", "RUT_LIQUIDADOR", C::Texto},
            {"Valor Neto Comisiones", "MONTO_VALOR_NETO_COMISIONES", C::Texto},
            {"Valor Comisiones Exentos", "MONTO_VALOR_COMISIONES_EXENTAS", C::Texto},
            {"Valor IVA Comisiones", "MONTO_VALOR_IVA_COMISIONES", C::Texto},
            {"Codigo sucursal SII", "CODIGO_SUCURSAL_SII", C::Codigo},
            {"Numero Interno", "NUM_INTERNO", C::Texto},
            {"Emisor/Receptor", "NOTA_DEB_CRED_FACT_COMPRAS", C::Texto},
            {"Monto Total", "IMPORTE_TO", C::Importe},
            {"Tipo Transaccion", "TTV", C::Codigo},
        });
    case taCaracterizacionCompra:
        return Tabla({
            {"Rut-DV", "N_CUIT", C::Texto},
            {"Codigo_Tipo_Doc ", "T_DOC_DTE", C::Texto},
            {"Folio_Doc", "N_COMP", C::Texto},
            {"TpoTranCompra", "TTC", C::Texto},
            {"Codigo_IVA_E_Imptos", "COD_IVA_E_IMPUESTOS", C::Texto},
        });
    case taResumenVenta:
        break;
    }
    // The C::Vacio columns have no field, yet keep their places so that Monto Total stays the
    // tenth.
    return Tabla({
        {"Tipo Docto", "T_DOC_DTE", C::Texto},
        {"Numero de Doctos", "CANTIDAD", C::Texto},
        {"Operaciones Exentas", "OPERACIONES_EXENTAS", C::Texto},
        {"Monto Exento", "IMPORTE_EX", C::Importe},
        {"Montos Netos", "IMPORTE_GR", C::Importe},
        {"Montos de IVA", "IMPORTE_IV", C::Importe},
        {"Monto IVA Propio", "", C::Vacio},
        {"Monto IVA Terceros", "", C::Vacio},
        {"Ley 18.211", "", C::Vacio},
        {"Monto Total", "IMPORTE_TO", C::Importe},
    });
}

QString EncabezadoComplemento(TipoArchivoAGenerar aTipo)
{
    QStringList titulos;
    for (const TColumnaComplemento& c : ColumnasComplemento(aTipo))
        titulos << c.Titulo;
    return titulos.join(u';');
}

// A C::Vacio cell is filled without calling aValor, which would be asked for an empty field name.
// Summary texts of 35, 12, 0, 0, 1000.4, 190 and 1190 give 35;12;0;;1000;190;;;;1190: Operaciones
// Exentas keeps its 0, Monto Exento loses it.
QString LineaComplemento(TipoArchivoAGenerar aTipo, const std::function<QString(const QString&)>& aValor)
{
    QStringList valores;
    for (const TColumnaComplemento& c : ColumnasComplemento(aTipo))
        valores << (c.Conversion == C::Vacio ? QString() : Valor(aValor(c.Campo), c.Conversion));
    return valores.join(u';');
}

QByteArray BytesComplemento(const QStringList& aLineas)
{
    QString texto;
    for (const QString& l : aLineas)
        texto += l + QStringLiteral("\r\n");
    return EncodeCp1252(texto);
}

bool GenerarArchivoHabilitado(const QString& aDestino)
{
    if (aDestino.trimmed().isEmpty())
        return false;
    const QString nombre = QFileInfo(aDestino.trimmed()).fileName().trimmed();
    // Five characters mean at least one before the extension: ".csv" alone is refused, "a.CSV" is
    // accepted.
    return nombre.size() >= 5 && nombre.toUpper().endsWith(QLatin1String(".CSV"));
}

// Tries the folder by creating and deleting a probe beside the destination, whose own content is
// not touched. The question about overwriting comes last, so it is asked only when the file exists
// and the probe succeeded. A folder made here stays even if the answer is no.
TResultadoDestino ValidarDestinoComplemento(const QString& aDestino, const std::function<bool()>& aSobrescribir)
{
    const QFileInfo destino(aDestino);
    if (!QDir().mkpath(destino.absolutePath()))
        return TResultadoDestino::SinAcceso;
    const QString prueba = aDestino + QStringLiteral("PRUEBA");
    {
        QFile archivo(prueba);
        const bool creado = archivo.open(QIODevice::WriteOnly);
        // Closed before it is removed, since Windows does not normally delete an open file.
        archivo.close();
        // The probe goes whatever happened (a probe left by an earlier failure too).
        const bool borrado = !QFile::exists(prueba) || QFile::remove(prueba);
        if (!creado || !borrado)
            return TResultadoDestino::SinAcceso;
    }
    if (QFileInfo::exists(aDestino) && !aSobrescribir())
        return TResultadoDestino::NoSobrescribir;
    return TResultadoDestino::Valido;
}

void ValidarSeleccionComplemento(TdmRegistroDeComprasYVentas& aModulo)
{
    TDataSet& seleccion = *aModulo.cmdDetalleComprobantes;
    if (!seleccion.Active() || seleccion.RecordCount() == 0)
        throw Exception(QStringLiteral("No existe información para consultar."));
    TField* marca = seleccion.FieldByName(QStringLiteral("SELECCIONADO"));
    for (int i = 0; i < seleccion.ViewRecordCount(); ++i)
        if (Marcado(seleccion.ValueAt(i, marca)))
            return;
    throw Exception(QStringLiteral("Debe seleccionar al menos un comprobante para generar el archivo."));
}

// The rows come in one of two ways. The summary sends the ids of the marked documents to
// GetResumenVentas and writes every row the dataset then gives. The other kinds write only the
// rows matched to marked documents, in the order of the selection.
QStringList ContenidoComplemento(TdmRegistroDeComprasYVentas& aModulo)
{
    const TipoArchivoAGenerar tipo = aModulo.GetTipoArchivoAGenerar();
    TDataSet& seleccion = *aModulo.cmdDetalleComprobantes;
    TField* marca = seleccion.FieldByName(QStringLiteral("SELECCIONADO"));
    TField* idSeleccion = seleccion.FieldByName(QStringLiteral("ID_COMP"));
    TDataSet& datos = *aModulo.GetDataSet();
    // The lines of the kind's dataset rows, read with the fields' own texts (floats as the rtl's FloatToStr writes
    // them), by row position.
    const auto lineasDeDatos = [&datos, tipo] {
        QStringList lineas;
        datos.First();
        while (!datos.Eof()) {
            lineas << LineaComplemento(tipo, [&datos](const QString& campo) { return TextoCampo(datos, campo); });
            datos.Next();
        }
        return lineas;
    };
    QStringList lineas{EncabezadoComplemento(tipo)};
    if (tipo == taResumenVenta) {
        QList<int> ids;
        for (int i = 0; i < seleccion.ViewRecordCount(); ++i)
            if (Marcado(seleccion.ValueAt(i, marca)))
                ids << Entero(seleccion.ValueAt(i, idSeleccion));
        // Has to run before the lines are read: the lambda walks the dataset only when called, in
        // the return below.
        aModulo.GetResumenVentas(ids);
        return lineas + lineasDeDatos();
    }
    const QStringList filasDatos = lineasDeDatos();
    // The rows of each document in the kind's dataset, in order.
    TField* idDatos = datos.FieldByName(QStringLiteral("ID_COMP"));
    QHash<int, QList<int>> filasDe;
    for (int i = 0; i < datos.ViewRecordCount(); ++i)
        filasDe[Entero(datos.ValueAt(i, idDatos))].append(i);
    // An id can occur on several rows. Its n-th row in the selection is matched with its n-th in
    // the dataset, so unmarked rows are counted too. If id 7 has an unmarked row, then a marked
    // one, and dataset rows 4 and 5, the marked one has n = 1 and takes row 5; counting marked
    // rows only would take row 4.
    QHash<int, int> vistas;
    for (int i = 0; i < seleccion.ViewRecordCount(); ++i) {
        const int id = Entero(seleccion.ValueAt(i, idSeleccion));
        const int n = vistas[id]++;
        if (!Marcado(seleccion.ValueAt(i, marca)))
            continue;
        const QList<int> filas = filasDe.value(id);
        // A marked row with no counterpart in the dataset adds no line.
        if (n < filas.size() && filas[n] < filasDatos.size())
            lineas << filasDatos[filas[n]];
    }
    return lineas;
}

// Holds for later calls of GrabarArchivoComplemento until set again; an empty function restores
// the ordinary write. The function has to return the number of bytes written, since any count
// other than the full size is treated as a failure.
void SetEscrituraComplemento(std::function<qint64(QIODevice&, const QByteArray&)> aEscribir)
{
    Escritura() = std::move(aEscribir);
}

// Writes to a temporary file that commit renames over the destination, so a failure before that
// leaves an existing file as it was. fallar throws each time, which is why no return follows its
// calls.
void GrabarArchivoComplemento(const QString& aDestino, const QByteArray& aBytes)
{
    const auto fallar = [](const QString& aMensaje) {
        throw Exception(QStringLiteral("No se puede acceder al directorio espesificado. \r\nError: ") + aMensaje);
    };
    QSaveFile archivo(aDestino);
    // The temporary file goes beside the destination, never in its place.
    archivo.setDirectWriteFallback(false);
    // Each failure's reason in Spanish (the system's number taken at once; the file's text only where it says more).
    const auto motivo = [&archivo](int codigo) { return MotivoFallaArchivo(archivo, codigo); };
    // Cleared so that a number left by some earlier call is not given as the reason.
    errno = 0;
    if (!archivo.open(QIODevice::WriteOnly))
        fallar(motivo(errno));
    const qint64 escritos = Escritura() ? Escritura()(archivo, aBytes) : archivo.write(aBytes);
    // A short file goes to its buffer whole: only the flush finds the disk full, and the commit alone would put the
    // cut file in place.
    if (escritos != aBytes.size() || !archivo.flush()) {
        // Saved first, as the calls that follow may change errno.
        const int codigo = errno;
        // With neither a system number nor a text from the file, the reason given is an incomplete
        // write.
        const QString error = archivo.errorString().isEmpty() && codigo == 0 ? QString() : motivo(codigo);
        archivo.cancelWriting();
        fallar(error.isEmpty() ? QStringLiteral("escritura incompleta") : error);
    }
    errno = 0;
    if (!archivo.commit())
        fallar(motivo(errno));
}

// The purchase or sales ending follows EsArchivoDeCompras; the sentence on annulled documents goes
// only with taNoElectVentas, not with the sales summary.
QString MensajeArchivoGenerado(TipoArchivoAGenerar aTipo)
{
    return QStringLiteral("Archivo generado. Suba la información desde la página del SII, opción:\r\n"
                          "Carga Masiva de Complemento de Registro de ") +
           (EsArchivoDeCompras(aTipo) ? QStringLiteral("Compra.") : QStringLiteral("Venta.")) +
           (aTipo == taNoElectVentas ? QStringLiteral("\r\nLos documentos anulados no se incluyen en el archivo: un "
                                                      "documento anulado no declara importes.")
                                     : QString());
}
