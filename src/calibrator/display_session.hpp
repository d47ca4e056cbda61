#pragma once
// Which kind of display the calibrator got, and what it has to tell the user about it. The
// xinput commands and the udev rule name the input devices of an X server that reads them
// itself (X.Org with libinput); a Wayland session's compositor owns the devices, and neither its
// own windows nor the X server that it runs for X programs (Xwayland) can name them.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ostrevan {

enum class DisplaySession {
    x11,       // an X server with the devices themselves: presses are calibrated
    xwayland,  // a Wayland session's X server: its devices are the compositor's stand-ins
    wayland,   // GDK opened no X11 display: a Wayland session's own
};

// Whether an X server is Xwayland: it has the XWAYLAND extension (Xwayland 23.1 and later), or,
// for the releases before it, one of its RandR outputs has Xwayland's name for them
// (XWAYLAND0, XWAYLAND1, ...).
bool is_xwayland(bool has_xwayland_extension, const std::vector<std::string>& output_names);

// The message at start: nullopt on X11, where there is nothing to say.
std::optional<std::string> session_notice(DisplaySession session);

// Why a press is not taken: nullopt on X11, where every press is.
std::optional<std::string> press_refusal(DisplaySession session);

}  // namespace ostrevan
