#pragma once
// Where the canvases put their marks, in drawing-area pixels (monitor-local coordinates).

#include <array>
#include <string>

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

}  // namespace ostrevan
