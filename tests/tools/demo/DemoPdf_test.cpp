// The PDFs the local demo leaves of the demo company's accepted documents, through the tabs of the main data module
// on the test database with the demo company: one per accepted document (the paper customer's from the print tab, the
// receipts from the receipt tab), each with the stamp stored for the document, printed from the image its template
// made: the folio, the total the DTE declares in the company's format, the texts as written, and the stamp's legends
// only where there is a stamp.
#include "DocumentosDemo.h"
#include "DocumentosPrueba.h"

#include "dte/model/uDocumentos.h"
#include "dte/model/uSistema.h"
#include "dte/xml/UDTEXMLAdapter.h"
#include "platform/rtl/Exceptions.h"
#include "tools/demo-envio/DemoClientes.h"

#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>

#include <cmath>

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

// The text of one page of a PDF (the first by default).
QString TextoPdf(const QString& pdf, int pagina = 1)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), QStringLiteral("-f"), QString::number(pagina),
                                          QStringLiteral("-l"), QString::number(pagina), pdf, QStringLiteral("-")});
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
    ASSERT_TRUE(demo::GuardarCertificadoDemo(Conexion()));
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
        // Its lines' net amounts rounded one by one (4.185 + 4.202) and the VAT on them: a peso above the receipt it
        // cancels, whose lines include VAT.
        {QStringLiteral("N_CA0610100000046.pdf"), QStringLiteral("9.981")},
        {QStringLiteral("BOLB0390100000502.pdf"), QStringLiteral("48.000")},
        // Its line at the exchange rate, 10 x 950: what the customer paid.
        {QStringLiteral("BOLB0390100000505.pdf"), QStringLiteral("9.500")},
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

// --- Every printed amount against the DTE the writer makes of the document ---------------------------------------

// The texts of every element Tag in Xml, in order (the writer puts one leaf element per line).
QStringList Elementos(const QString& Xml, const QString& Tag)
{
    QStringList v;
    const QRegularExpression re(QStringLiteral("<%1>([^<]*)</%1>").arg(Tag));
    for (auto it = re.globalMatch(Xml); it.hasNext();)
        v << it.next().captured(1);
    return v;
}

// The text of the first element Tag, its references resolved ("m&#xE9;trica" is "métrica").
QString Elemento(const QString& Xml, const QString& Tag)
{
    QString v = Elementos(Xml, Tag).value(0);
    static const QRegularExpression numerica(QStringLiteral("&#(x?)([0-9A-Fa-f]+);"));
    for (QRegularExpressionMatch m = numerica.match(v); m.hasMatch(); m = numerica.match(v))
        v.replace(m.capturedStart(), m.capturedLength(),
                  QChar(char16_t(m.captured(2).toUInt(nullptr, m.captured(1).isEmpty() ? 10 : 16))));
    v.replace(QStringLiteral("&lt;"), QStringLiteral("<"));
    v.replace(QStringLiteral("&gt;"), QStringLiteral(">"));
    v.replace(QStringLiteral("&quot;"), QStringLiteral("\""));
    v.replace(QStringLiteral("&apos;"), QStringLiteral("'"));
    v.replace(QStringLiteral("&amp;"), QStringLiteral("&"));
    return v;
}

// The blocks <Tag>...</Tag> of Xml.
QStringList Bloques(const QString& Xml, const QString& Tag)
{
    QStringList v;
    const QRegularExpression re(QStringLiteral("<%1>(.*?)</%1>").arg(Tag),
                                QRegularExpression::DotMatchesEverythingOption);
    for (auto it = re.globalMatch(Xml); it.hasNext();)
        v << it.next().captured(1);
    return v;
}

// A number of the XML as the print shows it: "." between thousands, "," before decimals ("8990" -> "8.990",
// "2490.04" -> "2.490,04").
QString Impreso(const QString& Numero)
{
    QString entero = Numero.section(u'.', 0, 0);
    const QString decimales = Numero.section(u'.', 1);
    const bool negativo = entero.startsWith(u'-');
    if (negativo)
        entero.remove(0, 1);
    for (qsizetype i = entero.size() - 3; i > 0; i -= 3)
        entero.insert(i, u'.');
    return (negativo ? QStringLiteral("-") : QString()) + entero + (decimales.isEmpty() ? QString() : u',' + decimales);
}

// The page's lines with their blanks squeezed.
QStringList Lineas(const QString& Texto)
{
    QStringList v;
    for (QString l : Texto.split(u'\n')) {
        l = l.simplified();
        if (!l.isEmpty())
            v << l;
    }
    return v;
}

// The first line at or after Desde holding every text of Textos as a whole word; -1 when none does.
qsizetype LineaCon(const QStringList& Lineas, const QStringList& Textos, qsizetype Desde = 0)
{
    for (qsizetype i = Desde; i < Lineas.size(); ++i) {
        const QStringList palabras = Lineas[i].split(u' ');
        bool todas = true;
        for (const QString& t : Textos)
            todas = todas && (t.contains(u' ') ? Lineas[i].contains(t) : palabras.contains(t));
        if (todas)
            return i;
    }
    return -1;
}

// The words of Texto appear in the page in their order (a text may wrap onto the lines below).
bool PalabrasEnOrden(const QString& Pagina, const QString& Texto)
{
    qsizetype desde = 0;
    for (const QString& w : Texto.simplified().split(u' ')) {
        desde = Pagina.indexOf(w, desde);
        if (desde < 0)
            return false;
        desde += w.size();
    }
    return true;
}

struct DocumentoImpreso {
    const char* TComp;
    const char* NComp;
    bool Guia;
};

// The demo's documents as they are, and with a large sale (invoice 83 and receipt 501 past a 32-bit integer).
class DemoPdfMontos : public DemoPdfTest, public ::testing::WithParamInterface<bool> {};

TEST_P(DemoPdfMontos, EveryPrintedAmountAndLineIsTheDteOne)
{
    if (GetParam())
        demo::VentaGrande(Conexion());
    static int argc = 1;
    static char nombre[] = "prueba";
    static char* argv[] = {nombre, nullptr};
    static QGuiApplication* app = qApp ? nullptr : new QGuiApplication(argc, argv);
    Q_UNUSED(app);
    const demo::EntornoDemo entorno(Odbc(), QStringLiteral("DEMO"));
    ASSERT_TRUE(demo::GuardarCertificadoDemo(Conexion()));
    demo::PrepararClientes(Conexion(), QStringLiteral(OVLN_DEMO_PLANTILLAS));

    // The demo's documents with a print image and a DTE of their own (receipt 505, in the second currency, was sent
    // before the demo and has none).
    const DocumentoImpreso documentos[] = {
        {"FAC", "A0330100000081", false}, {"FAC", "A0330100000082", false}, {"FAC", "A0330100000083", false},
        {"FAC", "A0340100000012", false}, {"N/C", "A0610100000045", false}, {"N/C", "A0610100000046", false},
        {"N/D", "A0560100000007", false}, {"BOL", "B0390100000501", false}, {"BOL", "B0390100000502", false},
        {"BOL", "B0390200000503", false}, {"BOL", "B0410100000031", false}, {"REM", "R0520100000007", true},
    };
    QTemporaryDir trabajo;
    TSistema sistema;
    prueba::LlenarSistema(sistema, trabajo.path() + u'/');
    sistema.ambienteProduccion = false;
    QMap<QString, QString> dtes;  // by PDF file name
    QMap<QString, QString> teds;
    for (const DocumentoImpreso& d : documentos) {
        const QString tcomp = QString::fromLatin1(d.TComp);
        const QString ncomp = QString::fromLatin1(d.NComp);
        SCOPED_TRACE((tcomp + u' ' + ncomp).toStdString());
        TDocumentos docs;
        docs.Sistema = &sistema;
        docs.AmbienteCertificacion = true;
        QString error;
        ASSERT_TRUE(demo::CargarDocumentoDemo(Conexion(), tcomp, ncomp, d.Guia, false, docs, error))
            << error.toStdString();
        ASSERT_EQ(docs.Count(), 1);
        TDocumento& doc = *docs.GetDocumento(0);
        doc.folio = &prueba::Caf(doc.cabecera.idDoc.tipoDTE);
        doc.cabecera.emisor.rutEmisor = doc.folio->dato_RUT;  // the fixture CAFs are the test issuer's
        TDTEXMLAdapter escritor{QString(), QString()};
        QString envio;
        ASSERT_TRUE(escritor.Fill(docs, envio, error)) << error.toStdString();
        ASSERT_TRUE(escritor.DocumentosRechazados().empty());
        QString archivo = tcomp + ncomp + QStringLiteral(".pdf");
        archivo.replace(u'/', u'_');
        dtes.insert(archivo, doc.xmlDTE);
        teds.insert(archivo, doc.timbreElectronico);
        db::Parameter timbre;
        timbre.Value = Variant(doc.timbreElectronico);
        Conexion().Execute(QStringLiteral("UPDATE %1 SET ESTADO_DE = 'A', XML_TIMBRE = ? WHERE N_COMP = '%2'")
                               .arg(d.Guia ? QStringLiteral("STA14DE") : QStringLiteral("GVA12DE"), ncomp),
                           {timbre});
    }
    Ejecutar(QStringLiteral("UPDATE GVA12DE SET ESTADO_DE = 'R' WHERE N_COMP IN ('B0390100000505', "
                            "'B0390100000506')"));

    QTemporaryDir dir;
    QStringList fallas;
    const QStringList pdfs = demo::GuardarPDFs(Conexion(), {}, dir.filePath(QStringLiteral("pdf")), fallas);
    EXPECT_TRUE(fallas.isEmpty()) << fallas.join(u'\n').toStdString();
    QStringList nombres;
    for (const QString& p : pdfs)
        nombres << QFileInfo(p).fileName();
    nombres.sort();
    ASSERT_EQ(nombres, dtes.keys());

    const QRegularExpression importe(QStringLiteral("^-?\\d{1,3}(\\.\\d{3})+(,\\d+)?$"));
    for (const QString& p : pdfs) {
        const QString archivo = QFileInfo(p).fileName();
        SCOPED_TRACE(archivo.toStdString());
        const QString xml = dtes.value(archivo);
        const QString texto = TextoPdf(p);
        const QStringList lineas = Lineas(texto);
        const QString ted = teds.value(archivo);
        const int tipo = Elemento(xml, QStringLiteral("TipoDTE")).toInt();
        const bool boleta = tipo == 39 || tipo == 41;

        // The stamp decodes to the DTE's, and declares its total.
        EXPECT_EQ(QString::fromLatin1(LeerTimbre(p, dir.path()).trimmed()), ted);
        EXPECT_EQ(Elemento(ted, QStringLiteral("MNT")), Elemento(xml, QStringLiteral("MntTotal")));
        EXPECT_EQ(LineaTotal(texto), QStringLiteral("TOTAL $ ") + Impreso(Elemento(xml, QStringLiteral("MntTotal"))))
            << texto.toStdString();

        // Every line: its name and description (whole, wrapped if need be), quantity, price and amount on one line,
        // its discount and its exemption below it.
        QSet<QString> declarados;  // every amount the DTE holds, as printed
        for (auto it = QRegularExpression(QStringLiteral(">(-?\\d+(?:\\.\\d+)?)<")).globalMatch(xml); it.hasNext();)
            declarados.insert(Impreso(it.next().captured(1)));
        qint64 sumaLineas = 0;
        for (const QString& det : Bloques(xml, QStringLiteral("Detalle"))) {
            const QString nmb = Elemento(det, QStringLiteral("NmbItem"));
            SCOPED_TRACE(nmb.toStdString());
            const QString monto = Elemento(det, QStringLiteral("MontoItem"));
            sumaLineas += monto.toLongLong();
            QString descripcion = nmb;
            if (!Elemento(det, QStringLiteral("DscItem")).isEmpty())
                descripcion += u' ' + Elemento(det, QStringLiteral("DscItem"));
            EXPECT_TRUE(PalabrasEnOrden(texto, descripcion)) << texto.toStdString();
            QStringList valores{Impreso(monto)};
            for (const char* t : {"QtyItem", "PrcItem"})
                if (!Elemento(det, QString::fromLatin1(t)).isEmpty())
                    valores << Impreso(Elemento(det, QString::fromLatin1(t)));
            const qsizetype fila = LineaCon(lineas, valores);
            EXPECT_GE(fila, 0) << valores.join(u' ').toStdString() << "\n" << texto.toStdString();
            const QString dcto = Elemento(det, QStringLiteral("DescuentoMonto"));
            if (!dcto.isEmpty()) {
                EXPECT_GE(LineaCon(lineas, {QStringLiteral("Descuento"), QStringLiteral("$ ") + Impreso(dcto)}, fila),
                          0)
                    << texto.toStdString();
            }
            if (Elemento(det, QStringLiteral("IndExe")) == u"1") {
                EXPECT_GE(LineaCon(lineas, {QStringLiteral("Exento")}, fila), 0) << texto.toStdString();
            }
        }
        // The lines' subtotal and what each global discount or surcharge takes off or adds, by the recalculation's
        // rule (each on the subtotal as the ones before left it): they print too, and bring the subtotal to MntNeto.
        if (!boleta) {
            double afecto = 0;
            for (const QString& det : Bloques(xml, QStringLiteral("Detalle")))
                if (Elemento(det, QStringLiteral("IndExe")) != u"1")
                    afecto += Elemento(det, QStringLiteral("MontoItem")).toDouble();
            declarados.insert(Impreso(QString::number(qint64(afecto))));
            for (const QString& dr : Bloques(xml, QStringLiteral("DscRcgGlobal"))) {
                if (Elemento(dr, QStringLiteral("IndExeDR")) == u"1")
                    continue;
                const double valor = Elemento(dr, QStringLiteral("ValorDR")).toDouble();
                const double cambio = Elemento(dr, QStringLiteral("TpoValor")) == u"%" ? afecto * valor / 100 : valor;
                const double antes = std::round(afecto);
                afecto += Elemento(dr, QStringLiteral("TpoMov")) == u"D" ? -cambio : cambio;
                declarados.insert(Impreso(QString::number(qint64(std::round(afecto) - antes))));
            }
            if (!Bloques(xml, QStringLiteral("DscRcgGlobal")).isEmpty()) {
                EXPECT_EQ(qint64(std::round(afecto)), Elemento(xml, QStringLiteral("MntNeto")).toLongLong());
            }
        }

        // A receipt's total is what its customer pays: the sum of its lines.
        if (boleta) {
            EXPECT_EQ(Elemento(xml, QStringLiteral("MntTotal")).toLongLong(), sumaLineas);
        }

        // The totals, each on its line; every global discount or surcharge and additional tax too.
        if (!boleta) {
            for (const auto& [tag, glosa] :
                 {std::pair{"MntNeto", "Monto neto"}, std::pair{"MntExe", "Monto exento"}, std::pair{"IVA", "IVA"}}) {
                const QString v = Elemento(xml, QString::fromLatin1(tag));
                if (!v.isEmpty()) {
                    EXPECT_GE(LineaCon(lineas, {QString::fromLatin1(glosa), QStringLiteral("$ ") + Impreso(v)}), 0)
                        << tag << "\n"
                        << texto.toStdString();
                }
            }
        } else if (!Elemento(xml, QStringLiteral("IVA")).isEmpty()) {
            EXPECT_GE(LineaCon(lineas, {QStringLiteral("IVA"),
                                        QStringLiteral("$ ") + Impreso(Elemento(xml, QStringLiteral("IVA")))}),
                      0)
                << texto.toStdString();
        }
        for (const QString& dr : Bloques(xml, QStringLiteral("DscRcgGlobal"))) {
            const QString palabra = Elemento(dr, QStringLiteral("TpoMov")) == u"D" ? QStringLiteral("Descuento")
                                                                                   : QStringLiteral("Recargo");
            QStringList textos{palabra};
            if (Elemento(dr, QStringLiteral("TpoValor")) == u"%")
                textos << Impreso(Elemento(dr, QStringLiteral("ValorDR"))) + QStringLiteral(" %");
            else
                textos << Impreso(Elemento(dr, QStringLiteral("ValorDR")));
            EXPECT_GE(LineaCon(lineas, textos), 0) << textos.join(u'|').toStdString() << "\n" << texto.toStdString();
        }
        for (const QString& imp : Bloques(xml, QStringLiteral("ImptoReten"))) {
            EXPECT_GE(LineaCon(lineas, {QStringLiteral("Impuesto adicional"),
                                        QStringLiteral("código ") + Elemento(imp, QStringLiteral("TipoImp")),
                                        QStringLiteral("$ ") + Impreso(Elemento(imp, QStringLiteral("MontoImp")))}),
                      0)
                << texto.toStdString();
        }
        // Net, exempt, VAT and additional taxes add up to the printed total.
        if (!boleta) {
            qint64 suma = 0;
            for (const char* t : {"MntNeto", "MntExe", "IVA"})
                suma += Elemento(xml, QString::fromLatin1(t)).toLongLong();
            for (const QString& m : Elementos(xml, QStringLiteral("MontoImp")))
                suma += m.toLongLong();
            EXPECT_EQ(suma, Elemento(xml, QStringLiteral("MntTotal")).toLongLong());
        }

        // Every reference, with no empty reason line.
        for (const QString& ref : Bloques(xml, QStringLiteral("Referencia"))) {
            const QString folio = Elemento(ref, QStringLiteral("FolioRef"));
            if (!folio.isEmpty()) {
                EXPECT_GE(LineaCon(lineas, {folio}), 0) << folio.toStdString() << "\n" << texto.toStdString();
            }
            for (const char* t : {"CodRef", "CodVndor", "CodCaja"}) {
                const QString codigo = Elemento(ref, QString::fromLatin1(t));
                if (boleta && !codigo.isEmpty()) {
                    EXPECT_TRUE(PalabrasEnOrden(texto, codigo)) << t << "\n" << texto.toStdString();
                }
            }
            const QString razon = Elemento(ref, QStringLiteral("RazonRef"));
            if (!razon.isEmpty()) {
                EXPECT_TRUE(PalabrasEnOrden(texto, razon)) << razon.toStdString() << "\n" << texto.toStdString();
            }
        }
        static const QRegularExpression razonDeRelleno(QStringLiteral("Razón: \\d$"));
        for (const QString& l : lineas) {
            EXPECT_NE(l, QStringLiteral("Razón:")) << texto.toStdString();
            EXPECT_FALSE(razonDeRelleno.match(l).hasMatch()) << texto.toStdString();
        }
        EXPECT_EQ(texto.contains(QStringLiteral("Referencias:")) || texto.contains(QStringLiteral("Documento que se "
                                                                                                  "modifica:")),
                  !Bloques(xml, QStringLiteral("Referencia")).isEmpty())
            << texto.toStdString();

        // No amount printed that the DTE does not hold (amounts of four digits and more, the ones a wrong
        // rounding or a missing discount shows in).
        for (const QString& l : lineas)
            for (const QString& palabra : l.split(u' '))
                if (importe.match(palabra).hasMatch()) {
                    EXPECT_TRUE(declarados.contains(palabra)) << palabra.toStdString() << "\n" << texto.toStdString();
                }

        // The transferable copy: invoices and the guides of a sale print it on a page of its own, with the
        // acknowledgement of receipt; a guide whose transfer is not a sale (a return, an internal transfer) has none.
        const QString copia = TextoPdf(p, 2);
        const QString cedible = tipo == 52 ? QStringLiteral("CEDIBLE CON SU FACTURA") : QStringLiteral("CEDIBLE");
        const int traslado = Elemento(xml, QStringLiteral("IndTraslado")).toInt();
        const bool transferible = tipo == 33 || tipo == 34 || (tipo == 52 && (traslado == 1 || traslado == 2));
        if (transferible) {
            EXPECT_TRUE(copia.contains(cedible)) << copia.toStdString();
            EXPECT_EQ(LineaTotal(copia), LineaTotal(texto));
            for (const char* t :
                 {"ACUSE DE RECIBO", "Nombre:", "R.U.T.:", "Fecha:", "Recinto:", "Firma:", "Ley 19.983"}) {
                EXPECT_TRUE(copia.contains(QString::fromUtf8(t))) << t << "\n" << copia.toStdString();
            }
        } else {
            EXPECT_TRUE(copia.trimmed().isEmpty()) << traslado << "\n" << copia.toStdString();
        }
        EXPECT_FALSE(texto.contains(QStringLiteral("CEDIBLE")));
        EXPECT_FALSE(texto.contains(QStringLiteral("ACUSE DE RECIBO")));
    }
}

INSTANTIATE_TEST_SUITE_P(Demo, DemoPdfMontos, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& i) {
                             return std::string(i.param ? "VentaGrande" : "Demo");
                         });

}  // namespace

namespace {

// The month's books wait when the send run itself could not send (its documents are all still pending); a document's
// own failure does not stop them.
TEST(DemoEnvio, BooksWaitForARunThatCouldNotSend)
{
    const struct {
        const char* Linea;
        bool Corrida;
    } casos[] = {
        {"No se envió al SII: no se encuentra la carpeta de esquemas del SII /x/esquemas", true},
        {"No se pudo completar el envío y la recepción con el SII: Se perdió la conexión con el servidor de base de "
         "datos.",
         true},
        {"Factura electrónica - A0330100000081: No se envió al SII (RUT del emisor no autorizado)", false},
        {"Factura electrónica - A0330100000082 - Estado: Aceptado", false},
    };
    for (const auto& c : casos) {
        EXPECT_EQ(demo::EnvioNoCompletado(QString::fromUtf8(c.Linea)), c.Corrida) << c.Linea;
    }
}

}  // namespace
