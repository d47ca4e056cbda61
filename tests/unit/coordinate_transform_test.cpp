/*
 * Checks the inverse, the product and the identity test of 3x3 transforms, given as nine numbers
 * row by row. Comparisons are exact, and a transform without a usable inverse must throw
 * UnusableTransform with a message that tells why.
 */
#include "calibrator/coordinate_transform.hpp"

#include <gtest/gtest.h>

#include <string>

namespace ostrevan {
namespace {

TEST(CoordinateTransform, InverseWithPivotSearch) {
    // Each number is zero or a signed power of two, so the inverses come out without rounding and
    // need no tolerance. For the right half, x becomes 0.5 x + 0.5, undone by 2 x - 1.
    const struct {
        const char* what;
        CoordinateTransform m;
        CoordinateTransform inverse;
    } cases[] = {
        {"identity", identity_transform, identity_transform},
        {"right half of the desktop", {0.5, 0, 0.5, 0, 1, 0, 0, 0, 1}, {2, 0, -1, 0, 1, 0, 0, 0, 1}},
        // A zero first pivot: elimination without a row swap fails here.
        {"quarter turn", {0, -1, 1, 1, 0, 0, 0, 0, 1}, {0, 1, 0, -1, 0, 1, 0, 0, 1}},
        {"half turn", {-1, 0, 1, 0, -1, 1, 0, 0, 1}, {-1, 0, 1, 0, -1, 1, 0, 0, 1}},
        {"bottom quarter of the desktop, mirrored", {0.25, 0, 0, 0, -0.25, 1, 0, 0, 1}, {4, 0, 0, 0, -4, 4, 0, 0, 1}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(transform_inverse(c.m), c.inverse) << c.what;
        // Uses the inverse from the table, so a failure here does not depend on transform_inverse.
        EXPECT_EQ(transform_product(c.m, c.inverse), identity_transform) << c.what;
    }
}

TEST(CoordinateTransform, AMatrixWithoutInverseIsRefusedWithItsNumbers) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // In the second case 1 * 4 - 2 * 2 = 0. A NaN compares unequal to zero, so a test for a zero
    // pivot alone would let the third through.
    const struct {
        CoordinateTransform m;
        const char* reason;
    } cases[] = {
        {{0, 0, 0, 0, 0, 0, 0, 0, 0}, "(0.0 0.0 0.0 0.0 0.0 0.0 0.0 0.0 0.0) is singular"},
        {{1, 2, 0, 2, 4, 0, 0, 0, 1}, "(1.0 2.0 0.0 2.0 4.0 0.0 0.0 0.0 1.0) is singular"},
        {{1, 0, nan, 0, 1, 0, 0, 0, 1}, "holds a number that is not finite"},
    };
    for (const auto& c : cases) {
        try {
            transform_inverse(c.m);
            ADD_FAILURE() << c.reason;
        } catch (const UnusableTransform& error) {
            EXPECT_NE(std::string(error.what()).find(c.reason), std::string::npos) << error.what();
        }
    }
}

TEST(CoordinateTransform, OnlyTheExactIdentityIsTheIdentity) {
    // -0.0 == 0.0 holds, so a comparison of bits would wrongly refuse this one.
    EXPECT_TRUE(is_identity({1, -0.0, 0, 0, 1, 0, 0, 0, 1}));
    EXPECT_FALSE(is_identity({1, 0, 0, 0, 1, 0, 0, 0, 1.0000001}));
    EXPECT_FALSE(is_identity({1, 0, 1e-300, 0, 1, 0, 0, 0, 1}));
}

}  // namespace
}  // namespace ostrevan
