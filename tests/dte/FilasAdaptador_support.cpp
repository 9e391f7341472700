/*
 * Supplies both ends of a test that fills documents from tables: in-memory tables with ready
 * default values, and a text dump of the resulting document. Each table function declares its
 * columns through their default values, from which the constructor takes the field types, and Fila
 * then appends rows that differ from those defaults only where the test says so. Parametros
 * returns a table that already has its row; the other table functions return theirs empty, so a
 * test must call Fila for each row it wants. VolcarDocumento walks a document in a fixed order and
 * lets Volcado drop blank and zero values, so two documents can be compared as plain strings and a
 * difference shows up as a named line.
 */
#include "FilasAdaptador.h"

#include "platform/rtl/DateTime.h"

#include <QStringList>

namespace filas {

namespace {

// Wraps the date in a date Variant, which is what makes the constructor of Tabla create a date
// column for it rather than a number.
Variant Fecha(int y, int m, int d) { return Variant::FromDateTime(EncodeDate(y, m, d)); }
// The literals hold accented text such as "Ñuñoa", so the bytes must be decoded as UTF-8; reading
// them as Latin-1 would turn each accented letter into two characters.
Variant T(const char* s) { return Variant(QString::fromUtf8(s)); }

}  // namespace

// Columnas does two jobs: the kind of each value fixes the column's type here, and the values
// themselves are kept as the defaults that Fila writes into every new row. A column left out here
// can't be given a value later, because Fila only looks fields up by name and adds none.
Tabla::Tabla(const QString& Nombre, const Valores& Columnas) : FTabla(std::make_unique<TMemData>()), FDefectos(Columnas)
{
    FTabla->SetName(Nombre);
    for (const auto& [nombre, valor] : Columnas) {
        // The type comes from how the default is written, so Variant(0.0) and Variant(0) are not
        // interchangeable: COTIZ with 1.0 becomes a float column, IND_SERVIC with 0 an integer
        // one. An amount declared with an integer default would get a column unable to hold 19.5.
        // A cleared Variant carries no type of its own and is treated as text.
        if (valor.Type() == VarType::Date)
            FTabla->AddField<TDateTimeField>(nombre);
        else if (valor.IsString() || valor.IsClear())
            FTabla->AddField<TStringField>(nombre, 1000);
        else if (valor.Type() == VarType::Double)
            FTabla->AddField<TFloatField>(nombre);
        else
            FTabla->AddField<TIntegerField>(nombre);
    }
    // All the columns are in place before the table opens, and it stays open from here on: Fila
    // appends at once without opening it.
    FTabla->Open();
}

// Adds one row made of the defaults overlaid with Cambios, and returns the table itself so that
// calls can be chained. Every name in Cambios must be one of the columns given to the constructor.
// Values that depend on each other are not recalculated: changing only IMPORTE_GR to 2000 in a
// Cabeceras row leaves IMPORTE_IV at 190 and IMPORTE at 1190.
Tabla& Tabla::Fila(const Valores& Cambios)
{
    // Appending, rather than inserting at the cursor, keeps the rows in the order of the Fila
    // calls, although the cursor is moved back to the first row after each one.
    FTabla->Append();
    for (const auto& [nombre, valor] : FDefectos)
        FTabla->FieldByName(nombre)->SetAsVariant(valor);
    // This must come after the defaults, since the last value written to a field is the one that
    // stays.
    for (const auto& [nombre, valor] : Cambios)
        FTabla->FieldByName(nombre)->SetAsVariant(valor);
    FTabla->Post();
    // Leaves the cursor on the first row, not on the one just added, so code that reads the
    // current record without moving first sees row one however many rows were added.
    FTabla->First();
    return *this;
}

// The one table function that adds its row itself, so Cambios goes here and not to a later Fila
// call; calling Fila on the result would give a second row of parameters.
Tabla Parametros(const Valores& Cambios)
{
    // Every column but COTIZ is text, including those whose values are all digits. A number would
    // lose the leading zero of "076354771-K" and could not hold its final letter.
    Tabla t(QStringLiteral("ADOQParametros"), {{"FAC_STK", T("N")},
                                               {"SERV_PREST", T("N")},
                                               {"CUIT", T("076354771-K")},
                                               {"RAZON_SOCI", T("Comercializadora Los Andes SpA")},
                                               {"CALLE", T("Avenida Providencia")},
                                               {"DOMI_NUMER", T("1234")},
                                               {"DOMI_PISO", T("5")},
                                               {"DOMI_DTO", T("56")},
                                               {"LOCALIDAD", T("Providencia")},
                                               {"COTIZ", Variant(1.0)},
                                               {"SUCURS_SII", T("81234567")},
                                               {"COD_ACTIV1", T("466301")},
                                               {"EMAIL", T("contacto@losandes.example")},
                                               {"TELEFONO_1", T("+56 2 2345 6789")},
                                               {"GIRO_ACTIV", T("Venta al por mayor de artículos de ferretería")},
                                               {"DESGLOSA_IVA", T("S")}});
    // Even with Cambios empty this call is needed: the constructor only declares columns, and
    // without it the table would have no record to read.
    t.Fila(Cambios);
    return t;
}

// Header rows for sales documents. The default amounts agree with each other: 1000 plus 0 exempt
// plus 190, which is 19% of 1000, gives 1190. A test that changes one of them has to change the
// others as well if the total is to keep adding up.
Tabla Cabeceras()
{
    // The service and home-payment dates use a zero date as their default instead of a cleared
    // Variant: cleared values would make these text columns, while the zero keeps them date
    // columns with nothing meaningful in them.
    return Tabla(QStringLiteral("ADOQCabeceraFacturas"), {{"T_COMP", T("FAC")},
                                                          {"N_COMP", T("A0330100000001")},
                                                          {"COD_CLIENT", T("C00001")},
                                                          {"T_DOC_DTE", T("33")},
                                                          {"T_DTO_COMP", T("")},
                                                          {"FECHA_EMIS", Fecha(2024, 3, 11)},
                                                          {"IND_SERVIC", Variant(0)},
                                                          {"SERV_DESDE", Variant::FromDateTime(0)},
                                                          {"SERV_HASTA", Variant::FromDateTime(0)},
                                                          {"FECHA_PAGO_SERV_DOMICILIARIO", Variant::FromDateTime(0)},
                                                          {"ESTADO", T("")},
                                                          {"IMPORTE_GR", Variant(1000.0)},
                                                          {"IMPORTE_EX", Variant(0.0)},
                                                          {"IMPORTE_IV", Variant(190.0)},
                                                          {"IMPORTE", Variant(1190.0)},
                                                          {"SET_PRUEBA", T("")},
                                                          {"TIPO_TRANSACCION_VENTA", Variant(1)},
                                                          {"TIPO_TRANSACCION_COMPRA", Variant(0)},
                                                          {"CUIT", T("077123456-9")},
                                                          {"RAZON_SOCI", T("Ferretería Ñuñoa Limitada")},
                                                          {"IVA", T("Venta de artículos de ferretería")},
                                                          {"DOMICILIO", T("Irarrázaval 3120")},
                                                          {"LOCALIDAD", T("Ñuñoa")},
                                                          {"CONTACTO_EN_EMPRESA_RECEPTORA", T("")},
                                                          {"EMAIL_CONTACTO_EN_EMPRESA_RECEPTORA", T("")},
                                                          {"RUT_SOLICITANTE", T("")},
                                                          {"PATENTE_TRANSPORTE", T("")},
                                                          {"RUT_TRANSPORTISTA", T("")},
                                                          {"RUT_CHOFER", T("")},
                                                          {"NOMBRE_CHOFER", T("")},
                                                          {"DIRECCION_DESTINO", T("")},
                                                          {"COMUNA_DESTINO", T("")},
                                                          {"CIUDAD_DESTINO", T("")},
                                                          {"IMPORTE_BO", Variant(0.0)},
                                                          {"PORC_BONIF", Variant(0.0)},
                                                          {"PORC_DTO", Variant(0.0)},
                                                          {"IMPORTE_FL", Variant(0.0)},
                                                          {"IMPORTE_IN", Variant(0.0)}});
}

Tabla Detalles()
{
    // CANTIDAD and the prices and percentages are written as doubles so that their columns accept
    // fractions, while the line number, the double-unit flag and the ticket folio are integers.
    return Tabla(QStringLiteral("ADOQDetalle"), {{"N_RENGL_V", Variant(1)},
                                                 {"T_COMP", T("FAC")},
                                                 {"N_COMP", T("A0330100000001")},
                                                 {"COD_ARTICU", T("FER-001")},
                                                 {"DESCRIPCIO", T("Martillo carpintero")},
                                                 {"DESC_ADIC", T("")},
                                                 {"CANTIDAD", Variant(1.0)},
                                                 {"CANTIDAD_2", Variant(0.0)},
                                                 {"LLEVA_DOBLE_UNIDAD_MEDIDA", Variant(0)},
                                                 {"UNIDAD", T("UN")},
                                                 {"PRECSINDTO", Variant(100.0)},
                                                 {"PORC_IVA", Variant(19.0)},
                                                 {"PORC_DTO", Variant(0.0)},
                                                 {"T_DTO_COMP", T("")},
                                                 {"ITEM_ESPECTACULO", T("")},
                                                 {"COD_SII", T("")},
                                                 {"CAN_EQUI_V", Variant(1.0)},
                                                 {"COD_BARRA", T("")},
                                                 {"SINONIMO", T("")},
                                                 {"FOLIOTICKET", Variant(0)},
                                                 {"FCHGENERA", Fecha(1900, 1, 1)},
                                                 {"NMBEVENTO", T("")},
                                                 {"TPOTIKET", T("")},
                                                 {"CDGEVENTO", T("")},
                                                 {"FCHEVENTO", Fecha(1900, 1, 1)},
                                                 {"LUGAREVENTO", T("")},
                                                 {"UBICEVENTO", T("")},
                                                 {"FILAUBICEVENTO", T("")},
                                                 {"ASNTOUBICEVENTO", T("")}});
}

// COD_ARTICU and COD_CLIENT match the defaults of Detalles and Cabeceras, so a default row here
// refers to the default article and customer. Both descriptive columns start blank, and a test
// sets the one it is about.
Tabla ArticulosCliente()
{
    return Tabla(
        QStringLiteral("ADOQArticuloCliente"),
        {{"COD_ARTICU", T("FER-001")}, {"COD_CLIENT", T("C00001")}, {"DESC_SINON", T("")}, {"SINONIMO", T("")}});
}

// The single default instalment covers the whole default invoice, 1190, and falls due on 10 April
// 2024, 30 days after the header's 11 March. Tests with several instalments must split the amount
// themselves.
Tabla Pagos()
{
    return Tabla(QStringLiteral("ADOQPagos"), {{"T_COMP", T("FAC")},
                                               {"N_COMP", T("A0330100000001")},
                                               {"FECHA_VTO", Fecha(2024, 4, 10)},
                                               {"IMPORTE_VT", Variant(1190.0)},
                                               {"ESTADO_VTO", T("")}});
}

// The default row repeats the header's tax: 19% on 1000 is 190. COD_ALICUO is an integer column,
// whereas COD_SII is text although its default is made of digits.
Tabla Impuestos()
{
    return Tabla(QStringLiteral("ADOQImpuestos"), {{"T_COMP", T("FAC")},
                                                   {"N_COMP", T("A0330100000001")},
                                                   {"COD_ALICUO", Variant(1)},
                                                   {"PORCENTAJE", Variant(19.0)},
                                                   {"IMPORTE", Variant(190.0)},
                                                   {"COD_SII", T("14")}});
}

// CODREF is an integer column here but a text column in ReferenciasBoleta, so a value passed
// through Fila has to suit the table it is meant for. FOLIOREF is text, which keeps the zeros in
// "00000007".
Tabla Referencias()
{
    return Tabla(QStringLiteral("ADOQCompRelacionados"), {{"TPODOCREF", T("52")},
                                                          {"FOLIOREF", T("00000007")},
                                                          {"FCHREF", Fecha(2024, 3, 8)},
                                                          {"CODREF", Variant(0)},
                                                          {"RAZONREF", T("")}});
}

// Has no document type, folio or date columns, unlike Referencias, so code that reads those fields
// can't be given this table in its place.
Tabla ReferenciasBoleta()
{
    return Tabla(
        QStringLiteral("ADOQReferenciasBoleta"),
        {{"RAZONREF", T("Venta en mesón")}, {"CODREF", T("")}, {"CODVNDOR", T("V003")}, {"CODCAJA", T("CAJA-01")}});
}

// Header rows for dispatch documents, with column names of their own for the amounts: MONTO_NETO
// 4000 plus IMP_IVA 475 gives IMPORTE_TO 4475. CUIT is written without the leading zero that the
// default in Cabeceras has, so the two tables exercise both spellings of the same number.
Tabla CabecerasDespacho()
{
    return Tabla(QStringLiteral("ADOQCabeceraRemito"), {{"T_COMP", T("REM")},
                                                        {"N_COMP", T("R0520100000007")},
                                                        {"T_DESPACHO", Variant(2)},
                                                        {"SET_PRUEBA", T("")},
                                                        {"TRASLADO", Variant(1)},
                                                        {"FECHA_MOV", Fecha(2024, 3, 8)},
                                                        {"DCTO_CLIEN", Variant(0.0)},
                                                        {"COD_CLIENT", T("C00001")},
                                                        {"MONTO_NETO", Variant(4000.0)},
                                                        {"IMP_IVA", Variant(475.0)},
                                                        {"PORCENTAJE", Variant(19.0)},
                                                        {"IMPORTE_TO", Variant(4475.0)},
                                                        {"CONTACTO_EN_EMPRESA_RECEPTORA", T("")},
                                                        {"EMAIL_CONTACTO_EN_EMPRESA_RECEPTORA", T("")},
                                                        {"RUT_SOLICITANTE", T("")},
                                                        {"RAZON_SOCI", T("Ferretería Ñuñoa Limitada")},
                                                        {"IVA", T("Venta de artículos de ferretería")},
                                                        {"DOMICILIO", T("Irarrázaval 3120")},
                                                        {"LOCALIDAD", T("Ñuñoa")},
                                                        {"CUIT", T("77123456-9")}});
}

// Uses PRECIO, DCTO_FACTU and PORCENTAJE where Detalles has PRECSINDTO, PORC_DTO and PORC_IVA, and
// has no key or line number columns; the rows are told apart only by the order in which Fila added
// them.
Tabla DetallesDespacho()
{
    return Tabla(QStringLiteral("ADOQDetalleRemitos"), {{"DESCRIPCIO", T("Martillo carpintero")},
                                                        {"CANTIDAD", Variant(1.0)},
                                                        {"PRECIO", Variant(1000.0)},
                                                        {"DCTO_FACTU", Variant(0.0)},
                                                        {"UNIDAD", T("UN")},
                                                        {"PORCENTAJE", Variant(19.0)}});
}

// Mirrors Referencias without CODREF. Its default date, 11 March 2024, is the issue date of the
// default sales header, just as the default date in Referencias is that of the dispatch header.
Tabla ReferenciasDespacho()
{
    return Tabla(
        QStringLiteral("ADOQCompRelacDespacho"),
        {{"TPODOCREF", T("33")}, {"FOLIOREF", T("00000081")}, {"FCHREF", Fecha(2024, 3, 11)}, {"RAZONREF", T("")}});
}

// --- Dump ------------------------------------------------------------------------------------------------------

namespace {

// Collects the dump one line per value, in the order of the calls. Blank text, zero numbers and
// zero dates give no line, which keeps dumps short but means that a field set to zero can't be
// told from one never set.
class Volcado {
public:
    // Public because VolcarDocumento adds the esExento line directly and joins the lines at the
    // end.
    QStringList lineas;

    // Writes the value in quotes, so leading or trailing blanks stay visible in a comparison: a
    // lone space is not empty and appears as " ".
    void texto(const QString& ruta, const QString& v)
    {
        if (v.isEmpty())
            return;
        QString s = v;
        // Backslashes must be doubled first. Done last, the step would also double those that the
        // other two replacements add, and a line break would look the same as a backslash followed
        // by an n in the source text. Escaping the breaks keeps each value on one line of the
        // dump.
        s.replace(u'\\', QStringLiteral("\\\\"))
            .replace(u'\r', QStringLiteral("\\r"))
            .replace(u'\n', QStringLiteral("\\n"));
        lineas << ruta + QStringLiteral(" = \"") + s + u'"';
    }
    void numero(const QString& ruta, double v)
    {
        // Fifteen significant digits hide binary rounding noise: 0.1 + 0.2 prints as 0.3 and
        // 1190.0 as 1190. Integer fields pass through the same double, so a folio of 81 prints
        // simply as 81.
        if (v != 0)
            lineas << ruta + QStringLiteral(" = ") + QString::number(v, 'g', 15);
    }
    // Always prints date and time together, so a date without a time ends in 00:00:00, as in
    // 2024-03-11 00:00:00, and a stray time of day would show up as a difference.
    void fecha(const QString& ruta, TDateTime v)
    {
        if (v == 0)
            return;
        // The milliseconds are decoded because the call returns them, but they are not printed:
        // two moments within the same second give the same line.
        int y, m, d, h, n, s, ms;
        DecodeDateTime(v, y, m, d, h, n, s, ms);
        // Each arg call fills the lowest numbered marker still left, so the calls must stay in
        // year to second order. Padding with zeros gives every date the same width, with March as
        // 03.
        lineas << ruta + QStringLiteral(" = ") +
                      QStringLiteral("%1-%2-%3 %4:%5:%6")
                          .arg(y, 4, 10, QLatin1Char('0'))
                          .arg(m, 2, 10, QLatin1Char('0'))
                          .arg(d, 2, 10, QLatin1Char('0'))
                          .arg(h, 2, 10, QLatin1Char('0'))
                          .arg(n, 2, 10, QLatin1Char('0'))
                          .arg(s, 2, 10, QLatin1Char('0'));
    }
};

// Turns a zero-based loop index into a one-based label: I("detalles", 0) gives "detalles[1]".
QString I(const char* base, int i) { return QStringLiteral("%1[%2]").arg(QString::fromLatin1(base)).arg(i + 1); }

}  // namespace

// Produces the whole dump without changing the document. The order of the calls below is the order
// of the lines, so moving one alters every dump, and a new model field stays invisible to
// comparisons until it gets a line here.
QString VolcarDocumento(const TDocumento& D)
{
    Volcado v;
    const TCabecera& c = D.cabecera;
    const TIdDoc& id = c.idDoc;
    v.numero(QStringLiteral("idDoc.tipoDTE"), id.tipoDTE);
    v.numero(QStringLiteral("idDoc.folio"), id.folio);
    v.fecha(QStringLiteral("idDoc.fchEmis"), id.fchEmis);
    v.numero(QStringLiteral("idDoc.tipoDespacho"), id.tipoDespacho);
    v.numero(QStringLiteral("idDoc.indTraslado"), id.indTraslado);
    v.numero(QStringLiteral("idDoc.IndServicio"), id.IndServicio);
    v.numero(QStringLiteral("idDoc.mntBruto"), id.mntBruto);
    v.numero(QStringLiteral("idDoc.fmaPago"), id.fmaPago);
    // The label comes from the position in the list, not from the lines printed. If the first
    // payment has neither date nor amount, it leaves no trace and the dump starts at
    // idDoc.mntPagos[2], so the gap still reveals it.
    for (int i = 0; i < id.mntPagos.Count(); ++i) {
        const TMontoPago* p = id.mntPagos.GetMontoPago(i);
        v.fecha(I("idDoc.mntPagos", i) + QStringLiteral(".fchPagos"), p->fchPagos);
        v.numero(I("idDoc.mntPagos", i) + QStringLiteral(".mntPago"), p->mntPago);
    }
    v.fecha(QStringLiteral("idDoc.periodoDesde"), id.periodoDesde);
    v.fecha(QStringLiteral("idDoc.periodoHasta"), id.periodoHasta);
    v.fecha(QStringLiteral("idDoc.fchVenc"), id.fchVenc);
    v.numero(QStringLiteral("idDoc.IndMntNeto"), id.IndMntNeto);
    v.numero(QStringLiteral("idDoc.TpoTranVenta"), id.TpoTranVenta);
    v.numero(QStringLiteral("idDoc.TpoTranCompra"), id.TpoTranCompra);

    const TEmisor& e = c.emisor;
    v.texto(QStringLiteral("emisor.rutEmisor"), e.rutEmisor);
    v.texto(QStringLiteral("emisor.rznSoc"), e.rznSoc);
    v.texto(QStringLiteral("emisor.rznSocEmisor"), e.rznSocEmisor);
    v.texto(QStringLiteral("emisor.giroEmis"), e.giroEmis);
    v.texto(QStringLiteral("emisor.giroEmisor"), e.giroEmisor);
    v.texto(QStringLiteral("emisor.telefono"), e.telefono);
    v.texto(QStringLiteral("emisor.correoEmisor"), e.correoEmisor);
    v.numero(QStringLiteral("emisor.acteco"), e.acteco);
    v.numero(QStringLiteral("emisor.cdgSIISucur"), e.cdgSIISucur);
    v.texto(QStringLiteral("emisor.dirOrigen"), e.dirOrigen);
    v.texto(QStringLiteral("emisor.cmnaOrigen"), e.cmnaOrigen);

    const TReceptor& r = c.receptor;
    v.texto(QStringLiteral("receptor.rutRecep"), r.rutRecep);
    v.texto(QStringLiteral("receptor.cdgIntRecep"), r.cdgIntRecep);
    v.texto(QStringLiteral("receptor.rznSocRecep"), r.rznSocRecep);
    v.texto(QStringLiteral("receptor.giroRecep"), r.giroRecep);
    v.texto(QStringLiteral("receptor.contacto"), r.contacto);
    v.texto(QStringLiteral("receptor.correoRecep"), r.correoRecep);
    v.texto(QStringLiteral("receptor.dirRecep"), r.dirRecep);
    v.texto(QStringLiteral("receptor.cmnaRecep"), r.cmnaRecep);
    // Belongs to the header and not to the receptor, which is why its path has no prefix;
    // tipoDescuento further down is in the same position.
    v.texto(QStringLiteral("rutSolicita"), c.rutSolicita);

    const TTransporte& t = c.transporte;
    v.texto(QStringLiteral("transporte.patente"), t.patente);
    v.texto(QStringLiteral("transporte.rutTrans"), t.rutTrans);
    v.texto(QStringLiteral("transporte.rutChofer"), t.rutChofer);
    v.texto(QStringLiteral("transporte.nombreChofer"), t.nombreChofer);
    v.texto(QStringLiteral("transporte.dirDest"), t.dirDest);
    v.texto(QStringLiteral("transporte.cmnaDest"), t.cmnaDest);
    v.texto(QStringLiteral("transporte.ciudadDest"), t.ciudadDest);

    const TTotales& tot = c.totales;
    v.numero(QStringLiteral("totales.mntNeto"), tot.mntNeto);
    v.numero(QStringLiteral("totales.mntExe"), tot.mntExe);
    v.numero(QStringLiteral("totales.tasaIva"), tot.tasaIva);
    v.numero(QStringLiteral("totales.iva"), tot.iva);
    v.numero(QStringLiteral("totales.mntTotal"), tot.mntTotal);
    v.numero(QStringLiteral("totales.montoNF"), tot.montoNF);
    v.numero(QStringLiteral("totales.TotalPeriodo"), tot.TotalPeriodo);
    // The list is printed under the shorter label "totales.impuestos", so a line such as
    // totales.impuestos[1].tasaImp has to be traced back to impuestosAdicionalesYRetenciones.
    for (int i = 0; i < tot.impuestosAdicionalesYRetenciones.Count(); ++i) {
        const TImpuestoAdicionalyRetencion* imp =
            tot.impuestosAdicionalesYRetenciones.GetImpuestoAdicionalyRetencion(i);
        const QString p = I("totales.impuestos", i);
        v.texto(p + QStringLiteral(".tipoImp"), imp->tipoImp);
        v.numero(p + QStringLiteral(".tasaImp"), imp->tasaImp);
        v.numero(p + QStringLiteral(".montoImp"), imp->montoImp);
    }
    v.texto(QStringLiteral("tipoDescuento"), c.tipoDescuento);

    for (int i = 0; i < D.detalles.Count(); ++i) {
        const TDetalle* l = D.detalles.GetDetalle(i);
        const QString p = I("detalles", i);
        v.numero(p + QStringLiteral(".nroLinDet"), l->nroLinDet);
        for (int j = 0; j < l->codigosItems.Count(); ++j) {
            const TCodigoItem* ci = l->codigosItems.GetCodigoItem(j);
            // The separator means this text is never empty, so every item code gets a line even
            // when both of its parts are blank; it then reads ": ".
            v.texto(p + I(".codigosItems", j), ci->tpoCodigo + QStringLiteral(": ") + ci->vlrCodigo);
        }
        v.numero(p + QStringLiteral(".indExe"), l->indExe);
        v.texto(p + QStringLiteral(".nmbItem"), l->nmbItem);
        v.texto(p + QStringLiteral(".dscItem"), l->dscItem);
        v.numero(p + QStringLiteral(".qtyRef"), l->qtyRef);
        v.texto(p + QStringLiteral(".unmdRef"), l->unmdRef);
        v.numero(p + QStringLiteral(".qtyItem"), l->qtyItem);
        v.texto(p + QStringLiteral(".unmdItem"), l->unmdItem);
        v.numero(p + QStringLiteral(".prcItem"), l->prcItem);
        v.numero(p + QStringLiteral(".prcItemConIva"), l->prcItemConIva);
        v.numero(p + QStringLiteral(".descuentoPct"), l->descuentoPct);
        v.numero(p + QStringLiteral(".descuentoMonto"), l->descuentoMonto);
        // Unlike the item codes above, a blank tax code is skipped here, although its index still
        // counts for those after it.
        for (int j = 0; j < l->codigosImpuestosAdic.Count(); ++j)
            v.texto(p + I(".codImpAdic", j), l->codigosImpuestosAdic.GetCodigoImpuestoAdic(j)->codImpAdic);
        v.numero(p + QStringLiteral(".montoItem"), l->montoItem);
        v.numero(p + QStringLiteral(".porcDescuento"), l->porcDescuento);
        // Only true is worth a line, in keeping with the dropped zeros; passing the flag to numero
        // would print it as 1.
        if (l->esExento)
            v.lineas << p + QStringLiteral(".esExento = true");
        v.texto(p + QStringLiteral(".ItemEspectaculo"), l->ItemEspectaculo);
        // Each detail line holds one ticket record rather than a list, so its paths carry no
        // index, and a line without ticket data adds nothing. FchGenera and FchEvento are text in
        // the model, hence texto and not fecha, even though the matching columns in Detalles are
        // dates.
        const TInfoTicket& tk = l->InfoTicket;
        v.numero(p + QStringLiteral(".InfoTicket.FolioTicket"), tk.FolioTicket);
        v.texto(p + QStringLiteral(".InfoTicket.FchGenera"), tk.FchGenera);
        v.texto(p + QStringLiteral(".InfoTicket.NmbEvento"), tk.NmbEvento);
        v.texto(p + QStringLiteral(".InfoTicket.TpoTiket"), tk.TpoTiket);
        v.texto(p + QStringLiteral(".InfoTicket.CdgEvento"), tk.CdgEvento);
        v.texto(p + QStringLiteral(".InfoTicket.FchEvento"), tk.FchEvento);
        v.texto(p + QStringLiteral(".InfoTicket.LugarEvento"), tk.LugarEvento);
        v.texto(p + QStringLiteral(".InfoTicket.UbicEvento"), tk.UbicEvento);
        v.texto(p + QStringLiteral(".InfoTicket.FilaUbicEvento"), tk.FilaUbicEvento);
        v.texto(p + QStringLiteral(".InfoTicket.AsntoUbicEvento"), tk.AsntoUbicEvento);
        v.numero(p + QStringLiteral(".PorcIVA"), l->PorcIVA);
    }
    for (int i = 0; i < D.descuentosRecargos.Count(); ++i) {
        const TDescuentoRecargo* dr = D.descuentosRecargos.GetDescuentoRecargo(i);
        const QString p = I("descuentosRecargos", i);
        v.numero(p + QStringLiteral(".nroLinDr"), dr->nroLinDr);
        v.texto(p + QStringLiteral(".tipoMov"), dr->tipoMov);
        v.texto(p + QStringLiteral(".glosaDr"), dr->glosaDr);
        v.texto(p + QStringLiteral(".tpoValor"), dr->tpoValor);
        v.numero(p + QStringLiteral(".valorDr"), dr->valorDr);
        v.numero(p + QStringLiteral(".IndExeDr"), dr->IndExeDr);
    }
    for (int i = 0; i < D.informacionesReferencias.Count(); ++i) {
        const TInformacionReferencia* ref = D.informacionesReferencias.GetInformacionReferencia(i);
        const QString p = I("referencias", i);
        v.numero(p + QStringLiteral(".nroLinRef"), ref->nroLinRef);
        v.texto(p + QStringLiteral(".tpoDocRef"), ref->tpoDocRef);
        v.numero(p + QStringLiteral(".indGlobal"), ref->indGlobal);
        v.texto(p + QStringLiteral(".folioRef"), ref->folioRef);
        v.fecha(p + QStringLiteral(".fchRef"), ref->fchRef);
        // The numeric code and the text one are separate fields of the model and get separate
        // lines, so the dump shows which of them was filled.
        v.numero(p + QStringLiteral(".codRef"), ref->codRef);
        v.texto(p + QStringLiteral(".CodRefBoleta"), ref->CodRefBoleta);
        v.texto(p + QStringLiteral(".razonRef"), ref->razonRef);
        v.texto(p + QStringLiteral(".CodVndor"), ref->CodVndor);
        v.texto(p + QStringLiteral(".CodCaja"), ref->CodCaja);
    }
    // The closing line break lets callers append the dumps of several documents without the last
    // line of one running into the first of the next. A document with nothing set gives just that
    // line break, not an empty string.
    return v.lineas.join(u'\n') + u'\n';
}

}  // namespace filas
