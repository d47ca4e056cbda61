/*
 * probe: the smallest GTK program built like the calibrator, used to check
 * the end-to-end harness itself.
 *
 *   probe RRGGBB
 *
 * Opens the calibrator's windows, one per monitor (monitor_window.hpp), each
 * drawing area painted in the given colour. Every button press prints one
 * line
 *   press DEVICE_NAME DEVICE_ID X Y
 * with the event's source device, its XInput 2 id and the press position in
 * the window. Closing any window ends the program with status 0.
 */
#include <gdk/gdkx.h>
#include <gtk/gtk.h>

#include <cstdio>
#include <vector>

#include "calibrator/display_layout.hpp"
#include "calibrator/monitor_window.hpp"

namespace {

GdkRGBA colour;

gboolean on_draw(GtkWidget*, cairo_t* cr, gpointer) {
    gdk_cairo_set_source_rgba(cr, &colour);
    cairo_paint(cr);
    return FALSE;
}

gboolean on_press(GtkWidget*, GdkEventButton* event, gpointer) {
    GdkDevice* device = gdk_event_get_source_device(reinterpret_cast<GdkEvent*>(event));
    std::printf("press %s %d %g %g\n", gdk_device_get_name(device), gdk_x11_device_get_id(device), event->x,
                event->y);
    std::fflush(stdout);
    return FALSE;
}

}  // namespace

int main(int argc, char** argv) {
    gtk_init(&argc, &argv);
    char hex[8];
    if (argc != 2 || std::snprintf(hex, sizeof hex, "#%s", argv[1]) != 7 || !gdk_rgba_parse(&colour, hex)) {
        std::fputs("usage: probe RRGGBB\n", stderr);
        return 2;
    }
    std::vector<GtkWidget*> windows;
    for (const ostrevan::MonitorWindow& window :
         ostrevan::make_monitor_windows(ostrevan::monitor_geometries(gdk_display_get_default()))) {
        g_signal_connect(window.box, "button-press-event", G_CALLBACK(on_press), nullptr);
        g_signal_connect(window.area, "draw", G_CALLBACK(on_draw), nullptr);
        g_signal_connect(window.window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
        windows.push_back(window.window);
    }
    for (GtkWidget* window : windows) {
        gtk_widget_show_all(window);
    }
    gtk_main();
    return 0;
}
