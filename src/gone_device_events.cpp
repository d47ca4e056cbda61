#include "gone_device_events.hpp"

#include <X11/extensions/XInput2.h>
#include <gdk/gdkx.h>

namespace ostrevan {
namespace {

// Whether GDK has a device of this XInput id. The device manager is GDK's own table of devices,
// the one its event translation looks the ids up in; GDK 3 offers no other public way to it.
bool gdk_knows(GdkDisplay* display, int device_id) {
    G_GNUC_BEGIN_IGNORE_DEPRECATIONS
    GdkDeviceManager* manager = gdk_display_get_device_manager(display);
    G_GNUC_END_IGNORE_DEPRECATIONS
    return gdk_x11_device_manager_lookup(manager, device_id) != nullptr;
}

// The events that name a source device: key, button, motion and touch events (XIDeviceEvent)
// and crossing and focus events (XIEnterEvent).
bool device_and_source(const XGenericEventCookie& cookie, int& device_id, int& source_id) {
    switch (cookie.evtype) {
        case XI_KeyPress:
        case XI_KeyRelease:
        case XI_ButtonPress:
        case XI_ButtonRelease:
        case XI_Motion:
        case XI_TouchBegin:
        case XI_TouchUpdate:
        case XI_TouchEnd: {
            const auto* event = static_cast<const XIDeviceEvent*>(cookie.data);
            device_id = event->deviceid;
            source_id = event->sourceid;
            return true;
        }
        case XI_Enter:
        case XI_Leave:
        case XI_FocusIn:
        case XI_FocusOut: {
            const auto* event = static_cast<const XIEnterEvent*>(cookie.data);
            device_id = event->deviceid;
            source_id = event->sourceid;
            return true;
        }
        default:
            return false;
    }
}

GdkFilterReturn drop_if_from_gone_device(GdkXEvent* native, GdkEvent*, gpointer data) {
    auto* display = static_cast<GdkDisplay*>(data);
    const XGenericEventCookie& cookie = static_cast<XEvent*>(native)->xcookie;
    int device_id = 0;
    int source_id = 0;
    // GDK fetches a generic event's data before it runs the filters.
    if (cookie.type != GenericEvent || cookie.data == nullptr || !device_and_source(cookie, device_id, source_id)) {
        return GDK_FILTER_CONTINUE;
    }
    return gdk_knows(display, device_id) && gdk_knows(display, source_id) ? GDK_FILTER_CONTINUE : GDK_FILTER_REMOVE;
}

}  // namespace

void drop_events_of_gone_devices(GdkDisplay* display) {
    gdk_window_add_filter(nullptr, drop_if_from_gone_device, display);
}

}  // namespace ostrevan
