#pragma once
// What the canvases show, in drawing-area pixels (monitor-local coordinates): the monitor number
// on every canvas, and on the calibration monitor the five targets and the text block in its
// top-left corner, which lists every result so far, then every device with touches pending.

#include <array>
#include <limits>
#include <string>
#include <vector>

#include "calibrator/calibrator_state.hpp"
#include "calibrator/geometry.hpp"

namespace ostrevan {

// An RGB colour with components from 0 to 1.
struct Rgb {
    double red = 0;
    double green = 0;
    double blue = 0;
    friend bool operator==(const Rgb& a, const Rgb& b) {
        return a.red == b.red && a.green == b.green && a.blue == b.blue;
    }
};

struct Segment {
    Point from;
    Point to;
};

// The monitor number in the bottom-left corner, half the canvas high.
struct MonitorNumberMark {
    double font_size;
    Point origin;  // left end of the text's baseline
    Rgb colour;
};
MonitorNumberMark monitor_number_mark(int canvas_height);

// The numbered cross of target i centred on (x, y): a label up and to the right of the centre,
// and two arms of 20 pixels.
struct TargetMark {
    std::string label;
    double label_font_size;
    Point label_origin;
    Rgb label_colour;
    std::array<Segment, 2> arms;
    Rgb cross_colour;
};
TargetMark target_mark(double x, double y, int i);

// The text block, one line per result or pending touch.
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
