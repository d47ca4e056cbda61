#include "x_errors.hpp"

#include <X11/Xlibint.h>
#include <X11/extensions/XI.h>
#include <X11/extensions/XInput2.h>
#include <dlfcn.h>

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

// Xlib ends the process itself if this handler returns, so it ends it here, at once.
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

// GDK 3 reads the button state that XIQueryPointer fills in even when the query fails, and frees
// its mask: for a query about a removed device, whose error is no longer fatal, that is memory
// nobody wrote. Defined here, this XIQueryPointer is the one GDK calls (the program's own
// symbols come first); it leaves every result empty, as if no button were down, and then asks
// libXi's, which fills them in whenever the server answers.
extern "C" Bool XIQueryPointer(Display* display, int deviceid, Window window, Window* root, Window* child,
                               double* root_x, double* root_y, double* win_x, double* win_y, XIButtonState* buttons,
                               XIModifierState* mods, XIGroupState* group) {
    using Query = Bool (*)(Display*, int, Window, Window*, Window*, double*, double*, double*, double*, XIButtonState*,
                           XIModifierState*, XIGroupState*);
    static const Query libxi_query = reinterpret_cast<Query>(dlsym(RTLD_NEXT, "XIQueryPointer"));
    *root = None;
    *child = None;
    *root_x = *root_y = *win_x = *win_y = 0;
    *buttons = XIButtonState{0, nullptr};
    *mods = XIModifierState{0, 0, 0, 0};
    *group = XIGroupState{0, 0, 0, 0};
    return libxi_query != nullptr &&
           libxi_query(display, deviceid, window, root, child, root_x, root_y, win_x, win_y, buttons, mods, group);
}
