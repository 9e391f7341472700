// The send road through the module's own queries and the document adapters: the demo company's invoice, credit
// note and dispatch guide read from the test database, sent to the simulated authority and written back.
#include "DocumentosDemo.h"
#include "DocumentosPrueba.h"

#include "dte/authority/uConfigConnectWS.h"
#include "data/uTransaccion.h"
#include "dte/sending/uDTEComprobantes.h"
#include "dte/sending/uDTEComprobantesSII.h"
#include "dte/sending/UDTECoordinadora.h"
#include "dte/sending/udmDTEcl.h"
#include "dte/xml/uDTEXMLUtil.h"
#include "dte/adapters/UDTEAdapterVentas.h"
#include "dte/adapters/udmDTEclConsultas.h"
#include "dte/model/uDTEFolio.h"
#include "dte/reception/uDTEVerificacionRecepcion.h"
#include "dte/xml/UDTEXMLAdapter.h"
#include "platform/rtl/Codecs.h"
#include "platform/dataset/ADODataSet.h"
#include "platform/db/Recordset.h"
#include "tools/sii-simulado/SimuladorSII.h"

#include <QDir>
#include <QMap>
#include <QFile>
#include <QTemporaryDir>

#include <cmath>
#include <cstdlib>
#include <optional>

namespace {

class EnvioDemoTest : public demo::BaseDemo {
protected:
    void SetUp() override
    {
        BaseDemo::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(Trabajo.isValid());
        // The issuer of the fixture folio authorisations.
        Ejecutar(QStringLiteral("UPDATE GVA16 SET CUIT = '76543210-3'"));
        sim::OpcionesSimulador o;
        o.Certificado = QStringLiteral(OVLN_FIXTURES_DIR "/sii/servidor.cert.pem");
        o.Llave = QStringLiteral(OVLN_FIXTURES_DIR "/sii/servidor.key.pem");
        o.CarpetaEsquemas = QStringLiteral(OVLN_SCHEMAS_DIR);
        o.LlaveAutoridad = QStringLiteral(OVLN_FIXTURES_DIR "/caf/autoridad-publica.pem");
        Sim = std::make_unique<sim::SimuladorSII>(o);
        ASSERT_TRUE(Sim->Iniciar());
        setenv("OVLN_SII_SERVIDOR", Sim->Url().toUtf8().constData(), 1);
        setenv("OVLN_SII_CA", OVLN_FIXTURES_DIR "/sii/ca.cert.pem", 1);
        setenv("NO_PROXY", "127.0.0.1,localhost", 1);
        setenv("no_proxy", "127.0.0.1,localhost", 1);
        ResetConfigOvln();
        Consulta.SetConnection(&Conexion());
        prueba::LlenarSistema(Modulo.Sistema(), Trabajo.path() + u'/');
        Modulo.ADOConn = &Conexion();
        Modulo.SetEspera([](int) {});
    }

    void TearDown() override
    {
        if (Sim)
            Sim->Detener();
        unsetenv("OVLN_SII_SERVIDOR");
        unsetenv("OVLN_SII_CA");
        ResetConfigOvln();
        Consulta.SetConnection(nullptr);
        BaseDemo::TearDown();
    }

    TCompSII& Agregar(const QString& tcomp, const QString& ncomp, int tipo)
    {
        auto item = std::make_unique<TCompSII>(&Consulta);
        item->SetTComp(tcomp);
        item->SetNComp(ncomp);
        item->SetTDocDte(QString::number(tipo));
        item->SetEstadoDe(QStringLiteral("P"));
        item->DTEFolio().loadSIIXml(prueba::Caf(tipo).XML());
        TCompSII& r = *item;
        Lote.Add(std::move(item));
        return r;
    }

    QString Columna(const QString& tabla, const QString& ncomp, const QString& col)
    {
        return Scalar(Conexion(), QStringLiteral("SELECT %1 FROM %2 WHERE N_COMP = '%3'").arg(col, tabla, ncomp))
            .ToString()
            .trimmed();
    }

    // What our own reception makes of each document the simulated authority received in `track`: its customer copy,
    // made from the signed DTE stored on its row as the mail road makes it, checked by the customer's reception (the
    // customer's RUT as the company's). One line per document that is not received, naming it.
    QStringList FallasDeLasCopiasDelCliente(const QString& track, const QList<QPair<QString, QString>>& filas)
    {
        TConfigRecepcion config;
        config.CarpetaEsquemas = QStringLiteral(OVLN_SCHEMAS_DIR);
        QFile pem(QStringLiteral(OVLN_FIXTURES_DIR "/caf/autoridad-publica.pem"));
        if (!pem.open(QIODevice::ReadOnly))
            return {pem.errorString()};
        auto llaves = std::make_shared<TLlavesAutoridadCAF>();
        llaves->Agregar(QStringLiteral("100"), crypto::RsaKey::FromPublicPem(pem.readAll()));
        config.LlavesCAF = llaves;
        const auto veredicto = Sim->Envio(track);
        QStringList fallas;
        if (!veredicto)
            return {QStringLiteral("sin el envío %1").arg(track)};
        int i = 0;
        for (const sim::DocumentoRecibido& d : veredicto->Documentos) {
            if (i >= filas.size())
                break;
            const auto& [tabla, ncomp] = filas[i++];
            const QString dte = Columna(tabla, ncomp, QStringLiteral("XML_COMP"));
            const TSistema& s = Modulo.Sistema();
            TDTEXMLAdapter escritor{QString(), QString()};
            const QString copia =
                escritor.armarDteParaCliente(dte, d.RutEmisor, s.RutEnvia, d.RutRecep, s.FchResol, s.NroResol, d.Tipo,
                                             int(d.Folio), s.certFileName, s.certPassword, true);
            config.RutEmpresa = d.RutRecep;
            TDocumentos docs;
            const TResultadoRecepcion r = RecibirEnvioProveedor(EncodeCp1252(copia), docs, config);
            if (!r.Correcto())
                fallas << QStringLiteral("%1: %2").arg(ncomp, r.Fallas.join(u'\n'));
            // The reception reads the total the authority received.
            else if (docs.Count() != 1 || docs.GetDocumento(0)->cabecera.totales.mntTotal != double(d.MntTotal))
                fallas << QStringLiteral("%1: recibido con un total distinto de %2").arg(ncomp).arg(d.MntTotal);
        }
        return fallas;
    }

    QTemporaryDir Trabajo;
    std::unique_ptr<sim::SimuladorSII> Sim;
    TCustomADODataSet Consulta;
    TdmDTEcl Modulo;
    TComprobantes Lote;
};

TEST_F(EnvioDemoTest, StoredInvoiceCreditNoteAndGuideAreReadSentAndWrittenBack)
{
    TCompSII& factura = Agregar(QStringLiteral("FAC"), QStringLiteral("A0330100000081"), 33);
    TCompSII& nota = Agregar(QStringLiteral("N/C"), QStringLiteral("A0610100000045"), 61);
    TCompSII& guia = Agregar(QStringLiteral("REM"), QStringLiteral("R0520100000007"), 52);
    QString error;
    ASSERT_TRUE(Modulo.enviarDTEs(Lote, error, false)) << error.toStdString();
    ASSERT_EQ(Sim->TrackIds().size(), 1);
    const QString track = Sim->TrackIds().first();
    const auto veredicto = Sim->Envio(track);
    ASSERT_NE(veredicto, nullptr);
    // The envelope's file carries the issuing company and its first and last documents.
    EXPECT_TRUE(
        QFile::exists(QDir(Modulo.Sistema().workingDirDTE())
                          .filePath(RutEnNombreArchivo(veredicto->RutEmisor) + QStringLiteral("_F81T33_F7T52.Xml"))))
        << veredicto->RutEmisor.toStdString();
    EXPECT_EQ(veredicto->Estado, QStringLiteral("EPR")) << veredicto->Glosa.toStdString();
    EXPECT_EQ(veredicto->Documentos.size(), 3);
    for (const sim::DocumentoRecibido& d : veredicto->Documentos) {
        if (d.Tipo == 33) {
            EXPECT_TRUE(d.Aceptado) << d.Motivo.toStdString();
            // What the batch manager takes from the document's row for the state query.
            factura.SetFechaEmis(
                EncodeDate(d.FchEmis.left(4).toInt(), d.FchEmis.mid(5, 2).toInt(), d.FchEmis.mid(8, 2).toInt()));
            factura.SetRutReceptor(d.RutRecep);
        }
    }

    Lote.Enviar();
    const QList<QPair<QString, QString>> filas = {{QStringLiteral("GVA12DE"), factura.NComp()},
                                                  {QStringLiteral("GVA12DE"), nota.NComp()},
                                                  {QStringLiteral("STA14DE"), guia.NComp()}};
    for (const auto& [tabla, ncomp] : filas) {
        SCOPED_TRACE(ncomp.toStdString());
        EXPECT_EQ(Columna(tabla, ncomp, QStringLiteral("ESTADO_DE")), QStringLiteral("S"));
        EXPECT_EQ(Columna(tabla, ncomp, QStringLiteral("N_ENV_SII")), track);
        EXPECT_TRUE(Columna(tabla, ncomp, QStringLiteral("XML_TIMBRE")).startsWith(QStringLiteral("<TED")));
        EXPECT_TRUE(
            Columna(tabla, ncomp, QStringLiteral("XML_COMP")).contains(QStringLiteral("<DTE version=\"1.0\">")));
    }

    Sim->FijarEstadoDocumento(61, 45, QStringLiteral("RPR"), QStringLiteral("reparo"));
    Sim->FijarEstadoDocumento(52, 7, QStringLiteral("RCT"), QStringLiteral("rechazo"));
    ASSERT_TRUE(Modulo.consultarDTEsTrackIds(Lote));
    Lote.Recibir();
    EXPECT_EQ(Columna(QStringLiteral("GVA12DE"), factura.NComp(), QStringLiteral("ESTADO_DE")), QStringLiteral("A"));
    EXPECT_EQ(Columna(QStringLiteral("GVA12DE"), nota.NComp(), QStringLiteral("ESTADO_DE")), QStringLiteral("O"));
    EXPECT_EQ(Columna(QStringLiteral("STA14DE"), guia.NComp(), QStringLiteral("ESTADO_DE")), QStringLiteral("R"));
}

// A company whose tax table has two rows of one SII code (the soft drinks' 10 %, code 27, and a second 10 % row for
// mineral waters, code 27 too) invoices one article of each: the document as the send reads it holds code 27 once
// with the sum of both rows (what the sales adapter gives; the writer, fed the rows apart, declares them as one too:
// Adaptador.CadaCodigoDelSIISeDeclaraUnaVezConLaSumaDeSusEntradas), the DTE declares code 27 once, the authority
// accepts it, and the customer's copy passes our own reception.
TEST_F(EnvioDemoTest, DosFilasDeUnCodigoDelSIISeDeclaranUnaVezYLaCopiaDelClienteSeRecibe)
{
    Ejecutar(QStringLiteral("INSERT INTO GVA41 (ID_GVA41, COD_ALICUO, DESCRIP, PORCENTAJE, COD_SII) VALUES "
                            "(90, 23, 'Aguas minerales', 10, '27')"));
    Ejecutar(QStringLiteral(
        "INSERT INTO STA11 (ID_STA11, COD_ARTICU, DESCRIPCIO, DESC_ADIC, SINONIMO, COD_BARRA, COD_IVA, COD_II, "
        "LLEVA_DOBLE_UNIDAD_MEDIDA, ID_MEDIDA_STOCK, ID_MEDIDA_STOCK_2, ID_MEDIDA_VENTAS, CIGARRILLO) VALUES "
        "(90, 'AGU-001', 'Agua mineral con gas 1,5 l', '', '', '', 1, 23, 0, 1, NULL, 1, 'N')"));
    Ejecutar(QStringLiteral(
        "INSERT INTO GVA53 (ID_GVA53, T_COMP, N_COMP, N_RENGL_V, COD_ARTICU, CANTIDAD, CANTIDAD_2, "
        "UNIDAD_MEDIDA_SELECCIONADA, PRECIO_NET, CAN_EQUI_V, IMP_NETO_P, PRECSINDTO, PORC_DTO, PORC_IVA, "
        "ITEM_ESPECTACULO) VALUES (90, 'FAC', 'A0330100000082', 3, 'AGU-001', 10, 0, 'V', 450, 1, 4500, 450, 0, 19, "
        "'')"));
    Ejecutar(QStringLiteral("INSERT INTO GVA42 (ID_GVA42, T_COMP, N_COMP, COD_ALICUO, PORCENTAJE, IMPORTE, NETO_GRAV) "
                            "VALUES (90, 'FAC', 'A0330100000082', 23, 10, 450, 4500)"));

    // The document as the send module reads it, through its own queries and the sales adapter.
    {
        TdmDTEclConsultas q;
        q.SetConexion(&Conexion());
        QString error;
        ASSERT_TRUE(q.abrirTablasFiltradasVentas(QStringLiteral("FAC"), QStringLiteral("A0330100000082"), error))
            << error.toStdString();
        TDocumentos docs;
        docs.Sistema = &Modulo.Sistema();
        TDTEAdapterVentas a;
        a.SetAmbienteCertificacion(!Modulo.Sistema().ambienteProduccion);
        ASSERT_TRUE(a.Fill(docs, q.ADOQParametros, q.ADOQCabeceraFacturas, q.ADOQDetalle, q.ADOQArticuloCliente,
                           q.ADOQPagos, q.ADOQImpuestos, q.ADOQCompRelacionados));
        ASSERT_EQ(docs.Count(), 1);
        QStringList codigo27;
        for (const TImpuestoAdicionalyRetencion& i :
             docs.GetDocumento(0)->cabecera.totales.impuestosAdicionalesYRetenciones)
            if (i.tipoImp.trimmed() == u"27")
                codigo27 << QStringLiteral("%1 %2").arg(i.tasaImp).arg(std::round(i.montoImp));
        EXPECT_EQ(codigo27, QStringList{QStringLiteral("10 2826")});
    }

    Agregar(QStringLiteral("FAC"), QStringLiteral("A0330100000082"), 33);
    QString error;
    ASSERT_TRUE(Modulo.enviarDTEs(Lote, error, false)) << error.toStdString();
    ASSERT_EQ(Sim->TrackIds().size(), 1);
    const QString track = Sim->TrackIds().first();
    const auto veredicto = Sim->Envio(track);
    ASSERT_NE(veredicto, nullptr);
    ASSERT_EQ(veredicto->Documentos.size(), 1);
    EXPECT_TRUE(veredicto->Documentos.first().Aceptado) << veredicto->Documentos.first().Motivo.toStdString();
    Lote.Enviar();

    // The writer puts each element on a line of its own.
    const QString dte = Columna(QStringLiteral("GVA12DE"), QStringLiteral("A0330100000082"), QStringLiteral("XML_COMP"))
                            .remove(u'\r')
                            .remove(u'\n');
    EXPECT_EQ(dte.count(QStringLiteral("<ImptoReten>")), 1) << dte.toStdString();
    EXPECT_TRUE(dte.contains(
        QStringLiteral("<ImptoReten><TipoImp>27</TipoImp><TasaImp>10</TasaImp><MontoImp>2826</MontoImp></ImptoReten>")))
        << dte.toStdString();
    EXPECT_EQ(dte.count(QStringLiteral("<CodImpAdic>27</CodImpAdic>")), 2);
    EXPECT_EQ(FallasDeLasCopiasDelCliente(track, {{QStringLiteral("GVA12DE"), QStringLiteral("A0330100000082")}}),
              QStringList());
}

// Every document of the demo the send road writes (invoices, an exempt invoice, notes, a guide) reaches the
// authority accepted, and its customer copy passes our own reception.
TEST_F(EnvioDemoTest, CadaDocumentoQueElEnvioEscribeLoRecibeLaRecepcionDelCliente)
{
    const QList<std::tuple<QString, QString, int, QString>> documentos = {
        {QStringLiteral("FAC"), QStringLiteral("A0330100000081"), 33, QStringLiteral("GVA12DE")},
        {QStringLiteral("FAC"), QStringLiteral("A0330100000082"), 33, QStringLiteral("GVA12DE")},
        {QStringLiteral("FAC"), QStringLiteral("A0330100000083"), 33, QStringLiteral("GVA12DE")},
        {QStringLiteral("FAC"), QStringLiteral("A0340100000012"), 34, QStringLiteral("GVA12DE")},
        {QStringLiteral("N/C"), QStringLiteral("A0610100000045"), 61, QStringLiteral("GVA12DE")},
        {QStringLiteral("N/D"), QStringLiteral("A0560100000007"), 56, QStringLiteral("GVA12DE")},
        {QStringLiteral("REM"), QStringLiteral("R0520100000007"), 52, QStringLiteral("STA14DE")},
    };
    QList<QPair<QString, QString>> filas;
    for (const auto& [tcomp, ncomp, tipo, tabla] : documentos) {
        Agregar(tcomp, ncomp, tipo);
        filas.append({tabla, ncomp});
    }
    QString error;
    ASSERT_TRUE(Modulo.enviarDTEs(Lote, error, false)) << error.toStdString();
    Lote.Enviar();
    ASSERT_EQ(Sim->TrackIds().size(), 1);
    const auto veredicto = Sim->Envio(Sim->TrackIds().first());
    ASSERT_NE(veredicto, nullptr);
    ASSERT_EQ(veredicto->Documentos.size(), documentos.size()) << ListaResultados().join(u'\n').toStdString();
    for (const sim::DocumentoRecibido& d : veredicto->Documentos)
        EXPECT_TRUE(d.Aceptado) << d.Tipo << "-" << d.Folio << ": " << d.Motivo.toStdString();
    EXPECT_EQ(FallasDeLasCopiasDelCliente(Sim->TrackIds().first(), filas), QStringList());
}

// A large sale: invoice 83 with 3,000,006,980 pesos net (past a 32-bit integer) and receipt 501 of 3,000,004,980 go
// whole: read, written, accepted by the authority, written back, and the invoice's customer copy received by our own
// reception with its total. Invoice 82, with a line past the format's 18 digits, is refused by name before it is
// stamped, once, in Spanish, and stays pending.
TEST_F(EnvioDemoTest, UnaVentaGrandeSeEnviaEnteraYUnMontoFueraDelFormatoSeRechazaPorNombre)
{
    demo::VentaGrande(Conexion());
    // Invoice 82: 10^10 units at 10^9, a line of 10^19 pesos.
    Ejecutar(QStringLiteral("UPDATE GVA53 SET CANTIDAD = 10000000000, PRECIO_NET = 1000000000, PRECSINDTO = 1000000000 "
                            "WHERE ID_GVA53 = 5"));

    TCompSII& factura = Agregar(QStringLiteral("FAC"), QStringLiteral("A0330100000083"), 33);
    Agregar(QStringLiteral("FAC"), QStringLiteral("A0330100000082"), 33);
    ListaResultados().clear();
    QString error;
    ASSERT_TRUE(Modulo.enviarDTEs(Lote, error, false)) << error.toStdString();
    Lote.Enviar();
    // Receipts go in a lot of their own.
    TComprobantes boletas;
    auto item = std::make_unique<TCompSII>(&Consulta);
    item->SetTComp(QStringLiteral("BOL"));
    item->SetNComp(QStringLiteral("B0390100000501"));
    item->SetTDocDte(QStringLiteral("39"));
    item->SetEstadoDe(QStringLiteral("P"));
    item->DTEFolio().loadSIIXml(prueba::Caf(39).XML());
    TCompSII& boleta = *item;
    boletas.Add(std::move(item));
    ASSERT_TRUE(Modulo.enviarDTEs(boletas, error, false)) << error.toStdString();
    boletas.Enviar();

    QMap<int, qint64> totales;
    for (const QString& track : Sim->TrackIds())
        for (const sim::DocumentoRecibido& d : Sim->Envio(track)->Documentos) {
            EXPECT_TRUE(d.Aceptado) << d.Tipo << "-" << d.Folio << ": " << d.Motivo.toStdString();
            totales.insert(int(d.Folio), d.MntTotal);
        }
    EXPECT_EQ(totales, (QMap<int, qint64>{{83, 3570021206LL}, {501, 3000004980LL}}));

    // Written back with the amounts as the DTE says them.
    const auto dte = [&](const QString& ncomp) {
        return Columna(QStringLiteral("GVA12DE"), ncomp, QStringLiteral("XML_COMP")).remove(u'\r').remove(u'\n');
    };
    EXPECT_EQ(Columna(QStringLiteral("GVA12DE"), factura.NComp(), QStringLiteral("ESTADO_DE")), QStringLiteral("S"));
    EXPECT_TRUE(dte(factura.NComp())
                    .contains(QStringLiteral("<MntNeto>3000006980</MntNeto><MntExe>12900</MntExe><TasaIVA>19</TasaIVA>"
                                             "<IVA>570001326</IVA><MntTotal>3570021206</MntTotal>")))
        << dte(factura.NComp()).toStdString();
    EXPECT_TRUE(dte(factura.NComp()).contains(QStringLiteral("<MNT>3570021206</MNT>")));
    EXPECT_EQ(Columna(QStringLiteral("GVA12DE"), boleta.NComp(), QStringLiteral("ESTADO_DE")), QStringLiteral("S"));
    EXPECT_TRUE(dte(boleta.NComp())
                    .contains(QStringLiteral("<MntNeto>2521012588</MntNeto><IVA>478992392</IVA>"
                                             "<MntTotal>3000004980</MntTotal>")))
        << dte(boleta.NComp()).toStdString();
    const QString trackFactura = Columna(QStringLiteral("GVA12DE"), factura.NComp(), QStringLiteral("N_ENV_SII"));
    EXPECT_EQ(FallasDeLasCopiasDelCliente(trackFactura, {{QStringLiteral("GVA12DE"), factura.NComp()}}), QStringList());

    // The line past the format: one line naming the document, the element and the limit; no signature, no stamp.
    EXPECT_EQ(ListaResultados(),
              QStringList{QStringLiteral(
                  "FAC A0330100000082: No se incluyó en el envío (El monto MontoItem de la línea 2 "
                  "(10000000000000000000) supera el máximo que admite el formato del SII, 999.999.999.999.999.999 "
                  "(18 dígitos): corrija los importes del documento; no se timbra ni se envía.)")})
        << LineasLog().join(u'\n').toStdString();
    EXPECT_EQ(Columna(QStringLiteral("GVA12DE"), QStringLiteral("A0330100000082"), QStringLiteral("ESTADO_DE")),
              QStringLiteral("P"));
    EXPECT_TRUE(
        Columna(QStringLiteral("GVA12DE"), QStringLiteral("A0330100000082"), QStringLiteral("XML_TIMBRE")).isEmpty());
    for (const QString& l : LineasLog()) {
        EXPECT_FALSE(l.contains(QStringLiteral("Integer")) || l.contains(QStringLiteral("Desbordamiento")))
            << l.toStdString();
    }
}

// A document the adapter cannot read (invoice 81 with 61 lines) is one line naming it and why, and nothing is looked
// for afterwards as if it had been read.
TEST_F(EnvioDemoTest, UnDocumentoQueNoSePuedeLeerEsUnaLineaQueLoNombra)
{
    for (int n = 4; n <= 61; ++n)
        Ejecutar(
            QStringLiteral("INSERT INTO GVA53 (ID_GVA53, T_COMP, N_COMP, N_RENGL_V, COD_ARTICU, CANTIDAD, "
                           "CANTIDAD_2, UNIDAD_MEDIDA_SELECCIONADA, PRECIO_NET, CAN_EQUI_V, IMP_NETO_P, PRECSINDTO, "
                           "PORC_DTO, PORC_IVA, ITEM_ESPECTACULO) VALUES (%1, 'FAC', 'A0330100000081', %2, "
                           "'FER-003', 1, 0, 'V', 1, 1, 1, 1, 0, 19, '')")
                .arg(900 + n)
                .arg(n));
    Agregar(QStringLiteral("FAC"), QStringLiteral("A0330100000081"), 33);
    ListaResultados().clear();
    QString error;
    Modulo.enviarDTEs(Lote, error, false);
    EXPECT_EQ(ListaResultados(),
              QStringList{QStringLiteral("FAC A0330100000081: No se pudo leer el documento (El comprobante tiene más "
                                         "de 60 líneas de detalle. No es posible enviar este documento al SII.)")})
        << LineasLog().join(u'\n').toStdString();
    EXPECT_EQ(LineasLog().filter(QStringLiteral("asignarFolio")), QStringList());
    // One failure line in the log too, naming it and why.
    const QStringList fallas = LineasLog().filter(QStringLiteral("#EXCEP"));
    ASSERT_EQ(fallas.size(), 1) << fallas.join(u'\n').toStdString();
    EXPECT_TRUE(fallas.first().endsWith(QStringLiteral("FAC A0330100000081: El comprobante tiene más de 60 líneas de "
                                                       "detalle. No es posible enviar este documento al SII.")))
        << fallas.first().toStdString();
    EXPECT_EQ(Columna(QStringLiteral("GVA12DE"), QStringLiteral("A0330100000081"), QStringLiteral("ESTADO_DE")),
              QStringLiteral("P"));
}

// A customer without RUT (C00002: invoice 83 and exempt invoice 12) and an occasional customer without a name
// (invoice 82): the book refuses them, so the send road does not sign them either. No envelope carries them, each has
// one line that names it once with the book's reason, and they stay pending; once the data is mended the next send
// takes each of them, once.
TEST_F(EnvioDemoTest, UnDocumentoQueElLibroRechazariaNoSeEnviaHastaQueSeCorrigenSusDatos)
{
    const QString rut =
        Scalar(Conexion(), QStringLiteral("SELECT CUIT FROM GVA14 WHERE COD_CLIENT = 'C00002'")).ToString();
    ASSERT_FALSE(rut.trimmed().isEmpty());
    Ejecutar(QStringLiteral("UPDATE GVA14 SET CUIT = '' WHERE COD_CLIENT = 'C00002'"));
    Ejecutar(QStringLiteral("UPDATE GVA38 SET RAZON_SOCI = '' WHERE N_COMP = 'A0330100000082'"));
    struct Rechazo {
        QString NComp;
        int Tipo;
        QString Motivo;
    };
    const QList<Rechazo> rechazos = {
        {QStringLiteral("A0330100000082"), 33, QStringLiteral("Debe asignarle una razón social al cliente")},
        {QStringLiteral("A0330100000083"), 33, QStringLiteral("Debe asignarle un R.U.T. al cliente")},
        {QStringLiteral("A0340100000012"), 34, QStringLiteral("Debe asignarle un R.U.T. al cliente")},
    };
    const auto enviar = [&](TComprobantes& lote, const QList<Rechazo>& docs, bool conLaBuena) {
        const auto agregar = [&](const QString& ncomp, int tipo) {
            auto item = std::make_unique<TCompSII>(&Consulta);
            item->SetTComp(QStringLiteral("FAC"));
            item->SetNComp(ncomp);
            item->SetTDocDte(QString::number(tipo));
            item->SetEstadoDe(QStringLiteral("P"));
            item->DTEFolio().loadSIIXml(prueba::Caf(tipo).XML());
            lote.Add(std::move(item));
        };
        if (conLaBuena)
            agregar(QStringLiteral("A0330100000081"), 33);
        for (const Rechazo& r : docs)
            agregar(r.NComp, r.Tipo);
        ListaResultados().clear();
        QString error;
        EXPECT_TRUE(Modulo.enviarDTEs(lote, error, false)) << error.toStdString();
        lote.Enviar();
    };
    // What the authority received, every envelope: type and folio of each document.
    const auto recibidos = [&] {
        QStringList r;
        for (const QString& track : Sim->TrackIds())
            for (const sim::DocumentoRecibido& d : Sim->Envio(track)->Documentos) {
                r << QStringLiteral("%1-%2").arg(d.Tipo).arg(d.Folio);
                EXPECT_TRUE(d.Aceptado) << d.Folio << ": " << d.Motivo.toStdString();
                EXPECT_NE(d.RutRecep, QStringLiteral("00000000-0")) << d.Folio;
            }
        r.sort();
        return r;
    };

    TComprobantes primero;
    enviar(primero, rechazos, true);
    EXPECT_EQ(recibidos(), QStringList{QStringLiteral("33-81")});
    const QStringList archivos =
        QDir(Modulo.Sistema().workingDirDTE()).entryList({QStringLiteral("*.Xml")}, QDir::Files);
    ASSERT_EQ(archivos.size(), 1) << archivos.join(u' ').toStdString();
    EXPECT_EQ(ListaResultados().size(), rechazos.size()) << ListaResultados().join(u'\n').toStdString();
    for (const Rechazo& r : rechazos) {
        SCOPED_TRACE(r.NComp.toStdString());
        EXPECT_EQ(ListaResultados().filter(r.NComp),
                  QStringList{QStringLiteral("FAC %1: No se incluyó en el envío (%2)").arg(r.NComp, r.Motivo)});
        EXPECT_EQ(Columna(QStringLiteral("GVA12DE"), r.NComp, QStringLiteral("ESTADO_DE")), QStringLiteral("P"));
        EXPECT_TRUE(Columna(QStringLiteral("GVA12DE"), r.NComp, QStringLiteral("N_ENV_SII")).isEmpty());
    }
    EXPECT_EQ(Columna(QStringLiteral("GVA12DE"), QStringLiteral("A0330100000081"), QStringLiteral("ESTADO_DE")),
              QStringLiteral("S"));

    // Mended: the next send takes the three, and the authority has each document once.
    Ejecutar(QStringLiteral("UPDATE GVA14 SET CUIT = '%1' WHERE COD_CLIENT = 'C00002'").arg(rut));
    Ejecutar(QStringLiteral("UPDATE GVA38 SET RAZON_SOCI = 'Comercial Ñandú Ltda.' WHERE N_COMP = 'A0330100000082'"));
    TComprobantes segundo;
    enviar(segundo, rechazos, false);
    EXPECT_TRUE(ListaResultados().isEmpty()) << ListaResultados().join(u'\n').toStdString();
    EXPECT_EQ(Sim->TrackIds().size(), 2);
    EXPECT_EQ(recibidos(), (QStringList{QStringLiteral("33-81"), QStringLiteral("33-82"), QStringLiteral("33-83"),
                                        QStringLiteral("34-12")}));
    for (const Rechazo& r : rechazos)
        EXPECT_EQ(Columna(QStringLiteral("GVA12DE"), r.NComp, QStringLiteral("ESTADO_DE")), QStringLiteral("S"))
            << r.NComp.toStdString();
}

// Reads each document on the test's connection with the module's queries, one after the other: the reading of a
// small batch.
class CargaUnoPorUno : public ICargaDocumentos {
public:
    explicit CargaUnoPorUno(db::Connection& c) { FConsultas.SetConexion(&c); }
    QMap<QString, int> Lecturas;  // readings per N_COMP

    bool CargarDocumento(TComprobante& Item, TDTECoordinadora& Coordinadora, bool AmbienteCertificacion,
                         QString& Error) override
    {
        ++Lecturas[Item.NComp()];
        try {
            return FConsultas.abrirTablasFiltradasVentas(Item.TComp(), Item.NComp(), Error) &&
                   Coordinadora.cargarDocumentoVentas(FConsultas.ADOQParametros, FConsultas.ADOQCabeceraFacturas,
                                                      FConsultas.ADOQDetalle, FConsultas.ADOQArticuloCliente,
                                                      FConsultas.ADOQPagos, FConsultas.ADOQImpuestos,
                                                      FConsultas.ADOQCompRelacionados, AmbienteCertificacion);
        } catch (const Exception& e) {
            Error = e.Message();
            return false;
        }
    }

private:
    TdmDTEclConsultas FConsultas;
};

TEST_F(EnvioDemoTest, ABatchReadAheadWritesTheRowsOfOneReadDocumentByDocument)
{
    // Twenty copies of the demo invoice (every row of it, folios 1 to 20), sent in envelopes too small for all of
    // them, so that documents that did not fit go in the next one (each read once: the next envelope takes it as
    // the writer handed it back): read ahead by the module, and read one by one on the test's connection, the
    // written-back rows are the same, and the same as all of them sent in one envelope.
    const int copias = 20;
    ASSERT_GE(size_t(copias), TdmDTEcl::MinDocumentosLecturaAnticipada);
    const char* tablas[] = {"GVA12",
                            "GVA12DE",
                            "GVA38",
                            "GVA53",
                            "GVA45",
                            "GVA46",
                            "GVA42",
                            "GVA07",
                            "GVA12DE_INFORMACION_ADICIONAL",
                            "GVA12DE_REFERENCIA_ADICIONAL"};
    for (const char* tabla : tablas) {
        QStringList columnas, valores;
        const auto rs = Conexion().OpenRecordset(QStringLiteral("SELECT column_name FROM information_schema.columns "
                                                                "WHERE table_name = '%1' ORDER BY ordinal_position")
                                                     .arg(QString::fromLatin1(tabla).toLower()));
        for (; !rs->Eof(); rs->MoveNext()) {
            const QString col = rs->Fields(0).Value().ToString().trimmed();
            columnas << u'[' + col + u']';
            if (col.compare(QStringLiteral("ID_") + QString::fromLatin1(tabla), Qt::CaseInsensitive) == 0)
                valores << QStringLiteral("100000 + f * 100 + %1").arg(col);
            else if (col.compare(QLatin1String("N_COMP"), Qt::CaseInsensitive) == 0)
                valores << QStringLiteral("CONCAT('A03309', LPAD(CAST(f AS VARCHAR(8)), 8, '0'))");
            else
                valores << u'[' + col + u']';
        }
        Ejecutar(QStringLiteral("INSERT INTO %1 (%2) SELECT %3 FROM %1 CROSS JOIN generate_series(1, %4) AS f "
                                "WHERE T_COMP = 'FAC' AND N_COMP = 'A0330100000081'")
                     .arg(QString::fromLatin1(tabla), columnas.join(QStringLiteral(", ")),
                          valores.join(QStringLiteral(", ")))
                     .arg(copias));
    }
    // PorEnvio: as the batch manager sends, in one transaction with each envelope written back as soon as its answer
    // is in (on a thread of its own, while the next envelopes are read on the same connection).
    const auto enviar = [&](ICargaDocumentos* carga, qsizetype tamanoMaximo, int envelopesAtLeast,
                            bool porEnvio = false) {
        Ejecutar(QStringLiteral("UPDATE GVA12DE SET ESTADO_DE = 'P', N_ENV_SII = '', XML_COMP = '', XML_TIMBRE = '' "
                                "WHERE N_COMP LIKE 'A03309%'"));
        TComprobantes lote;
        for (int f = 1; f <= copias; ++f) {
            auto item = std::make_unique<TCompSII>(&Consulta);
            item->SetTComp(QStringLiteral("FAC"));
            item->SetNComp(QStringLiteral("A03309%1").arg(f, 8, 10, QLatin1Char('0')));
            item->SetTDocDte(QStringLiteral("33"));
            item->SetEstadoDe(QStringLiteral("P"));
            item->DTEFolio().loadSIIXml(prueba::Caf(33).XML());
            lote.Add(std::move(item));
        }
        Modulo.SetCargaDocumentos(carga);
        Modulo.SetTamanoMaximoEnvio(tamanoMaximo);
        const qsizetype envios = Sim->TrackIds().size();
        QString error;
        {
            std::optional<TTransaccion> transaccion;
            if (porEnvio)
                transaccion.emplace(Conexion(), QStringLiteral("prueba"));
            lote.SetEscrituraPorEnvio(porEnvio);
            EXPECT_TRUE(Modulo.enviarDTEs(lote, error, false)) << error.toStdString();
            EXPECT_GE(Sim->TrackIds().size() - envios, envelopesAtLeast);
            for (TComprobante* item : lote.Comprobantes())
                EXPECT_FALSE(item->NroEnvSII().isEmpty()) << item->NComp().toStdString();
            lote.Enviar();
            if (transaccion)
                transaccion->Confirmar();
        }
        QStringList filas;
        for (const char* sql : {"SELECT N_COMP, ESTADO_DE, XML_TIMBRE, XML_COMP FROM GVA12DE WHERE N_COMP LIKE "
                                "'A03309%' ORDER BY N_COMP",
                                "SELECT N_COMP, IMPORTE_EX, IMPORTE_GR, IMPORTE_IV, IMPORTE FROM GVA12 WHERE N_COMP "
                                "LIKE 'A03309%' ORDER BY N_COMP",
                                "SELECT N_COMP, IMPORTE, NETO_GRAV FROM GVA42 WHERE N_COMP LIKE 'A03309%' ORDER BY "
                                "ID_GVA42",
                                "SELECT N_COMP, IMPORTE_VT FROM GVA46 WHERE N_COMP LIKE 'A03309%' ORDER BY "
                                "ID_GVA46"}) {
            const auto rs = Conexion().OpenRecordset(QString::fromLatin1(sql));
            for (; !rs->Eof(); rs->MoveNext()) {
                QStringList f;
                for (int i = 0; i < rs->FieldCount(); ++i)
                    f << rs->Fields(i).Value().ToString();
                filas << f.join(u'|');
            }
        }
        return filas;
    };
    const QStringList adelantadas = enviar(nullptr, 60000, 3);
    CargaUnoPorUno unoPorUno(Conexion());
    const QStringList unaPorUna = enviar(&unoPorUno, 60000, 3);
    EXPECT_EQ(unoPorUno.Lecturas.size(), copias);
    for (auto it = unoPorUno.Lecturas.cbegin(); it != unoPorUno.Lecturas.cend(); ++it)
        EXPECT_EQ(it.value(), 1) << it.key().toStdString();
    CargaUnoPorUno enUnSobre(Conexion());
    const QStringList unSobre = enviar(&enUnSobre, 8 * 1000 * 1000, 1);
    EXPECT_EQ(adelantadas.filter(QStringLiteral("|S|<TED")).size(), copias);
    EXPECT_EQ(adelantadas, unaPorUna);
    EXPECT_EQ(adelantadas, unSobre);
    // Written back envelope by envelope: the same rows, read ahead or one by one on the batch's own connection.
    EXPECT_EQ(enviar(nullptr, 60000, 3, true), adelantadas);
    CargaUnoPorUno porEnvio(Conexion());
    EXPECT_EQ(enviar(&porEnvio, 60000, 3, true), adelantadas);
}

TEST_F(EnvioDemoTest, ADocumentTheReaderCannotFillFailsAloneWithTheMessageOfOneByOne)
{
    // A batch read ahead (and filled by the readers): the demo invoice with 31 instalments, two demo documents that
    // fill, and documents that do not exist. The result lines are those of the same batch read one by one, and the
    // documents that filled are sent.
    Ejecutar(QStringLiteral("INSERT INTO GVA46 (ID_GVA46, T_COMP, N_COMP, FECHA_VTO, IMPORTE_VT) SELECT 900 + n, "
                            "'FAC', 'A0330100000081', '20240101', n FROM generate_series(1, 31) AS n"));
    const auto enviar = [&](ICargaDocumentos* carga) {
        Ejecutar(QStringLiteral("UPDATE GVA12DE SET ESTADO_DE = 'P', N_ENV_SII = '', XML_COMP = '', XML_TIMBRE = ''"));
        TComprobantes lote;
        const auto agregar = [&](const char* tcomp, const QString& ncomp, int tipo) {
            auto item = std::make_unique<TCompSII>(&Consulta);
            item->SetTComp(QString::fromLatin1(tcomp));
            item->SetNComp(ncomp);
            item->SetTDocDte(QString::number(tipo));
            item->SetEstadoDe(QStringLiteral("P"));
            item->DTEFolio().loadSIIXml(prueba::Caf(tipo).XML());
            lote.Add(std::move(item));
        };
        agregar("FAC", QStringLiteral("A0330100000082"), 33);
        agregar("FAC", QStringLiteral("A0330100000081"), 33);
        agregar("N/C", QStringLiteral("A0610100000045"), 61);
        for (int k = 0; k < 14; ++k)
            agregar("FAC", QStringLiteral("A03398%1").arg(k, 8, 10, QLatin1Char('0')), 33);
        EXPECT_GE(lote.Comprobantes().size(), TdmDTEcl::MinDocumentosLecturaAnticipada);
        Modulo.SetCargaDocumentos(carga);
        ListaResultados().clear();
        QString error;
        EXPECT_TRUE(Modulo.enviarDTEs(lote, error, false)) << error.toStdString();
        QStringList r = ListaResultados().filter(QStringLiteral("No se pudo leer"));
        for (TComprobante* item : lote.Comprobantes())
            r << item->NComp() +
                     (item->NroEnvSII().isEmpty() ? QStringLiteral(": sin envío") : QStringLiteral(": enviado"));
        return r;
    };
    const QStringList adelantada = enviar(nullptr);
    CargaUnoPorUno unoPorUno(Conexion());
    EXPECT_EQ(adelantada, enviar(&unoPorUno));
    ASSERT_EQ(adelantada.filter(QStringLiteral("30 cuotas")).size(), 1) << adelantada.join(u'\n').toStdString();
    // The adapter's reason names the invoice; its line names it once, at its head.
    EXPECT_EQ(adelantada.filter(QStringLiteral("30 cuotas")).first().count(QStringLiteral("A0330100000081")), 1)
        << adelantada.filter(QStringLiteral("30 cuotas")).first().toStdString();
    EXPECT_TRUE(adelantada.contains(QStringLiteral("A0330100000082: enviado")));
    EXPECT_TRUE(adelantada.contains(QStringLiteral("A0610100000045: enviado")));
    EXPECT_TRUE(adelantada.contains(QStringLiteral("A0330100000081: sin envío")));
}

}  // namespace

// The simulated authority knows the demo company by the file the local demo hands it (scripts/demo-empresa-sii.txt):
// the same RUT and resolutions as the company's sales parameters in scripts/demo-data.sql.
class EmpresaDemoTest : public demo::BaseDemo {};

TEST_F(EmpresaDemoTest, TheSimulatorKnowsTheDemoCompanysResolutions)
{
    sim::EmpresasAutorizadas empresas;
    QString error;
    ASSERT_TRUE(empresas.Cargar(QStringLiteral(OVLN_DEMO_EMPRESA_SII), error)) << error.toStdString();
    const auto rs = Conexion().OpenRecordset(
        QStringLiteral("SELECT CUIT, FEC_INS_DE, RES_SII, FECHA_INC_BOLETA, RESOLUCION_SII_BOLETA FROM GVA16"));
    ASSERT_FALSE(rs->Eof());
    const sim::EmpresaAutorizada* demo = empresas.Buscar(rs->Fields(0).Value().ToString());
    ASSERT_NE(demo, nullptr) << rs->Fields(0).Value().ToString().toStdString();
    EXPECT_EQ(demo->Dte, (sim::Resolucion{TDTEXMLUtil::DateTimeToStr(rs->Fields(1).Value().ToDateTime()),
                                          rs->Fields(2).Value().ToInt()}));
    EXPECT_EQ(demo->Boleta, (sim::Resolucion{TDTEXMLUtil::DateTimeToStr(rs->Fields(3).Value().ToDateTime()),
                                             rs->Fields(4).Value().ToInt()}));
}
