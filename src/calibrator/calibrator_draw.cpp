/*
 * Answers GTK's draw signal by painting one monitor's canvas at its currently allocated height,
 * and requests fresh draws after state changes.
 */
#include "calibrator/calibrator.hpp"
#include "calibrator/canvas_paint.hpp"

namespace ostrevan {
namespace {

int allocated_height(GtkWidget* area) {
    GtkAllocation allocation;
    gtk_widget_get_allocation(area, &allocation);
    return allocation.height;
}

}  // namespace

gboolean Calibrator::Canvas::on_draw(GtkWidget* area, cairo_t* ctx) {
    paint_monitor_canvas(ctx, n, allocated_height(area));
    return FALSE;
}

gboolean Calibrator::Canvas::on_draw_main(GtkWidget* area, cairo_t* ctx) {
    paint_calibration_canvas(ctx, calibrator->state, allocated_height(area));
    return FALSE;
}

// Only queues the draws; painting follows from the main loop and shows the state as it is then.
void Calibrator::redraw() {
    for (GtkWidget* area : draws) {
        gtk_widget_queue_draw(area);
    }
}

}  // namespace ostrevan
