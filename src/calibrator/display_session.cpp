/*
 * Judges from plain values whether an X server is Xwayland, and maps each kind of session to the
 * texts the user sees. Nothing here talks to a display, so the caller gathers the facts first. The
 * notice at start and the refusal of a press agree on when to speak: both return nothing for X11
 * and a text for the two Wayland kinds.
 */
#include "calibrator/display_session.hpp"

#include <algorithm>

namespace ostrevan {

bool is_xwayland(bool has_xwayland_extension, const std::vector<std::string>& output_names) {
    constexpr std::string_view xwayland_output = "XWAYLAND";
    return has_xwayland_extension ||
           std::any_of(output_names.begin(), output_names.end(), [&](const std::string& name) {
               // Only the first eight characters count: "XWAYLAND0" matches, while "HDMI-1" or a
               // name shorter than the prefix does not.
               return name.compare(0, xwayland_output.size(), xwayland_output) == 0;
           });
}

namespace {

// What both kinds of Wayland display have in common, and what to do instead.
constexpr std::string_view nothing_to_derive =
    "so neither the xinput commands nor a udev rule can be derived here. Log in to an X11 session to "
    "calibrate; presses here are refused.";

}  // namespace

std::optional<std::string> session_notice(DisplaySession session) {
    switch (session) {
        case DisplaySession::x11:
            return std::nullopt;
        case DisplaySession::xwayland:
            return "this X server is Xwayland, a Wayland session's: its input devices are the Wayland "
                   "compositor's stand-ins, not the touch screen or pen itself, " +
                   std::string(nothing_to_derive);
        case DisplaySession::wayland:
            return "this is a Wayland session, not X11: the Wayland compositor owns the input devices and "
                   "shows ostrevan none of them, " +
                   std::string(nothing_to_derive);
    }
    // Reached only by a value outside the enumerators. With no default in the switch, compilers
    // can warn about a session kind that is added but not handled.
    return std::nullopt;
}

std::optional<std::string> press_refusal(DisplaySession session) {
    switch (session) {
        case DisplaySession::x11:
            return std::nullopt;
        case DisplaySession::xwayland:
            return "press ignored: it comes from Xwayland's stand-in for a device of the Wayland session; log in to "
                   "an X11 session to calibrate";
        case DisplaySession::wayland:
            return "press ignored: a Wayland session shows ostrevan no input device; log in to an X11 session to "
                   "calibrate";
    }
    return std::nullopt;
}

}  // namespace ostrevan
