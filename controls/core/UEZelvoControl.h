#pragma once
// The control library's exception: a failure number and the values its message quotes, joined by "~".

#include "platform/rtl/Exceptions.h"

#include <QString>

class EZelvoControl : public Exception {
public:
    EZelvoControl(int aErrorCode, const QString& amessage, const QString& amessageParameters);
    QString ClassName() const override { return QStringLiteral("EZelvoControl"); }

    int ErrorCode;
    QString MessageParameters;
};

// The failure numbers of the library's edits and fields.
namespace ZelvoCodigo {
constexpr int PegadoNoNumerico = 165;  // data-aware edit: pasted text is not a number
constexpr int MinimoNumero = 1245;     // numeric edit: below the minimum
constexpr int MaximoNumero = 1246;     // numeric edit: above the maximum
constexpr int RangoNumero = 1247;      // numeric edit: outside the range
constexpr int FechaInvalida = 1248;    // date-time field: unreadable text
constexpr int ValorIncorrecto = 1253;  // date-time field: mask error
constexpr int FechaFueraBase = 1270;   // date-time field: outside the database's range
constexpr int FechaVacia = 1300;       // date-time field: clearing refused
constexpr int FormatoPeriodo = 1301;   // date-time field: bad period or hour text
constexpr int RangoDatos = 1479;       // data-aware edit: range check
}  // namespace ZelvoCodigo
