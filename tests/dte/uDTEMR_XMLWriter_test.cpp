#include "dte/reception/UDTEDocumentosAdapter.h"
#include "dte/reception/uDTEAdapterEnvioMail.h"
#include "dte/reception/uDTEMR_XMLReader.h"
#include "dte/reception/uDTEMR_XMLWriter.h"

#include "ValidacionXml_support.h"

#include "foundation/uQxWriteToLog.h"
#include "foundation/uArchivoNuevo.h"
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

// The supplier's envelope of the fixtures, read as the reception side reads it, with the reception data the caller
// adds.
void CargarEnvioProveedor(TDocumentos& docs)
{
    TDTEDocumentosAdapter lector;
    ASSERT_TRUE(
        lector.FillBytes(docs, Leer(QStringLiteral(OVLN_FIXTURES_DIR "/recepcion/envio-proveedor-latin1.xml"))));
    docs.nroRecep = 4711;
    docs.fechaRecep = EncodeDateTime(2021, 3, 1, 8, 30, 0, 0);
    docs.NombreArchivoRecibido = QStringLiteral("EnvioDTE Ñuñoa 2021-02-28.xml");
    docs.estadoRecepcionEnvio = QStringLiteral("0");
    docs.DatosContacto = {QStringLiteral("Inés Peña"), QStringLiteral("+56 2 2345 6789"),
                          QStringLiteral("recepcion.documentos.electronicos@panaderia.example.com")};
    for (int i = 0; i < docs.Count(); ++i)
        docs.GetDocumento(i)->estadoRecepcionDTE = QStringLiteral("0");
}

// The log goes to a private folder, so a test can read what a failure wrote.
class RespuestaTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(FRaiz.isValid() && FTrabajo.isValid());
        qputenv("OVLN_ROOT", QFile::encodeName(FRaiz.path()));
        ResetManagedLog();
    }
    void TearDown() override
    {
        qunsetenv("OVLN_ROOT");
        ResetManagedLog();
        ResetClock();
    }
    // Every text the log files hold.
    QString TextoDelLog() const
    {
        QString texto;
        QDirIterator it(FRaiz.path(), QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext())
            texto += DecodeCp1252(Leer(it.next()));
        return texto;
    }
    QString Trabajo() const { return FTrabajo.path(); }

private:
    QTemporaryDir FRaiz;
    QTemporaryDir FTrabajo;
};

}  // namespace

TEST_F(RespuestaTest, WriterTextFollowsTheSchemaOrderAndLeavesEmptyValuesOut)
{
    TDTEMensajeRespuesta m;
    TDTEMR_Caratula& c = m.Caratula();
    c.RutResponde = QStringLiteral("77777777-7");
    c.RutRecibe = QStringLiteral("76543210-3");
    c.IdRespuesta = 12;
    c.NroDetalles = 1;
    c.TmstFirmaResp = EncodeDateTime(2021, 3, 1, 9, 5, 7, 0);
    TDTEMR_RecepEnvio* r = m.AddRecepcionEnvio();
    r->NmbEnvio = QStringLiteral("envío.xml");
    r->FchRecep = EncodeDateTime(2021, 3, 1, 8, 0, 0, 0);
    r->CodEnvio = 12;
    r->EnvioDTEID = QStringLiteral("SetDoc");
    r->EstadoRecepEnv = ereErrorFirma;
    r->RecepEnvGlosa = DescripcionEstadoRecepEnv(ereErrorFirma);
    r->AddRecepcionDTE();  // not written: NroDTE is 0
    TDTEMR_ResultadoDTE* d = m.AddResultadoDTE();
    d->Folio = 45;
    d->CodRchDsc = -2;

    TDTEMR_XMLWriter w(&m);
    EXPECT_EQ(
        w.RespuestaDTE(),
        "<RespuestaDTE xmlns=\"http://www.sii.cl/SiiDte\" xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
        "xsi:schemaLocation=\"http://www.sii.cl/SiiDte RespuestaEnvioDTE_v10.xsd\" version=\"1.0\">"
        "<Resultado ID=\"FEMR\"><Caratula version=\"1.0\"><RutResponde>77777777-7</RutResponde>"
        "<RutRecibe>76543210-3</RutRecibe><IdRespuesta>12</IdRespuesta><NroDetalles>1</NroDetalles>"
        "<TmstFirmaResp>2021-03-01T09:05:07</TmstFirmaResp></Caratula>"
        "<RecepcionEnvio><NmbEnvio>env&#xED;o.xml</NmbEnvio><FchRecep>2021-03-01T08:00:00</FchRecep>"
        "<CodEnvio>12</CodEnvio><EnvioDTEID>SetDoc</EnvioDTEID><EstadoRecepEnv>2</EstadoRecepEnv>"
        "<RecepEnvGlosa>Env&#xED;o Rechazado - Error de Firma</RecepEnvGlosa></RecepcionEnvio>"
        "<ResultadoDTE><TipoDTE>33</TipoDTE><Folio>45</Folio><FchEmis>1899-12-30</FchEmis>"
        "<MntTotal>0</MntTotal><EstadoDTE>0</EstadoDTE><CodRchDsc>-2</CodRchDsc></ResultadoDTE>"
        "</Resultado></RespuestaDTE>");
    w.SetIDResultado(QStringLiteral("R7"));
    EXPECT_TRUE(w.SectionResultado().startsWith("<Resultado ID=\"R7\"><Caratula"));
}

// A document's total goes into the answer and back whole, up to the format's 18 digits; past them, the answer is not
// read, naming the document and the element.
TEST_F(RespuestaTest, TheTotalOfEachAnswerIsWholeUpToEighteenDigits)
{
    for (const qint64 total : {2'147'483'647LL, 2'147'483'648LL, 1'000'000'000'000'000LL, 999'999'999'999'999'999LL}) {
        TDTEMensajeRespuesta m;
        TDTEMR_RecepEnvio* r = m.AddRecepcionEnvio();
        r->NroDTE = 1;
        TDTEMR_RecepcionDTE* rd = r->AddRecepcionDTE();
        rd->Folio = 45;
        rd->MntTotal = total;
        TDTEMR_ResultadoDTE* d = m.AddResultadoDTE();
        d->Folio = 46;
        d->MntTotal = total;
        const QByteArray texto = TDTEMR_XMLWriter(&m).RespuestaDTE().toUtf8();
        EXPECT_TRUE(texto.contains("<MntTotal>" + QByteArray::number(total) + "</MntTotal>")) << total;

        TDTEMensajeRespuesta leido;
        TDTEMR_XMLReader(&leido).ReadXMLFromBytes(texto, QString());
        for (const TDTEMR_RecepEnvio* e : leido.RecepcionEnvio())
            for (const TDTEMR_RecepcionDTE* l : e->RecepcionDTE())
                EXPECT_EQ(l->MntTotal, total);
        for (const TDTEMR_ResultadoDTE* l : leido.ResultadoDTE())
            EXPECT_EQ(l->MntTotal, total);
    }

    const QByteArray fuera = "<RespuestaDTE xmlns=\"http://www.sii.cl/SiiDte\"><Resultado><ResultadoDTE><TipoDTE>33"
                             "</TipoDTE><Folio>46</Folio><MntTotal>1000000000000000000</MntTotal></ResultadoDTE>"
                             "</Resultado></RespuestaDTE>";
    TDTEMensajeRespuesta leido;
    try {
        TDTEMR_XMLReader(&leido).ReadXMLFromBytes(fuera, QString());
        ADD_FAILURE() << "an answer with a total of 19 digits was read";
    } catch (const EConvertError& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("El monto total (MntTotal) del documento T33F46 en la respuesta, "
                                              "1000000000000000000, supera el máximo que admite el formato del SII, "
                                              "999.999.999.999.999.999 (18 dígitos)."));
    }
}

TEST_F(RespuestaTest, WriterFilesUnsignedAsLatin1OrThroughTheSigner)
{
    TDTEMensajeRespuesta m;
    m.Caratula().NmbContacto = QStringLiteral("Peña “€”");
    TDTEMR_XMLWriter w(&m);
    const QString archivo = Trabajo() + "/respuesta.xml";
    w.WriteXMLToFile(archivo);
    const QByteArray escrito = Leer(archivo);
    EXPECT_TRUE(escrito.startsWith("<RespuestaDTE "));  // no declaration
    // The one rule of the files that declare ISO-8859-1: curly quotes straight, "€" "EUR"; logged once.
    EXPECT_TRUE(escrito.contains("<NmbContacto>Pe&#xF1;a \"EUR\"</NmbContacto>")) << escrito.toStdString();
    EXPECT_FALSE(escrito.contains('\n'));
    EXPECT_EQ(TextoDelLog().count(QStringLiteral("caracteres fuera de ISO-8859-1")), 1) << TextoDelLog().toStdString();

    // A signer that fails: its message is raised, nothing is written, and the unsigned temporary copy is gone.
    QFile::remove(archivo);
    QString recibido;
    w.OnSign = [&](const QString& in, const QString& out, const QString& nodo, QString& error) {
        recibido = QFileInfo(in).fileName() + "|" + QFileInfo(out).fileName() + "|" + nodo;
        error = QStringLiteral("No se ha podido leer el certificado PFX");
        return false;
    };
    try {
        w.WriteXMLToFile(archivo);
        ADD_FAILURE() << "sin error";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), "No se ha podido leer el certificado PFX");
    }
    EXPECT_EQ(recibido, "respuesta.xml1|respuesta.xml|Resultado");
    EXPECT_FALSE(QFile::exists(archivo));
    EXPECT_FALSE(QFile::exists(archivo + "1"));
}

TEST_F(RespuestaTest, SupplierAnswersValidateAndTheirSignaturesVerify)
{
    struct Caso {
        const char* que;
        bool acuse, aceptado, rechazado, discrepancia;
        const char* estadoEnvio;
        const char* motivo;  // of every document
        bool totalCero;      // first document's total 0 and no contact data
        QStringList presentes;
        QStringList ausentes;
    };
    const Caso casos[] = {
        {"acknowledgement, envelope signature error",
         true,
         false,
         false,
         false,
         "2",
         "",
         false,
         {"<EstadoRecepEnv>2</EstadoRecepEnv><RecepEnvGlosa>Env&#xED;o Rechazado - Error de Firma</RecepEnvGlosa>"
          "</RecepcionEnvio>",
          "<Digest>ZW52ZWxvcGVkaWdlc3Q9PT0=</Digest>", "<NroDetalles>3</NroDetalles>",
          "<NmbEnvio>EnvioDTE &#xD1;u&#xF1;oa 2021-02-28.xml</NmbEnvio>", "<CodEnvio>4711</CodEnvio>",
          "<MailContacto>recepcion.documentos.electronicos@panaderia.example.com</MailContacto>"},
         {"<NroDTE>", "<RecepcionDTE>", "<ResultadoDTE>"}},
        {"acknowledgement of three documents",
         true,
         false,
         false,
         false,
         "0",
         "",
         false,
         {"<NroDTE>3</NroDTE><RecepcionDTE><TipoDTE>33</TipoDTE><Folio>1520</Folio><FchEmis>2021-02-26</FchEmis>"
          "<RUTEmisor>76543210-3</RUTEmisor><RUTRecep>77777777-7</RUTRecep><MntTotal>119000</MntTotal>"
          "<EstadoRecepDTE>0</EstadoRecepDTE><RecepDTEGlosa>DTE Recibido OK</RecepDTEGlosa></RecepcionDTE>"
          "<RecepcionDTE><TipoDTE>34</TipoDTE><Folio>88</Folio>",
          "<RecepcionDTE><TipoDTE>61</TipoDTE><Folio>45</Folio>"},
         {"<ResultadoDTE>"}},
        {"accepted",
         false,
         true,
         false,
         false,
         "0",
         "no cuenta",
         false,
         {"<CodEnvio>4711</CodEnvio><EstadoDTE>0</EstadoDTE><EstadoDTEGlosa>ACEPTADO OK</EstadoDTEGlosa>"
          "</ResultadoDTE>"},
         {"RECHAZADO", "<RecepcionEnvio>", "<CodRchDsc>"}},
        {"acknowledgement and acceptance together fall to rejection",
         true,
         true,
         false,
         false,
         "0",
         "",
         false,
         {"<EstadoDTE>2</EstadoDTE><EstadoDTEGlosa>RECHAZADO</EstadoDTEGlosa>"},
         {"ACEPTADO"}},
        {"discrepancies with a reason",
         false,
         false,
         false,
         true,
         "0",
         "Precio & cantidad",
         false,
         {"<EstadoDTE>1</EstadoDTE><EstadoDTEGlosa>ACEPTADO CON DISCREPANCIAS - Precio &amp; cantidad"
          "</EstadoDTEGlosa>"},
         {}},
        {"rejection with a blank reason",
         false,
         false,
         true,
         false,
         "0",
         "   ",
         true,
         {"<EstadoDTEGlosa>RECHAZADO</EstadoDTEGlosa>", "<MntTotal>0</MntTotal>"},
         {"RECHAZADO -", "<NmbContacto>", "<FonoContacto>", "<MailContacto>"}},
    };
    int n = 0;
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.que);
        TDocumentos docs;
        CargarEnvioProveedor(docs);
        docs.estadoRecepcionEnvio = QString::fromUtf8(c.estadoEnvio);
        for (int i = 0; i < docs.Count(); ++i)
            docs.GetDocumento(i)->motivoRechazo = QString::fromUtf8(c.motivo);
        if (c.totalCero) {
            docs.GetDocumento(0)->cabecera.totales.mntTotal = 0;
            docs.DatosContacto = {};
        }
        TDTEAdapterEnvioMail adapter;
        adapter.SetworkDir(Trabajo());
        QString mailPath = QStringLiteral("antes");
        ASSERT_TRUE(adapter.fill(docs, c.acuse, c.aceptado, c.rechazado, c.discrepancia, pruebas::CertificadoPrueba(),
                                 pruebas::ClaveCertificadoPrueba(), mailPath))
            << TextoDelLog().toStdString();
        // Each answer under a name of its own, for the answering company: none replaces the one before.
        EXPECT_EQ(mailPath,
                  Trabajo() + "/Proveedores/" + NombreConOrdinal(QStringLiteral("77777777-7_mailenvio.xml"), ++n));
        EXPECT_FALSE(QFile::exists(mailPath + "1"));  // the unsigned copy is gone

        const QByteArray firmado = Leer(mailPath);
        for (const QString& p : c.presentes)
            EXPECT_TRUE(firmado.contains(p.toLatin1())) << p.toStdString();
        for (const QString& a : c.ausentes)
            EXPECT_FALSE(firmado.contains(a.toLatin1())) << a.toStdString();
        EXPECT_FALSE(firmado.startsWith("<?xml"));  // the response message gets no declaration line

        // The outside checks read it as ISO-8859-1, as its receiver does.
        const QByteArray conDeclaracion = "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n" + firmado;
        EXPECT_EQ(pruebas::ErroresEsquema(conDeclaracion, QStringLiteral("RespuestaEnvioDTE_v10.xsd")), "");
        QString salida;
        EXPECT_TRUE(pruebas::VerificaConXmlsec(conDeclaracion, QStringLiteral("Resultado"), salida))
            << salida.toStdString();
        const xml::Document doc = xml::Document::Parse(conDeclaracion);
        EXPECT_EQ(doc.Root().FirstChild().Attribute("ID"), "FEMR");
        EXPECT_EQ(doc.Root().FirstDescendant("Reference").Attribute("URI"), "#FEMR");
    }
}

// A second answer (another run's, or a later one) never replaces the first: each keeps the file it mailed.
TEST_F(RespuestaTest, ASecondAnswerNeverReplacesTheFirst)
{
    for (const char* estado : {"0", "2"}) {
        TDocumentos docs;
        CargarEnvioProveedor(docs);
        docs.estadoRecepcionEnvio = QString::fromUtf8(estado);
        TDTEAdapterEnvioMail adapter;
        adapter.SetworkDir(Trabajo());
        QString mailPath;
        ASSERT_TRUE(adapter.fill(docs, true, false, false, false, pruebas::CertificadoPrueba(),
                                 pruebas::ClaveCertificadoPrueba(), mailPath));
    }
    EXPECT_TRUE(
        Leer(Trabajo() + "/Proveedores/77777777-7_mailenvio.xml").contains("<EstadoRecepEnv>0</EstadoRecepEnv>"));
    const QByteArray ultimo = Leer(Trabajo() + "/Proveedores/77777777-7_mailenvio-2.xml");
    EXPECT_TRUE(ultimo.contains("<EstadoRecepEnv>2</EstadoRecepEnv>"));
    EXPECT_EQ(ultimo.count("<Signature xmlns="), 1);
    EXPECT_EQ(QDir(Trabajo() + "/Proveedores").entryList(QDir::Files),
              (QStringList{"77777777-7_mailenvio-2.xml", "77777777-7_mailenvio.xml"}));
}

TEST_F(RespuestaTest, FailuresAreLoggedAndGiveNoFile)
{
    struct Caso {
        const char* que;
        std::function<void(TDocumentos&, QString& workDir, QString& clave)> preparar;
        const char* enLog;
    };
    const Caso casos[] = {
        {"state that is not a number", [](TDocumentos& d, QString&, QString&) { d.estadoRecepcionEnvio = "dos"; },
         "'dos' no es un valor entero válido"},
        {"document state that is not a number",
         [](TDocumentos& d, QString&, QString&) { d.GetDocumento(1)->estadoRecepcionDTE.clear(); },
         "no es un valor entero válido"},
        {"no reception number", [](TDocumentos& d, QString&, QString&) { d.nroRecep = 0; },
         "El número de recepción del envío debe ser mayor que cero."},
        {"no documents", [](TDocumentos& d, QString&, QString&) { d.Clear(); },
         "El envío recibido no tiene documentos que responder."},
        {"no working folder", [](TDocumentos&, QString& w, QString&) { w.clear(); },
         "No se ha definido la carpeta de trabajo"},
        {"wrong certificate password", [](TDocumentos&, QString&, QString& clave) { clave = "Clave-Secreta-99"; },
         "TDTEAdapterEnvioMail.fill"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.que);
        TDocumentos docs;
        CargarEnvioProveedor(docs);
        QString workDir = Trabajo() + "/" + c.que;
        QString clave = pruebas::ClaveCertificadoPrueba();
        c.preparar(docs, workDir, clave);
        TDTEAdapterEnvioMail adapter;
        adapter.SetworkDir(workDir);
        QString mailPath = QStringLiteral("antes");
        EXPECT_FALSE(adapter.fill(docs, true, false, false, false, pruebas::CertificadoPrueba(), clave, mailPath));
        EXPECT_EQ(mailPath, "");
        EXPECT_TRUE(QDir(workDir + "/Proveedores").isEmpty());
        const QString log = TextoDelLog();
        EXPECT_TRUE(log.contains("TDTEAdapterEnvioMail.fill")) << log.toStdString();
        EXPECT_TRUE(log.contains(QString::fromUtf8(c.enLog))) << log.toStdString();
        EXPECT_FALSE(log.contains("Clave-Secreta-99"));
        EXPECT_FALSE(log.contains(pruebas::ClaveCertificadoPrueba()));
    }
}
