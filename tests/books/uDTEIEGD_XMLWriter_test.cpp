// The dispatch-guide book as LibroGuia: the parts each sending kind carries, summary and detail rules, golden files,
// schema and xmlsec1.

#include "books/uDTEIEGD_XMLWriter.h"

#include "LibrosPrueba.h"
#include "../dte/ValidacionXml_support.h"

#include "platform/rtl/Exceptions.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace libros;

TEST(LibroGuia, PartesSegunElTipoDeEnvioGoldenYFirma)
{
    const RelojFirma reloj;
    QTemporaryDir dir;
    struct Caso {
        const char* TipoEnvio;
        bool Segmento;
        bool Periodo;
        bool Detalle;
    };
    const Caso casos[] = {
        {"TOTAL", false, true, true},
        {"PARCIAL", true, false, true},
        {"AJUSTE", true, true, true},
        {"FINAL", false, true, false},
    };
    for (const Caso& c : casos) {
        const auto libro = LibroGuias(QString::fromUtf8(c.TipoEnvio));
        TDTELibroGuiaDespacho_XMLWriter w(libro.get());
        EXPECT_EQ(w.IDEnvioLibro(), QStringLiteral("FEGD"));
        w.SetIDEnvioLibro(QStringLiteral("3"));
        const QString sinFirma = dir.filePath(QStringLiteral("guias.xml"));
        w.WriteXMLToFile(sinFirma);
        const QByteArray xml = LeerBytes(sinFirma);
        CompararConGolden(xml, QStringLiteral("libro-guias-%1.xml").arg(QString::fromUtf8(c.TipoEnvio).toLower()));
        EXPECT_EQ(xml.contains("<ResumenSegmento>"), c.Segmento) << c.TipoEnvio;
        EXPECT_EQ(xml.contains("<ResumenPeriodo>"), c.Periodo) << c.TipoEnvio;
        EXPECT_EQ(xml.contains("<Detalle>"), c.Detalle) << c.TipoEnvio;
        EXPECT_EQ(xml.contains("<NroSegmento>2</NroSegmento>"), c.Segmento && !c.Periodo) << c.TipoEnvio;

        const QString archivo = dir.filePath(QStringLiteral("LibroGuia-%1.xml").arg(QString::fromUtf8(c.TipoEnvio)));
        w.OnSign = Firmador();
        w.WriteXMLToFile(archivo);
        const QByteArray firmado = LeerBytes(archivo);
        ASSERT_TRUE(firmado.startsWith(DeclaracionLibro + "<LibroGuia ")) << c.TipoEnvio;
        EXPECT_EQ(pruebas::ErroresEsquema(firmado, QStringLiteral("LibroGuia_v10.xsd")), QString()) << c.TipoEnvio;
        QString salida;
        EXPECT_TRUE(pruebas::VerificaConXmlsec(firmado, QStringLiteral("EnvioLibro"), salida))
            << c.TipoEnvio << salida.toStdString();
    }
}

TEST(LibroGuia, ResumenYDetalle)
{
    const auto libro = LibroGuias(QStringLiteral("TOTAL"));
    TDTELibroGuiaDespacho_XMLWriter w(libro.get());
    const QString xml = w.LibroGuiaDespacho();
    // A summary with nothing: the sale guides and their amount as 0, the annulled counts left out.
    TDTEIEGD_Resumen& r = *libro->ResumenPeriodo();
    r.TotFolAnulado = r.TotGuiaAnulada = r.TotGuiaVenta = r.TotMntGuiaVta = 0;
    while (r.TotTraslado().Count() > 0)
        r.RemoveTotTraslado(r.TotTraslado().Items(0));
    EXPECT_TRUE(w.LibroGuiaDespacho().contains(QStringLiteral(
        "<ResumenPeriodo><TotGuiaVenta>0</TotGuiaVenta><TotMntGuiaVta>0</TotMntGuiaVta></ResumenPeriodo>")));

    EXPECT_TRUE(xml.contains(QStringLiteral("<IVA>1900</IVA><MntTotal>11900</MntTotal><TpoDocRef>33</TpoDocRef>"
                                            "<FolioDocRef>1234</FolioDocRef><FchDocRef>2021-03-05</FchDocRef>"
                                            "</Detalle>")));
    // A reference without a folio: type and date only.
    EXPECT_TRUE(xml.contains(QStringLiteral("<MntTotal>23800</MntTotal><TpoDocRef>33</TpoDocRef><FchDocRef>"
                                            "2021-03-01</FchDocRef></Detalle>")));
    // No VAT: neither rate nor VAT; no reference: none of the three.
    EXPECT_TRUE(xml.contains(QStringLiteral("<Detalle><Folio>9</Folio><TpoOper>5</TpoOper><FchDoc>2021-03-10</FchDoc>"
                                            "<RUTDoc>76543210-3</RUTDoc><RznSoc>Bodega Central</RznSoc></Detalle>")));
    EXPECT_TRUE(xml.contains(QStringLiteral("<TotTraslado><TpoTraslado>5</TpoTraslado><CantGuia>1</CantGuia>"
                                            "</TotTraslado>")));
}

TEST(LibroGuia, UnSoloIntentoDeGrabacion)
{
    QTemporaryDir dir;
    const QString destino = dir.filePath(QStringLiteral("guias.xml"));
    const auto libro = LibroGuias(QStringLiteral("TOTAL"));
    TDTELibroGuiaDespacho_XMLWriter w(libro.get());
    w.OnSign = [](const QString& in, const QString& out, const QString& nodo, QString&) {
        EXPECT_EQ(nodo, QStringLiteral("EnvioLibro"));
        return QFile::copy(in, out);
    };
    int intentos = 0;
    w.Grabar = [&intentos](const QString&, const QByteArray&) {
        ++intentos;
        throw EInOutError(QStringLiteral("bloqueado"));
    };
    EXPECT_THROW(w.WriteXMLToFile(destino), EInOutError);
    EXPECT_EQ(intentos, 1);
}
