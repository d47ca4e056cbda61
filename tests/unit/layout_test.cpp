/*
 * Checks how monitor rectangles become a screen size and the target points of one chosen monitor.
 * The tables give rectangles as x, y, width, height, and describe turns them into text for failure
 * messages. The last test joins both parts through make_calibrator_state, where a missing monitor
 * must not cost the screen size.
 */
#include <gtest/gtest.h>

#include "calibrator/calibrator_state.hpp"

namespace ostrevan {
namespace {

// Writes each rectangle as WIDTHxHEIGHT+X+Y, for example "1920x1080+1920+0 ".
std::string describe(const std::vector<Rect>& monitors) {
    std::string text;
    for (const Rect& m : monitors) {
        text += std::to_string(m.width) + "x" + std::to_string(m.height) + "+" + std::to_string(m.x) + "+" +
                std::to_string(m.y) + " ";
    }
    return text;
}

// The extent runs from the smallest to the largest edge on each axis. In the last row y goes from
// 0 to 200 + 1080, which gives the height 1280.
TEST(Layout, ScreenSizeIsTheExtentOfAllMonitors) {
    const struct {
        std::vector<Rect> monitors;
        Size size;
    } cases[] = {
        {{{0, 0, 1920, 1080}, {1920, 0, 1280, 1024}}, {3200, 1080}},
        {{{100, 50, 800, 600}}, {800, 600}},  // the extent, not the far corner
        {{{0, 0, 1920, 1080}, {0, 1080, 1366, 768}}, {1920, 1848}},
        {{{1920, 0, 1920, 1080}, {0, 200, 1920, 1080}}, {3840, 1280}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(get_screen_size(c.monitors), c.size) << describe(c.monitors);
    }
    // No monitors means no extent, which is an error and not a size of zero.
    EXPECT_THROW(get_screen_size({}), std::runtime_error);
}

// The divisor 8 sets the margin: 1920 / 8 = 240 and 1080 / 8 = 135, so the far corner is at 1680,
// 945 and the centre at 960, 540. On the monitor at x = 1920 the second set of points is moved by
// that origin: 240 + 1920 = 2160.
TEST(Layout, TargetsOfTheCalibrationMonitor) {
    const struct {
        std::vector<Rect> monitors;
        int n;
        TargetPoints mp;
        TargetPoints sp;
    } cases[] = {
        {{{0, 0, 1920, 1080}, {1920, 0, 1920, 1080}},
         1,
         {{{240.0, 135.0}, {1680.0, 135.0}, {1680.0, 945.0}, {240.0, 945.0}, {960.0, 540.0}}},
         {{{2160.0, 135.0}, {3600.0, 135.0}, {3600.0, 945.0}, {2160.0, 945.0}, {2880.0, 540.0}}}},
        {{{0, 0, 1366, 768}, {1366, 0, 1920, 1080}},
         0,
         {{{170.75, 96.0}, {1195.25, 96.0}, {1195.25, 672.0}, {170.75, 672.0}, {683.0, 384.0}}},
         {{{170.75, 96.0}, {1195.25, 96.0}, {1195.25, 672.0}, {170.75, 672.0}, {683.0, 384.0}}}},
        {{{0, 0, 1920, 1080}, {0, 1080, 1366, 768}},
         1,
         {{{170.75, 96.0}, {1195.25, 96.0}, {1195.25, 672.0}, {170.75, 672.0}, {683.0, 384.0}}},
         {{{170.75, 1176.0}, {1195.25, 1176.0}, {1195.25, 1752.0}, {170.75, 1752.0}, {683.0, 1464.0}}}},
    };
    for (const auto& c : cases) {
        const auto monitor = calibration_monitor(c.monitors, c.n, 8);
        ASSERT_TRUE(monitor) << describe(c.monitors);
        EXPECT_EQ(monitor->monitor_geometry, c.monitors[static_cast<std::size_t>(c.n)]) << describe(c.monitors);
        EXPECT_EQ(monitor->mp, c.mp) << describe(c.monitors);
        EXPECT_EQ(monitor->sp, c.sp) << describe(c.monitors);
    }
}

// Monitors count from 0, so with one monitor n = 1 is already past the end.
TEST(Layout, NoCalibrationMonitorWithoutMonitorN) {
    const std::vector<Rect> one{{0, 0, 1920, 1080}};
    for (const int n : {1, 2, -1}) {
        EXPECT_FALSE(calibration_monitor(one, n, 8)) << "n = " << n;
    }
    const CalibratorState state = make_calibrator_state(one, 1, 8);
    EXPECT_FALSE(state.layout.calibration);
    EXPECT_EQ(state.layout.screen_size, (Size{1920, 1080}));
}

}  // namespace
}  // namespace ostrevan
