/*
 * Paints marks onto a Cairo context: text is shown at once, while the target crosses collect in
 * the current path until a final stroke. The calibration canvas gets its monitor number first,
 * then the overlay lines, then the targets, so later marks cover earlier ones. Font size and
 * source colour are state shared through the context, so a step that needs other values sets them
 * itself.
 */
#include "calibrator/canvas_paint.hpp"

#include <cmath>
#include <stdexcept>

#include "calibrator/overlay.hpp"
#include "matrix/number_text.hpp"

namespace ostrevan {
namespace {

void set_colour(cairo_t* ctx, const Rgb& colour) {
    cairo_set_source_rgb(ctx, colour.red, colour.green, colour.blue);
}

// The lowest baseline whose overlay line can still show a pixel inside the area being painted:
// no glyph reaches twice the font size above its baseline.
int lowest_visible_baseline(cairo_t* ctx) {
    double left, top, right, bottom;
    cairo_clip_extents(ctx, &left, &top, &right, &bottom);
    // Cairo's y grows downward, so text with its baseline below the clip's bottom edge can still
    // reach up into it.
    return static_cast<int>(std::ceil(bottom + 2 * overlay_font_size));
}

}  // namespace

void print_n(cairo_t* ctx, int n, int height) {
    const MonitorNumberMark mark = monitor_number_mark(height);
    cairo_set_font_size(ctx, mark.font_size);
    set_colour(ctx, mark.colour);
    cairo_move_to(ctx, mark.origin.x, mark.origin.y);
    cairo_show_text(ctx, integer_text(n).c_str());
}

void draw_x(cairo_t* ctx, double x, double y, int i) {
    const TargetMark mark = target_mark(x, y, i);
    set_colour(ctx, mark.label_colour);
    cairo_move_to(ctx, mark.label_origin.x, mark.label_origin.y);
    cairo_set_font_size(ctx, mark.label_font_size);
    cairo_show_text(ctx, mark.label.c_str());
    set_colour(ctx, mark.cross_colour);
    for (const Segment& arm : mark.arms) {
        // The move starts a separate segment; without it a line would run from the previous point
        // to this arm.
        cairo_move_to(ctx, arm.from.x, arm.from.y);
        cairo_line_to(ctx, arm.to.x, arm.to.y);
    }
}

void paint_monitor_canvas(cairo_t* ctx, int n, int height) {
    print_n(ctx, n, height);
    cairo_stroke(ctx);  // the path holds no segment: this only clears it
}

void paint_calibration_canvas(cairo_t* ctx, const CalibratorState& state, int height) {
    // Checked first, so that a state without a calibration monitor paints nothing at all.
    if (!state.layout.calibration) {
        throw std::logic_error("no calibration monitor to paint");
    }
    print_n(ctx, state.layout.calibration_index, height);
    // print_n left the font at half the canvas height.
    cairo_set_font_size(ctx, overlay_font_size);
    for (const OverlayLine& line : overlay_lines(state, lowest_visible_baseline(ctx))) {
        set_colour(ctx, line.colour);
        cairo_move_to(ctx, overlay_line_x, line.baseline);
        cairo_show_text(ctx, line.text.c_str());
    }
    const TargetPoints& mp = state.layout.calibration->mp;
    for (std::size_t i = 0; i < mp.size(); ++i) {
        draw_x(ctx, mp[i].x, mp[i].y, static_cast<int>(i));
    }
    cairo_stroke(ctx);
}

}  // namespace ostrevan
