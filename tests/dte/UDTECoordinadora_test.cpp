// The coordinator's answers to a supplier: the response message and the goods-receipt declaration for the documents
// of a received envelope, through the reception-side adapters.
#include "dte/reception/UDTEDocumentosAdapter.h"
#include "dte/sending/UDTECoordinadora.h"

#include "ValidacionXml_support.h"

#include "foundation/uQxWriteToLog.h"
#include "platform/rtl/DateTime.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

namespace {

QByteArray Leer(const QString& ruta)
{
    QFile f(ruta);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

}  // namespace

TEST(Coordinadora, AnswersTheSupplierWithTheReceptionAdapters)
{
    QTemporaryDir raiz, trabajo;
    ASSERT_TRUE(raiz.isValid() && trabajo.isValid());
    qputenv("OVLN_ROOT", QFile::encodeName(raiz.path()));
    ResetManagedLog();

    TDTECoordinadora coordinadora;
    TDocumentos& docs = coordinadora.Documentos();
    TDTEDocumentosAdapter lector;
    ASSERT_TRUE(
        lector.FillBytes(docs, Leer(QStringLiteral(OVLN_FIXTURES_DIR "/recepcion/envio-proveedor-latin1.xml"))));
    docs.nroRecep = 4711;
    docs.fechaRecep = Now();
    docs.NombreArchivoRecibido = QStringLiteral("envio.xml");
    docs.estadoRecepcionEnvio = QStringLiteral("0");
    docs.DatosContacto = {QStringLiteral("Inés Peña"), QStringLiteral("+56 2 2345 6789"),
                          QStringLiteral("recepcion@example.com")};
    for (int i = 0; i < docs.Count(); ++i)
        docs.GetDocumento(i)->estadoRecepcionDTE = QStringLiteral("0");

    QString respuesta;
    ASSERT_TRUE(coordinadora.obtenerXMLMail(false, true, false, false, pruebas::CertificadoPrueba(),
                                            pruebas::ClaveCertificadoPrueba(), trabajo.path(), respuesta));
    EXPECT_EQ(respuesta, trabajo.path() + QStringLiteral("/Proveedores/mailenvio.xml"));
    const QByteArray mensaje = Leer(respuesta);
    EXPECT_EQ(pruebas::ErroresEsquema(mensaje, QStringLiteral("RespuestaEnvioDTE_v10.xsd")), QString());
    EXPECT_TRUE(mensaje.contains("ACEPTADO OK"));

    QString recibo;
    ASSERT_TRUE(coordinadora.enviarReciboMercaderia(QStringLiteral("Bodega Maipú"), pruebas::CertificadoPrueba(),
                                                    pruebas::ClaveCertificadoPrueba(), QStringLiteral("12345678-5"),
                                                    trabajo.path(), recibo));
    EXPECT_EQ(recibo, trabajo.path() + QStringLiteral("/ReciboMercaderias/reciboley19983.xml"));
    EXPECT_EQ(pruebas::ErroresEsquema(Leer(recibo), QStringLiteral("EnvioRecibos_v10.xsd")), QString());

    // Without a working folder nothing is written: False and no path.
    EXPECT_FALSE(coordinadora.obtenerXMLMail(true, false, false, false, pruebas::CertificadoPrueba(),
                                             pruebas::ClaveCertificadoPrueba(), QString(), respuesta));
    EXPECT_TRUE(respuesta.isEmpty());
    EXPECT_FALSE(coordinadora.enviarReciboMercaderia(QStringLiteral("Bodega"), pruebas::CertificadoPrueba(),
                                                     pruebas::ClaveCertificadoPrueba(), QStringLiteral("12345678-5"),
                                                     QString(), recibo));
    EXPECT_TRUE(recibo.isEmpty());

    ResetManagedLog();
    qunsetenv("OVLN_ROOT");
}
