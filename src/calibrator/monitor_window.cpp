#include "calibrator/monitor_window.hpp"

namespace ostrevan {
namespace {

// The display's monitor number `index`, at `monitor`.
MonitorWindow make_monitor_window(const Rect& monitor, int index) {
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    GtkWidget* box = gtk_event_box_new();
    GtkWidget* area = gtk_drawing_area_new();
    gtk_container_add(GTK_CONTAINER(box), area);
    gtk_container_add(GTK_CONTAINER(window), box);
    // All requests are made while the window is hidden, so it comes up covering the monitor at
    // that position: full-screen on that monitor where a window manager or a Wayland compositor
    // honours that (a Wayland window has no position of its own to move to), and at the monitor's
    // own size and place where none runs (a bare xinit session), which would otherwise leave
    // GTK's 200x200 default in the corner.
    gtk_window_move(GTK_WINDOW(window), monitor.x, monitor.y);
    gtk_window_set_default_size(GTK_WINDOW(window), monitor.width, monitor.height);
    gtk_window_fullscreen_on_monitor(GTK_WINDOW(window), gdk_screen_get_default(), index);
    return {window, box, area};
}

}  // namespace

std::vector<MonitorWindow> make_monitor_windows(const std::vector<Rect>& monitors) {
    std::vector<MonitorWindow> windows;
    for (std::size_t m = 0; m < monitors.size(); ++m) {
        windows.push_back(make_monitor_window(monitors[m], static_cast<int>(m)));
    }
    return windows;
}

}  // namespace ostrevan
