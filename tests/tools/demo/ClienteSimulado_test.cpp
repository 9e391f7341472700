// The simulated customer's answers to a copy as the company's answer analysis reads them: the acknowledgement and
// the acceptance give "A" with the read receipt kept, the goods receipt is written for the documents asked for, and
// the answers to two documents never overwrite one another.
#include "EnvioPrueba_support.h"

#include "admin/uAnalizadorXMLRtaCli.h"
#include "tools/cliente-simulado/ClienteSimulado.h"

#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

TEST(ClienteSimulado, AnswersAreReadAsAcceptedWithTheReadReceiptAndTheGoodsReceipt)
{
    QTemporaryDir dir;
    clientesimulado::Ajustes a;
    a.Certificado = pruebas::CertificadoPrueba();
    a.ClaveCertificado = pruebas::ClaveCertificadoPrueba();
    a.RutFirma = QString::fromLatin1(pruebas::RutEnviaPrueba);
    a.ReciboMercaderias = {QStringLiteral("33-7")};
    pruebas::OpcionesEnvio o;
    o.RutReceptor = QStringLiteral("22222222-2");

    const struct {
        qint64 Folio;
        bool Recibo;
    } casos[] = {{7, true}, {8, false}};
    const QString carpeta = dir.filePath(QStringLiteral("respuestas"));
    for (const auto& c : casos) {
        const QString copia = QStringLiteral("CLI_FACA00010000000%1.xml").arg(c.Folio);
        QList<clientesimulado::Respuesta> docs;
        const QStringList archivos = clientesimulado::ResponderCopia(
            pruebas::ArmarEnvio({pruebas::Factura(c.Folio)}, o), copia, static_cast<qint32>(c.Folio), a, carpeta, docs);
        ASSERT_EQ(docs.size(), 1);
        EXPECT_EQ(docs[0].Folio, c.Folio);
        EXPECT_EQ(docs[0].ReciboMercaderias, c.Recibo);
        ASSERT_EQ(archivos.size(), c.Recibo ? 3 : 2);
        EXPECT_EQ(QFileInfo(archivos[0]).fileName(), clientesimulado::NombreAcuse(33, c.Folio));
    }

    // Both documents' answers lie in one sender folder, as the company saves them.
    for (const auto& c : casos) {
        SCOPED_TRACE(c.Folio);
        TInfoXMLRtaCli info;
        info.TipoComp = QStringLiteral("33");
        info.Folio = static_cast<int>(c.Folio);
        info.ArchivoEnviado = QStringLiteral("CLI_FACA00010000000%1.xml").arg(c.Folio);
        info.ArchivoAnalizar = carpeta;
        info.Estado = QStringLiteral("E");
        TAnalizadorXMLsRtaCli(QString::fromLatin1(pruebas::RutEmisorPrueba)).ObtenerEstado(info);
        EXPECT_EQ(info.Estado, QStringLiteral("A"));
        EXPECT_TRUE(info.XMLLei.contains(QStringLiteral("RecepcionEnvio"))) << info.XMLLei.toStdString();
        EXPECT_TRUE(info.XMLRta.contains(QStringLiteral("<Folio>%1</Folio>").arg(c.Folio)));
        if (c.Recibo) {
            EXPECT_TRUE(info.XMLReciboLey.contains(QStringLiteral("DocumentoRecibo")));
        }
    }

    // Something that is no envelope is refused with its name.
    QList<clientesimulado::Respuesta> docs;
    try {
        clientesimulado::ResponderCopia("<DTE/>", QStringLiteral("otra.xml"), 9, a, carpeta, docs);
        ADD_FAILURE() << "sin excepción";
    } catch (const Exception& e) {
        EXPECT_TRUE(e.Message().contains(QStringLiteral("otra.xml"))) << e.Message().toStdString();
    }
    EXPECT_TRUE(docs.isEmpty());
}

}  // namespace
