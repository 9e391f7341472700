#pragma once
// A variant as comparable text in tests: dates as "yyyy-mm-dd hh:nn:ss", decimals exactly as the server gave them,
// Null as "NULL".

#include "platform/rtl/DateTime.h"
#include "platform/rtl/Variant.h"

inline QString TestText(const Variant& v)
{
    if (v.IsNull())
        return QStringLiteral("NULL");
    if (v.IsEmpty())
        return QStringLiteral("EMPTY");
    if (v.Type() == VarType::Date)
        return FormatDateTime(QStringLiteral("yyyy-mm-dd hh:nn:ss"), v.ToDateTime());
    if (v.Type() == VarType::Decimal)
        return v.DecimalText();
    if (v.Type() == VarType::Double)
        return v.ToDecimalText();
    return v.ToString();
}
