/*
 * Builds the SQL that reads a sales document or a dispatch guide (header, detail, payments, taxes,
 * references) and runs it through datasets the class owns. A statement keeps its two keys as %1
 * (T_COMP) and %2 (N_COMP) until an opener fills them and hands the text to Abrir, which closes
 * the dataset, gives it the text and opens it. The block statements are made from the
 * single-document ones by replacing pieces of text, so rewording one of those can change or break
 * its block form. FEsDulan is read whenever a statement is built and switches to the restaurant's
 * tables and its tip, so it must hold its value before an opener is called. The two tests that
 * choose the kind of detail share adoConsulta, and each discards the result of the one before.
 */
#include "dte/adapters/udmDTEclConsultas.h"

#include "dte/adapters/uLecturaBloqueVentas.h"

#include "foundation/Qx.Classes.NumeroComprobanteHelper.h"
#include "foundation/uQxWriteToLog.h"
#include "platform/db/SqlText.h"
#include "platform/rtl/Strings.h"

#include <algorithm>

namespace {

using H = TNroComprobanteHelper;

// The number part and the point of sale of a document-number column.
QString NC(const QString& Columna) { return H::NroComp_Substring_SQL(Columna); }
QString PTOVTA(const QString& Columna) { return H::PtoVta_Substring_SQL(Columna); }

// A document's references (a UNION, aliased R) in one order, whatever plan the server takes: first those the user
// typed, in the order they were recorded in (a row that equals a typed one, by the marks Tecleada tests and by type,
// folio and date, counts as typed), then those the system finds, and within each by every column of the row; the
// UNION has removed duplicates, so no two rows tie and the order is total. TComp and NComp are the document's key
// as the typed references' table compares it.
QString EnOrdenDeReferencias(const QString& Union, const QString& Tecleada, const QString& TComp, const QString& NComp,
                             const QString& Columnas)
{
    // A subquery that gives the lowest identifier among the document's typed references equal to
    // row R, or Null when none is. MIN is needed because the same type, folio and date may have
    // been typed twice: with identifiers 7 and 9 the row sorts as 7, where a plain select would
    // return two values and fail. Two missing dates are matched explicitly, since Null = Null is
    // not true in SQL.
    const QString orden =
        QStringLiteral("(SELECT MIN(A.ID_GVA12DE_REFERENCIA_ADICIONAL) FROM GVA12DE_REFERENCIA_ADICIONAL A WHERE "
                       "A.T_COMP = ") +
        TComp + QStringLiteral(" AND A.N_COMP = ") + NComp + QStringLiteral(" AND ") + Tecleada +
        QStringLiteral(" AND A.TIPO_DOCUMENTO = R.TpoDocRef AND A.FOLIO = R.FolioRef AND (A.FECHA = R.FchRef OR "
                       "(A.FECHA IS NULL AND R.FchRef IS NULL)))");
    // The subquery is used twice. SQL Server sorts Null before any value, so the CASE puts the
    // rows without an identifier last, and the identifier then orders the typed ones. A typed row
    // with identifier 12 sorts as (0, 12), a found one as (1, Null), and the latter are left to
    // Columnas. Columnas must therefore name all the columns that can differ between two rows.
    return QStringLiteral("SELECT R.* FROM (") + Union + QStringLiteral(") AS R ORDER BY CASE WHEN ") + orden +
           QStringLiteral(" IS NULL THEN 1 ELSE 0 END, ") + orden + QStringLiteral(", ") + Columnas;
}

// The date the suite writes where a line has no date (SQL Server's reading of '' as a date).
const QString SinFecha = QStringLiteral("CAST('1900-01-01 00:00:00.000' AS DATETIME)");

// The columns of the sales detail after the instalment-free part, as the article lines give them.
QString ColumnasTicket(const QString& Alias)
{
    // The ticket row comes from a LEFT JOIN, so a line without one must still give 0, an empty
    // text or SinFecha instead of Null. These ten columns stand in the same order as the constants
    // that the other rows of a UNION supply; adding or moving one here means doing the same in
    // those rows, because a UNION pairs columns by position.
    return QStringLiteral("ISNULL(%1.FOLIO_TICKET, 0) AS FolioTicket, "
                          "ISNULL(%1.FECHA_HORA_GENERACION, %2) AS FchGenera, "
                          "ISNULL(%1.NOMBRE_EVENTO, '') AS NmbEvento, "
                          "ISNULL(%1.TIPO_TICKET, '') AS TpoTiket, "
                          "ISNULL(%1.CODIGO_EVENTO, '') AS CdgEvento, "
                          "ISNULL(%1.FECHA_HORA_EVENTO, %2) AS FchEvento, "
                          "ISNULL(%1.LUGAR_EVENTO, '') AS LugarEvento, "
                          "ISNULL(%1.UBICACION_EVENTO, '') AS UbicEvento, "
                          "ISNULL(%1.FILA_UBICACION, '') AS FilaUbicEvento, "
                          "ISNULL(%1.ASIENTO_UBICACION, '') AS AsntoUbicEvento")
        .arg(Alias, SinFecha);
}

// A sales detail without article detail or grouped under the document's description: one row per group, numbered
// from the group whose first line is the highest.
QString DetalleAgrupado(const QString& CodArticu, const QString& Descripcion, const QString& PorcDto,
                        const QString& CodSii, const QString& Joins, const QString& GrupoExtra)
{
    // The inner query collapses each group to quantity 1 and moves the quantities into the price:
    // lines of 2 at 100 and 3 at 50 become 1 at 350. Groups whose first lines are 1, 4 and 6 are
    // numbered 3, 2 and 1. A PorcDto or CodSii that reads a table column must also appear in
    // GrupoExtra, or the GROUP BY is rejected. GrupoExtra ends in a comma and Joins in a space,
    // because text follows them directly. The last two arguments put %1 and %2 back, and one arg
    // call with several arguments never substitutes inside what it has inserted.
    return QStringLiteral(
               "SELECT ROW_NUMBER() OVER( ORDER BY FACTURA_CONCEPTO.ID DESC ) AS N_RENGL_V, "
               "FACTURA_CONCEPTO.COD_ARTICU, FACTURA_CONCEPTO.DESCRIPCIO, FACTURA_CONCEPTO.DESC_ADIC, "
               "FACTURA_CONCEPTO.T_COMP, FACTURA_CONCEPTO.N_COMP, FACTURA_CONCEPTO.CANTIDAD, "
               "FACTURA_CONCEPTO.CANTIDAD_2, FACTURA_CONCEPTO.LLEVA_DOBLE_UNIDAD_MEDIDA, "
               "FACTURA_CONCEPTO.UNIDAD_MEDIDA_SELECCIONADA, FACTURA_CONCEPTO.PRECIO_NET, FACTURA_CONCEPTO.SINONIMO, "
               "FACTURA_CONCEPTO.COD_BARRA, FACTURA_CONCEPTO.CAN_EQUI_V, FACTURA_CONCEPTO.UNIDAD, "
               "FACTURA_CONCEPTO.IMP_NETO_P, FACTURA_CONCEPTO.PRECSINDTO, FACTURA_CONCEPTO.PORC_DTO, "
               "FACTURA_CONCEPTO.PORC_IVA, FACTURA_CONCEPTO.FolioTicket, FACTURA_CONCEPTO.FchGenera, "
               "FACTURA_CONCEPTO.NmbEvento, FACTURA_CONCEPTO.TpoTiket, FACTURA_CONCEPTO.CdgEvento, "
               "FACTURA_CONCEPTO.FchEvento, FACTURA_CONCEPTO.LugarEvento, FACTURA_CONCEPTO.UbicEvento, "
               "FACTURA_CONCEPTO.FilaUbicEvento, FACTURA_CONCEPTO.AsntoUbicEvento, FACTURA_CONCEPTO.T_DTO_COMP, "
               "FACTURA_CONCEPTO.MOTIVO_DTE, FACTURA_CONCEPTO.ITEM_ESPECTACULO, FACTURA_CONCEPTO.COD_SII "
               "FROM ( SELECT Min(GVA53.N_RENGL_V) AS ID, %1 AS COD_ARTICU, %2 AS DESCRIPCIO, '' AS DESC_ADIC, "
               "GVA53.T_COMP, GVA53.N_COMP, 1 AS CANTIDAD, 0 AS CANTIDAD_2, 0 AS LLEVA_DOBLE_UNIDAD_MEDIDA, "
               "'V' AS UNIDAD_MEDIDA_SELECCIONADA, Sum(GVA53.PRECIO_NET * GVA53.CANTIDAD) AS PRECIO_NET, "
               "'' AS SINONIMO, '' AS COD_BARRA, 1 AS CAN_EQUI_V, 'UNI' AS UNIDAD, "
               "Sum(GVA53.IMP_NETO_P) AS IMP_NETO_P, Sum(GVA53.PRECSINDTO * GVA53.CANTIDAD) AS PRECSINDTO, "
               "%3 AS PORC_DTO, GVA53.PORC_IVA, 0 AS FolioTicket, %6 AS FchGenera, '' AS NmbEvento, "
               "'' AS TpoTiket, '' AS CdgEvento, %6 AS FchEvento, '' AS LugarEvento, '' AS UbicEvento, "
               "'' AS FilaUbicEvento, '' AS AsntoUbicEvento, '' AS T_DTO_COMP, 1 AS MOTIVO_DTE, "
               "'' AS ITEM_ESPECTACULO, %4 AS COD_SII "
               "FROM GVA53 %5"
               "LEFT JOIN GVA12DE_TICKET_ESPECTACULO ON (GVA12DE_TICKET_ESPECTACULO.T_COMP = GVA53.T_COMP AND "
               "GVA12DE_TICKET_ESPECTACULO.N_COMP = GVA53.N_COMP AND "
               "GVA12DE_TICKET_ESPECTACULO.N_RENGL_V = GVA53.N_RENGL_V) "
               "WHERE GVA53.T_COMP = %8 AND GVA53.N_COMP = %9 AND "
               "(GVA53.RENGL_PADR = 0 OR GVA53.INSUMO_KIT_SEPARADO = 1) "
               "GROUP BY %2, GVA53.T_COMP, GVA53.N_COMP, %7GVA53.PORC_IVA ) AS FACTURA_CONCEPTO ")
        .arg(CodArticu, Descripcion, PorcDto, CodSii, Joins, SinFecha, GrupoExtra, QStringLiteral("%1"),
             QStringLiteral("%2"));
}

// The tip of a restaurant document as one more detail row (article code empty, description "PROPINA"): the tip
// counts when the restaurant's parameters say it is invoiced, on receipts and on other documents separately.
QString LineaPropina()
{
    // The row supplies the detail's 33 columns by position. The tip's amount falls in the 17th,
    // PRECSINDTO, while PRECIO_NET and IMP_NETO_P stay 0, so a reader of the detail must take it
    // from there. A tip that is not invoiced still yields the row, with amount 0. The join on 1=1
    // attaches the parameters without a key and, being a left join, keeps the row when TRA16 is
    // empty: the comparisons with 1 then fail and the amount is 0.
    return QStringLiteral(
               "UNION SELECT 1 as N_RENGLON, '', 'PROPINA', '', gva12.T_Comp, gva12.n_comp, 1, 0, 0, '', 0, '', '', "
               "0, '', 0, CASE WHEN gva12.t_doc_dte IN ('39', '41') THEN CASE WHEN TRA16.S_BOL_PRO = 1 THEN "
               "gva12.propina ELSE 0 END ELSE CASE WHEN TRA16.S_FAC_PRO = 1 THEN gva12.propina ELSE 0 END END, "
               "0, 0, 0, %3, '', '', '', %3, '', '', '', '', '', GVA12.MOTIVO_DTE, '', '' "
               "FROM GVA12 left join (select S_FAC_PRO, S_BOL_PRO from tra16) as TRA16 on (1=1) "
               "WHERE gva12.t_comp = %1 and gva12.n_comp = %2 ")
        .arg(QStringLiteral("%1"), QStringLiteral("%2"), SinFecha);
}

// The detail rows in line order. Rows of the same number (the tip is numbered 1, like the first line) come in a
// fixed order, the tip (no article code) before an article: whether the tip becomes a line of its own must never
// depend on how the server breaks a tie.
const QString OrdenDetalle = QStringLiteral(" ORDER  BY 1, 2, 3, 4 ");

// The partner of a guide: customers for 'REM' and 'DES' (occasional ones from GVA38), suppliers for other types
// (occasional ones from CPA20, without address).
QString ColumnasClienteDespacho(const QString& Tabla, const QString& Cliente)
{
    // The statement that takes these columns must join both GVA14 and GVA38, and with left joins:
    // a guide reads just one of them, so an inner join could drop it for want of a row in the
    // other. The text ends without a comma because FROM follows it.
    return QStringLiteral("CASE WHEN %1 = '000000' THEN gva38.razon_soci ELSE gva14.razon_soci END AS razon_soci, "
                          "CASE WHEN %1 = '000000' THEN gva38.N_IVA ELSE gva14.N_Impuesto END AS IVA, "
                          "CASE WHEN %1 = '000000' THEN gva38.Domicilio ELSE gva14.Domicilio END AS Domicilio, "
                          "CASE WHEN %1 = '000000' THEN gva38.Localidad ELSE gva14.Localidad END AS Localidad, "
                          "CASE WHEN %1 = '000000' THEN gva38.N_cuit ELSE gva14.cuit END AS cuit ")
        .arg(Tabla + u'.' + Cliente);
}

// Splits a statement whose %1 is the T_COMP and %2 the N_COMP (or the list of N_COMPs) at its keys: the pieces of text
// between them go to ATramos, and which key follows each piece but the last to AClaves (0 the T_COMP, 1 the N_COMP).
// The keys' places are found by QString::arg itself, given two marks the statement does not hold; false, with nothing
// split, when it holds one of them.
bool PartirEnClaves(const QString& ASql, QStringList& ATramos, std::vector<int>& AClaves)
{
    // Two private-use characters serve as the marks. A statement that already held one would be
    // cut in the wrong place, so it is refused before anything is written to the output lists.
    const QChar marcas[2] = {QChar(0xE000), QChar(0xE001)};
    if (ASql.contains(marcas[0]) || ASql.contains(marcas[1]))
        return false;
    // Letting QString::arg place the marks ensures that what counts as a key here is exactly what
    // ConClaves would replace, repeated keys included. "A = %1 AND B = %2" gives the pieces "A =
    // ", " AND B = " and an empty one, with the keys 0 and 1.
    const QString marcado = QString(ASql).arg(QString(marcas[0]), QString(marcas[1]));
    qsizetype desde = 0;
    for (qsizetype i = 0; i < marcado.size(); ++i) {
        const int clave = marcado[i] == marcas[0] ? 0 : marcado[i] == marcas[1] ? 1 : -1;
        if (clave < 0)
            continue;
        ATramos << marcado.mid(desde, i - desde);
        AClaves.push_back(clave);
        desde = i + 1;
    }
    // The rest is added even when it is empty, so there is always one piece more than there are
    // keys; the loops that join them again rely on that. The lists are appended to, not cleared,
    // so they must come in empty.
    ATramos << marcado.mid(desde);
    return true;
}

}  // namespace

// The two statements without keys, the parameters and the customers' article names, are set once
// here and keep their text for the life of the object. The other datasets get theirs each time
// they are opened. Nothing is read yet, as no connection has been given.
TdmDTEclConsultas::TdmDTEclConsultas()
{
    Preparar(ADOQParametros, QStringLiteral("ADOQParametros"));
    Preparar(ADOQCabeceraFacturas, QStringLiteral("ADOQCabeceraFacturas"));
    Preparar(ADOQDetalle, QStringLiteral("ADOQDetalle"));
    Preparar(ADOQPagos, QStringLiteral("ADOQPagos"));
    Preparar(ADOQImpuestos, QStringLiteral("ADOQImpuestos"));
    Preparar(ADOQArticuloCliente, QStringLiteral("ADOQArticuloCliente"));
    Preparar(ADOQCompRelacionados, QStringLiteral("ADOQCompRelacionados"));
    Preparar(ADOQReferenciasBoleta, QStringLiteral("ADOQReferenciasBoleta"));
    Preparar(ADOQCabeceraRemito, QStringLiteral("ADOQCabeceraRemito"));
    Preparar(ADOQDetalleRemitos, QStringLiteral("ADOQDetalleRemitos"));
    Preparar(ADOQCompRelacDespacho, QStringLiteral("ADOQCompRelacDespacho"));
    Preparar(adoConsulta, QStringLiteral("adoConsulta"));
    ADOQParametros.SetCommandText(SQLParametros());
    ADOQArticuloCliente.SetCommandText(SQLArticuloCliente());
}

// Defaulted here, where the header of TLecturaBloqueVentas is included, because deleting the block
// reader that FLecturaBloque owns needs its full type.
TdmDTEclConsultas::~TdmDTEclConsultas() = default;

// Gives the settings that all twelve datasets share. In ADO terms a static cursor is a snapshot:
// rows that others change after the opening are not seen until the dataset is opened again. With
// BCD off, decimal columns are read as floating-point fields, which matters to code that compares
// or adds amounts.
void TdmDTEclConsultas::Preparar(TCustomADODataSet& ADataSet, const QString& ANombre)
{
    ADataSet.SetName(ANombre);
    ADataSet.SetEnableBCD(false);
    ADataSet.SetCursorType(ctStatic);
}

// The element type of the list is written out because the datasets are not all of one class and
// have to be reached through their base. A dataset added to the class belongs in this list, in the
// one in Reiniciar and in the constructor, or it would stay on the earlier connection.
void TdmDTEclConsultas::SetConexion(db::Connection* AConexion)
{
    for (TCustomADODataSet* ds : std::initializer_list<TCustomADODataSet*>{
             &ADOQParametros, &ADOQCabeceraFacturas, &ADOQDetalle, &ADOQPagos, &ADOQImpuestos, &ADOQArticuloCliente,
             &ADOQCompRelacionados, &ADOQReferenciasBoleta, &ADOQCabeceraRemito, &ADOQDetalleRemitos,
             &ADOQCompRelacDespacho, &adoConsulta}) {
        // Closed first, so that no dataset goes on showing rows read through the connection being
        // replaced.
        ds->Close();
        ds->SetConnection(AConexion);
    }
    FConexion = AConexion;
}

// Applies to the parameters and the sales datasets; those of the guides and adoConsulta are left
// out. ADOQDetalle can be included although it runs three different statements, because all three
// return the same column names in the same order. That must stay true if one of them is edited.
void TdmDTEclConsultas::ConservarCampos()
{
    for (TConsultaDocumento* ds : {&ADOQParametros, &ADOQCabeceraFacturas, &ADOQDetalle, &ADOQPagos, &ADOQImpuestos,
                                   &ADOQArticuloCliente, &ADOQCompRelacionados, &ADOQReferenciasBoleta})
        ds->SetConservarCampos(true);
}

// Returns the object to a state with nothing open, while command texts and connection stay.
// ADOQParametros and ADOQArticuloCliente can therefore be reopened as they are, and the next
// opening reads their current rows. The block reader is closed but not destroyed, so a reference
// obtained from LecturaBloque remains valid.
void TdmDTEclConsultas::Reiniciar()
{
    for (TCustomADODataSet* ds : std::initializer_list<TCustomADODataSet*>{
             &ADOQParametros, &ADOQCabeceraFacturas, &ADOQDetalle, &ADOQPagos, &ADOQImpuestos, &ADOQArticuloCliente,
             &ADOQCompRelacionados, &ADOQReferenciasBoleta, &ADOQCabeceraRemito, &ADOQDetalleRemitos,
             &ADOQCompRelacDespacho, &adoConsulta}) {
        ds->Close();
        // A filter left on by one use would hide rows of the next document without any error, so
        // it is both switched off and emptied.
        ds->SetFiltered(false);
        ds->SetFilter(QString());
    }
    if (FLecturaBloque)
        FLecturaBloque->Cerrar();
}

// Created at the first request and reused afterwards, so an object that never reads in blocks does
// not pay for it. The caller gets a reference to something this object owns and must not keep it
// longer than the object.
TLecturaBloqueVentas& TdmDTEclConsultas::LecturaBloque()
{
    if (!FLecturaBloque)
        FLecturaBloque = std::make_unique<TLecturaBloqueVentas>();
    return *FLecturaBloque;
}

// Both keys go in with one arg call on purpose: with two chained calls, a first key containing
// "%2" would be taken as a placeholder by the second. SqlQuoted adds the quotes, so statements
// write %1 and %2 bare. They must not hold any other % followed by a digit, as arg counts that as
// a placeholder too.
QString TdmDTEclConsultas::ConClaves(const QString& ASql, const QString& TComp, const QString& NComp)
{
    return QString(ASql).arg(db::SqlQuoted(TComp), db::SqlQuoted(NComp));
}

// Cuts the statement once, so that a statement used for many documents is not searched for its
// keys each time. The whole text is kept as well, for the case in which it cannot be split.
TdmDTEclConsultas::TConClaves::TConClaves(const QString& ASql) : FSql(ASql)
{
    FPartida = PartirEnClaves(ASql, FTramos, FClaves);
}

// Gives the same text as ConClaves by joining the stored pieces with the quoted keys between them.
QString TdmDTEclConsultas::TConClaves::operator()(const QString& TComp, const QString& NComp) const
{
    // A statement that could not be split still works, only without the saving.
    if (!FPartida)
        return ConClaves(FSql, TComp, NComp);
    const QString claves[2] = {db::SqlQuoted(TComp), db::SqlQuoted(NComp)};
    // The length is added up before anything is joined so that the result is allocated once. Both
    // loops count a key as many times as the statement uses it.
    qsizetype largo = 0;
    for (const QString& t : FTramos)
        largo += t.size();
    for (const int c : FClaves)
        largo += claves[c].size();
    QString r;
    r.reserve(largo);
    // Piece k is followed by key k, except the last piece, which has none. With the pieces "A = ",
    // " AND B = " and "", keys follow pieces 0 and 1 and the loop ends on the empty one.
    for (qsizetype k = 0; k < FTramos.size(); ++k) {
        r += FTramos[k];
        if (k < qsizetype(FClaves.size()))
            r += claves[FClaves[size_t(k)]];
    }
    return r;
}

// Runs one statement and returns true or throws; it never returns false. On failure it fills Error
// with the method's name and the server's message, plus the statement when AConSentencia asks for
// it, and rethrows the same exception. Callers that both show Error and catch the exception thus
// learn of one failure twice. A statement that finds no rows is a success, and on success Error is
// left as it was.
bool TdmDTEclConsultas::Abrir(TCustomADODataSet& ADataSet, const QString& ANombre, const QString& ASql,
                              bool AConSentencia, QString& Error)
{
    try {
        // The dataset may still be open on the previous document, so it is closed before its
        // statement changes.
        ADataSet.Close();
        ADataSet.SetCommandText(ASql);
        ADataSet.Open();
        return true;
    } catch (const Exception& e) {
        Error = QStringLiteral("Falla en el método TdmDTEcl.") + ANombre + QStringLiteral(" (") + e.Message() + u')';
        if (AConSentencia)
            Error += ASql;
        throw;
    }
}

// --- Statements ----------------------------------------------------------------------------------------------------

QString TdmDTEclConsultas::SQLParametros()
{
    return QStringLiteral("SELECT FAC_STK, SERV_PREST, CUIT, RAZON_SOCI, CALLE, DOMI_NUMER, DOMI_PISO, DOMI_DTO, "
                          "LOCALIDAD, COTIZ, SUCURS_SII, COD_ACTIV1, EMAIL, TELEFONO_1, GIRO_ACTIV, DESGLOSA_IVA "
                          "FROM GVA16");
}

QString TdmDTEclConsultas::SQLArticuloCliente()
{
    // There is no key: the whole table is read. That is why the rows do not depend on the document
    // and can stay open from one to the next, as AbrirVentas does.
    return QStringLiteral("select cod_articu,cod_client,desc_sinon,sinonimo from Gva11");
}

// Joins the document to its electronic data, its customer and its additional information. The left
// join to GVA53 takes only lines with a discount, and a document with several of them would give
// several rows; Top 1 reduces them to one. A porc_dto of 0 means that no line has a discount.
// GVA15 and GVA43 are inner joins, so a document whose type or talonario is not registered there
// comes back empty rather than incomplete.
QString TdmDTEclConsultas::SQLCabeceraFactura() const
{
    // Writes one column that depends on the customer: code 000000 reads GVA38, which is kept per
    // document, and any other code reads GVA14. The column names may differ between the two
    // tables, as N_IVA and N_Impuesto do for IVA. The result ends in a comma, so another column
    // has to follow it.
    const auto cliente = [](const QString& ocasional, const QString& registrado, const QString& nombre) {
        return QStringLiteral("CASE gva12.cod_client WHEN '000000' THEN gva38.%1 ELSE gva14.%2 END AS %3, ")
            .arg(ocasional, registrado, nombre);
    };
    // The opening words, up to "select Top 1 ", must stay exactly as SQLCabeceraFacturaBloque
    // looks for them, spacing included. The first Importe and unidades carry a sign: a type marked
    // 'D' keeps the stored value and any other turns it round, so 1000 becomes -1000.
    QString s =
        QStringLiteral("set dateformat dmy select Top 1 Gva12.Id_Gva12, Gva12DE.ID_Gva12DE, ") +
        PTOVTA(QStringLiteral("gva12.n_comp")) +
        QStringLiteral(" AS punto_vta, gva12.talonario, gva12.T_Comp, gva12.N_Comp, gva12.Fecha_Emis, gva12de.Lote_de, "
                       "gva12de.estado_de, gva12.cod_client, gva12.t_doc_dte, gva12.Serv_Desde, gva12.Serv_Hasta, "
                       "gva15.tipo_comp, "
                       "CASE gva15.tipo_comp WHEN 'D' THEN Gva12.importe ELSE Gva12.importe * -1 END AS Importe, "
                       "CASE gva15.tipo_comp WHEN 'D' THEN Gva12.unidades ELSE Gva12.unidades * -1 END AS unidades, "
                       "gva12.cotiz, CASE gva12.mon_cte WHEN 1 THEN 'Corriente' ELSE 'Extranjera' END AS mon_cte, ");
    s += cliente(QStringLiteral("razon_soci"), QStringLiteral("razon_soci"), QStringLiteral("razon_soci"));
    s += cliente(QStringLiteral("N_IVA"), QStringLiteral("N_Impuesto"), QStringLiteral("IVA"));
    // In the restaurant a registered customer's address depends on a company parameter. This
    // branch reads the alias GVA16, which exists only through the join added under the same
    // condition near the end; one cannot be kept without the other.
    if (FEsDulan)
        s += QStringLiteral("CASE gva12.cod_client WHEN '000000' THEN gva38.Domicilio ELSE CASE "
                            "GVA16.USA_DIRECCION_COMPLETA WHEN 1 THEN gva14.dir_com ELSE gva14.Domicilio END END "
                            "AS Domicilio, ");
    else
        s += cliente(QStringLiteral("Domicilio"), QStringLiteral("Domicilio"), QStringLiteral("Domicilio"));
    s += cliente(QStringLiteral("Localidad"), QStringLiteral("Localidad"), QStringLiteral("Localidad"));
    s += cliente(QStringLiteral("N_cuit"), QStringLiteral("cuit"), QStringLiteral("cuit"));
    s += cliente(QStringLiteral("e_mail"), QStringLiteral("e_mail"), QStringLiteral("mail"));
    s += QStringLiteral("gva12.cod_vended, gva12.cant_imp, gva12.importe_iv, ");
    if (FEsDulan)
        s += QStringLiteral("gva12.importe + CASE WHEN gva12.t_doc_dte IN ('38', '35') THEN CASE WHEN "
                            "TRA16.S_BOL_PRO = 1 THEN gva12.propina ELSE 0 END ELSE CASE WHEN TRA16.S_FAC_PRO = 1 "
                            "THEN gva12.propina ELSE 0 END END AS importe, ");
    else
        s += QStringLiteral("gva12.importe, ");
    // The two transaction types count only from a fixed issue date: a document issued earlier
    // gives 0, and one issued on that day or later gives its own value. The limit is written as
    // yyyymmdd, a form SQL Server reads the same way under any date format, so the dmy set at the
    // start does not alter it.
    s += QStringLiteral(
        "gva12.importe_gr, gva12.importe_ex, gva12.importe_in, gva12.importe_bo, gva12.importe_fl, "
        "gva12.T_DTO_COMP, Round(gva12.porc_bonif, 2) AS porc_bonif, gva12.porc_rec, gva12.estado, "
        "CASE WHEN gva12.FECHA_EMIS < '20170801' THEN 0 ELSE gva12.TIPO_TRANSACCION_COMPRA END "
        "AS TIPO_TRANSACCION_COMPRA, "
        "CASE WHEN gva12.FECHA_EMIS < '20170801' THEN 0 ELSE gva12.TIPO_TRANSACCION_VENTA END "
        "AS TIPO_TRANSACCION_VENTA, "
        "gva12de.set_prueba, gva12de.Ind_Servic, gva12de.FECHA_PAGO_SERV_DOMICILIARIO, "
        "IsNull(gva53.porc_dto, 0) AS porc_dto, GVA12REF_ADI.CIUDAD_DESTINO, GVA12REF_ADI.COMUNA_DESTINO, "
        "GVA12REF_ADI.CONTACTO_EN_EMPRESA_RECEPTORA, GVA12REF_ADI.DIRECCION_DESTINO, "
        "GVA12REF_ADI.EMAIL_CONTACTO_EN_EMPRESA_RECEPTORA, GVA12REF_ADI.NOMBRE_CHOFER, "
        "GVA12REF_ADI.PATENTE_TRANSPORTE, GVA12REF_ADI.RUT_CHOFER, GVA12REF_ADI.RUT_SOLICITANTE, "
        "GVA12REF_ADI.RUT_TRANSPORTISTA "
        "from gva12 left join gva12de on (gva12.t_comp = gva12de.t_comp and gva12.n_comp = gva12de.n_comp) "
        "left join gva14 on (gva12.cod_client = gva14.cod_client) "
        "left join gva38 on (gva12.T_Comp = gva38.T_Comp and gva12.N_Comp = gva38.N_Comp) "
        "join gva15 on (gva15.ident_comp = gva12.t_comp) "
        "join gva43 on (gva12.talonario = gva43.talonario) "
        "left join gva53 on (gva53.t_comp = gva12.t_comp and gva53.n_comp = gva12.n_comp and gva53.porc_dto > 0 "
        "and (gva53.rengl_padr = 0 or gva53.insumo_kit_separado = 1)) "
        "left join GVA12DE_INFORMACION_ADICIONAL as GVA12REF_ADI on (GVA12REF_ADI.T_COMP = gva12.T_COMP and "
        "GVA12REF_ADI.N_COMP = gva12.N_COMP) ");
    // Supplies the aliases TRA16 and GVA16 used by the restaurant's columns above. TRA16 is a left
    // join and may be empty, but the cross join needs a row in GVA16: without one there is no
    // header at all.
    if (FEsDulan)
        s += QStringLiteral("left join (select S_FAC_PRO, S_BOL_PRO from tra16) as TRA16 on (1=1) "
                            "cross join (select USA_DIRECCION_COMPLETA from gva16) as GVA16 ");
    s += QStringLiteral(" Where gva12.t_comp = %1 and gva12.n_comp = %2 ");
    return s;
}

// Every line is given the document's own description, or CONSUMO when that is Null, so VAT is all
// that separates groups. A document with lines at 19 and at 0 percent gives two rows, each with
// the sum of its lines. Discount and COD_SII are constants here, which is why there is nothing to
// add to the grouping.
QString TdmDTEclConsultas::SQLDetalleSinArticulos()
{
    return DetalleAgrupado(QStringLiteral("'ARTICULO'"), QStringLiteral("ISNULL(GVA12.DESCRIPCION_FACTURA, 'CONSUMO')"),
                           QStringLiteral("0"), QStringLiteral("''"),
                           QStringLiteral("INNER JOIN GVA12 ON (GVA12.T_COMP = GVA53.T_COMP AND "
                                          "GVA12.N_COMP = GVA53.N_COMP) "),
                           QString());
}

QString TdmDTEclConsultas::SQLDetalleConDescripcion() const
{
    // Lines are joined into one row only when they agree in discount, COD_SII and VAT rate, so a
    // document that mixes them gives several rows with the same description. The result still
    // holds %1 and %2, which the tip's text uses as well, so both parts get their keys in one
    // later step. The inner joins leave out lines whose article or tax code is not registered.
    QString s = DetalleAgrupado(
        QStringLiteral("'CONSUMO'"), QStringLiteral("GVA12.DESCRIPCION_FACTURA"), QStringLiteral("GVA53.PORC_DTO"),
        QStringLiteral("GVA41.COD_SII"),
        QStringLiteral("INNER JOIN STA11 ON (STA11.COD_ARTICU = GVA53.COD_ARTICU) "
                       "INNER JOIN GVA41 ON (STA11.COD_II = GVA41.COD_ALICUO) "
                       "INNER JOIN GVA12 ON (GVA12.T_COMP = GVA53.T_COMP AND GVA12.N_COMP = GVA53.N_COMP) "
                       "LEFT JOIN GVA45 ON (GVA45.T_COMP = GVA53.T_COMP AND GVA45.N_COMP = GVA53.N_COMP AND "
                       "GVA53.N_RENGL_V = GVA45.N_RENGLON) "),
        QStringLiteral("GVA53.PORC_DTO, GVA41.COD_SII, "));
    // With the tip the rows need an order: see OrdenDetalle.
    if (FEsDulan)
        s += LineaPropina() + OrdenDetalle;
    return s;
}

QString TdmDTEclConsultas::SQLDetalleArticulos() const
{
    QString s = QStringLiteral(
        "SELECT GVA53.N_RENGL_V, GVA53.COD_ARTICU, "
        "CASE WHEN ISNULL(GVA45.[DESC] + GVA45.DESC_ADIC, '') = '' THEN STA11.DESCRIPCIO + STA11.DESC_ADIC "
        "ELSE GVA45.[DESC] + GVA45.DESC_ADIC END AS DESCRIPCIO, '' AS DESC_ADIC, GVA53.T_COMP, GVA53.N_COMP, "
        "GVA53.CANTIDAD, GVA53.CANTIDAD_2, STA11.LLEVA_DOBLE_UNIDAD_MEDIDA, GVA53.UNIDAD_MEDIDA_SELECCIONADA, "
        "GVA53.PRECIO_NET, STA11.SINONIMO, STA11.COD_BARRA, GVA53.CAN_EQUI_V, MEDIDA.SIGLA_SII AS UNIDAD, "
        "GVA53.IMP_NETO_P, GVA53.PRECSINDTO, GVA53.PORC_DTO, GVA53.PORC_IVA, ");
    s += ColumnasTicket(QStringLiteral("GVA12DE_TICKET_ESPECTACULO"));
    // The unit follows the line's selection: 'P' takes the stock unit, 'S' the second stock unit
    // and anything else the sales unit. In the second half, the left join with the test for an
    // empty article code is what keeps only lines without an article; texts beginning with CANCELA
    // are dropped. Those rows get quantity 1 and price 0, so they add nothing to a total.
    s += QStringLiteral(
        ", GVA12.T_DTO_COMP, GVA12.MOTIVO_DTE, GVA53.ITEM_ESPECTACULO, GVA41.COD_SII "
        "FROM GVA53 INNER JOIN STA11 ON (STA11.COD_ARTICU = GVA53.COD_ARTICU) "
        "INNER JOIN GVA41 ON (STA11.COD_II = GVA41.COD_ALICUO) "
        "INNER JOIN GVA12 ON (GVA12.T_COMP = GVA53.T_COMP AND GVA12.N_COMP = GVA53.N_COMP) "
        "LEFT JOIN GVA45 ON (GVA45.T_COMP = GVA53.T_COMP AND GVA45.N_COMP = GVA53.N_COMP AND "
        "GVA53.N_RENGL_V = GVA45.N_RENGLON) "
        "LEFT JOIN GVA12DE_TICKET_ESPECTACULO ON (GVA12DE_TICKET_ESPECTACULO.T_COMP = GVA53.T_COMP AND "
        "GVA12DE_TICKET_ESPECTACULO.N_COMP = GVA53.N_COMP AND GVA12DE_TICKET_ESPECTACULO.N_RENGL_V = GVA53.N_RENGL_V) "
        "LEFT JOIN MEDIDA ON (MEDIDA.ID_MEDIDA = CASE GVA53.UNIDAD_MEDIDA_SELECCIONADA WHEN 'P' THEN "
        "STA11.ID_MEDIDA_STOCK WHEN 'S' THEN STA11.ID_MEDIDA_STOCK_2 ELSE STA11.ID_MEDIDA_VENTAS END) "
        "WHERE GVA53.T_COMP = %1 AND GVA53.N_COMP = %2 AND (GVA53.RENGL_PADR = 0 OR GVA53.INSUMO_KIT_SEPARADO = 1) "
        "UNION SELECT GVA45.N_RENGLON, '', GVA45.[DESC], GVA45.DESC_ADIC, GVA12.T_COMP, GVA12.N_COMP, 1, 0, 0, '', "
        "0, '', '', 0, '', 0, 0, 0, 0, 0, ");
    // The two dates fall in the places of FchGenera and FchEvento, three text columns apart. The
    // rows of a UNION are matched by position, so the constants on both sides have to keep these
    // places.
    s += SinFecha + QStringLiteral(", '', '', '', ") + SinFecha;
    s += QStringLiteral(
        ", '', '', '', '', '', GVA12.MOTIVO_DTE, '', '' "
        "FROM GVA12 INNER JOIN GVA45 ON (GVA45.T_COMP = GVA12.T_COMP AND GVA45.N_COMP = GVA12.N_COMP) "
        "LEFT JOIN GVA53 ON (GVA53.T_COMP = GVA45.T_COMP AND GVA53.N_COMP = GVA45.N_COMP AND "
        "GVA53.N_RENGL_V = GVA45.N_RENGLON) "
        "WHERE GVA12.T_COMP = %1 AND GVA12.N_COMP = %2 AND (GVA45.[DESC] <> '' OR GVA45.[DESC_ADIC] <> '') AND "
        "SUBSTRING(GVA45.[DESC], 1, 7) <> 'CANCELA' AND ISNULL(GVA53.COD_ARTICU, '') = '' ");
    if (FEsDulan)
        s += LineaPropina();
    s += OrdenDetalle;
    return s;
}

QString TdmDTEclConsultas::SQLPagos()
{
    // In the order they were stored (their identifiers), whatever the server's plan or an update in place.
    return QStringLiteral("select T_COMP,N_COMP,FECHA_VTO,IMPORTE_VT, ESTADO_VTO from gva46 where gva46.t_comp = %1 "
                          "and gva46.n_comp = %2 ORDER BY gva46.ID_GVA46");
}

QString TdmDTEclConsultas::SQLImpuestos()
{
    // The inner join means a tax row whose code is not in GVA41 is not returned. Ordering by
    // identifier gives the taxes in the order they were stored, alone or in a block.
    return QStringLiteral("SELECT GVA42.T_COMP, GVA42.N_COMP, GVA42.COD_ALICUO, GVA42.PORCENTAJE, GVA42.IMPORTE, "
                          "GVA41.COD_SII FROM GVA42 JOIN GVA41 ON (GVA42.COD_ALICUO = GVA41.COD_ALICUO) "
                          "WHERE GVA42.T_COMP = %1 and GVA42.N_COMP = %2 ORDER BY GVA42.ID_GVA42");
}

QString TdmDTEclConsultas::SQLReferenciasBoleta()
{
    return QStringLiteral("SELECT RAZON_REFERENCIA RazonRef, CODIGO_REFERENCIA CodRef, CODIGO_VENDEDOR CodVndor, "
                          "CODIGO_CAJA CodCaja FROM GVA12DE_REFERENCIA_BOLETA WHERE T_COMP = %1 AND N_COMP = %2 "
                          "ORDER BY ID_GVA12DE_REFERENCIA_BOLETA");
}

QString TdmDTEclConsultas::SQLComprobantesRelacionadosFactura() const { return ComprobantesRelacionadosFactura(false); }

// Gathers, in one UNION, the guides, the order, the invoice a note applies to, the annulled
// document and the typed references. A reference reached by two paths appears once if all its
// columns are equal. Type and number are cast to text throughout, because in a UNION SQL Server
// would otherwise convert text to a number and fail on a folio with letters. A note whose
// MOTIVO_DTE is 1 takes no 'FAC' from GVA07; such an invoice has to come through DTE_ANU and
// FOLIO_ANU.
QString TdmDTEclConsultas::ComprobantesRelacionadosFactura(bool AConClaves) const
{
    // In a block each row also names its document (CLAVE_T_COMP, CLAVE_N_COMP: the last two columns).
    const QString claves =
        AConClaves ? QStringLiteral(", GVA12.T_COMP AS CLAVE_T_COMP, GVA12.N_COMP AS CLAVE_N_COMP") : QString();
    // The order's part wraps a subquery named PEDIDO, so its keys are read through that alias,
    // while the later parts read GVA12 directly. The three forms must add the same two columns in
    // the same places, or the parts of the UNION no longer fit together.
    const QString clavesPedido = AConClaves ? QStringLiteral(", PEDIDO.CLAVE_T_COMP, PEDIDO.CLAVE_N_COMP") : QString();
    const QString clavesSinNombre = AConClaves ? QStringLiteral(", GVA12.T_COMP, GVA12.N_COMP") : QString();
    // A left join, so that a document without a GVA12DE row keeps its references. Its RazonRef is
    // then Null, which is not equal to '' and so does not pass for the mark of a typed reference.
    const QString de = QStringLiteral("FROM GVA12 LEFT JOIN GVA12DE ON (GVA12.T_COMP = GVA12DE.T_COMP AND "
                                      "GVA12.N_COMP = GVA12DE.N_COMP) ");
    // Closes the WHERE of each part. The spacing in "= %2" matters, because EnBloque finds the key
    // by that text.
    const QString documento = QStringLiteral("GVA12.T_COMP = %1 AND GVA12.N_COMP = %2 ");
    // In a block, the documents that annul none are left out of the annulled document's join before it is made: an
    // equality with Null is never true, so the rows are the same, and the server need not scan every document to
    // find that none matches.
    const QString anulaEnBloque =
        AConClaves ? QStringLiteral("AND GVA12.DTE_ANU IS NOT NULL AND GVA12.FOLIO_ANU IS NOT NULL ") : QString();
    // Both ways of finding the guides demand a document of type 'FAC', so a note gets none of its
    // own here. The restaurant goes from the document to the dispatch through TRA85, the other
    // case to the stock movement through GVA54.
    QString s;
    // Dispatch guides the document invoices.
    if (FEsDulan)
        s += QStringLiteral("SELECT CAST(TRA84.T_DOC_DTE AS VARCHAR(3)) AS TpoDocRef, CAST(") +
             NC(QStringLiteral("TRA84.NRO_DESP")) +
             QStringLiteral(" AS VARCHAR(18)) AS FolioRef, TRA84.FECHA AS FchRef, GVA12.MOTIVO_DTE AS CodRef, "
                            "GVA12DE.REF_GLOBAL AS RazonRef") +
             claves + u' ' + de +
             QStringLiteral("JOIN TRA85 ON (TRA85.T_COMP = GVA12.T_COMP AND TRA85.N_COMP = GVA12.N_COMP) "
                            "JOIN TRA84 ON (TRA84.NRO_DESP = TRA85.NRO_DESP) WHERE TRA85.T_COMP = 'FAC' AND ") +
             documento;
    else
        s += QStringLiteral("SELECT CAST(STA14.T_DOC_DTE AS VARCHAR(3)) AS TpoDocRef, CAST(") +
             NC(QStringLiteral("STA14.N_COMP")) +
             QStringLiteral(" AS VARCHAR(18)) AS FolioRef, STA14.FECHA_MOV AS FchRef, GVA12.MOTIVO_DTE AS CodRef, "
                            "GVA12DE.REF_GLOBAL AS RazonRef") +
             claves + u' ' + de +
             QStringLiteral("JOIN GVA54 ON (GVA54.T_COMP_V = GVA12.T_COMP AND GVA54.N_COMP = GVA12.N_COMP) "
                            "JOIN STA14 ON (STA14.TCOMP_IN_S = GVA54.TCOMP_IN_S AND "
                            "STA14.NCOMP_IN_S = GVA54.NCOMP_IN_S) "
                            "WHERE STA14.TCOMP_IN_S = 'RE' AND GVA54.T_COMP_V = 'FAC' AND ") +
             documento;
    // The order: the customer's purchase order when the company refers to it and the order has one, otherwise
    // the sales order.
    const QString oc = QStringLiteral("GVA16.COMP_REFERENCIA_FE = 'O' AND Rtrim(GVA21.NRO_OC_COMP) <> ''");
    // The same condition decides type, number and date, so the three cannot come from different
    // orders. With COMP_REFERENCIA_FE = 'O' and purchase order 4500 the row is 801, 4500 and
    // FECHA_O_COMP; otherwise it is 802, NRO_PEDIDO and FECHA_PED. A Null purchase order fails the
    // test and falls to the sales order. GVA16 is joined without a key just to reach that
    // parameter.
    s += QStringLiteral("UNION SELECT CAST(PEDIDO.TpoDocRef AS VARCHAR(3)) AS TpoDocRef, "
                        "CAST(PEDIDO.FolioRef AS VARCHAR(18)) AS FolioRef, PEDIDO.FchRef, PEDIDO.CodRef, "
                        "PEDIDO.RazonRef") +
         clavesPedido + QStringLiteral(" FROM (SELECT CASE WHEN ") + oc +
         QStringLiteral(" THEN 801 ELSE 802 END AS TpoDocRef, CASE WHEN ") + oc +
         QStringLiteral(" THEN GVA21.NRO_OC_COMP ELSE GVA105.NRO_PEDIDO END AS FolioRef, CASE WHEN ") + oc +
         QStringLiteral(" THEN GVA21.FECHA_O_COMP ELSE GVA105.FECHA_PED END AS FchRef, "
                        "GVA12.MOTIVO_DTE AS CodRef, GVA12DE.REF_GLOBAL AS RazonRef") +
         claves + u' ' + de +
         QStringLiteral("JOIN GVA105 ON (GVA105.TCOMP_V = GVA12.T_COMP AND GVA105.NCOMP_V = GVA12.N_COMP) "
                        "JOIN GVA21 ON (GVA21.NRO_PEDIDO = GVA105.NRO_PEDIDO AND GVA21.TALON_PED = GVA105.TALON_PED) "
                        "JOIN GVA16 ON 1 = 1 WHERE ") +
         documento + QStringLiteral(") AS PEDIDO ");
    // The invoice a credit or debit note applies to.
    s += QStringLiteral("UNION SELECT CAST(gvaFAC.T_DOC_DTE AS VARCHAR(3)), CAST(") +
         NC(QStringLiteral("gvaFAC.N_COMP")) +
         QStringLiteral(" AS VARCHAR(18)), gvaFAC.FECHA_EMIS, GVA12.MOTIVO_DTE, GVA12DE.REF_GLOBAL") + clavesSinNombre +
         u' ' + de +
         QStringLiteral("JOIN GVA15 ON (GVA15.IDENT_COMP = GVA12.T_COMP) "
                        "JOIN GVA07 ON (GVA07.T_COMP_CAN = GVA12.T_COMP AND GVA07.N_COMP_CAN = GVA12.N_COMP) "
                        "JOIN GVA12 gvaFAC ON (gvaFAC.T_COMP = GVA07.T_COMP AND gvaFAC.N_COMP = GVA07.N_COMP) "
                        "WHERE GVA12.T_COMP <> 'FAC' AND (GVA12.MOTIVO_DTE <> 1 OR gvaFAC.T_COMP <> 'FAC') AND ") +
         documento;
    // The document it annuls.
    s += QStringLiteral("UNION SELECT CAST(gvaANU.T_DOC_DTE AS VARCHAR(3)), CAST(") +
         NC(QStringLiteral("gvaANU.N_COMP")) +
         QStringLiteral(" AS VARCHAR(18)), gvaANU.Fecha_emis, GVA12.MOTIVO_DTE, GVA12DE.REF_GLOBAL") + clavesSinNombre +
         u' ' + de +
         QStringLiteral("JOIN GVA12 gvaANU ON (gvaANU.T_DOC_DTE = GVA12.DTE_ANU AND "
                        "gvaANU.N_comp = GVA12.folio_anu) WHERE ") +
         documento + anulaEnBloque;
    // References typed by the user: a type, a number and a date; they carry no reason (an empty one, which the
    // DTE leaves out and the print does not show, rather than a filler the receiver would read as one).
    s += QStringLiteral("UNION SELECT CAST(GVA12DE_REFERENCIA_ADICIONAL.TIPO_DOCUMENTO AS VARCHAR(3)), "
                        "CAST(GVA12DE_REFERENCIA_ADICIONAL.FOLIO AS VARCHAR(18)), GVA12DE_REFERENCIA_ADICIONAL.FECHA, "
                        "0, ''") +
         clavesSinNombre +
         QStringLiteral(" FROM GVA12 JOIN GVA12DE_REFERENCIA_ADICIONAL ON "
                        "(GVA12DE_REFERENCIA_ADICIONAL.T_COMP = GVA12.T_COMP AND "
                        "GVA12DE_REFERENCIA_ADICIONAL.N_COMP = GVA12.N_COMP) WHERE ") +
         documento;
    // In a block the typed references are compared with the row's own keys. Writing %2 there would
    // let EnBloque turn it into the whole list, and a reference typed in another document could
    // match. The keys are not among the sort columns, so the rows of different documents come
    // mixed; each document still sees its own in the same order as when it is read alone.
    return EnOrdenDeReferencias(s, QStringLiteral("R.CodRef = 0 AND R.RazonRef = ''"),
                                AConClaves ? QStringLiteral("R.CLAVE_T_COMP") : QStringLiteral("%1"),
                                AConClaves ? QStringLiteral("R.CLAVE_N_COMP") : QStringLiteral("%2"),
                                QStringLiteral("R.TpoDocRef, R.FolioRef, R.FchRef, R.CodRef, R.RazonRef"));
}

QString TdmDTEclConsultas::SQLCabeceraRemito(const QString& TComp)
{
    // Trimmed and in capitals, so that " rem " is taken as 'REM'. The answer chooses the partner's
    // columns and the partner's tables, which must agree.
    const QString tipo = Trim(TComp).toUpper();
    const bool clientes = tipo == u"REM" || tipo == u"DES";
    // The stored total means two things. For FR and DS it includes VAT: with 1190 and VAT of 190
    // the net is 1000 and the total stays 1190. For other types it is the net: 1000 and 190 give a
    // net of 1000 and a total of 1190. GVA41 is read for its code 1 by an inner join, so without
    // that row no header comes back. A column added to GVA12DE_INFORMACION_ADICIONAL moves the
    // position of the partner's columns after it.
    QString s = QStringLiteral(
        "SELECT sta14.Id_STA14, sta14de.t_comp, sta14de.n_comp, sta14de.t_despacho, sta14de.set_prueba, "
        "sta14de.traslado, sta14.fecha_mov, sta14.motivo_rem, sta14.DCTO_CLIEN, sta14.cod_pro_cl as cod_client, "
        "CASE WHEN sta14de.tcomp_in_s IN ('FR', 'DS') THEN sta14.importe_to - sta14.imp_iva ELSE sta14.importe_to "
        "END AS monto_neto, sta14.imp_iva, gva41.porcentaje, "
        "CASE WHEN sta14de.tcomp_in_s IN ('FR', 'DS') THEN sta14.importe_to ELSE sta14.importe_to + sta14.imp_iva "
        "END AS importe_to, GVA12DE_INFORMACION_ADICIONAL.*, ");
    if (clientes)
        s += ColumnasClienteDespacho(QStringLiteral("sta14"), QStringLiteral("cod_pro_cl"));
    else
        s += QStringLiteral(
            "CASE WHEN sta14.cod_pro_cl = '000000' THEN cpa20.razon_soci ELSE cpa01.nom_provee END AS razon_soci, "
            "CASE WHEN sta14.cod_pro_cl = '000000' THEN cpa20.N_IVA ELSE cpa01.N_IVA END AS IVA, "
            "CASE WHEN sta14.cod_pro_cl = '000000' THEN '' ELSE cpa01.Domicilio END AS Domicilio, "
            "CASE WHEN sta14.cod_pro_cl = '000000' THEN '' ELSE cpa01.localidad END AS Localidad, "
            "CASE WHEN sta14.cod_pro_cl = '000000' THEN cpa20.n_cuit ELSE cpa01.n_cuit END AS cuit ");
    s += QStringLiteral(
        "FROM sta14DE JOIN sta14 ON (sta14.tcomp_in_s = sta14de.tcomp_in_s AND sta14.ncomp_in_s = sta14de.ncomp_in_s) "
        "JOIN gva41 ON (gva41.cod_alicuo = 1) "
        "LEFT JOIN GVA12DE_INFORMACION_ADICIONAL ON (GVA12DE_INFORMACION_ADICIONAL.T_COMP = STA14.T_Comp AND "
        "GVA12DE_INFORMACION_ADICIONAL.N_COMP = STA14.N_Comp) ");
    // These tables have to match the columns chosen above. The occasional customer is found by the
    // guide's type and number, the occasional supplier by the movement's internal pair of keys.
    if (clientes)
        s += QStringLiteral("LEFT JOIN gva14 ON (STA14.cod_pro_cl = gva14.cod_client) "
                            "LEFT JOIN gva38 ON (STA14.T_Comp = gva38.T_Comp and STA14.N_Comp = Gva38.N_Comp) ");
    else
        s += QStringLiteral("LEFT JOIN cpa01 ON (sta14.cod_pro_cl=cpa01.cod_provee) "
                            "LEFT JOIN cpa20 ON (sta14.tcomp_in_s = cpa20.tcomp_in_c AND "
                            "sta14.ncomp_in_s = cpa20.ncomp_in_c) ");
    s += QStringLiteral(" WHERE sta14de.t_comp = %1 AND sta14de.n_comp = %2 ");
    return s;
}

// Apart from the first column, the names and their order are those of SQLCabeceraRemito, so both
// can feed the same dataset. The tip goes into the total but not into the net or the VAT: 10000
// with a tip of 1000 gives 11000 when S_FAC_PRO is 1. Without parameters the comparison fails and
// the total stays 10000.
QString TdmDTEclConsultas::SQLCabeceraDespachoRestaurante()
{
    return QStringLiteral(
               "SELECT TRA84.Id_TRA84, TRA84de.t_comp, TRA84de.n_comp, TRA84de.t_despacho, TRA84de.set_prueba, "
               "TRA84de.traslado, TRA84.fecha as fecha_mov, TRA84.motivo_rem, 0 as DCTO_CLIEN, TRA84.cod_client, "
               "TRA84.IMPORTE_NETO as monto_neto, TRA84.IMPORTE_IVA as imp_iva, gva41.porcentaje, "
               "CASE WHEN TRA16.S_FAC_PRO = 1 THEN TRA84.importe_to + tra84.propina ELSE TRA84.importe_to END "
               "AS importe_to, GVA12DE_INFORMACION_ADICIONAL.*, ") +
           ColumnasClienteDespacho(QStringLiteral("TRA84"), QStringLiteral("cod_client")) +
           QStringLiteral(
               "FROM TRA84DE JOIN TRA84 ON (TRA84.T_COMP = TRA84DE.T_COMP AND TRA84.NRO_DESP = TRA84DE.N_COMP) "
               "JOIN gva41 ON (gva41.cod_alicuo = 1) "
               "LEFT JOIN GVA12DE_INFORMACION_ADICIONAL ON (GVA12DE_INFORMACION_ADICIONAL.T_COMP = TRA84.T_Comp AND "
               "GVA12DE_INFORMACION_ADICIONAL.N_COMP = TRA84.NRO_DESP) "
               "LEFT JOIN gva14 ON (TRA84.cod_client = gva14.cod_client) "
               "LEFT JOIN gva38 ON (TRA84.T_Comp = gva38.T_Comp and TRA84.NRO_DESP = Gva38.N_Comp) "
               "left join (select S_FAC_PRO from tra16) as TRA16 on (1=1) "
               " WHERE TRA84de.t_comp = %1 AND TRA84de.n_comp = %2 ");
}

// Both branches return the same eleven columns, whichever tables they read. In the restaurant the
// discount is a percentage of the amount before it: with BONIF 500 and IMPORTE_TO 4500 it is 500 /
// 5000 * 100, that is 10. When both add up to zero it is 0, which avoids a division by zero.
QString TdmDTEclConsultas::SQLDetalleRemito() const
{
    // The price depends on MOTIVO_REM: 'V' takes precio for an FR movement and precio_rem for
    // others, 'C' takes precio_rem, and any other reason gives 0. Lines with a parent line are
    // left out by rengl_padr = 0.
    if (!FEsDulan)
        // In line order (the lines' own numbers), so that a guide is always written the same way.
        return QStringLiteral(
            "SELECT sta11.descripcio + sta11.desc_adic AS descripcio, sta20.cantidad, sta20.cantidad_2, "
            "sta11.lleva_doble_unidad_medida, sta20.unidad_medida_seleccionada, sta20.DCTO_FACTU, "
            "medida.SIGLA_SII AS unidad, "
            "CASE sta14.motivo_rem WHEN 'V' THEN CASE WHEN sta20.tcomp_in_s = 'FR' THEN sta20.precio ELSE "
            "sta20.precio_rem END WHEN 'C' THEN sta20.precio_rem ELSE 0 END AS precio, sta20.can_equi_v, "
            "gva41.porcentaje, IMP_ADIC.COD_SII "
            "FROM sta14de JOIN sta14 ON (sta14.tcomp_in_s = sta14de.tcomp_in_s AND "
            "sta14.ncomp_in_s = sta14de.ncomp_in_s) "
            "JOIN sta20 ON (sta20.tcomp_in_s = sta14.tcomp_in_s AND sta20.ncomp_in_s = sta14.ncomp_in_s) "
            "JOIN sta11 ON (sta11.cod_articu = sta20.cod_articu) "
            "JOIN gva41 ON (gva41.cod_alicuo = sta11.cod_iva) "
            "LEFT JOIN gva41 IMP_ADIC ON (IMP_ADIC.cod_alicuo = sta11.cod_ii) "
            "LEFT JOIN medida ON (medida.id_medida = CASE sta20.unidad_medida_seleccionada WHEN 'P' THEN "
            "sta11.id_medida_stock WHEN 'S' THEN sta11.id_medida_stock_2 ELSE sta11.id_medida_ventas END) "
            "WHERE sta14de.t_comp = %1 AND sta14de.n_comp = %2 AND sta20.rengl_padr = 0 "
            "ORDER BY sta20.n_rengl_s");

    // The restaurant's dispatch: the table's order lines net of the returned ones (only articles with a positive
    // quantity left, cigarettes excluded, prices without VAT for a sale), the dispatch's own lines, and the tip.
    const QString descuento = QStringLiteral(
        "CASE WHEN TRA84.IMPORTE_TO + TRA84.BONIF = 0 THEN 0 ELSE TRA84.BONIF / (TRA84.IMPORTE_TO + TRA84.BONIF) * "
        "100 END AS PORC_DESCUENTO");
    // Shared by the two parts that read articles, both of which join STA11 first. The VAT rate is
    // an inner join, so an article with an unknown VAT code loses its line; the additional tax is
    // optional and may be Null.
    const QString articulo =
        QStringLiteral("JOIN GVA41 ON (GVA41.COD_ALICUO = STA11.COD_IVA) LEFT JOIN GVA41 IMP_ADIC ON "
                       "(IMP_ADIC.COD_ALICUO = STA11.COD_II) ");
    // Returned quantities enter as negatives with price 0, so that SUM gives what is left and MAX
    // still finds the price charged. Ordering 3 at 1190 and returning 1 leaves 2, and at 19
    // percent VAT the price becomes 1190 / 1.19 = 1000. Lines fully returned are removed by
    // HAVING. TRA92 prices are used as stored. ORDEN is 1 for the tip alone, which keeps it last
    // although its line number is 1. The arg call fills %3 and %4 and puts the two keys back.
    return QStringLiteral(
               "SELECT RENGLONES_DESPACHO.descripcio + RENGLONES_DESPACHO.desc_adic AS descripcio, "
               "RENGLONES_DESPACHO.cantidad, RENGLONES_DESPACHO.cantidad AS cantidad_2, "
               "RENGLONES_DESPACHO.lleva_doble_unidad_medida, 1 AS unidad_medida_seleccionada, "
               "RENGLONES_DESPACHO.PORC_DESCUENTO AS DCTO_FACTU, '***' AS unidad, RENGLONES_DESPACHO.PRECIO, "
               "1 AS can_equi_v, RENGLONES_DESPACHO.porcentaje, RENGLONES_DESPACHO.COD_SII FROM ("
               "SELECT TRA84.T_COMP, TRA84.NRO_DESP, TRA84.ID_COMANDA, 0 AS ORDEN, COMANDA.COD_ARTICU AS ARTICULO, "
               "COMANDA.CANTIDAD, CASE WHEN TRA84.MOTIVO_REM = 'V' THEN "
               "CAST(COMANDA.PRECIO / (GVA41.PORCENTAJE/100 + 1) AS DECIMAL (13,2)) ELSE 0 END AS PRECIO, "
               "COMANDA.NRO_RENGLON, GVA41.PORCENTAJE, STA11.DESCRIPCIO, STA11.DESC_ADIC, "
               "STA11.LLEVA_DOBLE_UNIDAD_MEDIDA, %3, IMP_ADIC.COD_SII "
               "FROM TRA84 JOIN (SELECT MOV.ID_COMANDA, MOV.COD_ARTICU, MOV.NRO_RENGLON, SUM(MOV.CANTIDAD) AS "
               "CANTIDAD, MAX(MOV.PRECIO) AS PRECIO FROM (SELECT TRA20.ID_COMANDA, TRA20.COD_ARTICU, "
               "TRA20.NRO_RENGLON, TRA20.CANTIDAD, TRA20.PRECIO FROM TRA20 UNION ALL SELECT TRA23.ID_COMANDA, "
               "TRA23.COD_ARTICU, TRA23.NRO_RENGLON_DEVUELTO, 0 - TRA23.CANTIDAD, 0 FROM TRA23) AS MOV "
               "GROUP BY MOV.ID_COMANDA, MOV.COD_ARTICU, MOV.NRO_RENGLON HAVING SUM(MOV.CANTIDAD) > 0) AS COMANDA "
               "ON (COMANDA.ID_COMANDA = TRA84.ID_COMANDA) "
               "JOIN STA11 ON (STA11.COD_ARTICU = COMANDA.COD_ARTICU) %4"
               "WHERE TRA84.T_COMP = %1 AND TRA84.NRO_DESP = %2 AND STA11.CIGARRILLO = 'N' "
               "UNION SELECT TRA84.T_COMP, TRA84.NRO_DESP, TRA84.ID_COMANDA, 0 AS ORDEN, TRA92.COD_ARTICU, "
               "TRA92.CANTIDAD, TRA92.PRECIO, TRA92.NRO_RENGLON, GVA41.PORCENTAJE, STA11.DESCRIPCIO, STA11.DESC_ADIC, "
               "STA11.LLEVA_DOBLE_UNIDAD_MEDIDA, %3, IMP_ADIC.COD_SII "
               "FROM TRA92 JOIN TRA84 ON (TRA84.NRO_DESP = TRA92.NRO_DESP) "
               "JOIN STA11 ON (STA11.COD_ARTICU = TRA92.COD_ARTICU) %4"
               "WHERE TRA84.T_COMP = %1 AND TRA84.NRO_DESP = %2 "
               "UNION SELECT TRA84.T_COMP, TRA84.NRO_DESP, TRA84.ID_COMANDA, 1 AS ORDEN, '' AS ARTICULO, "
               "1 AS CANTIDAD, CASE WHEN TRA16.S_FAC_PRO = 1 THEN TRA84.propina ELSE 0 END AS PRECIO, "
               "1 AS NRO_RENGLON, 0 AS PORCENTAJE, 'PROPINA' AS DESCRIPCIO, '' AS DESC_ADIC, "
               "0 AS lleva_doble_unidad_medida, 0 AS PORC_DESCUENTO, '' AS COD_SII "
               "FROM TRA84 left join (select S_FAC_PRO from tra16) as TRA16 on (1=1) "
               "WHERE TRA84.T_COMP = %1 AND TRA84.NRO_DESP = %2"
               ") AS RENGLONES_DESPACHO ORDER BY RENGLONES_DESPACHO.ORDEN, RENGLONES_DESPACHO.NRO_RENGLON")
        .arg(QStringLiteral("%1"), QStringLiteral("%2"), descuento, articulo);
}

QString TdmDTEclConsultas::SQLComprobantesRelacionadosRemito() const
{
    // The guide's own table takes the place of %3 throughout, so the order's part serves both
    // cases and just the path to the invoices differs: TRA85 in the restaurant, GVA54 otherwise.
    const QString guia = FEsDulan ? QStringLiteral("TRA84DE") : QStringLiteral("STA14DE");
    QString s = QStringLiteral("SELECT '802' AS TpoDocRef, ") + NC(QStringLiteral("GVA55.NRO_PEDIDO")) +
                QStringLiteral(" AS FolioRef, GVA55.FECHA_PEDI AS FchRef, %3.REF_GLOBAL AS RazonRef FROM %3 "
                               "JOIN GVA55 ON (GVA55.T_COMP = %3.T_COMP AND GVA55.N_COMP = %3.N_COMP) "
                               "WHERE %3.T_COMP = %1 AND %3.N_COMP = %2 ");
    s += QStringLiteral("UNION SELECT DISTINCT GVA12.T_DOC_DTE, ") + NC(QStringLiteral("GVA12.N_COMP")) +
         QStringLiteral(", GVA12.FECHA_EMIS, %3.REF_GLOBAL FROM %3 ");
    if (FEsDulan)
        s += QStringLiteral("JOIN TRA85 ON (TRA85.NRO_DESP = TRA84DE.N_COMP) "
                            "JOIN GVA12 ON (GVA12.T_COMP = TRA85.T_COMP AND GVA12.N_COMP = TRA85.N_COMP) ");
    else
        s += QStringLiteral("JOIN GVA54 ON (GVA54.TCOMP_IN_S = STA14DE.TCOMP_IN_S AND "
                            "GVA54.NCOMP_IN_S = STA14DE.NCOMP_IN_S) "
                            "JOIN GVA12 ON (GVA12.T_COMP = GVA54.T_COMP_V AND GVA12.N_COMP = GVA54.N_COMP) ");
    // The references typed by the user, with no reason of their own.
    s += QStringLiteral("WHERE %3.T_COMP = %1 AND %3.N_COMP = %2 "
                        "UNION SELECT TIPO_DOCUMENTO, FOLIO, FECHA, '' FROM GVA12DE_REFERENCIA_ADICIONAL "
                        "WHERE T_COMP = %1 AND N_COMP = %2");
    // The arg call replaces %3 and writes %1 and %2 back as they were, leaving the keys to the
    // opener. These rows have no CodRef column, so an empty reason is the whole mark of a typed
    // reference.
    return EnOrdenDeReferencias(s.arg(QStringLiteral("%1"), QStringLiteral("%2"), guia),
                                QStringLiteral("R.RazonRef = ''"), QStringLiteral("%1"), QStringLiteral("%2"),
                                QStringLiteral("R.TpoDocRef, R.FolioRef, R.FchRef, R.RazonRef"));
}

// --- Statements of a block ---------------------------------------------------------------------------------------

namespace {

// A document's statement for a block: every "N_COMP = %2" becomes "N_COMP IN (%2)".
QString EnBloque(const QString& ASql)
{
    // This works on the text alone: "= %2", with its one space, is the only form it knows, and a
    // condition written otherwise would silently stay a comparison with the list. All occurrences
    // are changed, those in subqueries and UNION parts too. T_COMP keeps its equality, so a block
    // holds documents of a single type.
    QString s = ASql;
    s.replace(QStringLiteral("= %2"), QStringLiteral("IN (%2)"));
    return s;
}

}  // namespace

// Takes out the date format, which is set once before the block, and Top 1, which would reduce the
// whole block to one document. If the opening words no longer matched, nothing would be removed
// and no error given. Without Top 1 a document with several discounted lines gives a row for each,
// so the reader must take one per document.
QString TdmDTEclConsultas::SQLCabeceraFacturaBloque() const
{
    QString s = EnBloque(SQLCabeceraFactura());
    s.replace(SQLFormatoFechaCabecera() + QStringLiteral(" select Top 1 "), QStringLiteral("select "));
    return s;
}

// Used both to set the format before a block and to find the text to remove from the header
// statement, so it has to equal that statement's first words.
QString TdmDTEclConsultas::SQLFormatoFechaCabecera() { return QStringLiteral("set dateformat dmy"); }

// Prepares the session for the block statements, with one text for SQL Server and another for
// PostgreSQL. In set_config the final false makes a setting last for the session rather than the
// transaction, which is why SQLDespuesDeLaLectura has to be run afterwards. The generic plan lets
// PostgreSQL plan a prepared statement once, whatever values it is given.
db::ProceduralBatch TdmDTEclConsultas::SQLAntesDelBloque()
{
    // The date format as "set dateformat dmy" sets it there.
    return {QStringLiteral("TdmDTEclConsultas.AntesDelBloque"), SQLFormatoFechaCabecera(),
            QStringLiteral("SELECT set_config('datestyle', 'ISO, DMY', false), "
                           "set_config('plan_cache_mode', 'force_generic_plan', false)")};
}

// Undoes the PostgreSQL settings. DateStyle joins an output style and a field order: the style is
// kept from the current value and the order is taken from the session's default. With 'ISO, DMY'
// in force and a default of 'ISO, MDY' the result is 'ISO, MDY'.
db::ProceduralBatch TdmDTEclConsultas::SQLDespuesDeLaLectura()
{
    return {QStringLiteral("TdmDTEclConsultas.DespuesDeLaLectura"), QString(),
            QStringLiteral("SELECT set_config('datestyle', split_part(current_setting('datestyle'), ',', 1) || ', ' "
                           "|| btrim(split_part(reset_val, ',', 2)), false) FROM pg_settings WHERE name = 'DateStyle'; "
                           "RESET plan_cache_mode")};
}

// The block form of the test in SinDetalleArticulos. Each row names its document, since the answer
// decides per document which detail it needs. One without a GVA12DE row does not appear, and the
// single test takes that as false.
QString TdmDTEclConsultas::SQLSinDetalleArticulosBloque()
{
    return QStringLiteral("SELECT t_comp, n_comp, SIN_DETALLE_ARTIC from gva12de where t_comp = %1 and n_comp IN (%2)");
}

// The block form of TieneDescripcionFactura. The text comes as stored: a description of blanks has
// to be trimmed by the reader, as the single test does, or it would count as one.
QString TdmDTEclConsultas::SQLDescripcionFacturaBloque()
{
    return QStringLiteral("SELECT t_comp, n_comp, DESCRIPCION_FACTURA from gva12 where t_comp = %1 and n_comp IN (%2)");
}

QString TdmDTEclConsultas::SQLDetalleArticulosBloque() const { return EnBloque(SQLDetalleArticulos()); }

QString TdmDTEclConsultas::SQLPagosBloque() { return EnBloque(SQLPagos()); }

QString TdmDTEclConsultas::SQLImpuestosBloque() { return EnBloque(SQLImpuestos()); }

// The single statement does not return its keys, so they are added here for the reader to tell the
// documents apart. Searching for the table with FROM before it matters: the ORDER BY names an
// identifier that contains the table's name, and it must not be touched.
QString TdmDTEclConsultas::SQLReferenciasBoletaBloque()
{
    QString s = EnBloque(SQLReferenciasBoleta());
    s.replace(QStringLiteral(" FROM GVA12DE_REFERENCIA_BOLETA"),
              QStringLiteral(", T_COMP AS CLAVE_T_COMP, N_COMP AS CLAVE_N_COMP FROM GVA12DE_REFERENCIA_BOLETA"));
    return s;
}

QString TdmDTEclConsultas::SQLComprobantesRelacionadosFacturaBloque() const
{
    return EnBloque(ComprobantesRelacionadosFactura(true));
}

// Writes the numbers as a quoted list: A1 and B2 give 'A1', 'B2' inside the IN. At least one
// number is needed, because an empty IN () is not valid in SQL Server.
QString TdmDTEclConsultas::ConClavesBloque(const QString& ASql, const QString& TComp, const QStringList& NComps)
{
    QString numeros;
    for (const QString& n : NComps) {
        if (!numeros.isEmpty())
            numeros += QStringLiteral(", ");
        numeros += db::SqlQuoted(n);
    }
    return QString(ASql).arg(db::SqlQuoted(TComp), numeros);
}

// Prepares a block statement whose document numbers are parameters. The number of markers is fixed
// by AClaves, so all blocks of up to that size share one text and the server can reuse its plan.
// With AClaves 3 each N_COMP list becomes "?, ?, ?".
TdmDTEclConsultas::TConMarcadoresBloque::TConMarcadoresBloque(const QString& ASql, int AClaves) : FNumeros(AClaves)
{
    // A question mark already in the text would be counted as a parameter and shift the values
    // after it, so such a statement is refused, as are an empty one and one that cannot be split.
    // FPartida is then not set here, and Valores throws.
    if (AClaves < 1 || ASql.isEmpty() || ASql.contains(u'?') || !PartirEnClaves(ASql, FTramos, FClaves))
        return;
    FLista = QStringLiteral("?");
    for (int k = 1; k < AClaves; ++k)
        FLista += QStringLiteral(", ?");
    // A statement without an N_COMP key would have no markers to bind, so it is not accepted as a
    // block statement either.
    FPartida = std::find(FClaves.begin(), FClaves.end(), 1) != FClaves.end();
}

// The type is written into the text and only the numbers are markers. The text therefore changes
// with the type but not with the documents, and one statement can be kept for each type.
QString TdmDTEclConsultas::TConMarcadoresBloque::Sql(const QString& TComp) const
{
    const QString tipo = db::SqlQuoted(TComp);
    QString r;
    for (qsizetype k = 0; k < FTramos.size(); ++k) {
        r += FTramos[k];
        if (k < qsizetype(FClaves.size()))
            r += FClaves[size_t(k)] == 0 ? tipo : FLista;
    }
    return r;
}

// Returns the values in the order of the markers in Sql. That holds because both walk the same
// list of keys.
QList<db::Parameter> TdmDTEclConsultas::TConMarcadoresBloque::Valores(const QStringList& NComps) const
{
    // Too many documents cannot be bound and would be lost without notice, and an empty list has
    // no value to fill the markers with, so both are errors.
    if (!FPartida || NComps.isEmpty() || NComps.size() > FNumeros)
        throw Exception(QStringLiteral("La lectura en bloque recibió %1 documentos para una sentencia de %2.")
                            .arg(NComps.size())
                            .arg(FNumeros));
    QList<db::Parameter> numeros;
    numeros.reserve(FNumeros);
    // A short block is filled up by repeating its last number: A and B for four markers give A, B,
    // B, B. A repeated value in an IN adds no rows, so the result is that of the two documents.
    for (int k = 0; k < FNumeros; ++k) {
        db::Parameter p;
        p.Value = NComps.at(qMin<qsizetype>(k, NComps.size() - 1));
        numeros << p;
    }
    // The statement may name the list more than once, for example in each part of a UNION, and
    // every place needs its own values. With four markers and two places, eight values are
    // returned.
    QList<db::Parameter> r;
    for (const int c : FClaves)
        if (c == 1)
            r << numeros;
    return r;
}

// --- Openers -------------------------------------------------------------------------------------------------------

bool TdmDTEclConsultas::abrirCabeceraFactura(const QString& TComp, const QString& NComp, QString& Error)
{
    // True means that the statement ran, not that the document exists: an unknown one leaves the
    // dataset open and empty.
    return Abrir(ADOQCabeceraFacturas, QStringLiteral("abrirCabeceraFactura"),
                 ConClaves(SQLCabeceraFactura(), TComp, NComp), true, Error);
}

// Tells whether the document asks for a detail without articles. A document with no GVA12DE row
// counts as false, so it goes on to the next test.
bool TdmDTEclConsultas::SinDetalleArticulos(const QString& TComp, const QString& NComp)
{
    adoConsulta.Close();
    adoConsulta.SetCommandText(ConClaves(
        QStringLiteral("SELECT SIN_DETALLE_ARTIC from gva12de where t_comp = %1 and n_comp = %2"), TComp, NComp));
    adoConsulta.Open();
    return !adoConsulta.IsEmpty() && adoConsulta.Fields(0)->AsBoolean();
}

// A description made only of blanks is trimmed and counts as none, so such a document gets its
// article lines. Otherwise the detail would be a grouped row with no visible text.
bool TdmDTEclConsultas::TieneDescripcionFactura(const QString& TComp, const QString& NComp)
{
    adoConsulta.Close();
    adoConsulta.SetCommandText(ConClaves(
        QStringLiteral("SELECT DESCRIPCION_FACTURA from gva12 where t_comp = %1 and n_comp = %2"), TComp, NComp));
    adoConsulta.Open();
    return !adoConsulta.IsEmpty() && !Trim(adoConsulta.Fields(0)->AsString()).isEmpty();
}

// Chooses among three forms of the detail. The mark for no article detail is tested first and wins
// over a description, and the article lines are what remains when neither applies. The choice
// costs one or two queries before the detail itself is opened.
bool TdmDTEclConsultas::abrirDetalleFactura(const QString& TComp, const QString& NComp, QString& Error)
{
    QString sql;
    try {
        if (SinDetalleArticulos(TComp, NComp))
            sql = SQLDetalleSinArticulos();
        else if (TieneDescripcionFactura(TComp, NComp))
            sql = SQLDetalleConDescripcion();
        else
            sql = SQLDetalleArticulos();
    } catch (const Exception& e) {
        // The tests do not go through Abrir, so the message is built here in the same form. The
        // statement shown is the one last given to adoConsulta, which is the test that failed.
        Error = QStringLiteral("Falla en el método TdmDTEcl.abrirDetalleFactura (") + e.Message() + u')' +
                adoConsulta.CommandText();
        throw;
    }
    return Abrir(ADOQDetalle, QStringLiteral("abrirDetalleFactura"), ConClaves(sql, TComp, NComp), true, Error);
}

bool TdmDTEclConsultas::abrirPagosFactura(const QString& TComp, const QString& NComp, QString& Error)
{
    return Abrir(ADOQPagos, QStringLiteral("abrirPagosFactura"), ConClaves(SQLPagos(), TComp, NComp), true, Error);
}

bool TdmDTEclConsultas::abrirImpuestosFactura(const QString& TComp, const QString& NComp, QString& Error)
{
    return Abrir(ADOQImpuestos, QStringLiteral("abrirImpuestosFactura"), ConClaves(SQLImpuestos(), TComp, NComp), true,
                 Error);
}

bool TdmDTEclConsultas::abrirComprobantesRelacionadosFactura(const QString& TComp, const QString& NComp, QString& Error)
{
    return Abrir(ADOQCompRelacionados, QStringLiteral("abrirComprobantesRelacionadosFactura"),
                 ConClaves(SQLComprobantesRelacionadosFactura(), TComp, NComp), true, Error);
}

bool TdmDTEclConsultas::abrirReferenciasBoleta(const QString& TComp, const QString& NComp, QString& Error)
{
    return Abrir(ADOQReferenciasBoleta, QStringLiteral("abrirReferenciasBoleta"),
                 ConClaves(SQLReferenciasBoleta(), TComp, NComp), true, Error);
}

// Also opens the customers' article names, which abrirDocumentoVentas leaves as they are for
// callers that do not need them.
bool TdmDTEclConsultas::abrirTablasFiltradasVentas(const QString& TComp, const QString& NComp, QString& Error)
{
    return AbrirVentas(TComp, NComp, true, Error);
}

bool TdmDTEclConsultas::abrirDocumentoVentas(const QString& TComp, const QString& NComp, QString& Error)
{
    return AbrirVentas(TComp, NComp, false, Error);
}

// Opens the six datasets of a document in order and stops at the first failure, which arrives as
// an exception. Those opened before it stay open on the new document while later ones may still
// hold the previous one, so after a failure the set must not be read as a whole.
bool TdmDTEclConsultas::AbrirVentas(const QString& TComp, const QString& NComp, bool AConArticulos, QString& Error)
{
    try {
        bool ok = abrirCabeceraFactura(TComp, NComp, Error) && abrirDetalleFactura(TComp, NComp, Error) &&
                  abrirPagosFactura(TComp, NComp, Error) && abrirImpuestosFactura(TComp, NComp, Error) &&
                  abrirComprobantesRelacionadosFactura(TComp, NComp, Error) &&
                  abrirReferenciasBoleta(TComp, NComp, Error);
        // The table is the same for all documents, so it is read once and left open. Changes made
        // to it meanwhile are seen only after Reiniciar or SetConexion has closed it.
        if (ok && AConArticulos && !ADOQArticuloCliente.Active())
            ADOQArticuloCliente.Open();
        return ok;
    } catch (const Exception& e) {
        // By now Abrir or the detail's tests have put the cause in Error. A failure in opening
        // ADOQArticuloCliente passes through neither, so for that one the exception alone carries
        // the reason. The log entry bears the same name for both ways in.
        ManagedLog().Write(ltError, QStringLiteral("abrirTablasFiltradasVentas(") + Error + u')', e);
        throw;
    }
}

// In the restaurant, only the types REM and DES are read from the dispatch tables; its other
// guides come from the stock movements like anyone else's. The openers of guides pass false to
// Abrir, so Error carries the message without the statement.
bool TdmDTEclConsultas::abrirCabeceraRemito(const QString& TComp, const QString& NComp, QString& Error)
{
    const QString tipo = Trim(TComp).toUpper();
    const QString sql =
        FEsDulan && (tipo == u"REM" || tipo == u"DES") ? SQLCabeceraDespachoRestaurante() : SQLCabeceraRemito(TComp);
    return Abrir(ADOQCabeceraRemito, QStringLiteral("abrirCabeceraRemito"), ConClaves(sql, TComp, NComp), false, Error);
}

bool TdmDTEclConsultas::abrirDetalleRemito(const QString& TComp, const QString& NComp, QString& Error)
{
    return Abrir(ADOQDetalleRemitos, QStringLiteral("abrirDetalleRemito"), ConClaves(SQLDetalleRemito(), TComp, NComp),
                 false, Error);
}

bool TdmDTEclConsultas::abrirComprobantesRelacionadosRemito(const QString& TComp, const QString& NComp, QString& Error)
{
    return Abrir(ADOQCompRelacDespacho, QStringLiteral("abrirComprobantesRelacionadosRemito"),
                 ConClaves(SQLComprobantesRelacionadosRemito(), TComp, NComp), false, Error);
}

// The guide's counterpart of AbrirVentas: header, detail and references, with a failure logged and
// rethrown. Datasets opened before the failure are left open, and Reiniciar closes them.
bool TdmDTEclConsultas::abrirTablasFiltradasDespachos(const QString& TComp, const QString& NComp, QString& Error)
{
    try {
        return abrirCabeceraRemito(TComp, NComp, Error) && abrirDetalleRemito(TComp, NComp, Error) &&
               abrirComprobantesRelacionadosRemito(TComp, NComp, Error);
    } catch (const Exception& e) {
        ManagedLog().Write(ltError, QStringLiteral("abrirTablasFiltradasDespachos"), e);
        throw;
    }
}
