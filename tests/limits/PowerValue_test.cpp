// A power cell as a double: exact on the bounds, and comparing with a bound as the exact decimal
// comparison does, so that a database comparing doubles gives the judge's verdicts.
#include "limits/PowerValue.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

double DoubleOf(const char* cell) {
    const std::optional<limits::DecimalValue> v = limits::ParseLogPower(cell);
    EXPECT_TRUE(v.has_value()) << cell;
    return v ? v->ToDouble() : std::numeric_limits<double>::quiet_NaN();
}

TEST(PowerValue, AsADoubleIsTheNearestToTheMillionthsAndStepsOutForMoreDigits) {
    constexpr double kInf = std::numeric_limits<double>::infinity();
    struct Case {
        const char* cell;
        double value;
    };
    const Case cases[] = {
        {"-27.00", -27.0},
        {"-27", -27.0},
        {"-27.000000000", -27.0},
        {"-27.01", -27.01}, // the same double as the literal
        {"-27.3", -27.3},
        {"2.30dBm", 2.3},
        {"+3.5", 3.5},
        {".5", 0.5},
        {"123.456789", 123.456789},
        // A non-zero digit after the sixth decimal: one step away from zero.
        {"-27.0000001", std::nextafter(-27.0, -kInf)},
        {"-27.0000009", std::nextafter(-27.0, -kInf)},
        {"-8.0000001", std::nextafter(-8.0, -kInf)},
        {"2.3000001", std::nextafter(2.3, kInf)},
        {"0.0000001", std::nextafter(0.0, kInf)},
        {"-0.0000001", std::nextafter(-0.0, -kInf)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DoubleOf(c.cell), c.value) << c.cell;
    // Zero is never negative zero.
    for (const char* zero : {"0", "-0", "-0.00", "+0.000", "-0.0000000"}) {
        EXPECT_EQ(DoubleOf(zero), 0.0) << zero;
        EXPECT_FALSE(std::signbit(DoubleOf(zero))) << zero;
    }
}

TEST(PowerValue, AsADoubleComparesWithEveryBoundAsTheDecimalDoes) {
    // Bounds as a user types them (up to six decimals) and cells on, just inside and just
    // outside them, also with digits beyond the sixth decimal.
    const double bounds[] = {-30,        -28,  -27, -27.3,     -8,   -7.1,
                             -9,         0,    2.3, -0.000001, 1e-6, 123.456789,
                             -27.123456, -1e9, 1e9, 99.999999, 0.1,  -999999.999999};
    const char* cells[] = {
        "-30.00",
        "-30.01",
        "-28",
        "-27.00",
        "-27.01",
        "-26.99",
        "-27.0000001",
        "-26.9999999",
        "-27.3",
        "-27.30",
        "-27.3000001",
        "-27.2999999",
        "-8.00",
        "-7.99",
        "-8.0000001",
        "-7.9999999",
        "-7.1",
        "-7.10",
        "-7.1000000001",
        "-7.0999999",
        "0",
        "-0.00",
        "0.0000001",
        "-0.0000001",
        "2.3",
        "2.30",
        "2.3000001",
        "2.2999999",
        "-0.000001",
        "-0.0000011",
        "-0.0000009",
        "0.000001",
        "123.456789",
        "123.4567891",
        "123.4567889",
        "-27.123456",
        "-27.1234561",
        "-27.1234559",
        "99.999999",
        "99.9999991",
        "100",
        "0.1",
        "0.1000001",
        "-999999.999999",
        "-999999.9999991",
        "-1000000000",
        "-1000000000.1",
        "999999999.999999",
        "1000000000.0000001",
        "-19.09dBm",
        "-123456789012345678.5",
        "123456789012345678",
    };
    for (const double bound : bounds) {
        for (const char* cell : cells) {
            const std::optional<limits::DecimalValue> v = limits::ParseLogPower(cell);
            ASSERT_TRUE(v.has_value()) << cell;
            const int exact = v->CompareTo(bound);
            const double d = v->ToDouble();
            const int asDouble = d < bound ? -1 : d > bound ? 1 : 0;
            EXPECT_EQ(asDouble, exact) << cell << " against " << bound;
        }
    }
}

} // namespace
