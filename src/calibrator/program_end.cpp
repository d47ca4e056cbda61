/*
 * Turns the first termination signal into an orderly close and a later one into an immediate
 * death. The two are told apart by ending_, which a signal or a call to ending() sets. Draining
 * runs the main loop, so the signal watches stay responsive while output is still waiting.
 */
#include "calibrator/program_end.hpp"

#include <glib-unix.h>

#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "calibrator/signal_callback.hpp"
#include "calibrator/standard_streams.hpp"
#include "matrix/number_text.hpp"

namespace ostrevan {

EndSignals::EndSignals(std::function<void()> close)
    : close_(std::move(close)), watches_{{{this, SIGTERM, 0}, {this, SIGINT, 0}, {this, SIGHUP, 0}}} {
    for (Watch& watch : watches_) {
        // GLib keeps the address of this array element, so the object must stay where it is until
        // the destructor removes the sources.
        watch.source = g_unix_signal_add(watch.signal_number, source_callback<&Watch::on_signal>(), &watch);
    }
}

EndSignals::~EndSignals() {
    for (const Watch& watch : watches_) {
        g_source_remove(watch.source);
    }
}

gboolean EndSignals::Watch::on_signal() {
    if (owner->ending_) {
        owner->end_at_once(signal_number);
    }
    // Set before close_ runs, so that a signal dispatched during the close already takes the
    // immediate path.
    owner->ending_ = true;
    owner->close_();
    return G_SOURCE_CONTINUE;
}

void EndSignals::end_at_once(int signal_number) {
    const std::size_t lost = report_lines_waiting();
    report_error(std::string(strsignal(signal_number)) +
                 " while ending: " + integer_text(static_cast<std::int64_t>(lost)) +
                 (lost == 1 ? " report line was" : " report lines were") + " not written");
    write_standard_streams_now();
    // GLib's handler only notes the signal for the main loop; the default action has to be back in
    // place for raise to kill the process.
    std::signal(signal_number, SIG_DFL);
    std::raise(signal_number);
    std::_Exit(128 + signal_number);  // only if the signal is blocked, which GLib never leaves it
}

void drain_standard_streams() {
    while (standard_streams_waiting()) {
        // TRUE lets the iteration sleep until a source is ready, so a slow reader causes no busy
        // loop.
        g_main_context_iteration(nullptr, TRUE);
    }
}

}  // namespace ostrevan
