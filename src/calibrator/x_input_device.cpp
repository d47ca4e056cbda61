#include "calibrator/x_input_device.hpp"

#include <X11/extensions/XInput2.h>
#include <gdk/gdkx.h>

#include <cstring>
#include <memory>

namespace ostrevan {
namespace {

struct XFreeData {
    void operator()(unsigned char* data) const { XFree(data); }
};
using XData = std::unique_ptr<unsigned char, XFreeData>;

struct XIFreeDevices {
    void operator()(XIDeviceInfo* devices) const { XIFreeDeviceInfo(devices); }
};
using XDevices = std::unique_ptr<XIDeviceInfo, XIFreeDevices>;

// Holds back the X errors of the requests made while it lives: GDK would otherwise end the
// program at the first one.
class XErrorTrap {
public:
    explicit XErrorTrap(GdkDisplay* display) : display_(display) { gdk_x11_display_error_trap_push(display_); }
    ~XErrorTrap() { gdk_x11_display_error_trap_pop_ignored(display_); }
    XErrorTrap(const XErrorTrap&) = delete;
    XErrorTrap& operator=(const XErrorTrap&) = delete;

private:
    GdkDisplay* display_;
};

}  // namespace

CoordinateTransform x_coordinate_transform(GdkDevice* device) {
    GdkDisplay* display = gdk_device_get_display(device);
    Display* xdisplay = gdk_x11_display_get_xdisplay(display);
    const Atom property = XInternAtom(xdisplay, "Coordinate Transformation Matrix", True);
    const Atom float_type = XInternAtom(xdisplay, "FLOAT", True);
    if (property == None || float_type == None) {
        return identity_transform;
    }

    XErrorTrap trap(display);
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long bytes_after = 0;
    unsigned char* raw = nullptr;
    const Status status = XIGetProperty(xdisplay, gdk_x11_device_get_id(device), property, 0, 9, False, AnyPropertyType,
                                        &type, &format, &count, &bytes_after, &raw);
    const XData data(raw);
    if (status != Success || type != float_type || format != 32 || count != 9 || bytes_after != 0 || !data) {
        return identity_transform;
    }
    // XInput 2 hands 32-bit items over as they are, four bytes each.
    float values[9];
    std::memcpy(values, data.get(), sizeof values);
    CoordinateTransform m;
    for (std::size_t i = 0; i < m.size(); ++i) {
        m[i] = values[i];
    }
    return m;
}

bool x_name_shared(GdkDevice* device) {
    const gchar* name = gdk_device_get_name(device);
    const int id = gdk_x11_device_get_id(device);
    GdkDisplay* display = gdk_device_get_display(device);
    XErrorTrap trap(display);
    int count = 0;
    const XDevices devices(XIQueryDevice(gdk_x11_display_get_xdisplay(display), XIAllDevices, &count));
    for (int i = 0; devices && i < count; ++i) {
        const XIDeviceInfo& other = devices.get()[i];
        if (other.deviceid != id && std::strcmp(other.name, name ? name : "") == 0) {
            return true;
        }
    }
    return false;
}

bool x_device_present(GdkDevice* device) {
    const gchar* name = gdk_device_get_name(device);
    GdkDisplay* display = gdk_device_get_display(device);
    XErrorTrap trap(display);
    int count = 0;
    const XDevices devices(XIQueryDevice(gdk_x11_display_get_xdisplay(display), gdk_x11_device_get_id(device), &count));
    return devices && count == 1 && devices.get()->enabled && std::strcmp(devices.get()->name, name ? name : "") == 0;
}

}  // namespace ostrevan
