#pragma once
// The window that covers one monitor. The calibrator, the end-to-end harness's probe and the
// benchmarks' reference program all build their windows here, so that what the harness proves
// and what the benchmarks compare against is exactly how the calibrator puts its windows up.

#include <gtk/gtk.h>

#include <vector>

#include "calibrator/geometry.hpp"

namespace ostrevan {

// The widgets of one monitor's window; they live as long as the process.
struct MonitorWindow {
    GtkWidget* window;  // the top-level window, still hidden
    GtkWidget* box;     // the event box inside it, which receives the presses
    GtkWidget* area;    // the drawing area inside the box, which is painted
};

// A hidden top-level window for each of `monitors`, the display's monitors in monitor order,
// that comes up covering its monitor (desktop pixels) and holds an event box with a drawing area.
std::vector<MonitorWindow> make_monitor_windows(const std::vector<Rect>& monitors);

}  // namespace ostrevan
