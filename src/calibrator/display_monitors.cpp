/*
 * Asks GDK for the monitors of a display in index order and returns their rectangles, an empty
 * list when it counts none.
 */
#include "calibrator/display_monitors.hpp"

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

}  // namespace ostrevan
