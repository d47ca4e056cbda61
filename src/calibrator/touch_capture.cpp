/*
 * Turns presses into desktop points and gathers them per device id in the state's POINTS, handing
 * the list over once it reaches the target count. Device removal takes the list out through the
 * same call, so a later press under that id starts a new one.
 */
#include "calibrator/touch_capture.hpp"

#include "matrix/number_text.hpp"

namespace ostrevan {
namespace {

std::string no_calibration_monitor_reason(const CalibratorState& state) {
    const std::size_t count = state.layout.monitors.size();
    return "no touch recorded: the desktop has " + integer_text(static_cast<std::int64_t>(count)) +
           (count == 1 ? " monitor" : " monitors") + " and the calibration monitor is monitor " +
           integer_text(state.layout.calibration_index) + " (counted from 0), so no targets are shown";
}

}  // namespace

std::optional<TouchList> record_press(CalibratorState& state, const DeviceRecord& device, std::size_t monitor,
                                      Point press) {
    state.DEVICES.insert_or_assign(device.did, device);
    if (!state.layout.calibration) {
        throw NoCalibrationMonitor(no_calibration_monitor_reason(state));
    }
    const Rect& origin = state.layout.monitors.at(monitor);
    TouchList& touches = state.POINTS[device.did];
    // On a monitor whose origin is at x 1920, a press at x 100 is stored as 2020.
    touches.push_back({origin.x + press.x, origin.y + press.y});
    if (touches.size() != target_count) {
        return std::nullopt;
    }
    // The reference touches must not be used after this.
    return state.POINTS.take(device.did);
}

bool forget_pending_touches(CalibratorState& state, DeviceId did) {
    return state.POINTS.take(did).has_value();
}

}  // namespace ostrevan
