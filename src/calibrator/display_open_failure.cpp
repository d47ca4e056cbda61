/*
 * Picks the message for a display that could not be opened by narrowing down what was asked for.
 * The backend list comes first: when it allows no X11, the message is about GDK_BACKEND and, if
 * listed, the Wayland compositor. Otherwise the X display's name decides between none given and no
 * answer. An empty display name counts as not given, whereas an empty backend list gets its own
 * message.
 */
#include "calibrator/display_open_failure.hpp"

#include <algorithm>
#include <string_view>
#include <vector>

namespace ostrevan {
namespace {

// Empty entries are kept: "x11," gives "x11" and an empty entry, and an empty list gives one empty
// entry. The views point into the caller's text, which must outlive them.
std::vector<std::string_view> list_entries(std::string_view list) {
    std::vector<std::string_view> entries;
    for (std::size_t start = 0;;) {
        const std::size_t comma = list.find(',', start);
        entries.push_back(list.substr(start, comma == std::string_view::npos ? comma : comma - start));
        if (comma == std::string_view::npos) {
            return entries;
        }
        start = comma + 1;
    }
}

bool lists(const std::vector<std::string_view>& entries, std::string_view wanted) {
    return std::find(entries.begin(), entries.end(), wanted) != entries.end();
}

}  // namespace

std::string display_open_failure(const DisplayRequest& request) {
    const auto given = [](const std::optional<std::string>& text) { return text && !text->empty(); };
    // GDK tries its X11 backend when GDK_BACKEND is unset or names it, by name or as "*".
    if (request.backends) {
        const std::vector<std::string_view> entries = list_entries(*request.backends);
        if (!lists(entries, "x11") && !lists(entries, "*")) {
            const std::string advice = ".\nostrevan needs X11: start it with GDK_BACKEND unset or set to x11.";
            // The single empty entry of an empty list matches neither name, so that case arrives
            // here.
            if (request.backends->empty()) {
                return "GDK_BACKEND is set but empty, so GTK tried no display at all" + advice;
            }
            std::string message =
                "GDK_BACKEND=" + *request.backends + " asks GTK for no X11 display, and it opened none of those";
            if (lists(entries, "wayland")) {
                // GDK's Wayland backend falls back to wayland-0, as every Wayland client does.
                message +=
                    given(request.display_option)    ? ": no Wayland compositor answers on " + *request.display_option
                    : given(request.wayland_display) ? ": no Wayland compositor answers on " + *request.wayland_display
                                                     : ": WAYLAND_DISPLAY is not set, and no Wayland compositor "
                                                       "answers on wayland-0";
            }
            return message + advice;
        }
    }
    // The option wins over the variable unless it is empty: with an empty --display and DISPLAY at
    // ":0", the name is ":0". Both choices are members of request, so the reference binds to one
    // of them without a copy.
    const std::optional<std::string>& x_display =
        given(request.display_option) ? request.display_option : request.display;
    if (!given(x_display)) {
        return "no display: DISPLAY is not set and no --display was given.\n"
               "Start ostrevan on an X11 desktop, or try it without one: 'make demo' in its source tree\n"
               "runs a calibration on a private X server.";
    }
    return "no X server answers on " + *x_display;
}

}  // namespace ostrevan
