#include <gdk/gdkx.h>

#include <functional>
#include <stdexcept>

#include "calibrator/calibrator.hpp"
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

}  // namespace

gboolean Calibrator::Canvas::on_click(GtkWidget*, GdkEventButton* event) {
    return calibrator->on_click(static_cast<std::size_t>(n), event);
}

gboolean Calibrator::on_click(std::size_t monitor, GdkEventButton* event) {
    const GdkEvent* press = reinterpret_cast<const GdkEvent*>(event);
    const DeviceRecord device = source_device_record(press);
    const std::optional<TouchList> tp = record_press(state, device, monitor, {event->x, event->y});
    if (tp) {
        try {
            // The mapping as it is now, when the set is solved: the one the touches went through.
            calculate(*tp, device.did, x_coordinate_transform(gdk_event_get_source_device(press)));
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

void Calibrator::calculate(const TouchList& tp, DeviceId did, const CoordinateTransform& ctm) {
    ostrevan::calculate(state, tp, did, ctm, std::ref(report));
}

}  // namespace ostrevan
