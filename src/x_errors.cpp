#include "x_errors.hpp"

#include <X11/Xlibint.h>
#include <X11/extensions/XI.h>

namespace ostrevan {
namespace {

// The filter sits where Xlib turns an error off the wire into an XErrorEvent, not in the error
// handler: GDK swaps its own handler in for as long as it traps errors, and an error of an
// earlier request that arrives during such a trap would miss a filter installed as the handler.
// Xlib's hooks take no user data, so what the filter needs lives here; the program opens one
// display.
using WireToError = Bool (*)(Display*, XErrorEvent*, xError*);
WireToError previous_conversion = nullptr;
int xinput_opcode = -1;

// Registered for XInput's BadDevice code only. False drops the error.
Bool drop_if_about_removed_device(Display* display, XErrorEvent* error, xError* wire) {
    if (error->request_code == xinput_opcode) {
        return False;
    }
    return previous_conversion != nullptr ? previous_conversion(display, error, wire) : True;
}

}  // namespace

void handle_x_errors(Display* display) {
    int first_event = 0;
    int first_error = 0;
    if (!XQueryExtension(display, "XInputExtension", &xinput_opcode, &first_event, &first_error)) {
        return;  // without XInput there is no such error to expect
    }
    previous_conversion = XESetWireToError(display, first_error + XI_BadDevice, drop_if_about_removed_device);
}

}  // namespace ostrevan
