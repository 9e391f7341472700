#pragma once
// The named periods around a reference date ("Mes actual", "Semana anterior", "30 días previos"...), in the order
// the period combo lists them, and the dates each one spans.

#include "controls/core/UGeneral.h"
#include "platform/rtl/DateTime.h"

#include <QString>
#include <QStringList>
#include <optional>

enum TFunctionPeriod {
    fpDefUser,
    fp7DiasPrevios,
    fp7DiasSiguientes,
    fp15DiasPrevios,
    fp15DiasSiguientes,
    fp30DiasPrevios,
    fp30DiasSiguientes,
    fpAnioActual,
    fpAnioAnterior,
    fpAnioProximo,
    fpAyer,
    fpBimestreActual,
    fpBimestreAnterior,
    fpBimestreProximo,
    fpHoy,
    fpManiana,
    fpMesActual,
    fpMesAnterior,
    fpMesProximo,
    fpQuincenaActual,
    fpQuincenaAnterior,
    fpQuincenaProxima,
    fpSemanaActual,
    fpSemanaAnterior,
    fpSemanaProxima,
    fpSemestreActual,
    fpSemestreAnterior,
    fpSemestreProximo,
    fpTrimestreActual,
    fpTrimestreAnterior,
    fpTrimestreProximo,
};
inline constexpr int CantidadPeriodos = fpTrimestreProximo + 1;

// A set of periods, one bit per value.
class TFunctionPeriodSet {
public:
    TFunctionPeriodSet() = default;
    TFunctionPeriodSet(std::initializer_list<TFunctionPeriod> l)
    {
        for (TFunctionPeriod p : l)
            Incluir(p);
    }
    static TFunctionPeriodSet Todos();
    bool Contiene(TFunctionPeriod p) const { return FBits & (quint32(1) << p); }
    void Incluir(TFunctionPeriod p) { FBits |= quint32(1) << p; }
    void Excluir(TFunctionPeriod p) { FBits &= ~(quint32(1) << p); }
    bool operator==(const TFunctionPeriodSet&) const = default;

private:
    quint32 FBits = 0;
};

// "Definido por el usuario", "7 días previos", ...; "" for a value outside the table.
QString NameOfPeriod(TFunctionPeriod aPeriodo);
// The period of a name (exact text).
std::optional<TFunctionPeriod> PeriodOfName(const QString& aNombre);
// The names of the periods of the set, in the table's order.
QStringList NombresPeriodos(const TFunctionPeriodSet& aSet);

struct TRangoFechas {
    TDateTime Desde = 0;
    TDateTime Hasta = 0;
    bool operator==(const TRangoFechas&) const = default;
};
// The dates of a period around the reference R (its date part), weeks starting on aInicio. fpDefUser spans R.
TRangoFechas RangoPeriodo(TFunctionPeriod aPeriodo, TDateTime R, TDayOfWeekJw aInicio);
