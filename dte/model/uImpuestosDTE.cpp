#include "dte/model/uImpuestosDTE.h"

#include "dte/model/uDocumentos.h"

#include <QSet>

#include <algorithm>

TPesoImpuesto PesoImpuestoDTE(const QString& TipoImp)
{
    // VAT the buyer retains: 15 in full, 16 in part, the retentions by product (30 to 34, 36 to 41), and the codes
    // 46 to 49 and 53 and the partial forms 301 to 481, which the schema lists without a description.
    static const QSet<int> retenciones = {15, 16, 30, 31, 32, 33,  34,  36,  37,  38,  39,  40, 41,
                                          46, 47, 48, 49, 53, 301, 321, 331, 341, 361, 371, 481};
    // Additional and specific taxes (with 50 to 52 and 271), and VAT collected in advance or on a trading margin:
    // paid by the buyer on top. 54 and 55 are left out: nothing tells their weight.
    static const QSet<int> adicionales = {14, 17, 18, 19, 23, 24, 25, 26, 27, 28, 35, 44, 45, 50, 51, 52, 271};
    bool ok = false;
    const int codigo = TipoImp.trimmed().toInt(&ok);
    if (ok && retenciones.contains(codigo))
        return TPesoImpuesto::Resta;
    if (ok && adicionales.contains(codigo))
        return TPesoImpuesto::Suma;
    return TPesoImpuesto::Incierto;
}

QList<int> TiposDTEDelImpuesto(const QString& TipoImp)
{
    bool ok = false;
    const int codigo = TipoImp.trimmed().toInt(&ok);
    if (ok && (codigo == 15 || codigo == 16))
        return {45, 46};
    return {};
}

double TasaIvaLegal(const QDate& Fecha) { return Fecha.isValid() && Fecha < QDate(2003, 10, 1) ? 18 : 19; }

std::optional<double> TasaLegalImpuestoDTE(const QString& TipoImp, const QDate& Fecha)
{
    bool ok = false;
    const int codigo = TipoImp.trimmed().toInt(&ok);
    if (!ok)
        return std::nullopt;
    switch (codigo) {
    case 14:
    case 15:
        return TasaIvaLegal(Fecha);
    case 17:
    case 18:
        return 5;
    case 19:
        return 12;
    case 23:
    case 44:
        return 15;
    case 45:
        return 50;
    default:
        break;
    }
    // The rates of article 42 since the reform that took effect on 2014-10-01; before it, other rates.
    if (Fecha.isValid() && Fecha < QDate(2014, 10, 1))
        return std::nullopt;
    switch (codigo) {
    case 24:
        return 31.5;
    case 25:
    case 26:
        return 20.5;
    case 27:
        return 10;
    case 271:
        return 18;
    default:
        return std::nullopt;
    }
}

bool EsIvaMargenDTE(const QString& TipoImp) { return TipoImp.trimmed() == QLatin1String("14"); }

bool MismoCodigoImpuesto(const QString& A, const QString& B)
{
    const QString a = A.trimmed();
    const QString b = B.trimmed();
    bool okA = false;
    bool okB = false;
    const qlonglong x = a.toLongLong(&okA);
    const qlonglong y = b.toLongLong(&okB);
    return okA && okB ? x == y : a == b;
}

namespace {

// Joins a row to the entry of its code: the amounts add up, and a rate that differs leaves the entry without one.
void Sumar(TImpuestoAdicionalyRetencion& Entrada, double TasaImp, double MontoImp)
{
    Entrada.montoImp += MontoImp;
    if (Entrada.tasaImp != TasaImp)
        Entrada.tasaImp = 0;
}

}  // namespace

bool SumarImpuestoPorCodigo(TImpuestosAdicionalesYRetenciones& Lista, const QString& TipoImp, double TasaImp,
                            double MontoImp)
{
    for (TImpuestoAdicionalyRetencion& e : Lista) {
        if (MismoCodigoImpuesto(e.tipoImp, TipoImp)) {
            Sumar(e, TasaImp, MontoImp);
            return true;
        }
    }
    TImpuestoAdicionalyRetencion* nueva = Lista.AddImpuestoAdicionalyRetencion();
    if (!nueva)
        return false;
    nueva->tipoImp = TipoImp;
    nueva->tasaImp = TasaImp;
    nueva->montoImp = MontoImp;
    return true;
}

std::vector<TImpuestoAdicionalyRetencion> ImpuestosPorCodigo(const TImpuestosAdicionalesYRetenciones& Lista)
{
    std::vector<TImpuestoAdicionalyRetencion> r;
    for (const TImpuestoAdicionalyRetencion& i : Lista) {
        const auto e = std::find_if(r.begin(), r.end(), [&](const TImpuestoAdicionalyRetencion& x) {
            return MismoCodigoImpuesto(x.tipoImp, i.tipoImp);
        });
        if (e == r.end())
            r.push_back(i);
        else
            Sumar(*e, i.tasaImp, i.montoImp);
    }
    return r;
}
