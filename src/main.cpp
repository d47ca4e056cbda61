#include <fcntl.h>
#include <gdk/gdkx.h>
#include <gtk/gtk.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <exception>
#include <memory>
#include <optional>
#include <string>

#include "calibrator/calibrator.hpp"
#include "calibrator/display_open_failure.hpp"
#include "calibrator/standard_streams.hpp"
#include "gl_off.hpp"
#include "gone_device_events.hpp"
#include "x_errors.hpp"

namespace {

constexpr int usage_error = 2;

const char* const summary =
    "Calibrates touch screens and pen tablets on an X11 desktop whose input devices use libinput.\n"
    "\n"
    "Opens a full-screen window on every monitor. Monitor 1 (the second) shows five numbered targets:\n"
    "touch them in order, 1 to 5, with the device to calibrate; several devices can take turns.\n"
    "After a device's fifth touch, standard output gets the accuracy, two xinput commands that apply\n"
    "the calibration now, and a udev rule that applies it permanently. Nothing is applied by ostrevan\n"
    "itself. Close any of its windows to quit.";

// A standard descriptor that the program was started without would be the first one handed
// out, most likely to the X connection, and the report would then be written into the X
// protocol stream. A read-only /dev/null keeps each such slot taken while writes to it still
// fail as they would on a closed descriptor, so the report's failure is reported as usual.
void protect_standard_descriptors() {
    for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
        if (fcntl(fd, F_GETFD) == -1) {
            const int placeholder = open("/dev/null", O_RDONLY);
            if (placeholder != fd && placeholder >= 0) {
                dup2(placeholder, fd);
                close(placeholder);
            }
        }
    }
}

// Reads GTK's own options (--display and the others). The program has none of its own, so
// anything else on the command line is a mistake worth stopping for.
bool parse_command_line(int& argc, char**& argv) {
    std::unique_ptr<GOptionContext, decltype(&g_option_context_free)> context(g_option_context_new(nullptr),
                                                                              g_option_context_free);
    g_option_context_set_summary(context.get(), summary);
    g_option_context_add_group(context.get(), gtk_get_option_group(FALSE));
    GError* error = nullptr;
    if (!g_option_context_parse(context.get(), &argc, &argv, &error)) {
        std::fprintf(stderr, "ostrevan: %s\nTry 'ostrevan --help' for more information.\n", error->message);
        g_error_free(error);
        return false;
    }
    if (argc > 1) {
        std::fprintf(stderr,
                     "ostrevan: unexpected argument '%s': ostrevan takes no arguments\n"
                     "Try 'ostrevan --help' for more information.\n",
                     argv[1]);
        return false;
    }
    return true;
}

std::optional<std::string> optional_text(const char* text) {
    return text ? std::optional<std::string>(text) : std::nullopt;
}

// What GTK was asked to open: its backends, and the display of each.
ostrevan::DisplayRequest display_request() {
    return {optional_text(g_getenv("GDK_BACKEND")), optional_text(gdk_get_display_arg_name()),
            optional_text(g_getenv("DISPLAY")), optional_text(g_getenv("WAYLAND_DISPLAY"))};
}

}  // namespace

int main(int argc, char** argv) {
    // A closed pipe on standard output must not end a calibration: the write fails and says so.
    std::signal(SIGPIPE, SIG_IGN);
    protect_standard_descriptors();
    // GTK reads its environment when it parses its options.
    ostrevan::keep_gtk_from_probing_gl();
    if (!parse_command_line(argc, argv)) {
        return usage_error;
    }
    if (!gtk_init_check(&argc, &argv)) {
        std::fprintf(stderr, "ostrevan: %s\n", ostrevan::display_open_failure(display_request()).c_str());
        return 1;
    }
    if (GDK_IS_X11_DISPLAY(gdk_display_get_default())) {
        ostrevan::handle_x_errors(gdk_x11_display_get_xdisplay(gdk_display_get_default()));
        ostrevan::drop_events_of_gone_devices(gdk_display_get_default());
    }
    try {
        ostrevan::entry_point();
    } catch (const std::exception& error) {
        // After whatever start-up said before it, in order.
        ostrevan::report_error(error.what());
        ostrevan::finish_standard_streams();
        return 1;
    }
    return 0;
}
