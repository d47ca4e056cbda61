#pragma once
// Everything the calibrator knows: the layout read once at start, and the three per-device maps
// that presses change. Press handling, the solve and the overlay all work on this record.

#include <optional>
#include <string>
#include <vector>

#include "calibrator/device_record.hpp"
#include "calibrator/insertion_ordered_map.hpp"
#include "calibrator/layout.hpp"

namespace ostrevan {

// A device's touches since its last completed set, in desktop pixels and press order; touch i
// belongs to target i.
using TouchList = std::vector<Point>;

// One completed calibration: the accuracy (desktop pixels) and the nine calibration numbers
// as the report prints them.
struct ResultRecord {
    double accuracy = 0;
    std::string matrix_text;
};

struct CalibratorState {
    MonitorLayout layout;

    InsertionOrderedMap<DeviceId, TouchList> POINTS;
    InsertionOrderedMap<DeviceId, std::vector<ResultRecord>> MATRICES;
    InsertionOrderedMap<DeviceId, DeviceRecord> DEVICES;
};

// The state for a monitor layout on an X screen of `root` size (by default just the monitors'
// bounding box), with monitor n as the calibration monitor and margin divisor a.
inline CalibratorState make_calibrator_state(const std::vector<Rect>& monitors, int n, double a,
                                             std::optional<Size> root = std::nullopt) {
    return {monitor_layout(monitors, n, a, root), {}, {}, {}};
}

}  // namespace ostrevan
