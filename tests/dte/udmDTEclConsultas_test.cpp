// The document queries on the test database with the demo company: what each query gives for the demo's sales
// documents, receipts and dispatch guides, in the standard and the restaurant editions, and how a failing query
// is reported.

#include "dte/adapters/udmDTEclConsultas.h"
#include "platform/db/SqlText.h"
#include "platform/rtl/Exceptions.h"

#include "DocumentosDemo.h"

#include <gtest/gtest.h>

#include <set>

namespace {

class Consultas : public demo::BaseDemo {
protected:
    void SetUp() override
    {
        BaseDemo::SetUp();
        if (HasFatalFailure())
            return;
        Q.SetConexion(&Conexion());
    }

    void Ventas(const QString& t, const QString& n)
    {
        QString error;
        ASSERT_TRUE(Q.abrirTablasFiltradasVentas(t, n, error)) << error.toStdString();
    }
    void Despacho(const QString& t, const QString& n)
    {
        QString error;
        ASSERT_TRUE(Q.abrirTablasFiltradasDespachos(t, n, error)) << error.toStdString();
    }
    static QString S(TDataSet& d, const char* campo) { return d.FieldByName(QString::fromLatin1(campo))->AsString(); }
    static double F(TDataSet& d, const char* campo) { return d.FieldByName(QString::fromLatin1(campo))->AsFloat(); }
    // One column of every row, in order.
    static QStringList Columna(TDataSet& d, const char* campo)
    {
        QStringList r;
        for (d.First(); !d.Eof(); d.Next())
            r << S(d, campo);
        return r;
    }
    // The references of a dataset as "TpoDocRef/FolioRef/CodRef", trimmed, in no particular order.
    // The reason of each reference of type Tipo.
    static QStringList Razones(TDataSet& d, const QString& Tipo)
    {
        QStringList r;
        for (d.First(); !d.Eof(); d.Next())
            if (S(d, "TpoDocRef").trimmed() == Tipo)
                r << S(d, "RazonRef");
        return r;
    }

    static std::set<QString> Refs(TDataSet& d, bool conCodigo = true)
    {
        std::set<QString> r;
        for (d.First(); !d.Eof(); d.Next())
            r.insert(S(d, "TpoDocRef").trimmed() + u'/' + S(d, "FolioRef") +
                     (conCodigo ? u'/' + S(d, "CodRef") : QString()));
        return r;
    }

    TdmDTEclConsultas Q;
};

}  // namespace

TEST_F(Consultas, CabeceraDeVentaConSignoClienteOcasionalYTiposDeTransaccion)
{
    Ventas("FAC", "A0330100000081");
    TDataSet& h = Q.ADOQCabeceraFacturas;
    ASSERT_EQ(h.RecordCount(), 1);
    EXPECT_EQ(S(h, "punto_vta"), "03301");
    EXPECT_EQ(F(h, "Importe"), 79687);
    // The result names two columns "importe": the second is kept under importe_1.
    EXPECT_EQ(F(h, "importe_1"), 79687);
    EXPECT_EQ(S(h, "razon_soci"), "Ferretería Ñuñoa Limitada");
    EXPECT_EQ(S(h, "mon_cte"), "Corriente");
    EXPECT_EQ(F(h, "porc_dto"), 10);
    EXPECT_EQ(F(h, "porc_bonif"), 5);
    EXPECT_EQ(S(h, "PATENTE_TRANSPORTE"), "KHJT45");
    EXPECT_EQ(S(h, "TIPO_TRANSACCION_VENTA"), "1");

    // A credit document reports its amount negative.
    Ventas("N/C", "A0610100000045");
    EXPECT_EQ(F(h, "Importe"), -9628);
    EXPECT_EQ(F(h, "unidades"), -1);

    // The occasional customer: name, RUT and address from the document's own customer record.
    Ventas("FAC", "A0330100000082");
    EXPECT_EQ(S(h, "cod_client"), "000000");
    EXPECT_EQ(S(h, "razon_soci"), "Comercial Ñandú Ltda.");
    EXPECT_EQ(S(h, "cuit"), "78901234-2");
    EXPECT_EQ(S(h, "Domicilio"), "Av. José Arrieta 7720");
    EXPECT_EQ(S(h, "IVA"), "Minimarket");

    // Before August 2017 there were no transaction types.
    Ejecutar(QStringLiteral("UPDATE GVA12 SET FECHA_EMIS = '20170731' WHERE N_COMP = 'A0330100000082'"));
    Ventas("FAC", "A0330100000082");
    EXPECT_EQ(S(h, "TIPO_TRANSACCION_VENTA"), "0");
    Ejecutar(QStringLiteral("UPDATE GVA12 SET FECHA_EMIS = '20170801' WHERE N_COMP = 'A0330100000082'"));
    Ventas("FAC", "A0330100000082");
    EXPECT_EQ(S(h, "TIPO_TRANSACCION_VENTA"), "1");
}

TEST_F(Consultas, CabeceraDeVentaDelRestaurante)
{
    Q.SetEsDulan(true);
    Ejecutar(QStringLiteral("UPDATE GVA16 SET USA_DIRECCION_COMPLETA = 1"));
    Ventas("FAC", "A0330100000081");
    EXPECT_EQ(S(Q.ADOQCabeceraFacturas, "Domicilio"), "Irarrázaval 3120, local 4");
    // The tip is added to the second "importe" only.
    Ventas("BOL", "B0390200000503");
    EXPECT_EQ(F(Q.ADOQCabeceraFacturas, "Importe"), 35780);
    EXPECT_EQ(F(Q.ADOQCabeceraFacturas, "importe_1"), 35780 + 3578);
}

TEST_F(Consultas, DetalleDeArticulosConTextosDeLinea)
{
    Ventas("FAC", "A0330100000081");
    TDataSet& d = Q.ADOQDetalle;
    const QStringList columnas = {"N_RENGL_V",
                                  "COD_ARTICU",
                                  "DESCRIPCIO",
                                  "DESC_ADIC",
                                  "T_COMP",
                                  "N_COMP",
                                  "CANTIDAD",
                                  "CANTIDAD_2",
                                  "LLEVA_DOBLE_UNIDAD_MEDIDA",
                                  "UNIDAD_MEDIDA_SELECCIONADA",
                                  "PRECIO_NET",
                                  "SINONIMO",
                                  "COD_BARRA",
                                  "CAN_EQUI_V",
                                  "UNIDAD",
                                  "IMP_NETO_P",
                                  "PRECSINDTO",
                                  "PORC_DTO",
                                  "PORC_IVA",
                                  "FolioTicket",
                                  "FchGenera",
                                  "NmbEvento",
                                  "TpoTiket",
                                  "CdgEvento",
                                  "FchEvento",
                                  "LugarEvento",
                                  "UbicEvento",
                                  "FilaUbicEvento",
                                  "AsntoUbicEvento",
                                  "T_DTO_COMP",
                                  "MOTIVO_DTE",
                                  "ITEM_ESPECTACULO",
                                  "COD_SII"};
    ASSERT_EQ(d.FieldCount(), columnas.size());
    for (int i = 0; i < d.FieldCount(); ++i)
        EXPECT_EQ(d.Fields(i)->FieldName().toUpper(), columnas.at(i).toUpper());
    // The articles in line order, a line's own text in place of the article's, the free comment after them; the
    // suite's "CANCELA..." note is not a line.
    EXPECT_EQ(Columna(d, "COD_ARTICU"), (QStringList{"FER-001", "FER-002", "FER-003", ""}));
    EXPECT_EQ(Columna(d, "DESCRIPCIO"),
              (QStringList{"Martillo carpintero 16 oz", "Tornillo zincado 6 x 1\" (caja de 100 unidades)",
                           "Cinta métrica 5 m", "Entrega en obra calle Los Aromos 1550"}));
    EXPECT_EQ(Columna(d, "DESC_ADIC"), (QStringList{"", "", "", "horario de 9 a 13 h"}));
    EXPECT_EQ(Columna(d, "UNIDAD"), (QStringList{"UN", "CJ", "UN", ""}));
    EXPECT_EQ(Columna(d, "SINONIMO"), (QStringList{"MART16", "", "", ""}));
    EXPECT_EQ(Columna(d, "CANTIDAD_2"), (QStringList{"0", "300", "0", "0"}));

    // The additional tax of an article and the event tickets of a receipt.
    Ventas("FAC", "A0330100000082");
    EXPECT_EQ(Columna(d, "COD_SII"), (QStringList{"27", ""}));
    Ventas("BOL", "B0390100000502");
    EXPECT_EQ(Columna(d, "FolioTicket"), (QStringList{"10045", "10046"}));
    d.First();
    EXPECT_EQ(d.FieldByName(QStringLiteral("FchEvento"))->AsDateTime(), EncodeDateTime(2024, 4, 20, 21, 0, 0, 0));
}

TEST_F(Consultas, DetalleAgrupadoPorTasaDeIva)
{
    // Under the document's description: one line per VAT rate, numbered from the group with the highest first
    // line downwards.
    Ventas("FAC", "A0330100000083");
    TDataSet& d = Q.ADOQDetalle;
    EXPECT_EQ(Columna(d, "N_RENGL_V"), (QStringList{"1", "2"}));
    EXPECT_EQ(Columna(d, "COD_ARTICU"), (QStringList{"CONSUMO", "CONSUMO"}));
    EXPECT_EQ(Columna(d, "PORC_IVA"), (QStringList{"0", "19"}));
    EXPECT_EQ(Columna(d, "PRECSINDTO"), (QStringList{"12900", "51980"}));
    EXPECT_EQ(Columna(d, "DESCRIPCIO").at(0), "Materiales y servicio de instalación obra Los Dominicos");

    // Without article detail: the same, under "CONSUMO".
    Ventas("FAC", "A0340100000012");
    EXPECT_EQ(Columna(d, "COD_ARTICU"), QStringList{"ARTICULO"});
    EXPECT_EQ(Columna(d, "DESCRIPCIO"), QStringList{"CONSUMO"});
    EXPECT_EQ(Columna(d, "PRECSINDTO"), QStringList{"81500"});
    EXPECT_EQ(Columna(d, "UNIDAD"), QStringList{"UNI"});
}

TEST_F(Consultas, PropinaDelRestauranteAntesDeLaPrimeraLinea)
{
    Ventas("BOL", "B0390200000503");
    EXPECT_EQ(Columna(Q.ADOQDetalle, "DESCRIPCIO"), (QStringList{"Lomo a lo pobre", "Pisco sour"}));

    // The tip is numbered 1 like the first article; it always comes before it, so it becomes a line of its own.
    Q.SetEsDulan(true);
    for (int vez = 0; vez < 3; ++vez) {
        Ventas("BOL", "B0390200000503");
        TDataSet& d = Q.ADOQDetalle;
        EXPECT_EQ(Columna(d, "DESCRIPCIO"), (QStringList{"PROPINA", "Lomo a lo pobre", "Pisco sour"}));
        EXPECT_EQ(Columna(d, "N_RENGL_V"), (QStringList{"1", "1", "2"}));
        EXPECT_EQ(Columna(d, "PRECSINDTO").at(0), "3578");
    }
    // Under a description too.
    Ejecutar(
        QStringLiteral("UPDATE GVA12 SET DESCRIPCION_FACTURA = 'Consumo mesa 12' WHERE N_COMP = 'B0390200000503'"));
    Ventas("BOL", "B0390200000503");
    EXPECT_EQ(Columna(Q.ADOQDetalle, "DESCRIPCIO"), (QStringList{"PROPINA", "Consumo mesa 12"}));
    // Not charged on receipts: the tip row has no amount.
    Ejecutar(QStringLiteral("UPDATE TRA16 SET S_BOL_PRO = 0"));
    Ventas("BOL", "B0390200000503");
    EXPECT_EQ(Columna(Q.ADOQDetalle, "PRECSINDTO").at(0), "0");
}

TEST_F(Consultas, ReferenciasDeFacturasYNotas)
{
    Ventas("FAC", "A0330100000081");
    EXPECT_EQ(Refs(Q.ADOQCompRelacionados),
              (std::set<QString>{"52/00000007/0", "802/ 0000100000123/0", "801/OC-4471/0"}));
    // The purchase order the user typed has no reason: none is sent or printed ("Razón: 0" was).
    EXPECT_EQ(Razones(Q.ADOQCompRelacionados, QStringLiteral("801")), QStringList{""});
    // The customer's purchase order instead of the sales order when the company refers to it.
    Ejecutar(QStringLiteral("UPDATE GVA16 SET COMP_REFERENCIA_FE = 'O'"));
    Ventas("FAC", "A0330100000081");
    EXPECT_EQ(Refs(Q.ADOQCompRelacionados), (std::set<QString>{"52/00000007/0", "801/OC-4471/0"}));

    // A credit note refers to the invoice it applies to; a debit note that annuls it, to the credit note.
    Ventas("N/C", "A0610100000045");
    EXPECT_EQ(Refs(Q.ADOQCompRelacionados), std::set<QString>{"33/00000081/3"});
    EXPECT_EQ(S(Q.ADOQCompRelacionados, "RazonRef"), "Devolución de un martillo con falla");
    Ventas("N/D", "A0560100000007");
    EXPECT_EQ(Refs(Q.ADOQCompRelacionados), std::set<QString>{"61/00000045/1"});

    // Receipts' own references.
    Ventas("BOL", "B0390100000501");
    ASSERT_EQ(Q.ADOQReferenciasBoleta.RecordCount(), 1);
    EXPECT_EQ(S(Q.ADOQReferenciasBoleta, "CodCaja"), "CAJA-01");
    EXPECT_EQ(S(Q.ADOQReferenciasBoleta, "RazonRef"), "Venta en mesón");
    // The customers' article codes, whole.
    EXPECT_EQ(Q.ADOQArticuloCliente.RecordCount(), 2);
    EXPECT_EQ(Q.ADOQPagos.RecordCount(), 0);
}

TEST_F(Consultas, CabeceraDeGuiasSegunOrigenYDestinatario)
{
    Despacho("REM", "R0520100000007");
    TDataSet& h = Q.ADOQCabeceraRemito;
    ASSERT_EQ(h.RecordCount(), 1);
    // The guide's own keys come first; the additional data's come after them, renamed.
    EXPECT_EQ(S(h, "t_comp"), "REM");
    EXPECT_EQ(S(h, "t_comp_1"), "REM");
    EXPECT_EQ(S(h, "razon_soci"), "Ferretería Ñuñoa Limitada");
    EXPECT_EQ(S(h, "NOMBRE_CHOFER"), "Pedro Gálvez Soto");
    // Dispatched to be invoiced later: the stored amount is net, the total adds the VAT.
    EXPECT_EQ(F(h, "monto_neto"), 79704);
    EXPECT_EQ(F(h, "importe_to"), 79704 + 12693);
    EXPECT_EQ(F(h, "porcentaje"), 19);

    // From an invoice: the stored amount is the total.
    Ejecutar(QStringLiteral("UPDATE STA14DE SET TCOMP_IN_S = 'FR' WHERE N_COMP = 'R0520100000007'"));
    Ejecutar(QStringLiteral("UPDATE STA14 SET TCOMP_IN_S = 'FR' WHERE N_COMP = 'R0520100000007'"));
    Despacho("REM", "R0520100000007");
    EXPECT_EQ(F(h, "monto_neto"), 79704 - 12693);
    EXPECT_EQ(F(h, "importe_to"), 79704);

    // A return to an occasional supplier: no address.
    Despacho("DEV", "R0520100000008");
    EXPECT_EQ(S(h, "razon_soci"), "Maestranza Güemes Ltda.");
    EXPECT_EQ(S(h, "cuit"), "76111222-8");
    EXPECT_EQ(S(h, "Domicilio"), "");
    EXPECT_EQ(S(h, "Localidad"), "");
    EXPECT_EQ(S(h, "traslado"), "7");
}

TEST_F(Consultas, LineasYReferenciasDeGuias)
{
    Despacho("REM", "R0520100000007");
    TDataSet& d = Q.ADOQDetalleRemitos;
    EXPECT_EQ(Columna(d, "descripcio"),
              (QStringList{"Martillo carpintero 16 oz", "Tornillo zincado 6 x 1\" caja 100 u.", "Cinta métrica 5 m",
                           "Manual de gasfitería domiciliaria"}));
    EXPECT_EQ(Columna(d, "precio"), (QStringList{"8990", "4500", "3490", "12900"}));
    EXPECT_EQ(Columna(d, "porcentaje"), (QStringList{"19", "19", "19", "0"}));
    EXPECT_EQ(Columna(d, "unidad"), (QStringList{"UN", "CJ", "UN", "UN"}));
    EXPECT_EQ(Refs(Q.ADOQCompRelacDespacho, false), (std::set<QString>{"802/00000123", "33/00000081", "801/OC-4471"}));
    EXPECT_EQ(Razones(Q.ADOQCompRelacDespacho, QStringLiteral("801")), QStringList{""});

    // A return is not valued.
    Despacho("DEV", "R0520100000008");
    EXPECT_EQ(Columna(d, "precio"), QStringList{"0"});
}

TEST_F(Consultas, GuiaDelRestaurante)
{
    Q.SetEsDulan(true);
    Despacho("REM", "R0520200000009");
    TDataSet& h = Q.ADOQCabeceraRemito;
    EXPECT_EQ(S(h, "n_comp"), "R0520200000009");
    EXPECT_EQ(S(h, "razon_soci"), "Constructora Peñalolén & Cía. S.A.");
    EXPECT_EQ(F(h, "monto_neto"), 148361);
    EXPECT_EQ(F(h, "importe_to"), 176550 + 4000);
    // The order net of the returned dishes, without the cigarettes, at prices without VAT; the dispatch's own
    // line; the tip last.
    TDataSet& d = Q.ADOQDetalleRemitos;
    EXPECT_EQ(Columna(d, "descripcio"),
              (QStringList{"Lomo a lo pobre", "Pisco sour", "Ensalada chilena", "Despacho a domicilio", "PROPINA"}));
    EXPECT_EQ(Columna(d, "cantidad"), (QStringList{"8", "10", "5", "1", "1"}));
    EXPECT_EQ(Columna(d, "precio"), (QStringList{"10840.34", "4193.28", "2941.18", "5000", "4000"}));
    EXPECT_EQ(Columna(d, "unidad").at(0), "***");

    // A supplier return of the restaurant edition: its header from the stock tables, its lines from the restaurant's.
    Despacho("DEV", "R0520100000008");
    EXPECT_EQ(S(h, "razon_soci"), "Maestranza Güemes Ltda.");
    EXPECT_EQ(d.RecordCount(), 0);
}

TEST_F(Consultas, ClavesComoLiteralesYConsultaQueFalla)
{
    // A key with a quote is a literal, not SQL.
    Ventas("FAC", "A' OR '1'='1");
    EXPECT_EQ(Q.ADOQCabeceraFacturas.RecordCount(), 0);
    EXPECT_EQ(Q.ADOQDetalle.RecordCount(), 0);
    EXPECT_EQ(TdmDTEclConsultas::ConClaves(TdmDTEclConsultas::SQLPagos(), "FAC", "A'1"),
              "select T_COMP,N_COMP,FECHA_VTO,IMPORTE_VT, ESTADO_VTO from gva46 where gva46.t_comp = 'FAC' "
              "and gva46.n_comp = 'A''1' ORDER BY gva46.ID_GVA46");

    // A failing query: its name, the provider's message and the statement; logged and raised again.
    Ejecutar(QStringLiteral("ALTER TABLE GVA46 RENAME TO GVA46_OTRA"));
    QString error;
    EXPECT_THROW(Q.abrirTablasFiltradasVentas("FAC", "A0330100000081", error), Exception);
    EXPECT_TRUE(error.startsWith(QStringLiteral("Falla en el método TdmDTEcl.abrirPagosFactura (")))
        << error.toStdString();
    EXPECT_TRUE(error.endsWith(TdmDTEclConsultas::ConClaves(TdmDTEclConsultas::SQLPagos(), "FAC", "A0330100000081")))
        << error.toStdString();
    bool registrado = false;
    for (const QString& l : LineasLog())
        registrado = registrado || l.contains(QStringLiteral("abrirTablasFiltradasVentas(Falla en el método"));
    EXPECT_TRUE(registrado);

    // The guides' openers do not add the statement.
    Ejecutar(QStringLiteral("ALTER TABLE STA20 RENAME TO STA20_OTRA"));
    error.clear();
    EXPECT_THROW(Q.abrirTablasFiltradasDespachos("REM", "R0520100000007", error), Exception);
    EXPECT_TRUE(error.startsWith(QStringLiteral("Falla en el método TdmDTEcl.abrirDetalleRemito (")))
        << error.toStdString();
    EXPECT_TRUE(error.endsWith(u')')) << error.toStdString();
}

// A statement split once for document after document gives, for every document, the text ConClaves gives: the
// document's own statements of both editions, and texts whose escapes are repeated, missing, out of order, longer or
// beside a percent sign of their own, with keys that hold quotes, percent signs and escapes.
TEST(ConClavesPartidas, DanElTextoDeConClaves)
{
    QStringList sentencias = {
        TdmDTEclConsultas::SQLPagos(),
        TdmDTEclConsultas::SQLImpuestos(),
        TdmDTEclConsultas::SQLReferenciasBoleta(),
        QStringLiteral("WHERE A = %1 AND B = %2 OR C = %1 AND D LIKE '%ABC%' AND E = %2"),
        QStringLiteral("WHERE B = %2 AND A = %1"),
        QStringLiteral("WHERE A = %1 AND Z = %3"),
        QStringLiteral("WHERE A = %1%2%10 AND B = '100%'"),
        QStringLiteral("WHERE A = %1 AND B = '") + QChar(0xE000) + QStringLiteral("' AND C = %2"),
    };
    for (const bool dulan : {false, true}) {
        TdmDTEclConsultas q;
        q.SetEsDulan(dulan);
        sentencias << q.SQLCabeceraFactura() << q.SQLDetalleArticulos() << q.SQLComprobantesRelacionadosFactura();
    }
    const std::pair<QString, QString> claves[] = {
        {QStringLiteral("FAC"), QStringLiteral("A0330100000081")},
        {QStringLiteral("F'C"), QStringLiteral("A'1 %1 %2")},
        {QString(), QString()},
    };
    for (const QString& sql : sentencias) {
        SCOPED_TRACE(sql.toStdString());
        const TdmDTEclConsultas::TConClaves partida(sql);
        for (const auto& [t, n] : claves)
            EXPECT_EQ(partida(t, n), TdmDTEclConsultas::ConClaves(sql, t, n)) << t.toStdString() << n.toStdString();
    }
}

// A block statement with its N_COMPs as markers is, with each marker's value put in its place, the text
// ConClavesBloque gives for the list filled up to the markers with its last N_COMP (the same rows): the block
// statements of both editions and texts whose escapes are repeated, out of order or beside a percent sign of their
// own. A list of none or of more documents than markers is refused; a text that holds a "?" of its own, or no list
// of N_COMPs, is not split.
TEST(ConMarcadoresBloque, DanElTextoDeConClavesBloque)
{
    QStringList sentencias = {
        TdmDTEclConsultas::SQLPagosBloque(),
        TdmDTEclConsultas::SQLReferenciasBoletaBloque(),
        QStringLiteral("WHERE A = %1 AND B IN (%2) OR C = %1 AND D LIKE '%ABC%' AND E IN (%2)"),
        QStringLiteral("WHERE B IN (%2) AND A = %1"),
    };
    for (const bool dulan : {false, true}) {
        TdmDTEclConsultas q;
        q.SetEsDulan(dulan);
        sentencias << q.SQLCabeceraFacturaBloque() << q.SQLDetalleArticulosBloque()
                   << q.SQLComprobantesRelacionadosFacturaBloque();
    }
    const QStringList numeros = {QStringLiteral("A0330100000081"), QStringLiteral("A'1 %1 ?"),
                                 QStringLiteral("A0330100000083")};
    for (const QString& sql : sentencias) {
        SCOPED_TRACE(sql.toStdString());
        const TdmDTEclConsultas::TConMarcadoresBloque marcado(sql, 3);
        ASSERT_TRUE(marcado.Partida());
        for (const qsizetype n : {1, 2, 3}) {
            const QStringList lista = numeros.mid(0, n);
            QStringList lleno = lista;
            while (lleno.size() < 3)
                lleno << lista.last();
            const QString texto = marcado.Sql(QStringLiteral("F'C"));
            const QList<db::Parameter> valores = marcado.Valores(lista);
            ASSERT_EQ(texto.count(u'?'), valores.size());
            QString puesto;
            qsizetype k = 0;
            for (const QChar c : texto)
                puesto += c == u'?' ? db::SqlQuoted(valores.at(k++).Value.ToString()) : QString(c);
            EXPECT_EQ(puesto, TdmDTEclConsultas::ConClavesBloque(sql, QStringLiteral("F'C"), lleno)) << n;
        }
        EXPECT_THROW(marcado.Valores({}), Exception);
        EXPECT_THROW(marcado.Valores(numeros + numeros), Exception);
    }
    EXPECT_FALSE(
        TdmDTEclConsultas::TConMarcadoresBloque(QStringLiteral("WHERE A = %1 AND B IN (%2) AND C = '?'"), 3).Partida());
    EXPECT_FALSE(TdmDTEclConsultas::TConMarcadoresBloque(QStringLiteral("WHERE A = %1"), 3).Partida());
    // A block read with its keys in the text asks with no statement: nothing split, and nothing written to the log
    // (it was a Qt warning for every such block of a run).
    static int avisos = 0;
    const QtMessageHandler antes =
        qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) { ++avisos; });
    const bool partida = TdmDTEclConsultas::TConMarcadoresBloque(QString(), 3).Partida();
    qInstallMessageHandler(antes);
    EXPECT_FALSE(partida);
    EXPECT_EQ(avisos, 0);
}
