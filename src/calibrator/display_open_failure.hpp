#pragma once
// Why GTK opened no display, in the user's terms. GTK only says that it failed; what failed
// depends on what it was asked for: GDK_BACKEND may allow other backends than X11, or no X11 at
// all, and then neither DISPLAY nor the X server is to blame.

#include <optional>
#include <string>

namespace ostrevan {

// GTK's --display option names the display of whichever backend opens it, the X server or the
// Wayland compositor; without it each backend reads its own variable.
struct DisplayRequest {
    std::optional<std::string> backends;         // GDK_BACKEND, when it is set: a comma-separated list, * for any
    std::optional<std::string> display_option;   // --display, when it is given
    std::optional<std::string> display;          // DISPLAY, when it is set
    std::optional<std::string> wayland_display;  // WAYLAND_DISPLAY, when it is set
};

// The message (one or more lines, without the program's name and the final newline) for a
// display that GTK could not open.
std::string display_open_failure(const DisplayRequest& request);

}  // namespace ostrevan
