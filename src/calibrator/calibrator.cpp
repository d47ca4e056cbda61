#include "calibrator/calibrator.hpp"

#include <gdk/gdkx.h>

#include <memory>
#include <stdexcept>

#include "calibrator/canvas_paint.hpp"
#include "calibrator/display_session_probe.hpp"
#include "calibrator/monitor_window.hpp"
#include "calibrator/program_end.hpp"
#include "calibrator/report.hpp"
#include "calibrator/set_notes.hpp"
#include "calibrator/signal_callback.hpp"
#include "calibrator/solve.hpp"
#include "calibrator/standard_streams.hpp"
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
            optional_text(gdk_device_get_product_id(device)), gdk_x11_device_get_id(device)};
}

int allocated_height(GtkWidget* area) {
    GtkAllocation allocation;
    gtk_widget_get_allocation(area, &allocation);
    return allocation.height;
}

}  // namespace

Calibrator::Calibrator(int n, double a) {
    GdkDisplay* display = gdk_display_get_default();
    if (display == nullptr) {
        throw std::runtime_error("no display: start ostrevan on an X11 desktop (is DISPLAY set?)");
    }
    session = probe_display_session(display);
    if (const std::optional<std::string> notice = session_notice(session)) {
        report_error(*notice);
    }
    const std::vector<Rect> monitors = monitor_geometries(display);
    if (monitors.empty()) {
        throw std::runtime_error("the display reports no monitor, so there is nothing to calibrate");
    }
    state = make_calibrator_state(monitors, n, a, root_window_size(display));
    if (state.layout.calibration) {
        const gchar* output = gdk_monitor_get_model(gdk_display_get_monitor(display, state.layout.calibration_index));
        calibration_output = output ? output : "";
    }
    watch_device_removals(display);
    layout_notice.watch(display, monitors);

    const std::vector<MonitorWindow> monitor_windows = make_monitor_windows(monitors);
    for (std::size_t m = 0; m < monitor_windows.size(); ++m) {
        const MonitorWindow& window = monitor_windows[m];
        windows.push_back(window.window);
        draws.push_back(window.area);
        g_signal_connect(window.window, "destroy", signal_callback<&Calibrator::on_window_destroyed>(), this);

        Canvas& canvas = canvases.emplace_back(Canvas{this, static_cast<int>(m)});
        g_signal_connect(window.box, "button-press-event", signal_callback<&Canvas::on_click>(), &canvas);
        const bool shows_targets =
            state.layout.calibration && static_cast<std::size_t>(state.layout.calibration_index) == m;
        g_signal_connect(window.area, "draw",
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

// A press inside the window of monitor n. When it completes the device's set, what the set went
// through is read from the X server as it is now: the pressing device's mapping, and the device
// that holds its libinput calibration, with that calibration. A set that fails is reported after
// its block, and its touches are gone: the repaint shows that at once, so that the screen does
// not promise a completed set at the next touch.
gboolean Calibrator::Canvas::on_click(GtkWidget*, GdkEventButton* event) {
    if (const std::optional<std::string> refusal = press_refusal(calibrator->session)) {
        throw std::runtime_error(*refusal);
    }
    const GdkEvent* press = reinterpret_cast<const GdkEvent*>(event);
    const DeviceRecord device = source_device_record(press);
    CalibratorState& state = calibrator->state;
    const std::optional<TouchList> tp = record_press(state, device, static_cast<std::size_t>(n), {event->x, event->y});
    if (tp) {
        GdkDevice* source = gdk_event_get_source_device(press);
        const std::vector<XDevice> devices = x_input_devices(gdk_device_get_display(source));
        const CalibrationTarget target = calibration_target(devices, device);
        const DevicePipeline pipeline{x_coordinate_transform(source), target.current};
        const Solved solved = solve(*tp, state, pipeline);
        for (const std::string& line : report_block(solved, device, target.device)) {
            write_report_line(line);
        }
        if (const auto* result = std::get_if<ResultRecord>(&solved.outcome)) {
            state.MATRICES[device.did].push_back(*result);
            if (!target.held) {
                report_error(no_calibration_holder_note(device));
            }
        } else {
            report_error(std::get<SolveFailure>(solved.outcome).reason);
        }
        if (reports_absolute_positions(devices, device.did) &&
            covers_unshown_desktop(pipeline.mapping, state.layout.root_size, state.layout.monitors)) {
            report_error(unshown_desktop_note(device.did, calibrator->calibration_output));
        }
    }
    calibrator->redraw();
    return FALSE;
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

// Only a device that is gone: one that moved to another master keeps its touches.
void Calibrator::on_device_removed(GdkSeat*, GdkDevice* device) {
    if (GDK_IS_X11_DEVICE_XI2(device) && !x_device_present(device) &&
        forget_pending_touches(state, gdk_x11_device_get_id(device))) {
        redraw();
    }
}

void Calibrator::close() {
    if (closed) {
        return;
    }
    closed = true;
    for (GtkWidget* window : windows) {
        gtk_widget_hide(window);
    }
    gdk_display_flush(gdk_display_get_default());
    gtk_main_quit();
}

void Calibrator::on_window_destroyed(GtkWidget*) {
    close();
}

void entry_point() {
    route_glib_messages_to_standard_error();
    Calibrator calibrator;
    EndSignals signals([&calibrator] { calibrator.close(); });
    calibrator.main();
    signals.ending();
    drain_standard_streams();
}

}  // namespace ostrevan
