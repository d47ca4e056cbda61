/*
 * Turns a canvas height or a target centre into the text, colours and coordinates of a mark,
 * without drawing.
 */
#include "calibrator/canvas_layout.hpp"

#include "matrix/number_text.hpp"

namespace ostrevan {

MonitorNumberMark monitor_number_mark(int canvas_height) {
    const double font_size = canvas_height / 2.0;
    return {font_size, {10, canvas_height - 10.0}, {0.8, 0.8, 0.8}};
}

TargetMark target_mark(double x, double y, int i) {
    // Targets count from 0 but labels from 1: i = 0 reads "1".
    return {integer_text(i + 1),
            30,
            {x + 10, y - 10},
            {0.2, 0.2, 0.2},
            {{{{x - 10, y}, {x + 10, y}}, {{x, y - 10}, {x, y + 10}}}},
            {1, 0, 0}};
}

}  // namespace ostrevan
