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

#include "monitor_windows.h"

static gboolean on_press(GtkWidget* box, GdkEventButton* event, gpointer area) {
    (void)box;
    (void)event;
    gtk_widget_queue_draw(GTK_WIDGET(area));
    return FALSE;
}

int main(int argc, char** argv) {
    gtk_init(&argc, &argv);
    run_monitor_windows(G_CALLBACK(on_press), NULL);
    return 0;
}
