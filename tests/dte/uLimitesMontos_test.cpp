// How large an amount a DTE may carry: the format's 18 digits, and the 15 the writer writes whole.
#include "dte/model/uLimitesMontos.h"

#include "dte/model/uDocumentos.h"

#include <gtest/gtest.h>

#include <limits>

TEST(LimitesMontos, UnMontoSeEscribeEnteroOSeRechazaNombrandoElCampoYElLimite)
{
    const QString maximo = QStringLiteral(
        "supera el máximo que admite el formato del SII, 999.999.999.999.999.999 (18 dígitos): corrija los importes "
        "del documento; no se timbra ni se envía.");
    const QString cifras = QStringLiteral(
        "tiene más de 15 cifras significativas y el documento no puede escribirlo exacto: corrija los importes del "
        "documento; no se timbra ni se envía.");
    const struct {
        double Valor;
        QString Motivo;  // empty: it goes whole
    } casos[] = {
        {0, {}},
        {2147483647.0, {}},
        {2147483648.0, {}},
        {3570008306.0, {}},
        {-2147483649.0, {}},
        {999999999999999.0, {}},
        {1e15, {}},
        {1000000000000000.4, {}},  // rounded to pesos first
        {1e17, {}},                // 15 significant digits, and the double is that number: written whole
        // Past 2^53 the double is not the number typed: refused rather than written as another number.
        {123456789012345000.0, QStringLiteral("El monto MntTotal (123456789012344992) ") + cifras},
        {1234567890123456.0, QStringLiteral("El monto MntTotal (1234567890123456) ") + cifras},
        {999999999999999872.0,
         QStringLiteral("El monto MntTotal (999999999999999872) ") + cifras},  // the last double below 10^18
        {1e18, QStringLiteral("El monto MntTotal (1000000000000000000) ") + maximo},
        {-1e18, QStringLiteral("El monto MntTotal (-1000000000000000000) ") + maximo},
        {1e300, QStringLiteral("El monto MntTotal (") + QString::number(1e300, 'f', 0) + QStringLiteral(") ") + maximo},
        {std::numeric_limits<double>::infinity(), QStringLiteral("El monto MntTotal (sin valor) ") + maximo},
        {std::numeric_limits<double>::quiet_NaN(), QStringLiteral("El monto MntTotal (sin valor) ") + maximo},
    };
    for (const auto& c : casos)
        EXPECT_EQ(MotivoMontoFueraDelFormato(c.Valor, QStringLiteral("MntTotal")), c.Motivo) << c.Valor;
}

// The document's first amount that cannot go is named by its element (and line), the lines before the totals.
TEST(LimitesMontos, ElDocumentoNombraSuPrimerMontoFueraDelFormato)
{
    TDocumento d;
    d.cabecera.totales.mntNeto = 3000006980;
    d.cabecera.totales.iva = 570001326;
    d.cabecera.totales.mntTotal = 3570008306;
    for (int i = 0; i < 3; ++i) {
        TDetalle* l = d.detalles.AddDetalle();
        l->nroLinDet = qint16(i + 1);
        l->montoItem = 1000000000;
    }
    EXPECT_EQ(MontoFueraDelFormato(d), QString());

    d.cabecera.totales.mntTotal = 1e18;
    EXPECT_TRUE(MontoFueraDelFormato(d).startsWith(QStringLiteral("El monto MntTotal (1000000000000000000)")));

    TImpuestoAdicionalyRetencion* imp =
        d.cabecera.totales.impuestosAdicionalesYRetenciones.AddImpuestoAdicionalyRetencion();
    imp->tipoImp = QStringLiteral("27");
    imp->montoImp = 2e18;
    EXPECT_TRUE(MontoFueraDelFormato(d).startsWith(QStringLiteral("El monto MontoImp del impuesto 27 (")))
        << MontoFueraDelFormato(d).toStdString();

    // A line past the limit is named before the totals it makes.
    d.detalles.GetDetalle(1)->montoItem = 5e18;
    d.detalles.GetDetalle(2)->descuentoMonto = 5e18;
    EXPECT_TRUE(MontoFueraDelFormato(d).startsWith(
        QStringLiteral("El monto MontoItem de la línea 2 (5000000000000000000) supera el máximo")))
        << MontoFueraDelFormato(d).toStdString();

    // A global discount in percent is no amount; in pesos it is.
    TDocumento g;
    TDescuentoRecargo* dr = g.descuentosRecargos.AddDescuentoRecargo();
    ASSERT_NE(dr, nullptr);
    dr->tpoValor = QStringLiteral("%");
    dr->valorDr = 1e19;
    EXPECT_EQ(MontoFueraDelFormato(g), QString());
    dr->tpoValor = QStringLiteral("$");
    EXPECT_TRUE(MontoFueraDelFormato(g).startsWith(QStringLiteral("El monto ValorDR del descuento o recargo global")));
}
