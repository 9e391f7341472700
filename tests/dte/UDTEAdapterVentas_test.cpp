// The sales-document adapter over memory tables with the columns of the send data module's queries: the header
// rules, instalments, global discounts and surcharges, taxes, references, the detail lines, and the documents that
// cannot be read whole (they leave the list with their error).

#include "dte/adapters/UDTEAdapterVentas.h"

#include "FilasAdaptador.h"
#include "dte/model/uDocumentos.h"
#include "dte/model/uSistema.h"
#include "platform/rtl/DateTime.h"

#include <gtest/gtest.h>

using filas::Valores;

namespace {

// Builds a cell holding a date with no time part, for the date columns of the rows.
Variant Fecha(int y, int m, int d) { return Variant::FromDateTime(EncodeDate(y, m, d)); }

// Fixture with one table per argument of Fill. A test either adds rows to these tables and calls
// Llenar or Uno, or builds its own tables for each case and passes the fixture's for the rest. In
// the second form, a row added to a fixture table is seen by all the cases that pass that table.
class AdaptadorVentas : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The reference to the test set takes its date from the clock, time included, so the clock
        // is fixed here; otherwise the expected value would change with the moment of the run.
        SetClock([] { return EncodeDateTime(2024, 3, 11, 9, 30, 0, 0); });
    }
    // The clock is set through a free function and not held by the fixture, so it must be put back
    // or later tests would run at the fixed time.
    void TearDown() override { ResetClock(); }

    // Fills FDocs from the tables; the adapter's error, if any, in FError.
    bool Llenar(bool certificacion = false)
    {
        // A new adapter for each call, so nothing but the tables and FDocs carries over from one
        // fill to the next.
        TDTEAdapterVentas a;
        a.SetAmbienteCertificacion(certificacion);
        FDocs.Sistema = &FSistema;
        try {
            return a.Fill(FDocs, FParametros, FCabeceras, FDetalles, FArticulos, FPagos, FImpuestos, FReferencias);
        } catch (const Exception& e) {
            // Fill reports a document it can't read by throwing. The message is kept and turned
            // into false, so that a test can check the text of the error and also the documents
            // that stayed in the list.
            FError = e.Message();
            return false;
        }
    }
    // One document from one header row and one detail row (both with the changes given).
    const TDocumento& Uno(const Valores& cabecera, const Valores& detalle = {}, bool certificacion = false)
    {
        // The rows are added to the fixture's tables, so a second call in the same test would give
        // two headers and fail the count below. Rows for other tables (taxes, references) must be
        // added before the call, since it also runs the fill. The reference returned points into
        // FDocs.
        FCabeceras.Fila(cabecera);
        FDetalles.Fila(detalle);
        // EXPECT and not ASSERT: the fatal macros return without a value, which a function
        // returning a reference doesn't allow.
        EXPECT_TRUE(Llenar(certificacion)) << FError.toStdString();
        EXPECT_EQ(FDocs.Count(), 1);
        return *FDocs.GetDocumento(0);
    }

    // Declared before FDocs, which keeps a pointer to it after Llenar: members are destroyed in
    // reverse order, so the system outlives the list.
    TSistema FSistema;
    TDocumentos FDocs;
    filas::Tabla FParametros = filas::Parametros();
    filas::Tabla FCabeceras = filas::Cabeceras();
    filas::Tabla FDetalles = filas::Detalles();
    filas::Tabla FArticulos = filas::ArticulosCliente();
    filas::Tabla FPagos = filas::Pagos();
    filas::Tabla FImpuestos = filas::Impuestos();
    filas::Tabla FReferencias = filas::Referencias();
    QString FError;
};

}  // namespace

// --- Header --------------------------------------------------------------------------------------------------------

TEST_F(AdaptadorVentas, EmisorReceptorYMontosDeUnaFactura)
{
    // Set before Uno, because Uno already runs the fill.
    FSistema.sistemaPuntoDeVenta = true;
    const TDocumento& d = Uno({{"IMPORTE_GR", -1000.4},
                               {"IMPORTE_IV", -190.0},
                               {"IMPORTE", -1190.4},
                               {"CONTACTO_EN_EMPRESA_RECEPTORA", "Camila Ortúzar"},
                               {"PATENTE_TRANSPORTE", "KHJT45"}});
    const TCabecera& c = d.cabecera;
    EXPECT_EQ(c.idDoc.tipoDTE, 33);
    // The folio is the last part of the document number: A0330100000001 gives 1, and further down
    // A0610100000045 gives 45.
    EXPECT_EQ(c.idDoc.folio, 1);
    EXPECT_EQ(c.idDoc.fchEmis, EncodeDate(2024, 3, 11));
    EXPECT_EQ(c.idDoc.mntBruto, 1);
    EXPECT_EQ(c.idDoc.fmaPago, 2);
    EXPECT_EQ(c.idDoc.IndServicio, 0);
    EXPECT_EQ(c.idDoc.TpoTranVenta, 1);
    EXPECT_EQ(c.emisor.rutEmisor, "76354771-K");
    EXPECT_EQ(c.emisor.rznSoc, "Comercializadora Los Andes SpA");
    // The model holds the issuer's name and line of business in two fields each, and the adapter
    // must fill both with the same text.
    EXPECT_EQ(c.emisor.rznSocEmisor, c.emisor.rznSoc);
    EXPECT_EQ(c.emisor.giroEmisor, c.emisor.giroEmis);
    // The address is put together from separate parameters: street, number, floor and flat. The
    // cases of ReglasDeCabeceraSegunTipoYDatos show which parts are left out when they are empty.
    EXPECT_EQ(c.emisor.dirOrigen, "Avenida Providencia Nº1234 Piso 5 Dto. 56");
    EXPECT_EQ(c.emisor.acteco, 466301);
    EXPECT_EQ(c.emisor.cdgSIISucur, 81234567);
    EXPECT_EQ(c.receptor.rutRecep, "77123456-9");
    EXPECT_EQ(c.receptor.rznSocRecep, "Ferretería Ñuñoa Limitada");
    EXPECT_EQ(c.receptor.cdgIntRecep, "");
    EXPECT_EQ(c.receptor.contacto, "Camila Ortúzar");
    EXPECT_EQ(c.transporte.patente, "KHJT45");
    // Credit documents carry negative amounts: the model takes their absolute value.
    EXPECT_EQ(c.totales.mntNeto, 1000);
    EXPECT_EQ(c.totales.iva, 190);
    // The net amount is rounded to whole pesos (-1000.4 gives 1000), but the total keeps its
    // decimals: -1190.4 gives 1190.4.
    EXPECT_DOUBLE_EQ(c.totales.mntTotal, 1190.4);
    // Stays at 0 in an invoice; a receipt puts its total here instead.
    EXPECT_EQ(c.totales.TotalPeriodo, 0);
}

// The header's amounts are kept whole past a 32-bit integer, credit documents' negative amounts too; the reader of an
// amount column reads a decimal column (as the database gives them) and a text column alike, rounding as the integer
// reader rounds.
TEST_F(AdaptadorVentas, MontosDeCabeceraMasAllaDeUnEnteroDe32BitsSeLeenEnteros)
{
    // The first two cases stand on either side of the 32-bit limit, 2^31 - 1, where a narrower
    // reader would overflow. The largest, 10^15, is still below 2^53, so a double holds each of
    // these amounts exactly and the checks can compare with plain equality.
    const struct {
        const char* Caso;
        qint64 Pesos;
    } casos[] = {
        {"el mayor entero de 32 bits", 2147483647LL},
        {"uno más", 2147483648LL},
        {"una venta grande", 3000006980LL},
        {"el mayor monto de la base (13 cifras)", 9999999999999LL},
        {"10^15", 1000000000000000LL},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.Caso);
        filas::Tabla cab = filas::Cabeceras();
        // The exempt amount goes in negative, so that the absolute value is also tested past 32
        // bits.
        cab.Fila({{"IMPORTE_GR", double(c.Pesos)}, {"IMPORTE_EX", -double(c.Pesos)}, {"IMPORTE_IV", double(c.Pesos)}});
        filas::Tabla det = filas::Detalles();
        det.Fila();
        TDocumentos docs;
        TDTEAdapterVentas a;
        ASSERT_TRUE(a.Fill(docs, FParametros, cab, det, FArticulos, FPagos, FImpuestos, FReferencias));
        ASSERT_EQ(docs.Count(), 1);
        const TTotales& t = docs.GetDocumento(0)->cabecera.totales;
        EXPECT_EQ(t.mntNeto, double(c.Pesos));
        EXPECT_EQ(t.mntExe, double(c.Pesos));
        EXPECT_EQ(t.iva, double(c.Pesos));

        // The decimal column has a quarter of a peso more, which rounding must drop: 2147483647.25
        // gives 2147483647. The text column has a blank on each side, which the reader must
        // accept.
        filas::Tabla columnas(QStringLiteral("T"), {{"D", Variant(double(c.Pesos) + 0.25)},
                                                    {"S", Variant(QStringLiteral(" %1 ").arg(c.Pesos))}});
        // A row without changes takes the values given with the columns above.
        columnas.Fila();
        EXPECT_EQ(adaptador::Importe(columnas, QStringLiteral("D")), c.Pesos);
        EXPECT_EQ(adaptador::Importe(columnas, QStringLiteral("S")), c.Pesos);
    }
}

TEST_F(AdaptadorVentas, ReglasDeCabeceraSegunTipoYDatos)
{
    // Each case changes some cells of the header and of the parameters and checks just the fields
    // its rule touches; the other cells keep the values of the default row.
    struct Caso {
        const char* nombre;
        Valores cabecera;
        Valores parametros;
        std::function<void(const TCabecera&)> verificar;
    };
    const std::vector<Caso> casos = {
        {"boleta con RUT que no valida",
         {{"T_DOC_DTE", "39"}, {"CUIT", "12345678-4"}, {"COD_CLIENT", "000000"}},
         {},
         [](const TCabecera& c) {
             // The check digit of 12345678 is 5: the weighted sum is 138, 138 mod 11 is 6, and 11
             // - 6 is 5. With a 4 the RUT fails, and a receipt then writes "0" as the receiver.
             // The next two cases show that an invoice keeps the same wrong RUT and that a receipt
             // with a good one just loses its leading zeros.
             EXPECT_EQ(c.receptor.rutRecep, "0");
             EXPECT_EQ(c.receptor.cdgIntRecep, "000000");
             // A receipt leaves net and VAT at 0 and carries the full amount, 1190, in
             // TotalPeriodo.
             EXPECT_EQ(c.totales.mntNeto, 0);
             EXPECT_EQ(c.totales.iva, 0);
             EXPECT_EQ(c.totales.TotalPeriodo, 1190);
         }},
        {"factura con el mismo RUT lo conserva",
         {{"CUIT", "12345678-4"}},
         {},
         [](const TCabecera& c) { EXPECT_EQ(c.receptor.rutRecep, "12345678-4"); }},
        {"boleta con RUT válido",
         {{"T_DOC_DTE", "39"}, {"CUIT", "0012345678-5"}},
         {},
         [](const TCabecera& c) { EXPECT_EQ(c.receptor.rutRecep, "12345678-5"); }},
        {"pago contado", {{"ESTADO", "***"}}, {}, [](const TCabecera& c) { EXPECT_EQ(c.idDoc.fmaPago, 1); }},
        {"número de calle 0 no se escribe",
         {},
         {{"DOMI_NUMER", "0"}, {"DOMI_PISO", ""}, {"DOMI_DTO", " "}},
         [](const TCabecera& c) { EXPECT_EQ(c.emisor.dirOrigen, "Avenida Providencia"); }},
        {"número de calle no numérico no se escribe",
         {},
         {{"DOMI_NUMER", "S/N"}, {"DOMI_PISO", ""}, {"DOMI_DTO", ""}},
         [](const TCabecera& c) { EXPECT_EQ(c.emisor.dirOrigen, "Avenida Providencia"); }},
        {"giro, teléfono y sucursal nulos",
         {},
         {{"GIRO_ACTIV", Variant::Null()}, {"TELEFONO_1", Variant::Null()}, {"SUCURS_SII", Variant::Null()}},
         [](const TCabecera& c) {
             // A null cell reads as empty text or as 0, and doesn't stop the document.
             EXPECT_EQ(c.emisor.giroEmis, "");
             EXPECT_EQ(c.emisor.telefono, "");
             EXPECT_EQ(c.emisor.cdgSIISucur, 0);
         }},
        {"empresa de servicios: indicador 2 salvo en boletas",
         {},
         {{"SERV_PREST", "S"}},
         [](const TCabecera& c) { EXPECT_EQ(c.idDoc.IndServicio, 2); }},
        {"boleta de servicios periódicos",
         {{"T_DOC_DTE", "39"},
          {"IND_SERVIC", 1},
          {"SERV_DESDE", Fecha(2024, 2, 1)},
          {"SERV_HASTA", Fecha(2024, 2, 29)}},
         {{"SERV_PREST", "S"}},
         [](const TCabecera& c) {
             // In a receipt the indicator comes from the header's IND_SERVIC, here 1, and not from
             // SERV_PREST, which gives 2 to an invoice in the case above.
             EXPECT_EQ(c.idDoc.IndServicio, 1);
             EXPECT_EQ(c.idDoc.periodoDesde, EncodeDate(2024, 2, 1));
             EXPECT_EQ(c.idDoc.periodoHasta, EncodeDate(2024, 2, 29));
             // Indicator 1 fills the period and leaves the due date at 0. The next case is the
             // reverse: indicator 2 puts the payment date of the home service in the due date and
             // leaves the period empty.
             EXPECT_EQ(c.idDoc.fchVenc, 0);
         }},
        {"boleta de servicio domiciliario",
         {{"T_DOC_DTE", "41"}, {"IND_SERVIC", 2}, {"FECHA_PAGO_SERV_DOMICILIARIO", Fecha(2024, 3, 25)}},
         {},
         [](const TCabecera& c) {
             EXPECT_EQ(c.idDoc.fchVenc, EncodeDate(2024, 3, 25));
             EXPECT_EQ(c.idDoc.periodoDesde, 0);
         }},
        {"factura exenta: sin neto ni IVA",
         {{"T_DOC_DTE", "34"}, {"IMPORTE_EX", 5000.0}},
         {},
         [](const TCabecera& c) {
             // Type 34 takes just the exempt amount from the header; net and VAT stay at 0.
             EXPECT_EQ(c.totales.mntNeto, 0);
             EXPECT_EQ(c.totales.iva, 0);
             EXPECT_EQ(c.totales.mntExe, 5000);
         }},
        {"tipo de descuento recortado",
         {{"T_DTO_COMP", " t "}},
         {},
         [](const TCabecera& c) { EXPECT_EQ(c.tipoDescuento, "t"); }},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nombre);
        // A new list and new tables for each case: with shared ones, the rows of earlier cases
        // would still be there and the count of one document would fail.
        TDocumentos docs;
        filas::Tabla cab = filas::Cabeceras();
        cab.Fila(caso.cabecera);
        filas::Tabla det = filas::Detalles();
        det.Fila();
        // The changes to the parameters are given when the table is built, not by adding a row as
        // in the other tables.
        filas::Tabla par = filas::Parametros(caso.parametros);
        TDTEAdapterVentas a;
        ASSERT_TRUE(a.Fill(docs, par, cab, det, FArticulos, FPagos, FImpuestos, FReferencias));
        // A fatal check, so that a failed fill ends the test before the document is read from an
        // empty list.
        ASSERT_EQ(docs.Count(), 1);
        caso.verificar(docs.GetDocumento(0)->cabecera);
    }
}

TEST_F(AdaptadorVentas, TipoDeDocumentoQueNoEsNumeroNoDejaDocumento)
{
    // The type must convert to an integer. The conversion error reaches the caller with its own
    // text, and the document whose header was being read isn't left in the list half filled.
    FCabeceras.Fila({{"T_DOC_DTE", "FA"}});
    EXPECT_FALSE(Llenar());
    EXPECT_EQ(FError, "'FA' no es un valor entero válido");
    EXPECT_EQ(FDocs.Count(), 0);
}

// --- Instalments ---------------------------------------------------------------------------------------------------

TEST_F(AdaptadorVentas, TreintaCuotasSeAceptanLaTrigesimoPrimeraSacaElDocumentoDeLaLista)
{
    // The order of the headers matters: the good document comes first, so that the failure of the
    // second shows that documents already read are kept.
    FCabeceras.Fila({{"N_COMP", "A0330100000001"}}).Fila({{"N_COMP", "A0330100000002"}});
    // These rows keep the default key, that of the first document. The amounts run from 10 to 39,
    // so the last one also shows that the instalments keep the order of the rows.
    for (int i = 0; i < 30; ++i)
        FPagos.Fila({{"FECHA_VTO", Fecha(2024, 4, 1)}, {"IMPORTE_VT", 10.0 + i}});
    // One instalment over the limit, all under the second document's key. The limit is counted per
    // document: the table holds 61 rows in total and the first document still passes with its 30.
    for (int i = 0; i < 31; ++i)
        FPagos.Fila({{"N_COMP", "A0330100000002"}});
    EXPECT_FALSE(Llenar());
    EXPECT_EQ(FError, "La factura A0330100000002 tiene más de 30 cuotas. No es posible enviar este documento al SII.");
    // The document before it stays, whole; the failing one is not in the list.
    ASSERT_EQ(FDocs.Count(), 1);
    const TDocumento& d = *FDocs.GetDocumento(0);
    EXPECT_EQ(d.cabecera.idDoc.folio, 1);
    ASSERT_EQ(d.cabecera.idDoc.mntPagos.Count(), 30);
    EXPECT_EQ(d.cabecera.idDoc.mntPagos.GetMontoPago(29)->mntPago, 39);
    EXPECT_EQ(d.cabecera.idDoc.mntPagos.GetMontoPago(0)->fchPagos, EncodeDate(2024, 4, 1));
}

// --- Global discounts and surcharges ----------------------------------------------------------------------------

TEST_F(AdaptadorVentas, DescuentosYRecargosGlobales)
{
    // The discount lines depend on three things: the certification flag, the header's discount
    // type and which amounts are not zero. The expected lines are written as text so that a case
    // can be compared whole, order included: discounts first, then freight, then the general
    // surcharge.
    struct Caso {
        const char* nombre;
        bool certificacion;
        Valores cabecera;
        QStringList lineas;  // "tipo glosa valor tpoValor IndExeDr"
    };
    // In production a discount line needs a bonus amount other than 0, and its rate is PORC_BONIF:
    // 119 at 10 % gives one 10 % line. In certification the type decides: T gives two lines with
    // the same rate, one for taxed and one for exempt items; E gives one exempt line, with the
    // rate of PORC_DTO in the case here; X gives none; with no type the production rule holds.
    // Type E also marks the surcharges as exempt, in both environments. The type is read trimmed
    // and in either case ("t ").
    const std::vector<Caso> casos = {
        {"producción sin importe bonificado", false, {{"IMPORTE_BO", 0.0}, {"PORC_BONIF", 10.0}}, {}},
        {"producción con bonificación",
         false,
         {{"IMPORTE_BO", 119.0}, {"PORC_BONIF", 10.0}},
         {"D Descuento General 10 % 0"}},
        {"producción: T no cuenta",
         false,
         {{"T_DTO_COMP", "T"}, {"IMPORTE_BO", 50.0}, {"PORC_BONIF", 5.0}},
         {"D Descuento General 5 % 0"}},
        {"certificación con T: afecto y exento; el flete no es exento",
         true,
         {{"T_DTO_COMP", "t "}, {"PORC_BONIF", 5.0}, {"IMPORTE_FL", 300.0}},
         {"D Descuento General 5 % 0", "D Descuento General 5 % 1", "R Recargo por flete 300 $ 0"}},
        {"certificación con E: todo exento",
         true,
         {{"T_DTO_COMP", "E"}, {"PORC_DTO", 7.0}, {"IMPORTE_FL", 300.0}, {"IMPORTE_IN", 50.0}},
         {"D Descuento General 7 % 1", "R Recargo por flete 300 $ 1", "R Recargo general 50 $ 1"}},
        {"producción con E: el recargo también exento",
         false,
         {{"T_DTO_COMP", "E"}, {"IMPORTE_BO", 100.0}, {"PORC_BONIF", 10.0}, {"IMPORTE_FL", 200.0}},
         {"D Descuento General 10 % 1", "R Recargo por flete 200 $ 1"}},
        {"certificación con otro tipo y sin descuento de línea", true, {{"T_DTO_COMP", "X"}, {"PORC_BONIF", 5.0}}, {}},
        {"certificación sin tipo: como en producción",
         true,
         {{"IMPORTE_BO", 10.0}, {"PORC_BONIF", 2.5}},
         {"D Descuento General 2.5 % 0"}},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nombre);
        TDocumentos docs;
        filas::Tabla cab = filas::Cabeceras();
        cab.Fila(caso.cabecera);
        filas::Tabla det = filas::Detalles();
        det.Fila();
        TDTEAdapterVentas a;
        // Must be set before Fill, which chooses the discount rules by it and also copies it to
        // the list, as checked at the end of the loop.
        a.SetAmbienteCertificacion(caso.certificacion);
        ASSERT_TRUE(a.Fill(docs, FParametros, cab, det, FArticulos, FPagos, FImpuestos, FReferencias));
        QStringList lineas;
        const TDescuentosRecargos& dr = docs.GetDocumento(0)->descuentosRecargos;
        for (int i = 0; i < dr.Count(); ++i) {
            const TDescuentoRecargo* l = dr.GetDescuentoRecargo(i);
            // Discounts and surcharges share one numbering, which starts at 1 and doesn't restart
            // at the first surcharge.
            EXPECT_EQ(l->nroLinDr, i + 1);
            // The call with several texts replaces its four markers in one pass; the exempt
            // indicator is a number and needs a call of its own. QString::number drops the zeros
            // after the point, so 10.0 is written as 10 and 2.5 stays 2.5.
            lineas << QStringLiteral("%1 %2 %3 %4 %5")
                          .arg(l->tipoMov, l->glosaDr, QString::number(l->valorDr), l->tpoValor)
                          .arg(l->IndExeDr);
        }
        EXPECT_EQ(lineas, caso.lineas);
        EXPECT_EQ(docs.AmbienteCertificacion, caso.certificacion);
    }
}

// --- Taxes ---------------------------------------------------------------------------------------------------------

TEST_F(AdaptadorVentas, TasaDeIvaEImpuestosAdicionales)
{
    // The rows cover both uses of the table. Codes 1, 12, 2 and 3 carry VAT rates, and the one
    // expected is the 19 of code 2, though other rates come before and after it. The rows with a
    // COD_SII are additional taxes: code 21 has a negative rate and amount, code 22 has a rate of
    // 0, and code 23 belongs to another document, so its SII code 24 must not appear.
    FImpuestos.Fila({{"COD_ALICUO", 1}, {"PORCENTAJE", 0.0}})
        .Fila({{"COD_ALICUO", 12}, {"PORCENTAJE", 5.0}})
        .Fila({{"COD_ALICUO", 2}, {"PORCENTAJE", 19.0}})
        .Fila({{"COD_ALICUO", 3}, {"PORCENTAJE", 10.5}})
        .Fila({{"COD_ALICUO", 21}, {"PORCENTAJE", -10.0}, {"IMPORTE", -2376.0}, {"COD_SII", "27"}})
        .Fila({{"COD_ALICUO", 22}, {"PORCENTAJE", 0.0}, {"COD_SII", "271"}})
        .Fila({{"N_COMP", "A0330100000009"}, {"COD_ALICUO", 23}, {"COD_SII", "24"}})
        // A second row of the tax table under code 27 (another kind of article), and one of code 271.
        .Fila({{"COD_ALICUO", 24}, {"PORCENTAJE", 10.0}, {"IMPORTE", 450.0}, {"COD_SII", "27"}})
        .Fila({{"COD_ALICUO", 25}, {"PORCENTAJE", 18.0}, {"IMPORTE", 900.0}, {"COD_SII", "271"}});
    const TDocumento& d = Uno({});
    const TTotales& t = d.cabecera.totales;
    EXPECT_EQ(t.tasaIva, 19);
    // One entry per SII code, the sum of its rows.
    ASSERT_EQ(t.impuestosAdicionalesYRetenciones.Count(), 2);
    const TImpuestoAdicionalyRetencion* imp = t.impuestosAdicionalesYRetenciones.GetImpuestoAdicionalyRetencion(0);
    EXPECT_EQ(imp->tipoImp, "27");
    EXPECT_EQ(imp->tasaImp, 10);
    // Both rows of SII code 27 add up, each by its absolute value: 2376 + 450 = 2826. They stay
    // one entry with the rate of 10, since the rates aren't added.
    EXPECT_EQ(imp->montoImp, 2376 + 450);
    imp = t.impuestosAdicionalesYRetenciones.GetImpuestoAdicionalyRetencion(1);
    EXPECT_EQ(imp->tipoImp, "271");
    // The row of code 271 with rate 0 leaves no trace: neither the rate nor the amount of the
    // entry comes from it.
    EXPECT_EQ(imp->tasaImp, 18);
    EXPECT_EQ(imp->montoImp, 900);

    // An exempt invoice takes neither the rate nor the additional taxes.
    TDocumentos docs;
    filas::Tabla cab = filas::Cabeceras();
    // Same document key and same tax table as before, so the type 34 alone makes the difference.
    cab.Fila({{"T_DOC_DTE", "34"}});
    TDTEAdapterVentas a;
    ASSERT_TRUE(a.Fill(docs, FParametros, cab, FDetalles, FArticulos, FPagos, FImpuestos, FReferencias));
    EXPECT_EQ(docs.GetDocumento(0)->cabecera.totales.tasaIva, 0);
    EXPECT_EQ(docs.GetDocumento(0)->cabecera.totales.impuestosAdicionalesYRetenciones.Count(), 0);
}

// --- References ----------------------------------------------------------------------------------------------------

namespace {

// Writes each reference as line:type:folio:global, so that a whole list can be compared at once.
QStringList Refs(const TDocumento& d)
{
    QStringList r;
    for (int i = 0; i < d.informacionesReferencias.Count(); ++i) {
        const TInformacionReferencia* ref = d.informacionesReferencias.GetInformacionReferencia(i);
        r << QStringLiteral("%1:%2:%3:%4").arg(ref->nroLinRef).arg(ref->tpoDocRef, ref->folioRef).arg(ref->indGlobal);
    }
    return r;
}

}  // namespace

// A type with more than 20 rows becomes a single global reference; other types keep one reference
// per row, up to 40 in the document.
TEST_F(AdaptadorVentas, ReferenciasGlobalesYFoliosNormalizados)
{
    struct Caso {
        const char* nombre;
        std::vector<std::pair<const char*, int>> tipos;  // type, rows
        int referencias;
        int globales;
    };
    // The rows are counted by type and not in total: 13 + 12 = 25 rows stay ordinary, while 25 of
    // one type become one. In the third case 21 rows collapse to 1 and the 3 of the other type are
    // kept, which gives 4. In the last, no type passes 20, so the 45 rows are cut at 40.
    const std::vector<Caso> casos = {
        {"25 guías: una referencia global", {{"52", 25}}, 1, 1},
        {"13 y 12 de dos tipos: todas ordinarias", {{"52", 13}, {"801", 12}}, 25, 0},
        {"21 guías y 3 órdenes: una global y tres ordinarias", {{"52", 21}, {"801", 3}}, 4, 1},
        {"20 guías exactas: ordinarias", {{"52", 20}}, 20, 0},
        {"45 de tipos de menos de 21: se corta en 40", {{"52", 15}, {"801", 15}, {"802", 15}}, 40, 0},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nombre);
        filas::Tabla refs = filas::Referencias();
        for (const auto& [tipo, n] : caso.tipos)
            for (int i = 0; i < n; ++i)
                refs.Fila(
                    {{"TPODOCREF", tipo}, {"FOLIOREF", QStringLiteral("%1").arg(i + 1, 8, 10, QLatin1Char('0'))}});
        TDocumentos docs;
        filas::Tabla cab = filas::Cabeceras();
        cab.Fila();
        TDTEAdapterVentas a;
        // The detail table is still empty at this point; a document without lines doesn't make the
        // fill fail.
        ASSERT_TRUE(a.Fill(docs, FParametros, cab, FDetalles, FArticulos, FPagos, FImpuestos, refs));
        const TInformacionesReferencias& r = docs.GetDocumento(0)->informacionesReferencias;
        EXPECT_EQ(r.Count(), caso.referencias);
        int globales = 0;
        for (int i = 0; i < r.Count(); ++i) {
            const TInformacionReferencia* ref = r.GetInformacionReferencia(i);
            // The numbers run without gaps, also when many rows have been joined into one
            // reference.
            EXPECT_EQ(ref->nroLinRef, i + 1);
            if (ref->indGlobal == 1) {
                ++globales;
                // A global reference stands for many documents, so it has folio "0". It does carry
                // a date, 8 March, which is not the document's own of 11 March.
                EXPECT_EQ(ref->folioRef, "0");
                EXPECT_EQ(ref->fchRef, EncodeDate(2024, 3, 8));
            }
        }
        EXPECT_EQ(globales, caso.globales);
    }

    // The folios are trimmed, and one made of digits also loses its leading zeros: "000123 " gives
    // 123. "12-A" is not a number and is just trimmed. "0x10" must stay as text and not be read as
    // hexadecimal 16. The type is trimmed too ("33 ").
    FReferencias.Fila({{"FOLIOREF", "000123 "}, {"CODREF", 3}, {"RAZONREF", "Corrige montos"}})
        .Fila({{"TPODOCREF", "801"}, {"FOLIOREF", " 12-A"}})
        .Fila({{"TPODOCREF", "33 "}, {"FOLIOREF", "0x10"}});
    // The loop above used its own tables, so the three rows just added are the only references
    // here.
    const TDocumento& d = Uno({});
    EXPECT_EQ(Refs(d), (QStringList{"1:52:123:0", "2:801:12-A:0", "3:33:0x10:0"}));
    const TInformacionReferencia* r = d.informacionesReferencias.GetInformacionReferencia(0);
    EXPECT_EQ(r->codRef, 3);
    EXPECT_EQ(r->razonRef, "Corrige montos");
    EXPECT_EQ(r->CodVndor, "");
}

TEST_F(AdaptadorVentas, ReferenciaDelSetDePruebasYReferenciasDeBoletas)
{
    // The reference table is empty, so the one reference found comes from the header's SET_PRUEBA
    // and from certification being on.
    const TDocumento& f = Uno({{"SET_PRUEBA", "CASO 4112233-1"}}, {}, true);
    ASSERT_EQ(f.informacionesReferencias.Count(), 1);
    const TInformacionReferencia* set = f.informacionesReferencias.GetInformacionReferencia(0);
    EXPECT_EQ(set->tpoDocRef, "SET");
    EXPECT_EQ(set->folioRef, "1");
    EXPECT_EQ(set->codRef, 1);
    // The name of the test case travels in the reason; folio and code are fixed at 1.
    EXPECT_EQ(set->razonRef, "CASO 4112233-1");
    // The clock's date with its time, and not the issue date of the document.
    EXPECT_EQ(set->fchRef, EncodeDateTime(2024, 3, 11, 9, 30, 0, 0));

    // A receipt takes the references of receipts; in certification, the set's goes first with the code "SET".
    filas::Tabla refs = filas::ReferenciasBoleta();
    // The table for receipts has other columns than the one for invoices: here the code is text,
    // and the row also gives the seller and the till.
    refs.Fila({{"CODREF", "12"}});
    TDocumentos docs;
    filas::Tabla cab = filas::Cabeceras();
    cab.Fila({{"T_DOC_DTE", "39"}, {"SET_PRUEBA", "CASO 1"}});
    TDTEAdapterVentas a;
    a.SetAmbienteCertificacion(true);
    ASSERT_TRUE(a.Fill(docs, FParametros, cab, FDetalles, FArticulos, FPagos, FImpuestos, refs));
    const TInformacionesReferencias& r = docs.GetDocumento(0)->informacionesReferencias;
    ASSERT_EQ(r.Count(), 2);
    EXPECT_EQ(r.GetInformacionReferencia(0)->CodRefBoleta, "SET");
    // In a receipt the code goes to CodRefBoleta, so the document type stays empty even for the
    // test set.
    EXPECT_EQ(r.GetInformacionReferencia(0)->tpoDocRef, "");
    EXPECT_EQ(r.GetInformacionReferencia(0)->razonRef, "CASO 1");
    EXPECT_EQ(r.GetInformacionReferencia(1)->CodRefBoleta, "12");
    EXPECT_EQ(r.GetInformacionReferencia(1)->razonRef, "Venta en mesón");
    EXPECT_EQ(r.GetInformacionReferencia(1)->CodVndor, "V003");
    EXPECT_EQ(r.GetInformacionReferencia(1)->CodCaja, "CAJA-01");
    EXPECT_EQ(r.GetInformacionReferencia(1)->fchRef, 0);

    // Outside certification the set is not referred to.
    TDocumentos prod;
    TDTEAdapterVentas b;
    // The certification flag is off unless it is set. The header still names a test set, but just
    // the receipt's own reference is written.
    ASSERT_TRUE(b.Fill(prod, FParametros, cab, FDetalles, FArticulos, FPagos, FImpuestos, refs));
    EXPECT_EQ(prod.GetDocumento(0)->informacionesReferencias.Count(), 1);
}

// --- Detail lines --------------------------------------------------------------------------------------------------

namespace {

// The lines of a document as "nmbItem|dscItem" (carriage returns written ¶).
QStringList Lineas(const TDocumento& d)
{
    QStringList r;
    for (int i = 0; i < d.detalles.Count(); ++i) {
        const TDetalle* l = d.detalles.GetDetalle(i);
        // Checked inside the helper, so the tests that compare lines with it also check that the
        // numbers start at 1 and have no gaps.
        EXPECT_EQ(l->nroLinDet, i + 1);
        QString s = l->nmbItem + u'|' + l->dscItem;
        // The replacement changes s in place and returns it. The carriage return that ends each
        // piece of description becomes a visible sign in the expected texts.
        r << s.replace(u'\r', u'¶');
    }
    return r;
}

// A row that is description alone: no article code and a price of 0. An additional text left empty
// still leaves the blank before it, which is why the expected texts have a blank before the ¶.
Valores Desc(const char* texto, const char* adic = "")
{
    return {{"COD_ARTICU", ""}, {"DESCRIPCIO", texto}, {"DESC_ADIC", adic}, {"PRECSINDTO", 0.0}};
}

}  // namespace

TEST_F(AdaptadorVentas, FilasDeDescripcionPropinasYContinuaciones)
{
    struct Caso {
        const char* nombre;
        std::vector<Valores> filas;
        QStringList lineas;
    };
    // The shortest article row: the default article with another name.
    const Valores item = {{"DESCRIPCIO", "Martillo"}};
    // Descriptions found before the first article wait for it and open its text; those after an
    // article join the one just before them, so in the last case B goes to Martillo and C to
    // Cinta. Each piece is text, blank, additional text and carriage return. With no article at
    // all, the pieces become the name of a single line and its description stays empty. A row
    // marked Z, in either case, is skipped and gives neither a line nor text, and the row after it
    // still joins the earlier article.
    const std::vector<Caso> casos = {
        {"descripción antes y después del artículo", {Desc("X", "x1"), item, Desc("Y", "y1")}, {"Martillo|X x1¶Y y1¶"}},
        {"propina sin precio se salta",
         {item, {{"COD_ARTICU", "P"}, {"DESCRIPCIO", "PROPINA"}, {"PRECSINDTO", 0.0}}},
         {"Martillo|"}},
        {"propina con precio y sin código es una línea",
         {{{"COD_ARTICU", ""}, {"DESCRIPCIO", "PROPINA"}, {"PRECSINDTO", 500.0}, {"PORC_IVA", 0.0}}},
         {"PROPINA|"}},
        {"propina sin código tras un artículo continúa su descripción",
         {item, {{"COD_ARTICU", ""}, {"DESCRIPCIO", "PROPINA"}, {"PRECSINDTO", 500.0}}},
         {"Martillo|PROPINA ¶"}},
        {"propina antes del artículo es una línea y no se pierde",
         {{{"COD_ARTICU", ""}, {"DESCRIPCIO", "PROPINA"}, {"PRECSINDTO", 500.0}}, item},
         {"PROPINA|", "Martillo|"}},
        {"fila marcada Z se salta y no se recoge",
         {Desc("A"), {{"DESCRIPCIO", "Oculto"}, {"DESC_ADIC", "z"}}, item},
         {"Martillo|A ¶"}},
        {"solo descripciones: una línea con ellas",
         {Desc("Servicio de mayo"), Desc("según contrato", "12")},
         {"Servicio de mayo ¶según contrato 12¶|"}},
        {"continuación tras una fila saltada",
         {item, {{"DESCRIPCIO", "Oculto"}, {"DESC_ADIC", "Z"}}, Desc("Nota")},
         {"Martillo|Nota ¶"}},
        {"dos artículos con notas",
         {Desc("A"), item, Desc("B"), {{"DESCRIPCIO", "Cinta"}}, Desc("C")},
         {"Martillo|A ¶B ¶", "Cinta|C ¶"}},
    };
    // The tip cases turn on price and place. With a price of 0 the tip is skipped. With a price
    // and no code it is a line of its own when no article comes before it; after an article it is
    // read as one more piece of that article's description.
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nombre);
        filas::Tabla det = filas::Detalles();
        for (const Valores& f : caso.filas)
            det.Fila(f);
        TDocumentos docs;
        filas::Tabla cab = filas::Cabeceras();
        cab.Fila();
        TDTEAdapterVentas a;
        ASSERT_TRUE(a.Fill(docs, FParametros, cab, det, FArticulos, FPagos, FImpuestos, FReferencias));
        EXPECT_EQ(Lineas(*docs.GetDocumento(0)), caso.lineas);
        // The adapter filters this table while it reads a document; a filter left on would hide
        // rows from whoever uses the table next.
        EXPECT_FALSE(det.ds().Filtered());
    }
}

TEST_F(AdaptadorVentas, LineaDeSoloDescripcionesNoTieneValores)
{
    const TDocumento& d = Uno({}, Desc("Arriendo de andamios"));
    ASSERT_EQ(d.detalles.Count(), 1);
    const TDetalle* l = d.detalles.GetDetalle(0);
    // The line counts as exempt inside the model, but the exemption indicator stays at 0: it has
    // no amount to exempt. An article without VAT has both set, as the test of codes and
    // equivalences shows.
    EXPECT_TRUE(l->esExento);
    EXPECT_EQ(l->indExe, 0);
    EXPECT_EQ(l->qtyItem, 0);
    EXPECT_EQ(l->montoItem, 0);
    EXPECT_EQ(l->unmdItem, "");
    EXPECT_EQ(l->codigosItems.Count(), 0);
}

// Each row adds 45 characters: 40 of text, a blank, "abc" and a carriage return. Thirty rows make
// 1350, which must be cut to exactly 1000.
TEST_F(AdaptadorVentas, DescripcionLargaSeCortaEnMilCaracteres)
{
    FCabeceras.Fila();
    FDetalles.Fila();
    for (int i = 0; i < 30; ++i)
        FDetalles.Fila(Desc("Texto de cuarenta caracteres exactos....", "abc"));
    ASSERT_TRUE(Llenar());
    EXPECT_EQ(FDocs.GetDocumento(0)->detalles.GetDetalle(0)->dscItem.size(), 1000);
}

TEST_F(AdaptadorVentas, PreciosDescuentosYUnidadesDeLinea)
{
    struct Caso {
        const char* nombre;
        const char* tipo;
        Valores fila;
        bool produccion;
        // The expected values of the line, in the order of the checks below. prcItemConIva is 0
        // where the document doesn't work with prices that include VAT.
        double prcItem, prcItemConIva, descuentoPct, descuentoMonto, montoItem, qtyItem;
        const char* unidad;
    };
    // The default line is one unit at 100 plus 19 % VAT. A receipt takes the discount from the
    // price with VAT: 10 % of 119 is 11.9 and leaves 107.1. An invoice takes it from the net
    // price: 10 % of 100 is 10 and leaves 90. A line discount of type E is ignored, so 2 units
    // give 200. Negative quantity and price both lose their sign: 3 at 100 gives 300.
    const std::vector<Caso> casos = {
        {"boleta con descuento: montos con IVA", "39", {{"PORC_DTO", 10.0}}, false, 100, 119, 10, 11.9, 107.1, 1, "UN"},
        {"factura con descuento", "33", {{"PORC_DTO", 10.0}}, false, 100, 0, 10, 10, 90, 1, "UN"},
        {"descuento con tipo T", "33", {{"PORC_DTO", 10.0}, {"T_DTO_COMP", "t"}}, false, 100, 0, 10, 10, 90, 1, "UN"},
        {"descuento de tipo E no se aplica",
         "33",
         {{"PORC_DTO", 10.0}, {"T_DTO_COMP", "E"}, {"CANTIDAD", 2.0}},
         false,
         100,
         0,
         0,
         0,
         200,
         2,
         "UN"},
        {"boleta exenta: precio sin IVA",
         "41",
         {{"PORC_IVA", 0.0}, {"PRECSINDTO", 12900.0}},
         false,
         12900,
         12900,
         0,
         0,
         12900,
         1,
         "UN"},
        {"cantidad negativa", "61", {{"CANTIDAD", -3.0}, {"PRECSINDTO", -100.0}}, false, 100, 0, 0, 0, 300, 3, "UN"},
        {"horas en certificación", "33", {{"UNIDAD", "Hor"}}, false, 100, 0, 0, 0, 100, 1, "Hora"},
        {"horas en producción", "33", {{"UNIDAD", "Hor"}}, true, 100, 0, 0, 0, 100, 1, "Hor"},
        {"unidad nula", "33", {{"UNIDAD", Variant::Null()}}, false, 100, 0, 0, 0, 100, 1, ""},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nombre);
        TSistema sistema;
        // The unit depends on the system's environment, not on the adapter's certification flag:
        // "Hor" is written as "Hora" unless this is true.
        sistema.ambienteProduccion = caso.produccion;
        TDocumentos docs;
        // The list keeps the address of the system, which is declared before it and so lives
        // longer.
        docs.Sistema = &sistema;
        filas::Tabla cab = filas::Cabeceras();
        cab.Fila({{"T_DOC_DTE", caso.tipo}});
        filas::Tabla det = filas::Detalles();
        det.Fila(caso.fila);
        TDTEAdapterVentas a;
        ASSERT_TRUE(a.Fill(docs, FParametros, cab, det, FArticulos, FPagos, FImpuestos, FReferencias));
        const TDetalle* l = docs.GetDocumento(0)->detalles.GetDetalle(0);
        ASSERT_NE(l, nullptr);
        EXPECT_DOUBLE_EQ(l->prcItem, caso.prcItem);
        EXPECT_DOUBLE_EQ(l->prcItemConIva, caso.prcItemConIva);
        EXPECT_DOUBLE_EQ(l->descuentoPct, caso.descuentoPct);
        // Amounts with a discount are compared with a tolerance, because 11.9 and 107.1 have no
        // exact binary form.
        EXPECT_NEAR(l->descuentoMonto, caso.descuentoMonto, 1e-9);
        EXPECT_NEAR(l->montoItem, caso.montoItem, 1e-9);
        EXPECT_DOUBLE_EQ(l->qtyItem, caso.qtyItem);
        EXPECT_EQ(l->unmdItem, caso.unidad);
    }
}

TEST_F(AdaptadorVentas, ExentoEquivalenciasCodigosEImpuestoDeLinea)
{
    // The first four rows are for the document's customer and article, and leave one or both texts
    // empty in turn: an empty one gives no code. The last two belong to another customer; the
    // sixth has the article of the second line, to show that the customer must match as well as
    // the article.
    FArticulos.Fila({{"DESC_SINON", "Martillo galponero"}, {"SINONIMO", "MG-16"}})
        .Fila({{"DESC_SINON", ""}, {"SINONIMO", "MG-17"}})
        .Fila({{"DESC_SINON", "Martillo 3"}, {"SINONIMO", ""}})
        .Fila({{"DESC_SINON", "Martillo 4"}, {"SINONIMO", "MG-18"}})
        .Fila({{"COD_CLIENT", "C00002"}, {"SINONIMO", "OTRO"}})
        .Fila({{"COD_ARTICU", "FER-002"}, {"COD_CLIENT", "C00002"}, {"SINONIMO", "OTRO ARTÍCULO"}});
    FCabeceras.Fila();
    // Both rows have the same quantities, 3 and 250, and an equivalence of 100. The first has no
    // second unit, so its reference quantity is 3 / 100 = 0.03; the second has one, so it is 250 /
    // 100 = 2.5.
    FDetalles
        .Fila({{"COD_BARRA", "7801234500011"},
               {"PORC_IVA", 0.0},
               {"COD_SII", "27"},
               {"CAN_EQUI_V", 100.0},
               {"CANTIDAD", 3.0},
               {"CANTIDAD_2", 250.0}})
        .Fila({{"COD_ARTICU", "FER-002"},
               {"SINONIMO", "TZ6"},
               {"CAN_EQUI_V", 100.0},
               {"CANTIDAD", 3.0},
               {"CANTIDAD_2", 250.0},
               {"LLEVA_DOBLE_UNIDAD_MEDIDA", 1},
               {"UNIDAD", "CJ"}});
    ASSERT_TRUE(Llenar());
    const TDetalle* l = FDocs.GetDocumento(0)->detalles.GetDetalle(0);
    EXPECT_EQ(l->indExe, 1);
    EXPECT_TRUE(l->esExento);
    ASSERT_EQ(l->codigosImpuestosAdic.Count(), 1);
    EXPECT_EQ(l->codigosImpuestosAdic.GetCodigoImpuestoAdic(0)->codImpAdic, "27");
    EXPECT_DOUBLE_EQ(l->qtyRef, 0.03);
    EXPECT_EQ(l->unmdRef, "UN");
    // The article's code and bar code, then the customer's rows in order: five codes at most.
    QStringList codigos;
    for (int i = 0; i < l->codigosItems.Count(); ++i)
        codigos << l->codigosItems.GetCodigoItem(i)->tpoCodigo + u'=' + l->codigosItems.GetCodigoItem(i)->vlrCodigo;
    // The article and bar codes take two of the five places, the first customer row two more and
    // the second row the last one. "Martillo 3", "Martillo 4" and MG-18 no longer fit.
    EXPECT_EQ(codigos, (QStringList{"Cod.Art.=FER-001", "Cod.Barra=7801234500011", "Desc. Cli.=Martillo galponero",
                                    "Cod. Cli.=MG-16", "Cod. Cli.=MG-17"}));
    // A second unit of measure: the reference quantity comes from it.
    const TDetalle* l2 = FDocs.GetDocumento(0)->detalles.GetDetalle(1);
    EXPECT_DOUBLE_EQ(l2->qtyRef, 2.5);
    EXPECT_EQ(l2->unmdRef, "CJ");
    EXPECT_EQ(l2->indExe, 0);
    // The article's code and the SINONIMO of the detail row itself; the customer table adds
    // nothing to this line.
    EXPECT_EQ(l2->codigosItems.Count(), 2);
    EXPECT_EQ(l2->codigosItems.GetCodigoItem(1)->vlrCodigo, "TZ6");
}

TEST_F(AdaptadorVentas, DatosDelTicketDeEspectaculo)
{
    const TDocumento& d =
        Uno({{"T_DOC_DTE", "39"}}, {{"FOLIOTICKET", 10045},
                                    {"FCHGENERA", Variant::FromDateTime(EncodeDateTime(2024, 3, 14, 18, 5, 0, 0))},
                                    {"FCHEVENTO", Variant::FromDateTime(EncodeDateTime(2024, 4, 20, 21, 0, 7, 0))},
                                    {"NMBEVENTO", "Noche de cueca"},
                                    {"TPOTIKET", "PL"},
                                    {"FILAUBICEVENTO", "F"},
                                    {"ASNTOUBICEVENTO", "12"},
                                    {"ITEM_ESPECTACULO", "S"}});
    const TDetalle* l = d.detalles.GetDetalle(0);
    EXPECT_EQ(l->InfoTicket.FolioTicket, 10045);
    // The ticket's dates are written as text, with a T between date and time and two digits in
    // each part: 18:05 gives 18:05:00, and 7 seconds give 07.
    EXPECT_EQ(l->InfoTicket.FchGenera, "2024-03-14T18:05:00");
    EXPECT_EQ(l->InfoTicket.FchEvento, "2024-04-20T21:00:07");
    EXPECT_EQ(l->InfoTicket.NmbEvento, "Noche de cueca");
    EXPECT_EQ(l->InfoTicket.AsntoUbicEvento, "12");
    EXPECT_EQ(l->ItemEspectaculo, "S");
}

TEST_F(AdaptadorVentas, LineasDeCadaDocumentoDelLote)
{
    // The quotes in the type and in the customer code are there on purpose. Both go into filter
    // texts, where a quote must be doubled or it would end the value early.
    FCabeceras.Fila().Fila(
        {{"T_COMP", "N'C"}, {"N_COMP", "A0610100000045"}, {"T_DOC_DTE", "61"}, {"COD_CLIENT", "C'0001"}});
    // The first row keeps the default key and belongs to the invoice; the other two carry the
    // note's key. Neither document may take lines from the other.
    FDetalles.Fila({{"DESCRIPCIO", "De la factura"}})
        .Fila({{"T_COMP", "N'C"}, {"N_COMP", "A0610100000045"}, {"DESCRIPCIO", "De la nota"}})
        .Fila({{"T_COMP", "N'C"}, {"N_COMP", "A0610100000045"}, {"DESCRIPCIO", "Otra de la nota"}});
    ASSERT_TRUE(Llenar());
    ASSERT_EQ(FDocs.Count(), 2);
    EXPECT_EQ(Lineas(*FDocs.GetDocumento(0)), QStringList{"De la factura|"});
    EXPECT_EQ(Lineas(*FDocs.GetDocumento(1)), (QStringList{"De la nota|", "Otra de la nota|"}));
    EXPECT_EQ(FDocs.GetDocumento(1)->cabecera.idDoc.folio, 45);
    // The customer-article filter stays on the last document's customer.
    EXPECT_EQ(FArticulos.ds().Filter(), "Cod_Client='C''0001'");
}

TEST_F(AdaptadorVentas, SesentaLineasSeAceptanLaSexagesimoPrimeraSacaElDocumento)
{
    FCabeceras.Fila({{"N_COMP", "A0330100000001"}}).Fila({{"N_COMP", "A0330100000002"}});
    // Exactly at the limit for the first document, and one row over it for the second.
    for (int i = 0; i < 60; ++i)
        FDetalles.Fila({{"N_RENGL_V", i + 1}});
    for (int i = 0; i < 61; ++i)
        FDetalles.Fila({{"N_COMP", "A0330100000002"}, {"N_RENGL_V", i + 1}});
    EXPECT_FALSE(Llenar());
    EXPECT_EQ(FError, "El comprobante tiene más de 60 líneas de detalle. No es posible enviar "
                      "este documento al SII.");
    // As with the instalments, the document that passes the limit leaves the list and the one
    // before it stays with all its lines.
    ASSERT_EQ(FDocs.Count(), 1);
    EXPECT_EQ(FDocs.GetDocumento(0)->detalles.Count(), 60);
}

// --- Rows of the document ------------------------------------------------------------------------------------------

TEST_F(AdaptadorVentas, CuotasYLineasSoloDelDocumentoComoLasDejaSuFiltro)
{
    // The instalments and lines are the rows whose T_COMP and N_COMP are exactly the document's, whether the tables
    // hold only those or others as well (a key written with a trailing blank or in lower case is another); each
    // table is left unfiltered with the document's filter text, on its first row.
    struct Caso {
        const char* otroT;  // the key of a second instalment and line; nullptr: none
        const char* otroN;
        // The number expected for both instalments and lines, since the second row of each table
        // carries the same key.
        int cuotas;
    };
    // In order: no second row, a second row with the document's own key, and three keys that come
    // close but are not equal: a trailing blank, lower case and another number. Just the exact key
    // gives 2.
    for (const Caso& caso :
         {Caso{nullptr, nullptr, 1}, Caso{"FAC", "A0330100000001", 2}, Caso{"FAC", "A0330100000001 ", 1},
          Caso{"fac", "A0330100000001", 1}, Caso{"FAC", "A0330100000002", 1}}) {
        // A null pointer can't be turned into a std::string, so the case without a second row is
        // written as a dash.
        SCOPED_TRACE(std::string(caso.otroT ? caso.otroT : "-") + "/" + (caso.otroN ? caso.otroN : "-"));
        filas::Tabla cab = filas::Cabeceras();
        filas::Tabla det = filas::Detalles();
        filas::Tabla pagos = filas::Pagos();
        cab.Fila();
        det.Fila({{"DESCRIPCIO", "Primera"}});
        pagos.Fila({{"IMPORTE_VT", 100.0}});
        if (caso.otroT) {
            det.Fila({{"T_COMP", caso.otroT}, {"N_COMP", caso.otroN}, {"N_RENGL_V", 2}, {"DESCRIPCIO", "Segunda"}});
            pagos.Fila({{"T_COMP", caso.otroT}, {"N_COMP", caso.otroN}, {"IMPORTE_VT", 200.0}});
        }
        TDTEAdapterVentas a;
        TDocumentos docs;
        docs.Sistema = &FSistema;
        ASSERT_TRUE(a.Fill(docs, FParametros, cab, det, FArticulos, pagos, FImpuestos, FReferencias));
        ASSERT_EQ(docs.Count(), 1);
        const TDocumento& d = *docs.GetDocumento(0);
        EXPECT_EQ(Lineas(d), caso.cuotas == 2 ? (QStringList{"Primera|", "Segunda|"}) : QStringList{"Primera|"});
        ASSERT_EQ(d.cabecera.idDoc.mntPagos.Count(), caso.cuotas);
        // Looks at the last instalment: 200 shows that the second row was taken, 100 that the
        // first is the only one.
        EXPECT_EQ(d.cabecera.idDoc.mntPagos.GetMontoPago(caso.cuotas - 1)->mntPago, caso.cuotas == 2 ? 200 : 100);
        for (TMemData* t : {&det.ds(), &pagos.ds()}) {
            EXPECT_FALSE(t->Filtered());
            EXPECT_EQ(t->RecNo(), 1);
        }
        // The two texts differ in the case of names and operator. They are compared letter by
        // letter, so a change in how either filter is written breaks this test even if it picks
        // the same rows.
        EXPECT_EQ(det.ds().Filter(), "T_COMP='FAC' AND N_COMP='A0330100000001'");
        EXPECT_EQ(pagos.ds().Filter(), "T_Comp='FAC' and N_Comp='A0330100000001'");
    }
}
