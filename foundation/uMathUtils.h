#pragma once
// The one rounding routine of the program. Every amount written into a tax document and every book total is
// rounded here, so its arithmetic is fixed to the last bit: x87 80-bit extended intermediates, double storage of
// the biased value, of the factor and of the result.

#include <limits>

static_assert(std::numeric_limits<long double>::digits >= 64,
              "SimpleRoundTo needs an 80-bit extended long double (x86-64); results would differ on this target");

class TQxRedondeo {
public:
    // Rounds `AValue` to a multiple of 10^ADigit (-2: hundredths, 0: units, 1: tens), halves away from zero.
    // A bias of 1e-8 (in units of the value) is added away from zero before rounding, so a value up to 1e-8
    // below a half still rounds away from zero (2.675 -> 2.68 although the double is 2.67499999...).
    // The result is never -0. NaN and infinities come back unchanged; so does a value too large for the
    // rounding unit to matter (its quotient does not fit a 64-bit integer). A unit beyond the double range
    // (ADigit > 308) gives 0.
    static double SimpleRoundTo(double AValue, int ADigit);
};
