/*
 * Works out which kind of display GDK opened, in steps. A display of another backend is answered
 * at once, because the later steps need an Xlib connection. The server is then asked for its
 * extension, and its RandR outputs are read only when that is missing, since their names would not
 * change the answer otherwise.
 */
#include "calibrator/display_session_probe.hpp"

#include <X11/extensions/Xrandr.h>
#include <gdk/gdkx.h>

#include <memory>

namespace ostrevan {
namespace {

// Lets unique_ptr release the reply with RandR's own function on every way out.
struct XRRFreeResources {
    void operator()(XRRScreenResources* resources) const { XRRFreeScreenResources(resources); }
};
struct XRRFreeOutput {
    void operator()(XRROutputInfo* output) const { XRRFreeOutputInfo(output); }
};

std::vector<std::string> randr_output_names(Display* xdisplay) {
    std::vector<std::string> names;
    int event_base = 0;
    int error_base = 0;
    if (!XRRQueryExtension(xdisplay, &event_base, &error_base)) {
        return names;
    }
    // The Current call returns what the server already knows instead of polling the hardware for
    // changes.
    const std::unique_ptr<XRRScreenResources, XRRFreeResources> resources(
        XRRGetScreenResourcesCurrent(xdisplay, DefaultRootWindow(xdisplay)));
    // A null reply ends the loop before its first pass, leaving the list empty.
    for (int i = 0; resources && i < resources->noutput; ++i) {
        const std::unique_ptr<XRROutputInfo, XRRFreeOutput> output(
            XRRGetOutputInfo(xdisplay, resources.get(), resources->outputs[i]));
        if (output) {
            names.emplace_back(output->name, output->nameLen);
        }
    }
    return names;
}

}  // namespace

DisplaySession probe_display_session(GdkDisplay* display) {
    if (!GDK_IS_X11_DISPLAY(display)) {
        return DisplaySession::wayland;
    }
    Display* xdisplay = gdk_x11_display_get_xdisplay(display);
    int opcode = 0;
    int event = 0;
    int error = 0;
    const bool extension = XQueryExtension(xdisplay, "XWAYLAND", &opcode, &event, &error);
    return is_xwayland(extension, extension ? std::vector<std::string>{} : randr_output_names(xdisplay))
               ? DisplaySession::xwayland
               : DisplaySession::x11;
}

}  // namespace ostrevan
