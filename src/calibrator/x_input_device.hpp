#pragma once
// What the X server knows about input devices beyond what GDK reports, read through XInput 2
// on GDK's own X connection. X errors (a device that went away) are trapped, never fatal.

#include <gdk/gdk.h>

#include <vector>

#include "calibrator/device_choice.hpp"
#include "matrix/matrix3.hpp"

namespace ostrevan {

// The device's "Coordinate Transformation Matrix" as the server holds it now; the identity when
// it cannot be read or is not nine 32-bit floats.
Matrix3 x_coordinate_transform(GdkDevice* device);

// Every X input device of the display as the server lists it now, with the properties that the
// choice of the calibrated device reads.
std::vector<XDevice> x_input_devices(GdkDisplay* display);

// Whether the X input hierarchy still holds this device, enabled: a device of its id and its
// name. GDK reports a slave as removed from its seat also when it only changed masters (xinput
// reattach) or was floated, and it keeps its id then; a device unplugged, disabled, or removed
// with its master, is gone, and its id may already name the next device that came.
bool x_device_present(GdkDevice* device);

}  // namespace ostrevan
