#include "calibrator/monitor_window.hpp"

namespace ostrevan {

MonitorWindow make_monitor_window(const Rect& monitor) {
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    GtkWidget* box = gtk_event_box_new();
    GtkWidget* area = gtk_drawing_area_new();
    gtk_container_add(GTK_CONTAINER(box), area);
    gtk_container_add(GTK_CONTAINER(window), box);
    // All requests are made while the window is hidden, so it comes up covering the monitor at
    // that position: full-screen where a window manager honours that, and at the monitor's own
    // size and place where none runs (a bare xinit session), which would otherwise leave GTK's
    // 200x200 default in the corner.
    gtk_window_move(GTK_WINDOW(window), monitor.x, monitor.y);
    gtk_window_set_default_size(GTK_WINDOW(window), monitor.width, monitor.height);
    gtk_window_fullscreen(GTK_WINDOW(window));
    return {window, box, area};
}

}  // namespace ostrevan
