/*
 * Reads device matrices, text properties, axis modes and presence from the X server, with an error
 * trap around each public function's requests. Properties go through one reader that checks type,
 * format and completeness, and the matrix and string helpers turn its bytes into values. A
 * property that cannot be read comes back as an empty optional, which becomes the identity for the
 * coordinate transform and stays empty in the device list.
 */
#include "calibrator/x_input_device.hpp"

#include <X11/Xatom.h>
#include <X11/extensions/XInput2.h>
#include <gdk/gdkx.h>

#include <cstring>
#include <memory>
#include <optional>
#include <string>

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
    // Popping without waiting for the server is enough: GDK also ignores errors that arrive later
    // for requests made inside the trap.
    ~XErrorTrap() { gdk_x11_display_error_trap_pop_ignored(display_); }
    // A copy would pop the same trap a second time.
    XErrorTrap(const XErrorTrap&) = delete;
    XErrorTrap& operator=(const XErrorTrap&) = delete;

private:
    GdkDisplay* display_;
};

// A device property as the server holds it, when it exists with this type and format; up to
// `length` items, all of them.
struct Property {
    XData data;
    unsigned long count = 0;
};

std::optional<Property> device_property(Display* xdisplay, int device, const char* name, Atom type, int format,
                                        long length) {
    // With True, XInternAtom does not create the atom; None means that the server does not know
    // the name, so no device can have the property.
    const Atom property = XInternAtom(xdisplay, name, True);
    if (property == None || type == None) {
        return std::nullopt;
    }
    Atom actual_type = None;
    int actual_format = 0;
    unsigned long count = 0;
    unsigned long bytes_after = 0;
    unsigned char* raw = nullptr;
    // The length counts four-byte units, so 9 covers nine floats and 1024 allows 4096 bytes of
    // text. Any type is accepted here and compared below.
    const Status status = XIGetProperty(xdisplay, device, property, 0, length, False, AnyPropertyType, &actual_type,
                                        &actual_format, &count, &bytes_after, &raw);
    // Owned before the checks, so that each return frees it.
    XData data(raw);
    // Bytes left over mean that the property is longer than asked for; it is refused rather than
    // cut.
    if (status != Success || actual_type != type || actual_format != format || bytes_after != 0 || !data) {
        return std::nullopt;
    }
    return Property{std::move(data), count};
}

// A property of nine 32-bit floats, row by row.
std::optional<Matrix3> matrix_property(Display* xdisplay, int device, const char* name) {
    const std::optional<Property> found =
        device_property(xdisplay, device, name, XInternAtom(xdisplay, "FLOAT", True), 32, 9);
    if (!found || found->count != 9) {
        return std::nullopt;
    }
    // XInput 2 hands 32-bit items over as they are, four bytes each.
    float values[9];
    std::memcpy(values, found->data.get(), sizeof values);
    std::array<double, 9> numbers;
    for (std::size_t i = 0; i < numbers.size(); ++i) {
        numbers[i] = values[i];
    }
    return Matrix3::from_numbers(numbers);
}

std::optional<std::string> string_property(Display* xdisplay, int device, const char* name) {
    const std::optional<Property> found = device_property(xdisplay, device, name, XA_STRING, 8, 1024);
    if (!found) {
        return std::nullopt;
    }
    const char* text = reinterpret_cast<const char*>(found->data.get());
    // Ends at the first NUL, or at the property's last byte when it has none.
    return std::string(text, strnlen(text, found->count));
}

// Axis number 0 alone decides; a device without it counts as not absolute.
bool x_axis_absolute(const XIDeviceInfo& device) {
    for (int i = 0; i < device.num_classes; ++i) {
        const XIAnyClassInfo* info = device.classes[i];
        if (info->type == XIValuatorClass) {
            const auto* valuator = reinterpret_cast<const XIValuatorClassInfo*>(info);
            if (valuator->number == 0) {
                return valuator->mode == XIModeAbsolute;
            }
        }
    }
    return false;
}

}  // namespace

Matrix3 x_coordinate_transform(GdkDevice* device) {
    GdkDisplay* display = gdk_device_get_display(device);
    XErrorTrap trap(display);
    return matrix_property(gdk_x11_display_get_xdisplay(display), gdk_x11_device_get_id(device),
                           "Coordinate Transformation Matrix")
        .value_or(identity_matrix);
}

std::vector<XDevice> x_input_devices(GdkDisplay* display) {
    Display* xdisplay = gdk_x11_display_get_xdisplay(display);
    // The trap spans the whole loop, since a device can vanish between the listing and the reading
    // of its properties, which then come back empty.
    XErrorTrap trap(display);
    int count = 0;
    const XDevices listed(XIQueryDevice(xdisplay, XIAllDevices, &count));
    std::vector<XDevice> devices;
    for (int i = 0; listed && i < count; ++i) {
        const XIDeviceInfo& info = listed.get()[i];
        XDevice device;
        device.id = info.deviceid;
        device.name = info.name ? info.name : "";
        device.use = static_cast<DeviceUse>(info.use);
        device.device_node = string_property(xdisplay, info.deviceid, "Device Node");
        device.calibration = matrix_property(xdisplay, info.deviceid, "libinput Calibration Matrix");
        // Only the presence of a well-formed default matters here, not its numbers, and it is not
        // asked for when the current matrix is missing.
        device.driver_calibration =
            device.calibration && matrix_property(xdisplay, info.deviceid, "libinput Calibration Matrix Default");
        device.absolute = x_axis_absolute(info);
        devices.push_back(std::move(device));
    }
    return devices;
}

bool x_device_present(GdkDevice* device) {
    const gchar* name = gdk_device_get_name(device);
    GdkDisplay* display = gdk_device_get_display(device);
    XErrorTrap trap(display);
    int count = 0;
    const XDevices devices(XIQueryDevice(gdk_x11_display_get_xdisplay(display), gdk_x11_device_get_id(device), &count));
    // A failed query gives a null list, which is tested before anything is read from it.
    return devices && count == 1 && devices.get()->enabled && std::strcmp(devices.get()->name, name ? name : "") == 0;
}

}  // namespace ostrevan
