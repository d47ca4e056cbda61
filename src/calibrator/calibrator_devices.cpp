#include <gdk/gdkx.h>

#include <memory>

#include "calibrator/calibrator.hpp"
#include "calibrator/signal_callback.hpp"
#include "calibrator/touch_capture.hpp"

namespace ostrevan {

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

}  // namespace ostrevan
