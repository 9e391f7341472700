// Every demo document read from the test database by the queries and filled by its adapter: the model equals its
// golden dump (tests/fixtures/adaptadores), and the DTEs the writer makes of them validate against the
// authority's schemas. Set OVLN_ACTUALIZAR_GOLDEN=1 to write the dumps again after a deliberate change.

#include "DocumentosDemo.h"
#include "DocumentosPrueba.h"
#include "FilasAdaptador.h"
#include "dte/adapters/UDTEAdapterDespachos.h"
#include "dte/adapters/UDTEAdapterVentas.h"
#include "dte/reception/uDTEVerificacionRecepcion.h"
#include "dte/xml/UDTEXMLAdapter.h"
#include "dte/adapters/udmDTEclConsultas.h"
#include "dte/sending/uDTEComprobantesSII.h"
#include "dte/sending/uLecturaAnticipada.h"
#include "dte/model/uSistema.h"
#include "platform/crypto/VerificacionExterna.h"
#include "platform/rtl/Codecs.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace {

struct DocumentoDemo {
    const char* tComp;
    const char* nComp;
    bool guia;
    bool restaurante;  // read by the restaurant edition's queries
};

const DocumentoDemo Demo[] = {
    {"FAC", "A0330100000081", false, false}, {"FAC", "A0330100000082", false, false},
    {"FAC", "A0330100000083", false, false}, {"FAC", "A0340100000012", false, false},
    {"N/C", "A0610100000045", false, false}, {"N/D", "A0560100000007", false, false},
    {"BOL", "B0390100000501", false, false}, {"BOL", "B0390100000502", false, false},
    {"BOL", "B0390200000503", false, true},  {"BOL", "B0410100000031", false, false},
    {"REM", "R0520100000007", true, false},  {"DEV", "R0520100000008", true, false},
    {"REM", "R0520200000009", true, true},
};

QString ArchivoGolden(const DocumentoDemo& d)
{
    return QStringLiteral(OVLN_FIXTURES_DIR "/adaptadores/%1-%2.txt")
        .arg(QString::fromLatin1(d.tComp).remove(u'/'), QString::fromLatin1(d.nComp));
}

class DocumentosDemo : public demo::BaseDemo {
protected:
    void SetUp() override
    {
        BaseDemo::SetUp();
        ASSERT_TRUE(FTrabajo.isValid());
        // The demo company works against the authority's certification environment.
        prueba::LlenarSistema(FSistema, FTrabajo.path() + u'/');
        FSistema.ambienteProduccion = false;
    }

    // Reads one demo document into Docs the way the send data module does.
    void Cargar(const DocumentoDemo& d, TDocumentos& Docs)
    {
        TdmDTEclConsultas q;
        q.SetConexion(&Conexion());
        q.SetEsDulan(d.restaurante);
        Docs.Sistema = &FSistema;
        QString error;
        const QString t = QString::fromLatin1(d.tComp);
        const QString n = QString::fromLatin1(d.nComp);
        if (d.guia) {
            ASSERT_TRUE(q.abrirTablasFiltradasDespachos(t, n, error)) << error.toStdString();
            TDTEAdapterDespachos a;
            a.SetAmbienteCertificacion(!FSistema.ambienteProduccion);
            ASSERT_TRUE(
                a.Fill(Docs, q.ADOQParametros, q.ADOQCabeceraRemito, q.ADOQDetalleRemitos, q.ADOQCompRelacDespacho));
        } else {
            ASSERT_TRUE(q.abrirTablasFiltradasVentas(t, n, error)) << error.toStdString();
            const QString tipo = q.ADOQCabeceraFacturas.FieldByName(QStringLiteral("t_doc_dte"))->AsString().trimmed();
            TDataSet& referencias = (tipo == u"39" || tipo == u"41") ? static_cast<TDataSet&>(q.ADOQReferenciasBoleta)
                                                                     : q.ADOQCompRelacionados;
            TDTEAdapterVentas a;
            a.SetAmbienteCertificacion(!FSistema.ambienteProduccion);
            ASSERT_TRUE(a.Fill(Docs, q.ADOQParametros, q.ADOQCabeceraFacturas, q.ADOQDetalle, q.ADOQArticuloCliente,
                               q.ADOQPagos, q.ADOQImpuestos, referencias));
        }
    }

    // Fills one demo document into Docs from a reading made ahead, with the issuer's parameters and the customers'
    // article codes of Q (the send module's own).
    void Llenar(const DocumentoDemo& d, TLecturaAnticipada::TLeido& l, TdmDTEclConsultas& Q, TDocumentos& Docs)
    {
        ASSERT_TRUE(l.Ok) << l.Error.toStdString();
        Docs.Sistema = &FSistema;
        TdmDTEclConsultas& r = *l.Consultas;
        if (d.guia) {
            TDTEAdapterDespachos a;
            a.SetAmbienteCertificacion(!FSistema.ambienteProduccion);
            ASSERT_TRUE(
                a.Fill(Docs, Q.ADOQParametros, r.ADOQCabeceraRemito, r.ADOQDetalleRemitos, r.ADOQCompRelacDespacho));
            return;
        }
        if (!Q.ADOQArticuloCliente.Active())
            Q.ADOQArticuloCliente.Open();
        const QString tipo = r.ADOQCabeceraFacturas.FieldByName(QStringLiteral("t_doc_dte"))->AsString().trimmed();
        TDataSet& referencias =
            (tipo == u"39" || tipo == u"41") ? static_cast<TDataSet&>(r.ADOQReferenciasBoleta) : r.ADOQCompRelacionados;
        TDTEAdapterVentas a;
        a.SetAmbienteCertificacion(!FSistema.ambienteProduccion);
        ASSERT_TRUE(a.Fill(Docs, Q.ADOQParametros, r.ADOQCabeceraFacturas, r.ADOQDetalle, Q.ADOQArticuloCliente,
                           r.ADOQPagos, r.ADOQImpuestos, referencias));
    }

    QTemporaryDir FTrabajo;
    TSistema FSistema;
};

}  // namespace

TEST_F(DocumentosDemo, ModeloIgualAlVolcadoGuardado)
{
    const bool actualizar = qEnvironmentVariableIsSet("OVLN_ACTUALIZAR_GOLDEN");
    for (const DocumentoDemo& d : Demo) {
        SCOPED_TRACE(std::string(d.tComp) + " " + d.nComp);
        TDocumentos docs;
        Cargar(d, docs);
        ASSERT_EQ(docs.Count(), 1);
        const QString volcado = filas::VolcarDocumento(*docs.GetDocumento(0));
        QFile f(ArchivoGolden(d));
        if (actualizar) {
            ASSERT_TRUE(QDir().mkpath(QFileInfo(f).absolutePath()));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write(volcado.toUtf8());
            continue;
        }
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << ArchivoGolden(d).toStdString();
        EXPECT_EQ(volcado, QString::fromUtf8(f.readAll()));
    }
}

TEST_F(DocumentosDemo, DTEsDeLosDocumentosValidanContraElEsquema)
{
    // Receipts travel in their own envelope.
    TDocumentos dtes;
    TDocumentos boletas;
    for (const DocumentoDemo& d : Demo) {
        SCOPED_TRACE(std::string(d.tComp) + " " + d.nComp);
        const bool boleta = QString::fromLatin1(d.nComp).startsWith(u'B');
        Cargar(d, boleta ? boletas : dtes);
    }
    for (TDocumentos* docs : {&dtes, &boletas}) {
        for (int i = 0; i < docs->Count(); ++i) {
            TDocumento* d = docs->GetDocumento(i);
            d->folio = &prueba::CafQueCubre(d->cabecera.idDoc.tipoDTE, d->cabecera.idDoc.folio);
            // The fixture CAFs are of the test issuer: the documents take its RUT (a CAF of another issuer is
            // refused before stamping).
            d->cabecera.emisor.rutEmisor = d->folio->dato_RUT;
        }
        TDTEXMLAdapter escritor{QString(), QString()};
        QString xml;
        QString error;
        ASSERT_TRUE(escritor.Fill(*docs, xml, error)) << error.toStdString();
        for (const auto& r : escritor.DocumentosRechazados())
            ADD_FAILURE() << r.Documento->obtenerIdentificacion().toStdString() << ": " << r.Error.toStdString();
        const QByteArray envio = EncodeCp1252(xml);
        const QString esquema =
            envio.contains("<EnvioBOLETA") ? QStringLiteral("EnvioBOLETA_v11.xsd") : QStringLiteral("EnvioDTE_v10.xsd");
        const auto resultado = prueba::ValidarContraEsquema(envio, QStringLiteral(OVLN_SCHEMAS_DIR "/") + esquema);
        EXPECT_TRUE(resultado.Ok) << resultado.Errores.toStdString();
        // Its amounts are what our own reception, and the authority, take: each DTE as written passes the check.
        for (int i = 0; i < docs->Count(); ++i) {
            const TDocumento& d = *docs->GetDocumento(i);
            EXPECT_FALSE(d.xmlDTE.isEmpty());
            xml::ParseOptions o;
            o.Encoding = QByteArrayLiteral("windows-1252");
            const xml::Document dte = xml::Document::Parse(d.xmlDTECp1252, o);
            const xml::Element documento = dte.Root().FirstChild(QStringLiteral("Documento"));
            ASSERT_TRUE(documento.FirstChild(QStringLiteral("Encabezado")).FirstChild(QStringLiteral("Totales")))
                << d.obtenerIdentificacion().toStdString();
            EXPECT_EQ(ContradiccionMontos(documento), QString()) << d.obtenerIdentificacion().toStdString();
        }
    }
}

TEST_F(DocumentosDemo, DocumentoQueNoSePuedeLeerEnteroQuedaFueraDelLote)
{
    // Invoice 81 with 31 instalments and guide 7 with 61 lines, read after a document that loads well.
    for (int i = 4; i <= 31; ++i)
        Ejecutar(QStringLiteral("INSERT INTO GVA46 (ID_GVA46, T_COMP, N_COMP, FECHA_VTO, IMPORTE_VT) VALUES "
                                "(%1, 'FAC', 'A0330100000081', '20240710', 1)")
                     .arg(100 + i));
    for (int i = 5; i <= 61; ++i)
        Ejecutar(QStringLiteral("INSERT INTO STA20 (ID_STA20, TCOMP_IN_S, NCOMP_IN_S, N_RENGL_S, COD_ARTICU, CANTIDAD) "
                                "VALUES (%1, 'RE', '00000310', %2, 'FER-004', 1)")
                     .arg(100 + i)
                     .arg(i));
    TDocumentos docs;
    Cargar(Demo[1], docs);
    QString mensaje;
    try {
        Cargar(Demo[0], docs);
    } catch (const Exception& e) {
        mensaje = e.Message();
    }
    EXPECT_EQ(mensaje, "La factura A0330100000081 tiene más de 30 cuotas. No es posible enviar este documento al SII.");
    try {
        Cargar(Demo[10], docs);
    } catch (const Exception& e) {
        mensaje = e.Message();
    }
    EXPECT_EQ(mensaje, "El comprobante tiene más de 60 líneas de detalle. No es posible enviar "
                       "este documento al SII.");
    ASSERT_EQ(docs.Count(), 1);
    EXPECT_EQ(docs.GetDocumento(0)->obtenerIdentificacion(), "F82T33");
}

TEST_F(DocumentosDemo, ModeloLeidoPorAdelantadoIgualAlVolcadoGuardado)
{
    // The demo documents read ahead on the readers' own connections (two readers, at most two documents past
    // the furthest asked for, one document taken twice, one let go) give the models of the
    // golden dumps, as the module's own queries do.
    for (const bool restaurante : {false, true}) {
        SCOPED_TRACE(restaurante);
        std::vector<const DocumentoDemo*> demo;
        std::vector<std::unique_ptr<TCompSII>> items;
        std::vector<TComprobante*> lote;
        for (const DocumentoDemo& d : Demo) {
            if (d.restaurante != restaurante)
                continue;
            auto item = std::make_unique<TCompSII>(nullptr);
            item->SetTComp(QString::fromLatin1(d.tComp));
            item->SetNComp(QString::fromLatin1(d.nComp));
            item->SetTDocDte(d.guia ? QStringLiteral("52") : QStringLiteral("33"));
            demo.push_back(&d);
            lote.push_back(item.get());
            items.push_back(std::move(item));
        }
        TdmDTEclConsultas propias;
        propias.SetConexion(&Conexion());
        TLecturaAnticipada lectura(Conexion().ConnectionString(), restaurante, lote, 2, 2);
        for (size_t k = 0; k < demo.size(); ++k) {
            SCOPED_TRACE(std::string(demo[k]->tComp) + " " + demo[k]->nComp);
            for (int vez = 0; vez < (k == 1 ? 2 : 1); ++vez) {
                TDocumentos docs;
                TLecturaAnticipada::TLeido* l = lectura.Tomar(k);
                ASSERT_NE(l, nullptr);
                Llenar(*demo[k], *l, propias, docs);
                ASSERT_EQ(docs.Count(), 1);
                QFile f(ArchivoGolden(*demo[k]));
                ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << ArchivoGolden(*demo[k]).toStdString();
                EXPECT_EQ(filas::VolcarDocumento(*docs.GetDocumento(0)), QString::fromUtf8(f.readAll()));
            }
            // A reading let go is not handed again.
            if (k == 2) {
                lectura.Soltar(k);
                EXPECT_EQ(lectura.Tomar(k), nullptr);
            }
            // The restaurant's documents are released as they go; the others all stay until the end, taken
            // further than two past the last released.
            if (restaurante)
                lectura.LiberarHasta(k + 1);
        }
    }
}

TEST_F(DocumentosDemo, LecturaPorAdelantadoSinConexionEsLaFallaDelDocumento)
{
    // Readers that cannot connect leave each document unread with the reason; nothing is raised or lost.
    auto item = std::make_unique<TCompSII>(nullptr);
    item->SetTComp(QStringLiteral("FAC"));
    item->SetNComp(QStringLiteral("A0330100000081"));
    item->SetTDocDte(QStringLiteral("33"));
    TLecturaAnticipada lectura(QStringLiteral("Driver={No existe};Server=127.0.0.1"), false, {item.get()}, 1, 4);
    const TLecturaAnticipada::TLeido* l = lectura.Tomar(0);
    ASSERT_NE(l, nullptr);
    EXPECT_FALSE(l->Ok);
    EXPECT_FALSE(l->Error.isEmpty());
    EXPECT_FALSE(l->Falla);
}
