#pragma once

#include <X11/Xlib.h>

namespace ostrevan {

// Input devices can go away at any moment (a touch screen unplugged, a master pointer removed),
// and GDK still sends requests about a device that X has just removed: the cursor definition
// or the pointer query for a press that was already on its way. X answers those with an XInput
// BadDevice error, which GDK treats as fatal: it ends the process with status 1. From here on,
// exactly those errors, XInput requests about a device that no longer exists, are dropped as
// they arrive; every other error reaches the error handler in place, GDK's, and behaves as
// before. Call once, after GTK has opened the display.
void ignore_errors_about_removed_devices(Display* display);

}  // namespace ostrevan
