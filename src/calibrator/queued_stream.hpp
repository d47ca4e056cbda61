#pragma once

#include <glib.h>

#include <functional>
#include <string>

#include "calibrator/line_queue.hpp"

namespace ostrevan {

// One output stream written from the main loop without ever waiting for it: what the output
// cannot take at once (a full pipe, a stopped terminal) waits in a queue, in order, and a watch
// on the output writes it as soon as there is room, so that presses, painting and close
// requests go on meanwhile. Each line goes out with its newline in one write where the output
// allows, so that a pipe or a file holds every line at once.
//
// Setting O_NONBLOCK on the inherited descriptor would change it for everyone who shares it
// (the user's shell and terminal, also after the program has ended), so the output is reached
// another way, chosen by its kind:
//
//   pipe, FIFO, terminal and other character devices: opened anew through /proc/self/fd as a
//       description of its own that does not block (write-only: a reader of the pipe it is not);
//   socket: each write is a send with MSG_DONTWAIT;
//   regular file (never waits, and must not be opened anew, which would lose its offset or
//       append mode), a descriptor that is not open for writing, one that is non-blocking
//       already, or one that cannot be opened anew: the descriptor itself, as it is.
//
// The first write that fails for good (a closed pipe, a full disk) is told to `on_failure`,
// once; the failing lines are dropped and the stream goes on with the next.
class QueuedStream {
public:
    explicit QueuedStream(int fd, std::function<void(int error_number)> on_failure = {});
    ~QueuedStream();
    QueuedStream(const QueuedStream&) = delete;
    QueuedStream& operator=(const QueuedStream&) = delete;

    // Queues the line (without its newline) and writes what the output takes now.
    void write_line(const std::string& line, LineKind kind = LineKind::report);
    // Writes what the output takes now, and watches it while lines still wait.
    void write_waiting();
    // Writes everything that waits, waiting for the output as long as that takes: for an end
    // that the main loop cannot see through.
    void write_all_waiting();

    bool waiting() const { return !queue_.empty(); }
    std::size_t waiting(LineKind kind) const { return queue_.waiting(kind); }

private:
    void write_now();
    WriteOutcome write_some(std::string_view bytes);
    int descriptor() const { return own_fd_ >= 0 ? own_fd_ : fd_; }
    // Also called when the output has failed (G_IO_ERR, G_IO_HUP): the write then says why.
    gboolean on_output_ready(gint fd, GIOCondition condition);

    int fd_;
    int own_fd_ = -1;  // the description opened anew, owned
    bool send_ = false;
    LineQueue queue_;
    std::function<void(int)> on_failure_;
    bool failure_told_ = false;
    guint watch_ = 0;  // the GLib source id of the watch, 0 while nothing waits
};

}  // namespace ostrevan
