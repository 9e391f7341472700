#include "dte/reception/UDTEDocumentosAdapter.h"
#include "dte/reception/uDTEAdapterReciboMercaderia.h"
#include "dte/reception/uDTEReciboMercaderias.h"
#include "foundation/uCarpetaTemporal.h"

#include "ValidacionXml_support.h"

#include "foundation/uQxWriteToLog.h"
#include "platform/rtl/Codecs.h"
#include "platform/rtl/Exceptions.h"
#include "platform/xml/Dom.h"

#include <gtest/gtest.h>

#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>

namespace {

QByteArray Leer(const QString& ruta)
{
    QFile f(ruta);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

const QByteArray DeclaracionLatin1 = "<?xml version=\"1.0\" encoding=\"ISO-8859-1\" ?>\r\n";
const QString XPathFirmaEnvio = QStringLiteral("/*[local-name()='EnvioRecibos']/*[local-name()='Signature']");

// Temporary files go to a private folder of the test, so it can tell that none is left behind; the log too.
class ReciboTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(FRaiz.isValid() && FTemporales.isValid() && FTrabajo.isValid());
        FTmpDirAnterior = qgetenv("TMPDIR");
        qputenv("TMPDIR", QFile::encodeName(FTemporales.path()));
        qputenv("OVLN_ROOT", QFile::encodeName(FRaiz.path()));
        ResetManagedLog();
    }
    void TearDown() override
    {
        if (FTmpDirAnterior.isEmpty())
            qunsetenv("TMPDIR");
        else
            qputenv("TMPDIR", FTmpDirAnterior);
        qunsetenv("OVLN_ROOT");
        ResetManagedLog();
    }
    // The files left in the temporary folder, the run's own folder's included (not the empty file whose lock tells
    // that the run's folder is the run's).
    QStringList Temporales() const
    {
        QStringList archivos;
        QDirIterator it(FTemporales.path(), QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString archivo = it.next();
            if (it.fileName() != QLatin1String(ArchivoEnUsoCarpetaPrivada) || QFileInfo(archivo).size() != 0)
                archivos << archivo;
        }
        return archivos;
    }
    QString TextoDelLog() const
    {
        QString texto;
        QDirIterator it(FRaiz.path(), QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext())
            texto += DecodeCp1252(Leer(it.next()));
        return texto;
    }
    QString Trabajo() const { return FTrabajo.path(); }

    static void CargarEnvioProveedor(TDocumentos& docs)
    {
        TDTEDocumentosAdapter lector;
        ASSERT_TRUE(
            lector.FillBytes(docs, Leer(QStringLiteral(OVLN_FIXTURES_DIR "/recepcion/envio-proveedor-latin1.xml"))));
        docs.DatosContacto = {QStringLiteral("Inés Peña"), QString(), QStringLiteral("bodega@panaderia.example.com")};
    }

private:
    QTemporaryDir FRaiz;
    QTemporaryDir FTemporales;
    QTemporaryDir FTrabajo;
    QByteArray FTmpDirAnterior;
};

}  // namespace

TEST_F(ReciboTest, WriterTextAndIdentifiers)
{
    TDTEReciboMercaderias modelo;
    modelo.Caratula().RutResponde = QStringLiteral("77777777-7");
    modelo.Caratula().RutRecibe = QStringLiteral("76543210-3");
    TDTEREME_DocumentoRecibo* r = modelo.AddRecibo();
    r->TipoDoc = tdte33;
    r->Folio = 0;
    r->FchEmis = EncodeDate(2021, 2, 26);
    r->RUTEmisor = QStringLiteral("76543210-3");
    r->Recinto = QStringLiteral("Bodega Maipú");
    r->Declaracion = DeclaracionLey19983;
    TDTEREME_DocumentoRecibo* otro = modelo.AddRecibo();
    otro->TipoDoc = tdte61;
    otro->Folio = 1520;

    EXPECT_EQ(DeclaracionLey19983.size(), 232);
    EXPECT_EQ(IDDocumentoRecibo(*r), "T33F");
    EXPECT_EQ(IDDocumentoRecibo(*otro), "T61F1520");

    TDTEReciboMercaderias_XMLWriter w(&modelo);
    EXPECT_EQ(w.IDRecibo(), "REME");
    w.SetIDRecibo(QStringLiteral("7"));
    EXPECT_EQ(w.IDRecibo(), "REME7");
    const QString texto = w.ReciboMercaderias();
    EXPECT_TRUE(texto.startsWith(
        "<EnvioRecibos xmlns=\"http://www.sii.cl/SiiDte\" xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
        "xsi:schemaLocation=\"http://www.sii.cl/SiiDte EnvioRecibos_v10.xsd\" version=\"1.0\">"
        "<SetRecibos ID=\"REME7\"><Caratula version=\"1.0\"><RutResponde>77777777-7</RutResponde>"
        "<RutRecibe>76543210-3</RutRecibe><TmstFirmaEnv>"))
        << texto.toStdString();
    EXPECT_TRUE(texto.contains("</Caratula><Recibo version=\"1.0\"><DocumentoRecibo ID=\"T33F\"><TipoDoc>33</TipoDoc>"
                               "<FchEmis>2021-02-26</FchEmis><RUTEmisor>76543210-3</RUTEmisor><MntTotal>0</MntTotal>"
                               "<Recinto>Bodega Maip&#xFA;</Recinto><Declaracion>El acuse de recibo"))
        << texto.toStdString();
    EXPECT_TRUE(texto.contains("<DocumentoRecibo ID=\"T61F1520\"><TipoDoc>61</TipoDoc><Folio>1520</Folio>"));
    EXPECT_TRUE(texto.endsWith("</DocumentoRecibo></Recibo></SetRecibos></EnvioRecibos>"));
    EXPECT_TRUE(w.SectionSetRecibos().startsWith("<SetRecibos ID=\"REME7\">"));

    // Unsigned: the text as it is, without the declaration line.
    const QString archivo = Trabajo() + "/sin-firma.xml";
    w.WriteXMLToFile(archivo);
    EXPECT_TRUE(Leer(archivo).startsWith("<EnvioRecibos "));
}

TEST_F(ReciboTest, EachReciboIsSignedAloneAndTheEnvelopeAsAWhole)
{
    TDocumentos docs;
    CargarEnvioProveedor(docs);
    TDTEAdapterReciboMercaderia adapter;
    adapter.SetworkDir(Trabajo());
    QString mailPath;
    ASSERT_TRUE(adapter.fill(docs, pruebas::CertificadoPrueba(), pruebas::ClaveCertificadoPrueba(),
                             QStringLiteral("Bodega Maipú"), QStringLiteral("12345678-5"), mailPath))
        << TextoDelLog().toStdString();
    EXPECT_EQ(mailPath, Trabajo() + "/ReciboMercaderias/77777777-7_reciboley19983.xml");
    EXPECT_EQ(QDir(Trabajo() + "/ReciboMercaderias").entryList(QDir::Files),
              QStringList{"77777777-7_reciboley19983.xml"});
    EXPECT_EQ(Temporales(), QStringList());

    const QByteArray archivo = Leer(mailPath);
    ASSERT_TRUE(archivo.startsWith(DeclaracionLatin1));
    EXPECT_EQ(pruebas::ErroresEsquema(archivo, QStringLiteral("EnvioRecibos_v10.xsd")), "");
    QString salida;
    EXPECT_TRUE(pruebas::VerificaConXmlsec(archivo, QStringLiteral("SetRecibos"), salida, XPathFirmaEnvio))
        << salida.toStdString();

    // Each Recibo verifies as a document of its own, the way it was signed; inside the envelope's default namespace
    // the same signature does not (the authority's convention for documents signed before they are enveloped).
    qsizetype desde = 0;
    QStringList ids;
    for (QByteArray recibo = pruebas::ElementoComoTexto(archivo, "Recibo", desde); !recibo.isEmpty();
         recibo = pruebas::ElementoComoTexto(archivo, "Recibo", desde)) {
        const xml::Document solo = xml::Document::Parse(DeclaracionLatin1 + recibo);
        const QString id = solo.Root().FirstChild().Attribute("ID");
        ids << id;
        EXPECT_EQ(solo.Root().FirstDescendant("Reference").Attribute("URI"), "#" + id);
        EXPECT_FALSE(solo.Root().FirstDescendant("TmstFirmaRecibo").Text().isEmpty());
        EXPECT_TRUE(pruebas::VerificaConXmlsec(DeclaracionLatin1 + recibo, QStringLiteral("DocumentoRecibo"), salida))
            << id.toStdString() << ": " << salida.toStdString();
        QByteArray enContexto = recibo;
        enContexto.replace("<Recibo version=\"1.0\">", "<Recibo xmlns=\"http://www.sii.cl/SiiDte\" version=\"1.0\">");
        EXPECT_FALSE(
            pruebas::VerificaConXmlsec(DeclaracionLatin1 + enContexto, QStringLiteral("DocumentoRecibo"), salida))
            << id.toStdString();
    }
    EXPECT_EQ(ids, (QStringList{"T33F1520", "T34F88", "T61F45"}));

    const xml::Document doc = xml::Document::Parse(archivo);
    EXPECT_EQ(doc.Root().FirstChild("SetRecibos").Attribute("ID"), "REME");
    EXPECT_EQ(doc.Root().FirstDescendant("Recinto").Text(), "Bodega Maipú");
    EXPECT_EQ(doc.Root().FirstDescendant("NmbContacto").Text(), "Inés Peña");
    EXPECT_TRUE(doc.Root().FirstDescendant("FonoContacto").IsNull());
}

TEST_F(ReciboTest, FailuresAreLoggedAndLeaveNoTemporaryFile)
{
    struct Caso {
        const char* que;
        std::function<void(TDocumentos&, TDTEAdapterReciboMercaderia&, QString& clave)> preparar;
        const char* enLog;
    };
    const Caso casos[] = {
        {"a Recibo cannot be signed",
         [](TDocumentos&, TDTEAdapterReciboMercaderia& a, QString&) {
             a.XMLWriter().OnSign = [](const QString&, const QString&, const QString& nodo, QString& error) {
                 error = QStringLiteral("Fallo al firmar %1").arg(nodo);
                 return false;
             };
         },
         "Fallo al firmar DocumentoRecibo"},
        {"wrong certificate password",
         [](TDocumentos&, TDTEAdapterReciboMercaderia&, QString& c) { c = "Otra-Clave-77"; },
         "TDTEAdapterReciboMercaderia.fill"},
        {"no documents", [](TDocumentos& d, TDTEAdapterReciboMercaderia&, QString&) { d.Clear(); },
         "no tiene documentos de los que acusar recibo"},
        {"no working folder", [](TDocumentos&, TDTEAdapterReciboMercaderia& a, QString&) { a.SetworkDir(" "); },
         "No se ha definido la carpeta de trabajo"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.que);
        TDocumentos docs;
        CargarEnvioProveedor(docs);
        TDTEAdapterReciboMercaderia adapter;
        adapter.SetworkDir(Trabajo());
        QString clave = pruebas::ClaveCertificadoPrueba();
        c.preparar(docs, adapter, clave);
        QString mailPath = QStringLiteral("antes");
        EXPECT_FALSE(adapter.fill(docs, pruebas::CertificadoPrueba(), clave, QStringLiteral("Bodega"),
                                  QStringLiteral("12345678-5"), mailPath));
        EXPECT_EQ(mailPath, "");
        EXPECT_FALSE(QDir(Trabajo() + "/ReciboMercaderias").exists() &&
                     !QDir(Trabajo() + "/ReciboMercaderias").isEmpty());
        EXPECT_EQ(Temporales(), QStringList());
        const QString log = TextoDelLog();
        EXPECT_TRUE(log.contains("TDTEAdapterReciboMercaderia.fill"));
        EXPECT_TRUE(log.contains(QString::fromUtf8(c.enLog))) << log.toStdString();
        EXPECT_FALSE(log.contains("Otra-Clave-77"));
    }
}
