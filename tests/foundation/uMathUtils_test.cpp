#include "foundation/uMathUtils.h"

#include <gtest/gtest.h>

#include <cmath>
#include <iomanip>
#include <limits>
#include <vector>

TEST(TQxRedondeoTest, ExtendedPrecisionIsAvailable)
{
    // The rounding of every amount depends on the x87 80-bit format; fail loudly anywhere else.
    EXPECT_GE(std::numeric_limits<long double>::digits, 64);
}

TEST(TQxRedondeoTest, SimpleRoundToTable)
{
    struct Case {
        double value;
        int digit;
        double expected;
    };
    const std::vector<Case> cases = {
        {2.675, -2, 2.68},  // the double is 2.67499999..., the bias carries it over the half
        {-2.675, -2, -2.68},
        {0.5, 0, 1.0},
        {-0.5, 0, -1.0},
        {2.5, 0, 3.0},
        {1.5, 0, 2.0},
        {0.4, 0, 0.0},
        {0.004999995, -2, 0.01},  // within 1e-8 of the half
        {0.0049999, -2, 0.0},
        {-0.0049999, -2, 0.0},
        {1234.5, 1, 1230.0},  // tens
        {1235.0, 1, 1240.0},
        {-1235.0, 1, -1240.0},
        {1234.5678, -3, 1234.568},
        {1.005, -2, 1.01},
        {1.125, -2, 1.1300000000000001},  // 113 x 0.01 in extended, then to double: not the double nearest 1.13
        {123456789.125, -2, 123456789.13},
        {123456789.124, -2, 123456789.12},
        {99999999999.995, -2, 99999999999.99},  // the double is 99999999999.994995..., further below than the bias
        {99999999999.996, -2, 100000000000.0},
        {1234567890123.45, 0, 1234567890123.0},
        {0.0, -2, 0.0},
        {100.0, -4, 100.0},
        {19.99, 0, 20.0},
        {7.0, 2, 0.0},
        {50.0, 2, 100.0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(TQxRedondeo::SimpleRoundTo(c.value, c.digit), c.expected)
            << std::setprecision(17) << c.value << " " << c.digit;
    }
}

TEST(TQxRedondeoTest, NeverNegativeZero)
{
    for (double v : {-1e-12, -0.0049999, -0.4, -0.0}) {
        const double r = TQxRedondeo::SimpleRoundTo(v, v == -0.4 ? 0 : -2);
        EXPECT_EQ(r, 0.0) << v;
        EXPECT_FALSE(std::signbit(r)) << v;
    }
}

TEST(TQxRedondeoTest, OutOfRangeValuesComeBackUnchanged)
{
    // The quotient of these does not fit a 64-bit integer: there is nothing left to round.
    EXPECT_EQ(TQxRedondeo::SimpleRoundTo(1e300, -2), 1e300);
    EXPECT_EQ(TQxRedondeo::SimpleRoundTo(-1e20, -2), -1e20);
    EXPECT_TRUE(std::isnan(TQxRedondeo::SimpleRoundTo(std::numeric_limits<double>::quiet_NaN(), -2)));
    EXPECT_EQ(TQxRedondeo::SimpleRoundTo(std::numeric_limits<double>::infinity(), -2),
              std::numeric_limits<double>::infinity());
    // A unit beyond the double range rounds everything to zero; one below it leaves the value alone.
    EXPECT_EQ(TQxRedondeo::SimpleRoundTo(123.0, 400), 0.0);
    EXPECT_EQ(TQxRedondeo::SimpleRoundTo(123.25, -400), 123.25);
}
