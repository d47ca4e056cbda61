#include <unistd.h>

#include <stdexcept>

#include "calibrator/calibrator.hpp"
#include "calibrator/display_monitors.hpp"
#include "calibrator/signal_callback.hpp"

namespace ostrevan {

Calibrator::Calibrator(int n, double a) : report(STDOUT_FILENO, STDERR_FILENO) {
    GdkDisplay* display = gdk_display_get_default();
    if (display == nullptr) {
        throw std::runtime_error("no display: start ostrevan on an X11 desktop (is DISPLAY set?)");
    }
    const std::vector<Rect> monitors = monitor_geometries(display);
    if (monitors.empty()) {
        throw std::runtime_error("the display reports no monitor, so there is nothing to calibrate");
    }
    state = make_calibrator_state(monitors, n, a);
    watch_device_removals(display);
    layout_notice.watch(display, monitors);

    for (std::size_t m = 0; m < monitors.size(); ++m) {
        GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
        GtkWidget* box = gtk_event_box_new();
        GtkWidget* area = gtk_drawing_area_new();
        gtk_container_add(GTK_CONTAINER(box), area);
        gtk_container_add(GTK_CONTAINER(window), box);
        g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
        // All requests are made while the window is hidden, so it comes up covering the monitor
        // at that position: full-screen where a window manager honours that, and at the
        // monitor's own size and place where none runs (a bare xinit session), which would
        // otherwise leave GTK's 200x200 default in the corner.
        gtk_window_move(GTK_WINDOW(window), monitors[m].x, monitors[m].y);
        gtk_window_set_default_size(GTK_WINDOW(window), monitors[m].width, monitors[m].height);
        gtk_window_fullscreen(GTK_WINDOW(window));
        windows.push_back(window);
        draws.push_back(area);

        Canvas& canvas = canvases.emplace_back(Canvas{this, static_cast<int>(m)});
        g_signal_connect(box, "button-press-event", signal_callback<&Canvas::on_click>(), &canvas);
        const bool shows_targets = state.calibration && static_cast<std::size_t>(state.calibration->index) == m;
        g_signal_connect(area, "draw",
                         shows_targets ? signal_callback<&Canvas::on_draw_main>() : signal_callback<&Canvas::on_draw>(),
                         &canvas);
    }
}

void Calibrator::main() {
    for (GtkWidget* window : windows) {
        gtk_widget_show_all(window);
    }
    gtk_main();
}

void entry_point() {
    Calibrator calibrator;
    calibrator.main();
}

}  // namespace ostrevan
