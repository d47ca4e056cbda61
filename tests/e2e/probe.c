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

#include "monitor_windows.h"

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
    run_monitor_windows(G_CALLBACK(on_press), G_CALLBACK(on_draw));
    return 0;
}
