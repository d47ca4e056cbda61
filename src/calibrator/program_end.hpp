#pragma once
// SIGTERM, SIGINT and SIGHUP (a kill, Ctrl-C, a terminal that went away) end the program as a
// close request does: the windows go at once, and what waits on standard output and error is
// still written for as long as a reader takes it. A signal while the program is ending already
// (a second signal, or one after a close request) ends it at once: it says on standard error
// how many report lines were not written, and dies of that signal, as a shell expects of a
// program it interrupted.

#include <glib.h>

#include <array>
#include <functional>

namespace ostrevan {

class EndSignals {
public:
    // `close` takes the windows down and quits the main loop.
    explicit EndSignals(std::function<void()> close);
    ~EndSignals();
    EndSignals(const EndSignals&) = delete;
    EndSignals& operator=(const EndSignals&) = delete;

    // The program is ending (its windows are gone): the next signal ends it at once.
    void ending() { ending_ = true; }

private:
    struct Watch {
        EndSignals* owner;
        int signal_number;
        guint source;
        gboolean on_signal();
    };
    [[noreturn]] void end_at_once(int signal_number);

    std::function<void()> close_;
    bool ending_ = false;
    std::array<Watch, 3> watches_;
};

// Writes what waits on standard output and error, for as long as their readers take, running
// the main loop meanwhile, so that a signal can still cut it short.
void drain_standard_streams();

}  // namespace ostrevan
