// The main window's rules as tables: the XML shown, where results go, the date check, the certificate warning with a
// fixed day and its own ini folder, the number filters and the enabling of the actions.
#include "app/uOvalinReglas.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

TEST(OvalinReglas, XmlFileName)
{
    EXPECT_EQ(NombreArchivoXML("SII", "33", "FAC", "A0001000000012"), QStringLiteral("SII_FACA0001000000012.xml"));
    EXPECT_EQ(NombreArchivoXML("Boleta", "39", "BOL", "B0001000000003"), QStringLiteral("Boleta_B0001000000003.xml"));
    EXPECT_EQ(NombreArchivoXML("RTA_SII", "41 ", "BOL", "0001"), QStringLiteral("RTA_SII_0001.xml"));
    EXPECT_EQ(NombreArchivoXML("SII", "52", "R/E", "0001"), QStringLiteral("SII_R_E0001.xml"));
}

TEST(OvalinReglas, XmlTextByPrefix)
{
    const QString decl = QStringLiteral("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>");
    const QString xsl = QStringLiteral("<?xml-stylesheet type=\"text/xsl\" href=\"/sis/ResSIIViewer.xsl\"?>");
    const struct {
        const char* Prefijo;
        QString Texto;
        QString Hoja;
        QString Esperado;
    } casos[] = {
        {"SII", "<DTE>\n</DTE>", "", decl + "\r\n<DTE>\r\n</DTE>"},
        {"SII", "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\r\n<DTE/>", "",
         "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\r\n<DTE/>"},
        {"SII", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<DTE/>", "",
         decl + "\r\n<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<DTE/>"},
        {"RTA_SII", "<?xml version=\"1.0\"?>\n<RESP/>", "/sis/ResSIIViewer.xsl",
         "<?xml version=\"1.0\"?>\r\n" + xsl + "\r\n<RESP/>"},
        {"RTA_SII", "<?xml version=\"1.0\"?>\n<RESP/>", "", "<?xml version=\"1.0\"?>\r\n<RESP/>"},
        {"Boleta", "<DTE>\n</DTE>", "/sis/ResSIIViewer.xsl", "<DTE>\n</DTE>"},
    };
    for (const auto& c : casos)
        EXPECT_EQ(TextoXMLAMostrar(QString::fromLatin1(c.Prefijo), c.Texto, c.Hoja), c.Esperado) << c.Prefijo;
    // The declared encoding is the file's.
    EXPECT_EQ(BytesXMLAMostrar(decl + "\r\n<R>ñ</R>").right(8), QByteArray("<R>\xf1</R>"));
    EXPECT_EQ(BytesXMLAMostrar("<R>ñ</R>"), QByteArray("<R>\xc3\xb1</R>"));
}

TEST(OvalinReglas, DocumentColumnSaysTheTypeEvenUnnamed)
{
    EXPECT_EQ(TextoColumnaDocumento(QStringLiteral("33 - Factura electrónica"), QStringLiteral("33")),
              QStringLiteral("33 - Factura electrónica"));
    // The types table does not name the type: the joined text is empty (null) or blank; the code stands for it.
    EXPECT_EQ(TextoColumnaDocumento(QString(), QStringLiteral("39")), QStringLiteral("39"));
    EXPECT_EQ(TextoColumnaDocumento(QStringLiteral("  "), QStringLiteral("61 ")), QStringLiteral("61"));
    EXPECT_EQ(TextoColumnaDocumento(QString(), QString()), QString());
}

TEST(OvalinReglas, ResultRouting)
{
    EXPECT_EQ(RutaResultados({}), TRutaResultados::Ninguno);
    EXPECT_EQ(RutaResultados({"Documentos enviados: 3"}), TRutaResultados::Caja);
    EXPECT_EQ(RutaResultados({"<!DOCTYPE HTML PUBLIC><html></html>"}), TRutaResultados::Html);
    EXPECT_EQ(RutaResultados({"<!doctype html>"}), TRutaResultados::Caja);  // the test is by exact case
    EXPECT_EQ(RutaResultados({"a", "<!DOCTYPE HTML>"}), TRutaResultados::Log);
}

TEST(OvalinReglas, DateCheck)
{
    const TDateTime d = EncodeDate(2026, 12, 13);
    EXPECT_TRUE(FechasEnOrden(d, d));
    EXPECT_TRUE(FechasEnOrden(d, d + 1));
    EXPECT_FALSE(FechasEnOrden(d, d - 1));
    EXPECT_TRUE(FechasEnOrden(d + 0.9, d));  // the hour does not count
}

TEST(OvalinReglas, CertificateWarningOnceADay)
{
    QTemporaryDir dir;
    const QString carpeta = dir.path() + u'/';
    const TDateTime hoy = EncodeDate(2026, 12, 13);
    const auto aviso = [&](bool hay, int dias, TDateTime dia) {
        return AvisoVigenciaCertificado(carpeta, QStringLiteral("EMP01"), QStringLiteral("DEMO"), hay, hoy + dias, dia);
    };
    EXPECT_EQ(aviso(false, 100, hoy), TAvisoCertificado::SinCertificado);
    EXPECT_EQ(aviso(true, 31, hoy), TAvisoCertificado::Ninguno);
    EXPECT_EQ(aviso(true, 30, hoy), TAvisoCertificado::Vence);
    EXPECT_EQ(aviso(true, 30, hoy), TAvisoCertificado::Ninguno);    // the same day: once
    EXPECT_EQ(aviso(true, 30, hoy + 1), TAvisoCertificado::Vence);  // the next day again
    EXPECT_EQ(AvisoVigenciaCertificado(carpeta, QStringLiteral("EMP02"), QStringLiteral("DEMO"), true, hoy, hoy),
              TAvisoCertificado::Vence);  // per company
    EXPECT_TRUE(QFile::exists(carpeta + QStringLiteral("General.ini")));
    EXPECT_EQ(TextoAvisoCertificado(TAvisoCertificado::Vence, hoy),
              QStringLiteral("Su certificado digital vencerá el día: ") + DateToStr(hoy) + u'.');
}

TEST(OvalinReglas, NumberFilterAndManualState)
{
    EXPECT_EQ(NumeroFiltro(QStringLiteral("A0001-00000012")), QStringLiteral("A000100000012"));
    EXPECT_EQ(NumeroFiltro(QStringLiteral("     -        ")), QString());
    EXPECT_TRUE(PuedeCambiarEstadoSIIManual(QStringLiteral("Enviado"), true));
    EXPECT_FALSE(PuedeCambiarEstadoSIIManual(QStringLiteral("Enviado"), false));
    EXPECT_FALSE(PuedeCambiarEstadoSIIManual(QStringLiteral("Pendiente"), true));
}

TEST(OvalinReglas, ActionEnabling)
{
    TEstadoAcciones e;
    auto h = HabilitacionAcciones(e);
    EXPECT_TRUE(h["actActualizarCompPendSII"]);
    EXPECT_FALSE(h["actEnvRecSII"]);
    EXPECT_FALSE(h["actSelectAll"]);
    e.SIIPendientes = e.SIIEnviados = false;
    EXPECT_TRUE(HabilitacionAcciones(e)["actActualizarCompPendSII"]);
    e.SIIRechazados = false;
    EXPECT_FALSE(HabilitacionAcciones(e)["actActualizarCompPendSII"]);
    e.CLIPendientes = e.CLIEnviados = e.CLIRechazados = false;
    EXPECT_TRUE(HabilitacionAcciones(e)["actActualizarCompPendCLI"]);
    e.CLILeidos = false;
    EXPECT_FALSE(HabilitacionAcciones(e)["actActualizarCompPendCLI"]);
    e.FilasSII = 2;
    e.FilasAceptados = 1;
    e.FilasActiva = 1;
    h = HabilitacionAcciones(e);
    EXPECT_TRUE(h["actEnvRecSII"]);
    EXPECT_TRUE(h["actEnviarAceptados"]);
    EXPECT_TRUE(h["actReciboLey19983"]);
    EXPECT_FALSE(h["actEnviarBoletas"]);
    EXPECT_FALSE(h["actEnviarCli"]);
    EXPECT_TRUE(h["actUnSelectAll"]);
}

}  // namespace

TEST(OvalinReglas, HelpFileByTheInstalledSystems)
{
    const TArchivosAyuda todos{QStringLiteral("Restaurante.chm"), QStringLiteral("SistemaX.chm"),
                               QStringLiteral("Ventas2.chm")};
    const struct {
        const char* Sistemas;
        TArchivosAyuda Archivos;
        const char* Esperado;
    } casos[] = {
        {"VCOX", todos, "/opt/sis/Restaurante.chm"},  // the restaurant module first
        {"VCX", todos, "/opt/sis/SistemaX.chm"},
        {"VC", todos, "/opt/sis/Ventas2.chm"},
        {"VCO", {QString(), QStringLiteral("SistemaX.chm"), QString()}, "/opt/sis/Ventas.chm"},  // not set: default
        {"", {}, "/opt/sis/Ventas.chm"},
    };
    for (const auto& c : casos)
        EXPECT_EQ(ArchivoAyudaOvalin(QStringLiteral("/opt/sis"), QLatin1String(c.Sistemas), c.Archivos),
                  QLatin1String(c.Esperado))
            << c.Sistemas;
    EXPECT_EQ(ArchivoAyudaOvalin(QString(), QStringLiteral("V"), {}), QStringLiteral("Ventas.chm"));
}

TEST(OvalinReglas, TecladoSegunElAjusteDeLaMaquina)
{
    const std::pair<const char*, TTecladoInicio> casos[] = {
        {"", TTecladoInicio::Tactil},
        {"TACTIL", TTecladoInicio::Tactil},
        {"otro", TTecladoInicio::Tactil},
        {"PROGRAMA", TTecladoInicio::Programa},
        {" programa ", TTecladoInicio::Programa},
        {"NINGUNO", TTecladoInicio::Ninguno},
        {"Ninguno", TTecladoInicio::Ninguno},
    };
    for (const auto& [valor, teclado] : casos)
        EXPECT_EQ(TecladoSegunAjuste(QString::fromLatin1(valor)), teclado) << valor;
    // The log names the program, or says that the keyboard actions show nothing.
    EXPECT_EQ(LineaTecladoInstalado(TTecladoInicio::Programa, QStringLiteral("/comun/prTeclado")),
              QStringLiteral("Teclado en pantalla: el programa /comun/prTeclado."));
    EXPECT_TRUE(LineaTecladoInstalado(TTecladoInicio::Ninguno, QString()).contains(QStringLiteral("ninguno")));
}
