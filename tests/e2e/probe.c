/*
 * probe: the smallest GTK program built like the calibrator, used to check
 * the end-to-end harness itself.
 *
 *   probe RRGGBB
 *
 * Opens one full-screen window per monitor (moved to the monitor's origin,
 * then made full-screen), each holding an event box with a drawing area
 * painted in the given colour. Every button press prints one line
 *   press DEVICE_NAME DEVICE_ID X Y
 * with the event's source device, its XInput 2 id and the press position in
 * the window. Closing any window ends the program with status 0.
 */
#include <gdk/gdkx.h>
#include <gtk/gtk.h>
#include <stdio.h>
#include <stdlib.h>

static GdkRGBA colour;

static gboolean on_draw(GtkWidget* area, cairo_t* cr, gpointer data) {
    (void)area;
    (void)data;
    gdk_cairo_set_source_rgba(cr, &colour);
    cairo_paint(cr);
    return FALSE;
}

static gboolean on_press(GtkWidget* box, GdkEventButton* event, gpointer data) {
    (void)box;
    (void)data;
    GdkDevice* device = gdk_event_get_source_device((GdkEvent*)event);
    printf("press %s %d %g %g\n", gdk_device_get_name(device), gdk_x11_device_get_id(device), event->x, event->y);
    fflush(stdout);
    return FALSE;
}

int main(int argc, char** argv) {
    gtk_init(&argc, &argv);
    char hex[8];
    if (argc != 2 || snprintf(hex, sizeof hex, "#%s", argv[1]) != 7 || !gdk_rgba_parse(&colour, hex)) {
        fputs("usage: probe RRGGBB\n", stderr);
        return 2;
    }

    GdkDisplay* display = gdk_display_get_default();
    int monitors = gdk_display_get_n_monitors(display);
    GtkWidget** windows = g_new(GtkWidget*, monitors);
    for (int m = 0; m < monitors; ++m) {
        GdkRectangle geometry;
        gdk_monitor_get_geometry(gdk_display_get_monitor(display, m), &geometry);
        GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
        GtkWidget* box = gtk_event_box_new();
        GtkWidget* area = gtk_drawing_area_new();
        g_signal_connect(box, "button-press-event", G_CALLBACK(on_press), NULL);
        g_signal_connect(area, "draw", G_CALLBACK(on_draw), NULL);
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
