#include "dte/model/uLimitesMontos.h"

#include "dte/model/uDocumentos.h"
#include "dte/xml/uDTEXMLUtil.h"

#include <cmath>

namespace {

// 10^18: the first whole amount of 19 digits.
constexpr double PrimerMontoDe19Digitos = 1e18;
// 10^15: the first whole amount the writer may write with fewer digits than it has.
constexpr double PrimerMontoDe16Digitos = 1e15;

}  // namespace

QString MotivoMontoFueraDelFormato(double Valor, const QString& Elemento)
{
    const double pesos = std::nearbyint(Valor);
    // The usual case, without a text made.
    if (std::fabs(pesos) < PrimerMontoDe16Digitos)
        return QString();
    if (!std::isfinite(pesos) || std::fabs(pesos) >= PrimerMontoDe19Digitos)
        return QStringLiteral("El monto %1 (%2) supera el máximo que admite el formato del SII, "
                              "999.999.999.999.999.999 (18 dígitos): corrija los importes del documento; no se timbra "
                              "ni se envía.")
            .arg(Elemento, std::isfinite(pesos) ? QString::number(pesos, 'f', 0) : QStringLiteral("sin valor"));
    // Below 10^18 a whole double converts exactly; the writer's form of it must say the same digits.
    const QString exacto = QString::number(static_cast<qint64>(pesos));
    if (TDTEXMLUtil::FloatToXmlString(pesos) != exacto)
        return QStringLiteral("El monto %1 (%2) tiene más de 15 cifras significativas y el documento no puede "
                              "escribirlo exacto: corrija los importes del documento; no se timbra ni se envía.")
            .arg(Elemento, exacto);
    return QString();
}

QString MontoFueraDelFormato(const TDocumento& Doc)
{
    QString motivo;
    // The element's name is made only for an amount that does not fit.
    const auto revisar = [&motivo](double Valor, const auto& Elemento) {
        if (std::fabs(Valor) < PrimerMontoDe16Digitos - 1)
            return true;
        motivo = MotivoMontoFueraDelFormato(Valor, Elemento());
        return motivo.isEmpty();
    };
    // The lines first: a total past the limit comes of them.
    for (const TDetalle& d : Doc.detalles) {
        const auto linea = [&d](const char* Elemento) {
            return QStringLiteral("%1 de la línea %2").arg(QLatin1String(Elemento)).arg(d.nroLinDet);
        };
        if (!revisar(d.montoItem, [&] { return linea("MontoItem"); }) ||
            !revisar(d.descuentoMonto, [&] { return linea("DescuentoMonto"); }) ||
            !revisar(d.recargoMonto, [&] { return linea("RecargoMonto"); }))
            return motivo;
    }
    for (const TDescuentoRecargo& dr : Doc.descuentosRecargos)
        if (dr.tpoValor.trimmed() == u"$" && !revisar(dr.valorDr, [&] {
                return QStringLiteral("ValorDR del descuento o recargo global %1").arg(dr.nroLinDr);
            }))
            return motivo;
    const TTotales& t = Doc.cabecera.totales;
    for (const TImpuestoAdicionalyRetencion& i : t.impuestosAdicionalesYRetenciones)
        if (!revisar(i.montoImp, [&] { return QStringLiteral("MontoImp del impuesto %1").arg(i.tipoImp.trimmed()); }))
            return motivo;
    const struct {
        double Valor;
        const char* Elemento;
    } totales[] = {{t.mntNeto, "MntNeto"},
                   {t.mntExe, "MntExe"},
                   {t.mntBase, "MntBase"},
                   {t.mntMargenCom, "MntMargenCom"},
                   {t.iva, "IVA"},
                   {t.ivaProp, "IVAProp"},
                   {t.ivaTerc, "IVATerc"},
                   {t.ivaNoRet, "IVANoRet"},
                   {t.credEC, "CredEC"},
                   {t.grntDep, "GrntDep"},
                   {t.valComNeto, "ValComNeto"},
                   {t.valComExe, "ValComExe"},
                   {t.valComIva, "ValComIVA"},
                   {t.mntTotal, "MntTotal"},
                   {t.montoNF, "MontoNF"},
                   {t.montoPeriodo, "MontoPeriodo"},
                   {t.saldoAnterior, "SaldoAnterior"},
                   {t.vlrPagar, "VlrPagar"},
                   {t.TotalPeriodo, "TotalPeriodo"}};
    for (const auto& c : totales)
        if (!revisar(c.Valor, [&] { return QString::fromLatin1(c.Elemento); }))
            return motivo;
    return motivo;
}
