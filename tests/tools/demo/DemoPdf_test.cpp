// The PDFs the local demo leaves of the demo company's accepted documents, through the tabs of the main data module
// on the test database with the demo company: one per accepted document (the paper customer's from the print tab, the
// receipts from the receipt tab), each with the stamp stored for the document, printed from the image its template
// made: the folio, the total the DTE declares in the company's format, the texts as written, and the stamp's legends
// only where there is a stamp.
#include "DocumentosDemo.h"

#include "platform/rtl/Exceptions.h"
#include "tools/demo-envio/DemoClientes.h"

#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// The PDF417 stamp on the first page of a PDF, as ZXingReader reads it.
QByteArray LeerTimbre(const QString& pdf, const QString& carpeta)
{
    const QString base = carpeta + QStringLiteral("/pagina");
    QProcess p;
    p.start(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("300"), QStringLiteral("-f"),
                                         QStringLiteral("1"), QStringLiteral("-l"), QStringLiteral("1"),
                                         QStringLiteral("-singlefile"), QStringLiteral("-png"), pdf, base});
    p.waitForFinished(60000);
    QProcess z;
    z.start(QStringLiteral("ZXingReader"), {QStringLiteral("-format"), QStringLiteral("PDF417"),
                                            QStringLiteral("-bytes"), base + QStringLiteral(".png")});
    z.waitForFinished(60000);
    return z.readAllStandardOutput();
}

// The text of a PDF's first page.
QString TextoPdf(const QString& pdf)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"),
            {QStringLiteral("-layout"), QStringLiteral("-l"), QStringLiteral("1"), pdf, QStringLiteral("-")});
    p.waitForFinished(60000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

// "TOTAL $ 92.397" with the layout's blanks squeezed.
QString LineaTotal(const QString& texto)
{
    static const QRegularExpression total(QStringLiteral("TOTAL\\s+\\$\\s+(\\S+)"));
    const QRegularExpressionMatch m = total.match(texto);
    return m.hasMatch() ? QStringLiteral("TOTAL $ ") + m.captured(1) : QString();
}

class DemoPdfTest : public demo::BaseDemo {};

TEST_F(DemoPdfTest, EveryAcceptedDocumentHasItsPdfWithItsStoredStamp)
{
    static int argc = 1;
    static char nombre[] = "prueba";
    static char* argv[] = {nombre, nullptr};
    static QGuiApplication* app = qApp ? nullptr : new QGuiApplication(argc, argv);
    Q_UNUSED(app);
    const demo::EntornoDemo entorno(Odbc(), QStringLiteral("DEMO"));
    // The demo user's certificate, as the demo stores it.
    QFile pfx(QStringLiteral(OVLN_FIXTURES_DIR "/cert/firmante.pfx"));
    ASSERT_TRUE(pfx.open(QIODevice::ReadOnly));
    db::Parameter certif;
    certif.Value = Variant(pfx.readAll());
    Conexion().Execute(QStringLiteral("INSERT INTO GVA112 (ID_GVA112, USUARIO, CUIT_ENVIO, CLAVE, CERTIF, FECHA_DES, "
                                      "FECHA_HAS) VALUES (1, 'DEMO', '12345678-5', '7072756562612D31323334', ?, "
                                      "'20240101', '20341231')"),
                       {certif});
    demo::PrepararClientes(Conexion(), QStringLiteral(OVLN_DEMO_PLANTILLAS));
    // Every document accepted by the authority with a stamp of its own, except the returned goods guide; receipt 506
    // was accepted before the demo with no stamp stored.
    QMap<QString, QString> timbres;
    const auto aceptar = [&](const QString& tabla, const QString& tcomp, const QString& ncomp) {
        if (ncomp == u"B0390100000506") {
            Ejecutar(
                QStringLiteral("UPDATE GVA12DE SET ESTADO_DE = 'A', XML_TIMBRE = NULL WHERE N_COMP = '%1'").arg(ncomp));
            timbres.insert(tcomp + ncomp + QStringLiteral(".pdf"), QString());
            return;
        }
        const QString ted = QStringLiteral("<TED version=\"1.0\"><DD><RE>76354771-K</RE><F>%1</F><DOC>%2</DOC></DD>"
                                           "<FRMT algoritmo=\"SHA1withRSA\">QUJD</FRMT></TED>")
                                .arg(ncomp.right(4), tcomp);
        Ejecutar(QStringLiteral("UPDATE %1 SET ESTADO_DE = 'A', XML_TIMBRE = '%2' WHERE N_COMP = '%3'")
                     .arg(tabla, ted, ncomp));
        QString archivo = tcomp + ncomp + QStringLiteral(".pdf");
        archivo.replace(u'/', u'_');
        timbres.insert(archivo, ted);
    };
    for (const char* n : {"A0330100000081", "A0330100000082", "A0330100000083", "A0340100000012"})
        aceptar(QStringLiteral("GVA12DE"), QStringLiteral("FAC"), QLatin1String(n));
    for (const char* n : {"A0610100000045", "A0610100000046"})
        aceptar(QStringLiteral("GVA12DE"), QStringLiteral("N/C"), QLatin1String(n));
    aceptar(QStringLiteral("GVA12DE"), QStringLiteral("N/D"), QStringLiteral("A0560100000007"));
    for (const char* n :
         {"B0390100000501", "B0390100000502", "B0390200000503", "B0390100000505", "B0390100000506", "B0410100000031"})
        aceptar(QStringLiteral("GVA12DE"), QStringLiteral("BOL"), QLatin1String(n));
    aceptar(QStringLiteral("STA14DE"), QStringLiteral("REM"), QStringLiteral("R0520100000007"));

    QTemporaryDir dir;
    QStringList fallas;
    const QStringList pdfs = demo::GuardarPDFs(Conexion(), {}, dir.filePath(QStringLiteral("pdf")), fallas);
    EXPECT_TRUE(fallas.isEmpty()) << fallas.join(u'\n').toStdString();
    QStringList nombres;
    for (const QString& p : pdfs)
        nombres << QFileInfo(p).fileName();
    nombres.sort();
    QStringList esperados = timbres.keys();
    esperados.sort();
    ASSERT_EQ(nombres, esperados);
    for (const QString& p : pdfs) {
        SCOPED_TRACE(p.toStdString());
        EXPECT_EQ(QString::fromLatin1(LeerTimbre(p, dir.path()).trimmed()), timbres.value(QFileInfo(p).fileName()));
    }

    // Each total is the MntTotal of the document's DTE, with "." between thousands.
    const QMap<QString, QString> totales = {
        {QStringLiteral("FACA0330100000081.pdf"), QStringLiteral("79.687")},
        {QStringLiteral("FACA0330100000083.pdf"), QStringLiteral("74.756")},
        {QStringLiteral("FACA0340100000012.pdf"), QStringLiteral("81.500")},
        {QStringLiteral("N_CA0610100000045.pdf"), QStringLiteral("9.628")},
        {QStringLiteral("N_CA0610100000046.pdf"), QStringLiteral("9.980")},
        {QStringLiteral("BOLB0390100000502.pdf"), QStringLiteral("48.000")},
        {QStringLiteral("BOLB0390100000505.pdf"), QStringLiteral("9.496")},
        {QStringLiteral("BOLB0390100000506.pdf"), QStringLiteral("2.490")},
        {QStringLiteral("REMR0520100000007.pdf"), QStringLiteral("92.397")},
    };
    for (const QString& p : pdfs) {
        const QString nombre = QFileInfo(p).fileName();
        SCOPED_TRACE(nombre.toStdString());
        const QString texto = TextoPdf(p);
        if (totales.contains(nombre)) {
            EXPECT_EQ(LineaTotal(texto), QStringLiteral("TOTAL $ ") + totales.value(nombre)) << texto.toStdString();
        }
        EXPECT_FALSE(texto.contains(QStringLiteral("&amp;"))) << texto.toStdString();
        // The folio of the DTE, not the suite's number.
        const QString folio = QString::number(nombre.mid(nombre.size() - 12, 8).toInt());
        EXPECT_TRUE(texto.contains(QStringLiteral("N° ") + folio)) << texto.toStdString();
        const bool timbre = !timbres.value(nombre).isEmpty();
        for (const char* leyenda : {"Timbre Electrónico SII", "Res. N° 0 de 2021", "Verifique documento: www.sii.cl"})
            EXPECT_EQ(texto.contains(QString::fromUtf8(leyenda)), timbre) << leyenda << "\n" << texto.toStdString();
        EXPECT_EQ(texto.contains(QStringLiteral("Documento sin timbre electrónico")), !timbre) << texto.toStdString();
    }
    // The customer's name as written, "&" included.
    const QString factura83 = TextoPdf(dir.filePath(QStringLiteral("pdf/FACA0330100000083.pdf")));
    EXPECT_TRUE(factura83.contains(QStringLiteral("Constructora Peñalolén & Cía. S.A."))) << factura83.toStdString();
}

}  // namespace
