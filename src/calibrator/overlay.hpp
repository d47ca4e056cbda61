#pragma once
// The text block in the top-left corner of the calibration monitor: every result so far, then
// every device with touches pending, one line each.

#include <limits>
#include <string>
#include <vector>

#include "calibrator/calibrator_state.hpp"
#include "calibrator/canvas_layout.hpp"

namespace ostrevan {

constexpr double overlay_font_size = 12;
constexpr double overlay_line_x = 15;
constexpr int overlay_line_step = 15;  // also the baseline of the first line
constexpr Rgb overlay_result_colour{0, 0, 0.5};
constexpr Rgb overlay_pending_colour{0, 0.5, 0};

struct OverlayLine {
    int baseline;  // pixels from the top of the canvas
    Rgb colour;
    std::string text;  // valid UTF-8
};

// The block as it stands for `state`, top to bottom, as far down as `lowest_baseline`: the
// lines below it would not be seen, and a long list of results makes them the bulk of the work.
std::vector<OverlayLine> overlay_lines(const CalibratorState& state,
                                       int lowest_baseline = std::numeric_limits<int>::max());

}  // namespace ostrevan
