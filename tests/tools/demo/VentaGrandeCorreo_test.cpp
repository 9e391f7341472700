// The demo's large sale (invoice 83: 3,000,006,980 pesos net, 3,570,021,206 with VAT) through the customer run's own
// mail step, against the test SMTP server: the XML and the PDF the customer receives carry the amounts of the DTE sent,
// whole.
#include "DocumentosDemo.h"
#include "DocumentosPrueba.h"

#include "admin/uDTEComprobantesCLI.h"
#include "dte/model/uDocumentos.h"
#include "dte/model/uSistema.h"
#include "dte/xml/UDTEXMLAdapter.h"
#include "platform/db/Connection.h"
#include "platform/db/Recordset.h"
#include "platform/net/MailMessage.h"
#include "platform/net/MailTestServers.h"
#include "platform/rtl/Codecs.h"
#include "tools/demo-envio/DemoClientes.h"

#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// The text of the first page of a PDF, its blanks squeezed.
QString TextoPdf(const QString& pdf)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), QStringLiteral("-f"), QStringLiteral("1"),
                                          QStringLiteral("-l"), QStringLiteral("1"), pdf, QStringLiteral("-")});
    p.waitForFinished(60000);
    return QString::fromUtf8(p.readAllStandardOutput()).simplified();
}

// A whole amount as the print shows it: "." between thousands.
QString Impreso(QString Numero)
{
    for (qsizetype i = Numero.size() - 3; i > 0; i -= 3)
        Numero.insert(i, u'.');
    return Numero;
}

// The texts of every element Tag in Xml, in order.
QStringList Elementos(const QString& Xml, const QString& Tag)
{
    QStringList v;
    const QRegularExpression re(QStringLiteral("<%1>([^<]*)</%1>").arg(Tag));
    for (auto it = re.globalMatch(Xml); it.hasNext();)
        v << it.next().captured(1);
    return v;
}

// The Documento element of a DTE, as written.
QString Documento(const QString& Xml)
{
    const qsizetype desde = Xml.indexOf(QStringLiteral("<Documento "));
    const qsizetype hasta = Xml.indexOf(QStringLiteral("</Documento>"));
    return desde >= 0 && hasta > desde ? Xml.mid(desde, hasta + 12 - desde) : QString();
}

class VentaGrandeCorreoTest : public demo::BaseDemo {
protected:
    void SetUp() override
    {
        BaseDemo::SetUp();
        if (HasFatalFailure())
            return;
        if (!mailtest::Info().Available)
            GTEST_FAIL() << mailtest::Info().Problem.toStdString();
        ::setenv("OVLN_CORREO_CA", mailtest::Info().Get(QStringLiteral("MAIL_CA")).toLocal8Bit().constData(), 1);
    }
    void TearDown() override
    {
        ::unsetenv("OVLN_CORREO_CA");
        BaseDemo::TearDown();
    }
};

TEST_F(VentaGrandeCorreoTest, ElClienteRecibeElXmlYElPdfConLosMontosEnteros)
{
    static int argc = 1;
    static char nombre[] = "prueba";
    static char* argv[] = {nombre, nullptr};
    static QGuiApplication* app = qApp ? nullptr : new QGuiApplication(argc, argv);
    Q_UNUSED(app);
    demo::VentaGrande(Conexion());
    const demo::EntornoDemo entorno(Odbc(), QStringLiteral("DEMO"));
    // The demo user's certificate, as the demo stores it: it signs the customer's copy.
    ASSERT_TRUE(demo::GuardarCertificadoDemo(Conexion()));
    demo::PrepararClientes(Conexion(), QStringLiteral(OVLN_DEMO_PLANTILLAS));

    // The DTE the send road writes of the invoice, stored on its row as accepted by the authority.
    const QString ncomp = QStringLiteral("A0330100000083");
    QTemporaryDir trabajo;
    TSistema sistema;
    prueba::LlenarSistema(sistema, trabajo.path() + u'/');
    sistema.ambienteProduccion = false;
    TDocumentos docs;
    docs.Sistema = &sistema;
    docs.AmbienteCertificacion = true;
    QString error;
    ASSERT_TRUE(demo::CargarDocumentoDemo(Conexion(), QStringLiteral("FAC"), ncomp, false, false, docs, error))
        << error.toStdString();
    ASSERT_EQ(docs.Count(), 1);
    TDocumento& doc = *docs.GetDocumento(0);
    doc.folio = &prueba::Caf(33);
    doc.cabecera.emisor.rutEmisor = doc.folio->dato_RUT;
    TDTEXMLAdapter escritor{QString(), QString()};
    QString envio;
    ASSERT_TRUE(escritor.Fill(docs, envio, error)) << error.toStdString();
    const QString dte = doc.xmlDTE;
    ASSERT_EQ(Elementos(dte, QStringLiteral("MntTotal")), QStringList{QStringLiteral("3570021206")});
    db::Parameter xml, timbre;
    xml.Value = Variant(dte);
    timbre.Value = Variant(doc.timbreElectronico);
    Conexion().Execute(
        QStringLiteral("UPDATE GVA12DE SET ESTADO_DE = 'A', XML_COMP = ?, XML_TIMBRE = ? WHERE N_COMP = '%1'")
            .arg(ncomp),
        {xml, timbre});
    // The customer's address is this test's own.
    const QString direccion = mailtest::UniqueAddress(QStringLiteral("constructora"));
    Ejecutar(QStringLiteral("UPDATE GVA14 SET MAIL_DE = '%1' WHERE COD_CLIENT = 'C00002'").arg(direccion));

    demo::AjustesCorrida ajustes;
    const QString rutEmpresa = Scalar(Conexion(), QStringLiteral("SELECT CUIT FROM GVA16")).ToString().trimmed();
    ajustes.DatosEmisor = [&] {
        TDatosEmisorDTE d;
        d.CUIT = rutEmpresa;
        d.SystemDir = d.WorkingDir = trabajo.path();
        return d;
    };
    ajustes.PrepararComprobante = [](TComprobante& c) {
        auto* cli = dynamic_cast<TCompCLI*>(&c);
        if (!cli)
            return;
        cli->SetDatosMail([] {
            TDatosMailEmpresa d;
            d.Servidor = QStringLiteral("127.0.0.1");
            d.Usuario = mailtest::Info().Get(QStringLiteral("SMTP_USER"));
            d.Clave = mailtest::Info().Get(QStringLiteral("SMTP_PASSWORD"));
            d.Origen = QStringLiteral("dte@example.com");
            d.Asunto = QStringLiteral("Documento tributario electrónico");
            d.Autentica = true;
            d.Puerto = mailtest::Info().Port(QStringLiteral("SMTP_PORT"));
            d.SSL = true;
            return d;
        });
    };
    const demo::ResultadoCorrida r = demo::CorridaClientes(Conexion(), ajustes, false);
    const QString lineas = r.Lineas.join(u'\n');
    EXPECT_TRUE(lineas.contains(QStringLiteral("%1: Mail Enviado").arg(ncomp))) << lineas.toStdString();

    const QList<QJsonObject> recibidos = mailtest::Received(direccion);
    ASSERT_EQ(recibidos.size(), 1) << lineas.toStdString();
    const net::ReceivedMail correo = net::ParseMessage(mailtest::MessageOf(recibidos.first()));
    QString copia;
    QByteArray pdf;
    for (const net::MailAttachment& a : correo.Attachments) {
        if (a.FileName.endsWith(QStringLiteral(".xml"), Qt::CaseInsensitive))
            copia = DecodeCp1252(a.Content);
        else if (a.FileName.endsWith(QStringLiteral(".pdf"), Qt::CaseInsensitive))
            pdf = a.Content;
    }

    // The XML: the DTE sent, as it was signed, with its amounts.
    ASSERT_FALSE(copia.isEmpty());
    EXPECT_EQ(Documento(copia).remove(u'\r').remove(u'\n'), Documento(dte).remove(u'\r').remove(u'\n'));
    for (const char* tag : {"MntNeto", "MntExe", "IVA", "MntTotal", "MontoItem", "MNT"})
        EXPECT_EQ(Elementos(copia, QString::fromLatin1(tag)), Elementos(dte, QString::fromLatin1(tag))) << tag;

    // The PDF: every amount of the DTE, whole, with "." between thousands.
    ASSERT_FALSE(pdf.isEmpty());
    QTemporaryDir dir;
    const QString archivo = dir.filePath(QStringLiteral("adjunto.pdf"));
    QFile f(archivo);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly) && f.write(pdf) == pdf.size());
    f.close();
    const QString texto = TextoPdf(archivo);
    const auto esta = [&](const QString& glosa, const QString& tag) {
        const QString monto = Elementos(dte, tag).value(0);
        EXPECT_TRUE(texto.contains(glosa + QStringLiteral(" $ ") + Impreso(monto))) << tag.toStdString() << "\n"
                                                                                    << texto.toStdString();
    };
    esta(QStringLiteral("Monto neto"), QStringLiteral("MntNeto"));
    esta(QStringLiteral("Monto exento"), QStringLiteral("MntExe"));
    esta(QStringLiteral("IVA %1 %").arg(Elementos(dte, QStringLiteral("TasaIVA")).value(0)), QStringLiteral("IVA"));
    esta(QStringLiteral("TOTAL"), QStringLiteral("MntTotal"));
    for (const QString& monto : Elementos(dte, QStringLiteral("MontoItem")))
        EXPECT_TRUE(texto.contains(Impreso(monto))) << monto.toStdString() << "\n" << texto.toStdString();
    EXPECT_TRUE(texto.contains(QStringLiteral("3.570.021.206"))) << texto.toStdString();
}

}  // namespace
