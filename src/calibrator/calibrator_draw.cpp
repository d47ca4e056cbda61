#include "calibrator/calibrator.hpp"
#include "calibrator/canvas_layout.hpp"
#include "calibrator/overlay.hpp"
#include "matrix/number_text.hpp"

namespace ostrevan {
namespace {

void set_colour(cairo_t* ctx, const Rgb& colour) {
    cairo_set_source_rgb(ctx, colour.red, colour.green, colour.blue);
}

}  // namespace

gboolean Calibrator::Canvas::draw(GtkWidget* area, cairo_t* ctx) { return calibrator->on_draw(n, area, ctx); }

gboolean Calibrator::Canvas::draw_main(GtkWidget* area, cairo_t* ctx) {
    return calibrator->on_draw_main(n, area, ctx);
}

void Calibrator::print_n(int n, GtkWidget* area, cairo_t* ctx) {
    GtkAllocation allocation;
    gtk_widget_get_allocation(area, &allocation);
    const MonitorNumberMark mark = monitor_number_mark(allocation.height);
    cairo_set_font_size(ctx, mark.font_size);
    set_colour(ctx, mark.colour);
    cairo_move_to(ctx, mark.origin.x, mark.origin.y);
    cairo_show_text(ctx, integer_text(n).c_str());
}

gboolean Calibrator::on_draw(int n, GtkWidget* area, cairo_t* ctx) {
    print_n(n, area, ctx);
    cairo_stroke(ctx);
    return FALSE;
}

// Paints the label and leaves the cross in the path, so that one stroke paints every cross.
void Calibrator::draw_x(cairo_t* ctx, double x, double y, int i) {
    const TargetMark mark = target_mark(x, y, i);
    set_colour(ctx, mark.label_colour);
    cairo_move_to(ctx, mark.label_origin.x, mark.label_origin.y);
    cairo_set_font_size(ctx, mark.label_font_size);
    cairo_show_text(ctx, mark.label.c_str());
    set_colour(ctx, mark.cross_colour);
    for (const Segment& arm : mark.arms) {
        cairo_move_to(ctx, arm.from.x, arm.from.y);
        cairo_line_to(ctx, arm.to.x, arm.to.y);
    }
}

gboolean Calibrator::on_draw_main(int n, GtkWidget* area, cairo_t* ctx) {
    print_n(n, area, ctx);
    cairo_set_font_size(ctx, overlay_font_size);
    for (const OverlayLine& line : overlay_lines(state)) {
        set_colour(ctx, line.colour);
        cairo_move_to(ctx, overlay_line_x, line.baseline);
        cairo_show_text(ctx, line.text.c_str());
    }
    const TargetPoints& mp = state.calibration->mp;
    for (std::size_t i = 0; i < mp.size(); ++i) {
        draw_x(ctx, mp[i].x, mp[i].y, static_cast<int>(i));
    }
    cairo_stroke(ctx);
    return FALSE;
}

void Calibrator::redraw() {
    for (GtkWidget* area : draws) {
        gtk_widget_queue_draw(area);
    }
}

}  // namespace ostrevan
