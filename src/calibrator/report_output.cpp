/*
 * Gets report lines to an output that may be full for a while, keeping what it does not take. A
 * line given to ReportWriter joins its ReportQueue, which offers the unwritten rest of the front
 * line to ReportOutput and stops once the output takes nothing more. What remains stays queued for
 * the next write_waiting, and the writer's destructor alternates polling and writing until the
 * queue is empty. Errors travel back as errno values, and the first one a writer meets becomes its
 * single message on the error descriptor.
 */
#include "calibrator/report_output.hpp"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "matrix/number_text.hpp"

namespace ostrevan {
namespace {

// Writes all of `text`, resuming after partial writes and interruptions, and gives up on any
// other failure: standard error has nobody left to tell.
void write_all(int fd, const std::string& text) {
    std::size_t written = 0;
    while (written < text.size()) {
        const ssize_t result = ::write(fd, text.data() + written, text.size() - written);
        if (result < 0 && errno != EINTR) {
            return;
        }
        written += result < 0 ? 0 : static_cast<std::size_t>(result);
    }
}

}  // namespace

void ReportQueue::push(std::string line) {
    lines_.push_back(std::move(line));
}

int ReportQueue::write_waiting(const WriteSome& write) {
    int first_failure = 0;
    while (!lines_.empty()) {
        // If the output took 4 bytes of a 10-byte line, front_written_ is 4 and this write offers
        // the other 6; once they are taken, 4 + 6 is no longer less than 10 and the line is
        // popped.
        const std::string_view rest = std::string_view(lines_.front()).substr(front_written_);
        const WriteOutcome outcome = write(rest);
        if (outcome.error == EINTR) {
            continue;
        }
        if (outcome.error == EAGAIN || outcome.error == EWOULDBLOCK || (outcome.error == 0 && outcome.written == 0)) {
            break;  // the output takes nothing more now
        }
        if (outcome.error != 0) {
            if (first_failure == 0) {
                first_failure = outcome.error;
            }
        } else if (front_written_ + outcome.written < lines_.front().size()) {
            front_written_ += outcome.written;
            continue;
        }
        // Reached by a finished line and by a failed one alike; the count goes back to 0 so that
        // the next line starts at its first byte.
        lines_.pop_front();
        front_written_ = 0;
    }
    return first_failure;
}

ReportOutput::ReportOutput(int fd) : fd_(fd) {
    const int flags = ::fcntl(fd, F_GETFL);
    struct stat status;
    if (flags == -1 || (flags & O_ACCMODE) == O_RDONLY || (flags & O_NONBLOCK) != 0 || ::fstat(fd, &status) != 0) {
        return;
    }
    if (S_ISSOCK(status.st_mode)) {
        send_ = true;
    } else if (S_ISFIFO(status.st_mode) || S_ISCHR(status.st_mode)) {
        const std::string path = "/proc/self/fd/" + integer_text(fd);
        // O_NOCTTY keeps a terminal opened here from becoming the controlling one, and O_CLOEXEC
        // keeps the descriptor out of executed programs. If the open fails, own_fd_ is negative
        // and descriptor() falls back to fd_.
        own_fd_ = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    }
}

ReportOutput::~ReportOutput() {
    if (own_fd_ >= 0) {
        ::close(own_fd_);
    }
}

WriteOutcome ReportOutput::write_some(std::string_view bytes) {
    // MSG_NOSIGNAL turns a closed peer into an EPIPE result, where a plain send on a stream socket
    // would raise SIGPIPE.
    const ssize_t written = send_ ? ::send(fd_, bytes.data(), bytes.size(), MSG_DONTWAIT | MSG_NOSIGNAL)
                                  : ::write(descriptor(), bytes.data(), bytes.size());
    if (written < 0) {
        return {0, errno};
    }
    return {static_cast<std::size_t>(written), 0};
}

void ReportOutput::wait_for_room() const {
    pollfd watched{descriptor(), POLLOUT, 0};
    // The timeout of -1 waits without limit, and only an interrupting signal restarts the poll.
    while (::poll(&watched, 1, -1) < 0 && errno == EINTR) {
    }
}

ReportWriter::~ReportWriter() {
    write_waiting();
    while (waiting()) {
        output_.wait_for_room();
        write_waiting();
    }
}

void ReportWriter::operator()(const std::string& line) {
    queue_.push(line + "\n");
    write_waiting();
}

void ReportWriter::write_waiting() {
    if (const int error_number =
            queue_.write_waiting([this](std::string_view bytes) { return output_.write_some(bytes); })) {
        report_failure(error_number);
    }
}

void ReportWriter::report_failure(int error_number) {
    if (failure_reported_) {
        return;
    }
    failure_reported_ = true;
    const std::string message = std::string("ostrevan: cannot write the report to standard output (") +
                                std::strerror(error_number) +
                                "); calibration goes on and results are still shown on screen\n";
    write_all(error_fd_, message);
}

}  // namespace ostrevan
