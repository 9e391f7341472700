// The receipts book: service totals computed from the detail lines, the receipt detail line, the golden file and
// the signature in the DTE namespace, checked by our verifier and independently.

#include "books/uDTEIELibroBoletas_XMLWriter.h"

#include "LibrosPrueba.h"
#include "../dte/ValidacionXml_support.h"

#include "dte/signature/uDTESign.h"

#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace libros;

TEST(LibroBoletas, TotalesPorServicioDesdeElDetalle)
{
    const auto libro = LibroBoletas();
    struct Caso {
        qint32 Servicio;
        qint32 Tipo;
        int Cantidad;
        double Exento, Total, Tasa, Neto, IVA;
        int DiaDevengo;
    };
    const Caso casos[] = {
        {1, 39, 1, 0, 1190, 19, 1000, 190, 3},
        // The first rate that is not 0 decides; the accrual date is the last line's.
        {2, 39, 2, 100, 3670, 19, 3000, 570, 28},
        // Exempt and other taxes stay out of the net: (4320 - 500 - 250) / 1.19.
        {3, 39, 2, 500, 4320, 19, 3000, 570, 9},
        {4, 39, 1, 0, 5950, 19, 5000, 950, 12},
        // Without a rate, neither net nor VAT.
        {4, 41, 1, 3000, 3000, 0, 0, 0, 12},
        {3, 41, 1, 800, 800, 0, 0, 0, 13},
    };
    for (const Caso& c : casos) {
        const auto t = CalcularTotalesServicio(*libro, c.Servicio, c.Tipo);
        ASSERT_TRUE(t.has_value()) << c.Servicio << "/" << c.Tipo;
        EXPECT_EQ(t->Cantidad, c.Cantidad) << c.Servicio << "/" << c.Tipo;
        EXPECT_EQ(t->MntExe, c.Exento) << c.Servicio << "/" << c.Tipo;
        EXPECT_EQ(t->MntTotal, c.Total) << c.Servicio << "/" << c.Tipo;
        EXPECT_EQ(t->Tasa, c.Tasa) << c.Servicio << "/" << c.Tipo;
        EXPECT_EQ(t->Neto, c.Neto) << c.Servicio << "/" << c.Tipo;
        EXPECT_EQ(t->IVA, c.IVA) << c.Servicio << "/" << c.Tipo;
        EXPECT_EQ(t->Devengo, EncodeDate(2021, 3, c.DiaDevengo)) << c.Servicio << "/" << c.Tipo;
    }
    EXPECT_FALSE(CalcularTotalesServicio(*libro, 1, 41).has_value());
    EXPECT_FALSE(CalcularTotalesServicio(*libro, 1, 61).has_value());
    // Whole tickets of every kind-4 line, type 41 included: 12 + 3.
    EXPECT_EQ(CantidadTickets(*libro), 15);
}

TEST(LibroBoletas, ResumenesYDetalle)
{
    const RelojFirma reloj;
    const auto libro = LibroBoletas();
    TDTEIELibroBoletas_XMLWriter w(libro.get());
    w.SetIDEnvioLibro(QStringLiteral("5"));

    const QString p39 = w.GetTotalesPeriodo(*libro->GetResumenPeriodoByTpoDoc(39));
    EXPECT_EQ(p39.count(QStringLiteral("<TasaIVA>19</TasaIVA>")), 4);
    EXPECT_TRUE(p39.contains(QStringLiteral("<TotalesServicio><TpoServ>1</TpoServ><TotDoc>1</TotDoc><TotMntExe>0"
                                            "</TotMntExe><TotMntNeto>1000</TotMntNeto><TasaIVA>19</TasaIVA>"
                                            "<TotMntIVA>190</TotMntIVA><TotMntTotal>1190</TotMntTotal>"
                                            "</TotalesServicio>")));
    EXPECT_TRUE(p39.contains(QStringLiteral("<TpoServ>2</TpoServ><PeriodoDevengado>2021-03</PeriodoDevengado>")));
    EXPECT_TRUE(p39.contains(QStringLiteral("<TotTicket>15</TotTicket></TotalesServicio>")));
    const QString p41 = w.GetTotalesPeriodo(*libro->GetResumenPeriodoByTpoDoc(41));
    EXPECT_FALSE(p41.contains(QStringLiteral("TasaIVA")));
    EXPECT_FALSE(p41.contains(QStringLiteral("<TotAnulado>")));
    EXPECT_TRUE(p41.contains(QStringLiteral("<TotMntNeto>0</TotMntNeto><TotMntIVA>0</TotMntIVA>")));

    // A receipt line: no OtrosImp (the published schema has none), tickets only for kind 4.
    const QString detalles = w.LibroVenta();
    EXPECT_FALSE(detalles.contains(QStringLiteral("OtrosImp")));
    EXPECT_TRUE(detalles.contains(QStringLiteral("<Detalle><TpoDoc>39</TpoDoc><FolioDoc>104</FolioDoc><TpoServ>3"
                                                 "</TpoServ><FchEmiDoc>2021-03-09</FchEmiDoc><CdgSIISucur>81234567"
                                                 "</CdgSIISucur><RUTCliente>66666666-6</RUTCliente><MntExe>500"
                                                 "</MntExe><MntTotal>4320</MntTotal></Detalle>")));
    EXPECT_TRUE(detalles.contains(QStringLiteral("<MntTotal>5950</MntTotal><TotTicketBoleta>13</TotTicketBoleta>")));
    EXPECT_FALSE(detalles.contains(QStringLiteral("TipoOperacion")));
    EXPECT_FALSE(detalles.contains(QStringLiteral("ResumenSegmento")));
}

TEST(LibroBoletas, GoldenFirmaEnElEspacioDTE)
{
    const RelojFirma reloj;
    QTemporaryDir dir;
    const auto libro = LibroBoletas();
    TDTEIELibroBoletas_XMLWriter w(libro.get());
    w.SetIDEnvioLibro(QStringLiteral("5"));
    const QString sinFirma = dir.filePath(QStringLiteral("boletas-sin-firma.xml"));
    w.WriteXMLToFile(sinFirma);
    CompararConGolden(LeerBytes(sinFirma), QStringLiteral("libro-boletas.xml"));

    const QString archivo = dir.filePath(QStringLiteral("EspecialTotal202103.xml"));
    w.OnSign = Firmador(true);
    w.WriteXMLToFile(archivo);
    const QByteArray xml = LeerBytes(archivo);
    ASSERT_TRUE(xml.startsWith(DeclaracionLibro + "<LibroBoleta "));
    EXPECT_TRUE(xml.contains("</EnvioLibro>\r\n<Signature xmlns=\"http://www.sii.cl/SiiDte\">"));
    EXPECT_EQ(pruebas::ErroresEsquema(xml, QStringLiteral("LibroBOLETA_v10.xsd")), QString());

    TDTESign verificador;
    QString error;
    EXPECT_TRUE(verificador.Verify(archivo, QStringLiteral("LibroBoleta"), QString(), error)) << error.toStdString();

    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral(OVLN_VERIFICAR_FIRMA), archivo,
                                                 QStringLiteral(OVLN_FIXTURES_DIR "/cert/firmante.cert.der")});
    ASSERT_TRUE(p.waitForFinished(60000));
    EXPECT_EQ(p.exitCode(), 0) << p.readAll().toStdString();

    // A segment summary is written in the receipts' own form, and the book still validates.
    TDTEIEV_ResumenSegmento* s = libro->AddResumenSegmento();
    s->TpoDoc = 39;
    s->TotAnulado = 1;
    libro->Caratula()->TipoEnvio = QStringLiteral("PARCIAL");
    libro->Caratula()->NroSegmento = 1;
    w.WriteXMLToFile(archivo);
    const QByteArray parcial = LeerBytes(archivo);
    EXPECT_TRUE(parcial.contains("<ResumenSegmento><TotalesSegmento><TpoDoc>39</TpoDoc><TotAnulado>1</TotAnulado>"
                                 "<TotalesServicio><TpoServ>1</TpoServ><TotDoc>1</TotDoc><TotMntExe>0</TotMntExe>"
                                 "<TotMntTotal>1190</TotMntTotal></TotalesServicio>"));
    EXPECT_EQ(pruebas::ErroresEsquema(parcial, QStringLiteral("LibroBOLETA_v10.xsd")), QString());
}
