// The folio-consumption report and the daily sales summary: folio ranges, totals, golden files, schema and
// xmlsec1.

#include "books/uDTEIEReporteConsumoFolios_XMLWriter.h"

#include "LibrosPrueba.h"
#include "../dte/ValidacionXml_support.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <vector>

using namespace libros;

TEST(ReporteConsumoFolios, RangosDeFolios)
{
    struct Linea {
        double Folio;
        bool Anulado;
    };
    struct Caso {
        const char* Nombre;
        std::vector<Linea> Lineas;
        QList<TRangoFolios> Utilizados;
        QList<TRangoFolios> Anulados;
    };
    const Caso casos[] = {
        {"usados y uno anulado",
         {{1, false}, {2, false}, {3, false}, {4, true}, {5, false}, {6, false}},
         {{1, 3}, {5, 6}},
         {{4, 4}}},
        {"anulados en dos tramos", {{10, true}, {11, true}, {20, true}}, {}, {{10, 11}, {20, 20}}},
        {"un folio fuera de orden abre otro rango", {{5, false}, {3, false}, {4, false}}, {{5, 5}, {3, 4}}, {}},
        {"repetido", {{7, false}, {7, false}}, {{7, 7}, {7, 7}}, {}},
        {"sin líneas", {}, {}, {}},
    };
    for (const Caso& c : casos) {
        TDTEIEReporteConsumoFolios r;
        for (const Linea& l : c.Lineas) {
            TDTEIEV_Detalle* d = r.AddDetalle();
            d->TpoDoc = 39;
            d->NroDoc = l.Folio;
            d->EstaAnulado = l.Anulado;
        }
        // A line of another type never joins a range.
        TDTEIEV_Detalle* otro = r.AddDetalle();
        otro->TpoDoc = 41;
        otro->NroDoc = 2;
        QList<TRangoFolios> utilizados, anulados;
        CalcularRangos(r, 39, utilizados, anulados);
        EXPECT_EQ(utilizados, c.Utilizados) << c.Nombre;
        EXPECT_EQ(anulados, c.Anulados) << c.Nombre;
    }
}

TEST(ReporteConsumoFolios, GoldenValidaYVerifica)
{
    const RelojFirma reloj;
    QTemporaryDir dir;
    const auto reporte = ReporteConsumoFolios();
    TDTEIEReporteConsumoFolios_XMLWriter w(reporte.get());
    EXPECT_EQ(w.IDEnvioLibro(), QString());
    EXPECT_EQ(w.NodeToSign(), QStringLiteral("DocumentoConsumoFolios"));
    w.SetIDEnvioLibro(QStringLiteral("20210310"));
    EXPECT_EQ(w.IDEnvioLibro(), QStringLiteral("RCOF20210310"));

    const QString sinFirma = dir.filePath(QStringLiteral("rcof.xml"));
    w.WriteXMLToFile(sinFirma);
    const QByteArray xml = LeerBytes(sinFirma);
    CompararConGolden(xml, QStringLiteral("consumo-folios.xml"));
    EXPECT_TRUE(xml.contains("<Resumen><TipoDocumento>39</TipoDocumento><MntNeto>4202</MntNeto><MntIva>798</MntIva>"
                             "<MntExento>0</MntExento><MntTotal>5000</MntTotal><FoliosEmitidos>5</FoliosEmitidos>"
                             "<FoliosAnulados>1</FoliosAnulados><FoliosUtilizados>6</FoliosUtilizados>"
                             "<RangoUtilizados><Inicial>1</Inicial>\r\n<Final>3</Final>\r\n</RangoUtilizados>"
                             "<RangoUtilizados><Inicial>5</Inicial>\r\n<Final>6</Final>\r\n</RangoUtilizados>"
                             "<RangoAnulados><Inicial>4</Inicial>\r\n<Final>4</Final>\r\n</RangoAnulados></Resumen>"));
    // A type without lines: its totals and no range. Line breaks only inside the ranges.
    EXPECT_TRUE(xml.contains("<FoliosUtilizados>0</FoliosUtilizados></Resumen>"));
    EXPECT_EQ(xml.count("\r\n"), 6);
    EXPECT_EQ(xml.count('\n'), 6);
    EXPECT_FALSE(xml.contains("TmstFirma<"));
    EXPECT_FALSE(xml.contains("TasaIVA"));

    const QString archivo = dir.filePath(QStringLiteral("Reporte_Consumo_Folios_10-03-2021_1.xml"));
    w.OnSign = Firmador();
    w.WriteXMLToFile(archivo);
    const QByteArray firmado = LeerBytes(archivo);
    ASSERT_TRUE(firmado.startsWith(DeclaracionLibro + "<ConsumoFolios "));
    EXPECT_EQ(pruebas::ErroresEsquema(firmado, QStringLiteral("ConsumoFolio_v10.xsd")), QString());
    QString salida;
    EXPECT_TRUE(pruebas::VerificaConXmlsec(firmado, QStringLiteral("DocumentoConsumoFolios"), salida))
        << salida.toStdString();
}

TEST(ResumenVentasDiarias, TasaSoloCuandoHay)
{
    const RelojFirma reloj;
    QTemporaryDir dir;
    const auto reporte = ReporteConsumoFolios();
    TDTEIEResumenVentasDiarias_XMLWriter w(reporte.get());
    w.SetIDEnvioLibro(QStringLiteral("20210310"));
    const QString sinFirma = dir.filePath(QStringLiteral("rvd.xml"));
    w.WriteXMLToFile(sinFirma);
    const QByteArray xml = LeerBytes(sinFirma);
    CompararConGolden(xml, QStringLiteral("resumen-ventas-diarias.xml"));
    EXPECT_TRUE(xml.contains("<MntIva>798</MntIva><TasaIVA>19</TasaIVA><MntExento>0</MntExento>"));
    EXPECT_EQ(xml.count("TasaIVA"), 2);  // type 41 has rate 0

    const QString archivo = dir.filePath(QStringLiteral("Resumen_Ventas_Diarias_20210310_1.xml"));
    w.OnSign = Firmador();
    w.WriteXMLToFile(archivo);
    const QByteArray firmado = LeerBytes(archivo);
    EXPECT_EQ(pruebas::ErroresEsquema(firmado, QStringLiteral("ConsumoFolio_v10.xsd")), QString());
    QString salida;
    EXPECT_TRUE(pruebas::VerificaConXmlsec(firmado, QStringLiteral("DocumentoConsumoFolios"), salida))
        << salida.toStdString();
}
