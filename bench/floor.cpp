/*
 * floor: the least a GTK 3 program can do to put up the calibrator's windows,
 * the reference that the benchmarks measure ostrevan against.
 *
 * It builds the windows exactly as the calibrator does (monitor_window.hpp),
 * one per monitor, and shows them all. The drawing area has no draw handler:
 * GTK paints only the window's themed background. A button press queues a
 * redraw of the drawing area, as the calibrator's press does, so that the time
 * from a press to GTK's repaint has a reference too. Closing any window ends
 * the program with status 0.
 */
#include <gtk/gtk.h>

#include <vector>

#include "calibrator/display_layout.hpp"
#include "calibrator/monitor_window.hpp"

namespace {

gboolean on_press(GtkWidget*, GdkEventButton*, gpointer area) {
    gtk_widget_queue_draw(GTK_WIDGET(area));
    return FALSE;
}

}  // namespace

int main(int argc, char** argv) {
    gtk_init(&argc, &argv);
    std::vector<GtkWidget*> windows;
    for (const ostrevan::MonitorWindow& window :
         ostrevan::make_monitor_windows(ostrevan::monitor_geometries(gdk_display_get_default()))) {
        g_signal_connect(window.box, "button-press-event", G_CALLBACK(on_press), window.area);
        g_signal_connect(window.window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
        windows.push_back(window.window);
    }
    for (GtkWidget* window : windows) {
        gtk_widget_show_all(window);
    }
    gtk_main();
    return 0;
}
