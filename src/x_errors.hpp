#pragma once

#include <X11/Xlib.h>

namespace ostrevan {

// How the program meets the X errors that a calibration can run into. Call once, after GTK has
// opened the display.
//
// The X server going away (killed, shut down) needs no call: from the moment GTK opens the
// display, the program's handler takes the place of GDK's, which would end the process without a
// word (lost_display.cpp); it says why on standard error, writes the report lines that still
// wait, and ends the process with status 1.
//
// Input devices going away at any moment (a touch screen unplugged, a master pointer removed):
// GDK still sends requests about a device that X has just removed, the cursor definition or the
// pointer query for a press that was already on its way. X answers those with an XInput
// BadDevice error, which GDK treats as fatal: it ends the process with status 1. Exactly those
// errors, XInput requests about a device that no longer exists, are dropped as they arrive;
// every other error reaches the error handler in place, GDK's, and behaves as before.
void handle_x_errors(Display* display);

}  // namespace ostrevan
