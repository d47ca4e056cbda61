#pragma once
// What the X server knows about an input device beyond what GDK reports, read through XInput 2
// on GDK's own X connection. X errors (a device that went away) are trapped, never fatal.

#include <gdk/gdk.h>

#include "matrix/matrix3.hpp"

namespace ostrevan {

// The device's "Coordinate Transformation Matrix" as the server holds it now; the identity when
// it cannot be read or is not nine 32-bit floats.
Matrix3 x_coordinate_transform(GdkDevice* device);

// Whether another X input device (of any kind: touch panels often come as a pointer and a
// keyboard of one name) has exactly the name that GDK reports for this one.
bool x_name_shared(GdkDevice* device);

}  // namespace ostrevan
