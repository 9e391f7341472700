// The folio-consumption reports of the demo company's March 2024 receipts: the annulled receipt, the one in the
// second currency, the internal seller's and the accepted credit note cancelling receipt 501 each land where they
// belong (the amounts against the documents: CifrasDemo_db_test.cpp).

#include "CertificadoLibros.h"
#include "books/udmReporteConsumoFoliosBoletas.h"

#include "DocumentosDemo.h"
#include "dte/signature/uCertificadoActivo.h"
#include "foundation/uQxStrUtils.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

class ReportesDemo : public demo::BaseDemo {};

// The summary of one document type in a report file.
QByteArray Resumen(const QByteArray& Xml, int Tipo)
{
    const qsizetype i = Xml.indexOf("<TipoDocumento>" + QByteArray::number(Tipo) + "</TipoDocumento>");
    return i < 0 ? QByteArray() : Xml.mid(i, Xml.indexOf("</Resumen>", i) - i);
}

}  // namespace

TEST_F(ReportesDemo, LasBoletasDeMarzo)
{
    // The demo's first receipt day is in 2021; the run here starts on the day of its first March receipt.
    Ejecutar(QStringLiteral("UPDATE GVA16 SET FECHA_INC_BOLETA = '20240314'"));
    // The receipts were sent (a report never declares one the authority did not receive).
    Ejecutar(QStringLiteral("UPDATE GVA12DE SET ESTADO_DE = 'S' WHERE T_COMP = 'BOL' AND ESTADO_DE = 'P'"));
    Ejecutar(QStringLiteral("SELECT set_config('ovln.fecha_servidor', '2024-03-19 09:00:00', false)"));
    QTemporaryDir carpeta;
    CertificadoLibros consulta;
    TCertificadoActivo certificado{consulta, QStringLiteral("ANA"), true, false};
    TdmReporteConsumoFoliosBoletas m(Conexion());
    m.CertificadoActivo = &certificado;
    m.DatosEmisor.CUIT = QStringLiteral("76354771-K");
    m.DatosEmisor.FechaInclusionBoleta = EncodeDate(2021, 1, 4);
    TFiltroReporteBoletas filtro;
    filtro.SetTipoLibro(QStringLiteral("Reporte_Consumo_Folios"));
    filtro.PathToSave = carpeta.path();
    // 14 to 18 March; the 17th has nothing.
    EXPECT_EQ(m.GenerarReportes(filtro), 5);
    const auto leer = [&](const char* Dia) {
        QFile f(carpeta.path() +
                QStringLiteral("/76354771-K_Reporte_Consumo_Folios_%1-03-2024_1.xml").arg(QLatin1String(Dia)));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    // The 15th: receipt 503, the exempt one and the annulled one.
    EXPECT_TRUE(Resumen(leer("15"), 39).contains("<FoliosAnulados>1</FoliosAnulados>"))
        << Resumen(leer("15"), 39).toStdString();
    // The 16th: the second-currency receipt at its rate and the internal seller's, whose folio the authority has.
    EXPECT_TRUE(Resumen(leer("16"), 39).contains("<MntTotal>11990</MntTotal>"))
        << Resumen(leer("16"), 39).toStdString();
    EXPECT_TRUE(Resumen(leer("16"), 39).contains("<FoliosEmitidos>2</FoliosEmitidos>"));
    EXPECT_TRUE(Resumen(leer("17"), 39).contains("<FoliosEmitidos>0</FoliosEmitidos>"));
    // The 18th: the accepted credit note cancelling receipt 501.
    EXPECT_TRUE(Resumen(leer("18"), 61).contains("<MntNeto>8387</MntNeto>")) << leer("18").toStdString();
    EXPECT_EQ(Scalar(Conexion(), QStringLiteral("SELECT COUNT(*) FROM RELACION_DTES_CONSUMO_FOLIOS WHERE N_COMP = "
                                                "'B0390100000506'"))
                  .ToInt(),
              1);
}
