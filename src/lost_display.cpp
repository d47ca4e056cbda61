// The X server going away, during start-up or later: how the program ends then.

#include <X11/Xlib.h>
#include <dlfcn.h>
#include <unistd.h>

#include <csignal>
#include <string>

#include "calibrator/standard_streams.hpp"

namespace ostrevan {
namespace {

// The report lines that wait still come out, however long their reader takes; the signals that
// end the program take their default action again, so that one of them still cuts that short.
int report_lost_display(Display* display) {
    for (const int signal_number : {SIGTERM, SIGINT, SIGHUP}) {
        std::signal(signal_number, SIG_DFL);
    }
    // errno says nothing here: it is whatever the last call happened to leave.
    report_error(std::string("lost the connection to the X server ") + DisplayString(display) +
                 ": it was shut down or went away");
    finish_standard_streams();
    _exit(1);
}

}  // namespace
}  // namespace ostrevan

// GDK installs a handler of its own for a lost connection as it opens the display, well before
// handle_x_errors can run, and that handler ends the process without a word when the server has
// gone (EPIPE). Defined here, this XSetIOErrorHandler is the one GDK calls (the program's own
// symbols come first): whatever handler is asked for, the program's is the one Xlib gets, so
// that the server going away at any moment, start-up included, ends with the message.
extern "C" XIOErrorHandler XSetIOErrorHandler(XIOErrorHandler) {
    using Set = XIOErrorHandler (*)(XIOErrorHandler);
    static const Set libx11_set = reinterpret_cast<Set>(dlsym(RTLD_NEXT, "XSetIOErrorHandler"));
    return libx11_set != nullptr ? libx11_set(ostrevan::report_lost_display) : nullptr;
}
