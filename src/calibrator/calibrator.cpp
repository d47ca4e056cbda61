#include "calibrator/calibrator.hpp"

#include <gdk/gdkx.h>
#include <unistd.h>

#include <functional>
#include <memory>
#include <stdexcept>

#include "calibrator/canvas_paint.hpp"
#include "calibrator/display_session_probe.hpp"
#include "calibrator/signal_callback.hpp"
#include "calibrator/solve.hpp"
#include "calibrator/touch_capture.hpp"
#include "calibrator/x_input_device.hpp"

namespace ostrevan {
namespace {

std::optional<std::string> optional_text(const gchar* text) {
    return text ? std::optional<std::string>(text) : std::nullopt;
}

// The physical device behind a press, as GDK describes it now. Only X11 with XInput 2 knows
// the device id that xinput addresses, so any other device is refused before anything changes.
DeviceRecord source_device_record(const GdkEvent* event) {
    GdkDevice* device = gdk_event_get_source_device(event);
    if (device == nullptr) {
        throw std::runtime_error("press ignored: GDK reports no source device for it");
    }
    if (!GDK_IS_X11_DEVICE_XI2(device)) {
        throw std::runtime_error(
            "press ignored: its device has no X input device id (ostrevan needs X11 with XInput 2)");
    }
    const gchar* name = gdk_device_get_name(device);
    return {name ? name : "", optional_text(gdk_device_get_vendor_id(device)),
            optional_text(gdk_device_get_product_id(device)), gdk_x11_device_get_id(device), x_name_shared(device)};
}

int allocated_height(GtkWidget* area) {
    GtkAllocation allocation;
    gtk_widget_get_allocation(area, &allocation);
    return allocation.height;
}

}  // namespace

Calibrator::Calibrator(int n, double a) : report(STDOUT_FILENO, STDERR_FILENO) {
    GdkDisplay* display = gdk_display_get_default();
    if (display == nullptr) {
        throw std::runtime_error("no display: start ostrevan on an X11 desktop (is DISPLAY set?)");
    }
    session = probe_display_session(display);
    if (const std::optional<std::string> notice = session_notice(session)) {
        report_handler_error(notice->c_str());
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
        // at that position: full-screen on that monitor where a window manager or a Wayland
        // compositor honours that (a Wayland window has no position of its own to move to), and
        // at the monitor's own size and place where none runs (a bare xinit session), which
        // would otherwise leave GTK's 200x200 default in the corner.
        gtk_window_move(GTK_WINDOW(window), monitors[m].x, monitors[m].y);
        gtk_window_set_default_size(GTK_WINDOW(window), monitors[m].width, monitors[m].height);
        gtk_window_fullscreen_on_monitor(GTK_WINDOW(window), gdk_display_get_default_screen(display),
                                         static_cast<int>(m));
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

gboolean Calibrator::Canvas::on_click(GtkWidget*, GdkEventButton* event) {
    return calibrator->on_click(static_cast<std::size_t>(n), event);
}

gboolean Calibrator::on_click(std::size_t monitor, GdkEventButton* event) {
    if (const std::optional<std::string> refusal = press_refusal(session)) {
        throw std::runtime_error(*refusal);
    }
    const GdkEvent* press = reinterpret_cast<const GdkEvent*>(event);
    const DeviceRecord device = source_device_record(press);
    const std::optional<TouchList> tp = record_press(state, device, monitor, {event->x, event->y});
    if (tp) {
        try {
            // The mapping as it is now, when the set is solved: the one the touches went through.
            calculate(*tp, device, x_coordinate_transform(gdk_event_get_source_device(press)));
        } catch (...) {
            // The failed set's touches are gone: show that at once, so that the screen does not
            // promise a completed set at the next touch.
            redraw();
            throw;
        }
    }
    redraw();
    return FALSE;
}

void Calibrator::calculate(const TouchList& tp, const DeviceRecord& device, const CoordinateTransform& ctm) {
    ostrevan::calculate(state, tp, device, ctm, std::ref(report));
}

gboolean Calibrator::Canvas::on_draw(GtkWidget* area, cairo_t* ctx) {
    paint_monitor_canvas(ctx, n, allocated_height(area));
    return FALSE;
}

gboolean Calibrator::Canvas::on_draw_main(GtkWidget* area, cairo_t* ctx) {
    paint_calibration_canvas(ctx, calibrator->state, allocated_height(area));
    return FALSE;
}

void Calibrator::redraw() {
    for (GtkWidget* area : draws) {
        gtk_widget_queue_draw(area);
    }
}

// Every master pointer has a seat of its own, and masters come and go while the calibrator runs
// (xinput create-master, remove-master), so every seat is watched, those added later too.
void Calibrator::watch_device_removals(GdkDisplay* display) {
    g_signal_connect(display, "seat-added", signal_callback<&Calibrator::on_seat_added>(), this);
    const std::unique_ptr<GList, decltype(&g_list_free)> seats(gdk_display_list_seats(display), g_list_free);
    for (GList* seat = seats.get(); seat != nullptr; seat = seat->next) {
        on_seat_added(display, GDK_SEAT(seat->data));
    }
}

void Calibrator::on_seat_added(GdkDisplay*, GdkSeat* seat) {
    g_signal_connect(seat, "device-removed", signal_callback<&Calibrator::on_device_removed>(), this);
}

void Calibrator::on_device_removed(GdkSeat*, GdkDevice* device) {
    if (GDK_IS_X11_DEVICE_XI2(device) && forget_pending_touches(state, gdk_x11_device_get_id(device))) {
        redraw();
    }
}

void entry_point() {
    Calibrator calibrator;
    calibrator.main();
}

}  // namespace ostrevan
