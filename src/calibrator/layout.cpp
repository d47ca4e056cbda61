/*
 * Turns a list of monitor rectangles into the extent of the desktop and the five target points of
 * one chosen monitor. monitor_layout joins the two steps: the extent is computed first, so an
 * empty list throws before the index matters, while an index outside the list only leaves the
 * calibration empty.
 */
#include "calibrator/layout.hpp"

#include <algorithm>
#include <stdexcept>

namespace ostrevan {

Size get_screen_size(const std::vector<Rect>& monitors) {
    if (monitors.empty()) {
        throw std::runtime_error("the display reports no monitor");
    }
    // Seeding from the first monitor rather than from zero keeps monitors that all lie right of or
    // below the origin from stretching the box to it.
    int x0 = monitors.front().x;
    int y0 = monitors.front().y;
    int x1 = monitors.front().x + monitors.front().width;
    int y1 = monitors.front().y + monitors.front().height;
    for (const Rect& monitor : monitors) {
        x0 = std::min(x0, monitor.x);
        y0 = std::min(y0, monitor.y);
        x1 = std::max(x1, monitor.x + monitor.width);
        y1 = std::max(y1, monitor.y + monitor.height);
    }
    return {x1 - x0, y1 - y0};
}

std::optional<CalibrationMonitor> calibration_monitor(const std::vector<Rect>& monitors, int n, double a) {
    if (n < 0 || static_cast<std::size_t>(n) >= monitors.size()) {
        return std::nullopt;
    }
    const Rect& geometry = monitors[static_cast<std::size_t>(n)];
    const double sw = geometry.width;
    const double sh = geometry.height;
    const double dw = sw / a;
    const double dh = sh / a;

    CalibrationMonitor monitor;
    monitor.monitor_geometry = geometry;
    // A 1920x1080 monitor with a = 8 has dw = 240 and dh = 135, so the corners run from (240, 135)
    // to (1680, 945); placed at x = 1920, its first desktop point is (2160, 135).
    monitor.mp = {{{dw, dh}, {sw - dw, dh}, {sw - dw, sh - dh}, {dw, sh - dh}, {sw / 2, sh / 2}}};
    for (std::size_t i = 0; i < monitor.mp.size(); ++i) {
        monitor.sp[i] = {monitor.mp[i].x + geometry.x, monitor.mp[i].y + geometry.y};
    }
    return monitor;
}

MonitorLayout monitor_layout(const std::vector<Rect>& monitors, int n, double a, std::optional<Size> root) {
    MonitorLayout layout;
    layout.monitors = monitors;
    layout.screen_size = get_screen_size(monitors);
    layout.root_size = root.value_or(layout.screen_size);
    layout.calibration_index = n;
    layout.calibration = calibration_monitor(monitors, n, a);
    return layout;
}

}  // namespace ostrevan
