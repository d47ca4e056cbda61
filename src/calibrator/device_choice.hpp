#pragma once
// Which X input device the printed xinput commands address, and which calibration the new one
// replaces. The X.Org libinput driver gives a pen display two X devices: the parent (the kernel
// device's name, a keyboard-class slave) holds "libinput Calibration Matrix" and passes it to
// libinput, while the pen's presses come from a tool device ("NAME Pen (0)") that has no such
// property; both have the kernel device's "Device Node". Setting the property on the tool
// creates it there and does nothing else, so the commands address the device that holds it.

#include <optional>
#include <string>
#include <vector>

#include "calibrator/device_record.hpp"
#include "matrix/matrix3.hpp"

namespace ostrevan {

// XInput 2's use of a device, with XInput 2's numbers.
enum class DeviceUse {
    master_pointer = 1,
    master_keyboard = 2,
    slave_pointer = 3,
    slave_keyboard = 4,
    floating_slave = 5
};

// An X input device as the server lists it, with the properties the choice reads.
struct XDevice {
    DeviceId id = 0;
    std::string name;
    DeviceUse use = DeviceUse::slave_pointer;
    std::optional<std::string> device_node;  // its "Device Node", the kernel device it drives
    std::optional<Matrix3> calibration;      // its "libinput Calibration Matrix", as nine floats
    // It also has "libinput Calibration Matrix Default", which only the driver makes: a client's
    // `xinput set-float-prop` creates the matrix property alone, where the driver never reads it.
    bool driver_calibration = false;
    bool absolute = false;  // its x axis reports absolute positions
};

// The device that the xinput commands address.
struct CommandDevice {
    DeviceId did = 0;
    std::string name;
    DeviceUse use = DeviceUse::slave_pointer;
    bool name_shared = false;  // another X input device has exactly this name
};

struct CalibrationTarget {
    CommandDevice device;               // the holder, or the pressing device when none holds
    bool held = false;                  // whether a device holds the calibration for the pressing one
    Matrix3 current = identity_matrix;  // C0: the holder's matrix now; the identity when none holds
};

// The device that holds "libinput Calibration Matrix" for `pressing`, chosen from `devices` (every
// X input device), the driver's property before one a client made, in this order:
//
//   the pressing device, when the driver holds the property there;
//   the one other device with the pressing device's "Device Node" where the driver holds it
//       (a pen display's parent), even when a client created the property on the tool;
//   the pressing device, when it has the property at all (another driver, a test server);
//   the one other device with its "Device Node" that has the property;
//   none: the commands then address the pressing device, and cannot take effect.
//
// Several candidates at one step are no choice, and the next step is tried.
CalibrationTarget calibration_target(const std::vector<XDevice>& devices, const DeviceRecord& pressing);

// Whether the device `did` of `devices` reports absolute positions.
bool reports_absolute_positions(const std::vector<XDevice>& devices, DeviceId did);

}  // namespace ostrevan
