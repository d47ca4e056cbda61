/*
 * floor: the least a GTK 3 program can do to put up the calibrator's windows,
 * the reference that the benchmarks measure ostrevan against.
 *
 * Like the calibrator, it opens one full-screen window per monitor (moved to
 * the monitor's origin, then made full-screen, both while hidden), each
 * holding an event box with a drawing area. The drawing area has no draw
 * handler: GTK paints only the window's themed background. A button press
 * queues a redraw of the drawing area, as the calibrator's press does, so
 * that the time from a press to GTK's repaint has a reference too. Closing
 * any window ends the program with status 0.
 */
#include <gtk/gtk.h>

static gboolean on_press(GtkWidget* box, GdkEventButton* event, gpointer area) {
    (void)box;
    (void)event;
    gtk_widget_queue_draw(GTK_WIDGET(area));
    return FALSE;
}

int main(int argc, char** argv) {
    gtk_init(&argc, &argv);
    GdkDisplay* display = gdk_display_get_default();
    int monitors = gdk_display_get_n_monitors(display);
    GtkWidget** windows = g_new(GtkWidget*, monitors);
    for (int m = 0; m < monitors; ++m) {
        GdkRectangle geometry;
        gdk_monitor_get_geometry(gdk_display_get_monitor(display, m), &geometry);
        GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
        GtkWidget* box = gtk_event_box_new();
        GtkWidget* area = gtk_drawing_area_new();
        g_signal_connect(box, "button-press-event", G_CALLBACK(on_press), area);
        g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), NULL);
        gtk_container_add(GTK_CONTAINER(box), area);
        gtk_container_add(GTK_CONTAINER(window), box);
        gtk_window_move(GTK_WINDOW(window), geometry.x, geometry.y);
        gtk_window_fullscreen(GTK_WINDOW(window));
        windows[m] = window;
    }
    for (int m = 0; m < monitors; ++m)
        gtk_widget_show_all(windows[m]);
    gtk_main();
    g_free(windows);
    return 0;
}
