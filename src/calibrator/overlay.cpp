/*
 * Works out the marks and text of the canvases as plain data, without painting anything.
 * overlay_lines walks the results and then the pending touches, formats each entry with the
 * helpers above it, and stops at the first line that would fall too low. A line's baseline follows
 * from how many lines were added before it, so the order of the add calls is the order on screen.
 */
#include "calibrator/overlay.hpp"

#include <stdexcept>

#include "calibrator/valid_utf8.hpp"
#include "matrix/number_text.hpp"

namespace ostrevan {
namespace {

const char* const numero_sign = "\xE2\x84\x96";

std::string result_line(std::size_t number, const ResultRecord& result) {
    return numero_sign + integer_text(static_cast<std::int64_t>(number)) + " accuracy " +
           fixed_text(result.accuracy, 2) + " ['" + result.matrix_text + "']";
}

std::string device_line(const DeviceRecord& device) {
    // The name goes through valid_utf8 because OverlayLine promises valid UTF-8 text.
    return id_text(device.vid) + ":" + id_text(device.pid) + "  " + valid_utf8(device.name) + "  " +
           integer_text(device.did) + ": ";
}

std::string touch_line(std::size_t number, const Point& touch) {
    return integer_text(static_cast<std::int64_t>(number)) + " (" + shortest_text(touch.x) + ", " +
           shortest_text(touch.y) + ")";
}

}  // namespace

MonitorNumberMark monitor_number_mark(int canvas_height) {
    // A canvas 1080 pixels high gives a font size of 540 and a baseline at 1070.
    const double font_size = canvas_height / 2.0;
    return {font_size, {10, canvas_height - 10.0}, {0.8, 0.8, 0.8}};
}

// Targets count from 0 and labels from 1, so i = 0 is labelled "1". Around a centre of (100, 100)
// the arms run from 90 to 110 on both axes, and the label starts at (110, 90).
TargetMark target_mark(double x, double y, int i) {
    return {integer_text(i + 1),
            30,
            {x + 10, y - 10},
            {0.2, 0.2, 0.2},
            {{{{x - 10, y}, {x + 10, y}}, {{x, y - 10}, {x, y + 10}}}},
            {1, 0, 0}};
}

std::vector<OverlayLine> overlay_lines(const CalibratorState& state, int lowest_baseline) {
    std::vector<OverlayLine> lines;
    // Evaluated anew on each call: with two lines present it gives (2 + 1) * 15 = 45. With a
    // lowest_baseline of 40, the lines at 15 and 30 are therefore kept and the third ends the
    // block.
    const auto next_baseline = [&] { return static_cast<int>(lines.size() + 1) * overlay_line_step; };
    const auto room = [&] { return next_baseline() <= lowest_baseline; };
    const auto add = [&](Rgb colour, std::string text) { lines.push_back({next_baseline(), colour, std::move(text)}); };
    for (const auto& [did, results] : state.MATRICES) {
        if (!room()) {
            return lines;
        }
        add(overlay_result_colour, "Calibration Matrix " + integer_text(did) + ": ");
        for (std::size_t i = 0; i < results.size(); ++i) {
            if (!room()) {
                return lines;
            }
            add(overlay_result_colour, result_line(i + 1, results[i]));
        }
    }
    for (const auto& [did, touches] : state.POINTS) {
        if (!room()) {
            return lines;
        }
        const DeviceRecord* device = state.DEVICES.find(did);
        // Pending touches need a device record to be labelled. The check comes after the room
        // test, so a device that falls below the visible part is not looked up.
        if (device == nullptr) {
            throw std::logic_error("touches pending for device " + integer_text(did) + " without a device record");
        }
        add(overlay_pending_colour, device_line(*device));
        for (std::size_t i = 0; i < touches.size(); ++i) {
            if (!room()) {
                return lines;
            }
            add(overlay_pending_colour, touch_line(i + 1, touches[i]));
        }
    }
    return lines;
}

}  // namespace ostrevan
