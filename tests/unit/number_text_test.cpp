/*
 * Checks the three ways numbers become text: the shortest form that reads back to the same double,
 * plain integers, and a fixed number of decimals. Tables pin the limits and special values, and
 * random doubles then test the general rules against strtod and snprintf. The last test switches
 * the process locale and shows that the texts do not follow it.
 */
#include "matrix/number_text.hpp"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <string>

namespace ostrevan {
namespace {

struct TextCase {
    double value;
    const char* text;
};

TEST(ShortestText, BoundariesAndSpecialValues) {
    const double smallest_normal = std::numeric_limits<double>::min();
    const double smallest_subnormal = std::numeric_limits<double>::denorm_min();
    // Values from 0.0001 up to just below 1e16 are written out in full, and whole ones get ".0".
    // Outside that range an exponent with a sign and at least two digits is used, so 0.00001
    // becomes 1e-05 and 1e16 becomes 1e+16. Zero and infinity keep their sign, while NaN drops it.
    const TextCase cases[] = {
        {0.0, "0.0"},
        {-0.0, "-0.0"},
        {1.0, "1.0"},
        {-1.0, "-1.0"},
        {2160.0, "2160.0"},
        {0.5, "0.5"},
        {2.5, "2.5"},
        {170.75, "170.75"},
        {0.1, "0.1"},
        {0.0001, "0.0001"},
        {0.00010000000000000002, "0.00010000000000000002"},
        {0.00009999999999999999, "9.999999999999999e-05"},
        {0.00001, "1e-05"},
        {-0.00001, "-1e-05"},
        {4.547473508864641e-13, "4.547473508864641e-13"},
        {1e15, "1000000000000000.0"},
        {9999999999999998.0, "9999999999999998.0"},
        {1e16, "1e+16"},
        {-1e16, "-1e+16"},
        {1.2345678901234568e17, "1.2345678901234568e+17"},
        {1e100, "1e+100"},
        {std::numeric_limits<double>::max(), "1.7976931348623157e+308"},
        {smallest_normal, "2.2250738585072014e-308"},
        {smallest_subnormal, "5e-324"},
        {-1.6666666666666665, "-1.6666666666666665"},
        {std::numeric_limits<double>::infinity(), "inf"},
        {-std::numeric_limits<double>::infinity(), "-inf"},
        {std::numeric_limits<double>::quiet_NaN(), "nan"},
        {-std::numeric_limits<double>::quiet_NaN(), "nan"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(shortest_text(c.value), c.text) << "value " << c.text;
    }
}

TEST(IntegerText, DecimalDigitsWithSign) {
    EXPECT_EQ(integer_text(0), "0");
    EXPECT_EQ(integer_text(12), "12");
    EXPECT_EQ(integer_text(-7), "-7");
    // The smallest integer has no positive counterpart in its type, so code that negates first and
    // then writes digits would overflow here.
    EXPECT_EQ(integer_text(std::numeric_limits<std::int64_t>::min()), "-9223372036854775808");
}

TEST(FixedText, RoundsTheExactValueTiesToEven) {
    struct FixedCase {
        double value;
        int decimals;
        const char* text;
    };
    // Rounding works on the double's exact value, not on the digits typed here. 0.125 and 0.375
    // are exact ties and go to the even digits 2 and 8. A negative value that rounds to nothing
    // keeps its minus sign, and 1e22 is written with all its digits.
    const FixedCase cases[] = {
        {1.0, 10, "1.0000000000"},
        {-0.0020833333333333333, 10, "-0.0020833333"},
        {0.0037037037037037038, 10, "0.0037037037"},
        {-1e-17, 10, "-0.0000000000"},
        {-0.0, 10, "-0.0000000000"},
        {0.00000000005, 10, "0.0000000001"},  // the double lies just above the midpoint
        {0.000000000025, 10, "0.0000000000"},
        {0.125, 2, "0.12"},  // an exact tie goes to the even digit
        {0.375, 2, "0.38"},
        {1.005, 2, "1.00"},  // the double lies just below 1.005
        {12.3456, 2, "12.35"},
        {2.5, 2, "2.50"},
        {1e22, 2, "10000000000000000000000.00"},
        {std::numeric_limits<double>::infinity(), 10, "inf"},
        {-std::numeric_limits<double>::infinity(), 2, "-inf"},
        {std::numeric_limits<double>::quiet_NaN(), 10, "nan"},
        {-std::numeric_limits<double>::quiet_NaN(), 2, "nan"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(fixed_text(c.value, c.decimals), c.text) << "value " << c.text << " decimals " << c.decimals;
    }
}

// Doubles from every binade, with random bits: the shortest text must read back to the same
// double, and the fixed forms must agree with the C library in the C locale.
class RandomDoubles : public ::testing::Test {
protected:
    static double random_double(std::mt19937_64& bits) {
        for (;;) {
            const std::uint64_t pattern = bits();
            double value;
            // Copying the bytes is the well-defined way to read an integer's bits as a double.
            std::memcpy(&value, &pattern, sizeof value);
            // Patterns that give an infinity or a NaN are drawn again; they are rare, so the loop
            // ends quickly.
            if (std::isfinite(value)) {
                return value;
            }
        }
    }
    // Random bits mostly give huge or tiny numbers. This draws sizes from 1e-12 to 1e12 evenly by
    // exponent, where the choice of notation and the rounding of decimals matter; of the second
    // draw only the sign is used.
    static double random_moderate(std::mt19937_64& bits) {
        std::uniform_real_distribution<double> exponent(-12.0, 12.0);
        std::uniform_real_distribution<double> sign(-1.0, 1.0);
        return std::copysign(std::pow(10.0, exponent(bits)), sign(bits));
    }
};

TEST_F(RandomDoubles, ShortestTextReadsBackToTheSameDouble) {
    std::mt19937_64 bits(20261218);
    for (int i = 0; i < 200000; ++i) {
        const double value = i % 2 ? random_double(bits) : random_moderate(bits);
        const std::string text = shortest_text(value);
        const double read_back = std::strtod(text.c_str(), nullptr);
        // The bytes are compared because == would take 0.0 and -0.0 for the same value.
        ASSERT_EQ(std::memcmp(&read_back, &value, sizeof value), 0) << text;
        // A point or an exponent marks the text as a real, so that it cannot be taken for an
        // integer.
        ASSERT_TRUE(text.find('.') != std::string::npos || text.find('e') != std::string::npos) << text;
    }
}

TEST_F(RandomDoubles, FixedFormsAgreeWithTheCLibrary) {
    std::mt19937_64 bits(42);
    // The largest double has 309 digits before the point; with a sign, the point, 10 decimals and
    // the final null that is 322 characters.
    char expected[512];
    for (int i = 0; i < 200000; ++i) {
        // Three of four values are moderate here, since most tiny ones would just give zeros.
        const double value = i % 4 ? random_moderate(bits) : random_double(bits);
        for (const int decimals : {2, 10}) {
            std::snprintf(expected, sizeof expected, "%.*f", decimals, value);
            ASSERT_EQ(fixed_text(value, decimals), expected) << "decimals " << decimals;
        }
    }
}

// GTK sets the locale from the environment; a comma-decimal locale must not reach the texts.
TEST(NumberTextLocale, GermanLocaleStillWritesPoints) {
    // A null locale only asks for the current name. It is copied into a string because a later
    // setlocale call may overwrite the returned text.
    const std::string previous = std::setlocale(LC_ALL, nullptr);
    if (std::setlocale(LC_ALL, "de_DE.UTF-8") == nullptr) {
        GTEST_FAIL() << "the de_DE.UTF-8 locale is missing; the test set-up generates it";
    }
    char c_library[32];
    std::snprintf(c_library, sizeof c_library, "%.1f", 0.5);
    const std::string shortest = shortest_text(0.5);
    const std::string fixed = fixed_text(-0.0020833333333333333, 10);
    const std::string two = fixed_text(12.3456, 2);
    // The old locale is back before the checks run, so the rest of the process does not go on in
    // the German one.
    std::setlocale(LC_ALL, previous.c_str());

    // Without this control the test could pass just because the locale had no effect.
    EXPECT_STREQ(c_library, "0,5") << "the locale is active, so printf writes a comma";
    EXPECT_EQ(shortest, "0.5");
    EXPECT_EQ(fixed, "-0.0020833333");
    EXPECT_EQ(two, "12.35");
}

}  // namespace
}  // namespace ostrevan
