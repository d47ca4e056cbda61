/*
 * Reads monitor rectangles and the root window size from GDK, and compares a remembered layout
 * with the current one when the screen signals a change. The notice is set up by watch, reports
 * the first real difference and then stays quiet until its destructor disconnects the handler.
 */
#include "calibrator/display_layout.hpp"

#include "calibrator/signal_callback.hpp"
#include "calibrator/standard_streams.hpp"

namespace ostrevan {

std::vector<Rect> monitor_geometries(GdkDisplay* display) {
    std::vector<Rect> monitors;
    const int count = gdk_display_get_n_monitors(display);
    for (int m = 0; m < count; ++m) {
        GdkRectangle geometry;
        gdk_monitor_get_geometry(gdk_display_get_monitor(display, m), &geometry);
        monitors.push_back({geometry.x, geometry.y, geometry.width, geometry.height});
    }
    return monitors;
}

Size root_window_size(GdkDisplay* display) {
    GdkWindow* root = gdk_screen_get_root_window(gdk_display_get_default_screen(display));
    return {gdk_window_get_width(root), gdk_window_get_height(root)};
}

LayoutChangeNotice::~LayoutChangeNotice() {
    // GLib gives a connected handler a nonzero id, so 0 means watch never connected and screen_ is
    // not to be used.
    if (handler_ != 0) {
        g_signal_handler_disconnect(screen_, handler_);
    }
}

void LayoutChangeNotice::watch(GdkDisplay* display, std::vector<Rect> layout) {
    display_ = display;
    layout_ = std::move(layout);
    // The screen's signal covers monitors added, removed and changed in size or place alike.
    screen_ = gdk_display_get_default_screen(display);
    // The signal keeps this raw pointer as its user data, so the handler must be disconnected
    // before the notice is gone.
    handler_ = g_signal_connect(screen_, "monitors-changed",
                                signal_callback<&LayoutChangeNotice::on_monitors_changed>(), this);
}

// GDK may also signal a refresh that changed nothing; only a real difference counts.
void LayoutChangeNotice::on_monitors_changed(GdkScreen*) {
    if (told_ || monitor_geometries(display_) == layout_) {
        return;
    }
    told_ = true;
    report_error("the monitor layout changed after start; restart ostrevan to calibrate on the new layout");
}

}  // namespace ostrevan
