// A stand-in for libXi's XIQueryPointer, for GDK's pointer queries about devices that go away.

#include <X11/extensions/XInput2.h>
#include <dlfcn.h>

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
