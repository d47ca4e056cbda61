/*
 * Chooses a way to reach the output when constructed, then sends queued lines through it. New
 * lines, the main loop's watch and the final blocking drain all go through write_now, which writes
 * what the output takes and tells of the first lasting failure. Whatever is left is picked up by
 * the watch or, in the drain, by the next poll.
 */
#include "calibrator/queued_stream.hpp"

#include <fcntl.h>
#include <glib-unix.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "calibrator/signal_callback.hpp"
#include "matrix/number_text.hpp"

namespace ostrevan {

QueuedStream::QueuedStream(int fd, std::function<void(int)> on_failure) : fd_(fd), on_failure_(std::move(on_failure)) {
    const int flags = ::fcntl(fd, F_GETFL);
    struct stat status;
    if (flags == -1 || (flags & O_ACCMODE) == O_RDONLY || (flags & O_NONBLOCK) != 0 || ::fstat(fd, &status) != 0) {
        // Leaving here keeps send_ false and own_fd_ at -1, so writes go to fd_ as it is.
        return;
    }
    if (S_ISSOCK(status.st_mode)) {
        send_ = true;
    } else if (S_ISFIFO(status.st_mode) || S_ISCHR(status.st_mode)) {
        const std::string path = "/proc/self/fd/" + integer_text(fd);
        // A failed open returns -1, which descriptor() already takes to mean fd_. O_NOCTTY keeps a
        // terminal opened here from becoming the controlling one, and O_CLOEXEC keeps the
        // descriptor out of programs started later.
        own_fd_ = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    }
}

QueuedStream::~QueuedStream() {
    if (watch_ != 0) {
        g_source_remove(watch_);
    }
    // Only the description opened here is closed; fd_ stays open for its other users.
    if (own_fd_ >= 0) {
        ::close(own_fd_);
    }
}

void QueuedStream::write_line(const std::string& line, LineKind kind) {
    queue_.push(line + "\n", kind);
    write_waiting();
}

void QueuedStream::write_waiting() {
    write_now();
    if (waiting() && watch_ == 0) {
        watch_ = g_unix_fd_add(descriptor(), G_IO_OUT, source_callback<&QueuedStream::on_output_ready>(), this);
    }
}

void QueuedStream::write_all_waiting() {
    write_now();
    while (waiting()) {
        pollfd watched{descriptor(), POLLOUT, 0};
        // Sleeps without a time limit until there is room or the output fails. A failed output
        // also wakes it, and the write that follows then drops the lines, so the loop can end. An
        // interrupted poll simply leads to another try.
        if (::poll(&watched, 1, -1) < 0 && errno != EINTR) {
            return;
        }
        write_now();
    }
}

void QueuedStream::write_now() {
    const int error_number = queue_.write_waiting([this](std::string_view bytes) { return write_some(bytes); });
    if (error_number != 0 && !failure_told_) {
        // Set before the handler is called, so that a failure met while it runs is not told again.
        failure_told_ = true;
        if (on_failure_) {
            on_failure_(error_number);
        }
    }
}

WriteOutcome QueuedStream::write_some(std::string_view bytes) {
    // On a full socket MSG_DONTWAIT yields EAGAIN, which the queue treats as a stall, and
    // MSG_NOSIGNAL turns a closed peer into an EPIPE error instead of a SIGPIPE.
    const ssize_t written = send_ ? ::send(fd_, bytes.data(), bytes.size(), MSG_DONTWAIT | MSG_NOSIGNAL)
                                  : ::write(descriptor(), bytes.data(), bytes.size());
    if (written < 0) {
        return {0, errno};
    }
    return {static_cast<std::size_t>(written), 0};
}

gboolean QueuedStream::on_output_ready(gint, GIOCondition) {
    // Forgotten while writing: should the write throw, the wrapper ends the watch, and the next
    // line sets up a new one.
    const guint watch = std::exchange(watch_, 0);
    write_now();
    if (!waiting()) {
        return G_SOURCE_REMOVE;
    }
    // The source lives on, so its id is restored for the destructor and to keep write_waiting from
    // adding another watch.
    watch_ = watch;
    return G_SOURCE_CONTINUE;
}

}  // namespace ostrevan
