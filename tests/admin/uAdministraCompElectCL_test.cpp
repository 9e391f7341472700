// The listing's T-SQL text, pinned: the pieces the batch managers build from their state flags and filters.
#include "admin/uAdministraCompElectCL_SII.h"

#include "data/uControlesKolvy.h"
#include "dte/sending/uDTEComprobantesSII.h"
#include "platform/dataset/ADODataSet.h"

#include <gtest/gtest.h>

namespace {

// The tax-authority manager over unconnected datasets: its text pieces need no database.
struct Manejador {
    // Members are built in declaration order and destroyed in reverse. The datasets, the memory
    // table and the summary come before M because M's constructor takes their addresses; with M
    // last, it also goes away before what it points to.
    TCustomADODataSet Listado, Consulta;
    TCustomMemDataJw Memoria;
    TResumenDTE Resumen;
    // These pointers lead into this same object, so a copied Manejador would hold a manager still
    // tied to the original's members. The tests build one in place and use it there.
    TAdministraCompElectCL_SII M{&Listado, &Memoria, &Consulta, &Resumen};
    // The baseline of the tests: not the restaurant edition, with states P, S and R asked for. The
    // two accepted flags and the receipts-only gate are left as constructed, and the expected
    // texts rely on their starting off.
    Manejador()
    {
        M.SetEsDulan(false);
        M.SetPendiente_SII(true);
        M.SetEnviado_SII(true);
        M.SetRechazado_SII(true);
    }
};

// Each stage letter has its own first date: C takes receipts entered from 1 September 2020, P from
// 1 January 2021. Dates go as yyyymmdd, which SQL Server reads alike under any language setting.
// The outer parentheses keep the OR whole when this text is joined to other conditions.
const QString Etapas = QStringLiteral(
    "(((GVA16.ETAPA_BOLETA = 'C') AND (GVA12.FECHA_INGRESO >= '20200901')) OR ((GVA16.ETAPA_BOLETA = 'P') AND "
    "(GVA12.FECHA_INGRESO >= '20210101')))");

// The texts are compared character by character, so a changed blank or letter case fails here even
// where the server would run the same query.
TEST(AdministraCompElectCLSql, WhereClausesForFilterSets)
{
    struct Caso {
        const char* Nombre;
        // Runs on top of the baseline, so a case states only what differs from it. It receives the
        // base class, so a case can use only setters reachable from there.
        std::function<void(TAdministraCompElectCL&)> Preparar;
        std::function<QString(TAdministraCompElectCL&)> Pieza;
        QString Esperado;
    };
    const auto ventas = [](TAdministraCompElectCL& m) { return m.WhereVentas(); };
    // WhereEstados gives its text with one leading blank, and AgregarCondicion puts a blank on
    // each side of what it adds. That makes two blanks before estado_de and one after the closing
    // parenthesis.
    const QString estadosPSR = QStringLiteral("  estado_de IN ('P', 'S', 'R') ");
    const QString anulados = QStringLiteral(" AND  gva12.estado <> 'ANU' ");
    // A document type other than 39 or 41 passes whatever its date; those two pass only when
    // Etapas holds. With stage P, a 39 entered on 20201215 is left out, since P needs 20210101 or
    // later, while a 33 of that day is listed. With stage C the same 39 is listed.
    const QString puerta = QStringLiteral(" AND  (( NOT GVA12.T_DOC_DTE IN ('39', '41')) OR ") + Etapas + ") ";
    const std::vector<Caso> casos = {
        {"receipt gate off: every type, receipts from their stage's date", [](auto&) {}, ventas,
         estadosPSR + anulados + puerta},
        {"receipt gate on: receipts only", [](auto& m) { m.SetProcesarSoloBoletas(true); }, ventas,
         estadosPSR + anulados + " AND  (GVA12.T_DOC_DTE IN ('39', '41')) AND " + Etapas + " "},
        {"filters quoted, numbers only when not blank",
         [](auto& m) {
             // The quote must be doubled, F'A becoming 'F''A', or the literal would end after the
             // F and break the statement.
             m.SetFiltro_TComp(Variant(QStringLiteral("F'A")));
             m.SetFiltro_NCompDesde(Variant(QStringLiteral("A0001")));
             // A number of blanks only counts as no limit, so the range stays open at the top:
             // only the >= condition is written.
             m.SetFiltro_NCompHasta(Variant(QStringLiteral("   ")));
             m.SetFiltro_TDocDTE(Variant(QStringLiteral("33")));
         },
         ventas,
         estadosPSR + " AND  GVA12.t_comp = 'F''A'  AND  GVA12.n_comp >= 'A0001'  AND  GVA12.t_doc_dte = '33' " +
             anulados + puerta},
        {"blank number filters add nothing",
         [](auto& m) {
             // Three kinds of nothing (blanks, an empty string and Null) must each leave the text
             // as if the filter had never been set.
             m.SetFiltro_NCompDesde(Variant(QStringLiteral("  ")));
             m.SetFiltro_NCompHasta(Variant(QString()));
             m.SetFiltro_TDocDTE(Variant::Null());
         },
         ventas, estadosPSR + anulados + puerta},
        {"state flags in the order P S R A O",
         [](auto& m) {
             // The order of the setters does not matter. This flag gives 'O' and is set first, yet
             // 'O' ends the list, because WhereEstados goes through the flags in its own fixed
             // order.
             m.SetAceptado_Rep_SII(true);
             m.SetAceptado_SII(true);
         },
         [](auto& m) { return m.WhereEstados(); }, QStringLiteral(" estado_de IN ('P', 'S', 'R', 'A', 'O')")},
        {"state flags: only some",
         [](auto& m) {
             // Starting from P, S and R, two are dropped and A is added, leaving 'S', 'A'. The
             // commas must come out right when the first state is missing.
             m.SetPendiente_SII(false);
             m.SetRechazado_SII(false);
             m.SetAceptado_SII(true);
         },
         [](auto& m) { return m.WhereEstados(); }, QStringLiteral(" estado_de IN ('S', 'A')")},
        {"restaurant: TRA84 numbers are NRO_DESP",
         [](auto& m) {
             // In this edition FiltrosComprobante changes the number's column when the table asked
             // for is TRA84. Both ends are inclusive and the values stay quoted.
             m.SetEsDulan(true);
             m.SetFiltro_NCompDesde(Variant(QStringLiteral("1")));
             m.SetFiltro_NCompHasta(Variant(QStringLiteral("9")));
         },
         [](auto& m) { return m.FiltrosComprobante(QStringLiteral("TRA84")); },
         QStringLiteral(" TRA84.NRO_DESP >= '1'  AND  TRA84.NRO_DESP <= '9' ")},
        {"outside the restaurant edition TRA84 keeps n_comp",
         [](auto& m) { m.SetFiltro_NCompDesde(Variant(QStringLiteral("1"))); },
         [](auto& m) { return m.FiltrosComprobante(QStringLiteral("TRA84")); },
         QStringLiteral(" TRA84.n_comp >= '1' ")},
        {"tax-authority dispatch to customers", [](auto& m) { m.SetFiltro_TComp(Variant(QStringLiteral("REM"))); },
         [](auto& m) { return m.WhereDespachos(true); },
         estadosPSR + " AND  STA14DE.t_comp = 'REM'  AND  STA14.ESTADO_MOV <> 'A'  AND  "
                      "(STA14de.tcomp_in_s in ('RE', 'FR', 'CR')) "},
        {"tax-authority dispatch to suppliers", [](auto&) {}, [](auto& m) { return m.WhereDespachos(false); },
         estadosPSR + " AND  STA14.ESTADO_MOV <> 'A'  AND  STA14de.tcomp_in_s = 'DS' "},
        {"tax-authority dispatch, restaurant edition",
         [](auto& m) {
             // The number filter goes to TRA84DE here, so it keeps n_comp: the change to NRO_DESP
             // applies to TRA84 and not to its DE table. The condition on tcomp_in_s also
             // disappears, even though customers are asked for.
             m.SetEsDulan(true);
             m.SetFiltro_NCompDesde(Variant(QStringLiteral("7")));
         },
         [](auto& m) { return m.WhereDespachos(true); },
         estadosPSR + " AND  TRA84DE.n_comp >= '7'  AND  TRA84.ESTADO_MOV <> 'A' "},
    };
    for (const Caso& c : casos) {
        // A new manager for each case, so that no flag or filter set by one case leaks into the
        // next.
        Manejador h;
        c.Preparar(h.M);
        // EXPECT lets the remaining cases run after a mismatch, and the name tells which one
        // failed.
        EXPECT_EQ(c.Pieza(h.M), c.Esperado) << c.Nombre;
    }
}

// AgregarCondicion is what the WHERE builders' spacing rests on, so its blanks are pinned apart
// from them.
TEST(AdministraCompElectCLSql, ConditionsJoinOnlyNonBlankParts)
{
    struct Caso {
        QString Antes, Condicion, Despues;
    };
    // The added text is the condition between two blanks, preceded by " AND " only when both sides
    // hold more than blanks. So " x " with "a = 1" gives " x  AND  a = 1 ". A blank condition
    // still adds its blanks but no AND, which would leave the clause dangling; three blanks before
    // count as an empty clause.
    const Caso casos[] = {
        {QString(), QStringLiteral("a = 1"), QStringLiteral(" a = 1 ")},
        {QStringLiteral("   "), QStringLiteral("a = 1"), QStringLiteral("    a = 1 ")},
        {QStringLiteral(" x "), QStringLiteral("a = 1"), QStringLiteral(" x  AND  a = 1 ")},
        {QStringLiteral(" x "), QStringLiteral("  "), QStringLiteral(" x     ")},
    };
    for (const Caso& c : casos) {
        // The method changes its first argument in place, so it gets a copy and the case's own
        // text stays available for the failure message.
        QString w = c.Antes;
        TAdministraCompElectCL::AgregarCondicion(w, c.Condicion);
        EXPECT_EQ(w, c.Despues) << c.Antes.toStdString() << "|" << c.Condicion.toStdString();
    }
}

TEST(AdministraCompElectCLSql, ListingStatementOfTheTaxAuthorityTab)
{
    Manejador h;
    // Three SELECTs joined by UNION: sales, dispatches to customers, dispatches to suppliers.
    // UNION matches columns by position and takes their names from the first SELECT, so a column
    // added to one branch must be added at the same place in the others. Dispatch IDs are
    // multiplied by -1, which keeps them apart from positive sales IDs, and Ventas is 0 only for
    // suppliers. Sales amounts keep their sign for tipo_comp 'D' and are negated otherwise.
    EXPECT_EQ(h.M.SentenciaComprobantes(),
              QStringLiteral(
                  " SELECT  gva12.id_gva12 ID, gva12de.estado_de, gva12de.mo_rechazo, gva12.t_comp, gva12.n_comp, "
                  "gva12.fecha_emis, gva12.hora_comp, gva12.serv_desde, gva12.serv_hasta, gva12.cod_client, CASE "
                  "gva12.cod_client WHEN '000000' THEN gva38.razon_soci ELSE gva14.razon_soci END razon_soci, CASE "
                  "gva12.cod_client WHEN '000000' THEN gva38.n_cuit ELSE gva14.cuit END cuit, CASE gva15.tipo_comp "
                  "WHEN 'D' THEN gva12.importe ELSE gva12.importe * -1 END importe, CASE gva12.cod_client WHEN "
                  "'000000' THEN gva38.recibe_de ELSE gva14.recibe_de END recibe_de, CASE gva12.cod_client WHEN "
                  "'000000' THEN gva38.destino_de ELSE gva14.destino_de END destino_de, gva12de.n_env_sii, "
                  "gva12.talonario, gva43.destino_de destino_de_tal, gva43.imp_de imp_de_tal, gva43.mail_de "
                  "mail_de_tal, CAST(1 AS BIT) Ventas, gva12de.id_gva116 id_folio, gva12de.RECINTO_RECIBOLEY, "
                  "gva12.t_doc_dte, gva12de.FE_ENV_SII, gva12.t_doc_dte + ' - ' +gva113.desc_dte Documento, case "
                  "GVA12.T_DOC_DTE when '39' then getdate() + 1 when '41' then getdate() + 1 else gva43.fecha_vto end "
                  "fecha_vto  FROM    gva12 JOIN gva12DE ON (gva12.t_comp = gva12DE.t_comp AND gva12.n_comp = "
                  "gva12DE.n_comp) LEFT JOIN gva14 ON (gva12.cod_client=gva14.cod_client) LEFT JOIN gva38 ON "
                  "(gva12.t_comp = gva38.t_comp AND gva12.n_comp = Gva38.n_comp) JOIN gva15 ON (gva15.ident_comp = "
                  "gva12.t_comp) JOIN gva43 ON (gva12.talonario = gva43.talonario) LEFT JOIN gva113 ON "
                  "(gva12.t_doc_dte = gva113.t_doc_dte) CROSS JOIN GVA16  WHERE    estado_de IN ('P', 'S', 'R')  AND  "
                  "gva12.estado <> 'ANU'  AND  (( NOT GVA12.T_DOC_DTE IN ('39', '41')) OR (((GVA16.ETAPA_BOLETA = 'C') "
                  "AND (GVA12.FECHA_INGRESO >= '20200901')) OR ((GVA16.ETAPA_BOLETA = 'P') AND (GVA12.FECHA_INGRESO >= "
                  "'20210101')))) UNION  SELECT  (sta14.id_sta14 * -1) ID, sta14de.estado_de, sta14de.mo_rechazo, "
                  "sta14de.t_comp, sta14de.n_comp, sta14.fecha_mov fecha_emis, sta14.hora_comp, 01/01/1800 serv_desde, "
                  "01/01/1800 serv_hasta, sta14.cod_pro_cl cod_client, CASE sta14.cod_pro_cl WHEN '000000' THEN "
                  "gva38.razon_soci ELSE gva14.razon_soci END razon_soci, CASE sta14.cod_pro_cl WHEN '000000' THEN "
                  "gva38.n_cuit ELSE gva14.cuit END cuit, CASE WHEN (sta14de.tcomp_in_s in ('FR', 'DS', 'CR')) THEN "
                  "sta14.importe_to ELSE (sta14.importe_to + sta14.imp_iva) END importe, CASE sta14.cod_pro_cl WHEN "
                  "'000000' THEN gva38.recibe_de ELSE gva14.recibe_de END recibe_de, CASE sta14.cod_pro_cl WHEN "
                  "'000000' THEN gva38.destino_de ELSE gva14.destino_de END destino_de, sta14de.n_env_sii, "
                  "sta14.talonario, gva43.destino_de destino_de_tal, gva43.imp_de imp_de_tal, gva43.mail_de "
                  "mail_de_tal, CAST(1 AS BIT) Ventas, sta14de.id_gva116 id_folio, '' RECINTO_RECIBOLEY, "
                  "sta14.t_doc_dte, sta14DE.FE_ENV_SII, sta14.t_doc_dte + ' - ' +gva113.desc_dte Documento, GETDATE() "
                  "+1 fecha_vto  FROM    sta14DE JOIN sta14 ON (sta14.tcomp_in_s = sta14DE.tcomp_in_s AND "
                  "sta14.ncomp_in_s = sta14DE.ncomp_in_s) LEFT JOIN gva113 ON (sta14.t_doc_dte = gva113.t_doc_dte) "
                  "LEFT JOIN gva14 ON (sta14.cod_pro_cl=gva14.cod_client) LEFT JOIN gva38 ON (sta14.t_comp = "
                  "gva38.t_comp AND sta14.n_comp = Gva38.n_comp) JOIN gva43 ON (sta14.talonario = gva43.talonario)  "
                  "WHERE    estado_de IN ('P', 'S', 'R')  AND  STA14.ESTADO_MOV <> 'A'  AND  (STA14de.tcomp_in_s in "
                  "('RE', 'FR', 'CR')) UNION  SELECT  (sta14.id_sta14 * -1) ID, sta14de.estado_de, sta14de.mo_rechazo, "
                  "sta14de.t_comp, sta14de.n_comp, sta14.fecha_mov fecha_emis, sta14.hora_comp, 01/01/1800 serv_desde, "
                  "01/01/1800 serv_hasta, sta14.cod_pro_cl cod_client, CASE sta14.cod_pro_cl WHEN '000000' THEN "
                  "cpa20.razon_soci ELSE cpa01.nom_provee END razon_soci, CASE sta14.cod_pro_cl WHEN '000000' THEN "
                  "cpa20.n_cuit ELSE cpa01.n_cuit END cuit, CASE WHEN (sta14de.tcomp_in_s in ('FR', 'DS', 'CR')) THEN "
                  "sta14.importe_to ELSE (sta14.importe_to + sta14.imp_iva) END importe, CASE sta14.cod_pro_cl WHEN "
                  "'000000' THEN cpa20.prov_elect ELSE cpa01.prov_elect END recibe_de, 'P' destino_de, "
                  "sta14de.n_env_sii, sta14.talonario, '' destino_de_tal, cpa56.imp_de imp_de_tal, CAST(0 AS BIT) "
                  "mail_de_tal, CAST(0 AS BIT) Ventas, sta14de.id_cpa132 id_folio, '' RECINTO_RECIBOLEY, "
                  "sta14.t_doc_dte, sta14DE.FE_ENV_SII, sta14.t_doc_dte + ' - ' +gva113.desc_dte Documento, GETDATE() "
                  "+1 fecha_vto  FROM    sta14DE JOIN sta14 ON (sta14.tcomp_in_s = sta14DE.tcomp_in_s AND "
                  "sta14.ncomp_in_s = sta14DE.ncomp_in_s) LEFT JOIN gva113 ON (sta14.t_doc_dte = gva113.t_doc_dte) "
                  "LEFT JOIN cpa01 ON (sta14.cod_pro_cl=cpa01.cod_provee) LEFT JOIN cpa20 ON (sta14.tcomp_in_s = "
                  "cpa20.tcomp_in_c AND sta14.ncomp_in_s = cpa20.ncomp_in_c) JOIN cpa56 ON (sta14.talonario = "
                  "cpa56.talonario)  WHERE    estado_de IN ('P', 'S', 'R')  AND  STA14.ESTADO_MOV <> 'A'  AND  "
                  "STA14de.tcomp_in_s = 'DS' "));
    // Receipts only: no dispatch branches.
    h.M.SetProcesarSoloBoletas(true);
    // The same manager is used again, so the statement is rebuilt from its current flags at each
    // call.
    EXPECT_FALSE(h.M.SentenciaComprobantes().contains(QStringLiteral("UNION")));
    // Restaurant edition: one dispatch branch over TRA84.
    h.M.SetProcesarSoloBoletas(false);
    h.M.SetEsDulan(true);
    // One UNION means two SELECTs: sales, and a single dispatch branch in place of the separate
    // ones for customers and suppliers.
    EXPECT_EQ(h.M.SentenciaComprobantes().count(QStringLiteral("UNION")), 1);
    // The search is case-sensitive, so the mix of tra84 and TRA84 is part of what is pinned.
    EXPECT_TRUE(h.M.SentenciaComprobantes().contains(QStringLiteral("tra84DE JOIN tra84 ON (TRA84.T_COMP")));
}

TEST(AdministraCompElectCLSql, StateReadAndFolioStatements)
{
    Manejador h;
    TCompSII venta(nullptr), guia(nullptr);
    venta.SetTComp(QStringLiteral("FAC"));
    // The quote checks that a document's key is escaped in this statement as the filters are: A'1
    // becomes 'A''1'.
    venta.SetNComp(QStringLiteral("A'1"));
    venta.SetEstadoDe(QStringLiteral("P"));
    guia.SetTComp(QStringLiteral("REM"));
    guia.SetNComp(QStringLiteral("R1"));
    guia.SetEstadoDe(QStringLiteral("S"));
    // The true argument adds UPDLOCK, which in SQL Server holds an update lock on the row read
    // until the transaction ends, so two sessions asking this way cannot both get it. The expected
    // state is in the WHERE, so a document that has since left 'P' returns no row.
    EXPECT_EQ(h.M.SentenciaEstadoActual(venta, true),
              QStringLiteral("SELECT estado_de FROM gva12de  WITH (UPDLOCK)  WHERE t_comp = 'FAC' AND        "
                             "n_comp = 'A''1' AND        estado_de = 'P'"));
    // The table follows from the document: REM is read from sta14de where FAC is read from
    // gva12de. With false there is no lock hint.
    EXPECT_EQ(h.M.SentenciaEstadoActual(guia, false),
              QStringLiteral("SELECT estado_de FROM sta14de  WHERE t_comp = 'REM' AND        n_comp = 'R1' AND "
                             "       estado_de = 'S'"));
    h.M.SetEsDulan(true);
    guia.SetTComp(QStringLiteral("DES"));
    // The blank closing the prefix ensures that the table's name ends there.
    EXPECT_TRUE(h.M.SentenciaEstadoActual(guia, false).startsWith(QStringLiteral("SELECT estado_de FROM tra84de ")));
    // Back to the normal edition, since the folio statement below is expected over sta14de and not
    // the restaurant's table.
    h.M.SetEsDulan(false);
    // The expected text takes its condition from WhereDespachos(false) on the same manager, so the
    // folios read are those of the supplier dispatches the listing would show under the same
    // filters. This checks the composition only; the condition's own text is pinned in the first
    // test. The last character closes the IN.
    EXPECT_EQ(h.M.SentenciaFoliosCompras(),
              QStringLiteral("SELECT id_cpa132 id_folio, xml_folio FROM cpa132 WHERE id_cpa132 IN (SELECT "
                             "sta14de.id_cpa132 FROM sta14de JOIN sta14 ON (sta14.tcomp_in_s = sta14DE.tcomp_in_s "
                             "AND sta14.ncomp_in_s = sta14DE.ncomp_in_s) WHERE ") +
                  h.M.WhereDespachos(false) + u')');
}

}  // namespace
