/*
 * The calibrator's window set-up in plain GTK, for the small programs that stand beside it (the
 * harness's probe, the benchmarks' floor): one window per monitor, moved to the monitor's origin
 * and made full-screen while still hidden, each holding an event box with a drawing area. The
 * event box's presses go to on_press with the drawing area as user data; on_draw, when given,
 * paints the drawing area. Shows every window and runs the main loop until one is closed.
 */
#ifndef OSTREVAN_MONITOR_WINDOWS_H
#define OSTREVAN_MONITOR_WINDOWS_H

#include <gtk/gtk.h>

static inline void run_monitor_windows(GCallback on_press, GCallback on_draw) {
    GdkDisplay* display = gdk_display_get_default();
    int monitors = gdk_display_get_n_monitors(display);
    GtkWidget** windows = g_new(GtkWidget*, monitors);
    for (int m = 0; m < monitors; ++m) {
        GdkRectangle geometry;
        gdk_monitor_get_geometry(gdk_display_get_monitor(display, m), &geometry);
        GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
        GtkWidget* box = gtk_event_box_new();
        GtkWidget* area = gtk_drawing_area_new();
        g_signal_connect(box, "button-press-event", on_press, area);
        if (on_draw != NULL) {
            g_signal_connect(area, "draw", on_draw, NULL);
        }
        g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), NULL);
        gtk_container_add(GTK_CONTAINER(box), area);
        gtk_container_add(GTK_CONTAINER(window), box);
        gtk_window_move(GTK_WINDOW(window), geometry.x, geometry.y);
        gtk_window_fullscreen(GTK_WINDOW(window));
        windows[m] = window;
    }
    for (int m = 0; m < monitors; ++m) {
        gtk_widget_show_all(windows[m]);
    }
    gtk_main();
    g_free(windows);
}

#endif
