#include "foundation/uMathUtils.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace {

// 10^n in extended precision, exact up to n = 27.
long double PowerOfTen(int n)
{
    long double p = 1.0L;
    for (int i = 0; i < n; ++i) {
        p *= 10.0L;
    }
    return p;
}

}  // namespace

double TQxRedondeo::SimpleRoundTo(double AValue, int ADigit)
{
    if (!std::isfinite(AValue)) {
        return AValue;
    }
    const int exponent = std::abs(ADigit);
    const long double power = PowerOfTen(exponent > 5000 ? 5000 : exponent);
    const double factor = ADigit < 0 ? static_cast<double>(1.0L / power) : static_cast<double>(power);
    if (std::isinf(factor)) {
        return 0.0;  // the unit is beyond any double: everything rounds to zero
    }
    if (factor == 0.0) {
        return AValue;  // finer than the smallest double: nothing to round
    }

    long double quotient;
    if (AValue >= 0) {
        const double biased = static_cast<double>(static_cast<long double>(AValue) + 1e-8L);
        quotient = static_cast<long double>(biased) / static_cast<long double>(factor) + 0.5L;
    } else {
        const double biased = static_cast<double>(static_cast<long double>(AValue) - 1e-8L);
        quotient = static_cast<long double>(biased) / static_cast<long double>(factor) - 0.5L;
    }
    // 2^63: beyond it the quotient has no fractional part left to round, and the conversion would overflow.
    constexpr long double kLimit = 9223372036854775808.0L;
    if (!(std::fabs(quotient) < kLimit)) {
        return AValue;
    }
    const auto n = static_cast<std::int64_t>(quotient);  // truncation toward zero
    return static_cast<double>(static_cast<long double>(n) * static_cast<long double>(factor));
}
