/*
 * Checks how calibration_matrix turns a correction in desktop pixels into one in fractions of the
 * device's range. Results are compared either as ten-decimal text against quotients worked by
 * hand, or bit for bit against the scaling written out in the test. A mapping other than the
 * identity makes the fractions those of the mapped area, and one that cannot be inverted must
 * throw UnusableTransform.
 */
#include "calibrator/calibration_matrix.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <string>

#include "calibrator/report.hpp"
#include "matrix/number_text.hpp"

namespace ostrevan {
namespace {

// Only the offsets differ from the identity: -8 / 3840 = -0.0020833333 and 4 / 1080 =
// 0.0037037037.
const std::string worked_matrix =
    "1.0000000000 0.0000000000 -0.0020833333 0.0000000000 1.0000000000 0.0037037037 0.0000000000 0.0000000000 "
    "1.0000000000";
const Size side_by_side{3840, 1080};

Matrix3 pixel_matrix(double c00, double c01, double c02, double c10, double c11, double c12) {
    return {{{{c00, c01, c02}, {c10, c11, c12}, {0.0, 0.0, 1.0}}}};
}

// The identity defaults leave only the pixel scaling in play. The text has ten decimals, so a
// difference in a double's last bits goes unseen here; same_bits is for those.
std::string calibration_text(const Matrix3& a, Size desktop, const Matrix3& mapping = identity_matrix,
                             const Matrix3& current = identity_matrix) {
    return matrix_text(calibration_matrix(a, desktop, mapping, current).numbers());
}

TEST(Normalisation, WorkedExamples) {
    EXPECT_EQ(calibration_text(pixel_matrix(1, 0, -8, 0, 1, 4), side_by_side), worked_matrix);

    const Matrix3 doubled =
        calibration_matrix(pixel_matrix(2, 0, -2880, 0, 1, 0), side_by_side, identity_matrix, identity_matrix);
    // Compares the doubles themselves: -2880 / 3840 is -0.75, while the factor 2 takes x to x and
    // has no unit to convert.
    EXPECT_EQ(doubled.rows[0], (std::array<double, 3>{2.0, 0.0, -0.75}));

    // The identity stays the identity wherever the calibration monitor lies.
    EXPECT_EQ(calibration_text(pixel_matrix(1, 0, 0, 0, 1, 0), {3840, 1848}),
              "1.0000000000 0.0000000000 0.0000000000 0.0000000000 1.0000000000 0.0000000000 0.0000000000 "
              "0.0000000000 1.0000000000");
}

// Needed because == takes -0.0 and 0.0 as equal.
bool same_bits(double a, double b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

TEST(Normalisation, WithoutAMappingOrACalibrationIsExactlyTheFourScalingSteps) {
    // The quotients are formed first, then multiplied in; nothing else changes, so a -0.0 keeps
    // its sign and an infinite element stays alone.
    const double inf = std::numeric_limits<double>::infinity();
    // Multiplying by identity matrices in full would fail these cases: inf * 0 is NaN, and -0.0 +
    // 0.0 is 0.0. The last case has a bottom row other than 0 0 1, which must come through
    // unscaled.
    const struct {
        Matrix3 a;
        Size screen;
    } cases[] = {
        {pixel_matrix(1.0000001, 0.0123, -8.5, -0.0071, 0.9999, 4.25), {3840, 1080}},
        {pixel_matrix(0.97, -0.0, 1e-17, 0.003, 1.02, -0.0), {3286, 1848}},
        {pixel_matrix(inf, 2e19, -3e19, -inf, 1, 0), {1366, 768}},
        {{{{{0.5, 0.25, -7.0}, {0.125, 2.0, 3.0}, {1e-20, -1e-19, 1.0000000000000002}}}}, {4566, 1080}},
    };
    for (const auto& c : cases) {
        const double sw = c.screen.width;
        const double sh = c.screen.height;
        const std::array<double, 9> a = c.a.numbers();
        // The brackets matter: a[1] * sh / sw rounds in another order and can differ in the last
        // bit.
        const std::array<double, 9> expected{
            a[0], a[1] * (sh / sw), a[2] * (1 / sw), a[3] * (sw / sh), a[4], a[5] * (1 / sh), a[6], a[7], a[8]};
        const std::array<double, 9> got = calibration_matrix(c.a, c.screen, identity_matrix, identity_matrix).numbers();
        for (std::size_t i = 0; i < 9; ++i) {
            EXPECT_TRUE(same_bits(got[i], expected[i]))
                << matrix_text(a) << " on " << sw << "x" << sh << ", element " << i << ": " << shortest_text(got[i])
                << " instead of " << shortest_text(expected[i]);
        }
    }
}

TEST(Normalisation, WorkedExampleThroughAMappingToTheCalibrationMonitor) {
    // The device spans the right-hand monitor only; the panel reports touches 8 px right of
    // and 4 px above where they are. The matrix is in the device's own fractions: 8/1920 and
    // 4/1080 of its range.
    const Matrix3 right_half{{{{0.5, 0, 0.5}, {0, 1, 0}, {0, 0, 1}}}};
    // The mapping puts device fraction x at 0.5 x + 0.5 of the desktop, so the desktop offset -8 /
    // 3840 doubles on the way back to -8 / 1920. The height is mapped whole, so 4 / 1080 stays.
    EXPECT_EQ(calibration_text(pixel_matrix(1, 0, -8, 0, 1, 4), side_by_side, right_half),
              "1.0000000000 0.0000000000 -0.0041666667 0.0000000000 1.0000000000 0.0037037037 0.0000000000 "
              "0.0000000000 1.0000000000");
}

TEST(Normalisation, ASingularMappingIsRefusedWithItsNumbers) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const struct {
        Matrix3 mapping;
        const char* reason;
    } cases[] = {
        {{}, "(0.0 0.0 0.0 0.0 0.0 0.0 0.0 0.0 0.0) is singular"},
        {{{{{1, 2, 0}, {2, 4, 0}, {0, 0, 1}}}}, "(1.0 2.0 0.0 2.0 4.0 0.0 0.0 0.0 1.0) is singular"},
        {{{{{1, 0, nan}, {0, 1, 0}, {0, 0, 1}}}}, "holds a number that is not finite"},
    };
    for (const auto& c : cases) {
        try {
            calibration_matrix(pixel_matrix(1, 0, 0, 0, 1, 0), side_by_side, c.mapping, identity_matrix);
            // Reached only when nothing was thrown; the text names the case.
            ADD_FAILURE() << c.reason;
        } catch (const UnusableTransform& error) {
            EXPECT_NE(std::string(error.what()).find(c.reason), std::string::npos) << error.what();
        }
    }
}

}  // namespace
}  // namespace ostrevan
