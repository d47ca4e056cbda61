#pragma once
// The monitor layout, as the calibrator reads it once at start: the monitors, the desktop they
// span, the X screen, and the calibration monitor with its targets. display_layout.hpp reads it
// from the display.

#include <array>
#include <optional>
#include <vector>

#include "calibrator/geometry.hpp"

namespace ostrevan {

constexpr int target_count = 5;
using TargetPoints = std::array<Point, target_count>;

// The monitor that shows the targets, and the targets in its own and in desktop coordinates,
// in the order top left, top right, bottom right, bottom left, centre.
struct CalibrationMonitor {
    Rect monitor_geometry;
    TargetPoints mp;  // monitor-local pixels
    TargetPoints sp;  // desktop pixels
};

// Width and height of the smallest rectangle that holds every monitor (its corner is dropped).
// Throws when there is no monitor, since a desktop without one has no extent.
Size get_screen_size(const std::vector<Rect>& monitors);

// The monitor with index n, if there is one, with its five targets; the corner targets lie one
// a-th of the monitor's width and height inside its edges.
std::optional<CalibrationMonitor> calibration_monitor(const std::vector<Rect>& monitors, int n, double a);

// Everything the calibrator knows about the monitors.
struct MonitorLayout {
    std::vector<Rect> monitors;                     // every monitor, in monitor index order
    Size screen_size;                               // the monitors' bounding box, desktop pixels
    Size root_size;                                 // the X screen, which X maps absolute devices over
    int calibration_index = 1;                      // the n the calibrator was built with
    std::optional<CalibrationMonitor> calibration;  // absent when no monitor has that index
};

// The layout of `monitors` on an X screen of `root` size (by default just the monitors' bounding
// box), with monitor n as the calibration monitor and margin divisor a. Throws when there is no
// monitor.
MonitorLayout monitor_layout(const std::vector<Rect>& monitors, int n, double a,
                             std::optional<Size> root = std::nullopt);

}  // namespace ostrevan
