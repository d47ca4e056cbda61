#pragma once
// Report lines that wait for an output that cannot take them yet: a pipe that is full because
// its reader is slow or stopped (a pager), a terminal stopped with Ctrl-S. The press handler
// must never wait for such an output, so lines are queued and written as the output takes them.

#include <cstddef>
#include <deque>
#include <functional>
#include <string>
#include <string_view>

namespace ostrevan {

// What one write did: the number of bytes the output took, or the errno value that says why it
// took none (EAGAIN or EWOULDBLOCK when it would have to wait).
struct WriteOutcome {
    std::size_t written = 0;
    int error = 0;
};
using WriteSome = std::function<WriteOutcome(std::string_view bytes)>;

class ReportQueue {
public:
    // Queues one line with its newline.
    void push(std::string line);
    bool empty() const { return lines_.empty(); }

    // Writes the waiting lines in order until none is left or the output would wait. Each write
    // holds the rest of one line only, so that a pipe gets every line in one piece whenever the
    // line fits the pipe's atomic write size; a line the output took only partly goes on where
    // it stopped. A line whose write fails for another reason (a closed pipe, a full disk) is
    // dropped, and the next one is tried. Returns the errno value of the first such failure, or 0.
    int write_waiting(const WriteSome& write);

private:
    std::deque<std::string> lines_;
    std::size_t front_written_ = 0;  // bytes of the first line already taken by the output
};

// An output descriptor written without ever waiting. Setting O_NONBLOCK on the inherited
// descriptor would change it for everyone who shares it (the user's shell and terminal, also
// after the program has ended), so the output is reached another way, chosen by its kind:
//
//   pipe, FIFO, terminal and other character devices: opened anew through /proc/self/fd as a
//       description of its own that does not block (write-only: a reader of the pipe it is not);
//   socket: each write is a send with MSG_DONTWAIT;
//   regular file (never waits, and must not be opened anew, which would lose its offset or
//       append mode), a descriptor that is not open for writing, one that is non-blocking
//       already, or one that cannot be opened anew: the descriptor itself, as it is.
class ReportOutput {
public:
    explicit ReportOutput(int fd);
    ~ReportOutput();
    ReportOutput(const ReportOutput&) = delete;
    ReportOutput& operator=(const ReportOutput&) = delete;

    WriteOutcome write_some(std::string_view bytes);

    // Waits until the output can take more, or has failed so that a write says why.
    void wait_for_room() const;

    // The descriptor that the writes go to, to watch for room.
    int descriptor() const { return own_fd_ >= 0 ? own_fd_ : fd_; }

private:
    int fd_;
    int own_fd_ = -1;  // the description opened anew, owned
    bool send_ = false;
};

// Writes report lines to an output descriptor without ever waiting for it: what the output
// cannot take at once (a full pipe, a stopped terminal) waits in a queue, in order, until the
// owner calls write_waiting when the output has room again, or until the writer goes, which
// writes it all, waiting as long as that takes. Each line goes out with its newline in one
// write where the output allows, so that a pipe or a file holds every line at once. A failing
// output (a closed pipe, a full disk) is reported once on the error descriptor and does not
// stop the calibrator: results still reach the screen.
class ReportWriter {
public:
    ReportWriter(int output_fd, int error_fd) : output_(output_fd), error_fd_(error_fd) {}
    ~ReportWriter();
    ReportWriter(const ReportWriter&) = delete;
    ReportWriter& operator=(const ReportWriter&) = delete;

    // Queues the line and writes what the output takes now.
    void operator()(const std::string& line);

    bool waiting() const { return !queue_.empty(); }
    void write_waiting();
    int output_descriptor() const { return output_.descriptor(); }

private:
    void report_failure(int error_number);

    ReportOutput output_;
    ReportQueue queue_;
    int error_fd_;
    bool failure_reported_ = false;
};

}  // namespace ostrevan
