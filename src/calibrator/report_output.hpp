#pragma once

#include <string_view>

#include "calibrator/report_queue.hpp"

namespace ostrevan {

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

}  // namespace ostrevan
