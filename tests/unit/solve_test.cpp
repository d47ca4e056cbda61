#include "calibrator/solve.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include "matrix/number_text.hpp"

namespace ostrevan {
namespace {

const std::string worked_matrix =
    "1.0000000000 0.0000000000 -0.0020833333 0.0000000000 1.0000000000 0.0037037037 0.0000000000 0.0000000000 "
    "1.0000000000";
const Size side_by_side{3840, 1080};
const std::vector<Rect> side_by_side_monitors{{0, 0, 1920, 1080}, {1920, 0, 1920, 1080}};

Matrix pixel_matrix(double c00, double c01, double c02, double c10, double c11, double c12) {
    return Matrix{Row::list({c00, c01, c02}), Row::list({c10, c11, c12}), Row::list({0.0, 0.0, 1.0})};
}

std::string normalised_text(const Matrix& c, const Rect& monitor, Size screen) {
    return matrix_text(normalised(c, desktop_offset(monitor, screen), screen).flatten());
}

TEST(Normalisation, WorkedExamples) {
    const Rect right{1920, 0, 1920, 1080};
    EXPECT_EQ(desktop_offset(right, side_by_side).dx, 0.5);
    EXPECT_EQ(desktop_offset(right, side_by_side).dy, 0.0);
    EXPECT_EQ(normalised_text(pixel_matrix(1, 0, -8, 0, 1, 4), right, side_by_side), worked_matrix);

    const Matrix doubled = normalised(pixel_matrix(2, 0, -2880, 0, 1, 0), {0.5, 0.0}, side_by_side);
    EXPECT_EQ(doubled.at({0, 0}).real(), 2.0);
    EXPECT_EQ(doubled.at({0, 1}).real(), 0.0);
    EXPECT_EQ(doubled.at({0, 2}).real(), -0.25);

    // The identity stays the identity wherever the calibration monitor lies.
    for (const Rect& monitor : {Rect{0, 0, 1920, 1080}, Rect{1920, 0, 1920, 1080}, Rect{0, 1080, 1366, 768}}) {
        const Size screen{3840, 1848};
        EXPECT_EQ(normalised_text(pixel_matrix(1, 0, 0, 0, 1, 0), monitor, screen),
                  "1.0000000000 0.0000000000 0.0000000000 0.0000000000 1.0000000000 0.0000000000 0.0000000000 "
                  "0.0000000000 1.0000000000");
    }
}

class Solve : public ::testing::Test {
protected:
    CalibratorState state = make_calibrator_state(side_by_side_monitors, 1, 8);
    DeviceRecord device{"Example Touch Panel", "0a1b", "2c3d", 12};
    std::vector<std::string> lines;
    LineSink print = [this](const std::string& line) { lines.push_back(line); };

    // The targets shifted by (dx, dy), with the fifth touch moved further by `centre_error`.
    TouchList shifted_touches(double dx, double dy, Point centre_error = {}) const {
        TouchList tp;
        for (const Point& target : state.calibration->sp) {
            tp.push_back({target.x + dx, target.y + dy});
        }
        tp[4].x += centre_error.x;
        tp[4].y += centre_error.y;
        return tp;
    }
};

TEST_F(Solve, WorkedReportBlock) {
    state.DEVICES.insert_or_assign(device.did, device);
    calculate(state, shifted_touches(8, -4, {1.5, 2.0}), device.did, print);
    ASSERT_EQ(lines.size(), 11u);
    const std::vector<std::string> progress(lines.begin(), lines.begin() + 5);
    EXPECT_EQ(progress, (std::vector<std::string>{
                            "[(2160.0, 3600.0, 3600.0), (135.0, 135.0, 945.0), (1, 1, 1)]",
                            "[(2160.0, 3600.0, 2160.0), (135.0, 135.0, 945.0), (1, 1, 1)]",
                            "[(2160.0, 3600.0, 2160.0), (135.0, 945.0, 945.0), (1, 1, 1)]",
                            "[(3600.0, 3600.0, 2160.0), (135.0, 945.0, 945.0), (1, 1, 1)]",
                            "0.5 0.0",
                        }));
    const ResultRecord& result = state.MATRICES.find(device.did)->back();
    EXPECT_NEAR(result.accuracy, 2.5, 1e-9);
    const std::vector<std::string> results(lines.begin() + 5, lines.end());
    EXPECT_EQ(results, result_lines(device, result.accuracy, result.matrix_text));

    // The worked example's ending, byte for byte.
    EXPECT_EQ(result_lines(device, 2.5, worked_matrix),
              (std::vector<std::string>{
                  "# Accuracy: 2.5",
                  "xinput set-float-prop 12 \"libinput Calibration Matrix\" \\",
                  " " + worked_matrix,
                  "xinput set-float-prop \"Example Touch Panel\" \"libinput Calibration Matrix\" \\",
                  " " + worked_matrix,
                  "ACTION==\"add|change\", KERNEL==\"event[0-9]*\", ENV{ID_SEAT}==\"seat0\", "
                  "ENV{ID_VENDOR_ID}==\"0a1b\", ENV{ID_MODEL_ID}==\"2c3d\", ENV{LIBINPUT_CALIBRATION_MATRIX}=\"" +
                      worked_matrix + "\"",
              }));
}

TEST_F(Solve, ShiftedTouchesGiveAShiftAndLittleError) {
    const ResultRecord result = solve(shifted_touches(8, -4), device, *state.calibration, side_by_side, print);
    EXPECT_LT(result.accuracy, 1e-9);
    // Up to the sign of a zero left by rounding, the text is the worked one.
    std::string unsigned_zeros = result.matrix_text;
    for (std::size_t at; (at = unsigned_zeros.find("-0.0000000000")) != std::string::npos;) {
        unsigned_zeros.erase(at, 1);
    }
    EXPECT_EQ(unsigned_zeros, worked_matrix);
}

TEST_F(Solve, AFarFifthTouchChangesOnlyTheAccuracy) {
    const ResultRecord good = solve(shifted_touches(8, -4), device, *state.calibration, side_by_side, print);
    const ResultRecord far = solve(shifted_touches(8, -4, {300, 400}), device, *state.calibration, side_by_side, print);
    EXPECT_EQ(far.matrix_text, good.matrix_text);
    EXPECT_NEAR(far.accuracy, 500.0, 1e-6);
}

TEST(SolveFailure, FirstTouchAtDesktopColumnZeroFailsAtTheFirstTriple) {
    // Calibration monitor stacked below monitor 0, so its targets start near x = 0 and a touch
    // can land exactly on the column.
    CalibratorState state = make_calibrator_state({{0, 0, 1920, 1080}, {0, 1080, 1920, 1080}}, 1, 8);
    state.DEVICES.insert_or_assign(4, {"XTEST", std::nullopt, std::nullopt, 4});
    std::vector<std::string> lines;
    TouchList tp{{0, 1215}, {1680, 1215}, {1680, 2025}, {240, 2025}, {960, 1620}};
    try {
        calculate(state, tp, 4, [&](const std::string& line) { lines.push_back(line); });
        FAIL() << "the touch matrix has a zero first pivot";
    } catch (const std::exception& error) {
        EXPECT_STREQ(error.what(), "float division by zero");
    }
    EXPECT_EQ(lines, (std::vector<std::string>{"[(240.0, 1680.0, 1680.0), (1215.0, 1215.0, 2025.0), (1, 1, 1)]"}));
    EXPECT_TRUE(state.MATRICES.empty());
}

TEST_F(Solve, SecondSetAppendsASecondResult) {
    state.DEVICES.insert_or_assign(device.did, device);
    calculate(state, shifted_touches(8, -4), device.did, print);
    calculate(state, shifted_touches(0, 0, {3, 4}), device.did, print);
    EXPECT_EQ(lines.size(), 22u);
    const auto& results = *state.MATRICES.find(device.did);
    ASSERT_EQ(results.size(), 2u);
    EXPECT_NEAR(results[1].accuracy, 5.0, 1e-9);
}

}  // namespace
}  // namespace ostrevan
