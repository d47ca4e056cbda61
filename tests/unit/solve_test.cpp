#include "calibrator/solve.hpp"

#include <gtest/gtest.h>

#include <array>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <optional>
#include <stdexcept>

#include "calibrator/report.hpp"
#include "matrix/number_text.hpp"

namespace ostrevan {
namespace {

const std::string worked_matrix =
    "1.0000000000 0.0000000000 -0.0020833333 0.0000000000 1.0000000000 0.0037037037 0.0000000000 0.0000000000 "
    "1.0000000000";
const std::vector<Rect> side_by_side_monitors{{0, 0, 1920, 1080}, {1920, 0, 1920, 1080}};

// 3x3 matrices in plain doubles, row by row, for building touches and applying results as the
// X server would.
using Rows = std::array<std::array<double, 3>, 3>;

Point apply(const Rows& m, Point p) {
    return {m[0][0] * p.x + m[0][1] * p.y + m[0][2], m[1][0] * p.x + m[1][1] * p.y + m[1][2]};
}

// The matrix text read back, as xinput and udev read it.
Rows parsed(const std::string& text) {
    Rows m{};
    const char* at = text.data();
    const char* end = text.data() + text.size();
    for (auto& row : m) {
        for (double& value : row) {
            const auto [next, error] = std::from_chars(at, end, value);
            EXPECT_EQ(error, std::errc()) << text;
            at = next + (next < end ? 1 : 0);
        }
    }
    return m;
}

// A device mapping as the X server holds it (32-bit floats), with an inverse that takes a
// desktop fraction to the device fraction that the server maps there, near enough to build
// touches from.
struct Mapping {
    const char* what;
    Rows m;
    Rows towards_device;
};

Rows as_floats(Rows m) {
    for (auto& row : m) {
        for (double& value : row) {
            value = static_cast<float>(value);
        }
    }
    return m;
}

// The device spans the calibration monitor only (xinput map-to-output), turned by a quarter turn
// or not.
Mapping mapped_to(const Rect& monitor, Size screen, bool quarter_turn) {
    const double w = double(monitor.width) / screen.width;
    const double h = double(monitor.height) / screen.height;
    const double x = double(monitor.x) / screen.width;
    const double y = double(monitor.y) / screen.height;
    if (!quarter_turn) {
        return {"mapped to the calibration monitor",
                as_floats({{{w, 0, x}, {0, h, y}, {0, 0, 1}}}),
                {{{1 / w, 0, -x / w}, {0, 1 / h, -y / h}, {0, 0, 1}}}};
    }
    // The monitor's mapping after the quarter turn (0 -1 1, 1 0 0): u = y', v = 1 - x'.
    return {"mapped to the calibration monitor, a quarter turn",
            as_floats({{{0, -w, x + w}, {h, 0, y}, {0, 0, 1}}}),
            {{{0, 1 / h, -y / h}, {-1 / w, 0, (x + w) / w}, {0, 0, 1}}}};
}

// The result of a set that must have been fitted.
const ResultRecord& result_of(const Solved& solved) {
    if (const auto* failure = std::get_if<SolveFailure>(&solved.outcome)) {
        throw std::runtime_error("the set failed: " + failure->reason);
    }
    return std::get<ResultRecord>(solved.outcome);
}

TEST(Calibration, ThePrintedMatrixPutsEveryTouchOnItsTarget) {
    // The panel's error, in fractions of the device's range: where it reports a touch at the
    // ideal device position u.
    const struct {
        const char* what;
        Rows d;
    } panel_errors[] = {
        {"offset", {{{1, 0, 0.004}, {0, 1, -0.006}, {0, 0, 1}}}},
        {"scale a few percent off", {{{1.03, 0, -0.01}, {0, 0.97, 0.02}, {0, 0, 1}}}},
        {"scale, shear and offset", {{{0.99, 0.02, 0.001}, {-0.015, 1.01, 0.003}, {0, 0, 1}}}},
    };
    // libinput's matrix while the targets are touched: none yet, or one from an earlier
    // calibration that mended part of the error. The printed matrix replaces it.
    const struct {
        const char* what;
        Rows c;
    } calibrations_in_place[] = {
        {"no calibration in place", {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}}},
        {"an earlier calibration in place", as_floats({{{1.01, 0.003, -0.002}, {0, 0.99, 0.004}, {0, 0, 1}}})},
    };
    // X maps a device over its screen, the root window, which may be larger than the monitors'
    // bounding box: S is the root's size.
    const struct {
        const char* what;
        std::vector<Rect> monitors;
        std::optional<Size> root;
    } layouts[] = {
        {"two side by side", {{0, 0, 1920, 1080}, {1920, 0, 1920, 1080}}, std::nullopt},
        {"the calibration monitor in the middle of three",
         {{0, 0, 1280, 1024}, {1280, 0, 1920, 1080}, {3200, 0, 1366, 768}},
         std::nullopt},
        {"stacked", {{0, 0, 1920, 1200}, {0, 1200, 1920, 1080}}, std::nullopt},
        {"two side by side in a root 100 px wider", {{0, 0, 1920, 1080}, {1920, 0, 1920, 1080}}, Size{3940, 1080}},
        {"stacked in a root wider and taller", {{0, 0, 1920, 1200}, {0, 1200, 1920, 1080}}, Size{2000, 2400}},
    };
    for (const auto& layout : layouts) {
        const CalibratorState state = make_calibrator_state(layout.monitors, 1, 8, layout.root);
        const Size screen = state.layout.root_size;
        const Rows s{{{double(screen.width), 0, 0}, {0, double(screen.height), 0}, {0, 0, 1}}};
        const Rows s_inverse{{{1.0 / screen.width, 0, 0}, {0, 1.0 / screen.height, 0}, {0, 0, 1}}};
        const Rect& monitor = state.layout.calibration->monitor_geometry;
        const Mapping mappings[] = {
            {"spanning the desktop", {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}}, {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}}},
            {"spanning the desktop, a quarter turn",
             {{{0, -1, 1}, {1, 0, 0}, {0, 0, 1}}},
             {{{0, 1, 0}, {-1, 0, 1}, {0, 0, 1}}}},
            mapped_to(monitor, screen, false),
            mapped_to(monitor, screen, true),
        };
        for (const Mapping& mapping : mappings) {
            for (const auto& panel : panel_errors) {
                for (const auto& current : calibrations_in_place) {
                    const std::string what =
                        std::string(layout.what) + ", " + mapping.what + ", " + panel.what + ", " + current.what;
                    // Where the X server shows a device position u: S·M·u.
                    const auto shown = [&](Point u) { return apply(s, apply(mapping.m, u)); };
                    TouchList tp;
                    std::vector<Point> reported;  // device positions, before any libinput matrix
                    for (const Point& target : state.layout.calibration->sp) {
                        const Point ideal = apply(mapping.towards_device, apply(s_inverse, target));
                        reported.push_back(apply(panel.d, ideal));
                        tp.push_back(shown(apply(current.c, reported.back())));
                    }
                    const Solved solved = solve(tp, state, {Matrix3{mapping.m}, Matrix3{current.c}});
                    const ResultRecord& result = result_of(solved);
                    const Rows c = parsed(result.matrix_text);
                    for (std::size_t i = 0; i < target_count; ++i) {
                        const Point landed = shown(apply(c, reported[i]));
                        const Point& target = state.layout.calibration->sp[i];
                        EXPECT_NEAR(landed.x, target.x, 1e-6)
                            << what << ": target " << i + 1 << ", " << result.matrix_text;
                        EXPECT_NEAR(landed.y, target.y, 1e-6)
                            << what << ": target " << i + 1 << ", " << result.matrix_text;
                    }
                    EXPECT_LT(result.accuracy, 1e-6) << what;
                }
            }
        }
    }
}

TEST(Calibration, RunningAgainChecksTheCalibrationAndKeepsIt) {
    // A first run on a panel that reports touches 8 px right of and 4 px above the finger prints
    // C1. Once C1 is in place, touches land on the targets; a second run reads C1 as libinput's
    // current matrix and prints it again, so that pasting its commands keeps the calibration.
    const CalibratorState state = make_calibrator_state(side_by_side_monitors, 1, 8);
    TouchList off;
    for (const Point& target : state.layout.calibration->sp) {
        off.push_back({target.x + 8, target.y - 4});
    }
    const std::string first = result_of(solve(off, state, {})).matrix_text;
    const Rows c1 = parsed(first);
    const TouchList on_target(state.layout.calibration->sp.begin(), state.layout.calibration->sp.end());
    const ResultRecord second = result_of(solve(on_target, state, {identity_matrix, Matrix3{as_floats(c1)}}));
    const Rows c2 = parsed(second.matrix_text);
    for (std::size_t i = 0; i < 9; ++i) {
        EXPECT_NEAR(c2[i / 3][i % 3], c1[i / 3][i % 3], 1e-9) << first << " then " << second.matrix_text;
    }
    // Without reading C1, the second run would print the identity, undoing the first.
    EXPECT_EQ(result_of(solve(on_target, state, {})).matrix_text.substr(0, 39),
              "1.0000000000 0.0000000000 0.0000000000 ");
}

class Solve : public ::testing::Test {
protected:
    CalibratorState state = make_calibrator_state(side_by_side_monitors, 1, 8);
    DeviceRecord device{"Example Touch Panel", "0a1b", "2c3d", 12};
    CommandDevice commands{12, "Example Touch Panel"};

    // The targets shifted by (dx, dy), with the fifth touch moved further by `centre_error`.
    TouchList shifted_touches(double dx, double dy, Point centre_error = {}) const {
        TouchList tp;
        for (const Point& target : state.layout.calibration->sp) {
            tp.push_back({target.x + dx, target.y + dy});
        }
        tp[4].x += centre_error.x;
        tp[4].y += centre_error.y;
        return tp;
    }
};

TEST_F(Solve, AReportBlockByteForByte) {
    // A whole block, byte for byte: touches 8 px right of and 4 px above the targets, the fifth
    // a further (1.5, 2) off. The inverses leave a negative zero in the second row, which xinput
    // and udev read as 0. Each triple fits within 0.001 px in its given order; the other orders
    // of its points give the same map with other signs of zero (twelve texts in all), so the
    // block pins that the given orders are kept.
    const std::string printed_matrix =
        "1.0000000000 0.0000000000 -0.0020833333 -0.0000000000 1.0000000000 0.0037037037 0.0000000000 "
        "0.0000000000 1.0000000000";
    const Solved solved = solve(shifted_touches(8, -4, {1.5, 2.0}), state, {});
    EXPECT_EQ(report_block(solved, device, commands),
              (std::vector<std::string>{
                  "[(2160.0, 3600.0, 3600.0), (135.0, 135.0, 945.0), (1, 1, 1)]",
                  "[(2160.0, 3600.0, 2160.0), (135.0, 135.0, 945.0), (1, 1, 1)]",
                  "[(2160.0, 3600.0, 2160.0), (135.0, 945.0, 945.0), (1, 1, 1)]",
                  "[(3600.0, 3600.0, 2160.0), (135.0, 945.0, 945.0), (1, 1, 1)]",
                  "0.5 0.0",
                  "# Accuracy: 2.5",
                  "xinput set-float-prop 12 \"libinput Calibration Matrix\" \\",
                  " " + printed_matrix,
                  "xinput set-float-prop \"Example Touch Panel\" \"libinput Calibration Matrix\" \\",
                  " " + printed_matrix,
                  "ACTION==\"add|change\", KERNEL==\"event[0-9]*\", ATTRS{id/vendor}==\"0a1b\", "
                  "ATTRS{id/product}==\"2c3d\", ENV{LIBINPUT_CALIBRATION_MATRIX}=\"" +
                      printed_matrix + "\"",
              }));
    EXPECT_EQ(result_of(solved).accuracy, 2.5);
    EXPECT_EQ(result_of(solved).matrix_text, printed_matrix);
}

TEST_F(Solve, ShiftedTouchesGiveAShiftAndLittleError) {
    const ResultRecord result = result_of(solve(shifted_touches(8, -4), state, {}));
    EXPECT_LT(result.accuracy, 1e-9);
    // Up to the sign of a zero left by rounding, the text is the worked one.
    std::string unsigned_zeros = result.matrix_text;
    for (std::size_t at; (at = unsigned_zeros.find("-0.0000000000")) != std::string::npos;) {
        unsigned_zeros.erase(at, 1);
    }
    EXPECT_EQ(unsigned_zeros, worked_matrix);
}

TEST_F(Solve, AFarFifthTouchChangesOnlyTheAccuracy) {
    const ResultRecord good = result_of(solve(shifted_touches(8, -4), state, {}));
    const ResultRecord far = result_of(solve(shifted_touches(8, -4, {300, 400}), state, {}));
    EXPECT_EQ(far.matrix_text, good.matrix_text);
    EXPECT_NEAR(far.accuracy, 500.0, 1e-6);
}

TEST(SolveZeroPivots, TriplesThatMeetAZeroPivotAsGivenAreSolvedInAnotherOrder) {
    // Each set meets an exact zero pivot in at least one triple's touch matrix taken in its own
    // order; the touches still determine the fit.
    const struct {
        const char* what;
        std::vector<Rect> monitors;
        TouchList tp;
        std::optional<std::array<double, 9>> matrix;
    } cases[] = {
        {"a panel spanning two monitors, touched right on the targets of monitor 1: (480, 135) and (3360, 945) "
         "lie on one line through the desktop origin",
         {{0, 0, 1920, 1080}, {1920, 0, 1920, 1080}},
         {{480, 135}, {3360, 135}, {3360, 945}, {480, 945}, {1920, 540}},
         std::array<double, 9>{0.5, 0, 0.5, 0, 1, 0, 0, 0, 1}},
        {"a panel 240 pixels off to the left, so that touches 1 and 4 lie on the desktop's left edge",
         {{0, 0, 1920, 1080}, {0, 1080, 1920, 1080}},
         {{0, 1215}, {1440, 1215}, {1440, 2025}, {0, 2025}, {720, 1620}},
         std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CalibratorState state = make_calibrator_state(c.monitors, 1, 8);
        const Solved solved = solve(c.tp, state, {});
        const ResultRecord& result = result_of(solved);
        EXPECT_EQ(solved.progress.size(), 5u) << "the four target matrices and the offsets";
        EXPECT_LT(result.accuracy, 1e-9);
        // The fit carries the four corner touches onto their targets.
        const Rows m = parsed(result.matrix_text);
        for (std::size_t i = 0; c.matrix && i < 9; ++i) {
            EXPECT_NEAR(m[i / 3][i % 3], (*c.matrix)[i], 1e-9) << result.matrix_text;
        }
        const double sw = state.layout.screen_size.width, sh = state.layout.screen_size.height;
        for (std::size_t i = 0; i < 4; ++i) {
            const Point landing = apply(m, {c.tp[i].x / sw, c.tp[i].y / sh});
            EXPECT_NEAR(landing.x * sw, state.layout.calibration->sp[i].x, 1e-4) << "touch " << i;
            EXPECT_NEAR(landing.y * sh, state.layout.calibration->sp[i].y, 1e-4) << "touch " << i;
        }
    }
}

TEST(SolveOnALargerRoot, TheOffsetsAreOfTheMonitorsAndTheMatrixOfTheRoot) {
    // Two monitors in a root 100 px wider than they are. The touches are 8 px right of the
    // targets: the offset is 8 px of the root's width, and the offsets line stays the monitors'.
    const CalibratorState state = make_calibrator_state(side_by_side_monitors, 1, 8, Size{3940, 1080});
    TouchList tp;
    for (const Point& target : state.layout.calibration->sp) {
        tp.push_back({target.x + 8, target.y});
    }
    const Solved solved = solve(tp, state, {});
    EXPECT_EQ(solved.progress.at(4), "0.5 0.0");
    EXPECT_NEAR(parsed(result_of(solved).matrix_text)[0][2], -8.0 / 3940, 1e-10);
}

TEST(SolvePivotOrder, ATripleWhosePivotRoundingLeavesTinyIsFittedInTheOrderThatCarriesItsTouches) {
    // A panel mounted upside down, spanning two monitors, touched right on the targets of
    // monitor 1: in its own order, a triple meets a pivot that rounding leaves at about 1e-14,
    // and the fit was off by thousands of pixels (accuracy 4035.7, a third row of
    // 0.0005750868 -0.0000645014 1).
    const CalibratorState state = make_calibrator_state(side_by_side_monitors, 1, 8);
    const Solved solved = solve({{3360, 945}, {480, 945}, {480, 135}, {3360, 135}, {1920, 540}}, state, {});
    const ResultRecord& result = result_of(solved);
    const Rows m = parsed(result.matrix_text);
    const Rows expected{{{-0.5, 0, 1}, {0, -1, 1}, {0, 0, 1}}};
    for (std::size_t i = 0; i < 9; ++i) {
        EXPECT_NEAR(m[i / 3][i % 3], expected[i / 3][i % 3], 1e-9) << result.matrix_text;
    }
    EXPECT_LT(result.accuracy, 1e-9);
}

TEST(SolveZeroPivots, TouchesThatDetermineNoFitFailAtTheirFirstTriple) {
    CalibratorState state = make_calibrator_state(side_by_side_monitors, 1, 8);
    const DeviceRecord device{"XTEST", std::nullopt, std::nullopt, 4};
    const CommandDevice commands{4, "XTEST"};
    const TouchList tp(5, Point{2000, 500});  // five presses on one spot
    const Solved solved = solve(tp, state, {});
    const auto* failure = std::get_if<SolveFailure>(&solved.outcome);
    ASSERT_TRUE(failure) << "three touches on one spot determine no fit";
    EXPECT_EQ(failure->reason, "float division by zero");
    EXPECT_EQ(report_block(solved, device, commands),
              (std::vector<std::string>{"[(2160.0, 3600.0, 3600.0), (135.0, 135.0, 945.0), (1, 1, 1)]"}));
}

TEST_F(Solve, ASingularMappingFailsTheSetAfterTheProgressLines) {
    const Matrix3 flattened{{{{1, 0, 0}, {0, 0, 0.5}, {0, 0, 1}}}};  // every touch on one row
    const Solved solved = solve(shifted_touches(8, -4), state, {flattened});
    const auto* failure = std::get_if<SolveFailure>(&solved.outcome);
    ASSERT_TRUE(failure);
    EXPECT_NE(
        failure->reason.find("Coordinate Transformation Matrix (1.0 0.0 0.0 0.0 0.0 0.5 0.0 0.0 1.0) is singular"),
        std::string::npos)
        << failure->reason;
    EXPECT_EQ(report_block(solved, device, commands), solved.progress);
    EXPECT_EQ(solved.progress.size(), 5u) << "the four target matrices and the offsets";
}

TEST(Accuracy, IsTheLibraryPowOfTheDistance) {
    // A set whose distance differs in the last bit when the squares are multiplications:
    // 23.993695085013957 then.
    CalibratorState state = make_calibrator_state({{0, 0, 1920, 1200}, {0, 1200, 1920, 1080}}, 1, 8);
    const DeviceRecord device{"Virtual core XTEST pointer", std::nullopt, std::nullopt, 4};
    const std::vector<std::string> lines =
        report_block(solve({{237, 1327}, {1707, 1357}, {1708, 2125}, {265, 2126}, {955, 1734}}, state, {}), device,
                     {4, device.name});
    ASSERT_EQ(lines.size(), 11u);
    EXPECT_EQ(lines[5], "# Accuracy: 23.99369508501396");
}

}  // namespace
}  // namespace ostrevan
