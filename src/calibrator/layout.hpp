#pragma once
// The monitor layout: the desktop bounding box and the calibration monitor with its targets.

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
    int index = 0;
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

}  // namespace ostrevan
