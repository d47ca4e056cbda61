#include "calibrator/calibrator.hpp"

#include <gtk/gtk.h>

#include <csignal>
#include <cstdio>
#include <exception>

int main(int argc, char** argv) {
    // A closed pipe on standard output must not end a calibration: the write fails and says so.
    std::signal(SIGPIPE, SIG_IGN);
    if (!gtk_init_check(&argc, &argv)) {
        std::fputs("ostrevan: cannot open the display: start ostrevan on an X11 desktop (is DISPLAY set?)\n", stderr);
        return 1;
    }
    try {
        ostrevan::entry_point();
    } catch (const std::exception& error) {
        std::fprintf(stderr, "ostrevan: %s\n", error.what());
        return 1;
    }
    return 0;
}
