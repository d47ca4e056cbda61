/*
 * Checks the 3x3 matrix: inverse, product, use on a point, and equality. Numbers are given row by
 * row, and the values of most cases are chosen so that exact comparison works without a tolerance.
 */
#include "matrix/matrix3.hpp"

#include <gtest/gtest.h>

#include <limits>

namespace ostrevan {
namespace {

Matrix3 m(std::array<double, 9> numbers) {
    return Matrix3::from_numbers(numbers);
}

// Each pair is also multiplied back, so a wrong expected inverse in the table would show up as
// well.
TEST(Matrix3, InverseWithPivotSearch) {
    const struct {
        const char* what;
        Matrix3 m;
        Matrix3 inverse;
    } cases[] = {
        {"identity", identity_matrix, identity_matrix},
        {"right half of the desktop", m({0.5, 0, 0.5, 0, 1, 0, 0, 0, 1}), m({2, 0, -1, 0, 1, 0, 0, 0, 1})},
        // A zero first pivot: elimination without a row swap fails here.
        {"quarter turn", m({0, -1, 1, 1, 0, 0, 0, 0, 1}), m({0, 1, 0, -1, 0, 1, 0, 0, 1})},
        {"half turn", m({-1, 0, 1, 0, -1, 1, 0, 0, 1}), m({-1, 0, 1, 0, -1, 1, 0, 0, 1})},
        {"bottom quarter of the desktop, mirrored", m({0.25, 0, 0, 0, -0.25, 1, 0, 0, 1}),
         m({4, 0, 0, 0, -4, 4, 0, 0, 1})},
        {"the desktop's pixels", scaling(3840, 1080), m({1.0 / 3840, 0, 0, 0, 1.0 / 1080, 0, 0, 0, 1})},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(inverse(c.m), c.inverse) << c.what;
        EXPECT_EQ(c.m * c.inverse, identity_matrix) << c.what;
    }
}

// The second matrix has a row that is twice another. A NaN or an infinity also gives an empty
// result instead of an inverse full of NaNs.
TEST(Matrix3, NoInverseForASingularOrNotFiniteMatrix) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    for (const Matrix3& singular : {m({0, 0, 0, 0, 0, 0, 0, 0, 0}), m({1, 2, 0, 2, 4, 0, 0, 0, 1}),
                                    m({1, 0, nan, 0, 1, 0, 0, 0, 1}), m({inf, 0, 0, 0, 1, 0, 0, 0, 1})}) {
        EXPECT_FALSE(inverse(singular).has_value());
    }
}

TEST(Matrix3, ProductSumsLeftToRightAndAppliesToAColumn) {
    // (1e16 + 1) - 1e16 is 0 in doubles, 1e16 + (1 - 1e16) is not: the order shows.
    const Matrix3 a = m({1e16, 1, -1e16, 0, 1, 0, 0, 0, 1});
    // Column 0 is all ones, so the product's first element is just the sum of the first row of a.
    const Matrix3 b = m({1, 0, 0, 1, 0, 0, 1, 0, 0});
    EXPECT_EQ((a * b).rows[0][0], 0.0);
    // The point is taken as the column (x, y, 1), so the third column shifts it: 0.5 * 0.25 + 0.5
    // = 0.625.
    const std::array<double, 2> shown = apply(m({0.5, 0, 0.5, 0, 1, 0, 0, 0, 1}), 0.25, 0.75);
    EXPECT_EQ(shown[0], 0.625);
    EXPECT_EQ(shown[1], 0.75);
    // Equality compares values without a tolerance: -0.0 equals 0, but even 1e-300 in place of 0
    // makes a difference.
    EXPECT_EQ(m({1, -0.0, 0, 0, 1, 0, 0, 0, 1}), identity_matrix);
    EXPECT_NE(m({1, 0, 1e-300, 0, 1, 0, 0, 0, 1}), identity_matrix);
}

}  // namespace
}  // namespace ostrevan
